// Code_Tree: the tree interpreter, which runs compiled text by walking its folded syntax tree
// instead of bytecode ("-oldexec"), and the action libraries' initialisation code.
//
// Where a script can tell the two interpreters apart: comparisons are exact (no epsilon); both
// operands of and/or are always evaluated; a variable named without an index is its element 0,
// so `x = 5` makes x a one-element array; repeat counts round half to even; a `with` walks
// the live instance list (an instance destroyed or deactivated by the body before its turn is
// skipped, instances whose object or activation changes during the step are not visited); an
// `if` takes a condition above 0.5, the loops stop below 0.5 in single precision; a program's
// result is the value its last statement left. An absent variable reads as 0 unless the
// options record says uninitialised variables are errors, when it is "Unknown variable ...".
//
// Every routine gives a status: 0 normal, -1 error (reported once, as the kept compile error
// text at the node's position), -2 exit or return, -3 break, -4 continue.
#pragma once
#include <cstdint>

class CCode;
class CInstance;
class CVariableList;
struct CodeNode;
struct ScriptValue;

enum : int32_t { TREE_OK = 0, TREE_ERROR = -1, TREE_EXIT = -2, TREE_BREAK = -3, TREE_CONTINUE = -4 };

// One run: the instances, the run's local variables (made on the first write, deleted when
// the run ends) and the code, for error positions.
struct TreeContext {
    CInstance* self = nullptr;
    CInstance* other = nullptr;
    CVariableList* locals = nullptr;
    CCode* code = nullptr;
};

// A program's root: an empty program does nothing; a block runs; anything else is an error.
int32_t Code_ExecProgram(TreeContext* context, const CodeNode* root, ScriptValue* result);
int32_t Code_ExecStatement(TreeContext* context, const CodeNode* node, ScriptValue* result);
// out (empty or holding a value it releases) becomes the expression's value.
int32_t Code_EvalExpression(TreeContext* context, const CodeNode* node, ScriptValue* out);
// Runs code's tree for (self, other) into result: an expression is evaluated, a program
// executed; false when the run reported an error.
bool Code_TreeExecute(CInstance* self, CInstance* other, CCode* code, ScriptValue* result);
