// Code_VMFuse: the interpreter's own form of a code buffer. Made once per buffer, on its first
// run, from its bytecode (which stays as it is): for every instruction word the run loop's
// entry for it, and, where a common run of instructions starts, one fused instruction that
// does the work of the whole run:
//   push.v x; push k; op.K.v                    -> [x op k]        (x a plain local, argumentN
//                                                                      or self's variable)
//   push k; push.v x; op.v.K                    -> [k op x]
//   push k; op.K.v                              -> [top op k]
//   op.R.L; pop.v.T local                       -> local = l op r
//   push.v l; push k; add/sub.K.v; pop.v.v l    -> l += k
//   push.v x; push k; compare.K.v; bt/bf        -> branch on x compare k (x as above)
//   push.e -7; push.v x; conv.v.i; push.v a[]   -> [a[x]]          (a a local array)
//   push.e -7; push.v x; conv.v.i; pop.v.T a[]  -> a[x] = top
//   b to a compare-and-branch run               -> the branch and that run (a loop's back edge)
// (k a push.e, push.i or push.d; op add, sub, mul, div or mod.) The form also numbers the
// code's locals: every id that a push.v or pop.v at any word can name as a local (target -7 in
// the word, or a target taken from the stack) gets a slot, in the order first met; the frame
// that runs the code keeps its locals in that many slots (Code_VMLocals). A run never takes in an
// instruction that a branch leads to, so every path into its middle still finds the single
// instructions. A fused instruction first checks that every instruction of its run would take
// the loop's plain path (reals, existing locals, elements inside their array, divisors away
// from zero); when one would not, the run's first instruction runs alone, as it always did,
// so errors and their positions are those of the single instructions.
#pragma once
#include "Files/Code/Code_VMBuffer.h"

#include <cstddef>
#include <cstdint>

enum VMFusedKind : uint8_t {
    VMFUSE_NONE = 0,
    VMFUSE_READ_CONST_OP,
    VMFUSE_CONST_READ_OP,
    VMFUSE_CONST_OP,
    VMFUSE_OP_STORE,
    VMFUSE_LOCAL_ADD_CONST,
    VMFUSE_COMPARE_BRANCH,
    VMFUSE_ELEMENT_READ,
    VMFUSE_ELEMENT_STORE,
    VMFUSE_JUMP_COMPARE,
    VMFUSE_KINDS
};

// The run loop's entry of one instruction word.
struct VMFusedOp {
    uint16_t entry;  // the loop's table index: opcode << 4 | first type, or 4096 + a VMFusedKind
    uint8_t opcode;  // the run's operation (arithmetic or comparison)
    uint8_t type;    // the stored item's type (element stores), the branch's opcode (compares)
    int32_t end;     // byte offset just past the run
    int32_t id;      // x: argumentN's variable id, or the slot of the local (read, or read and stored)
    int32_t id2;     // the slot of the stored local, or of the array local
    int32_t slot;    // push.v / pop.v: the slot of the local this word names (-1: none)
    int32_t target;  // compares: the branch target offset
    int32_t jump;    // b to a compare: the compare run's offset (where b leads)
    int32_t branchAt; // compares: the branch word's offset
    uint32_t word;   // the operation's instruction word (its operand types)
    bool argument;   // x is argumentN (else a local)
    int8_t selfTarget; // x is self's variable read with this target (-1 or -6); 0: not
    double k;        // the constant
};

constexpr uint16_t kVMFusedEntryBase = 4096;

// A form: the bytes it was made from, the ids of its locals by slot, then one entry per
// 4-byte word.
struct VMFusedForm {
    const uint8_t* data;
    int32_t size;
    int32_t localCount;
    int32_t* localIds;
    VMFusedOp ops[1];
};

// The form whose entries start at ops (null for null).
inline const VMFusedForm* VM_FormOf(const VMFusedOp* ops) {
    if (!ops) return nullptr;
    return reinterpret_cast<const VMFusedForm*>(reinterpret_cast<const uint8_t*>(ops) - offsetof(VMFusedForm, ops));
}
inline int32_t VM_FormLocalCount(const VMFusedOp* ops) {
    return ops ? VM_FormOf(ops)->localCount : 0;
}

// Makes the form of code's current bytes (Code_VMFuse.cpp).
const VMFusedOp* VM_MakeFusedForm(VMBuffer* code);
// The form of code's current bytes (made on first use, again after the bytes change). Null
// for code without bytes.
inline const VMFusedOp* VM_FusedForm(VMBuffer* code) {
    if (!code) return nullptr;
    auto* form = static_cast<const VMFusedForm*>(code->m_form);
    if (form && form->data == code->m_data && form->size == code->m_size) return form->ops;
    return VM_MakeFusedForm(code);
}
// Releases a buffer's form (its bytes changed or it goes away).
void VM_DropFusedForm(VMBuffer* code);
