// Code_Native: the compiled function table and the runtime entry points of native code.
#include "Files/Language/Code_Native.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Instance_Main.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_PendingLists.h"
#include "Platform/MemoryManager.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

// The height of the shared `with` instance stack. g_withTop below is a reference to it, so the
// header's inline VM_WithMark and VM_WithRelease move the same height that the functions here push
// and pop.
int32_t VM_WithTop = 0;

namespace {
// The table handed over by Code_SetNativeFunctions is kept as a pointer and never copied, so the
// caller's array must stay alive for as long as entries are looked up.
const NativeFunctionEntry* g_entries = nullptr;
int32_t g_count = 0;

// The instances of the running `with` statements, innermost last. It only grows, so a `with`
// allocates nothing once the deepest nesting has been seen.
CInstance** g_withStack = nullptr;
int32_t& g_withTop = VM_WithTop;
int32_t g_withCapacity = 0;

// Capacity doubles from 64 (64, 128, 256, …). MM_REALLOC may move the whole stack, so no pointer
// into g_withStack may be held across a push; WithIter keeps indexes for that reason.
void WithPush(CInstance* instance) {
    if (g_withTop == g_withCapacity) {
        int32_t capacity = g_withCapacity ? g_withCapacity * 2 : 64;
        g_withStack = (CInstance**)MM_REALLOC(g_withStack, size_t(capacity) * sizeof(CInstance*));
        g_withCapacity = capacity;
    }
    g_withStack[g_withTop++] = instance;
    ++Instance_Visits;
}

// Lays out the live instances collected so far above start as the walk reads them: the first
// slot empty, each slot the instance found before the next one, the last found becoming self.
// Returns the count and leaves the cursor one past the last slot written.
int32_t WithFinish(WithIter* iter, int32_t start, CInstance** self, CInstance** other) {
    // Example: start 10, with A, B and C pushed at 10, 11 and 12 (top 13). Self becomes C, the
    // slots become null, A and B, and the cursor is 13. VM_WithNext then reads 12 (B) and 11 (A),
    // and stops at the null in 10. So the order is C, B, A, the reverse of the order collected.
    int32_t count = g_withTop - start;
    if (count == 0) return 0;
    *self = g_withStack[g_withTop - 1];
    for (int32_t i = g_withTop - 1; i > start; --i) g_withStack[i] = g_withStack[i - 1];
    g_withStack[start] = nullptr;
    *other = iter->savedSelf;
    iter->block = start;
    iter->cursor = g_withTop;
    return count;
}
} // namespace

// A null table stores a count of 0, so Code_NativeFunction then returns null for every index.
void Code_SetNativeFunctions(const NativeFunctionEntry* entries, int32_t count) {
    g_entries = entries;
    g_count = entries ? count : 0;
}

int32_t Code_NativeFunctionCount() {
    return g_count;
}

const NativeFunctionEntry* Code_NativeFunction(int32_t index) {
    if (index < 0 || index >= g_count) return nullptr;
    return &g_entries[index];
}

// Up to 16 arguments are copied into the stack array, and more go to a heap block freed after the
// call. A negative count is treated as 0. The built-in receives the copies, which are freed
// afterwards, so nothing it does to them reaches the caller's values.
ScriptValue* VM_CallBuiltin(int32_t index, CInstance* self, CInstance* other, ScriptValue* result,
                            int32_t argumentCount, ScriptValue** arguments) {
    constexpr int32_t kLocal = 16;
    ScriptValue local[kLocal];
    int32_t n = argumentCount > 0 ? argumentCount : 0;
    ScriptValue* copies = n <= kLocal ? local : (ScriptValue*)MM_ALLOC(size_t(n) * sizeof(ScriptValue), true);
    for (int32_t i = 0; i < n; ++i) {
        copies[i] = ScriptValue{};
        Code_CopyValue(&copies[i], arguments[i]);
    }
    BuiltinFunctions[index].function(result, self, other, n, copies);
    for (int32_t i = 0; i < n; ++i) Code_FreeValue(&copies[i]);
    if (copies != local) MemoryManager_Free(copies);
    return result;
}

// Block -1 is the state of every case that puts nothing on the stack: VM_WithNext is then false at
// once and VM_WithEnd leaves the stack height alone.
int32_t VM_WithBegin(WithIter* iter, CInstance** self, CInstance** other, int32_t target, bool bytecode) {
    iter->savedSelf = *self;
    iter->savedOther = *other;
    iter->block = -1;
    iter->cursor = -1;
    if (target == -1 || target == -6) {
        *other = iter->savedSelf;
        return 1;
    }
    // Target -2 swaps the pair: the old other becomes self and the old self becomes other.
    if (target == -2) {
        *self = iter->savedOther;
        *other = iter->savedSelf;
        return 1;
    }
    // These targets return -1 and change neither self nor other. Any target below -7 gives 0
    // instances.
    if (target == -4 || target == -5 || target == -7) return -1;
    if (target < -7) return 0;
    // The height before pushing marks where this statement's instances begin, above those of any
    // enclosing `with` still on the stack.
    int32_t start = g_withTop;
    if (target == -3) {
        if (!Run_Room) return 0;
        for (CInstance* inst = Run_Room->m_active.first; inst; inst = inst->next)
            if (inst->IsLive()) WithPush(inst);
        int32_t count = WithFinish(iter, start, self, other);
        // For bytecode with two instances A then B, WithFinish leaves self B and slot start+1
        // holding A. The swap makes self A and the slot B, so VM_WithNext yields B and the visit
        // follows collection order.
        if (bytecode && count == 2) std::swap(*self, g_withStack[start + 1]);
        return count;
    }
    if (target < kFirstInstanceId) {
        CObject* object = VM_FindObject(target);
        if (!object) return 0;
        // The object's instances are pushed first and the pending object changes after them, so
        // under the reverse visit order the pending ones are reached first.
        for (auto* node = object->m_recursiveInstances.head; node; node = node->next)
            if (node->data && node->data->IsLive()) WithPush(node->data);
        for (int32_t i = 0; i < PendingObjectChangeList.count; ++i) {
            auto* inst = (CInstance*)PendingObjectChangeList.items[i];
            if (inst->IsLive() && inst->object_index == target) WithPush(inst);
        }
        if (bytecode)
            for (int32_t i = 0; i < PendingActivationList.count; ++i) {
                auto* inst = (CInstance*)PendingActivationList.items[i];
                if (inst->IsLive() && inst->object_index == target) WithPush(inst);
            }
        int32_t count = WithFinish(iter, start, self, other);
        if (bytecode && count == 2) std::swap(*self, g_withStack[start + 1]); // first, then second
        return count;
    }
    // An instance id is visited alone, without touching the stack; an unknown or no longer live
    // instance gives 0.
    CInstance* inst = VM_FindInstance(target);
    if (!inst || !inst->IsLive()) return 0;
    *other = iter->savedSelf;
    *self = inst;
    return 1;
}

bool VM_WithNext(WithIter* iter, CInstance** self) {
    // The walk ends when there is no block or the cursor is back at the block. It also ends on the
    // null slot WithFinish wrote at the block's start.
    if (iter->block < 0 || iter->cursor <= iter->block) return false;
    CInstance* inst = g_withStack[--iter->cursor];
    if (!inst) return false;
    *self = inst;
    return true;
}

void VM_WithEnd(WithIter* iter, CInstance** self, CInstance** other) {
    // The height returns to the block only when the block is not above it. If an inner
    // VM_WithRelease already dropped the stack lower, it stays there. Self and other are restored
    // in every case.
    if (iter->block >= 0 && iter->block <= g_withTop) g_withTop = iter->block;
    iter->block = -1;
    *self = iter->savedSelf;
    *other = iter->savedOther;
}
