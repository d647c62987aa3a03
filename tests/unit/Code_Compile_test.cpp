// Games carried as script text: the runner compiles every event, script and creation code
// when it prepares the game, and a text that does not compile stops the preparation with
// its message.
#include "Compiler_Test.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Registry.h"
#include "Files/Script/Script_Class.h"
#include "Files/Script/Script_Main.h"
#include "Files/Function/Function_String.h"

namespace {
const std::filesystem::path kGames = WARPLINE_TEST_GAMES;

struct TextGame : CompilerTest {
    void SetUp() override {
        CompilerTest::SetUp();
        Code_Function_Add("trace", nullptr, -1);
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
    Code_Function_Free();
    Code_Function_Add("trace", F_Trace, -1);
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
