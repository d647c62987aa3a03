// Code_VMLocals: the blocks of local variable slots.
#include "Files/Language/Code_VMLocals.h"
#include "Files/Code/Code_Console.h"
#include "Files/Language/Code_Native.h"
#include "Files/Variable/Variable_List.h"
#include "Files/Variable/Variable_Main.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <vector>

uint64_t VM_LocalsMade = 0;

namespace {
constexpr int64_t kBlockSlots = 4096;

// A block of slots. A frame whose slots do not fit in the rest of the current block opens
// them at the start of the next one (made when there is none or it is too small), and the
// block before is taken up again where it stood when its last frame there closes.
struct SlotBlock {
    SlotBlock* prev;
    SlotBlock* next;
    VMLocalSlot* resume; // the top of prev when this block was entered
    int64_t capacity;
    VMLocalSlot slots[1];
};

SlotBlock* g_block = nullptr;
VMLocalSlot* g_top = nullptr;
VMLocalSlot* g_end = nullptr;
int64_t g_inUse = 0;

SlotBlock* NewBlock(int64_t capacity) {
    auto* block = (SlotBlock*)MM_ALLOC(sizeof(SlotBlock) + sizeof(VMLocalSlot) * size_t(capacity - 1), false);
    block->prev = block->next = nullptr;
    block->capacity = capacity;
    return block;
}

void Enter(int32_t n) {
    SlotBlock* next = g_block ? g_block->next : nullptr;
    if (!next || next->capacity < n) {
        SlotBlock* made = NewBlock(std::max<int64_t>(kBlockSlots, n));
        if (next) { // too small: the larger block takes its place
            made->next = next->next;
            if (next->next) next->next->prev = made;
            MemoryManager_Free(next);
        }
        next = made;
    }
    next->prev = g_block;
    if (g_block) g_block->next = next;
    next->resume = g_top;
    g_block = next;
    g_top = next->slots;
    g_end = next->slots + next->capacity;
}
} // namespace

VMLocalSlot* VM_OpenLocals(int32_t n) {
    if (n <= 0) return g_top;
    if (g_end - g_top < n) Enter(n);
    VMLocalSlot* slots = g_top;
    g_top += n;
    g_inUse += n;
    for (int32_t i = 0; i < n; ++i) {
        slots[i].value.kind = kVMLocalUnset;
        slots[i].value.ptr = nullptr;
        slots[i].value.real = 0;
        slots[i].made = 0;
    }
    return slots;
}

void VM_CloseLocals(VMLocalSlot* slots, int32_t n) {
    if (n <= 0) return;
    for (int32_t i = 0; i < n; ++i)
        if (slots[i].value.kind != VALUE_REAL) Code_FreeValue(&slots[i].value);
    g_inUse -= n;
    g_top = slots;
    if (slots == g_block->slots && g_block->prev) {
        g_top = g_block->resume;
        g_block = g_block->prev;
        g_end = g_block->slots + g_block->capacity;
    }
}

int64_t VM_LocalsInUse() {
    return g_inUse;
}

bool VM_AnyLocalMade(const VMLocalSlot* slots, int32_t n) {
    for (int32_t i = 0; i < n; ++i)
        if (slots[i].made) return true;
    return false;
}

void VM_DumpLocals(const VMLocalSlot* slots, const int32_t* ids, int32_t n, tagIConsole* console) {
    std::vector<int32_t> order;
    for (int32_t i = 0; i < n; ++i)
        if (slots[i].made) order.push_back(i);
    std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        int32_t ba = CVariableList::BucketOf(ids[a]), bb = CVariableList::BucketOf(ids[b]);
        return ba != bb ? ba < bb : slots[a].made > slots[b].made;
    });
    for (int32_t i : order) {
        console->Output("%s(%d) = ", Code_Variable_Name(ids[i]), ids[i]);
        Variable_PrintValue(console, &slots[i].value);
        console->Output("\n");
    }
}

void VM_FreeLocalsPool() {
    if (g_inUse > 0) return; // frames still run
    SlotBlock* block = g_block;
    while (block && block->prev) block = block->prev;
    while (block) {
        SlotBlock* next = block->next;
        MemoryManager_Free(block);
        block = next;
    }
    g_block = nullptr;
    g_top = g_end = nullptr;
}
