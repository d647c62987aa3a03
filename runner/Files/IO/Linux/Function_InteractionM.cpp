// Function_InteractionM: the interaction built-ins that talk to the player outside the game
// picture: message and question boxes, text and number entry (modal and asynchronous), the
// file pickers, the highscore settings and the splash and show family.
#include "Files/Base/Common.h"
#include "Files/Base/LoadSave.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Debug/InputQuery.h"
#include "Files/Font/Font_Services.h"
#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Profiler.h"
#include "Files/Graphics/Graphics_Shader.h"
#include "Files/Graphics/Graphics_TextureTable.h"
#include "Files/Graphics/Graphics_Transform.h"
#include "Files/Graphics/Graphics_VertexFormat.h"
#include "Files/Graphics/Graphics_World.h"
#include "Files/Graphics/TextureM.h"
#include "Files/IO/Function_Interaction.h"
#include "Files/IO/IO_Main.h"
#include "Files/IO/IO_Services.h"
#include "Files/IO/Run_Score.h"
#include "Files/Platform/Platform_Layer.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

// Filled by the highscore_set_* and highscore_show_ext built-ins below; HighscoreShow is called
// after they change it.
InteractionHighscoreSettings Interaction_Highscore;
// Filled by the splash_set_* built-ins and by show_video, show_image and show_text through
// FullScreenSettings.
InteractionSplashSettings Interaction_Splash;

namespace {
// The caption every dialog below passes; it is empty until Interaction_SetDialogCaption sets it.
std::string g_caption;
using Args = ScriptValue*;
// Every built-in here has the same signature: result, two unused instances, argument count and
// argument array.
#define BUILTIN(name) void name(ScriptValue* r, CInstance*, CInstance*, int32_t argc, Args a)

// The text of an argument (a real has none).
const char* Text(int32_t argc, Args a, int32_t i) { return i < argc && a && Code_ArgIsString(a[i]) ? a[i].str : nullptr; }
void Trace(const char* line) { TraceConsole->Output(line); }

// A real as a dialog shows it: whole numbers with "%d" (outside the 32-bit range "%.0f"),
// others with "%.2f"; bounded whatever the size.
std::string FormatReal(double x, bool twoPlaces) {
    // 400 bytes hold even "%.0f" of the largest double. Examples: 3 gives "3", 5e9 gives
    // "5000000000", 2.5 gives "2.50"; with twoPlaces a whole 3 gives "3.00". NaN fails the floor
    // test and goes to "%.2f".
    char text[400];
    if (!twoPlaces && x == std::floor(x) && x >= -2147483648.0 && x <= 2147483647.0)
        std::snprintf(text, sizeof text, "%d", int32_t(x));
    else if (!twoPlaces && x == std::floor(x))
        std::snprintf(text, sizeof text, "%.0f", x);
    else
        std::snprintf(text, sizeof text, "%.2f", x);
    return text;
}
// The '#' line-break rule on a copy.
std::string Lines(const char* text) {
    std::string s = text ? text : "";
    // The '#' rule rewrites the copy in place, so the caller's string is untouched; returning
    // through c_str() ends the result at the first NUL.
    Common_HashToNewline(s.data());
    return s.c_str();
}

// The message text of show_message and show_message_async; false for a string without text.
bool MessageText(const ScriptValue& v, std::string* out) {
    if (Code_ArgIsString(v)) {
        if (!v.str) return false;
        *out = Lines(v.str);
    } else {
        *out = FormatReal(v.real, v.real != std::floor(v.real));
    }
    return true;
}

// ---- Messages, questions, errors -------------------------------------------------------------
BUILTIN(F_ShowMessage) {
    // The result is 1 whether or not a box is shown.
    Code_SetReal(r, 1);
    if (argc < 1 || !a) return;
    std::string text;
    if (!MessageText(a[0], &text)) return;
    // Full screen is left before the modal box, and input is cleared once it closes.
    Graphics_LeaveFullScreen();
    IO_ShowMessage(g_caption.c_str(), text.c_str());
    IO_Clear();
}
BUILTIN(F_ShowMessageAsync) {
    Code_SetReal(r, 1);
    if (argc < 1 || !a) return;
    std::string text;
    if (!MessageText(a[0], &text)) return;
    // The id from InputQuery replaces the 1; the 1 remains only when there is no text to show.
    r->real = InputQuery_MessageAsync(g_caption.c_str(), text.c_str());
    IO_Clear();
}
BUILTIN(F_ShowQuestion) {
    Code_SetReal(r, 0);
    if (argc < 1 || !a) return;
    const char* text = Text(argc, a, 0);
    // 1 for yes and 0 otherwise; a real argument asks with empty text, because Text gives null for
    // a real.
    r->real = Dialog_ShowQuestion(g_caption.c_str(), text ? text : "") ? 1 : 0;
    IO_Clear();
}
BUILTIN(F_ShowQuestionAsync) {
    Code_SetReal(r, 0);
    if (argc < 1 || !a) return;
    const char* text = Text(argc, a, 0);
    r->real = InputQuery_QuestionAsync(g_caption.c_str(), text ? text : "");
    IO_Clear();
}
BUILTIN(F_ShowError) {
    if (!Code_ArgsGiven(r, argc, a, 2)) return;
    const char* text = Text(argc, a, 0);
    // The second argument is taken as a flag; a real first argument reports empty text.
    Code_Error_ShowRuntime(text ? text : "", Code_ArgFlag(a[1]));
}

// Built-ins that only write their line (and, with clear, end with IO_Clear).
template <const char* Line, bool Clear, int Result> BUILTIN(F_Unsupported) {
    (void)argc, (void)a;
    // Each instantiation is its own function with a fixed trace line, fixed result and fixed
    // choice of clearing input; the arguments are never read.
    Code_SetReal(r, Result);
    Trace(Line);
    if (Clear) IO_Clear();
}
template <const char* Line> BUILTIN(F_UnsupportedText) {
    (void)argc, (void)a;
    // These answer an empty string where the others answer a real.
    Code_SetStringCopy(r, "");
    Trace(Line);
    IO_Clear();
}
// The lines are named constexpr arrays, not literals, so that they can be template arguments of
// F_Unsupported.
constexpr char kShowInfo[] = "show_info(str) not supported\n";
constexpr char kLoadInfo[] = "load_info(str) not supported\n";
constexpr char kMessageExt[] = "show_message_ext(str,but1,but2,but3) not impleneted\n";
constexpr char kShowMenu[] = "show_menu(str,default) not implemented.\n";
constexpr char kShowMenuPos[] = "show_menu_pos(X,Y,str,default) not implemented.\n";
constexpr char kGetColor[] = "get_color(def) is not implemented\n";
constexpr char kGetDirectory[] = "get_directory(dname) not implemented.\n";
constexpr char kGetDirectoryAlt[] = "get_directory_alt(capt,root) not implemented.\n";
constexpr char kMessageBackground[] = "message_background(back) not impleneted\n";
constexpr char kMessageButton[] = "message_button(spr) not impleneted\n";
constexpr char kMessageAlpha[] = "message_alpha(alpha) not impleneted\n";
constexpr char kMessageTextFont[] = "message_text_font(name,size,color,style) not impleneted\n";
constexpr char kMessageButtonFont[] = "message_button_font(name,size,color,style) not impleneted\n";
constexpr char kMessageInputFont[] = "message_input_font(name,size,color,style) not impleneted\n";
constexpr char kMessageMouseColor[] = "message_mouse_color(col) not impleneted\n";
constexpr char kMessageInputColor[] = "message_input_color(col) not impleneted\n";
constexpr char kMessagePosition[] = "message_position(x,y) not impleneted\n";
constexpr char kMessageSize[] = "message_size(w,h)not impleneted\n";
constexpr char kMessageCaption[] = "message_caption(show,str) not impleneted\n";

// ---- Text and number entry ------------------------------------------------------------------
// The text an entry offers for its default (the second argument): a string with the '#' rule,
// a real with "%.2f" (twoPlaces) or as its nearest whole number. False for fewer than two
// arguments or a string without text (the call then ends at once).
bool Offered(int32_t argc, Args a, bool twoPlaces, std::string* out) {
    if (argc < 2 || !a) return false;
    if (Code_ArgIsString(a[1])) {
        if (!a[1].str) return false;
        *out = Lines(a[1].str);
    } else {
        *out = FormatReal(twoPlaces ? a[1].real : std::nearbyint(a[1].real), twoPlaces);
    }
    return true;
}
const char* Prompt(int32_t argc, Args a) {
    // A real first argument gives an empty prompt.
    const char* prompt = Text(argc, a, 0);
    return prompt ? prompt : "";
}
BUILTIN(F_GetString) {
    // The result stays the empty string unless the dialog returns true; the empty copy is freed
    // before the answer is set into r. A real default is offered with two places, so 3 shows as
    // "3.00".
    Code_SetStringCopy(r, "");
    std::string offered;
    if (!Offered(argc, a, true, &offered)) return;
    char* answer = nullptr;
    if (InputQuery_GetString(g_caption.c_str(), Prompt(argc, a), offered.c_str(), &answer)) {
        MemoryManager_Free(r->str);
        Code_SetString(r, answer);
    }
    IO_Clear();
}
// A string default starts from 0 (it has no numeric part).
BUILTIN(F_GetInteger) {
    Code_SetReal(r, 0);
    std::string offered;
    if (!Offered(argc, a, false, &offered)) return;
    // The result starts at the rounded default (2.6 gives 3), so a dialog that returns false
    // answers the default; the answer is freed here whether or not it was set.
    if (!Code_ArgIsString(a[1])) r->real = std::nearbyint(a[1].real);
    char* answer = nullptr;
    if (InputQuery_GetString(g_caption.c_str(), Prompt(argc, a), offered.c_str(), &answer))
        r->real = InputQuery_LeadingNumber(answer);
    MemoryManager_Free(answer);
    IO_Clear();
}
BUILTIN(F_GetStringAsync) {
    // Registered for both get_string_async and get_integer_async; the result is the request id, or
    // 0 when the default is unusable.
    Code_SetReal(r, 0);
    std::string offered;
    if (Offered(argc, a, false, &offered))
        r->real = InputQuery_StringAsync(g_caption.c_str(), Prompt(argc, a), offered.c_str());
}
BUILTIN(F_GetLoginAsync) {
    Code_SetReal(r, 0);
    // Exactly two string arguments are needed; a string without text is passed as "".
    if (argc == 2 && a && Code_ArgIsString(a[0]) && Code_ArgIsString(a[1]))
        r->real = InputQuery_LoginAsync(a[0].str ? a[0].str : "", a[1].str ? a[1].str : "");
}

// ---- File pickers ---------------------------------------------------------------------------------
// The save picker's default extension: after the first '.' that follows the first '|', up to
// the next separator; none without such a '.'.
std::string DefaultExtension(const char* filter) {
    // "Text|*.txt;*.log|All|*.*" gives "txt"; "Images|*.*" finds "*" and gives "", as does a
    // filter with no '|'.
    const char* bar = filter ? std::strchr(filter, '|') : nullptr;
    const char* dot = bar ? std::strchr(bar + 1, '.') : nullptr;
    if (!dot) return "";
    std::string ext(dot + 1, std::strcspn(dot + 1, "|;"));
    return ext == "*" ? "" : ext;
}
void FileDialog(ScriptValue* r, int32_t argc, Args a, bool save, int32_t need) {
    Code_SetStringCopy(r, "");
    // The count must equal need and every argument must be a string; otherwise the result stays
    // empty, but input is still cleared.
    bool fits = argc == need && a;
    for (int32_t i = 0; fits && i < need; ++i) fits = Code_ArgIsString(a[i]);
    if (fits) {
        const char* filter = a[0].str;
        // The offered name is cut to 260 characters.
        std::string name = a[1].str ? std::string(a[1].str).substr(0, 260) : "";
        std::string path;
        std::string ext = save ? DefaultExtension(filter) : "";
        // Only the four-argument form passes its fourth and third arguments; the two-argument form
        // passes null for both.
        if (IO_FileDialog(save, need == 4 ? a[3].str : nullptr, filter, name.c_str(), need == 4 ? a[2].str : nullptr,
                          ext.c_str(), &path)) {
            // The picked path is registered with LoadSave, as a save or an open, before it is
            // returned.
            if (save) LoadSave_AddPickedSave(path.c_str());
            else LoadSave_AddPickedOpen(path.c_str());
            MemoryManager_Free(r->str);
            Code_SetStringCopy(r, path.c_str());
        }
    }
    IO_Clear();
}
BUILTIN(F_GetOpenFilename) { FileDialog(r, argc, a, false, 2); }
BUILTIN(F_GetSaveFilename) { FileDialog(r, argc, a, true, 2); }
BUILTIN(F_GetOpenFilenameExt) { FileDialog(r, argc, a, false, 4); }
BUILTIN(F_GetSaveFilenameExt) { FileDialog(r, argc, a, true, 4); }

// ---- Highscores ----------------------------------------------------------------------------------
std::string Copy(const char* text, bool* has) {
    *has = text != nullptr;
    // has tells a given empty string apart from a missing or real argument.
    return text ? text : "";
}
BUILTIN(F_HighscoreShow) {
    // The argument check's answer is ignored, so the table is shown whatever was passed.
    Code_ArgsGiven(r, argc, a, 0);
    HighscoreShow();
    IO_Clear();
}
BUILTIN(F_HighscoreShowExt) {
    if (!Code_ArgsGiven(r, argc, a, 7)) return;
    InteractionHighscoreSettings& h = Interaction_Highscore;
    // The first argument is not read here.
    h.background = Code_RoundDouble(a[1].real);
    h.border = Code_ArgFlag(a[2]);
    h.newColour = Code_RoundDouble(a[3].real);
    h.otherColour = Code_RoundDouble(a[4].real);
    h.fontName = Copy(Text(argc, a, 5), &h.hasFontName);
    h.fontSize = Code_RoundDouble(a[6].real);
    HighscoreShow();
    IO_Clear();
}
BUILTIN(F_HighscoreSetBackground) {
    if (Code_ArgsGiven(r, argc, a, 1)) Interaction_Highscore.background = Code_RoundDouble(a[0].real);
}
BUILTIN(F_HighscoreSetBorder) {
    if (Code_ArgsGiven(r, argc, a, 1)) Interaction_Highscore.border = Code_ArgFlag(a[0]);
}
BUILTIN(F_HighscoreSetColors) {
    if (!Code_ArgsGiven(r, argc, a, 3)) return;
    Interaction_Highscore.backColour = Code_RoundDouble(a[0].real);
    Interaction_Highscore.newColour = Code_RoundDouble(a[1].real);
    Interaction_Highscore.otherColour = Code_RoundDouble(a[2].real);
}
BUILTIN(F_HighscoreSetFont) {
    if (!Code_ArgsGiven(r, argc, a, 3)) return;
    Interaction_Highscore.fontName = Copy(Text(argc, a, 0), &Interaction_Highscore.hasFontName);
    Interaction_Highscore.fontSize = Code_RoundDouble(a[1].real);
    // The font is still stored before the trace line is written.
    Trace("Function F_HighscoreSetFont has no implementation.\n\n");
}
BUILTIN(F_HighscoreSetStrings) {
    if (!Code_ArgsGiven(r, argc, a, 3)) return;
    InteractionHighscoreSettings& h = Interaction_Highscore;
    h.caption = Copy(Text(argc, a, 0), &h.hasCaption);
    h.nobody = Copy(Text(argc, a, 1), &h.hasNobody);
    h.closeHint = Copy(Text(argc, a, 2), &h.hasCloseHint);
    // A real second argument passes null to Highscore_SetEmptyName.
    Highscore_SetEmptyName(h.hasNobody ? h.nobody.c_str() : nullptr);
}
BUILTIN(F_HighscoreClear) {
    Code_ArgsGiven(r, argc, a, 0);
    HighscoreClear();
}
BUILTIN(F_HighscoreAdd) {
    if (!Code_ArgsGiven(r, argc, a, 2)) return;
    HighscoreAdd(Text(argc, a, 0), Code_RoundDouble(a[1].real));
}
BUILTIN(F_HighscoreAddCurrent) {
    Code_ArgsGiven(r, argc, a, 0);
    // The current score is added under the name "DEFAULT".
    HighscoreAdd("DEFAULT", World_Score());
    IO_Clear();
}
BUILTIN(F_HighscoreValue) {
    if (Code_ArgsGiven(r, argc, a, 1)) r->real = HighscoreValue(Code_RoundDouble(a[0].real));
}
BUILTIN(F_HighscoreName) {
    // With no argument the place is 0; a place with no name gives "".
    int32_t place = argc >= 1 && a ? Code_RoundDouble(a[0].real) : 0;
    const char* name = HighscoreName(place);
    Code_SetStringCopy(r, name ? name : "");
}
// The ten places one row each in the current font, colour and alignment: the name at the left
// edge, the score right-aligned to x2. Nothing is drawn around the table.
BUILTIN(F_DrawHighscore) {
    // Example: 100, 50, 300, 250 give width 200 and row height 20, so places 1 to 10 draw at y 50,
    // 70 and so on up to 230, with each score ending at x 300. The rounded row height is added
    // each row, so rounding error adds up down the table.
    if (!Code_ArgsGiven(r, argc, a, 4)) return;
    int32_t left = Code_RoundDouble(a[0].real);
    int32_t y = Code_RoundDouble(a[1].real);
    int32_t width = Code_RoundDouble(a[2].real - a[0].real);
    int32_t rowHeight = Code_RoundDouble((a[3].real - a[1].real) / 10.0);
    for (int32_t place = 1; place <= kHighscoreCount; ++place, y += rowHeight) {
        const char* name = HighscoreName(place);
        if (name) Graphics_DrawText(float(left), float(y), name, -1, -1);
        char score[16];
        std::snprintf(score, sizeof score, "%d", HighscoreValue(place));
        Graphics_DrawText(float(left + width - Graphics_StringWidth(score, -1)), float(y), score, -1, -1);
    }
}

// ---- Splash and show ---------------------------------------------------------------------------------
template <int32_t InteractionSplashSettings::*Field> BUILTIN(F_SplashFlag) {
    // One function per settings field, picked by member pointer: the argument is rounded, and any
    // value above 0 stores 1.
    if (Code_ArgsGiven(r, argc, a, 1)) Interaction_Splash.*Field = Code_RoundDouble(a[0].real) > 0 ? 1 : 0;
}
BUILTIN(F_SplashSetCaption) {
    if (Code_ArgsGiven(r, argc, a, 1)) Interaction_Splash.caption = Copy(Text(argc, a, 0), &Interaction_Splash.hasCaption);
}
BUILTIN(F_SplashSetSize) {
    if (!Code_ArgsGiven(r, argc, a, 2)) return;
    Interaction_Splash.width = Code_RoundDouble(a[0].real);
    Interaction_Splash.height = Code_RoundDouble(a[1].real);
}
BUILTIN(F_SplashSetColor) {
    if (Code_ArgsGiven(r, argc, a, 1)) Interaction_Splash.colour = Code_RoundDouble(a[0].real);
}
BUILTIN(F_SplashSetScale) {
    // The scale is stored as given, without rounding.
    if (Code_ArgsGiven(r, argc, a, 1)) Interaction_Splash.scale = a[0].real;
}
void ShowFile(int32_t argc, Args a, int32_t kind, double second) {
    const char* file = Text(argc, a, 0);
    // Kind 0 is video (the second value as a flag above 0), 1 is image and 2 is text (both with
    // the second value rounded); a real file argument goes through as null.
    bool shown = kind == 0   ? Platform_PlayVideo(file, second > 0)
                 : kind == 1 ? Platform_ShowImage(file, Code_RoundDouble(second))
                             : Platform_ShowText(file, Code_RoundDouble(second));
    // A failed show reports a runtime error with a false flag, and input is cleared either way.
    if (!shown)
        Code_Error_ShowRuntime(kind == 0   ? "Video file not found (or name too long)."
                               : kind == 1 ? "Image file not found."
                                           : "Text file not found.",
                               false);
    IO_Clear();
}
void FullScreenSettings(double full) {
    Interaction_Splash.fullScreen = full > 0 ? 1 : 0;
    // Full screen and main are always set to opposite values.
    Interaction_Splash.main = Interaction_Splash.fullScreen ? 0 : 1;
}
BUILTIN(F_SplashShowVideo) {
    if (Code_ArgsGiven(r, argc, a, 2)) ShowFile(argc, a, 0, a[1].real);
}
BUILTIN(F_SplashShowImage) {
    if (Code_ArgsGiven(r, argc, a, 2)) ShowFile(argc, a, 1, a[1].real);
}
BUILTIN(F_SplashShowText) {
    if (Code_ArgsGiven(r, argc, a, 2)) ShowFile(argc, a, 2, a[1].real);
}
BUILTIN(F_ShowVideo) {
    if (!Code_ArgsGiven(r, argc, a, 3)) return;
    FullScreenSettings(a[1].real);
    ShowFile(argc, a, 0, a[2].real);
}
BUILTIN(F_ShowImage) {
    if (!Code_ArgsGiven(r, argc, a, 3)) return;
    FullScreenSettings(a[1].real);
    ShowFile(argc, a, 1, a[2].real);
}
BUILTIN(F_ShowText) {
    if (!Code_ArgsGiven(r, argc, a, 4)) return;
    FullScreenSettings(a[1].real);
    // The colour is stored before the file is shown.
    Interaction_Splash.colour = Code_RoundDouble(a[2].real);
    ShowFile(argc, a, 2, a[3].real);
}
#undef BUILTIN
} // namespace

// A null caption becomes an empty one.
void Interaction_SetDialogCaption(const char* caption) { g_caption = caption ? caption : ""; }
const char* Interaction_DialogCaption() { return g_caption.c_str(); }

// The dialog, highscore and splash members of the family, in their order.
const BuiltinRegistration Interaction_DialogEntries[] = {
    {"splash_set_caption", F_SplashSetCaption, 1},
    {"splash_set_fullscreen", F_SplashFlag<&InteractionSplashSettings::fullScreen>, 1},
    {"splash_set_border", F_SplashFlag<&InteractionSplashSettings::border>, 1},
    {"splash_set_size", F_SplashSetSize, 2},
    {"splash_set_adapt", F_SplashFlag<&InteractionSplashSettings::adapt>, 1},
    {"splash_set_top", F_SplashFlag<&InteractionSplashSettings::top>, 1},
    {"splash_set_color", F_SplashSetColor, 1},
    {"splash_set_main", F_SplashFlag<&InteractionSplashSettings::main>, 1},
    {"splash_set_scale", F_SplashSetScale, 1},
    {"splash_set_cursor", F_SplashFlag<&InteractionSplashSettings::cursor>, 1},
    {"splash_set_interrupt", F_SplashFlag<&InteractionSplashSettings::interrupt>, 1},
    {"splash_set_stop_key", F_SplashFlag<&InteractionSplashSettings::stopKey>, 1},
    {"splash_set_stop_mouse", F_SplashFlag<&InteractionSplashSettings::stopMouse>, 1},
    {"splash_show_video", F_SplashShowVideo, 2},
    {"splash_show_image", F_SplashShowImage, 2},
    {"splash_show_text", F_SplashShowText, 2},
    {"show_image", F_ShowImage, 3},
    {"show_video", F_ShowVideo, 3},
    {"show_text", F_ShowText, 4},
    {"show_message", F_ShowMessage, 1},
    {"show_question", F_ShowQuestion, 1},
    {"show_message_async", F_ShowMessageAsync, 1},
    {"show_question_async", F_ShowQuestionAsync, 1},
    {"show_error", F_ShowError, 2},
    {"show_info", F_Unsupported<kShowInfo, true, 0>, 0},
    {"load_info", F_Unsupported<kLoadInfo, false, 0>, 1},
    {"highscore_show", F_HighscoreShow, 1},
    {"highscore_set_background", F_HighscoreSetBackground, 1},
    {"highscore_set_border", F_HighscoreSetBorder, 1},
    {"highscore_set_font", F_HighscoreSetFont, 3},
    {"highscore_set_strings", F_HighscoreSetStrings, 3},
    {"highscore_set_colors", F_HighscoreSetColors, 3},
    {"highscore_show_ext", F_HighscoreShowExt, 7},
    {"highscore_clear", F_HighscoreClear, 0},
    {"highscore_add", F_HighscoreAdd, 2},
    {"highscore_add_current", F_HighscoreAddCurrent, 0},
    {"highscore_value", F_HighscoreValue, 1},
    {"highscore_name", F_HighscoreName, 1},
    {"draw_highscore", F_DrawHighscore, 4},
    {"show_message_ext", F_Unsupported<kMessageExt, true, 1>, 4},
    {"message_background", F_Unsupported<kMessageBackground, false, 0>, 1},
    {"message_button", F_Unsupported<kMessageButton, false, 0>, 1},
    {"message_alpha", F_Unsupported<kMessageAlpha, false, 0>, 1},
    {"message_text_font", F_Unsupported<kMessageTextFont, false, 0>, 4},
    {"message_button_font", F_Unsupported<kMessageButtonFont, false, 0>, 4},
    {"message_input_font", F_Unsupported<kMessageInputFont, false, 0>, 4},
    {"message_mouse_color", F_Unsupported<kMessageMouseColor, false, 0>, 1},
    {"message_input_color", F_Unsupported<kMessageInputColor, false, 0>, 1},
    {"message_position", F_Unsupported<kMessagePosition, false, 0>, 2},
    {"message_size", F_Unsupported<kMessageSize, false, 0>, 2},
    {"message_caption", F_Unsupported<kMessageCaption, false, 0>, 2},
    {"show_menu", F_Unsupported<kShowMenu, true, 0>, 2},
    {"show_menu_pos", F_Unsupported<kShowMenuPos, true, 0>, 4},
    {"get_integer", F_GetInteger, 2},
    {"get_integer_async", F_GetStringAsync, 2},
    {"get_string", F_GetString, 2},
    {"get_string_async", F_GetStringAsync, 2},
    {"get_login_async", F_GetLoginAsync, 2},
    {"get_color", F_Unsupported<kGetColor, true, 0>, 1},
    {"get_open_filename", F_GetOpenFilename, 2},
    {"get_save_filename", F_GetSaveFilename, 2},
    {"get_open_filename_ext", F_GetOpenFilenameExt, 4},
    {"get_save_filename_ext", F_GetSaveFilenameExt, 4},
    {"get_directory", F_UnsupportedText<kGetDirectory>, 1},
    {"get_directory_alt", F_UnsupportedText<kGetDirectoryAlt>, 2},
};
// The count is taken from the array, so adding an entry needs no other change.
const int32_t Interaction_DialogEntryCount = int32_t(sizeof Interaction_DialogEntries / sizeof Interaction_DialogEntries[0]);
