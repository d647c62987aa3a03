// Code_Constant: the constant table, the built-in constants and the user constants.
#include "Files/Language/Code_Constant.h"
#include "Files/Background/Background_Services.h"
#include "Files/Base/VCL.h"
#include "Files/Code/Code_Args.h"
#include "Files/Font/Font_Services.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Profiler.h"
#include "Files/Graphics/Graphics_Services.h"
#include "Files/Graphics/Graphics_Shader.h"
#include "Files/IO/IO_Services.h"
#include "Files/Object/Object_Main.h"
#include "Files/Option/Option_Main.h"
#include "Files/Path/Path_Main.h"
#include "Files/Room/Room_Registry.h"
#include "Files/Script/Script_Main.h"
#include "Files/Sound/Sound_Services.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Files/TimeLine/TimeLine_Main.h"
#include "Platform/MemoryManager.h"

#include <charconv>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

// Parallel arrays: entry i's name and value share index i in both. ConstantCount entries are in
// use out of g_capacity allocated. Each name is the table's own copy and each value a copy made by
// Code_CopyValue, and Code_Constant_Free releases both.
char** ConstantNames = nullptr;
ScriptValue* ConstantValues = nullptr;
int32_t ConstantCount = 0;

namespace {
// Zero until the first add and again after Code_Constant_Free, so the next add starts the arrays
// afresh at 512 entries.
int32_t g_capacity = 0; // entries both arrays hold
// Entries by exact name (views of the table's own copies, freed with it); the later of two
// equal names holds the entry.
std::unordered_map<std::string_view, int32_t> g_index;

// One row of kBuiltins. Code_Constant_InitBuiltins registers every row as a real through
// Code_Constant_AddReal, so each built-in holds a number, never a string.
struct BuiltinConstant {
    const char* name;
    double value;
    bool dllCall = false; // left out when the program was started with "-steam"
};

// In registration order. The event numbers start again in each group: the event types, the
// mouse subtypes, the other subtypes (user event n is 10 + n), the step subtypes, then the
// draw-GUI subtype. pi is the single-precision value widened.
const BuiltinConstant kBuiltins[] = {
    // instance targets, truth values and pi
    {"self", -1},
    {"other", -2},
    {"all", -3},
    {"noone", -4},
    {"global", -5},
    {"local", -7},
    {"true", 1},
    {"false", 0},
    {"pi", 3.1415927410125732},
    // primitive kinds
    {"pr_pointlist", 1},
    {"pr_linelist", 2},
    {"pr_linestrip", 3},
    {"pr_trianglelist", 4},
    {"pr_trianglestrip", 5},
    {"pr_trianglefan", 6},
    // colours (0xBBGGRR as an integer)
    {"c_aqua", 16776960},
    {"c_black", 0},
    {"c_blue", 16711680},
    {"c_dkgray", 4210752},
    {"c_fuchsia", 16711935},
    {"c_gray", 8421504},
    {"c_green", 32768},
    {"c_lime", 65280},
    {"c_ltgray", 12632256},
    {"c_maroon", 128},
    {"c_navy", 8388608},
    {"c_olive", 32896},
    {"c_purple", 8388736},
    {"c_red", 255},
    {"c_silver", 12632256},
    {"c_teal", 8421376},
    {"c_white", 16777215},
    {"c_yellow", 65535},
    {"c_orange", 4235519},
    // blend modes, then blend factors
    {"bm_normal", 0},
    {"bm_add", 1},
    {"bm_max", 2},
    {"bm_subtract", 3},
    {"bm_zero", 1},
    {"bm_one", 2},
    {"bm_src_color", 3},
    {"bm_src_colour", 3},
    {"bm_inv_src_color", 4},
    {"bm_inv_src_colour", 4},
    {"bm_src_alpha", 5},
    {"bm_inv_src_alpha", 6},
    {"bm_dest_alpha", 7},
    {"bm_inv_dest_alpha", 8},
    {"bm_dest_color", 9},
    {"bm_dest_colour", 9},
    {"bm_inv_dest_colour", 10},
    {"bm_src_alpha_sat", 11},
    // sound effect bits
    {"se_none", 0},
    {"se_chorus", 1},
    {"se_echo", 2},
    {"se_flanger", 4},
    {"se_gargle", 8},
    {"se_reverb", 16},
    {"se_compressor", 32},
    {"se_equalizer", 64},
    // text alignment
    {"fa_left", 0},
    {"fa_center", 1},
    {"fa_right", 2},
    {"fa_top", 0},
    {"fa_middle", 1},
    {"fa_bottom", 2},
    // mouse buttons
    {"mb_any", -1},
    {"mb_none", 0},
    {"mb_left", 1},
    {"mb_right", 2},
    {"mb_middle", 3},
    // virtual keys (Windows virtual-key codes)
    {"vk_nokey", 0},
    {"vk_anykey", 1},
    {"vk_enter", 13},
    {"vk_return", 13},
    {"vk_shift", 16},
    {"vk_control", 17},
    {"vk_alt", 18},
    {"vk_escape", 27},
    {"vk_space", 32},
    {"vk_backspace", 8},
    {"vk_tab", 9},
    {"vk_pause", 19},
    {"vk_printscreen", 44},
    {"vk_left", 37},
    {"vk_right", 39},
    {"vk_up", 38},
    {"vk_down", 40},
    {"vk_home", 36},
    {"vk_end", 35},
    {"vk_delete", 46},
    {"vk_insert", 45},
    {"vk_pageup", 33},
    {"vk_pagedown", 34},
    {"vk_f1", 112},
    {"vk_f2", 113},
    {"vk_f3", 114},
    {"vk_f4", 115},
    {"vk_f5", 116},
    {"vk_f6", 117},
    {"vk_f7", 118},
    {"vk_f8", 119},
    {"vk_f9", 120},
    {"vk_f10", 121},
    {"vk_f11", 122},
    {"vk_f12", 123},
    {"vk_numpad0", 96},
    {"vk_numpad1", 97},
    {"vk_numpad2", 98},
    {"vk_numpad3", 99},
    {"vk_numpad4", 100},
    {"vk_numpad5", 101},
    {"vk_numpad6", 102},
    {"vk_numpad7", 103},
    {"vk_numpad8", 104},
    {"vk_numpad9", 105},
    {"vk_divide", 111},
    {"vk_multiply", 106},
    {"vk_subtract", 109},
    {"vk_add", 107},
    {"vk_decimal", 110},
    {"vk_lshift", 160},
    {"vk_lcontrol", 162},
    {"vk_lalt", 164},
    {"vk_rshift", 161},
    {"vk_rcontrol", 163},
    {"vk_ralt", 165},
    // gamepad buttons and axes
    {"gp_face1", 32769},
    {"gp_face2", 32770},
    {"gp_face3", 32771},
    {"gp_face4", 32772},
    {"gp_shoulderl", 32773},
    {"gp_shoulderr", 32774},
    {"gp_shoulderlb", 32775},
    {"gp_shoulderrb", 32776},
    {"gp_select", 32777},
    {"gp_start", 32778},
    {"gp_stickl", 32779},
    {"gp_stickr", 32780},
    {"gp_padu", 32781},
    {"gp_padd", 32782},
    {"gp_padl", 32783},
    {"gp_padr", 32784},
    {"gp_axislh", 32785},
    {"gp_axislv", 32786},
    {"gp_axisrh", 32787},
    {"gp_axisrv", 32788},
    // event types, then mouse subtypes, other subtypes, step subtypes and the GUI draw subtype
    {"ev_create", 0},
    {"ev_destroy", 1},
    {"ev_step", 3},
    {"ev_alarm", 2},
    {"ev_keyboard", 5},
    {"ev_mouse", 6},
    {"ev_collision", 4},
    {"ev_other", 7},
    {"ev_draw", 8},
    {"ev_keypress", 9},
    {"ev_keyrelease", 10},
    {"ev_left_button", 0},
    {"ev_right_button", 1},
    {"ev_middle_button", 2},
    {"ev_no_button", 3},
    {"ev_left_press", 4},
    {"ev_right_press", 5},
    {"ev_middle_press", 6},
    {"ev_left_release", 7},
    {"ev_right_release", 8},
    {"ev_middle_release", 9},
    {"ev_mouse_enter", 10},
    {"ev_mouse_leave", 11},
    {"ev_global_press", 12},
    {"ev_global_release", 13},
    {"ev_joystick1_left", 16},
    {"ev_joystick1_right", 17},
    {"ev_joystick1_up", 18},
    {"ev_joystick1_down", 19},
    {"ev_joystick1_button1", 21},
    {"ev_joystick1_button2", 22},
    {"ev_joystick1_button3", 23},
    {"ev_joystick1_button4", 24},
    {"ev_joystick1_button5", 25},
    {"ev_joystick1_button6", 26},
    {"ev_joystick1_button7", 27},
    {"ev_joystick1_button8", 28},
    {"ev_joystick2_left", 31},
    {"ev_joystick2_right", 32},
    {"ev_joystick2_up", 33},
    {"ev_joystick2_down", 34},
    {"ev_joystick2_button1", 36},
    {"ev_joystick2_button2", 37},
    {"ev_joystick2_button3", 38},
    {"ev_joystick2_button4", 39},
    {"ev_joystick2_button5", 40},
    {"ev_joystick2_button6", 41},
    {"ev_joystick2_button7", 42},
    {"ev_joystick2_button8", 43},
    {"ev_global_left_button", 50},
    {"ev_global_right_button", 51},
    {"ev_global_middle_button", 52},
    {"ev_global_left_press", 53},
    {"ev_global_right_press", 54},
    {"ev_global_middle_press", 55},
    {"ev_global_left_release", 56},
    {"ev_global_right_release", 57},
    {"ev_global_middle_release", 58},
    {"ev_mouse_wheel_up", 60},
    {"ev_mouse_wheel_down", 61},
    {"ev_outside", 0},
    {"ev_boundary", 1},
    {"ev_game_start", 2},
    {"ev_game_end", 3},
    {"ev_room_start", 4},
    {"ev_room_end", 5},
    {"ev_no_more_lives", 6},
    {"ev_animation_end", 7},
    {"ev_end_of_path", 8},
    {"ev_no_more_health", 9},
    {"ev_user0", 10},
    {"ev_user1", 11},
    {"ev_user2", 12},
    {"ev_user3", 13},
    {"ev_user4", 14},
    {"ev_user5", 15},
    {"ev_user6", 16},
    {"ev_user7", 17},
    {"ev_user8", 18},
    {"ev_user9", 19},
    {"ev_user10", 20},
    {"ev_user11", 21},
    {"ev_user12", 22},
    {"ev_user13", 23},
    {"ev_user14", 24},
    {"ev_user15", 25},
    {"ev_close_button", 30},
    {"ev_step_normal", 0},
    {"ev_step_begin", 1},
    {"ev_step_end", 2},
    {"ev_gui", 64},
    // value types
    {"ty_real", 0},
    {"ty_string", 1},
    // calling conventions of external functions (only when the program was not started with "-steam")
    {"dll_cdecl", 0, true},
    {"dll_stdcall", 1, true},
    // file attributes
    {"fa_readonly", 1},
    {"fa_hidden", 2},
    {"fa_sysfile", 4},
    {"fa_volumeid", 8},
    {"fa_directory", 16},
    {"fa_archive", 32},
    // cursors
    {"cr_default", 0},
    {"cr_none", -1},
    {"cr_arrow", -2},
    {"cr_cross", -3},
    {"cr_beam", -4},
    {"cr_size_nesw", -6},
    {"cr_size_ns", -7},
    {"cr_size_nwse", -8},
    {"cr_size_we", -9},
    {"cr_uparrow", -10},
    {"cr_hourglass", -11},
    {"cr_drag", -12},
    {"cr_nodrop", -13},
    {"cr_hsplit", -14},
    {"cr_vsplit", -15},
    {"cr_multidrag", -16},
    {"cr_sqlwait", -17},
    {"cr_no", -18},
    {"cr_appstart", -19},
    {"cr_help", -20},
    {"cr_handpoint", -21},
    {"cr_size_all", -22},
    // particle shapes
    {"pt_shape_pixel", 0},
    {"pt_shape_disk", 1},
    {"pt_shape_square", 2},
    {"pt_shape_line", 3},
    {"pt_shape_star", 4},
    {"pt_shape_circle", 5},
    {"pt_shape_ring", 6},
    {"pt_shape_sphere", 7},
    {"pt_shape_flare", 8},
    {"pt_shape_spark", 9},
    {"pt_shape_explosion", 10},
    {"pt_shape_cloud", 11},
    {"pt_shape_smoke", 12},
    {"pt_shape_snow", 13},
    // particle distributions, region shapes, forces, deflection and change kinds
    {"ps_distr_linear", 0},
    {"ps_distr_gaussian", 1},
    {"ps_distr_invgaussian", 2},
    {"ps_shape_rectangle", 0},
    {"ps_shape_ellipse", 1},
    {"ps_shape_diamond", 2},
    {"ps_shape_line", 3},
    {"ps_force_constant", 0},
    {"ps_force_linear", 1},
    {"ps_force_quadratic", 2},
    {"ps_deflect_vertical", 0},
    {"ps_deflect_horizontal", 1},
    {"ps_change_all", 0},
    {"ps_change_shape", 1},
    {"ps_change_motion", 2},
    // effects
    {"ef_explosion", 0},
    {"ef_ring", 1},
    {"ef_ellipse", 2},
    {"ef_firework", 3},
    {"ef_smoke", 4},
    {"ef_smokeup", 5},
    {"ef_star", 6},
    {"ef_spark", 7},
    {"ef_flare", 8},
    {"ef_cloud", 9},
    {"ef_rain", 10},
    {"ef_snow", 11},
    // display orientations
    {"display_landscape", 0},
    {"display_portrait", 1},
    {"display_landscape_flipped", 2},
    {"display_portrait_flipped", 3},
    // physics joint values, then debug-render bits
    {"phy_joint_anchor_1_x", 0},
    {"phy_joint_anchor_1_y", 1},
    {"phy_joint_anchor_2_x", 2},
    {"phy_joint_anchor_2_y", 3},
    {"phy_joint_reaction_force_x", 4},
    {"phy_joint_reaction_force_y", 5},
    {"phy_joint_reaction_torque", 6},
    {"phy_joint_angle", 8},
    {"phy_joint_motor_speed", 7},
    {"phy_joint_motor_torque", 9},
    {"phy_joint_max_motor_torque", 10},
    {"phy_joint_translation", 11},
    {"phy_joint_speed", 12},
    {"phy_joint_motor_force", 13},
    {"phy_joint_max_motor_force", 14},
    {"phy_joint_length_1", 15},
    {"phy_joint_length_2", 16},
    {"phy_joint_damping_ratio", 17},
    {"phy_joint_frequency", 18},
    {"phy_debug_render_shapes", 1},
    {"phy_debug_render_joints", 2},
    {"phy_debug_render_coms", 4},
    {"phy_debug_render_aabb", 8},
    {"phy_debug_render_obb", 16},
    {"phy_debug_render_core_shapes", 32},
    {"phy_debug_render_collision_pairs", 64},
    // falloff models, then audio systems
    {"audio_falloff_none", 0},
    {"audio_falloff_inverse_distance", 1},
    {"audio_falloff_inverse_distance_clamped", 2},
    {"audio_falloff_linear_distance", 3},
    {"audio_falloff_linear_distance_clamped", 4},
    {"audio_falloff_exponent_distance", 5},
    {"audio_falloff_exponent_distance_clamped", 6},
    {"audio_old_system", 0},
    {"audio_new_system", 1},
    // overlay pages
    {"ov_friends", 0},
    {"ov_community", 1},
    {"ov_players", 2},
    {"ov_settings", 3},
    {"ov_gamegroup", 4},
    {"ov_achievements", 5},
    // leaderboard sort and display kinds
    {"lb_sort_none", 0},
    {"lb_sort_ascending", 1},
    {"lb_sort_descending", 2},
    {"lb_disp_none", 0},
    {"lb_disp_numeric", 1},
    {"lb_disp_time_sec", 2},
    {"lb_disp_time_ms", 3},
};

// ASCII letters only, so the answer does not depend on the locale or on chars above 127 being
// negative.
bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
// Only 'A'..'Z' change, so digits, '_' and non-ASCII bytes compare as they are.
char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}
// The loop stops at the first end of either string, and the final test is true only when both end
// together. So "Pi" and "pi" match, while "ab" and "abc" do not.
bool EqualIgnoringCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (LowerAscii(*a) != LowerAscii(*b)) return false;
    return *a == *b;
}

// A number literal: decimal digits with an optional fraction and sign, or '$' and
// hexadecimal digits.
bool ParseNumber(const char* text, double* out) {
    // The text is taken whole, with no spaces allowed. The caller trims it first.
    const char* p = text;
    // Hexadecimal form, with no sign allowed after '$'. For example, "$1F" gives 1 * 16 + 15 = 31,
    // and "$" alone is rejected.
    if (*p == '$') {
        ++p;
        if (!*p) return false;
        double v = 0;
        for (; *p; ++p) {
            int d = IsDigit(*p)                                        ? *p - '0'
                    : (LowerAscii(*p) >= 'a' && LowerAscii(*p) <= 'f') ? LowerAscii(*p) - 'a' + 10
                                                                       : -1;
            if (d < 0) return false;
            // The value builds up in a double, so it never overflows an integer. Very long digit
            // strings lose low-order precision instead.
            v = v * 16 + d;
        }
        *out = v;
        return true;
    }
    const char* digits = p;
    // The sign is skipped here and applied only at the end, because from_chars would reject a
    // leading '+'.
    if (*digits == '-' || *digits == '+') ++digits;
    bool any = false, dot = false;
    // Only digits and at most one '.' may follow the sign, so "1e5", "1.2.3" and " 7" are all
    // rejected before any parsing.
    for (const char* q = digits; *q; ++q) {
        if (IsDigit(*q))
            any = true;
        else if (*q == '.' && !dot)
            dot = true;
        else
            return false;
    }
    // At least one digit is required, so "+", "-" and "." alone fail.
    if (!any) return false;
    const char* end = text + std::strlen(text);
    double v = 0;
    // from_chars takes no leading '+', and is independent of the process locale.
    auto r = std::from_chars(digits, end, v);
    // The whole rest of the text must be consumed. A partly parsed string leaves *out untouched
    // and returns false.
    if (r.ec != std::errc() || r.ptr != end) return false;
    *out = *p == '-' ? -v : v;
    return true;
}

// The value a user constant's text gives (see Code_Constant_Define).
void ValueOfText(const char* text, ScriptValue* out) {
    *out = ScriptValue{};
    // Null or empty text leaves the default value.
    if (!text || !*text) return;
    size_t n = std::strlen(text);
    // A string in matching quotes of either kind. For example, 'ab' has n = 4: it takes 3 bytes,
    // copies the 2 inner chars, and puts the terminator at s[2]. A bare pair of quotes gives an
    // empty string.
    if (n >= 2 && (text[0] == '"' || text[0] == '\'') && text[n - 1] == text[0]) {
        char* s = (char*)MM_ALLOC(n - 1, false);
        std::memcpy(s, text + 1, n - 2);
        s[n - 2] = '\0';
        Code_SetString(out, s);
        return;
    }
    // A number is tried before a name, so "12" is always the number twelve, even if some resource
    // were named that.
    if (ParseNumber(text, &out->real)) return;
    // Otherwise the text names a resource or a constant. Code_Constant_Find searches only entries
    // already added, so a user constant can refer only to built-ins, platform constants or
    // constants defined before it. An unknown name gives the default value.
    if (!Code_Constant_Find(text, out)) *out = ScriptValue{};
}
} // namespace

// Appends an entry and never removes one. A repeated name adds a second entry instead of replacing
// the first.
void Code_Constant_Add(const char* name, const ScriptValue* value) {
    if (ConstantCount == g_capacity) {
        // The arrays grow by half again (from 512, which the built-in and platform constants
        // fit): one entry at a time moved the whole table hundreds of times at start-up.
        g_capacity = g_capacity < 512 ? 512 : g_capacity + g_capacity / 2;
        // Capacities run 512, 768, 1152, 1728, with each step adding g_capacity / 2 rounded down.
        // Both arrays are resized to the same count, so index i stays valid in each.
        size_t n = size_t(g_capacity);
        // Reallocation may move the array of name pointers but not the strings they point to. The
        // string_view keys in g_index therefore stay valid.
        MemoryManager_ReAllocField((void**)&ConstantNames, MemoryManager_ArraySize(n, sizeof(char*)),
                                   __FILE__, __LINE__);
        MemoryManager_ReAllocField((void**)&ConstantValues, MemoryManager_ArraySize(n, sizeof(ScriptValue)),
                                   __FILE__, __LINE__);
    }
    // A null name is stored as an empty string, so every slot in ConstantNames points to a real
    // copy.
    ConstantNames[ConstantCount] = MM_STRDUP(name ? name : "");
    // The slot is set to a default value first, so Code_CopyValue fills a known value rather than
    // memory left over from the reallocation.
    ConstantValues[ConstantCount] = ScriptValue{};
    Code_CopyValue(&ConstantValues[ConstantCount], value);
    // If an equal name is already present, its map key is kept but now maps to this newer entry.
    // Lookups by exact name then see the latest definition, and the older entry stays in the
    // arrays.
    g_index.insert_or_assign(ConstantNames[ConstantCount], ConstantCount);
    ++ConstantCount;
}

// Only the real field is set. Everything else keeps ScriptValue's default.
void Code_Constant_AddReal(const char* name, double value) {
    ScriptValue v{};
    v.real = value;
    Code_Constant_Add(name, &v);
}

// Identifier rule: a letter or '_' first, then letters, digits or '_'. For example, "_a1" passes,
// while "1a", "a-b" and "" fail.
bool Code_Constant_IsValidName(const char* name) {
    if (!name || !*name || !(IsLetter(*name) || *name == '_')) return false;
    for (const char* p = name + 1; *p; ++p)
        if (!(IsLetter(*p) || IsDigit(*p) || *p == '_')) return false;
    return true;
}

// Resources come first, in the array's order. The first finder that returns an index of 0 or more
// wins. So a resource name shadows a constant of the same name, and an object shadows a sprite.
// The resource's index is returned as a real.
bool Code_Constant_Find(const char* name, ScriptValue* out) {
    *out = ScriptValue{};
    if (!name) return false;
    int32_t (*const resources[])(const char*) = {
        Object_Find, Sprite_Find, Sound_FindByName, Audio_FindByName, Background_Find,
        Path_Find,   Font_Find,   TimeLine_Find,    Script_Find,      Room_Find};
    for (auto find : resources) {
        int32_t index = find(name);
        if (index >= 0) {
            out->real = index;
            return true;
        }
    }
    // An exact-case search, unlike Code_Constant_Lookup. Because of insert_or_assign in
    // Code_Constant_Add, it finds the newest entry for the name.
    auto found = g_index.find(name);
    if (found == g_index.end()) return false;
    // The caller receives a copy, not a reference into the table. Code_Constant_Define frees such
    // a copy with Code_FreeValue once it has been stored.
    Code_CopyValue(out, &ConstantValues[found->second]);
    return true;
}

// Ignores case and skips resources. The scan runs from the newest entry back, so a later
// definition wins here too. The returned pointer points into ConstantValues and becomes invalid
// when a later add grows the arrays or the table is freed.
ScriptValue* Code_Constant_Lookup(const char* name) {
    if (!name) return nullptr;
    for (int32_t i = ConstantCount - 1; i >= 0; --i)
        if (EqualIgnoringCase(ConstantNames[i], name)) return &ConstantValues[i];
    return nullptr;
}

bool Code_Constant_Define(const char* name, const char* valueText) {
    // Both the name and the value text are trimmed copies that this function frees itself,
    // whichever branch runs.
    TextHolder trimmed{nullptr};
    VCL_SetTrimmed(&trimmed, name);
    bool valid = Code_Constant_IsValidName(trimmed.text);
    if (valid) {
        TextHolder value{nullptr};
        VCL_SetTrimmed(&value, valueText);
        ScriptValue v;
        // The value is worked out only after the name passes the check, so an invalid name never
        // adds an entry.
        ValueOfText(value.text, &v);
        Code_Constant_Add(trimmed.text, &v);
        // Code_Constant_Add stored its own copy, so the local value is freed here.
        Code_FreeValue(&v);
        MemoryManager_Free(value.text);
    } else {
        // An invalid name is reported to the user and adds nothing. The caller learns of it only
        // through the false result.
        std::string message =
            std::string("Constant name ") + (trimmed.text ? trimmed.text : "") + "  is not valid.";
        Code_ShowMessageBox(message.c_str());
    }
    MemoryManager_Free(trimmed.text);
    return valid;
}

// The constants are defined in list order, which matters because a value text can name only
// constants defined before it. The first invalid name stops the loop. Constants already defined by
// then stay in the table.
bool Code_Constant_Prepare() {
    for (int32_t i = 0; i < Option_ConstantCount; ++i)
        if (!Code_Constant_Define(Option_ConstantNames[i], Option_ConstantValues[i])) return false;
    return true;
}

// The built-ins go in first and the platform's constants after them. If a platform constant shares
// a built-in's name, it takes over that name in g_index and is met first by the backward scan of
// Code_Constant_Lookup.
void Code_Constant_InitBuiltins() {
    for (const BuiltinConstant& c : kBuiltins)
        if (!(c.dllCall && Runner_Switches.steam)) Code_Constant_AddReal(c.name, c.value);
    OS_RegisterConstants();
}

// The index is cleared along with the names, since its keys view the name strings freed here.
// Capacity returns to zero, so the table can be built again from scratch.
void Code_Constant_Free() {
    for (int32_t i = 0; i < ConstantCount; ++i) {
        MemoryManager_Free(ConstantNames[i]);
        Code_FreeValue(&ConstantValues[i]);
    }
    MemoryManager_Free(ConstantNames);
    MemoryManager_Free(ConstantValues);
    ConstantNames = nullptr;
    ConstantValues = nullptr;
    ConstantCount = 0;
    g_capacity = 0;
    g_index.clear();
}

int32_t Code_ShowMessageBox(const char* text) {
    // Full screen is left before the dialog appears, and the window's caption becomes the dialog's
    // title.
    Graphics_LeaveFullScreen();
    IO_ShowMessage(Graphics_GetCaption(), text);
    return 1; // the only button: OK
}
