// The passive pieces and small effects in the running game, on levels loaded from level files:
// spike facings, spring launches, signs with their panels, the hallucination, clearing and
// vanishing blocks, the lift exhaust and the ghost's cloud with the particle budget. The player
// is a bare instance of its object placed by the test in every step.
#include "Game_Pieces.h"
#include "Game_Functions.h"
#include "Game_Objects.h"
#include "play/Lift_Exhaust.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {
constexpr float kAway = kPiecesAway;
using Level = PiecesLevel;
} // namespace

// A spike points away from its support, tested below, above, left and right in that order; in
// play it keeps its frame when the support goes, until a reset.
TEST(Spikes, FaceAwayFromTheirSupport) {
    const struct {
        const char* sides;
        int frame;
    } table[] = {{"D", 0}, {"U", 1}, {"L", 2}, {"R", 3}, {"", 4}, {"DR", 0}, {"UL", 1}, {"LR", 2}};
    std::vector<StoredPiece> pieces;
    for (size_t i = 0; i < std::size(table); ++i) {
        const int x = int(64 + 128 * i), y = 2240;
        pieces.push_back({"obj_spike", x, y});
        for (char side : std::string(table[i].sides))
            pieces.push_back({"obj_solid", x + (side == 'L' ? -32 : side == 'R' ? 32 : 0),
                              y + (side == 'U' ? -32 : side == 'D' ? 32 : 0)});
    }
    Level game;
    if (!game.Load(pieces)) GTEST_SKIP() << "no X display";
    game.Step(); // spikes look at their neighbours again in every editing step
    for (size_t i = 0; i < std::size(table); ++i)
        EXPECT_EQ(game.V(game.At("obj_spike", float(64 + 128 * i), 2240), "image_index"), table[i].frame)
            << table[i].sides;

    const int32_t spike = game.At("obj_spike", 64, 2240);
    game.SetGlobal("play", 1);
    CInstance* floor = game.Instance(game.At("obj_solid", 64, 2272));
    Game_Call(B_instance_destroy, floor, floor);
    game.StepAway();
    EXPECT_EQ(game.V(spike, "image_index"), 0);
    game.SetGlobal("reset", 1);
    game.StepAway();
    game.SetGlobal("reset", 0);
    EXPECT_EQ(game.V(spike, "image_index"), 4);
}

// A spring throws a player inside its cell the way it faces, moving it a pixel at once; the
// force comes from the level file. A stretched frame kept in a file pushes nothing but still
// waits.
TEST(Springs, LaunchByFacing) {
    const struct {
        int frame;
        double force;
        float dx, dy;
        double vspd, air;
    } table[] = {
        {0, 10, 0, -1, -10, 0}, {2, 10, 1, 0, 0.2, 10}, {4, 12, 0, 1, 12, 0}, {6, 10, -1, 0, 0.2, -10},
        {3, 10, 0, 0, 0.2, 0},
    };
    std::vector<StoredPiece> pieces;
    for (size_t i = 0; i < std::size(table); ++i)
        pieces.push_back({"obj_spring", int(64 + 128 * i), 2240, {{"i", table[i].frame}, {"f", table[i].force}}});
    Level game;
    if (!game.Load(pieces)) GTEST_SKIP() << "no X display";
    game.SetGlobal("play", 1);
    for (size_t i = 0; i < std::size(table); ++i) {
        SCOPED_TRACE("frame " + std::to_string(table[i].frame));
        const float x = float(64 + 128 * i) + 16, y = 2256;
        const int32_t spring = game.At("obj_spring", x - 16, 2240);
        EXPECT_EQ(game.V(spring, "force"), table[i].force);
        // A stored stretched frame goes back to rest in the spring's first step unless it fires
        // there; it is set again here as if the player had been on it from the start.
        game.SetVar(spring, "image_index", table[i].frame);
        game.StepAway();
        game.SetVar(spring, "image_index", table[i].frame);
        game.SetVar(game.player, "vspd", 0);
        game.SetVar(game.player, "air", 0);
        game.StepAt(x, y);
        EXPECT_EQ(game.V(game.player, "x"), x + table[i].dx);
        EXPECT_EQ(game.V(game.player, "y"), y + table[i].dy);
        EXPECT_NEAR(game.V(game.player, "vspd"), table[i].vspd, 1e-9);
        EXPECT_EQ(game.V(game.player, "air"), table[i].air);
        EXPECT_EQ(game.V(spring, "springAnim"), 9);
        EXPECT_EQ(game.V(spring, "image_index"), table[i].frame | 1);
        for (int k = 0; k < 9; ++k) game.StepAway();
        EXPECT_EQ(game.V(spring, "image_index"), table[i].frame & ~1) << "back at rest";
    }
}

// A player who stays on a spring is thrown every 10 steps; the spring is stretched for 9 of them.
TEST(Springs, FireEveryTenStepsWhileTouched) {
    Level game;
    if (!game.Load({{"obj_spring", 64, 2240, {{"i", 0}, {"f", 10}}}})) GTEST_SKIP() << "no X display";
    const int32_t spring = game.Instances("obj_spring")[0];
    game.SetGlobal("play", 1);
    game.StepAway();
    std::string frames, fired;
    for (int step = 1; step <= 21; ++step) {
        game.SetVar(game.player, "vspd", 0);
        game.StepAt(80, 2256);
        frames += std::to_string(int(game.V(spring, "image_index")));
        fired += game.V(game.player, "vspd") < 0 ? "F" : ".";
    }
    EXPECT_EQ(frames, "111111111011111111101");
    EXPECT_EQ(fired, "F.........F.........F");
}

// The panel fades in by 0.075 a step while the player is at the sign and out after; in the
// editor the hovered sign shows it at once and is raised above the other pieces.
TEST(Signs, FadeWithThePlayerAndShowInTheEditor) {
    Level game;
    if (!game.Load({{"obj_sign", 64, 2240}, {"obj_sign", 96, 2240}})) GTEST_SKIP() << "no X display";
    const std::vector<int32_t> signs = game.Instances("obj_sign");
    EXPECT_EQ(game.V(signs[0], "depth"), -11);
    game.MouseMove(80, 2240 - 1824 + 16);
    game.Step();
    EXPECT_EQ(game.V(signs[0], "depth"), -1330);
    EXPECT_EQ(game.V(signs[0], "alpha"), 1);
    EXPECT_EQ(game.V(signs[1], "alpha"), 0);
    game.MouseMove(1000, 10);
    game.Step();
    EXPECT_EQ(game.V(signs[0], "depth"), -11);
    EXPECT_NEAR(game.V(signs[0], "alpha"), 0.925, 1e-9);
    for (int i = 0; i < 13; ++i) game.Step();
    EXPECT_EQ(game.V(signs[0], "alpha"), 0);

    // A player overlapping both signs: each fades on its own; full after 14 steps.
    game.SetGlobal("play", 1);
    for (int i = 0; i < 4; ++i) game.StepAt(96, 2256);
    EXPECT_NEAR(game.V(signs[0], "alpha"), 0.3, 1e-9);
    EXPECT_NEAR(game.V(signs[1], "alpha"), 0.3, 1e-9);
    for (int i = 0; i < 10; ++i) game.StepAt(112, 2256); // only the second
    EXPECT_EQ(game.V(signs[0], "alpha"), 0);
    EXPECT_EQ(game.V(signs[1], "alpha"), 1);
    game.StepAway();
    EXPECT_NEAR(game.V(signs[1], "alpha"), 0.925, 1e-9);
}

// The panel hangs above the sign, or below it when the sign is in the top 128 rows of the room;
// the text is wrapped to the panel's width, line under line, and an empty text draws none.
TEST(Signs, PanelPlaceAndWrappedText) {
    Level game;
    if (!game.Load({})) GTEST_SKIP() << "no X display";
    const std::string words = "Jump over the spikes and pull the red lever to open the way";
    const struct {
        float y;
        const char* text;
        bool below;
    } table[] = {{128, "", true}, {129, "", false}, {300, "Short", false}, {300, words.c_str(), false}};
    for (const auto& row : table) {
        SCOPED_TRACE(std::to_string(row.y) + " " + row.text);
        const int32_t id = game.Create("obj_sign", 40, row.y);
        game.SetVar(id, "text", row.text);
        game.SetVar(id, "alpha", 1);
        CInstance* sign = game.Instance(id);
        const Picture p = game.DrawFrame([&] { dwl_Object_obj_sign_Draw_0(sign, sign); });
        const int panelTop = row.below ? int(row.y) + 32 : int(row.y) - 112;
        const int otherTop = row.below ? int(row.y) - 112 : int(row.y) + 32;
        EXPECT_NE(p.At(40 + 128, panelTop + 100), 0u) << "the panel";
        EXPECT_EQ(p.At(40 + 128, otherTop + 100), 0u) << "nothing on the other side";
        // Rows of the panel with dark text pixels in them.
        int first = -1, last = -1;
        for (int y = panelTop + 2; y < panelTop + 110; ++y)
            for (int x = 40 + 2; x < 40 + 254; ++x) {
                const uint32_t c = p.At(x, y);
                if (((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF) < 120) {
                    if (first < 0) first = y;
                    last = y;
                }
            }
        if (row.text[0] == 0) {
            EXPECT_EQ(first, -1) << "no text";
        } else {
            EXPECT_GE(first, panelTop + 3);
            const int height = last - first + 1;
            if (std::string(row.text) == "Short")
                EXPECT_LT(height, 20) << "one line";
            else
                EXPECT_GT(height, 20) << "more than one line";
        }
        Game_Call(B_instance_destroy, sign, sign);
    }
}

// What the field blocks do while the player is inside: the hallucination on with the block's
// efficiency, off again in a clearing block (whose step runs later), the last hallucination
// block touched giving the efficiency; the vanishing field removes every portal however far.
TEST(FieldBlocks, EffectsOfTheBlocksTouched) {
    const struct {
        std::vector<StoredPiece> pieces;
        double drugBefore;
        bool portalsGone;
        double drugMode, efficiency;
    } table[] = {
        {{{"obj_mindblock", 64, 2240, {{"e", 3}}}}, 0, false, 1, 3},
        {{{"obj_mindblock", 64, 2240, {{"e", 3}}}, {"obj_clearblock", 64, 2240}}, 0, false, 0, 3},
        {{{"obj_mindblock", 64, 2240, {{"e", 2}}}, {"obj_mindblock", 64, 2240, {{"e", 5}}}}, 0, false, 1, 5},
        {{{"obj_vanishblock", 64, 2240}}, 1, true, 1, 1},
        {{{"obj_clearblock", 64, 2240}}, 1, false, 0, 1},
    };
    Level game;
    if (!game.Load({})) GTEST_SKIP() << "no X display";
    for (const auto& row : table) {
        SCOPED_TRACE(row.pieces.back().object);
        game.Reload(row.pieces);
        game.SetGlobal("drugMode", row.drugBefore);
        game.SetGlobal("efficiency", 1);
        game.Create("obj_portal_blue", 2000, 100);
        game.Create("obj_portal_orange", 10, 2300);
        game.SetGlobal("play", 1);
        game.StepAt(80, 2256);
        EXPECT_EQ(game.Global("drugMode").real, row.drugMode);
        EXPECT_EQ(game.Global("efficiency").real, row.efficiency);
        EXPECT_EQ(game.Instances("obj_portal_blue").empty(), row.portalsGone);
        EXPECT_EQ(game.Instances("obj_portal_orange").empty(), row.portalsGone);
        // Outside, the mode stays as the block left it.
        game.SetGlobal("drugMode", row.drugBefore);
        game.StepAway();
        EXPECT_EQ(game.Global("drugMode").real, row.drugBefore);
    }
}

// The blocks swell to twice their size in 20 steps while the player is inside and shrink from
// wherever they are after; the hallucination block pulses in grey and opacity, the vanishing
// field flickers between 0.1 and 0.5.
TEST(FieldBlocks, SwellPulseAndFlicker) {
    Level game;
    if (!game.Load({{"obj_mindblock", 64, 2240, {{"e", 1}}}, {"obj_vanishblock", 64, 2240}}))
        GTEST_SKIP() << "no X display";
    const int32_t mind = game.Instances("obj_mindblock")[0], vanish = game.Instances("obj_vanishblock")[0];
    game.SetGlobal("play", 1);
    const double rgb = game.V(mind, "rgb");
    for (int i = 0; i < 10; ++i) game.StepAt(80, 2256);
    EXPECT_NEAR(game.V(mind, "xscale"), 1.5, 1e-9);
    game.StepAway();
    EXPECT_NEAR(game.V(mind, "yscale"), 1.45, 1e-9);
    for (int i = 0; i < 40; ++i) game.StepAt(80, 2256);
    EXPECT_NEAR(game.V(vanish, "xscale"), 2, 1e-5);
    EXPECT_NEAR(game.V(mind, "yscale"), 2, 1e-5);
    double low = 1, high = 0;
    for (int i = 0; i < 40; ++i) {
        game.StepAway();
        low = std::min(low, game.V(vanish, "image_alpha"));
        high = std::max(high, game.V(vanish, "image_alpha"));
    }
    EXPECT_NEAR(game.V(mind, "xscale"), 1, 1e-5);
    EXPECT_GE(low, 0.1 - 1e-6);
    EXPECT_LE(high, 0.5 + 1e-6);
    EXPECT_LT(low, high);
    // The grey level rises a unit a step (it turns at 255); the opacity keeps within its swing.
    EXPECT_EQ(game.V(mind, "rgb"), rgb + 91);
    game.StepAway();
    const double alpha = game.V(mind, "image_alpha");
    EXPECT_GE(alpha, 0.5 - 1e-6);
    EXPECT_LE(alpha, 1 + 1e-6);
}

// A lift's exhaust comes from its back edge while the budget allows, and with no budget at all
// never; each trail counts itself out exactly once, faded or out of view.
TEST(Effects, LiftExhaustAndTheBudget) {
    Level game;
    if (!game.Load({})) GTEST_SKIP() << "no X display";
    game.SetGlobal("play", 1);
    const int32_t h = game.Create("obj_lift_horizontal", 320, 2240), v = game.Create("obj_lift_vertical", 480, 2240);
    CInstance* hl = game.Instance(h);
    CInstance* vl = game.Instance(v);
    auto exhaust = [&](CInstance* lift) {
        const std::vector<int32_t> before = game.Instances("obj_elevator_trail");
        play::LiftExhaust(lift, lift);
        const std::vector<int32_t> after = game.Instances("obj_elevator_trail");
        for (int32_t id : after)
            if (std::find(before.begin(), before.end(), id) == before.end())
                return std::make_pair(game.V(id, "x"), game.V(id, "y"));
        return std::make_pair(-1.0, -1.0);
    };
    const struct {
        CInstance* lift;
        double spd, particles, total;
        double x, y; // -1: none made
    } table[] = {
        {hl, 2, 500, 0, 320, 2256},   {hl, -2, 500, 0, 352, 2256},  {vl, 2, 500, 0, 496, 2256},
        {hl, 2, 0, 0, -1, -1},        {hl, 2, 5, 5, -1, -1},        {hl, 2, 5, 4, 320, 2256},
    };
    for (const auto& row : table) {
        game.SetVar(row.lift == hl ? h : v, "spd", row.spd);
        game.SetGlobal("particles", row.particles);
        game.SetGlobal("particlesTotal", row.total);
        const auto made = exhaust(row.lift);
        EXPECT_EQ(made.first, row.x);
        EXPECT_EQ(made.second, row.y);
        EXPECT_EQ(game.Global("particlesTotal").real, row.total + (row.x >= 0));
    }
    for (int32_t id : game.Instances("obj_elevator_trail"))
        Game_Call(B_instance_destroy, game.Instance(id), game.Instance(id));
    Game_Call(B_instance_destroy, hl, hl);
    Game_Call(B_instance_destroy, vl, vl);
    game.StepAway();

    // In view: rises 4 a step and goes in its 20th step, 76 pixels up. Out of view to the side:
    // gone in its first step. Fading out as it leaves the view: counted out once.
    game.SetGlobal("particles", 500);
    game.SetGlobal("particlesTotal", 7);
    const double left = game.Global("view_xview").real, width = game.Global("view_wview").real;
    const int32_t inView = game.Create("obj_elevator_trail", float(left + 100), 2200);
    const int32_t outside = game.Create("obj_elevator_trail", float(left + width + 10), 2200);
    const int32_t lastStep = game.Create("obj_elevator_trail", float(left - 10), 2200);
    game.SetVar(lastStep, "image_alpha", 0.05);
    EXPECT_EQ(game.Global("particlesTotal").real, 10);
    game.StepAway();
    EXPECT_EQ(game.Instance(outside), nullptr);
    EXPECT_EQ(game.Instance(lastStep), nullptr);
    EXPECT_EQ(game.Global("particlesTotal").real, 8);
    for (int i = 0; i < 18; ++i) game.StepAway();
    ASSERT_NE(game.Instance(inView), nullptr);
    EXPECT_EQ(game.V(inView, "y"), 2200 - 76);
    game.StepAway();
    EXPECT_EQ(game.Instance(inView), nullptr);
    EXPECT_EQ(game.Global("particlesTotal").real, 7);
}

// The ghost's cloud turns a degree a step and is gone in its 50th step, outside the budget.
TEST(Effects, TheGhostsCloudFadesInFiftySteps) {
    Level game;
    if (!game.Load({})) GTEST_SKIP() << "no X display";
    game.SetGlobal("play", 1);
    const double total = game.Global("particlesTotal").real;
    const int32_t cloud = game.Create("obj_pink_poof", 200, 2200);
    const double angle = game.V(cloud, "image_angle");
    EXPECT_GE(angle, 0);
    EXPECT_LT(angle, 360);
    for (int i = 0; i < 49; ++i) game.StepAway();
    ASSERT_NE(game.Instance(cloud), nullptr);
    EXPECT_NEAR(game.V(cloud, "image_angle"), angle + 49, 1e-3);
    EXPECT_EQ(game.Global("particlesTotal").real, total);
    game.StepAway();
    EXPECT_EQ(game.Instance(cloud), nullptr);
}

// One of each piece in its states, in play: ice and the three wearing blocks from whole to
// nearly gone with a falling piece, colour blocks in both forms and two colours with their
// levers, the five spike facings, the springs at rest and stretched, a jump-through floor, a
// sign with its panel and wrapped text, the field blocks at rest and swollen, a lift's exhaust
// and the ghost's cloud.
TEST(PiecesPicture, OneOfEachInItsStates) {
    constexpr double kRed = 255, kBlue = 16711680;
    std::vector<StoredPiece> pieces;
    for (int i = 0; i < 4; ++i) pieces.push_back({"obj_ice", 32 + 40 * i, 1856, {{"t", 2}}});
    const char* wearing[] = {"obj_fadeblock", "obj_weakblock", "obj_sandblock"};
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 4; ++i) pieces.push_back({wearing[k], 224 + 168 * k + 40 * i, 1856, {{"e", 2}}});
    pieces.push_back({"obj_blockS", 32, 1920, {{"c", kRed}}});
    pieces.push_back({"obj_blockT", 72, 1920, {{"c", kRed}}});
    pieces.push_back({"obj_blockS", 112, 1920, {{"c", kBlue}}});
    pieces.push_back({"obj_blockT", 152, 1920, {{"c", kBlue}}});
    pieces.push_back({"obj_lever", 192, 1920, {{"c", kRed}}});
    pieces.push_back({"obj_lever", 232, 1920, {{"c", kBlue}}});
    for (int i = 0; i < 5; ++i) pieces.push_back({"obj_spike", 288 + 40 * i, 1920});
    pieces.push_back({"obj_jumpthru", 504, 1920});
    for (int i = 0; i < 8; ++i) pieces.push_back({"obj_spring", 32 + 40 * i, 1984, {{"i", i}, {"f", 10}}});
    pieces.push_back({"obj_mindblock", 384, 1984, {{"e", 1}}});
    pieces.push_back({"obj_mindblock", 440, 1984, {{"e", 1}}});
    pieces.push_back({"obj_clearblock", 496, 1984});
    pieces.push_back({"obj_clearblock", 552, 1984});
    pieces.push_back({"obj_vanishblock", 608, 1984});
    pieces.push_back({"obj_vanishblock", 664, 1984});
    pieces.push_back({"obj_sign", 64, 2200});
    Level game;
    if (!game.Load(pieces)) GTEST_SKIP() << "no X display";
    CInstance* controller = game.Instance(game.Instances("obj_controller")[0]);
    for (int32_t panel : {OBJ_block_menu, OBJ_level_menu})
        Game_Call(B_instance_deactivate_object, controller, controller, {panel});
    game.MouseMove(1000, 10);
    game.Step();
    game.SetGlobal("play", 1);

    std::vector<int32_t> ice = game.Instances("obj_ice");
    for (int i = 0; i < 4; ++i) game.SetVar(ice[i], "tight", 2 - 0.5 * i);
    for (const char* kind : wearing) {
        std::vector<int32_t> blocks = game.Instances(kind);
        for (int i = 0; i < 4; ++i) {
            game.SetVar(blocks[i], "endurance", 2 - 0.5 * i);
            game.SetVar(blocks[i], "milSec", 1000);
            game.SetVar(blocks[i], "startDestruction", 0);
        }
    }
    game.SetVar(game.Instances("obj_lever")[1], "image_index", 1);
    std::vector<int32_t> spikes = game.Instances("obj_spike");
    for (int i = 0; i < 5; ++i) game.SetVar(spikes[i], "image_index", i);
    for (int32_t spring : game.Instances("obj_spring"))
        game.SetVar(spring, "springAnim", int(game.V(spring, "image_index")) % 2 ? 1000 : -1000);
    for (const char* field : {"obj_mindblock", "obj_clearblock", "obj_vanishblock"}) {
        const int32_t swollen = game.Instances(field)[1];
        game.SetVar(swollen, "xscale", 1.55);
        game.SetVar(swollen, "yscale", 1.55);
    }
    const int32_t sign = game.Instances("obj_sign")[0];
    game.SetVar(sign, "text", "Pull the red lever, then jump#through the floor above the spikes.");
    game.SetVar(sign, "alpha", 1.075);
    const int32_t piece = game.Create("obj_fading_particle", 704, 1856);
    game.SetVar(piece, "name", "sandblock");
    game.SetVar(piece, "height", 8);
    game.SetVar(piece, "top", 0.25);
    game.Create("obj_elevator_trail", 560, 2260);
    game.Create("obj_pink_poof", 640, 2260);
    game.Step();
    ExpectMatchesReference(game.Grab(), WARPLINE_SOURCE_DIR, "pieces_states");
}
