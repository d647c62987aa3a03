// Code_VMVariables: the interpreter's general reads and writes of variables: a push.v or
// pop.v whose target is not one of the loop's own fast cases (locals, self's reals).
#include "Files/Language/Code_VMItems.h"
#include "Files/Language/Code_VMFuse.h"
#include "Files/Language/Code_VMLocals.h"
#include "Files/Code/Code_Array.h"
#include "Files/Variable/Variable_List.h"
#include "Files/Variable/Variable_Main.h"
#include "Files/Variable/Variable_Target.h"

namespace vmstack {
namespace {
// Index and target of a variable word; returns the stack above what it popped.
inline uint8_t* PopPlace(uint8_t* sp, uint32_t word, uint32_t varWord, int32_t* target, int32_t* index) {
    *index = -1;
    if (!(varWord & VMVAR_NO_INDEX)) {
        *index = ReadI(sp);
        sp += kSlot;
    }
    if (varWord & VMVAR_TARGET_IN_OPERAND) {
        *target = VM_Operand(word);
    } else {
        *target = ReadI(sp);
        sp += kSlot;
    }
    if (varWord & VMVAR_INSTANCE_ID) *target += 100000;
    return sp;
}

// The running frame's slot of local id: the one the running word names, else found among the
// code's locals (null when the code has no local of that id).
VMLocalSlot* LocalSlotOf(VMContext* ctx, int32_t id) {
    const VMFusedForm* form = VM_FormOf(ctx->form);
    if (!form) return nullptr;
    if (ctx->at >= 0 && ctx->at < form->size) {
        int32_t slot = ctx->form[ctx->at >> 2].slot;
        if (slot >= 0 && form->localIds[slot] == id) return &ctx->locals[slot];
    }
    for (int32_t i = 0; i < form->localCount; ++i)
        if (form->localIds[i] == id) return &ctx->locals[i];
    return nullptr;
}

bool ReadVariable(VMContext* ctx, int32_t target, int32_t id, int32_t index, ScriptValue* out) {
    switch (target) {
    case -7: {
        ArrayErrorInfo.set = false;
        VMLocalSlot* slot = LocalSlotOf(ctx, id);
        if (!slot || !slot->made) return CVariableList::GetAbsent(out);
        if (index < 0 && Value_Kind(&slot->value) == VALUE_REAL) {
            *out = slot->value; // a real: nothing to copy but the fields
            return true;
        }
        return Code_GetArrayElement(out, &slot->value, index);
    }
    case -4: return true;
    case -6:
        if (Variable_IsGlobalVarDeclared(id)) return Variable_GetGlobal(id, index, out);
        return Variable_GetValue(ctx->self, id, index, out);
    case -1: return Variable_GetValue(ctx->self, id, index, out);
    case -2: return Variable_GetValue(ctx->other, id, index, out);
    case -5: return Variable_GetGlobal(id, index, out);
    default: return Variable_GetValueOfTarget(target, id, index, out);
    }
}

bool WriteVariable(VMContext* ctx, int32_t target, int32_t id, int32_t index, ScriptValue* in) {
    switch (target) {
    case -7: {
        VMLocalSlot* slot = LocalSlotOf(ctx, id);
        if (!slot) return false;
        ScriptValue* value = VM_MakeLocal(slot);
        if (index < 0 && Value_Kind(in) != VALUE_ARRAY && Value_Kind(value) != VALUE_ARRAY) {
            // A whole local takes the value over: nothing to copy.
            Code_FreeValue(value);
            *value = *in;
            *in = ScriptValue{};
            return true;
        }
        Code_SetArrayElement(value, in, index);
        return true;
    }
    case -6:
        if (Variable_IsGlobalVarDeclared(id)) {
            Variable_SetGlobal(id, index, in);
            return true;
        }
        return Variable_SetValue(ctx->self, id, index, in);
    case -5: Variable_SetGlobal(id, index, in); return true;
    case -4: return true;
    case -2: return Variable_SetValue(ctx->other, id, index, in);
    case -1: return Variable_SetValue(ctx->self, id, index, in);
    default: return Variable_SetValueOfTarget(target, id, index, in);
    }
}

// pop.e.T: swaps the top two items when the low byte names the item's size, then drops the
// items the high byte counts.
uint8_t* PopMove(uint32_t word, uint8_t* sp) {
    uint8_t type = VM_SecondType(word);
    int32_t size = kItemSize[type], nominal = kNominalSize[type];
    if (size == 0) return sp;
    int32_t operand = VM_Operand(word);
    int32_t swap = int8_t(operand & 0xFF), drop = int8_t((operand >> 8) & 0xFF);
    if (swap * 4 == nominal) {
        uint8_t temp[kValue];
        std::memcpy(temp, sp, size_t(size));
        std::memmove(sp, sp + size, size_t(size));
        std::memcpy(sp + size, temp, size_t(size));
    }
    if (drop > 0 && (drop * 4) % nominal == 0) sp += (drop * 4 / nominal) * size;
    return sp;
}
} // namespace

uint8_t* PushVariable(VMContext* ctx, uint32_t word, uint8_t* sp, const uint8_t* inlineData) {
    uint32_t varWord = uint32_t(ReadI(inlineData));
    int32_t id = int32_t(varWord & VMVAR_ID_MASK), target, index;
    sp = PopPlace(sp, word, varWord, &target, &index);
    sp -= kValue;
    ScriptValue* v = Value(sp);
    *v = ScriptValue{};
    ArrayErrorInfo.set = false;
    if (ReadVariable(ctx, target, id, index, v)) return sp;
    if (ArrayErrorInfo.set)
        VM_Error(ctx, "Push :: Execution Error - Variable Index [%d,%d] out of range [%d,%d] - %d.%s(%d,%d)",
                 ArrayErrorInfo.row, ArrayErrorInfo.column, ArrayErrorInfo.rowCount, ArrayErrorInfo.rowLength,
                 target, Code_Variable_Name(id), id, index);
    else
        VM_Error(ctx, "Push :: Execution Error - Variable Get %d.%s(%d, %d)", target, Code_Variable_Name(id), id,
                 index);
    return sp;
}

// The error of a store that was refused (stored false) or met an element out of range.
void ReportStore(VMContext* ctx, bool stored, int32_t id) {
    if (!stored)
        VM_Error(ctx,
                 ArrayErrorInfo.set ? "Pop :: Execution Error - Variable index out of range %s"
                                    : "Pop :: Execution Error - Variable set failed %s - read only variable?",
                 Code_Variable_Name(id));
    else if (ArrayErrorInfo.set)
        VM_Error(ctx, "Pop :: Execution Error - Variable index out of range %s", Code_Variable_Name(id));
}

uint8_t* DoPop(uint32_t word, uint8_t* sp, const uint8_t* inlineData, VMContext* ctx) {
    uint8_t dest = VM_FirstType(word), type = VM_SecondType(word);
    if (dest == VMT_SPECIAL) return PopMove(word, sp);
    if (dest != VMT_VAR && dest != VMT_INT) {
        VM_Error(ctx, "Pop :: Execution Error - Instruction malformed");
        return sp;
    }
    if (type >= 7 || type == VMT_FLOAT) {
        VM_Error(ctx, "Pop :: Execution Engine");
        return sp;
    }
    uint32_t varWord = uint32_t(ReadI(inlineData));
    int32_t id = int32_t(varWord & VMVAR_ID_MASK), target, index;

    // The value as a variable value, where it lies when it is one.
    ScriptValue scratch{};
    ScriptValue* value = &scratch;
    uint8_t* item;
    if (dest == VMT_INT) {
        item = sp;
        sp += kItemSize[type];
        sp = PopPlace(sp, word, varWord, &target, &index);
    } else {
        sp = PopPlace(sp, word, varWord, &target, &index);
        item = sp;
        sp += kItemSize[type];
    }
    switch (type) {
    case VMT_DOUBLE: scratch.real = ReadD(item); break;
    case VMT_INT: scratch.real = ReadI(item); break;
    case VMT_LONG: scratch.real = double(ReadL(item)); break;
    case VMT_BOOL: scratch.real = item[0] ? 1 : 0; break;
    case VMT_STRING:
        scratch.kind = VALUE_STRING;
        scratch.str = ReadS(item);
        break;
    default: value = Value(item); break;
    }

    ArrayErrorInfo.set = false;
    bool stored = WriteVariable(ctx, target, id, index, value);
    ReportStore(ctx, stored, id);
    Code_FreeValue(value);
    return sp;
}
} // namespace vmstack
