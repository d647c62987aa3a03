// Code_VMSelf: the run loop's reads and writes of self's variables in its fused forms and its
// single push.v / pop.v of self's variables (Code_VM): x and y read from their fields and
// moved through their setters' work, other built-ins through their getters and setters, user
// variables in place in the instance's list. Everything else goes to the general forms.
#pragma once
#include "Files/Code/Code_Array.h"
#include "Files/Language/Code_VMFuse.h"
#include "Files/Language/Code_VMItems.h"
#include "Files/Code/Code_Value.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Object/Variable_Instance.h"
#include "Files/Variable/Variable_List.h"
#include "Files/Variable/Variable_Main.h"

#include <cstdint>

namespace vmself {
using vmstack::CopyRealValue;
using vmstack::StoredReal;

// Self's x or y as their getters give them, read from the fields.
inline __attribute__((always_inline)) bool ReadSelfPosition(const VMFusedRun* run, const CInstance* self, double* x) {
    if (!self || !BuiltinPositionSettable) return false;
    *x = double(*(run->id == VARIABLE_X ? &self->x : &self->y));
    return true;
}

// Self's variables named in the word (target -1, or -6 for a name no globalvar declaration
// made global): a user variable's node in the instance's list, or an instance built-in
// through its getter or setter. Globals' names, the other built-ins and every value other than
// a real go to the general forms.

// The node of self's user variable id holding a real, or null. hint (or null) is the code
// place's guess of where it lies, and of the name not being declared global.
inline __attribute__((always_inline)) VariableNode* SelfRealNode(const CInstance* self, int32_t target, int32_t id, VMSelfHint* hint = nullptr) {
    const CVariableList* list = self->variables;
    if (!list) return nullptr;
    VariableNode* node;
    if (hint) {
        if (target == -6 && hint->globalStamp != Variable_GlobalVarStamp) {
            if (Variable_IsGlobalVarDeclared(id)) return nullptr;
            hint->globalStamp = Variable_GlobalVarStamp;
        }
        node = list->FindNear(id, &hint->index);
    } else {
        if (target == -6 && Variable_IsGlobalVarDeclared(id)) return nullptr;
        node = list->Find(id);
    }
    return node && Value_Kind(&node->value) == VALUE_REAL ? node : nullptr;
}

// Pushes self's variable when it is a real (its fields as they stand); false, with nothing
// pushed, for everything else.
inline __attribute__((always_inline)) bool PushSelfReal(CInstance* self, int32_t target, int32_t id, ScriptValue* out,
                                                        VMSelfHint* hint = nullptr) {
    if (!self) return false;
    if (uint32_t(id) < uint32_t(kBuiltinVariableIdLimit)) {
        // x and y: what their getters give, read straight from the fields.
        if (id <= VARIABLE_Y && id < BuiltinInstanceVariableCount) {
            out->kind = VALUE_REAL;
            out->ptr = nullptr;
            out->real = double(id == VARIABLE_X ? self->x : self->y);
            return true;
        }
        BuiltinVariableGetter getter = id < BuiltinInstanceVariableCount ? BuiltinVariables[id].getter : nullptr;
        *out = ScriptValue{};
        if (!getter) return false;
        if (getter(self, -1, out) && Value_Kind(out) == VALUE_REAL) return true;
        Code_FreeValue(out);
        return false;
    }
    const VariableNode* node = SelfRealNode(self, target, id, hint);
    if (!node) return false;
    CopyRealValue(out, &node->value);
    return true;
}

// x of a fused run read from self's variable (selfTarget in the run); false when it is no real
// or is not read here.
inline bool ReadSelfReal(const VMFusedRun* run, CInstance* self, double* x) {
    ScriptValue v;
    if (!PushSelfReal(self, run->selfTarget, run->id, &v, &run->hint)) return false;
    *x = v.real;
    return true;
}

// What a store into self's variable came to.
enum SelfStore { SELF_STORE_GENERAL, SELF_STORE_DONE, SELF_STORE_REFUSED };

// pop.v.T of a number into self's variable: a user variable holding a real takes it in place;
// an instance built-in that can be set takes it through its setter (which may move the
// instance, queue a depth change, ...), its refusal left for the caller to report. Nothing is
// done for the forms the general store handles.
inline SelfStore StoreSelfReal(CInstance* self, int32_t target, int32_t id, uint8_t type, const uint8_t* item) {
    ScriptValue v;
    if (!self || !StoredReal(type, item, &v)) return SELF_STORE_GENERAL;
    if (uint32_t(id) < uint32_t(kBuiltinVariableIdLimit)) {
        if (id >= BuiltinInstanceVariableCount || !BuiltinVariables[id].canSet) return SELF_STORE_GENERAL;
        ArrayErrorInfo.set = false;
        if (id <= VARIABLE_Y) { // their setters' work, without the calls
            float to = float(v.real);
            id == VARIABLE_X ? self->SetPosition(to, self->y) : self->SetPosition(self->x, to);
            return SELF_STORE_DONE;
        }
        bool stored = BuiltinVariables[id].setter(self, -1, &v);
        return stored && !ArrayErrorInfo.set ? SELF_STORE_DONE : SELF_STORE_REFUSED;
    }
    VariableNode* node = SelfRealNode(self, target, id);
    if (!node) return SELF_STORE_GENERAL;
    node->value.kind = v.kind;
    node->value.real = v.real;
    return SELF_STORE_DONE;
}

// Stores the real v into self's variable when the store is a plain one: a user variable that
// holds a real, or x or y (through their setters' work). False, with nothing done, otherwise.
inline bool StoreSelfRealNow(CInstance* self, int32_t target, int32_t id, VMSelfHint* hint, double v,
                             uint32_t kind = VALUE_REAL) {
    if (!self) return false;
    if (uint32_t(id) < uint32_t(kBuiltinVariableIdLimit)) {
        if (id > VARIABLE_Y || !BuiltinPositionSettable) return false;
        ArrayErrorInfo.set = false;
        float to = float(v);
        id == VARIABLE_X ? self->SetPosition(to, self->y) : self->SetPosition(self->x, to);
        return true;
    }
    VariableNode* node = SelfRealNode(self, target, id, hint);
    if (!node) return false;
    node->value.kind = kind;
    node->value.real = v;
    return true;
}

// self a = a op b (push.v a; push.v b; op.v.v; pop.v.v a): both read as reals, the store a
// plain one. x or y op= a user variable reads and writes the field in place and b's node
// where it lies; every other pair goes through the reads and stores above. False, with
// nothing done, when any step is not the plain case.
template <uint8_t Opcode>
inline __attribute__((always_inline)) bool SelfOpSelf(const VMFusedRun* run, CInstance* self) {
    double a, v;
    if (run->read == VMREAD_SELF_POSITION && uint32_t(run->id2) >= uint32_t(kBuiltinVariableIdLimit)) {
        if (!self || !BuiltinPositionSettable) return false;
        const VariableNode* b = SelfRealNode(self, run->selfTarget2, run->id2, &run->hint2);
        bool isX = run->id == VARIABLE_X;
        if (!b || !vmstack::ArithmeticOf<Opcode>(double(isX ? self->x : self->y), b->value.real, &v)) return false;
        ArrayErrorInfo.set = false;
        float to = float(v);
        isX ? self->SetPosition(to, self->y) : self->SetPosition(self->x, to);
        return true;
    }
    ScriptValue b;
    bool read = run->read == VMREAD_SELF_POSITION ? ReadSelfPosition(run, self, &a) : ReadSelfReal(run, self, &a);
    return read && PushSelfReal(self, run->selfTarget2, run->id2, &b, &run->hint2) &&
           vmstack::ArithmeticOf<Opcode>(a, b.real, &v) &&
           StoreSelfRealNow(self, run->selfTarget, run->id, &run->hint, v);
}

// self a = -b (push.v b; neg.v; pop.v.v a): b's kind word goes over with its negated real, as
// neg leaves it.
inline bool SelfNegate(const VMFusedRun* run, CInstance* self) {
    ScriptValue b;
    return PushSelfReal(self, run->selfTarget, run->id, &b, &run->hint) &&
           StoreSelfRealNow(self, run->selfTarget2, run->id2, &run->hint2, -b.real, b.kind);
}

} // namespace vmself
