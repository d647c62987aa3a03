// Code_VM: the bytecode interpreter.
#include "Files/Language/Code_VM.h"
#include "Files/Language/Code_VMDebug.h"
#include "Files/Language/Code_VMItems.h"
#include "Files/Language/Code_VMFuse.h"
#include "Files/Language/Code_VMLocals.h"
#include "Files/Language/Code_VMSelf.h"
#include "Files/Option/Option_Main.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Console.h"
#include "Files/Language/Code_Execute.h"
#include "Files/Code/Code_Function.h"
#include "Files/Language/Code_Native.h"
#include "Files/Code/Code_Value.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Extension/Extension_Main.h"
#include "Files/Script/Script_Main.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Object/Variable_Instance.h"
#include "Files/Variable/Variable_List.h"
#include "Files/Variable/Variable_Main.h"
#include "Files/Variable/Variable_Target.h"
#include "Files/IO/IO_Services.h"
#include "Platform/MemoryManager.h"

#include <cmath>
#include <cstring>

VMContext* VM_CurrentContext = nullptr;
int32_t VM_BranchCounter = 0;
int64_t VM_StackHighWater = 0;
int64_t VM_StackLimit = kVMStackLimit;

namespace {
using namespace vmstack;
using namespace vmself;

// Stack blocks by nesting level of VM_Execute, kept for the next run at that level.
struct StackBlock {
    uint8_t* base;
    int64_t size;
};
StackBlock* g_stacks = nullptr;
int32_t g_stackLevels = 0;
int32_t g_runLevel = 0;

// The running call's arguments. A script call leaves them where its caller pushed them
// (g_argumentLimit of them); they move into the argument slots only when code outside the
// loop's own reads needs them there, and from then on the call reads the slots (all 16 of
// them). The slots meanwhile keep what an outer call or run put in them: a call whose
// arguments move in sets those aside until it returns.
ScriptValue* g_arguments = ScriptArgumentSlots;
int32_t g_argumentLimit = kMaxScriptArguments;
struct SetAside {
    ScriptValue* values; // every call's set-aside slots, the newest last
    int32_t* counts;     // how many each call set aside
    int32_t valueCount, callCount, valueRoom, callRoom;
};
SetAside g_aside{};

// ---------------------------------------------------------------------------------------
// Stack handling, frames.

// Copies and clears of a few values, field by field: a block copy of a count the compiler
// can bound becomes a string instruction whose start-up costs more than these moves.
inline __attribute__((always_inline)) void CopyValues(ScriptValue* to, const ScriptValue* from, int32_t n) {
    if (n == 1) { // the usual count: no loop
        to->kind = from->kind;
        to->ptr = from->ptr;
        to->real = from->real;
        return;
    }
    for (int32_t i = 0; i < n; ++i) {
        to[i].kind = from[i].kind;
        to[i].ptr = from[i].ptr;
        to[i].real = from[i].real;
    }
}
inline __attribute__((always_inline)) void ClearValues(ScriptValue* values, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        values[i].kind = 0;
        values[i].ptr = nullptr;
        values[i].real = 0;
    }
}

// An argument slot with nothing in it: every field zero (the real 0, as a new slot is).
inline bool IsEmptySlot(const ScriptValue& v) {
    uint64_t bits;
    std::memcpy(&bits, &v.real, 8);
    return v.kind == 0 && v.ptr == nullptr && bits == 0;
}

// The running call's arguments into the slots (see g_arguments): the slots in use are set
// aside and the arguments moved in; the slots above them become empty.
void ArgumentsToSlots() {
    if (g_arguments == ScriptArgumentSlots) return;
    int32_t used = ScriptArgumentSlotsInUse;
    while (used > 0 && IsEmptySlot(ScriptArgumentSlots[used - 1])) --used;
    SetAside& a = g_aside;
    if (a.valueCount + used > a.valueRoom) {
        a.valueRoom = 2 * a.valueRoom + kMaxScriptArguments;
        a.values = (ScriptValue*)MM_REALLOC(a.values, sizeof(ScriptValue) * size_t(a.valueRoom));
    }
    if (a.callCount == a.callRoom) {
        a.callRoom = 2 * a.callRoom + 16;
        a.counts = (int32_t*)MM_REALLOC(a.counts, sizeof(int32_t) * size_t(a.callRoom));
    }
    CopyValues(a.values + a.valueCount, ScriptArgumentSlots, used);
    a.valueCount += used;
    a.counts[a.callCount++] = used;
    int32_t n = g_argumentLimit;
    CopyValues(ScriptArgumentSlots, g_arguments, n);
    if (used > n) ClearValues(ScriptArgumentSlots + n, used - n);
    ScriptArgumentSlotsInUse = n;
    g_arguments = ScriptArgumentSlots;
    g_argumentLimit = kMaxScriptArguments;
}

// Releases the returning call's n arguments, where they are; slots they moved into get back
// what they held before.
inline __attribute__((always_inline)) void ReleaseArguments(int32_t n) {
    if (g_arguments != ScriptArgumentSlots) {
        for (ScriptValue *v = g_arguments, *end = v + n; v != end; ++v)
            if (Value_Kind(v) != VALUE_REAL) Code_FreeValue(v);
        return;
    }
    int32_t inUse = ScriptArgumentSlotsInUse;
    for (int32_t i = 0; i < inUse; ++i) {
        ScriptValue& v = ScriptArgumentSlots[i];
        if (Value_Kind(&v) != VALUE_REAL) Code_FreeValue(&v);
    }
    SetAside& a = g_aside;
    int32_t saved = a.counts[--a.callCount];
    a.valueCount -= saved;
    CopyValues(ScriptArgumentSlots, a.values + a.valueCount, saved);
    ClearValues(ScriptArgumentSlots + saved, inUse - saved);
    ScriptArgumentSlotsInUse = saved;
}

// Pops the innermost frame (steps 1-4 of a return): the caller's state comes back, its code
// from the form it ran (the same bytes, as code is never changed while it runs). The frame's
// memory stays as it was until something is pushed, so its return entry and end are read
// from it after.
inline __attribute__((always_inline)) const VMCallFrame* PopFrame(VMContext* ctx) {
    const VMCallFrame* f = FrameAt(ctx, ctx->frame);
    --ctx->depth;
    if (ctx->locals) VM_CloseLocals(ctx->locals, VM_FormLocalCount(ctx->form)); // a callee without locals has none
    ctx->self = f->self;
    ctx->other = f->other;
    const VMFusedOp* form = f->callerForm;
    ctx->form = form;
    ctx->code = VM_FormOf(form)->data;
    ctx->codeSize = VM_FormOf(form)->size;
    ctx->frame = f->callerFrame;
    ctx->locals = f->locals;
    ScriptArgumentCount = f->argumentCount;
    ReleaseArguments(f->calleeArguments);
    if (f->callerArgumentsInPlace) {
        g_arguments = reinterpret_cast<ScriptValue*>(FrameAt(ctx, f->callerFrame) + 1);
        g_argumentLimit = f->argumentCount;
    } else {
        g_arguments = ScriptArgumentSlots;
        g_argumentLimit = kMaxScriptArguments;
    }
    if (f->withMark != VM_WithTop) VM_WithRelease(f->withMark); // most calls leave the stack as it was
    return f;
}
// Where the frame's arguments ended: the caller's top before it pushed them.
inline uint8_t* FrameEnd(const VMCallFrame* f) {
    return reinterpret_cast<uint8_t*>(const_cast<VMCallFrame*>(f) + 1) + f->calleeArguments * kValue;
}
// A pop for the paths that go on through the context: its position too.
inline uint8_t* PopFrameToPosition(VMContext* ctx) {
    const VMCallFrame* f = PopFrame(ctx);
    ctx->position = int32_t(f->returnOp - f->callerForm) * 4;
    return FrameEnd(f);
}

// A script's code ran out or exited: the frame and its arguments become the real 0.
uint8_t* VM_ReturnFromCall(VMContext* ctx) {
    uint8_t* end = PopFrameToPosition(ctx);
    uint8_t* sp = end - kValue;
    WriteRealValue(sp, 0);
    return sp;
}

// Ends every frame (a stopped or overflowing run).
void Unwind(VMContext* ctx) {
    while (ctx->depth > 0) PopFrameToPosition(ctx);
}

// Grows the stack so that `need` more bytes fit below sp with the headroom; false when that
// would pass the limit.
bool Grow(VMContext* ctx, uint8_t** sp, int64_t need) {
    int64_t used = StackTop(ctx) - *sp;
    int64_t size = ctx->stackSize;
    while (size - used < need + kVMStackHeadroom) size *= 2;
    if (size > VM_StackLimit) return false;
    uint8_t* block = (uint8_t*)MM_ALLOC(size, false);
    if (g_arguments != ScriptArgumentSlots) // the running call's arguments move with the stack
        g_arguments = reinterpret_cast<ScriptValue*>(block + size - (StackTop(ctx) - reinterpret_cast<uint8_t*>(g_arguments)));
    std::memcpy(block + size - ctx->stackSize, ctx->stackBase, size_t(ctx->stackSize));
    MemoryManager_Free(ctx->stackBase);
    ctx->stackBase = block;
    ctx->stackSize = size;
    g_stacks[ctx->level] = {block, size};
    *sp = block + size - used;
    return true;
}

void Overflow(VMContext* ctx) {
    ctx->stopping = true;
    Code_Error_ShowRuntime("Stack overflow...", false);
    ctx->position = ctx->codeSize;
}

uint8_t* DoDup(uint32_t word, uint8_t* sp, VMContext* ctx) {
    uint8_t type = VM_FirstType(word);
    int64_t copies = int64_t(uint16_t(word)) + 1;
    if (type >= 7) return sp;
    int64_t need = copies * kItemSize[type];
    if (sp - ctx->stackBase < need + kVMStackHeadroom && !Grow(ctx, &sp, need)) {
        Overflow(ctx);
        return sp;
    }
    if (type == VMT_STRING) {
        char* text = ReadS(sp);
        for (int64_t i = 0; i < copies; ++i) {
            sp -= kSlot;
            WriteS(sp, CopyText(text));
        }
    } else if (type == VMT_VAR) {
        const ScriptValue* top = Value(sp);
        for (int64_t i = 0; i < copies; ++i) {
            sp -= kValue;
            *Value(sp) = ScriptValue{};
            Code_CopyValue(Value(sp), top);
        }
    } else {
        sp -= need;
        std::memcpy(sp, sp + need, size_t(need));
    }
    return sp;
}

uint8_t* DoPopz(uint32_t word, uint8_t* sp) {
    uint8_t type = VM_FirstType(word);
    if (type == VMT_VAR) Code_FreeValue(Value(sp));
    else if (type == VMT_STRING) MemoryManager_Free(ReadS(sp));
    return sp + kItemSize[type];
}

uint8_t* DoPush(uint32_t word, uint8_t* sp, const uint8_t* inlineData, VMContext* ctx) {
    switch (VM_FirstType(word)) {
    case VMT_DOUBLE:
    case VMT_LONG: sp -= kSlot; std::memcpy(sp, inlineData, 8); return sp;
    case VMT_FLOAT:
    case VMT_INT:
    case VMT_BOOL: sp -= kSlot; std::memcpy(sp, inlineData, 4); return sp;
    case VMT_STRING:
        sp -= kSlot;
        WriteS(sp, CopyText(PlaceAt(ctx, ctx->depth > 0 ? ctx->frame : 0).code->String(ReadI(inlineData)),
                            kPushedTextRoom));
        return sp;
    case VMT_SPECIAL: sp -= kSlot; WriteI(sp, VM_Operand(word)); return sp;
    case VMT_VAR: return PushVariable(ctx, word, sp, inlineData);
    default: return sp;
    }
}

// Replaces the n argument items at sp by the result (pushed when n is 0).
uint8_t* ReplaceArguments(uint8_t* sp, int32_t n, const ScriptValue& result) {
    for (int32_t i = 0; i < n; ++i) Code_FreeValue(Value(sp + i * kValue));
    sp += n * kValue - kValue;
    *Value(sp) = result;
    return sp;
}

// A bytecode script a call enters: its code, the name it runs under and its form (threaded
// before the loop dispatches to it).
struct KeptCallee {
    int32_t id;
    uint32_t stamp;             // the script registry's change count it was taken at; 0: never
    const CCode* code;          // null: the call takes the general form
    const char* name;
    const VMFusedOp* form;      // null for code without bytes
    const uint8_t* data;        // the bytes, their size and the form's locals' count
    int32_t size;
    int32_t localCount;
};

// The name a script's code runs under: its own, else the script's.
inline const char* RunName(const CCode* code, const CScript* script) {
    return code->m_name ? code->m_name : script->GetName();
}

// What function id leads to when it is a bytecode script; a callee without code (a built-in, a
// native script or one without bytecode, no script) otherwise.
KeptCallee CalleeFor(int32_t id) {
    KeptCallee callee{id, Script_Changes, nullptr, nullptr, nullptr, nullptr, 0, 0};
    CScript* script = id >= kFirstScriptFunctionId && id < kFirstExtensionFunctionId
                          ? Script_Data(id - kFirstScriptFunctionId)
                          : nullptr;
    CCode* code = script ? script->GetCode() : nullptr;
    if (code && code->m_bytecode) {
        callee.code = code;
        callee.name = RunName(code, script);
        callee.form = VM_FusedForm(code->m_bytecode); // null for no bytes: the call ends at once
        callee.data = code->m_bytecode->m_data;
        callee.size = code->m_bytecode->m_size;
        callee.localCount = VM_FormLocalCount(callee.form);
    }
    callee.stamp = Script_Changes; // after the form is made (a form made again counts as a change)
    return callee;
}

// Enters a script's bytecode with the n arguments at sp, to come back to returnOp in the
// running form. The frame goes just below them, and the callee reads them there
// (g_arguments).
inline __attribute__((always_inline)) uint8_t* EnterScript(VMContext* ctx, uint8_t* sp, int32_t n,
                                                           const KeptCallee& callee, const VMFusedOp* returnOp) {
    auto* f = reinterpret_cast<VMCallFrame*>(sp) - 1;
    f->returnOp = returnOp;
    f->callerForm = ctx->form;
    f->code = callee.code;
    f->name = callee.name;
    f->self = ctx->self;
    f->other = ctx->other;
    f->callerFrame = ctx->frame;
    f->locals = ctx->locals;
    f->argumentCount = ScriptArgumentCount;
    f->withMark = VM_WithMark();
    f->calleeArguments = n;
    f->callerArgumentsInPlace = g_arguments != ScriptArgumentSlots;
    g_arguments = Value(sp);
    g_argumentLimit = n;
    ScriptArgumentCount = n;
    ctx->frame = StackTop(ctx) - reinterpret_cast<uint8_t*>(f);
    ctx->form = callee.form;
    ctx->code = callee.data;
    ctx->codeSize = callee.size;
    ctx->position = 0;
    ctx->locals = callee.localCount > 0 ? VM_OpenLocals(callee.localCount) : nullptr;
    ++ctx->depth;
    return reinterpret_cast<uint8_t*>(f);
}

// The callees calls led to, by function id (ids 64 apart share a place), each kept while the
// script registry's change count is the one it was taken at (a code's form going away counts
// as a change).
KeptCallee g_callees[64];

uint8_t* DoCall(uint32_t word, uint8_t* sp, const uint8_t* inlineData, VMContext* ctx) {
    if (VM_FirstType(word) != VMT_INT) {
        VM_Error(ctx, "DoCall :: Execution Engine type error");
        return sp;
    }
    int32_t id = ReadI(inlineData);
    int32_t n = int32_t(uint16_t(word));
    // Arguments are variable items; code that pushed fewer bytes than n of them (a malformed
    // resource file) is stopped before the call reads or frees past the stack.
    if (StackTop(ctx) - sp < int64_t(n) * kValue) {
        VM_Error(ctx, "DoCall :: Execution Engine type error");
        return sp;
    }
    ScriptValue* args = Value(sp);
    ScriptValue result{};
    if (id >= 0 && id < kFirstScriptFunctionId) {
        if (id >= BuiltinFunctionCount) {
            VM_Error(ctx, "call to non-existent function %d", id);
            return ReplaceArguments(sp, n, result);
        }
        if (Runner_Switches.trace) TraceConsole->Output("func call = %s\n", BuiltinFunctions[id].name);
        BuiltinFunctions[id].function(&result, ctx->self, ctx->other, n, args);
        VM_CurrentContext = ctx; // a nested run may have changed it
        return ReplaceArguments(sp, n, result);
    }
    if (id >= kFirstScriptFunctionId && id < kFirstExtensionFunctionId) {
        int32_t index = id - kFirstScriptFunctionId;
        CScript* script = Script_Data(index);
        if (!script) {
            VM_Error(ctx, "call to non-existent script\n");
            return sp;
        }
        KeptCallee callee = CalleeFor(id);
        if (!callee.code) {
            // Native scripts, and text that compiled to no bytecode, run as script_execute would.
            ScriptArgumentList list{n, args};
            Script_Perform(index, ctx->self, ctx->other, n, &result, &list);
            VM_CurrentContext = ctx;
            return ReplaceArguments(sp, n, result);
        }
        if (n > kMaxScriptArguments) {
            VM_Error(ctx, "Script call with %d arguments: at most %d can be passed", n, kMaxScriptArguments);
            return ReplaceArguments(sp, n, result);
        }
        if (Runner_Switches.trace) TraceConsole->Output("script call = %s\n", script->GetName());
        return EnterScript(ctx, sp, n, callee, ctx->form + (ctx->position >> 2));
    }
    // Extension functions: a library's function, else the real 0.
    Extension_CallDllFunction(id - kFirstExtensionFunctionId, n, args, &result);
    return ReplaceArguments(sp, n, result);
}

// The top item of type `type` as a variable value (moved).
ScriptValue TakeValue(uint8_t type, uint8_t* sp) {
    ScriptValue v{};
    switch (type) {
    case VMT_DOUBLE: v.real = ReadD(sp); break;
    case VMT_FLOAT: v.real = ReadF(sp); break;
    case VMT_INT: v.real = ReadI(sp); break;
    case VMT_LONG: v.real = double(ReadL(sp)); break;
    case VMT_BOOL: v.real = sp[0] ? 1 : 0; break;
    case VMT_STRING: v.kind = VALUE_STRING; v.str = ReadS(sp); break;
    case VMT_VAR: v = *Value(sp); break;
    default: break;
    }
    return v;
}

uint8_t* DoRet(uint32_t word, uint8_t* sp, VMContext* ctx) {
    uint8_t type = VM_FirstType(word);
    ScriptValue v = TakeValue(type, sp);
    if (ctx->depth == 0) {
        // The result is read as a variable value.
        sp += kItemSize[type];
        sp -= kValue;
        *Value(sp) = v;
        ctx->returned = true;
        ctx->position = ctx->codeSize;
        return sp;
    }
    uint8_t* end = PopFrameToPosition(ctx);
    sp = end - kValue;
    *Value(sp) = v;
    return sp;
}

uint8_t* DoExit(uint8_t* sp, VMContext* ctx) {
    if (ctx->depth == 0) {
        ctx->position = ctx->codeSize;
        return sp;
    }
    return VM_ReturnFromCall(ctx);
}

// ---------------------------------------------------------------------------------------
// `with`.

inline WithIter* EnvAt(uint8_t* sp) { return reinterpret_cast<WithIter*>(sp); }
static_assert(sizeof(WithIter) % kSlot == 0);

uint8_t* DoPushEnv(uint32_t word, uint8_t* sp, VMContext* ctx, int32_t wordOffset) {
    int32_t target = ReadI(sp);
    sp += kSlot;
    if (target == -7 || target == -5) {
        VM_Error(ctx, target == -7 ? "Cannot use local in with statement" : "Cannot use global in with statement");
        return sp;
    }
    sp -= sizeof(WithIter);
    int32_t count = VM_WithBegin(EnvAt(sp), &ctx->self, &ctx->other, target, true);
    if (count <= 0) ctx->position = wordOffset + 4 * VM_BranchCount(word);
    return sp;
}

uint8_t* DoPopEnv(uint32_t word, uint8_t* sp, VMContext* ctx, int32_t wordOffset) {
    WithIter* env = EnvAt(sp);
    if (uint8_t(word >> 16) != VM_POPENV_EXIT_TYPES && VM_WithNext(env, &ctx->self)) {
        ctx->position = wordOffset + 4 * VM_BranchCount(word);
        return sp;
    }
    VM_WithEnd(env, &ctx->self, &ctx->other);
    return sp + sizeof(WithIter);
}

uint8_t* DoBreak(uint32_t word, uint8_t* sp, VMContext* ctx) {
    int32_t operand = VM_Operand(word);
    if (operand == -1) {
        int32_t index = ReadI(sp);
        if (index < 0) VM_Error(ctx, "Array index must be +'ve");
        else if (index >= ARRAY_ROW_STRIDE) VM_Error(ctx, "Array index must be < %d", ARRAY_ROW_STRIDE);
    } else if (operand == 0) {
        // A breakpoint or a break request: whoever listens sees the place, then the
        // instruction the break stands for runs as if there had been no break.
        int32_t at = ctx->position - 4;
        ctx->position = at;
        ctx->at = at;
        if (VM_BreakHook) VM_BreakHook(ctx);
        VM_RestoreBreakpoints();
        uint32_t covered;
        std::memcpy(&covered, ctx->code + at, 4);
        ctx->position = at + 4;
        // (an array-index check is a break word of its own and runs; a breakpoint's word left
        // in the code would only break again)
        if (covered != VM_BREAKPOINT_WORD) sp = VM_ExecInstruction(covered, sp, ctx->code + at + 4, ctx);
        VM_ApplyBreakpoints();
    }
    return sp;
}

void Branch(VMContext* ctx, uint32_t word, int32_t wordOffset) {
    ctx->position = wordOffset + 4 * VM_BranchCount(word);
}

inline void CountBranch() {
    if ((++VM_BranchCounter & 0xFFF) == 0) PumpMessagesFromCode();
}

// The run loop's count of a branch taken to pos from the word at `at`: every 4,096th lets
// the messages through, with the context showing where the code stands.
inline void CountBranchAt(VMContext& ctx, int32_t pos, int32_t at) {
    if ((++VM_BranchCounter & 0xFFF) == 0) {
        ctx.position = pos;
        ctx.at = at;
        PumpMessagesFromCode();
    }
}

// ---------------------------------------------------------------------------------------
// The forms the run loop handles itself.

// push.v / pop.v.v whose target and index lie on the stack: the target -7, an index of 0 or
// more.
inline bool IsIndexedLocal(uint32_t varWord, const uint8_t* sp) {
    constexpr uint32_t mask = VMVAR_TARGET_IN_OPERAND | VMVAR_NO_INDEX | VMVAR_INSTANCE_ID;
    return (varWord & mask) == 0 && ReadI(sp + kSlot) == -7 && ReadI(sp) >= 0;
}

// pop.v.T into a plain local: the value moves into it. False (nothing done) for the forms
// the general store handles: an array on either side, a type it refuses. The fields are
// written one by one (a whole-value copy through a temporary stalls on its narrow parts).
inline bool StoreLocal(VMLocalSlot* local, uint8_t type, uint8_t* item) {
    if (type == VMT_FLOAT || type >= 7) return false;
    if (type == VMT_VAR && Value_Kind(Value(item)) == VALUE_ARRAY) return false;
    ScriptValue* to = VM_MakeLocal(local);
    if (Value_Kind(to) != VALUE_REAL) {
        if (Value_Kind(to) == VALUE_ARRAY) return false;
        Code_FreeValue(to);
    }
    switch (type) {
    case VMT_DOUBLE: to->real = ReadD(item); break;
    case VMT_INT: to->real = ReadI(item); break;
    case VMT_LONG: to->real = double(ReadL(item)); break;
    case VMT_BOOL: to->real = item[0] ? 1 : 0; break;
    case VMT_STRING:
        to->kind = VALUE_STRING;
        to->str = ReadS(item);
        to->real = 0;
        return true;
    default: { // a variable value
        const ScriptValue* v = Value(item);
        to->kind = v->kind;
        to->ptr = v->ptr;
        to->real = v->real;
        return true;
    }
    }
    to->kind = VALUE_REAL;
    to->ptr = nullptr;
    return true;
}

// x of a fused run: a plain local, argumentN or self's variable holding a real; false for
// anything else.
inline __attribute__((always_inline)) bool ReadReal(const VMFusedRun* run, const VMLocalSlot* locals, CInstance* self, double* x) {
    const ScriptValue* v;
    if (__builtin_expect(run->read == VMREAD_LOCAL, 1)) {
        v = &locals[run->id].value; // not yet written: kVMLocalUnset, no real
    } else if (run->read == VMREAD_ARGUMENT) { // id: the argument's number
        if (run->id >= g_argumentLimit) return false;
        v = &g_arguments[run->id];
    } else if (run->read == VMREAD_SELF_POSITION) {
        return ReadSelfPosition(run, self, x);
    } else {
        // Through a temporary: x itself never has its address taken, so it stays in a register.
        double t;
        if (!ReadSelfReal(run, self, &t)) return false;
        *x = t;
        return true;
    }
    if (Value_Kind(v) != VALUE_REAL) return false;
    *x = v->real;
    return true;
}

// A run for self and other starts: the context's fields that a run changes are set afresh
// (what names the code and its stack block stays as it is).
inline void StartRun(VMContext& ctx, CInstance* self, CInstance* other) {
    ctx.self = self;
    ctx.other = other;
    ctx.code = ctx.codeBuffer->m_data;
    ctx.codeSize = ctx.codeBuffer->m_size;
    ctx.frame = 0;
    ctx.position = 0;
    ctx.at = 0;
    ctx.depth = 0;
    ctx.sp = nullptr;
    ctx.line = 0;
    ctx.withMark = VM_WithMark();
    ctx.returned = false;
    ctx.stopping = false;
    int32_t localCount = VM_FormLocalCount(ctx.form);
    ctx.locals = localCount > 0 ? VM_OpenLocals(localCount) : nullptr;
    ScriptArgumentSlotsInUse = kMaxScriptArguments; // the slots may have been filled from outside
}

// A plain handler's run starts (the compile error flag cleared, as Code_Execute clears it) ...
inline void StartHandlerRun(VMContext& ctx, CInstance* self, CInstance* other) {
    Code_Error_CompilePending = false;
    StartRun(ctx, self, other);
}

// A run's end, its code run out at depth 0 (every frame it pushed is popped, also when an
// error stopped it): the argument count as the run found it, its locals closed, its `with`
// instances let go.
inline void CloseRun(VMContext& ctx) {
    ScriptArgumentCount = ctx.savedArgumentCount;
    if (ctx.locals) {
        VM_CloseLocals(ctx.locals, VM_FormLocalCount(ctx.form));
        ctx.locals = nullptr;
    }
    VM_WithRelease(ctx.withMark);
}

// ... and ends, whatever a ret left released first. Ending twice does nothing more.
inline void EndHandlerRun(VMContext& ctx, uint8_t* sp) {
    if (ctx.returned && !ctx.stopping && sp + kValue <= StackTop(&ctx) && Value_Kind(Value(sp)) != VALUE_REAL)
        Code_FreeValue(Value(sp));
    ctx.returned = false;
    CloseRun(ctx);
}

// A handler's run for one instance after another (ctx.source), its code run out at depth 0:
// the instance's run ends as a run of its own would (a returned value released, its locals
// closed, its `with` instances let go), then the source gives the next instance. True when
// the loop starts that one itself; false when there is none, or when it must start through
// the whole entry (it is in ctx.pending then).
bool NextSelf(VMContext& ctx, uint8_t* sp) {
    EndHandlerRun(ctx, sp);
    CInstance* next = ctx.source->next(ctx.source);
    ctx.pending = next;
    if (!next || Runner_Switches.trace || VM_MadeForm(ctx.codeBuffer) != VM_FormOf(ctx.form)) return false;
    StartHandlerRun(ctx, next, next);
    return true;
}

// One instruction; position already points past the word.
inline __attribute__((always_inline)) uint8_t* Exec(uint32_t word, uint8_t* sp, const uint8_t* inlineData,
                                                    VMContext* ctx) {
    uint8_t opcode = VM_Opcode(word);
    if (opcode & 0x40) ctx->position += kInlineSize[VM_FirstType(word)];
    switch (opcode) {
    case VMOP_CONV: return DoConv(word, sp, ctx);
    case VMOP_ADD:
    case VMOP_SUB:
    case VMOP_MUL:
    case VMOP_DIV:
    case VMOP_REM:
    case VMOP_MOD:
    case VMOP_AND:
    case VMOP_OR:
    case VMOP_XOR:
    case VMOP_SHL:
    case VMOP_SHR: return DoArithmetic(opcode, word, sp, ctx);
    case VMOP_NEG:
    case VMOP_NOT: return DoUnary(opcode, word, sp, ctx);
    case VMOP_SLT:
    case VMOP_SLE:
    case VMOP_SEQ:
    case VMOP_SNE:
    case VMOP_SGE:
    case VMOP_SGT: return DoSet(opcode, word, sp, ctx); // real operands never get here (see Run)
    case VMOP_POP: return DoPop(word, sp, inlineData, ctx);
    case VMOP_DUP: return DoDup(word, sp, ctx);
    case VMOP_RET: return DoRet(word, sp, ctx);
    case VMOP_EXIT: return DoExit(sp, ctx);
    case VMOP_POPZ: return DoPopz(word, sp);
    case VMOP_B:
        CountBranch();
        Branch(ctx, word, ctx->position - 4);
        return sp;
    case VMOP_BT:
    case VMOP_BF: {
        CountBranch();
        bool truth = sp[0] != 0;
        if (truth == (opcode == VMOP_BT)) Branch(ctx, word, ctx->position - 4);
        return sp + kSlot;
    }
    case VMOP_PUSHENV: return DoPushEnv(word, sp, ctx, ctx->position - 4);
    case VMOP_POPENV: return DoPopEnv(word, sp, ctx, ctx->position - 4);
    case VMOP_PUSH: return DoPush(word, sp, inlineData, ctx);
    case VMOP_CALL: return DoCall(word, sp, inlineData, ctx);
    case VMOP_BREAK: return DoBreak(word, sp, ctx);
    default: return sp;
    }
}

// The run loop a debugger needs: one instruction at a time, read from the code itself (so a
// breakpoint's word is met), with the step-by-line test before each.
void RunLooking(VMContext& ctx, uint8_t*& top) {
    uint8_t* sp = top;
    for (;;) {
        int32_t pos = ctx.position;
        if (uint32_t(pos) >= uint32_t(ctx.codeSize)) { // the code has run out
            if (ctx.stopping) {
                Unwind(&ctx);
                break;
            }
            if (ctx.depth == 0) {
                if (ctx.source && NextSelf(ctx, sp)) {
                    sp = StackTop(&ctx);
                    continue;
                }
                break;
            }
            sp = VM_ReturnFromCall(&ctx);
            continue;
        }
        if (sp < ctx.stackBase + kVMStackHeadroom) {
            uint8_t* moved = sp;
            bool grown = Grow(&ctx, &moved, kVMStackHeadroom);
            sp = moved;
            if (!grown) {
                Overflow(&ctx);
                continue;
            }
        }
        if (VM_StepLine) {
            ctx.at = pos;
            const char* text;
            int32_t line;
            VM_RunningLine(&ctx, &text, &line);
            if (text != VM_StepLineText || line != VM_StepLineNumber) {
                VM_BreakRequest = true;
                VM_StepLine = false;
            }
        }
        uint32_t word;
        std::memcpy(&word, ctx.code + pos, 4);
        if (VM_BreakRequest) {
            VM_BreakRequest = false;
            VM_DebugRefresh();
            word = VM_BREAK_REQUEST_WORD;
        }
        ctx.at = pos;
        ctx.position = pos + 4;
        if (StackTop(&ctx) - sp > VM_StackHighWater) VM_StackHighWater = StackTop(&ctx) - sp;
        sp = Exec(word, sp, ctx.code + pos + 4, &ctx);
    }
    top = sp;
}

// The run loop. The common forms run here with the stack top and the running entry in
// locals: pushes of constants, of plain locals and of the arguments, stores into locals and
// into local array elements, real arithmetic and comparisons, branches and the usual
// conversions. Every other instruction, and every form here whose operands are not the
// plain case, goes to Exec with the context brought up to date first (a form never changes
// anything before it hands over). Each entry of the form carries its handler's address, so
// the next form is one indirect jump away; the position is the entry's distance from the
// form's start, worked out only where something outside the loop reads it. The code's end
// is an entry too, so nothing checks the position per instruction, and only the forms that
// push check the stack's headroom (after they pushed, before the next instruction runs).
void Run(VMContext& ctx, uint8_t*& top) {
    static void* table[kVMEntryCount]; // an entry's handler by index
    static void* single[kVMFusedEntryBase]; // a single instruction read from the code
    if (!table[0]) {
        auto set = [](uint8_t opcode, void* label) {
            for (int32_t t = 0; t < 16; ++t) table[opcode << 4 | t] = label;
        };
        for (void*& entry : table) entry = &&general;
        table[VMOP_PUSH << 4 | VMT_DOUBLE] = table[VMOP_PUSH << 4 | VMT_LONG] = &&push8;
        table[VMOP_PUSH << 4 | VMT_FLOAT] = table[VMOP_PUSH << 4 | VMT_INT] = table[VMOP_PUSH << 4 | VMT_BOOL] = &&push4;
        table[VMOP_PUSH << 4 | VMT_SPECIAL] = &&pushE;
        table[VMOP_PUSH << 4 | VMT_VAR] = &&pushV;
        table[VMOP_POP << 4 | VMT_VAR] = &&popV;
        set(VMOP_ADD, &&add);
        set(VMOP_SUB, &&sub);
        set(VMOP_MUL, &&mul);
        set(VMOP_DIV, &&divide);
        set(VMOP_MOD, &&mod);
        for (uint8_t op = VMOP_SLT; op <= VMOP_SGT; ++op) set(op, &&compare);
        set(VMOP_CONV, &&conv);
        set(VMOP_B, &&branch);
        set(VMOP_BT, &&branchTrue);
        set(VMOP_BF, &&branchFalse);
        set(VMOP_POPZ, &&popz);
        // call.i and ret.v run here; their other types are errors or rare (the general form).
        table[VMOP_CALL << 4 | VMT_INT] = &&call;
        table[VMOP_RET << 4 | VMT_VAR] = &&ret;
        // A run's first instruction alone reads its inline data from the code (the entry holds
        // the run); branches never start a run.
        std::memcpy(single, table, sizeof single);
        single[VMOP_PUSH << 4 | VMT_DOUBLE] = single[VMOP_PUSH << 4 | VMT_LONG] = &&push8Code;
        single[VMOP_PUSH << 4 | VMT_FLOAT] = single[VMOP_PUSH << 4 | VMT_INT] = single[VMOP_PUSH << 4 | VMT_BOOL] =
            &&push4Code;
        single[VMOP_PUSH << 4 | VMT_VAR] = &&pushVCode;
        single[VMOP_POP << 4 | VMT_VAR] = &&popVCode;
        for (int32_t t = 0; t < 16; ++t)
            single[VMOP_B << 4 | t] = single[VMOP_BT << 4 | t] = single[VMOP_BF << 4 | t] = &&general;
        table[VM_FusedEntry(VMFUSE_PUSH_LOCAL)] = &&pushLocal;
        table[VM_FusedEntry(VMFUSE_PUSH_SELF)] = &&pushSelf;
        table[VM_FusedEntry(VMFUSE_POP_LOCAL)] = &&popLocal;
        table[VM_FusedEntry(VMFUSE_POP_SELF)] = &&popSelf;
        table[VM_FusedEntry(VMFUSE_GENERAL)] = &&general;
        for (int32_t v = 0; v < 16; ++v) table[VM_FusedEntry(VMFUSE_END, v)] = &&end;
#define VM_SET_ARITHMETIC(OP)                                                                        \
    table[VM_FusedEntry(VMFUSE_READ_CONST_OP, VMOP_##OP & 15)] = &&readConstOp_##OP;                   \
    table[VM_FusedEntry(VMFUSE_CONST_READ_OP, VMOP_##OP & 15)] = &&constReadOp_##OP;                   \
    table[VM_FusedEntry(VMFUSE_CONST_OP, VMOP_##OP & 15)] = &&constOp_##OP;                            \
    table[VM_FusedEntry(VMFUSE_OP_STORE, VMOP_##OP & 15)] = &&opStore_##OP;                            \
    table[VM_FusedEntry(VMFUSE_OP_STORE_VALUES, VMOP_##OP & 15)] = &&opStoreValues_##OP;             \
    table[VM_FusedEntry(VMFUSE_LOCAL_OP_RUN, VMOP_##OP & 15)] = &&localOpRun_##OP;                   \
    table[VM_FusedEntry(VMFUSE_LOCAL_OP_ELEMENT, VMOP_##OP & 15)] = &&localOpElement_##OP;          \
    table[VM_FusedEntry(VMFUSE_SELF_OP_SELF, VMOP_##OP & 15)] = &&selfOpSelf_##OP;                   \
    table[VM_FusedEntry(VMFUSE_SELF_STORE_RUN, VMOP_##OP & 15)] = &&selfStoreRun_##OP;                \
    table[VM_FusedEntry(VMFUSE_READ_CONST_OP_CALL, VMOP_##OP & 15)] = &&readConstOpCall_##OP;
        VM_ARITHMETIC(VM_SET_ARITHMETIC)
#undef VM_SET_ARITHMETIC
        table[VM_FusedEntry(VMFUSE_LOCAL_ADD_CONST, VMOP_ADD & 15)] = &&localAddConst_ADD;
        table[VM_FusedEntry(VMFUSE_LOCAL_ADD_CONST, VMOP_SUB & 15)] = &&localAddConst_SUB;
        table[VM_FusedEntry(VMFUSE_LOCAL_APPEND_TEXT)] = &&localAppendText;
#define VM_SET_COMPARE(OP)                                                                           \
    for (int32_t bf = 0; bf < 2; ++bf) {                                                             \
        int32_t variant = VMOP_##OP - VMOP_SLT + 8 * bf;                                             \
        table[VM_FusedEntry(VMFUSE_COMPARE_BRANCH, variant)] = bf ? &&compareBranch_##OP##_BF : &&compareBranch_##OP##_BT; \
        table[VM_FusedEntry(VMFUSE_COMPARE_POSITION_BRANCH, variant)] =                              \
            bf ? &&comparePositionBranch_##OP##_BF : &&comparePositionBranch_##OP##_BT;              \
        table[VM_FusedEntry(VMFUSE_JUMP_COMPARE, variant)] = bf ? &&jumpBranch_##OP##_BF : &&jumpBranch_##OP##_BT; \
        table[VM_FusedEntry(VMFUSE_COMPARE_LOCAL_BRANCH, variant)] =                                 \
            bf ? &&compareLocalBranch_##OP##_BF : &&compareLocalBranch_##OP##_BT;                    \
        table[VM_FusedEntry(VMFUSE_JUMP_COMPARE_LOCAL, variant)] =                                   \
            bf ? &&jumpLocalBranch_##OP##_BF : &&jumpLocalBranch_##OP##_BT;                          \
    }
        VM_COMPARES(VM_SET_COMPARE)
#undef VM_SET_COMPARE
        table[VM_FusedEntry(VMFUSE_ELEMENT_READ)] = &&elementRead;
        table[VM_FusedEntry(VMFUSE_ELEMENT_STORE)] = &&elementStore;
        table[VM_FusedEntry(VMFUSE_SELF_NEGATE)] = &&selfNegate;
        table[VM_FusedEntry(VMFUSE_RETURN_ARGUMENT)] = &&returnArgument;
#define VM_SET_OP_RETURN(OP) table[VM_FusedEntry(VMFUSE_OP_RETURN, VMOP_##OP & 15)] = &&opReturn_##OP;
        VM_ARITHMETIC(VM_SET_OP_RETURN)
#undef VM_SET_OP_RETURN
    }

    if (VM_DebugHooks) [[unlikely]] { // a debugger breaks or steps: every instruction is looked at
        RunLooking(ctx, top);
        return;
    }
    uint8_t* sp = top;
    const uint8_t* code;
    const VMFusedOp* form;
    const VMFusedOp* op;
    uint8_t* limit;
    VMLocalSlot* locals;
    int32_t pos, at;
    uint32_t varWord;
    double l, r;
    uint8_t* rest;
    bool var;

// The byte offset of an entry's word.
#define VM_POS(entry) (int32_t((entry) - form) * 4)
#define VM_DISPATCH() goto* op->handler
// After a push: the headroom is made good before the next instruction runs.
#define VM_DISPATCH_PUSHED()                                                                         \
    do {                                                                                             \
        if (sp < limit) goto grow;                                                                   \
        goto* op->handler;                                                                           \
    } while (0)
// A branch taken from the entry `from` to op: every 4,096th lets the messages through, with
// the context showing where the code stands.
#define VM_COUNT_BRANCH(fromAt)                                                                      \
    do {                                                                                             \
        if ((++VM_BranchCounter & 0xFFF) == 0) {                                                     \
            ctx.position = VM_POS(op);                                                               \
            ctx.at = (fromAt);                                                                       \
            PumpMessagesFromCode();                                                                  \
        }                                                                                            \
    } while (0)

resume: // the context's code, position and stack as the loop's own
    code = ctx.code, form = ctx.form, pos = ctx.position, locals = ctx.locals;
    limit = ctx.stackBase + kVMStackHeadroom;
reenter:
    if (uint32_t(pos) >= uint32_t(ctx.codeSize)) goto ranOut; // past either end
    if (!VM_FormOf(form)->threaded) VM_ThreadForm(form, table);
    op = form + (pos >> 2);
    if (sp < limit) goto grow;
    VM_DISPATCH();

end: // an entry past the code's last word
    pos = VM_POS(op);
ranOut: // the code has run out
    ctx.position = pos;
    if (ctx.stopping) {
        Unwind(&ctx);
        top = sp;
        return;
    }
    if (ctx.depth == 0) {
        if (ctx.source && NextSelf(ctx, sp)) { // the next instance, from the code's first word:
            sp = StackTop(&ctx);                  // the same form (NextSelf found it unchanged)
            locals = ctx.locals, op = form;
            if (!VM_FormOf(form)->threaded) goto resume;
            if (sp < limit) goto grow;
            VM_DISPATCH();
        }
        top = sp;
        return;
    }
    sp = VM_ReturnFromCall(&ctx);
    goto resume;

grow: { // less than the headroom left below sp
    ctx.position = VM_POS(op);
    uint8_t* moved = sp; // sp itself stays in a register
    bool grown = Grow(&ctx, &moved, kVMStackHeadroom);
    sp = moved;
    if (!grown) {
        Overflow(&ctx);
        pos = ctx.position;
        goto reenter;
    }
    limit = ctx.stackBase + kVMStackHeadroom;
    if (StackTop(&ctx) - sp > VM_StackHighWater) VM_StackHighWater = StackTop(&ctx) - sp;
    VM_DISPATCH();
}

single: // the first instruction of a fused run, alone
    goto* single[VM_SingleEntry(op->word)];

    // The fused runs (Code_VMFuse), one handler per operation. Each checks everything first
    // and changes nothing before it knows the whole run takes the plain path; otherwise its
    // first instruction runs alone.
#define VM_FUSED_ARITHMETIC(OP)                                                                      \
    readConstOp_##OP : {                                                                             \
        const VMFusedRun* run = op->run;                                                             \
        double x, v;                                                                                 \
        if (!ReadReal(run, locals, ctx.self, &x) || !ArithmeticOf<VMOP_##OP, true>(x, run->k, &v)) goto single; \
        sp -= kValue;                                                                                \
        WriteRealValue(sp, v);                                                                       \
        op = run->next;                                                                           \
        VM_DISPATCH_PUSHED();                                                                        \
    }                                                                                                \
    constReadOp_##OP : {                                                                             \
        const VMFusedRun* run = op->run;                                                             \
        double x, v;                                                                                 \
        if (!ReadReal(run, locals, ctx.self, &x) || !ArithmeticOf<VMOP_##OP>(run->k, x, &v)) goto single; \
        sp -= kValue;                                                                                \
        WriteRealValue(sp, v);                                                                       \
        op = run->next;                                                                           \
        VM_DISPATCH_PUSHED();                                                                        \
    }                                                                                                \
    constOp_##OP : {                                                                                 \
        const VMFusedRun* run = op->run;                                                             \
        double v;                                                                                    \
        if (Value_Kind(Value(sp)) != VALUE_REAL || !ArithmeticOf<VMOP_##OP, true>(Value(sp)->real, run->k, &v)) \
            goto single;                                                                             \
        WriteRealValue(sp, v);                                                                       \
        op = run->next;                                                                           \
        VM_DISPATCH();                                                                               \
    }                                                                                                \
    opStore_##OP : {                                                                                 \
        const VMFusedRun* run = op->run;                                                             \
        double v;                                                                                    \
        ScriptValue* to = &locals[run->id2].value;                                                   \
        if (!FastReals(op->word, sp, &l, &r, &rest, &var) || !ArithmeticOf<VMOP_##OP>(l, r, &v) ||   \
            Value_Kind(to) != VALUE_REAL)                                                            \
            goto single;                                                                             \
        Code_SetReal(to, v);                                                                         \
        sp = rest;                                                                                   \
        op = run->next;                                                                           \
        VM_DISPATCH();                                                                               \
    }                                                                                                \
    localOpRun_##OP : { /* l op= (x op k) op2 k2, the constant divisors checked by the form */     \
        const VMFusedRun* run = op->run;                                                             \
        ScriptValue* local = &locals[op->slot].value;                                                \
        double x, v;                                                                                 \
        if (Value_Kind(local) != VALUE_REAL || !ReadReal(run, locals, ctx.self, &x)) goto single;    \
        if (run->constantFirst ? !Arithmetic(run->opcode, run->k, x, &v)                             \
                               : !Arithmetic<true>(run->opcode, x, run->k, &v))                      \
            goto single;                                                                             \
        if (run->opcode2) Arithmetic<true>(run->opcode2, v, run->k2, &v);                            \
        if (!ArithmeticOf<VMOP_##OP>(local->real, v, &v)) goto single;                               \
        Code_SetReal(local, v);                                                                      \
        op = run->next;                                                                           \
        VM_DISPATCH();                                                                               \
    }                                                                                                \
    localOpElement_##OP : { /* l op= a[x] op2 k2 */                                                 \
        const VMFusedRun* run = op->run;                                                             \
        ScriptValue* local = &locals[op->slot].value;                                                \
        double x, v;                                                                                 \
        if (Value_Kind(local) != VALUE_REAL || !ReadReal(run, locals, ctx.self, &x)) goto single;    \
        int32_t index;                                                                               \
        if (!ElementIndex(x, &index)) goto single;                                                   \
        const ScriptValue* element = LocalElement(&locals[run->id2], index);                         \
        if (!element || Value_Kind(element) != VALUE_REAL) goto single;                              \
        v = element->real;                                                                           \
        if (run->opcode2) Arithmetic<true>(run->opcode2, v, run->k2, &v);                            \
        if (!ArithmeticOf<VMOP_##OP>(local->real, v, &v)) goto single;                               \
        Code_SetReal(local, v);                                                                      \
        op = run->next;                                                                              \
        VM_DISPATCH();                                                                               \
    }                                                                                                \
    opStoreValues_##OP : { /* both operands variable values */                                     \
        const VMFusedRun* run = op->run;                                                             \
        double v;                                                                                    \
        ScriptValue* to = &locals[run->id2].value;                                                   \
        const ScriptValue* right = Value(sp);                                                        \
        const ScriptValue* left = Value(sp + kValue);                                                \
        if (Value_Kind(right) != VALUE_REAL || Value_Kind(left) != VALUE_REAL ||                     \
            !ArithmeticOf<VMOP_##OP>(left->real, right->real, &v) || Value_Kind(to) != VALUE_REAL)   \
            goto single;                                                                             \
        Code_SetReal(to, v);                                                                         \
        sp += 2 * kValue;                                                                            \
        op = run->next;                                                                           \
        VM_DISPATCH();                                                                               \
    }
    VM_ARITHMETIC(VM_FUSED_ARITHMETIC)
#undef VM_FUSED_ARITHMETIC

#define VM_LOCAL_ADD_CONST(OP, SIGN)                                                                 \
    localAddConst_##OP : {                                                                           \
        const VMFusedRun* run = op->run;                                                             \
        ScriptValue* local = &locals[run->id].value;                                                 \
        if (Value_Kind(local) != VALUE_REAL) goto single;                                            \
        Code_SetReal(local, local->real SIGN run->k);                                                \
        op = run->next;                                                                           \
        VM_DISPATCH();                                                                               \
    }
    VM_LOCAL_ADD_CONST(ADD, +)
    VM_LOCAL_ADD_CONST(SUB, -)
#undef VM_LOCAL_ADD_CONST

    // l += a text constant: the text goes after l's own (the single instructions copy l's text
    // to the stack, join the copy and store it back). The block grows by half again when it
    // has no room, so a text built up piece by piece moves now and then, not at every piece.
localAppendText: {
    const VMFusedRun* run = op->run;
    ScriptValue* local = &locals[run->id].value;
    char* text = local->kind == VALUE_STRING ? local->str : nullptr;
    if (!text || !MemoryManager_IsBlock(text)) goto single;
    const char* piece = PlaceAt(&ctx, ctx.depth > 0 ? ctx.frame : 0).code->String(run->id2);
    if (!piece) goto single;
    size_t length = std::strlen(text), added = std::strlen(piece);
    size_t need = length + added + 1;
    if (MemoryManager_GetSize(text) < need) {
        text = (char*)MM_GROW(text, Code_TextBlockSize(need + need / 2));
        local->str = text;
    }
    std::memcpy(text + length, piece, added + 1);
    local->real = 0;
    op = run->next;
    VM_DISPATCH();
}

    // Compare and branch; from b, the compare-and-branch run it leads to (a loop's back edge).
// RIGHT(right) reads the run's right side into `right` (false when it is no real).
#define VM_FUSED_COMPARE(NAME, RIGHT, OP, BRANCH)                                                    \
    compare##NAME##_##OP##_##BRANCH : {                                                              \
        const VMFusedRun* run = op->run;                                                             \
        double x, right;                                                                             \
        if (!ReadReal(run, locals, ctx.self, &x) || !RIGHT(right)) goto single;                      \
        op = Holds(VMOP_##OP, x - right) == (VMOP_##BRANCH == VMOP_BT) ? run->target : run->next;    \
        VM_COUNT_BRANCH(run->branchAt);                                                              \
        VM_DISPATCH();                                                                               \
    }                                                                                                \
    jump##NAME##_##OP##_##BRANCH : {                                                                 \
        const VMFusedRun* run = op->run;                                                             \
        double x, right;                                                                             \
        /* Neither the b nor the branch after it pumps: both are counted with one store. */        \
        if (uint32_t counted = uint32_t(VM_BranchCounter); ((counted + 2) & 0xFFF) >= 2) {             \
            op = run->jump;                                                                          \
            if (!ReadReal(run, locals, ctx.self, &x) || !RIGHT(right)) {                             \
                VM_BranchCounter = int32_t(counted + 1);                                             \
                VM_DISPATCH();                                                                       \
            }                                                                                        \
            VM_BranchCounter = int32_t(counted + 2);                                                 \
            op = Holds(VMOP_##OP, x - right) == (VMOP_##BRANCH == VMOP_BT) ? run->target : run->next; \
            VM_DISPATCH();                                                                           \
        }                                                                                            \
        if ((++VM_BranchCounter & 0xFFF) == 0) { /* the b pumps: the run follows as it would alone */ \
            at = VM_POS(op);                                                                         \
            op = run->jump;                                                                          \
            ctx.position = VM_POS(op);                                                               \
            ctx.at = at;                                                                             \
            PumpMessagesFromCode();                                                                  \
            VM_DISPATCH();                                                                           \
        }                                                                                            \
        op = run->jump;                                                                              \
        if (!ReadReal(run, locals, ctx.self, &x) || !RIGHT(right)) VM_DISPATCH();                    \
        op = Holds(VMOP_##OP, x - right) == (VMOP_##BRANCH == VMOP_BT) ? run->target : run->next;    \
        VM_COUNT_BRANCH(run->branchAt);                                                              \
        VM_DISPATCH();                                                                               \
    }
// Self's x or y against a constant.
#define VM_POSITION_COMPARE(OP, BRANCH)                                                              \
    comparePositionBranch_##OP##_##BRANCH : {                                                        \
        const VMFusedRun* run = op->run;                                                             \
        double x;                                                                                    \
        if (!ReadSelfPosition(run, ctx.self, &x)) goto single;                                       \
        op = Holds(VMOP_##OP, x - run->k) == (VMOP_##BRANCH == VMOP_BT) ? run->target : run->next;   \
        VM_COUNT_BRANCH(run->branchAt);                                                              \
        VM_DISPATCH();                                                                               \
    }
#define VM_CONSTANT_RIGHT(right) ((right = run->k), true)
#define VM_LOCAL_RIGHT(right)                                                                        \
    (Value_Kind(&locals[run->id2].value) == VALUE_REAL && ((right = locals[run->id2].value.real), true))
#define VM_FUSED_COMPARES(OP)                                                                        \
    VM_POSITION_COMPARE(OP, BT)                                                                      \
    VM_POSITION_COMPARE(OP, BF)                                                                      \
    VM_FUSED_COMPARE(Branch, VM_CONSTANT_RIGHT, OP, BT)                                              \
    VM_FUSED_COMPARE(Branch, VM_CONSTANT_RIGHT, OP, BF)                                              \
    VM_FUSED_COMPARE(LocalBranch, VM_LOCAL_RIGHT, OP, BT)                                            \
    VM_FUSED_COMPARE(LocalBranch, VM_LOCAL_RIGHT, OP, BF)
    VM_COMPARES(VM_FUSED_COMPARES)
#undef VM_FUSED_COMPARES
#undef VM_POSITION_COMPARE
#undef VM_CONSTANT_RIGHT
#undef VM_LOCAL_RIGHT
#undef VM_FUSED_COMPARE

    // self a = a op b: both read as reals, the store a plain one (a user variable holding a
    // real, or x or y through their setters' work).
#define VM_SELF_OP_SELF(OP)                                                                          \
    selfOpSelf_##OP : {                                                                              \
        if (!SelfOpSelf<VMOP_##OP>(op->run, ctx.self)) goto single;                                  \
        op = op->run->next;                                                                          \
        VM_DISPATCH();                                                                               \
    }
    VM_ARITHMETIC(VM_SELF_OP_SELF)
#undef VM_SELF_OP_SELF

    // self a = x op k or k op x (x a local, argumentN or self's variable), the store as above.
#define VM_SELF_STORE_RUN(OP)                                                                        \
    selfStoreRun_##OP : {                                                                            \
        const VMFusedRun* run = op->run;                                                             \
        double x, v;                                                                                 \
        if (!ReadReal(run, locals, ctx.self, &x) ||                                                  \
            !(run->constantFirst ? ArithmeticOf<VMOP_##OP>(run->k, x, &v)                            \
                                 : ArithmeticOf<VMOP_##OP, true>(x, run->k, &v)) ||                  \
            !StoreSelfRealNow(ctx.self, run->selfTarget2, run->id2, &run->hint2, v))                 \
            goto single;                                                                             \
        op = run->next;                                                                              \
        VM_DISPATCH();                                                                               \
    }
    VM_ARITHMETIC(VM_SELF_STORE_RUN)
#undef VM_SELF_STORE_RUN

selfNegate: // self a = -b
    if (!SelfNegate(op->run, ctx.self)) goto single;
    op = op->run->next;
    VM_DISPATCH();

elementRead: {
    const VMFusedRun* run = op->run;
    double x;
    if (!ReadReal(run, locals, ctx.self, &x)) goto single;
    int32_t index;
    if (!ElementIndex(x, &index)) goto single;
    const ScriptValue* element = LocalElement(&locals[run->id2], index);
    if (!element || Value_Kind(element) != VALUE_REAL) goto single;
    sp -= kValue;
    CopyRealValue(Value(sp), element);
    op = run->next;
    VM_DISPATCH_PUSHED();
}
elementStore: {
    const VMFusedRun* run = op->run;
    double x;
    if (!ReadReal(run, locals, ctx.self, &x)) goto single;
    int32_t index;
    ScriptValue v; // the value is checked first: only a store that goes ahead grows the array
    if (!ElementIndex(x, &index) || !StoredReal(run->type, sp, &v)) goto single;
    ScriptValue* element = LocalElementToWrite(&locals[run->id2], index);
    if (!element || Value_Kind(element) != VALUE_REAL) goto single;
    *element = v;
    sp += kItemSize[run->type];
    op = run->next;
    VM_DISPATCH();
}

push8:
    sp -= kSlot;
    std::memcpy(sp, &op->data, 8);
    op += 3;
    VM_DISPATCH_PUSHED();
push8Code:
    sp -= kSlot;
    std::memcpy(sp, code + VM_POS(op) + 4, 8);
    op += 3;
    VM_DISPATCH_PUSHED();
push4:
    sp -= kSlot;
    std::memcpy(sp, &op->data, 4);
    op += 2;
    VM_DISPATCH_PUSHED();
push4Code:
    sp -= kSlot;
    std::memcpy(sp, code + VM_POS(op) + 4, 4);
    op += 2;
    VM_DISPATCH_PUSHED();
pushE:
    sp -= kSlot;
    WriteI(sp, VM_Operand(op->word));
    op += 1;
    VM_DISPATCH_PUSHED();
pushVCode:
    varWord = uint32_t(ReadI(code + VM_POS(op) + 4));
    goto pushVariable;
pushV:
    varWord = uint32_t(op->data);
pushVariable:
    if (IsPlainLocal(op->word, varWord)) goto pushLocal;
    if (IsPlainSelf(op->word, varWord)) goto pushSelfVariable;
    if (IsIndexedLocal(varWord, sp)) {
        const ScriptValue* element = LocalElement(&locals[op->slot], ReadI(sp));
        if (!element || Value_Kind(element) != VALUE_REAL) goto general;
        sp += 2 * kSlot - kValue;
        CopyRealValue(Value(sp), element);
        op += 2;
        VM_DISPATCH_PUSHED();
    }
    goto general;
pushLocal: {
    const ScriptValue* local = &locals[op->slot].value;
    if (Value_Kind(local) != VALUE_REAL) goto general;
    sp -= kValue; // field by field: the local's fields were just written one by one
    Value(sp)->kind = local->kind;
    Value(sp)->ptr = local->ptr;
    Value(sp)->real = local->real;
    op += 2;
    VM_DISPATCH_PUSHED();
}
pushSelf:
    varWord = uint32_t(op->data);
pushSelfVariable: {
    int32_t id = int32_t(varWord & VMVAR_ID_MASK);
    int32_t k = ArgumentSlot(id);
    if (k < 0) {
        if (!PushSelfReal(ctx.self, VM_Operand(op->word), id, Value(sp - kValue))) goto general;
        sp -= kValue;
        op += 2;
        VM_DISPATCH_PUSHED();
    }
    if (k >= g_argumentLimit || Value_Kind(&g_arguments[k]) != VALUE_REAL) goto general;
    sp -= kValue;
    CopyRealValue(Value(sp), &g_arguments[k]);
    op += 2;
    VM_DISPATCH_PUSHED();
}
popVCode:
    varWord = uint32_t(ReadI(code + VM_POS(op) + 4));
    goto popVariable;
popV:
    varWord = uint32_t(op->data);
popVariable:
    if (IsPlainLocal(op->word, varWord)) goto popLocal;
    if (IsPlainSelf(op->word, varWord)) goto popSelfVariable;
    if (IsIndexedLocal(varWord, sp)) {
        uint8_t type = VM_SecondType(op->word);
        uint8_t* value = sp + 2 * kSlot;
        ScriptValue v;
        if (!StoredReal(type, value, &v)) goto general;
        ScriptValue* element = LocalElementToWrite(&locals[op->slot], ReadI(sp));
        if (!element || Value_Kind(element) != VALUE_REAL) goto general;
        *element = v;
        sp = value + kItemSize[type];
        op += 2;
        VM_DISPATCH();
    }
    goto general;
popLocal: {
    uint8_t type = VM_SecondType(op->word);
    if (!StoreLocal(&locals[op->slot], type, sp)) goto general;
    sp += kItemSize[type];
    op += 2;
    VM_DISPATCH();
}
popSelf:
    varWord = uint32_t(op->data);
popSelfVariable: {
    uint8_t type = VM_SecondType(op->word);
    int32_t id = int32_t(varWord & VMVAR_ID_MASK);
    SelfStore done = StoreSelfReal(ctx.self, VM_Operand(op->word), id, type, sp);
    if (done == SELF_STORE_GENERAL) goto general;
    sp += kItemSize[type];
    if (done == SELF_STORE_REFUSED) {
        at = VM_POS(op);
        ctx.position = at + 8;
        ctx.at = at;
        ReportStore(&ctx, false, id);
        pos = ctx.position; // past the end when the error stopped the code
        goto reenter;
    }
    op += 2;
    VM_DISPATCH();
}
add:
    if (!FastReals(op->word, sp, &l, &r, &rest, &var)) goto general;
    sp = PushNumber(rest, K_DOUBLE, var, l + r, 0, 0);
    op += 1;
    VM_DISPATCH();
sub:
    if (!FastReals(op->word, sp, &l, &r, &rest, &var)) goto general;
    sp = PushNumber(rest, K_DOUBLE, var, l - r, 0, 0);
    op += 1;
    VM_DISPATCH();
mul:
    if (!FastReals(op->word, sp, &l, &r, &rest, &var)) goto general;
    sp = PushNumber(rest, K_DOUBLE, var, l * r, 0, 0);
    op += 1;
    VM_DISPATCH();
divide: // a divisor near zero gives the general form's error
    if (!FastReals(op->word, sp, &l, &r, &rest, &var) || std::fabs(r) < 1e-10) goto general;
    sp = PushNumber(rest, K_DOUBLE, var, l / r, 0, 0);
    op += 1;
    VM_DISPATCH();
mod:
    if (!FastReals(op->word, sp, &l, &r, &rest, &var) || std::fabs(r) < 1e-10) goto general;
    sp = PushNumber(rest, K_DOUBLE, var, Remainder(l, r), 0, 0);
    op += 1;
    VM_DISPATCH();
compare:
    if (!FastReals(op->word, sp, &l, &r, &rest, &var)) goto general;
    sp = PushBool(rest, Holds(VM_Opcode(op->word), l - r));
    op += 1;
    VM_DISPATCH();
conv:
    if (!FastConv(op->word, sp)) goto general;
    op += 1;
    VM_DISPATCH_PUSHED();
branchTrue:
    sp += kSlot;
    at = VM_POS(op);
    op = sp[-kSlot] != 0 ? op->to : op + 1;
    VM_COUNT_BRANCH(at);
    VM_DISPATCH();
branchFalse:
    sp += kSlot;
    at = VM_POS(op);
    op = sp[-kSlot] == 0 ? op->to : op + 1;
    VM_COUNT_BRANCH(at);
    VM_DISPATCH();
branch:
    at = VM_POS(op);
    op = op->to;
    VM_COUNT_BRANCH(at);
    VM_DISPATCH();
popz:
    sp = DoPopz(op->word, sp);
    op += 1;
    VM_DISPATCH();

call: { // call.i carries its id inline; a bytecode script is entered here, the rest in DoCall
    at = int32_t(op->data >> 32);
    ctx.at = at;
    int64_t used = StackTop(&ctx) - sp;
    if (used > VM_StackHighWater) VM_StackHighWater = used;
    int32_t id = int32_t(op->data);
    const KeptCallee* callee = &g_callees[uint32_t(id) & 63];
    if (callee->stamp != Script_Changes || callee->id != id) [[unlikely]] {
        g_callees[uint32_t(id) & 63] = CalleeFor(id);
        if (callee->form && !VM_FormOf(callee->form)->threaded) VM_ThreadForm(callee->form, table);
    }
    int32_t n = int32_t(uint16_t(op->word));
    if (!callee->form || n > kMaxScriptArguments || Runner_Switches.trace || used < int64_t(n) * kValue) {
        ctx.position = at + 8;
        sp = DoCall(op->word, sp, code + at + 4, &ctx);
        goto resume;
    }
    sp = EnterScript(&ctx, sp, n, *callee, op + 2);
    // The callee's first word (the stack block is the same, so the headroom is too).
    form = callee->form, code = callee->data, locals = ctx.locals;
    op = form;
    VM_DISPATCH_PUSHED();
}
    // x op k pushed as a call's last argument, then the call; x argumentN most often.
#define VM_READ_CONST_OP_CALL(OP)                                                                    \
    readConstOpCall_##OP : {                                                                         \
        const VMFusedRun* run = op->run;                                                             \
        double x, v;                                                                                 \
        if (run->read == VMREAD_ARGUMENT) {                                                          \
            if (run->id >= g_argumentLimit || Value_Kind(&g_arguments[run->id]) != VALUE_REAL) goto single; \
            x = g_arguments[run->id].real;                                                           \
        } else if (!ReadReal(run, locals, ctx.self, &x)) {                                           \
            goto single;                                                                             \
        }                                                                                            \
        if (!ArithmeticOf<VMOP_##OP, true>(x, run->k, &v)) goto single;                              \
        sp -= kValue;                                                                                \
        WriteRealValue(sp, v);                                                                       \
        op = run->next;                                                                              \
        if (sp < limit) goto grow;                                                                   \
        goto call;                                                                                   \
    }
    VM_ARITHMETIC(VM_READ_CONST_OP_CALL)
#undef VM_READ_CONST_OP_CALL
    // A return inside a call: the value v (already read off the stack) goes where the frame's
    // arguments began, and the caller goes on at its word after the call.
#define VM_RETURN_TO_CALLER(STORE)                                                                   \
    do {                                                                                             \
        const VMCallFrame* f = PopFrame(&ctx);                                                       \
        sp = FrameEnd(f) - kValue;                                                                   \
        STORE;                                                                                       \
        op = f->returnOp;                                                                            \
        form = ctx.form, code = ctx.code, locals = ctx.locals;                                       \
        VM_DISPATCH();                                                                               \
    } while (0)
returnArgument: { // push.v argumentN; ret.v inside a call: the argument moves over the frame
    const VMFusedRun* run = op->run;
    if (ctx.depth == 0 || run->id >= g_argumentLimit) goto single;
    const ScriptValue* argument = &g_arguments[run->id];
    if (Value_Kind(argument) != VALUE_REAL) goto single;
    ScriptValue v;
    CopyRealValue(&v, argument);
    ctx.at = run->branchAt; // the ret
    VM_RETURN_TO_CALLER(CopyRealValue(Value(sp), &v));
}
    // l op r; ret.v inside a call, both reals: the result moves over the frame.
#define VM_OP_RETURN(OP)                                                                             \
    opReturn_##OP : {                                                                                \
        const ScriptValue* right = Value(sp);                                                        \
        const ScriptValue* left = Value(sp + kValue);                                                \
        double v;                                                                                    \
        if (ctx.depth == 0 || Value_Kind(right) != VALUE_REAL || Value_Kind(left) != VALUE_REAL ||   \
            !ArithmeticOf<VMOP_##OP>(left->real, right->real, &v))                                   \
            goto single;                                                                             \
        ctx.at = op->run->branchAt; /* the ret */                                                    \
        VM_RETURN_TO_CALLER(WriteRealValue(sp, v));                                                  \
    }
    VM_ARITHMETIC(VM_OP_RETURN)
#undef VM_OP_RETURN
ret: // ret.v
    at = VM_POS(op);
    ctx.at = at;
    if (ctx.depth > 0) { // the value moves over the frame
        ScriptValue v;
        v.kind = Value(sp)->kind;
        v.ptr = Value(sp)->ptr;
        v.real = Value(sp)->real;
        VM_RETURN_TO_CALLER((Value(sp)->kind = v.kind, Value(sp)->ptr = v.ptr, Value(sp)->real = v.real));
    }
    ctx.position = at + 4;
    sp = DoRet(op->word, sp, &ctx);
    goto resume;
#undef VM_RETURN_TO_CALLER

general: // everything else, with the context brought up to date
    at = VM_POS(op);
    ctx.position = at + 4;
    ctx.at = at;
    if (StackTop(&ctx) - sp > VM_StackHighWater) VM_StackHighWater = StackTop(&ctx) - sp;
    sp = Exec(op->word, sp, code + at + 4, &ctx);
    goto resume;
#undef VM_POS
#undef VM_DISPATCH
#undef VM_DISPATCH_PUSHED
#undef VM_COUNT_BRANCH
}
} // namespace

uint8_t* VM_ExecInstruction(uint32_t word, uint8_t* sp, const uint8_t* inlineData, VMContext* context) {
    return Exec(word, sp, inlineData, context);
}

namespace {
// What names a run's code, and the stack block of its nesting level.
inline void SetRunCode(VMContext& ctx, int32_t level, VMBuffer* code, const VMFusedOp* ops, const char* name,
                       VMBuffer* lineTable, const char* text) {
    ctx.stackBase = g_stacks[level].base;
    ctx.stackSize = g_stacks[level].size;
    ctx.codeBuffer = code;
    ctx.form = ops;
    ctx.name = name;
    ctx.lineTable = lineTable;
    ctx.text = text;
    ctx.level = level;
}

// A run at nesting level `level` (ctx names its code) begins for self and other, with the
// source of the instances after self (null: none): the argument slots are filled first, as
// the run reads them there when it runs inside a call. Gives the running context it replaces.
inline VMContext* OpenRun(VMContext& ctx, int32_t level, CInstance* self, CInstance* other, CodeSelfSource* source) {
    ArgumentsToSlots();
    g_runLevel = level + 1;
    ctx.savedArgumentCount = ScriptArgumentCount;
    ctx.source = source;
    ctx.pending = nullptr;
    StartRun(ctx, self, other);
    VMContext* outer = VM_CurrentContext;
    VM_CurrentContext = &ctx;
    return outer;
}

// One run of code (whose interpreter form is ops) at nesting level `level`, whose stack
// block is made: the context is filled field by field (no block clear ahead of the stores),
// a frame without locals opens none, and the value the code leaves goes into result when one
// is wanted (returned, or an expression's).
void RunAtLevel(int32_t level, VMBuffer* code, const VMFusedOp* ops, const char* name, CInstance* self,
                CInstance* other, VMBuffer* lineTable, const char* text, ScriptValue* result, bool expression) {
    VMContext ctx;
    SetRunCode(ctx, level, code, ops, name, lineTable, text);
    VMContext* outer = OpenRun(ctx, level, self, other, nullptr);

    uint8_t* sp = StackTop(&ctx);
    Run(ctx, sp);

    if (result && !ctx.stopping && (ctx.returned || expression) && sp + kValue <= StackTop(&ctx)) {
        Code_FreeValue(result);
        *result = *Value(sp);
    }
    CloseRun(ctx);
    VM_CurrentContext = outer;
    g_runLevel = level;
}
} // namespace

void VM_Execute(const char* name, CInstance* self, CInstance* other, VMBuffer* code, ScriptValue* result,
                VMBuffer* lineTable, const char* text, bool expression) {
    if (Runner_Switches.trace) TraceConsole->Output("script = %s\n", name ? name : "");
    if (!code || !code->m_data) return;

    // This level's stack block.
    int32_t level = g_runLevel;
    if (level >= g_stackLevels) {
        g_stacks = (StackBlock*)MM_REALLOC(g_stacks, size_t(level + 1) * sizeof(StackBlock));
        g_stackLevels = level + 1;
    }
    if (!g_stacks[level].base) g_stacks[level] = {(uint8_t*)MM_ALLOC(kVMStackStart, false), kVMStackStart};
    RunAtLevel(level, code, VM_FusedForm(code), name, self, other, lineTable, text, result, expression);
}

void Code_FillArgumentSlots() {
    ArgumentsToSlots();
}

namespace {
// A plain handler's run context at each nesting level, kept from one run to the next: a walk
// runs one handler for one instance after another, so what names the code and its stack block
// is filled once and only what a run changes is set again. Each is made once and stays where
// it is (the running context is pointed at while nested runs make deeper ones).
VMContext** g_handlerContexts = nullptr;
int32_t g_handlerLevels = 0;

VMContext& HandlerContext(int32_t level) {
    if (level >= g_handlerLevels) [[unlikely]] {
        g_handlerContexts = (VMContext**)MM_REALLOC(g_handlerContexts, size_t(level + 1) * sizeof(VMContext*));
        for (int32_t i = g_handlerLevels; i <= level; ++i) {
            g_handlerContexts[i] = (VMContext*)MM_ALLOC(sizeof(VMContext), true);
            *g_handlerContexts[i] = VMContext{};
        }
        g_handlerLevels = level + 1;
    }
    return *g_handlerContexts[level];
}
} // namespace

namespace {
// Runs the handler's code for self and other, then, with a source, for each instance it gives
// that the loop can start itself; gives the instance the source gave that is still to run
// (null: none, or no source).
CInstance* RunHandler(VMBuffer* code, CInstance* self, CInstance* other, CodeSelfSource* source, const char* name,
                      VMBuffer* lineTable, const char* text) {
    int32_t level = g_runLevel;
    const VMFusedForm* made = code && code->m_data ? VM_MadeForm(code) : nullptr;
    if (Runner_Switches.trace || !made || level >= g_stackLevels || !g_stacks[level].base) [[unlikely]] {
        // The first run of these bytes or at this level, or the trace on: the whole entry.
        ScriptValue result{};
        VM_Execute(name, self, other, code, &result, lineTable, text);
        if (Value_Kind(&result) != VALUE_REAL) Code_FreeValue(&result); // whatever it returned is not wanted
        return source ? source->next(source) : nullptr;
    }
    VMContext& ctx = HandlerContext(level);
    const StackBlock& block = g_stacks[level];
    if (ctx.form != made->ops || ctx.codeBuffer != code || ctx.name != name || ctx.lineTable != lineTable ||
        ctx.text != text || ctx.stackBase != block.base || ctx.stackSize != block.size) [[unlikely]]
        SetRunCode(ctx, level, code, made->ops, name, lineTable, text);
    Code_Error_CompilePending = false;
    VMContext* outer = OpenRun(ctx, level, self, other, source);

    uint8_t* sp = StackTop(&ctx);
    Run(ctx, sp);

    bool stopped = ctx.stopping; // the source was not asked for the next instance
    EndHandlerRun(ctx, sp);
    VM_CurrentContext = outer;
    g_runLevel = level;
    if (!source) return nullptr;
    return stopped ? source->next(source) : ctx.pending;
}
} // namespace

void VM_ExecuteHandler(VMBuffer* code, CInstance* self, CInstance* other, const char* name, VMBuffer* lineTable,
                       const char* text) {
    RunHandler(code, self, other, nullptr, name, lineTable, text);
}

void VM_ExecuteHandlerFor(VMBuffer* code, CInstance* self, CodeSelfSource* source, const char* name,
                          VMBuffer* lineTable, const char* text) {
    while (self) {
        Code_Error_CompilePending = false;
        self = RunHandler(code, self, self, source, name, lineTable, text);
    }
}

void VM_FreeStacks() {
    MemoryManager_Free(g_aside.values);
    MemoryManager_Free(g_aside.counts);
    g_aside = SetAside{};
    for (int32_t i = 0; i < g_stackLevels; ++i) MemoryManager_Free(g_stacks[i].base);
    MemoryManager_Free(g_stacks);
    g_stacks = nullptr;
    g_stackLevels = 0;
    for (int32_t i = 0; i < g_handlerLevels; ++i) MemoryManager_Free(g_handlerContexts[i]);
    MemoryManager_Free(g_handlerContexts);
    g_handlerContexts = nullptr;
    g_handlerLevels = 0;
}
