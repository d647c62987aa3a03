// Laser emitters in the running game: where a beam ends, its memory from frame to frame (the
// resumed march, the fast path), the beam out of the other portal for every pair of faces,
// what a beam does to the player, ice, power sources and portals, the emitter's turn, carrier
// and editor box, the sparks, and the editor's preview beam.
#include "Game_Circuits.h"
#include "Game_Functions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {
// The room's diagonal, 3200 x 2432: how far a beam reaches.
const double kSight = std::sqrt(3200.0 * 3200.0 + 2432.0 * 2432.0);

struct Point {
    double x, y;
};
Point End(const Game& game, int32_t laser) {
    return {game.Var(laser, "xx").real, game.Var(laser, "yy").real};
}
// Plays without a player: the emitters turn only as fast as they are set to.
void Play(Game& game) {
    game.SetGlobal("play", 1);
    game.SetGlobal("reset", 0);
}
} // namespace

// A beam ends at the first point of its 4-pixel march inside a solid, and remembers how far
// that was; the next frame's march starts one step behind the emitter and ends there again. A
// door shuts a beam out like a wall; a power source does not stop it.
TEST(Laser, BeamsEndInsideTheFirstSolidOnTheirWay) {
    Game game;
    // Each emitter with the solid in front of it, stored as a player's level file keeps them.
    if (!Circuit_Load(game, {
                                {"obj_lazer", 320, 640, {{"d", 0}, {"s", 0}}},
                                {"obj_solid", 448, 640},
                                {"obj_lazer", 640, 640, {{"d", 90}, {"s", 0}}},
                                {"obj_solid", 640, 512},
                                {"obj_lazer", 960, 640, {{"d", 180}, {"s", 0}}},
                                {"obj_solid", 832, 640},
                                {"obj_lazer", 1280, 640, {{"d", 270}, {"s", 0}}},
                                {"obj_lazer_box", 1280, 704, {{"p", 1}}},
                                {"obj_solid", 1280, 768},
                                {"obj_lazer", 1792, 640, {{"d", 0}, {"s", 0}}},
                                {"obj_door", 1920, 640},
                            }))
        GTEST_SKIP() << "no X display";
    game.Step(2);
    Play(game);
    const std::vector<int32_t> lasers = game.Instances("obj_lazer");
    ASSERT_EQ(lasers.size(), 5u);
    struct Case {
        const char* name;
        Point end;
        double prev;
    };
    const Case cases[] = {
        {"right onto a wall's near edge", {448, 656}, 112},
        {"up: four pixels into the wall", {656, 540}, 116},
        {"left", {860, 656}, 116},
        {"down, over a power source", {1296, 768}, 112},
    };
    for (int frame = 0; frame < 3; ++frame) {
        game.Step();
        for (size_t i = 0; i < 4; ++i) {
            const Point end = End(game, lasers[i]);
            EXPECT_EQ(end.x, cases[i].end.x) << cases[i].name << ", frame " << frame;
            EXPECT_EQ(end.y, cases[i].end.y) << cases[i].name << ", frame " << frame;
            EXPECT_EQ(game.Var(lasers[i], "prev").real, cases[i].prev) << cases[i].name;
            EXPECT_EQ(game.Var(lasers[i], "collison").real, 0) << cases[i].name;
        }
        const Point door = End(game, lasers[4]);
        EXPECT_GE(door.x, 1920);
        EXPECT_LT(door.x, 1952) << "the closed door stops the beam";
        EXPECT_EQ(door.y, 656);
    }
}

// Nothing in the way: the first trace marches until it is past the room's diagonal, every later
// one draws the whole length at once. A blocker put in the way is found in the same frame; one
// taken away lets the march resume out where the beam ended, one step back.
TEST(Laser, AFreeBeamTakesTheFastPathUntilSomethingBlocksIt) {
    Game game;
    if (!game.Start({{"obj_lazer", 640, 1600}})) GTEST_SKIP() << "no X display";
    Play(game);
    const int32_t laser = game.Instances("obj_lazer").at(0);
    game.SetVar(laser, "rSpeed", 0);
    game.Step();
    const double marched = 4 * (std::floor(kSight / 4) + 1);
    EXPECT_EQ(End(game, laser).x, 656 + marched);
    EXPECT_EQ(game.Var(laser, "collison").real, 1);
    EXPECT_EQ(game.Var(laser, "prev").real, 0);
    game.Step();
    EXPECT_NEAR(End(game, laser).x, 656 + kSight, 1e-3) << "the fast path: the whole reach";
    EXPECT_EQ(End(game, laser).y, 1616);

    const int32_t wall = game.Create("obj_solid", 800, 1600);
    game.Step();
    EXPECT_EQ(End(game, laser).x, 800);
    EXPECT_EQ(game.Var(laser, "collison").real, 0);
    EXPECT_EQ(game.Var(laser, "prev").real, 144);

    // The wall gone: out at 144, one step back to 796 (outside), then on until the march has
    // gone more than a diagonal from where it resumed.
    Game_Call(B_instance_destroy, game.Instance(wall), game.Instance(wall));
    game.Step();
    EXPECT_EQ(End(game, laser).x, 800 + marched);
    EXPECT_EQ(game.Var(laser, "collison").real, 1);
    EXPECT_EQ(game.Var(laser, "takeback").real, 0);

    // A wall that moves into the beam, out of it and back is found in each frame it stands in
    // the way, with nothing made or destroyed in between.
    const int32_t mover = game.Create("obj_solid", 1024, 1700);
    game.Step();
    EXPECT_NEAR(End(game, laser).x, 656 + kSight, 1e-3) << "below the beam";
    game.SetVar(mover, "y", 1600);
    game.Step();
    EXPECT_EQ(End(game, laser).x, 1024) << "moved into the beam";
    game.SetVar(mover, "y", 1700);
    game.Step();
    EXPECT_GT(End(game, laser).x, 1024) << "moved out of it";
    game.SetVar(mover, "y", 1600);
    game.Step();
    EXPECT_EQ(End(game, laser).x, 1024) << "back in it";
}

// A beam into one portal leaves the other, turned by the sum of the two faces' angles less its
// own direction: for every pair of faces it leaves the exit face outwards and ends on the wall
// three cells out. The touch shows its continuation in the same frame.
TEST(Laser, ABeamLeavesTheOtherPortalForEveryPairOfFaces) {
    Game game;
    // The entry block, the exit block, the emitter and the wall behind the exit: moved per case.
    if (!game.Start({{"obj_solid", 960, 960}, {"obj_solid", 1920, 960}, {"obj_lazer", 0, 0}, {"obj_solid", 0, 0}}))
        GTEST_SKIP() << "no X display";
    Play(game);
    const int32_t laser = game.Instances("obj_lazer").at(0), wall = game.Instances("obj_solid").at(2);
    const int32_t orange = game.Create("obj_portal_orange", 0, 0), blue = game.Create("obj_portal_blue", 0, 0);
    game.SetVar(laser, "rSpeed", 0);

    // A face of a block at cell (bx, by): its angle, its middle, its outward step.
    struct Face {
        double angle, dx, dy, ox, oy;
    };
    const Face faces[4] = {{0, 16, 0, 0, -1}, {90, 0, 16, -1, 0}, {180, 16, 32, 0, 1}, {270, 32, 16, 1, 0}};
    const char* names[4] = {"top", "left", "bottom", "right"};
    for (const Face& in : faces)
        for (const Face& out : faces) {
            const std::string name = std::string("in at the ") + names[int(in.angle) / 90] + ", out at the " +
                                     names[int(out.angle) / 90];
            const Point entry = {960 + in.dx, 960 + in.dy}, exit = {1920 + out.dx, 960 + out.dy};
            game.SetVar(orange, "x", entry.x);
            game.SetVar(orange, "y", entry.y);
            game.SetVar(orange, "image_angle", in.angle);
            game.SetVar(blue, "x", exit.x);
            game.SetVar(blue, "y", exit.y);
            game.SetVar(blue, "image_angle", out.angle);
            // The emitter five cells' worth out from the entry face, aimed at it.
            const double direction = in.angle + 270;
            game.SetVar(laser, "x", entry.x + in.ox * 80);
            game.SetVar(laser, "y", entry.y + in.oy * 80);
            game.SetVar(laser, "direction", direction);
            game.SetVar(wall, "x", 1920 + out.ox * 96);
            game.SetVar(wall, "y", 960 + out.oy * 96);
            game.Step();
            // The emitter keeps its direction within 0 to 360; the sum is not brought back.
            EXPECT_EQ(game.Var(laser, "blue_angle").real, out.angle + in.angle - std::fmod(direction, 360)) << name;
            EXPECT_EQ(game.Var(laser, "orange").real, 2) << name;
            EXPECT_LT(game.Var(laser, "blue").real, 0) << name;
            // On the wall: 64 pixels out to the right and down, 68 to the left and up.
            const double reach = out.ox + out.oy > 0 ? 64 : 68;
            const Point end = End(game, laser);
            EXPECT_EQ(end.x, exit.x + out.ox * reach) << name;
            EXPECT_EQ(end.y, exit.y + out.oy * reach) << name;
        }
}

// A continued beam that crosses the other portal goes on straight; one trace that passes over
// both portals continues out of each. With one portal gone nothing continues, and the exit
// directions keep their last values.
TEST(Laser, ContinuationsGoOnceThroughEachPortal) {
    Game game;
    if (!game.Start({{"obj_solid", 960, 960}, {"obj_solid", 1504, 942}, {"obj_lazer", 960, 864}}))
        GTEST_SKIP() << "no X display";
    Play(game);
    const int32_t laser = game.Instances("obj_lazer").at(0);
    game.SetVar(laser, "rSpeed", 0);
    game.SetVar(laser, "direction", 270);
    // Down into the orange portal on top of the block below; out of the blue one on the left
    // face of a block further right, to the left (0 + 90 - 270 = -180), just over the orange
    // portal's strip and on to the end of its reach.
    game.Create("obj_portal_orange", 976, 960);
    const int32_t blue = game.Create("obj_portal_blue", 1504, 958);
    game.SetVar(blue, "image_angle", 90);
    game.Step();
    EXPECT_EQ(game.Var(laser, "orange").real, 2);
    EXPECT_LT(game.Var(laser, "blue").real, 0) << "a continuation touches no portal";
    EXPECT_EQ(game.Var(laser, "blue_angle").real, -180);
    EXPECT_EQ(End(game, laser).x, 1504 - 4 * (std::floor(kSight / 4) + 1));
    EXPECT_EQ(End(game, laser).y, 958);

    // The blue portal on the left face of a small block beside the beam: the beam passes over
    // its strip on the way down, so both continue; the orange one's, drawn last, ends at once
    // in the block under it.
    game.SetVar(game.Instances("obj_solid").at(1), "x", 978);
    game.SetVar(game.Instances("obj_solid").at(1), "y", 900);
    game.SetVar(blue, "x", 978);
    game.SetVar(blue, "y", 916);
    game.Step();
    EXPECT_EQ(game.Var(laser, "orange").real, 2);
    EXPECT_EQ(game.Var(laser, "blue").real, 2);
    EXPECT_EQ(End(game, laser).x, 972);
    EXPECT_EQ(End(game, laser).y, 960);

    Game_Call(B_instance_destroy, game.Instance(blue), game.Instance(blue));
    game.SetVar(laser, "direction", 0);
    game.Step();
    EXPECT_EQ(game.Var(laser, "orange_angle").real, -180) << "kept while a portal is missing";
    EXPECT_EQ(game.Var(laser, "orange").real, 1) << "no touch counts without the pair";
    EXPECT_EQ(End(game, laser).y, 880) << "only the emitter's own beam";
}

// The player anywhere on the line from the emitter to the point dies, even when the only point
// tested lies far beyond him (a beam on the fast path); nobody dies during a reset, but for the
// older form of the beam.
TEST(Laser, TheBeamKillsThePlayerOnItsLineButNotDuringAReset) {
    Game game;
    std::vector<GamePiece> level;
    for (int column = 0; column < 25; ++column) level.push_back({"obj_solid", float(column * 32), 2400});
    level.push_back({"obj_start", 64, 2368});
    level.push_back({"obj_lazer", 256, 2368});
    if (!game.Start(level)) GTEST_SKIP() << "no X display";
    const int32_t laser = game.Instances("obj_lazer").at(0);
    game.SetVar(laser, "start_rSpeed", 0);
    game.SetVar(laser, "start_direction", 90);
    game.KeyDown(VK_RETURN);
    game.Step();
    game.KeyUp(VK_RETURN);
    game.Step(3);
    ASSERT_EQ(game.Instances("obj_player").size(), 1u);
    EXPECT_EQ(game.Var(laser, "collison").real, 1) << "up into nothing: the fast path";

    const int32_t player = game.Instances("obj_player")[0];
    game.SetGlobal("reset", 1);
    game.SetVar(player, "x", 272);
    game.SetVar(player, "y", 1900);
    game.Step();
    EXPECT_EQ(game.Instances("obj_player").size(), 1u) << "spared while the level resets";
    game.SetGlobal("reset", 0);
    game.SetVar(player, "y", 1900);
    game.Step();
    EXPECT_TRUE(game.Instances("obj_player").empty());

    // The older form of the beam spares nobody, reset or not.
    game.Create("obj_player", 272, 1900);
    game.SetGlobal("reset", 1);
    game.DrawFrame([&] { game.Call("draw_laser_BACKUP", laser, {272, 2384, 90, 4000, 0, 4, 255, 4, 1}); });
    EXPECT_TRUE(game.Instances("obj_player").empty());
}

// While playing, a beam's points wear the ice that stops it, one a frame, and drive every power
// source of the network of one it crosses against its resting state; a beam on the fast path
// drives the source it crosses only in its first frame. In the editor nothing reacts.
TEST(Laser, BeamsWearIceAndDrivePowerSourcesOnlyInPlay) {
    Game game;
    if (!Circuit_Load(game, {
                                {"obj_lazer", 320, 1600, {{"d", 270}, {"s", 0}}},
                                {"obj_lazer_box", 320, 1664, {{"p", 1}}},
                                {"obj_solid", 320, 1728},
                                {"obj_lazer_box", 640, 1664, {{"p", 0}}},
                                {"obj_lazer", 960, 1600, {{"d", 90}, {"s", 0}}},
                                {"obj_lazer_box", 960, 1536, {{"p", 0}}},
                                {"obj_lazer", 1280, 1600, {{"d", 0}, {"s", 0}}},
                                {"obj_ice", 1408, 1600},
                            }))
        GTEST_SKIP() << "no X display";
    const std::vector<int32_t> boxes = game.Instances("obj_lazer_box"), lasers = game.Instances("obj_lazer");
    const int32_t ice = game.Instances("obj_ice").at(0), iceLaser = lasers.at(2);
    game.SetVar(ice, "milSec", 30);
    game.Step(3);
    EXPECT_EQ(game.Var(ice, "milSec").real, 30) << "editing";
    EXPECT_EQ(Circuit_Values(game, "obj_lazer_box", "powered"), (std::vector<double>{1, 0, 0}));
    EXPECT_LT(game.Var(boxes[0], "holdPower").real, 1);

    Play(game);
    for (int32_t box : {boxes[0], boxes[1]})
        game.SetVar(box, "myCircuits", 777);
    // The beam up into the open went on the fast path while editing: a fresh march.
    EXPECT_EQ(game.Var(lasers[1], "collison").real, 1);
    game.SetVar(lasers[1], "collison", 0);
    game.Step();
    EXPECT_EQ(game.Var(ice, "milSec").real, 29);
    EXPECT_EQ(game.Var(iceLaser, "ice").real, ice);
    EXPECT_EQ(End(game, iceLaser).x, 1408);
    // The beam on the first source: it and its twin are turned from their resting states.
    EXPECT_EQ(Circuit_Values(game, "obj_lazer_box", "powered"), (std::vector<double>{0, 1, 1}));
    EXPECT_EQ(Circuit_Values(game, "obj_lazer_box", "holdPower"), (std::vector<double>{2, 2, 2}));
    // What the last point found: the end on the wall is no source.
    EXPECT_EQ(game.Var(lasers[0], "laz").real, -4);
    EXPECT_EQ(game.Var(lasers[0], "myCircuits").real, 0);

    game.Step(2);
    EXPECT_EQ(game.Var(ice, "milSec").real, 27);
    EXPECT_EQ(Circuit_Values(game, "obj_lazer_box", "powered"), (std::vector<double>{0, 1, 0}))
        << "the fast beam no longer drives the source it crosses";
    EXPECT_EQ(game.Var(lasers[1], "collison").real, 1);
}

// The emitter stands at its cell's centre and turns by half its speed a step while playing; it
// is back at its placed direction in the first step of editing. Only the square right of and
// below its centre raises it and shows its speed.
TEST(Laser, TheEmitterTurnsInPlayAndShowsItsSpeedInTheEditor) {
    Game game;
    if (!Circuit_Load(game, {{"obj_lazer", 320, 2240, {{"d", 30}, {"s", 2}}}})) GTEST_SKIP() << "no X display";
    const int32_t laser = game.Instances("obj_lazer").at(0);
    EXPECT_EQ(game.Var(laser, "x").real, 336);
    EXPECT_EQ(game.Var(laser, "y").real, 2256);

    struct Hover {
        int x, y;
        double depth;
    };
    // The view shows the room from (0, 1824).
    for (const Hover& h : {Hover{330, 426, -10}, Hover{345, 441, -1330}}) {
        game.MouseMove(h.x, h.y);
        game.Step();
        EXPECT_EQ(game.Var(laser, "depth").real, h.depth) << h.x << ", " << h.y;
    }
    EXPECT_EQ(game.Var(laser, "t").text, "Speed: 2");
    EXPECT_EQ(game.Var(laser, "direction").real, 30);

    Play(game);
    game.Step(60);
    EXPECT_NEAR(game.Var(laser, "direction").real, 90, 1e-9) << "60 degrees a second";
    EXPECT_NEAR(game.Var(laser, "dir").real, 90, 1e-9);
    game.SetGlobal("play", 0);
    game.Step();
    EXPECT_EQ(game.Var(laser, "direction").real, 30);
}

// A carried emitter stands on its carrier's point after every step: the end of a hand's arm, a
// rail base's centre. It stays where it was when its carrier goes.
TEST(Laser, ACarriedEmitterFollowsItsCarrier) {
    Game game;
    if (!game.Start({{"obj_lazer", 320, 1600}})) GTEST_SKIP() << "no X display";
    Play(game);
    const int32_t laser = game.Instances("obj_lazer").at(0);
    EXPECT_EQ(game.Var(laser, "x").real, 336) << "at its cell's centre";
    EXPECT_EQ(game.Var(laser, "image_blend").real, 255);
    EXPECT_NEAR(game.Var(laser, "SIGHTMAX").real, kSight, 1e-9);
    // The hand works out its arm's end in its Step; the laser stands at the centre of that cell.
    const int32_t hand = game.Create("obj_mechanics", 640, 1600);
    game.SetVar(laser, "parent", hand);
    game.Step();
    EXPECT_EQ(game.Var(laser, "x").real, game.Var(hand, "x2").real + 16);
    EXPECT_EQ(game.Var(laser, "y").real, game.Var(hand, "y2").real + 16);

    const int32_t base = game.Create("obj_mechanic_base", 960, 1600);
    game.SetVar(laser, "parent", base);
    game.Step();
    EXPECT_EQ(game.Var(laser, "x").real, game.Var(base, "x").real);
    EXPECT_EQ(game.Var(laser, "y").real, game.Var(base, "y").real);
    const double x = game.Var(base, "x").real;
    Game_Call(B_instance_destroy, game.Instance(base), game.Instance(base));
    game.Step(2);
    EXPECT_EQ(game.Var(laser, "x").real, x);
}

// The beam's sparks: one per trace near its end while playing and while the budget allows,
// coloured like the solid nearest to them; none in the editor.
TEST(Sparkle, OneSparkPerTraceWhilePlaying) {
    Game game;
    if (!game.Start({{"obj_lazer", 320, 640}, {"obj_solid", 448, 640}})) GTEST_SKIP() << "no X display";
    const int32_t laser = game.Instances("obj_lazer").at(0);
    game.Step(2);
    EXPECT_TRUE(game.Instances("obj_sparkle").empty()) << "editing";
    Play(game);
    game.SetVar(laser, "rSpeed", 0);
    game.SetGlobal("particles", 500);
    game.SetGlobal("particlesTotal", 0);
    game.Step();
    const std::vector<int32_t> sparks = game.Instances("obj_sparkle");
    ASSERT_EQ(sparks.size(), 1u);
    EXPECT_EQ(game.Var(sparks[0], "x").real, 440) << "8 pixels back from the end";
    EXPECT_EQ(game.Var(sparks[0], "image_blend").real, 0x404040);
    EXPECT_EQ(game.Var(sparks[0], "image_alpha").real, 1);
    EXPECT_EQ(game.Global("particlesTotal").real, 1);

    // The budget spent: no more.
    game.SetGlobal("particles", game.Global("particlesTotal").real);
    const size_t before = game.Instances("obj_sparkle").size();
    game.Step();
    EXPECT_LE(game.Instances("obj_sparkle").size(), before);
}

// A spark falls until it stands on a solid or on top of a jump-through floor and goes then,
// counted out once whatever removes it; one made inside a jump-through floor falls through.
TEST(Sparkle, FallsLandsAndIsCountedOutOnce) {
    Game game;
    if (!game.Start({})) GTEST_SKIP() << "no X display";
    Play(game);
    game.SetGlobal("particlesTotal", 0);
    auto spark = [&](float x, float y) {
        const int32_t id = game.Create("obj_sparkle", x, y);
        game.SetVar(id, "hspd", 0);
        game.SetVar(id, "vspd", 0);
        return id;
    };
    // No solid anywhere: nothing to take a colour from.
    const int32_t dark = spark(100, 100);
    EXPECT_EQ(game.Var(dark, "image_blend").real, 0);
    EXPECT_EQ(game.Var(dark, "image_alpha").real, 0);
    Game_Call(B_instance_destroy, game.Instance(dark), game.Instance(dark));
    game.SetGlobal("particlesTotal", 0);

    game.Create("obj_solid", 320, 2368);
    game.Create("obj_jumpthru", 640, 2304);
    const int32_t onFloor = spark(330, 2364);
    const int32_t onTop = spark(650, 2280), inside = spark(660, 2306);
    const int32_t gone = spark(-2, 2500); // left of the view and below the room at once
    EXPECT_EQ(game.Global("particlesTotal").real, 4);
    game.Step();
    EXPECT_EQ(game.Instance(onFloor), nullptr);
    EXPECT_EQ(game.Instance(gone), nullptr);
    EXPECT_EQ(game.Global("particlesTotal").real, 2);

    double lastY = 0;
    for (int i = 0; i < 60 && game.Instance(onTop); ++i) {
        lastY = game.Var(onTop, "y").real;
        game.Step();
    }
    EXPECT_EQ(game.Instance(onTop), nullptr);
    EXPECT_EQ(lastY, 2300) << "on the floor's top edge";
    EXPECT_NE(game.Instance(inside), nullptr) << "falls through";
    EXPECT_GT(game.Var(inside, "y").real, 2320);
    EXPECT_EQ(game.Global("particlesTotal").real, 1);
}

// The editor's preview from the cursor's cell: from the cell's centre, through everything but
// wall tiles, never much longer than 1000 pixels, and with no effect on anything.
TEST(Laser, TheEditorPreviewStopsOnlyAtWallTiles) {
    Game game;
    if (!game.Start({{"obj_block", 480, 1600},
                     {"obj_solid", 640, 1600},
                     {"obj_lazer_box", 320, 1536},
                     {"obj_ice", 320, 1376}}))
        GTEST_SKIP() << "no X display";
    Play(game);
    game.SetGlobal("particles", 500);
    game.SetGlobal("particlesTotal", 0);
    const int32_t mouse = game.Instances("obj_mouse").at(0);
    const int32_t box = game.Instances("obj_lazer_box").at(0), ice = game.Instances("obj_ice").at(0);
    game.SetVar(ice, "milSec", 30);
    game.SetVar(box, "holdPower", 0);
    game.SetVar(box, "powered", 0);
    auto preview = [&](double x, double y, double direction) {
        game.SetVar(mouse, "x", x);
        game.SetVar(mouse, "y", y);
        return game.DrawFrame(
            [&] { game.Call("draw_lazor_dummy", mouse, {x, y, direction, 1000, 1, 4, 255, 4, 1}); });
    };
    preview(320, 1600, 0);
    EXPECT_EQ(End(game, mouse).x, 624) << "through the portal surface, into the wall tile";
    EXPECT_EQ(End(game, mouse).y, 1600);

    // Up over the source and the ice: 1004 pixels, nothing reacts.
    preview(320, 1600, 90);
    EXPECT_EQ(End(game, mouse).y, 1600 - 1004);
    EXPECT_EQ(game.Var(box, "holdPower").real, 0);
    EXPECT_EQ(game.Var(ice, "milSec").real, 30);
    EXPECT_TRUE(game.Instances("obj_sparkle").empty());

    // Drawn from the cell's centre, red, four pixels thick.
    const Picture p = preview(100, 100, 0);
    auto red = [&](int x, int y) { return (p.At(x, y) >> 16) > 0xC0 && (p.At(x, y) & 0xFFFF) == 0; };
    EXPECT_TRUE(red(300, 116));
    EXPECT_TRUE(red(300, 119));
    EXPECT_FALSE(red(300, 121));
    EXPECT_FALSE(red(300, 114));
    EXPECT_FALSE(red(110, 117)) << "starts at the centre";
}

// What a player sees: a beam from a turning emitter ending on a wall with its sparks, a beam into
// the orange portal on a floor coming out of the blue one on a wall's side, and a beam across
// the open room.
TEST(LaserPicture, BeamsSparksAndABeamThroughThePortals) {
    Game game;
    std::vector<GamePiece> level;
    for (int column = 0; column < 25; ++column) level.push_back({"obj_solid", float(column * 32), 2400});
    for (int row = 0; row < 8; ++row) level.push_back({"obj_solid", 736, float(2144 + row * 32)});
    level.push_back({"obj_solid", 384, 2368});
    level.push_back({"obj_lazer", 96, 2048});
    level.push_back({"obj_lazer", 384, 1920});
    level.push_back({"obj_lazer", 576, 2272});
    if (!game.Start(level)) GTEST_SKIP() << "no X display";
    const std::vector<int32_t> lasers = game.Instances("obj_lazer");
    const double directions[3] = {300, 270, 0};
    for (size_t i = 0; i < 3; ++i) {
        game.SetVar(lasers[i], "start_direction", directions[i]);
        game.SetVar(lasers[i], "start_rSpeed", 0);
    }
    game.MouseMove(1000, 10);
    game.Step(2);
    Play(game);
    game.SetGlobal("particles", 500);
    game.SetGlobal("particlesTotal", 0);
    // The second emitter shines down into the orange portal on the block's top; the blue one
    // sits on the tall wall's left face, so the beam leaves it to the left.
    game.Create("obj_portal_orange", 400, 2368);
    const int32_t blue = game.Create("obj_portal_blue", 736, 2192);
    game.SetVar(blue, "image_angle", 90);
    game.Step(12);
    EXPECT_FALSE(game.Instances("obj_sparkle").empty());
    EXPECT_EQ(game.Var(lasers[1], "orange").real, 2);
    ExpectMatchesReference(game.Grab(), WARPLINE_SOURCE_DIR, "laser_beams");
}
