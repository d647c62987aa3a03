// The tree interpreter: the compiler's test programs give the bytecode interpreter's output;
// the places where the two differ on purpose; its errors; the libraries' initialisation code.
#include "Compiler_Test.h"
#include "Files/Option/Option_Main.h"
#include "Files/Language/Code_Services.h"
#include "Files/Language/Code_Tree.h"
#include "Files/Object/Instance_Command.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Registry.h"
#include "Files/Script/Script_Main.h"
#include "Files/Variable/Variable_List.h"

namespace {
struct TreePrograms : Programs {
    void SetUp() override {
        Programs::SetUp();
        Runner_Switches.newExecutionEngine = false;
    }
    void TearDown() override {
        Runner_Switches.newExecutionEngine = true;
        Programs::TearDown();
    }
    // Runs text with the interpreter chosen; what it traced.
    std::string RunWith(bool bytecode, const char* text) {
        Runner_Switches.newExecutionEngine = bytecode;
        std::string out = Run(text);
        Runner_Switches.newExecutionEngine = false;
        return out;
    }
    // Runs text through the tree; false with the kept error's message when it fails.
    std::string RunTree(const char* text, bool* ok = nullptr) {
        TraceOut().clear();
        Code_Error_ClearCompilePending();
        CCode code(text, false);
        if (!code.Compile("program")) return "error " + LastError();
        bool ran = Code_Execute(self, self, &code, nullptr);
        if (ok) *ok = ran;
        if (!ran) return "fails " + LastError();
        return TraceOut();
    }
};

// destroy_next(): destroys the instance that comes after self in its object's list.
void F_DestroyNext(ScriptValue*, CInstance* self, CInstance*, int32_t, ScriptValue*) {
    auto* n = self->object->m_instances.head;
    while (n && n->data != self) n = n->next;
    if (n && n->next) Command_DestroyInstance(n->next->data);
}
} // namespace

// Where the table gives a tree output of its own, the difference is the tree's rule (a break or
// continue outside a loop ends the tree's run).
TEST_F(TreePrograms, TheCompilersProgramsPrintWhatBytecodePrints) {
    for (const TextProgram& c : kTextPrograms) {
        std::string bytecode = RunWith(true, c.text);
        EXPECT_EQ(bytecode, c.printed) << c.text;
        Variable_Init(); // the globals start again for the other interpreter
        if (self->variables) self->variables->Clear();
        EXPECT_EQ(RunWith(false, c.text), c.tree ? c.tree : bytecode) << c.text;
        Variable_Init();
        if (self->variables) self->variables->Clear();
    }
}

TEST_F(TreePrograms, WhereTheTreeDiffersFromBytecode) {
    struct Case {
        const char* text;
        const char* printed;
    } cases[] = {
        // A variable named without an index is element 0: an assignment makes an array.
        {"x2 = 5; trace(x2, self.x2)", "5 5"},
        {"if 0.5 trace('then') else trace('else'); var n; n = 0; while 0.5 { n += 1; if n > 2 break } trace(n)",
         "else\n3"},
        {"var n; n = 0; repeat 2.5 n += 1; trace(n); n = 0; repeat 3.5 n += 1; trace(n)", "2\n4"},
        {"switch 1 { default: trace('d') break; case 1.000001: trace('near') }", "d"},
        {"var a; a = 1; trace(a == 1.000001, a < 1.000001)", "0 1"},
        {"var i; i = 0; with (self) { i += 1; break; trace('no') } trace(i)", "1"},
        {"with (self) { repeat 3 { exit } } trace('not reached')", ""},
        {"if 0 ;trace('after an empty then')", "after an empty then"},
    };
    for (const Case& c : cases) EXPECT_EQ(RunTree(c.text), c.printed) << c.text;
    // Read whole (as bytecode reads a variable without an index), the tree's x3 is an array.
    RunTree("x3 = 7");
    OwnedValue whole;
    ASSERT_TRUE(Variable_GetValue(self, Code_Variable_Find("x3"), -1, &whole.v));
    EXPECT_EQ(Value_Kind(&whole.v), VALUE_ARRAY);
}

TEST_F(TreePrograms, ErrorsStopTheRunWithTheirMessage) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {";", "Statement expected."},
        {"with (global) trace(1)", "Cannot use global in with statement."},
        {"repeat 'a' trace(1)", "Repeat count must be a number"},
        {"if 'a' trace(1)", "Expression expected"},
        {"while 'a' trace(1)", "bool expression expected"},
        {"var a; a[-1] = 1", "Negative array index"},
        {"var a; a[32000] = 1", "Array index >= 32000"},
        {"var a; a['k'] = 1", "Wrong type of array index"},
        {"var s; s = 'a'; trace(1 - s)", ""},
        {"trace(missing_variable)", "Unknown variable missing_variable"},
    };
    Options.uninitialisedVariablesAreErrors = true;
    for (const Case& c : cases) {
        bool ok = true;
        std::string got = RunTree(c.text, &ok);
        EXPECT_FALSE(ok) << c.text;
        EXPECT_NE(got.find(c.message), std::string::npos) << c.text << ": " << got;
    }
    // A call whose argument fails calls nothing.
    EXPECT_EQ(RunTree("trace(1, missing_variable)").rfind("fails", 0), 0u);
    EXPECT_EQ(TraceOut(), "");
    // With absent variables not errors, they read 0, and a compound assignment makes them.
    Options.uninitialisedVariablesAreErrors = false;
    EXPECT_EQ(RunTree("trace(missing_variable); counter += 2; trace(counter)"), "0\n2");
}

TEST_F(TreePrograms, WithWalksTheLiveListAndSkipsWhatTheBodyDestroyed) {
    int32_t object = AddObject();
    CInstance* a = Make(1, 0, object);
    Make(2, 0, object);
    Make(3, 0, object);
    Code_Function_Add("destroy_next", F_DestroyNext, 0);
    char text[128];
    std::snprintf(text, sizeof text, "with (%d) { trace(x); if x == 1 destroy_next() }", object);
    EXPECT_EQ(RunTree(text), "1\n3");
    std::snprintf(text, sizeof text, "with (%d) trace(x)", a->id);
    EXPECT_EQ(RunTree(text), "1");
    EXPECT_EQ(RunTree("with (noone) trace('none')"), "");
}

TEST_F(TreePrograms, LibraryInitialisationCodeRunsForATemporaryInstance) {
    EXPECT_FALSE(Library_RunInitCode()); // no table
    const char* texts[] = {"global.lib0 = 5", nullptr, "", "global.lib3 = x + 1"};
    Library_SetInitCode(texts, 4);
    EXPECT_TRUE(Library_RunInitCode());
    OwnedValue v;
    ASSERT_TRUE(Variable_GetGlobal(Code_Variable_Find("lib0"), 0, &v.v));
    EXPECT_EQ(v.v.real, 5);
    v.Reset();
    ASSERT_TRUE(Variable_GetGlobal(Code_Variable_Find("lib3"), 0, &v.v));
    EXPECT_EQ(v.v.real, 1); // the temporary instance stands at 0, 0
    Library_FreeInitCode();
    Library_SetInitCode(nullptr, 0);
    EXPECT_FALSE(Library_RunInitCode());
}

TEST_F(TreePrograms, ScriptsEventsAndCreationCodeOfATextGameRunOnTheTree) {
    // The same game gives the same lines as with bytecode: scripts take arguments and return.
    Code_Function_Free();
    Code_Function_Add("show_debug_message", F_Trace, 1);
    Code_Function_Add("string", F_String, 1);
    TraceOut().clear();
    room.ClearActiveInstances(); // self's object goes with the objects the load replaces
    self = nullptr;
    ASSERT_TRUE(Load(std::filesystem::path(WARPLINE_TEST_GAMES) / "script_text_game.kxr")) << Trace();
    ASSERT_TRUE(Script_Prepare() && Object_Prepare() && Room_Prepare()) << Code_Error_CompileText;
    CInstance* inst = Make(10, 20, 0);
    ASSERT_TRUE(Code_Execute(inst, inst, VM_FindObject(0)->GetEvent(0, 0)->m_code, nullptr));
    for (int step = 0; step < 3; ++step)
        ASSERT_TRUE(Code_Execute(inst, inst, VM_FindObject(0)->GetEvent(3, 0)->m_code, nullptr));
    ASSERT_TRUE(Code_Execute(inst, inst, Room_Data(0)->m_code, nullptr));
    ASSERT_TRUE(Code_Execute(inst, inst, Room_Data(0)->m_resource->instances[0].code, nullptr));
    EXPECT_EQ(TraceOut(), "create 6\nstep 8\nroom 1\ninstance 10 20");
    Script_Free();
    Room_Free();
}
