// Power sources, wire tiles and doors in the running game, on levels loaded from level files:
// the pictures wires and doors choose in the editor, ids that settle in play, the frames at
// which a source's wires light and its doors open and close, door runs as groups, and what the
// editor and a reset do to a network.
#include "Game_Circuits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {
constexpr double kDoorOpen = 33, kDoorClosed = 31;

// Emulates a laser beam on a source during the drawing phase of the frame just run: the
// inverted resting state and a hold of 2.
void Hit(Game& game, int32_t box) {
    game.SetVar(box, "powered", game.Var(box, "isPowered").real == 0 ? 1 : 0);
    game.SetVar(box, "holdPower", 2);
}

std::vector<double> Open(const Game& game) {
    std::vector<double> open;
    for (double sprite : Circuit_Values(game, "obj_door", "sprite_index"))
        open.push_back(sprite == kDoorOpen);
    return open;
}

// A source fixed to the wall on its left, four wires and a door run standing between a ceiling
// and a floor tile; the last wire touches the run's bottom end. Far away, a lone source that is
// on at rest.
const std::vector<StoredPiece> kChain = {
    {"obj_solid", 32, 2240},     {"obj_lazer_box", 64, 2240, {{"p", 0}}},
    {"obj_circuits", 96, 2240},  {"obj_circuits", 128, 2240},
    {"obj_circuits", 160, 2240}, {"obj_circuits", 192, 2240},
    {"obj_solid", 224, 2144},    {"obj_door", 224, 2176},
    {"obj_door", 224, 2208},     {"obj_door", 224, 2240},
    {"obj_solid", 224, 2272},    {"obj_lazer_box", 640, 1920, {{"p", 1}}},
};
} // namespace

// In the editor a wire takes the picture of the circuit pieces beside it, counting only what
// reaches into the near half of the next cell; doors are no circuit pieces.
TEST(Power, WiresJoinTheirPictureToTheirNeighbours) {
    Game game;
    // Clusters of wires, each far from the others; the wire under test first in each.
    if (!Circuit_Load(
            game,
            {
                {"obj_circuits", 512, 1920},                                // alone
                {"obj_circuits", 576, 1920},   {"obj_circuits", 576, 1888}, // above
                {"obj_circuits", 704, 1920},   {"obj_circuits", 736, 1920}, // right
                {"obj_circuits", 832, 1920},   {"obj_circuits", 832, 1888}, // cross
                {"obj_circuits", 832, 1952},   {"obj_circuits", 800, 1920},  {"obj_circuits", 864, 1920},
                {"obj_circuits", 1024, 1920},  {"obj_circuits", 1024, 1888}, // T: up, down, left
                {"obj_circuits", 1024, 1952},  {"obj_circuits", 992, 1920},  {"obj_circuits", 1216, 1920},
                {"obj_lazer_box", 1184, 1920}, // source, far edge
                {"obj_solid", 1152, 1920},     {"obj_circuits", 1344, 1920}, {"obj_door", 1376, 1920}, // door
            }))
        GTEST_SKIP() << "no X display";
    game.Step(2);
    const std::vector<double> frames = Circuit_Values(game, "obj_circuits", "image_index");
    ASSERT_EQ(frames.size(), 16u);
    EXPECT_EQ(frames[0], 0);  // alone: the cross
    EXPECT_EQ(frames[1], 0);  // a single neighbour above: the cross
    EXPECT_EQ(frames[3], 9);  // a single neighbour right: the straight
    EXPECT_EQ(frames[5], 0);  // all four
    EXPECT_EQ(frames[10], 1); // up, down, left
    EXPECT_EQ(frames[13], 9); // the T's left arm: right only
    EXPECT_EQ(frames[14], 0); // the source's strip lies against the far wall of its cell
    EXPECT_EQ(frames[15], 0); // a door is no circuit piece
    const int32_t box = game.Instances("obj_lazer_box").at(0);
    EXPECT_EQ(game.Var(box, "image_index").real, 1); // fixed to the wall on its left
    // Editor: no ids, never powered.
    for (double id : Circuit_Values(game, "obj_circuits", "myCircuits"))
        EXPECT_EQ(id, 0);

    // In play the wire still finds the source at its own offset and they share the larger id.
    game.SetGlobal("play", 1);
    game.Step(3);
    const int32_t wire = game.Instances("obj_circuits").at(14);
    EXPECT_EQ(game.Var(wire, "box4").real, box);
    EXPECT_EQ(game.Var(wire, "myCircuits").real, game.Var(box, "myCircuits").real);
    // The shape is not chosen again in play.
    EXPECT_EQ(Circuit_Values(game, "obj_circuits", "image_index"), frames);
}

// Once the ids have settled, a source's output lights its wires in the same step and opens the
// doors they touch in the next; when it goes off the wires go dark in the same step and the
// doors close one step later. A beam's inversion outlasts the beam by one step.
TEST(Power, ASourceLightsItsWiresAndOpensItsDoorsOneStepLater) {
    Game game;
    if (!Circuit_Load(game, kChain)) GTEST_SKIP() << "no X display";
    game.Step(2);
    const std::vector<int32_t> boxes = game.Instances("obj_lazer_box");
    EXPECT_EQ(game.Var(boxes[0], "image_index").real, 1);
    EXPECT_EQ(Circuit_Values(game, "obj_door", "image_index"), (std::vector<double>{2, 6, 0}));
    EXPECT_EQ(Circuit_Values(game, "obj_circuits", "image_index"), (std::vector<double>{9, 9, 9, 9}));
    // Door runs have their group in the editor already.
    const std::set<double> groups = [&] {
        std::vector<double> ids = Circuit_Values(game, "obj_door", "myCircuits");
        return std::set<double>(ids.begin(), ids.end());
    }();
    EXPECT_EQ(groups.size(), 1u);

    game.SetGlobal("play", 1);
    game.Step(8);
    // One network: every wire carries the largest id, the source's too.
    const double network = game.Var(boxes[0], "myCircuits").real;
    for (double id : Circuit_Values(game, "obj_circuits", "myCircuits"))
        EXPECT_EQ(id, network);
    EXPECT_EQ(Circuit_Values(game, "obj_circuits", "powered"), (std::vector<double>{0, 0, 0, 0}));
    EXPECT_EQ(Open(game), (std::vector<double>{0, 0, 0}));

    // The beam on both sources in three drawing phases in a row, then no more.
    struct Frame {
        double box, lone, wires, doors;
    };
    const Frame expected[] = {{1, 0, 1, 0}, {1, 0, 1, 1}, {1, 0, 1, 1},
                              {0, 1, 0, 1}, {0, 1, 0, 0}, {0, 1, 0, 0}};
    for (int frame = 0; frame < 6; ++frame) {
        if (frame < 3)
            for (int32_t box : boxes)
                Hit(game, box);
        game.Step();
        EXPECT_EQ(game.Var(boxes[0], "powered").real, expected[frame].box) << "frame " << frame;
        EXPECT_EQ(game.Var(boxes[1], "powered").real, expected[frame].lone) << "frame " << frame;
        for (double lit : Circuit_Values(game, "obj_circuits", "powered"))
            EXPECT_EQ(lit, expected[frame].wires) << "frame " << frame;
        for (double open : Open(game))
            EXPECT_EQ(open, expected[frame].doors) << "frame " << frame;
    }
}

// A wire that touches only the middle of a run sees it only while it is closed (an open middle
// piece has no mask), so the run opens and closes in turn; one touching an end piece, whose
// open bar stays, holds it open.
TEST(Power, AWireOnAMiddleDoorOpensTheRunEveryOtherStep) {
    Game game;
    if (!Circuit_Load(game, {
                                {"obj_lazer_box", 64, 2208, {{"p", 1}}},
                                {"obj_solid", 64, 2240},
                                {"obj_circuits", 96, 2208},
                                {"obj_circuits", 128, 2208},
                                {"obj_solid", 160, 2144},
                                {"obj_door", 160, 2176},
                                {"obj_door", 160, 2208},
                                {"obj_door", 160, 2240},
                                {"obj_solid", 160, 2272},
                            }))
        GTEST_SKIP() << "no X display";
    game.Step(2);
    game.SetGlobal("play", 1);
    game.Step(8);
    std::vector<double> open;
    for (int i = 0; i < 6; ++i) {
        game.Step();
        open.push_back(Open(game)[1]);
    }
    EXPECT_TRUE(open == (std::vector<double>{1, 0, 1, 0, 1, 0}) ||
                open == (std::vector<double>{0, 1, 0, 1, 0, 1}));

    // The same run with a lit wire on its bottom end stays open.
    // (Back in the editor the doors close and take their frames again with closed masks.)
    game.SetGlobal("play", 0);
    game.Create("obj_circuits", 128, 2240);
    game.Step(4);
    game.SetGlobal("play", 1);
    game.Step(10);
    for (int i = 0; i < 4; ++i) {
        game.Step();
        EXPECT_EQ(Open(game), (std::vector<double>{1, 1, 1})) << i;
    }
}

// Doors that touch side by side, in a line or in an L, settle on the smallest id of the run;
// runs that meet only corner to corner stay apart. Two networks on one run each open all of it.
TEST(Power, DoorRunsAreGroupsThatAnyOfTheirWiresOpen) {
    Game game;
    if (!Circuit_Load(game, {
                                // A run of three; a network on each end.
                                {"obj_lazer_box", 256, 2240, {{"p", 0}}},
                                {"obj_circuits", 288, 2240},
                                {"obj_door", 320, 2240},
                                {"obj_door", 352, 2240},
                                {"obj_door", 384, 2240},
                                {"obj_circuits", 416, 2240},
                                {"obj_lazer_box", 448, 2240, {{"p", 0}}},
                                // An L, and a door touching it only at a corner.
                                {"obj_door", 640, 2176},
                                {"obj_door", 640, 2208},
                                {"obj_door", 672, 2208},
                                {"obj_door", 704, 2240},
                            }))
        GTEST_SKIP() << "no X display";
    game.Step(6);
    const std::vector<double> ids = Circuit_Values(game, "obj_door", "myCircuits");
    EXPECT_EQ(ids[0], ids[1]);
    EXPECT_EQ(ids[1], ids[2]);
    EXPECT_EQ(ids[3], ids[4]);
    EXPECT_EQ(ids[4], ids[5]);
    EXPECT_NE(ids[5], ids[6]);
    EXPECT_EQ(Circuit_Values(game, "obj_door", "image_index"), (std::vector<double>{1, 7, 3, 2, 0, 3, 0}));

    game.SetGlobal("play", 1);
    game.Step(8);
    const std::vector<int32_t> boxes = game.Instances("obj_lazer_box");
    EXPECT_NE(game.Var(boxes[0], "myCircuits").real, game.Var(boxes[1], "myCircuits").real);
    for (int32_t box : boxes) {
        for (int i = 0; i < 3; ++i) {
            Hit(game, box);
            game.Step();
        }
        EXPECT_EQ(Open(game), (std::vector<double>{1, 1, 1, 0, 0, 0, 0})) << "source " << box;
        game.Step(3);
        EXPECT_EQ(Open(game), (std::vector<double>{0, 0, 0, 0, 0, 0, 0})) << "source " << box;
    }
}

// A real beam: the emitter's beam stopped by a block until the block is taken out of it, then
// through the source (off at rest) down to the floor, until the block is put back. The
// source turns on in the drawing phase of the first frame the beam reaches it, its wires
// light in the next frame's step and the door run opens in the one after; once the block is
// back the source holds for one more frame, then it and its wires go dark together and the
// run closes a frame later.
TEST(Power, ABeamOnASourceOpensADoorThroughItsWires) {
    Game game;
    if (!game.Start()) GTEST_SKIP() << "no X display";
    ASSERT_TRUE(Circuit_LoadKept(game, "beam_door"));
    game.Step(2);
    game.SetGlobal("play", 1);
    game.SetGlobal("reset", 0);
    game.Step(8);
    const int32_t box = game.Instances("obj_lazer_box").at(0), block = game.Instances("obj_solid").at(0);
    const int32_t laser = game.Instances("obj_lazer").at(0);
    ASSERT_EQ(game.Var(block, "y").real, 1600);
    EXPECT_EQ(game.Var(laser, "yy").real, 1600) << "the beam ends on the block";
    for (double id : Circuit_Values(game, "obj_circuits", "myCircuits"))
        EXPECT_EQ(id, game.Var(box, "myCircuits").real);

    struct Frame {
        double box, wires, doors;
    };
    auto expect = [&](const Frame& f, const char* when) {
        EXPECT_EQ(game.Var(box, "powered").real, f.box) << when;
        for (double lit : Circuit_Values(game, "obj_circuits", "powered"))
            EXPECT_EQ(lit, f.wires) << when;
        for (double open : Open(game))
            EXPECT_EQ(open, f.doors) << when;
    };
    expect({0, 0, 0}, "blocked");

    game.SetVar(block, "x", 1600);
    const Frame on[] = {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 1, 1}};
    for (int frame = 0; frame < 4; ++frame) {
        game.Step();
        expect(on[frame], ("beam frame " + std::to_string(frame)).c_str());
    }
    EXPECT_EQ(game.Var(laser, "yy").real, 1728) << "the beam ends on the floor below the source";

    game.SetVar(block, "x", 320);
    const Frame off[] = {{1, 1, 1}, {0, 0, 1}, {0, 0, 0}, {0, 0, 0}};
    for (int frame = 0; frame < 4; ++frame) {
        game.Step();
        expect(off[frame], ("blocked frame " + std::to_string(frame)).c_str());
    }
}

// The editor keeps every network dark and every door shut; each start of play draws new ids
// (where no source has raised a wire first); a reset darkens the wires, which then drive no
// door, until the first refresh after it.
TEST(Power, TheEditorAndAResetKeepNetworksDark) {
    Game game;
    std::vector<StoredPiece> level = kChain;
    level[1].values = {{"p", 1}};
    level.push_back({"obj_circuits", 1024, 1920});
    if (!Circuit_Load(game, level)) GTEST_SKIP() << "no X display";
    game.Step(10);
    EXPECT_EQ(Circuit_Values(game, "obj_circuits", "powered"), (std::vector<double>{0, 0, 0, 0, 0}));
    EXPECT_EQ(Open(game), (std::vector<double>{0, 0, 0}));

    game.SetGlobal("play", 1);
    game.Step(10);
    EXPECT_EQ(Circuit_Values(game, "obj_circuits", "powered"), (std::vector<double>{1, 1, 1, 1, 0}));
    EXPECT_EQ(Open(game), (std::vector<double>{1, 1, 1}));
    const double firstPlay = game.Var(game.Instances("obj_circuits").at(4), "myCircuits").real;

    game.SetGlobal("reset", 1);
    game.Step();
    EXPECT_EQ(Circuit_Values(game, "obj_circuits", "powered"), (std::vector<double>{0, 0, 0, 0, 0}));
    game.Step(2);
    EXPECT_EQ(Open(game), (std::vector<double>{0, 0, 0}));
    game.SetGlobal("reset", 0);
    game.Step();
    EXPECT_EQ(Circuit_Values(game, "obj_circuits", "powered"), (std::vector<double>{1, 1, 1, 1, 0}));
    game.Step();
    EXPECT_EQ(Open(game), (std::vector<double>{1, 1, 1}));

    game.SetGlobal("play", 0);
    game.Step(3);
    EXPECT_EQ(Open(game), (std::vector<double>{0, 0, 0}));
    game.SetGlobal("play", 1);
    game.Step(10);
    const double secondPlay = game.Var(game.Instances("obj_circuits").at(4), "myCircuits").real;

    EXPECT_NE(secondPlay, firstPlay);
    EXPECT_EQ(Open(game), (std::vector<double>{1, 1, 1}));
}
