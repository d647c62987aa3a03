// What dresses a level, in the running game: the light surface with its lamps' holes, the blood
// a death paints, the replay ghosts after a win, what a won level goes on to, and the parallax
// mountains; read back from the surfaces and from the window.
#include "Files/Graphics/Graphics_ScreenGrab.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_TextureTable.h"
#include "Game_Harness.h"
#include "Game_Objects.h"
#include "Platform/MemoryManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

namespace {
struct Play : Game {
    void Tap(int key) {
        KeyDown(key);
        Step();
        KeyUp(key);
        Step();
    }
    int32_t First(const char* object) const {
        auto ids = Instances(object);
        return ids.empty() ? -1 : ids[0];
    }
    int32_t Controller() const { return First("obj_controller"); }
    void Kill(int32_t id) {
        CInstance* inst = Instance(id);
        Game_Call(B_instance_destroy, inst, inst);
    }
    // A ghost holding these samples (element 0 is the recording's unused 0).
    int32_t Ghost(double number, double winner, const std::vector<std::array<double, 2>>& samples) {
        const int32_t id = Create("obj_replay_dummy", 0, 0);
        CInstance* ghost = Instance(id);
        SetVar(id, "number", number);
        SetVar(id, "winner", winner);
        SetVar(id, "playSize", double(samples.size()));
        for (size_t i = 0; i < samples.size(); ++i) {
            Game_SetElement(Game_Slot(ghost, IV_playX), int32_t(i), GameArg(samples[i][0]).v);
            Game_SetElement(Game_Slot(ghost, IV_playY), int32_t(i), GameArg(samples[i][1]).v);
        }
        return id;
    }
};

// The pixels of a surface's rectangle, B, G, R, A each; empty when it cannot be read.
std::vector<uint8_t> SurfacePixels(double surface, int x, int y, int w, int h) {
    std::vector<uint8_t> pixels;
    uint8_t* read = Graphics_ReadTexture(Texture_GetDeviceTexture(Surface_GetTexture(int32_t(surface))), x, y, w, h);
    if (!read) return pixels;
    pixels.assign(read, read + size_t(w) * size_t(h) * 4);
    MemoryManager_Free(read);
    return pixels;
}
int Alpha(double surface, int x, int y) {
    std::vector<uint8_t> p = SurfacePixels(surface, x, y, 1, 1);
    return p.empty() ? -1 : p[3];
}
// How many pixels of the rectangle are not wholly transparent.
int Painted(double surface, int x, int y, int w, int h) {
    std::vector<uint8_t> p = SurfacePixels(surface, x, y, w, h);
    int n = 0;
    for (size_t i = 3; i < p.size(); i += 4) n += p[i] != 0;
    return n;
}
} // namespace

// A new surface holds nothing; a lamp's repaint darkens the surface (fully while playing, by
// half in the editor) but for a clear hole round the lamp; the lamp's removal takes its light
// away two steps later, and with no lamp left the surface is freed and comes back empty.
TEST(LightSurface, ANewSurfaceIsClearAndALampCutsAHoleInTheDarkness) {
    Play game;
    if (!game.Start({})) GTEST_SKIP() << "no X display";
    game.Step();
    const double light = game.Global("light").real;
    ASSERT_TRUE(Surface_Exists(int32_t(light)));
    EXPECT_EQ(Surface_GetWidth(int32_t(light)), 6400);
    for (auto [x, y] : {std::array<int, 2>{0, 0}, {3200, 2432}, {6399, 4863}}) EXPECT_EQ(Alpha(light, x, y), 0);

    // The lamp at room (1000, 2000) lies at (2600, 3216) on the surface.
    const int32_t lamp = game.Create("obj_light_circle", 1000, 2000);
    for (double play : {1.0, 0.0}) {
        game.SetGlobal("play", play);
        game.Call("scr_add_light", game.Controller());
        EXPECT_NEAR(Alpha(light, 2600 + 200, 3216), play == 1 ? 255 : 128, 1) << play;
        EXPECT_LT(Alpha(light, 2600, 3216), 64) << play;
        const std::vector<uint8_t> centre = SurfacePixels(light, 2600, 3216, 1, 1);
        ASSERT_EQ(centre.size(), 4u);
        EXPECT_GT(centre[2], 40) << "the red glow";
        EXPECT_EQ(centre[0], 0);
    }
    // Surfaces lost with the device: the light comes back with the lamp's hole cut out again.
    game.SetGlobal("play", 1);
    Surface_FreeAll();
    game.Step();
    const double again = game.Global("light").real;
    EXPECT_EQ(Alpha(again, 2600 + 200, 3216), 255);
    EXPECT_LT(Alpha(again, 2600, 3216), 64);
    game.SetGlobal("play", 0);

    game.Kill(lamp);
    game.Step(3);
    EXPECT_FALSE(Surface_Exists(int32_t(again)) && Alpha(again, 3000, 3000) != 0);
    game.Step();
    ASSERT_TRUE(Surface_Exists(int32_t(game.Global("light").real)));
    EXPECT_EQ(Alpha(game.Global("light").real, 2600 + 200, 3216), 0);
}

// A death sprays blood that stains the blood surface; the stains stay after every drop has
// gone, and leaving play wipes them.
TEST(Blood, StainsStayUntilPlayStops) {
    Play game;
    if (!game.Start()) GTEST_SKIP() << "no X display";
    game.Tap(VK_RETURN);
    game.Step(30);
    const int32_t player = game.First("obj_player");
    ASSERT_GE(player, 0);
    const int px = int(game.Var(player, "x").real), py = int(game.Var(player, "y").real);
    game.Kill(player);
    EXPECT_EQ(game.Instances("obj_blood").size(), 50u);
    game.Step(150);
    // Every drop has landed or left, but for one born resting on the floor with less than a
    // pixel of upward speed: with no gravity and no landing it waits there for the stop.
    EXPECT_LE(game.Instances("obj_blood").size(), 1u);
    const double surf = game.Global("surf").real;
    const int left = std::max(px - 200, 0), top = py - 200;
    EXPECT_GT(Painted(surf, left, top, 400, 232), 20);
    game.Step(30);
    EXPECT_GT(Painted(surf, left, top, 400, 232), 20);
    game.Tap(VK_RETURN);
    EXPECT_EQ(game.Global("play").real, 0);
    EXPECT_TRUE(game.Instances("obj_blood").empty());
    EXPECT_EQ(Painted(surf, left, top, 400, 232), 0);
}

// Drops move pixel by pixel: one made inside a solid goes in its first step, one resting on a
// floor lands at once with a streak below it.
TEST(Blood, BuriedAndLandingDropsGo) {
    Play game;
    if (!game.Start({{"obj_solid", 320, 2400}})) GTEST_SKIP() << "no X display";
    game.Step();
    const int32_t buried = game.Create("obj_blood", 336, 2416);
    const int32_t resting = game.Create("obj_blood", 336, 2398);
    game.SetVar(resting, "vspd", 0);
    game.SetVar(resting, "hspd", 0);
    game.Step();
    EXPECT_EQ(game.Instance(buried), nullptr);
    EXPECT_EQ(game.Instance(resting), nullptr);
    EXPECT_GT(Painted(game.Global("surf").real, 330, 2398, 8, 30), 0);
}

// After a win the ghosts replay a sample a step in batches: batch 0 side by side, the crowned
// winner leading the camera; its end starts batch 1 in the same step; a failed ghost ends in a
// cloud. A ghost from a stretch after a death resets the level as it starts.
TEST(ReplayGhosts, ReplayInBatchesAfterAWin) {
    Play game;
    if (!game.Start({})) GTEST_SKIP() << "no X display";
    game.SetGlobal("play", 1);
    game.SetGlobal("checknumber", 0);
    const int32_t failed = game.Ghost(0, 0, {{0, 0}, {100, 100}, {101, 100}, {102, 100}, {103, 100}});
    const int32_t winner = game.Ghost(0, 1, {{0, 0}, {200, 100}, {201, 100}, {202, 100}});
    const int32_t next = game.Ghost(1, 1, {{0, 0}, {300, 100}, {301, 100}, {302, 100}});
    game.SetVar(next, "startReset", 1);
    game.Step();
    EXPECT_EQ(game.Var(failed, "x").real, 100); // waiting at the first sample, unseen
    EXPECT_EQ(game.Var(failed, "visible").real, 0);

    game.SetGlobal("victory", 1);
    game.SetGlobal("victoryTimer", 1000);
    game.Step();
    EXPECT_EQ(game.Var(failed, "x").real, 100);
    EXPECT_EQ(game.Var(winner, "x").real, 200);
    EXPECT_EQ(game.Var(winner, "visible").real, 1);
    EXPECT_EQ(game.Var(next, "active").real, 0);
    EXPECT_EQ(game.Global("dummyX").real, 200);
    game.Step(2);
    EXPECT_EQ(game.Var(winner, "x").real, 202);
    EXPECT_EQ(game.Var(failed, "x").real, 102);
    game.Step(); // the winner has shown its last sample: it goes, and batch 1 starts
    EXPECT_EQ(game.Instance(winner), nullptr);
    EXPECT_EQ(game.Global("checknumber").real, 1);
    EXPECT_EQ(game.Var(next, "x").real, 300);
    EXPECT_EQ(game.Global("dummyX").real, 300);
    game.Step(); // the reset asked for by batch 1's ghost
    EXPECT_EQ(game.Global("reset").real, 1);
    game.Step();
    EXPECT_EQ(game.Instance(failed), nullptr);
    EXPECT_EQ(game.Instances("obj_pink_poof").size(), 1u);
}

// Of the ghosts a death makes at two primed checkpoints, only the last one made holds the
// recording.
TEST(ReplayGhosts, OnlyTheLastGhostOfAHandOverGetsTheSamples) {
    Play game;
    if (!game.Start({{"obj_checkpoint", 320, 2368}, {"obj_checkpoint", 480, 2368}, {"obj_start", 32, 2368},
                     {"obj_block", 32, 2400}}))
        GTEST_SKIP() << "no X display";
    game.Tap(VK_RETURN);
    game.Step(20);
    for (int32_t checkpoint : game.Instances("obj_checkpoint")) game.SetVar(checkpoint, "prime", 1);
    game.Kill(game.First("obj_player"));
    const auto ghosts = game.Instances("obj_replay_dummy");
    ASSERT_EQ(ghosts.size(), 2u);
    EXPECT_EQ(game.Var(ghosts[0], "playSize").real, 0);
    EXPECT_GT(game.Var(ghosts[1], "playSize").real, 5);
}

// A won level goes on at a click once its pause is over: back to the editor with the attempts
// and the blood gone, or, with a further playlist level, into the fade towards it.
TEST(ReplayGhosts, AWonLevelGoesOnAtAClick) {
    Play game;
    if (!game.Start()) GTEST_SKIP() << "no X display";
    game.Tap(VK_RETURN);
    game.Step(10);
    game.Create("obj_blood", 400, 2000);
    game.Ghost(5, 1, {{0, 0}, {10, 10}});
    game.SetGlobal("victory", 1);
    game.SetGlobal("victoryTimer", 3);
    game.Click(MB_LEFT);
    game.Step();
    EXPECT_EQ(game.Global("victory").real, 1); // the pause is not over yet
    game.Step(3);
    // A start armed again meanwhile (a checkpoint's reset) is disarmed with the attempts.
    const int32_t start = game.First("obj_start");
    ASSERT_GE(start, 0);
    game.SetVar(start, "active", 1);
    game.Click(MB_LEFT);
    game.Step();
    EXPECT_EQ(game.Var(start, "active").real, 0);
    EXPECT_EQ(game.Global("victory").real, 0);
    EXPECT_EQ(game.Global("play").real, 0);
    for (const char* gone : {"obj_player", "obj_replay_dummy", "obj_blood"})
        EXPECT_TRUE(game.Instances(gone).empty()) << gone;
    EXPECT_GE(game.First("obj_mouse"), 0);

    // With a playlist of two levels on its first: the fade and Alarm 1 in 30 steps.
    const double playlist = game.Global("playlist").real;
    CInstance* controller = game.Instance(game.Controller());
    for (const char* level : {"a", "b"}) Game_Call(B_ds_list_add, controller, controller, {playlist, level});
    game.SetGlobal("play", 1);
    game.SetGlobal("victory", 1);
    game.SetGlobal("victoryTimer", -1);
    game.Press('K');
    game.Step();
    EXPECT_EQ(game.Var(game.Controller(), "dip").text, "in");
    EXPECT_EQ(game.Var(game.Controller(), "alarm", 1).real, 30);
    EXPECT_EQ(game.Global("victoryTimer").real, 30);
}

// The mountains' rows follow the view at their own rates.
TEST(Background, TheRowsFollowTheViewAtTheirRates) {
    Play game;
    if (!game.Start({})) GTEST_SKIP() << "no X display";
    game.SetGlobal("view_xview", 544);
    game.Step();
    const int32_t background = game.First("obj_background");
    const double vx = game.Global("view_xview").real, vy = game.Global("view_yview").real;
    const double vw = game.Global("view_wview").real, vh = game.Global("view_hview").real;
    EXPECT_DOUBLE_EQ(game.Var(background, "b_x1").real, vx - vx * 256 / vw);
    EXPECT_DOUBLE_EQ(game.Var(background, "b_x3").real, vx - vx * 64 / vw);
    EXPECT_DOUBLE_EQ(game.Var(background, "b_y").real, vy + vh - 192);
    EXPECT_DOUBLE_EQ(game.Var(background, "b_y2").real, -vy / 64);
}

// The picture of a played level in the dark: two lamps' pools of light with their glows, the
// stains of a death on the floor, and the mountains behind.
TEST(LitLevel, APictureOfALitLevelWithBloodAndMountains) {
    Play game;
    std::vector<GamePiece> level;
    for (int x = 0; x <= 1056; x += 32) level.push_back({"obj_block", float(x), 2400});
    level.push_back({"obj_start", 544, 2368});
    if (!game.Start(level)) GTEST_SKIP() << "no X display";
    game.Step();
    game.Create("obj_light_circle", 800, 2360);
    const int32_t wide = game.Create("obj_light_rectangle", 96, 2144); // 560 x 272 from (96, 2144)
    game.SetVar(wide, "x2", 528);
    game.SetVar(wide, "y2", 240);
    game.MouseMove(544, 300);
    game.Tap(VK_RETURN);
    game.Step(40);
    game.Kill(game.First("obj_player"));
    game.Step(200);
    ASSERT_GE(game.First("obj_player"), 0);
    ExpectMatchesReference(game.Grab(), WARPLINE_SOURCE_DIR, "lit_level_blood");
}
