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
//   push.v x; push.v y; compare.v.v; bt/bf      -> branch on x compare y (y a plain local)
//   push.e -7; push.v x; conv.v.i; push.v a[]   -> [a[x]]          (a a local array)
//   push.e -7; push.v x; conv.v.i; pop.v.T a[]  -> a[x] = top
//   b to a compare-and-branch run               -> the branch and that run (a loop's back edge)
//                                                  (either compare form)
//   push.v l; [x op k], [k op x] or [a[x]]; [top op k2] (or none); op.v.v; pop.v.v l
//                                               -> l op= the runs' value (l a plain local)
//   push.v a; push.v b; op.v.v; pop.v.v a       -> a = a op b      (a, b self's variables)
//   [x op k] or [k op x]; pop.v.v a             -> a = the run's value (a self's user
//                                                  variable, x or y)
//   push.v b; neg.v; pop.v.v a                  -> a = -b          (b self's variable, a as above)
//   push.v argumentN; ret.v                     -> return argumentN
//   op.v.v; ret.v                               -> return l op r
//   [x op k]; call.i                            -> the run, then the call without a dispatch
//   push.v l; push.s t; add.s.v; pop.v.v l      -> t written after l's text, in l's own block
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
#include "Files/Language/Code_VMBuffer.h"

#include <cstddef>
#include <cstdint>

enum VMFusedKind : uint8_t {
    VMFUSE_READ_CONST_OP = 1,
    VMFUSE_CONST_READ_OP,
    VMFUSE_CONST_OP,
    VMFUSE_OP_STORE,
    VMFUSE_LOCAL_ADD_CONST,
    VMFUSE_COMPARE_BRANCH,
    VMFUSE_ELEMENT_READ,
    VMFUSE_ELEMENT_STORE,
    VMFUSE_JUMP_COMPARE,
    VMFUSE_OP_STORE_VALUES, // op.v.v; pop.v.v local
    VMFUSE_LOCAL_OP_RUN,    // push.v l; [x op k] or [k op x]; [top op k2]?; op.v.v; pop.v.v l
    VMFUSE_LOCAL_OP_ELEMENT, // push.v l; [a[x]]; [top op k2]?; op.v.v; pop.v.v l
    VMFUSE_COMPARE_LOCAL_BRANCH, // push.v x; push.v y; compare.v.v; bt/bf (y a plain local)
    VMFUSE_JUMP_COMPARE_LOCAL,   // b to such a run
    VMFUSE_RETURN_ARGUMENT,      // push.v argumentN; ret.v
    VMFUSE_OP_RETURN,            // op.v.v; ret.v
    VMFUSE_SELF_OP_SELF,         // push.v a; push.v b; op.v.v; pop.v.v a (self's variables)
    VMFUSE_SELF_STORE_RUN,       // [x op k] or [k op x]; pop.v.v a (a self's variable)
    VMFUSE_SELF_NEGATE,          // push.v b; neg.v; pop.v.v a (self's variables)
    VMFUSE_COMPARE_POSITION_BRANCH, // push.v x; push k; compare.K.v; bt/bf (self's x or y)
    VMFUSE_READ_CONST_OP_CALL,   // [x op k] as a call.i's last argument: the run, then the call
    VMFUSE_LOCAL_APPEND_TEXT,    // push.v l; push.s t; add.s.v; pop.v.v l (l a plain local)
    // Single instructions in the form the code gives them: a push.v or pop.v of a plain local
    // or of self's variable, an instruction the loop hands to the general form, and the
    // entries past the code's end.
    VMFUSE_PUSH_LOCAL,
    VMFUSE_PUSH_SELF,
    VMFUSE_POP_LOCAL,
    VMFUSE_POP_SELF,
    VMFUSE_GENERAL,
    VMFUSE_END,
    VMFUSE_KINDS
};

// The run loop's handlers by index: a single instruction's is opcode << 4 | first type; the
// others follow, sixteen a kind, the variant naming the run's operation (an arithmetic
// opcode's low four bits; a compare's distance from slt, plus 8 when it branches on false).
constexpr uint16_t kVMFusedEntryBase = 4096;
constexpr int32_t kVMEntryCount = kVMFusedEntryBase + 16 * VMFUSE_KINDS;
constexpr uint16_t VM_FusedEntry(VMFusedKind kind, int32_t variant = 0) {
    return uint16_t(kVMFusedEntryBase + 16 * kind + variant);
}
constexpr uint16_t VM_SingleEntry(uint32_t word) { return uint16_t((word >> 20 & 0xFF0) | (word >> 16 & 0xF)); }

// What x of a run reads.
enum VMRead : uint8_t { VMREAD_LOCAL, VMREAD_ARGUMENT, VMREAD_SELF, VMREAD_SELF_POSITION /* self's x or y */ };

struct VMFusedOp;

// Where self's user variable named at a place in the code was found last: its place among
// the variable list's own nodes (Variable_List), and the globalvar declarations' stamp at
// which its name was last found not declared global (0: not yet). Both are only guesses the
// lookup checks, so instances with other variables, or variables made since, still find
// theirs.
struct VMSelfHint {
    uint32_t globalStamp = 0;
    int32_t index = -1;
};

// The operands of a fused run.
struct VMFusedRun {
    double k;                // the constant
    double k2;               // local op= runs: the second constant
    const VMFusedOp* target; // compares: the entry the branch leads to
    const VMFusedOp* jump;   // b to a compare: the compare run's entry (where b leads)
    const VMFusedOp* next;   // the entry just past the run (a b's: past the compare's run)
    int32_t id;              // x: the slot of the local, argumentN's N or self's variable id
    int32_t id2;             // the slot of the stored local, of the array local or of y; self's
                             // variable stored (self a = ...): its id; l += text: the text's index
    int32_t branchAt;        // compares: the branch word's offset; returns: the ret's
    uint8_t length;          // words the run takes, inline data included
    uint8_t opcode;          // the run's operation (arithmetic or comparison)
    uint8_t type;            // the stored item's type (element stores)
    VMRead read;             // what x is
    int8_t selfTarget;       // x is self's variable read with this target (-1 or -6)
    uint8_t opcode2;         // local op= runs: the operation with k2 (0: none)
    bool constantFirst;      // local op= runs: k op x (else x op k)
    int8_t selfTarget2;      // self a op= b: b's target (b's id in id2); self a = ...: a's target
    mutable VMSelfHint hint, hint2; // self's user variable named by id, by id2
};

// The run loop's entry of one instruction word. handler is the loop's label for it (an
// index into the loop's table until the form's first run). data: the inline data of a push
// (the constant) or of a push.v / pop.v (the variable word); a call.i's function id, and its
// word's offset in the high half; the entry a branch leads to; a fused run's operands.
struct VMFusedOp {
    const void* handler;
    uint32_t word;   // the instruction word
    int32_t slot;    // push.v / pop.v: the slot of the local this word names (-1: none)
    union {
        uint64_t data;
        const VMFusedOp* to;
        const VMFusedRun* run;
    };
};

// Entries past the code's last word: an instruction that runs off the end (its inline data
// included) lands on one, as does a branch to the end or just past it.
constexpr int32_t kVMEndEntries = 3;

// A form: the bytes it was made from, the ids of its locals by slot, its fused runs, then one
// entry per 4-byte word and the end entries.
struct VMFusedForm {
    const uint8_t* data;
    int32_t size;
    int32_t localCount;
    int32_t* localIds;
    VMFusedRun* runs;
    int32_t words;
    bool threaded; // the handlers are the loop's labels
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
// The form made of code's current bytes; null when none is made yet or the bytes changed.
inline const VMFusedForm* VM_MadeForm(const VMBuffer* code) {
    auto* form = static_cast<const VMFusedForm*>(code->m_form);
    return form && form->data == code->m_data && form->size == code->m_size ? form : nullptr;
}
// The form of code's current bytes (made on first use, again after the bytes change). Null
// for code without bytes.
inline const VMFusedOp* VM_FusedForm(VMBuffer* code) {
    if (!code) return nullptr;
    if (const VMFusedForm* form = VM_MadeForm(code)) return form->ops;
    return VM_MakeFusedForm(code);
}
// Releases a buffer's form (its bytes changed or it goes away).
void VM_DropFusedForm(VMBuffer* code);
// Turns the form's handler indices into the loop's labels (table: kVMEntryCount of them).
void VM_ThreadForm(const VMFusedOp* ops, void* const* table);
