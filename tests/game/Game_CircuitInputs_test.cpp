// Buttons, switches and connectors in the running game, on levels loaded from level files: a
// button's timed press, a switch's use key and prompt, and a connector's gate against its
// count of lit inputs, with what the editor and a reset do to each. The player is a bare
// instance of its object placed by the test in every step.
#include "Game_Circuits.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
constexpr float kAway = -3000; // above the room: the player neither lands nor falls out of it there

// Places the player (its mask is what buttons and switches test) for the next step.
void Place(Game& game, int32_t player, float x, float y) {
    game.SetVar(player, "x", x);
    game.SetVar(player, "y", y);
}
// Steps once with the player kept at (x, y).
void StepAt(Game& game, int32_t player, float x, float y) {
    Place(game, player, x, y);
    game.Step();
}
bool AllLit(const Game& game, double lit) {
    for (double p : Circuit_Values(game, "obj_circuits", "powered"))
        if (p != lit) return false;
    return true;
}
} // namespace

// A touch turns a button's output on for 60 steps a second, the press step included; its wires
// light a step later and go dark two steps after the output ends. A player who stays presses
// it again the step after the timer ends, so the network drops for one step.
TEST(CircuitInputs, AButtonHeldAndReleased) {
    Game game;
    if (!Circuit_Load(game, {
                                {"obj_solid", 64, 2272},
                                {"obj_button", 64, 2240, {{"t", 2}, {"p", 0}}},
                                {"obj_circuits", 96, 2240},
                                {"obj_circuits", 128, 2240},
                            }))
        GTEST_SKIP() << "no X display";
    const int32_t player = game.Create("obj_player", kAway, kAway);
    const int32_t button = game.Instances("obj_button").at(0);
    game.Step(2);
    EXPECT_EQ(game.Var(button, "image_index").real, 0); // on the floor
    EXPECT_EQ(game.Var(button, "seconds").real, 2);
    game.SetGlobal("play", 1);
    for (int i = 0; i < 8; ++i)
        StepAt(game, player, kAway, kAway);
    EXPECT_EQ(game.Var(button, "powered").real, 0);
    EXPECT_TRUE(AllLit(game, 0));

    // Touched for one step, then left alone.
    StepAt(game, player, 80, 2256);
    EXPECT_EQ(game.Var(button, "powered").real, 1);
    EXPECT_TRUE(AllLit(game, 0));
    StepAt(game, player, kAway, kAway);
    EXPECT_TRUE(AllLit(game, 1));
    for (int step = 2; step <= 58; ++step)
        StepAt(game, player, kAway, kAway);
    EXPECT_EQ(game.Var(button, "seconds").real, 2); // shown for the first 59 steps
    EXPECT_EQ(game.Var(button, "powered").real, 1);
    StepAt(game, player, kAway, kAway); // s + 59
    EXPECT_EQ(game.Var(button, "seconds").real, 1);
    for (int step = 60; step <= 118; ++step)
        StepAt(game, player, kAway, kAway);
    EXPECT_EQ(game.Var(button, "powered").real, 1);
    StepAt(game, player, kAway, kAway); // s + 119 = s + 60 * 2 - 1: the timer ends
    EXPECT_EQ(game.Var(button, "powered").real, 0);
    EXPECT_EQ(game.Var(button, "seconds").real, 2);
    EXPECT_TRUE(AllLit(game, 1));
    StepAt(game, player, kAway, kAway);
    EXPECT_TRUE(AllLit(game, 0));

    // Held: the press repeats the step after the timer ends.
    StepAt(game, player, 80, 2256);
    ASSERT_EQ(game.Var(button, "powered").real, 1);
    std::vector<double> output, wires;
    for (int step = 1; step <= 122; ++step) {
        StepAt(game, player, 80, 2256);
        if (step >= 118) {
            output.push_back(game.Var(button, "powered").real);
            wires.push_back(AllLit(game, 1));
        }
    }
    EXPECT_EQ(output, (std::vector<double>{1, 0, 1, 1, 1}));
    EXPECT_EQ(wires, (std::vector<double>{1, 1, 0, 1, 1}));

    // A reset puts it back to rest whatever its timer did.
    game.SetGlobal("reset", 1);
    StepAt(game, player, kAway, kAway);
    EXPECT_EQ(game.Var(button, "powered").real, 0);
    EXPECT_EQ(game.Var(button, "seconds").real, 2);
    EXPECT_EQ(game.Var(button, "ticks").real, 60);
}

// A button between two runs of wires joins them into one network through itself: both runs
// and the button settle on one id, a touch lights both runs a step later, and both go dark
// together when the timer ends.
TEST(CircuitInputs, AButtonBetweenTwoWireRuns) {
    Game game;
    if (!Circuit_Load(game, {
                                {"obj_circuits", 32, 2240},
                                {"obj_circuits", 64, 2240},
                                {"obj_circuits", 96, 2240},
                                {"obj_solid", 128, 2272},
                                {"obj_button", 128, 2240, {{"t", 1}, {"p", 0}}},
                                {"obj_circuits", 160, 2240},
                                {"obj_circuits", 192, 2240},
                                {"obj_circuits", 224, 2240},
                            }))
        GTEST_SKIP() << "no X display";
    const int32_t player = game.Create("obj_player", kAway, kAway);
    const int32_t button = game.Instances("obj_button").at(0);
    game.Step(2);
    game.SetGlobal("play", 1);
    for (int i = 0; i < 10; ++i)
        StepAt(game, player, kAway, kAway);
    const double network = game.Var(button, "myCircuits").real;
    for (double id : Circuit_Values(game, "obj_circuits", "myCircuits"))
        EXPECT_EQ(id, network);
    EXPECT_TRUE(AllLit(game, 0));

    StepAt(game, player, 144, 2256);
    EXPECT_EQ(game.Var(button, "powered").real, 1);
    EXPECT_TRUE(AllLit(game, 0));
    StepAt(game, player, kAway, kAway);
    EXPECT_TRUE(AllLit(game, 1));
    for (int step = 2; step <= 59; ++step)
        StepAt(game, player, kAway, kAway);
    EXPECT_EQ(game.Var(button, "powered").real, 0); // s + 59: the timer ends
    EXPECT_TRUE(AllLit(game, 1));
    StepAt(game, player, kAway, kAway);
    EXPECT_TRUE(AllLit(game, 0));
}

// Start values that flip the other way or never: a button on at rest is turned off by a touch;
// one with 0 seconds never changes; one with a start value other than 0 and 1 is never pressed
// and never powers its wires.
TEST(CircuitInputs, ButtonStartValues) {
    Game game;
    if (!Circuit_Load(game, {
                                {"obj_button", 64, 2240, {{"t", 1}, {"p", 1}}},
                                {"obj_button", 320, 2240, {{"t", 0}, {"p", 0}}},
                                {"obj_button", 576, 2240, {{"t", 1}, {"p", 0.5}}},
                            }))
        GTEST_SKIP() << "no X display";
    const int32_t player = game.Create("obj_player", kAway, kAway);
    const std::vector<int32_t> buttons = game.Instances("obj_button");
    game.Step();
    EXPECT_EQ(game.Var(buttons[0], "image_index").real, 4); // nothing solid beside it
    game.SetGlobal("play", 1);
    game.Step();
    EXPECT_EQ(Circuit_Values(game, "obj_button", "powered"), (std::vector<double>{1, 0, 0.5}));
    for (int k = 0; k < 3; ++k) {
        StepAt(game, player, 80 + 256 * k, 2256);
        StepAt(game, player, kAway, kAway);
    }
    EXPECT_EQ(Circuit_Values(game, "obj_button", "powered"), (std::vector<double>{0, 0, 0.5}));
    for (int step = 0; step < 60; ++step)
        StepAt(game, player, kAway, kAway);
    EXPECT_EQ(Circuit_Values(game, "obj_button", "powered"), (std::vector<double>{1, 0, 0.5}));
}

// The use key flips a switch the player overlaps, once per press; its wires follow a step
// later. The prompt fades in while the player overlaps the switch; a reset restores the start.
TEST(CircuitInputs, ASwitchFlippedTwice) {
    Game game;
    if (!Circuit_Load(game, {
                                {"obj_switch", 64, 2240, {{"p", 0}}},
                                {"obj_circuits", 96, 2240},
                                {"obj_circuits", 128, 2240},
                            }))
        GTEST_SKIP() << "no X display";
    const int32_t player = game.Create("obj_player", kAway, kAway);
    const int32_t sw = game.Instances("obj_switch").at(0);
    const int use = int(game.Global("use1").real);
    game.SetGlobal("play", 1);
    for (int i = 0; i < 8; ++i)
        StepAt(game, player, kAway, kAway);

    // The key away from the switch does nothing.
    game.KeyDown(use);
    StepAt(game, player, kAway, kAway);
    game.KeyUp(use);
    StepAt(game, player, 80, 2256);
    EXPECT_EQ(game.Var(sw, "powered").real, 0);
    EXPECT_NEAR(game.Var(sw, "alpha").real, 0.1, 1e-9);

    game.KeyDown(use);
    StepAt(game, player, 80, 2256);
    EXPECT_EQ(game.Var(sw, "powered").real, 1);
    EXPECT_EQ(game.Var(sw, "image_index").real, 1);
    EXPECT_TRUE(AllLit(game, 0));
    for (int i = 0; i < 3; ++i)
        StepAt(game, player, 80, 2256); // still held
    EXPECT_EQ(game.Var(sw, "powered").real, 1);
    EXPECT_TRUE(AllLit(game, 1));
    game.KeyUp(use);
    StepAt(game, player, 80, 2256);
    game.KeyDown(use);
    StepAt(game, player, 80, 2256);
    EXPECT_EQ(game.Var(sw, "powered").real, 0);
    EXPECT_EQ(game.Var(sw, "image_index").real, 0);
    game.KeyUp(use);
    StepAt(game, player, 80, 2256);
    StepAt(game, player, 80, 2256);
    EXPECT_TRUE(AllLit(game, 0));
    for (int i = 0; i < 10; ++i)
        StepAt(game, player, 80, 2256);
    EXPECT_EQ(game.Var(sw, "alpha").real, 1);

    // On again, then a reset: back to its start state.
    game.KeyDown(use);
    StepAt(game, player, 80, 2256);
    game.KeyUp(use);
    ASSERT_EQ(game.Var(sw, "powered").real, 1);
    game.SetGlobal("reset", 1);
    StepAt(game, player, kAway, kAway);
    EXPECT_EQ(game.Var(sw, "powered").real, 0);
    EXPECT_EQ(game.Var(sw, "image_index").real, 0);
}

// Connectors against their count of lit input sides: each station has a wire on every side,
// each wire its own switch; the inputs are lit in the order below, above, left, and the right
// side is an output that lights only through the open gate. The records survive a reset and
// not the editor.
TEST(CircuitInputs, AConnectorOpensWhenItsLitInputsReachItsCount) {
    struct Station {
        double maxConnections;
        int lit;
        bool open;
    };
    const Station stations[] = {{1, 1, true}, {2, 1, false}, {2, 2, true}, {3, 2, false}, {3, 3, true}};
    std::vector<StoredPiece> level;
    for (int k = 0; k < 5; ++k) {
        const int cx = 160 + 256 * k, cy = 2240;
        const Station& s = stations[k];
        level.push_back({"obj_connector", cx, cy, {{"c", s.maxConnections}}});
        struct Arm {
            int wx, wy, sx, sy;
        };
        const Arm arms[4] = {{cx, cy + 32, cx, cy + 64},
                             {cx, cy - 32, cx, cy - 64},
                             {cx - 32, cy, cx - 64, cy},
                             {cx + 32, cy, cx + 64, cy}};
        for (int a = 0; a < 4; ++a) {
            level.push_back({"obj_circuits", arms[a].wx, arms[a].wy});
            level.push_back({"obj_switch", arms[a].sx, arms[a].sy, {{"p", a < s.lit ? 1 : 0}}});
        }
    }
    Game game;
    if (!Circuit_Load(game, level)) GTEST_SKIP() << "no X display";
    game.Step(2);
    game.SetGlobal("play", 1);
    game.Step(12);

    const std::vector<int32_t> connectors = game.Instances("obj_connector");
    const std::vector<int32_t> wires = game.Instances("obj_circuits");
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(game.Var(connectors[k], "powered").real, stations[k].open) << "station " << k;
        EXPECT_EQ(game.Var(connectors[k], "image_index").real, stations[k].open) << "station " << k;
        EXPECT_EQ(game.Var(connectors[k], "connections").real, stations[k].lit) << "station " << k;
        EXPECT_EQ(game.Var(wires[4 * k + 3], "powered").real, stations[k].open) << "station " << k;
        // The sides keep networks of their own.
        EXPECT_NE(game.Var(wires[4 * k], "myCircuits").real, game.Var(wires[4 * k + 3], "myCircuits").real);
    }
    // Station 2 recorded its two lit inputs in side order.
    const int32_t two = connectors[2];
    EXPECT_EQ(game.Var(two, "array1").real, game.Var(wires[8], "myCircuits").real);
    EXPECT_EQ(game.Var(two, "array2").real, game.Var(wires[9], "myCircuits").real);
    EXPECT_EQ(game.Var(two, "array3").real, 0);

    game.SetGlobal("reset", 1);
    game.Step(3);
    game.SetGlobal("reset", 0);
    EXPECT_EQ(game.Var(two, "array1").real, game.Var(wires[8], "myCircuits").real);
    game.Step(4);
    EXPECT_EQ(game.Var(two, "powered").real, 1);

    game.SetGlobal("play", 0);
    game.Step();
    for (const char* record : {"array1", "array2", "array3"})
        EXPECT_EQ(game.Var(two, record).real, 0) << record;
    EXPECT_EQ(game.Var(two, "powered").real, 0);
}
