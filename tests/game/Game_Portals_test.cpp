// The portal gun's aim, its shots and where they open portals, the portals' move off covered
// faces, the player's passage through them with its cool-down, and the beam trails; through
// the running game.
#include "Game_Play.h"
#include "Game_Objects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace {
// A floor of wall tiles along row 2400 and the start above it: the player stands at (80, 2384).
std::vector<GamePiece> Level(std::vector<GamePiece> extra = {}) {
    std::vector<GamePiece> level;
    for (int column = 0; column < 25; ++column) level.push_back({"obj_solid", float(column * 32), 2400});
    level.push_back({"obj_start", 64, 2368});
    level.insert(level.end(), extra.begin(), extra.end());
    return level;
}

// A portal as a test sees it: its colour's object, where it is and which face it is on.
struct Portal {
    std::string object;
    double x, y, angle;
    bool operator<(const Portal& o) const {
        return std::tie(object, x, y, angle) < std::tie(o.object, o.x, o.y, o.angle);
    }
    bool operator==(const Portal& o) const {
        return object == o.object && x == o.x && y == o.y && angle == o.angle;
    }
};
std::string Describe(const std::vector<Portal>& portals) {
    std::string text;
    for (const Portal& p : portals)
        text += p.object + " (" + std::to_string(p.x) + ", " + std::to_string(p.y) + ") " +
                std::to_string(p.angle) + "; ";
    return text.empty() ? "none" : text;
}

struct Play : PlayingGame {
    int32_t Gun() const { return Instances("obj_portalgun")[0]; }
    // Takes away what a case put in the level (the player, its gun and the floor stay).
    void Clear() {
        for (const char* object : {"obj_block", "obj_portal_blue", "obj_portal_orange", "obj_portalballs",
                                   "obj_portal_trail", "obj_vanishblock"})
            for (int32_t id : Instances(object)) Game_Call(B_instance_destroy, Instance(id), Instance(id));
        for (int32_t id : Instances("obj_solid"))
            if (Var(id, "y").real != 2400) Game_Call(B_instance_destroy, Instance(id), Instance(id));
    }
    // Puts the gun at (x, y) aiming at angle, with no aim kept from before; the end step turns it
    // back to the mouse and the player, so this holds for the next step only.
    void Aim(double x, double y, double angle, bool fresh = true) {
        SetVar(Gun(), "x", x);
        SetVar(Gun(), "y", y);
        SetVar(Gun(), "image_angle", angle);
        if (!fresh) return;
        for (const char* name : {"prev", "collison", "len"}) SetVar(Gun(), name, 0);
    }
    // One step with the button going down (pressed and held in it); it goes up for the next.
    void Shoot(int button) {
        MouseDown(button);
        Step();
        MouseUp(button);
    }
    // A portal made as the placement makes it, at a face of a block.
    int32_t Open(const char* object, double x, double y, double angle) {
        const int32_t id = Create(object, float(x), float(y));
        SetVar(id, "image_angle", angle);
        return id;
    }
    std::vector<Portal> Portals() const {
        std::vector<Portal> portals;
        for (const char* object : {"obj_portal_blue", "obj_portal_orange"})
            for (int32_t id : Instances(object))
                portals.push_back({object, Var(id, "x").real, Var(id, "y").real, Var(id, "image_angle").real});
        std::sort(portals.begin(), portals.end());
        return portals;
    }
};

// The block most cases use: its cell at (320, 2240), so its centre is (336, 2256) and its faces'
// middles are left (320, 2256), top (336, 2240), right (352, 2256) and bottom (336, 2272).
const GamePiece kBlock{"obj_block", 320, 2240};
} // namespace

// Each case: the pieces, what is there before, where the gun stands and aims and with which
// button it fires, and the portals that are open after that step.
TEST(PortalShots, TableOfShots) {
    struct Case {
        std::string name;
        std::vector<GamePiece> pieces;
        std::function<void(Play&)> before;
        double x, y, angle;
        int button;
        std::vector<Portal> portals;
    };
    const Portal blueLeft{"obj_portal_blue", 320, 2256, 90}, blueTop{"obj_portal_blue", 336, 2240, 0};
    const Portal orangeLeft{"obj_portal_orange", 320, 2256, 90};
    auto blueOnLeft = [](Play& game) { game.Open("obj_portal_blue", 320, 2256, 90); };
    const std::vector<Case> cases = {
        {"a left face in the open", {kBlock}, nullptr, 100, 2256, 0, MB_LEFT, {blueLeft}},
        {"a top face from above", {kBlock}, nullptr, 336, 2000, 270, MB_LEFT, {blueTop}},
        {"a bottom face from below", {kBlock}, nullptr, 336, 2350, 90, MB_LEFT, {{"obj_portal_blue", 336, 2272, 180}}},
        {"the right button opens orange", {kBlock}, nullptr, 600, 2256, 180, MB_RIGHT,
         {{"obj_portal_orange", 352, 2256, 270}}},
        // Along the top edge the shot lies as deep in the block from the left as from the top: both
        // faces open.
        {"a corner: a portal on each face", {kBlock}, nullptr, 100, 2240, 0, MB_LEFT, {blueLeft, blueTop}},
        {"just right of the corner: the top, reached least deep", {kBlock}, nullptr, 230, 2140, 315, MB_LEFT,
         {blueTop}},
        // A wall tile on the top face's middle: the portal goes to the side of the player, left.
        {"a covered face moves toward the player", {kBlock, {"obj_solid", 336, 2208}}, nullptr, 220.5, 2140, 315,
         MB_LEFT, {blueLeft}},
        {"covered top, left and bottom: no portal",
         {kBlock, {"obj_solid", 336, 2208}, {"obj_solid", 288, 2248}, {"obj_solid", 320, 2272}}, nullptr, 220.5, 2140,
         315, MB_LEFT, {}},
        // Along the seam of two stacked blocks the shot ties the upper block's left and bottom
        // faces; the bottom one, covered by the lower block, moves to the left face too.
        {"the seam of two blocks: two portals on one face", {kBlock, {"obj_block", 320, 2272}}, nullptr, 100, 2272, 0,
         MB_LEFT, {blueLeft, blueLeft}},
        {"a wall tile: the shot is lost, the old portal stays", {{"obj_solid", 320, 2240}, {"obj_block", 320, 2304}},
         [](Play& game) { game.Open("obj_portal_blue", 320, 2320, 90); }, 100, 2256, 0, MB_LEFT,
         {{"obj_portal_blue", 320, 2320, 90}}},
        {"nothing in reach", {}, nullptr, 100, 2256, 90, MB_LEFT, {}},
        {"into a portal: the other colour shares its face", {kBlock}, blueOnLeft, 100, 2256, 0, MB_RIGHT,
         {blueLeft, orangeLeft}},
        {"a new portal of a colour replaces the old one", {kBlock}, blueOnLeft, 336, 2000, 270, MB_LEFT, {blueTop}},
        {"fired from inside a vanish block: nothing opens", {kBlock, {"obj_vanishblock", 64, 2368}}, nullptr, 100, 2256,
         0, MB_LEFT, {}},
    };
    Play game;
    if (!game.Begin(Level())) GTEST_SKIP() << "no X display";
    for (const Case& c : cases) {
        game.Clear();
        for (const GamePiece& piece : c.pieces) game.Create(piece.object.c_str(), piece.x, piece.y);
        if (c.before) c.before(game);
        game.Step();
        game.Aim(c.x, c.y, c.angle);
        game.Shoot(c.button);
        std::vector<Portal> expected = c.portals;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(game.Portals(), expected) << c.name << ": got " << Describe(game.Portals());
        // Every shot leaves its trail, from where it was made back to the gun.
        const auto trails = game.Instances("obj_portal_trail");
        ASSERT_EQ(trails.size(), 1u) << c.name;
        EXPECT_EQ(game.Var(trails[0], "x2").real, c.x) << c.name;
        EXPECT_EQ(game.Var(trails[0], "y2").real, c.y) << c.name;
    }
}

// The message names the face, and the block keeps the id of the portal opened on it.
TEST(PortalShots, TellsTheFaceAndMarksTheBlock) {
    Play game;
    if (!game.Begin(Level({kBlock}))) GTEST_SKIP() << "no X display";
    game.Aim(336, 2000, 270);
    game.Shoot(MB_LEFT);
    const auto portals = game.Instances("obj_portal_blue");
    ASSERT_EQ(portals.size(), 1u);
    EXPECT_EQ(game.Var(game.Instances("obj_controller")[0], "message").text, "top");
    EXPECT_EQ(game.Var(game.Instances("obj_block")[0], "obj").real, portals[0]);
}

// A shot that meets nothing flies on a pixel a step and fades out in its tenth step.
TEST(PortalShots, AShotAtNothingFadesOut) {
    Play game;
    if (!game.Begin(Level())) GTEST_SKIP() << "no X display";
    game.Aim(100, 2256, 90);
    game.Shoot(MB_LEFT);
    const auto shots = game.Instances("obj_portalballs");
    ASSERT_EQ(shots.size(), 1u);
    const double y = game.Var(shots[0], "y").real;
    game.Step(9);
    ASSERT_EQ(game.Instances("obj_portalballs").size(), 1u);
    EXPECT_NEAR(game.Var(shots[0], "y").real, y - 9, 1e-9);
    EXPECT_NEAR(game.Var(shots[0], "image_alpha").real, 0.1, 1e-6);
    game.Step();
    EXPECT_TRUE(game.Instances("obj_portalballs").empty());
}

// The aim point is the first pixel inside a solid; the next step walks from the last hit. When
// the pixel behind the gun lies in a solid, that walk backs out of it first and stops on its
// far side, behind the gun. With nothing in reach the aim lies at the line's far end.
TEST(PortalGun, AimsAtTheFirstPixelInsideASolid) {
    Play game;
    if (!game.Begin(Level({{"obj_block", 96, 2240}, {"obj_block", 320, 2240}}))) GTEST_SKIP() << "no X display";
    const int32_t gun = game.Gun();
    EXPECT_NEAR(game.Var(gun, "SIGHTMAX").real, 4019.28, 0.01);

    game.Aim(319.5, 2256, 180);
    game.Step();
    EXPECT_EQ(game.Var(gun, "xx").real, 127.5);
    EXPECT_EQ(game.Var(gun, "yy").real, 2256);
    EXPECT_EQ(game.Var(gun, "prev").real, 192);
    EXPECT_EQ(game.Var(gun, "len").real, 192);

    game.Aim(319.5, 2256, 180, false);
    game.Step();
    EXPECT_EQ(game.Var(gun, "xx").real, 351.5);
    EXPECT_EQ(game.Var(gun, "len").real, -32);
    EXPECT_EQ(game.Var(gun, "prev").real, -32);

    game.Aim(100, 2100, 90);
    game.Step();
    EXPECT_EQ(game.Var(gun, "collison").real, 1);
    EXPECT_EQ(game.Var(gun, "len").real, 1000); // the end step's length for the Aim Helper
    EXPECT_LT(game.Var(gun, "yy").real, 2100 - 4019);
    // Still nothing: the fast path puts the aim at the line's end.
    game.Aim(100, 2100, 90, false);
    game.Step();
    EXPECT_EQ(game.Var(gun, "collison").real, 1);
    EXPECT_NEAR(game.Var(gun, "yy").real, 2100 - 4019.28, 0.01);
    // A solid in the line again: the walk starts at the gun.
    game.Aim(200, 2256, 0, false);
    game.Step();
    EXPECT_EQ(game.Var(gun, "collison").real, 0);
    EXPECT_EQ(game.Var(gun, "xx").real, 320);
    EXPECT_EQ(game.Var(gun, "len").real, 120);
}

// The gun follows the player in its end step and turns toward the mouse; it flips with the
// mouse to its left (or right above it).
TEST(PortalGun, FollowsThePlayerAndTheMouse) {
    Play game;
    if (!game.Begin(Level())) GTEST_SKIP() << "no X display";
    const int32_t gun = game.Gun();
    game.Step();
    EXPECT_EQ(game.Var(gun, "x").real, game.P("x"));
    EXPECT_EQ(game.Var(gun, "y").real, game.P("y"));
    const double mx = game.Global("mouse_x").real, my = game.Global("mouse_y").real;
    game.SetVar(gun, "x", mx);
    game.SetVar(gun, "y", my + 50);
    game.Step();
    EXPECT_EQ(game.Var(gun, "yscale").real, -1);
    EXPECT_NEAR(game.Var(gun, "image_angle").real, 90, 1e-6);
}

// Both buttons in one step: two shots at one point, blue first; while the left button is held
// every beam is blue, whatever the shot's colour.
TEST(PortalTrail, ColourFollowsTheLeftButton) {
    Play game;
    if (!game.Begin(Level({kBlock}))) GTEST_SKIP() << "no X display";
    game.Aim(100, 2256, 0);
    game.MouseDown(MB_LEFT);
    game.MouseDown(MB_RIGHT);
    game.Step();
    EXPECT_EQ(game.Portals(), (std::vector<Portal>{{"obj_portal_blue", 320, 2256, 90},
                                                   {"obj_portal_orange", 320, 2256, 90}}));
    auto trails = game.Instances("obj_portal_trail");
    ASSERT_EQ(trails.size(), 2u);
    for (int32_t trail : trails) EXPECT_EQ(game.Var(trail, "spr").real, 64);

    game.MouseUp(MB_RIGHT);
    game.Step(30);
    game.Aim(100, 2256, 0);
    game.MouseDown(MB_RIGHT); // the left one still held
    game.Step();
    trails = game.Instances("obj_portal_trail");
    ASSERT_EQ(trails.size(), 1u);
    EXPECT_EQ(game.Var(trails[0], "spr").real, 64);
    EXPECT_EQ(game.Instances("obj_portal_orange").size(), 1u);

    game.MouseUp(MB_LEFT);
    game.MouseUp(MB_RIGHT);
    game.Step(30);
    game.Aim(100, 2256, 0);
    game.Shoot(MB_RIGHT);
    trails = game.Instances("obj_portal_trail");
    ASSERT_EQ(trails.size(), 1u);
    EXPECT_EQ(game.Var(trails[0], "spr").real, 65);
    EXPECT_EQ(game.Var(trails[0], "x1").real, 320);
    EXPECT_EQ(game.Var(trails[0], "x2").real, 100);
    // It lives 20 steps and keeps its ends.
    game.Step(19);
    ASSERT_EQ(game.Instances("obj_portal_trail").size(), 1u);
    EXPECT_EQ(game.Var(trails[0], "dis").real, 220);
    EXPECT_EQ(game.Var(trails[0], "dir").real, 180);
    game.Step();
    EXPECT_TRUE(game.Instances("obj_portal_trail").empty());
}

// The portal's own end step: a covered face is left for a neighbouring face of the same block on
// the player's side, twice in one step if need be, and a portal with no free face goes; the
// flash counts down from a passage.
TEST(Portals, LeaveCoveredFaces) {
    struct Case {
        std::string name;
        std::vector<GamePiece> cover;
        double x, y, angle, playerY;
        std::vector<Portal> after;
    };
    // The player stands at (80, 2384), left of and below the block's faces.
    const std::vector<Case> cases = {
        {"top covered: to the left face", {{"obj_solid", 320, 2208}}, 336, 2240, 0, 2384,
         {{"obj_portal_blue", 320, 2256, 90}}},
        {"left covered, player below: to the bottom", {{"obj_solid", 288, 2240}}, 320, 2256, 90, 2384,
         {{"obj_portal_blue", 336, 2272, 180}}},
        {"left covered, player above: to the top", {{"obj_solid", 288, 2240}}, 320, 2256, 90, 2000,
         {{"obj_portal_blue", 336, 2240, 0}}},
        {"top, then left covered: on to the bottom", {{"obj_solid", 320, 2208}, {"obj_solid", 288, 2240}}, 336, 2240, 0,
         2384, {{"obj_portal_blue", 336, 2272, 180}}},
        {"top, left and bottom covered: gone",
         {{"obj_solid", 320, 2208}, {"obj_solid", 288, 2240}, {"obj_solid", 320, 2272}}, 336, 2240, 0, 2384, {}},
        {"bottom covered, player left: to the left", {{"obj_solid", 320, 2272}}, 336, 2272, 180, 2384,
         {{"obj_portal_blue", 320, 2256, 90}}},
        {"right covered, player below: to the bottom", {{"obj_solid", 352, 2240}}, 352, 2256, 270, 2384,
         {{"obj_portal_blue", 336, 2272, 180}}},
    };
    Play game;
    if (!game.Begin(Level())) GTEST_SKIP() << "no X display";
    for (const Case& c : cases) {
        game.Clear();
        game.Create(kBlock.object.c_str(), kBlock.x, kBlock.y);
        for (const GamePiece& piece : c.cover) game.Create(piece.object.c_str(), piece.x, piece.y);
        game.SetVar(game.Player(), "y", c.playerY);
        game.SetVar(game.Player(), "vspd", 0);
        game.Open("obj_portal_blue", c.x, c.y, c.angle);
        // The end step runs in the same frame as the player's step, which may move it a little.
        game.Step();
        EXPECT_EQ(game.Portals(), c.after) << c.name << ": got " << Describe(game.Portals());
        game.SetVar(game.Player(), "y", 2384);
    }

    game.Clear();
    game.Create(kBlock.object.c_str(), kBlock.x, kBlock.y);
    const int32_t portal = game.Open("obj_portal_orange", 320, 2256, 90);
    game.Step();
    EXPECT_EQ(game.Var(portal, "image_alpha").real, 1);
    EXPECT_EQ(game.Var(portal, "effect").real, -1);
    game.SetVar(portal, "effect", 20);
    game.Step(19);
    EXPECT_EQ(game.Var(portal, "effect").real, 1);
    game.Step(5);
    EXPECT_EQ(game.Var(portal, "effect").real, -4);
}

namespace {
// The two blocks of the passages, high in the room: the entry block's centre (1016, 1016) and
// the exit block's (2016, 1016).
constexpr double kEntryX = 1016, kEntryY = 1016, kExitX = 2016, kExitY = 1016;
struct Face {
    double angle, dx, dy;
};
constexpr Face kTop{0, 0, -16}, kLeft{90, -16, 0}, kBottom{180, 0, 16}, kRight{270, 16, 0};

// Puts the player where the coming step's movement brings it onto the entry portal on that
// face, with speeds that make the entry speed and momentum clear.
void Approach(Play& game, const Face& entry) {
    const double ex = kEntryX + entry.dx, ey = kEntryY + entry.dy;
    const int32_t player = game.Player();
    double x = ex, y = ey, vspd = 0, air = 0;
    if (entry.angle == 0) y = ey - 18, vspd = 0.6;  // falls below a pixel: e = 0.8
    if (entry.angle == 180) y = ey + 16, vspd = -3; // rises 2 pixels into it: e = -2.8
    if (entry.angle == 90) x = ex - 12, air = 3;    // thrown 3 pixels right into it
    if (entry.angle == 270) x = ex + 12, air = -3;  // and left
    game.SetVar(player, "x", x);
    game.SetVar(player, "y", y);
    game.SetVar(player, "vspd", vspd);
    game.SetVar(player, "hspd", 0);
    game.SetVar(player, "air", air);
    game.SetVar(player, "reportal", -5);
}
void Stage(Play& game, const Face& entry, const Face& exit) {
    game.Clear();
    // Out of the way of the new blocks while they settle.
    game.SetVar(game.Player(), "x", 500);
    game.SetVar(game.Player(), "y", 500);
    game.Create("obj_block", float(kEntryX - 16), float(kEntryY - 16));
    game.Create("obj_block", float(kExitX - 16), float(kExitY - 16));
    game.Open("obj_portal_blue", kEntryX + entry.dx, kEntryY + entry.dy, entry.angle);
    game.Open("obj_portal_orange", kExitX + exit.dx, kExitY + exit.dy, exit.angle);
    game.Step();
    Approach(game, entry);
}
} // namespace

// Every pair of faces: the player enters the blue portal in the step's movement and is, after
// that step, out of the orange one with the speeds of the exit's face: thrown up from a floor,
// down from a ceiling, sideways (as momentum) from a wall. A wall contact stops the fall, so
// its entry speed is 0; a sideways throw adds the walk and momentum it came with.
TEST(PortalTravel, TableOfFacePairs) {
    struct Case {
        Face entry, exit;
        double x, y, vspd, hspd, air;
    };
    const Case cases[] = {
        // From a floor portal, falling at 0.8.
        {kTop, kTop, 2016, 983, -0.8, 0, 0},
        {kTop, kLeft, 1983, 1016, 0, -0.8, -0.8},
        {kTop, kBottom, 2016, 1048, 0.8, 0, 0},
        {kTop, kRight, 2049, 1016, 0, 0.8, 0.8},
        // From a ceiling portal, rising at 2.8.
        {kBottom, kTop, 2016, 983, -2.8, 0, 0},
        {kBottom, kLeft, 1983, 1016, 0, -2.8, -2.8},
        {kBottom, kBottom, 2016, 1048, 2.8, 0, 0},
        {kBottom, kRight, 2049, 1016, 0, 2.8, 2.8},
        // Into a left wall portal at 3 with momentum 2.8 left after the step's decay.
        {kLeft, kTop, 2016, 983, -2.8, 3, 2.8},
        {kLeft, kLeft, 1983, 1016, 0, -5.8, -5.8},
        {kLeft, kBottom, 2016, 1048, 2.8, 3, 2.8},
        {kLeft, kRight, 2049, 1016, 0, 5.8, 5.8},
        // Into a right wall portal at -3.
        {kRight, kTop, 2016, 983, -2.8, -3, -2.8},
        {kRight, kLeft, 1983, 1016, 0, -5.8, -5.8},
        {kRight, kBottom, 2016, 1048, 2.8, -3, -2.8},
        {kRight, kRight, 2049, 1016, 0, 5.8, 5.8},
    };
    Play game;
    if (!game.Begin(Level())) GTEST_SKIP() << "no X display";
    for (const Case& c : cases) {
        const std::string name = std::to_string(int(c.entry.angle)) + " to " + std::to_string(int(c.exit.angle));
        Stage(game, c.entry, c.exit);
        game.Step();
        ASSERT_GE(game.Player(), 0) << name;
        EXPECT_NEAR(game.P("x"), c.x, 1e-9) << name;
        EXPECT_NEAR(game.P("y"), c.y, 1e-9) << name;
        EXPECT_NEAR(game.P("vspd"), c.vspd, 1e-9) << name;
        EXPECT_NEAR(game.P("hspd"), c.hspd, 1e-9) << name;
        EXPECT_NEAR(game.P("air"), c.air, 1e-9) << name;
        EXPECT_EQ(game.P("portal"), OBJ_portal_orange) << name;
        EXPECT_EQ(game.P("reportal"), 4) << name;
        for (const char* object : {"obj_portal_blue", "obj_portal_orange"})
            EXPECT_EQ(game.Var(game.Instances(object)[0], "effect").real, 19) << name << " " << object;
    }
}

// Falling onto a floor portal the step's own movement passes the player through, and the rest of
// that movement goes on from the exit, upward now.
TEST(PortalTravel, AFallPassesThroughInTheMovement) {
    Play game;
    if (!game.Begin(Level())) GTEST_SKIP() << "no X display";
    Stage(game, kTop, kTop);
    game.SetVar(game.Player(), "y", kEntryY - 16 - 19);
    game.SetVar(game.Player(), "vspd", 5);
    game.Step();
    EXPECT_EQ(game.P("x"), kExitX);
    EXPECT_EQ(game.P("y"), kExitY - 16 - 17 - 4);
    EXPECT_NEAR(game.P("vspd"), -5.2, 1e-9);
}

// After a passage the player rests in the exit portal; it goes back through only in the fifth
// step, when the cool-down has run out. With one portal alone nothing happens at all.
TEST(PortalTravel, CoolDownAndALonePortal) {
    Play game;
    if (!game.Begin(Level())) GTEST_SKIP() << "no X display";
    Stage(game, kTop, kTop);
    game.Step();
    ASSERT_EQ(game.P("x"), kExitX);
    for (int step = 1; step <= 4; ++step) {
        game.Step();
        EXPECT_EQ(game.P("x"), kExitX) << "step " << step;
    }
    game.Step();
    EXPECT_EQ(game.P("x"), kEntryX);
    EXPECT_EQ(game.P("portal"), OBJ_portal_blue);

    Stage(game, kTop, kTop);
    game.Clear();
    game.Create("obj_block", float(kEntryX - 16), float(kEntryY - 16));
    const int32_t blue = game.Open("obj_portal_blue", kEntryX, kEntryY - 16, 0);
    game.Step();
    Approach(game, kTop);
    game.Step();
    EXPECT_EQ(game.P("x"), kEntryX);
    EXPECT_NEAR(game.P("y"), kEntryY - 16 - 18, 1e-9);
    EXPECT_EQ(game.P("reportal"), -6);
    EXPECT_EQ(game.Var(blue, "effect").real, -2);
}

// The picture of play with both portals open: the orange one on a wall's side, the blue one on
// the floor just after its shot, with the shot's blue beam back to the gun, and the cursor
// showing both portals.
TEST(PortalPicture, BothPortalsTheCursorAndABeam) {
    Play game;
    // A portal surface in the floor and a wall of three more.
    std::vector<GamePiece> level = Level({{"obj_block", 256, 2304}, {"obj_block", 256, 2336}, {"obj_block", 256, 2368}});
    for (GamePiece& piece : level)
        if (piece.x == 160 && piece.y == 2400) piece.object = "obj_block";
    if (!game.Begin(level)) GTEST_SKIP() << "no X display";
    const double viewX = game.Global("view_xview").real, viewY = game.Global("view_yview").real;
    game.MouseMove(int(200 - viewX), int(2330 - viewY));
    game.Step();
    game.Aim(80, 2384, 10.304846);
    game.Shoot(MB_RIGHT);
    game.Step(30);
    game.Aim(80, 2384, 350);
    game.Shoot(MB_LEFT);
    ASSERT_EQ(game.Portals(), (std::vector<Portal>{{"obj_portal_blue", 176, 2400, 0},
                                                   {"obj_portal_orange", 256, 2352, 90}}));
    // The beam's length is worked out in its first step, so it shows from the next frame on.
    game.Step();
    ExpectMatchesReference(game.Grab(), WARPLINE_SOURCE_DIR, "portals_in_play");
}
