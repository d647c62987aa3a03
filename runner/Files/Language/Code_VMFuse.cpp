// Code_VMFuse: the interpreter's own form of a code buffer (the fused runs).
#include "Files/Language/Code_VMFuse.h"
#include "Files/Language/Code_VMDebug.h"
#include "Files/Language/Code_VMItems.h"
#include "Files/Script/Script_Main.h"
#include "Files/Object/Variable_Instance.h"
#include "Files/Variable/Variable_Main.h"
#include "Platform/MemoryManager.h"

#include <cmath>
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

// pop.v.v into self's variable by name.
bool IsSelfStore(const Instruction& in) {
    return OpcodeOf(in) == VMOP_POP && VM_FirstType(in.word) == VMT_VAR && VM_SecondType(in.word) == VMT_VAR &&
           IsPlainSelf(in.word, in.varWord) && ArgumentSlot(int32_t(in.varWord & VMVAR_ID_MASK)) < 0;
}

// pop.v.v into self's variable that a fused run may store plainly: a user variable, x or y
// (the other built-ins go through their setters in the single store).
bool IsPlainSelfStore(const Instruction& in) {
    if (!IsSelfStore(in)) return false;
    int32_t id = int32_t(in.varWord & VMVAR_ID_MASK);
    return id >= kBuiltinVariableIdLimit || id == VARIABLE_X || id == VARIABLE_Y;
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

// A constant divisor the runs need not check again: a div or mod by one near zero is left to
// the single instructions (it always was: the run gave way to them).
bool DivisorAwayFromZero(uint8_t opcode, double k) {
    return (opcode != VMOP_DIV && opcode != VMOP_MOD) || !(std::fabs(k) < 1e-10);
}

// The handler variant of an arithmetic opcode, and of a compare followed by bt or bf.
int32_t ArithmeticVariant(uint8_t opcode) { return opcode & 15; }
int32_t CompareVariant(uint8_t opcode, uint8_t branch) { return (opcode - VMOP_SLT) + (branch == VMOP_BF ? 8 : 0); }

// A compare-and-branch run's handler index.
bool IsCompareRun(uint16_t entry) {
    auto within = [&](VMFusedKind kind) { return entry >= VM_FusedEntry(kind) && entry < VM_FusedEntry(kind, 16); };
    return within(VMFUSE_COMPARE_BRANCH) || within(VMFUSE_COMPARE_LOCAL_BRANCH) ||
           within(VMFUSE_COMPARE_POSITION_BRANCH);
}

// The words an instruction takes, inline data included.
int32_t WordsOf(const Instruction& in) {
    uint8_t opcode = OpcodeOf(in);
    return 1 + (VM_HasInlineData(opcode) ? kInlineSize[VM_FirstType(in.word)] / 4 : 0);
}

// Tries the runs at in[0] (n instructions follow, in[0] included); the run's length in
// instructions, or 0. Fills the run's operands and the entry's handler index.
int32_t Match(const Instruction* in, int32_t n, int32_t reach, VMFusedRun* run, uint16_t* entry,
              const SlotMap& slots) {
    auto slotOf = [&](uint32_t varWord) { return slots.at(int32_t(varWord & VMVAR_ID_MASK)); };
    auto free = [&](int32_t count) { // no branch leads into the run past its first instruction
        if (count > n) return false;
        for (int32_t i = 1; i < count; ++i)
            if (in[i].target) return false;
        return true;
    };
    auto read = [&](const Instruction& x) {
        bool argument = false;
        IsRead(x, &argument);
        run->selfTarget = IsSelfRead(x) ? int8_t(VM_Operand(x.word)) : 0;
        run->read = run->selfTarget ? VMREAD_SELF : argument ? VMREAD_ARGUMENT : VMREAD_LOCAL;
        int32_t id = int32_t(x.varWord & VMVAR_ID_MASK);
        run->id = run->read == VMREAD_LOCAL ? slotOf(x.varWord) : run->read == VMREAD_ARGUMENT ? ArgumentSlot(id) : id;
        if (run->read == VMREAD_SELF && (run->id == VARIABLE_X || run->id == VARIABLE_Y))
            run->read = VMREAD_SELF_POSITION;
    };
    auto storeInto = [&](const Instruction& a) { // self's variable a stored by the run
        run->id2 = int32_t(a.varWord & VMVAR_ID_MASK);
        run->selfTarget2 = int8_t(VM_Operand(a.word));
    };
    bool argument;
    if (free(4) && IsSelfRead(in[0]) && IsSelfRead(in[1]) && IsOperation(in[2], false, VMT_VAR, VMT_VAR) &&
        IsSelfStore(in[3]) && in[3].varWord == in[0].varWord && VM_Operand(in[3].word) == VM_Operand(in[0].word)) {
        read(in[0]);
        *entry = VM_FusedEntry(VMFUSE_SELF_OP_SELF, ArithmeticVariant(OpcodeOf(in[2])));
        run->opcode = OpcodeOf(in[2]);
        run->id2 = int32_t(in[1].varWord & VMVAR_ID_MASK);
        run->selfTarget2 = int8_t(VM_Operand(in[1].word));
        return 4;
    }
    if (free(4) && IsPlainSelfStore(in[3])) { // self's a = x op k, or k op x
        bool readFirst = IsOperandRead(in[0]) && IsConstant(in[1]) &&
                         IsOperation(in[2], false, in[1].constType, VMT_VAR) &&
                         DivisorAwayFromZero(OpcodeOf(in[2]), in[1].constant);
        bool constantFirst = IsConstant(in[0]) && IsOperandRead(in[1]) &&
                             IsOperation(in[2], false, VMT_VAR, in[0].constType);
        if (readFirst || constantFirst) {
            read(in[readFirst ? 0 : 1]);
            *entry = VM_FusedEntry(VMFUSE_SELF_STORE_RUN, ArithmeticVariant(OpcodeOf(in[2])));
            run->opcode = OpcodeOf(in[2]);
            run->k = in[readFirst ? 1 : 0].constant;
            run->constantFirst = constantFirst;
            storeInto(in[3]);
            return 4;
        }
    }
    if (free(3) && IsSelfRead(in[0]) && OpcodeOf(in[1]) == VMOP_NEG && VM_FirstType(in[1].word) == VMT_VAR &&
        IsPlainSelfStore(in[2])) {
        read(in[0]);
        *entry = VM_FusedEntry(VMFUSE_SELF_NEGATE);
        storeInto(in[2]);
        return 3;
    }
    if (free(4) && IsLocalRead(in[0]) && IsConstant(in[1]) &&
        (OpcodeOf(in[2]) == VMOP_ADD || OpcodeOf(in[2]) == VMOP_SUB) &&
        IsOperation(in[2], false, in[1].constType, VMT_VAR) && IsLocalStore(in[3], VMT_VAR) &&
        in[3].varWord == in[0].varWord) {
        read(in[0]);
        *entry = VM_FusedEntry(VMFUSE_LOCAL_ADD_CONST, ArithmeticVariant(OpcodeOf(in[2])));
        run->opcode = OpcodeOf(in[2]);
        run->k = in[1].constant;
        return 4;
    }
    if (free(4) && IsLocalRead(in[0]) && OpcodeOf(in[1]) == VMOP_PUSH && VM_FirstType(in[1].word) == VMT_STRING &&
        OpcodeOf(in[2]) == VMOP_ADD && IsOperation(in[2], false, VMT_STRING, VMT_VAR) &&
        IsLocalStore(in[3], VMT_VAR) && in[3].varWord == in[0].varWord) {
        read(in[0]);
        *entry = VM_FusedEntry(VMFUSE_LOCAL_APPEND_TEXT);
        run->opcode = VMOP_ADD;
        run->id2 = int32_t(in[1].varWord); // the text's index in the code's table
        return 4;
    }
    if (free(4) && IsOperandRead(in[0]) && IsConstant(in[1]) &&
        IsOperation(in[2], true, in[1].constType, VMT_VAR) &&
        (OpcodeOf(in[3]) == VMOP_BT || OpcodeOf(in[3]) == VMOP_BF)) {
        int64_t target = int64_t(in[3].offset) + 4 * int64_t(VM_BranchCount(in[3].word));
        if (target >= 0 && target < 4 * int64_t(reach)) { // else the single branch leaves the code
            read(in[0]);
            *entry = VM_FusedEntry(run->read == VMREAD_SELF_POSITION ? VMFUSE_COMPARE_POSITION_BRANCH
                                                                      : VMFUSE_COMPARE_BRANCH,
                                   CompareVariant(OpcodeOf(in[2]), OpcodeOf(in[3])));
            run->opcode = OpcodeOf(in[2]);
            run->type = OpcodeOf(in[3]);
            run->k = in[1].constant;
            run->branchAt = in[3].offset;
            run->target = reinterpret_cast<const VMFusedOp*>(uintptr_t(target / 4)); // laid out below
            return 4;
        }
    }
    if (free(4) && IsOperandRead(in[0]) && IsLocalRead(in[1]) && IsOperation(in[2], true, VMT_VAR, VMT_VAR) &&
        (OpcodeOf(in[3]) == VMOP_BT || OpcodeOf(in[3]) == VMOP_BF)) {
        int64_t target = int64_t(in[3].offset) + 4 * int64_t(VM_BranchCount(in[3].word));
        if (target >= 0 && target < 4 * int64_t(reach)) {
            read(in[0]);
            *entry = VM_FusedEntry(VMFUSE_COMPARE_LOCAL_BRANCH, CompareVariant(OpcodeOf(in[2]), OpcodeOf(in[3])));
            run->opcode = OpcodeOf(in[2]);
            run->type = OpcodeOf(in[3]);
            run->id2 = slotOf(in[1].varWord);
            run->branchAt = in[3].offset;
            run->target = reinterpret_cast<const VMFusedOp*>(uintptr_t(target / 4)); // laid out below
            return 4;
        }
    }
    if (free(4) && IsLocalIndex(in, &argument)) {
        uint8_t type = VM_SecondType(in[3].word);
        bool storable = type == VMT_DOUBLE || type == VMT_INT || type == VMT_LONG || type == VMT_BOOL ||
                        type == VMT_VAR;
        if (IsElementAccess(in[3], VMOP_PUSH) || (IsElementAccess(in[3], VMOP_POP) && storable)) {
            read(in[1]);
            *entry = VM_FusedEntry(OpcodeOf(in[3]) == VMOP_PUSH ? VMFUSE_ELEMENT_READ : VMFUSE_ELEMENT_STORE);
            run->id2 = slotOf(in[3].varWord);
            run->type = type;
            return 4;
        }
    }
    if (free(3) && IsOperandRead(in[0]) && IsConstant(in[1]) &&
        IsOperation(in[2], false, in[1].constType, VMT_VAR) && DivisorAwayFromZero(OpcodeOf(in[2]), in[1].constant)) {
        read(in[0]);
        *entry = VM_FusedEntry(VMFUSE_READ_CONST_OP, ArithmeticVariant(OpcodeOf(in[2])));
        run->opcode = OpcodeOf(in[2]);
        run->k = in[1].constant;
        return 3;
    }
    if (free(3) && IsConstant(in[0]) && IsOperandRead(in[1]) &&
        IsOperation(in[2], false, VMT_VAR, in[0].constType)) {
        read(in[1]);
        *entry = VM_FusedEntry(VMFUSE_CONST_READ_OP, ArithmeticVariant(OpcodeOf(in[2])));
        run->opcode = OpcodeOf(in[2]);
        run->k = in[0].constant;
        return 3;
    }
    uint8_t result;
    if (free(2) && IsRealOperation(in[0], &result) && IsLocalStore(in[1], result)) {
        bool values = VM_FirstType(in[0].word) == VMT_VAR && VM_SecondType(in[0].word) == VMT_VAR;
        *entry = VM_FusedEntry(values ? VMFUSE_OP_STORE_VALUES : VMFUSE_OP_STORE, ArithmeticVariant(OpcodeOf(in[0])));
        run->opcode = OpcodeOf(in[0]);
        run->id2 = slotOf(in[1].varWord);
        return 2;
    }
    if (free(2) && IsConstant(in[0]) && IsOperation(in[1], false, in[0].constType, VMT_VAR) &&
        DivisorAwayFromZero(OpcodeOf(in[1]), in[0].constant)) {
        *entry = VM_FusedEntry(VMFUSE_CONST_OP, ArithmeticVariant(OpcodeOf(in[1])));
        run->opcode = OpcodeOf(in[1]);
        run->k = in[0].constant;
        return 2;
    }
    if (free(2) && IsRead(in[0], &argument) && argument && OpcodeOf(in[1]) == VMOP_RET &&
        VM_FirstType(in[1].word) == VMT_VAR) {
        read(in[0]);
        *entry = VM_FusedEntry(VMFUSE_RETURN_ARGUMENT);
        run->branchAt = in[1].offset;
        return 2;
    }
    if (free(2) && IsOperation(in[0], false, VMT_VAR, VMT_VAR) && OpcodeOf(in[1]) == VMOP_RET &&
        VM_FirstType(in[1].word) == VMT_VAR) {
        *entry = VM_FusedEntry(VMFUSE_OP_RETURN, ArithmeticVariant(OpcodeOf(in[0])));
        run->opcode = OpcodeOf(in[0]);
        run->branchAt = in[1].offset;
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

// Up to 8 bytes of the code at `at` (what lies before its end; zeros past it).
uint64_t BytesAt(const uint8_t* data, int32_t size, int32_t at, int32_t count) {
    uint64_t v = 0;
    int32_t have = size - at < count ? size - at : count;
    if (have > 0) std::memcpy(&v, data + at, size_t(have));
    return v;
}

// A single instruction's entry: its handler index and the data its handler reads.
void SingleEntry(const uint8_t* data, int32_t size, int32_t words, int32_t w, VMFusedOp* ops) {
    VMFusedOp& op = ops[w];
    int32_t at = 4 * w;
    uint32_t word = uint32_t(BytesAt(data, size, at, 4));
    uint8_t opcode = VM_Opcode(word), first = VM_FirstType(word);
    uint16_t entry = VM_SingleEntry(word);
    op.word = word;
    if (opcode == VMOP_PUSH || opcode == VMOP_POP) {
        op.data = BytesAt(data, size, at + 4, kInlineSize[first]);
        uint32_t varWord = uint32_t(op.data);
        if (first == VMT_VAR && IsPlainLocal(word, varWord))
            entry = VM_FusedEntry(opcode == VMOP_PUSH ? VMFUSE_PUSH_LOCAL : VMFUSE_POP_LOCAL);
        else if (first == VMT_VAR && IsPlainSelf(word, varWord))
            entry = VM_FusedEntry(opcode == VMOP_PUSH ? VMFUSE_PUSH_SELF : VMFUSE_POP_SELF);
    } else if (opcode == VMOP_CALL) {
        op.data = BytesAt(data, size, at + 4, 4) | uint64_t(at) << 32; // the function id, the word's offset
    } else if (opcode == VMOP_B || opcode == VMOP_BT || opcode == VMOP_BF) {
        // A target before the code or beyond its end entries goes by the general form.
        int64_t target = int64_t(w) + VM_BranchCount(word);
        if (target >= 0 && target < words + kVMEndEntries) op.to = ops + target;
        else entry = VM_FusedEntry(VMFUSE_GENERAL);
    }
    op.handler = reinterpret_cast<const void*>(uintptr_t(entry));
}

VMFusedForm* Build(const uint8_t* data, int32_t size) {
    int32_t words = (size + 3) / 4;
    int32_t entries = words + kVMEndEntries;
    auto* form = (VMFusedForm*)MM_ALLOC(sizeof(VMFusedForm) + sizeof(VMFusedOp) * size_t(entries), false);
    form->data = data;
    form->size = size;
    form->words = words;
    form->threaded = false;
    VMFusedOp* ops = form->ops;
    std::memset(ops, 0, sizeof(VMFusedOp) * size_t(entries));
    for (int32_t w = 0; w < entries; ++w) ops[w].slot = -1;
    SlotMap slots;
    std::vector<int32_t> ids;
    NumberLocals(data, size, ops, &slots, &ids);
    form->localCount = int32_t(ids.size());
    form->localIds = (int32_t*)MM_ALLOC(sizeof(int32_t) * (ids.size() + 1), false);
    if (!ids.empty()) std::memcpy(form->localIds, ids.data(), sizeof(int32_t) * ids.size());
    // Every word gets the entry it has as a lone instruction (code may branch anywhere).
    for (int32_t w = 0; w < words; ++w) SingleEntry(data, size, words, w, ops);
    for (int32_t w = words; w < entries; ++w)
        ops[w].handler = reinterpret_cast<const void*>(uintptr_t(VM_FusedEntry(VMFUSE_END)));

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
    // Room for a run at every instruction and one more for every b and every push.v.
    form->runs = (VMFusedRun*)MM_ALLOC(sizeof(VMFusedRun) * size_t(3 * n + 1), false);
    int32_t runCount = 0;
    for (int32_t i = 0; i < n;) {
        VMFusedRun run{};
        uint16_t entry = 0;
        int32_t length = Match(list + i, n - i, entries, &run, &entry, slots);
        if (length == 0) {
            ++i;
            continue;
        }
        const Instruction& last = list[i + length - 1];
        run.length = uint8_t((last.offset - list[i].offset) / 4 + WordsOf(last));
        if (IsCompareRun(entry)) run.target = ops + uintptr_t(run.target); // the target's word
        VMFusedOp& op = ops[list[i].offset / 4];
        run.next = &op + run.length;
        form->runs[runCount] = run;
        op.run = &form->runs[runCount++];
        op.handler = reinterpret_cast<const void*>(uintptr_t(entry));
        i += length;
    }
    // push.v l, the runs of an expression, then l op= the expression's value: one run.
    auto kindAt = [&](int32_t i) -> int32_t {
        auto index = int32_t(uintptr_t(ops[list[i].offset / 4].handler));
        return index < kVMFusedEntryBase ? -1 : (index - kVMFusedEntryBase) / 16;
    };
    auto instructionsOf = [&](int32_t i) { // instructions of the run starting at list[i]
        const VMFusedRun* run = ops[list[i].offset / 4].run;
        int32_t j = i, words = 0;
        while (words < run->length) words += WordsOf(list[j++]);
        return j - i;
    };
    for (int32_t i = 0; i + 2 < n; ++i) {
        if (kindAt(i) != VMFUSE_PUSH_LOCAL) continue;
        int32_t first = i + 1, kind = kindAt(first);
        if (kind != VMFUSE_READ_CONST_OP && kind != VMFUSE_CONST_READ_OP && kind != VMFUSE_ELEMENT_READ) continue;
        int32_t second = first + instructionsOf(first), store = second;
        if (store < n && kindAt(store) == VMFUSE_CONST_OP) store += instructionsOf(store);
        if (store >= n || kindAt(store) != VMFUSE_OP_STORE_VALUES) continue;
        const VMFusedRun* stored = ops[list[store].offset / 4].run;
        int32_t end = store + instructionsOf(store);
        bool inside = false; // no branch leads past the push
        for (int32_t j = i + 1; j < end; ++j) inside |= list[j].target;
        if (inside || stored->id2 != ops[list[i].offset / 4].slot) continue;
        VMFusedRun& run = form->runs[runCount++];
        run = *ops[list[first].offset / 4].run;
        run.constantFirst = kind == VMFUSE_CONST_READ_OP;
        run.opcode2 = 0;
        if (second != store) {
            run.opcode2 = ops[list[second].offset / 4].run->opcode;
            run.k2 = ops[list[second].offset / 4].run->k;
        }
        run.length = uint8_t((list[end - 1].offset - list[i].offset) / 4 + WordsOf(list[end - 1]));
        VMFusedOp& op = ops[list[i].offset / 4];
        run.next = &op + run.length;
        op.run = &run;
        op.handler = reinterpret_cast<const void*>(uintptr_t(VM_FusedEntry(
            kind == VMFUSE_ELEMENT_READ ? VMFUSE_LOCAL_OP_ELEMENT : VMFUSE_LOCAL_OP_RUN, ArithmeticVariant(stored->opcode))));
        i = end - 1;
    }
    // [x op k] that pushes a call.i's last argument goes on into the call (the call keeps its
    // own entry, for a branch that leads to it and for the run's fallback).
    for (int32_t i = 0; i + 1 < n; ++i) {
        if (kindAt(i) != VMFUSE_READ_CONST_OP) continue;
        int32_t call = i + instructionsOf(i);
        if (call >= n || OpcodeOf(list[call]) != VMOP_CALL || VM_FirstType(list[call].word) != VMT_INT) continue;
        VMFusedOp& op = ops[list[i].offset / 4];
        op.handler = reinterpret_cast<const void*>(
            uintptr_t(VM_FusedEntry(VMFUSE_READ_CONST_OP_CALL, ArithmeticVariant(op.run->opcode))));
    }
    // A b that leads to a compare-and-branch run runs that run too (the same two branches, one
    // dispatch): the back edge of most loops.
    for (int32_t i = 0; i < n; ++i) {
        if (OpcodeOf(list[i]) != VMOP_B) continue;
        int64_t to = int64_t(list[i].offset) + 4 * int64_t(VM_BranchCount(list[i].word));
        if (to < 0 || to >= size || to % 4 != 0) continue;
        const VMFusedOp& compare = ops[to / 4];
        VMFusedOp& jump = ops[list[i].offset / 4];
        auto index = uint16_t(uintptr_t(compare.handler));
        if (!IsCompareRun(index) || uint16_t(uintptr_t(jump.handler)) >= kVMFusedEntryBase) continue;
        VMFusedRun& run = form->runs[runCount++];
        run = *compare.run;
        run.jump = &compare;
        jump.run = &run;
        // (a run on self's x or y: the jump's handler reads x as any compare run does)
        bool local = index >= VM_FusedEntry(VMFUSE_COMPARE_LOCAL_BRANCH) && index < VM_FusedEntry(VMFUSE_COMPARE_LOCAL_BRANCH, 16);
        int32_t variant = (index - kVMFusedEntryBase) % 16;
        jump.handler = reinterpret_cast<const void*>(
            uintptr_t(VM_FusedEntry(local ? VMFUSE_JUMP_COMPARE_LOCAL : VMFUSE_JUMP_COMPARE, variant)));
    }
    MemoryManager_Free(list);
    MemoryManager_Free(targets);
    return form;
}
} // namespace

const VMFusedOp* VM_MakeFusedForm(VMBuffer* code) {
    VM_DropFusedForm(code);
    if (!code->m_data || code->m_size <= 0) return nullptr;
    // The form is made of the code's own instructions, never of the break words a debugger
    // wrote over some of them.
    bool breaks = VM_BreakpointsApplied();
    if (breaks) [[unlikely]] VM_RestoreBreakpoints();
    VMFusedForm* form = Build(code->m_data, code->m_size);
    if (breaks) [[unlikely]] VM_ApplyBreakpoints();
    code->m_form = form;
    return form->ops;
}

void VM_DropFusedForm(VMBuffer* code) {
    if (!code->m_form) return;
    Script_Changed(); // calls keep the forms of the scripts they enter
    MemoryManager_Free(static_cast<VMFusedForm*>(code->m_form)->localIds);
    MemoryManager_Free(static_cast<VMFusedForm*>(code->m_form)->runs);
    MemoryManager_Free(code->m_form);
    code->m_form = nullptr;
}

void VM_ThreadForm(const VMFusedOp* ops, void* const* table) {
    auto* form = const_cast<VMFusedForm*>(VM_FormOf(ops));
    if (form->threaded) return;
    for (int32_t w = 0; w < form->words + kVMEndEntries; ++w) {
        VMFusedOp& op = form->ops[w];
        op.handler = table[uintptr_t(op.handler)];
    }
    form->threaded = true;
}
