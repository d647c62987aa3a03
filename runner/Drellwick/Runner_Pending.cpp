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

void Code_FreeArgumentSlots() {}
void VM_ResetBreakpoints() {}
void Library_FreeInitCode() {}

void* CCode::operator new(size_t size) { return MM_ALLOC(size, true); }
void CCode::operator delete(void* p) { MemoryManager_Free(p); }
CCode::CCode(const char* text, bool expression) : m_text(text), m_expression(expression) {}
CCode::CCode(int32_t index, bool expression) : m_index(index), m_expression(expression) {}
bool CCode::Compile(const char*) { return true; }

bool Code_ExecuteOrReport(CInstance* self, CInstance* other, CCode* code, ScriptValue*) {
    if (!code || code->m_index < 0) return true; // text code: nothing runs yet
    const NativeFunctionEntry* entry = Code_NativeFunction(code->m_index);
    if (!entry || !entry->function) return false;
    ((NativeEventFunction)entry->function)(self, other);
    return true;
}

bool Action_RelativeFlag = false;

// The built-in variables, in registration order (their ids): the instance family, then the
// global family. Until their modules land each reads as "cannot be read" and each settable
// one refuses its value; the names, the order and which can be set are final.
namespace pending_variables {
const char* const kInstance[] = {
    "x", "y", "xprevious", "yprevious", "xstart", "ystart", "hspeed", "vspeed", "direction", "speed",
    "friction", "gravity", "gravity_direction", "object_index", "id", "alarm", "solid", "visible",
    "persistent", "depth", "bbox_left", "bbox_right", "bbox_top", "bbox_bottom", "sprite_index",
    "image_index", "image_single", "image_number", "sprite_width", "sprite_height", "sprite_xoffset",
    "sprite_yoffset", "image_xscale", "image_yscale", "image_angle", "image_alpha", "image_blend",
    "image_speed", "mask_index", "path_index", "path_position", "path_positionprevious", "path_speed",
    "path_scale", "path_orientation", "path_endaction", "timeline_index", "timeline_position",
    "timeline_speed", "timeline_running", "timeline_loop", "async_load", "phy_rotation", "phy_position_x",
    "phy_position_y", "phy_angular_velocity", "phy_linear_velocity_x", "phy_linear_velocity_y",
    "phy_speed_x", "phy_speed_y", "phy_angular_damping", "phy_linear_damping", "phy_bullet",
    "phy_fixed_rotation", "phy_active", "phy_mass", "phy_inertia", "phy_com_x", "phy_com_y", "phy_speed",
    "phy_dynamic", "phy_kinematic", "phy_sleeping", "phy_position_xprevious", "phy_position_yprevious",
    "phy_collision_points", "phy_collision_x", "phy_collision_y", "phy_col_normal_x", "phy_col_normal_y",
    "display_aa", "delta_time", "webgl_enabled",
};
const char* const kInstanceReadOnly[] = {
    "object_index", "id", "bbox_left", "bbox_right", "bbox_top", "bbox_bottom", "image_number",
    "sprite_width", "sprite_height", "sprite_xoffset", "sprite_yoffset", "path_index", "async_load",
    "phy_mass", "phy_inertia", "phy_com_x", "phy_com_y", "phy_speed", "phy_dynamic", "phy_kinematic",
    "phy_sleeping", "phy_position_xprevious", "phy_position_yprevious", "phy_collision_points",
    "phy_collision_x", "phy_collision_y", "phy_col_normal_x", "phy_col_normal_y", "display_aa",
    "delta_time", "webgl_enabled",
};
const char* const kGlobal[] = {
    "argument_relative", "argument", "argument0", "argument1", "argument2", "argument3", "argument4",
    "argument5", "argument6", "argument7", "argument8", "argument9", "argument10", "argument11",
    "argument12", "argument13", "argument14", "argument15", "argument_count", "debug_mode", "room",
    "room_first", "room_last", "transition_kind", "transition_steps", "score", "lives", "health",
    "game_id", "game_guid", "working_directory", "temp_directory", "program_directory", "instance_count",
    "instance_id", "room_width", "room_height", "room_caption", "room_speed", "room_persistent",
    "background_color", "background_showcolor", "background_visible", "background_foreground",
    "background_index", "background_x", "background_y", "background_width", "background_height",
    "background_htiled", "background_vtiled", "background_xscale", "background_yscale",
    "background_hspeed", "background_vspeed", "background_blend", "background_alpha", "view_enabled",
    "view_current", "view_visible", "view_xview", "view_yview", "view_wview", "view_hview", "view_xport",
    "view_yport", "view_wport", "view_hport", "view_angle", "view_hborder", "view_vborder", "view_hspeed",
    "view_vspeed", "view_object", "view_surface_id", "mouse_x", "mouse_y", "mouse_button",
    "mouse_lastbutton", "keyboard_key", "keyboard_lastkey", "keyboard_lastchar", "keyboard_string",
    "cursor_sprite", "show_score", "show_lives", "show_health", "caption_score", "caption_lives",
    "caption_health", "fps", "fps_real", "current_time", "current_year", "current_month", "current_day",
    "current_weekday", "current_hour", "current_minute", "current_second", "event_type", "event_number",
    "event_object", "event_action", "secure_mode", "error_occurred", "error_last", "os_type", "os_device",
    "os_version", "os_browser", "browser_width", "browser_height",
};
const char* const kGlobalReadOnly[] = {
    "argument_relative", "argument_count", "debug_mode", "room_first", "room_last", "game_id",
    "game_guid", "working_directory", "temp_directory", "program_directory", "instance_count",
    "instance_id", "room_width", "room_height", "background_width", "background_height", "view_current",
    "mouse_x", "mouse_y", "fps", "fps_real", "current_time", "current_year", "current_month",
    "current_day", "current_weekday", "current_hour", "current_minute", "current_second", "event_type",
    "event_number", "event_object", "event_action", "secure_mode", "os_type", "os_device", "os_version",
    "os_browser", "browser_width", "browser_height",
};
bool Get(CInstance*, int32_t, ScriptValue*) { return false; }
bool Set(CInstance*, int32_t, const ScriptValue*) { return false; }
template <size_t N, size_t M> void Register(const char* const (&names)[N], const char* const (&readOnly)[M]) {
    for (const char* name : names) {
        bool settable = true;
        for (const char* r : readOnly)
            if (std::strcmp(r, name) == 0) settable = false;
        Variable_RegisterBuiltIn(name, Get, settable ? Set : nullptr);
    }
}
} // namespace pending_variables

void Variable_BuiltIn_RegisterInstance() {
    pending_variables::Register(pending_variables::kInstance, pending_variables::kInstanceReadOnly);
}
void Variable_BuiltIn_RegisterGlobal() {
    pending_variables::Register(pending_variables::kGlobal, pending_variables::kGlobalReadOnly);
}

void Path_ClearDrawState() {}
void Highscore_Init() {}
void Highscore_LoadFile() {}
void Highscore_SaveIfChanged() {}
void Run_Step() {}
void StartGame() {}
void EndGame() {}
void Run_EndRoom(bool) {}
void Run_GotoRoom(int, bool) {}
bool Script_Prepare() { return true; }
bool TimeLine_Prepare() { return true; }
bool Room_Prepare() { return true; }
void Script_FreeAll() {}
void Grid_FreeAll() {}
void Room_FreeAll() {}
void Runner_FreeCarriedInstances() {}
void Background_FreeAll() {}
void Font_FreeAll() {}
void Background_InitTextures() {}
void Sprite_InitTextures() {}
void Font_InitTextures() {}

void Game_RegisterFunctions() {}
void Action_RegisterFunctions() {}
void Resource_RegisterFunctions() {}
void Misc_RegisterFunctions() {}
void Physics_RegisterFunctions() {}

void VM_ScriptError(const char* format, ...) {
    char text[1024];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    Code_Error_ShowRuntime(text, true);
    std::exit(255);
}

bool VM_ErrorRunning(CodeErrorPlace*, int32_t*, int32_t*) { return false; }
bool VM_ErrorCaller(int32_t, CodeErrorPlace*) { return false; }
bool Variable_ErrorHasList(CodeErrorList) { return false; }
void Variable_ErrorDumpList(CodeErrorList, tagIConsole*) {}
const char* EventName_Full(int32_t, int32_t) { return "<Unknown Event>"; }
const char* EventName_Short(int32_t, int32_t) { return "<Unknown Event>"; }
int32_t Script_Find(const char*) { return -1; }
int32_t Background_Find(const char*) { return -1; }
int32_t Path_Find(const char*) { return -1; }
int32_t Font_Find(const char*) { return -1; }
int32_t TimeLine_Find(const char*) { return -1; }
int32_t Room_Find(const char*) { return -1; }
const char* TimeLine_Name(int32_t) { return "<undefined>"; }

// Resource loading: stand-ins (see the header).
namespace pending_load {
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
void Background_Clear() {}
void Path_Clear() {}
void Script_Clear() {}
void Font_Clear() {}
void TimeLine_Clear() {}
void Room_Clear() {}
void Tile_SetIdCounter(int32_t) {}
bool Room_ReadOrder(const uint8_t*, int32_t) { return true; }
