// Vexo_Functions: the platform family (see the header). Where a built-in is said to check its
// count, any other number of arguments reports "Illegal argument count" and does nothing more.
#include "Files/Function/Vexo_Functions.h"
#include "Files/Base/Common.h"
#include "Files/Base/LoadSave.h"
#include "Files/Base/Runner_Block.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/IO/IO_Main.h"
#include "Files/IO/IO_Services.h"
#include "Files/Platform/Platform_Layer.h"
#include "Files/Support/MD5.h"
#include "Files/Support/SHA1.h"
#include "Files/Support/Support_Map.h"
#include "Files/Support/Support_Services.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// F_TiltX, F_TiltY, F_TiltZ and F_KeypadOpen read these fields at call time, so with the defaults
// they answer 0.
PlatformDeviceState Platform_Device;

// Carries a request's id, status and reply bytes on top of the base context; Cloud_OnResult
// recognises it through dynamic_cast, so any other kind of context passed there is turned away.
struct CloudRequest : HTTP_REQ_CONTEXT {
    int32_t id = 0;
    int32_t status = 0;
    // Raw reply bytes, which may hold zero bytes; Cloud_OnResult splits them at the first zero
    // into at most two texts.
    std::vector<char> data;
};

// Allocates with new and hands the pointer back; the request is already marked finished and its
// result callback is already Cloud_OnResult, so nothing else needs setting before it is handed on.
HTTP_REQ_CONTEXT* Cloud_NewRequest(int32_t id, int32_t status, const char* data, int32_t length) {
    auto* request = new CloudRequest();
    request->id = id;
    request->status = status;
    // A null data pointer or a length of zero or less leaves the vector empty, which
    // Cloud_OnResult then reads as an empty text.
    if (data && length > 0) request->data.assign(data, data + length);
    request->state = HTTP_REQUEST_FINISHED;
    request->resultCallback = Cloud_OnResult;
    return request;
}

int32_t Cloud_OnResult(HTTP_REQ_CONTEXT* base, void*, int32_t* asyncMap) {
    // A context that is not a CloudRequest gives 0 and leaves *asyncMap untouched.
    auto* request = dynamic_cast<CloudRequest*>(base);
    if (!request) return 0;
    std::string text(request->data.begin(), request->data.end());
    // Two zero bytes are appended so both parts end in a zero even when the data has none; e.g.
    // "abc" becomes "abc\0\0", first is "abc" and second lands on the second added zero;
    // "desc\0res" gives first "desc" and second "res".
    text.append(2, '\0');
    const char* first = text.c_str();
    const char* second = first + std::strlen(first) + 1; // "" when there is no second part
    // The id and status go in as reals; the three text entries stay null unless a branch below
    // sets them.
    DS_MapPairSource pairs[5] = {{"id", double(request->id), nullptr},
                                 {"errorString", 0, nullptr},
                                 {"resultString", 0, nullptr},
                                 {"status", double(request->status), nullptr},
                                 {"description", 0, nullptr}};
    // A negative status puts the first part in errorString; zero splits the reply into description
    // and resultString; a positive status puts the first part in resultString.
    if (request->status < 0) {
        pairs[1].text = first;
    } else if (request->status == 0) {
        pairs[4].text = first;
        pairs[2].text = second;
    } else {
        pairs[2].text = first; // the whole text up to its first zero byte
    }
    *asyncMap = DS_MapCreateFromPairs(5, pairs);
    return 67;
}

namespace {
using Args = ScriptValue*;

// result 0; false (after the report) when argc is not n.
bool Count(ScriptValue* r, int32_t argc, int32_t n) {
    // The 0 is set before the count test, so a caller that returns on false still leaves a defined
    // result.
    Code_SetReal(r, 0);
    if (argc == n) return true;
    Code_Error_ShowRuntime("Illegal argument count", false);
    return false;
}
// Returns false so that a check can end with "return TypeError();" and report in one step.
bool TypeError() {
    Code_Error_ShowRuntime("Illegal argument type", false);
    return false;
}
// Every one of the first n arguments is a real / a string (else "Illegal argument type").
bool Reals(const ScriptValue* a, int32_t n) {
    // Stops at the first argument that is not a real, so only one report is made per call.
    for (int32_t i = 0; i < n; ++i)
        if (!Code_ArgIsReal(a[i])) return TypeError();
    return true;
}
bool Strings(const ScriptValue* a, int32_t n) {
    for (int32_t i = 0; i < n; ++i)
        if (!Code_ArgIsString(a[i])) return TypeError();
    return true;
}
// An advertising slot (0..4, truncated).
bool Slot(const ScriptValue& v) {
    double slot = v.real;
    // The negated test also turns away NaN, since every comparison with NaN is false; 4.9 and -0.5
    // pass (truncating to 4 and 0), while 5 and -1 fail. The slot is only checked, never used
    // further.
    if (!(slot > -1 && slot < 5)) {
        Code_Error_ShowRuntime("Illegal advertising slot number", false);
        return false;
    }
    return true;
}
// Puts a copy of the empty text in the result.
void Empty(ScriptValue* r) { Code_SetStringCopy(r, ""); }

// Every built-in here has this signature; the two instance parameters are left unnamed and unused.
#define BUILTIN(name) void name(ScriptValue* r, CInstance*, CInstance*, int32_t argc, Args a)

// ---- Neutral answers -----------------------------------------------------------------------
BUILTIN(F_Zero) {
    (void)argc, (void)a;
    // Ignores its arguments entirely, so any count answers 0 without a report.
    Code_SetReal(r, 0);
}
BUILTIN(F_EmptyString) {
    (void)argc, (void)a;
    Empty(r);
}
template <int32_t N> BUILTIN(F_Counted) {
    (void)a;
    // The result is 0 whether or not the count matches; only the report differs.
    Count(r, argc, N);
}
BUILTIN(F_MinusOneCounted) {
    (void)a;
    // The -1 is set only when the count is right; otherwise Count has already left 0.
    if (Count(r, argc, 0)) r->real = -1;
}

// ---- URLs ------------------------------------------------------------------------------------
void OpenURL(ScriptValue* r, const ScriptValue& url) {
    // A non-string is reported and r keeps whatever the caller set (0 in both callers); a null
    // text is passed on as "".
    if (!Code_ArgIsString(url)) {
        TypeError();
        return;
    }
    // The result is whatever Platform_OpenURL returns.
    r->real = Platform_OpenURL(url.str ? url.str : "");
}
BUILTIN(F_UrlOpen) {
    if (Count(r, argc, 1)) OpenURL(r, a[0]);
}
// Accepts one or more arguments and uses only the first, so the ext and full forms behave like the
// plain open with their other arguments ignored.
BUILTIN(F_UrlOpenMore) {
    Code_SetReal(r, 0);
    if (argc < 1) {
        Code_Error_ShowRuntime("Illegal argument count", false);
        return;
    }
    OpenURL(r, a[0]);
}
BUILTIN(F_UrlGetDomain) {
    (void)argc, (void)a;
    // The same fixed text for any arguments.
    Code_SetStringCopy(r, "localhost");
}

// ---- Cloud saves: the platform layer has no cloud store, so no request is made -------------
BUILTIN(F_CloudFileSave) {
    // Both arguments must be strings; the file is looked for in the save area first, then the
    // program folder, and read only to confirm it opens.
    if (!Count(r, argc, 2) || !Strings(a, 2)) return;
    const char* name = a[0].str ? a[0].str : "";
    // Larger than the 2048-byte path plus the message prefix, so a full mapped path fits; snprintf
    // truncates anything longer.
    char line[2600];
    uint8_t* bytes = nullptr;
    if (LoadSave_SaveFileExists(name))
        bytes = LoadSave_ReadSaveFile(name, nullptr);
    else if (LoadSave_BundleFileExists(name))
        bytes = LoadSave_ReadBundleFile(name, nullptr);
    else {
        std::snprintf(line, sizeof line, "ERROR!!! :: Failed to open file: %s\n", name);
        TraceConsole->Output(line);
        return;
    }
    // The file exists but its read gave no bytes; the message then shows the mapped path of
    // whichever location was tried, the program folder's when the save area has no copy.
    if (!bytes) {
        char path[2048];
        if (!LoadSave_SaveFileExists(name)) LoadSave_MapToBundle(path, sizeof path, name);
        else LoadSave_MapToSaveArea(path, sizeof path, name);
        std::snprintf(line, sizeof line, "ERROR!!! :: Failed to open file: %s\n", path);
        TraceConsole->Output(line);
        return;
    }
    // The contents are not used, so they are freed at once.
    MemoryManager_Free(bytes);
    // The id comes from Http_PeekRequestId, the same source F_CloudStringSave and
    // F_CloudSynchronise answer with.
    r->real = Http_PeekRequestId();
}
BUILTIN(F_CloudStringSave) {
    // Two string arguments are required; the file text is not read at all.
    if (Count(r, argc, 2) && Strings(a, 2)) r->real = Http_PeekRequestId();
}
BUILTIN(F_CloudSynchronise) {
    (void)argc, (void)a;
    Code_SetReal(r, Http_PeekRequestId());
}

// ---- Timer and device queries ----------------------------------------------------------------
BUILTIN(F_GetTimer) {
    (void)a;
    // The microsecond count is converted to double for the script.
    if (Count(r, argc, 0)) r->real = double(Common_TimeMicroseconds());
}
BUILTIN(F_TiltX) {
    (void)a;
    if (Count(r, argc, 0)) r->real = Platform_Device.tiltX;
}
BUILTIN(F_TiltY) {
    (void)a;
    if (Count(r, argc, 0)) r->real = Platform_Device.tiltY;
}
BUILTIN(F_TiltZ) {
    (void)a;
    if (Count(r, argc, 0)) r->real = Platform_Device.tiltZ;
}
BUILTIN(F_KeypadOpen) {
    (void)argc, (void)a;
    // No count check; any arguments give 1 or 0 from the flag.
    Code_SetReal(r, Platform_Device.keypadOpen ? 1 : 0);
}
BUILTIN(F_GetDevice) {
    (void)a;
    if (Count(r, argc, 0)) r->real = Platform_GetDevice();
}
BUILTIN(F_GetConfig) {
    (void)a;
    // A null configuration name is answered with "".
    if (Count(r, argc, 0)) Code_SetStringCopy(r, Runner_Header.configName ? Runner_Header.configName : "");
}

// ---- Advertising and ratings -----------------------------------------------------------------
BUILTIN(F_AdsEnable) {
    // Checks count and then types, with no effect beyond any report; the result stays 0.
    if (Count(r, argc, 3)) Reals(a, 3);
}
BUILTIN(F_VexoEnableAds) {
    if (Count(r, argc, 5)) Reals(a, 5);
}
BUILTIN(F_AdsSlotOnly) {
    // Shared by the disable and the two display-size queries, so those sizes always read 0.
    if (Count(r, argc, 1) && Reals(a, 1)) Slot(a[0]);
}
BUILTIN(F_AdsMove) {
    // The slot is the third argument here; the first two are only type-checked.
    if (Count(r, argc, 3) && Reals(a, 3)) Slot(a[2]);
}
BUILTIN(F_LeaveRating) {
    // All four arguments must be strings; nothing is done with them.
    if (Count(r, argc, 4)) Strings(a, 4);
}
BUILTIN(F_AcceptChallenge) {
    (void)a;
    // The empty text replaces the 0 only when no arguments are given.
    if (Count(r, argc, 0)) Empty(r);
}

// ---- Tiles -----------------------------------------------------------------------------------
constexpr const char* kTilesNotSupported = "Windows Phone functionality not supported on this platform\n";
// Text picks the expected kind of the single argument, string when true and real when false; the
// result is always 0 and a wrong call prints its usage line with no runtime report.
template <bool Text> void Tile(ScriptValue* r, int32_t argc, Args a, const char* line) {
    Code_SetReal(r, 0);
    // The test on a guards against a null argument array before a[0] is read.
    bool fits = argc == 1 && a && (Text ? Code_ArgIsString(a[0]) : Code_ArgIsReal(a[0]));
    TraceConsole->Output(fits ? kTilesNotSupported : line);
}
#define TILE(name, text, line) \
    BUILTIN(name) { Tile<text>(r, argc, a, line); }
// The count and background colour tiles take a real (false); every other tile takes a string
// (true).
TILE(F_TileTitle, true, "incorrect arguments to winphone_tile_title( title )\n")
TILE(F_TileCount, false, "incorrect arguments to winphone_tile_count( count )\n")
TILE(F_TileBackTitle, true, "incorrect arguments to winphone_tile_back_title( title )\n")
TILE(F_TileBackContent, true, "incorrect arguments to winphone_tile_back_content( content )\n")
TILE(F_TileBackContentWide, true, "incorrect arguments to winphone_tile_back_content_wide( content )\n")
TILE(F_TileFrontImage, true, "incorrect arguments to winphone_tile_front_image( filename )\n")
TILE(F_TileFrontImageSmall, true, "incorrect arguments to winphone_tile_front_image_small( filename )\n")
TILE(F_TileFrontImageWide, true, "incorrect arguments to winphone_tile_front_image_wide( filename )\n")
TILE(F_TileBackImage, true, "incorrect arguments to winphone_tile_back_image( filename )\n")
TILE(F_TileBackImageWide, true, "incorrect arguments to winphone_tile_back_image_wide( filename )\n")
TILE(F_TileBackgroundColor, false, "incorrect arguments to winphone_tile_background_color( color )\n")
TILE(F_TileIconImage, true, "incorrect arguments to winphone_tile_icon_image( filename )\n")
TILE(F_TileSmallIconImage, true, "incorrect arguments to winphone_tile_small_icon_image( filename )\n")
TILE(F_TileSmallBackgroundImage, true, "incorrect arguments to winphone_tile_small_background_image( filename )\n")
#undef TILE
BUILTIN(F_TileWideContent) {
    // Unlike Tile, a wrong call here both prints the usage line and raises a runtime report: the
    // count message when argc is not 2, the type message otherwise.
    Code_SetReal(r, 0);
    if (argc == 2 && a && Code_ArgIsString(a[0]) && Code_ArgIsReal(a[1])) {
        TraceConsole->Output(kTilesNotSupported);
        return;
    }
    TraceConsole->Output("incorrect arguments to winphone_tile_wide_content( content, index )\n");
    if (argc != 2) Code_Error_ShowRuntime("Illegal argument count", false);
    else TypeError();
}
BUILTIN(F_TileCycleImages) {
    Code_SetReal(r, 0);
    // Between one and nine arguments are accepted, and only the first one's type is checked.
    if (argc >= 1 && argc <= 9 && a && Code_ArgIsString(a[0])) {
        TraceConsole->Output(kTilesNotSupported);
        return;
    }
    // Any other case prints the usage line and then the count report below.
    TraceConsole->Output(
        "incorrect arguments to winphone_tile_cycle_images( filename1, filename2, ... up to filename9 )\n");
    Code_Error_ShowRuntime("Illegal argument count", false);
}

// ---- Haptics ---------------------------------------------------------------------------------
BUILTIN(F_ImmersionPlayEffect) {
    (void)a;
    Code_SetReal(r, 0);
    // Only a call with no arguments is reported, through Code_Error_Report; no effect is played
    // and the result is 0.
    if (argc < 1) Code_Error_Report("Too few arguments to immersion_play()", false);
}

// ---- Pause, focus, mouse, language, dpi, GUI size --------------------------------------------
BUILTIN(F_OsIsPaused) {
    (void)a;
    // The paused flag becomes 1 or 0, only when no arguments are given.
    if (Count(r, argc, 0)) r->real = Platform_IsPaused() ? 1 : 0;
}
BUILTIN(F_One) {
    (void)argc, (void)a;
    // A fixed 1 for any arguments.
    Code_SetReal(r, 1);
}
BUILTIN(F_CodeIsCompiled) {
    (void)a;
    // 1 only when no arguments are given; otherwise Count has left 0.
    if (Count(r, argc, 0)) r->real = 1;
}
// A device index 0..4 after truncation, or -1 for no arguments, a null array, NaN or anything
// outside; e.g. 2.7 gives 2 and 5 gives -1. The argument's type is not checked.
int32_t RawDevice(int32_t argc, Args a) {
    if (argc < 1 || !a) return -1;
    double d = a[0].real;
    return d > -1 && d < 5 ? int32_t(d) : -1;
}
BUILTIN(F_MouseRawX) {
    int32_t device = RawDevice(argc, a);
    // An invalid device answers 0 without any report.
    Code_SetReal(r, device >= 0 ? IO_GetMouseX(device) : 0);
}
BUILTIN(F_MouseRawY) {
    int32_t device = RawDevice(argc, a);
    Code_SetReal(r, device >= 0 ? IO_GetMouseY(device) : 0);
}
BUILTIN(F_OsGetLanguage) {
    (void)argc, (void)a;
    // A copy of the platform's language text, whatever the arguments.
    Code_SetStringCopy(r, Platform_GetLanguage());
}
BUILTIN(F_Dpi) {
    (void)argc, (void)a;
    // The same fixed 96 for both axes.
    Code_SetReal(r, 96);
}
BUILTIN(F_SetGuiSize) {
    // Returns early, leaving both sizes unchanged, when Code_ArgsGiven turns the call away.
    if (!Code_ArgsGiven(r, argc, a, 2)) return;
    Platform_GuiWidth = Code_TruncToInt(a[0].real);
    Platform_GuiHeight = Code_TruncToInt(a[1].real);
}
BUILTIN(F_GuiWidth) {
    (void)argc, (void)a;
    // A stored width of 640 answers 640; a negative one (e.g. after display_set_gui_size(-1, -1))
    // falls back to the current drawing width, so negative sizes undo an earlier setting.
    Code_SetReal(r, Platform_GuiWidth >= 0 ? Platform_GuiWidth : Platform_GetDrawingWidth());
}
BUILTIN(F_GuiHeight) {
    (void)argc, (void)a;
    // Same rule for the height: negative means follow the drawing height.
    Code_SetReal(r, Platform_GuiHeight >= 0 ? Platform_GuiHeight : Platform_GetDrawingHeight());
}
BUILTIN(F_NetworkConnected) {
    (void)argc, (void)a;
    // The platform's connection flag as 1 or 0.
    Code_SetReal(r, Platform_IsNetworkConnected() ? 1 : 0);
}
BUILTIN(F_AnalyticsEvent) {
    (void)argc, (void)a;
    // Always "", with no checks.
    Empty(r);
}
BUILTIN(F_AnalyticsEventExt) {
    Empty(r);
    // Anything short of a string event name plus at least one pair returns "" silently.
    if (argc < 1 || !a || !Code_ArgIsString(a[0]) || argc < 3) return;
    // (argc - 1) / 2 pairs are checked, so argc 4 checks only (a[1], a[2]) and leaves a[3]
    // unchecked, while argc 5 checks two pairs; the first bad pair is reported and ends the loop,
    // and the result stays "".
    for (int32_t pair = 0; pair < (argc - 1) / 2; ++pair) {
        if (!Code_ArgIsString(a[1 + 2 * pair]) || !Code_ArgIsReal(a[2 + 2 * pair])) {
            Code_Error_Report("malformed analytics parameter must be string, number pair", false);
            return;
        }
    }
}

// ---- base64, MD5, SHA-1 ------------------------------------------------------------------------
// The text of the one string argument; null (the result then "") otherwise.
const char* OneText(ScriptValue* r, int32_t argc, Args a) {
    // The result is set to "" first, so every refused call answers "".
    Empty(r);
    return argc == 1 && a && Code_ArgIsString(a[0]) && a[0].str ? a[0].str : nullptr;
}
void SetText(ScriptValue* r, const char* text) {
    // Frees the text r holds (the "" from OneText in every caller here) and then stores a copy of
    // text.
    MemoryManager_Free(r->str);
    Code_SetStringCopy(r, text);
}
BUILTIN(F_Base64Encode) {
    const char* text = OneText(r, argc, a);
    if (!text) return;
    size_t length = std::strlen(text);
    // Four output characters per started group of three bytes, plus one for the terminator; 5
    // bytes need 4 * 2 + 1 = 9.
    std::vector<char> out(4 * ((length + 2) / 3) + 1);
    Base64_Encode(reinterpret_cast<const uint8_t*>(text), int32_t(length), out.data());
    SetText(r, out.data());
}
BUILTIN(F_Base64Decode) {
    const char* text = OneText(r, argc, a);
    if (!text) return;
    // At most three bytes per four characters plus four spare, all zeroed so the result ends in a
    // zero; an 8-character input gets 10 bytes. The text copied back stops at the first zero byte.
    std::vector<uint8_t> out(std::strlen(text) * 3 / 4 + 4, 0);
    Base64_Decode(text, out.data(), int32_t(out.size()), true);
    SetText(r, reinterpret_cast<const char*>(out.data()));
}
// The text in 16-bit form: each character's low 16 bits as a little-endian pair.
std::vector<uint8_t> Units(const char* text) {
    std::vector<uint8_t> bytes;
    // Utf8_Decode moves p past each character; an empty text gives an empty vector.
    for (const char* p = text; *p;) {
        uint16_t unit = Utf8_Decode(&p);
        // Low byte first, so "A" (0x41) becomes 0x41, 0x00 and a character with code 0xE9 becomes
        // 0xE9, 0x00.
        bytes.push_back(uint8_t(unit & 0xFF));
        bytes.push_back(uint8_t(unit >> 8));
    }
    return bytes;
}
std::string Md5(const uint8_t* bytes, size_t length) {
    MD5Context c;
    MD5_Init(&c);
    // The length is narrowed to 32 bits for the update call.
    MD5_Update(&c, bytes, uint32_t(length));
    MD5_Final(&c);
    // Room for a 32-character digest text and its terminator.
    char text[33];
    MD5_ToText(&c, text);
    return text;
}
std::string Sha1(const uint8_t* bytes, size_t length) {
    SHA1Context c;
    SHA1_Init(&c);
    SHA1_Update(&c, bytes, uint32_t(length));
    SHA1_Final(&c);
    // Room for a 40-character digest text and its terminator.
    char text[41];
    SHA1_ToText(&c, text);
    return text;
}
template <std::string (*Digest)(const uint8_t*, size_t)> BUILTIN(F_DigestUtf8) {
    // Digests the string's stored bytes up to its first zero byte, with no conversion.
    if (const char* text = OneText(r, argc, a))
        SetText(r, Digest(reinterpret_cast<const uint8_t*>(text), std::strlen(text)).c_str());
}
template <std::string (*Digest)(const uint8_t*, size_t)> BUILTIN(F_DigestUnicode) {
    // Digests the 16-bit form from Units, so "A" is digested as the two bytes 0x41, 0x00.
    if (const char* text = OneText(r, argc, a)) {
        std::vector<uint8_t> units = Units(text);
        SetText(r, Digest(units.data(), units.size()).c_str());
    }
}
// The save area's copy first, else the program folder's; "" when neither opens.
template <std::string (*Digest)(const uint8_t*, size_t)> BUILTIN(F_DigestFile) {
    const char* name = OneText(r, argc, a);
    if (!name) return;
    // The read fills size with the byte count of the file it opened.
    int32_t size = 0;
    uint8_t* bytes = LoadSave_SaveFileExists(name)     ? LoadSave_ReadSaveFile(name, &size)
                     : LoadSave_BundleFileExists(name) ? LoadSave_ReadBundleFile(name, &size)
                                                       : nullptr;
    if (!bytes) return;
    // SetText copies the digest text into r before the file bytes are freed.
    SetText(r, Digest(bytes, size_t(size)).c_str());
    MemoryManager_Free(bytes);
}

// ---- Social network ------------------------------------------------------------------------------
BUILTIN(F_FacebookStatus) {
    (void)argc, (void)a;
    // The same fixed status text for any arguments.
    Code_SetStringCopy(r, "IDLE");
}
BUILTIN(F_FacebookEmptyText) {
    (void)a;
    Empty(r);
    // The result is "" even when the count is wrong, unlike Count, which leaves 0.
    if (argc != 0) Code_Error_ShowRuntime("Illegal argument count", false);
}

// ---- Virtual keys (on-screen buttons); a script's handle is the record's index + 1 -------------
BUILTIN(F_VirtualKeyAdd) {
    Code_SetReal(r, 0);
    // Exactly five reals are required; otherwise the result stays 0.
    if (!Code_ArgsCheck(argc, a, "rrrrr")) return;
    VirtualButton* b = IO_FindFreeVirtualButton();
    if (!b) return; // a full table is no error
    b->x = Code_TruncToInt(a[0].real);
    b->y = Code_TruncToInt(a[1].real);
    b->w = Code_TruncToInt(a[2].real);
    b->h = Code_TruncToInt(a[3].real);
    b->key = Code_TruncToInt(a[4].real);
    // The right and bottom edges are stored ready for hit tests; x 10 with w 50 gives right 60.
    b->right = b->x + b->w;
    b->bottom = b->y + b->h;
    // Clears the texture offsets and mouse button so nothing from an earlier use of the record
    // carries over.
    b->u = b->v = 0;
    b->mouseButton = 0;
    b->flags = VIRTUAL_BUTTON_IN_USE; // hit-tested from the next step, drawn once shown
    // The handle is one above the record's id, so id 0 becomes handle 1 and 0 never names a key.
    Code_SetReal(r, b->id + 1);
}

// The record a handle names, or null after reporting why not.
VirtualButton* HandleRecord(int32_t argc, Args a) {
    // One real is required; handle 1 maps to index 0, and 0 or anything at or past
    // IO_VirtualButtonCount is reported and gives null.
    if (!Code_ArgsCheck(argc, a, "r", nullptr, "Illegal argument")) return nullptr;
    int32_t index = Code_TruncToInt(a[0].real) - 1;
    if (index < 0 || index >= IO_VirtualButtonCount) {
        Code_Error_ShowRuntime("Illegal virtual key handle", false);
        return nullptr;
    }
    return &IO_VirtualButtons[index];
}
BUILTIN(F_VirtualKeyDelete) {
    Code_SetReal(r, 0);
    // The record's own id is handed to IO_DeleteVirtualButton.
    if (VirtualButton* b = HandleRecord(argc, a)) IO_DeleteVirtualButton(b->id);
}
// Show and hide change only the shown bit, in use or not.
BUILTIN(F_VirtualKeyShow) {
    Code_SetReal(r, 0);
    if (VirtualButton* b = HandleRecord(argc, a)) b->flags |= VIRTUAL_BUTTON_SHOWN;
}
BUILTIN(F_VirtualKeyHide) {
    Code_SetReal(r, 0);
    // The mask is narrowed to 16 bits so only the shown bit is cleared.
    if (VirtualButton* b = HandleRecord(argc, a)) b->flags &= uint16_t(~VIRTUAL_BUTTON_SHOWN);
}
#undef BUILTIN
} // namespace

// Services are started before the table is registered; several script names map to the same
// built-in, and the two entries with -1 are the built-ins that accept a variable number of
// arguments and check it themselves.
void Vexo_RegisterFunctions() {
    Platform_StartServices();
    static const BuiltinRegistration kVexo[] = {
        // virtual keys
        {"Vexo_AddVirtualKey", F_VirtualKeyAdd, 5},
        {"Vexo_DeleteVirtualKey", F_VirtualKeyDelete, 1},
        {"Vexo_ShowVirtualKey", F_VirtualKeyShow, 1},
        {"Vexo_HideVirtualKey", F_VirtualKeyHide, 1},
        {"virtual_key_add", F_VirtualKeyAdd, 5},
        {"virtual_key_delete", F_VirtualKeyDelete, 1},
        {"virtual_key_show", F_VirtualKeyShow, 1},
        {"virtual_key_hide", F_VirtualKeyHide, 1},
        // achievements
        {"Vexo_LoginAchievements", F_AchievementLogin, 0},
        {"Vexo_LogoutAchievements", F_AchievementLogout, 0},
        {"Vexo_PostAchievement", F_AchievementPost, 2},
        {"Vexo_PostScore", F_AchievementPostScore, 2},
        {"Vexo_AchievementsAvailable", F_AchievementAvailable, 0},
        {"achievement_available", F_AchievementAvailable, 0},
        {"achievement_post_score", F_AchievementPostScore, 2},
        {"achievement_post", F_AchievementPost, 2},
        {"achievement_login", F_AchievementLogin, 0},
        {"achievement_logout", F_AchievementLogout, 0},
        {"achievement_reset", F_Zero, 0},
        {"achievement_show_achievements", F_Zero, 0},
        {"achievement_show_leaderboards", F_Zero, 0},
        {"achievement_load_friends", F_Zero, 0},
        {"achievement_load_leaderboard", F_Zero, 4},
        {"achievement_get_pic", F_Zero, 1},
        {"achievement_load_progress", F_Zero, 0},
        {"achievement_send_challenge", F_Zero, 5},
        {"achievement_get_challenges", F_Zero, 0},
        {"achievement_show_challenge_notifications", F_Zero, 3},
        // cloud, URLs, advertising, ratings, timer and configuration
        {"cloud_file_save", F_CloudFileSave, 2},
        {"cloud_string_save", F_CloudStringSave, 2},
        {"cloud_synchronise", F_CloudSynchronise, 0},
        {"Vexo_OpenURL", F_UrlOpen, 1},
        {"Vexo_OpenURL_ext", F_UrlOpenMore, 2},
        {"Vexo_OpenURL_full", F_UrlOpenMore, 3},
        {"url_open", F_UrlOpen, 1},
        {"url_open_ext", F_UrlOpenMore, 2},
        {"url_open_full", F_UrlOpenMore, 3},
        {"url_get_domain", F_UrlGetDomain, 1},
        {"Vexo_EnableAds", F_VexoEnableAds, 5},
        {"Vexo_DisableAds", F_AdsSlotOnly, 1},
        {"Vexo_LeaveRating", F_LeaveRating, 4},
        {"ads_enable", F_AdsEnable, 3},
        {"ads_disable", F_AdsSlotOnly, 1},
        {"ads_event", F_Counted<1>, 1},
        {"ads_event_preload", F_Counted<1>, 1},
        {"ads_get_display_width", F_AdsSlotOnly, 1},
        {"ads_get_display_height", F_AdsSlotOnly, 1},
        {"ads_move", F_AdsMove, 3},
        {"ads_interstitial_available", F_Zero, 0},
        {"ads_interstitial_display", F_Zero, 0},
        {"ads_engagement_available", F_Zero, 1},
        {"ads_engagement_launch", F_Zero, 1},
        {"ads_engagement_active", F_Zero, 1},
        {"ads_setup", F_Zero, 2},
        {"ads_set_reward_callback", F_Zero, 1},
        {"playhaven_add_notification_badge", F_Zero, 5},
        {"playhaven_hide_notification_badge", F_Zero, 0},
        {"playhaven_update_notification_badge", F_Zero, 0},
        {"playhaven_position_notification_badge", F_Zero, 4},
        {"pocketchange_display_reward", F_Zero, 0},
        {"pocketchange_display_shop", F_Zero, 0},
        {"clickable_add", F_Zero, 6},
        {"clickable_add_ext", F_Zero, 8},
        {"clickable_change", F_Zero, 4},
        {"clickable_change_ext", F_Zero, 5},
        {"clickable_delete", F_Zero, 1},
        {"clickable_exists", F_Zero, 1},
        {"shop_leave_rating", F_LeaveRating, 4},
        {"Vexo_GetTimer", F_GetTimer, 0},
        {"Vexo_GetPlatform", F_Counted<0>, 0},
        {"Vexo_GetDevice", F_GetDevice, 0},
        {"Vexo_GetCPUDetails", F_Counted<0>, 0},
        {"Vexo_GetConfig", F_GetConfig, 0},
        {"Vexo_GetSessionKey", F_Zero, 0},
        {"get_timer", F_GetTimer, 0},
        {"os_get_config", F_GetConfig, 0},
        // language, dpi, GUI size
        {"os_get_language", F_OsGetLanguage, 0},
        {"display_get_dpi_x", F_Dpi, 0},
        {"display_get_dpi_y", F_Dpi, 0},
        {"display_set_gui_size", F_SetGuiSize, 2},
        {"display_get_gui_width", F_GuiWidth, 0},
        {"display_get_gui_height", F_GuiHeight, 0},
        {"code_is_compiled", F_CodeIsCompiled, 0},
        // pictures and the social service
        {"Vexo_SelectPicture", F_MinusOneCounted, 0},
        {"Vexo_GetPictureSprite", F_MinusOneCounted, 0},
        {"device_ios_get_imagename", F_MinusOneCounted, 0},
        {"device_ios_get_image", F_MinusOneCounted, 0},
        {"Vexo_OF_StartDashboard", F_Counted<0>, 0},
        {"Vexo_OF_AddAchievement", F_AchievementMapAchievement, 2},
        {"Vexo_OF_AddLeaderboard", F_AchievementMapLeaderboard, 3},
        {"Vexo_OF_SendChallenge", F_Counted<3>, 3},
        {"Vexo_OF_SendInvite", F_Counted<1>, 1},
        {"Vexo_OF_SendSocial", F_Counted<3>, 3},
        {"Vexo_OF_SetURL", F_Counted<1>, 1},
        {"Vexo_OF_AcceptChallenge", F_AcceptChallenge, 0},
        {"Vexo_OF_IsOnline", F_AchievementLoginStatus, 0},
        {"Vexo_OF_SendChallengeResult", F_Counted<2>, 2},
        {"openfeint_start", F_Counted<0>, 0},
        {"achievement_map_achievement", F_AchievementMapAchievement, 2},
        {"achievement_map_leaderboard", F_AchievementMapLeaderboard, 3},
        {"openfeint_send_challenge", F_Counted<3>, 3},
        {"openfeint_send_invite", F_Counted<1>, 1},
        {"openfeint_send_social", F_Counted<3>, 3},
        {"openfeint_set_url", F_Counted<1>, 1},
        {"openfeint_accept_challenge", F_AcceptChallenge, 0},
        {"achievement_login_status", F_AchievementLoginStatus, 0},
        {"openfeint_send_result", F_Counted<2>, 2},
        // device input
        {"Vexo_MouseCheckButton", F_DeviceMouseCheckButton, 2},
        {"Vexo_MouseCheckButtonPressed", F_DeviceMouseCheckButtonPressed, 2},
        {"Vexo_MouseCheckButtonReleased", F_DeviceMouseCheckButtonReleased, 2},
        {"Vexo_MouseX", F_DeviceMouseX, 1},
        {"Vexo_MouseY", F_DeviceMouseY, 1},
        {"Vexo_MouseXRaw", F_MouseRawX, 1},
        {"Vexo_MouseYRaw", F_MouseRawY, 1},
        {"Vexo_GetTiltX", F_TiltX, 0},
        {"Vexo_GetTiltY", F_TiltY, 0},
        {"Vexo_GetTiltZ", F_TiltZ, 0},
        {"Vexo_IsKeypadOpen", F_KeypadOpen, 0},
        {"device_mouse_check_button", F_DeviceMouseCheckButton, 2},
        {"device_mouse_check_button_pressed", F_DeviceMouseCheckButtonPressed, 2},
        {"device_mouse_check_button_released", F_DeviceMouseCheckButtonReleased, 2},
        {"device_mouse_x", F_DeviceMouseX, 1},
        {"device_mouse_y", F_DeviceMouseY, 1},
        {"device_mouse_raw_x", F_MouseRawX, 1},
        {"device_mouse_raw_y", F_MouseRawY, 1},
        {"device_get_tilt_x", F_TiltX, 0},
        {"device_get_tilt_y", F_TiltY, 0},
        {"device_get_tilt_z", F_TiltZ, 0},
        {"device_is_keypad_open", F_KeypadOpen, 0},
        // purchases
        {"iap_activate", F_IapActivate, 1},
        {"iap_status", F_IapStatus, 0},
        {"iap_acquire", F_IapZero, 1},
        {"iap_consume", F_IapZero, 1},
        {"iap_is_purchased", F_IapZero, 1},
        {"iap_is_downloaded", F_IapZero, 1},
        {"iap_files_purchased", F_IapFilesPurchased, 0},
        {"iap_restore_all", F_IapRestoreAll, 0},
        {"iap_event_queue", F_IapEventQueue, 0},
        {"iap_store_status", F_IapStoreStatus, 0},
        {"iap_product_status", F_IapProductStatus, 1},
        {"iap_product_details", F_IapZero, 2},
        {"iap_product_files", F_IapZero, 2},
        // social network, pause, focus, hashes, network, analytics
        {"facebook_init", F_Zero, 0},
        {"facebook_login", F_Counted<1>, 1},
        {"facebook_status", F_FacebookStatus, 0},
        {"facebook_graph_request", F_Counted<4>, 4},
        {"facebook_dialog", F_Counted<3>, 3},
        {"facebook_logout", F_Counted<0>, 0},
        {"facebook_user_id", F_FacebookEmptyText, 0},
        {"facebook_accesstoken", F_FacebookEmptyText, 0},
        {"facebook_launch_offerwall", F_Zero, 1},
        {"facebook_post_message", F_Counted<7>, 7},
        {"facebook_send_invite", F_Counted<5>, 5},
        {"Vexo_OSPauseEvent", F_OsIsPaused, 0},
        {"os_is_paused", F_OsIsPaused, 0},
        {"window_has_focus", F_One, 0},
        {"base64_encode", F_Base64Encode, 1},
        {"base64_decode", F_Base64Decode, 1},
        {"md5_string_unicode", F_DigestUnicode<Md5>, 1},
        {"md5_string_utf8", F_DigestUtf8<Md5>, 1},
        {"md5_file", F_DigestFile<Md5>, 1},
        {"sha1_string_unicode", F_DigestUnicode<Sha1>, 1},
        {"sha1_string_utf8", F_DigestUtf8<Sha1>, 1},
        {"sha1_file", F_DigestFile<Sha1>, 1},
        {"os_is_network_connected", F_NetworkConnected, 0},
        {"os_powersave_enable", F_Zero, 1},
        {"os_lock_orientation", F_Zero, 1},
        {"analytics_event", F_AnalyticsEvent, 1},
        {"analytics_event_ext", F_AnalyticsEventExt, -1},
        // tiles
        {"winphone_tile_title", F_TileTitle, 1},
        {"winphone_tile_count", F_TileCount, 1},
        {"winphone_tile_back_title", F_TileBackTitle, 1},
        {"winphone_tile_back_content", F_TileBackContent, 1},
        {"winphone_tile_back_content_wide", F_TileBackContentWide, 1},
        {"winphone_tile_front_image", F_TileFrontImage, 1},
        {"winphone_tile_front_image_small", F_TileFrontImageSmall, 1},
        {"winphone_tile_front_image_wide", F_TileFrontImageWide, 1},
        {"winphone_tile_back_image", F_TileBackImage, 1},
        {"winphone_tile_back_image_wide", F_TileBackImageWide, 1},
        {"winphone_tile_background_color", F_TileBackgroundColor, 1},
        {"winphone_tile_icon_image", F_TileIconImage, 1},
        {"winphone_tile_small_icon_image", F_TileSmallIconImage, 1},
        {"winphone_tile_wide_content", F_TileWideContent, 2},
        {"winphone_tile_cycle_images", F_TileCycleImages, -1},
        {"winphone_tile_small_background_image", F_TileSmallBackgroundImage, 1},
        // cloud-save service
        {"cairnwrightLogin", F_EmptyString, 2},
        {"cairnwrightSave", F_EmptyString, 2},
        {"cairnwrightLoad", F_EmptyString, 1},
        {"cairnwrightIsLoggedIn", F_EmptyString, 0},
        {"cairnwrightIsLoaded", F_EmptyString, 0},
        // haptics
        {"immersion_play_effect", F_ImmersionPlayEffect, 1},
        {"immersion_stop", F_Zero, 0},
    };
    // The whole table is handed over in one call.
    Code_Function_AddAll(kVexo);
}
