// The bytecode interpreter: typed operations with their pairs and messages, conversions,
// variables by target, `with`, calls, results, errors and the stack's growth and limit.
#include "World_Test.h"

#include "Files/Code/Code_Error.h"
#include "Files/Language/Code_Execute.h"
#include "Files/Code/Code_Function.h"
#include "Files/Language/Code_VM.h"
#include "Files/Language/Code_VMBuffer.h"
#include "Files/Language/Code_VMLocals.h"
#include "Files/Function/Function_Math.h"
#include "Files/Script/Script_Main.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Variable/Variable_List.h"

#include <cstring>
#include <string>
#include <vector>

namespace {
// A typed operand to push: its type and its value.
struct Item {
    // One of the VMT_ codes, and Push switches on it. Any code not listed there, VMT_VAR in
    // practice, takes the default path, which builds a variable from a double or a text.
    uint8_t type;
    // Holds the value for every numeric kind, and bools as 1.0 or 0.0. Push narrows it to float,
    // int32 or int64 by the item's type, so I(2.9) would push 2.
    double number = 0;
    // Non-null only for texts. For a VMT_VAR item it chooses a text variable over a numeric one.
    const char* text = nullptr;
};
// Shorthands used by the tables: one letter per operand type, so a row such as {VMOP_ADD, I(2),
// L(3), ...} reads as "int 2 plus long 3".
Item D(double x) { return {VMT_DOUBLE, x}; }
Item F(double x) { return {VMT_FLOAT, x}; }
Item I(double x) { return {VMT_INT, x}; }
Item L(double x) { return {VMT_LONG, x}; }
Item B(bool x) { return {VMT_BOOL, x ? 1.0 : 0.0}; }
Item S(const char* t) { return {VMT_STRING, 0, t}; }
// V and VS both make VMT_VAR items and differ only by whether text is set. There is no direct push
// for a variable, so Push builds one by conversion.
Item V(double x) { return {VMT_VAR, x}; }
Item VS(const char* t) { return {VMT_VAR, 0, t}; }

// Emits code that leaves exactly one item of it.type on the stack. For a variable it pushes a
// double or a string and then converts it with VMOP_CONV, whose first type is the item on top and
// whose second is the type to convert to.
void Push(VMWriteBuffer& b, const Item& it) {
    switch (it.type) {
    case VMT_DOUBLE: b.EmitPushDouble(it.number); break;
    // F items keep their float type. The tables then show that floats are refused by ADD, XOR and
    // comparisons.
    case VMT_FLOAT: b.EmitPushFloat(float(it.number)); break;
    case VMT_INT: b.EmitPushInt(int32_t(it.number)); break;
    case VMT_LONG: b.EmitPushLong(int64_t(it.number)); break;
    case VMT_BOOL: b.EmitPushBool(it.number != 0); break;
    case VMT_STRING: b.EmitPushString(it.text); break;
    default:
        // A text variable: push the string, then convert string to var, so the VMOP_MUL and
        // VMOP_ADD rows can take a text in VMT_VAR form.
        if (it.text) {
            b.EmitPushString(it.text);
            b.EmitOp2(VMOP_CONV, VMT_STRING, VMT_VAR);
        } else {
            // A numeric variable: push the double, then convert double to var.
            b.EmitPushDouble(it.number);
            b.EmitOp2(VMOP_CONV, VMT_DOUBLE, VMT_VAR);
        }
    }
}

std::string Show(const ScriptValue& v) {
    if (Value_Kind(&v) == VALUE_STRING) return std::string("\"") + (v.str ? v.str : "") + "\"";
    char text[64];
    std::snprintf(text, sizeof text, "%.15g", v.real);
    return text;
}

// Counts F_TestSum calls so tests can prove a failed call never reached the built-in. SetUp resets
// it to 0.
int32_t g_builtinCalls = 0;
// A built-in that adds its arguments and counts its calls.
void F_TestSum(ScriptValue* result, CInstance*, CInstance*, int32_t n, ScriptValue* args) {
    ++g_builtinCalls;
    result->kind = VALUE_REAL;
    result->real = 0;
    for (int32_t i = 0; i < n; ++i) result->real += args[i].real;
}
// Registered with a null setter in VariableErrors, so any store to that variable fails while reads
// yield 7.
bool ReadOnlyGetter(CInstance*, int32_t, ScriptValue* out) {
    out->real = 7;
    return true;
}

struct VM : WorldTest {
    // Built-ins are set up before the variable table, and the error state is cleared. Argument
    // slots are freed, then reset to default values with a count of 0, so every test starts with
    // empty slots whatever the last one left.
    void SetUp() override {
        WorldTest::SetUp();
        Variable_BuiltIn_Init();
        Variable_Init();
        Code_Error_ResetState();
        g_builtinCalls = 0;
        Code_FreeArgumentSlots();
        // Overwrites each slot only after Code_FreeArgumentSlots has released it, so no text from
        // an earlier test is lost unfreed.
        for (ScriptValue& v : ScriptArgumentSlots) v = ScriptValue{};
        ScriptArgumentCount = 0;
    }
    void TearDown() override {
        Code_Error_ResetState();
        // ComparisonTable widens the epsilon to 0.5. Restoring it here keeps later tests on the
        // 1e-05 the tables assume.
        Math_Epsilon = 1e-05;
        Code_FreeArgumentSlots();
        Variable_BuiltIn_Free();
        WorldTest::TearDown();
    }

    // Runs b as expression code in quiet mode: the result's text, or "error: " and the message.
    std::string Run(VMWriteBuffer& b, CInstance* self = nullptr, CInstance* other = nullptr, bool expression = true) {
        // Finish must run before execution, and tests that call VM_Execute themselves call it too.
        b.Finish();
        // Quiet mode turns a runtime error into a recorded message instead of ending the process,
        // as RuntimeErrorsAreFatalOutsideQuietMode shows. Clearing CompilePending first means a
        // set flag afterwards can only come from this run.
        Code_Error_Quiet = true;
        Code_Error_CompilePending = false;
        ScriptValue result{};
        // The empty string is the source text and the null pointer is the line table, so error
        // texts here carry no line details. The expression flag defaults to true, and tests pass
        // false to run code as a program.
        VM_Execute("test", self, other, &b, &result, nullptr, "", expression);
        Code_Error_Quiet = false;
        // An error wins over whatever result was left. Callers compare against "error: " plus the
        // exact engine message.
        std::string out = Code_Error_CompilePending ? std::string("error: ") + VM_LastErrorText() : Show(result);
        // Releases a text result, so the run leaves no allocation behind.
        Code_FreeValue(&result);
        return out;
    }
};

// Left is pushed first and right second, so right is the top item when the op runs. resultType is
// the type named on the ret.
struct OpCase {
    uint8_t op;
    Item left, right;
    uint8_t resultType;
    std::string expected;
};

// Runs each row as its own program: push left, push right, the binary op, then a typed ret.
// SCOPED_TRACE(i) names the failing row by its index.
void RunTable(VM* t, const OpCase* cases, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const OpCase& c = cases[i];
        SCOPED_TRACE(i);
        VMWriteBuffer b;
        Push(b, c.left);
        Push(b, c.right);
        // The first type is the top item (right) and the second is the item below it (left).
        // Swapping them would make the engine read each operand with the other's layout.
        b.EmitOp2(c.op, c.right.type, c.left.type);
        b.EmitOp(VMOP_RET, c.resultType);
        EXPECT_EQ(t->Run(b), c.expected);
    }
}
} // namespace

TEST_F(VM, ArithmeticTable) {
    // Int arithmetic wraps: 2147483647 + 1 gives -2147483648, but a double left gives 2147483648.
    // Number times text repeats the text by the truncated count: 3 gives "ababab", 2.9 gives
    // "abab", 0 gives "". The REM rows yield a truncated quotient: 7.5 and 2 give 3, -7 and 2 give
    // -3. A divisor of 0.5 truncates to 0 there and fails as division by zero, and so does a
    // double divisor of 1e-11. The MOD remainder takes the dividend's sign.
    const OpCase cases[] = {
        {VMOP_ADD, I(2147483647), I(1), VMT_INT, "-2147483648"},
        {VMOP_ADD, D(2147483647), I(1), VMT_DOUBLE, "2147483648"},
        {VMOP_ADD, I(2), L(3), VMT_LONG, "5"},
        {VMOP_ADD, V(2), I(3), VMT_VAR, "5"},
        {VMOP_ADD, VS("ab"), VS("cd"), VMT_VAR, "\"abcd\""},
        {VMOP_ADD, S("ab"), S("cd"), VMT_STRING, "\"abcd\""},
        {VMOP_ADD, S("ab"), I(1), VMT_INT, "error: DoAdd :: Execution Error"},
        {VMOP_ADD, B(true), I(1), VMT_INT, "error: DoAdd :: Execution Error"},
        {VMOP_ADD, F(1), I(1), VMT_INT, "error: DoAdd :: Execution Error"},
        {VMOP_SUB, I(2), D(0.5), VMT_DOUBLE, "1.5"},
        {VMOP_SUB, S("a"), D(1), VMT_DOUBLE, "error: DoSub :: Execution Engine - Cannot operate on string type"},
        {VMOP_SUB, B(true), I(1), VMT_INT, "error: DoSub:: Execution Error"},
        {VMOP_MUL, D(3), S("ab"), VMT_STRING, "\"ababab\""},
        {VMOP_MUL, V(2.9), VS("ab"), VMT_VAR, "\"abab\""}, // truncated
        {VMOP_MUL, I(0), S("ab"), VMT_STRING, "\"\""},
        {VMOP_MUL, S("ab"), D(3), VMT_STRING, "error: DoMul :: Execution Error"},
        {VMOP_MUL, I(-65536), I(65536), VMT_INT, "0"},
        {VMOP_DIV, I(7), I(2), VMT_INT, "3"},
        {VMOP_DIV, I(7), D(2), VMT_DOUBLE, "3.5"},
        {VMOP_DIV, I(-2147483648.0), I(-1), VMT_INT, "-2147483648"}, // wraps, never traps
        {VMOP_DIV, D(1), D(1e-11), VMT_DOUBLE, "error: DoDiv :: Divide by zero"},
        {VMOP_DIV, I(1), I(0), VMT_INT, "error: DoDiv :: Divide by zero"},
        {VMOP_DIV, S("a"), I(1), VMT_INT, "error: DoDiv :: Execution Engine - Cannot operate on string type"},
        {VMOP_REM, D(7.5), D(2), VMT_DOUBLE, "3"},
        {VMOP_REM, D(7), D(0.5), VMT_DOUBLE, "error: DoRem :: Divide by zero"},
        {VMOP_REM, I(-2147483648.0), I(-1), VMT_INT, "-2147483648"},
        {VMOP_REM, L(-7), I(2), VMT_LONG, "-3"},
        {VMOP_MOD, D(-7), D(3), VMT_DOUBLE, "-1"},
        {VMOP_MOD, I(7), I(-3), VMT_INT, "1"},
        {VMOP_MOD, I(-2147483648.0), I(-1), VMT_INT, "0"},
        {VMOP_MOD, I(5), I(0), VMT_INT, "error: DoMod :: Divide by zero"},
        {VMOP_MOD, D(5), D(0), VMT_DOUBLE, "error: DoMod :: Divide by zero"},
        {VMOP_AND, I(6), I(3), VMT_INT, "2"},
        {VMOP_AND, D(6.7), D(3.2), VMT_DOUBLE, "2"}, // truncated to 64 bits
        {VMOP_OR, B(false), B(true), VMT_BOOL, "1"},
        {VMOP_XOR, B(true), B(true), VMT_BOOL, "0"},
        {VMOP_XOR, I(6), L(3), VMT_LONG, "5"},
        {VMOP_AND, B(true), I(1), VMT_INT, "error: DoAnd :: Execution Error"},
        {VMOP_OR, S("a"), I(1), VMT_INT, "error: DoOr :: Execution Engine - Cannot operate on string type"},
        {VMOP_XOR, F(1), I(1), VMT_INT, "error: DoXor :: Execution Error"},
        {VMOP_SHL, I(1), I(33), VMT_INT, "2"}, // 32 bits, count modulo 32
        {VMOP_SHL, I(1), D(33), VMT_DOUBLE, "2"},
        {VMOP_SHL, L(1), I(40), VMT_LONG, "1099511627776"},
        {VMOP_SHL, L(1), L(64), VMT_LONG, "0"},
        {VMOP_SHR, L(-8), L(70), VMT_LONG, "-1"},
        {VMOP_SHR, D(-8), I(1), VMT_DOUBLE, "-4"},
        {VMOP_SHR, S("a"), I(1), VMT_INT, "error: DoShr :: Execution Engine - Cannot operate on string type"},
        {VMOP_SHL, B(true), I(1), VMT_INT, "error: DoShl :: Execution Error"},
    };
    // std::size counts the rows, so adding a row needs no other change.
    RunTable(this, cases, std::size(cases));
}

// A join writes after its left text where that text's block has room, else into a new block
// (a short left text) or grows the left block (a long one); the texts come out whole each way.
TEST_F(VM, JoinsInPlaceInANewBlockOrGrown) {
    // Forty and seventy characters put the left text on the two paths the comment names. The
    // expectations only check that the joined text is whole and in order.
    const std::string shortText(40, 'r'), longText(70, 'l');
    // The rows also cover an empty left or right text, where the other text must come out
    // unchanged.
    const OpCase cases[] = {
        {VMOP_ADD, S("key"), VS("12345"), VMT_VAR, "\"key12345\""},
        {VMOP_ADD, VS("ab"), S(shortText.c_str()), VMT_VAR, "\"ab" + shortText + "\""},
        {VMOP_ADD, S("ab"), S(shortText.c_str()), VMT_STRING, "\"ab" + shortText + "\""},
        {VMOP_ADD, S(longText.c_str()), S(shortText.c_str()), VMT_STRING, "\"" + longText + shortText + "\""},
        {VMOP_ADD, VS(""), VS("cd"), VMT_VAR, "\"cd\""},
        {VMOP_ADD, S("ab"), S(""), VMT_STRING, "\"ab\""},
    };
    RunTable(this, cases, std::size(cases));
}

TEST_F(VM, ComparisonTable) {
    // With the default epsilon 1e-05: 1.999995 is within it of 2, so it counts as >= 2, while
    // 1.99998 is 2e-05 away and does not. An int difference of 2147483647 - (-1) wraps to a
    // negative value, so SGT gives 0. Texts compare as unsigned bytes, so 0xC3 sorts above "z". A
    // text against a number, or two floats, cannot be compared.
    const OpCase cases[] = {
        {VMOP_SEQ, D(0.1 + 0.2), D(0.3), VMT_BOOL, "1"}, // with the epsilon
        {VMOP_SLT, I(1), I(2), VMT_BOOL, "1"},
        {VMOP_SLE, I(2), L(2), VMT_BOOL, "1"},
        {VMOP_SGT, I(2147483647), I(-1), VMT_BOOL, "0"}, // a 32-bit difference wraps
        {VMOP_SGE, D(1.999995), I(2), VMT_BOOL, "1"},
        {VMOP_SGE, D(1.99998), I(2), VMT_BOOL, "0"},
        {VMOP_SNE, V(3), I(3), VMT_BOOL, "0"},
        {VMOP_SEQ, B(true), D(1.7), VMT_BOOL, "1"}, // the double difference truncated
        {VMOP_SLT, S("a"), S("b"), VMT_BOOL, "1"},
        {VMOP_SGT, VS("\xC3\xA9"), VS("z"), VMT_BOOL, "1"}, // unsigned bytes
        {VMOP_SEQ, S("same"), VS("same"), VMT_BOOL, "1"},
        {VMOP_SEQ, S("a"), D(1), VMT_BOOL, "error: DoSet :: Invalid comparison type"},
        {VMOP_SEQ, F(1), F(1), VMT_BOOL, "error: DoSet :: Invalid comparison type"},
    };
    RunTable(this, cases, std::size(cases));
    // Equal within the epsilon is neither equal nor unequal at its edge.
    Math_Epsilon = 0.5;
    // A difference of exactly 0.5 makes both SEQ and SNE false, and 1 against 1.4 lies within the
    // epsilon, so it is not "less".
    const OpCase wide[] = {
        {VMOP_SEQ, D(1), D(1.5), VMT_BOOL, "0"},
        {VMOP_SNE, D(1), D(1.5), VMT_BOOL, "0"},
        {VMOP_SLT, D(1), D(1.4), VMT_BOOL, "0"},
    };
    RunTable(this, wide, std::size(wide));
}

TEST_F(VM, ConversionNegationAndComplementTable) {
    // One operand and a unary op: VMOP_CONV with a target type, or VMOP_NOT or VMOP_NEG, which
    // take only the operand's own type. The table shows a double -1 converting to false but 0.6 to
    // true, an int -1 converting to true, and "true" but not "True" giving true. 1e20 to int gives
    // -2147483648, a long 4294967297 keeps its low 32 bits as 1, "12abc" reads as 12, and
    // "99999999999" to long stops at 2147483647. NOT complements the truncated value, so 5.7 gives
    // -6, and negating -2147483648 wraps back to itself.
    struct Case {
        Item value;
        uint8_t op, to;
        uint8_t resultType;
        std::string expected;
    } cases[] = {
        {D(-1), VMOP_CONV, VMT_BOOL, VMT_BOOL, "0"},
        {I(-1), VMOP_CONV, VMT_BOOL, VMT_BOOL, "1"},
        {D(0.6), VMOP_CONV, VMT_BOOL, VMT_BOOL, "1"},
        {S("true"), VMOP_CONV, VMT_BOOL, VMT_BOOL, "1"},
        {S("True"), VMOP_CONV, VMT_BOOL, VMT_BOOL, "0"},
        {D(-2.7), VMOP_CONV, VMT_INT, VMT_INT, "-2"},
        {D(1e20), VMOP_CONV, VMT_INT, VMT_INT, "-2147483648"},
        {L(4294967297.0), VMOP_CONV, VMT_INT, VMT_INT, "1"},
        {S("12abc"), VMOP_CONV, VMT_INT, VMT_INT, "12"},
        {S("99999999999"), VMOP_CONV, VMT_LONG, VMT_LONG, "2147483647"},
        {S("2.5"), VMOP_CONV, VMT_DOUBLE, VMT_DOUBLE, "2.5"},
        {I(42), VMOP_CONV, VMT_STRING, VMT_STRING, "\"42\""},
        {D(2.5), VMOP_CONV, VMT_STRING, VMT_STRING, "\"2.5\""},
        {L(-5), VMOP_CONV, VMT_STRING, VMT_STRING, "\"-5\""},
        {B(false), VMOP_CONV, VMT_STRING, VMT_STRING, "\"false\""},
        {VS("x"), VMOP_CONV, VMT_STRING, VMT_STRING, "\"x\""},
        {B(true), VMOP_CONV, VMT_VAR, VMT_VAR, "1"},
        {S("t"), VMOP_CONV, VMT_VAR, VMT_VAR, "\"t\""},
        {V(3.5), VMOP_CONV, VMT_INT, VMT_INT, "3"},
        {D(1), VMOP_CONV, VMT_DOUBLE, VMT_DOUBLE, "error: DoConv :: Execution Error"},
        {D(5.7), VMOP_NOT, 0, VMT_DOUBLE, "-6"},
        {V(5), VMOP_NOT, 0, VMT_VAR, "-6"},
        {I(0), VMOP_NOT, 0, VMT_INT, "-1"},
        {B(false), VMOP_NOT, 0, VMT_BOOL, "1"},
        {S("a"), VMOP_NOT, 0, VMT_STRING, "error: DoNot :: Execution Engine - Cannot operate on string type"},
        {V(2), VMOP_NEG, 0, VMT_VAR, "-2"},
        {I(-2147483648.0), VMOP_NEG, 0, VMT_INT, "-2147483648"},
        {VS("a"), VMOP_NEG, 0, VMT_VAR, "error: DoNeg :: Execution Engine - Cannot operate on string type"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        VMWriteBuffer b;
        Push(b, c.value);
        // CONV names both the operand's type and the target type, while NOT and NEG name only the
        // operand's type, so each needs its own emit call.
        if (c.op == VMOP_CONV) b.EmitOp2(VMOP_CONV, c.value.type, c.to);
        else b.EmitOp(c.op, c.value.type);
        b.EmitOp(VMOP_RET, c.resultType);
        EXPECT_EQ(Run(b), c.expected);
    }
}

TEST_F(VM, PushesDupAndPopz) {
    VMWriteBuffer b;
    // The stack now holds [-5], an int.
    b.EmitPushE(-5);              // .i from the operand
    b.EmitPushString("x");
    b.EmitDup(VMT_STRING);        // a copy of the text
    // Joins the two copies into "xx", and the POPZ then drops it. The string part must leave the
    // stack as it found it.
    b.EmitOp2(VMOP_ADD, VMT_STRING, VMT_STRING);
    b.EmitOp(VMOP_POPZ, VMT_STRING);
    b.EmitPushDouble(2.5);
    b.EmitDup(VMT_DOUBLE, 1);     // two items: [-5 2.5] -> [-5 2.5 -5 2.5]
    // Trace: the top double 2.5 plus the int -5 gives -2.5, leaving [-5 2.5 -2.5]. Next, 2.5 +
    // -2.5 gives 0, leaving [-5 0]. Last, -5 + 0 gives -5, which the ret returns.
    b.EmitOp2(VMOP_ADD, VMT_DOUBLE, VMT_INT);
    b.EmitOp2(VMOP_ADD, VMT_DOUBLE, VMT_DOUBLE);
    b.EmitOp2(VMOP_ADD, VMT_DOUBLE, VMT_INT);
    b.EmitOp(VMOP_RET, VMT_DOUBLE);
    EXPECT_EQ(Run(b), "-5");
    // Leaves nothing behind: the strings and values were released (leak check of the run).
    VMWriteBuffer v;
    Push(v, VS("abc"));
    // Duplicates the text variable and POPZ frees the copy. The original must still read "abc", so
    // the dup made its own copy rather than sharing the one freed.
    v.EmitDup(VMT_VAR);
    v.EmitOp(VMOP_POPZ, VMT_VAR);
    v.EmitOp(VMOP_RET, VMT_VAR);
    EXPECT_EQ(Run(v), "\"abc\"");
}

TEST_F(VM, BranchesLoopAndCountForThePump) {
    // s = 0; i = 10; repeat: s += i; i -= 1; while i > 0
    int32_t s = Code_Variable_Find("s"), i = Code_Variable_Find("i");
    VMWriteBuffer b;
    b.EmitPushE(0);
    // Arguments are the stack type of the value, the variable id, the target and whether an index
    // is on the stack.
    b.EmitPopVariable(VMT_INT, s, -7, false);
    b.EmitPushE(10);
    b.EmitPopVariable(VMT_INT, i, -7, false);
    // The loop's branch target is the offset of the next instruction.
    int32_t loop = b.Offset();
    b.EmitPushVariable(s, -7, false);
    b.EmitPushVariable(i, -7, false);
    b.EmitOp2(VMOP_ADD, VMT_VAR, VMT_VAR);
    b.EmitPopVariable(VMT_VAR, s, -7, false);
    b.EmitPushVariable(i, -7, false);
    b.EmitPushE(1);
    // The top item is the int 1 and the item below is i, so this computes i - 1.
    b.EmitOp2(VMOP_SUB, VMT_INT, VMT_VAR);
    b.EmitPopVariable(VMT_VAR, i, -7, false);
    b.EmitPushVariable(i, -7, false);
    b.EmitPushE(0);
    b.EmitOp2(VMOP_SGT, VMT_INT, VMT_VAR);
    // BT runs once per iteration, ten in all. It is taken nine times and falls through when i
    // reaches 0, and the counter still rises by ten, once per run.
    b.EmitBranch(VMOP_BT, loop);
    b.EmitPushVariable(s, -7, false);
    b.EmitOp(VMOP_RET, VMT_VAR);
    // Read before the run, so only this program's branches count.
    int32_t before = VM_BranchCounter;
    EXPECT_EQ(Run(b), "55");
    EXPECT_EQ(VM_BranchCounter - before, 10);
}

TEST_F(VM, VariablesByTarget) {
    int32_t obj = AddObject();
    CInstance* self = Make(0, 0, obj);
    CInstance* other = Make(0, 0, obj);
    int32_t hp = Code_Variable_Find("hp");
    // Targets -1 self, -2 other, -5 global, an instance id, and -4, which reads 0 and stores
    // nowhere. The store in round k writes k, so the -5 round (the third) leaves the global at 3.
    // Holder says whose hp must hold the written value afterwards.
    struct Case {
        int32_t target;
        CInstance* holder; // whose hp the store wrote (null: global or nobody)
    } cases[] = {{-1, self}, {-2, other}, {-5, nullptr}, {other->id, other}, {-4, nullptr}};
    double value = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        VMWriteBuffer b;
        b.EmitPushDouble(value);
        b.EmitPopVariable(VMT_DOUBLE, hp, c.target, false);
        b.EmitPushVariable(hp, c.target, false);
        b.EmitOp(VMOP_RET, VMT_VAR);
        // Each round expects the value just stored, printed as a whole number, except through -4,
        // which reads 0.
        EXPECT_EQ(Run(b, self, other), c.target == -4 ? "0" : std::to_string(int(value)));
        if (c.holder) {
            OwnedValue v;
            ASSERT_TRUE(Variable_GetValue(c.holder, hp, -1, &v.v));
            EXPECT_EQ(v.v.real, value);
        }
        value += 1;
    }
    OwnedValue g;
    ASSERT_TRUE(Variable_GetGlobal(hp, -1, &g.v));
    // Only the third round, with target -5, wrote the global, so it holds that round's value 3.
    EXPECT_EQ(g.v.real, 3);

    // A target on the stack (an object: every instance of it), an index on the stack.
    VMWriteBuffer b;
    // Stack order for an indexed store with the target on the stack: the value, then the target,
    // then the index on top.
    b.EmitPushString("s");
    b.EmitPushE(int16_t(obj));
    b.EmitPushE(3);
    // With the object as target, the store reaches every instance of obj: self and other both
    // belong to obj.
    b.EmitPopVariable(VMT_STRING, hp, VMWriteBuffer::kTargetOnStack, true);
    b.EmitPushE(int16_t(obj));
    b.EmitPushE(3);
    b.EmitPushVariable(hp, VMWriteBuffer::kTargetOnStack, true);
    b.EmitOp(VMOP_RET, VMT_VAR);
    EXPECT_EQ(Run(b, self, other), "\"s\"");
    OwnedValue element;
    // Other was reached through the object target, not named directly, yet its element 3 holds
    // "s".
    ASSERT_TRUE(Variable_GetValue(other, hp, 3, &element.v));
    EXPECT_STREQ(element.v.str, "s");

    // pop.i: the value lies on top of the target and the index.
    VMWriteBuffer p;
    // Target -1 (self), index 1, then the value 9 on top. This is the order a pop.i word expects,
    // unlike the value-first order EmitPopVariable used above.
    p.EmitPushE(-1);
    p.EmitPushE(1);
    p.EmitPushE(9);
    p.EmitWord(VM_Word(VMOP_POP, VMT_INT, VMT_INT));
    // The variable id follows the word as a separate operand.
    p.WriteInt(hp);
    p.EmitPushE(1);
    p.EmitPushVariable(hp, -1, true);
    p.EmitOp(VMOP_RET, VMT_VAR);
    EXPECT_EQ(Run(p, self, other), "9");
}

TEST_F(VM, LocalsAndGlobalVarDeclarations) {
    int32_t n = Code_Variable_Find("n");
    CInstance* self = Make(0, 0, AddObject());
    // Declaring n as a globalvar makes target -6 reach the global.
    Variable_DeclareGlobalVar(n);
    VMWriteBuffer b;
    b.EmitPushString("local");
    b.EmitPopVariable(VMT_STRING, n, -7, false);
    b.EmitPushE(4);
    b.EmitPopVariable(VMT_INT, n, -6, false); // declared globalvar: the global
    b.EmitPushVariable(n, -7, false);
    b.EmitPushVariable(n, -5, false);
    // The top item is the global read through -5 (the int 4). It is converted to the string "4"
    // before joining onto the local "local".
    b.EmitOp2(VMOP_CONV, VMT_VAR, VMT_STRING);
    b.EmitOp2(VMOP_ADD, VMT_STRING, VMT_VAR);
    b.EmitOp(VMOP_RET, VMT_VAR);
    EXPECT_EQ(Run(b, self, self), "\"local4\"");
    // Neither the -7 local store nor the -6 store may create an instance variable on self.
    EXPECT_TRUE(!self->variables || !self->variables->Find(n));
}

TEST_F(VM, VariableErrors) {
    // Registered with a getter and a null setter, so the first case's store is refused.
    Variable_RegisterBuiltIn("test_read_only", ReadOnlyGetter, nullptr);
    int32_t ro = Variable_FindBuiltIn("test_read_only");
    int32_t arr = Code_Variable_Find("arr");
    CInstance* self = Make(0, 0, AddObject());
    struct Case {
        void (*emit)(VMWriteBuffer&, int32_t ro, int32_t arr);
        const char* expected;
    } cases[] = {
        {[](VMWriteBuffer& b, int32_t ro, int32_t) {
             b.EmitPushE(1);
             // A store to the read-only built-in through self.
             b.EmitPopVariable(VMT_INT, ro, -1, false);
         },
         "error: Pop :: Execution Error - Variable set failed test_read_only - read only variable?"},
        {[](VMWriteBuffer& b, int32_t, int32_t arr) {
             b.EmitPushE(1);
             b.EmitPushE(2);
             b.EmitPopVariable(VMT_INT, arr, -1, true);
             b.EmitPushE(5);
             b.EmitPushVariable(arr, -1, true);
         },
         "error: Push :: Execution Error - Variable Index [0,5] out of range [1,3] - -1.arr(ID,5)"},
        {[](VMWriteBuffer& b, int32_t, int32_t arr) {
             b.EmitPushE(1);
             // An index of -32000 must fail the store before anything is written.
             b.EmitPushE(-32000);
             b.EmitPopVariable(VMT_INT, arr, -1, true);
         },
         "error: Pop :: Execution Error - Variable index out of range arr"},
        {[](VMWriteBuffer& b, int32_t, int32_t arr) { b.EmitPushVariable(arr, 100999, false); },
         "error: Push :: Execution Error - Variable Get 100999.arr(ID, -1)"},
        {[](VMWriteBuffer& b, int32_t, int32_t) { b.EmitWord(VM_Word(VMOP_POP, VMT_DOUBLE, VMT_INT)); },
         "error: Pop :: Execution Error - Instruction malformed"},
        {[](VMWriteBuffer& b, int32_t, int32_t arr) {
             b.EmitPushFloat(1);
             // A float value cannot be stored into a variable.
             b.EmitPopVariable(VMT_FLOAT, arr, -1, false);
         },
         "error: Pop :: Execution Engine"},
        {[](VMWriteBuffer& b, int32_t, int32_t) {
             b.EmitPushE(-1);
             // A VMOP_BREAK word with VMT_SPECIAL and -1 checks the index on top of the stack:
             // below 0, or 32000 and above, is an error.
             b.EmitWord(VM_Word(VMOP_BREAK, VMT_SPECIAL, 0, -1));
         },
         "error: Array index must be +'ve"},
        {[](VMWriteBuffer& b, int32_t, int32_t) {
             b.EmitPushInt(32000);
             b.EmitWord(VM_Word(VMOP_BREAK, VMT_SPECIAL, 0, -1));
         },
         "error: Array index must be < 32000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        VMWriteBuffer b;
        c.emit(b, ro, arr);
        b.EmitPushE(0);
        b.EmitOp(VMOP_RET, VMT_INT);
        std::string expected = c.expected;
        // Error texts contain the variable's numeric id, which is only known at run time, so the
        // placeholder "ID" becomes arr's id before comparing.
        if (size_t at = expected.find("ID"); at != std::string::npos) expected.replace(at, 2, std::to_string(arr));
        EXPECT_EQ(Run(b, self, self), expected);
    }
    // Reading through noone gives 0, writing through it does nothing.
    VMWriteBuffer b;
    b.EmitPushE(3);
    // Target -4 again: the store is dropped and the read yields 0, with no error.
    b.EmitPopVariable(VMT_INT, arr, -4, false);
    b.EmitPushVariable(arr, -4, false);
    b.EmitOp(VMOP_RET, VMT_VAR);
    EXPECT_EQ(Run(b, self, self), "0");
}

namespace {
// The folder of test games comes from a build definition. VMScripts loads vm_scripts.kxr from it.
const std::filesystem::path kGames = WARPLINE_TEST_GAMES;

// The id of self at each call, or -1 when there is none, so with tests can check which instances
// ran the body and in what order.
std::vector<int32_t> g_visits;
void F_TestVisit(ScriptValue* result, CInstance* self, CInstance*, int32_t n, ScriptValue* args) {
    g_visits.push_back(self ? self->id : -1);
    // With an argument: destroys that instance (marks it, as instance_destroy does).
    if (n > 0)
        if (CInstance* inst = VM_FindInstance(int32_t(args[0].real))) inst->marked = true;
    result->real = 0;
}
// Issues a runtime report named "probe" from inside whatever code called this built-in.
void F_TestReport(ScriptValue* result, CInstance*, CInstance*, int32_t, ScriptValue*) {
    Code_Error_ShowRuntime("probe", false);
    result->real = 0;
}

// A nested run of code that reads the arguments: argument0 * 10 + argument1.
void F_TestNested(ScriptValue* result, CInstance*, CInstance*, int32_t, ScriptValue*) {
    // Builds and runs a second program inside the current call, with no self or other. Target -1
    // on argument0 and argument1 reads the slots the surrounding call has filled.
    VMWriteBuffer b;
    b.EmitPushVariable(Variable_FindBuiltIn("argument0"), -1, false);
    b.EmitPushE(10);
    b.EmitOp2(VMOP_MUL, VMT_INT, VMT_VAR);
    b.EmitPushVariable(Variable_FindBuiltIn("argument1"), -1, false);
    b.EmitOp2(VMOP_ADD, VMT_VAR, VMT_VAR);
    b.EmitOp(VMOP_RET, VMT_VAR);
    b.Finish();
    // Writes straight into the caller's result, so the built-in returns what the nested code
    // returns.
    VM_Execute("nested", nullptr, nullptr, &b, result, nullptr, "");
}
// scr_add(5, 6) run as script_execute runs a script.
void F_TestPerform(ScriptValue* result, CInstance*, CInstance*, int32_t, ScriptValue*) {
    // A local argument array, separate from ScriptArgumentSlots. The call must still leave the
    // slots of the running call as they were.
    ScriptValue args[2] = {};
    args[0].real = 5;
    args[1].real = 6;
    ScriptArgumentList list{2, args};
    Script_Perform(Script_Find("scr_add"), nullptr, nullptr, 2, result, &list);
}

// Scripts of a loaded test game and built-ins of our own.
struct VMScripts : VM {
    int32_t sum = -1, visit = -1, report = -1;
    void SetUp() override {
        VM::SetUp();
        g_visits.clear();
        sum = BuiltinFunctionCount;
        Code_Function_Add("test_sum", F_TestSum, -1);
        visit = BuiltinFunctionCount;
        Code_Function_Add("test_visit", F_TestVisit, -1);
        report = BuiltinFunctionCount;
        Code_Function_Add("test_report", F_TestReport, 0);
        Code_Function_Add("test_nested", F_TestNested, 0);
        Code_Function_Add("test_perform", F_TestPerform, 0);
        // On failure the trace text is printed, so a load problem shows its cause.
        ASSERT_TRUE(Load(kGames / "vm_scripts.kxr")) << Trace();
        ASSERT_TRUE(Script_Prepare()) << Output();
    }
    void TearDown() override {
        // Scripts are cleared before the base TearDown. The stack cap is restored because the
        // recursion test lowers it.
        Script_Clear();
        VM_StackLimit = kVMStackLimit;
        VM::TearDown();
    }
    // Script call ids follow the built-ins, starting at kFirstScriptFunctionId plus the script's
    // index in the registry.
    int32_t Script(const char* name) { return kFirstScriptFunctionId + Script_Find(name); }
    // Calls script name with real arguments (pushed last to first) and returns the result.
    std::string Call(const char* name, std::initializer_list<double> args, CInstance* self = nullptr) {
        VMWriteBuffer b;
        // Pushed from the last argument to the first, so the first argument ends on top. Each one
        // is made a real variable.
        for (auto it = std::rbegin(args); it != std::rend(args); ++it) Push(b, V(*it));
        b.EmitCall(Script(name), int32_t(args.size()));
        b.EmitOp(VMOP_RET, VMT_VAR);
        return Run(b, self, self);
    }
};
} // namespace

TEST_F(VMScripts, AScriptCallingAScriptCallingABuiltin) {
    EXPECT_EQ(Call("scr_add", {2, 3}), "5");
    EXPECT_EQ(Call("scr_outer", {4}), "6");
    EXPECT_EQ(Call("scr_noret", {}), "0");
    // Slots beyond the arguments read 0 inside the callee; argument_count is the count.
    EXPECT_EQ(Call("scr_args", {1, 2, 30}), "330");
    // A built-in takes its arguments where they lie and they are released after it.
    VMWriteBuffer b;
    Push(b, V(2));
    Push(b, V(5));
    // test_sum(5, 2) gives 7 and test_sum() gives 0, so adding them returns 7 and the built-in has
    // run twice.
    b.EmitCall(sum, 2);
    b.EmitCall(sum, 0);
    b.EmitOp2(VMOP_ADD, VMT_VAR, VMT_VAR);
    b.EmitOp(VMOP_RET, VMT_VAR);
    EXPECT_EQ(Run(b), "7");
    EXPECT_EQ(g_builtinCalls, 2);
    // A call whose arguments were never made variables finds too few bytes on the stack: an
    // error, and nothing read past it.
    VMWriteBuffer bad;
    // A plain string, not converted to a variable. The call rejects it before calling the
    // built-in, so the count stays at 2.
    bad.EmitPushString("text");
    bad.EmitCall(sum, 1);
    bad.EmitOp(VMOP_RET, VMT_VAR);
    EXPECT_EQ(Run(bad), "error: DoCall :: Execution Engine type error");
    EXPECT_EQ(g_builtinCalls, 2);
}

TEST_F(VMScripts, TheCallersArgumentsAreTheSameAfterTheCall) {
    // The caller's own argument0 is the text "mine" with a count of 1. Both must be back after the
    // call.
    ScriptArgumentSlots[0].kind = VALUE_STRING;
    ScriptArgumentSlots[0].str = MM_STRDUP("mine");
    ScriptArgumentCount = 1;
    VMWriteBuffer b;
    Push(b, V(1));
    Push(b, V(2));
    b.EmitCall(Script("scr_add"), 2);
    // Drops scr_add's result, so the ret returns argument0 as the caller sees it.
    b.EmitOp(VMOP_POPZ, VMT_VAR);
    b.EmitPushVariable(Variable_FindBuiltIn("argument0"), -1, false);
    b.EmitOp(VMOP_RET, VMT_VAR);
    EXPECT_EQ(Run(b), "\"mine\"");
    EXPECT_EQ(ScriptArgumentCount, 1);
}

// Slots a callee writes above its arguments are released and empty again for the caller;
// the caller's own slots above its count come back as they were.
TEST_F(VMScripts, SlotsWrittenAboveTheArgumentsStayWithTheirCall) {
    // The caller's slot 5 holds 9 while its count is 1, so slot 5 lies above its own arguments.
    ScriptArgumentSlots[5].real = 9;
    ScriptArgumentCount = 1;
    VMWriteBuffer b;
    Push(b, V(4));
    b.EmitCall(Script("scr_setarg"), 1);
    b.EmitPushVariable(Variable_FindBuiltIn("argument3"), -1, false);
    b.EmitOp2(VMOP_ADD, VMT_VAR, VMT_VAR);
    b.EmitPushVariable(Variable_FindBuiltIn("argument5"), -1, false);
    b.EmitOp2(VMOP_ADD, VMT_VAR, VMT_VAR);
    b.EmitOp(VMOP_RET, VMT_VAR);
    EXPECT_EQ(Run(b), "17");
    // Slot 3 is empty again after the run: a real with no text left in it.
    EXPECT_EQ(Value_Kind(&ScriptArgumentSlots[3]), VALUE_REAL);
    EXPECT_EQ(ScriptArgumentSlots[3].str, nullptr);
}

// A call keeps the script it leads to between runs of its code: once the registry holds
// another script at that index, the same call word runs the new one.
TEST_F(VMScripts, TheSameCallRunsTheScriptThatReplacedItsCallee) {
    // The call below names index 0 directly, so it must be scr_add here.
    ASSERT_EQ(Script_Find("scr_add"), 0);
    VMWriteBuffer b;
    Push(b, V(3));
    Push(b, V(2));
    // Arguments are pushed 3 then 2, so argument0 is 2 (on top) and argument1 is 3.
    b.EmitCall(kFirstScriptFunctionId, 2);
    b.EmitOp(VMOP_RET, VMT_VAR);
    b.Finish();
    // Calling VM_Execute on the already finished buffer, instead of using Run, which would call
    // Finish again, lets the second and third runs reuse what the first left in b.
    auto run = [&] { // the buffer as it is, so its interpreter form is kept
        ScriptValue result{};
        Code_Error_Quiet = true;
        VM_Execute("test", nullptr, nullptr, &b, &result, nullptr, "", true);
        Code_Error_Quiet = false;
        std::string out = Show(result);
        Code_FreeValue(&result);
        return out;
    };
    EXPECT_EQ(run(), "5");
    EXPECT_EQ(run(), "5");
    // Another game's scripts: index 0 is now scr_double (argument0 * 2), compiled from text.
    Script_Clear();
    ASSERT_TRUE(Load(kGames / "script_text_game.kxr")) << Trace();
    ASSERT_TRUE(Script_Prepare()) << Output();
    ASSERT_STREQ(Script_Name(0), "scr_double");
    // scr_double now sits at index 0 and doubles argument0, which is 2, giving 4.
    EXPECT_EQ(run(), "4");
}

// Calls nested with different counts: each level gets back exactly the slots it had, those
// filled above its arguments included, and the slots the callees filled come back empty.
TEST_F(VMScripts, NestedCallsWithDifferentCountsKeepEachLevelsSlots) {
    ScriptArgumentSlots[0].kind = VALUE_STRING;
    ScriptArgumentSlots[0].str = MM_STRDUP("mine");
    ScriptArgumentCount = 1;
    // Two rounds show that the first run left the slots as the second needs them.
    for (int round = 0; round < 2; ++round) {
        VMWriteBuffer b;
        Push(b, V(300));
        Push(b, V(20));
        Push(b, V(1));
        b.EmitCall(Script("scr_nest"), 3);
        b.EmitPushVariable(Variable_FindBuiltIn("argument9"), -1, false);
        b.EmitOp2(VMOP_ADD, VMT_VAR, VMT_VAR);
        b.EmitPushVariable(Variable_FindBuiltIn("argument3"), -1, false);
        b.EmitOp2(VMOP_ADD, VMT_VAR, VMT_VAR);
        b.EmitOp(VMOP_RET, VMT_VAR);
        // The result plus the caller's argument9 and argument3 must come to 12341.
        EXPECT_EQ(Run(b), "12341") << "round " << round;
        EXPECT_EQ(ScriptArgumentCount, 1);
        ASSERT_EQ(Value_Kind(&ScriptArgumentSlots[0]), VALUE_STRING);
        EXPECT_STREQ(ScriptArgumentSlots[0].str, "mine");
        // Every slot above the caller's one argument must be an empty real.
        for (int i = 1; i < kMaxScriptArguments; ++i) {
            EXPECT_EQ(Value_Kind(&ScriptArgumentSlots[i]), VALUE_REAL) << i;
            EXPECT_EQ(ScriptArgumentSlots[i].real, 0) << i;
        }
    }
}

// The callee reads its arguments where they were pushed, up to sixteen of them, and the
// caller gets its slots back as they were.
TEST_F(VMScripts, ArgumentsReachingBelowTheFrameSurviveTheCallersSavedSlots) {
    // The caller's slots: texts and reals whose every byte counts.
    auto fill = [](int32_t i, ScriptValue* v) {
        // Even slots get texts ("0", "2", "4") and odd slots get reals i + 0.1, so both kinds of
        // slot are checked after the call.
        if (i % 2 == 0) {
            v->kind = VALUE_STRING;
            v->str = MM_STRDUP(std::to_string(i).c_str());
        } else {
            v->real = i + 0.1;
        }
    };
    // Argument i holds 10 * (i + 1), so argument0 is 10, argument3 is 40 and argument9 is 100. The
    // expected result is 10 for n = 3, 50 for n = 4 and 150 for n = 16.
    for (int32_t n : {3, 4, 16}) {
        for (int32_t i = 0; i < 6; ++i) fill(i, &ScriptArgumentSlots[i]);
        ScriptArgumentCount = 6;
        VMWriteBuffer b;
        // Pushed from the last index down, so argument0 is on top.
        for (int32_t i = n - 1; i >= 0; --i) Push(b, V(10 * (i + 1)));
        b.EmitCall(Script("scr_pick"), n);
        b.EmitOp(VMOP_RET, VMT_VAR);
        EXPECT_EQ(Run(b), std::to_string(10 + (n > 3 ? 40 : 0) + (n > 9 ? 100 : 0))) << n;
        EXPECT_EQ(ScriptArgumentCount, 6) << n;
        for (int32_t i = 0; i < 6; ++i) {
            ScriptValue want{};
            fill(i, &want);
            EXPECT_EQ(Value_Kind(&ScriptArgumentSlots[i]), Value_Kind(&want)) << n << " " << i;
            if (i % 2 == 0) EXPECT_STREQ(ScriptArgumentSlots[i].str, want.str) << n;
            else EXPECT_EQ(ScriptArgumentSlots[i].real, want.real) << n;
            // Both values are freed, so the next n starts its fill on empty slots and no text is
            // left behind.
            Code_FreeValue(&want);
            Code_FreeValue(&ScriptArgumentSlots[i]);
        }
    }
}

// Scripts returning their argument or a sum of two: reals, texts, an argument not given (0).
TEST_F(VMScripts, AScriptReturnsItsArgumentOrASum) {
    struct Case {
        const char* script;
        std::vector<Item> args;
        const char* result;
    } cases[] = {
        {"scr_first", {V(2.5)}, "2.5"},
        {"scr_first", {VS("text"), V(1)}, "\"text\""},
        {"scr_first", {}, "0"},
        {"scr_add", {V(2.5), V(-1)}, "1.5"},
        {"scr_add", {VS("a"), VS("b")}, "\"ab\""},
        {"scr_add", {V(1), VS("b")}, "error: DoAdd :: Execution Error"},
    };
    // Text items are pushed as text variables, and an empty list calls with no arguments.
    for (Case& c : cases) {
        VMWriteBuffer b;
        for (auto it = c.args.rbegin(); it != c.args.rend(); ++it) Push(b, *it);
        b.EmitCall(Script(c.script), int32_t(c.args.size()));
        b.EmitOp(VMOP_RET, VMT_VAR);
        EXPECT_EQ(Run(b), c.result) << c.script << " " << c.result;
    }
}

// Code outside the call sees the call's arguments in the slots: a nested run reads them, and a
// script run from a built-in gets its own and leaves the call's as they were.
TEST_F(VMScripts, CodeOutsideTheCallSeesItsArguments) {
    // The caller's own argument0 is 100. It must still be 100 after scr_relay, and every other
    // slot empty.
    ScriptArgumentSlots[0].real = 100;
    ScriptArgumentCount = 1;
    EXPECT_EQ(Call("scr_relay", {3, 4}), "48"); // 34 + 11 + 3
    EXPECT_EQ(ScriptArgumentSlots[0].real, 100);
    for (int i = 1; i < kMaxScriptArguments; ++i) EXPECT_EQ(ScriptArgumentSlots[i].real, 0) << i;
    // A call's result as the next call's argument.
    VMWriteBuffer b;
    Push(b, V(4));
    Push(b, V(3));
    // This first call returns 48, as the call above shows. Its result stays on the stack and
    // becomes argument1 of the second call, with 1 pushed above it as argument0.
    b.EmitCall(Script("scr_relay"), 2);
    Push(b, V(1));
    b.EmitCall(Script("scr_relay"), 2);
    b.EmitOp(VMOP_RET, VMT_VAR);
    EXPECT_EQ(Run(b), "70"); // scr_relay(1, 48): 58 + 11 + 1
}

TEST_F(VMScripts, MoreThanSixteenArgumentsAreRefused) {
    VMWriteBuffer b;
    // Seventeen text variables, one more than the slots can hold.
    for (int i = 0; i < 17; ++i) Push(b, VS("arg"));
    b.EmitCall(Script("scr_add"), 17);
    b.EmitOp(VMOP_RET, VMT_VAR);
    EXPECT_EQ(Run(b), "error: Script call with 17 arguments: at most 16 can be passed");
    // The refused call must leave every slot an empty real, not only the first sixteen.
    for (const ScriptValue& v : ScriptArgumentSlots) EXPECT_EQ(v.kind, VALUE_REAL);
}

// The cap is lowered here so that a recursion without an end meets it after some hundreds of
// calls rather than some tens of thousands (each adds a line to the report).
TEST_F(VMScripts, DeepRecursionGrowsTheStackAndUnboundedRecursionStopsTheRun) {
    // Without an end: the script error "Stack overflow...", and the process goes on.
    VM_StackLimit = 4 * kVMStackStart;
    ScriptValue result{};
    VMWriteBuffer b;
    Push(b, V(1e9));
    b.EmitCall(Script("scr_count"), 1);
    b.EmitOp(VMOP_RET, VMT_VAR);
    b.Finish();
    // Run without quiet mode, yet the overflow ends only this run: the result is an empty 0, no
    // context is left current and the argument count is back to 0.
    VM_Execute("deep", nullptr, nullptr, &b, &result, nullptr, "", true);
    EXPECT_EQ(result.kind, VALUE_REAL);
    EXPECT_EQ(result.real, 0);
    EXPECT_NE(Output().find("Stack overflow..."), std::string::npos);
    EXPECT_EQ(VM_CurrentContext, nullptr);
    EXPECT_EQ(ScriptArgumentCount, 0);
    // The next run starts clean, and under the usual cap a deep recursion grows the stack past
    // the lowered one.
    EXPECT_EQ(Call("scr_add", {1, 1}), "2");
    VM_StackLimit = kVMStackLimit;
    // Reset so the check below sees only this deep call.
    VM_StackHighWater = 0;
    EXPECT_EQ(Call("scr_count", {3000}), "3000");
    // scr_count(3000) returned normally while its stack rose above the lowered cap of the first
    // half, so the stack grew past its start size under the usual limit.
    EXPECT_GT(VM_StackHighWater, 4 * kVMStackStart);
}

TEST_F(VMScripts, QuietErrorsStopTheCodeDeepInsideCalls) {
    int32_t mark = Code_Variable_Find("mark");
    VMWriteBuffer b;
    // scr_fail divides by zero. The error must stop the whole program, not only that script.
    b.EmitCall(Script("scr_fail"), 0);
    b.EmitPushE(1);
    b.EmitPopVariable(VMT_INT, mark, -5, false); // never runs
    b.EmitOp(VMOP_EXIT, VMT_INT);
    EXPECT_EQ(Run(b), "error: DoDiv :: Divide by zero");
    OwnedValue v;
    Variable_GetGlobal(mark, -1, &v.v);
    // The global mark stays 0 because the store after the call never ran.
    EXPECT_EQ(v.v.real, 0);
    // Locals taken by the failed call are all given back.
    EXPECT_EQ(VM_LocalsInUse(), 0);
}

TEST_F(VMScripts, RuntimeReportNamesTheLineAndTheCallStack) {
    // Two source lines. The second one starts at text offset 7, after "a = 1;\n".
    const char* text = "a = 1;\nb = scr_probe();\n";
    VMWriteBuffer lines;
    VMWriteBuffer b;
    lines.AddLineEntry(b.Offset(), 0);
    b.EmitPushE(1);
    b.EmitPopVariable(VMT_INT, Code_Variable_Find("a"), -1, false);
    lines.AddLineEntry(b.Offset(), 7);
    b.EmitCall(Script("scr_probe"), 0);
    b.EmitOp(VMOP_RET, VMT_VAR);
    b.Finish();
    lines.Finish();
    CInstance* self = Make(0, 0, AddObject());
    ScriptValue result{};
    // Not quiet, with the line table and source text, so the report can quote the caller's line "b
    // = scr_probe();".
    VM_Execute("Object.test", self, self, &b, &result, &lines, text, false);
    std::string out = Output();
    EXPECT_NE(out.find(" at gml_Script_scr_probe (line -1) - <unknown source line>\n"), std::string::npos) << out;
    EXPECT_NE(out.find("stack frame is\ngml_Script_scr_probe (line 0)\n"
                       "called from - Object.test (line 1) - b = scr_probe();\n"),
              std::string::npos)
        << out;
}

TEST_F(VMScripts, WithVisitsTheFixedSetInItsOrder) {
    int32_t obj = AddObject(), empty = AddObject();
    CInstance* first = Make(0, 0, obj);
    CInstance* second = Make(0, 0, obj);
    CInstance* outer = Make(0, 0, empty);
    // Emits: push the target, a PUSHENV that jumps forward to the POPENV, the body, and a POPENV
    // that branches back to the body while instances remain. It then reads id, which must be the
    // outer self again. A non-zero destroy passes that id to test_visit, which marks that
    // instance.
    auto with = [&](int32_t target, int32_t destroy) {
        g_visits.clear();
        VMWriteBuffer b;
        b.EmitPushInt(target);
        int32_t push = b.EmitBranchForward(VMOP_PUSHENV);
        int32_t body = b.Offset();
        // The id to destroy is passed as a variable argument.
        if (destroy) Push(b, V(destroy));
        b.EmitCall(visit, destroy ? 1 : 0);
        // Drops test_visit's result, so the body leaves the stack as it found it for the next
        // instance.
        b.EmitOp(VMOP_POPZ, VMT_VAR);
        b.PatchBranch(push, b.Offset());
        b.EmitBranch(VMOP_POPENV, body);
        b.EmitPushVariable(Variable_FindBuiltIn("id"), -1, false); // self is back
        b.EmitOp(VMOP_RET, VMT_VAR);
        return Run(b, outer, outer);
    };
    // The with returns to the outer instance afterwards, so id reads outer's id.
    EXPECT_EQ(with(obj, 0), std::to_string(outer->id));
    EXPECT_EQ(g_visits, (std::vector<int32_t>{first->id, second->id})); // two: in order
    CInstance* third = Make(0, 0, obj);
    with(obj, 0);
    EXPECT_EQ(g_visits, (std::vector<int32_t>{third->id, second->id, first->id}));
    // Destroyed by the body, still visited when its turn comes.
    with(obj, first->id);
    EXPECT_EQ(g_visits, (std::vector<int32_t>{third->id, second->id, first->id}));
    EXPECT_TRUE(first->marked);
    // The set is live instances only; an object without instances, or none, skips the body.
    with(obj, 0);
    EXPECT_EQ(g_visits, (std::vector<int32_t>{second->id, third->id}));
    // With no instances to visit, the body never runs and self stays outer.
    EXPECT_EQ(with(empty + 5, 0), std::to_string(outer->id));
    EXPECT_TRUE(g_visits.empty());
    with(-4, 0);
    EXPECT_TRUE(g_visits.empty());
    with(third->id, 0);
    EXPECT_EQ(g_visits, (std::vector<int32_t>{third->id}));
    // Target -2 visits other, which Run sets to outer.
    with(-2, 0);
    EXPECT_EQ(g_visits, (std::vector<int32_t>{outer->id}));
    // Local (-7) and global (-5) targets are refused with their own messages.
    EXPECT_EQ(with(-7, 0), "error: Cannot use local in with statement");
    EXPECT_EQ(with(-5, 0), "error: Cannot use global in with statement");
}

TEST_F(VMScripts, LeavingAWithAtOnceAndResultsOnlyFromRetOrExpressions) {
    int32_t obj = AddObject();
    Make(0, 0, obj);
    Make(0, 0, obj);
    Make(0, 0, obj);
    // The with depth before any code runs. Each program below must leave it unchanged.
    int32_t mark = VM_WithMark();
    // with (obj) { exit } at depth 0 (the program's own exit) leaves nothing behind.
    VMWriteBuffer b;
    b.EmitPushE(obj);
    int32_t push = b.EmitBranchForward(VMOP_PUSHENV);
    int32_t body = b.Offset();
    // exit inside the body, with the program at depth 0.
    b.EmitOp(VMOP_EXIT, VMT_INT);
    b.PatchBranch(push, b.Offset());
    b.EmitBranch(VMOP_POPENV, body);
    // Run as a program, not an expression: an exit returns an empty 0.
    EXPECT_EQ(Run(b, nullptr, nullptr, false), "0");
    EXPECT_EQ(VM_WithMark(), mark);
    // break: b to the 0xF0 popenv, which leaves the block after the first instance.
    VMWriteBuffer e;
    e.EmitPushE(obj);
    push = e.EmitBranchForward(VMOP_PUSHENV);
    body = e.Offset();
    e.EmitCall(visit, 0);
    e.EmitOp(VMOP_POPZ, VMT_VAR);
    // A break: jump to the end, where EmitPopEnvExit leaves the with after the first instance. The
    // normal loop end jumps past that exit instead.
    int32_t toEnd = e.EmitBranchForward(VMOP_B);
    e.PatchBranch(push, e.Offset());
    e.EmitBranch(VMOP_POPENV, body);
    int32_t toCleanUp = e.EmitBranchForward(VMOP_B);
    e.PatchBranch(toEnd, e.Offset());
    e.EmitPopEnvExit();
    e.PatchBranch(toCleanUp, e.Offset());
    g_visits.clear();
    Run(e, nullptr, nullptr, false);
    // The break stops the body after its first run, though three instances exist.
    EXPECT_EQ(g_visits.size(), 1u);
    EXPECT_EQ(VM_WithMark(), mark);
    // A program's leftover item is no result; ret at depth 0 is.
    VMWriteBuffer p;
    p.EmitPushE(3);
    // A value left on the stack is not a program's result, so this gives 0.
    EXPECT_EQ(Run(p, nullptr, nullptr, false), "0");
    VMWriteBuffer r;
    Push(r, VS("done"));
    r.EmitOp(VMOP_RET, VMT_VAR);
    // A ret at depth 0 does give the program's result.
    EXPECT_EQ(Run(r, nullptr, nullptr, false), "\"done\"");
}

TEST_F(VMScripts, TraceLinesAndTheCodeExecuteBranch) {
    Runner_Switches.trace = true;
    // Builds a CCode from the code index of scr_outer's script data and checks that it holds
    // bytecode, so Code_Execute takes the interpreter path.
    CCode code(Script_Data(Script_Find("scr_outer"))->GetCode()->m_index, false);
    ASSERT_NE(code.m_bytecode, nullptr);
    CInstance* self = Make(0, 0, AddObject());
    // scr_outer reads argument0 from these slots, and with 1 it returns 9.
    ScriptArgumentSlots[0].real = 1;
    ScriptArgumentCount = 1;
    OwnedValue result;
    EXPECT_TRUE(Code_Execute(self, self, &code, &result.v));
    EXPECT_EQ(result.v.real, 9);
    std::string trace = Trace();
    // With tracing on, the output names the script and then each script and built-in it called, in
    // call order.
    EXPECT_NE(trace.find("script = gml_Script_scr_outer\nscript call = scr_add\nfunc call = abs\n"),
              std::string::npos)
        << trace;
    Runner_Switches.trace = false;
}

TEST_F(VMScripts, RuntimeErrorsAreFatalOutsideQuietMode) {
    // Outside quiet mode, a runtime error ends the process with code 255. EXPECT_EXIT runs the
    // block in a child process, so the test itself survives.
    EXPECT_EXIT(
        {
            VMWriteBuffer b;
            b.EmitCall(Script("scr_fail"), 0);
            b.Finish();
            VM_Execute("fatal", nullptr, nullptr, &b, nullptr, nullptr, "", false);
        },
        ::testing::ExitedWithCode(255), "");
    // The output must carry the error banner and the message DoDiv raised.
    EXPECT_NE(Output().find("ERROR!!! :: ############"), std::string::npos);
    EXPECT_NE(Output().find("DoDiv :: Divide by zero"), std::string::npos);
}
