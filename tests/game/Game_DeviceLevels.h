// Levels of many moving devices and lasers, for the tests and the benchmark that compare the
// work of a level of 250 pieces with one of 2,000: each kind alone, and beside the kinds it
// works with, in a square of cells from the room's top-left corner (far above the floor and
// the start, so that nothing in it reaches the player).
#pragma once
#include "Game_Levels.h"

#include "Files/Object/Instance_Grid.h"

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

struct DeviceLevel {
    const char* name;
    std::function<std::vector<StoredPiece>(int n)> pieces; // n pieces in a square
    bool portals = false; // a portal pair is opened on the floor once play has begun
};

namespace device_levels {
// The values the editor gives a new piece (a file without them would load zeros: pieces that
// stand still): hands turn at speed 1, whips turn at 1 with 5 balls, saw blades and bases ride
// at 4, a saw blade's size is 1.5.
using Values = std::vector<std::pair<const char*, double>>;
inline const Values kTurning = {{"s", 1}}, kWhip = {{"s", 1}, {"l", 5}}, kSaw = {{"s", 4}, {"z", 1.5}},
                    kRider = {{"s", 4}};
// A turning hand whose arm reaches the next cell along its row.
inline const Values kReaching = {{"l", 32}, {"d", 0}, kTurning[0]};
// An emitter that points right and stands still: its beam crosses its row and never the floor.
inline const LevelKind kLaser = {"obj_lazer", true, {{"s", 0}, {"d", 0}}};

// A device of an object with these values on the cell (column, row).
inline StoredPiece Piece(const char* object, int column, int row, const Values& values = {}) {
    return Level_Piece(LevelKind{object, true, values}, column, row);
}
inline StoredPiece Laser(int column, int row) {
    return Level_Piece(kLaser, column, row);
}
// n pieces in a square, the i-th made by piece(i, column, row) on its cell.
inline std::vector<StoredPiece> Each(int n, const std::function<StoredPiece(int i, int column, int row)>& piece) {
    std::vector<StoredPiece> out;
    const int side = Level_Side(n);
    for (int i = 0; i < n; ++i)
        out.push_back(piece(i, i % side, i / side));
    return out;
}
// Rails on m cells and riders on every other one of them, until there are n pieces.
inline std::vector<StoredPiece>
Riders(int n, int m, const std::function<void(int i, int column, int row, std::vector<StoredPiece>&)>& ride) {
    std::vector<StoredPiece> out = Level_Square({"obj_blade_rails", true}, m);
    const int side = Level_Side(m);
    for (int i = 0; i < m && int(out.size()) < n; i += 2)
        ride(i, i % side, i / side, out);
    out.resize(std::min(out.size(), size_t(n)));
    return out;
}
} // namespace device_levels

inline const std::vector<DeviceLevel>& DeviceLevels() {
    using namespace device_levels;
    static const std::vector<DeviceLevel> levels = {
        {"hand", [](int n) { return Level_Square({"obj_mechanics", true, kTurning}, n); }},
        // Each hand's arm reaches the next cell, where a laser, a whip or a saw blade stands.
        {"hand+carried",
         [](int n) {
             return Each(n, [](int i, int column, int row) {
                 if (i % 2 == 0) return Piece("obj_mechanics", column, row, kReaching);
                 if ((i / 2) % 3 == 0) return Laser(column, row);
                 if ((i / 2) % 3 == 1) return Piece("obj_whip", column, row, kWhip);
                 return Piece("obj_sawblade", column, row, kSaw);
             });
         }},
        // Every hand reaches the next one along its row: chains as long as the square is wide.
        {"hand chain", [](int n) { return Level_Square({"obj_mechanics", true, kReaching}, n); }},
        {"base", [](int n) { return Level_Square({"obj_mechanic_base", true, kRider}, n); }},
        // Bases riding rails, a hand on every fourth base.
        {"base on rails",
         [](int n) {
             return Riders(n, n / 2 + n / 8, [](int i, int column, int row, std::vector<StoredPiece>& out) {
                 out.push_back(Piece("obj_mechanic_base", column, row, kRider));
                 if (i % 8 == 0) out.push_back(Piece("obj_mechanics", column, row, kReaching));
             });
         }},
        {"whip", [](int n) { return Level_Square({"obj_whip", true, kWhip}, n); }},
        {"saw blade", [](int n) { return Level_Square({"obj_sawblade", true, kSaw}, n); }},
        {"rails", [](int n) { return Level_Square({"obj_blade_rails", true}, n); }},
        {"saw on rails",
         [](int n) {
             return Riders(n, 2 * n / 3, [](int, int column, int row, std::vector<StoredPiece>& out) {
                 out.push_back(Piece("obj_sawblade", column, row, kSaw));
             });
         }},
        {"lift horizontal", [](int n) { return Level_Square({"obj_lift_horizontal", true, {{"s", 16}}}, n); }},
        {"lift vertical", [](int n) { return Level_Square({"obj_lift_vertical", true, {{"s", 8}}}, n); }},
        {"conveyor", [](int n) { return Level_Square({"obj_assy_line", true, {{"s", 4}}}, n); }},
        {"laser", [](int n) { return Level_Square(kLaser, n); }},
        // Each emitter shines into the ice block right of it (ice that never melts away).
        {"laser+ice",
         [](int n) {
             return Each(n, [](int i, int column, int row) {
                 return i % 2 == 0 ? Laser(column, row) : Piece("obj_ice", column, row, {{"t", 1e6}});
             });
         }},
        // Each emitter shines over the power source right of it, on to the room's edge.
        {"laser+source",
         [](int n) {
             return Each(n, [](int i, int column, int row) {
                 return i % 2 == 0 ? Laser(column, row)
                                   : Piece("obj_lazer_box", column, row, {{"p", i % 4 == 1 ? 1 : 0}});
             });
         }},
        {"laser+portals", [](int n) { return Level_Square(kLaser, n); }, true},
    };
    return levels;
}

// A floor of blocks along the room's bottom with the start on it, where play makes the player.
inline std::vector<StoredPiece> DeviceLevel_Floor() {
    std::vector<StoredPiece> floor;
    for (int column = 0; column < 25; ++column)
        floor.push_back({"obj_solid", column * 32, 2400});
    floor.push_back({"obj_start", 64, 2368});
    return floor;
}

// The level's file: its n pieces, then the floor.
inline std::string DeviceLevel_File(const DeviceLevel& level, int n) {
    std::vector<StoredPiece> pieces = level.pieces(n);
    const std::vector<StoredPiece> floor = DeviceLevel_Floor();
    pieces.insert(pieces.end(), floor.begin(), floor.end());
    return Circuit_LevelFile(pieces);
}

// Loads the level of n pieces in the editor (stopping play first), with the view where the game
// starts, and after a step, where the shell has settled around the view, makes the collision
// grid again over it: so that the grid covers every piece, whatever area it was made for
// before, and is cut the same way for a level of any size.
inline void DeviceLevel_Load(Game& game, const DeviceLevel& level, int n) {
    if (game.Instances("obj_mouse").empty()) {
        Level_PlayKey(game);
        game.Step();
    }
    game.SetGlobal("view_xview", 0);
    game.SetGlobal("view_yview", 1824);
    Circuit_LoadBytes(game, DeviceLevel_File(level, n));
    game.Step();
    InstanceGrid_Drop();
    game.Step();
}

// Starts play with the play key as a player does (the start makes the player in the second
// step), and opens the level's portal pair on the floor's top face, away from every beam.
inline void DeviceLevel_Play(Game& game, const DeviceLevel& level) {
    Level_PlayKey(game);
    game.Step();
    if (level.portals) {
        game.Create("obj_portal_blue", 16, 2400);
        game.Create("obj_portal_orange", 16 + 20 * 32, 2400);
    }
}
