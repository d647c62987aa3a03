// The beam scripts: draw_laser traces the beam from its emitter, applies what it does at each
// point and draws it; draw_laser_portal_b and draw_laser_portal_o do the same for the beam
// continued out of the blue or the orange portal; draw_laser_BACKUP is the plain march that
// nothing calls any more; draw_lazor_dummy is the editor's preview of a beam, with no effects.
//
// The emitter's beam remembers how its last trace ended. When nothing blocked it over its whole
// length (`collison`), the next trace is one line test and one set of hit tests at the far end.
// When it ended on a blocker at distance `prev`, and the line test finds nothing any more, the
// march resumes out there and first steps back (`takeback`) out of whatever it stood in.
#include "Game_Functions.h"
#include "Game_Sprites.h"
#include "devices/Laser.h"

#include <cmath>
#include <cstdint>
#include <unordered_map>

namespace {

double Global(int32_t slot) {
    return Game_Global(slot)->real;
}
double LengthX(double length, double direction) {
    return Math_LengthDirX(float(length), float(direction));
}
double LengthY(double length, double direction) {
    return Math_LengthDirY(float(length), float(direction));
}
bool Inside(CInstance* self, CInstance* other, double x, double y, double blocker) {
    return Game_True(Game_Call(B_position_meeting, self, other, {x, y, blocker}).real);
}
// The beam point, where the hit tests read it.
void SetPoint(CInstance* self, double xx, double yy) {
    Game_Set(self, IV_xx, xx);
    Game_Set(self, IV_yy, yy);
}

// The beam as one stretched beam picture from (fromX, fromY) along the beam's direction, as long
// as the distance from (lengthFromX, lengthFromY) to the end point, width pixels thick.
void DrawBeam(CInstance* self, CInstance* other, const LaserBeam& beam, double fromX, double fromY, double lengthFromX,
              double lengthFromY, double xx, double yy) {
    const double length = Game_Call(B_point_distance, self, other, {lengthFromX, lengthFromY, xx, yy}).real;
    Game_Call(B_draw_sprite_ext, self, other,
              {SPR_beam, 0, fromX, fromY, length * 0.25, beam.width * 0.25, beam.direction, std::trunc(beam.colour),
               beam.alpha});
}

// One spark 8 pixels back from the beam's end, while a level is played and the effects budget
// allows one more.
void Sparkle(CInstance* self, CInstance* other, const LaserBeam& beam, double xx, double yy, bool allowed) {
    if (!allowed || !Game_Equal(Global(GV_play), 1)) return;
    Game_Call(B_instance_create, self, other,
              {xx + LengthX(-8, beam.direction), yy + LengthY(-8, beam.direction), OBJ_sparkle});
}
bool BudgetAllows(CInstance* self, CInstance* other) {
    return Game_True(Game_Call(B_instance_exists, self, other, {OBJ_controller}).real) &&
           Game_Greater(Global(GV_particles), Global(GV_particlesTotal));
}

// A plain march from the start: a step, the hit tests, until the point is inside a blocker or
// the march has gone further than the longest distance. A step that is not a positive length
// would never get there, so such a beam stays at its start.
void PlainMarch(CInstance* self, CInstance* other, const LaserBeam& beam, const LaserHitRules& rules) {
    double xx = beam.x, yy = beam.y, d = 0;
    LaserTrace trace;
    SetPoint(self, xx, yy);
    if (!(beam.step > 0)) return;
    const double stepX = LengthX(beam.step, beam.direction), stepY = LengthY(beam.step, beam.direction);
    do {
        xx += stepX;
        yy += stepY;
        d += beam.step;
        SetPoint(self, xx, yy);
        Laser_Hits(self, other, rules, &trace);
    } while (!Inside(self, other, xx, yy, beam.blocker) && !Game_Greater(d, beam.maxDistance));
}

// The beam out of a portal: the plain march with the player line from that portal, drawn from
// the portal.
void Continuation(CInstance* self, CInstance* other, int32_t argumentCount, ScriptValue** arguments, int32_t portal) {
    const LaserBeam beam = Laser_Arguments(argumentCount, arguments);
    LaserHitRules rules;
    rules.playerFrom = portal;
    rules.keepNetwork = true;
    rules.touchPortals = false;
    PlainMarch(self, other, beam, rules);
    const double xx = Game_Real(self, IV_xx), yy = Game_Real(self, IV_yy);
    DrawBeam(self, other, beam, beam.x, beam.y, beam.x, beam.y, xx, yy);
    Sparkle(self, other, beam, xx, yy, BudgetAllows(self, other));
}

// The answers of the emitters' line tests, by emitter id. A line test over the solids gives the
// same answer while the solids' place stamp stands and the line is the same: a beam that
// crosses a room of pieces that stop nothing (ice, other emitters) asks it in every frame,
// and each asking looks at every piece along the line.
struct KeptLine {
    uint64_t stamp;
    double x1, y1, x2, y2;
    bool blocked;
};
std::unordered_map<int32_t, KeptLine> g_lines;
constexpr size_t kMostKeptLines = 1 << 16;

bool LineBlocked(CInstance* self, CInstance* other, double x1, double y1, double x2, double y2) {
    const uint64_t stamp = Game_PlaceStamp(OBJ_solid_master);
    const int32_t id = Game_InstanceId(self);
    auto at = g_lines.find(id);
    if (at != g_lines.end()) {
        const KeptLine& k = at->second;
        if (k.stamp == stamp && k.x1 == x1 && k.y1 == y1 && k.x2 == x2 && k.y2 == y2) return k.blocked;
    }
    const bool blocked = Game_True(
        Game_Call(B_collision_line, self, other, {x1, y1, x2, y2, OBJ_solid_master, 0, 1}).real);
    // Emitters that are gone leave their answers behind: the whole store goes now and then.
    if (at == g_lines.end() && g_lines.size() >= kMostKeptLines) g_lines.clear();
    g_lines[id] = {stamp, x1, y1, x2, y2, blocked};
    return blocked;
}

} // namespace

LaserBeam Laser_Arguments(int32_t argumentCount, ScriptValue** arguments) {
    auto arg = [&](int32_t i) { return Game_Arg(argumentCount, arguments, i).real; };
    return {arg(0), arg(1), arg(2), arg(3), arg(4), arg(5), arg(6), arg(7), arg(8)};
}

ScriptValue* dwl_Script_draw_laser(CInstance* self, CInstance* other, ScriptValue* result, int32_t argumentCount,
                                   ScriptValue** arguments) {
    LaserBeam beam = Laser_Arguments(argumentCount, arguments);
    // The emitter's own reach and the solids stand for the fourth and fifth arguments.
    const double sight = Game_Real(self, IV_SIGHTMAX);
    beam.maxDistance = sight;
    beam.blocker = OBJ_solid_master;
    const double dir = beam.direction, step = beam.step;
    const double ex = Game_GetVariable(self, BV_x).real, ey = Game_GetVariable(self, BV_y).real;

    double xx = beam.x, yy = beam.y, d = 0;
    LaserTrace trace;
    bool back = false;
    Game_Set(self, IV_takeback, 0);
    const LaserHitRules rules;

    // Resume where the last trace ended on a blocker.
    const double prev = Game_Real(self, IV_prev);
    if (!Game_Equal(prev, 0)) {
        back = true;
        Game_Set(self, IV_takeback, 1);
        xx += LengthX(prev, dir);
        yy += LengthY(prev, dir);
        Game_Set(self, IV_prev, 0);
    }
    SetPoint(self, xx, yy);

    auto blocked = [&] { return LineBlocked(self, other, ex, ey, ex + LengthX(sight, dir), ey + LengthY(sight, dir)); };
    if (Game_Equal(Game_Real(self, IV_collison), 1)) {
        if (blocked()) {
            Game_Set(self, IV_collison, 0);
        } else {
            // Nothing in the way: the whole length, tested at its far end only.
            xx += LengthX(sight, dir);
            yy += LengthY(sight, dir);
            SetPoint(self, xx, yy);
            Laser_Hits(self, other, rules, &trace);
        }
    }

    if (Game_Equal(Game_Real(self, IV_collison), 0)) {
        if (blocked()) {
            // Something is in the way: march from the emitter itself.
            Game_Set(self, IV_prev, 0);
            d = 0;
            xx = ex;
            yy = ey;
            SetPoint(self, xx, yy);
        }
        // A step that is not a positive length would never end the march.
        const bool stepping = step > 0;
        const double stepX = LengthX(step, dir), stepY = LengthY(step, dir);
        for (bool finished = !stepping; !finished;) {
            if (!back) {
                xx += stepX;
                yy += stepY;
                d += step;
            } else {
                xx -= stepX;
                yy -= stepY;
                d -= step;
            }
            SetPoint(self, xx, yy);
            Laser_Hits(self, other, rules, &trace);
            const bool inside = Inside(self, other, xx, yy, OBJ_solid_master);
            if (back && !inside) {
                back = false;
                Game_Set(self, IV_takeback, 0);
            }
            if (inside && !back) {
                finished = true;
                Game_Set(self, IV_prev, d);
            } else if (Game_Greater(d, sight) && !back) {
                finished = true;
                Game_Set(self, IV_prev, 0);
                d = 0;
                Game_Set(self, IV_collison, 1);
            }
        }
    }

    DrawBeam(self, other, beam, beam.x, beam.y, beam.x, beam.y, xx, yy);
    Sparkle(self, other, beam, xx, yy, BudgetAllows(self, other));
    return result;
}

ScriptValue* dwl_Script_draw_laser_portal_b(CInstance* self, CInstance* other, ScriptValue* result,
                                            int32_t argumentCount, ScriptValue** arguments) {
    Continuation(self, other, argumentCount, arguments, OBJ_portal_blue);
    return result;
}

ScriptValue* dwl_Script_draw_laser_portal_o(CInstance* self, CInstance* other, ScriptValue* result,
                                            int32_t argumentCount, ScriptValue** arguments) {
    Continuation(self, other, argumentCount, arguments, OBJ_portal_orange);
    return result;
}

// The older form of the emitter's beam: no memory between traces, and it kills even during a
// reset; its spark comes only at a detail setting of exactly 1, whatever is alive.
ScriptValue* dwl_Script_draw_laser_BACKUP(CInstance* self, CInstance* other, ScriptValue* result,
                                          int32_t argumentCount, ScriptValue** arguments) {
    const LaserBeam beam = Laser_Arguments(argumentCount, arguments);
    LaserHitRules rules;
    rules.spareWhileReset = false;
    rules.keepNetwork = true;
    PlainMarch(self, other, beam, rules);
    const double xx = Game_Real(self, IV_xx), yy = Game_Real(self, IV_yy);
    DrawBeam(self, other, beam, beam.x, beam.y, beam.x, beam.y, xx, yy);
    Sparkle(self, other, beam, xx, yy,
            Game_True(Game_Call(B_instance_exists, self, other, {OBJ_controller}).real) &&
                Game_Equal(Global(GV_particles), 1));
    return result;
}

// The editor's preview from the cursor's cell: the cursor stands at the cell's corner, so every
// point is taken at the cell's centre, 16 pixels right and down. Nothing is tested or changed.
ScriptValue* dwl_Script_draw_lazor_dummy(CInstance* self, CInstance* other, ScriptValue* result, int32_t argumentCount,
                                         ScriptValue** arguments) {
    const LaserBeam beam = Laser_Arguments(argumentCount, arguments);
    double xx = beam.x, yy = beam.y, d = 0;
    SetPoint(self, xx, yy);
    if (beam.step > 0) {
        const double stepX = LengthX(beam.step, beam.direction), stepY = LengthY(beam.step, beam.direction);
        do {
            xx += stepX;
            yy += stepY;
            d += beam.step;
        } while (!Inside(self, other, xx + 16, yy + 16, beam.blocker) && !Game_Greater(d, beam.maxDistance));
        SetPoint(self, xx, yy);
    }
    const double x = Game_GetVariable(self, BV_x).real, y = Game_GetVariable(self, BV_y).real;
    DrawBeam(self, other, beam, x + 16, y + 16, x, y, xx, yy);
    return result;
}
