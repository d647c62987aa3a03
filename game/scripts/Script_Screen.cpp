// Script_Screen: the size of view 0 and of the window, from the display. Windowed, the height is
// 600 and the width keeps the display's aspect ratio, taken up to a multiple of 32; full
// screen takes the display's own size. Neither switches full screen on or off.
#include "Game_Functions.h"
#include "Game_Services.h"

#include <cmath>

namespace {
// View 0 and the window take screenx x screeny.
void ApplyScreenSize(CInstance* self, CInstance* other) {
    const ScriptValue& w = *Game_Global(GV_screenx);
    const ScriptValue& h = *Game_Global(GV_screeny);
    Game_SetVariable(self, BV_view_wview, w, 0);
    Game_SetVariable(self, BV_view_hview, h, 0);
    Game_Call(B_window_set_size, self, other, {w, h});
}
} // namespace

ScriptValue* dwl_Script_scr_scale_screen(CInstance* self, CInstance* other, ScriptValue* result, int32_t,
                                         ScriptValue**) {
    Game_AssignReal(Game_Global(GV_screeny), 600);
    // Division first, in reals: depends only on the display's aspect ratio.
    double w = Game_Call(B_display_get_width, self, other).real / Game_Call(B_display_get_height, self, other).real *
               Game_Global(GV_screeny)->real;
    Game_AssignReal(Game_Global(GV_screenx), std::ceil(w / 32) * 32);
    ApplyScreenSize(self, other);
    return result;
}

ScriptValue* dwl_Script_scr_scale_screen_full(CInstance* self, CInstance* other, ScriptValue* result, int32_t,
                                              ScriptValue**) {
    Game_AssignReal(Game_Global(GV_screenx), Game_Call(B_display_get_width, self, other).real);
    Game_AssignReal(Game_Global(GV_screeny), Game_Call(B_display_get_height, self, other).real);
    ApplyScreenSize(self, other);
    return result;
}
