// save_level: writes the level that stands in the room to its level file. Every active
// instance becomes an entry (shell objects too: the reader skips what is not a piece), with
// the values its kind needs; the map of entries goes to the file as base64 of its JSON text,
// the "level_data" key of section [level]. The INI write is crash-safe (a temporary file
// renamed over the old one), so a failed save leaves the previous file whole.
#include "Game_Functions.h"
#include "Game_Services.h"
#include "menus/Level_File.h"
#include "menus/Picked_Files.h"

#include <cstring>
#include <initializer_list>
#include <string>

namespace {
bool Is(const char* name, std::initializer_list<const char*> kinds) {
    for (const char* kind : kinds)
        if (std::strcmp(name, kind) == 0) return true;
    return false;
}

// The keys of one instance, in the order the file has always had them.
void AddEntry(CInstance* self, CInstance* inst, double map, double entry) {
    auto add = [&](const char* letters, const GameArg& value) {
        Game_Call(B_ds_map_add, self, nullptr, {map, LevelFile_Key(letters, entry), value});
    };
    auto text = [&](const ScriptValue& v) { return Game_String(v); };
    auto slot = [&](int32_t s) { return text(*Game_Slot(inst, s)); };

    const std::string name = Game_ObjectName(int32_t(Game_GetVariable(inst, BV_object_index).real));
    const char* n = name.c_str();
    add("n", n);
    if (Is(n, {"obj_blockS", "obj_blockT", "obj_lever", "obj_lazer", "obj_whip"}))
        add("c", Game_GetVariable(inst, BV_image_blend)); // a colour stays a JSON number
    add("d", text(Game_GetVariable(inst, BV_direction)));
    if (Is(n, {"obj_lazer", "obj_whip"})) add("s", slot(IV_rSpeed));
    if (Is(n, {"obj_whip"})) add("l", slot(IV_length));
    if (Is(n, {"obj_sign"})) add("t", *Game_Slot(inst, IV_text));
    if (Is(n, {"obj_lazer_box", "obj_switch"})) add("p", slot(IV_isPowered));
    if (Is(n, {"obj_button"})) {
        add("t", slot(IV_baseSeconds));
        add("p", slot(IV_isPowered));
    }
    if (Is(n, {"obj_lift_horizontal", "obj_lift_vertical"})) add("s", slot(IV_spd));
    if (Is(n, {"obj_connector"})) add("c", slot(IV_maxConnections));
    if (Is(n, {"obj_ice"})) add("t", slot(IV_startTight));
    if (Is(n, {"obj_fadeblock", "obj_weakblock", "obj_sandblock"})) add("e", slot(IV_startEndurance));
    if (Is(n, {"obj_mindblock"})) add("e", slot(IV_efficiency));
    if (Is(n, {"obj_sawblade"})) {
        add("s", slot(IV_startSpeed));
        add("z", slot(IV_size));
    }
    if (Is(n, {"obj_assy_line"})) add("s", slot(IV_spd));
    if (Is(n, {"obj_mechanic_base"})) add("s", slot(IV_startSpeed));
    if (Is(n, {"obj_mechanics"})) {
        add("s", slot(IV_start_rSpeed));
        add("l", slot(IV_len));
        add("xx", slot(IV_x2));
        add("yy", slot(IV_y2));
    }
    if (Is(n, {"obj_spring"})) {
        add("f", slot(IV_force));
        add("i", text(Game_GetVariable(inst, BV_image_single)));
    }
    add("x", text(Game_GetVariable(inst, BV_xstart)));
    add("y", text(Game_GetVariable(inst, BV_ystart)));
}
} // namespace

// save_level(name): the result is 1 when the file was written, 0 when it could not be (a
// folder that cannot be made, a full disk, a file the player may not write), so that the caller
// does not report a lost save as done.
ScriptValue* dwl_Script_save_level(CInstance* self, CInstance* other, ScriptValue* result, int32_t argumentCount,
                                   ScriptValue** arguments) {
    ScriptValue* levelName = Game_Slot(self, IV_levelName);
    Game_Assign(levelName, &Game_Arg(argumentCount, arguments, 0));
    const double map = Game_Call(B_ds_map_create, self, other).real;

    for (double i = 0; Game_Less(i, Game_GetVariable(self, BV_instance_count).real); i += 1) {
        const int32_t id = int32_t(Game_GetVariable(self, BV_instance_id, int32_t(i)).real);
        Game_With(self, other, id, [&](CInstance* inst, CInstance*) { AddEntry(self, inst, map, i); });
        GameValue count = Game_GetVariable(self, BV_instance_count);
        Game_Call(B_ds_map_add, self, other, {map, "ic", Game_String(count)});
        Game_Call(B_ds_map_add, self, other, {map, "level", *levelName});
    }

    GameValue json = Game_Call(B_json_encode, self, other, {map});
    GameValue data = Game_Call(B_base64_encode, self, other, {json});
    Game_Call(B_ds_map_destroy, self, other, {map});

    GameValue lower = Game_Call(B_string_lower, self, other, {*levelName});
    Game_Assign(levelName, &lower);
    // The level saved again under its own name goes back to the file it came from, whatever the
    // letter case of either: another file that differs from that one only in letter case is
    // another level's.
    std::string file = std::string(Game_Text(lower)) + ".dat";
    const double controller = PickedFiles_Controller(self, other);
    const std::string source = PickedFiles_File(Picked::Source, controller);
    if (LevelFile_Names(source, Game_Text(lower))) file = source;
    Game_Call(B_ini_open, self, other, {LevelFile_PathOf(self, file)});
    Game_Call(B_ini_write_string, self, other, {"level", "level_data", data});
    const bool written = Game_IniClose();
    if (written) PickedFiles_Note(Picked::Source, controller, file);
    Game_AssignReal(result, written ? 1 : 0);
    return result;
}
