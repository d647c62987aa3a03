// Code_Phase3: the recursive-descent parser. Every rule takes the index of its first token
// and returns the index of the first token it did not use; after any rule the caller
// returns at once when a compile error is pending, so the first error ends the parse.
#include "Files/Language/Code_Phase3.h"
#include "Files/Code/Code_Error.h"
#include "Files/Language/Code_Execute.h"
#include "Files/Code/Code_Function.h"
#include "Files/Variable/Variable_Main.h"

#include <algorithm>

// Takes the other node's fields and children, then empties the other node's value, because the
// destructor frees a node's value and the source must not free what this node now holds.
CodeNode::CodeNode(CodeNode&& other) noexcept
    : kind(other.kind), height(other.height), id(other.id), target(other.target), position(other.position),
      value(other.value), children(std::move(other.children)) {
    other.value = ScriptValue{};
}

// Frees this node's own value before taking the other's, then empties the source's value for the
// same reason as the move constructor.
CodeNode& CodeNode::operator=(CodeNode&& other) noexcept {
    // Without this check, the value would be freed and the freed value then copied back into the
    // same node.
    if (this == &other) return *this;
    Code_FreeValue(&value);
    kind = other.kind;
    id = other.id;
    target = other.target;
    value = other.value;
    other.value = ScriptValue{};
    children = std::move(other.children);
    position = other.position;
    height = other.height;
    return *this;
}

// Children are destroyed by their vector, one nested destructor call per tree level, which is one
// reason tree height is bounded.
CodeNode::~CodeNode() {
    Code_FreeValue(&value);
}

// Builds the copy recursively, one call per tree level; the destination is reset first so its old
// children and value are released before the copy replaces them.
void Code_Phase3_CopyNode(CodeNode* destination, const CodeNode* source) {
    // Copying a node onto itself is skipped, because the reset below would destroy the source
    // before it was read.
    if (destination == source) return;
    Code_ResetNode(destination, source->position);
    destination->kind = source->kind;
    destination->id = source->id;
    destination->target = source->target;
    Code_CopyValue(&destination->value, &source->value);
    destination->height = source->height;
    // Resize makes default empty nodes, which each recursive call then fills in place.
    destination->children.resize(source->children.size());
    for (size_t i = 0; i < source->children.size(); ++i)
        Code_Phase3_CopyNode(&destination->children[i], &source->children[i]);
}

// The node becomes a leaf: the child storage is released along with the children, and height goes
// back to 1.
void Code_ResetNode(CodeNode* node, int32_t position) {
    node->children.clear();
    node->children.shrink_to_fit();
    Code_FreeValue(&node->value);
    node->value = ScriptValue{};
    node->id = 0;
    node->target = 0;
    node->kind = NODE_EMPTY;
    node->position = position;
    node->height = 1;
}

namespace {

// Shared state of one parse: the code being compiled, the resolved list (for constant values), its
// tokens and the nesting depth; rules pass token indices, never iterators.
struct Parser {
    const CCode* code;
    const ResolvedTokenList* list;
    const std::vector<ResolvedToken>& tokens;
    int32_t depth = 0; // rules entered and not yet left that may nest without bound

    // Past the end token every index reads the end token again.
    const ResolvedToken& At(int32_t t) const { return tokens[size_t(std::min<int32_t>(t, Last()))]; }
    // The list is never empty here: both entry points return before building a Parser when there
    // are no tokens, so Last() is at least 0.
    int32_t Last() const { return int32_t(tokens.size()) - 1; }
    int32_t Kind(int32_t t) const { return At(t).kind; }
    // The pending flag is global; each entry point clears it before parsing, so it reflects only
    // this parse.
    bool Failed() const { return Code_Error_CompilePending; }
    // The message points at the text position of token t, clamped to the end token when t runs
    // past the list.
    void Error(int32_t t, const char* message) const {
        Code_Error_CompileMessage(code->m_text, !code->m_expression, At(t).position, message);
    }
};

// Guards the rules that recurse for nested text: at most kMaxParseNesting deep.
struct Nest {
    // Scope guard: the constructor counts one level of nesting and the destructor gives it back,
    // so depth always returns to its earlier value.
    Parser& p;
    bool ok;
    // The depth is raised even when the limit is exceeded, so the destructor's decrement keeps the
    // count balanced; the 501st nested level reports the error.
    Nest(Parser& parser, int32_t t) : p(parser), ok(++parser.depth <= kMaxParseNesting) {
        if (!ok) p.Error(t, "Code nested too deeply.");
    }
    ~Nest() { --p.depth; }
};

// Resets the node (freeing any old value and children) before setting its kind, so a reused node
// keeps nothing from before.
void Start(CodeNode* node, int32_t kind, int32_t position) {
    Code_ResetNode(node, position);
    node->kind = kind;
}

// Appends child; a tree taller than kMaxTreeHeight is refused.
void AddChild(Parser& p, int32_t t, CodeNode* node, CodeNode&& child) {
    // Height grows to one more than the tallest child: a node of height 1 given a child of height
    // 3 becomes 4.
    node->height = int16_t(std::max(node->height, int16_t(child.height + 1)));
    node->children.push_back(std::move(child));
    // The child is appended before the check, so the partial tree still owns it; callers stop on
    // the pending error.
    if (node->height > kMaxTreeHeight) p.Error(t, "Code nested too deeply.");
}

// Wraps the node into the first child of a new node of kind.
void Wrap(Parser& p, int32_t t, CodeNode* node, int32_t kind, int32_t id) {
    // For a + b, node holds the variable a; after Wrap it is a binary node whose first child is a,
    // and the caller appends b as the second.
    CodeNode inner = std::move(*node);
    Start(node, kind, inner.position);
    node->id = id;
    node->children.reserve(2); // the operation's right operand follows
    AddChild(p, t, node, std::move(inner));
}

bool IsBlockOpen(int32_t kind) {
    return kind == TOKEN_BEGIN;
}

// Forward declarations, because statements, expressions and the dot rule call one another
// recursively.
int32_t Code_Phase3_Statement(Parser& p, int32_t t, CodeNode* node);
int32_t Code_Phase3_Expression(Parser& p, int32_t t, CodeNode* node);
int32_t Code_Phase3_Dot(Parser& p, int32_t t, CodeNode* node);

// Parses one child with rule and appends it.
template <typename Rule>
int32_t Child(Parser& p, int32_t t, CodeNode* node, Rule rule) {
    // The child is built in a local node and appended even when its rule failed, so the tree keeps
    // what was parsed.
    CodeNode child;
    int32_t next = rule(p, t, &child);
    AddChild(p, t, node, std::move(child));
    return next;
}

// call -> FUNCTION '(' [ expression { ',' expression } ] ')'
int32_t Code_Phase3_Call(Parser& p, int32_t t, CodeNode* node) {
    Start(node, NODE_CALL, p.At(t).position);
    if (p.Kind(t) != RESOLVED_FUNCTION) {
        p.Error(t, "Function name expected.");
        return t;
    }
    // The function id from resolution; it selects the registered argument count checked below.
    node->id = p.At(t).id;
    ++t;
    if (p.Kind(t) != TOKEN_OPEN) {
        p.Error(t, "Symbol ( expected.");
        return t;
    }
    ++t;
    if (p.Kind(t) != TOKEN_CLOSE) {
        for (;;) {
            // Checking for the end before each argument gives "Symbol ) expected." instead of the
            // expression rule's generic error.
            if (p.Kind(t) == TOKEN_END) {
                p.Error(t, "Symbol ) expected.");
                return t;
            }
            t = Child(p, t, node, Code_Phase3_Expression);
            if (p.Failed()) return t;
            if (p.Kind(t) == TOKEN_CLOSE) break;
            if (p.Kind(t) != TOKEN_COMMA) {
                p.Error(t, p.Kind(t) == TOKEN_END ? "Symbol ) expected." : "Symbol , or ) expected.");
                return t;
            }
            ++t;
        }
    }
    // The count is checked at the ')'. A negative registered count takes any number.
    size_t count = node->children.size();
    int32_t wanted = Code_Function_ArgCount(node->id);
    if (count > 16 || (wanted >= 0 && size_t(wanted) != count)) {
        p.Error(t, "Wrong number of arguments to function or script.");
        return t;
    }
    // On success the returned index is past the ')', while every error path returns the index of
    // the offending token.
    return t + 1;
}

// variable -> VARIABLE [ '[' [ expression [ ',' expression ] ] ']' ]
int32_t Code_Phase3_Variable(Parser& p, int32_t t, CodeNode* node) {
    // The first child is always the instance target; without a dot it is the constant
    // kTargetUnwritten, which the folding phase may turn into the local target or fold into a
    // variable-at node.
    Start(node, NODE_VARIABLE, p.At(t).position);
    if (p.Kind(t) != RESOLVED_VARIABLE) {
        p.Error(t, "Variable name expected.");
        return t;
    }
    node->id = p.At(t).id;
    CodeNode self;
    Start(&self, NODE_CONSTANT, p.At(t).position);
    self.value.real = kTargetUnwritten;
    AddChild(p, t, node, std::move(self));
    ++t;
    if (p.Kind(t) != TOKEN_OPEN_BRACKET) return t;
    ++t;
    // An empty a[] stops here with the target as its only child, the same tree as a plain a.
    if (p.Kind(t) == TOKEN_CLOSE_BRACKET) return t + 1; // a[] is a
    for (;;) {
        t = Child(p, t, node, Code_Phase3_Expression);
        if (p.Failed()) return t;
        if (p.Kind(t) == TOKEN_CLOSE_BRACKET) break;
        if (p.Kind(t) != TOKEN_COMMA) {
            p.Error(t, p.Kind(t) == TOKEN_END ? "Symbol ] expected." : "Symbol , or ] expected.");
            return t;
        }
        ++t;
    }
    ++t;
    // The target counts as a child, so a[1,2,3] has four children and is refused; the error points
    // past the ']'.
    if (node->children.size() > 3) {
        p.Error(t, "Only 1- and 2-dimensional arrays are supported.");
        return t;
    }
    return t;
}

// primary -> CONSTANT | call | variable | '(' expression ')' | ( not | '+' | '-' | '~' ) dot
int32_t Code_Phase3_Primary(Parser& p, int32_t t, CodeNode* node) {
    // Primary is where parentheses, unary operators and call arguments recurse, so guarding it
    // bounds all of them.
    Nest nest(p, t);
    if (!nest.ok) return t;
    const ResolvedToken& token = p.At(t);
    switch (token.kind) {
    case RESOLVED_CONSTANT:
        Start(node, NODE_CONSTANT, token.position);
        // The constant's value is copied from the list into the node, which owns and frees its
        // copy.
        Code_CopyValue(&node->value, &p.list->Value(token));
        return t + 1;
    case RESOLVED_FUNCTION: return Code_Phase3_Call(p, t, node);
    case RESOLVED_VARIABLE: return Code_Phase3_Variable(p, t, node);
    case TOKEN_OPEN:
        // A parenthesized expression is parsed straight into node, so parentheses leave no node of
        // their own.
        t = Code_Phase3_Expression(p, t + 1, node);
        if (p.Failed()) return t;
        if (p.Kind(t) != TOKEN_CLOSE) {
            p.Error(t, "Symbol ) expected.");
            return t;
        }
        return t + 1;
    case TOKEN_NOT:
    case TOKEN_PLUS:
    case TOKEN_MINUS:
    case TOKEN_BIT_NOT:
        Start(node, NODE_UNARY, token.position);
        // The operator token kind is kept as the node id, for folding and execution to dispatch
        // on.
        node->id = token.kind;
        // The operand is a dot rule, not a term, so -a * b is (-a) * b and -a.b negates a.b.
        return Child(p, t + 1, node, Code_Phase3_Dot);
    default: p.Error(t, "Unexpected symbol in expression."); return t;
    }
}

// dot -> primary { '.' variable }: a.b.c is c in the instance b of the instance a names
int32_t Code_Phase3_Dot(Parser& p, int32_t t, CodeNode* node) {
    // For a.b, Primary yields the variable a; the loop then parses b into node and puts a in place
    // of b's placeholder target, giving c of (b of a) for a.b.c.
    t = Code_Phase3_Primary(p, t, node);
    while (!p.Failed() && p.Kind(t) == TOKEN_DOT) {
        CodeNode target = std::move(*node);
        t = Code_Phase3_Variable(p, t + 1, node);
        if (p.Failed()) return t;
        node->children[0] = std::move(target);
        // Height is recomputed from all children, because the moved-in target replaced the
        // placeholder and may be taller.
        node->height = 1;
        for (const CodeNode& c : node->children) node->height = std::max(node->height, int16_t(c.height + 1));
        if (node->height > kMaxTreeHeight) p.Error(t, "Code nested too deeply.");
    }
    return t;
}

// One left-associative binary level: operand { OPERATOR operand }.
template <typename Operand>
int32_t Binary(Parser& p, int32_t t, CodeNode* node, Operand operand, bool (*isOperator)(int32_t)) {
    // Operators at one level group from the left: 1 - 2 - 3 becomes (1 - 2) - 3, each Wrap putting
    // the tree so far under a new binary node.
    t = operand(p, t, node);
    while (!p.Failed() && isOperator(p.Kind(t))) {
        int32_t op = p.Kind(t);
        Wrap(p, t, node, NODE_BINARY, op);
        // Wrap can exceed the height limit, so the pending error is checked before parsing the
        // right operand.
        if (p.Failed()) return t;
        t = Child(p, t + 1, node, operand);
    }
    return t;
}

// term -> dot { ( '*' | '/' | div | mod ) dot }
int32_t Code_Phase3_Term(Parser& p, int32_t t, CodeNode* node) {
    // Accepts every token kind numbered from TOKEN_TIMES to TOKEN_MODULO, which relies on the
    // order of the lexer's kinds.
    return Binary(p, t, node, Code_Phase3_Dot, [](int32_t k) { return k >= TOKEN_TIMES && k <= TOKEN_MODULO; });
}

// sum -> term { ( '+' | '-' ) term }
int32_t Code_Phase3_Sum(Parser& p, int32_t t, CodeNode* node) {
    return Binary(p, t, node, Code_Phase3_Term, [](int32_t k) { return k == TOKEN_PLUS || k == TOKEN_MINUS; });
}

// shift -> sum { ( '<<' | '>>' ) sum }
int32_t Code_Phase3_Shift(Parser& p, int32_t t, CodeNode* node) {
    return Binary(p, t, node, Code_Phase3_Sum,
                  [](int32_t k) { return k == TOKEN_SHIFT_LEFT || k == TOKEN_SHIFT_RIGHT; });
}

// bitwise -> shift { ( '|' | '&' | '^' ) shift }
int32_t Code_Phase3_Bitwise(Parser& p, int32_t t, CodeNode* node) {
    // Relies on the three bitwise operator kinds lying from TOKEN_BIT_OR to TOKEN_BIT_XOR.
    return Binary(p, t, node, Code_Phase3_Shift, [](int32_t k) { return k >= TOKEN_BIT_OR && k <= TOKEN_BIT_XOR; });
}

// compare -> bitwise { ( '=' | '<' | '<=' | '==' | '!=' | '>=' | '>' ) bitwise }
// Inside an expression '=' is an equality test.
int32_t Code_Phase3_Compare(Parser& p, int32_t t, CodeNode* node) {
    // TOKEN_ASSIGN is accepted here, so a = b inside a condition compares instead of assigning.
    return Binary(p, t, node, Code_Phase3_Bitwise,
                  [](int32_t k) { return k == TOKEN_ASSIGN || (k >= TOKEN_LESS && k <= TOKEN_GREATER); });
}

// expression -> compare { ( and | or | xor ) compare }: the three share one level
int32_t Code_Phase3_Expression(Parser& p, int32_t t, CodeNode* node) {
    // With one shared level, a and b or c groups as (a and b) or c, strictly left to right.
    return Binary(p, t, node, Code_Phase3_Compare,
                  [](int32_t k) { return k == TOKEN_AND || k == TOKEN_OR || k == TOKEN_XOR; });
}

// The statements of a block or a switch body up to its '}' or end, appended to node.
int32_t Statements(Parser& p, int32_t t, CodeNode* node) {
    // Statements are parsed until the closing token; reaching the end token first is the
    // missing-brace error.
    while (p.Kind(t) != TOKEN_END_BLOCK) {
        if (p.Kind(t) == TOKEN_END) {
            p.Error(t, "Symbol  } expected.");
            return t;
        }
        t = Child(p, t, node, Code_Phase3_Statement);
        if (p.Failed()) return t;
    }
    // The returned index is past the closing token.
    return t + 1;
}

// block -> ( '{' | begin ) { statement } ( '}' | end )
int32_t Code_Phase3_Block(Parser& p, int32_t t, CodeNode* node) {
    Start(node, NODE_BLOCK, p.At(t).position);
    return Statements(p, t + 1, node);
}

// assignment -> dot ( '=' | ':=' | '+=' | '-=' | '*=' | '/=' | '|=' | '&=' | '^=' ) expression
int32_t Code_Phase3_Assignment(Parser& p, int32_t t, CodeNode* node) {
    // Any statement that matches no keyword comes here; its target is parsed with the dot rule so
    // a.b = 1 writes b of a.
    Start(node, NODE_ASSIGN, p.At(t).position);
    node->children.reserve(2);
    CodeNode target;
    int32_t next = Code_Phase3_Dot(p, t, &target);
    if (p.Failed()) return next;
    // A target that is not a variable, such as a constant or a call, is refused; the error points
    // at the statement's start.
    if (target.kind != NODE_VARIABLE) {
        p.Error(t, "Variable name expected.");
        return next;
    }
    AddChild(p, t, node, std::move(target));
    t = next;
    int32_t op = p.Kind(t);
    // Accepts the kinds from TOKEN_ASSIGN to TOKEN_DIV_ASSIGN and from TOKEN_OR_ASSIGN to
    // TOKEN_XOR_ASSIGN, relying on the lexer's numbering.
    if (!((op >= TOKEN_ASSIGN && op <= TOKEN_DIV_ASSIGN) || (op >= TOKEN_OR_ASSIGN && op <= TOKEN_XOR_ASSIGN))) {
        p.Error(t, "Assignment operator expected.");
        return t;
    }
    // The assignment operator's token kind becomes the node id, so '+=' and '=' share one node
    // kind.
    node->id = op;
    return Child(p, t + 1, node, Code_Phase3_Expression);
}

// var -> var { VARIABLE [ ',' ] }      globalvar -> globalvar { VARIABLE [ ',' ] }
int32_t Code_Phase3_Var(Parser& p, int32_t t, CodeNode* node) {
    // The node kind comes from the keyword, so this rule serves both var and globalvar; the
    // position is the token after the keyword.
    Start(node, p.Kind(t) == TOKEN_VAR ? NODE_VAR : NODE_GLOBALVAR, p.At(t + 1).position);
    ++t;
    while (p.Kind(t) == RESOLVED_VARIABLE) {
        // Ids below kFirstUserVariableId belong to built-in variables and cannot be declared.
        if (p.At(t).id < kFirstUserVariableId) {
            p.Error(t, "Cannot redeclare a builtin variable.");
            return t;
        }
        CodeNode name;
        Start(&name, NODE_CONSTANT, p.At(t).position);
        name.id = p.At(t).id;
        AddChild(p, t, node, std::move(name));
        ++t;
        // Commas are optional: var a b and var a, b give the same node; the loop ends at the first
        // token that is not a variable, so var; has no children.
        if (p.Kind(t) == TOKEN_COMMA) ++t;
    }
    return t;
}

// Var itself tells the two keywords apart, so this only delegates.
int32_t Code_Phase3_GlobalVar(Parser& p, int32_t t, CodeNode* node) {
    return Code_Phase3_Var(p, t, node);
}

// Skips an optional token of kind.
int32_t Optional(Parser& p, int32_t t, int32_t kind) {
    return p.Kind(t) == kind ? t + 1 : t;
}

// Requires a token of kind.
bool Expect(Parser& p, int32_t t, int32_t kind, const char* message) {
    // Expect never advances; callers step past the token themselves.
    if (p.Kind(t) == kind) return true;
    p.Error(t, message);
    return false;
}

// if -> if expression [ then ] statement [ else statement ]
int32_t Code_Phase3_If(Parser& p, int32_t t, CodeNode* node) {
    // Children are condition and then-statement, plus the else-statement only when else follows.
    Start(node, NODE_IF, p.At(t + 1).position);
    t = Child(p, t + 1, node, Code_Phase3_Expression);
    if (p.Failed()) return t;
    // then is optional: if a b = 1 and if a then b = 1 give the same tree.
    t = Child(p, Optional(p, t, TOKEN_THEN), node, Code_Phase3_Statement);
    if (p.Failed() || p.Kind(t) != TOKEN_ELSE) return t;
    return Child(p, t + 1, node, Code_Phase3_Statement);
}

// while -> while expression [ do ] statement
int32_t Code_Phase3_While(Parser& p, int32_t t, CodeNode* node) {
    Start(node, NODE_WHILE, p.At(t + 1).position);
    t = Child(p, t + 1, node, Code_Phase3_Expression);
    if (p.Failed()) return t;
    return Child(p, Optional(p, t, TOKEN_DO), node, Code_Phase3_Statement);
}

// do -> do statement until expression
int32_t Code_Phase3_Do(Parser& p, int32_t t, CodeNode* node) {
    Start(node, NODE_DO, p.At(t + 1).position);
    t = Child(p, t + 1, node, Code_Phase3_Statement);
    // Without until after the body, the loop is reported and its condition is not parsed.
    if (p.Failed() || !Expect(p, t, TOKEN_UNTIL, "Keyword until expected.")) return t;
    return Child(p, t + 1, node, Code_Phase3_Expression);
}

// for -> for '(' statement [ ';' ] expression [ ';' ] statement ')' statement
int32_t Code_Phase3_For(Parser& p, int32_t t, CodeNode* node) {
    // Both semicolons are optional; for (i = 0; i < n; i += 1) body gives children initial,
    // condition, step and body.
    Start(node, NODE_FOR, p.At(t + 1).position);
    ++t;
    if (!Expect(p, t, TOKEN_OPEN, "Symbol ( expected.")) return t;
    t = Child(p, t + 1, node, Code_Phase3_Statement);
    if (p.Failed()) return t;
    t = Child(p, Optional(p, t, TOKEN_SEMICOLON), node, Code_Phase3_Expression);
    if (p.Failed()) return t;
    t = Child(p, Optional(p, t, TOKEN_SEMICOLON), node, Code_Phase3_Statement);
    if (p.Failed() || !Expect(p, t, TOKEN_CLOSE, "Symbol ) expected.")) return t;
    return Child(p, t + 1, node, Code_Phase3_Statement);
}

// repeat -> repeat expression statement
int32_t Code_Phase3_Repeat(Parser& p, int32_t t, CodeNode* node) {
    // No separator stands between the count and the body; the expression rule ends where the
    // statement begins.
    Start(node, NODE_REPEAT, p.At(t + 1).position);
    t = Child(p, t + 1, node, Code_Phase3_Expression);
    if (p.Failed()) return t;
    return Child(p, t, node, Code_Phase3_Statement);
}

// with -> with expression [ do ] statement
int32_t Code_Phase3_With(Parser& p, int32_t t, CodeNode* node) {
    Start(node, NODE_WITH, p.At(t + 1).position);
    t = Child(p, t + 1, node, Code_Phase3_Expression);
    if (p.Failed()) return t;
    return Child(p, Optional(p, t, TOKEN_DO), node, Code_Phase3_Statement);
}

// switch -> switch expression ( '{' | begin ) { statement } ( '}' | end )
int32_t Code_Phase3_Switch(Parser& p, int32_t t, CodeNode* node) {
    // The body's statements are appended straight after the value, so case and default labels
    // appear as siblings of the statements they precede.
    Start(node, NODE_SWITCH, p.At(t + 1).position);
    t = Child(p, t + 1, node, Code_Phase3_Expression);
    // Only TOKEN_BEGIN opens the body, matching IsBlockOpen.
    if (p.Failed() || !Expect(p, t, TOKEN_BEGIN, "Symbol {  expected.")) return t;
    return Statements(p, t + 1, node);
}

// case -> case expression ':'
int32_t Code_Phase3_Case(Parser& p, int32_t t, CodeNode* node) {
    // Only the label is a child; the statements after the ':' become siblings within the switch.
    Start(node, NODE_CASE, p.At(t + 1).position);
    t = Child(p, t + 1, node, Code_Phase3_Expression);
    if (p.Failed() || !Expect(p, t, TOKEN_COLON, "Symbol : expected.")) return t;
    return t + 1;
}

// default -> default ':'
int32_t Code_Phase3_Default(Parser& p, int32_t t, CodeNode* node) {
    Start(node, NODE_DEFAULT, p.At(t + 1).position);
    ++t;
    if (!Expect(p, t, TOKEN_COLON, "Symbol : expected.")) return t;
    return t + 1;
}

// return -> return expression
int32_t Code_Phase3_Return(Parser& p, int32_t t, CodeNode* node) {
    // An expression is required: a return followed directly by ';' fails with "Unexpected symbol
    // in expression.".
    Start(node, NODE_RETURN, p.At(t + 1).position);
    return Child(p, t + 1, node, Code_Phase3_Expression);
}

// statement -> ( call | block | if | while | do | for | repeat | with | switch | case | default
//              | exit | break | continue | return | var | globalvar | ';' | assignment ) { ';' }
int32_t Code_Phase3_Statement(Parser& p, int32_t t, CodeNode* node) {
    // Every nested statement passes here, so block, if and loop nesting is bounded too.
    Nest nest(p, t);
    if (!nest.ok) return t;
    int32_t kind = p.Kind(t);
    switch (kind) {
    case RESOLVED_FUNCTION: t = Code_Phase3_Call(p, t, node); break;
    case TOKEN_BEGIN: t = Code_Phase3_Block(p, t, node); break;
    case TOKEN_IF: t = Code_Phase3_If(p, t, node); break;
    case TOKEN_WHILE: t = Code_Phase3_While(p, t, node); break;
    case TOKEN_DO: t = Code_Phase3_Do(p, t, node); break;
    case TOKEN_FOR: t = Code_Phase3_For(p, t, node); break;
    case TOKEN_REPEAT: t = Code_Phase3_Repeat(p, t, node); break;
    case TOKEN_WITH: t = Code_Phase3_With(p, t, node); break;
    case TOKEN_SWITCH: t = Code_Phase3_Switch(p, t, node); break;
    case TOKEN_CASE: t = Code_Phase3_Case(p, t, node); break;
    case TOKEN_DEFAULT: t = Code_Phase3_Default(p, t, node); break;
    case TOKEN_EXIT:
    case TOKEN_BREAK:
    case TOKEN_CONTINUE:
        // These statement kinds equal their keywords' token kinds, so the token kind becomes the
        // node kind directly.
        Start(node, kind, p.At(t + 1).position);
        ++t;
        break;
    case TOKEN_RETURN: t = Code_Phase3_Return(p, t, node); break;
    case TOKEN_VAR: t = Code_Phase3_Var(p, t, node); break;
    case TOKEN_GLOBALVAR: t = Code_Phase3_GlobalVar(p, t, node); break;
    // A lone ';' at the start of a statement is an empty statement.
    case TOKEN_SEMICOLON:
        Start(node, NODE_EMPTY, p.At(t).position);
        ++t;
        break;
    case TOKEN_END: p.Error(t, "Unexpected end of code reached."); return t;
    // Anything else is tried as an assignment, which reports a statement that is neither a
    // keyword, a call nor an assignment.
    default: t = Code_Phase3_Assignment(p, t, node); break;
    }
    // Trailing semicolons after a statement are consumed here, so a = 1;;; is one statement.
    if (p.Failed()) return t;
    while (p.Kind(t) == TOKEN_SEMICOLON) ++t;
    return t;
}

// program -> block END | { statement } END
int32_t Code_Phase3_Program(Parser& p, int32_t t, CodeNode* node) {
    // Text holding only the end token is an empty program.
    if (p.Kind(t) == TOKEN_END) {
        Start(node, NODE_EMPTY_PROGRAM, p.At(t).position);
        return t;
    }
    // A program that opens with a brace is that one block; any token after it, as in { a = 1 } b =
    // 2, is an error.
    if (IsBlockOpen(p.Kind(t))) {
        t = Code_Phase3_Statement(p, t, node);
        if (!p.Failed() && p.Kind(t) != TOKEN_END) p.Error(t, "Program ends before end of the code.");
        return t;
    }
    // Otherwise the top-level statements form an implicit block that runs to the end token.
    Start(node, NODE_BLOCK, p.At(t).position);
    while (p.Kind(t) != TOKEN_END) {
        t = Child(p, t, node, Code_Phase3_Statement);
        if (p.Failed()) return t;
    }
    return t;
}

} // namespace

// The rule's returned index is not needed; success depends only on the pending error flag, cleared
// first.
bool Code_Phase3_ParseProgram(const CCode* code, const ResolvedTokenList* list, CodeNode* root) {
    Code_Error_ClearCompilePending();
    Code_ResetNode(root, 0);
    // An empty list is handled before a Parser exists, since Last() needs at least one token.
    if (list->tokens.empty()) {
        root->kind = NODE_EMPTY_PROGRAM;
        return true;
    }
    Parser p{code, list, list->tokens};
    Code_Phase3_Program(p, 0, root);
    return !Code_Error_CompilePending;
}

// Parses one expression instead of a program; the root becomes that expression's node.
bool Code_Phase3_ParseExpression(const CCode* code, const ResolvedTokenList* list, CodeNode* root) {
    Code_Error_ClearCompilePending();
    Code_ResetNode(root, 0);
    // No tokens, or only the end token, gives a constant root holding a default value.
    if (list->tokens.empty() || list->tokens[0].kind == TOKEN_END) {
        Code_FreeValue(&root->value);
        root->value = ScriptValue{};
        root->kind = NODE_CONSTANT;
        return true;
    }
    Parser p{code, list, list->tokens};
    // The expression rule's returned index is not checked against the end token.
    Code_Phase3_Expression(p, 0, root);
    return !Code_Error_CompilePending;
}
