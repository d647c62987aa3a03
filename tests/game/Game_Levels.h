// Level layouts at scale, for the scale tests and the benchmarks of big levels: so many pieces
// of one kind in a square, in rows of so many columns or stacked on one cell, and the mixes of
// kinds that work on each other (hands and what they carry, bases on rail loops, lasers among
// ice, lasers on power sources, sources with wires and doors, a chain of wires, buttons,
// switches and connectors on wires to doors), all written as level files by the one fixture
// writer (Circuit_LevelFile).
#pragma once
#include "Game_Circuits.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

constexpr int kLevelCell = 32;
// Where the layouts begin: the room's top-left corner, a cell in.
constexpr int kLevelLeft = 64, kLevelTop = 64;

// A kind of piece with the stored values that make it work: colours, a laser's direction and
// speed, a whip's length, power on, a button's seconds, lifts' and belts' speeds, a
// connector's inputs, tightness, endurance, a saw's size, a spring's force and frame.
struct LevelKind {
    const char* object;
    bool device; // a device (lasers, circuits, moving devices) rather than a block or a play piece
    std::vector<std::pair<const char*, double>> values = {};
    std::vector<std::pair<const char*, std::string>> texts = {};
};

// A sign's text of about a line, as a player writes one.
inline const char* const kLevelSignText = "Jump over the spikes, then pull the lever to open the red wall.";

// The 34 kinds a level file brings back, in the loader's order.
inline const std::vector<LevelKind>& Level_Kinds() {
    static const std::vector<LevelKind> kinds = {
        {"obj_block", false},
        {"obj_start", false},
        {"obj_exit", false},
        {"obj_spike", false},
        {"obj_jumpthru", false},
        {"obj_solid", false},
        {"obj_blockS", false, {{"c", 255}}},
        {"obj_blockT", false, {{"c", 255}}},
        {"obj_lever", true, {{"c", 255}}},
        {"obj_lazer", true, {{"c", 255}, {"s", 1}, {"d", 0}}},
        {"obj_whip", true, {{"c", 255}, {"s", 1}, {"d", 0}, {"l", 5}}},
        {"obj_sign", false, {}, {{"t", kLevelSignText}}},
        {"obj_lazer_box", true, {{"p", 1}}},
        {"obj_door", true},
        {"obj_circuits", true},
        {"obj_button", true, {{"t", 1}, {"p", 0}}},
        {"obj_lift_horizontal", true, {{"s", 2}}},
        {"obj_lift_vertical", true, {{"s", 2}}},
        {"obj_connector", true, {{"c", 1}}},
        {"obj_ice", false, {{"t", 1}}},
        {"obj_fadeblock", false, {{"e", 1}}},
        {"obj_weakblock", false, {{"e", 1}}},
        {"obj_sandblock", false, {{"e", 1}}},
        {"obj_mindblock", false, {{"e", 1}}},
        {"obj_clearblock", false},
        {"obj_vanishblock", false},
        {"obj_blade_rails", true},
        {"obj_sawblade", true, {{"s", 1}, {"z", 1}}},
        {"obj_assy_line", true, {{"s", 2}}},
        {"obj_mechanic_base", true, {{"s", 1}}},
        {"obj_mechanics", true, {{"s", 1}, {"l", 0}, {"d", 0}}},
        {"obj_spring", false, {{"f", 10}, {"i", 0}}},
        {"obj_checkpoint", false},
        {"obj_switch", true, {{"p", 0}}},
    };
    return kinds;
}
// The kind of that object among the 34 (a plain block for a name of no kind).
inline const LevelKind& Level_Kind(const std::string& object) {
    for (const LevelKind& k : Level_Kinds())
        if (object == k.object) return k;
    return Level_Kinds().front();
}

// A piece of a kind on the cell (column, row) counted from the layouts' corner, its values
// replaced or added by more.
inline StoredPiece Level_Piece(const LevelKind& kind, int column, int row,
                               std::vector<std::pair<const char*, double>> more = {}) {
    StoredPiece p{kind.object, kLevelLeft + kLevelCell * column, kLevelTop + kLevelCell * row, kind.values,
                  kind.texts};
    for (const auto& [key, value] : more) {
        bool replaced = false;
        for (auto& [k, v] : p.values)
            if (std::string(k) == key) v = value, replaced = true;
        if (!replaced) p.values.push_back({key, value});
    }
    return p;
}

// n pieces of a kind, one a cell, row by row: `columns` to a row.
inline std::vector<StoredPiece> Level_Rows(const LevelKind& kind, int n, int columns) {
    std::vector<StoredPiece> level;
    level.reserve(size_t(n));
    for (int i = 0; i < n; ++i) level.push_back(Level_Piece(kind, i % columns, i / columns));
    return level;
}
// The columns of the squarest block of n cells.
inline int Level_Side(int n) {
    return std::max(1, int(std::ceil(std::sqrt(double(n)))));
}
inline std::vector<StoredPiece> Level_Square(const LevelKind& kind, int n) {
    return Level_Rows(kind, n, Level_Side(n));
}
// n pieces of a kind on one cell.
inline std::vector<StoredPiece> Level_Stacked(const LevelKind& kind, int n) {
    return std::vector<StoredPiece>(size_t(n), Level_Piece(kind, 0, 0));
}

// The big levels of the loads and frames: portal-surface blocks 500 to a row, in a square, and
// walls stacked on one cell.
inline std::vector<StoredPiece> Level_BlockRows(int n) {
    return Level_Rows(Level_Kind("obj_block"), n, 500);
}
inline std::vector<StoredPiece> Level_BlockSquare(int n) {
    return Level_Square(Level_Kind("obj_block"), n);
}
inline std::vector<StoredPiece> Level_StackedWalls(int n) {
    return Level_Stacked(Level_Kind("obj_solid"), n);
}

// A unit of a mix: pieces on cells counted from the unit's corner, in a box of so many cells.
struct LevelUnit {
    int columns, rows;
    std::vector<StoredPiece> pieces; // x and y in cells from the unit's corner
};
// Units laid in a square block, unit after unit, until the pieces number at least n; `unit(k)`
// gives the k-th. Cells are counted from the layouts' corner.
template <class Unit> std::vector<StoredPiece> Level_Units(int n, Unit unit) {
    const LevelUnit first = unit(0);
    const int perUnit = int(first.pieces.size());
    const int units = (n + perUnit - 1) / perUnit;
    // As many units to a row as makes the block about as wide as it is tall.
    const int across = std::max(1, int(std::lround(std::sqrt(double(units) * first.rows / first.columns))));
    std::vector<StoredPiece> level;
    level.reserve(size_t(units * perUnit));
    for (int k = 0; k < units; ++k) {
        const LevelUnit u = unit(k);
        for (StoredPiece p : u.pieces) {
            p.x = kLevelLeft + kLevelCell * ((k % across) * u.columns + p.x);
            p.y = kLevelTop + kLevelCell * ((k / across) * u.rows + p.y);
            level.push_back(std::move(p));
        }
    }
    return level;
}
// A piece of a kind for a unit, at (column, row) of the unit.
inline StoredPiece Level_UnitPiece(const char* object, int column, int row,
                                   std::vector<std::pair<const char*, double>> more = {}) {
    StoredPiece p = Level_Piece(Level_Kind(object), 0, 0, std::move(more));
    p.x = column;
    p.y = row;
    return p;
}

// Hands, each with its arm one cell to the right, where what it carries stands: a whip, a saw
// blade, a laser and another hand in turn.
inline std::vector<StoredPiece> Level_HandsCarrying(int n) {
    static const char* const carried[] = {"obj_whip", "obj_sawblade", "obj_lazer", "obj_mechanics"};
    return Level_Units(n, [](int k) {
        return LevelUnit{2, 1, {Level_UnitPiece("obj_mechanics", 0, 0, {{"l", kLevelCell}, {"d", 0}}),
                                Level_UnitPiece(carried[k % 4], 1, 0)}};
    });
}
// Mechanic bases, each on the top-left corner of a loop of four rail pieces; the loops a cell
// apart, so that their pieces do not join.
inline std::vector<StoredPiece> Level_BasesOnRails(int n) {
    return Level_Units(n, [](int) {
        return LevelUnit{3, 3,
                         {Level_UnitPiece("obj_blade_rails", 0, 0), Level_UnitPiece("obj_blade_rails", 1, 0),
                          Level_UnitPiece("obj_blade_rails", 0, 1), Level_UnitPiece("obj_blade_rails", 1, 1),
                          Level_UnitPiece("obj_mechanic_base", 0, 0)}};
    });
}
// Lasers and ice blocks in turn, each laser shining right onto the ice beside it.
inline std::vector<StoredPiece> Level_LasersAmongIce(int n) {
    return Level_Units(n, [](int) {
        return LevelUnit{2, 1, {Level_UnitPiece("obj_lazer", 0, 0, {{"s", 0}}), Level_UnitPiece("obj_ice", 1, 0)}};
    });
}
// Lasers, each shining right over the power source beside it (in play, with the two portals
// of Level_AddPortals).
inline std::vector<StoredPiece> Level_LasersOnSources(int n) {
    return Level_Units(n, [](int) {
        return LevelUnit{2, 1,
                         {Level_UnitPiece("obj_lazer", 0, 0, {{"s", 0}}), Level_UnitPiece("obj_lazer_box", 1, 0)}};
    });
}
// Powered sources, each with a wire to a door.
inline std::vector<StoredPiece> Level_SourcesWiresDoors(int n) {
    return Level_Units(n, [](int) {
        return LevelUnit{3, 1,
                         {Level_UnitPiece("obj_lazer_box", 0, 0), Level_UnitPiece("obj_circuits", 1, 0),
                          Level_UnitPiece("obj_door", 2, 0)}};
    });
}
// One chain of wires winding through a square from a powered source on its first cell: rows
// left to right and back, each joined to the next by a wire at its end; n pieces in all. The
// source's network spreads along the chain a wire a step.
inline std::vector<StoredPiece> Level_WireChain(int n) {
    const int width = Level_Side(n);
    std::vector<StoredPiece> level;
    int column = 0, row = 0, direction = 1;
    for (int i = 0; i < n; ++i) {
        level.push_back(Level_Piece(Level_Kind(i == 0 ? "obj_lazer_box" : "obj_circuits"), column, row));
        const int next = column + direction;
        if (next < 0 || next >= width) {
            // Down two rows through the joining wire; the rows between stay apart.
            if (++i < n) level.push_back(Level_Piece(Level_Kind("obj_circuits"), column, row + 1));
            row += 2;
            direction = -direction;
        } else {
            column = next;
        }
    }
    return level;
}
// Buttons, switches and power sources through connectors, in turn, each powering a run of
// wires to a door.
inline std::vector<StoredPiece> Level_SwitchedDoors(int n) {
    return Level_Units(n, [](int k) {
        const char* wire = "obj_circuits";
        if (k % 3 == 2)
            return LevelUnit{5, 1,
                             {Level_UnitPiece("obj_lazer_box", 0, 0), Level_UnitPiece(wire, 1, 0),
                              Level_UnitPiece("obj_connector", 2, 0), Level_UnitPiece(wire, 3, 0),
                              Level_UnitPiece("obj_door", 4, 0)}};
        return LevelUnit{5, 1,
                         {Level_UnitPiece(k % 3 == 0 ? "obj_button" : "obj_switch", 0, 0, {{"p", 1}}),
                          Level_UnitPiece(wire, 1, 0), Level_UnitPiece(wire, 2, 0), Level_UnitPiece(wire, 3, 0),
                          Level_UnitPiece("obj_door", 4, 0)}};
    });
}
// A sign's text of `length` characters: sentences of words, as a long sign holds.
inline std::string Level_LongText(size_t length) {
    std::string text;
    while (text.size() < length) text += "Run to the wall, jump and shoot a portal at the white tiles above. ";
    return text.substr(0, length);
}
// n signs in a square, each with a text of `length` characters.
inline std::vector<StoredPiece> Level_Signs(int n, size_t length) {
    LevelKind sign = Level_Kind("obj_sign");
    sign.texts = {{"t", Level_LongText(length)}};
    return Level_Square(sign, n);
}

// The portal pair, for a level in play (the editor takes portals away): far below and right of
// the layouts, out of their beams.
inline void Level_AddPortals(Game& game) {
    game.Create("obj_portal_blue", 3008, 2304);
    game.Create("obj_portal_orange", 3008, 2176);
}

// The play key pressed, a step, and the key let go: between the editor and play, as a player
// switches (the switch is seen in the step after).
inline void Level_PlayKey(Game& game) {
    game.KeyDown(VK_RETURN);
    game.Step();
    game.KeyUp(VK_RETURN);
}

// The mixes by name, each of about n pieces; `portals`: the pair is added in play.
struct LevelMix {
    const char* name;
    std::vector<StoredPiece> (*make)(int n);
    bool portals = false;
};
inline const std::vector<LevelMix>& Level_Mixes() {
    static const std::vector<LevelMix> mixes = {
        {"hands carrying", Level_HandsCarrying},
        {"bases on rails", Level_BasesOnRails},
        {"lasers among ice", Level_LasersAmongIce},
        {"lasers, sources, portals", Level_LasersOnSources, true},
        {"sources, wires, doors", Level_SourcesWiresDoors},
        {"chain of wires", Level_WireChain},
        {"switched doors", Level_SwitchedDoors},
    };
    return mixes;
}

// The live instances of the pieces' objects: what a load made of them (a level file that did not
// load leaves the empty level, whose work would pass for a level's).
inline size_t Level_Loaded(const Game& game, const std::vector<StoredPiece>& pieces) {
    std::vector<std::string> objects;
    for (const StoredPiece& p : pieces)
        if (std::find(objects.begin(), objects.end(), p.object) == objects.end()) objects.push_back(p.object);
    size_t n = 0;
    for (const std::string& o : objects) n += game.Instances(o.c_str()).size();
    return n;
}
