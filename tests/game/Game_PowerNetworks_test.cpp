// The power network at scale: the refreshes that reach a whole network and the kept scans give,
// step by step, what the walks over every wire and door and the scans asked anew give, on a
// level of every piece of the family with presses, beams, a reset, pieces removed, added,
// deactivated and a return to the editor; and a level's work per step grows with its pieces,
// not with their square.
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Instance_Grid.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Game_Levels.h"
#include "Game_Objects.h"
#include "devices/Circuit_Networks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {
StoredPiece At(const char* object, int column, int row, std::vector<std::pair<const char*, double>> values = {}) {
    return {object, 32 * column, 32 * row, std::move(values)};
}

// Every kind of the family, each region far enough from the others that they do not touch.
std::vector<StoredPiece> MixedLevel() {
    std::vector<StoredPiece> level = {
        // A source that is off at rest, a chain of wires to the middle of a door run.
        At("obj_solid", 1, 10), At("obj_lazer_box", 2, 10, {{"p", 0}}), At("obj_solid", 9, 8),
        At("obj_door", 9, 9), At("obj_door", 9, 10), At("obj_door", 9, 11), At("obj_solid", 9, 12),
        // A block lit by three sources, every wire of its bottom row on one door run.
        At("obj_solid", 2, 19), At("obj_solid", 7, 19),
        // A timed button, its wires and a single door between walls.
        At("obj_solid", 2, 25), At("obj_button", 2, 24, {{"t", 1}, {"p", 0}}), At("obj_solid", 6, 23),
        At("obj_door", 6, 24), At("obj_solid", 6, 25),
        // A switch and its wires.
        At("obj_switch", 2, 30, {{"p", 0}}),
        // A source, two connectors passing one input each in turn, a door at the far end.
        At("obj_lazer_box", 2, 36, {{"p", 1}}), At("obj_connector", 5, 36, {{"c", 1}}),
        At("obj_connector", 8, 36, {{"c", 1}}), At("obj_door", 11, 36),
        // A connector asking for two inputs, from its left and from above.
        At("obj_lazer_box", 2, 42, {{"p", 1}}), At("obj_lazer_box", 5, 39, {{"p", 1}}),
        At("obj_connector", 5, 42, {{"c", 2}}),
        // One network with a source, a button and a switch on it.
        At("obj_lazer_box", 14, 10, {{"p", 1}}), At("obj_button", 19, 10, {{"p", 1}}),
        At("obj_switch", 16, 11, {{"p", 1}}),
    };
    auto wires = [&](int from, int to, int row) {
        for (int column = from; column <= to; ++column)
            level.push_back(At("obj_circuits", column, row));
    };
    wires(3, 8, 10);
    for (int row = 16; row <= 18; ++row) {
        level.push_back(At("obj_lazer_box", 2, row, {{"p", 1}}));
        wires(3, 6, row);
    }
    for (int column = 3; column <= 6; ++column)
        level.push_back(At("obj_door", column, 19));
    wires(3, 5, 24);
    wires(3, 5, 30);
    wires(3, 4, 36);
    wires(6, 7, 36);
    wires(9, 10, 36);
    wires(3, 4, 42);
    level.push_back(At("obj_circuits", 5, 40));
    level.push_back(At("obj_circuits", 5, 41));
    wires(6, 7, 42);
    wires(15, 18, 10);
    return level;
}

GameBuiltin g_seed{"random_set_seed"};

// What the network shows after each step: every piece's power, hold and id, the doors'
// pictures and the connectors' records, in the room's order.
std::vector<double> State(const Game& game) {
    std::vector<double> state;
    auto add = [&](const char* object, std::initializer_list<const char*> names) {
        for (const char* name : names)
            for (double v : Circuit_Values(game, object, name))
                state.push_back(v);
    };
    for (const char* object : {"obj_lazer_box", "obj_circuits", "obj_button", "obj_switch"})
        add(object, {"powered", "holdPower", "myCircuits"});
    add("obj_door", {"powered", "holdPower", "myCircuits", "sprite_index", "image_index"});
    add("obj_connector", {"powered", "connections", "array1", "array2", "array3"});
    return state;
}

// Plays the mixed level for 300 steps from the same seed, with the same presses, beams and
// changes, and gives the state after each step.
std::vector<std::vector<double>> Play(Game& game) {
    // From an empty level, so that both plays clear the same room before the seed.
    Circuit_LoadBytes(game, Circuit_LevelFile({}));
    Game_Call(g_seed, nullptr, nullptr, {86});
    Circuit_LoadBytes(game, Circuit_LevelFile(MixedLevel()));
    const int32_t player = game.Create("obj_player", -3000, -3000);
    game.Step(2);
    game.SetGlobal("play", 1);
    const int32_t beamed = game.Instances("obj_lazer_box").at(0);
    const int32_t controller = game.Instances("obj_controller").at(0);
    auto call = [&](GameBuiltin& f, std::initializer_list<GameArg> args) {
        Game_Call(f, game.Instance(controller), game.Instance(controller), args);
    };
    int32_t removed = -1;
    std::vector<std::vector<double>> states;
    for (int step = 0; step < 300; ++step) {
        float px = -3000, py = -3000;
        if (step >= 20 && step < 80) {
            game.SetVar(beamed, "powered", 1);
            game.SetVar(beamed, "holdPower", 2);
        }
        if (step == 40 || step == 190) px = 80, py = 24 * 32 + 16; // on the button
        if (step == 60 || step == 90) {                           // on the first switch, using it
            px = 80, py = 30 * 32 + 16;
            game.KeyDown('E');
        }
        if (step == 100) game.SetGlobal("reset", 1);
        if (step == 103) game.SetGlobal("reset", 0);
        if (step == 130) { // a wire out of the lit block
            removed = game.Instances("obj_circuits").at(8);
            CInstance* wire = game.Instance(removed);
            Game_Call(B_instance_destroy, wire, wire);
        }
        if (step == 150) game.Create("obj_circuits", 5 * 32, 16 * 32); // and one in its place
        if (step == 170) call(B_instance_deactivate_object, {OBJ_door});
        if (step == 175) call(B_instance_activate_object, {OBJ_door});
        if (step == 220) game.SetGlobal("play", 0);
        if (step == 225) game.SetGlobal("play", 1);
        game.SetVar(player, "x", px);
        game.SetVar(player, "y", py);
        game.Step();
        game.KeyUp('E');
        states.push_back(State(game));
    }
    EXPECT_GE(removed, 0);
    return states;
}

// How many instances the room's walks and the network's refreshes look at in 20 steps of play
// of a level, after 60.
uint64_t VisitsOfPlay(Game& game, const std::vector<StoredPiece>& level) {
    Circuit_LoadBytes(game, Circuit_LevelFile(level));
    EXPECT_GE(Level_Loaded(game, level), level.size()) << "the level loaded";
    InstanceGrid_Drop(); // the collision grid over the level's pieces, wherever they stand
    game.Step(2);
    game.SetGlobal("play", 1);
    game.Step(60);
    const uint64_t before = Instance_Visits + Circuit_MembersVisited;
    game.Step(20);
    return Instance_Visits + Circuit_MembersVisited - before;
}
} // namespace

// The walks of every wire and door and the scans asked in every step against the index and the
// kept scans: the same state after every one of 300 steps.
TEST(PowerNetworks, RefreshesAndScansMatchTheWalksStepByStep) {
    Game game;
    if (!game.Start()) GTEST_SKIP() << "no X display";
    Circuit_LiteralWalks = true;
    const std::vector<std::vector<double>> walked = Play(game);
    Circuit_LiteralWalks = false;
    const std::vector<std::vector<double>> indexed = Play(game);
    ASSERT_EQ(walked.size(), indexed.size());
    for (size_t step = 0; step < walked.size(); ++step)
        ASSERT_EQ(walked[step], indexed[step]) << "step " << step;
}

// Each mix of the family costs about the same per piece at 250 and at 2,000: the instances the
// walks look at grow about eightfold, not sixtyfold.
TEST(PowerNetworks, WorkPerStepGrowsWithThePieces) {
    Game game;
    if (!game.Start()) GTEST_SKIP() << "no X display";
    struct Mix {
        const char* name;
        CircuitPattern pattern; // null: a chain
    };
    const Mix mixes[] = {
        {"sources and wires", [](int c, int) { return c % 2 ? "obj_circuits" : "obj_lazer_box"; }},
        {"buttons and wires", [](int c, int) { return c % 2 ? "obj_circuits" : "obj_button"; }},
        {"switches and wires", [](int c, int) { return c % 2 ? "obj_circuits" : "obj_switch"; }},
        {"sources and doors", [](int c, int) { return c % 2 ? "obj_door" : "obj_lazer_box"; }},
        {"wires lit between door runs",
         [](int c, int r) { return c % 2 ? "obj_door" : r == 0 ? "obj_lazer_box" : "obj_circuits"; }},
        {"connectors between wires",
         [](int c, int r) { return c % 2 ? "obj_connector" : c == 0 && r == 0 ? "obj_lazer_box" : "obj_circuits"; }},
        {"a chain", nullptr},
    };
    for (const Mix& mix : mixes) {
        auto level = [&](int n) { return mix.pattern ? Circuit_Square(n, mix.pattern) : Circuit_Chain(n); };
        const uint64_t small = VisitsOfPlay(game, level(250)), large = VisitsOfPlay(game, level(2000));
        EXPECT_LE(large, 10 * small) << mix.name << ": " << small << " then " << large;
    }
}

// A wire lit or dark and a source on or off stand to the collision queries as they stood, which
// the kept scans rely on when such a piece changes its picture: the two pictures of each pair
// have the same size, origin, box and masks.
TEST(PowerNetworks, LitAndDarkPicturesCollideAlike) {
    Game game;
    if (!game.Start()) GTEST_SKIP() << "no X display";
    for (auto [a, b] : {std::pair{"spr_circuits_off", "spr_circuits_on"}, std::pair{"spr_lazer_box", "spr_lazer_box_on"}}) {
        const CSprite *one = Sprite_Data(Sprite_Find(a)), *two = Sprite_Data(Sprite_Find(b));
        ASSERT_TRUE(one && two) << a;
        EXPECT_EQ(std::vector<int32_t>({one->numFrames, one->width, one->height, one->xorigin, one->yorigin,
                                        one->bboxMode, one->bboxLeft, one->bboxTop, one->bboxRight,
                                        one->bboxBottom, one->precise, one->numMasks}),
                  std::vector<int32_t>({two->numFrames, two->width, two->height, two->xorigin, two->yorigin,
                                        two->bboxMode, two->bboxLeft, two->bboxTop, two->bboxRight,
                                        two->bboxBottom, two->precise, two->numMasks}))
            << a;
        ASSERT_EQ(one->masks == nullptr, two->masks == nullptr) << a;
        if (one->masks) {
            EXPECT_EQ(std::memcmp(one->masks, two->masks, size_t(one->width) * one->height * one->numMasks), 0) << a;
        }
    }
}

// The id writes are counted for every object, whatever its index (the instance matters only to
// the wires' and doors' indexes).
TEST(PowerNetworks, IdWritesAreCountedForEveryObject) {
    for (int32_t object : {int32_t(OBJ_lazer_box), 127, 128, 1000}) {
        const uint64_t before = Circuit_IdWrites(object), other = Circuit_IdWrites(OBJ_button);
        Circuit_IdWritten(nullptr, object);
        EXPECT_EQ(Circuit_IdWrites(object), before + 1) << object;
        EXPECT_EQ(Circuit_IdWrites(OBJ_button), other) << object;
    }
}
