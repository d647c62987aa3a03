// Games carried as script text: the runner compiles every event, script and creation code
// when it prepares the game, and a text that does not compile stops the preparation with
// its message.
#include "Compiler_Test.h"
#include "Files/Code/Code_Console.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Registry.h"
#include "Files/Script/Script_Class.h"
#include "Files/Script/Script_Main.h"
#include "Files/Function/Function_String.h"
#include "Files/Variable/Variable_List.h"
#include "Files/Variable/Variable_Main.h"

namespace {
const std::filesystem::path kGames = WARPLINE_TEST_GAMES;

// The text game prints through show_debug_message and string, which trace here.
inline void AddTextGamePrinting() {
    Code_Function_Add("show_debug_message", F_Trace, 1);
    Code_Function_Add("string", F_String, 1);
}

struct TextGame : CompilerTest {
    void SetUp() override {
        CompilerTest::SetUp();
        AddTextGamePrinting();
    }
    void TearDown() override {
        Script_Free();
        Room_Free();
        CompilerTest::TearDown();
    }
};
} // namespace

TEST_F(TextGame, EveryTextCompilesToBytecodeWhenPrepared) {
    ASSERT_TRUE(Load(kGames / "script_text_game.kxr")) << Trace();
    ASSERT_TRUE(Script_Prepare()) << Code_Error_CompileText;
    ASSERT_TRUE(Object_Prepare()) << Code_Error_CompileText;
    ASSERT_TRUE(Room_Prepare()) << Code_Error_CompileText;

    CCode* script = Script_Data(0)->GetCode();
    ASSERT_NE(script, nullptr);
    EXPECT_STREQ(script->m_name, "Script.scr_double");
    EXPECT_NE(script->m_bytecode, nullptr);
    CObject* counter = VM_FindObject(0);
    for (int32_t type : {0, 3}) {
        CEvent* e = counter->GetEvent(type, 0);
        ASSERT_NE(e, nullptr) << type;
        ASSERT_NE(e->m_code, nullptr) << type;
        EXPECT_TRUE(e->m_code->m_compiled) << type;
        EXPECT_NE(e->m_code->m_bytecode, nullptr) << type;
    }
    CRoom* room = Room_Data(0);
    ASSERT_NE(room, nullptr);
    ASSERT_NE(room->m_code, nullptr);
    EXPECT_STREQ(room->m_code->m_name, "Room.room_main");
    EXPECT_NE(room->m_code->m_bytecode, nullptr);
    ASSERT_EQ(room->m_resource->instances.size(), 1u);
    EXPECT_NE(room->m_resource->instances[0].code->m_bytecode, nullptr);
}

TEST_F(TextGame, AnEventThatDoesNotCompileStopsThePreparation) {
    ASSERT_TRUE(Load(kGames / "script_text_error.kxr")) << Trace();
    EXPECT_FALSE(Object_Prepare());
    ASSERT_TRUE(Code_Error_LastText);
    EXPECT_NE(std::string(Code_Error_LastText).find("COMPILATION ERROR in code action\nError in code at line 2:\n   b = (2 + \n\nat position 10: Unexpected symbol in expression."),
              std::string::npos)
        << Code_Error_LastText;
}

TEST_F(Programs, TextRunsThroughTheInterpreter) {
    for (const TextProgram& c : kTextPrograms) EXPECT_EQ(Run(c.text), c.printed) << c.text;
}

// Local arrays: the array's holder writes its elements in place; a copy that writes gets an
// array of its own first.
TEST_F(Programs, ALocalArraysHolderWritesInPlaceAndACopyWritesItsOwn) {
    EXPECT_EQ(Run("var a, b, i; for (i = 0; i < 3; i += 1) a[i] = i * 10; b = a; b[0] = 5; a[1] = 7; a[2] += 1; "
                  "trace(a[0], a[1], a[2], b[0], b[1], b[2])"),
              "0 7 21 5 10 20");
}

// A return from inside a switch on a text, a repeat and a with frees what they hold.
TEST_F(Programs, ReturnFromHeldValuesGivesTheValueAndFreesThem) {
    struct Case {
        const char* text;
        const char* value;
    } cases[] = {
        {"switch 'abc' { case 'abc': return 'found' }", "found"},
        {"var v; v = 'k'; switch v + 'x' { case 'kx': repeat (2) with (self) return x + 1 }", "11"},
        {"repeat (3) switch 2 { case 2: return 'int' }", "int"},
    };
    for (const Case& c : cases) {
        CCode code(c.text, false);
        ASSERT_TRUE(code.Compile("program")) << c.text;
        auto run = [&] {
            OwnedValue result;
            EXPECT_TRUE(Code_Execute(self, self, &code, &result.v)) << c.text;
            return ValueText(&result.v);
        };
        EXPECT_EQ(run(), c.value) << c.text; // warms the pools the run uses
        int64_t before = MemoryManager_Total();
        for (int i = 0; i < 3; ++i) run();
        EXPECT_EQ(MemoryManager_Total(), before) << c.text;
    }
}

TEST_F(Programs, ExpressionsGiveTheirValue) {
    EXPECT_EQ(Evaluate("2 + 3"), "5");
    EXPECT_EQ(Evaluate(""), "0");
    EXPECT_EQ(Run("foo = 4"), "");
    EXPECT_EQ(Evaluate("foo * 2.5"), "10");
    EXPECT_EQ(Evaluate("'v' + 'w'"), "vw");
    EXPECT_EQ(Evaluate("foo < 5"), "1");
}

TEST_F(TextGame, ScriptsEventsAndCreationCodeRunFromText) {
    TraceOut().clear();
    ASSERT_TRUE(Load(kGames / "script_text_game.kxr")) << Trace();
    ASSERT_TRUE(Script_Prepare() && Object_Prepare() && Room_Prepare()) << Code_Error_CompileText;
    CInstance* inst = Make(10, 20, 0);
    ASSERT_TRUE(Code_Execute(inst, inst, VM_FindObject(0)->GetEvent(0, 0)->m_code, nullptr));
    for (int step = 0; step < 3; ++step)
        ASSERT_TRUE(Code_Execute(inst, inst, VM_FindObject(0)->GetEvent(3, 0)->m_code, nullptr));
    ASSERT_TRUE(Code_Execute(inst, inst, Room_Data(0)->m_code, nullptr));
    ASSERT_TRUE(Code_Execute(inst, inst, Room_Data(0)->m_resource->instances[0].code, nullptr));
    EXPECT_EQ(TraceOut(), "create 6\nstep 8\nroom 1\ninstance 10 20");
}

namespace {
void F_TestReport(ScriptValue* result, CInstance*, CInstance*, int32_t, ScriptValue*) {
    Code_Error_ShowRuntime("probe", false);
    result->real = 0;
}
} // namespace

// A run-time report names the line of the text where the error happened, in the running
// script and in every caller (lines count from 0).
TEST_F(TextGame, RuntimeReportNamesTheLinesOfTheText) {
    Code_Function_Add("test_report", F_TestReport, 0);
    ASSERT_TRUE(Load(kGames / "script_text_lines.kxr")) << Trace();
    ASSERT_TRUE(Script_Prepare()) << Code_Error_CompileText;
    CInstance* inst = Make(0, 0, AddObject());
    CCode code("x = 1;\n\ny = scr_outer();\n", false);
    ASSERT_TRUE(code.Compile("program"));
    ASSERT_TRUE(Code_Execute(inst, inst, &code, nullptr));
    std::string out = Output();
    EXPECT_NE(out.find(" at Script.scr_inner (line 2) - return test_report();\n"), std::string::npos) << out;
    EXPECT_NE(out.find("called from - Script.scr_outer (line 2) - b = scr_inner();\n"
                       "called from - program (line 2) - y = scr_outer();\n"),
              std::string::npos)
        << out;
}

// Each call has its own locals, whatever their ids: a recursive script's t survives its inner
// calls and its `with` body writes it, the caller's t is untouched, and another script's t
// starts unset. Each code also pushes texts from its own table (numbered from 0 in each): the
// callee's, then the caller's again after the call.
TEST_F(TextGame, EveryCallHasItsOwnLocalsAndTexts) {
    TraceOut().clear();
    Code_Function_Free();
    Code_Function_Add("trace", F_Trace, -1);
    Code_Function_Add("test_report", F_TestReport, 0);
    ASSERT_TRUE(Load(kGames / "script_text_lines.kxr")) << Trace();
    ASSERT_TRUE(Script_Prepare()) << Code_Error_CompileText;
    CInstance* inst = Make(0, 0, AddObject());
    CCode code("var t;\nt = 5;\ntrace(t, scr_keep(3), scr_peek(), t);\ntrace('a', scr_word('b'), 'c');\n", false);
    ASSERT_TRUE(code.Compile("program"));
    ASSERT_TRUE(Code_Execute(inst, inst, &code, nullptr));
    EXPECT_EQ(TraceOut(), "5 31 0 5\na inb c");
}

// Conditions whose code follows other lines' code (a loop's test after its body or its
// initialisation) name their own line.
TEST_F(TextGame, RuntimeReportNamesTheLineOfALoopCondition) {
    Code_Function_Add("test_report", F_TestReport, 0);
    struct Case {
        const char* text;
        const char* at;
    } cases[] = {
        {"test_report()", "(line 0) - test_report()"},
        {"a = 1;\nif a {\n  b = 2;\n  test_report();\n}", "(line 3) -   test_report();"},
        {"i = 0;\ndo {\n  i += 1\n} until test_report() == 0", "(line 3) - } until test_report() == 0"},
        {"i = 0;\nwhile i < 1 {\n  i += 1\n} while test_report() {\n}", "(line 3) - } while test_report() {"},
        {"for (i = 0;\n  test_report() > 0;\n  i += 1) {}", "(line 1) -   test_report() > 0;"},
    };
    CInstance* inst = Make(0, 0, AddObject());
    for (const Case& c : cases) {
        size_t before = Output().size();
        CCode code(c.text, false);
        ASSERT_TRUE(code.Compile("program")) << c.text;
        ASSERT_TRUE(Code_Execute(inst, inst, &code, nullptr)) << c.text;
        std::string out = Output().substr(before);
        EXPECT_NE(out.find(std::string(" at program ") + c.at + "\n"), std::string::npos) << c.text << "\n" << out;
    }
}

// The report lists the running code's locals as a hash list of them would, made in the order
// the code wrote them (here the reverse of the order the code names them in).
TEST_F(Programs, ReportListsTheLocalsInTheOrderTheyWereMade) {
    Code_Function_Add("test_report", F_TestReport, 0);
    constexpr int kLocals = 70; // more than the list's 64 buckets: some share one
    std::string names, named, made;
    for (int i = 0; i < kLocals; ++i) {
        std::string name = "l" + std::to_string(i);
        names += (i ? ", " : "") + name;
        named += name + " = 0; ";
        made = name + " = " + (i % 2 ? std::to_string(i) : "'s" + std::to_string(i) + "'") + "; " + made;
    }
    std::string text = "var " + names + ";\nif x < 0 { " + named + "}\n" + made + "\ntest_report()";
    ASSERT_EQ(Run(text.c_str()), "");
    std::string out = Output();

    CVariableList expected;
    for (int i = kLocals - 1; i >= 0; --i) {
        ScriptValue v{};
        if (i % 2) v.real = i;
        else v.kind = VALUE_STRING, v.str = VM_DuplicateString(("s" + std::to_string(i)).c_str());
        expected.Set(Code_Variable_Find(("l" + std::to_string(i)).c_str()), -1, &v);
        Code_FreeValue(&v);
    }
    size_t mark = Output().size();
    expected.Dump(OutputConsole);
    std::string dump = Output().substr(mark);
    EXPECT_NE(out.find("Local Variables : \n" + dump), std::string::npos) << out;
}
