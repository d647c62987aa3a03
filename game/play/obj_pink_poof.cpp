// obj_pink_poof: the cloud a failed attempt's ghost leaves where its replay ends; it turns a
// degree a step and fades out in 50 steps. It is no particle and does not count in the budget.
#include "Game_Functions.h"
#include "play/Play.h"

using namespace play;

void dwl_Object_obj_pink_poof_Create_0(CInstance* self, CInstance*) {
    Game_SetVariable(self, BV_image_angle, Math_Random(360));
    Game_SetVariable(self, BV_image_alpha, 1);
}

void dwl_Object_obj_pink_poof_Step_0(CInstance* self, CInstance*) {
    const double alpha = Game_GetVariable(self, BV_image_alpha).real - 0.02;
    Game_SetVariable(self, BV_image_alpha, alpha);
    if (!Game_Greater(alpha, 0)) Destroy(self);
    Game_SetVariable(self, BV_image_angle, Game_GetVariable(self, BV_image_angle).real + 1);
}
