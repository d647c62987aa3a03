// Runner_Pending: stand-ins for modules not written yet (see the header).
#include "Drellwick/Runner_Pending.h"
#include "Files/Graphics/Graphics_Services.h"
#include "dialogs/Dialogs.h"
#include "Files/Code/Code_Console.h"
#include "Files/Code/Code_Native.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <climits>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include "Drellwick/Drellwick.h"
#include "Platform/MemoryManager.h"

ScriptValue ScriptArgumentSlots[16];
int32_t ScriptArgumentCount = 0;
// Hands each of the 16 slots to Code_FreeValue and then nulls its pointer, so a later call or read
// finds no pointer to a block already released.
void Code_FreeArgumentSlots() {
    for (ScriptValue& v : ScriptArgumentSlots) {
        Code_FreeValue(&v);
        v.ptr = nullptr;
    }
}
void VM_ResetBreakpoints() {}
void Library_FreeInitCode() {}

bool Action_RelativeFlag = false;

void Path_ClearDrawState() {}
void Grid_FreeAll() {}
void Background_FreeAll() {}
void Font_FreeAll() {}
void Background_InitTextures() {}
void Sprite_InitTextures() {}
void Font_InitTextures() {}

// The result is always the real 0; self, other and the arguments are never read.
void F_MotionPlanningPending(ScriptValue* result, CInstance*, CInstance*, int32_t, ScriptValue*) {
    result->kind = VALUE_REAL;
    result->real = 0;
}
bool Transition_Define(int32_t, const char*) { return false; }
bool TransFunctionExists(int32_t) { return false; }
void Action_RegisterFunctions() {}
void Resource_RegisterFunctions() {}
void Physics_RegisterFunctions() {}

bool VM_ErrorRunning(CodeErrorPlace*, int32_t*, int32_t*) { return false; }
bool VM_ErrorCaller(int32_t, CodeErrorPlace*) { return false; }
bool Variable_ErrorHasList(CodeErrorList) { return false; }
void Variable_ErrorDumpList(CodeErrorList, tagIConsole*) {}
int32_t Background_Find(const char*) { return -1; }
bool Background_Exists(int32_t) { return false; }
int32_t Background_GetWidth(int32_t) { return 0; }
int32_t Background_GetHeight(int32_t) { return 0; }
int32_t Font_Find(const char*) { return -1; }

// Resource loading: stand-ins (see the header).
namespace pending_load {
// Starts at 0xFFFFFF, which is white in either byte order; Graphics_GetWindowColour masks what was
// set to the low 24 bits.
int32_t g_windowColour = 0xFFFFFF;
// Handed out and then advanced by Texture_CreateFromData: the first call gets 0, the next 1, and
// so on. Nothing here resets it.
int32_t g_textureCount = 0;

// Allocates end - begin + 1 bytes, copies the range and appends a terminator, so the range "abc"
// gives a 4-byte string. Needs begin <= end. The caller releases it with MemoryManager_Free, as
// ~IniFile does.
char* Copy(const char* begin, const char* end) {
    char* p = (char*)MM_ALLOC(size_t(end - begin) + 1, false);
    std::memcpy(p, begin, size_t(end - begin));
    p[end - begin] = '\0';
    return p;
}
// Moves begin, through the reference, past leading spaces and tabs. Returns end pulled back over
// trailing spaces, tabs and carriage returns, so "  a=1\r" leaves begin at 'a' and the end just
// after '1'. An all-blank range ends with begin == end.
const char* Trim(const char*& begin, const char* end) {
    while (begin < end && (*begin == ' ' || *begin == '\t')) ++begin;
    while (end > begin && (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\r')) --end;
    return end;
}
} // namespace pending_load

// "data.ini" run from /games/run gives "/games/run/data.ini". A name starting with '/' and an
// empty name are kept as they are. When getcwd fails, the name stays relative. snprintf cuts the
// result to fit out and terminates it.
char* LoadSave_MapToBundle(char* out, int32_t outSize, const char* name) {
    std::string full = name ? name : "";
    if (!full.empty() && full[0] != '/') {
        char cwd[4096];
        if (::getcwd(cwd, sizeof cwd)) full = std::string(cwd) + "/" + full;
    }
    std::snprintf(out, size_t(outSize > 0 ? outSize : 1), "%s", full.c_str());
    return out;
}

// True only for a regular file that also opens for reading. Missing paths, folders and files that
// cannot be opened give false.
bool LoadSave_BundleFileExists(const char* name) {
    char path[4096];
    LoadSave_MapToBundle(path, sizeof path, name);
    struct stat st;
    if (::stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    std::FILE* f = std::fopen(path, "rb");
    if (f) std::fclose(f);
    return f != nullptr;
}

// Only the low four bits count: 0x13 is type 3 and gives 8, 0x25 is type 5 and gives 4, and types
// 7 to 15 give 0.
int32_t Disasm_OperandSize(int32_t type) {
    switch (type & 15) {
    case 0:
    case 3: return 8;
    case 1:
    case 2:
    case 4:
    case 5:
    case 6: return 4;
    default: return 0;
    }
}

// The whole file is read in 4 KB chunks. A missing or unreadable file gives empty text and so no
// sections.
IniFile::IniFile(const char* fileName, bool log) {
    using namespace pending_load;
    std::string text;
    if (std::FILE* f = std::fopen(fileName ? fileName : "", "rb")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
        std::fclose(f);
    }
    if (log) TraceConsole->Output("%s file contents: %s\n", fileName ? fileName : "", text.c_str());
    // lastSection and lastKey point at the next-pointer still to fill, so sections and keys stay
    // in file order without walking the lists.
    Section** lastSection = &m_sections;
    // Stays null until the first [section] line, so key lines before any section are dropped.
    Key** lastKey = nullptr;
    const char* p = text.c_str();
    const char* end = p + text.size();
    while (p < end) {
        const char* lineEnd = p;
        while (lineEnd < end && *lineEnd != '\n') ++lineEnd;
        const char* b = p;
        const char* e = Trim(b, lineEnd);
        // On a last line with no newline this steps one past end, which ends the loop.
        p = lineEnd + 1;
        // Comment marks count only at the start of the trimmed line; a ';' after a value stays
        // part of the value.
        if (b == e || *b == ';' || *b == '#') continue;
        if (*b == '[') {
            // The ']' is searched only within the trimmed line. "[abc" with no ']' is skipped, and
            // text after ']' is ignored. The name is not trimmed, so "[ main ]" gives the section
            // " main ".
            const char* close = (const char*)std::memchr(b, ']', size_t(e - b));
            if (!close) continue;
            auto* s = (Section*)MM_ALLOC(sizeof(Section), true);
            s->name = Copy(b + 1, close);
            *lastSection = s;
            lastSection = &s->next;
            lastKey = &s->keys;
            continue;
        }
        // The first '=' splits the line, so "a=b=c" gives key "a" and value "b=c". A line with no
        // '=' is skipped.
        const char* eq = (const char*)std::memchr(b, '=', size_t(e - b));
        if (!eq || !lastKey) continue;
        const char* kb = b;
        const char* ke = Trim(kb, eq);
        const char* vb = eq + 1;
        const char* ve = Trim(vb, e);
        // Duplicate keys are all kept; FindKey returns the first of them.
        auto* k = (Key*)MM_ALLOC(sizeof(Key), true);
        k->key = Copy(kb, ke);
        k->value = Copy(vb, ve);
        *lastKey = k;
        lastKey = &k->next;
    }
}

IniFile::~IniFile() {
    while (Section* s = m_sections) {
        m_sections = s->next;
        while (Key* k = s->keys) {
            s->keys = k->next;
            MemoryManager_Free(k->key);
            MemoryManager_Free(k->value);
            MemoryManager_Free(k);
        }
        MemoryManager_Free(s->name);
        MemoryManager_Free(s);
    }
}

// Sections with the same name are all searched in order, so a key missing from the first [x] can
// still be found in a later [x].
IniFile::Key* IniFile::FindKey(const char* section, const char* key) {
    for (Section* s = m_sections; s; s = s->next) {
        if (std::strcmp(s->name, section) != 0) continue;
        for (Key* k = s->keys; k; k = k->next)
            if (std::strcmp(k->key, key) == 0) return k;
    }
    return nullptr;
}

// Only a missing key gives fallback. strtoll reads a sign and the leading digits, so "12px" gives
// 12, "abc" gives 0, and "5000000000" is clamped to INT32_MAX.
int32_t IniFile::ReadInt(const char* section, const char* key, int32_t fallback) {
    Key* k = FindKey(section, key);
    if (!k) return fallback;
    long long v = std::strtoll(k->value, nullptr, 10);
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v);
}

int32_t IO_LoadVirtualButtons(IniFile*) { return 0; }
void Platform_SetOrientations(bool, bool, bool, bool) {}
void Graphics_SetWindowColour(int32_t colour) { pending_load::g_windowColour = colour; }
// Setting 0x12345678 reads back 0x345678.
int32_t Graphics_GetWindowColour() { return pending_load::g_windowColour & 0xFFFFFF; }
int32_t Texture_CreateFromData(const uint8_t*, int32_t, int32_t, int32_t) { return pending_load::g_textureCount++; }

void Sound_Clear() {}
void Background_Clear() {}
void Font_Clear() {}

void Library_RunInitCode() {}
// Both extension hooks report success.
bool Extension_InitFunctions() { return true; }
bool Extension_FinalFunctions() { return true; }
void Graphics_SetCursor(int32_t) {}
void IO_ClearVirtualButtons() {}
void Effect_Clear() {}
void Room_FitScreenSize() {}
void Run_DrawViews() {}

void ProcessQueuedLoad() {}
// Always reports that the world stepped.
bool Physics_StepWorld(CRoom*, bool) { return true; }
