// Portals: what the portal gun, its shots, the portals, the player's passage, the play cursor and
// the beam trail share: reals of the runner's built-in variables, the game's single-precision
// length steps, and the two portal objects by colour.
#pragma once
#include "play/Play.h"

namespace play {

inline double Builtin(CInstance* self, GameBuiltinVariable& v) {
    return Game_GetVariable(self, v).real;
}
inline void SetBuiltin(CInstance* self, GameBuiltinVariable& v, double value) {
    Game_SetVariable(self, v, value);
}
inline double Angle(CInstance* self) {
    return Builtin(self, BV_image_angle);
}
inline double LengthX(double len, double dir) {
    return Math_LengthDirX(float(len), float(dir));
}
inline double LengthY(double len, double dir) {
    return Math_LengthDirY(float(len), float(dir));
}
// position_meeting(x, y, obj_solid_master): a solid's mask holds the point.
inline bool SolidAt(CInstance* self, double x, double y) {
    return Game_True(Game_Call(B_position_meeting, self, self, {x, y, OBJ_solid_master}).real);
}
// The portal of a shot's colour: image_index 0 is blue, anything else orange.
inline int32_t PortalOfColour(double imageIndex) {
    return Game_Equal(imageIndex, 0) ? OBJ_portal_blue : OBJ_portal_orange;
}
inline void DrawSpriteExt(CInstance* self, double sprite, double frame, double x, double y, double xscale,
                          double yscale, double angle, double alpha) {
    constexpr double kWhite = 0xFFFFFF;
    Game_Call(B_draw_sprite_ext, self, self, {sprite, frame, x, y, xscale, yscale, angle, kWhite, alpha});
}

} // namespace play
