// IO_Joystick: the two classic joysticks, asked afresh on every call (nothing is kept between
// calls). A missing joystick gives each built-in its neutral answer without a message.
#include "Files/Code/Code_Args.h"
#include "Files/IO/IO_Services.h"
#include "Files/Platform/Platform_Layer.h"

#include <cmath>

// Copies only the first two axes and the button bits from the platform's answer; when the platform
// reports no such joystick it returns false and leaves the state untouched.
bool IO_JoystickRead(int32_t joystick, IOJoystickState* state) {
    IOJoystickPosition p;
    if (!Platform_JoystickPosition(joystick, &p)) return false;
    state->x = p.axis[0];
    state->y = p.axis[1];
    state->buttons = p.buttons;
    return true;
}

namespace {
// Undefined at the close of the namespace and defined again below, so both halves spell the same
// built-in signature; no built-in here uses the two instance arguments.
#define BUILTIN(name) void name(ScriptValue* r, CInstance*, CInstance*, int32_t argc, ScriptValue* a)

// Only exactly 2 names the second joystick; every other id the first.
int32_t JoystickOf(double id) { return id == 2 ? 1 : 0; }

// Code_ArgsGiven runs first, so a[0] is read only once it accepts the count; on any failure
// Position itself writes nothing to r, and each caller then leaves r as it was.
bool Position(ScriptValue* r, int32_t argc, const ScriptValue* a, int32_t need, IOJoystickPosition* p) {
    return Code_ArgsGiven(r, argc, a, need) && Platform_JoystickPosition(JoystickOf(a[0].real), p);
}
// The capability query always needs only the joystick id.
bool Caps(ScriptValue* r, int32_t argc, const ScriptValue* a, IOJoystickCaps* c) {
    return Code_ArgsGiven(r, argc, a, 1) && Platform_JoystickCaps(JoystickOf(a[0].real), c);
}

// 0..65535 to -1 .. just over 1, 32767 giving 0.
double Scaled(uint32_t position) { return double(float(position)) / 32767.0 - 1.0; }

// Axis picks the slot of the position's axis array; with no joystick r is not written.
template <int Axis> BUILTIN(F_JoystickAxis) {
    IOJoystickPosition p;
    if (Position(r, argc, a, 1, &p)) Code_SetReal(r, Scaled(p.axis[Axis]));
}
#undef BUILTIN
} // namespace

#define BUILTIN(name) void name(ScriptValue* r, CInstance*, CInstance*, int32_t argc, ScriptValue* a)
// Only a present joystick sets 1; otherwise r is left alone.
BUILTIN(F_JoystickExists) {
    IOJoystickPosition p;
    if (Position(r, argc, a, 1, &p)) Code_SetReal(r, 1);
}
// Unlike the others, r always receives a string, empty when the joystick is missing.
BUILTIN(F_JoystickName) {
    IOJoystickCaps c;
    bool ok = Caps(r, argc, a, &c);
    Code_SetStringCopy(r, ok ? c.name : "");
}
BUILTIN(F_JoystickAxes) {
    IOJoystickCaps c;
    if (Caps(r, argc, a, &c)) Code_SetReal(r, c.axes);
}
BUILTIN(F_JoystickButtons) {
    IOJoystickCaps c;
    if (Caps(r, argc, a, &c)) Code_SetReal(r, c.buttons);
}
// Any nonzero capability word counts as having a point-of-view hat.
BUILTIN(F_JoystickHasPov) {
    IOJoystickCaps c;
    if (Caps(r, argc, a, &c)) Code_SetReal(r, c.caps != 0 ? 1 : 0);
}
BUILTIN(F_JoystickCheckButton) {
    IOJoystickPosition p;
    if (!Position(r, argc, a, 2, &p)) return;
    // nearbyint rounds under the current mode, so 2.5 gives 2; buttons 1 to 32 test bits 0 to 31
    // (button 3 tests bit 2, value 4), and the range test comes before the cast so the shift stays
    // in range.
    const double button = std::nearbyint(a[1].real);
    if (button >= 1 && button <= 32) Code_SetReal(r, (p.buttons >> (int32_t(button) - 1) & 1) ? 1 : 0);
}
BUILTIN(F_JoystickXpos) { F_JoystickAxis<0>(r, nullptr, nullptr, argc, a); }
BUILTIN(F_JoystickYpos) { F_JoystickAxis<1>(r, nullptr, nullptr, argc, a); }
BUILTIN(F_JoystickZpos) { F_JoystickAxis<2>(r, nullptr, nullptr, argc, a); }
BUILTIN(F_JoystickRpos) { F_JoystickAxis<3>(r, nullptr, nullptr, argc, a); }
BUILTIN(F_JoystickUpos) { F_JoystickAxis<4>(r, nullptr, nullptr, argc, a); }
BUILTIN(F_JoystickVpos) { F_JoystickAxis<5>(r, nullptr, nullptr, argc, a); }
// Degrees clockwise from up; -1 centred (65535 hundredths) or without a joystick.
BUILTIN(F_JoystickPov) {
    IOJoystickPosition p;
    bool ok = Position(r, argc, a, 1, &p);
    // 9000 hundredths gives 90 degrees; the test against 360 also turns any value above 36000 into
    // -1.
    const double degrees = ok ? double(p.pov) / 100.0 : -1;
    Code_SetReal(r, degrees > 360 ? -1 : degrees);
}
// The numeric-pad key of the stick's direction: 103 104 105 / 100 101 102 / 97 98 99.
BUILTIN(F_JoystickDirection) {
    // 101, the centre, is written first so a missing joystick still answers centre; the id is
    // truncated here, so 2.7 picks the second joystick, while Position compares it unrounded and
    // picks the first.
    if (!Code_ArgsGiven(r, argc, a, 1)) return;
    Code_SetReal(r, 101);
    IOJoystickPosition p;
    if (!Platform_JoystickPosition(JoystickOf(Code_TruncToInt(a[0].real)), &p)) return;
    const uint32_t x = p.axis[0], y = p.axis[1];
    // A low y is the top row: x 0 and y 0 give 6 + 97 = 103, and 32767 on both axes gives 3 + 98 =
    // 101.
    const int32_t row = y <= 19999 ? 6 : y < 44001 ? 3 : 0;
    const int32_t column = x < 20000 ? 97 : x < 44001 ? 98 : 99;
    Code_SetReal(r, row + column);
}
#undef BUILTIN
