// Controller: what the controller's events share with each other and with the play switch: the
// view's values, the end of play's attempts, the camera half of the Step and the icon strip.
#pragma once
#include "Game_Services.h"

namespace controller {

// Element 0 of a view array (view_xview, view_yview, view_wview, view_hview, view_angle).
inline double View(CInstance* self, GameBuiltinVariable& v) {
    return Game_GetVariable(self, v, 0).real;
}
inline void SetView(CInstance* self, GameBuiltinVariable& v, double value) {
    Game_SetVariable(self, v, value, 0);
}
inline double Global(int32_t slot) {
    return Game_Global(slot)->real;
}
inline void SetGlobal(int32_t slot, double x) {
    Game_AssignReal(Game_Global(slot), x);
}
// median(a, b, c): the middle of the three.
double Median(double a, double b, double c);

// What leaving a run of play removes: the player, both portals, the ghosts and the blood drops,
// in this order, and the blood on the blood surface.
void EndAttempts(CInstance* self, CInstance* other);

// The Step's second half: the view follows play, the editor's drag, pan and overview, the
// closed world's bounds, the hallucination's zoom and the hold while the player is dead.
void CameraStep(CInstance* self, CInstance* other);

} // namespace controller
