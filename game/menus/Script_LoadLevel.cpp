// load_level: replaces what stands in the room by the level stored under a name. It runs as
// the controller: it clears the room, makes the shell anew and creates each piece of the file
// with its stored values. Only the 34 piece kinds are made from a file, and a damaged or
// hostile file (an entry count far beyond its entries, zero start values that pieces divide
// by, lengths, sizes, speeds and texts far beyond any the editor gives, a text that is no level
// at all) gives what it holds, held to what a level built by hand holds, or an empty level,
// and never a freeze or a crash.
#include "Game_Functions.h"
#include "Game_Services.h"
#include "menus/Level_File.h"
#include "menus/Level_Menu.h"
#include "menus/Picked_Files.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {
// Where a stored value goes: a game variable's slot, or one of two built-in variables.
constexpr int32_t kImageBlend = -1;
constexpr int32_t kImageSingle = -2;

// The values of one entry, read for every entry whatever its kind.
struct Entry {
    GameValue name, colour, text;
    double connections = 0, endurance = 0, direction = 0, efficiency = 0, image = 0, isPowered = 0, speed = 0,
           size = 0, length = 0, tight = 0, time = 0, x = 0, y = 0;
};

enum Source { COLOUR, SPEED, DIRECTION, LENGTH, TEXT, POWERED, TIME, CONNECTIONS, TIGHT, ENDURANCE, EFFICIENCY,
              SIZE, IMAGE, ONE, CALLER_FORCE, CALLER_X2, CALLER_Y2 };
struct Store {
    int32_t target;
    Source from;
};
struct Kind {
    const char* name;
    bool recorded; // the caller's `obj` takes the new instance's id
    std::vector<Store> stores;
};

// The kinds a file can bring back, in the order they are tested.
const Kind kKinds[] = {
    {"obj_block", false, {}},
    {"obj_start", false, {}},
    {"obj_exit", false, {}},
    {"obj_spike", false, {}},
    {"obj_jumpthru", false, {}},
    {"obj_solid", false, {}},
    {"obj_blockS", true, {{kImageBlend, COLOUR}, {IV_original, ONE}}},
    {"obj_blockT", true, {{kImageBlend, COLOUR}, {IV_original, ONE}}},
    {"obj_lever", true, {{kImageBlend, COLOUR}}},
    {"obj_lazer", true, {{kImageBlend, COLOUR}, {IV_start_rSpeed, SPEED}, {IV_start_direction, DIRECTION}}},
    {"obj_whip",
     true,
     {{kImageBlend, COLOUR}, {IV_start_rSpeed, SPEED}, {IV_start_direction, DIRECTION}, {IV_start_length, LENGTH}}},
    {"obj_sign", true, {{IV_text, TEXT}}},
    {"obj_lazer_box", true, {{IV_isPowered, POWERED}}},
    {"obj_door", false, {}},
    {"obj_circuits", false, {}},
    {"obj_button", true, {{IV_baseSeconds, TIME}, {IV_isPowered, POWERED}}},
    {"obj_lift_horizontal", true, {{IV_start_spd, SPEED}}},
    {"obj_lift_vertical", true, {{IV_start_spd, SPEED}}},
    {"obj_connector", true, {{IV_maxConnections, CONNECTIONS}}},
    {"obj_ice", true, {{IV_startTight, TIGHT}}},
    {"obj_fadeblock", true, {{IV_startEndurance, ENDURANCE}}},
    {"obj_weakblock", true, {{IV_startEndurance, ENDURANCE}}},
    {"obj_sandblock", true, {{IV_startEndurance, ENDURANCE}}},
    {"obj_mindblock", true, {{IV_efficiency, EFFICIENCY}}},
    {"obj_clearblock", true, {}},
    {"obj_vanishblock", true, {}},
    {"obj_blade_rails", true, {}},
    {"obj_sawblade", true, {{IV_startSpeed, SPEED}, {IV_size, SIZE}}},
    {"obj_assy_line", true, {{IV_spd, SPEED}}},
    {"obj_mechanic_base", true, {{IV_startSpeed, SPEED}}},
    {"obj_mechanics",
     true,
     {{IV_start_rSpeed, SPEED},
      {IV_len, LENGTH},
      {IV_x2, CALLER_X2},
      {IV_y2, CALLER_Y2},
      {IV_start_direction, DIRECTION}}},
    {"obj_spring", true, {{IV_force, CALLER_FORCE}, {kImageSingle, IMAGE}}},
    {"obj_checkpoint", true, {}},
    {"obj_switch", true, {{IV_isPowered, POWERED}}},
};

// A file's values are held to what a level built in the editor can hold: the editor's own
// limits (the least start tightness and endurance, 0.5, which the pieces divide by every step;
// a saw blade's least size; a whip's length and a spring's force from 0), and for values the
// editor leaves open, bounds that no hand-built level comes near. The pieces work per unit of
// these every step (a lift or a rider moves a pixel at a time, a whip draws a ball per unit of
// its length, a saw blade kills within its size), so a file's 1e9 would hang the first frame.
// A value that is no number at all counts as 0 first. Anything within the bounds loads as
// stored.
struct Range {
    int32_t target;
    double least, most;
};
constexpr double kUnbounded = HUGE_VAL;
constexpr Range kRanges[] = {
    {IV_start_rSpeed, -100, 100}, {IV_start_spd, -100, 100},       {IV_spd, -100, 100},
    {IV_startSpeed, -100, 100},   {IV_start_length, 0, 100},       {IV_size, 0.1, 10},
    {IV_force, 0, 100},           {IV_startTight, 0.5, kUnbounded}, {IV_startEndurance, 0.5, kUnbounded},
};
double Bounded(int32_t target, double v) {
    for (const Range& r : kRanges) {
        if (r.target != target) continue;
        if (std::isnan(v)) v = 0;
        return std::clamp(v, r.least, r.most);
    }
    return v;
}

// A sign holds at most what the game lets a player type into it (keyboard_string's length).
constexpr size_t kLongestText = 1024;

void Say(CInstance* self, const std::string& line) {
    Game_Call(B_show_debug_message, self, nullptr, {line});
}
void SayNotALevel(CInstance* self, const std::string& name) {
    Say(self, "Level \"" + name + "\" could not be read: its data is not a level; it loads empty");
}

class Reader {
  public:
    Reader(CInstance* self, double map) : self_(self), map_(map) {}
    GameValue Find(const std::string& key) const { return Game_Call(B_ds_map_find_value, self_, nullptr, {map_, key}); }
    GameValue Find(const char* letters, double entry) const { return Find(LevelFile_Key(letters, entry)); }
    void Load(ScriptValue* to, const char* letters, double entry) const {
        GameValue v = Find(letters, entry);
        Game_Assign(to, &v);
    }
    double Real(const char* letters, double entry) const {
        GameValue v = Find(letters, entry);
        return Game_Call(B_real, self_, nullptr, {v}).real;
    }

  private:
    CInstance* self_;
    double map_;
};

double Value(const Entry& e, CInstance* caller, Source from) {
    switch (from) {
    case SPEED: return e.speed;
    case DIRECTION: return e.direction;
    case LENGTH: return e.length;
    case POWERED: return e.isPowered;
    case TIME: return e.time;
    case CONNECTIONS: return e.connections;
    case TIGHT: return e.tight;
    case ENDURANCE: return e.endurance;
    case EFFICIENCY: return e.efficiency;
    case SIZE: return e.size;
    case IMAGE: return e.image;
    case ONE: return 1;
    case CALLER_FORCE: return Game_Slot(caller, IV_force)->real;
    case CALLER_X2: return Game_Slot(caller, IV_x2)->real;
    case CALLER_Y2: return Game_Slot(caller, IV_y2)->real;
    case COLOUR:
    case TEXT: break;
    }
    return 0;
}

// Makes the piece of a kind and gives it the stored values; nothing for a name of no kind.
void Create(CInstance* self, CInstance* other, const Entry& e) {
    if (Value_Kind(&e.name) != VALUE_STRING) return;
    for (const Kind& kind : kKinds) {
        if (std::strcmp(Game_Text(e.name), kind.name) != 0) continue;
        const double id = Game_Call(B_instance_create, self, other,
                                    {double(float(e.x)), double(float(e.y)), Game_ObjectIndex(kind.name)})
                              .real;
        if (kind.recorded) Game_AssignReal(Game_Slot(self, IV_obj), id);
        Game_With(self, other, int32_t(id), [&](CInstance* piece, CInstance*) {
            for (const Store& s : kind.stores) {
                const ScriptValue* stored = s.from == COLOUR ? &e.colour : s.from == TEXT ? &e.text : nullptr;
                GameValue number(Bounded(s.target, Value(e, self, s.from)));
                if (!stored) stored = &number;
                std::string cut;
                GameValue shortened;
                if (s.from == TEXT && LevelFile_Cut(e.text, kLongestText, &cut)) {
                    Game_AssignString(&shortened, cut.c_str());
                    stored = &shortened;
                }
                if (s.target == kImageBlend)
                    Game_SetVariable(piece, BV_image_blend, *stored);
                else if (s.target == kImageSingle)
                    Game_SetVariable(piece, BV_image_single, *stored);
                else
                    Game_Assign(Game_Slot(piece, s.target), stored);
            }
        });
        return;
    }
}

void MakeShell(CInstance* self, CInstance* other) {
    auto create = [&](const char* object, double x, double y) {
        Game_Call(B_instance_create, self, other, {x, y, Game_ObjectIndex(object)});
    };
    create("btn_play_stop", 0, 0);
    create("obj_background", 0, 0);
    create("obj_mouse", Game_GetVariable(self, BV_mouse_x).real, Game_GetVariable(self, BV_mouse_y).real);
    create("obj_level_menu", 0, Game_GetVariable(self, BV_view_hview, 0).real);
    create("obj_block_menu", 0, 0);
}
} // namespace

// Empties the room but for the caller. The level menu and the palette are destroyed even when
// they have slid away and deactivated themselves, so that the shell made next leaves exactly
// one of each.
void Level_Clear(CInstance* self, CInstance* other) {
    const double levelMenu = Game_ObjectIndex("obj_level_menu");
    auto destroy = [&](CInstance* inst, CInstance* caller) {
        if (inst == self) return;
        if (Game_GetVariable(inst, BV_object_index).real == levelMenu) LevelMenu_FreeLists(inst, caller);
        Game_Call(B_instance_destroy, inst, caller);
    };
    for (const char* panel : {"obj_level_menu", "obj_block_menu"}) {
        const int32_t object = Game_ObjectIndex(panel);
        Game_Call(B_instance_activate_object, self, other, {object});
        Game_WithActivated(self, other, object, destroy);
    }
    Game_With(self, other, -3, destroy);
}

void Level_Load(CInstance* controller, CInstance* other, const ScriptValue& name, const std::string& file) {
    GameValue level, listed;
    Game_Assign(&level, &name);
    Game_AssignString(&listed, file.c_str());
    GameValue none;
    ScriptValue* arguments[] = {&level, &listed};
    dwl_Script_load_level(controller, other, &none, file.empty() ? 1 : 2, arguments);
}

// load_level(name[, file]), as the controller. The level's file is the lower-cased name's, as
// the level menu lists it; but files whose names differ only in letter case are levels of their
// own, and the file that is read is the one the name stands for:
// - file, when given and it is the name's file in some letter case: the menu gives the file its
//   entry was listed from, and a playlist the file behind its entry, since "Cave.dat" and
//   "cave.dat" both show as "Cave";
// - else the lower-cased name's file, when one opens (in any letter case, when only one);
// - else the name's own in its own letter case: a playlist's "CAVE" reads "CAVE.dat" beside
//   "Cave.dat", where "cave.dat" would be either.
// The file read is noted as the one the level came from (Picked::Source).
ScriptValue* dwl_Script_load_level(CInstance* self, CInstance* other, ScriptValue* result, int32_t argumentCount,
                                   ScriptValue** arguments) {
    ScriptValue* levelName = Game_Slot(self, IV_levelName);
    Game_Assign(levelName, &Game_Arg(argumentCount, arguments, 0));
    const std::string given = Game_Text(*levelName);
    GameValue lower = Game_Call(B_string_lower, self, other, {*levelName});
    Game_Assign(levelName, &lower);
    const std::string name = Game_Text(lower);

    GameValue data;
    std::string levelFile;
    if (LevelFile_IsName(name)) {
        auto opens = [&](const std::string& f) {
            return Game_True(Game_Call(B_file_exists, self, other, {LevelFile_PathOf(self, f)}).real);
        };
        const char* listed = Game_Text(Game_Arg(argumentCount, arguments, 1));
        const bool fromList = LevelFile_Names(listed, name);
        levelFile = fromList ? listed : name + ".dat";
        bool opened = opens(levelFile);
        if (!opened && !fromList && given != name && opens(given + ".dat")) {
            levelFile = given + ".dat";
            opened = true;
        }
        if (!opened)
            Say(self, "Level \"" + name + "\" could not be read: no level file of that name opens; it loads empty");
        Game_Call(B_ini_open, self, other, {LevelFile_PathOf(self, levelFile)});
        GameValue read = Game_Call(B_ini_read_string, self, other, {"level", "level_data", ""});
        Game_Assign(&data, &read);
        Game_IniClose();
    } else {
        Say(self, "Level \"" + name + "\" not loaded: a level name has only letters, digits, spaces, _ and -");
    }
    PickedFiles_Note(Picked::Source, PickedFiles_Controller(self, other), levelFile);

    Game_AssignReal(Game_Global(GV_menu), 0);
    Game_AssignReal(Game_Global(GV_menuPhase), 0);
    Level_Clear(self, other);
    MakeShell(self, other);
    Game_Call(B_surface_free, self, other, {*Game_Global(GV_light)});

    GameValue text = Game_Call(B_base64_decode, self, other, {data});
    const double map = Game_Call(B_json_decode, self, other, {text}).real;
    if (map < 0) {
        SayNotALevel(self, name);
        Game_AssignReal(Game_Slot(self, IV_level), 0);
        return result;
    }
    Reader file(self, map);
    GameValue level = file.Find("level");
    Game_Assign(Game_Slot(self, IV_level), &level);
    GameValue ic = file.Find("ic");
    const double count = Game_Call(B_real, self, other, {ic}).real;
    if (Game_Text(data)[0] && !Game_Call(B_ds_map_exists, self, other, {map, "ic"}).real)
        SayNotALevel(self, name);

    // Every entry has at least its name among the map's members, so the map's size bounds the
    // entries whatever the file claims.
    const double members = Game_Call(B_ds_map_size, self, other, {map}).real;
    for (double i = 0; Game_Less(i, count) && Game_Less(i, members); i += 1) {
        Entry e;
        file.Load(&e.name, "n", i);
        file.Load(&e.colour, "c", i);
        e.connections = file.Real("c", i);
        e.endurance = file.Real("e", i);
        e.direction = file.Real("d", i);
        e.efficiency = file.Real("e", i);
        Game_AssignReal(Game_Slot(self, IV_force), file.Real("f", i));
        e.image = file.Real("i", i);
        e.isPowered = file.Real("p", i);
        e.speed = file.Real("s", i);
        e.size = file.Real("z", i);
        e.length = file.Real("l", i);
        file.Load(&e.text, "t", i);
        e.tight = file.Real("t", i);
        e.time = e.tight;
        e.x = file.Real("x", i);
        e.y = file.Real("y", i);
        Game_AssignReal(Game_Slot(self, IV_x2), file.Real("xx", i));
        Game_AssignReal(Game_Slot(self, IV_y2), file.Real("yy", i));
        Create(self, other, e);
    }
    Game_Call(B_ds_map_destroy, self, other, {map});
    return result;
}
