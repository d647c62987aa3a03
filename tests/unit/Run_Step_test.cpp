// The step: the order of its phases, pending changes between them, event dispatch through
// parents with the nesting limit, and the compiled-code interface that native handlers use
// (built-ins by index, `with`, script errors, the two native forms).
#include "Files/Language/Code_Constant.h"
#include "Files/Code/Code_Error.h"
#include "Files/Language/Code_Execute.h"
#include "Files/Code/Code_Function.h"
#include "Files/Language/Code_Native.h"
#include "Files/Language/Code_VMLocals.h"
#include "Files/IO/IO_Services.h"
#include "Files/Object/Instance_Command.h"
#include "Files/Object/Object_Events.h"
#include "Files/Run/Run_Events.h"
#include "Files/Run/Function_Game.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Global.h"
#include "Files/Run/Run_Step.h"
#include "Files/Run/Run_Walk.h"
#include "Files/Support/Support_Map.h"
#include "Files/Support/Support_Services.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Variable/Variable_Main.h"
#include "World_Test.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace {
const std::filesystem::path kGames = WARPLINE_TEST_GAMES;

// What the native handlers saw: a name per call, and hooks a test sets for one handler.
std::vector<std::string> g_log;
CInstance* g_lastSelf = nullptr;
CInstance* g_lastOther = nullptr;
void (*g_hook)(CInstance* self, CInstance* other) = nullptr;

void Log(const char* what, CInstance* self, CInstance* other) {
    g_log.push_back(what);
    g_lastSelf = self;
    g_lastOther = other;
}
#define HANDLER(name)                                                                                             \
    void name(CInstance* self, CInstance* other) { Log(#name, self, other); }
HANDLER(animation_end)
HANDLER(begin_step)
HANDLER(alarm0)
HANDLER(no_key)
HANDLER(no_press)
HANDLER(no_release)
HANDLER(step)
HANDLER(outside)
HANDLER(end_step)
HANDLER(parent_step)
HANDLER(grandparent_step)
HANDLER(user0)
#undef HANDLER
void hooked(CInstance* self, CInstance* other) {
    Log("hooked", self, other);
    if (g_hook) g_hook(self, other);
}
ScriptValue* script(CInstance*, CInstance*, ScriptValue* result, int32_t count, ScriptValue**) {
    g_log.push_back("script");
    result->kind = VALUE_REAL;
    result->real = 40 + count;
    return result;
}

enum Code : int32_t {
    ANIMATION_END, BEGIN_STEP, ALARM0, NO_KEY, NO_PRESS, NO_RELEASE, STEP, OUTSIDE, END_STEP,
    PARENT_STEP, GRANDPARENT_STEP, USER0, HOOKED, SCRIPT,
};
const NativeFunctionEntry kNatives[] = {
    {"animation_end", (void*)&animation_end}, {"begin_step", (void*)&begin_step},
    {"alarm0", (void*)&alarm0},               {"no_key", (void*)&no_key},
    {"no_press", (void*)&no_press},           {"no_release", (void*)&no_release},
    {"step", (void*)&step},                   {"outside", (void*)&outside},
    {"end_step", (void*)&end_step},           {"parent_step", (void*)&parent_step},
    {"grandparent_step", (void*)&grandparent_step}, {"user0", (void*)&user0},
    {"hooked", (void*)&hooked},               {"script", (void*)&script, NATIVE_SCRIPT},
};

struct Step : WorldTest {
    void SetUp() override {
        WorldTest::SetUp();
        Code_SetNativeFunctions(kNatives, int32_t(std::size(kNatives)));
        g_log.clear();
        g_hook = nullptr;
        IO_State = InputState{};
        IO_Pending = PendingInputState{};
        IO_Init();
        IO_Update(); // the first update of a run only seeds the pending state
        Run_RoomChangeRequest = ROOM_CHANGE_NONE;
        Code_Error_ResetState();
        Event_Depth = 0;
        room.m_width = 640;
        room.m_height = 480;
    }
    void TearDown() override {
        Run_RoomChangeRequest = ROOM_CHANGE_NONE;
        Code_Error_ResetState();
        WorldTest::TearDown();
    }

    CInstance* MakeOf(int32_t object, float x = 10, float y = 10) {
        CInstance* inst = Make(x, y, object);
        inst->SetAlarm(0, -1);
        return inst;
    }
    // A new object whose Step event runs the script text, with the event lists built. A text
    // that does not compile fails the test.
    int32_t ObjectStepping(const char* text) {
        int32_t o = AddObject();
        Handle(o, EVENT_STEP, STEP_NORMAL, STEP);
        CEvent* handler = VM_FindObject(o)->m_events[EVENT_STEP].events[0];
        delete handler->m_code;
        handler->m_code = new CCode(text, false);
        EXPECT_TRUE(handler->m_code->Compile("step")) << Code_Error_CompileText;
        ObjectLists_Build();
        return o;
    }
    static void SetReal(CInstance* inst, const char* name, double real) {
        ScriptValue value{};
        value.real = real;
        Variable_SetValue(inst, Code_Variable_Id(name), -1, &value);
    }
    // From here the name means the global variable, which holds real.
    static int32_t DeclareGlobalReal(const char* name, double real) {
        int32_t id = Code_Variable_Id(name);
        Variable_DeclareGlobalVar(id);
        ScriptValue global{};
        global.real = real;
        Variable_SetGlobal(id, -1, &global);
        return id;
    }
};

TEST_F(Step, PhasesRunInTheirOrderEveryStep) {
    int32_t o = AddObject();
    const int32_t handlers[][3] = {{EVENT_STEP, STEP_END, END_STEP},       {EVENT_OTHER, OTHER_OUTSIDE, OUTSIDE},
                                   {EVENT_STEP, STEP_NORMAL, STEP},        {EVENT_KEYRELEASE, 0, NO_RELEASE},
                                   {EVENT_KEYPRESS, 0, NO_PRESS},          {EVENT_KEYBOARD, 0, NO_KEY},
                                   {EVENT_ALARM, 0, ALARM0},               {EVENT_STEP, STEP_BEGIN, BEGIN_STEP},
                                   {EVENT_OTHER, OTHER_ANIMATION_END, ANIMATION_END}};
    for (const auto& [type, subtype, code] : handlers)
        Handle(o, type, subtype, code);
    ObjectLists_Build();
    CInstance* inst = MakeOf(o, -50, 10); // outside the room, without a sprite: n = 0
    inst->SetAlarm(0, 1);
    int32_t steps = RunGlobal.stepCounter;
    Run_Step();
    EXPECT_EQ(g_log, (std::vector<std::string>{"animation_end", "begin_step", "alarm0", "no_key", "no_press",
                                                "no_release", "step", "outside", "end_step"}));
    EXPECT_EQ(RunGlobal.stepCounter, steps + 1);
    g_log.clear();
    Run_Step(); // the outside event comes once per exit, the alarm has run out
    EXPECT_EQ(g_log, (std::vector<std::string>{"animation_end", "begin_step", "no_key", "no_press", "no_release",
                                                "step", "end_step"}));
    EXPECT_EQ(inst->GetAlarm(0), -1);
}

TEST_F(Step, AlarmsCountDownOnlyWhereAHandlerListens) {
    int32_t listening = AddObject(), deaf = AddObject();
    Handle(listening, EVENT_ALARM, 0, ALARM0);
    ObjectLists_Build();
    CInstance* a = MakeOf(listening);
    CInstance* b = MakeOf(deaf);
    CInstance* zero = MakeOf(listening);
    a->SetAlarm(0, 3);
    b->SetAlarm(0, 3);
    zero->SetAlarm(0, 0);
    std::vector<int32_t> fired;
    for (int32_t s = 1; s <= 4; ++s) {
        g_log.clear();
        Run_AlarmEvents();
        if (!g_log.empty()) fired.push_back(s);
    }
    EXPECT_EQ(fired, std::vector<int32_t>{3});
    EXPECT_EQ(g_lastSelf, a);
    EXPECT_EQ(a->GetAlarm(0), -1);
    EXPECT_EQ(b->GetAlarm(0), 3);
    EXPECT_EQ(zero->GetAlarm(0), -1); // 0 drops to -1 without an event
}

TEST_F(Step, InheritedHandlersRunAsTheirOwnerAndTheEventIsRestored) {
    int32_t grand = AddObject(), parent = AddObject(-1, 0, grand), child = AddObject(-1, 0, parent);
    Handle(grand, EVENT_STEP, 0, GRANDPARENT_STEP);
    Handle(parent, EVENT_STEP, 0, HOOKED);
    g_hook = [](CInstance* self, CInstance* other) {
        EXPECT_EQ(Code_ErrorContext.eventType, EVENT_STEP);
        int32_t owner = Code_ErrorContext.objectIndex;
        // what event_inherited does: the owner's parent, one level up
        PerformEvent(self, other, VM_FindObject(owner)->m_parentIndex, EVENT_STEP, 0);
        EXPECT_EQ(Code_ErrorContext.objectIndex, owner);
    };
    ObjectLists_Build();
    CInstance* inst = MakeOf(child);
    Code_ErrorContext.objectIndex = 77;
    Code_ErrorContext.eventType = 5;
    PerformInstanceEvent(inst, inst, EVENT_STEP, 0);
    EXPECT_EQ(g_log, (std::vector<std::string>{"hooked", "grandparent_step"}));
    EXPECT_EQ(Code_ErrorContext.objectIndex, 77);
    EXPECT_EQ(Code_ErrorContext.eventType, 5);
    EXPECT_EQ(Event_Depth, 0);
    g_log.clear();
    PerformEvent(inst, inst, grand, EVENT_STEP, 1); // no handler anywhere: nothing
    PerformInstanceEvent(nullptr, inst, EVENT_STEP, 0);
    PerformEvent(inst, inst, 999, EVENT_STEP, 0);
    EXPECT_TRUE(g_log.empty());
}

// A phase runs a native handler for each instance as a run of its own would: the handler's
// owner and event, one level of nesting and the relative flag cleared for every instance (one
// handler leaving it set, or running an event of its own, changes nothing for the next), a
// room change stopping the rest, and the event and flag as they were once the phase is over.
TEST_F(Step, NativeHandlersOfAPhaseEachSeeTheirOwnEvent) {
    static std::vector<std::string> seen;
    seen.clear();
    static CInstance* second = nullptr;
    int32_t parent = AddObject(), child = AddObject(-1, 0, parent);
    Handle(parent, EVENT_STEP, STEP_NORMAL, HOOKED);
    Handle(child, EVENT_OTHER, OTHER_USER0, USER0);
    g_hook = [](CInstance* self, CInstance* other) {
        const CodeErrorContext& c = Code_ErrorContext;
        seen.push_back(std::to_string(c.objectIndex) + " " + std::to_string(c.eventType) + " " +
                       std::to_string(c.eventSubtype) + " " + std::to_string(Event_Depth) + " " +
                       std::to_string(Action_RelativeFlag) + (self == other ? "" : " other"));
        Action_RelativeFlag = true;
        PerformInstanceEvent(self, self, EVENT_OTHER, OTHER_USER0);
        if (self == second) Run_RoomChangeRequest = 2;
    };
    ObjectLists_Build();
    MakeOf(child);
    second = MakeOf(child);
    MakeOf(child);
    Code_ErrorContext.objectIndex = 77;
    Code_ErrorContext.eventType = 5;
    Code_ErrorContext.eventSubtype = 6;
    Action_RelativeFlag = true;
    Run_StepEvents(STEP_NORMAL);
    const std::string each = std::to_string(parent) + " 3 0 1 0";
    EXPECT_EQ(seen, (std::vector<std::string>{each, each}));
    EXPECT_EQ(g_log, (std::vector<std::string>{"hooked", "user0", "hooked", "user0"}));
    EXPECT_EQ(Code_ErrorContext.objectIndex, 77);
    EXPECT_EQ(Code_ErrorContext.eventType, 5);
    EXPECT_EQ(Code_ErrorContext.eventSubtype, 6);
    EXPECT_TRUE(Action_RelativeFlag);
    EXPECT_EQ(Event_Depth, 0);
    Action_RelativeFlag = false;
}

// Self's variable name as a real (0 when it holds none).
static double RealOf(CInstance* inst, const char* name) {
    ScriptValue v{};
    Variable_GetValue(inst, Code_Variable_Id(name), -1, &v);
    return v.real;
}

// A script handler runs straight from the walk as PerformHandler runs it: each instance its
// own self, the code seeing the handler's owner and event, `with` and `other` reaching their
// instances, and the event, depth and relative flag as they were after the walk.
TEST_F(Step, ScriptHandlersOfAPhaseEachSeeTheirOwnEvent) {
    static const char* const kText = "seen = event_object * 100 + event_type * 10 + event_number; runs += 1; "
                                     "if (x == 1) with (all) hit = other.x";
    Variable_BuiltIn_Init();
    Code_Constant_InitBuiltins();
    int32_t parent = AddObject(), child = AddObject(-1, 0, parent);
    Handle(parent, EVENT_STEP, STEP_NORMAL, STEP);
    CEvent* handler = VM_FindObject(parent)->m_events[EVENT_STEP].events[STEP_NORMAL];
    delete handler->m_code;
    handler->m_code = new CCode(kText, false);
    ASSERT_TRUE(handler->m_code->Compile("step")) << Code_Error_CompileText;
    ObjectLists_Build();
    std::vector<CInstance*> made;
    for (float x : {1, 2, 3})
        made.push_back(MakeOf(child, x, 0));
    Code_ErrorContext = {};
    Code_ErrorContext.objectIndex = 77;
    Action_RelativeFlag = true;
    Run_StepEvents(STEP_NORMAL);
    Run_StepEvents(STEP_NORMAL);
    for (CInstance* inst : made) {
        EXPECT_EQ(RealOf(inst, "seen"), parent * 100 + 30);
        EXPECT_EQ(RealOf(inst, "runs"), 2);
        EXPECT_EQ(RealOf(inst, "hit"), 1);
    }
    EXPECT_EQ(Code_ErrorContext.objectIndex, 77);
    EXPECT_EQ(Code_ErrorContext.eventType, 0);
    EXPECT_TRUE(Action_RelativeFlag);
    EXPECT_EQ(Event_Depth, 0);
    Action_RelativeFlag = false;
    Code_Constant_Free();
}

// A script Step handler that destroys its instance and makes a new one in the middle of the
// walk: the new one's script Create runs inside the handler, the walk goes on with the rest,
// and neither the destroyed nor the new instance gets this pass's Step.
TEST_F(Step, AScriptStepThatDestroysAndCreatesMidWalk) {
    Variable_BuiltIn_Init();
    Code_Constant_InitBuiltins();
    Code_Function_Add("destroy_self", [](ScriptValue*, CInstance* self, CInstance*, int32_t, ScriptValue*) {
        Command_DestroyInstance(self);
    }, 0);
    Code_Function_Add("make_one", [](ScriptValue* result, CInstance* self, CInstance*, int32_t, ScriptValue*) {
        result->real = Command_CreateInstance(self->object_index, 9, 0)->id;
    }, 0);
    int32_t o = AddObject();
    Handle(o, EVENT_STEP, STEP_NORMAL, STEP);
    Handle(o, EVENT_CREATE, 0, STEP);
    const char* texts[] = {"steps += 1; if (x == 2) { destroy_self(); made = make_one(); steps += 10 }",
                           "steps = 0; var k; k = 3; born = k * 2"};
    CCode* codes[2];
    for (int32_t i = 0; i < 2; ++i) {
        CEvent* handler = VM_FindObject(o)->m_events[i == 0 ? EVENT_STEP : EVENT_CREATE].events[0];
        delete handler->m_code;
        codes[i] = handler->m_code = new CCode(texts[i], false);
        ASSERT_TRUE(codes[i]->Compile(i == 0 ? "step" : "create")) << Code_Error_CompileText;
    }
    ObjectLists_Build();
    std::vector<CInstance*> made;
    for (float x : {1, 2, 3}) {
        made.push_back(Command_CreateInstance(o, x, 0));
        made.back()->SetAlarm(0, -1);
    }
    Run_StepEvents(STEP_NORMAL);
    Run_StepEvents(STEP_NORMAL);
    EXPECT_EQ(RealOf(made[0], "steps"), 2);
    EXPECT_EQ(RealOf(made[1], "steps"), 11);
    EXPECT_EQ(RealOf(made[2], "steps"), 2);
    CInstance* born = InstancesById.Find(int32_t(RealOf(made[1], "made")));
    ASSERT_NE(born, nullptr);
    EXPECT_EQ(RealOf(born, "born"), 6);
    EXPECT_EQ(RealOf(born, "steps"), 1); // its first Step came with the second pass
    EXPECT_EQ(Event_Depth, 0);
    EXPECT_EQ(VM_LocalsInUse(), 0);
    Code_Constant_Free();
}

// One script Step run straight through an object's instances, the walk by its links and
// through its copy: an instance destroyed by the one before it, `exit`, an instance made of
// the same object, a nested event, an instance whose object changed (its own object's
// handler) and a room change (the rest wait) each land as they would for a run per instance;
// each instance's locals are its own.
TEST_F(Step, AScriptStepRunThroughManyInstancesHandsEachItsOwnRun) {
    Variable_BuiltIn_Init();
    Code_Constant_InitBuiltins();
    static std::vector<CInstance*> made;
    Code_Function_Add("destroy_x", [](ScriptValue*, CInstance*, CInstance*, int32_t, ScriptValue* args) {
        for (CInstance* inst : made)
            if (inst->x == float(args[0].real)) Command_DestroyInstance(inst);
    }, 1);
    Code_Function_Add("make_one", [](ScriptValue* result, CInstance* self, CInstance*, int32_t, ScriptValue*) {
        result->real = Command_CreateInstance(self->object_index, 20, 0)->id;
    }, 0);
    Code_Function_Add("perform_user0", [](ScriptValue*, CInstance* self, CInstance*, int32_t, ScriptValue*) {
        PerformEvent(self, self, self->object_index, EVENT_OTHER, OTHER_USER0);
    }, 0);
    Code_Function_Add("ask_room", [](ScriptValue*, CInstance*, CInstance*, int32_t, ScriptValue*) {
        Run_RoomChangeRequest = 1;
    }, 0);
    const char* texts[] = {"steps += 1; var k; k = x * 2; twice = k; if (x == 1) destroy_x(2); if (x == 3) exit; "
                           "if (x == 4) made = make_one(); if (x == 7) perform_user0(); if (x == 8) ask_room(); "
                           "after += 1; return 'unwanted'",
                           "user += 1"};
    for (bool copies : {false, true}) {
        SCOPED_TRACE(copies ? "through the copy" : "by the links");
        Code_SetNativeFunctions(kNatives, int32_t(std::size(kNatives))); // a world of its own each time
        int32_t copiesFrom = Run_WalkCopiesFrom;
        Run_WalkCopiesFrom = copies ? 0 : std::numeric_limits<int32_t>::max();
        int32_t o = AddObject(), changed = AddObject();
        Handle(o, EVENT_STEP, STEP_NORMAL, STEP);
        Handle(o, EVENT_OTHER, OTHER_USER0, STEP);
        Handle(changed, EVENT_STEP, STEP_NORMAL, HOOKED);
        for (int32_t i = 0; i < 2; ++i) {
            CEvent* handler = VM_FindObject(o)->m_events[i == 0 ? EVENT_STEP : EVENT_OTHER].events[i == 0 ? 0 : OTHER_USER0];
            delete handler->m_code;
            handler->m_code = new CCode(texts[i], false);
            ASSERT_TRUE(handler->m_code->Compile(i == 0 ? "step" : "user0")) << Code_Error_CompileText;
        }
        ObjectLists_Build();
        made.clear();
        for (float x : {1, 2, 3, 4, 5, 6, 7, 8, 9})
            made.push_back(MakeOf(o, x, 0));
        made[5]->ChangeObject(changed);
        g_log.clear();
        g_hook = [](CInstance* self, CInstance*) { g_lastSelf = self; };
        Code_ErrorContext = {};
        Code_ErrorContext.objectIndex = 77;
        Run_StepEvents(STEP_NORMAL);
        Run_RoomChangeRequest = ROOM_CHANGE_NONE;
        //                  x:  1  2  3  4  5  6  7  8  9
        const double steps[] = {1, 0, 1, 1, 1, 0, 1, 1, 0};
        const double after[] = {1, 0, 0, 1, 1, 0, 1, 1, 0};
        for (size_t i = 0; i < made.size(); ++i) {
            SCOPED_TRACE(i + 1);
            EXPECT_EQ(RealOf(made[i], "steps"), steps[i]);
            EXPECT_EQ(RealOf(made[i], "after"), after[i]);
            EXPECT_EQ(RealOf(made[i], "twice"), steps[i] ? 2.0 * double(i + 1) : 0);
        }
        EXPECT_EQ(RealOf(made[6], "user"), 1);
        CInstance* born = InstancesById.Find(int32_t(RealOf(made[3], "made")));
        ASSERT_NE(born, nullptr);
        EXPECT_EQ(RealOf(born, "steps"), 0);
        EXPECT_EQ(g_log, std::vector<std::string>{"hooked"});
        EXPECT_EQ(g_lastSelf, made[5]);
        EXPECT_EQ(Code_ErrorContext.objectIndex, 77);
        EXPECT_EQ(Event_Depth, 0);
        EXPECT_EQ(VM_LocalsInUse(), 0);
        End();
        Begin();
        Run_WalkCopiesFrom = copiesFrom;
    }
    Code_Constant_Free();
}

// Self's variables read and written by one code place for instances that hold them in other
// places of their lists (made in other orders, more than the list holds in itself, one made by
// the code itself on the way), and a name declared global between two steps.
TEST_F(Step, SelfVariablesOfOneCodePlaceInInstancesOfOtherShapes) {
    Variable_BuiltIn_Init();
    Code_Constant_InitBuiltins();
    int32_t o = ObjectStepping("total += v; if (x == 2) made_here = 1; v = -v");
    ASSERT_FALSE(HasFailure());
    const std::vector<std::vector<const char*>> orders = {
        {"total", "v"}, {"v", "total"}, {"a", "b", "c", "d", "e", "total", "v"}, {"v", "a", "total"}};
    std::vector<CInstance*> made;
    for (size_t i = 0; i < orders.size(); ++i) {
        made.push_back(MakeOf(o, float(i + 1), 0));
        for (const char* name : orders[i])
            SetReal(made.back(), name, std::string(name) == "v" ? std::pow(10.0, double(i)) : 0);
    }
    Run_StepEvents(STEP_NORMAL);
    Run_StepEvents(STEP_NORMAL);
    for (size_t i = 0; i < made.size(); ++i) {
        EXPECT_EQ(RealOf(made[i], "total"), 0) << i; // v, then -v
        EXPECT_EQ(RealOf(made[i], "v"), std::pow(10.0, double(i))) << i;
    }
    EXPECT_EQ(RealOf(made[1], "made_here"), 1);
    int32_t v = DeclareGlobalReal("v", 5);
    Run_StepEvents(STEP_NORMAL);
    ScriptValue now{};
    Variable_GetGlobal(v, -1, &now);
    EXPECT_EQ(now.real, 5 * (made.size() % 2 ? -1 : 1));
    for (size_t i = 0; i < made.size(); ++i)
        EXPECT_EQ(RealOf(made[i], "total"), i % 2 ? -5 : 5) << i;
    Code_Constant_Free();
}

// x and y moved by user variables (the ball's Step) for instances that hold them in other
// places of their lists, then with one of the names declared global: each instance moves by
// its own values, and by the global's once the name is declared.
TEST_F(Step, PositionsMovedByUserVariablesOfInstancesOfOtherShapes) {
    Variable_BuiltIn_Init();
    Code_Constant_InitBuiltins();
    int32_t o = ObjectStepping("x += vx; y -= vy; if (x > 100) { x = 200 - x; vx = -vx }");
    ASSERT_FALSE(HasFailure());
    const std::vector<std::vector<const char*>> orders = {
        {"vx", "vy"}, {"vy", "vx"}, {"a", "b", "c", "d", "e", "vy", "vx"}, {"vy", "a", "vx"}};
    std::vector<CInstance*> made;
    for (size_t i = 0; i < orders.size(); ++i) {
        made.push_back(MakeOf(o, 90, 50));
        for (const char* name : orders[i])
            SetReal(made.back(), name, std::string(name) == "vx" ? 4.0 * double(i + 1) : double(i + 1));
    }
    // x by vx = 4, 8, 12, 16 from 90, bouncing off 100; y by vy = 1, 2, 3, 4 from 50.
    Run_StepEvents(STEP_NORMAL);
    Run_StepEvents(STEP_NORMAL);
    const float xs[] = {98, 94, 86, 78};
    for (size_t i = 0; i < made.size(); ++i) {
        EXPECT_EQ(made[i]->x, xs[i]) << i;
        EXPECT_EQ(made[i]->y, 50 - 2 * float(i + 1)) << i;
    }
    DeclareGlobalReal("vy", 0.5);
    Run_StepEvents(STEP_NORMAL);
    const float after[] = {98, 86, 74, 62};
    for (size_t i = 0; i < made.size(); ++i) {
        EXPECT_EQ(made[i]->x, after[i]) << i;
        EXPECT_EQ(made[i]->y, 50 - 2 * float(i + 1) - 0.5f) << i;
    }
    Code_Constant_Free();
}

TEST_F(Step, TheThirtyThirdNestedEventIsFatal) {
    int32_t o = AddObject();
    Handle(o, EVENT_OTHER, OTHER_USER0, HOOKED);
    g_hook = [](CInstance* self, CInstance*) { PerformInstanceEvent(self, self, EVENT_OTHER, OTHER_USER0); };
    CInstance* inst = MakeOf(o);
    PerformInstanceEvent(inst, inst, EVENT_OTHER, OTHER_USER0);
    EXPECT_EQ(g_log.size(), 32u);
    EXPECT_EQ(Event_Depth, 0);
    EXPECT_TRUE(Code_Error_FatalReported);
    EXPECT_EQ(Run_RoomChangeRequest, ROOM_CHANGE_FATAL);
    EXPECT_NE(Output().find("PerformEvent recursion depth failure - check for infinite loops, check objects for "
                            "parenting"),
              std::string::npos);
}

TEST_F(Step, PendingRoomChangeStopsEventsButNotAPersistentCreate) {
    int32_t o = AddObject();
    Handle(o, EVENT_STEP, 0, STEP);
    Handle(o, EVENT_CREATE, 0, HOOKED);
    CInstance* inst = MakeOf(o);
    Run_RoomChangeRequest = 3;
    PerformInstanceEvent(inst, inst, EVENT_STEP, 0);
    PerformInstanceEvent(inst, inst, EVENT_CREATE, 0);
    inst->persistent = 1;
    PerformInstanceEvent(inst, inst, EVENT_CREATE, 0);
    EXPECT_EQ(g_log, std::vector<std::string>{"hooked"});
}

TEST_F(Step, RoomChangeInBeginStepEndsTheStep) {
    int32_t o = AddObject();
    Handle(o, EVENT_STEP, STEP_BEGIN, HOOKED);
    Handle(o, EVENT_STEP, STEP_NORMAL, STEP);
    Handle(o, EVENT_STEP, STEP_END, END_STEP);
    g_hook = [](CInstance*, CInstance*) { Run_RoomChangeRequest = 2; };
    ObjectLists_Build();
    MakeOf(o);
    int32_t steps = RunGlobal.stepCounter;
    Run_Step();
    EXPECT_EQ(g_log, std::vector<std::string>{"hooked"});
    EXPECT_EQ(RunGlobal.stepCounter, steps);
}

TEST_F(Step, DestroyedInAStepIsGoneAtTheEndAndNewInstancesWaitForTheNextPass) {
    int32_t o = AddObject(), made = AddObject();
    Handle(o, EVENT_STEP, STEP_NORMAL, HOOKED);
    Handle(made, EVENT_STEP, STEP_NORMAL, STEP);
    Handle(made, EVENT_STEP, STEP_END, END_STEP);
    Handle(o, EVENT_STEP, STEP_END, USER0);
    g_hook = [](CInstance* self, CInstance*) {
        Command_DestroyInstance(self);
        Command_CreateInstance(self->object_index + 1, 0, 0);
    };
    ObjectLists_Build();
    MakeOf(o);
    Run_Step();
    // the destroyed one gets no End Step; the new one gets End Step but not that Step
    EXPECT_EQ(g_log, (std::vector<std::string>{"hooked", "end_step"}));
    ASSERT_EQ(room.m_active.count, 1);
    EXPECT_EQ(room.m_active.first->object_index, made);
}

TEST_F(Step, AnimationWrapsAtTheFrameCountAsAnEarlierHandlerLeftIt) {
    int32_t sprite = AddSprite(8, 8, 0, 0, false, nullptr, 2);
    int32_t o = AddObject(sprite);
    Handle(o, EVENT_OTHER, OTHER_ANIMATION_END, HOOKED);
    static int32_t grown;
    grown = sprite;
    g_hook = [](CInstance*, CInstance*) { Sprite_Data(grown)->numFrames = 5; };
    ObjectLists_Build();
    CInstance* first = MakeOf(o);
    CInstance* second = MakeOf(o);
    first->image_index = 1;
    second->image_index = 1;
    Run_Step();
    EXPECT_EQ(g_log, std::vector<std::string>{"hooked"});
    EXPECT_EQ(first->image_index, 0); // 2 of 2 frames wraps
    EXPECT_EQ(second->image_index, 2); // the sprite has 5 frames by then
}

// A collision query takes the whole part of image_index as the frame: the animation moves the
// place stamp on when that changes, wrapping included, and only then.
TEST_F(Step, AnimationMovesThePlaceStampWhenTheFrameAQueryTakesChanges) {
    struct Row {
        int32_t frames; // 0: no sprite
        float index, speed;
        bool moved;
    };
    const Row rows[] = {
        {1, 0, 1, false},     // wraps back to where it was
        {4, 0, 0.5f, false},  // between two frames
        {4, 0.5f, 0.5f, true},
        {4, 3.5f, 0.5f, true}, // wraps to 0
        {4, 0.5f, -1, true},   // wraps back to 3.5
        {2, 5, 0, true},       // still, but outside the frames: wraps to 3
        {0, 0, 1, true},       // no sprite: 1 past 0 frames
    };
    std::vector<std::pair<int32_t, CInstance*>> made;
    for (const Row& r : rows) {
        int32_t o = AddObject(r.frames ? AddSprite(8, 8, 0, 0, false, nullptr, r.frames) : -1);
        CInstance* inst = MakeOf(o);
        inst->image_index = r.index;
        inst->image_speed = r.speed;
        made.emplace_back(o, inst);
    }
    ObjectLists_Build();
    std::vector<uint64_t> before;
    for (const auto& [o, inst] : made) before.push_back(Object_PlaceStamp(o));
    Run_Step();
    for (size_t i = 0; i < made.size(); ++i)
        EXPECT_EQ(Object_PlaceStamp(made[i].first) > before[i], rows[i].moved)
            << "row " << i << ": image_index " << made[i].second->image_index;
}

TEST_F(Step, MotionLeavesAndMovesWhatAddingTheSpeedWould) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Row {
        float x, y, hspeed, vspeed, friction, speed;
    };
    const Row rows[] = {
        {5, 7, 0, 0, 0, 0},      {0, 7, 0, 0, 0, 0},      {-0.0f, 7, 0, 0, 0, 0}, {5, -0.0f, 0, -0.0f, 0, 0},
        {-0.0f, 7, -0.0f, 0, 0, 0}, {nan, 7, 0, 0, 0, 0}, {5, nan, 0, 0, 0, 0},   {inf, -inf, 0, 0, 0, 0},
        {5, 7, -0.0f, 0, 0, 0},  {5, 7, 0.5f, 0, 0, 0},   {5, 7, 0, 0, 2, 0},     {5, 7, 0, 0, 0, 3},
    };
    int32_t o = AddObject();
    ObjectLists_Build();
    std::vector<CInstance*> made;
    for (const Row& r : rows) {
        CInstance* inst = MakeOf(o, r.x, r.y);
        inst->hspeed = r.hspeed;
        inst->vspeed = r.vspeed;
        inst->friction = r.friction;
        inst->speed = r.speed;
        inst->boxDirty = 0;
        made.push_back(inst);
    }
    Run_MotionStep(false);
    auto bits = [](float f) { return std::bit_cast<uint32_t>(f); };
    for (size_t i = 0; i < made.size(); ++i) {
        const Row& r = rows[i];
        float x = r.x + r.hspeed, y = r.y + r.vspeed;
        EXPECT_EQ(bits(made[i]->x), bits(x)) << "row " << i;
        EXPECT_EQ(bits(made[i]->y), bits(y)) << "row " << i;
        EXPECT_EQ(made[i]->boxDirty, x != r.x || y != r.y) << "row " << i;
    }
}

TEST_F(Step, DepthAndObjectChangesApplyAfterThePhase) {
    int32_t o = AddObject(), other = AddObject();
    Handle(o, EVENT_STEP, STEP_NORMAL, HOOKED);
    g_hook = [](CInstance* self, CInstance*) {
        self->depth = -10;
        PendingDepthChangeList.AddOnce(self, self->queuedDepthChange);
    };
    ObjectLists_Build();
    CInstance* back = MakeOf(other);
    CInstance* mover = MakeOf(o);
    ASSERT_EQ(room.m_active.first, back);
    Run_StepEvents(STEP_NORMAL);
    EXPECT_EQ(room.m_active.first, back); // nothing moves while the phase walks
    Run_FlushPending();
    EXPECT_EQ(room.m_active.first, mover);
    EXPECT_EQ(PendingDepthChangeList.count, 0);
}

// A game that deactivates three instances of obj_v in one step and activates them in the next,
// giving the second a new depth in the same step: the room's list takes each at its depth,
// and each is back in its object's list, which with, instance_number and instance_find walk.
TEST_F(Step, InstancesActivatedAndGivenADepthInOneStepRejoinTheirObject) {
    Variable_BuiltIn_Init();
    Code_Constant_InitBuiltins();
    Motion_RegisterFunctions();
    const int32_t v = AddObject();
    DeclareGlobalReal("obj_v", v);
    const int32_t game = ObjectStepping("if (phase == 0) instance_deactivate_object(obj_v); "
                                        "if (phase == 1) { instance_activate_object(obj_v); with (v2) depth = 7; } "
                                        "if (phase == 2) { n = instance_number(obj_v); with (obj_v) other.seen += 1; "
                                        "found = instance_find(obj_v, 2); } "
                                        "phase += 1");
    ASSERT_FALSE(HasFailure());
    CInstance* controller = MakeOf(game);
    CInstance* v1 = MakeOf(v);
    CInstance* v2 = MakeOf(v);
    CInstance* v3 = MakeOf(v);
    DeclareGlobalReal("v2", v2->id);
    for (int32_t step = 0; step < 3; ++step) {
        Run_StepEvents(STEP_NORMAL);
        Run_FlushPending();
    }
    std::vector<CInstance*> order;
    for (CInstance* inst = room.m_active.first; inst; inst = inst->next) order.push_back(inst);
    EXPECT_EQ(order, (std::vector<CInstance*>{controller, v1, v3, v2}));
    EXPECT_EQ(room.m_deactivated.count, 0);
    EXPECT_EQ(RealOf(controller, "n"), 3);
    EXPECT_EQ(RealOf(controller, "seen"), 3);
    EXPECT_EQ(RealOf(controller, "found"), v3->id); // the object's list takes them in activation order
    Code_Constant_Free();
}

TEST_F(Step, AsyncRequestRaisesItsEventWithTheMapDestroyedAfter) {
    int32_t o = AddObject();
    Handle(o, EVENT_OTHER, 62, HOOKED);
    Handle(o, EVENT_OTHER, 65, STEP); // not an asynchronous subtype the phase raises
    static int32_t seenMap;
    seenMap = -2;
    g_hook = [](CInstance*, CInstance*) { seenMap = Run_AsyncLoadMap; };
    ObjectLists_Build();
    MakeOf(o);
    static int32_t cleaned;
    cleaned = 0;
    for (int32_t subtype : {62, 65}) {
        auto* req = new HTTP_REQ_CONTEXT();
        req->state = HTTP_REQUEST_FINISHED;
        req->user = reinterpret_cast<void*>(intptr_t(subtype));
        req->resultCallback = [](HTTP_REQ_CONTEXT*, void* user, int32_t* map) {
            const DS_MapPairSource pair{"status", 0, nullptr};
            *map = DS_MapCreateFromPairs(1, &pair);
            return int32_t(intptr_t(user));
        };
        req->cleanupCallback = [](HTTP_REQ_CONTEXT*) { ++cleaned; };
        Http_RequestAdd(req);
    }
    auto* pending = new HTTP_REQ_CONTEXT(); // not finished: stays
    Http_RequestAdd(pending);
    DS_FreeAll();
    Run_AsyncEvents();
    EXPECT_EQ(g_log, std::vector<std::string>{"hooked"});
    EXPECT_EQ(seenMap, 0); // each event's map is destroyed after it, so both took id 0
    EXPECT_EQ(Run_AsyncLoadMap, -1);
    EXPECT_EQ(DS_Maps.Get(0), nullptr);
    EXPECT_EQ(cleaned, 2);
    EXPECT_EQ(Http_RequestHead(), pending);
    Http_RequestUnlink(pending);
    Http_RequestDelete(pending);
}

TEST_F(Step, KeysAndMouseButtonsRaiseTheirEvents) {
    int32_t o = AddObject();
    Handle(o, EVENT_KEYBOARD, 16, STEP);     // Shift
    Handle(o, EVENT_KEYBOARD, 0, NO_KEY);
    Handle(o, EVENT_KEYPRESS, 1, BEGIN_STEP); // any key pressed
    Handle(o, EVENT_MOUSE, 50, END_STEP);    // global left button
    Handle(o, EVENT_MOUSE, 53, ALARM0);      // global left pressed
    ObjectLists_Build();
    MakeOf(o);
    IO_KeyDown(16, false);
    IO_Update();
    Run_KeyboardEvents();
    EXPECT_EQ(g_log, (std::vector<std::string>{"step", "begin_step"}));
    g_log.clear();
    IO_Clear();
    IO_MouseDown(1);
    IO_Update();
    Run_MouseEvents();
    IO_Update();
    Run_MouseEvents();
    EXPECT_EQ(g_log, (std::vector<std::string>{"end_step", "alarm0", "end_step"}));
}

// A native `with` over an object: the set is fixed at the start, visited in reverse of list
// order, with other the caller's self, and an instance destroyed in the body still visited.
TEST_F(Step, WithVisitsAFixedSetInReverseEvenWhenOneIsDestroyed) {
    int32_t o = AddObject(), caller = AddObject(), changed = AddObject();
    CInstance* a = MakeOf(o);
    CInstance* b = MakeOf(o);
    CInstance* c = MakeOf(o);
    CInstance* me = MakeOf(caller);
    CInstance* switched = MakeOf(changed);
    switched->ChangeObject(o); // pending: joins o's lists after the phase, visited first
    CInstance* self = me;
    CInstance* other = nullptr;
    std::vector<CInstance*> visited;
    WithIter iter;
    int32_t count = VM_WithBegin(&iter, &self, &other, o);
    EXPECT_EQ(count, 4);
    if (count > 0) do {
            visited.push_back(self);
            EXPECT_EQ(other, me);
            if (self == c) Command_DestroyInstance(b); // b's turn is still to come
            CInstance* made = Command_CreateInstance(o, 0, 0); // not visited
            (void)made;
        } while (VM_WithNext(&iter, &self));
    VM_WithEnd(&iter, &self, &other);
    EXPECT_EQ(visited, (std::vector<CInstance*>{switched, c, b, a}));
    EXPECT_EQ(self, me);
    EXPECT_EQ(other, nullptr);

    // targets without an instance set
    for (int32_t target : {-4, -5, -7}) {
        EXPECT_EQ(VM_WithBegin(&iter, &self, &other, target), -1);
        EXPECT_FALSE(VM_WithNext(&iter, &self));
        VM_WithEnd(&iter, &self, &other);
    }
    EXPECT_EQ(VM_WithBegin(&iter, &self, &other, -9), 0);
    VM_WithEnd(&iter, &self, &other);
    EXPECT_EQ(VM_WithBegin(&iter, &self, &other, b->id), 0); // destroyed: not live
    VM_WithEnd(&iter, &self, &other);
    other = a;
    EXPECT_EQ(VM_WithBegin(&iter, &self, &other, -2), 1); // other: self and other swap
    EXPECT_EQ(self, a);
    EXPECT_EQ(other, me);
    EXPECT_FALSE(VM_WithNext(&iter, &self));
    VM_WithEnd(&iter, &self, &other);
    EXPECT_EQ(self, me);
    EXPECT_EQ(other, a);
    Run_FlushPending();
}

TEST_F(Step, NestedWithKeepsTheOuterSet) {
    int32_t o = AddObject(), p = AddObject();
    CInstance* a1 = MakeOf(o);
    CInstance* a2 = MakeOf(o);
    MakeOf(p);
    MakeOf(p);
    CInstance *self = a1, *other = nullptr;
    std::vector<CInstance*> outer;
    int32_t inner = 0;
    WithIter iter;
    if (VM_WithBegin(&iter, &self, &other, o) > 0) do {
            outer.push_back(self);
            WithIter in;
            if (VM_WithBegin(&in, &self, &other, p) > 0) do
                    ++inner;
                while (VM_WithNext(&in, &self));
            VM_WithEnd(&in, &self, &other);
        } while (VM_WithNext(&iter, &self));
    VM_WithEnd(&iter, &self, &other);
    EXPECT_EQ(outer, (std::vector<CInstance*>{a2, a1}));
    EXPECT_EQ(inner, 4);
}

TEST_F(Step, CallBuiltinHandsTheBuiltinCopies) {
    Code_Function_Add("spoil", [](ScriptValue* result, CInstance*, CInstance*, int32_t n, ScriptValue* args) {
        result->real = n;
        for (int32_t i = 0; i < n; ++i) {
            Code_FreeValue(&args[i]);
            args[i].real = -1;
        }
    }, -1);
    OwnedValue text("kept"), number(7);
    ScriptValue* args[] = {&text.v, &number.v};
    ScriptValue result{};
    EXPECT_EQ(VM_CallBuiltin(BuiltinFunctionCount - 1, nullptr, nullptr, &result, 2, args), &result);
    EXPECT_EQ(result.real, 2);
    EXPECT_STREQ(text.v.str, "kept");
    EXPECT_EQ(number.v.real, 7);
    std::vector<OwnedValue> many(20);
    std::vector<ScriptValue*> manyArgs;
    for (OwnedValue& v : many) manyArgs.push_back(&v.v);
    VM_CallBuiltin(BuiltinFunctionCount - 1, nullptr, nullptr, &result, 20, manyArgs.data());
    EXPECT_EQ(result.real, 20);
}

TEST_F(Step, CodeExecuteCallsEachNativeFormInItsOwnWay) {
    CInstance* inst = MakeOf(AddObject());
    CCode event(int32_t(STEP), false), scripted(int32_t(SCRIPT), false);
    ScriptValue result{};
    EXPECT_TRUE(Code_Execute(inst, inst, &event, &result));
    EXPECT_EQ(result.real, 0); // an event function leaves the result alone
    EXPECT_TRUE(Code_Execute(inst, inst, &scripted, &result));
    EXPECT_EQ(result.real, 40);
    EXPECT_EQ(g_log, (std::vector<std::string>{"step", "script"}));

    CCode constant("1+2", true);
    OwnedValue three(3.0);
    constant.SetConstant(&three.v);
    OwnedValue out;
    EXPECT_TRUE(Code_Execute(nullptr, nullptr, &constant, &out.v));
    EXPECT_EQ(out.v.real, 3);

    Runner_Switches.newExecutionEngine = false; // the tree interpreter refuses a nil instance
    OwnedValue error;
    EXPECT_FALSE(Code_ExecuteOrError(nullptr, inst, &event, &error.v));
    ASSERT_EQ(Value_Kind(&error.v), uint32_t(VALUE_STRING));
    EXPECT_STREQ(error.v.str, "ERROR");
    EXPECT_TRUE(Code_Execute(nullptr, nullptr, &constant, &out.v)); // constants copy in both modes
    Runner_Switches.newExecutionEngine = true;
}

TEST_F(Step, ScriptErrorEndsTheRunUnlessQuiet) {
    Code_Error_Quiet = true;
    VM_ScriptError("invalid type for %s", "/=");
    EXPECT_TRUE(Code_Error_CompilePending);
    Code_Error_Quiet = false;
    EXPECT_EXIT(VM_ScriptError("invalid type for %s", "/="), ::testing::ExitedWithCode(255), "");
}

// Frames' local slots are a stack over blocks that never move while a frame runs: a frame
// larger than the rest of a block (or than a whole block) starts another, and the block before
// is taken up again where it stood. Closing releases what the slots hold.
TEST_F(Step, LocalSlotsAreAStackOfBlocksThatNeverMove) {
    VMLocalSlot* a = VM_OpenLocals(3);
    EXPECT_EQ(VM_OpenLocals(0), a + 3);
    VM_MakeLocal(&a[1])->kind = VALUE_STRING;
    a[1].value.str = VM_DuplicateString("held");
    VMLocalSlot* big = VM_OpenLocals(9000);
    EXPECT_NE(big, a + 3);
    EXPECT_EQ(big[8999].value.kind, kVMLocalUnset);
    EXPECT_EQ(big[8999].made, 0u);
    VMLocalSlot* after = VM_OpenLocals(2);
    EXPECT_EQ(VM_LocalsInUse(), 9005);
    VM_CloseLocals(after, 2);
    VM_CloseLocals(big, 9000);
    EXPECT_EQ(VM_OpenLocals(4), a + 3);
    VM_CloseLocals(a + 3, 4);
    EXPECT_EQ(VM_OpenLocals(9000), big); // the large block is kept for the next deep frame
    VM_CloseLocals(big, 9000);
    VM_CloseLocals(a, 3);
    EXPECT_EQ(VM_LocalsInUse(), 0);
    VM_FreeLocalsPool();
}

TEST_F(Step, CodeIndexOutsideTheTableIsRefusedAtLoad) {
    Code_SetNativeFunctions(kNatives, 2); // the objects game names functions up to index 47
    EXPECT_FALSE(Load(kGames / "objects.kxr"));
    EXPECT_NE(Trace().find("names no compiled function"), std::string::npos) << Trace();
}
} // namespace

// Depth changes gathered in a phase land where inserting them one by one in queue order
// would put them: after every instance of their depth or less. A model list does the one by
// one insertion; the room's list must match it for small and large batches, ties, and depths
// that are not numbers.
TEST_F(Step, DepthChangesLandWhereOneByOneInsertionPutsThem) {
    int32_t o = AddObject();
    uint32_t seed = 99;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xFFFFFF; };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        int32_t instances, changes;
        bool withNaN;
    };
    for (const Case& c : {Case{50, 3, false}, Case{300, 120, false}, Case{300, 300, false}, Case{200, 90, true}}) {
        SCOPED_TRACE(c.changes);
        room.ClearActiveInstances();
        std::vector<CInstance*> model;          // the list as one by one insertion leaves it
        std::map<CInstance*, float> modelDepth; // the depth each stands at in the model
        auto insert = [&](CInstance* inst) {
            auto at = model.begin();
            while (at != model.end() && !(modelDepth[*at] > inst->depth))
                ++at;
            model.insert(at, inst);
            modelDepth[inst] = inst->depth;
        };
        std::vector<CInstance*> all;
        for (int32_t i = 0; i < c.instances; ++i) {
            int32_t id = Instance_NewId();
            auto* inst = new CInstance(10, 10, id, o, true);
            inst->depth = (c.withNaN && i % 40 == 5) ? nan : float(int32_t(next() % 7) - 3);
            InstancesById.Insert(inst);
            room.m_active.InsertByDepth(inst);
            insert(inst);
            all.push_back(inst);
        }
        std::vector<CInstance*> queue;
        for (int32_t k = 0; k < c.changes; ++k) {
            CInstance* inst = all[next() % all.size()];
            inst->depth = (c.withNaN && k % 17 == 0) ? nan : float(int32_t(next() % 9) - 4);
            size_t before = size_t(PendingDepthChangeList.count);
            PendingDepthChangeList.AddOnce(inst, inst->queuedDepthChange);
            if (size_t(PendingDepthChangeList.count) > before) queue.push_back(inst); // each once
        }
        for (CInstance* inst : queue)
            model.erase(std::find(model.begin(), model.end(), inst));
        for (CInstance* inst : queue)
            insert(inst);
        Run_ApplyDepthChanges();
        std::vector<CInstance*> got;
        for (CInstance* i = room.m_active.first; i; i = i->next)
            got.push_back(i);
        EXPECT_EQ(got, model);
        EXPECT_EQ(room.m_active.count, int32_t(model.size()));
        EXPECT_EQ(PendingDepthChangeList.count, 0);
    }
}

// The step's phases find each listed object's handler once; the order of handlers run, their
// selves and their owners must be those of a lookup for every instance. A random family of
// objects with handlers on random members, instances of each, some with an object change
// still pending, one object deleted after the lists were built.
TEST_F(Step, ResolvedHandlersRunAsALookupPerInstanceWould) {
    static std::vector<std::pair<int32_t, int32_t>> seen; // (self id, owner)
    seen.clear();
    g_hook = [](CInstance* self, CInstance*) { seen.push_back({self->id, Code_ErrorContext.objectIndex}); };
    uint32_t seed = 7;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xFFFFFF; };
    std::vector<int32_t> objects;
    for (int32_t i = 0; i < 24; ++i) {
        int32_t parent = i > 0 && next() % 3 ? objects[next() % objects.size()] : -1;
        objects.push_back(AddObject(-1, 0, parent));
        if (next() % 3 == 0) Handle(objects.back(), EVENT_STEP, STEP_NORMAL, HOOKED);
    }
    ObjectLists_Build();
    std::vector<CInstance*> made;
    for (int32_t i = 0; i < 200; ++i)
        made.push_back(MakeOf(objects[next() % objects.size()]));
    for (int32_t i = 0; i < 10; ++i)
        made[next() % made.size()]->ChangeObject(objects[next() % objects.size()]);
    ASSERT_TRUE(Object_Delete(objects[3]));
    // What a lookup for every instance gives, in the phase's walk order.
    std::vector<std::pair<int32_t, int32_t>> expected;
    int32_t count;
    const int32_t* listed = ObjectLists_Get(EVENT_STEP, STEP_NORMAL, &count);
    for (int32_t i = 0; i < count; ++i)
        if (const CObject* o = VM_FindObject(listed[i]))
            for (auto* n = o->m_instances.head; n; n = n->next) {
                int32_t owner;
                if (FindEventHandler(n->data->object_index, EVENT_STEP, STEP_NORMAL, &owner))
                    expected.push_back({n->data->id, owner});
            }
    ASSERT_GT(expected.size(), 50u);
    Run_StepEvents(STEP_NORMAL);
    EXPECT_EQ(seen, expected);
}

// A native Step handler run through an object's instances in one loop: what one handler does
// to the instances after it in the walk is seen by the walk at each of them, through the
// copied arrays and by the links alike.
TEST_F(Step, ANativeStepRunSeesWhatEachHandlerDidToTheRest) {
    enum Action { ROOM_CHANGE, DESTROY_NEXT, CHANGE_NEXT, CREATE, DEACTIVATE_NEXT };
    struct Case {
        Action action;
        std::vector<std::string> log; // the owner of each handler that ran, and its self's place
    };
    const std::vector<Case> cases = {
        {ROOM_CHANGE, {"a 0", "a 1"}},
        {DESTROY_NEXT, {"a 0", "a 1", "a 3", "a 4"}},
        {CHANGE_NEXT, {"a 0", "a 1", "b 2", "a 3", "a 4"}}, // its new object's handler
        {CREATE, {"a 0", "a 1", "a 2", "a 3", "a 4"}},
        {DEACTIVATE_NEXT, {"a 0", "a 1", "a 3", "a 4"}},
    };
    static std::vector<CInstance*> made;
    static Action action;
    static int32_t a, b;
    static std::vector<std::string> seen;
    const int32_t copiesFrom = Run_WalkCopiesFrom;
    for (bool copies : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "action " << c.action << (copies ? " through the copies" : " by links"));
            TearDown();
            SetUp();
            Run_WalkCopiesFrom = copies ? 0 : INT32_MAX;
            a = AddObject();
            b = AddObject();
            Handle(a, EVENT_STEP, STEP_NORMAL, HOOKED);
            Handle(b, EVENT_STEP, STEP_NORMAL, HOOKED);
            ObjectLists_Build();
            made.clear();
            seen.clear();
            action = c.action;
            for (int32_t i = 0; i < 5; ++i) made.push_back(MakeOf(a));
            g_hook = [](CInstance* self, CInstance*) {
                auto place = std::find(made.begin(), made.end(), self) - made.begin();
                seen.push_back((Code_ErrorContext.objectIndex == a ? "a " : "b ") + std::to_string(place));
                if (self != made[1]) return;
                switch (action) {
                case ROOM_CHANGE: Run_RoomChangeRequest = 2; break;
                case DESTROY_NEXT: Command_DestroyInstance(made[2]); break;
                case CHANGE_NEXT: made[2]->ChangeObject(b); break;
                case CREATE: Command_CreateInstance(a, 0, 0); break;
                case DEACTIVATE_NEXT: Instance_Deactivate(made[2]); break;
                }
            };
            Run_StepEvents(STEP_NORMAL);
            EXPECT_EQ(seen, c.log);
            EXPECT_EQ(Event_Depth, 0);
            Run_WalkCopiesFrom = copiesFrom;
        }
}
