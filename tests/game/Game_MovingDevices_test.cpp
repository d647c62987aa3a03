// The moving devices in the running game, on levels loaded from level files: lifts and the
// player they carry, conveyor belts, blade rails with the saw blades and mechanic bases that
// ride them, mechanic hands and whips, and what each carrier takes along.
#include "Game_Circuits.h"
#include "Game_Play.h"

#include "Files/IO/IO_Record.h"
#include "Shell.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
struct Point {
    double x, y;
};
Point At(const Game& game, int32_t id) {
    return {game.Var(id, "x").real, game.Var(id, "y").real};
}
#define EXPECT_AT(game, id, px, py)                                                                          \
    do {                                                                                                     \
        const Point at_ = At(game, id);                                                                      \
        EXPECT_NEAR(at_.x, px, 1e-6);                                                                        \
        EXPECT_NEAR(at_.y, py, 1e-6);                                                                        \
    } while (0)

int32_t First(const Game& game, const char* object) {
    auto ids = game.Instances(object);
    return ids.empty() ? -1 : ids[0];
}

// A floor of wall tiles along row 2400 and the start above it at column 2: the player is made
// standing on the floor at (80, 2384).
std::vector<StoredPiece> Floor(std::vector<StoredPiece> extra = {}) {
    std::vector<StoredPiece> level;
    for (int column = 0; column < 25; ++column) level.push_back({"obj_solid", column * 32, 2400});
    level.push_back({"obj_start", 64, 2368});
    level.insert(level.end(), extra.begin(), extra.end());
    return level;
}

// Loads the level, lets the editor settle, and starts play with the play key as a player
// does; the start has made the player when it returns.
bool Play(Game& game, const std::vector<StoredPiece>& level) {
    if (!Circuit_Load(game, level)) return false;
    game.Step(2);
    game.KeyDown(VK_RETURN);
    game.Step();
    game.KeyUp(VK_RETURN);
    game.Step();
    return true;
}

// The square loop of four rail pieces with its top-left corner at (256, 2176): the centres of
// its corners, clockwise from the top-left, are (272, 2192), (304, 2192), (304, 2224), (272, 2224).
std::vector<StoredPiece> Loop(std::vector<StoredPiece> riders) {
    std::vector<StoredPiece> level = {{"obj_blade_rails", 256, 2176},
                                      {"obj_blade_rails", 288, 2176},
                                      {"obj_blade_rails", 256, 2208},
                                      {"obj_blade_rails", 288, 2208}};
    level.insert(level.end(), riders.begin(), riders.end());
    return level;
}
// The point d pixels clockwise along the loop's centre line from the top-left corner's centre.
Point AlongLoop(int d) {
    d %= 128;
    if (d < 32) return {272.0 + d, 2192};
    if (d < 64) return {304, 2192.0 + (d - 32)};
    if (d < 96) return {304.0 - (d - 64), 2224};
    return {272, 2224.0 - (d - 96)};
}
} // namespace

// Each piece shows the shape its neighbours give it while the level is edited; in play the
// shapes stay as they were, and a reset works them out again.
TEST(BladeRails, PiecesTakeTheShapeOfTheirNeighbours) {
    Game game;
    if (!Circuit_Load(game, {
                                {"obj_blade_rails", 64, 1600}, // alone
                                {"obj_blade_rails", 160, 1600}, {"obj_blade_rails", 192, 1600}, // pair across
                                {"obj_blade_rails", 288, 1600}, {"obj_blade_rails", 288, 1632}, // pair down
                                {"obj_blade_rails", 416, 1600}, {"obj_blade_rails", 448, 1600}, // square
                                {"obj_blade_rails", 416, 1632}, {"obj_blade_rails", 448, 1632},
                                {"obj_blade_rails", 608, 1632}, {"obj_blade_rails", 576, 1632}, // plus
                                {"obj_blade_rails", 640, 1632}, {"obj_blade_rails", 608, 1600},
                                {"obj_blade_rails", 608, 1664},
                                {"obj_blade_rails", 64, 1760}, {"obj_blade_rails", 32, 1760}, // T, branch up
                                {"obj_blade_rails", 96, 1760}, {"obj_blade_rails", 64, 1728},
                                {"obj_blade_rails", 256, 1760}, {"obj_blade_rails", 256, 1792}, // straight of 3
                                {"obj_blade_rails", 256, 1824},
                            }))
        GTEST_SKIP() << "no X display";
    game.Step(2);
    const std::vector<double> expected = {0, 9, 9, 10, 10, 8, 5, 7, 6, 0, 9, 9, 10, 10, 2, 9, 9, 10, 10, 10, 10};
    EXPECT_EQ(Circuit_Values(game, "obj_blade_rails", "image_index"), expected);

    // In play, deleting the middle of the straight changes nothing; a reset reshapes its ends.
    const std::vector<int32_t> rails = game.Instances("obj_blade_rails");
    game.SetGlobal("play", 1);
    game.Step();
    Game_Call(B_instance_destroy, game.Instance(rails[19]), game.Instance(rails[19]));
    game.Step(2);
    EXPECT_EQ(game.Var(rails[18], "image_index").real, 10);
    EXPECT_EQ(game.Var(rails[20], "image_index").real, 10);
    game.SetGlobal("reset", 1);
    game.Step();
    game.SetGlobal("reset", 0);
    EXPECT_EQ(game.Var(rails[18], "image_index").real, 0);
    EXPECT_EQ(game.Var(rails[20], "image_index").real, 0);
}

// A saw blade on the loop circles it clockwise for ever, turning exactly on each corner's centre,
// at 4 pixels a step. With a negative speed it first runs up off its corner (the start direction
// it is given there is 270 and it travels against it), turns back one pixel above the cell, and
// then circles the same way.
TEST(SawBlade, RidesARailLoopTurningOnTheCornerCentres) {
    struct Sample {
        int step;
        double x, y, direction;
    };
    struct Case {
        const char* name;
        double speed;
        std::vector<Sample> samples;
    };
    const std::vector<Case> cases = {
        {"speed 4",
         4,
         {{0, 272, 2192, 0},
          {4, 288, 2192, 0},
          {8, 304, 2192, 270},
          {16, 304, 2224, 180},
          {24, 272, 2224, 90},
          {32, 272, 2192, 0},
          {72, 304, 2192, 270}}},
        {"speed -1",
         -1,
         {{0, 272, 2192, 270},
          {17, 272, 2175, 270}, // a pixel above its cell
          {18, 272, 2176, 90},  // turned back, into the cell again
          {34, 272, 2192, 180}, // the corner's centre: along the top, to the right
          {35, 273, 2192, 180},
          {66, 304, 2192, 90},
          {98, 304, 2224, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Game game;
        if (!Circuit_Load(game, Loop({{"obj_sawblade", 256, 2176, {{"s", c.speed}, {"z", 1}}}})))
            GTEST_SKIP() << "no X display";
        const int32_t blade = First(game, "obj_sawblade");
        game.Step(2);
        game.SetGlobal("play", 1);
        int step = 0;
        for (const Sample& s : c.samples) {
            game.Step(s.step - step);
            step = s.step;
            SCOPED_TRACE("step " + std::to_string(step));
            EXPECT_AT(game, blade, s.x, s.y);
            EXPECT_EQ(game.Var(blade, "direction").real, s.direction);
        }
    }
}

// Off the rails a blade turns back at every pixel; at the end of a straight it runs one pixel
// past the last cell and comes back. Back in the editor it stands on its start cell again.
TEST(SawBlade, TurnsBackWhereTheTrackEnds) {
    Game game;
    if (!Circuit_Load(game, {{"obj_blade_rails", 64, 1600},
                             {"obj_blade_rails", 96, 1600},
                             {"obj_blade_rails", 128, 1600},
                             {"obj_sawblade", 64, 1600, {{"s", 1}, {"z", 1}}},
                             {"obj_sawblade", 512, 1600, {{"s", 3}, {"z", 1}}}}))
        GTEST_SKIP() << "no X display";
    const std::vector<int32_t> blades = game.Instances("obj_sawblade");
    game.Step(2);
    game.SetGlobal("play", 1);
    double furthest = 0;
    for (int step = 0; step < 200; ++step) {
        game.Step();
        furthest = std::max(furthest, game.Var(blades[0], "x").real);
        const double off = game.Var(blades[1], "x").real;
        ASSERT_TRUE(off == 527 || off == 528) << off << " at step " << step;
    }
    EXPECT_EQ(furthest, 160); // one pixel beyond the last cell, whose right edge is 159
    // Right to 160 in 80 steps, left to 63 by step 177, turned back there: 22 pixels on by step 200.
    EXPECT_AT(game, blades[0], 86, 1616);
    game.SetGlobal("play", 0);
    game.Step();
    EXPECT_AT(game, blades[0], 80, 1616);
}

// The blade kills every player within its circle (32 pixels times its size), and counts its kills
// in its frame up to 3, except while a reset is in progress. A blade that an arm claimed sits on the
// arm's end and no longer rides, though it still spins and kills.
TEST(SawBlade, KillsCountsAndIsHeldByAnArm) {
    Game game;
    if (!Circuit_Load(game, {{"obj_sawblade", 320, 1600, {{"s", 0}, {"z", 2}}},
                             {"obj_blade_rails", 608, 1600},
                             {"obj_blade_rails", 640, 1600},
                             {"obj_mechanics", 544, 1600, {{"s", 0}, {"l", 64}, {"d", 0}}},
                             {"obj_sawblade", 608, 1600, {{"s", 4}, {"z", 1}}}}))
        GTEST_SKIP() << "no X display";
    const std::vector<int32_t> blades = game.Instances("obj_sawblade");
    const int32_t arm = First(game, "obj_mechanics");
    game.Step(2);
    EXPECT_EQ(game.Var(blades[1], "parent").real, arm);
    game.SetGlobal("play", 1);
    const double angle = game.Var(blades[0], "image_angle").real;
    auto kill = [&](double x, double y, bool resetting) {
        const int32_t player = game.Create("obj_player", float(x), float(y));
        game.SetGlobal("reset", resetting ? 1 : 0);
        game.Step();
        game.SetGlobal("reset", 0);
        const bool dead = game.Instance(player) == nullptr || game.Instances("obj_player").empty();
        for (int32_t id : game.Instances("obj_player"))
            Game_Call(B_instance_destroy, game.Instance(id), game.Instance(id));
        return dead;
    };
    EXPECT_TRUE(kill(336 + 60, 1616, false)); // inside the 64-pixel circle
    EXPECT_EQ(game.Var(blades[0], "image_index").real, 1);
    EXPECT_FALSE(kill(336 + 90, 1616, false));
    EXPECT_FALSE(kill(336, 1616, true)); // a reset spares it
    for (int i = 0; i < 3; ++i) kill(336, 1616, false);
    EXPECT_EQ(game.Var(blades[0], "image_index").real, 3);
    EXPECT_NE(game.Var(blades[0], "image_angle").real, angle); // it spins

    // The held blade: on the arm's end cell, never riding the track under it.
    game.Step(30);
    EXPECT_AT(game, blades[1], 624, 1616);
    EXPECT_EQ(game.Var(blades[1], "mSpeed").real, 0);
    game.SetGlobal("play", 0);
    game.Step();
    EXPECT_EQ(game.Var(blades[0], "image_index").real, 0); // the editor washes the blood off
}

// A base rides the loop as a blade does and takes along the laser, the whip and the hand it
// claimed in its cell in the editor: the laser and the whip on its centre, the hand's base on the
// corner of its cell. A blade in its cell is claimed too but rides by itself, at its own speed.
TEST(MechanicBase, CarriesALaserAWhipAndAHandAroundALoop) {
    Game game;
    if (!Circuit_Load(game, Loop({{"obj_mechanic_base", 256, 2176, {{"s", 4}}},
                                  {"obj_lazer", 256, 2176, {{"s", 0}}},
                                  {"obj_whip", 256, 2176, {{"s", 0}, {"l", 3}}},
                                  {"obj_mechanics", 256, 2176, {{"s", 0}, {"l", 64}, {"d", 180}}},
                                  {"obj_sawblade", 256, 2176, {{"s", 1}, {"z", 1}}},
                                  {"obj_lazer", 320, 2176, {{"s", 0}}}})))
        GTEST_SKIP() << "no X display";
    const int32_t base = First(game, "obj_mechanic_base"), whip = First(game, "obj_whip"),
                  hand = First(game, "obj_mechanics"), blade = First(game, "obj_sawblade");
    const std::vector<int32_t> lasers = game.Instances("obj_lazer");
    game.Step(2);
    for (int32_t claimed : {lasers[0], whip, hand, blade}) EXPECT_EQ(game.Var(claimed, "parent").real, base);
    EXPECT_EQ(game.Var(lasers[1], "parent").real, 0); // not in the base's cell
    EXPECT_AT(game, lasers[0], 272, 2192);
    EXPECT_AT(game, whip, 272, 2192);

    game.SetGlobal("play", 1);
    for (int step = 10; step <= 80; step += 10) {
        game.Step(10);
        SCOPED_TRACE("step " + std::to_string(step));
        const Point b = At(game, base), want = AlongLoop(4 * step);
        EXPECT_AT(game, base, want.x, want.y);
        EXPECT_AT(game, lasers[0], b.x, b.y);
        EXPECT_AT(game, whip, b.x, b.y);
        EXPECT_EQ(game.Var(hand, "x1").real, b.x - 16);
        EXPECT_EQ(game.Var(hand, "y1").real, b.y - 16);
    }
    const Point ownWay = AlongLoop(80); // 80 pixels at its own speed
    EXPECT_AT(game, blade, ownWay.x, ownWay.y);
}

// A hand claims the laser, the whip and the hand on its end cell in the editor, where the laser and
// the whip already sit on that cell's centre; in play the arm turns and they follow its end, and
// the hand it carries moves its base with it. A hand whose end rounds to its own cell does not
// claim itself, and so stays where it was placed.
TEST(MechanicHand, ClaimsWhatItsEndReachesAndCarriesIt) {
    Game game;
    if (!Circuit_Load(game, {{"obj_mechanics", 320, 1600, {{"s", 1}, {"l", 64}, {"d", 0}}},
                             {"obj_lazer", 384, 1600, {{"s", 0}}},
                             {"obj_whip", 384, 1600, {{"s", 0}}},
                             {"obj_mechanics", 384, 1600, {{"s", 0}, {"l", 32}, {"d", 0}}}}))
        GTEST_SKIP() << "no X display";
    const std::vector<int32_t> hands = game.Instances("obj_mechanics");
    const int32_t laser = First(game, "obj_lazer"), whip = First(game, "obj_whip");
    game.Step(2);
    EXPECT_EQ(game.Var(hands[0], "x2").real, 384);
    EXPECT_EQ(game.Var(hands[0], "y2").real, 1600);
    for (int32_t claimed : {laser, whip, hands[1]}) EXPECT_EQ(game.Var(claimed, "parent").real, hands[0]);
    EXPECT_EQ(game.Var(hands[0], "parent").real, 0);
    EXPECT_AT(game, laser, 400, 1616);
    EXPECT_AT(game, whip, 400, 1616);
    EXPECT_EQ(game.Var(hands[1], "x1").real, 384); // a carried hand follows in play only

    game.SetGlobal("play", 1);
    game.Step(60); // 30 degrees
    const double dx = 64 * std::cos(M_PI / 6), dy = -64 * std::sin(M_PI / 6);
    EXPECT_NEAR(game.Var(hands[0], "x2").real, 320 + dx, 1e-3);
    EXPECT_NEAR(game.Var(hands[0], "y2").real, 1600 + dy, 1e-3);
    EXPECT_NEAR(game.Var(laser, "x").real, 320 + dx + 16, 1e-3);
    EXPECT_NEAR(game.Var(laser, "y").real, 1600 + dy + 16, 1e-3);
    EXPECT_NEAR(game.Var(whip, "x").real, 320 + dx + 16, 1e-3);
    EXPECT_NEAR(game.Var(whip, "y").real, 1600 + dy + 16, 1e-3);
    EXPECT_NEAR(game.Var(hands[1], "x1").real, 320 + dx, 1e-3);
    EXPECT_NEAR(game.Var(hands[1], "y1").real, 1600 + dy, 1e-3);
}

// An arm short enough that its end rounds to its own cell does not claim itself, and so turns
// about its own cell in play instead of adding its arm to its base every step and wandering off.
TEST(MechanicHand, AnArmEndingOnItsOwnCellDoesNotCarryItself) {
    Game game;
    if (!Circuit_Load(game, {{"obj_mechanics", 640, 1600, {{"s", 1}, {"l", 10}, {"d", 0}}}}))
        GTEST_SKIP() << "no X display";
    const int32_t hand = First(game, "obj_mechanics");
    game.Step(2);
    EXPECT_EQ(game.Var(hand, "x2").real, 640);
    EXPECT_EQ(game.Var(hand, "parent").real, 0);
    game.SetGlobal("play", 1);
    game.Step(60);
    EXPECT_EQ(game.Var(hand, "x1").real, 640);
    EXPECT_EQ(game.Var(hand, "y1").real, 1600);
    EXPECT_NEAR(game.Var(hand, "x2").real, 640 + 10 * std::cos(M_PI / 6), 1e-3);
    EXPECT_NEAR(game.Var(hand, "y2").real, 1600 - 10 * std::sin(M_PI / 6), 1e-3);
}

// The whip's deadly line runs from its pivot for 16 pixels per ball along its direction: a player
// whose box crosses it dies, one beyond its end or behind the pivot lives, and none dies while a
// reset is in progress.
TEST(Whip, KillsAlongItsLine) {
    Game game;
    if (!Circuit_Load(game, {{"obj_whip", 320, 1600, {{"s", 0}, {"l", 5}, {"d", 0}}}}))
        GTEST_SKIP() << "no X display";
    game.Step(2);
    game.SetGlobal("play", 1);
    const int32_t probe = game.Create("obj_player", 0, 0);
    const double left = game.Var(probe, "bbox_left").real, right = game.Var(probe, "bbox_right").real;
    const double middle = (game.Var(probe, "bbox_top").real + game.Var(probe, "bbox_bottom").real) / 2;
    Game_Call(B_instance_destroy, game.Instance(probe), game.Instance(probe));
    // The line: y 1616, x from 336 to 416.
    struct Case {
        const char* name;
        double boxLeft;
        bool resetting, dies;
    };
    const std::vector<Case> cases = {
        {"across the first ball", 330, false, true},
        {"box near the line's end", 412, false, true},
        {"beyond the end", 420, false, false},
        {"behind the pivot", 330 - (right - left) - 8, false, false},
        {"on the line during a reset", 360, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game.Create("obj_player", float(c.boxLeft - left), float(std::round(1616 - middle)));
        game.SetGlobal("reset", c.resetting ? 1 : 0);
        game.Step();
        game.SetGlobal("reset", 0);
        EXPECT_EQ(game.Instances("obj_player").empty(), c.dies);
        for (int32_t id : game.Instances("obj_player"))
            Game_Call(B_instance_destroy, game.Instance(id), game.Instance(id));
    }
}

namespace {
// The player's box relative to its position: left, right, top and bottom offsets.
struct Box {
    double left, right, top, bottom;
};
Box PlayerBox(Game& game, int32_t player) {
    const Point p = At(game, player);
    return {game.Var(player, "bbox_left").real - p.x, game.Var(player, "bbox_right").real - p.x,
            game.Var(player, "bbox_top").real - p.y, game.Var(player, "bbox_bottom").real - p.y};
}
} // namespace

// A horizontal lift between two walls: 2 pixels a step at speed 8, turning where a wall comes
// within a pixel of either side. The player standing on it follows what the lift did the step
// before, so it keeps its place on the lift all the way.
TEST(Lifts, AHorizontalLiftRunsBetweenTwoWallsCarryingThePlayer) {
    Game game;
    if (!Play(game, Floor({{"obj_solid", 128, 2336},
                           {"obj_lift_horizontal", 192, 2336, {{"s", 8}}},
                           {"obj_solid", 352, 2336}})))
        GTEST_SKIP() << "no X display";
    const int32_t lift = First(game, "obj_lift_horizontal"), player = First(game, "obj_player");
    ASSERT_GE(player, 0);
    const Box box = PlayerBox(game, player);
    // On the lift's middle, its feet on the lift's solid top (row 8 of its cell).
    game.SetVar(player, "x", 192 + 16 - (box.left + box.right + 1) / 2);
    game.SetVar(player, "y", 2344 - 1 - box.bottom);
    const Point start = At(game, player);
    // The first step's carry reads what the lift did in the editor: nothing.
    game.Step();
    double before = game.Var(lift, "x").real;
    game.Step();
    const double offset = game.Var(player, "x").real - before;
    before = game.Var(lift, "x").real;
    std::vector<std::pair<int, double>> turns;
    double lastXx = game.Var(lift, "xx").real;
    for (int step = 1; step <= 200; ++step) {
        game.Step();
        const double x = game.Var(lift, "x").real, xx = game.Var(lift, "xx").real;
        if ((xx > 0) != (lastXx > 0)) turns.emplace_back(step, x);
        lastXx = xx;
        ASSERT_EQ(game.Var(player, "x").real - before, offset) << "step " << step;
        ASSERT_EQ(game.Var(player, "y").real, start.y) << "step " << step;
        before = x;
    }
    // Near a wall it flips at every quarter and backs off on every second one, so the steps in
    // which it turns show it short of the wall: (step, x).
    const std::vector<std::pair<int, double>> expected = {{61, 317.5}, {141, 163}};
    EXPECT_EQ(turns, expected);
}

// The jump out of a vertical lift lifts the player one pixel before the jump, however many
// vertical lifts the room holds.
TEST(Lifts, AJumpOutOfAVerticalLiftRisesAsHighWithMoreLiftsAbout) {
    std::vector<double> rises;
    for (int others : {0, 2}) {
        SCOPED_TRACE(std::to_string(others) + " other lifts");
        std::vector<StoredPiece> extra = {{"obj_lift_vertical", 64, 2368, {{"s", 0}}}};
        for (int i = 0; i < others; ++i) extra.push_back({"obj_lift_vertical", 576 + 64 * i, 1920, {{"s", 0}}});
        Game game;
        std::vector<StoredPiece> level = Floor(extra);
        level[25] = {"obj_start", 320, 2368};
        if (!Play(game, level)) GTEST_SKIP() << "no X display";
        const int32_t player = First(game, "obj_player");
        ASSERT_GE(player, 0);
        const Box box = PlayerBox(game, player);
        game.SetVar(player, "x", 64 + 16 - (box.left + box.right + 1) / 2);
        game.SetVar(player, "y", 2330);
        game.Step(30);
        ASSERT_NE(game.Var(player, "inLift").real, 0);
        const double y = game.Var(player, "y").real;
        EXPECT_EQ(y, 2368 - 9);
        game.KeyDown('W');
        game.Step();
        game.KeyUp('W');
        rises.push_back(y - game.Var(player, "y").real);
    }
    EXPECT_EQ(rises, (std::vector<double>{7, 7})); // one pixel, then the jump's first 6
}

// A belt carries the player standing on it by the whole part of its speed each step, either way.
TEST(ConveyorBelt, PushesThePlayerByItsSpeed) {
    struct Case {
        double speed, moved;
    };
    for (const Case& c : std::vector<Case>{{4, 20}, {-4, -20}, {2.5, 10}, {0, 0}}) {
        SCOPED_TRACE("speed " + std::to_string(c.speed));
        std::vector<StoredPiece> level = Floor();
        for (int column = 0; column < 25; ++column) level[size_t(column)] = {"obj_assy_line", column * 32, 2400, {{"s", c.speed}}};
        Game game;
        if (!Play(game, level)) GTEST_SKIP() << "no X display";
        const int32_t player = First(game, "obj_player");
        ASSERT_GE(player, 0);
        const Point start = At(game, player);
        game.Step(5);
        EXPECT_AT(game, player, start.x + c.moved, start.y);
        EXPECT_FLOAT_EQ(game.Var(First(game, "obj_assy_line"), "image_speed").real, c.speed / 10);
    }
}


namespace {
const std::filesystem::path kLevels = std::filesystem::path(WARPLINE_SOURCE_DIR) / "tests" / "game" / "levels";

// Every moving device in one level. Along the floor: a belt, a pit with a vertical lift that
// climbs beside a ledge, a horizontal lift running from that ledge to a far one, and past it a
// blade circling a loop on the floor. High above the horizontal lift, a base circles its own
// loop with a laser pointing up, a whip and a turning hand.
std::vector<StoredPiece> AllMovingDevices() {
    std::vector<StoredPiece> level;
    auto solid = [&](int x, int y) { level.push_back({"obj_solid", x, y}); };
    for (int column = 0; column < 36; ++column) {
        const int x = column * 32;
        if (column >= 5 && column <= 8)
            level.push_back({"obj_assy_line", x, 2400, {{"s", 4}}});
        else if (column != 11)
            solid(x, 2400);
    }
    solid(352, 2432); // the pit's bottom
    solid(352, 2112); // the vertical lift's ceiling
    level.push_back({"obj_lift_vertical", 352, 2400, {{"s", -8}}});
    for (int x : {384, 416, 448}) solid(x, 2272);
    level.push_back({"obj_lift_horizontal", 480, 2272, {{"s", 8}}});
    for (int x : {704, 736, 768}) solid(x, 2272);
    for (int x : {896, 928})
        for (int y : {2336, 2368}) level.push_back({"obj_blade_rails", x, y});
    level.push_back({"obj_sawblade", 896, 2336, {{"s", 4}, {"z", 1}}});
    for (int x : {576, 608})
        for (int y : {2144, 2176}) level.push_back({"obj_blade_rails", x, y});
    level.push_back({"obj_mechanic_base", 576, 2144, {{"s", 2}}});
    level.push_back({"obj_lazer", 576, 2144, {{"s", 0}, {"d", 90}}});
    level.push_back({"obj_whip", 576, 2144, {{"s", 2}, {"l", 3}}});
    level.push_back({"obj_mechanics", 576, 2144, {{"s", 1}, {"l", 48}, {"d", 180}}});
    level.push_back({"obj_start", 64, 2368});
    return level;
}

// The kept level's bytes.
std::string KeptLevel() {
    std::ifstream in(kLevels / "moving_run.dat", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// One line of where everything stands after a step: the player ("-" while there is none), the
// two lifts, the blade, the base, the laser and its beam's end, the whip with its direction and
// the hand's end.
std::string Positions(const Game& game) {
    std::ostringstream line;
    auto at = [&](const char* object) {
        const int32_t id = First(game, object);
        if (id < 0) {
            line << " -";
            return id;
        }
        line << " " << game.Var(id, "x").real << "," << game.Var(id, "y").real;
        return id;
    };
    at("obj_player");
    line << " |";
    at("obj_lift_vertical");
    at("obj_lift_horizontal");
    at("obj_sawblade");
    at("obj_mechanic_base");
    const int32_t laser = at("obj_lazer");
    line << " " << game.Var(laser, "xx").real << "," << game.Var(laser, "yy").real;
    const int32_t whip = at("obj_whip");
    line << " " << game.Var(whip, "direction").real;
    const int32_t hand = First(game, "obj_mechanics");
    line << " " << game.Var(hand, "x2").real << "," << game.Var(hand, "y2").real;
    return line.str();
}

// The level loaded from its kept file into the editor, as the run began.
void LoadKeptLevel(Game& game) {
    Circuit_LoadBytes(game, KeptLevel());
}
} // namespace

// Makes the run kept in levels/moving_run.*, when WARPLINE_RECORD_RUNS=1: the level written from
// AllMovingDevices, and a player's input recorded as the harness plays it. The player reacts to
// what it sees: it rides the belt to the pit's edge, waits for the vertical lift to come down,
// steps on and rides it up, jumps off onto the ledge, waits at the ledge's end for the horizontal
// lift, rides it to its far end, jumps onto the far ledge and falls onto the circling blade.
TEST(MovingDevicesRun, IsRecordedOnRequest) {
    const char* asked = std::getenv("WARPLINE_RECORD_RUNS");
    if (!asked || std::string(asked) != "1") GTEST_SKIP() << "WARPLINE_RECORD_RUNS=1 records the run";
    const std::filesystem::path recording = std::filesystem::temp_directory_path() /
                                            ("warpline-moving-run-" + std::to_string(::getpid()) + ".rec");
    Game game;
    game.switches = {"-record", recording.string()};
    if (!game.Start()) GTEST_SKIP() << "no X display";
    std::ofstream(kLevels / "moving_run.dat", std::ios::binary) << Circuit_LevelFile(AllMovingDevices());
    LoadKeptLevel(game);

    const int32_t down = First(game, "obj_lift_vertical"), across = First(game, "obj_lift_horizontal");
    auto player = [&](const char* name) {
        const int32_t id = First(game, "obj_player");
        return id < 0 ? -1.0 : game.Var(id, name).real;
    };
    auto until = [&](const std::function<bool()>& done, int most) {
        for (int i = 0; i < most && !done(); ++i) game.Step();
        ASSERT_TRUE(done());
    };
    game.Step(2);
    game.KeyDown(VK_RETURN);
    game.Step();
    game.KeyUp(VK_RETURN);
    game.Step();
    game.KeyDown('D');
    until([&] { return player("x") >= 330; }, 200);
    game.KeyUp('D');
    until([&] { return game.Var(down, "y").real >= 2390; }, 400);
    game.KeyDown('D');
    until([&] { return player("x") >= 366; }, 20);
    game.KeyUp('D');
    until([&] { return player("inLift") != 0; }, 60);
    until([&] { return game.Var(down, "y").real <= 2300; }, 200);
    game.KeyDown('W');
    game.KeyDown('D');
    game.Step(12);
    game.KeyUp('W');
    until([&] { return player("x") >= 468; }, 80);
    game.KeyUp('D');
    until([&] { return game.Var(across, "x").real <= 488 && game.Var(across, "xx").real < 0; }, 400);
    game.KeyDown('D');
    until([&] { return player("x") >= game.Var(across, "x").real + 12; }, 60);
    game.KeyUp('D');
    until([&] { return game.Var(across, "x").real >= 664; }, 200);
    game.KeyDown('W');
    game.KeyDown('D');
    game.Step(12);
    game.KeyUp('W');
    until([&] { return player("x") < 0; }, 200);
    game.KeyUp('D');
    game.Step(40);
    ASSERT_TRUE(game.Running());
    ASSERT_FALSE(::testing::Test::HasFailure()) << "the run went otherwise: nothing is kept";
    Shell("gzip -9 -n -c '" + recording.string() + "' > '" + (kLevels / "moving_run.rec.gz").string() + "'");
    std::filesystem::remove(recording);
}

// The recorded run played back: every device and the player stand where they stood in the run,
// step by step, as kept in levels/moving_run.path (rewritten with WARPLINE_UPDATE_REFERENCES=1).
// The run's own story is checked besides: the belt pushes, the vertical lift carries the player up
// and the jump out of it lands on the ledge, the horizontal lift carries it at its own pace, and
// the blade kills it.
TEST(MovingDevicesRun, PlaysBackToTheSamePositions) {
    const std::filesystem::path recording = std::filesystem::temp_directory_path() /
                                            ("warpline-moving-run-" + std::to_string(::getpid()) + ".rec");
    Shell("gzip -dc '" + (kLevels / "moving_run.rec.gz").string() + "' > '" + recording.string() + "'");
    const size_t frames = std::filesystem::file_size(recording) / IO_RECORD_FRAME_BYTES;
    ASSERT_GT(frames, 1u);
    Game game;
    game.switches = {"-playback", recording.string()};
    if (!game.Start()) {
        std::filesystem::remove(recording);
        GTEST_SKIP() << "no X display";
    }
    LoadKeptLevel(game);
    std::filesystem::remove(recording);

    // The start took the first frame; each step takes one more.
    std::vector<std::string> path;
    bool pushed = false, carriedUp = false, onTheLedge = false, carriedAcross = false, killed = false;
    double lastX = 0, lastLiftX = 0;
    const int32_t down = First(game, "obj_lift_vertical"), across = First(game, "obj_lift_horizontal");
    for (size_t step = 1; step < frames; ++step) {
        game.Step();
        path.push_back(Positions(game));
        const int32_t player = First(game, "obj_player");
        if (player < 0) {
            killed = killed || carriedAcross;
            continue;
        }
        const double x = game.Var(player, "x").real, y = game.Var(player, "y").real;
        const double liftX = game.Var(across, "x").real;
        // On the belt, walking and pushed: 4 pixels a step more than the walk's 4.
        if (x >= 176 && x <= 256 && x - lastX == 8) pushed = true;
        if (game.Var(player, "inLift").real != 0 && y == game.Var(down, "y").real - 9 && y < 2300) carriedUp = true;
        if (!carriedAcross && y == 2256.25 && x >= 392 && x <= 472) onTheLedge = true;
        if (y == 2264.25 && x - lastX == liftX - lastLiftX && liftX - lastLiftX == 2) carriedAcross = true;
        lastX = x;
        lastLiftX = liftX;
    }
    EXPECT_TRUE(pushed);
    EXPECT_TRUE(carriedUp);
    EXPECT_TRUE(onTheLedge);
    EXPECT_TRUE(carriedAcross);
    EXPECT_TRUE(killed);

    Game_ExpectKeptPath(kLevels / "moving_run.path", path);
}
