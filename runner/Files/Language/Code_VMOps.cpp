// Code_VMOps: the bytecode interpreter's typed operations: arithmetic, logical and shift
// operations, comparisons with the epsilon, conversions, negation and complement.
#include "Files/Language/Code_VMItems.h"
#include "Files/Code/Code_Value.h"
#include "Platform/MemoryManager.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <type_traits>

namespace vmstack {
namespace {
// A joined text whose left side is this long or longer grows that side's block (in place when
// the heap has room after it); a shorter one is written into a new block.
constexpr size_t kJoinGrowsFrom = 64;

// ---------------------------------------------------------------------------------------
// Operands of the typed operations.

struct Operand {
    // Says which union member holds the value. K_NONE means nothing is held, so FreeOperand has
    // nothing to release.
    uint8_t kind;
    bool var; // it came from a variable value
    union {
        double d;
        float f;
        int32_t i;
        int64_t l;
        char* s; // owned
    };
};

// Takes the item of type `type` at sp into op; returns the stack above it. A variable value
// is unpacked (a real as a double, a string as a string taking its block).
uint8_t* PopOperand(VMContext* ctx, uint8_t* sp, uint8_t type, Operand* op, const char* arrayMessage,
                    const char* otherMessage) {
    // Cleared first, so only the VMT_VAR branch marks the operand as coming from a variable value.
    op->var = false;
    switch (type) {
    case VMT_DOUBLE: op->kind = K_DOUBLE; op->d = ReadD(sp); return sp + kSlot;
    case VMT_FLOAT: op->kind = K_FLOAT; op->f = ReadF(sp); return sp + kSlot;
    case VMT_INT: op->kind = K_INT; op->i = ReadI(sp); return sp + kSlot;
    case VMT_LONG: op->kind = K_LONG; op->l = ReadL(sp); return sp + kSlot;
    // A bool is its slot's first byte, kept in i as 0..255. Every later test only checks it
    // against zero.
    case VMT_BOOL: op->kind = K_BOOL; op->i = sp[0]; return sp + kSlot;
    case VMT_STRING: op->kind = K_STRING; op->s = ReadS(sp); return sp + kSlot;
    case VMT_VAR: {
        ScriptValue* v = Value(sp);
        op->var = true;
        switch (Value_Kind(v)) {
        case VALUE_REAL: op->kind = K_DOUBLE; op->d = v->real; break;
        // The string pointer moves into the operand and the value is not freed here, so the block
        // is now the operand's to free.
        case VALUE_STRING: op->kind = K_STRING; op->s = v->str; break;
        default:
            // An array or any other kind reports the caller's message and frees the value. The
            // operand then becomes double 0, so a quiet-mode run can finish the operation.
            VM_Error(ctx, "%s", Value_Kind(v) == VALUE_ARRAY ? arrayMessage : otherMessage);
            Code_FreeValue(v);
            op->kind = K_DOUBLE;
            op->d = 0;
        }
        return sp + kValue;
    }
    // Unknown type: nothing is popped and sp is unchanged. K_NONE makes DoConv report an error,
    // and DoArithmetic ends on its execution message.
    default: op->kind = K_NONE; op->l = 0; return sp;
    }
}

// Only strings own memory. Resetting the kind makes a second call do nothing, and code that hands
// a block on sets K_NONE itself.
inline void FreeOperand(Operand* op) {
    if (op->kind == K_STRING) MemoryManager_Free(op->s);
    op->kind = K_NONE;
}

// K_FLOAT and K_BOOL are not numbers here, so DoArithmetic treats such operands only on its bool
// path or its error path.
inline bool IsNumber(uint8_t k) { return k == K_DOUBLE || k == K_INT || k == K_LONG; }
inline double AsDouble(const Operand& o) { return o.kind == K_DOUBLE ? o.d : o.kind == K_LONG ? double(o.l) : double(o.i); }
// A double truncates through Trunc64, and any other kind reads the 32-bit i.
inline int64_t AsLong(const Operand& o) { return o.kind == K_LONG ? o.l : o.kind == K_DOUBLE ? Trunc64(o.d) : int64_t(o.i); }

// ---------------------------------------------------------------------------------------
// Arithmetic, logical and shift operations.

struct OpTexts {
    const char* name;      // "DoAdd"
    const char* execution; // the message of a pair the operation does not handle
    const char* string;    // a string operand (null: the execution message)
    const char* zero;      // a zero divisor
};

// The table follows opcode order from VMOP_MUL to VMOP_SHR. The two empty entries sit where neg
// and not fall, because those go to DoUnary.
const OpTexts& TextsOf(uint8_t opcode) {
    static const OpTexts texts[] = {
        {"DoMul", "DoMul :: Execution Error", nullptr, nullptr},
        {"DoDiv", "DoDiv :: Execution Error", "DoDiv :: Execution Engine - Cannot operate on string type",
         "DoDiv :: Divide by zero"},
        {"DoRem", "DoRem :: Execution Error", "DoRem :: Execution Engine - Cannot operate on string type",
         "DoRem :: Divide by zero"},
        {"DoMod", "DoMod :: Execution Error", "DoMod :: Execution Engine - Cannot operate on string type",
         "DoMod :: Divide by zero"},
        {"DoAdd", "DoAdd :: Execution Error", nullptr, nullptr},
        {"DoSub", "DoSub:: Execution Error", "DoSub :: Execution Engine - Cannot operate on string type", nullptr},
        {"DoAnd", "DoAnd :: Execution Error", "DoAnd :: Execution Engine - Cannot operate on string type", nullptr},
        {"DoOr", "DoOr :: Execution Error", "DoOr :: Execution Engine - Cannot operate on string type", nullptr},
        {"DoXor", "DoXor :: Execution Error", "DoXor :: Execution Engine - Cannot operate on string type", nullptr},
        {}, // neg
        {}, // not
        {"DoShl", "DoShl :: Execution Error", "DoShl :: Execution Engine - Cannot operate on string type", nullptr},
        {"DoShr", "DoShr :: Execution Error", "DoShr :: Execution Engine - Cannot operate on string type", nullptr},
    };
    // The opcode must lie between VMOP_MUL and VMOP_SHR; the index is not checked.
    return texts[opcode - VMOP_MUL];
}

// The 32- and 64-bit integer forms; they wrap, and a quotient of the lowest value by -1 is
// the lowest value (the machine would trap).
template <typename T> bool IntegerOp(uint8_t opcode, T a, T b, T* out) {
    using U = std::make_unsigned_t<T>;
    constexpr T lowest = std::numeric_limits<T>::min();
    switch (opcode) {
    // Adding, subtracting and multiplying in the unsigned type makes overflow wrap: int32
    // 2147483647 + 1 gives -2147483648.
    case VMOP_ADD: *out = T(U(a) + U(b)); return true;
    case VMOP_SUB: *out = T(U(a) - U(b)); return true;
    case VMOP_MUL: *out = T(U(a) * U(b)); return true;
    // REM gives the truncated quotient, just as DIV does: 7 rem 2 = 3, and -7 rem 2 = -3.
    case VMOP_DIV:
    case VMOP_REM:
        // A zero divisor returns false and leaves *out as the caller set it. Callers report their
        // zero message and push that value.
        if (b == 0) return false;
        *out = (a == lowest && b == -1) ? lowest : T(a / b);
        return true;
    case VMOP_MOD:
        // C++ % keeps the dividend's sign, so -7 mod 3 = -1. Handling b == -1 first avoids
        // computing lowest % -1.
        if (b == 0) return false;
        *out = (b == -1) ? 0 : T(a % b);
        return true;
    case VMOP_AND: *out = a & b; return true;
    case VMOP_OR: *out = a | b; return true;
    case VMOP_XOR: *out = a ^ b; return true;
    // Opcodes without an integer form here leave *out unchanged and still report success.
    default: return true;
    }
}

// Shifts: in 64 bits, the count from the right operand's low byte, 64 or more gives 0 (shl)
// or the sign (shr); two 32-bit operands, or a 32-bit left with a double count, shift in 32
// bits by the count modulo 32.
int64_t Shift64(uint8_t opcode, int64_t a, int64_t count) {
    // Only the count's low byte is used: 257 becomes 1, and -1 becomes 255, which gives 0 or the
    // sign.
    int32_t n = int32_t(uint8_t(count));
    // Shifting left through uint64_t keeps negative values defined: -1 << 4 gives -16.
    if (opcode == VMOP_SHL) return n >= 64 ? 0 : int64_t(uint64_t(a) << n);
    return n >= 64 ? (a < 0 ? -1 : 0) : (a >> n);
}
int32_t Shift32(uint8_t opcode, int32_t a, int64_t count) {
    // The count is taken modulo 32: 33 shifts by 1, and -1 shifts by 31.
    int32_t n = int32_t(count & 31);
    return opcode == VMOP_SHL ? int32_t(uint32_t(a) << n) : (a >> n);
}

} // namespace

// Pops the right operand first, because it is the top item and the word's first type describes it,
// then the left. Two numbers widen to double, else to long, else to int. A bool pair takes the
// bool path, the string forms come next, and every other pair is reported.
uint8_t* DoArithmetic(uint8_t opcode, uint32_t word, uint8_t* sp, VMContext* ctx) {
    const OpTexts& t = TextsOf(opcode);
    bool mul = opcode == VMOP_MUL;
    Operand r, l;
    sp = PopOperand(ctx, sp, VM_FirstType(word), &r, mul ? "Variable is malformed" : "illegal array use",
                    mul ? "Variable is malformed" : "Malformed variable");
    sp = PopOperand(ctx, sp, VM_SecondType(word), &l, mul ? "Variable is malformed" : "illegal array use",
                    mul ? "Variable is malformed" : "Malformed variable");
    bool var = r.var || l.var;

    if (IsNumber(l.kind) && IsNumber(r.kind)) {
        // For example, int + long is long, and long + double is double.
        uint8_t k = (l.kind == K_DOUBLE || r.kind == K_DOUBLE) ? K_DOUBLE
                    : (l.kind == K_LONG || r.kind == K_LONG) ? K_LONG
                                                             : K_INT;
        if (opcode == VMOP_SHL || opcode == VMOP_SHR) {
            // A double count truncates to 64 bits; an int or long count is read as it stands.
            int64_t count = r.kind == K_DOUBLE ? Trunc64(r.d) : AsLong(r);
            // An int left with an int or double count shifts in 32 bits. With a double count k is
            // K_DOUBLE, so 1 << 33.0 gives 2, pushed as double 2.
            if (l.kind == K_INT && (r.kind == K_INT || r.kind == K_DOUBLE)) {
                int32_t v = Shift32(opcode, l.i, count);
                return PushNumber(sp, k, var, double(v), v, v);
            }
            // A long on either side, or a double left, shifts in 64 bits: int 1 shifted left by
            // long 40 gives 1 << 40, pushed as a long.
            int64_t v = Shift64(opcode, AsLong(l), count);
            return PushNumber(sp, k, var, double(v), v, int32_t(v));
        }
        if (k == K_DOUBLE) {
            double a = AsDouble(l), b = AsDouble(r), v = 0;
            switch (opcode) {
            case VMOP_ADD: v = a + b; break;
            case VMOP_SUB: v = a - b; break;
            case VMOP_MUL: v = a * b; break;
            case VMOP_DIV:
                // A divisor smaller than 1e-10 in magnitude counts as zero. After the error, v
                // stays 0 and is pushed.
                if (std::fabs(b) < 1e-10) {
                    VM_Error(ctx, "%s", t.zero);
                    break;
                }
                v = a / b;
                break;
            case VMOP_MOD:
                if (std::fabs(b) < 1e-10) {
                    VM_Error(ctx, "%s", t.zero);
                    break;
                }
                // std::fmod keeps the dividend's sign: fmod(-7.5, 2) = -1.5.
                v = std::fmod(a, b);
                break;
            case VMOP_REM: {
                bool wide = l.kind == K_LONG || r.kind == K_LONG;
                // Rem with a double truncates both sides to integers: to 64 bits when either side
                // is long, otherwise to 32. Then it takes the integer quotient: 7.9 rem 2 gives 3,
                // pushed as double 3.
                int64_t x = wide ? AsLong(l) : (l.kind == K_DOUBLE ? Code_TruncToInt(l.d) : int32_t(AsLong(l)));
                int64_t y = wide ? AsLong(r) : (r.kind == K_DOUBLE ? Code_TruncToInt(r.d) : int32_t(AsLong(r)));
                int64_t q = 0;
                if (!IntegerOp<int64_t>(VMOP_REM, x, y, &q)) VM_Error(ctx, "%s", t.zero);
                v = double(q);
                break;
            }
            // Both sides truncate to 64 bits: 5.7 & 3 gives 5 & 3 = 1, pushed as double 1.
            default: { // and, or, xor on 64 bits
                int64_t q = 0;
                IntegerOp<int64_t>(opcode, AsLong(l), AsLong(r), &q);
                v = double(q);
            }
            }
            return PushNumber(sp, k, var, v, 0, 0);
        }
        if (k == K_LONG) {
            int64_t v = 0;
            // On a zero divisor, v keeps its 0 and that is pushed after the error.
            if (!IntegerOp<int64_t>(opcode, AsLong(l), AsLong(r), &v)) VM_Error(ctx, "%s", t.zero);
            return PushNumber(sp, k, var, 0, v, 0);
        }
        int32_t v = 0;
        // Both operands are K_INT here, so reading l.i and r.i is valid.
        if (!IntegerOp<int32_t>(opcode, l.i, r.i, &v)) VM_Error(ctx, "%s", t.zero);
        return PushNumber(sp, k, var, 0, 0, v);
    }

    // Bools combine only under and, or and xor. For instance, bool + bool falls through to the
    // error at the end.
    if (l.kind == K_BOOL && r.kind == K_BOOL &&
        (opcode == VMOP_AND || opcode == VMOP_OR || opcode == VMOP_XOR)) {
        bool a = l.i != 0, b = r.i != 0;
        return PushBool(sp, opcode == VMOP_AND ? (a && b) : opcode == VMOP_OR ? (a || b) : (a != b));
    }

    if (opcode == VMOP_ADD && l.kind == K_STRING && r.kind == K_STRING) {
        // The left text is the operation's own: the right one is added at its end, in place
        // when the heap has room there, so a text built up piece by piece is not copied twice.
        // A short left text without the room goes to a fresh block instead: the heap's growth
        // of a small block costs more than a new block and one copy.
        char* joined;
        // The in-place forms need both texts and a left text that is a heap block. Anything else
        // goes to VM_ConcatStrings.
        if (l.s && r.s && MemoryManager_IsBlock(l.s)) {
            size_t la = std::strlen(l.s), lb = std::strlen(r.s);
            size_t need = la + lb + 1;
            // The block already has room, so it becomes the result. K_NONE keeps FreeOperand from
            // freeing it.
            if (MemoryManager_GetSize(l.s) >= need) {
                joined = l.s;
                l.kind = K_NONE;
            } else if (la < kJoinGrowsFrom) {
                joined = (char*)Code_AllocMemory(Code_TextBlockSize(need));
                std::memcpy(joined, l.s, la);
            } else {
                // The grown block may move; the result now holds it, so the operand gives it up.
                joined = (char*)MM_GROW(l.s, Code_TextBlockSize(need));
                l.kind = K_NONE;
            }
            // Copies the right text with its terminator, lb + 1 bytes.
            std::memcpy(joined + la, r.s, lb + 1);
        } else {
            joined = VM_ConcatStrings(l.s, r.s);
        }
        FreeOperand(&l);
        FreeOperand(&r);
        // A null result is pushed as a new empty text.
        return PushText(sp, var, joined ? joined : CopyText(""));
    }
    // Repetition only takes a number on the left and a string on the right. The count is AsLong of
    // the left operand, so a double count truncates.
    if (mul && IsNumber(l.kind) && r.kind == K_STRING) {
        int64_t count = AsLong(l);
        bool tooLarge = false;
        char* text = Math_StringRepeat(r.s, count, &tooLarge);
        if (tooLarge) Code_Error_ShowRuntime("DoMul :: string repetition result too large", false);
        // The left operand is a number and owns nothing.
        FreeOperand(&r);
        return PushText(sp, var, text ? text : CopyText(""));
    }

    bool anyString = l.kind == K_STRING || r.kind == K_STRING;
    // Mul and add have no string message, so their string pairs report the execution message.
    VM_Error(ctx, "%s", anyString && t.string ? t.string : t.execution);
    FreeOperand(&l);
    FreeOperand(&r);
    // Pushes int 0 so the stack still gets one result item.
    return PushNumber(sp, K_INT, var, 0, 0, 0);
}

// ---------------------------------------------------------------------------------------
// Comparisons.

// -1, 0 or 1; a missing text equals an empty one and is above any other.
int CompareTexts(const char* a, const char* b) {
    if (!a || !b) {
        const char* present = a ? a : b;
        if (!present || !*present) return 0;
        // For example, (null, "a") gives 1, ("a", null) gives -1, and (null, "") gives 0.
        return a ? -1 : 1;
    }
    int c = std::strcmp(a, b);
    return c < 0 ? -1 : c > 0;
}

// Reduces the pair to a difference d, left minus right, or a text order of -1, 0 or 1. Holds then
// decides the opcode's result from d.
uint8_t* DoSet(uint8_t opcode, uint32_t word, uint8_t* sp, VMContext* ctx) {
    Operand r, l;
    sp = PopOperand(ctx, sp, VM_FirstType(word), &r, "illegal array use", "Malformed variable");
    sp = PopOperand(ctx, sp, VM_SecondType(word), &l, "illegal array use", "Malformed variable");
    double d;
    uint8_t a = l.kind, b = r.kind;
    if ((a == K_DOUBLE && IsNumber(b)) || (b == K_DOUBLE && IsNumber(a))) {
        d = AsDouble(l) - AsDouble(r);
    } else if ((a == K_LONG && (b == K_INT || b == K_LONG)) || (b == K_LONG && a == K_INT)) {
        // The 64-bit difference is taken in unsigned arithmetic, then converted to signed and to
        // double.
        d = double(int64_t(uint64_t(AsLong(l)) - uint64_t(AsLong(r))));
    } else if ((a == K_INT || a == K_BOOL) && (b == K_INT || b == K_BOOL)) {
        // A bool compares by its byte, so true against int 1 gives d = 0.
        d = double(int32_t(uint32_t(l.i) - uint32_t(r.i)));
    } else if ((a == K_DOUBLE && b == K_BOOL) || (a == K_BOOL && b == K_DOUBLE)) {
        double x = a == K_DOUBLE ? l.d : double(l.i), y = b == K_DOUBLE ? r.d : double(r.i);
        // The difference is truncated: 0.7 against true gives -0.3, which truncates to 0, and the
        // pair compares as equal.
        d = double(Code_TruncToInt(x - y));
    } else if (a == K_STRING && b == K_STRING) {
        d = CompareTexts(l.s, r.s);
        // When both sides hold the same block, only the left frees it.
        if (l.s == r.s) r.kind = K_NONE; // one block: freed once
        FreeOperand(&l);
        FreeOperand(&r);
    } else {
        VM_Error(ctx, "DoSet :: Invalid comparison type");
        FreeOperand(&l);
        FreeOperand(&r);
        // An invalid pair pushes false after the error.
        return PushBool(sp, false);
    }
    return PushBool(sp, Holds(opcode, d));
}

// ---------------------------------------------------------------------------------------
// Conversions, negation, complement.

char* FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
char* FormatText(const char* format, ...) {
    char text[64];
    va_list args;
    va_start(args, format);
    // Output longer than 63 characters is cut at the buffer's end before it is copied.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return CopyText(text);
}

uint8_t* DoConv(uint32_t word, uint8_t* sp, VMContext* ctx) {
    uint8_t from = VM_FirstType(word), to = VM_SecondType(word);
    Operand x;
    sp = PopOperand(ctx, sp, from, &x, "Malformed variable", "Malformed variable");
    // Rejects a failed pop, a target beyond VMT_STRING, and a conversion to the same type. Only
    // var and string may convert to themselves.
    if (x.kind == K_NONE || to > VMT_STRING || (from == to && from != VMT_VAR && from != VMT_STRING)) {
        VM_Error(ctx, "DoConv :: Execution Error");
        FreeOperand(&x);
        return PushNumber(sp, K_INT, false, 0, 0, 0);
    }
    switch (to) {
    case VMT_DOUBLE: {
        double v = x.kind == K_DOUBLE ? x.d
                   : x.kind == K_FLOAT ? double(x.f)
                   : x.kind == K_LONG  ? double(x.l)
                   : x.kind == K_STRING ? std::strtod(x.s ? x.s : "", nullptr)
                                        : double(x.i);
        FreeOperand(&x);
        // The result goes one slot below the stack left after the pop.
        sp -= kSlot;
        WriteD(sp, v);
        return sp;
    }
    case VMT_FLOAT: {
        float v = x.kind == K_DOUBLE ? float(x.d)
                  : x.kind == K_FLOAT ? x.f
                  : x.kind == K_LONG  ? float(x.l)
                  : x.kind == K_STRING ? float(std::strtod(x.s ? x.s : "", nullptr))
                                       : float(x.i);
        FreeOperand(&x);
        sp -= kSlot;
        WriteF(sp, v);
        return sp;
    }
    case VMT_INT: {
        int32_t v = x.kind == K_DOUBLE ? Code_TruncToInt(x.d)
                    : x.kind == K_FLOAT ? Code_TruncToInt(x.f)
                    : x.kind == K_LONG  ? int32_t(uint32_t(uint64_t(x.l)))
                    : x.kind == K_STRING ? TextToInt(x.s)
                    : x.kind == K_BOOL   ? (x.i != 0)
                                         : x.i;
        FreeOperand(&x);
        sp -= kSlot;
        WriteI(sp, v);
        return sp;
    }
    case VMT_LONG: {
        int64_t v = x.kind == K_DOUBLE ? Trunc64(x.d)
                    : x.kind == K_FLOAT ? Trunc64(x.f)
                    : x.kind == K_LONG  ? x.l
                    : x.kind == K_STRING ? int64_t(TextToInt(x.s))
                    : x.kind == K_BOOL   ? int64_t(x.i != 0)
                                         : int64_t(x.i);
        FreeOperand(&x);
        sp -= kSlot;
        WriteL(sp, v);
        return sp;
    }
    case VMT_BOOL: {
        // Only values above 0.5 are true: 0.5 gives false, and 0.51 gives true.
        bool v = x.kind == K_DOUBLE ? x.d > 0.5
                 : x.kind == K_FLOAT ? x.f > 0.5f
                 : x.kind == K_LONG  ? x.l != 0
                 : x.kind == K_STRING ? (x.s && std::strcmp(x.s, "true") == 0)
                                      : x.i != 0;
        FreeOperand(&x);
        return PushBool(sp, v);
    }
    case VMT_VAR: {
        sp -= kValue;
        if (x.kind == K_STRING) {
            WriteStringValue(sp, x.s); // takes the block over
            return sp;
        }
        WriteRealValue(sp, x.kind == K_DOUBLE ? x.d
                           : x.kind == K_FLOAT ? double(x.f)
                           : x.kind == K_LONG  ? double(x.l)
                           : x.kind == K_BOOL  ? double(x.i != 0)
                                               : double(x.i));
        return sp;
    }
    default: { // string
        char* text;
        switch (x.kind) {
        // The block passes on uncopied and unfreed, so its ownership moves to the pushed item.
        case K_STRING: text = x.s; break; // the same string
        // %g gives six significant digits: 3.14159265 becomes "3.14159", and 1e20 becomes "1e+20".
        case K_DOUBLE: text = FormatText("%g", x.d); break;
        case K_FLOAT: text = FormatText("%g", double(x.f)); break;
        case K_LONG: text = FormatText("%lld", (long long)x.l); break;
        case K_BOOL: text = CopyText(x.i ? "true" : "false"); break;
        default: text = FormatText("%d", x.i); break;
        }
        sp -= kSlot;
        WriteS(sp, text);
        return sp;
    }
    }
}

// neg.T and not.T, in place: not complements numbers (a double through its truncation to 64
// bits) and negates a boolean.
uint8_t* DoUnary(uint8_t opcode, uint32_t word, uint8_t* sp, VMContext* ctx) {
    // Rewrites the top item where it lies, so sp comes back unchanged.
    bool neg = opcode == VMOP_NEG;
    const char* stringMessage = neg ? "DoNeg :: Execution Engine - Cannot operate on string type"
                                    : "DoNot :: Execution Engine - Cannot operate on string type";
    switch (VM_FirstType(word)) {
    // Not truncates a double to 64 bits and complements it: 2.7 becomes ~2, which is -3.
    case VMT_DOUBLE: WriteD(sp, neg ? -ReadD(sp) : double(~Trunc64(ReadD(sp)))); break;
    case VMT_FLOAT: WriteF(sp, neg ? -ReadF(sp) : float(~Code_TruncToInt(ReadF(sp)))); break;
    // Negating through unsigned leaves the lowest value as it is instead of overflowing.
    case VMT_INT: WriteI(sp, neg ? int32_t(0u - uint32_t(ReadI(sp))) : ~ReadI(sp)); break;
    // Not writes 1 or 0 from the first byte. Neg writes the negated 32-bit value.
    case VMT_BOOL: WriteI(sp, neg ? int32_t(0u - uint32_t(ReadI(sp))) : (sp[0] ? 0 : 1)); break;
    case VMT_LONG: WriteL(sp, neg ? int64_t(0u - uint64_t(ReadL(sp))) : ~ReadL(sp)); break;
    case VMT_STRING:
        VM_Error(ctx, "%s", stringMessage);
        // After the error, the string's block is freed and the slot holds null.
        MemoryManager_Free(ReadS(sp));
        WriteS(sp, nullptr);
        break;
    case VMT_VAR: {
        ScriptValue* v = Value(sp);
        switch (Value_Kind(v)) {
        case VALUE_REAL: v->real = neg ? -v->real : double(~Trunc64(v->real)); break;
        case VALUE_STRING:
            VM_Error(ctx, "%s", stringMessage);
            // The string value is freed after the error is reported.
            Code_FreeValue(v);
            break;
        case VALUE_ARRAY: VM_Error(ctx, "illegal array use"); break;
        default: VM_Error(ctx, "Malformed variable");
        }
        break;
    }
    default: break;
    }
    return sp;
}
} // namespace vmstack
