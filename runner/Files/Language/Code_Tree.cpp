// Code_Tree: running a code object's syntax tree, and the libraries' initialisation code.
#include "Files/Language/Code_Tree.h"
#include "Files/Code/Code_Error.h"
#include "Files/Language/Code_Execute.h"
#include "Files/Code/Code_Function.h"
#include "Files/Language/Code_Operator.h"
#include "Files/Language/Code_Phase3.h"
#include "Files/Language/Code_Services.h"
#include "Files/Language/Code_VMDebug.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Instance_Main.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Option/Option_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Extension/Extension_Main.h"
#include "Files/Script/Script_Main.h"
#include "Files/Variable/Variable_List.h"
#include "Files/Variable/Variable_Main.h"
#include "Files/Variable/Variable_Target.h"
#include "Platform/MemoryManager.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {
// EvalCall evaluates at most this many argument children. Any beyond the sixteenth are never
// evaluated and never passed, so a call written with 18 arguments runs with n = 16.
constexpr int32_t kMaxArguments = 16;
// This is the row stride of a two-index element and the bound on each index. a[i, j] is element i
// * 32000 + j, so a[2, 5] reads element 64005, and an index of 32000 or more is an error.
constexpr int32_t kArrayRowLength = 32000;
// Statements, expressions and script calls recurse on the machine stack; a run that has used
// this much of it (scripts calling scripts without end) stops with an error instead of
// overflowing it.
constexpr ptrdiff_t kStackBudget = 3 * 1024 * 1024;
// Holds the address of a local in the outermost Code_TreeExecute. It is null between runs, so
// StackExhausted is false outside them. A nested Code_TreeExecute keeps the outer base, so the
// budget covers the whole nest.
const char* g_stackBase = nullptr;

// Frees its value when it goes out of scope, so every early return in the evaluators releases a
// temporary string without a separate free.
struct ValueHolder {
    ScriptValue v{};
    ~ValueHolder() { Code_FreeValue(&v); }
};

// The second argument is true unless the code is an expression. A null code reports empty text at
// position 0. It returns TREE_ERROR, so callers can write `return Fail(...)` and pass the status
// on.
int32_t Fail(TreeContext* c, const CodeNode* node, const char* message) {
    const CCode* code = c->code;
    Code_Error_CompileMessage(code && code->m_text ? code->m_text : "", !code || !code->m_expression,
                              node ? node->position : 0, message);
    return TREE_ERROR;
}

// The used depth is the base minus a fresh local's address, which counts a stack that grows toward
// lower addresses. It is checked at every statement, expression and call.
bool StackExhausted() {
    char here;
    return g_stackBase && g_stackBase - &here > kStackBudget;
}

// A constant's copy: a string gets its own block, an empty one none.
void CopyConstant(ScriptValue* out, const ScriptValue* constant) {
    // out is released before it is overwritten, so a string it held is not leaked. An empty
    // constant string becomes a null pointer rather than an empty block.
    Code_FreeValue(out);
    *out = ScriptValue{};
    if (Value_Kind(constant) == VALUE_STRING) {
        out->kind = VALUE_STRING;
        out->str = constant->str && *constant->str ? MM_STRDUP(constant->str) : nullptr;
    } else {
        Code_CopyValue(out, constant);
    }
}

// A real condition's value, or the error message for anything else.
int32_t Condition(TreeContext* c, const CodeNode* node, const char* message, double* value) {
    // Any non-real value, a string for one, fails with the caller's message. An evaluation error
    // passes on its own status, which has already been reported.
    ValueHolder v;
    int32_t status = Code_EvalExpression(c, node, &v.v);
    if (status != TREE_OK) return status;
    if (Value_Kind(&v.v) != VALUE_REAL) return Fail(c, node, message);
    *value = v.v.real;
    return TREE_OK;
}

// The loops compare in single precision. 0.49999999 becomes 0.5f and the loop goes on, and exactly
// 0.5 goes on too. ExecIf instead needs a double above 0.5.
bool LoopGoesOn(double value) { return float(value) >= 0.5f; }

// A variable reference: instance target, id and element index.
struct VariableRef {
    int32_t target, id, index;
};

// The index is rounded by Code_RoundDouble and must lie in 0..31999. A string index, a negative
// one or one past the row each get their own message.
int32_t EvalIndex(TreeContext* c, const CodeNode* node, int32_t* out) {
    ValueHolder v;
    int32_t status = Code_EvalExpression(c, node, &v.v);
    if (status != TREE_OK) return status;
    if (Value_Kind(&v.v) != VALUE_REAL) return Fail(c, node, "Wrong type of array index");
    int32_t i = Code_RoundDouble(v.v.real);
    if (i < 0) return Fail(c, node, "Negative array index");
    if (i >= kArrayRowLength) return Fail(c, node, "Array index >= 32000");
    *out = i;
    return TREE_OK;
}

// Code_EvalVariableRef for kind 7; kind 8 takes its constant target and element 0.
int32_t EvalVariableRef(TreeContext* c, const CodeNode* node, VariableRef* ref) {
    // The element starts at 0, so a reference without index children names element 0.
    ref->id = node->id;
    ref->index = 0;
    if (node->kind == NODE_VARIABLE_AT) {
        ref->target = node->target;
        return TREE_OK;
    }
    ValueHolder target;
    int32_t status = Code_EvalExpression(c, &node->children[0], &target.v);
    if (status != TREE_OK) return status;
    if (Value_Kind(&target.v) != VALUE_REAL) return Fail(c, &node->children[0], "Wrong type of variable index");
    ref->target = Code_RoundDouble(target.v.real);
    // With no index children, the rounded target and element 0 are the reference.
    if (node->children.size() < 2) return TREE_OK;
    int32_t i = 0, j = 0;
    if ((status = EvalIndex(c, &node->children[1], &i)) != TREE_OK) return status;
    if (node->children.size() < 3) {
        ref->index = i;
        return TREE_OK;
    }
    if ((status = EvalIndex(c, &node->children[2], &j)) != TREE_OK) return status;
    // Two indices are flattened with the row stride: [3, 7] gives 3 * 32000 + 7 = 96007.
    ref->index = i * kArrayRowLength + j;
    return TREE_OK;
}

// The target selects the store. -7 reads the run's locals. -4 always fails. -6 reads the global
// when the id was declared by globalvar, else self's variable. -1 reads self, -2 reads other and
// -5 reads the globals. Any other target goes to Variable_GetValueOfTarget.
bool ReadVariable(TreeContext* c, const VariableRef& r, ScriptValue* out) {
    switch (r.target) {
    // No locals list means nothing has been written yet, so the read fails and FailedRead decides.
    case -7: return c->locals && c->locals->Get(r.id, r.index, out);
    case -4: return false;
    case -6:
        if (Variable_IsGlobalVarDeclared(r.id)) return Variable_GetGlobal(r.id, r.index, out);
        return Variable_GetValue(c->self, r.id, r.index, out);
    case -1: return Variable_GetValue(c->self, r.id, r.index, out);
    case -2: return Variable_GetValue(c->other, r.id, r.index, out);
    case -5: return Variable_GetGlobal(r.id, r.index, out);
    default: return Variable_GetValueOfTarget(r.target, r.id, r.index, out);
    }
}

// The targets mirror ReadVariable. -6 falls through to the global store only when the id was
// declared by globalvar. -5 and -7 always succeed. -4 is refused, which ExecAssignment reports as
// "Cannot assign to the variable".
bool WriteVariable(TreeContext* c, const VariableRef& r, const ScriptValue* in) {
    switch (r.target) {
    case -6:
        if (!Variable_IsGlobalVarDeclared(r.id)) return Variable_SetValue(c->self, r.id, r.index, in);
        [[fallthrough]];
    case -5: Variable_SetGlobal(r.id, r.index, in); return true;
    case -2: return Variable_SetValue(c->other, r.id, r.index, in);
    case -1: return Variable_SetValue(c->self, r.id, r.index, in);
    case -7:
        // The locals list is made on the first write. Code_TreeExecute deletes it when the run
        // ends.
        if (!c->locals) c->locals = new CVariableList;
        c->locals->Set(r.id, r.index, in);
        return true;
    case -4: return false;
    default: return Variable_SetValueOfTarget(r.target, r.id, r.index, in);
    }
}

// A read that failed: the real 0 when absent variables are not errors, else the message.
int32_t FailedRead(TreeContext* c, const CodeNode* node, const VariableRef& r, ScriptValue* out) {
    // out is emptied first, so with the option off the failed read yields the empty value.
    Code_FreeValue(out);
    *out = ScriptValue{};
    if (!Options.uninitialisedVariablesAreErrors) return TREE_OK;
    std::string message = std::string("Unknown variable ") + Code_Variable_Name(r.id);
    // Any nonzero element widens the message. A missing x[3] reports "Unknown variable x or array
    // index out of bounds".
    if (r.index != 0) message += " or array index out of bounds";
    return Fail(c, node, message.c_str());
}

int32_t EvalVariable(TreeContext* c, const CodeNode* node, ScriptValue* out) {
    VariableRef r;
    int32_t status = EvalVariableRef(c, node, &r);
    if (status != TREE_OK) return status;
    // out is cleared before the read, so a read that fails midway leaves no stale value behind.
    Code_FreeValue(out);
    *out = ScriptValue{};
    if (ReadVariable(c, r, out)) return TREE_OK;
    return FailedRead(c, node, r, out);
}

int32_t EvalCall(TreeContext* c, const CodeNode* node, ScriptValue* out) {
    if (StackExhausted()) return Fail(c, node, "Stack overflow...");
    int32_t n = int32_t(node->children.size());
    if (n > kMaxArguments) n = kMaxArguments;
    // All sixteen slots start zeroed, so the loop at the end can free every slot even when fewer
    // were filled or evaluation stopped early.
    ScriptValue args[kMaxArguments] = {};
    int32_t status = TREE_OK;
    // Evaluation stops at the first failing argument. The values already made are still freed
    // below.
    for (int32_t i = 0; i < n && status == TREE_OK; ++i)
        status = Code_EvalExpression(c, &node->children[size_t(i)], &args[i]);
    if (status == TREE_OK) {
        Code_FreeValue(out);
        *out = ScriptValue{};
        int32_t id = node->id;
        // Ids below BuiltinFunctionCount are built-ins. 100000..499999 are scripts numbered from
        // 100000. The rest go to the extension check. A built-in with no function still counts the
        // call and leaves out as the empty value.
        if (id >= 0 && id < BuiltinFunctionCount) {
            BuiltinFunctionEntry& e = BuiltinFunctions[id];
            ++e.callCount;
            if (e.function) e.function(out, c->self, c->other, n, args);
        } else if (id >= 100000 && id < 500000) {
            ScriptArgumentList list{n, args};
            if (!Script_Perform(id - 100000, c->self, c->other, n, out, &list)) {
                // The script's own error is the kept text; a script that is gone has none.
                if (!Code_Error_CompilePending) Fail(c, node, "Unknown script.");
                status = TREE_ERROR;
            }
        } else if (id < kFirstExtensionFunctionId ||
                   !Extension_CallFunction(id - kFirstExtensionFunctionId, c->self, c->other, n, args, out)) {
            // A negative id, or one outside the ranges above and below kFirstExtensionFunctionId,
            // is unknown. So is any id the extension call rejects.
            status = Fail(c, node, "Unknown function.");
        }
    }
    for (ScriptValue& a : args)
        Code_FreeValue(&a);
    return status;
}

// The target reference is evaluated before the value, so an index error stops the statement before
// the right side runs. Id 101 is plain assignment; the other ids read, combine and write back.
int32_t ExecAssignment(TreeContext* c, const CodeNode* node, ScriptValue* result) {
    VariableRef r;
    int32_t status = EvalVariableRef(c, &node->children[0], &r);
    if (status != TREE_OK) return status;
    ValueHolder value;
    if ((status = Code_EvalExpression(c, &node->children[1], &value.v)) != TREE_OK) return status;
    Code_FreeValue(result);
    *result = ScriptValue{};
    // The assigned value is copied into result, so result holds the program's value if this is the
    // last statement.
    if (node->id == 101) {
        CopyConstant(result, &value.v);
    } else {
        // With the option off, a compound assignment to a missing variable returns without
        // writing. `x += 1` on an absent x leaves x absent, and result is the real 0.
        if (!ReadVariable(c, r, result)) {
            Code_FreeValue(result);
            *result = ScriptValue{};
            if (!Options.uninitialisedVariablesAreErrors) return TREE_OK;
            return FailedRead(c, node, r, result);
        }
        int32_t op = 0;
        switch (node->id) {
        case 102: op = OPERATOR_PLUS; break;
        case 103: op = OPERATOR_MINUS; break;
        case 104: op = OPERATOR_TIMES; break;
        case 105: op = OPERATOR_DIVIDE; break;
        case 114: op = OPERATOR_BIT_OR; break;
        case 115: op = OPERATOR_BIT_AND; break;
        case 116: op = OPERATOR_BIT_XOR; break;
        default: return Fail(c, node, "Assignment operator expected.");
        }
        // Code_BinaryOperator reports its own error at the assignment's position, so the status is
        // returned without Fail.
        if (!Code_BinaryOperator(c->code, node->position, op, result, &value.v)) return TREE_ERROR;
    }
    if (!WriteVariable(c, r, result)) return Fail(c, node, "Cannot assign to the variable");
    return TREE_OK;
}

int32_t ExecIf(TreeContext* c, const CodeNode* node, ScriptValue* result) {
    double v = 0;
    int32_t status = Condition(c, &node->children[0], "Expression expected", &v);
    if (status != TREE_OK) return status;
    // Only a value above 0.5 takes the first branch. Exactly 0.5 runs the else child, when there
    // is one.
    if (v > 0.5) return Code_ExecStatement(c, &node->children[1], result);
    if (node->children.size() > 2) return Code_ExecStatement(c, &node->children[2], result);
    return TREE_OK;
}

// The body's status inside a loop: true to go on; *status is what the loop gives otherwise.
bool LoopContinues(int32_t body, int32_t* status) {
    // Break ends the loop normally as TREE_OK. Exit, return and errors end it and are passed
    // outward unchanged.
    if (body == TREE_OK || body == TREE_CONTINUE) return true;
    *status = body == TREE_BREAK ? TREE_OK : body;
    return false;
}

int32_t ExecWhile(TreeContext* c, const CodeNode* node, ScriptValue* result) {
    for (;;) {
        double v = 0;
        int32_t status = Condition(c, &node->children[0], "bool expression expected", &v);
        if (status != TREE_OK) return status;
        if (!LoopGoesOn(v)) return TREE_OK;
        // result is cleared before each pass, so after the loop it holds what the last pass left.
        Code_FreeValue(result);
        *result = ScriptValue{};
        if (!LoopContinues(Code_ExecStatement(c, &node->children[1], result), &status)) return status;
    }
}

int32_t ExecDo(TreeContext* c, const CodeNode* node, ScriptValue* result) {
    for (;;) {
        int32_t status = TREE_OK;
        // The body runs at least once. The loop then ends as soon as the condition goes on (0.5 or
        // more in single precision), so the body repeats only while the condition stays below 0.5.
        if (!LoopContinues(Code_ExecStatement(c, &node->children[0], result), &status)) return status;
        double v = 0;
        if ((status = Condition(c, &node->children[1], "bool expression expected", &v)) != TREE_OK) return status;
        if (LoopGoesOn(v)) return TREE_OK;
    }
}

// The children are initialiser, condition, step and body. Because continue counts as going on, the
// step still runs after a continue.
int32_t ExecFor(TreeContext* c, const CodeNode* node, ScriptValue* result) {
    int32_t status = Code_ExecStatement(c, &node->children[0], result);
    if (status != TREE_OK) return status;
    for (;;) {
        double v = 0;
        if ((status = Condition(c, &node->children[1], "Expression expected", &v)) != TREE_OK) return status;
        if (!LoopGoesOn(v)) return TREE_OK;
        if (!LoopContinues(Code_ExecStatement(c, &node->children[3], result), &status)) return status;
        if ((status = Code_ExecStatement(c, &node->children[2], result)) != TREE_OK) return status;
    }
}

int32_t ExecRepeat(TreeContext* c, const CodeNode* node, ScriptValue* result) {
    double v = 0;
    int32_t status = Condition(c, &node->children[0], "Repeat count must be a number", &v);
    if (status != TREE_OK) return status;
    // The count is rounded once, before the first pass. A count of zero or below runs the body no
    // times.
    for (int32_t n = Code_RoundDouble(v), i = 0; i < n; ++i)
        if (!LoopContinues(Code_ExecStatement(c, &node->children[1], result), &status)) return status;
    return TREE_OK;
}

// The body for one instance: self the instance, other the old self; both restored.
int32_t ExecWithInstance(TreeContext* c, const CodeNode* body, CInstance* inst, ScriptValue* result) {
    // self and other are put back even when the body errors or exits, so the caller's instances
    // are intact on every path.
    CInstance* self = c->self;
    CInstance* other = c->other;
    c->other = self;
    c->self = inst;
    int32_t status = Code_ExecStatement(c, body, result);
    c->self = self;
    c->other = other;
    return status;
}

int32_t ExecWith(TreeContext* c, const CodeNode* node, ScriptValue* result) {
    ValueHolder target;
    int32_t status = Code_EvalExpression(c, &node->children[0], &target.v);
    if (status != TREE_OK) return status;
    if (Value_Kind(&target.v) != VALUE_REAL) return Fail(c, &node->children[0], "Object id expected");
    // The target is rounded. -7 and -5 are errors. -4 runs nothing. -2 runs the body for other,
    // and -1 and -6 run it for self. -3 runs it for every live active instance. Ids from
    // kFirstInstanceId up name one instance, and other values name an object.
    int32_t t = Code_RoundDouble(target.v.real);
    const CodeNode* body = &node->children[1];
    int32_t body_status = TREE_OK;
    switch (t) {
    case -7: return Fail(c, node, "Cannot use local in with statement.");
    case -5: return Fail(c, node, "Cannot use global in with statement.");
    case -4: return TREE_OK;
    case -2:
        body_status = ExecWithInstance(c, body, c->other, result);
        break;
    case -1:
    case -6:
        body_status = ExecWithInstance(c, body, c->self, result);
        break;
    case -3:
        // The live list: each successor is read before the body runs.
        for (CInstance* inst = Run_Room ? Run_Room->m_active.first : nullptr; inst;) {
            CInstance* next = inst->next;
            if (inst->IsLive()) {
                body_status = ExecWithInstance(c, body, inst, result);
                // A break inside the walk ends it with TREE_OK, and a continue moves to the next
                // instance. Exit or error stops the walk and is passed outward.
                if (!LoopContinues(body_status, &status)) return status;
            }
            inst = next;
        }
        return TREE_OK;
    default:
        if (t >= kFirstInstanceId) {
            CInstance* inst = VM_FindInstance(t);
            if (!inst || !inst->IsLive()) return TREE_OK;
            body_status = ExecWithInstance(c, body, inst, result);
            break;
        }
        {
            CObject* object = VM_FindObject(t);
            if (!object) return TREE_OK;
            // As in the room walk, the successor is read before the body, so a body that changes
            // the current node's place does not lose the walk.
            for (auto* n = object->m_recursiveInstances.head; n;) {
                auto* next = n->next;
                CInstance* inst = n->data;
                if (inst && inst->IsLive()) {
                    body_status = ExecWithInstance(c, body, inst, result);
                    if (!LoopContinues(body_status, &status)) return status;
                }
                n = next;
            }
            return TREE_OK;
        }
    }
    // For a single instance, a break or continue becomes TREE_OK and other statuses pass through.
    LoopContinues(body_status, &status);
    return status;
}

// The kinds must match exactly. Reals compare with ==, with no tolerance. Strings compare by text,
// and two null texts match.
bool LabelMatches(const ScriptValue* value, const ScriptValue* label) {
    if (label->kind != value->kind) return false;
    if (Value_Kind(value) == VALUE_REAL) return label->real == value->real;
    if (Value_Kind(value) != VALUE_STRING) return false;
    return label->str == value->str || (label->str && value->str && std::strcmp(label->str, value->str) == 0);
}

bool IsLabel(const CodeNode& n) { return n.kind == NODE_CASE || n.kind == NODE_CASE_CONSTANT || n.kind == NODE_DEFAULT; }

// Labels are checked in order, and the first hit wins; a default counts as a hit where it stands.
// So `default` written before `case 1` catches the value 1. Non-constant labels past the hit are
// never evaluated.
int32_t ExecSwitch(TreeContext* c, const CodeNode* node, ScriptValue* result) {
    ValueHolder value;
    int32_t status = Code_EvalExpression(c, &node->children[0], &value.v);
    if (status != TREE_OK) return status;
    size_t match = 0;
    for (size_t i = 1; i < node->children.size() && !match; ++i) {
        const CodeNode& n = node->children[i];
        if (n.kind == NODE_DEFAULT) {
            match = i;
        } else if (n.kind == NODE_CASE_CONSTANT) {
            if (LabelMatches(&value.v, &n.children[0].value)) match = i;
        } else if (n.kind == NODE_CASE) {
            ValueHolder label;
            // A label that fails to evaluate has already reported its error, so the raw error
            // status is returned.
            if (Code_EvalExpression(c, &n.children[0], &label.v) != TREE_OK) return TREE_ERROR;
            if (LabelMatches(&value.v, &label.v)) match = i;
        }
    }
    if (!match) return TREE_OK;
    // Execution runs from the hit to the end, skipping every further label. Cases therefore fall
    // through until a break, which the switch absorbs; continue and exit go outward.
    for (size_t i = match + 1; i < node->children.size(); ++i) {
        if (IsLabel(node->children[i])) continue;
        status = Code_ExecStatement(c, &node->children[i], result);
        if (status == TREE_BREAK) return TREE_OK;
        if (status != TREE_OK) return status;
    }
    return TREE_OK;
}

// result is cleared before each statement, so a program's result is whatever its last statement
// left.
int32_t ExecBlock(TreeContext* c, const CodeNode* node, ScriptValue* result) {
    for (const CodeNode& child : node->children) {
        Code_FreeValue(result);
        *result = ScriptValue{};
        int32_t status = Code_ExecStatement(c, &child, result);
        if (status != TREE_OK) return status;
    }
    return TREE_OK;
}

// The libraries' initialisation texts (memory-manager blocks; an entry may be null).
char** g_libraryTexts = nullptr;
// The number of table entries. Library_FreeInitCode leaves both the table and this count as they
// are.
int32_t g_libraryCount = 0;
} // namespace

int32_t Code_ExecProgram(TreeContext* context, const CodeNode* root, ScriptValue* result) {
    if (root->kind == NODE_EMPTY_PROGRAM) return TREE_OK;
    if (root->kind == NODE_BLOCK) return ExecBlock(context, root, result);
    return Fail(context, root, "This is not a program.");
}

// The stack is checked at every statement. The debug hook skips blocks, so a debugger stops on the
// statements within them.
int32_t Code_ExecStatement(TreeContext* c, const CodeNode* node, ScriptValue* result) {
    if (StackExhausted()) return Fail(c, node, "Stack overflow...");
    if (VM_DebugHooks && node->kind != NODE_BLOCK) [[unlikely]] // a debugger breaks or steps
        VM_DebugStatement(c->code, node->position, c->self, c->other, c->locals);
    switch (node->kind) {
    case NODE_CALL: return EvalCall(c, node, result);
    case NODE_IF: return ExecIf(c, node, result);
    case NODE_WHILE: return ExecWhile(c, node, result);
    case NODE_DO: return ExecDo(c, node, result);
    case NODE_FOR: return ExecFor(c, node, result);
    case NODE_REPEAT: return ExecRepeat(c, node, result);
    case NODE_WITH: return ExecWith(c, node, result);
    case NODE_SWITCH: return ExecSwitch(c, node, result);
    case NODE_ASSIGN: return ExecAssignment(c, node, result);
    case NODE_BLOCK: return ExecBlock(c, node, result);
    case NODE_EXIT: return TREE_EXIT;
    case NODE_BREAK: return TREE_BREAK;
    case NODE_CONTINUE: return TREE_CONTINUE;
    case NODE_RETURN:
        // A bare return exits. A return with a value evaluates it into result first, and an
        // evaluation error turns into TREE_ERROR.
        if (node->children.empty()) return TREE_EXIT;
        return Code_EvalExpression(c, &node->children[0], result) == TREE_OK ? TREE_EXIT : TREE_ERROR;
    case NODE_CASE: return Fail(c, node, "Case statement only allowed inside switch statement.");
    case NODE_DEFAULT: return Fail(c, node, "Default statement only allowed inside switch statement.");
    // var declarations do nothing at run time.
    case NODE_VAR: return TREE_OK;
    case NODE_GLOBALVAR:
        // Each id declared here makes later -6 references, reads and writes alike, resolve to the
        // global.
        for (const CodeNode& name : node->children) Variable_DeclareGlobalVar(name.id);
        return TREE_OK;
    default: return Fail(c, node, "Statement expected.");
    }
}

int32_t Code_EvalExpression(TreeContext* c, const CodeNode* node, ScriptValue* out) {
    if (StackExhausted()) return Fail(c, node, "Stack overflow...");
    switch (node->kind) {
    case NODE_CONSTANT: CopyConstant(out, &node->value); return TREE_OK;
    case NODE_CALL: return EvalCall(c, node, out);
    case NODE_VARIABLE:
    case NODE_VARIABLE_AT: return EvalVariable(c, node, out);
    case NODE_UNARY: {
        int32_t status = Code_EvalExpression(c, &node->children[0], out);
        if (status != TREE_OK) return status;
        // A failing unary operator is reported at its operand's position.
        return Code_UnaryOperator(c->code, node->children[0].position, node->id, out) ? TREE_OK : TREE_ERROR;
    }
    case NODE_BINARY: {
        // Both operands are always evaluated, left into out and right into a holder, before the
        // operator combines them into out. An operator error is placed at the right operand.
        int32_t status = Code_EvalExpression(c, &node->children[0], out);
        if (status != TREE_OK) return status;
        ValueHolder right;
        if ((status = Code_EvalExpression(c, &node->children[1], &right.v)) != TREE_OK) return status;
        return Code_BinaryOperator(c->code, node->children[1].position, node->id, out, &right.v) ? TREE_OK
                                                                                                : TREE_ERROR;
    }
    default: return Fail(c, node, "(Sub-)expression expected.");
    }
}

bool Code_TreeExecute(CInstance* self, CInstance* other, CCode* code, ScriptValue* result) {
    char here;
    // Only the outermost run sets and clears the stack base, so nested runs measure depth from the
    // first.
    bool outermost = !g_stackBase;
    if (outermost) g_stackBase = &here;
    TreeContext context;
    context.self = self;
    context.other = other;
    context.code = code;
    ScriptValue scratch{};
    // When no result is wanted, a scratch value takes the program's result and is freed before
    // returning.
    ScriptValue* out = result ? result : &scratch;
    Code_FreeValue(out);
    *out = ScriptValue{};
    int32_t status = TREE_OK;
    if (code->m_root) {
        // A code without a root runs nothing and succeeds.
        status = code->m_kind == CODE_KIND_EXPRESSION ? Code_EvalExpression(&context, code->m_root, out)
                                                       : Code_ExecProgram(&context, code->m_root, out);
    }
    delete context.locals;
    Code_FreeValue(&scratch);
    if (outermost) g_stackBase = nullptr;
    // Only an error makes the run fail. An exit, or a stray break or continue reaching the top,
    // still counts as success.
    return status != TREE_ERROR;
}

bool Library_RunInitCode() {
    if (!g_libraryTexts) return false;
    for (int32_t i = 0; i < g_libraryCount; ++i) {
        const char* text = g_libraryTexts[i];
        // Null and empty texts are skipped, so their library numbers are simply unused.
        if (!text || !*text) continue;
        auto* code = new CCode(text, false);
        char name[32];
        std::snprintf(name, sizeof name, "Library.%d", i);
        if (code->Compile(name)) {
            // A temporary instance serves as both self and other and is deleted after the run, so
            // anything the text stores on self is lost with it.
            auto* temp = new CInstance(0, 0, 0, 0, false);
            ScriptValue result{};
            Code_ExecuteOrReport(temp, temp, code, &result);
            Code_FreeValue(&result);
            delete temp;
        } else {
            std::string report = std::string("COMPILATION ERROR in library initialization code\n") +
                                 (Code_Error_CompileText ? Code_Error_CompileText : "");
            Code_Error_Report(report.c_str(), true);
        }
        // The compiled code is deleted whether or not it compiled.
        delete code;
    }
    return true;
}

void Library_SetInitCode(const char* const* texts, int32_t count) {
    // The old texts and then the table are freed. A null list or a count of 0 or less leaves no
    // table, and Library_RunInitCode then returns false.
    Library_FreeInitCode();
    MemoryManager_Free(g_libraryTexts);
    g_libraryTexts = nullptr;
    g_libraryCount = 0;
    if (!texts || count <= 0) return;
    g_libraryTexts = (char**)MM_ALLOC(MemoryManager_ArraySize(size_t(count), sizeof(char*)), true);
    g_libraryCount = count;
    for (int32_t i = 0; i < count; ++i) g_libraryTexts[i] = texts[i] ? MM_STRDUP(texts[i]) : nullptr;
}

void Library_FreeInitCode() {
    // Entries are nulled after freeing, so a second free or a later Library_SetInitCode does not
    // free them again. With the table kept, Library_RunInitCode then skips every entry and returns
    // true.
    for (int32_t i = 0; i < g_libraryCount; ++i) {
        MemoryManager_Free(g_libraryTexts[i]);
        g_libraryTexts[i] = nullptr;
    }
}
