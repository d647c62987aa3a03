// Code_VMFuse: the interpreter's own form of a code buffer (the fused runs).
#include "Files/Code/Code_VMFuse.h"
#include "Files/Code/Code_VMItems.h"
#include "Platform/MemoryManager.h"

#include <cstring>
#include <unordered_map>
#include <vector>

namespace {
using namespace vmstack;

// One decoded instruction of the linear walk.
struct Instruction {
    int32_t offset;
    uint32_t word;
    uint32_t varWord; // the first inline word (0 when there is none)
    double constant;  // push.e, push.i, push.d: the value
    uint8_t constType; // VMT_INT or VMT_DOUBLE for those pushes, else VMT_SPECIAL
    bool target;       // a branch leads here
};

uint8_t OpcodeOf(const Instruction& in) { return VM_Opcode(in.word); }

bool IsConstant(const Instruction& in) { return in.constType != VMT_SPECIAL; }

// push.v of a plain local or of argumentN.
bool IsRead(const Instruction& in, bool* argument) {
    if (OpcodeOf(in) != VMOP_PUSH || VM_FirstType(in.word) != VMT_VAR) return false;
    int32_t id = int32_t(in.varWord & VMVAR_ID_MASK);
    if (IsPlainLocal(in.word, in.varWord)) {
        *argument = false;
        return true;
    }
    if (IsPlainSelf(in.word, in.varWord) && ArgumentSlot(id) >= 0) {
        *argument = true;
        return true;
    }
    return false;
}

// push.v of self's variable by name (not argumentN): its target is -1 or -6.
bool IsSelfRead(const Instruction& in) {
    return OpcodeOf(in) == VMOP_PUSH && VM_FirstType(in.word) == VMT_VAR && IsPlainSelf(in.word, in.varWord) &&
           ArgumentSlot(int32_t(in.varWord & VMVAR_ID_MASK)) < 0;
}

// x of a run read by value: a local, argumentN or self's variable.
bool IsOperandRead(const Instruction& in) {
    bool argument;
    return IsRead(in, &argument) || IsSelfRead(in);
}

bool IsLocalRead(const Instruction& in) {
    bool argument;
    return IsRead(in, &argument) && !argument;
}

// pop.v.T into a plain local.
bool IsLocalStore(const Instruction& in, uint8_t type) {
    return OpcodeOf(in) == VMOP_POP && VM_FirstType(in.word) == VMT_VAR && VM_SecondType(in.word) == type &&
           IsPlainLocal(in.word, in.varWord);
}

bool IsArithmetic(uint8_t opcode) {
    return opcode == VMOP_ADD || opcode == VMOP_SUB || opcode == VMOP_MUL || opcode == VMOP_DIV ||
           opcode == VMOP_MOD;
}
bool IsCompare(uint8_t opcode) { return opcode >= VMOP_SLT && opcode <= VMOP_SGT; }

// An operation whose right operand (first type) is `right` and left `left`.
bool IsOperation(const Instruction& in, bool compare, uint8_t right, uint8_t left) {
    uint8_t opcode = OpcodeOf(in);
    return (compare ? IsCompare(opcode) : IsArithmetic(opcode)) && VM_FirstType(in.word) == right &&
           VM_SecondType(in.word) == left;
}

// An arithmetic operation the loop's real path takes, and the type of its result.
bool IsRealOperation(const Instruction& in, uint8_t* result) {
    if (!IsArithmetic(OpcodeOf(in))) return false;
    uint8_t r = VM_FirstType(in.word), l = VM_SecondType(in.word);
    auto number = [](uint8_t t) { return t == VMT_VAR || t == VMT_DOUBLE || t == VMT_INT; };
    if (!number(r) || !number(l) || (r == VMT_INT && l == VMT_INT)) return false;
    *result = (r == VMT_VAR || l == VMT_VAR) ? VMT_VAR : VMT_DOUBLE;
    return true;
}

// push.v / pop.v of a local array element whose target and index were pushed.
bool IsElementAccess(const Instruction& in, uint8_t opcode) {
    constexpr uint32_t mask = VMVAR_TARGET_IN_OPERAND | VMVAR_NO_INDEX | VMVAR_INSTANCE_ID;
    return OpcodeOf(in) == opcode && VM_FirstType(in.word) == VMT_VAR && (in.varWord & mask) == 0;
}

// push.e -7; push.v x; conv.v.i: a local target and an index read from x.
bool IsLocalIndex(const Instruction* in, bool* argument) {
    return OpcodeOf(in[0]) == VMOP_PUSH && VM_FirstType(in[0].word) == VMT_SPECIAL &&
           VM_Operand(in[0].word) == -7 && IsRead(in[1], argument) && OpcodeOf(in[2]) == VMOP_CONV &&
           VM_FirstType(in[2].word) == VMT_VAR && VM_SecondType(in[2].word) == VMT_INT;
}

// Slots of the code's locals by variable id.
using SlotMap = std::unordered_map<int32_t, int32_t>;

// Tries the runs at in[0] (n instructions follow, in[0] included); the run's length or 0.
int32_t Match(const Instruction* in, int32_t n, VMFusedOp* op, const SlotMap& slots) {
    auto slotOf = [&](uint32_t varWord) { return slots.at(int32_t(varWord & VMVAR_ID_MASK)); };
    auto free = [&](int32_t count) { // no branch leads into the run past its first instruction
        if (count > n) return false;
        for (int32_t i = 1; i < count; ++i)
            if (in[i].target) return false;
        return true;
    };
    auto read = [&](const Instruction& x) {
        IsRead(x, &op->argument);
        op->selfTarget = IsSelfRead(x) ? int8_t(VM_Operand(x.word)) : 0;
        op->id = op->argument || op->selfTarget ? int32_t(x.varWord & VMVAR_ID_MASK) : slotOf(x.varWord);
    };
    bool argument;
    if (free(4) && IsLocalRead(in[0]) && IsConstant(in[1]) &&
        (OpcodeOf(in[2]) == VMOP_ADD || OpcodeOf(in[2]) == VMOP_SUB) &&
        IsOperation(in[2], false, in[1].constType, VMT_VAR) && IsLocalStore(in[3], VMT_VAR) &&
        in[3].varWord == in[0].varWord) {
        read(in[0]);
        op->entry = kVMFusedEntryBase + VMFUSE_LOCAL_ADD_CONST;
        op->opcode = OpcodeOf(in[2]);
        op->k = in[1].constant;
        return 4;
    }
    if (free(4) && IsOperandRead(in[0]) && IsConstant(in[1]) &&
        IsOperation(in[2], true, in[1].constType, VMT_VAR) &&
        (OpcodeOf(in[3]) == VMOP_BT || OpcodeOf(in[3]) == VMOP_BF)) {
        read(in[0]);
        op->entry = kVMFusedEntryBase + VMFUSE_COMPARE_BRANCH;
        op->opcode = OpcodeOf(in[2]);
        op->type = OpcodeOf(in[3]);
        op->k = in[1].constant;
        op->branchAt = in[3].offset;
        op->target = in[3].offset + 4 * VM_BranchCount(in[3].word);
        return 4;
    }
    if (free(4) && IsLocalIndex(in, &argument)) {
        uint8_t type = VM_SecondType(in[3].word);
        bool storable = type == VMT_DOUBLE || type == VMT_INT || type == VMT_LONG || type == VMT_BOOL ||
                        type == VMT_VAR;
        if (IsElementAccess(in[3], VMOP_PUSH) || (IsElementAccess(in[3], VMOP_POP) && storable)) {
            read(in[1]);
            op->entry = kVMFusedEntryBase + (OpcodeOf(in[3]) == VMOP_PUSH ? VMFUSE_ELEMENT_READ : VMFUSE_ELEMENT_STORE);
            op->id2 = slotOf(in[3].varWord);
            op->type = type;
            return 4;
        }
    }
    if (free(3) && IsOperandRead(in[0]) && IsConstant(in[1]) &&
        IsOperation(in[2], false, in[1].constType, VMT_VAR)) {
        read(in[0]);
        op->entry = kVMFusedEntryBase + VMFUSE_READ_CONST_OP;
        op->opcode = OpcodeOf(in[2]);
        op->k = in[1].constant;
        return 3;
    }
    if (free(3) && IsConstant(in[0]) && IsOperandRead(in[1]) &&
        IsOperation(in[2], false, VMT_VAR, in[0].constType)) {
        read(in[1]);
        op->entry = kVMFusedEntryBase + VMFUSE_CONST_READ_OP;
        op->opcode = OpcodeOf(in[2]);
        op->k = in[0].constant;
        return 3;
    }
    uint8_t result;
    if (free(2) && IsRealOperation(in[0], &result) && IsLocalStore(in[1], result)) {
        op->entry = kVMFusedEntryBase + VMFUSE_OP_STORE;
        op->opcode = OpcodeOf(in[0]);
        op->word = in[0].word;
        op->id2 = slotOf(in[1].varWord);
        return 2;
    }
    if (free(2) && IsConstant(in[0]) && IsOperation(in[1], false, in[0].constType, VMT_VAR)) {
        op->entry = kVMFusedEntryBase + VMFUSE_CONST_OP;
        op->opcode = OpcodeOf(in[1]);
        op->k = in[0].constant;
        return 2;
    }
    return 0;
}

// Numbers the locals: every push.v or pop.v at any word (code may branch anywhere) whose target
// is -7, or comes from the stack, gives its id a slot. Sets each word's slot.
void NumberLocals(const uint8_t* data, int32_t size, VMFusedOp* ops, SlotMap* slots, std::vector<int32_t>* ids) {
    for (int32_t at = 0; at + 8 <= size; at += 4) {
        uint32_t word;
        std::memcpy(&word, data + at, 4);
        uint8_t opcode = VM_Opcode(word), first = VM_FirstType(word);
        bool access = (opcode == VMOP_PUSH && first == VMT_VAR) ||
                      (opcode == VMOP_POP && (first == VMT_VAR || first == VMT_INT));
        if (!access) continue;
        uint32_t varWord = uint32_t(ReadI(data + at + 4));
        if (varWord & VMVAR_TARGET_IN_OPERAND) {
            int32_t target = VM_Operand(word) + ((varWord & VMVAR_INSTANCE_ID) ? 100000 : 0);
            if (target != -7) continue;
        }
        auto [it, added] = slots->try_emplace(int32_t(varWord & VMVAR_ID_MASK), int32_t(ids->size()));
        if (added) ids->push_back(it->first);
        ops[at / 4].slot = it->second;
    }
}

VMFusedForm* Build(const uint8_t* data, int32_t size) {
    int32_t words = (size + 3) / 4;
    auto* form = (VMFusedForm*)MM_ALLOC(sizeof(VMFusedForm) + sizeof(VMFusedOp) * size_t(words), false);
    form->data = data;
    form->size = size;
    VMFusedOp* ops = form->ops;
    std::memset(ops, 0, sizeof(VMFusedOp) * size_t(words));
    // Every word gets the entry it has as a lone instruction (code may branch anywhere).
    for (int32_t w = 0; w < words; ++w) {
        uint32_t word = 0;
        std::memcpy(&word, data + 4 * w, size_t(size - 4 * w < 4 ? size - 4 * w : 4));
        ops[w].entry = uint16_t((word >> 20 & 0xFF0) | (word >> 16 & 0xF));
        ops[w].slot = -1;
    }
    SlotMap slots;
    std::vector<int32_t> ids;
    NumberLocals(data, size, ops, &slots, &ids);
    form->localCount = int32_t(ids.size());
    form->localIds = (int32_t*)MM_ALLOC(sizeof(int32_t) * (ids.size() + 1), false);
    if (!ids.empty()) std::memcpy(form->localIds, ids.data(), sizeof(int32_t) * ids.size());

    // The instructions in order, and where branches lead.
    auto* list = (Instruction*)MM_ALLOC(sizeof(Instruction) * size_t(words), false);
    bool* targets = (bool*)MM_ALLOC(size_t(words) + 1, true);
    std::memset(targets, 0, size_t(words) + 1);
    int32_t n = 0;
    for (int32_t at = 0; at + 4 <= size;) {
        Instruction& in = list[n++];
        in.offset = at;
        std::memcpy(&in.word, data + at, 4);
        uint8_t opcode = VM_Opcode(in.word), first = VM_FirstType(in.word);
        int32_t inlineSize = VM_HasInlineData(opcode) ? kInlineSize[first] : 0;
        if (at + 4 + inlineSize > size) { // cut short: nothing from here on is fused
            --n;
            break;
        }
        in.varWord = inlineSize >= 4 ? uint32_t(ReadI(data + at + 4)) : 0;
        in.constType = VMT_SPECIAL;
        in.constant = 0;
        if (opcode == VMOP_PUSH) {
            if (first == VMT_SPECIAL) in.constType = VMT_INT, in.constant = VM_Operand(in.word);
            else if (first == VMT_INT) in.constType = VMT_INT, in.constant = ReadI(data + at + 4);
            else if (first == VMT_DOUBLE) in.constType = VMT_DOUBLE, in.constant = ReadD(data + at + 4);
        }
        if (VM_IsBranch(opcode)) {
            int64_t target = int64_t(at) + 4 * int64_t(VM_BranchCount(in.word));
            if (target >= 0 && target < size && target % 4 == 0) targets[target / 4] = true;
        }
        at += 4 + inlineSize;
    }
    for (int32_t i = 0; i < n; ++i) list[i].target = targets[list[i].offset / 4];
    for (int32_t i = 0; i < n;) {
        VMFusedOp op{};
        int32_t length = Match(list + i, n - i, &op, slots);
        if (length == 0) {
            ++i;
            continue;
        }
        op.end = i + length < n ? list[i + length].offset : size;
        if (i + length >= n) { // the run ends the code: its end is past its last instruction
            const Instruction& last = list[i + length - 1];
            uint8_t opcode = VM_Opcode(last.word);
            op.end = last.offset + 4 + (VM_HasInlineData(opcode) ? kInlineSize[VM_FirstType(last.word)] : 0);
        }
        op.slot = ops[list[i].offset / 4].slot;
        ops[list[i].offset / 4] = op;
        i += length;
    }
    // A b that leads to a compare-and-branch run runs that run too (the same two branches, one
    // dispatch): the back edge of most loops.
    for (int32_t i = 0; i < n; ++i) {
        if (OpcodeOf(list[i]) != VMOP_B) continue;
        int64_t to = int64_t(list[i].offset) + 4 * int64_t(VM_BranchCount(list[i].word));
        if (to < 0 || to >= size || to % 4 != 0) continue;
        const VMFusedOp& compare = ops[to / 4];
        VMFusedOp& jump = ops[list[i].offset / 4];
        if (compare.entry != kVMFusedEntryBase + VMFUSE_COMPARE_BRANCH || jump.entry >= kVMFusedEntryBase) continue;
        int32_t slot = jump.slot;
        jump = compare;
        jump.entry = kVMFusedEntryBase + VMFUSE_JUMP_COMPARE;
        jump.jump = int32_t(to);
        jump.slot = slot;
    }
    MemoryManager_Free(list);
    MemoryManager_Free(targets);
    return form;
}
} // namespace

const VMFusedOp* VM_MakeFusedForm(VMBuffer* code) {
    VM_DropFusedForm(code);
    if (!code->m_data || code->m_size <= 0) return nullptr;
    VMFusedForm* form = Build(code->m_data, code->m_size);
    code->m_form = form;
    return form->ops;
}

void VM_DropFusedForm(VMBuffer* code) {
    if (!code->m_form) return;
    MemoryManager_Free(static_cast<VMFusedForm*>(code->m_form)->localIds);
    MemoryManager_Free(code->m_form);
    code->m_form = nullptr;
}
