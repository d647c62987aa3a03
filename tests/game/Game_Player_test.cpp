// The player in play: its movement against solids, jump-through floors and ice, its deaths, the
// respawn at the start or at a checkpoint, and the win at the exit; through the running game.
#include "Game_Play.h"
#include "Game_Functions.h"
#include "Game_Objects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {
constexpr double kAny = std::numeric_limits<double>::quiet_NaN(); // not checked

// A floor of wall tiles along row y, and the start above it at column 2: the player is made at
// (80, 2384), standing on the floor (its feet on row 2399).
std::vector<GamePiece> Floor(const char* object = "obj_solid", float y = 2400) {
    std::vector<GamePiece> level;
    for (int column = 0; column < 25; ++column) level.push_back({object, float(column * 32), y});
    return level;
}
std::vector<GamePiece> Level(std::vector<GamePiece> extra = {}, const char* floor = "obj_solid") {
    std::vector<GamePiece> level = Floor(floor);
    level.push_back({"obj_start", 64, 2368});
    level.insert(level.end(), extra.begin(), extra.end());
    return level;
}

struct Play : PlayingGame {
    // Replaces the level of a running game by another and plays it from its start, as Begin
    // does: a fresh player and released keys, without starting the game again.
    bool Restage(const std::vector<GamePiece>& level) {
        Keys("");
        for (const char* object : {"obj_player", "obj_solid", "obj_block", "obj_ice", "obj_jumpthru", "obj_start",
                                   "obj_checkpoint", "obj_exit", "obj_spike", "obj_replay_dummy", "obj_blood",
                                   "obj_portalgun", "obj_cursor"})
            for (int32_t id : Instances(object)) Game_Call(B_instance_destroy, Instance(id), Instance(id));
        SetVar(Controller(), "alarm", -1, 0);
        for (const GamePiece& piece : level) Create(piece.object.c_str(), piece.x, piece.y);
        for (int32_t start : Instances("obj_start")) SetVar(start, "active", 1);
        Step();
        return Player() >= 0;
    }
    int32_t Controller() const { return Instances("obj_controller")[0]; }
    // One step with exactly these movement keys held ("WASD" letters); a key that was up goes
    // down (pressed), one no longer listed goes up (released).
    void Keys(const std::string& keys) {
        for (char k : std::string("WASD")) {
            const bool want = keys.find(k) != std::string::npos, had = held_.find(k) != std::string::npos;
            if (want && !had) KeyDown(k);
            if (!want && had) KeyUp(k);
        }
        held_ = keys;
        Step();
    }
    void Keys(const std::string& keys, int steps) {
        for (int i = 0; i < steps; ++i) Keys(keys);
    }
    // Kills the player by dropping it below the room; the step of the death.
    void Kill() {
        SetVar(Player(), "y", 2500);
        Keys("");
    }

  private:
    std::string held_;
};

std::vector<std::string> Repeat(const std::string& keys, int steps, std::vector<std::string> before = {}) {
    before.insert(before.end(), size_t(steps), keys);
    return before;
}

void ExpectNear(double got, double want, const char* what, const std::string& name) {
    if (!std::isnan(want)) {
        EXPECT_NEAR(got, want, 1e-6) << what << " in " << name;
    }
}
} // namespace

// Each case: a level, what is done to the new player first, the keys held step by step, and
// where the player is then and how fast it falls.
TEST(PlayerMovement, TableOfMoves) {
    struct Case {
        std::string name;
        std::vector<GamePiece> extra;
        const char* floor;
        std::function<void(Play&)> before;
        std::vector<std::string> keys;
        double x, y, vspd;
    };
    auto lift = [](double y, double vspd) {
        return [=](Play& game) {
            game.SetVar(game.Player(), "y", y);
            game.SetVar(game.Player(), "vspd", vspd);
        };
    };
    // Leaves the ground after one step standing on it, then falls for 13 steps.
    auto offLedge = [](Play& game) {
        game.Keys("");
        game.SetVar(game.Player(), "y", 2000);
        game.Keys("", 13);
    };
    std::vector<GamePiece> ceiling = {{"obj_solid", 32, 2336}, {"obj_solid", 64, 2336}, {"obj_solid", 96, 2336}};
    const std::vector<Case> cases = {
        {"stand still", {}, "obj_solid", nullptr, Repeat("", 10), 80, 2384, 0},
        {"run from rest: 1, 2, then 4 pixels", {}, "obj_solid", nullptr, {"D", "D", "D"}, 87, 2384, 0},
        {"run on at 4 pixels a step", {}, "obj_solid", nullptr, Repeat("D", 5), 95, 2384, 0},
        {"run left", {}, "obj_solid", nullptr, {"A", "A", "A"}, 73, 2384, 0},
        {"both direction keys: no move", {}, "obj_solid", nullptr, {"AD", "AD", "AD"}, 80, 2384, 0},
        {"full jump", {}, "obj_solid", nullptr, {"W", "W", "W"}, 80, 2368, -5.6},
        {"short jump: release halves the rise", {}, "obj_solid", nullptr, {"W", ""}, 80, 2376, -2.9},
        {"ceiling stops the rise, gravity then", ceiling, "obj_solid", nullptr, {"W", ""}, 80, 2379, 0.2},
        {"first pixel of a fall in the fifth step", {}, "obj_solid", lift(1900, 0), Repeat("", 4), 80, 1900, 0.8},
        {"fifth step of a fall", {}, "obj_solid", lift(1900, 0), Repeat("", 5), 80, 1901, 1.0},
        {"terminal speed", {}, "obj_solid", lift(1900, 31.9), {""}, 80, 1932, 32},
        {"jump 14 steps after the ledge", {}, "obj_solid", offLedge, {"W"}, 80, kAny, -6},
        {"no jump 15 steps after", {}, "obj_solid", offLedge, {"", "W"}, 80, kAny, 3.0},
        {"up through a jump-through floor, landing on it",
         {{"obj_jumpthru", 64, 2336}}, "obj_solid", nullptr, Repeat("W", 80), 80, 2320, 0},
        {"down drops through it",
         {{"obj_jumpthru", 64, 2336}}, "obj_solid", nullptr, Repeat("", 40, Repeat("S", 1, Repeat("W", 80))), 80,
         2384, 0},
        {"slide on ice: 4, then 3 x 9, 2 x 10, 1 x 10", {}, "obj_ice", nullptr, Repeat("", 45, Repeat("D", 5)), 156,
         2384, 0},
        {"no slide off the ice", {}, "obj_solid", nullptr, Repeat("", 45, Repeat("D", 5)), 95, 2384, 0},
    };
    Play game;
    if (!game.Begin(Level())) GTEST_SKIP() << "no X display";
    for (const Case& c : cases) {
        ASSERT_TRUE(game.Restage(Level(c.extra, c.floor))) << c.name;
        if (c.before) c.before(game);
        for (const std::string& keys : c.keys) game.Keys(keys);
        ASSERT_GE(game.Player(), 0) << c.name;
        ExpectNear(game.P("x"), c.x, "x", c.name);
        ExpectNear(game.P("y"), c.y, "y", c.name);
        ExpectNear(game.P("vspd"), c.vspd, "vspd", c.name);
    }
}

// Off the ice the kept speed decays all the same: 0.1 a step, to 0 after 40 steps.
TEST(PlayerMovement, IceSpeedDecaysWhereverThePlayerIs) {
    Play game;
    if (!game.Begin(Level())) GTEST_SKIP() << "no X display";
    game.Keys("D", 5);
    EXPECT_NEAR(game.P("icy"), 4, 1e-9);
    game.Keys("", 10);
    EXPECT_NEAR(game.P("icy"), 3, 1e-6);
    game.Keys("", 30);
    EXPECT_NEAR(game.P("icy"), 0, 1e-6);
}

// A player left inside a solid dies in that step; one also below the room ends only once.
TEST(PlayerDeath, CrushedAndFallenInOneStepEndsOnce) {
    {
        Play game;
        if (!game.Begin(Level())) GTEST_SKIP() << "no X display";
        game.Create("obj_solid", 64, 2368);
        game.Keys("");
        EXPECT_EQ(game.Player(), -1);
        EXPECT_EQ(game.Instances("obj_replay_dummy").size(), 1u);
    }
    Play both;
    if (!both.Begin(Level())) GTEST_SKIP() << "no X display";
    both.SetVar(both.Player(), "y", 2440);
    both.Create("obj_solid", 64, 2424);
    both.Keys("");
    EXPECT_EQ(both.Player(), -1);
    EXPECT_EQ(both.Instances("obj_replay_dummy").size(), 1u);
    EXPECT_EQ(both.Instances("obj_blood").size(), 50u); // the Blood option's default
}

// The road of a death: the recording goes to a ghost at the start, the player's gun and cursor
// go, blood tops up to the option's count, and 60 steps later the start makes a new player.
TEST(PlayerDeath, RespawnsAtTheStartSixtyStepsLater) {
    Play game;
    if (!game.Begin(Level())) GTEST_SKIP() << "no X display";
    EXPECT_EQ(game.Instances("obj_portalgun").size(), 1u);
    EXPECT_EQ(game.Instances("obj_cursor").size(), 1u);
    for (int i = 0; i < 20; ++i) game.Create("obj_blood", 0, 0);
    // Three recorded positions: entries 0 to 2 are handed over, the last one is not.
    CInstance* controller = game.Instance(game.Controller());
    for (int i = 0; i <= 3; ++i) {
        Game_SetElement(Game_Slot(controller, IV_replayX), i, GameArg(100 + i).v);
        Game_SetElement(Game_Slot(controller, IV_replayY), i, GameArg(200 + i).v);
    }
    game.SetVar(game.Controller(), "replayCount", 3);

    game.Kill();
    EXPECT_EQ(game.Player(), -1);
    EXPECT_TRUE(game.Instances("obj_portalgun").empty());
    EXPECT_TRUE(game.Instances("obj_cursor").empty());
    EXPECT_EQ(game.Instances("obj_blood").size(), 50u);
    EXPECT_EQ(game.Var(game.Controller(), "alarm", 0).real, 60);
    EXPECT_EQ(game.Var(game.Controller(), "replayCount").real, 0);
    EXPECT_EQ(game.Global("checkreset").real, 1);
    auto ghosts = game.Instances("obj_replay_dummy");
    ASSERT_EQ(ghosts.size(), 1u);
    EXPECT_EQ(game.Var(ghosts[0], "x").real, 80);
    EXPECT_EQ(game.Var(ghosts[0], "y").real, 2384);
    // The controller recorded the step of the death as sample 4, which is not handed over.
    EXPECT_EQ(game.Var(ghosts[0], "playSize").real, 4);
    EXPECT_EQ(game.Var(ghosts[0], "winner").real, 0);
    CInstance* ghost = game.Instance(ghosts[0]);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Game_Element(Game_Slot(ghost, IV_playX), i).real, 100 + i);
        EXPECT_EQ(Game_Element(Game_Slot(ghost, IV_playY), i).real, 200 + i);
    }
    EXPECT_EQ(Game_Element(Game_Slot(ghost, IV_playX), 4).real, 0);

    game.Keys("", 59);
    EXPECT_EQ(game.Player(), -1);
    game.Keys("");
    ASSERT_GE(game.Player(), 0);
    EXPECT_EQ(game.P("x"), 80);
    EXPECT_EQ(game.P("y"), 2384);
    EXPECT_EQ(game.Global("reset").real, 1);
}

// A checkpoint touched in play becomes the spawn point: one ghost for the stretch before it,
// and touching it again does nothing. In hardcore play checkpoints are hidden and inert.
TEST(PlayerDeath, RespawnsAtThePrimedCheckpointButNotInHardcore) {
    for (int hardcore : {0, 1}) {
        Play game;
        if (!game.Begin(Level({{"obj_checkpoint", 192, 2368}}))) GTEST_SKIP() << "no X display";
        game.SetGlobal("hcmode", hardcore);
        game.Keys("D", 40); // across the checkpoint and beyond
        const int32_t checkpoint = game.Instances("obj_checkpoint")[0];
        EXPECT_EQ(game.Var(checkpoint, "visible").real, hardcore ? 0 : 1);
        EXPECT_EQ(game.Var(checkpoint, "prime").real, hardcore ? 0 : 1);
        EXPECT_EQ(game.Global("checknumber").real, hardcore ? 0 : 1);
        EXPECT_EQ(game.Instances("obj_replay_dummy").size(), hardcore ? 0u : 1u);
        if (!hardcore) {
            EXPECT_EQ(game.Var(game.Instances("obj_replay_dummy")[0], "winner").real, 1);
            // The start now shows a lowered flag (spr_checkpoint).
            EXPECT_EQ(game.Var(game.Instances("obj_start")[0], "sprite_index").real, 39);
        }
        game.Kill();
        game.Keys("", 60);
        ASSERT_GE(game.Player(), 0) << hardcore;
        EXPECT_EQ(game.P("x"), hardcore ? 80 : 208) << hardcore;
        EXPECT_EQ(game.P("y"), 2384) << hardcore;
    }
}

// The exit wins: no blood, no death sound's alarm, the pieces reset, and the last stretch's ghost
// is a winner.
TEST(PlayerDeath, TheExitWins) {
    Play game;
    if (!game.Begin(Level({{"obj_exit", 256, 2368}}))) GTEST_SKIP() << "no X display";
    game.Keys("D", 60);
    EXPECT_EQ(game.Player(), -1);
    EXPECT_EQ(game.Global("victory").real, 1);
    // 60 at the win, counted down by the controller since; the win's reset lasted 3 steps.
    EXPECT_GT(game.Global("victoryTimer").real, 0);
    EXPECT_LT(game.Global("victoryTimer").real, 60);
    EXPECT_EQ(game.Global("checknumber").real, 0);
    EXPECT_TRUE(game.Instances("obj_blood").empty());
    EXPECT_LT(game.Var(game.Controller(), "alarm", 0).real, 0);
    auto ghosts = game.Instances("obj_replay_dummy");
    ASSERT_EQ(ghosts.size(), 1u);
    EXPECT_EQ(game.Var(ghosts[0], "winner").real, 1);
    // An armed start makes no player during the victory.
    game.SetVar(game.Instances("obj_start")[0], "active", 1);
    game.Keys("", 2);
    EXPECT_EQ(game.Player(), -1);
}

// A spike kills, except while the level is being reset.
TEST(PlayerDeath, SpikesKillOnlyOutsideAReset) {
    for (int reset : {0, 1}) {
        Play game;
        if (!game.Begin(Level({{"obj_spike", 128, 2368}}))) GTEST_SKIP() << "no X display";
        // The controller ends a reset after three steps: it is renewed in every step here.
        for (int i = 0; i < 20; ++i) {
            game.SetGlobal("reset", reset);
            game.SetGlobal("resetTimer", 3);
            game.Keys("D");
        }
        EXPECT_EQ(game.Player() < 0, reset == 0) << reset;
    }
}

// The start waits while armed: for play, and for the player to be gone.
TEST(SpawnPoint, MakesThePlayerOnlyWhenPlayingAndNoneExists) {
    Play game;
    if (!game.Start(Level())) GTEST_SKIP() << "no X display";
    const int32_t start = game.Instances("obj_start")[0];
    game.SetVar(start, "active", 1);
    game.Step(3);
    EXPECT_EQ(game.Player(), -1); // editing
    game.SetGlobal("play", 1);
    game.Step();
    ASSERT_GE(game.Player(), 0);
    EXPECT_EQ(game.Var(start, "active").real, 0);
    EXPECT_EQ(game.Var(start, "effect").real, 29);
    game.SetVar(start, "active", 1);
    game.Step(3);
    EXPECT_EQ(game.Instances("obj_player").size(), 1u);
    EXPECT_EQ(game.Var(start, "active").real, 1);
}

// The player's picture in its poses: standing with each of the 18 head directions, each mask
// with a hat over it; then, with the right key held, rising, falling and the 12 running frames,
// and with the left key held, the same figure mirrored.
TEST(PlayerPicture, PosesFromTorsoLegsHeadMaskAndHat) {
    Play game;
    if (!game.Begin(Level())) GTEST_SKIP() << "no X display";
    const int32_t player = game.Player();
    CInstance* self = game.Instance(player);
    auto pose = [&](int x, int y, double vspd, double legs, double head) {
        game.SetVar(player, "x", x);
        game.SetVar(player, "y", y);
        game.SetVar(player, "vspd", vspd);
        game.SetVar(player, "hspd", 0);
        game.SetVar(player, "legs_index", legs);
        game.SetVar(player, "head_index", head);
        dwl_Object_obj_player_Draw_0(self, self);
    };
    Picture standing = game.DrawFrame([&] {
        for (int head = 0; head < 18; ++head) pose(40 + head * 40, 60, 0, 0, head);
        for (int mask = 0; mask < 4; ++mask)
            for (int hat = 0; hat < 2; ++hat) {
                game.SetGlobal("mask", mask);
                game.SetGlobal("hat", hat);
                pose(40 + (mask * 2 + hat) * 40, 140, 0, 0, 4);
            }
        game.SetGlobal("mask", 0);
        game.SetGlobal("hat", 0);
    });
    ExpectMatchesReference(standing, WARPLINE_SOURCE_DIR, "player_standing");

    Picture moving[2];
    for (int side = 0; side < 2; ++side) {
        game.KeyDown(side ? 'A' : 'D');
        game.Step();
        moving[side] = game.DrawFrame([&] {
            pose(40, 60, -3, 0, 0);
            pose(80, 60, 3, 0, 0);
            for (int frame = 0; frame < 12; ++frame) pose(40 + frame * 40, 140, 0, frame, 0);
        });
        game.KeyUp(side ? 'A' : 'D');
        game.Step();
    }
    ExpectMatchesReference(moving[0], WARPLINE_SOURCE_DIR, "player_moving_right");
    ExpectMatchesReference(moving[1], WARPLINE_SOURCE_DIR, "player_moving_left");
}

// While hallucination is on the player leaves a trail image every 30 / (0.5 x efficiency) steps;
// each fades by 0.01 a step, and all go in the step after the player's death ends hallucination.
TEST(PlayerTrail, ImagesWhileHallucinatingGoWithThePlayer) {
    Play game;
    if (!game.Begin(Level())) GTEST_SKIP() << "no X display";
    game.Keys("", 70);
    EXPECT_TRUE(game.Instances("obj_player_trail").empty());
    game.SetGlobal("drugMode", 1);
    game.SetVar(game.Player(), "trail_delay", 1);
    game.Keys("D");
    auto trails = game.Instances("obj_player_trail");
    ASSERT_EQ(trails.size(), 1u);
    EXPECT_EQ(game.Var(trails[0], "idle").real, game.P("x") - game.Var(game.Player(), "xprevious").real);
    EXPECT_EQ(game.Var(trails[0], "xscale").real, game.P("xscale"));
    game.Keys("", 59);
    EXPECT_EQ(game.Instances("obj_player_trail").size(), 1u);
    EXPECT_NEAR(game.Var(trails[0], "image_alpha").real, 0.41, 1e-6);
    game.Keys("");
    EXPECT_EQ(game.Instances("obj_player_trail").size(), 2u); // 60 steps at efficiency 1
    game.Kill();
    EXPECT_EQ(game.Global("drugMode").real, 0);
    game.Keys("");
    EXPECT_TRUE(game.Instances("obj_player_trail").empty());
}

// The controller's Alarm 0 arms every primed checkpoint, or the start when none is primed, and
// does nothing while editing or while a player lives.
TEST(ControllerAlarm, RespawnArmsThePrimedCheckpointsOrTheStart) {
    Play game;
    if (!game.Start(Level({{"obj_checkpoint", 192, 2368}, {"obj_checkpoint", 320, 2368}}))) GTEST_SKIP() << "no X display";
    CInstance* controller = game.Instance(game.Controller());
    const int32_t start = game.Instances("obj_start")[0];
    const auto checkpoints = game.Instances("obj_checkpoint");
    auto fire = [&] {
        for (int32_t id : checkpoints) game.SetVar(id, "active", 0);
        game.SetVar(start, "active", 0);
        dwl_Object_obj_controller_Alarm_0(controller, controller);
    };
    fire(); // editing
    EXPECT_EQ(game.Var(start, "active").real, 0);
    EXPECT_EQ(game.Global("reset").real, 0);

    game.SetGlobal("play", 1);
    fire();
    EXPECT_EQ(game.Var(start, "active").real, 1);
    EXPECT_EQ(game.Global("reset").real, 1);

    for (int32_t id : checkpoints) game.SetVar(id, "prime", 1);
    fire();
    EXPECT_EQ(game.Var(start, "active").real, 0);
    for (int32_t id : checkpoints) EXPECT_EQ(game.Var(id, "active").real, 1);

    game.Create("obj_player", 80, 2384);
    fire();
    for (int32_t id : checkpoints) EXPECT_EQ(game.Var(id, "active").real, 0);
}
