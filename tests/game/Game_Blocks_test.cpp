// Ice under beams, the wearing blocks, and the colour blocks with their levers, in the running
// game on levels loaded from level files: how fast each wears and falls apart, what editing and
// a reset bring back, and which blocks a pull swaps. The player is a bare instance of its object
// placed by the test in every step; beams are stood in for by lowering the ice's contact count
// as a beam's hit test does while it is drawn.
#include "Game_Pieces.h"
#include "Game_Objects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {
constexpr float kAway = kPiecesAway;
using Level = PiecesLevel;
} // namespace

// Each 30 frames of beam contact take half a unit of tightness; two beams count twice. A file's
// tightness of 0 loads as the least the editor offers, 0.5, so the block never divides by it.
TEST(Ice, MeltsAfterItsFramesOfContact) {
    const struct {
        double tight;
        int beams;
        int melted; // the frame of contact after which the block is gone
    } table[] = {{2, 1, 120}, {2, 2, 60}, {0.5, 1, 30}, {3, 1, 180}, {0, 1, 30}};
    std::vector<StoredPiece> pieces;
    for (size_t i = 0; i < std::size(table); ++i)
        pieces.push_back({"obj_ice", int(64 + 64 * i), 2240, {{"t", table[i].tight}}});
    Level game;
    if (!game.Load(pieces)) GTEST_SKIP() << "no X display";
    std::vector<int32_t> ice;
    for (size_t i = 0; i < std::size(table); ++i) ice.push_back(game.At("obj_ice", float(64 + 64 * i), 2240));
    game.SetGlobal("play", 1);
    std::vector<int> melted(std::size(table), -1);
    for (int frame = 1; frame <= 200; ++frame) {
        for (size_t i = 0; i < std::size(table); ++i)
            if (melted[i] < 0) game.SetVar(ice[i], "milSec", game.V(ice[i], "milSec") - table[i].beams);
        game.StepAway();
        if (frame == 30) {
            EXPECT_DOUBLE_EQ(game.V(ice[0], "image_alpha"), 0.75f);
        }
        for (size_t i = 0; i < std::size(table); ++i)
            if (melted[i] < 0 && game.Instance(ice[i]) == nullptr) melted[i] = frame;
    }
    for (size_t i = 0; i < std::size(table); ++i) EXPECT_EQ(melted[i], table[i].melted) << "row " << i;
    // Each melted block left one placeholder with its placed tightness.
    std::vector<double> kept;
    for (int32_t dummy : game.Instances("obj_ice_dummy")) kept.push_back(game.V(dummy, "tight"));
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<double>{0.5, 0.5, 2, 2, 3}));
}

// Contact need not be continuous; while editing nothing wears; editing or a reset brings every
// melted block back whole, one block per placeholder, in the first such step.
TEST(Ice, KeepsItsWearAndComesBackWhole) {
    Level game;
    if (!game.Load({{"obj_ice", 64, 2240, {{"t", 2}}}, {"obj_ice", 128, 2240, {{"t", 1.5}}}})) GTEST_SKIP() << "no X display";
    const int32_t a = game.At("obj_ice", 64, 2240), b = game.At("obj_ice", 128, 2240);
    auto contact = [&](int32_t id, int frames) {
        for (int i = 0; i < frames; ++i) {
            game.SetVar(id, "milSec", game.V(id, "milSec") - 1);
            game.StepAway();
        }
    };
    // Editing: the count is filled again every step.
    contact(a, 40);
    EXPECT_EQ(game.V(a, "tight"), 2);
    EXPECT_EQ(game.V(a, "milSec"), 30);

    game.SetGlobal("play", 1);
    contact(a, 29);
    for (int i = 0; i < 10; ++i) game.StepAway();
    EXPECT_EQ(game.V(a, "milSec"), 1);
    EXPECT_EQ(game.V(a, "tight"), 2);
    contact(a, 1);
    EXPECT_EQ(game.V(a, "tight"), 1.5);
    EXPECT_EQ(game.V(a, "milSec"), 30);

    // Both melt; a reset makes both again at full strength with their placed tightness.
    contact(a, 90);
    contact(b, 90);
    ASSERT_TRUE(game.Instances("obj_ice").empty());
    ASSERT_EQ(game.Instances("obj_ice_dummy").size(), 2u);
    game.SetGlobal("reset", 1);
    game.StepAway();
    game.SetGlobal("reset", 0);
    EXPECT_TRUE(game.Instances("obj_ice_dummy").empty());
    const int32_t a2 = game.At("obj_ice", 64, 2240), b2 = game.At("obj_ice", 128, 2240);
    ASSERT_GE(a2, 0);
    ASSERT_GE(b2, 0);
    EXPECT_EQ(game.V(b2, "startTight"), 1.5);
    EXPECT_EQ(game.V(b2, "tight"), 1.5);
    game.StepAway();
    EXPECT_EQ(game.V(b2, "image_alpha"), 1);
    EXPECT_EQ(game.Instances("obj_ice").size(), 2u);

    // Melted again, then play stops: the next step shows the block, whole.
    contact(a2, 120);
    ASSERT_EQ(game.At("obj_ice", 64, 2240), -1);
    game.SetGlobal("play", 0);
    game.StepAway();
    game.StepAway();
    const int32_t a3 = game.At("obj_ice", 64, 2240);
    ASSERT_GE(a3, 0);
    EXPECT_EQ(game.V(a3, "tight"), 2);
    EXPECT_EQ(game.V(a3, "image_alpha"), 1);
}

// Each kind wears on its own trigger; the block shrinks from the bottom with its collision box
// and drops a piece per wear step while the budget allows.
TEST(CrumblingBlocks, WearByKind) {
    enum Who { Standing, TouchedOnce, Nobody, Beside };
    const struct {
        const char* object;
        double endurance;
        Who who;
        int particles; // the Detail setting
        int gone;      // the frame in which the block crumbles; -1 never within 200
        double yscaleAt30;
        int piecesAt30;
    } table[] = {
        {"obj_fadeblock", 2, Standing, 500, 120, 0.75, 1},
        {"obj_fadeblock", 1, Standing, 500, 60, 0.5, 1},
        {"obj_fadeblock", 2, Beside, 500, -1, 1, 0},
        {"obj_fadeblock", 2, Nobody, 500, -1, 1, 0},
        {"obj_weakblock", 2, TouchedOnce, 500, 120, 0.75, 1},
        {"obj_weakblock", 2, Nobody, 500, -1, 1, 0},
        {"obj_sandblock", 2, Nobody, 500, 120, 0.75, 1},
        {"obj_sandblock", 2, Nobody, 0, 120, 0.75, 0},
    };
    Level game;
    if (!game.Load({})) GTEST_SKIP() << "no X display";
    for (const auto& row : table) {
        SCOPED_TRACE(std::string(row.object) + " endurance " + std::to_string(row.endurance) + " who " +
                     std::to_string(row.who) + " particles " + std::to_string(row.particles));
        game.Reload({{row.object, 64, 2240, {{"e", row.endurance}}}});
        const int32_t block = game.At(row.object, 64, 2240);
        ASSERT_GE(block, 0);
        game.SetGlobal("particles", row.particles);
        game.SetGlobal("play", 1);
        int gone = -1;
        for (int frame = 1; frame <= 200 && gone < 0; ++frame) {
            const bool on = row.who == Standing || (row.who == TouchedOnce && frame == 1);
            if (on)
                game.StepAt(80, 2224); // feet on the block's top row
            else if (row.who == Beside)
                game.StepAt(56, 2256); // against its left side
            else
                game.StepAway();
            if (frame == 30) {
                EXPECT_DOUBLE_EQ(game.V(block, "image_yscale"), row.yscaleAt30);
                EXPECT_EQ(game.Instances("obj_fading_particle").size(), size_t(row.piecesAt30));
            }
            if (game.Instance(block) == nullptr) gone = frame;
        }
        EXPECT_EQ(gone, row.gone);
        game.SetGlobal("particles", 500);
    }
}

// A fade block left after 45 frames keeps its wear; the player's return finishes the step in 15.
// A piece covers the strip just lost, falls 46 pixels in 20 frames and leaves the budget as it
// found it; a reset brings the crumbled block back at full size.
TEST(CrumblingBlocks, PartialWearPiecesAndRestore) {
    Level game;
    if (!game.Load({{"obj_fadeblock", 64, 2240, {{"e", 2}}}})) GTEST_SKIP() << "no X display";
    int32_t block = game.At("obj_fadeblock", 64, 2240);
    EXPECT_EQ(game.V(block, "height"), 8);
    EXPECT_EQ(game.V(block, "topping"), 0.25);
    game.SetGlobal("play", 1);
    for (int i = 0; i < 45; ++i) game.StepAt(80, 2224);
    EXPECT_EQ(game.V(block, "endurance"), 1.5);
    EXPECT_EQ(game.V(block, "milSec"), 15);
    for (int i = 0; i < 20; ++i) game.StepAway();
    EXPECT_EQ(game.V(block, "milSec"), 15);
    const double budget = game.Global("particlesTotal").real;
    for (int i = 0; i < 14; ++i) game.StepAt(80, 2224);
    EXPECT_EQ(game.V(block, "endurance"), 1.5);
    game.StepAt(80, 2224);
    EXPECT_EQ(game.V(block, "endurance"), 1);
    EXPECT_EQ(game.V(block, "image_yscale"), 0.5);
    const std::vector<int32_t> pieces = game.Instances("obj_fading_particle");
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(game.Var(pieces[0], "name").text, "fadeblock");
    EXPECT_EQ(game.V(pieces[0], "top"), 0.5);
    EXPECT_EQ(game.V(pieces[0], "height"), 8);
    EXPECT_EQ(game.Global("particlesTotal").real, budget + 1);
    // The player still stands on the top edge: the box shrank from the bottom.
    EXPECT_EQ(game.V(game.player, "y"), 2224);
    for (int i = 0; i < 19; ++i) game.StepAway();
    ASSERT_EQ(game.Instances("obj_fading_particle").size(), 1u);
    EXPECT_NEAR(game.V(pieces[0], "y"), 2240 + 41.8, 1e-3); // falls 0.4, 0.6, ... 4.0 in these frames
    game.StepAway();
    EXPECT_TRUE(game.Instances("obj_fading_particle").empty());
    EXPECT_EQ(game.Global("particlesTotal").real, budget);

    for (int i = 0; i < 60; ++i) game.StepAt(80, 2224);
    ASSERT_EQ(game.Instances("obj_fadeblock").size(), 0u);
    const std::vector<int32_t> dummies = game.Instances("obj_fade_dummy");
    ASSERT_EQ(dummies.size(), 1u);
    EXPECT_EQ(game.Var(dummies[0], "name").text, "fadeblock");
    game.SetGlobal("reset", 1);
    game.StepAway();
    game.StepAway();
    game.SetGlobal("reset", 0);
    block = game.At("obj_fadeblock", 64, 2240);
    ASSERT_GE(block, 0);
    EXPECT_EQ(game.V(block, "endurance"), 2);
    EXPECT_EQ(game.V(block, "image_yscale"), 1);
    EXPECT_EQ(game.V(block, "height"), 8);
    EXPECT_TRUE(game.Instances("obj_fade_dummy").empty());
}

// A pull swaps every colour block of the lever's colour in the next frame, keeping each one's
// colour; blocks of another colour stay; a second pull, or stopping play, restores the placed
// forms. Holding the key pulls once; two levers of one colour in one step swap once.
TEST(ColourBlocks, ALeverSwapsItsColour) {
    constexpr double kRed = 255, kBlue = 16711680, kGreen = 65280;
    Level game;
    if (!game.Load({
            {"obj_lever", 64, 2240, {{"c", kRed}}},
            {"obj_lever", 80, 2240, {{"c", kRed}}},
            {"obj_lever", 320, 2240, {{"c", kGreen}}},
            {"obj_blockS", 160, 2240, {{"c", kRed}}},
            {"obj_blockT", 192, 2240, {{"c", kRed}}},
            {"obj_blockS", 224, 2240, {{"c", kBlue}}},
        }))
        GTEST_SKIP() << "no X display";
    const int use = int(game.Global("use1").real);
    auto form = [&](float x) {
        const int32_t s = game.At("obj_blockS", x, 2240), t = game.At("obj_blockT", x, 2240);
        const int32_t id = s >= 0 ? s : t;
        EXPECT_EQ(game.V(id, "image_blend"), x == 224 ? kBlue : kRed);
        return std::string(s >= 0 ? "S" : "T") + (game.V(id, "original") == 1 ? "1" : "0");
    };
    auto forms = [&] { return form(160) + form(192) + form(224); };
    EXPECT_EQ(forms(), "S1T1S1");

    // The player on the red levers' cells (both of them) presses the use key and holds it.
    game.SetGlobal("play", 1);
    game.KeyDown(use);
    game.StepAt(88, 2256);
    EXPECT_EQ(forms(), "S1T1S1") << "the blocks step before the lever";
    const std::vector<int32_t> levers = game.Instances("obj_lever");
    EXPECT_EQ(game.V(levers[0], "image_index"), 1);
    EXPECT_EQ(game.Global("color").real, kRed);
    for (int i = 0; i < 5; ++i) game.StepAt(88, 2256);
    EXPECT_EQ(forms(), "T0S0S1") << "two levers asked once; the held key pulled once";
    EXPECT_EQ(game.V(levers[0], "image_index"), 1);

    game.KeyUp(use);
    game.StepAt(88, 2256);
    game.KeyDown(use);
    game.StepAt(88, 2256);
    game.StepAt(88, 2256);
    EXPECT_EQ(forms(), "S1T1S1");

    // A lever of a colour no block has still flips.
    game.KeyUp(use);
    game.StepAt(336, 2256);
    game.KeyDown(use);
    game.StepAt(336, 2256);
    EXPECT_EQ(game.V(levers[2], "image_index"), 1);
    EXPECT_EQ(game.Global("color").real, kGreen);
    EXPECT_EQ(forms(), "S1T1S1");

    // One pull, then play stops: one step puts every block back in its placed form.
    game.KeyUp(use);
    game.StepAt(88, 2256);
    game.KeyDown(use);
    game.StepAt(88, 2256);
    game.KeyUp(use);
    game.StepAway();
    ASSERT_EQ(forms(), "T0S0S1");
    game.SetGlobal("play", 0);
    game.StepAway();
    EXPECT_EQ(forms(), "S1T1S1");
    game.StepAway();
    EXPECT_EQ(forms(), "S1T1S1");
}

// The hint fades in over 10 frames while the player stands on the lever and out when it leaves;
// in the editor a hovered lever is raised above the other pieces.
TEST(ColourBlocks, TheLeversHint) {
    Level game;
    if (!game.Load({{"obj_lever", 64, 2240}})) GTEST_SKIP() << "no X display";
    const int32_t lever = game.Instances("obj_lever")[0];
    EXPECT_EQ(game.V(lever, "depth"), -1);
    game.MouseMove(80, 2240 - 1824 + 16);
    game.Step();
    EXPECT_EQ(game.V(lever, "depth"), -1330);
    game.MouseMove(1000, 10);
    game.SetGlobal("play", 1);
    game.StepAway();
    EXPECT_EQ(game.V(lever, "depth"), -1);
    for (int i = 0; i < 5; ++i) game.StepAt(80, 2256);
    EXPECT_NEAR(game.V(lever, "alpha"), 0.5, 1e-9);
    for (int i = 0; i < 8; ++i) game.StepAt(80, 2256);
    EXPECT_NEAR(game.V(lever, "alpha"), 1, 1e-9);
    for (int i = 0; i < 3; ++i) game.StepAway();
    EXPECT_NEAR(game.V(lever, "alpha"), 0.7, 1e-9);
    for (int i = 0; i < 10; ++i) game.StepAway();
    EXPECT_EQ(game.V(lever, "alpha"), 0);
}
