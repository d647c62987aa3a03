// Path_Follow: an instance on a path: StartPath places it, FollowPath moves it once per step
// and applies the end action; and the built-ins path_start and path_end.
#include "Files/Code/Code_Args.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Path/Path_Main.h"

#include <cmath>

namespace {
constexpr float kPi = 3.14159265358979f;

enum : int32_t {
    END_STOP = 0,
    END_RESTART = 1,
    END_CONTINUE = 2,
    END_REVERSE = 3,
};

// (dx, dy) on the path turned by the orientation and scaled, as placed in the room.
void Place(float dx, float dy, float orientation, float scale, float* x, float* y) {
    float o = orientation * kPi / 180.0f, c = std::cos(o), s = std::sin(o);
    *x = (dx * c + dy * s) * scale;
    *y = (dy * c - dx * s) * scale;
}
} // namespace

void CInstance::StartPath(int32_t path, float speed, float scale, float orientation, bool relative,
                          int32_t endAction) {
    if (path < 0) {
        SetExtra(&InstanceExtras::path_index, path);
        return;
    }
    InstanceExtras& e = ExtrasToWrite();
    e.path_index = path;
    ++Instance_MotionWakes; // the motion pass follows it from this step on
    const CPath* p = Path_Data(path);
    if (!p || !(p->GetLength() > 0)) {
        e.path_index = -1;
        return;
    }
    e.path_speed = speed;
    e.path_position = speed >= 0 ? 0.0f : 1.0f;
    e.path_positionprevious = e.path_position;
    e.path_scale = scale;
    if (scale < 0) {
        e.path_index = -1;
        return;
    }
    e.path_orientation = orientation;
    e.path_endaction = endAction;
    if (!relative) {
        float px, py, ps;
        p->GetPosition(speed >= 0 ? 0.0f : 1.0f, &px, &py, &ps);
        SetPosition(px, py);
    }
    e.pathStartX = x;
    e.pathStartY = y;
}

bool CInstance::FollowPath() {
    if (Extras().path_index < 0) return false;
    InstanceExtras& e = *extras; // a path index other than -1 was written to a block
    const CPath* p = Path_Data(e.path_index);
    if (!p || !(p->GetLength() > 0)) return false;
    float length = p->GetLength();

    float factor = p->GetSpeed(e.path_position);
    float along = e.path_speed * factor;
    float across = e.path_scale * 100;
    // A scale of 0 with no speed stays put: 0 / 0 would make the position NaN.
    float advance = along == 0 && across == 0 ? 0.0f : along / across;
    e.path_position += advance / length;

    bool passed = false;
    if (e.path_position >= 1 || e.path_position <= 0) {
        passed = e.path_speed != 0;
        // Which end was passed. A position of exactly 0 is the start: counted as the end, a
        // backward walk that lands on 0 would be sent to the far end of the path.
        bool start = e.path_position < 1;
        switch (e.path_endaction) {
        case END_STOP:
            if (e.path_speed != 0) {
                e.path_position = 1;
                e.path_index = -1;
            }
            break;
        case END_RESTART:
            e.path_position += start ? 1.0f : -1.0f;
            break;
        case END_CONTINUE: {
            float x0, y0, x1, y1, s;
            p->GetPosition(0, &x0, &y0, &s);
            p->GetPosition(1, &x1, &y1, &s);
            float dx, dy;
            Place(x1 - x0, y1 - y0, e.path_orientation, e.path_scale, &dx, &dy);
            if (!start) {
                e.pathStartX += dx;
                e.pathStartY += dy;
                e.path_position -= 1;
            } else {
                e.pathStartX -= dx;
                e.pathStartY -= dy;
                e.path_position += 1;
            }
            break;
        }
        case END_REVERSE:
            if (start) {
                e.path_position = -e.path_position;
                e.path_speed = std::fabs(e.path_speed);
            } else {
                e.path_position = 2 - e.path_position;
                e.path_speed = -std::fabs(e.path_speed);
            }
            break;
        default:
            e.path_position = 1;
            e.path_index = -1;
            break;
        }
    }

    float x0, y0, px, py, s;
    p->GetPosition(0, &x0, &y0, &s);
    p->GetPosition(e.path_position, &px, &py, &s);
    float dx, dy;
    Place(px - x0, py - y0, e.path_orientation, e.path_scale, &dx, &dy);
    float nx = e.pathStartX + dx, ny = e.pathStartY + dy;

    // The motion points along the move, at speed 0.
    SetHSpeed(nx - x);
    SetVSpeed(ny - y);
    if (speed != 0) SetSpeed(0);
    if (nx != x || ny != y) SetPosition(nx, ny);
    return passed;
}

void F_PathStart(ScriptValue* result, CInstance* self, CInstance*, int32_t argumentCount,
                 ScriptValue* arguments) {
    if (!Code_ArgsGiven(result, argumentCount, arguments, 4) || !self) return;
    self->StartPath(Code_RoundDouble(arguments[0].real), Code_ArgFloat(arguments[1]), 1.0f, 0.0f,
                    !Code_ArgFlag(arguments[3]), Code_RoundDouble(arguments[2].real));
}

void F_PathEnd(ScriptValue* result, CInstance* self, CInstance*, int32_t argumentCount,
               ScriptValue* arguments) {
    Code_ArgsGiven(result, argumentCount, arguments, 0);
    if (self) self->StartPath(-1, 0, 1, 0, true, 0);
}
