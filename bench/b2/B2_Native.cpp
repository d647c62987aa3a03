// B2_Native: the events of b2native.manifest. Each function does what the matching code text
// of b2.manifest does, in the same order, so both games make the same balls and print the
// same checksum.
#include "B2_Native.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Function/Function_Math.h"
#include "Files/Object/Function_Misc.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Instance_Command.h"
#include "Files/Object/Instance_Main.h"
#include "Files/Run/Run_Request.h"
#include "Files/Variable/Variable_Main.h"
#include "Files/Variable/Variable_Target.h"

#include <cstring>
#include <initializer_list>
#include <iterator>
#include <tuple>

namespace {
const NativeFunctionEntry kTable[] = {
#define GAME_FUNCTION(name) {#name, (void*)&name, NATIVE_EVENT},
#include "B2_Functions.def"
#undef GAME_FUNCTION
};

// The game's instance variables by slot: the ball's speed, then the controller's state.
enum Slot : int32_t { VX, VY, MODE, N, FRAMES, DONE, START, SUM, SLOT_COUNT };
// An instance's game variables by slot; each stays where it is, so a reference may be kept.
struct Vars {
    CInstance* self;
    ScriptValue& operator[](Slot s) const { return *self->Slot(s); }
};

constexpr int32_t kBall = 0; // obj_ball
constexpr int32_t kSelf = -1;

// The built-ins the game calls by table index and the built-in variable it writes by id,
// looked up by name the first time they are used.
struct Link {
    const char* name;
    int32_t id;
};
Link environment_get_variable{"environment_get_variable", -1}, real{"real", -1},
    random_set_seed{"random_set_seed", -1}, get_timer{"get_timer", -1}, string{"string", -1},
    string_format{"string_format", -1};
Link visible{"visible", -1};

int32_t Function(Link& link) {
    if (link.id < 0 && !Code_Function_Find(link.name, &link.id))
        VM_ScriptError("the built-in function %s does not exist", link.name);
    return link.id;
}

int32_t Variable(Link& link) {
    if (link.id < 0) link.id = Code_Variable_Id(link.name);
    return link.id;
}

// result = a built-in of up to three arguments; result must be empty.
ScriptValue* Call(Link& link, CInstance* self, CInstance* other, ScriptValue* result,
                  std::initializer_list<ScriptValue*> arguments) {
    ScriptValue* list[3] = {};
    int32_t n = 0;
    for (ScriptValue* a : arguments) list[n++] = a;
    return VM_CallBuiltin(Function(link), self, other, result, n, list);
}

ScriptValue Real(double x) {
    ScriptValue v{};
    Code_SetReal(&v, x);
    return v;
}

ScriptValue Text(const char* text) {
    ScriptValue v{};
    Code_SetStringCopy(&v, text);
    return v;
}

bool IsEmptyText(const ScriptValue* v) {
    return Value_Kind(v) == VALUE_STRING && (!v->str || !*v->str);
}

bool TextEquals(const ScriptValue* v, const char* text) {
    return Value_Kind(v) == VALUE_STRING && v->str && std::strcmp(v->str, text) == 0;
}

// v = -v, in place.
void Negate(ScriptValue* v) {
    if (Value_Kind(v) != VALUE_REAL) VM_ScriptError("invalid type for unary -");
    v->real = -v->real;
}

// The real a slot holds; 0 for anything else (as the mixed arithmetic takes it).
double RealOf(const ScriptValue* v) {
    return Value_Kind(v) == VALUE_REAL ? v->real : 0;
}

// dst = value, which dst takes over.
void Store(ScriptValue* dst, ScriptValue* value) {
    Code_FreeValue(dst);
    *dst = *value;
    *value = ScriptValue{};
}
} // namespace

// x += vx, bounced inside 0..768; y += vy, bounced inside 0..568. The position is worked out
// in single precision, as each assignment to x or y stores it, and set once.
void b2_ball_step(CInstance* self, CInstance*) {
    ScriptValue* vx = self->Slot(VX);
    ScriptValue* vy = self->Slot(VY);
    ScriptValue t{};
    Code_RealPlusValue(&t, self->x, vx);
    float x = Code_ArgFloat(t);
    if (x < 0) {
        x = -x;
        Negate(vx);
    } else if (x > 768) {
        x = float(1536.0 - double(x));
        Negate(vx);
    }
    Code_RealPlusValue(&t, self->y, vy);
    float y = Code_ArgFloat(t);
    if (y < 0) {
        y = -y;
        Negate(vy);
    } else if (y > 568) {
        y = float(1136.0 - double(y));
        Negate(vy);
    }
    self->SetPosition(x, y);
}

// The run's settings from the environment, then n balls at random places with random speeds.
void b2_control_create(CInstance* self, CInstance* other) {
    Vars v{self};
    ScriptValue name = Text("WARPLINE_SPRITES_MODE"), s{};
    Call(environment_get_variable, self, other, &s, {&name});
    Store(&v[MODE], &s);
    if (IsEmptyText(&v[MODE])) {
        ScriptValue draw = Text("draw");
        Store(&v[MODE], &draw);
    }
    Code_FreeValue(&name);
    for (auto [key, slot, fallback] : {std::tuple{"WARPLINE_SPRITES_N", N, 1000.0},
                                       std::tuple{"WARPLINE_SPRITES_FRAMES", FRAMES, 600.0}}) {
        name = Text(key);
        Call(environment_get_variable, self, other, &s, {&name});
        ScriptValue value = Real(fallback);
        if (!IsEmptyText(&s)) {
            value = ScriptValue{};
            Call(real, self, other, &value, {&s});
        }
        Store(&v[slot], &value);
        Code_FreeValue(&name);
        Code_FreeValue(&s);
        s = ScriptValue{};
    }
    ScriptValue one = Real(1), ignored{};
    Call(random_set_seed, self, other, &ignored, {&one});
    Code_FreeValue(&ignored);
    bool update = TextEquals(&v[MODE], "update");
    ScriptValue zero = Real(0);
    for (double i = 0; i < RealOf(&v[N]); i += 1) {
        // The arguments are evaluated last to first, as the script's are.
        double by = Math_Random(568);
        double bx = Math_Random(768);
        int32_t b = Instance_Create(float(bx), float(by), kBall);
        ScriptValue speed = Real(Math_Random(4) - 2);
        Variable_SetSlotOfTarget(b, VX, -1, &speed);
        speed = Real(Math_Random(4) - 2);
        Variable_SetSlotOfTarget(b, VY, -1, &speed);
        if (update) Variable_SetValueOfTarget(b, Variable(visible), -1, &zero);
    }
    v[DONE] = Real(0);
    v[START] = Real(0);
}

// Times the frames; after the last one, the checksum line and the end of the game.
void b2_control_step(CInstance* self, CInstance* other) {
    Vars v{self};
    if (RealOf(&v[DONE]) == 0) {
        Code_FreeValue(&v[START]);
        Call(get_timer, self, other, &v[START], {});
    }
    if (RealOf(&v[DONE]) == RealOf(&v[FRAMES])) {
        ScriptValue now{};
        Call(get_timer, self, other, &now, {});
        double total = RealOf(&now) - RealOf(&v[START]);
        Code_FreeValue(&v[SUM]);
        v[SUM] = Real(0);
        WithIter with;
        CInstance* s = self;
        CInstance* o = other;
        if (VM_WithBegin(&with, &s, &o, kBall) > 0) do
                o->Slot(SUM)->real = RealOf(o->Slot(SUM)) + (double(s->x) + double(s->y));
            while (VM_WithNext(&with, &s));
        VM_WithEnd(&with, &s, &o);

        ScriptValue ms = Real(total / 1000 / RealOf(&v[FRAMES])), width = Real(1), four = Real(4), three = Real(3);
        ScriptValue n{}, frames{}, perFrame{}, sum{};
        Call(string, self, other, &n, {&v[N]});
        Call(string, self, other, &frames, {&v[FRAMES]});
        Call(string_format, self, other, &perFrame, {&ms, &width, &four});
        Call(string_format, self, other, &sum, {&v[SUM], &width, &three});
        CharBuffer line;
        line.Append("sprites mode=").Append(v[MODE].str).Append(" n=").Append(n.str).Append(" frames=");
        line.Append(frames.str).Append(" ms_per_frame=").Append(perFrame.str).Append(" checksum=").Append(sum.str);
        Misc_ShowDebugMessage(line.data);
        for (ScriptValue* t : {&n, &frames, &perFrame, &sum, &now}) Code_FreeValue(t);
        Run_RequestGameEnd();
    }
    v[DONE] = Real(RealOf(&v[DONE]) + 1);
}

const NativeFunctionEntry* B2_FunctionTable() {
    return kTable;
}
int32_t B2_FunctionCount() {
    return int32_t(std::size(kTable));
}
int32_t B2_SlotCount() {
    return SLOT_COUNT;
}

void B2_UseNativeGame() {
    Code_SetNativeFunctions(B2_FunctionTable(), B2_FunctionCount());
    Instance_SetSlotCount(B2_SlotCount());
}
