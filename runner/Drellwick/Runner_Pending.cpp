// Runner_Pending: stand-ins for modules not written yet (see the header).
#include "Drellwick/Runner_Pending.h"
#include "Files/Graphics/Graphics_Services.h"
#include "dialogs/Dialogs.h"
#include "Files/Code/Code_Console.h"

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

void Code_Constant_InitBuiltins() {}
bool Code_Constant_Prepare() { return true; }
void Code_Constant_Free() {}
void Variable_BuiltIn_Init() {}
void Variable_Init() {}
void Variable_Free() {}
void Code_FreeArgumentSlots() {}
void Code_Error_InstallAssertCallback() {}
void VM_ResetBreakpoints() {}
void Library_FreeInitCode() {}

void Code_ShowMessageBox(const char* text) {
    Graphics_LeaveFullScreen();
    host::Dialog_MessageBox(Graphics_GetCaption(), text, host::DialogButtons::Ok);
}

void Path_ClearDrawState() {}
void Highscore_Init() {}
void Highscore_LoadFile() {}
void Highscore_SaveIfChanged() {}
void Run_ClearPendingLists() {}
void Run_Step() {}
void StartGame() {}
void EndGame() {}
void Run_EndRoom(bool) {}
void Run_GotoRoom(int, bool) {}
bool Script_Prepare() { return true; }
bool TimeLine_Prepare() { return true; }
bool Object_Prepare() { return true; }
bool Room_Prepare() { return true; }
void Script_FreeAll() {}
void Grid_FreeAll() {}
void Room_FreeAll() {}
void Instance_FreeAll() {}
void Runner_FreeCarriedInstances() {}
void ObjectLists_Free() {}
void Object_FreeAll() {}
void Sprite_FreeAll() {}
void Background_FreeAll() {}
void Font_FreeAll() {}
void Background_InitTextures() {}
void Sprite_InitTextures() {}
void Font_InitTextures() {}

void Game_RegisterFunctions() {}
void Math_RegisterFunctions() {}
void Action_RegisterFunctions() {}
void Resource_RegisterFunctions() {}
void Misc_RegisterFunctions() {}
void Physics_RegisterFunctions() {}

// Errors of the script runtime (values, arrays): stand-ins until error reporting lands.
void Code_Error_ShowRuntime(const char* text, bool) { OutputConsole->Output("ERROR!!! :: %s\n", text ? text : ""); }

void VM_ScriptError(const char* format, ...) {
    char text[1024];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    Code_Error_ShowRuntime(text, true);
    std::exit(255);
}

// Resource loading: stand-ins (see the header).
namespace pending_load {
struct NameTable {
    char** names = nullptr;
    int32_t count = 0;
    int32_t Find(const char* name) const {
        for (int32_t i = 0; i < count; ++i)
            if (std::strcmp(names[i], name) == 0) return i;
        return -1;
    }
    int32_t Add(const char* name) {
        MemoryManager_ReAllocField((void**)&names, uint32_t(sizeof(char*) * size_t(count + 1)), __FILE__, __LINE__);
        names[count] = MM_STRDUP(name);
        return count++;
    }
    void Free() {
        for (int32_t i = 0; i < count; ++i) MemoryManager_Free(names[i]);
        MemoryManager_Free(names);
        names = nullptr;
        count = 0;
    }
};
NameTable g_userVariables, g_functions;
std::string g_workingDirectory;
int32_t g_windowColour = 0xFFFFFF;
int32_t g_textureCount = 0;

char* Copy(const char* begin, const char* end) {
    char* p = (char*)MM_ALLOC(size_t(end - begin) + 1, false);
    std::memcpy(p, begin, size_t(end - begin));
    p[end - begin] = '\0';
    return p;
}
const char* Trim(const char*& begin, const char* end) {
    while (begin < end && (*begin == ' ' || *begin == '\t')) ++begin;
    while (end > begin && (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\r')) --end;
    return end;
}
} // namespace pending_load

int32_t Code_Variable_Id(const char* name) {
    using namespace pending_load;
    if (!name || !*name) return -1;
    int32_t i = g_userVariables.Find(name);
    return 100000 + (i >= 0 ? i : g_userVariables.Add(name));
}

void Code_Function_Add(const char* name, BuiltinFunction, int32_t) { pending_load::g_functions.Add(name ? name : ""); }

bool Code_Function_Find(const char* name, int32_t* id) {
    *id = -1;
    if (!name || !*name) return false;
    *id = pending_load::g_functions.Find(name);
    return *id >= 0;
}

void Code_Function_Free() { pending_load::g_functions.Free(); }

void Code_Error_Report(const char* text, bool) {
    if (Runner_Switches.showErrors) Code_ShowMessageBox(text);
    OutputConsole->Output("ERROR!!! :: %s\n", text ? text : "");
}

void Variable_BuiltIn_InitWorkingDirectory(const char* gamePath) {
    std::string path = gamePath ? gamePath : "";
    size_t cut = path.rfind('/');
    if (cut == std::string::npos) cut = path.rfind('\\');
    pending_load::g_workingDirectory = cut == std::string::npos ? "" : path.substr(0, cut);
    static const char rule[] = "#########################################################################\n";
    TraceConsole->Output("%s", rule);
    TraceConsole->Output("####!!!!$$$$$$ pwd - %s\n", pending_load::g_workingDirectory.c_str());
    TraceConsole->Output("%s", rule);
}
const char* Variable_BuiltIn_WorkingDirectory() { return pending_load::g_workingDirectory.c_str(); }

char* LoadSave_MapToBundle(char* out, int32_t outSize, const char* name) {
    std::string full = name ? name : "";
    if (!full.empty() && full[0] != '/') {
        char cwd[4096];
        if (::getcwd(cwd, sizeof cwd)) full = std::string(cwd) + "/" + full;
    }
    std::snprintf(out, size_t(outSize > 0 ? outSize : 1), "%s", full.c_str());
    return out;
}

bool LoadSave_BundleFileExists(const char* name) {
    char path[4096];
    LoadSave_MapToBundle(path, sizeof path, name);
    struct stat st;
    if (::stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    std::FILE* f = std::fopen(path, "rb");
    if (f) std::fclose(f);
    return f != nullptr;
}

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
    Section** lastSection = &m_sections;
    Key** lastKey = nullptr;
    const char* p = text.c_str();
    const char* end = p + text.size();
    while (p < end) {
        const char* lineEnd = p;
        while (lineEnd < end && *lineEnd != '\n') ++lineEnd;
        const char* b = p;
        const char* e = Trim(b, lineEnd);
        p = lineEnd + 1;
        if (b == e || *b == ';' || *b == '#') continue;
        if (*b == '[') {
            const char* close = (const char*)std::memchr(b, ']', size_t(e - b));
            if (!close) continue;
            auto* s = (Section*)MM_ALLOC(sizeof(Section), true);
            s->name = Copy(b + 1, close);
            *lastSection = s;
            lastSection = &s->next;
            lastKey = &s->keys;
            continue;
        }
        const char* eq = (const char*)std::memchr(b, '=', size_t(e - b));
        if (!eq || !lastKey) continue;
        const char* kb = b;
        const char* ke = Trim(kb, eq);
        const char* vb = eq + 1;
        const char* ve = Trim(vb, e);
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

IniFile::Key* IniFile::FindKey(const char* section, const char* key) {
    for (Section* s = m_sections; s; s = s->next) {
        if (std::strcmp(s->name, section) != 0) continue;
        for (Key* k = s->keys; k; k = k->next)
            if (std::strcmp(k->key, key) == 0) return k;
    }
    return nullptr;
}

int32_t IniFile::ReadInt(const char* section, const char* key, int32_t fallback) {
    Key* k = FindKey(section, key);
    if (!k) return fallback;
    long long v = std::strtoll(k->value, nullptr, 10);
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v);
}

int32_t IO_LoadVirtualButtons(IniFile*) { return 0; }
void Platform_SetOrientations(bool, bool, bool, bool) {}
void Graphics_SetWindowColour(int32_t colour) { pending_load::g_windowColour = colour; }
int32_t Graphics_GetWindowColour() { return pending_load::g_windowColour & 0xFFFFFF; }
int32_t Texture_CreateFromData(const uint8_t*, int32_t, int32_t, int32_t) { return pending_load::g_textureCount++; }

void Sound_Clear() {}
void Sprite_Clear() {}
void Background_Clear() {}
void Path_Clear() {}
void Script_Clear() {}
void Font_Clear() {}
void TimeLine_Clear() {}
void Object_Init() {}
void Room_Clear() {}
void Instance_SetIdCounter(int32_t) {}
void Tile_SetIdCounter(int32_t) {}
bool Room_ReadOrder(const uint8_t*, int32_t) { return true; }
