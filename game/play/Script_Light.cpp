// The light surface and the lamps. scr_add_light repaints the darkness surface (twice the
// room's size, drawn by the controller half a room up and left): black at `light_level`, with a
// hole cut for each lamp's light and a faint coloured glow added in it. The lamps are the
// circular and the square light source; a lamp that goes asks the controller for a repaint.
#include "Game_Functions.h"
#include "Game_Sprites.h"
#include "play/Play.h"

#include <cmath>

using namespace play;

namespace {
constexpr int32_t kNormal = 0, kAdd = 1, kSubtract = 3;

// One draw into the light surface with a blend mode, the target set and reset for it alone.
template <class F> void Paint(CInstance* self, int32_t mode, F&& draw) {
    Game_Call(B_surface_set_target, self, self, {*Game_Global(GV_light)});
    Draw_SetBlendMode(mode);
    draw();
    Draw_SetBlendMode(kNormal);
    Game_Call(B_surface_reset_target, self, self);
}

// Room positions lie half a room in on the surface.
double Left(CInstance* self) {
    return X(self) + Game_GetVariable(self, BV_room_width).real / 2;
}
double Top(CInstance* self) {
    return Y(self) + Game_GetVariable(self, BV_room_height).real / 2;
}
void CircleLight(CInstance* lamp, double colour, double alpha) {
    const double radius = Game_Real(lamp, IV_radius);
    Game_Call(B_draw_sprite_ext, lamp, lamp, {SPR_light, 0, Left(lamp), Top(lamp), radius, radius, 0, colour, alpha});
}
void SquareLight(CInstance* lamp, double colour, double alpha) {
    Game_Call(B_draw_sprite_stretched_ext, lamp, lamp,
              {SPR_light, 1, Left(lamp) - 16, Top(lamp) - 16, Game_Real(lamp, IV_x2) + 32, Game_Real(lamp, IV_y2) + 32,
               colour, alpha});
}

void AskForRepaint(CInstance* self, CInstance* other) {
    Game_With(self, other, OBJ_controller,
              [](CInstance* controller, CInstance*) { Game_SetVariable(controller, BV_alarm, 2, 10); });
}
// A lamp's icon, tinted with its colour, only in the editor.
void DrawLamp(CInstance* self, double frame) {
    if (!Game_Equal(Global(GV_play), 0)) return;
    Game_Call(B_draw_sprite_ext, self, self,
              {Game_GetVariable(self, BV_sprite_index), frame, X(self), Y(self), 1, 1, 0, *Game_Slot(self, IV_color),
               Game_GetVariable(self, BV_image_alpha)});
}
} // namespace

// Every hole is cut before any glow is added, so no lamp's hole takes another lamp's glow away.
ScriptValue* dwl_Script_scr_add_light(CInstance* self, CInstance* other, ScriptValue* result, int32_t, ScriptValue**) {
    const ScriptValue& light = *Game_Global(GV_light);
    if (!Game_True(Game_Call(B_surface_exists, self, other, {light}).real)) return result;
    if (Exists(self, OBJ_light_circle) || Exists(self, OBJ_light_rectangle)) {
        const double level = Global(GV_light_level);
        Paint(self, kNormal, [&] {
            Game_Call(B_draw_clear_alpha, self, other, {0, Game_Equal(Global(GV_play), 1) ? level : level * 0.5});
        });
    } else {
        Game_Call(B_surface_free, self, other, {light});
    }
    Game_With(self, other, OBJ_light_circle, [](CInstance* lamp, CInstance*) {
        Paint(lamp, kSubtract, [&] { CircleLight(lamp, 0xFFFFFF, 1); });
    });
    Game_With(self, other, OBJ_light_rectangle, [](CInstance* lamp, CInstance*) {
        Paint(lamp, kSubtract, [&] { SquareLight(lamp, 0xFFFFFF, 1); });
    });
    Game_With(self, other, OBJ_light_rectangle, [](CInstance* lamp, CInstance*) {
        Paint(lamp, kAdd, [&] { SquareLight(lamp, Game_Real(lamp, IV_color), 0.4); });
    });
    Game_With(self, other, OBJ_light_circle, [](CInstance* lamp, CInstance*) {
        Paint(lamp, kAdd, [&] { CircleLight(lamp, std::trunc(Game_Real(lamp, IV_color)), 0.4); });
    });
    return result;
}

void dwl_Object_obj_light_circle_Create_0(CInstance* self, CInstance*) {
    Game_SetVariable(self, BV_image_speed, 0);
    Game_Set(self, IV_color, Choose({255}));
    Game_Set(self, IV_radius, 4);
}

void dwl_Object_obj_light_rectangle_Create_0(CInstance* self, CInstance*) {
    Game_SetVariable(self, BV_image_speed, 0);
    Game_Set(self, IV_color, Choose({255, 32768, 16711680, 65535}));
    Game_Set(self, IV_radius, 4);
    SetX(self, X(self) + 16);
    SetY(self, Y(self) + 16);
    Game_Set(self, IV_x2, 0);
    Game_Set(self, IV_y2, 0);
}

void dwl_Object_obj_light_circle_Destroy_0(CInstance* self, CInstance* other) {
    AskForRepaint(self, other);
}
void dwl_Object_obj_light_rectangle_Destroy_0(CInstance* self, CInstance* other) {
    AskForRepaint(self, other);
}

void dwl_Object_obj_light_circle_Mouse_1(CInstance* self, CInstance*) {
    EditorDelete(self);
}
void dwl_Object_obj_light_rectangle_Mouse_1(CInstance* self, CInstance*) {
    EditorDelete(self);
}

void dwl_Object_obj_light_circle_Draw_0(CInstance* self, CInstance*) {
    DrawLamp(self, 0);
}
void dwl_Object_obj_light_rectangle_Draw_0(CInstance* self, CInstance*) {
    DrawLamp(self, 1);
}
