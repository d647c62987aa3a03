// Play: the small helpers the pieces of a level share: their position, the collision and
// input queries they make many times a step, another instance by its id, and the editor's
// delete that every placeable piece carries.
#pragma once
#include "Game_Objects.h"
#include "Game_Services.h"

namespace play {

inline double X(CInstance* self) {
    return Game_GetVariable(self, BV_x).real;
}
inline double Y(CInstance* self) {
    return Game_GetVariable(self, BV_y).real;
}
inline void SetX(CInstance* self, double x) {
    Game_SetVariable(self, BV_x, x);
}
inline void SetY(CInstance* self, double y) {
    Game_SetVariable(self, BV_y, y);
}
inline double Global(int32_t slot) {
    return Game_Global(slot)->real;
}
inline void SetGlobal(int32_t slot, double x) {
    Game_AssignReal(Game_Global(slot), x);
}

// place_meeting: self's mask at (x, y) meets a live instance of target.
inline bool Meets(CInstance* self, double x, double y, double target) {
    return Game_True(Game_Call(B_place_meeting, self, self, {x, y, target}).real);
}
// instance_place: the id of the first such instance, noone (-4) when there is none.
inline double Place(CInstance* self, double x, double y, double target) {
    return Game_Call(B_instance_place, self, self, {x, y, target}).real;
}
// Self's mask at (x, y) meets any solid (obj_solid_master or a child).
inline bool Solid(CInstance* self, double x, double y) {
    return Meets(self, x, y, OBJ_solid_master);
}
// place_free: no instance with the solid flag meets self's mask at (x, y).
inline bool Free(CInstance* self, double x, double y) {
    return Game_True(Game_Call(B_place_free, self, self, {x, y}).real);
}
inline bool Exists(CInstance* self, double target) {
    return Game_True(Game_Call(B_instance_exists, self, self, {target}).real);
}
inline bool Held(CInstance* self, double key) {
    return Game_True(Game_Call(B_keyboard_check, self, self, {key}).real);
}
inline bool Pressed(CInstance* self, double key) {
    return Game_True(Game_Call(B_keyboard_check_pressed, self, self, {key}).real);
}
inline bool Released(CInstance* self, double key) {
    return Game_True(Game_Call(B_keyboard_check_released, self, self, {key}).real);
}
// The live instance with this id, or the first live instance of an object; null for none.
inline CInstance* Find(CInstance* self, double target) {
    CInstance* found = nullptr;
    Game_With(self, self, int32_t(target), [&](CInstance* i, CInstance*) {
        if (!found) found = i;
    });
    return found;
}
inline void Destroy(CInstance* self) {
    Game_Call(B_instance_destroy, self, self);
}
// Calls a game script with these arguments; its result.
inline GameValue Script(NativeScriptFunction script, CInstance* self, CInstance* other,
                        std::initializer_list<GameArg> args = {}) {
    ScriptValue* pointers[8];
    int32_t n = 0;
    for (const GameArg& a : args)
        if (n < 8) pointers[n++] = const_cast<ScriptValue*>(&a.v);
    GameValue result;
    script(self, other, &result, n, pointers);
    return result;
}
// choose(...): one of the reals at random, drawn as the built-in draws it.
inline double Choose(std::initializer_list<double> values) {
    GameValue boxed[16];
    ScriptValue* pointers[16];
    int32_t n = 0;
    for (double v : values)
        if (n < 16) {
            boxed[n].real = v;
            pointers[n] = &boxed[n];
            ++n;
        }
    GameValue chosen;
    Math_Choose(&chosen, n, pointers);
    return chosen.real;
}
inline void DrawSprite(CInstance* self, double sprite, double frame, double x, double y) {
    Game_Call(B_draw_sprite, self, self, {sprite, frame, x, y});
}

// The play state the controller keeps: a level is played (play 1) or edited (play 0), and a
// reset after a death or a level load is in progress.
inline bool Playing() {
    return Game_Equal(Global(GV_play), 1);
}
inline bool Editing() {
    return Game_Equal(Global(GV_play), 0);
}
inline bool Resetting() {
    return Game_Equal(Global(GV_reset), 1);
}
// The mouse lies strictly inside the 32-pixel cell whose top-left corner is (x, y).
inline bool MouseInCell(CInstance* self, double x, double y) {
    const double mx = Game_GetVariable(self, BV_mouse_x).real, my = Game_GetVariable(self, BV_mouse_y).real;
    return Game_Greater(mx, x) && Game_Less(mx, x + 32) && Game_Greater(my, y) && Game_Less(my, y + 32);
}
// The piece's cell is hovered in the editor: its value box or panel is to be drawn on top.
inline bool Hovered(CInstance* self) {
    return Editing() && MouseInCell(self, X(self), Y(self));
}
// A hovered piece is raised above every other piece while the level is edited; otherwise it
// keeps its normal depth.
inline void HoverRaise(CInstance* self, double normalDepth) {
    constexpr double kHoverDepth = -1330;
    Game_SetVariable(self, BV_depth, Hovered(self) ? kHoverDepth : normalDepth);
}
// A game variable of self as a real, and a store of a real into it.
inline double Real(CInstance* self, int32_t slot) {
    return Game_Real(self, slot);
}
inline void Put(CInstance* self, int32_t slot, double x) {
    Game_AssignReal(Game_Slot(self, slot), x);
}
// Creates an instance of an object at (x, y), its Create run at once; the new instance.
inline CInstance* Make(CInstance* self, CInstance* other, double x, double y, int32_t object) {
    return Find(self, Game_Call(B_instance_create, self, other, {x, y, object}).real);
}

// The spawn point's and the checkpoints' shared parts: making the player in the marker's cell
// with the spawn flash, and drawing the marker with the flash while it lasts.
void SpawnPlayer(CInstance* self, CInstance* other);
void DrawSpawnPoint(CInstance* self, CInstance* other);

// The editor's delete: while the level is edited (the editor's cursor is live) and Space is not
// held, the piece under the held right button destroys itself.
void EditorDelete(CInstance* self);

} // namespace play
