// The Misc family: its registration order, the event built-ins through parents and
// collisions, debug output, and variables by name on globals, instances and arrays.
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Profiler.h"
#include "Files/Graphics/Graphics_Shader.h"
#include "Files/Graphics/Graphics_TextureTable.h"
#include "Files/Graphics/Graphics_Transform.h"
#include "Files/Graphics/Graphics_VertexFormat.h"
#include "Files/Graphics/TextureM.h"
#include "Files/Language/Code_Execute.h"
#include "Files/Object/Function_Misc.h"
#include "Files/Object/Object_Events.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "World_Test.h"

#include <string>
#include <vector>

namespace {
// Each native handler appends its own name here, so a test can check which handlers ran and in
// what order; SetUp clears it before every test.
std::vector<std::string> g_log;
// hit keeps the other instance it was given, so the collision test can check that event_perform
// handed on the instance passed as other.
CInstance* g_other = nullptr;
// Invoke is declared ahead of the handlers because parent_step and grand_step call it to run
// event_inherited from inside an event.
ScriptValue Invoke(const char* name, CInstance* self, CInstance* other, std::vector<ScriptValue> args);

void child_step(CInstance*, CInstance*) { g_log.push_back("child_step"); }
void parent_step(CInstance* self, CInstance* other) {
    g_log.push_back("parent_step");
    // In InheritedClimbsOneParentAtATime the child has no step handler, so this handler runs
    // first; its event_inherited call is what brings the grandparent's handler into the log.
    Invoke("event_inherited", self, other, {});
}
void grand_step(CInstance* self, CInstance* other) {
    g_log.push_back("grand_step");
    Invoke("event_inherited", self, other, {}); // the grandparent has no parent: nothing
}
void user3(CInstance*, CInstance*) { g_log.push_back("user3"); }
void hit(CInstance*, CInstance* other) {
    g_log.push_back("hit");
    g_other = other;
}

// These values are the positions of the matching entries in kNatives, so the two must stay in the
// same order; Handle is given them as the code an event runs.
enum Code : int32_t { CHILD_STEP, PARENT_STEP, GRAND_STEP, USER3, HIT };
// SetUp hands this table to Code_SetNativeFunctions; each entry pairs a name with the handler's
// address cast to void*.
const NativeFunctionEntry kNatives[] = {
    {"child_step", (void*)&child_step}, {"parent_step", (void*)&parent_step}, {"grand_step", (void*)&grand_step},
    {"user3", (void*)&user3},           {"hit", (void*)&hit},
};

// Looks the built-in up by name, calls it with the argument count and a pointer to the arguments
// (null when there are none), then frees the arguments; the caller owns the returned value.
ScriptValue Invoke(const char* name, CInstance* self, CInstance* other, std::vector<ScriptValue> args) {
    int32_t id = -1;
    EXPECT_TRUE(Code_Function_Find(name, &id)) << name;
    ScriptValue result{};
    // id stays -1 after a failed lookup; the test is already marked failed, and the call is
    // skipped instead of indexing before the table.
    if (id >= 0)
        BuiltinFunctions[id].function(&result, self, other, int32_t(args.size()), args.empty() ? nullptr : args.data());
    // This frees the copies that S made, so callers never free an argument themselves.
    for (ScriptValue& a : args) Code_FreeValue(&a);
    return result;
}

// Builds a number argument by setting only the real field of a zeroed value.
ScriptValue R(double x) {
    ScriptValue v{};
    v.real = x;
    return v;
}
// Builds a string argument around a copy of s; Invoke frees that copy after the call.
ScriptValue S(const char* s) {
    ScriptValue v{};
    v.kind = VALUE_STRING;
    v.str = MM_STRDUP(s);
    return v;
}

struct Misc : WorldTest {
    void SetUp() override {
        WorldTest::SetUp();
        // SetUp installs the test's natives and the variable tables before the Misc family is
        // registered. It then resets the state an earlier test may have changed: the log, g_other,
        // Event_Depth and the error state.
        Code_SetNativeFunctions(kNatives, int32_t(std::size(kNatives)));
        Variable_BuiltIn_Init();
        Variable_Init();
        Misc_RegisterFunctions();
        g_log.clear();
        g_other = nullptr;
        // Starts from 0 so InheritedClimbsOneParentAtATime can check that nested event calls leave
        // the depth where they found it.
        Event_Depth = 0;
        Code_Error_ResetState();
        Runner_Switches.showErrors = false;
    }
    void TearDown() override {
        // Undoes what the tests change: the pending room change set in
        // PerformingACollisionEventAndAPendingRoomChange, error display, and the overlay bit set
        // in DebugMessagesAndTheOverlayBit.
        Run_RoomChangeRequest = ROOM_CHANGE_NONE;
        Runner_Switches.showErrors = true;
        Code_Error_ResetState();
        DebugOverlayFlags = 0;
        WorldTest::TearDown();
    }
    // A real result as a double, a text result as a string; frees the value.
    static double Real(ScriptValue v) {
        // A result of the wrong kind fails the test, but the real field is still returned and the
        // value is still freed.
        EXPECT_EQ(Value_Kind(&v), VALUE_REAL);
        double x = v.real;
        Code_FreeValue(&v);
        return x;
    }
};

TEST_F(Misc, RegistersTheFamilyInItsOrder) {
    // Freeing the table first leaves only the Misc family in it, so its entries start at index 0
    // and there are 94 of them.
    Code_Function_Free();
    Misc_RegisterFunctions();
    ASSERT_EQ(BuiltinFunctionCount, 94);
    // Each case gives a table position, the name expected there and the stored argument count;
    // external_define is checked with -1, as the table holds it.
    struct Case {
        int32_t index;
        const char* name;
        int32_t count;
    } const cases[] = {
        {0, "event_inherited", 0},      {3, "event_perform_object", 3},  {4, "external_define", -1},
        {17, "external_define5", 3},    {24, "external_call8", 9},       {25, "window_handle", 0},
        {26, "show_debug_message", 1},  {36, "variable_global_array2_set", 4},
        {46, "clipboard_get_text", 0},  {47, "date_current_datetime", 0}, {50, "date_create_datetime", 6},
        {93, "date_is_today", 1},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(BuiltinFunctions[c.index].name, c.name) << c.index;
        EXPECT_EQ(BuiltinFunctions[c.index].argumentCount, c.count) << c.name;
    }
}

TEST_F(Misc, InheritedClimbsOneParentAtATime) {
    // The third argument to AddObject is the parent, which makes the chain grand, then parent,
    // then child.
    int32_t grand = AddObject(), parent = AddObject(-1, 0, grand), child = AddObject(-1, 0, parent);
    Handle(grand, EVENT_STEP, 0, GRAND_STEP);
    Handle(parent, EVENT_STEP, 0, PARENT_STEP);
    CInstance* inst = Make(0, 0, child);
    // child has no step handler, so the parent's runs. Its event_inherited runs the grandparent's,
    // and the grandparent's own event_inherited finds no parent and logs nothing.
    Invoke("event_perform", inst, inst, {R(EVENT_STEP), R(0)});
    EXPECT_EQ(g_log, (std::vector<std::string>{"parent_step", "grand_step"}));
    EXPECT_EQ(Event_Depth, 0);

    g_log.clear();
    // event_user(3) runs this EVENT_OTHER subevent 13, so user event n maps to subevent 10 + n.
    Handle(child, EVENT_OTHER, 13, USER3);
    Invoke("event_user", inst, inst, {R(3)});
    // This runs the grandparent's step handler on inst, although inst's object is child.
    Invoke("event_perform_object", inst, inst, {R(grand), R(EVENT_STEP), R(0)});
    EXPECT_EQ(g_log, (std::vector<std::string>{"user3", "grand_step"}));
}

TEST_F(Misc, PerformingACollisionEventAndAPendingRoomChange) {
    int32_t wall = AddObject(), brick = AddObject(-1, 0, wall), ball = AddObject();
    Handle(ball, EVENT_COLLISION, wall, HIT); // catches the wall's children too
    CInstance* b = Make(0, 0, ball);
    CInstance* other = Make(5, 5, brick);
    // For a collision, the subevent is the other object's index; here brick's index reaches the
    // handler that was registered for wall.
    Invoke("event_perform", b, other, {R(EVENT_COLLISION), R(brick)});
    EXPECT_EQ(g_log, std::vector<std::string>{"hit"});
    EXPECT_EQ(g_other, other);

    g_log.clear();
    Handle(ball, EVENT_STEP, 0, CHILD_STEP);
    // With a room change pending (any value other than ROOM_CHANGE_NONE), event_perform runs
    // nothing, so the step handler just added is never logged.
    Run_RoomChangeRequest = 0;
    Invoke("event_perform", b, b, {R(EVENT_STEP), R(0)});
    EXPECT_TRUE(g_log.empty());
}

TEST_F(Misc, DebugMessagesAndTheOverlayBit) {
    Real(Invoke("show_debug_message", nullptr, nullptr, {S("abc")}));
    Real(Invoke("show_debug_message", nullptr, nullptr, {R(2.5)}));
    Real(Invoke("show_debug_message", nullptr, nullptr, {R(3)}));
    // A whole number prints without decimals and 2.5 prints with two; each message ends with its
    // own newline.
    EXPECT_NE(Output().find("abc\n2.50\n3\n"), std::string::npos) << Output();
    Real(Invoke("show_debug_overlay", nullptr, nullptr, {R(1)}));
    // Turning the overlay on sets the value 2 in DebugOverlayFlags.
    EXPECT_EQ(DebugOverlayFlags, 2u);
    Real(Invoke("show_debug_overlay", nullptr, nullptr, {S("1")})); // not a real: no change
    EXPECT_EQ(DebugOverlayFlags, 2u);
    // 0.5 turns the overlay off, so the argument is not treated as true just because it is
    // nonzero.
    Real(Invoke("show_debug_overlay", nullptr, nullptr, {R(0.5)}));
    EXPECT_EQ(DebugOverlayFlags, 0u);
}

TEST_F(Misc, VariablesByName) {
    Real(Invoke("variable_global_set", nullptr, nullptr, {S("score_x"), R(10)}));
    EXPECT_EQ(Real(Invoke("variable_global_get", nullptr, nullptr, {S("score_x")})), 10);
    Real(Invoke("variable_global_array_set", nullptr, nullptr, {S("a"), R(2), R(7)}));
    EXPECT_EQ(Real(Invoke("variable_global_array_get", nullptr, nullptr, {S("a"), R(2)})), 7);
    // An element that was never set reads as 0.
    EXPECT_EQ(Real(Invoke("variable_global_array_get", nullptr, nullptr, {S("a"), R(0)})), 0);
    // This writes a[1][5] = 9 into the same global array a that the one-index calls used.
    Real(Invoke("variable_global_array2_set", nullptr, nullptr, {S("a"), R(1), R(5), R(9)}));
    // 32005 passes the 32000 limit, so the read reports an error and answers 0.
    EXPECT_EQ(Real(Invoke("variable_global_array_get", nullptr, nullptr, {S("a"), R(32005)})), 0); // reported
    EXPECT_NE(Output().find("Array index >= 32000"), std::string::npos);
    EXPECT_EQ(Real(Invoke("variable_global_array2_get", nullptr, nullptr, {S("a"), R(1), R(5)})), 9);
    // The index 31999.4 is taken as 31999, which is still below the limit.
    Real(Invoke("variable_global_array_set", nullptr, nullptr, {S("b"), R(31999.4), R(4)}));
    EXPECT_EQ(Real(Invoke("variable_global_array_get", nullptr, nullptr, {S("b"), R(31999)})), 4);

    int32_t object = AddObject();
    CInstance* inst = Make(12, 34, object);
    // The built-in x answers the 12 that Make placed the instance at.
    EXPECT_EQ(Real(Invoke("variable_local_get", inst, inst, {S("x")})), 12);
    Real(Invoke("variable_local_set", inst, inst, {S("hp"), R(3)}));
    EXPECT_EQ(Real(Invoke("variable_local_get", inst, inst, {S("hp")})), 3);
    EXPECT_EQ(Real(Invoke("variable_local_exists", inst, inst, {S("hp")})), 1);
    // With uninitialisedVariablesAreErrors off, even a name never set counts as existing; once it
    // is on, an unset name answers 0.
    EXPECT_EQ(Real(Invoke("variable_global_exists", nullptr, nullptr, {S("never_used_before")})), 1);
    Options.uninitialisedVariablesAreErrors = true;
    EXPECT_EQ(Real(Invoke("variable_global_exists", nullptr, nullptr, {S("never_used_again")})), 0);
    EXPECT_EQ(Real(Invoke("variable_global_get", nullptr, nullptr, {R(5)})), 0); // no name
}
} // namespace
