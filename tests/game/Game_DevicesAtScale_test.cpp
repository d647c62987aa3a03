// The moving devices and lasers in big levels: the work of a step grows with the pieces, not
// with their square, and the devices do step by step what they did when every hand, carried
// piece and beam walked all the pieces of a kind.
#include "Game_DeviceLevels.h"
#include "Game_Play.h"

#include "Files/Object/Instance_Class.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {
const std::filesystem::path kLevels =
    std::filesystem::path(WARPLINE_SOURCE_DIR) / "tests" / "game" / "levels";

// The instances the room's walks look at in a step (Instance_Visits), as an average over a few.
double VisitsPerStep(Game& game, int steps) {
    const uint64_t before = Instance_Visits;
    game.Step(steps);
    return double(Instance_Visits - before) / steps;
}

struct Work {
    double editor = 0, play = 0;
};
// The level of n pieces in the editor, then played. No particle is made: a spark or an exhaust
// puff is inserted into the room's list by its depth, a walk that is not the devices' own.
Work Measure(Game& game, const DeviceLevel& level, int n) {
    DeviceLevel_Load(game, level, n);
    game.SetGlobal("particles", 0);
    Work work;
    work.editor = VisitsPerStep(game, 2);
    DeviceLevel_Play(game, level);
    game.Step(2);
    work.play = VisitsPerStep(game, 2);
    return work;
}

class DevicesAtScale : public ::testing::TestWithParam<const char*> {};
} // namespace

// Eight times the pieces cost at most ten times the work in a step, in the editor and in play:
// no hand looks at every hand to find those it claims or the one that carries it, no carried
// piece looks at every carrier, no beam looks at every ice block, power source and portal, and
// a beam that crosses a row of ice does not ask about every piece on its line again while no
// solid has moved. The power sources stand for what the beams look for (their survey of the ice, the sources,
// the portals and the player is one), and drive their networks besides.
TEST_P(DevicesAtScale, AStepsWorkGrowsWithThePieces) {
    const DeviceLevel* level = nullptr;
    for (const DeviceLevel& l : DeviceLevels())
        if (std::string(l.name) == GetParam()) level = &l;
    ASSERT_NE(level, nullptr);
    Game game;
    if (!game.Start()) GTEST_SKIP() << "no X display";
    const Work small = Measure(game, *level, 250), large = Measure(game, *level, 2000);
    RecordProperty("editor", std::to_string(small.editor) + " -> " + std::to_string(large.editor));
    RecordProperty("play", std::to_string(small.play) + " -> " + std::to_string(large.play));
    ASSERT_FALSE(game.Instances("obj_player").empty()) << "play began";
    EXPECT_LE(large.editor, 10 * small.editor) << small.editor << " -> " << large.editor << " in the editor";
    EXPECT_LE(large.play, 10 * small.play) << small.play << " -> " << large.play << " in play";
}

INSTANTIATE_TEST_SUITE_P(Levels, DevicesAtScale,
                         ::testing::Values("hand", "hand+carried", "hand chain", "base on rails", "whip",
                                           "saw on rails", "laser+ice", "laser+source", "laser+portals"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name;
                             for (const char* c = info.param; *c; ++c)
                                 name += (*c == ' ' || *c == '+') ? '_' : *c;
                             return name;
                         });

namespace {
// FNV-1a over the text of values, one group of pieces at a time.
struct StateHash {
    uint64_t h = 1469598103934665603ull;
    void Add(double v) {
        char text[32];
        std::snprintf(text, sizeof text, "%.17g;", v);
        for (const char* c = text; *c; ++c)
            h = (h ^ uint8_t(*c)) * 1099511628211ull;
    }
};
// The variables of every instance of an object, in the room's order, as one hash.
std::string Group(const Game& game, const char* label, const char* object,
                  const std::vector<const char*>& names) {
    StateHash hash;
    for (int32_t id : game.Instances(object)) {
        hash.Add(id);
        for (const char* name : names)
            hash.Add(game.Var(id, name).real);
    }
    char text[64];
    std::snprintf(text, sizeof text, "%s=%016" PRIx64 " ", label, hash.h);
    return text;
}
// What the devices show after a step: hands, whips, saw blades, bases and lasers (with their
// beams' ends and what the beams last found), the power sources and ice, and the player.
std::string DeviceState(const Game& game) {
    std::string line =
        Group(game, "hands", "obj_mechanics",
              {"x", "y", "x1", "y1", "x2", "y2", "dir", "parent", "prnt", "lzr", "whp"}) +
        Group(game, "whips", "obj_whip", {"x", "y", "direction", "parent"}) +
        Group(game, "saws", "obj_sawblade", {"x", "y", "direction", "parent", "mSpeed", "rail"}) +
        Group(game, "bases", "obj_mechanic_base", {"x", "y", "direction", "rail", "prnt", "lzr", "whp"}) +
        Group(game, "lasers", "obj_lazer",
              {"x", "y", "dir", "parent", "xx", "yy", "prev", "collison", "orange", "blue", "laz", "ice"}) +
        Group(game, "sources", "obj_lazer_box", {"powered", "holdPower"}) +
        Group(game, "ice", "obj_ice", {"milSec", "tight"});
    char text[64];
    const auto players = game.Instances("obj_player");
    if (players.empty()) return line + "player=-";
    std::snprintf(text, sizeof text, "player=%g,%g", game.Var(players[0], "x").real,
                  game.Var(players[0], "y").real);
    return line + text;
}
} // namespace

// A level of hands carrying hands, whips, saw blades and lasers (two hands reaching one hand,
// two hands on one cell, a hand reaching its own cell, a chain of hands ending in a laser),
// bases on rails carrying what stands on their cells, and turning and standing lasers crossing
// ice and power sources joined by wires, played with a portal pair and a player that the beams
// kill now and then: every step's state of every device, from the editor through two plays, is
// the one kept in levels/devices_at_scale.path (rewritten with WARPLINE_UPDATE_REFERENCES=1).
// In the editor a hand is deleted and another moved, so the claims change on the way.
TEST(DevicesAtScale, EveryStepIsTheKeptOne) {
    Game game;
    const std::vector<StoredPiece> level = [] {
        std::vector<StoredPiece> l = DeviceLevel_Floor();
        const std::vector<StoredPiece> pieces = {
            {"obj_mechanics", 224, 2240, {{"l", 32}, {"d", 0}}},  // reaches the next hand
            {"obj_mechanics", 256, 2240, {{"l", 32}, {"d", 90}}}, // carries the whip above it
            {"obj_whip", 256, 2208, {{"s", 3}, {"l", 4}}},
            {"obj_mechanics", 288, 2240, {{"l", 32}, {"d", 180}}}, // reaches the same hand, later
            {"obj_mechanics", 352, 2176, {{"l", 32}, {"d", 270}, {"s", 2}}},
            {"obj_lazer", 352, 2208, {{"s", 2}, {"d", 0}}},
            {"obj_mechanics", 416, 2176, {{"l", 64}, {"d", 0}, {"s", -1}}},
            {"obj_sawblade", 480, 2176, {{"s", 3}}},
            {"obj_mechanics", 544, 2176, {{"l", 10}, {"d", 0}}}, // its end is its own cell
            {"obj_mechanics", 576, 2112, {{"l", 32}, {"d", 0}}}, // reaches two hands on one cell
            {"obj_mechanics", 608, 2112, {{"l", 32}, {"d", 90}}},
            {"obj_mechanics", 608, 2112, {{"l", 64}, {"d", 0}}},
            // A chain of four hands, the last carrying a laser.
            {"obj_mechanics", 64, 2048, {{"l", 32}, {"d", 0}}},
            {"obj_mechanics", 96, 2048, {{"l", 32}, {"d", 0}, {"s", 2}}},
            {"obj_mechanics", 128, 2048, {{"l", 32}, {"d", 0}, {"s", -1}}},
            {"obj_mechanics", 160, 2048, {{"l", 32}, {"d", 0}}},
            {"obj_lazer", 192, 2048, {{"s", -1}, {"d", 45}}},
            // A loop of rails with a base carrying a laser, a whip, a saw blade (claimed, not
            // carried) and a hand, whose arm carries another whip.
            {"obj_blade_rails", 704, 2240},
            {"obj_blade_rails", 736, 2240},
            {"obj_blade_rails", 704, 2272},
            {"obj_blade_rails", 736, 2272},
            {"obj_mechanic_base", 704, 2240, {{"s", 3}}},
            {"obj_lazer", 704, 2240, {{"s", 1}, {"d", 90}}},
            {"obj_whip", 704, 2240},
            {"obj_sawblade", 704, 2240},
            {"obj_mechanics", 704, 2240, {{"l", 32}, {"d", 0}}},
            {"obj_whip", 736, 2240, {{"l", 2}}},
            // A straight of rails with a base riding backwards, a hand on it.
            {"obj_blade_rails", 800, 2304},
            {"obj_blade_rails", 832, 2304},
            {"obj_blade_rails", 864, 2304},
            {"obj_blade_rails", 896, 2304},
            {"obj_mechanic_base", 832, 2304, {{"s", -2}}},
            {"obj_mechanics", 832, 2304, {{"l", 64}, {"d", 270}}},
            // Lasers, ice and power sources: one laser turning among them, one shining down on
            // one of two sources joined by wires, one shining left over them into ice that
            // melts away.
            {"obj_lazer", 960, 2112, {{"s", 1}, {"d", 0}}},
            {"obj_ice", 1056, 2112, {{"t", 2}}},
            {"obj_ice", 960, 2016, {{"t", 1}}},
            {"obj_solid", 1024, 2208},
            {"obj_solid", 1120, 2208},
            {"obj_lazer_box", 1024, 2176, {{"p", 1}}},
            {"obj_circuits", 1056, 2176},
            {"obj_circuits", 1088, 2176},
            {"obj_lazer_box", 1120, 2176, {{"p", 0}}},
            {"obj_lazer_box", 1184, 2176, {{"p", 1}}},
            {"obj_lazer", 1248, 2176, {{"s", 0}, {"d", 180}}},
            {"obj_lazer", 1024, 2112, {{"s", 0}, {"d", 270}}},
            {"obj_ice", 896, 2176, {{"t", 1}}},
        };
        l.insert(l.end(), pieces.begin(), pieces.end());
        return l;
    }();
    if (!Circuit_Load(game, level)) GTEST_SKIP() << "no X display";

    std::vector<std::string> path;
    auto run = [&](int steps) {
        for (int i = 0; i < steps; ++i) {
            game.Step();
            path.push_back(DeviceState(game));
        }
    };
    const std::vector<int32_t> hands = game.Instances("obj_mechanics");
    run(30);
    // The later of the two hands reaching one hand goes: the earlier one's claim stands.
    Game_Call(B_instance_destroy, game.Instance(hands.at(2)), game.Instance(hands.at(2)));
    run(10);
    // One of the two hands on one cell moves off the cell the hand before them reaches.
    game.SetVar(hands.at(8), "x", 640);
    run(20);
    Level_PlayKey(game);
    path.push_back(DeviceState(game));
    game.Step();
    path.push_back(DeviceState(game));
    game.Create("obj_portal_blue", 16 + 4 * 32, 2400);
    const int32_t orange = game.Create("obj_portal_orange", 800, 2336);
    game.SetVar(orange, "image_angle", 270);
    run(300);
    Level_PlayKey(game);
    path.push_back(DeviceState(game));
    run(20);
    Level_PlayKey(game);
    path.push_back(DeviceState(game));
    run(100);

    Game_ExpectKeptPath(kLevels / "devices_at_scale.path", path);
}
