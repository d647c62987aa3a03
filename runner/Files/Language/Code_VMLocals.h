// Code_VMLocals: the local variables of running bytecode frames, in slots.
//
// Each code buffer numbers its locals once, when its interpreter form is made (Code_VMFuse):
// every id a local access of the code can name gets a slot. A frame opens as many slots as its
// code has and reads and writes them by number. Slots come from blocks kept for reuse and used
// as a stack (frames close in the reverse order they open); a slot never moves while its frame
// runs, so an array's owner may point at it. A slot not yet written holds the kind
// kVMLocalUnset, which every fast path of the interpreter takes for "not a real" and hands on.
#pragma once
#include "Files/Code/Code_Value.h"

#include <cstdint>

struct tagIConsole;

constexpr uint32_t kVMLocalUnset = VALUE_KIND_MASK; // no value of its own has this kind

// One local of a frame: its value and when it was made (0: not yet written).
struct VMLocalSlot {
    ScriptValue value;
    uint64_t made;
};

// n unset slots for a new frame (null for none).
VMLocalSlot* VM_OpenLocals(int32_t n);
// Releases the values of the newest frame's slots and gives them back.
void VM_CloseLocals(VMLocalSlot* slots, int32_t n);
// Slots open now (every frame's).
int64_t VM_LocalsInUse();
// Frees the blocks (at exit; nothing while frames are open).
void VM_FreeLocalsPool();

// Counts the slots made, so that each one's `made` orders it among the others.
extern uint64_t VM_LocalsMade;

// The value of a slot for a write: a slot not yet written is made the real 0 first.
inline ScriptValue* VM_MakeLocal(VMLocalSlot* slot) {
    if (slot->made == 0) {
        slot->made = ++VM_LocalsMade;
        slot->value = ScriptValue{};
    }
    return &slot->value;
}

// Whether any of the n slots has been written.
bool VM_AnyLocalMade(const VMLocalSlot* slots, int32_t n);
// "name(id) = value" per written slot (ids[i] names slot i), in the order a hash list of 64
// buckets by id gives: bucket by bucket, the newest first within one.
void VM_DumpLocals(const VMLocalSlot* slots, const int32_t* ids, int32_t n, tagIConsole* console);
