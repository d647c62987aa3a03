// Code_Operator: unary and binary operators on whole values.
#include "Files/Language/Code_Operator.h"
#include "Files/Base/Common.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Language/Code_Execute.h"
#include "Files/Code/Code_Value.h"
#include "Platform/MemoryManager.h"

#include <cmath>
#include <cstring>

namespace {
// The error is kept against the code's text at position, with empty text when there is no code or
// no text. The flag is true unless the code is an expression. It always returns false, so callers
// can return its result directly.
bool Fail(CCode* code, int32_t position, const char* message) {
    const char* text = code && code->m_text ? code->m_text : "";
    Code_Error_CompileMessage(text, !code || !code->m_expression, position, message);
    return false;
}

bool IsReal(const ScriptValue* v) { return Value_Kind(v) == VALUE_REAL; }
bool IsString(const ScriptValue* v) { return Value_Kind(v) == VALUE_STRING; }
// A real counts as true from 0.5 up: 0.5 and 7 are true, while 0.49, 0 and every negative are
// false.
bool Truth(double x) { return x >= 0.5; }

// left becomes the real x, releasing whatever it held.
void SetReal(ScriptValue* left, double x) {
    // Only a value that is not already a real is released first. A string left, for example, gives
    // up its text before taking the real.
    if (Value_Kind(left) != VALUE_REAL) Code_FreeValue(left);
    Code_SetReal(left, x);
}

// -1, 0 or 1 as left compares with right; a missing text counts as empty.
int CompareTexts(const char* a, const char* b) {
    // strcmp's sign is brought down to -1, 0 or 1, and a null text compares equal to "".
    int c = std::strcmp(a ? a : "", b ? b : "");
    return c < 0 ? -1 : c > 0;
}
} // namespace

// Only reals are accepted. NOT gives 1 for anything below 0.5. BIT_NOT rounds first and then
// complements, so 2.6 becomes 3, which gives -4.
bool Code_UnaryOperator(CCode* code, int32_t position, int32_t op, ScriptValue* value) {
    if (!IsReal(value)) return Fail(code, position, "Wrong type of arguments to unary operator.");
    switch (op) {
    case OPERATOR_NOT: value->real = Truth(value->real) ? 0 : 1; return true;
    case OPERATOR_PLUS: return true;
    case OPERATOR_MINUS: value->real = -value->real; return true;
    case OPERATOR_BIT_NOT: value->real = double(~Code_RoundDouble(value->real)); return true;
    default: return Fail(code, position, "Internal error: unknown unary operator.");
    }
}

bool Code_BinaryOperator(CCode* code, int32_t position, int32_t op, ScriptValue* left, const ScriptValue* right) {
    bool reals = IsReal(left) && IsReal(right);
    double l = left->real, r = right->real;
    switch (op) {
    // '=' inside an expression falls through to the same path as '==' and tests equality.
    case OPERATOR_ASSIGN:
    case OPERATOR_EQUAL:
    case OPERATOR_NOT_EQUAL:
    case OPERATOR_LESS:
    case OPERATOR_LESS_EQUAL:
    case OPERATOR_GREATER_EQUAL:
    case OPERATOR_GREATER: {
        // The kinds must match, so "1" == 1 is an error rather than false. Two values of a
        // matching kind that is neither string nor real keep c at 0 and compare equal.
        if (Value_Kind(left) != Value_Kind(right)) return Fail(code, position, "Cannot compare arguments.");
        int c = 0;
        if (IsString(left)) c = CompareTexts(left->str, right->str);
        else if (IsReal(left)) c = (l - r < 0) ? -1 : (l - r > 0) ? 1 : 0;
        bool holds = op == OPERATOR_LESS ? c < 0
                     : op == OPERATOR_LESS_EQUAL ? c <= 0
                     : op == OPERATOR_GREATER_EQUAL ? c >= 0
                     : op == OPERATOR_GREATER ? c > 0
                     : op == OPERATOR_NOT_EQUAL ? c != 0
                                                : c == 0;
        SetReal(left, holds ? 1 : 0);
        return true;
    }
    case OPERATOR_AND:
    case OPERATOR_OR:
    case OPERATOR_XOR:
        if (!reals)
            return Fail(code, position,
                        op == OPERATOR_AND  ? "Wrong type of arguments for &&."
                        : op == OPERATOR_OR ? "Wrong type of arguments for ||."
                                            : "Wrong type of arguments for ^^.");
        // Both operands are already evaluated here, so nothing is skipped. The result is 0 or 1
        // from the truth of each side, and xor is 1 when the truths differ, e.g. 0.7 ^^ 0.2 gives
        // 1.
        left->real = op == OPERATOR_AND  ? (Truth(l) && Truth(r))
                     : op == OPERATOR_OR ? (Truth(l) || Truth(r))
                                         : (Truth(l) != Truth(r));
        return true;
    case OPERATOR_PLUS:
        if (reals) {
            left->real = l + r;
            return true;
        }
        if (IsString(left) && IsString(right)) {
            // An empty or null right string leaves left exactly as it was.
            if (right->str && *right->str) left->str = Common_Concat(left->str, left->str, right->str);
            return true;
        }
        return Fail(code, position, "Wrong type of arguments to +.");
    case OPERATOR_MINUS:
        if (!reals) return Fail(code, position, "Wrong type of arguments to -.");
        left->real = l - r;
        return true;
    case OPERATOR_TIMES:
        if (reals) {
            left->real = l * r;
            return true;
        }
        // Only number * string repeats, with the count rounded from l; string * number falls to
        // the error below. A null result from the repeat is replaced by a fresh empty string
        // before being stored in left.
        if (IsReal(left) && IsString(right)) {
            bool tooLarge = false;
            char* text = Math_StringRepeat(right->str, Code_RoundDouble(l), &tooLarge);
            if (tooLarge) return Fail(code, position, "String repetition too large.");
            Code_SetString(left, text ? text : MM_STRDUP(""));
            return true;
        }
        return Fail(code, position, "Wrong type of arguments to *.");
    case OPERATOR_DIVIDE:
        if (!reals) return Fail(code, position, "Wrong type of arguments to /.");
        // Only an exact zero is refused; a divisor of 1e-300 still divides.
        if (r == 0) return Fail(code, position, "Division by 0.");
        left->real = l / r;
        return true;
    case OPERATOR_DIV: {
        if (!reals) return Fail(code, position, "Wrong type of arguments to div.");
        // Both sides are truncated toward zero before dividing: 7.9 div 2.5 is 7 div 2, which
        // gives 3. A divisor that truncates to 0, as in 5 div 0.4, is also a division by 0.
        int32_t a = Code_TruncToInt(l), b = Code_TruncToInt(r);
        if (b == 0) return Fail(code, position, "Division by 0.");
        // In 64 bits, so -2147483648 div -1 gives 2147483648 rather than trapping.
        left->real = double(int64_t(a) / int64_t(b));
        return true;
    }
    case OPERATOR_MOD:
        if (!reals) return Fail(code, position, "Wrong type of arguments to mod.");
        if (r == 0) return Fail(code, position, "Modulo by 0.");
        // The operands are not truncated, and the result takes the sign of the left side. So 5.5
        // mod 2 gives 1.5, and -7 mod 3 gives -7 - 3 * trunc(-2.33), which is -1.
        left->real = l - r * std::trunc(l / r);
        return true;
    case OPERATOR_BIT_OR:
    case OPERATOR_BIT_AND:
    case OPERATOR_BIT_XOR: {
        if (!reals)
            return Fail(code, position,
                        op == OPERATOR_BIT_OR    ? "Wrong type of arguments for |."
                        : op == OPERATOR_BIT_AND ? "Wrong type of arguments for &."
                                                 : "Wrong type of arguments for ^.");
        // Both sides are rounded to 32-bit integers first: 5.4 | 2.6 is 5 | 3, which gives 7.
        int32_t a = Code_RoundDouble(l), b = Code_RoundDouble(r);
        left->real = op == OPERATOR_BIT_OR ? (a | b) : op == OPERATOR_BIT_AND ? (a & b) : (a ^ b);
        return true;
    }
    case OPERATOR_SHIFT_LEFT:
    case OPERATOR_SHIFT_RIGHT: {
        if (!reals)
            return Fail(code, position,
                        op == OPERATOR_SHIFT_LEFT ? "Wrong type of arguments for <<." : "Wrong type of arguments for >>.");
        int32_t a = Code_RoundDouble(l);
        // Only the low five bits of the count are used, so a shift by 33 shifts by 1. The left
        // shift runs on an unsigned value and wraps, so 1 << 31 gives -2147483648.
        int32_t count = Code_RoundDouble(r) & 31;
        left->real = op == OPERATOR_SHIFT_LEFT ? double(int32_t(uint32_t(a) << count)) : double(a >> count);
        return true;
    }
    default: return Fail(code, position, "Internal error: unknown binary operator.");
    }
}
