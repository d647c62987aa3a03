// Code_Phase4: constant folding, one walk over the tree, children first, so nested
// operations on constants fold completely: 1 + 2 * 3 is 7 and -(2 + 3) is -5.
#include "Files/Language/Code_Phase4.h"
#include "Files/Code/Code_Error.h"
#include "Files/Language/Code_Execute.h"
#include "Files/Language/Code_Operator.h"

#include <unordered_set>

namespace {

struct Folder {
    CCode* code;
    // The ids declared by the `var` statements met so far: local from their declaration to the
    // end of the text (no block scope).
    std::unordered_set<int32_t> locals;
};

void Code_Phase4_NoteLocals(Folder& f, const CodeNode* node) {
    for (const CodeNode& name : node->children) f.locals.insert(name.id);
}

bool Code_Phase4_IsLocal(const Folder& f, int32_t id) {
    return f.locals.count(id) != 0;
}

// The operation on the first child's value, in place; on success the node becomes a
// constant holding the result, else it stays as it was (the error stops the compilation).
template <typename Apply>
void Code_Phase4_FoldInto(CodeNode* node, Apply apply) {
    CodeNode& first = node->children[0];
    ScriptValue value = first.value;
    first.value = ScriptValue{};
    if (!apply(&value)) {
        first.value = value;
        return;
    }
    node->children.clear();
    Code_FreeValue(&node->value);
    node->value = value;
    node->kind = NODE_CONSTANT;
    node->height = 1;
}

// Errors point at the operand.
void Code_Phase4_FoldUnary(Folder& f, CodeNode* node) {
    int32_t at = node->children[0].position;
    Code_Phase4_FoldInto(node, [&](ScriptValue* v) { return Code_UnaryOperator(f.code, at, node->id, v); });
}

// Errors point at the right operand.
void Code_Phase4_FoldBinary(Folder& f, CodeNode* node) {
    const CodeNode& right = node->children[1];
    Code_Phase4_FoldInto(node, [&](ScriptValue* v) {
        return Code_BinaryOperator(f.code, right.position, node->id, v, &right.value);
    });
}

void Code_Phase4_Walk(Folder& f, CodeNode* node) {
    for (CodeNode& child : node->children) {
        Code_Phase4_Walk(f, &child);
        if (Code_Error_CompilePending) return;
    }
    switch (node->kind) {
    case NODE_VAR: Code_Phase4_NoteLocals(f, node); break;
    case NODE_VARIABLE: {
        CodeNode& target = node->children[0];
        if (target.kind != NODE_CONSTANT) break;
        if (Value_Kind(&target.value) == VALUE_REAL && target.value.real == kTargetUnwritten &&
            Code_Phase4_IsLocal(f, node->id))
            target.value.real = kTargetLocal;
        if (node->children.size() != 1) break; // indexed variables keep their target expression
        if (Value_Kind(&target.value) != VALUE_REAL) {
            Code_Error_CompileMessage(f.code->m_text, !f.code->m_expression, target.position,
                                      "Left hand side must be a real value.");
            break;
        }
        node->kind = NODE_VARIABLE_AT;
        node->target = Code_RoundDouble(target.value.real);
        break;
    }
    case NODE_UNARY:
        if (node->children[0].kind == NODE_CONSTANT) Code_Phase4_FoldUnary(f, node);
        break;
    case NODE_BINARY:
        if (node->children[0].kind == NODE_CONSTANT && node->children[1].kind == NODE_CONSTANT)
            Code_Phase4_FoldBinary(f, node);
        break;
    case NODE_CASE:
        if (node->children[0].kind == NODE_CONSTANT) node->kind = NODE_CASE_CONSTANT;
        break;
    default: break;
    }
}

} // namespace

bool Code_Phase4_Fold(CCode* code, CodeNode* root) {
    Code_Error_ClearCompilePending();
    Folder f{code, {}};
    Code_Phase4_Walk(f, root);
    return !Code_Error_CompilePending;
}
