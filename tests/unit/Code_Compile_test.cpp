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

namespace {
std::string g_out;

// trace(...): the texts of its arguments, separated by blanks, as one line.
void F_Trace(ScriptValue*, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!g_out.empty()) g_out += '\n';
    for (int32_t i = 0; i < count; ++i) g_out += (i ? " " : "") + CompilerTest::ValueText(&args[i]);
}

struct Programs : CompilerTest {
    CInstance* self = nullptr;
    void SetUp() override {
        CompilerTest::SetUp();
        Code_Function_Add("trace", F_Trace, -1);
        g_out.clear();
        self = Make(10, 20, AddObject());
    }
    // Compiles text and runs it for self; what it traced, or the compile error.
    std::string Run(const char* text) {
        g_out.clear();
        CCode code(text, false);
        if (!code.Compile("program")) return "error " + LastError();
        EXPECT_TRUE(Code_Execute(self, self, &code, nullptr)) << text;
        return g_out;
    }
    std::string Evaluate(const char* text) {
        CCode code(text, true);
        if (!code.Compile("expression")) return "error " + LastError();
        OwnedValue result;
        EXPECT_TRUE(Code_Execute(self, self, &code, &result.v)) << text;
        return ValueText(&result.v);
    }
};
} // namespace

TEST_F(Programs, TextRunsThroughTheInterpreter) {
    struct Case {
        const char* text;
        const char* printed;
    } cases[] = {
        {"trace(1 + 2 * 3, 'a' + 'b', 7 div 2, 7 mod 3, -5, 10 / 4, 'ab' + string_of(2))", "7 ab 3 1 -5 2.50 ab2"},
        {"trace(1 < 2, 2 <= 1, 'a' == 'a', 1 <> 1, 3 > 2 and 0, not 0, 5 & 3, 5 | 3, 5 ^ 3, 1 << 4, -16 >> 2, ~0)",
         "1 0 1 0 0 1 1 7 6 16 -4 -1"},
        {"var i, s; s = 0; for (i = 0; i < 5; i += 1) s += i; trace(s)", "10"},
        {"var n; n = 3; while n > 0 { trace(n); n -= 1 }", "3\n2\n1"},
        {"var n; n = 0; do { n += 1; if n == 2 continue; trace(n) } until n >= 3", "1\n3"},
        {"var n; n = 0; repeat (5) { n += 1; if n == 2 continue; if n == 4 break; trace(n) } trace('end', n)",
         "1\n3\nend 4"},
        {"repeat (3) { continue; } trace('done')", "done"},
        {"do { continue; } until (true) trace('once')", "once"},
        {"var k; k = 2; switch k { case 1: trace('one') case 2: case 3: trace('two or three'); break; "
         "default: trace('other') } trace('after')",
         "two or three\nafter"},
        {"switch 5 { default: trace('d') case 5: trace('five') }", "d\nfive"},
        {"switch 2 { case 1: a = 1 case 2: } trace('nothing')", "nothing"},
        {"switch 'b' { case 'a': trace(1) break case 'b': trace(2) }", "2"},
        // continue out of a switch inside loops, and exit out of held values
        {"var i, s; s = 0; for (i = 0; i < 4; i += 1) { switch i { case 1: continue; default: s += i } } trace(s)", "5"},
        {"var n; n = 0; repeat (4) { n += 1; switch n { case 2: continue } trace(n) }", "1\n3\n4"},
        {"repeat 3 { switch 1 { case 1: trace('r'); exit } } trace('not reached')", "r"},
        {"var a; a[2] = 5; a[1, 3] = 7; a[1, 3] += 1; trace(a[2], a[1, 3])", "5 8"},
        {"global.g = 4; globalvar h; h = 2; trace(global.g * h, global.h)", "8 2"},
        {"foo = 3; self.foo += 1; trace(foo, x, y)", "4 10 20"},
        {"trace(1); exit; trace(2)", "1"},
        {"with (self) { trace('in', x); break } trace('out')", "in 10\nout"},
        {"with (self) { trace('with'); exit } trace('not reached')", "with"},
        {"break; continue; trace('ignored jumps')", "ignored jumps"},
        {"var s; s = ''; repeat 3 s += 'x'; trace(s, string_of(s == 'xxx'))", "xxx 1"},
    };
    Code_Function_Add("string_of", F_String, 1);
    for (const Case& c : cases) EXPECT_EQ(Run(c.text), c.printed) << c.text;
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
    g_out.clear();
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
    EXPECT_EQ(g_out, "create 6\nstep 8\nroom 1\ninstance 10 20");
}
