// The interpreter's fused runs: the same values, stores and errors as the single instructions
// they stand for, whatever the locals hold when a run starts.
#include "Compiler_Test.h"
#include "Test_Helpers.h"
#include "Files/Language/Code_VM.h"
#include "Files/Language/Code_VMBuffer.h"
#include "Files/Function/Function_Math.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Option/Option_Main.h"
#include "Files/Run/Run_PendingLists.h"
#include "Files/Variable/Variable_Main.h"

#include <cmath>
#include <string>

TEST_F(Programs, FusedRunsGiveWhatTheSingleInstructionsGive) {
    const TextProgram cases[] = {
        // local op constant, constant op local, op then store, += constant, compare and branch
        {"var s, i; s = 0; for (i = 0; i < 10; i += 1) s += (i mod 7) * 0.5; trace(s)", "12"},
        {"var w, n; n = 0; for (w = 0; w < 2.5; w += 0.5) n += 1; trace(n, 10 - w, w / 0.5, w mod 2)", "5 7.50 5 0.50"},
        // a local that is no real when a run starts: the run's first instruction goes alone
        {"var w, n; w = 'a'; w = w + 'b'; trace(w); w = 3; n = w * 2 + 1; trace(w, n)", "ab\n3 7"},
        {"var a, b; a[0] = 2; b = a; b = 4; b -= 1; trace(b, a[0])", "3 2"},
        // a divisor at zero in a run: the single division's result
        {"var w; w = 4; trace(w / 0.5, w mod 3, w * 0)", "8 1 0"},
        // elements: growth past the end, a non-real element, a copy that writes its own array
        {"var a, i, s; for (i = 0; i < 5; i += 1) a[i] = 2 * i; s = 0; for (i = 4; i >= 0; i -= 1) s += a[i]; "
         "trace(s, a[4])",
         "20 8"},
        {"var a, i, t; a[0] = 'x'; a[1] = 2; t = ''; for (i = 0; i < 2; i += 1) t += string_of(a[i]); trace(t)", "x2"},
        {"var a, b, i; a[0] = 1; a[1] = 1; b = a; for (i = 0; i < 2; i += 1) b[i] = i + 5; trace(a[0], a[1], b[0], b[1])",
         "1 1 5 6"},
        {"var a, i; i = 1.7; a[i] = 3; a[0] = 'k'; trace(a[i], a[0])", "3 k"},
        // l op= a[i]: each operation, rows past the first, indexes that truncate or go below 0
        // (-0.5 is element 0), an array shared before the loop
        {"var a, i, s, d; a[0] = 8; a[1] = 2; a[40000] = 4; s = 1; d = 64; "
         "for (i = 0; i < 2; i += 1) { s *= a[i]; d /= a[i]; } i = 40000.9; s -= a[i]; i = -0.5; d += a[i]; trace(s, d)",
         "12 12"},
        {"var a, b, i, s; a[0] = 1; a[1] = 2; b = a; s = 0; for (i = 0; i < 2; i += 1) s += b[i]; b[0] = 5; "
         "trace(s, a[0], b[0])",
         "3 1 5"},
        // local op= an expression: k op x, a divisor read from a local, no second constant
        {"var s, i; s = 100; for (i = 1; i < 4; i += 1) { s -= 2 * i; s /= 8 / i; s += i mod 2 } trace(s)", "-0.38"},
        {"var s, i; s = 3; i = 2; s *= i - 0.5; s -= s * 0.5; trace(s)", "2.25"},
        {"var a, s, i; a[0] = 'p'; a[1] = 'q'; s = ''; for (i = 0; i < 2; i += 1) s += a[i]; trace(s)", "pq"},
        {"var a, s, i; a[0] = 4; a[1] = 'q'; s = 0; s -= a[0] * 0.5; trace(s)", "-2"},
        // compare and branch on two locals, the right one no real for a while
        {"var i, n, c; n = 'x'; c = 0; if (n == 'x') n = 3; for (i = 0; i < n; i += 1) c += 1; trace(c)", "3"},
    };
    for (const TextProgram& c : cases) EXPECT_EQ(Run(c.text), c.printed) << c.text;
}

// l += 'text' writes after l's own text: l's copies keep theirs, a text that outgrows its block
// moves whole, an empty piece changes nothing, and a branch may lead to the run's start.
TEST_F(Programs, AppendingATextToALocalGivesWhatTheJoinGives) {
    std::string long300;
    for (int i = 0; i < 100; ++i) long300 += "abc";
    const std::string grown = "var t, i; t = ''; for (i = 0; i < 100; i += 1) t += 'abc'; trace(t)";
    const TextProgram cases[] = {
        {grown.c_str(), long300.c_str()},
        {"var t, u; t = 'a'; u = t; t += 'b'; u += 'c'; trace(u, t)", "ac ab"},
        {"var t; t = string_of(12); t += '!'; t += ''; trace(t)", "12!"},
        {"var t, i; for (i = 0; i < 3; i += 1) { if (i == 0) t = 'k'; t += 'z' } trace(t)", "kzzz"},
    };
    for (const TextProgram& c : cases) EXPECT_EQ(Run(c.text), c.printed) << c.text;
}

// A store past the end in a run grows the array as the single store does: the length is the
// index written plus one, whatever room the array keeps beyond it, and a copy-on-write copy
// made after the growth has that length too.
TEST_F(Programs, AFusedStorePastTheEndGivesTheLengthTheSingleStoreGives) {
    Code_Function_Add("array_length_1d", F_ArrayLength1D, 1);
    Code_Function_Add("array_length_2d", F_ArrayLength2D, 2);
    Code_Function_Add("array_height_2d", F_ArrayHeight2D, 1);
    const TextProgram cases[] = {
        {"var a, b, i; for (i = 0; i < 41; i += 1) a[i] = i; b = a; b[i] = 1; "
         "trace(array_length_1d(a), array_length_1d(b), a[40], b[41])",
         "41 42 40 1"},
        // jumps: into later rows, and far along a row
        {"var a, i, j; for (i = 0; i < 3; i += 1) { j = i * 50000; a[j] = i + 1 } j = 31999; a[j] = 7; "
         "trace(array_height_2d(a), array_length_2d(a, 0), array_length_2d(a, 1), array_length_2d(a, 2), "
         "array_length_2d(a, 3), a[31998], a[100000])",
         "4 32000 18001 0 4001 0 3"},
        // an in-order fill across a row's end into the next row
        {"var a, i; for (i = 31998; i < 32002; i += 1) a[i] = i; "
         "trace(array_height_2d(a), array_length_2d(a, 0), array_length_2d(a, 1), a[31999], a[32001])",
         "2 32000 2 31999 32001"},
        // between iterations: an owner's fill seen by a value sharing it, a sharer's write that
        // copies, a row that moves while a loop reads it
        {"var a, b, i; for (i = 0; i < 6; i += 1) { a[i] = i; if (i == 2) b = a } "
         "trace(array_length_1d(a), array_length_1d(b), b[5])",
         "6 6 5"},
        {"var a, b, i; for (i = 0; i < 6; i += 1) { a[i] = i; if (i == 2) { b = a; b[i + 1] = 9 } } "
         "trace(a[3], b[3], array_length_1d(a), array_length_1d(b))",
         "3 9 6 4"},
        {"var a, i, s; a[0] = 0; s = 0; for (i = 0; i < 8000; i += 1) { s += a[i]; a[i + 1] = i + 1 } "
         "trace(s, array_length_1d(a))",
         "31996000 8001"},
        // string elements overwritten by reals in a fill
        {"var a, i; for (i = 0; i < 3; i += 1) a[i] = 'x'; for (i = 0; i < 3; i += 1) a[i] = i; "
         "trace(a[0], a[2])",
         "0 2"},
    };
    for (const TextProgram& c : cases) EXPECT_EQ(Run(c.text), c.printed) << c.text;
}

// An error in a run stops the program at the same line and with the same message as the single
// instructions did.
TEST_F(Programs, AnErrorInsideAFusedRunNamesItsLine) {
    struct Case {
        const char* text;
        const char* message;
        const char* at;
    } cases[] = {
        {"var a;\na = 'x';\na -= 1", "DoSub :: Execution Engine - Cannot operate on string type", " at program (line 2) - a -= 1\n"},
        {"var a, i;\na[0] = 1; i = 3;\nx = a[i]", "Variable Index [0,3] out of range", " at program (line 2) - x = a[i]\n"},
        {"var a, i;\na = 1;\nfor (i = 0; a < 'z'; i += 1) {}", "", " at program (line 2) - for (i = 0; a < 'z'; i += 1) {}\n"},
        // the loop's back edge reaches its test with a local that is no longer a real
        {"var i;\ni = 0;\nwhile i < 3 {\n  i = 'a'\n}", "", " at program (line 2) - while i < 3 {\n"},
        // self's variables: one unset (uninitialised variables are errors here), a read-only built-in
        {"x = 1;\nif (nothing < 3) trace('lt')", "Variable Get -6.nothing", " at program (line 1) - if (nothing < 3)"},
        {"x = 1;\ny = 1 - nothing", "Variable Get -6.nothing", " at program (line 1) - y = 1 - nothing\n"},
        {"x = 1;\nid += 1", "Variable set failed id - read only variable?", " at program (line 1) - id += 1\n"},
        // local op= an expression: x no real, the local no real, the last divisor zero
        {"var s, i;\ns = 0; i = 'a';\ns += (i mod 7) * 0.5", "DoMod", " at program (line 2) - s += (i mod 7) * 0.5\n"},
        {"var s, i;\ns = 'a'; i = 3;\ns += (i mod 2) * 0.5", "DoAdd", " at program (line 2) - s += (i mod 2) * 0.5\n"},
        {"var s, i;\ns = 1; i = 2;\ns /= i mod 2", "DoDiv :: Divide by zero", " at program (line 2) - s /= i mod 2\n"},
        {"var a, s, i;\na[0] = 1; s = 0; i = 3;\ns += a[i]", "Variable Index [0,3] out of range", " at program (line 2) - s += a[i]\n"},
        {"var i, n;\nn = 2;\nfor (i = 0; i < n; i += 1) n = 'z'", "", " at program (line 2) - for (i = 0; i < n; i += 1) n = 'z'\n"},
        {"x = 1;\nid += x", "Variable set failed id - read only variable?", " at program (line 1) - id += x\n"},
        // x or y op= a user variable: one holding a string, one unset, a divisor at zero
        {"b = 'p';\nx += b", "DoAdd", " at program (line 1) - x += b\n"},
        {"x = 1;\ny -= nothing", "Variable Get -6.nothing", " at program (line 1) - y -= nothing\n"},
        {"b = 0;\nx /= b", "DoDiv :: Divide by zero", " at program (line 1) - x /= b\n"},
        // self a = x op k, k op x or -b: a string operand, a read-only target
        {"s = 'p';\nt = s * 2", "DoMul :: Execution Error", " at program (line 1) - t = s * 2\n"},
        {"s = 'p';\nx = 1536 - s", "DoSub :: Execution Engine - Cannot operate on string type", " at program (line 1) - x = 1536 - s\n"},
        {"s = 'p';\nt = -s", "DoNeg :: Execution Engine - Cannot operate on string type", " at program (line 1) - t = -s\n"},
        {"x = 1;\nid = 1536 - x", "Variable set failed id - read only variable?", " at program (line 1) - id = 1536 - x\n"},
        {"x = 1;\nid = -x", "Variable set failed id - read only variable?", " at program (line 1) - id = -x\n"},
    };
    Options.uninitialisedVariablesAreErrors = true;
    for (const Case& c : cases) {
        CCode code(c.text, false);
        ASSERT_TRUE(code.Compile("program")) << c.text;
        EXPECT_EXIT(
            {
                EndAtExit();
                Code_Execute(self, self, &code, nullptr);
            },
            ::testing::ExitedWithCode(255), "")
            << c.text;
        std::string out = Output();
        EXPECT_NE(out.find(c.message), std::string::npos) << c.text << "\n" << out;
        EXPECT_NE(out.find(c.at), std::string::npos) << c.text << "\n" << out;
    }
    Options.uninitialisedVariablesAreErrors = false;
    EXPECT_EQ(Run("if (nothing < 3) trace('lt', 1 - nothing)"), "lt 1");
}

// A local read before the code writes it is the same error in a fused run, a plain read and an
// element read, when unset variables are errors.
TEST_F(Programs, ALocalReadBeforeItIsWrittenIsAnError) {
    const char* texts[] = {"var a;\nx = a + 1", "var a;\nx = a", "var a, i;\ni = 0;\nx = a[i]"};
    Options.uninitialisedVariablesAreErrors = true;
    for (const char* text : texts) {
        CCode code(text, false);
        ASSERT_TRUE(code.Compile("program")) << text;
        size_t before = Output().size();
        EXPECT_EXIT(
            {
                EndAtExit();
                Code_Execute(self, self, &code, nullptr);
            },
            ::testing::ExitedWithCode(255), "")
            << text;
        std::string out = Output().substr(before);
        EXPECT_NE(out.find("Push :: Execution Error - Variable Get -7.a("), std::string::npos) << text << "\n" << out;
        EXPECT_NE(out.find(std::string(" at program (line ") + (text[5] == ',' ? "2" : "1") + ") - x = a"),
                  std::string::npos)
            << text << "\n" << out;
    }
    Options.uninitialisedVariablesAreErrors = false;
}

// A branch into what would be the middle of a run finds the single instructions there.
TEST_F(Programs, ABranchIntoARunFindsItsSingleInstructions) {
    constexpr int32_t kLocal = 100000;
    VMWriteBuffer b;
    b.EmitPushDouble(7);
    b.EmitPopVariable(VMT_DOUBLE, kLocal, -7, false);             // x = 7
    b.EmitPushDouble(100);
    b.EmitOp2(VMOP_CONV, VMT_DOUBLE, VMT_VAR);                     // [100]
    int32_t jump = b.EmitBranchForward(VMOP_B);
    b.EmitPushVariable(kLocal, -7, false);                         // [x] (skipped)
    b.PatchBranch(jump, b.Offset());
    b.EmitPushE(1);
    b.EmitOp2(VMOP_ADD, VMT_INT, VMT_VAR);
    b.EmitPopVariable(VMT_VAR, kLocal, -7, false);                 // x = top + 1
    b.EmitPushVariable(kLocal, -7, false);
    b.EmitOp(VMOP_RET, VMT_VAR);
    b.Finish();
    ScriptValue result{};
    VM_Execute("branch", self, self, &b, &result, nullptr, "", false);
    EXPECT_EQ(Value_Kind(&result), VALUE_REAL);
    EXPECT_EQ(result.real, 101);
    Code_FreeValue(&result);
}

// A branch to the code's end, to just past it or far past it, or before its start ends the
// code, whether it is a b, a compare-and-branch run or a b that leads to one.
TEST_F(Programs, BranchesToTheEndOrPastItEndTheCode) {
    constexpr int32_t kLocal = 100000;
    auto leave = [](VMWriteBuffer& b, double value) { // what running on would give
        b.EmitPushDouble(value);
        b.EmitOp2(VMOP_CONV, VMT_DOUBLE, VMT_VAR);
        b.EmitOp(VMOP_RET, VMT_VAR);
    };
    auto compare = [&](VMWriteBuffer& b) { // x > 0, branching when it holds
        b.EmitPushVariable(kLocal, -7, false);
        b.EmitPushE(0);
        b.EmitOp2(VMOP_SGT, VMT_INT, VMT_VAR);
        return b.EmitBranchForward(VMOP_BT);
    };
    for (int32_t form = 0; form < 3; ++form) {
        for (int32_t past : {0, 4, 8, 12, 400, -4000}) {
            VMWriteBuffer b;
            b.EmitPushDouble(1);
            b.EmitPopVariable(VMT_DOUBLE, kLocal, -7, false); // x = 1
            b.EmitPushDouble(5);
            b.EmitOp2(VMOP_CONV, VMT_DOUBLE, VMT_VAR);         // [5]
            int32_t branch;
            if (form == 0) {
                branch = b.EmitBranchForward(VMOP_B);
                leave(b, 9);
            } else if (form == 1) {
                branch = compare(b);
                leave(b, 9);
            } else {
                int32_t jump = b.EmitBranchForward(VMOP_B);
                leave(b, 9);
                b.PatchBranch(jump, b.Offset());
                branch = compare(b);
                leave(b, 8);
            }
            b.PatchBranch(branch, b.Offset() + past);
            b.Finish();
            ScriptValue result{};
            VM_Execute("end", self, self, &b, &result, nullptr, "", true);
            EXPECT_EQ(Value_Kind(&result), VALUE_REAL) << form << " " << past;
            EXPECT_EQ(result.real, 5) << form << " " << past;
            Code_FreeValue(&result);
        }
    }
}

// mod of whole numbers gives fmod's result, the sign of a zero, infinities and NaN included,
// from the single instruction and from a fused run.
TEST_F(Programs, ModGivesWhatFmodGives) {
    constexpr int32_t kLocal = 100000;
    const double nan = std::nan(""), inf = INFINITY;
    const double lefts[] = {7,   -7,  7.5, 0.0, -0.0, 6,           -6,         2147483647, -2147483648.0,
                            2147483648.0,  -2147483649.0, 9007199254740991.0, -9007199254740992.0, 1e16 + 2,
                            1e300, inf, -inf, nan, 5.000000001};
    const double rights[] = {3, -3, 1, -1, 0.5, 2147483647, -2147483648.0, 4294967296.0, 1e300, inf, nan, 1e-5};
    for (double a : lefts) {
        for (double k : rights) {
            for (bool fused : {false, true}) {
                VMWriteBuffer b;
                b.EmitPushDouble(a);
                if (fused) {
                    b.EmitPopVariable(VMT_DOUBLE, kLocal, -7, false);
                    b.EmitPushVariable(kLocal, -7, false);
                }
                b.EmitPushDouble(k);
                b.EmitOp2(VMOP_MOD, VMT_DOUBLE, fused ? VMT_VAR : VMT_DOUBLE);
                b.EmitOp(VMOP_RET, fused ? VMT_VAR : VMT_DOUBLE);
                b.Finish();
                ScriptValue result{};
                VM_Execute("mod", self, self, &b, &result, nullptr, "", false);
                double want = std::fmod(a, k);
                bool same = std::isnan(want) ? std::isnan(result.real)
                                             : result.real == want && std::signbit(result.real) == std::signbit(want);
                EXPECT_TRUE(same) << a << " mod " << k << (fused ? " (fused): " : ": ") << result.real << " for " << want;
                Code_FreeValue(&result);
            }
        }
    }
}

// Self's variables by name, read and stored in the loop and in fused runs: the values, setters
// and errors of the general reads and stores.
TEST_F(Programs, SelfVariablesKeepWhatTheGeneralFormsDo) {
    const TextProgram cases[] = {
        // built-ins (x starts at 10) and user variables, alone and in runs
        {"vx = 2; x += vx; if (x < 20) trace('lt'); trace(x, 1536 - x, x * 2, vx - 1)", "lt\n12 1524 24 1"},
        // single precision: x reads back narrowed, a user variable keeps the double
        {"x = 0.1; v = 0.1; trace(x * 1000000000 - 100000000, v * 1000000000 - 100000000)", "1.49 0"},
        // a user variable that holds no real goes the general way
        {"s = 'a'; s += 'b'; if (s == 'ab') trace(s); s = 4; s -= 1; trace(s)", "ab\n3"},
        // a name made global: the global, self untouched
        {"globalvar g; g = 1; g += 2; if (g > 2) trace(global.g, self.g)", "3 7"},
        // one self variable op= another: user variables, built-ins, one holding no real
        {"a = 3; b = 2; a += b; a *= b; b -= a; a /= b; a -= a; trace(a, b)", "0 -8"},
        {"x = 10; y = 20; b = 4; x -= b; y *= b; b += x; trace(x, y, b)", "6 80 10"},
        // x or y op= a name made global reads the global, not self's own g; op= a built-in
        {"x = 10; y = 20; globalvar g; g = 2; x += g; y /= g; trace(x, y)", "12 10"},
        {"x = 10; y = 20; y += x; x -= y; trace(x, y)", "-20 30"},
        {"a = 'p'; b = 'q'; a += b; trace(a)", "pq"},
        // a self variable set from x op k or k op x (x a self variable, built-in or user, or a
        // local), and from another's negation
        {"x = 10; y = 20; x = 1536 - x; y = 1136 - y; a = 2; b = 10 - a; c = a * 3; c = 7 mod a; x += 2; b /= 4; trace(x, y, b, c)",
         "1528 1116 2 1"},
        {"var i; i = 4; a = i * 2; b = 0.5 - i; trace(a, b)", "8 -3.50"},
        // loops on self's x and y: the back edge reaches the compare
        {"x = 10; y = 0; while (x < 13.5) { x += 1; y -= 1 } do y += 2 until (y >= 0); trace(x, y)", "14 0"},
        {"x = 10; a = 3; b = -a; a = -a; x = -x; trace(a, b, x)", "-3 -3 -10"},
        // the stored variable not yet made, or holding a string: the general store makes or
        // replaces it
        {"x = 10; s = 'k'; s = 2 + x; t = x - 1; u = -x; trace(s, t, u)", "12 9 -10"},
    };
    ScriptValue seven{};
    seven.real = 7;
    Variable_SetValue(self, Code_Variable_Id("g"), -1, &seven); // self's own g, hidden by the declaration
    for (const TextProgram& c : cases) EXPECT_EQ(Run(c.text), c.printed) << c.text;
}

TEST_F(Programs, SelfBuiltInSettersStillRun) {
    PendingDepthChangeList.Clear();
    self->boxDirty = 0;
    EXPECT_EQ(Run("x += 1; depth = 5; depth += 1; trace(x, depth)"), "11 6");
    EXPECT_TRUE(self->boxDirty); // the box (and the collision grid) hear of the move
    self->boxDirty = 0;
    EXPECT_EQ(Run("y -= 0.5; if (y < 20) trace(x, y, y * 2)"), "11 19.50 39");
    EXPECT_TRUE(self->boxDirty);
    EXPECT_EQ(PendingDepthChangeList.count, 1);
    PendingDepthChangeList.Clear();
}

TEST_F(Programs, WithAndOtherReachTheirOwnInstances) {
    CInstance* b = Make(100, 200, self->object_index);
    ScriptValue id{};
    id.real = b->id;
    Variable_SetValue(self, Code_Variable_Id("b"), -1, &id);
    EXPECT_EQ(Run("vx = 1; with (b) { vx = 5; x += vx; if (x > 100) trace('b', x) } trace(x, vx, b.x, b.vx)"),
              "b 105\n10 1 105 5");
}
