// obj_master_circuits: the parent of the circuit family (never placed itself) and what the
// family's pieces share.
#include "devices/obj_master_circuits.h"
#include "Game_Functions.h"
#include "Game_Objects.h"

namespace {
constexpr int kSpace = 32;
constexpr double kHoverDepth = -1330;

double Position(CInstance* self, GameBuiltinVariable& v) {
    return Game_GetVariable(self, v).real;
}
} // namespace

void dwl_Object_obj_master_circuits_Create_0(CInstance* self, CInstance*) {
    Game_SetVariable(self, BV_image_speed, 0);
}

double Circuit_Place(CInstance* self, CInstance* other, double x, double y, int32_t object) {
    return Game_Call(B_instance_place, self, other, {x, y, object}).real;
}

bool Circuit_Meeting(CInstance* self, CInstance* other, double x, double y, int32_t object) {
    return Game_True(Game_Call(B_place_meeting, self, other, {x, y, object}).real);
}

bool Circuit_Free(CInstance* self, CInstance* other, double x, double y) {
    return Game_True(Game_Call(B_place_free, self, other, {x, y}).real);
}

int Circuit_WallFrame(CInstance* self, CInstance* other, double offset) {
    struct Wall {
        double dx, dy;
        int frame;
    };
    const double x = Position(self, BV_x), y = Position(self, BV_y);
    for (const Wall& w : {Wall{0, offset, 0}, Wall{0, -offset, 2}, Wall{-offset, 0, 1}, Wall{offset, 0, 3}})
        if (!Circuit_Free(self, other, x + w.dx, y + w.dy)) return w.frame;
    return -1;
}

void Circuit_Scan(CInstance* self, CInstance* other, int32_t object, double offset,
                  const int32_t (&slots)[4]) {
    const double x = Position(self, BV_x), y = Position(self, BV_y);
    for (int k = 0; k < 4; ++k)
        Game_Set(self, slots[k],
                 Circuit_Place(self, other, x + kCircuitSides[k].dx * offset,
                               y + kCircuitSides[k].dy * offset, object));
}

void Circuit_ScanAndRaise(CInstance* self, CInstance* other, int32_t object, double offset,
                          const int32_t (&slots)[4]) {
    Circuit_Scan(self, other, object, offset, slots);
    const double mine = Game_Real(self, IV_myCircuits);
    for (int32_t slot : slots)
        Circuit_WithId(self, other, Game_Real(self, slot), [&](CInstance* found) {
            if (Game_Less(Game_Real(found, IV_myCircuits), mine)) Game_Set(found, IV_myCircuits, mine);
        });
}

void Circuit_Feed(CInstance* self, CInstance* other, int32_t object, double id) {
    Game_With(self, other, object, [&](CInstance* i, CInstance*) {
        if (Game_Equal(Game_Real(i, IV_myCircuits), id)) Game_Set(i, IV_holdPower, 2);
    });
}

void Circuit_SetSprite(CInstance* self, int32_t sprite) {
    if (int32_t(Game_GetVariable(self, BV_sprite_index).real) != sprite)
        Game_SetVariable(self, BV_sprite_index, sprite);
}

void Circuit_EditorDelete(CInstance* self, CInstance* other) {
    if (Game_True(Game_Call(B_instance_exists, self, other, {OBJ_mouse}).real) &&
        !Game_True(Game_Call(B_keyboard_check, self, other, {kSpace}).real))
        Game_Call(B_instance_destroy, self, other);
}

bool Circuit_Hovered(CInstance* self) {
    if (!Circuit_Editing()) return false;
    const double mx = Game_GetVariable(self, BV_mouse_x).real, my = Game_GetVariable(self, BV_mouse_y).real;
    const double x = Position(self, BV_x), y = Position(self, BV_y);
    return Game_Greater(mx, x) && Game_Less(mx, x + 32) && Game_Greater(my, y) && Game_Less(my, y + 32);
}

void Circuit_HoverRaise(CInstance* self, double depth) {
    Game_SetVariable(self, BV_depth, Circuit_Hovered(self) ? kHoverDepth : depth);
}

void Circuit_ValueBox(CInstance* self, CInstance* other, const std::string& text) {
    GameArg args[2] = {GameArg(text), GameArg("up")};
    ScriptValue* argv[2] = {&args[0].v, &args[1].v};
    GameValue none;
    dwl_Script_show_vars(self, other, &none, 2, argv);
}
