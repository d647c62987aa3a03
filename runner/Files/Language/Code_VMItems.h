// Code_VMItems: the items on the bytecode interpreter's stack, shared by its loop (Code_VM),
// its typed operations (Code_VMOps) and the error report's frame walk (Code_VMReport); nothing
// else includes it.
//
// Items take 8 bytes (.d .f .i .l .b .s) or 24 (.v), so every item is 8-byte aligned; a
// scalar lies in the low bytes of its 8. The stack grows downwards: the top item is at the
// lowest address.
#pragma once
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Array.h"
#include "Files/Language/Code_VM.h"
#include "Files/Language/Code_VMBuffer.h"
#include "Files/Language/Code_Execute.h"
#include "Files/Language/Code_VMFuse.h"
#include "Files/Language/Code_VMLocals.h"
#include "Files/Code/Code_Value.h"
#include "Files/Script/Script_Main.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Platform/MemoryManager.h"

#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace vmstack {
constexpr int32_t kSlot = 8;
constexpr int32_t kValue = int32_t(sizeof(ScriptValue));
static_assert(kValue == 3 * kSlot);

// Bytes an item of each type takes on the stack; types 7 and above pop nothing.
constexpr int32_t kItemSize[16] = {kSlot, kSlot, kSlot, kSlot, kSlot, kValue, kSlot, 0, 0, 0, 0, 0, 0, 0, 0, 0};
// Inline data after a word whose opcode has bit 6 set, by first type (Disasm_OperandSize).
constexpr int32_t kInlineSize[16] = {8, 4, 4, 8, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0};
// The sizes the instruction operands of pop.e count in (4-byte words).
constexpr int32_t kNominalSize[16] = {8, 4, 4, 8, 4, 16, 4, 0, 0, 0, 0, 0, 0, 0, 0, 4};

// Scalar items are read and written through memcpy: an item's bytes hold different types over
// the stack's life.
template <typename T> inline T Read(const uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <typename T> inline void Write(uint8_t* p, T v) { std::memcpy(p, &v, sizeof v); }
inline int32_t ReadI(const uint8_t* p) { return Read<int32_t>(p); }
inline int64_t ReadL(const uint8_t* p) { return Read<int64_t>(p); }
inline double ReadD(const uint8_t* p) { return Read<double>(p); }
inline float ReadF(const uint8_t* p) { return Read<float>(p); }
inline char* ReadS(const uint8_t* p) { return Read<char*>(p); }
inline void WriteI(uint8_t* p, int32_t v) { Write(p, v); }
inline void WriteL(uint8_t* p, int64_t v) { Write(p, v); }
inline void WriteD(uint8_t* p, double v) { Write(p, v); }
inline void WriteF(uint8_t* p, float v) { Write(p, v); }
inline void WriteS(uint8_t* p, char* v) { Write(p, v); }
inline ScriptValue* Value(uint8_t* p) { return reinterpret_cast<ScriptValue*>(p); }
inline void WriteRealValue(uint8_t* p, double x) { Code_SetReal(Value(p), x); }
inline void WriteStringValue(uint8_t* p, char* text) { Code_SetString(Value(p), text); }
// A value known to hold a real, copied field by field (its kind word with its flags, no
// pointer, its real): a block copy would read fields just written one by one.
inline void CopyRealValue(ScriptValue* to, const ScriptValue* from) {
    to->kind = from->kind;
    to->ptr = nullptr;
    to->real = from->real;
}

// Truncation toward zero to 64 bits that never leaves the range (Code_TruncToInt is the 32-bit
// one): NaN and values beyond it give the lowest value.
inline int64_t Trunc64(double x) {
    double t = std::trunc(x);
    return (t >= -9223372036854775808.0 && t < 9223372036854775808.0) ? int64_t(t) : INT64_MIN;
}
// atoi and atol as 32-bit results: saturated.
inline int32_t TextToInt(const char* text) {
    long long v = std::strtoll(text ? text : "", nullptr, 10);
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v);
}

// A copy of text in a new block with room for at least `room` more bytes.
inline char* CopyText(const char* text, size_t room = 0) {
    if (!text) return nullptr;
    size_t n = std::strlen(text) + 1;
    char* block = (char*)Code_AllocMemory(Code_TextBlockSize(n + room));
    std::memcpy(block, text, n);
    return block;
}

enum OperandKind : uint8_t { K_DOUBLE, K_FLOAT, K_INT, K_LONG, K_BOOL, K_STRING, K_NONE };

// The room a pushed text constant gets beyond its own bytes: it is mostly the left side of a
// join, and a number's text then fits after it without a new block.
constexpr size_t kPushedTextRoom = 16;

// Pushes a number of kind k (double, long or int) as such, or as a variable value.
inline uint8_t* PushNumber(uint8_t* sp, uint8_t k, bool var, double d, int64_t l, int32_t i) {
    if (var) {
        sp -= kValue;
        WriteRealValue(sp, k == K_DOUBLE ? d : k == K_LONG ? double(l) : double(i));
        return sp;
    }
    sp -= kSlot;
    if (k == K_DOUBLE) WriteD(sp, d);
    else if (k == K_LONG) WriteL(sp, l);
    else WriteI(sp, i);
    return sp;
}

inline uint8_t* PushText(uint8_t* sp, bool var, char* text) {
    if (var) {
        sp -= kValue;
        WriteStringValue(sp, text);
        return sp;
    }
    sp -= kSlot;
    WriteS(sp, text);
    return sp;
}

inline uint8_t* PushBool(uint8_t* sp, bool b) {
    sp -= kSlot;
    WriteI(sp, b ? 1 : 0);
    return sp;
}

// Whether comparison opcode holds for the difference d of its operands, with the epsilon.
inline bool Holds(uint8_t opcode, double d) {
    double e = Math_Epsilon;
    switch (opcode) {
    case VMOP_SLT: return d < -e;
    case VMOP_SLE: return d <= e;
    case VMOP_SEQ: return d > -e && d < e;
    case VMOP_SNE: return d < -e || d > e;
    case VMOP_SGE: return d >= -e;
    default: return d > e;
    }
}

// The operands of the hot arithmetic and comparisons as two doubles: each a double, a variable
// value holding a real, or a 32-bit integer meeting one of those (two integers keep their own
// rules). *rest is the stack above both; *var says whether the result is a variable value.
inline bool FastReals(uint32_t word, uint8_t* sp, double* l, double* r, uint8_t** rest, bool* var) {
    uint8_t rt = VM_FirstType(word), lt = VM_SecondType(word);
    auto take = [](uint8_t type, uint8_t other, uint8_t*& p, double* out) {
        if (type == VMT_VAR) {
            const ScriptValue* v = Value(p);
            if (Value_Kind(v) != VALUE_REAL) return false;
            *out = v->real;
            p += kValue;
            return true;
        }
        if (type == VMT_DOUBLE) *out = ReadD(p);
        else if (type == VMT_INT && other != VMT_INT && (other == VMT_VAR || other == VMT_DOUBLE)) *out = ReadI(p);
        else return false;
        p += kSlot;
        return true;
    };
    uint8_t* p = sp;
    if (!take(rt, lt, p, r) || !take(lt, rt, p, l)) return false;
    *rest = p;
    *var = rt == VMT_VAR || lt == VMT_VAR;
    return true;
}

// fmod, with whole operands below 2^53 taken as integers (the same result, sign of a zero
// included). Operands that convert to 32 bits and back unchanged divide in 32 bits (the
// conversion gives INT32_MIN for everything outside the range, NaN included).
inline double Remainder(double a, double b) {
    constexpr double kExact = 9007199254740992.0;
#if defined(__SSE2__)
    int32_t x = _mm_cvttsd_si32(_mm_set_sd(a)), y = _mm_cvttsd_si32(_mm_set_sd(b));
    if (double(x) == a && double(y) == b && uint32_t(y) + 1u > 1u) { // y neither 0 nor -1
        int32_t r = x % y;
        return r == 0 ? std::copysign(0.0, a) : double(r);
    }
#endif
    if (std::fabs(a) < kExact && std::fabs(b) < kExact) {
        int64_t x = int64_t(a), y = int64_t(b);
        if (double(x) == a && double(y) == b && y != 0) {
            int64_t r = x % y;
            return r == 0 ? std::copysign(0.0, a) : double(r);
        }
    }
    return std::fmod(a, b);
}

// l op r for the arithmetic the loop does with reals; false for a divisor near zero (the
// general form's error).
// A constant divisor the form fused was already found away from zero (checked = true).
template <uint8_t Opcode, bool checked = false> inline bool ArithmeticOf(double l, double r, double* out) {
    if constexpr (Opcode == VMOP_ADD) *out = l + r;
    else if constexpr (Opcode == VMOP_SUB) *out = l - r;
    else if constexpr (Opcode == VMOP_MUL) *out = l * r;
    else {
        if (!checked && std::fabs(r) < 1e-10) return false;
        if constexpr (Opcode == VMOP_DIV) *out = l / r;
        else *out = Remainder(l, r);
    }
    return true;
}
// The same for an operation the form names at run time (checked: a constant divisor).
template <bool checked = false> inline bool Arithmetic(uint8_t opcode, double l, double r, double* out) {
    switch (opcode) {
    case VMOP_ADD: return ArithmeticOf<VMOP_ADD>(l, r, out);
    case VMOP_SUB: return ArithmeticOf<VMOP_SUB>(l, r, out);
    case VMOP_MUL: return ArithmeticOf<VMOP_MUL>(l, r, out);
    case VMOP_DIV: return ArithmeticOf<VMOP_DIV, checked>(l, r, out);
    default: return ArithmeticOf<VMOP_MOD, checked>(l, r, out);
    }
}
// The operations the fused runs stamp out one handler each for.
#define VM_ARITHMETIC(X) X(ADD) X(SUB) X(MUL) X(DIV) X(MOD)
#define VM_COMPARES(X) X(SLT) X(SLE) X(SEQ) X(SNE) X(SGE) X(SGT)

// conv between a real variable value and the scalar numbers, in place; false for every other
// form.
inline bool FastConv(uint32_t word, uint8_t*& sp) {
    uint8_t from = VM_FirstType(word), to = VM_SecondType(word);
    if (from == VMT_VAR) {
        const ScriptValue* v = Value(sp);
        if (Value_Kind(v) != VALUE_REAL) return false;
        double x = v->real;
        switch (to) {
        case VMT_INT: sp += kValue - kSlot; WriteI(sp, Code_TruncToInt(x)); return true;
        case VMT_BOOL: sp += kValue - kSlot; WriteI(sp, x > 0.5 ? 1 : 0); return true;
        case VMT_DOUBLE: sp += kValue - kSlot; WriteD(sp, x); return true;
        default: return false;
        }
    }
    if (to == VMT_VAR) {
        double x;
        switch (from) {
        case VMT_INT: x = ReadI(sp); break;
        case VMT_DOUBLE: x = ReadD(sp); break;
        case VMT_BOOL: x = sp[0] != 0 ? 1 : 0; break;
        default: return false;
        }
        sp -= kValue - kSlot;
        WriteRealValue(sp, x);
        return true;
    }
    if (from == VMT_INT && to == VMT_DOUBLE) {
        WriteD(sp, double(ReadI(sp)));
        return true;
    }
    return false;
}

// push.v / pop.v of a local named in the word, no index.
inline bool IsPlainLocal(uint32_t word, uint32_t varWord) {
    constexpr uint32_t mask = VMVAR_TARGET_IN_OPERAND | VMVAR_NO_INDEX | VMVAR_INSTANCE_ID;
    return (varWord & mask) == (VMVAR_TARGET_IN_OPERAND | VMVAR_NO_INDEX) && VM_Operand(word) == -7;
}

// push.v of a variable of self named in the word (or not yet known as a local or a global),
// no index.
inline bool IsPlainSelf(uint32_t word, uint32_t varWord) {
    constexpr uint32_t mask = VMVAR_TARGET_IN_OPERAND | VMVAR_NO_INDEX | VMVAR_INSTANCE_ID;
    int32_t target = VM_Operand(word);
    return (varWord & mask) == (VMVAR_TARGET_IN_OPERAND | VMVAR_NO_INDEX) && (target == -1 || target == -6);
}

// The argument slot a built-in variable id reads (argument0 ... argument15), or -1. The ids
// are looked up again whenever the table of built-in variables changes size.
inline int32_t ArgumentSlot(int32_t id) {
    constexpr uint32_t kNone = 0x80000000u; // no id >= 0 lies within 16 of it
    static uint32_t first = kNone;
    static int32_t tableSize = -1;
    if (tableSize != BuiltinVariableCount) [[unlikely]] {
        tableSize = BuiltinVariableCount;
        int32_t at = Variable_FindBuiltIn("argument0");
        first = at >= 0 && Variable_FindBuiltIn("argument15") == at + 15 ? uint32_t(at) : kNone;
    }
    uint32_t k = uint32_t(id) - first;
    return k < uint32_t(kMaxScriptArguments) ? int32_t(k) : -1;
}

// The general variable reads and writes (Code_VMVariables).
uint8_t* PushVariable(VMContext* ctx, uint32_t word, uint8_t* sp, const uint8_t* inlineData); // push.v
uint8_t* DoPop(uint32_t word, uint8_t* sp, const uint8_t* inlineData, VMContext* ctx);          // pop
void ReportStore(VMContext* ctx, bool stored, int32_t id); // the error of a store that failed

// The typed operations (Code_VMOps): each pops its operands and pushes its result.
uint8_t* DoArithmetic(uint8_t opcode, uint32_t word, uint8_t* sp, VMContext* ctx); // mul ... shr
uint8_t* DoSet(uint8_t opcode, uint32_t word, uint8_t* sp, VMContext* ctx);        // comparisons
uint8_t* DoConv(uint32_t word, uint8_t* sp, VMContext* ctx);
uint8_t* DoUnary(uint8_t opcode, uint32_t word, uint8_t* sp, VMContext* ctx); // neg, not

// ---------------------------------------------------------------------------------------
// Stack frames (the loop and the error report walk them).

// A call frame on the pool stack, just below the arguments its call pushed: the caller's
// state, and which script runs above it. The caller's bytes, their size and its position
// follow from its form; its line table, text and name from the frame of the call it runs in
// (the run's own code for the outermost frame). Only the error report, push.s and the rare
// paths derive them.
struct VMCallFrame {
    const VMFusedOp* returnOp;   // the caller's entry after its call
    const VMFusedOp* callerForm; // the caller's form
    const CCode* code;           // the callee's code: its bytecode, line table and text
    const char* name;            // the name the callee runs under
    CInstance* self;
    CInstance* other;
    int64_t callerFrame; // distance from the stack's top end; 0: the run's own code called
    VMLocalSlot* locals;
    int32_t argumentCount;
    int32_t withMark;
    int32_t calleeArguments;         // the arguments above the frame
    int32_t callerArgumentsInPlace; // the caller's arguments lie above its own frame (else in the slots)
};
static_assert(sizeof(VMCallFrame) % kSlot == 0);

inline uint8_t* StackTop(const VMContext* ctx) { return ctx->stackBase + ctx->stackSize; }
inline VMCallFrame* FrameAt(const VMContext* ctx, int64_t distance) {
    return reinterpret_cast<VMCallFrame*>(StackTop(ctx) - distance);
}

// The code that runs at a frame (distance 0: the run's own), as the report and push.s read it.
struct VMRunningPlace {
    VMBuffer* code;
    VMBuffer* lineTable;
    const char* text;
    const char* name;
};
inline VMRunningPlace PlaceAt(const VMContext* ctx, int64_t distance) {
    if (distance == 0) return {ctx->codeBuffer, ctx->lineTable, ctx->text, ctx->name};
    const VMCallFrame* f = FrameAt(ctx, distance);
    return {f->code->m_bytecode, f->code->m_lineTable, f->code->m_runText, f->name};
}
// The byte offset of the call word a frame returns past (its 4 bytes of inline data between).
inline int32_t CallOffset(const VMCallFrame* f) {
    return int32_t(f->returnOp - f->callerForm) * 4 - 8;
}
// The item of type `type` at p as the real value a store copies; false when it is no number.
inline bool StoredReal(uint8_t type, const uint8_t* p, ScriptValue* out) {
    out->ptr = nullptr;
    out->kind = VALUE_REAL;
    switch (type) {
    case VMT_DOUBLE: out->real = ReadD(p); return true;
    case VMT_INT: out->real = ReadI(p); return true;
    case VMT_LONG: out->real = double(ReadL(p)); return true;
    case VMT_BOOL: out->real = p[0] ? 1 : 0; return true;
    case VMT_VAR: {
        const ScriptValue* v = Value(const_cast<uint8_t*>(p));
        if (Value_Kind(v) != VALUE_REAL) return false;
        out->kind = v->kind;
        out->real = v->real;
        return true;
    }
    default: return false;
    }
}

// A local array's elements, for the loop's element runs and its push.v / pop.v of a[i].
// An existing element (index 0 or more) of a local array, or null (no array, outside it). A
// read makes the array's holder its owner when it has none.
inline ScriptValue* LocalElement(VMLocalSlot* local, int32_t index) {
    ScriptValue* holder = &local->value;
    if (Value_Kind(holder) != VALUE_ARRAY || !holder->arr) return nullptr;
    ArrayRef* ref = holder->arr;
    if (!ref->owner) ref->owner = holder;
    // Unsigned: the division by the constant stride is a multiply and a shift.
    uint32_t row = uint32_t(index) / ARRAY_ROW_STRIDE, column = uint32_t(index) - row * ARRAY_ROW_STRIDE;
    if (row >= uint32_t(ref->rowCount)) return nullptr;
    const ArrayRow& r = ref->rows[row];
    if (column >= uint32_t(r.length)) return nullptr;
    return r.items + column;
}

// The same for a write (index 0 or more): only an array its local owns (nothing to copy
// first). An element past the end is made, as the general store would.
inline ScriptValue* LocalElementToWrite(VMLocalSlot* local, int32_t index) {
    ScriptValue* holder = &local->value;
    if (Value_Kind(holder) != VALUE_ARRAY || !holder->arr) return nullptr;
    ArrayRef* ref = holder->arr;
    if (ref->owner != holder) return nullptr;
    return Code_ArrayElementToStore(ref, index);
}

// The element index a fused run takes from the real x: its truncation when that is 0 or more
// and fits (no rounding call); false for every other x, whose access the single instructions
// handle.
inline bool ElementIndex(double x, int32_t* index) {
    if (!(x > -1.0 && x < 2147483648.0)) return false;
    *index = int32_t(x);
    return true;
}
} // namespace vmstack
