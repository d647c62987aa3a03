// The block palette and the editor's overlay in the running game: the palette sliding in and
// out with its 34 entries, picking each kind with the mouse, the overlay's held-piece preview
// and value panel on either side of the view's middle, and the draw state it leaves.
#include "Files/Font/Font_Services.h"
#include "Files/Graphics/Graphics_Colour.h"
#include "Game_Functions.h"
#include "Game_LevelMenu.h"
#include "shell/Mouse_Values.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
class Palette : public LevelMenu {
  protected:
    bool Begin(const std::vector<GamePiece>& level = {}) {
        if (!game.Start(level)) return false;
        controller = game.Instances("obj_controller").at(0);
        game.SetGlobal("light", -1);
        Step(2);
        return true;
    }
    int32_t Cursor() const { return game.Instances("obj_mouse").at(0); }
    void OpenPalette() {
        game.SetGlobal("menuPhase", -1);
        game.SetGlobal("menu", 1);
        Step(11);
    }
    // The entry of a kind, -1 when there is none.
    int32_t Entry(int piece) const {
        for (int32_t id : game.Instances("obj_select_block"))
            if (game.Var(id, "piece").real == piece) return id;
        return -1;
    }
    std::vector<double> Selected() const {
        std::vector<double> kinds;
        for (int32_t id : game.Instances("obj_select_block"))
            if (game.Var(id, "select").real == 1) kinds.push_back(game.Var(id, "piece").real);
        return kinds;
    }
    // The mouse over the middle of a kind's entry.
    void MouseToEntry(int piece) {
        const double x = game.Global("block_menu_xx").real + (piece % 15) * 48 + 8 + 16;
        const double y = game.Global("block_menu_yy").real + (piece / 15) * 48 + 8 + 16;
        int wx = 0, wy = 0;
        ASSERT_TRUE(WindowOfRoom(x, y, &wx, &wy, 2));
        game.MouseMove(wx, wy);
        Step();
    }
};

TEST_F(Palette, SlidesInWithAnEntryPerKindAndTakesThemAlongWhenItGoes) {
    if (!Begin()) GTEST_SKIP() << "no X display";
    ASSERT_EQ(game.Deactivated("obj_block_menu").size(), 1u) << "the palette starts out of sight";
    const int32_t panel = game.Deactivated("obj_block_menu")[0];
    // The controller opens the menus with the phase: the palette fills as it starts to slide in,
    // marking the cursor's kind.
    game.SetVar(Cursor(), "piece", 5);
    game.SetGlobal("menuPhase", -1);
    std::vector<double> ys;
    for (int i = 0; i < 11; ++i) {
        Step();
        ys.push_back(game.Var(panel, "y").real);
    }
    // From a view height above its place, 64 pixels a step, the last step to 0 shorter.
    std::vector<double> expected;
    for (double y = -game.Global("view_hview").real; expected.size() < 11;) {
        y = y < -32 ? y + 64 : 0;
        expected.push_back(y);
    }
    EXPECT_EQ(ys, expected);
    EXPECT_EQ(game.Instances("obj_select_block").size(), 34u);
    EXPECT_EQ(game.Global("block_menu_xx").real, game.Global("view_xview").real + game.Global("view_wview").real / 2 - 360);
    EXPECT_EQ(game.Global("block_menu_yy").real, game.Global("view_yview").real + 32);

    // The first step with a panel opened fills it; the cursor's kind is the one marked.
    game.SetVar(Cursor(), "piece", 5);
    game.SetGlobal("menuPhase", -1);
    game.SetGlobal("menu", 1);
    Step();
    ASSERT_EQ(game.Instances("obj_select_block").size(), 34u);
    EXPECT_EQ(Selected(), std::vector<double>{5});
    for (int piece : {0, 14, 15, 33}) {
        SCOPED_TRACE(piece);
        const int32_t e = Entry(piece);
        EXPECT_EQ(game.Var(e, "xstart").real, (piece % 15) * 48 + 8);
        EXPECT_EQ(game.Var(e, "ystart").real, (piece / 15) * 48 + 8);
    }
    Step();
    EXPECT_EQ(game.Var(Entry(33), "x").real, game.Global("block_menu_xx").real + 3 * 48 + 8);
    EXPECT_EQ(game.Var(Entry(33), "y").real, game.Global("block_menu_yy").real + 2 * 48 + 8);

    // Wanted no more: it slides up, deactivates itself and its entries go.
    game.SetGlobal("menuPhase", 0);
    int steps = 0;
    while (game.Deactivated("obj_block_menu").empty() && steps < 20) {
        Step();
        ++steps;
    }
    EXPECT_EQ(steps, 11);
    Step();
    EXPECT_TRUE(game.Instances("obj_select_block").empty());
    // Opened again, it is filled again with the kind now held marked.
    game.SetVar(Cursor(), "piece", 23);
    OpenPalette();
    EXPECT_EQ(game.Instances("obj_select_block").size(), 34u);
    EXPECT_EQ(Selected(), std::vector<double>{23});

    // Its empty cells (rows 3 to 9) join without a line between them: the picture repeats every
    // 48 pixels across and down.
    const Picture p = game.Grab();
    const int left = int(game.Global("block_menu_xx").real - game.Global("view_xview").real);
    const int top = int(game.Global("block_menu_yy").real - game.Global("view_yview").real);
    int across = 0, down = 0;
    for (int y = top + 3 * 48; y < top + 480; ++y)
        for (int x = left; x < left + 720; ++x) {
            if (x + 48 < left + 720) across += p.At(x, y) != p.At(x + 48, y);
            if (y + 48 < top + 480) down += p.At(x, y) != p.At(x, y + 48);
        }
    EXPECT_EQ(across, 0);
    EXPECT_EQ(down, 0);
}

TEST_F(Palette, EachEntryShowsItsDescriptionAndGivesTheCursorItsKind) {
    if (!Begin()) GTEST_SKIP() << "no X display";
    OpenPalette();
    // The name each description begins with, by kind.
    const char* const names[34] = {
        "Normal block",   "Start",           "Exit",       "Spiky",          "Semi-solid block", "Solid block",
        "Solid Color Block", "Non-Solid Color Block", "Lever", "Laser",     "Whip",             "Sign",
        "Power source",   "Door",            "Circuits",   "Button",         "Elevator",         "Elevator",
        "Connector",      "Ice",             "Fade block", "Weak block",     "Sand block",       "Hallucination block",
        "Clear block",    "Vanisher block",  "Rails",      "Saw blade",      "Assembly Line",    "Mechanic base",
        "Mechanic hand",  "Springler",       "Checkpoint", "Switch"};
    game.SetGlobal("keyboard_string", "typed");
    for (int piece = 33; piece >= 0; --piece) {
        SCOPED_TRACE(piece);
        MouseToEntry(piece);
        const std::string description = game.Global("description").text;
        EXPECT_EQ(description.substr(0, description.find(':')), names[piece]);
        game.Click(MB_LEFT);
        Step();
        EXPECT_EQ(game.Var(Cursor(), "piece").real, piece);
        EXPECT_EQ(Selected(), std::vector<double>{double(piece)});
        EXPECT_EQ(game.Global("menuPhase").real, -1);
        // Only the sign starts its text afresh.
        EXPECT_EQ(game.Global("keyboard_string").text, piece > 11 ? "typed" : "");
    }
    EXPECT_EQ(std::string(game.Global("description").text), "Normal block: Shoot your portals here.");
    // The description stays once the mouse has left the entries.
    int wx = 0, wy = 0;
    ASSERT_TRUE(
        WindowOfRoom(game.Global("block_menu_xx").real + 600, game.Global("block_menu_yy").real + 400, &wx, &wy, 2));
    game.MouseMove(wx, wy);
    HidePlayHint();
    Step();
    EXPECT_EQ(std::string(game.Global("description").text), "Normal block: Shoot your portals here.");
    ExpectMatchesReference(game.Grab(), WARPLINE_SOURCE_DIR, "palette_open");
    // A second click on the chosen kind closes the palette.
    MouseToEntry(0);
    game.Click(MB_LEFT);
    Step();
    EXPECT_EQ(game.Global("menuPhase").real, 0);
    EXPECT_EQ(game.Var(Cursor(), "piece").real, 0);
}

// ---- The overlay ---------------------------------------------------------------------------------

TEST_F(Palette, TheValuePanelShowsTheHeldPiecesValuesOnTheSideFacingTheMiddle) {
    if (!Begin()) GTEST_SKIP() << "no X display";
    const int32_t cursor = Cursor();
    CInstance* self = game.Instance(cursor);
    struct Case {
        int piece;
        std::vector<std::string> lines; // with the cursor's first values
    } cases[] = {
        {0, {}},
        {6, {"Color: Aqua"}},
        {12, {"Start On: 0"}},
        {19, {"Tightness: 2"}},
        {23, {"Effectiveness: 1"}},
        {9, {"Rotation Speed: 1", "Direction: 0"}},
        {15, {"Seconds: 3", "Start On: 0"}},
        {27, {"Speed: 4", "Size: 1.50"}},
        {30, {"Rotation Speed: 1", "Length & Direction"}},
        {31, {"Rotate", "Force: 10"}},
        {10, {"Rotation Speed: 1", "Direction: 0", "Length: 5"}},
    };
    const double half = game.Global("view_xview").real + game.Global("view_wview").real / 2;
    for (const Case& c : cases)
        for (double x : {half - 32, half}) {
            SCOPED_TRACE(std::to_string(c.piece) + " at " + std::to_string(x - half));
            game.SetVar(cursor, "piece", c.piece);
            EXPECT_EQ(Mouse_PanelLines(self), c.lines);
            // Drawn alone on black: the boxes are the panel's lines, right of the cursor's cell
            // left of the middle, left of it from the middle on.
            const double y = 200;
            game.SetVar(cursor, "x", x);
            game.SetVar(cursor, "y", y);
            Draw_SetColour(0x123456);
            const Picture p = game.DrawFrame([&] { Mouse_ValuePanel(self, self); });
            EXPECT_EQ(Graphics_GetColour() & 0xFFFFFF, 0xFFFFFF);
            EXPECT_EQ(Graphics_GetAlpha(), 1.0f);
            const bool right = x < half;
            EXPECT_EQ(game.Var(cursor, "halfScreenX").real, half);
            EXPECT_EQ(game.Var(cursor, "rec_x1").real, right ? 32 : 0);
            EXPECT_EQ(game.Var(cursor, "rec_x2").real, right ? 232 : -200);
            EXPECT_EQ(game.Var(cursor, "text_x").real, right ? 34 : -166);
            EXPECT_EQ(game.Var(cursor, "pic_x").real, right ? 200 : -200);
            const int probe = int(right ? x + 190 : x - 4);
            for (int k = 0; k < 4; ++k) {
                const bool box = k < int(c.lines.size());
                EXPECT_EQ(p.At(probe, int(y) + 32 * k + 30) != 0, box) << "line " << k;
            }
            EXPECT_EQ(p.At(int(right ? x - 4 : x + 190), int(y) + 30), 0u) << "nothing on the other side";
        }
    // Values are shown as the game writes reals: 1.1 with two decimals, a whole number bare.
    game.SetVar(cursor, "piece", 9);
    game.SetVar(cursor, "rSpeed", 1.1);
    game.SetVar(cursor, "direction", 45);
    EXPECT_EQ(Mouse_PanelLines(self), (std::vector<std::string>{"Rotation Speed: 1.10", "Direction: 45"}));
    game.SetVar(cursor, "piece", 8);
    game.SetVar(cursor, "colorNumber", 18);
    EXPECT_EQ(Mouse_PanelLines(self), std::vector<std::string>{"Color: Yellow"});
}

TEST_F(Palette, TheOverlayLeavesTheDrawStateLaterDrawingInherits) {
    if (!Begin()) GTEST_SKIP() << "no X display";
    const int32_t cursor = Cursor();
    CInstance* self = game.Instance(cursor);
    struct Case {
        int piece;
        double editText;
        int32_t colour;
        int32_t halign;
    } cases[] = {
        {5, 0, 0xFFFFFF, 0},  // the panel's white
        {9, 0, 0xFFFFFF, 0},
        {11, 0, 0x00FFFF, 0}, // the sign's hint in yellow
        {11, 1, 0x00FFFF, 0}, // the text editor's yellow
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.piece) + " " + std::to_string(int(c.editText)));
        game.SetVar(cursor, "piece", c.piece);
        game.SetVar(cursor, "editText", c.editText);
        game.SetVar(cursor, "x", 320);
        game.SetVar(cursor, "y", 320);
        game.DrawFrame([&] {
            Draw_SetHalign(1);
            Draw_SetValign(2);
            Draw_SetAlpha(0.3f);
            dwl_Object_obj_mouse_Draw_0(self, self);
        });
        EXPECT_EQ(Graphics_GetColour() & 0xFFFFFF, c.colour);
        EXPECT_EQ(Graphics_GetAlpha(), 1.0f);
        EXPECT_EQ(Graphics_GetHalign(), c.halign);
        EXPECT_EQ(Graphics_GetValign(), 0);
        if (c.piece == 11 && c.editText == 0) {
            EXPECT_EQ(Graphics_GetFont(), 0) << "the sign's font";
        }
    }
    game.SetVar(cursor, "editText", 0);
}

TEST_F(Palette, TheOverlayPreviewsAnAimedLaserWithItsPanel) {
    std::vector<GamePiece> level;
    for (int column = 0; column < 25; ++column) level.push_back({"obj_solid", float(column * 32), 2400});
    for (int row = 0; row < 8; ++row) level.push_back({"obj_solid", 576, float(2144 + row * 32)});
    if (!Begin(level)) GTEST_SKIP() << "no X display";
    game.SetVar(Cursor(), "piece", 9);
    int wx = 0, wy = 0;
    ASSERT_TRUE(WindowOfRoom(200, 2270, &wx, &wy, 2));
    game.MouseMove(wx, wy);
    Step(3);
    EXPECT_EQ(game.Var(Cursor(), "x").real, 192);
    EXPECT_EQ(game.Var(Cursor(), "direction").real, 0);
    ExpectMatchesReference(game.Grab(), WARPLINE_SOURCE_DIR, "editor_overlay_laser");
}
} // namespace
