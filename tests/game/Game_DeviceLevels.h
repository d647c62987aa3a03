// Levels of many moving devices and lasers, for the tests and the benchmark that compare the
// work of a level of 250 pieces with one of 2,000: each kind alone, and beside the kinds it
// works with, in a square of cells from the room's top-left corner (far above the floor and
// the start, so that nothing in it reaches the player).
#pragma once
#include "Game_Levels.h"

#include "Files/Object/Instance_Grid.h"

#include <algorithm>
#include <cmath>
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
constexpr int kCell = 32, kLeft = 64, kTop = 64;

// The values the editor gives a new piece (a file without them would load zeros: pieces that
// stand still): hands turn at speed 1, whips turn at 1 with 5 balls, saw blades and bases ride
// at 4, a saw blade's size is 1.5.
using Values = std::vector<std::pair<const char*, double>>;
inline const Values kTurning = {{"s", 1}}, kWhip = {{"s", 1}, {"l", 5}}, kSaw = {{"s", 4}, {"z", 1.5}},
                    kRider = {{"s", 4}};

// The cells of a square of n, row by row.
struct Square {
    int n, side;
    explicit Square(int count) : n(count), side(int(std::ceil(std::sqrt(double(count))))) {}
    int X(int i) const { return kLeft + kCell * (i % side); }
    int Y(int i) const { return kTop + kCell * (i / side); }
};

inline std::vector<StoredPiece> Each(int n, const std::function<StoredPiece(int i, int x, int y)>& piece) {
    std::vector<StoredPiece> out;
    const Square s(n);
    for (int i = 0; i < n; ++i)
        out.push_back(piece(i, s.X(i), s.Y(i)));
    return out;
}
inline std::vector<StoredPiece> Alone(const char* object, int n, const Values& values = {}) {
    return Each(n, [&](int, int x, int y) { return StoredPiece{object, x, y, values}; });
}
// An emitter that points right and stands still: its beam crosses its row and never the floor.
inline StoredPiece Laser(int x, int y) {
    return {"obj_lazer", x, y, {{"s", 0}, {"d", 0}}};
}
// Rails on m cells and riders on every other one of them, until there are n pieces.
inline std::vector<StoredPiece>
Riders(int n, int m, const std::function<void(int i, int x, int y, std::vector<StoredPiece>&)>& ride) {
    std::vector<StoredPiece> out;
    const Square s(m);
    for (int i = 0; i < m; ++i)
        out.push_back({"obj_blade_rails", s.X(i), s.Y(i)});
    for (int i = 0; i < m && int(out.size()) < n; i += 2)
        ride(i, s.X(i), s.Y(i), out);
    out.resize(std::min(out.size(), size_t(n)));
    return out;
}
} // namespace device_levels

inline const std::vector<DeviceLevel>& DeviceLevels() {
    using namespace device_levels;
    static const std::vector<DeviceLevel> levels = {
        {"hand", [](int n) { return Alone("obj_mechanics", n, kTurning); }},
        // Each hand's arm reaches the next cell, where a laser, a whip or a saw blade stands.
        {"hand+carried",
         [](int n) {
             return Each(n, [](int i, int x, int y) -> StoredPiece {
                 if (i % 2 == 0) return {"obj_mechanics", x, y, {{"l", 32}, {"d", 0}, kTurning[0]}};
                 if ((i / 2) % 3 == 0) return Laser(x, y);
                 if ((i / 2) % 3 == 1) return {"obj_whip", x, y, kWhip};
                 return {"obj_sawblade", x, y, kSaw};
             });
         }},
        // Every hand reaches the next one along its row: chains as long as the square is wide.
        {"hand chain",
         [](int n) {
             return Alone("obj_mechanics", n, {{"l", 32}, {"d", 0}, kTurning[0]});
         }},
        {"base", [](int n) { return Alone("obj_mechanic_base", n, kRider); }},
        // Bases riding rails, a hand on every fourth base.
        {"base on rails",
         [](int n) {
             return Riders(n, n / 2 + n / 8, [](int i, int x, int y, std::vector<StoredPiece>& out) {
                 out.push_back({"obj_mechanic_base", x, y, kRider});
                 if (i % 8 == 0) out.push_back({"obj_mechanics", x, y, {{"l", 32}, {"d", 0}, kTurning[0]}});
             });
         }},
        {"whip", [](int n) { return Alone("obj_whip", n, kWhip); }},
        {"saw blade", [](int n) { return Alone("obj_sawblade", n, kSaw); }},
        {"rails", [](int n) { return Alone("obj_blade_rails", n); }},
        {"saw on rails",
         [](int n) {
             return Riders(n, 2 * n / 3, [](int, int x, int y, std::vector<StoredPiece>& out) {
                 out.push_back({"obj_sawblade", x, y, kSaw});
             });
         }},
        {"lift horizontal",
         [](int n) {
             return Alone("obj_lift_horizontal", n, {{"s", 16}});
         }},
        {"lift vertical",
         [](int n) {
             return Alone("obj_lift_vertical", n, {{"s", 8}});
         }},
        {"conveyor",
         [](int n) {
             return Alone("obj_assy_line", n, {{"s", 4}});
         }},
        {"laser", [](int n) { return Each(n, [](int, int x, int y) { return Laser(x, y); }); }},
        // Each emitter shines into the ice block right of it (ice that never melts away).
        {"laser+ice",
         [](int n) {
             return Each(n, [](int i, int x, int y) -> StoredPiece {
                 if (i % 2 == 0) return Laser(x, y);
                 return {"obj_ice", x, y, {{"t", 1e6}}};
             });
         }},
        // Each emitter shines over the power source right of it, on to the room's edge.
        {"laser+source",
         [](int n) {
             return Each(n, [](int i, int x, int y) -> StoredPiece {
                 if (i % 2 == 0) return Laser(x, y);
                 return {"obj_lazer_box", x, y, {{"p", i % 4 == 1 ? 1 : 0}}};
             });
         }},
        {"laser+portals", [](int n) { return Each(n, [](int, int x, int y) { return Laser(x, y); }); }, true},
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
