// obj_block_menu: the editor's block palette, a grid of 15 x 10 cells of 48 pixels with an
// information bar under it that shows the description of the entry last hovered. It comes
// down from above the view while the palette is wanted (menuPhase -1), 64 pixels a step, and
// goes up again otherwise, deactivating itself once wholly out. While it is active after a
// panel has been opened it keeps one entry per kind of piece on its grid; the entries ride
// with it and vanish when it is gone.
#include "Game_Functions.h"
#include "Game_Objects.h"
#include "Game_Services.h"
#include "Game_Sprites.h"

namespace {
constexpr double kCell = 48, kColumns = 15, kRows = 10, kKinds = 34;

double ViewHeight(CInstance* self) {
    return Game_GetVariable(self, BV_view_hview, 0).real;
}
double Y(CInstance* self) {
    return Game_GetVariable(self, BV_y).real;
}

// The kind the editor's cursor holds (-1 when there is no cursor).
double CursorPiece(CInstance* self, CInstance* other) {
    double piece = -1;
    bool first = true;
    Game_With(self, other, OBJ_mouse, [&](CInstance* cursor, CInstance*) {
        if (first) piece = Game_Real(cursor, IV_piece);
        first = false;
    });
    return piece;
}

// Every cell of the grid, row by row; the panel's `i` and `j` count as the loops do.
template <class F> void EachCell(CInstance* self, F&& cell) {
    for (double j = 0; j < kRows; ++j)
        for (double i = 0; i < kColumns; ++i) {
            Game_Set(self, IV_j, j);
            Game_Set(self, IV_i, i);
            cell(i, j);
        }
    Game_Set(self, IV_i, kColumns);
    Game_Set(self, IV_j, kRows);
}

// One entry per kind, row by row, 8 pixels in from its cell's corner; the kind the cursor holds
// is marked.
void Fill(CInstance* self, CInstance* other) {
    const double held = CursorPiece(self, other);
    Game_Set(self, IV_piece, 0);
    EachCell(self, [&](double i, double j) {
        const double piece = Game_Real(self, IV_piece);
        if (Game_Greater(piece, kKinds - 1)) return;
        Game_Set(self, IV_obj, Game_Call(B_instance_create, self, other, {i * kCell + 8, j * kCell + 8, OBJ_select_block}));
        Game_With(self, other, int32_t(Game_Real(self, IV_obj)), [&](CInstance* entry, CInstance*) {
            Game_Set(entry, IV_piece, piece);
            if (Game_Equal(piece, held)) Game_Set(entry, IV_select, 1);
        });
        Game_Set(self, IV_piece, piece + 1);
    });
}
} // namespace

void dwl_Object_obj_block_menu_Create_0(CInstance* self, CInstance*) {
    Game_SetVariable(self, BV_y, Y(self) - ViewHeight(self));
}

void dwl_Object_obj_block_menu_Step_0(CInstance* self, CInstance* other) {
    const double h = ViewHeight(self);
    Game_AssignReal(Game_Global(GV_block_menu_xx), Game_Global(GV_xv)->real + Game_GetVariable(self, BV_x).real +
                                                         Game_GetVariable(self, BV_view_wview, 0).real * 0.5 - 360);
    Game_AssignReal(Game_Global(GV_block_menu_yy), Game_Global(GV_yv)->real + Y(self) + 32);

    if (Game_Equal(Game_Global(GV_menu)->real, 1) &&
        !Game_True(Game_Call(B_instance_exists, self, other, {OBJ_select_block}).real))
        Fill(self, other);

    const double y = Y(self);
    if (Game_Equal(Game_Global(GV_menuPhase)->real, -1)) {
        Game_SetVariable(self, BV_y, Game_Less(y, -32) ? y + 64 : 0);
        return;
    }
    Game_SetVariable(self, BV_y, !Game_Less(y + h, 0) ? y - 64 : -h);
    if (Game_Equal(Y(self), -h)) Game_Call(B_instance_deactivate_object, self, other, {-1});
}

void dwl_Object_obj_block_menu_Draw_0(CInstance* self, CInstance* other) {
    const double x = Game_Global(GV_block_menu_xx)->real, y = Game_Global(GV_block_menu_yy)->real;
    EachCell(self, [&](double i, double j) {
        Game_Call(B_draw_sprite, self, other, {double(SPR_block_box), 0, x + kCell * i, y + kCell * j});
    });
    Draw_SetColour(0x000000);
    Game_Call(B_draw_rectangle, self, other, {x, y + 480, x + 720, y + 512, 0});
    Draw_SetColour(0xFFFFFF);
    Game_Call(B_draw_text, self, other, {x + 4, y + 484, Game_String(*Game_Global(GV_description))});
}
