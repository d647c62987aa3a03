// Operators on whole values: results, exact comparisons, rounding and every error text.
#include "Files/Language/Code_Operator.h"
#include "Files/Code/Code_Error.h"
#include "Files/Language/Code_Execute.h"
#include "Files/Code/Code_Value.h"
#include "Platform/MemoryManager.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

namespace {
using Operand = std::variant<double, const char*>;

// A double only sets real and leaves the rest of the zeroed value as it is. A string is copied
// with MM_STRDUP so that Code_FreeValue can release it, and a null string stays null so that null
// handling can be tested.
ScriptValue Make(const Operand& o) {
    ScriptValue v{};
    if (auto* d = std::get_if<double>(&o)) {
        v.real = *d;
    } else {
        v.kind = VALUE_STRING;
        const char* s = std::get<const char*>(o);
        v.str = s ? MM_STRDUP(s) : nullptr;
    }
    return v;
}

// Strings are shown quoted, with null shown as empty. Reals use %g, so the div overflow case reads
// 2.14748e+09 and a negated zero reads -0.
std::string Show(const ScriptValue& v) {
    if (Value_Kind(&v) == VALUE_STRING) return std::string("\"") + (v.str ? v.str : "") + "\"";
    char text[64];
    std::snprintf(text, sizeof text, "%g", v.real);
    return text;
}

// The result as text, or the kept error message.
std::string Binary(int32_t op, const Operand& a, const Operand& b) {
    // The code text "x" with the expression flag gives error messages the form that Error builds.
    // The pending compile error is cleared first so the text of an earlier case cannot be reported
    // for this one.
    CCode code("x", true);
    Code_Error_ClearCompilePending();
    ScriptValue l = Make(a), r = Make(b);
    bool ok = Code_BinaryOperator(&code, 0, op, &l, &r);
    // On success the operator leaves its result in the left operand. On failure the kept compile
    // error text is the result.
    std::string out = ok ? Show(l) : std::string(Code_Error_CompileText ? Code_Error_CompileText : "?");
    Code_FreeValue(&l);
    Code_FreeValue(&r);
    return out;
}

std::string Unary(int32_t op, const Operand& a) {
    CCode code("x", true);
    Code_Error_ClearCompilePending();
    ScriptValue v = Make(a);
    // A unary operator rewrites its single operand in place, so v holds the result.
    bool ok = Code_UnaryOperator(&code, 0, op, &v);
    std::string out = ok ? Show(v) : std::string(Code_Error_CompileText ? Code_Error_CompileText : "?");
    Code_FreeValue(&v);
    return out;
}

// The message part of an expression compile error.
std::string Error(const char* message) {
    // Binary and Unary pass position 0, and the message reports it as position 1.
    return std::string("Error in expression: x\n position 1: ") + message;
}
} // namespace

TEST(Code_Operator, BinaryTable) {
    struct Case {
        int32_t op;
        Operand left, right;
        std::string expected;
    } cases[] = {
        {OPERATOR_PLUS, 0.1, 0.2, "0.3"},
        {OPERATOR_EQUAL, 0.1 + 0.2, 0.3, "0"}, // exact, no epsilon
        {OPERATOR_ASSIGN, 2.0, 2.0, "1"},
        {OPERATOR_NOT_EQUAL, 1.0, 1.00001, "1"},
        {OPERATOR_LESS, "a", "b", "1"},
        {OPERATOR_GREATER, "\xC3\xA9", "z", "1"}, // unsigned bytes
        {OPERATOR_EQUAL, (const char*)nullptr, "", "1"},
        {OPERATOR_LESS_EQUAL, "", (const char*)nullptr, "1"},
        {OPERATOR_GREATER_EQUAL, 1.0, 2.0, "0"},
        {OPERATOR_EQUAL, "1", 1.0, Error("Cannot compare arguments.")},
        {OPERATOR_AND, 0.5, 1.0, "1"},
        {OPERATOR_AND, 0.49, 1.0, "0"},
        {OPERATOR_OR, 0.0, 0.6, "1"},
        {OPERATOR_XOR, 1.0, 1.0, "0"},
        {OPERATOR_XOR, 1.0, 0.0, "1"},
        {OPERATOR_AND, "a", 1.0, Error("Wrong type of arguments for &&.")},
        {OPERATOR_OR, 1.0, "a", Error("Wrong type of arguments for ||.")},
        {OPERATOR_XOR, "a", "a", Error("Wrong type of arguments for ^^.")},
        {OPERATOR_PLUS, "ab", "cd", "\"abcd\""},
        {OPERATOR_PLUS, (const char*)nullptr, "cd", "\"cd\""},
        {OPERATOR_PLUS, "ab", 1.0, Error("Wrong type of arguments to +.")},
        {OPERATOR_MINUS, 5.0, 7.5, "-2.5"},
        {OPERATOR_MINUS, "a", 1.0, Error("Wrong type of arguments to -.")},
        {OPERATOR_TIMES, 3.0, "ab", "\"ababab\""},
        {OPERATOR_TIMES, 2.5, "ab", "\"abab\""}, // rounded, halves to even
        {OPERATOR_TIMES, -1.0, "ab", "\"\""},
        {OPERATOR_TIMES, "ab", 3.0, Error("Wrong type of arguments to *.")},
        {OPERATOR_DIVIDE, 7.0, 2.0, "3.5"},
        {OPERATOR_DIVIDE, 7.0, 0.0, Error("Division by 0.")},
        {OPERATOR_DIVIDE, "a", 2.0, Error("Wrong type of arguments to /.")},
        {OPERATOR_DIV, 7.0, 2.0, "3"},
        {OPERATOR_DIV, -7.0, 2.0, "-3"},
        {OPERATOR_DIV, 7.0, 0.5, Error("Division by 0.")},
        {OPERATOR_DIV, -2147483648.0, -1.0, "2.14748e+09"}, // no trap
        {OPERATOR_DIV, 1.0, "a", Error("Wrong type of arguments to div.")},
        {OPERATOR_MOD, -7.0, 3.0, "-1"},
        {OPERATOR_MOD, 7.0, -3.0, "1"},
        {OPERATOR_MOD, 7.5, 2.0, "1.5"},
        {OPERATOR_MOD, 5.0, 0.0, Error("Modulo by 0.")},
        {OPERATOR_MOD, "a", 1.0, Error("Wrong type of arguments to mod.")},
        {OPERATOR_BIT_OR, 2.5, 0.0, "2"},
        {OPERATOR_BIT_OR, 3.5, 0.0, "4"},
        {OPERATOR_BIT_AND, 6.0, 3.0, "2"},
        {OPERATOR_BIT_XOR, 6.0, 3.0, "5"},
        {OPERATOR_BIT_OR, "a", 0.0, Error("Wrong type of arguments for |.")},
        {OPERATOR_BIT_AND, "a", 0.0, Error("Wrong type of arguments for &.")},
        {OPERATOR_BIT_XOR, "a", 0.0, Error("Wrong type of arguments for ^.")},
        {OPERATOR_SHIFT_LEFT, 1.0, 33.0, "2"},
        {OPERATOR_SHIFT_RIGHT, -8.0, 1.0, "-4"},
        {OPERATOR_SHIFT_LEFT, "a", 1.0, Error("Wrong type of arguments for <<.")},
        {OPERATOR_SHIFT_RIGHT, "a", 1.0, Error("Wrong type of arguments for >>.")},
        {100, 1.0, 1.0, Error("Internal error: unknown binary operator.")},
        {OPERATOR_NOT, 1.0, 1.0, Error("Internal error: unknown binary operator.")},
    };
    // The operator id labels each failure, because many cases share an operator.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.op);
        EXPECT_EQ(Binary(c.op, c.left, c.right), c.expected);
    }
}

TEST(Code_Operator, UnaryTable) {
    struct Case {
        int32_t op;
        Operand value;
        std::string expected;
    } cases[] = {
        {OPERATOR_NOT, 0.5, "0"},
        {OPERATOR_NOT, 0.49, "1"},
        {OPERATOR_BIT_NOT, 0.0, "-1"},
        {OPERATOR_BIT_NOT, 2.5, "-3"},
        {OPERATOR_MINUS, 0.0, "-0"},
        {OPERATOR_PLUS, 4.0, "4"},
        {OPERATOR_MINUS, "a", Error("Wrong type of arguments to unary operator.")},
        {OPERATOR_TIMES, 1.0, Error("Internal error: unknown unary operator.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.op);
        EXPECT_EQ(Unary(c.op, c.value), c.expected);
    }
}

// A comparison writes its 0 or 1 into the left operand as a real, replacing the string, so only r
// still holds a string to free.
TEST(Code_Operator, ComparingAStringLeftMakesItAReal) {
    CCode code("x", true);
    ScriptValue l = Make("b"), r = Make("a");
    ASSERT_TRUE(Code_BinaryOperator(&code, 0, OPERATOR_GREATER, &l, &r));
    EXPECT_EQ(Value_Kind(&l), VALUE_REAL);
    EXPECT_EQ(l.real, 1);
    EXPECT_STREQ(r.str, "a");
    Code_FreeValue(&r);
}
