// Code_CodeGen: tree to bytecode. Forward branches wait in their label's fix-up list and are
// patched when it is placed, so one pass suffices. Constants take the shortest push.
#include "Files/Language/Code_CodeGen.h"
#include "Files/Variable/Variable_Main.h"

#include <algorithm>
#include <cmath>

namespace {

// The sizes that decide the type of an operation's result (the larger; the left on a tie).
int32_t TypeSize(uint8_t type) {
    switch (type) {
    case VMT_VAR: return 16;
    case VMT_DOUBLE:
    case VMT_LONG: return 8;
    case VMT_FLOAT:
    case VMT_INT:
    case VMT_BOOL:
    case VMT_STRING: return 4;
    default: return 0;
    }
}

bool IsComparison(int32_t op) {
    return op == TOKEN_ASSIGN || (op >= TOKEN_LESS && op <= TOKEN_GREATER);
}

uint8_t OpcodeOf(int32_t op) {
    switch (op) {
    case TOKEN_ASSIGN:
    case TOKEN_EQUAL: return VMOP_SEQ;
    case TOKEN_LESS: return VMOP_SLT;
    case TOKEN_LESS_EQUAL: return VMOP_SLE;
    case TOKEN_NOT_EQUAL: return VMOP_SNE;
    case TOKEN_GREATER_EQUAL: return VMOP_SGE;
    case TOKEN_GREATER: return VMOP_SGT;
    case TOKEN_AND:
    case TOKEN_BIT_AND:
    case TOKEN_AND_ASSIGN: return VMOP_AND;
    case TOKEN_OR:
    case TOKEN_BIT_OR:
    case TOKEN_OR_ASSIGN: return VMOP_OR;
    case TOKEN_XOR:
    case TOKEN_BIT_XOR:
    case TOKEN_XOR_ASSIGN: return VMOP_XOR;
    case TOKEN_PLUS:
    case TOKEN_ADD_ASSIGN: return VMOP_ADD;
    case TOKEN_MINUS:
    case TOKEN_SUB_ASSIGN: return VMOP_SUB;
    case TOKEN_TIMES:
    case TOKEN_MUL_ASSIGN: return VMOP_MUL;
    case TOKEN_DIVIDE:
    case TOKEN_DIV_ASSIGN: return VMOP_DIV;
    case TOKEN_INT_DIVIDE: return VMOP_REM;
    case TOKEN_MODULO: return VMOP_MOD;
    case TOKEN_SHIFT_LEFT: return VMOP_SHL;
    default: return VMOP_SHR;
    }
}

bool IsLabel(const CodeNode& n) {
    return n.kind == NODE_CASE || n.kind == NODE_CASE_CONSTANT || n.kind == NODE_DEFAULT;
}

// Whether a constant instance target fits the variable word's 16-bit operand.
bool FitsOperand(int32_t target) {
    return (target >= -32768 && target <= 32767) || (target >= 100000 && target <= 165535);
}

} // namespace

CodeGen::CodeGen() = default;

CodeGen::~CodeGen() {
    delete m_code;
    delete m_lines;
}

void CodeGen::InitTypeStack() {
    m_types.clear();
    m_highest = 0;
}

void CodeGen::Open() {
    delete m_code;
    delete m_lines;
    m_code = new VMWriteBuffer(16);
    m_lines = new VMWriteBuffer(16);
    m_break = m_continue = nullptr;
    m_held.clear();
}

void CodeGen::Program(const CodeNode* root) {
    Statement(root);
}

void CodeGen::ExpressionCode(const CodeNode* root) {
    Line(root);
    Expression(root);
    MakeType(VMT_VAR);
}

void CodeGen::Finish(VMBuffer** code, VMBuffer** lineTable) {
    m_code->Finish();
    m_lines->Finish();
    *code = m_code;
    *lineTable = m_lines;
    m_code = m_lines = nullptr;
}

void CodeGen::Push(uint8_t type) {
    m_types.push_back(type);
    if (m_types.size() > m_highest) m_highest = m_types.size();
}

uint8_t CodeGen::Pop() {
    if (m_types.empty()) return VMT_SPECIAL;
    uint8_t type = m_types.back();
    m_types.pop_back();
    return type;
}

void CodeGen::MakeType(uint8_t type) {
    if (m_types.empty() || m_types.back() == type) return;
    m_code->EmitOp2(VMOP_CONV, m_types.back(), type);
    m_types.back() = type;
}

void CodeGen::Line(const CodeNode* n) {
    m_lines->AddLineEntry(m_code->Offset(), n->position);
}

void CodeGen::EmitOp(uint8_t opcode, uint8_t type) {
    m_code->EmitOp(opcode, type);
}

void CodeGen::EmitOp2(uint8_t opcode, uint8_t firstType, uint8_t secondType) {
    m_code->EmitOp2(opcode, firstType, secondType);
}

void CodeGen::EmitBranch(uint8_t opcode, CodeGenLabel* label) {
    if (label->placed) m_code->EmitBranch(opcode, label->offset);
    else label->fixups.push_back(m_code->EmitBranchForward(opcode));
}

void CodeGen::PlaceLabel(CodeGenLabel* label) {
    label->offset = m_code->Offset();
    label->placed = true;
    for (int32_t at : label->fixups) m_code->PatchBranch(at, label->offset);
    label->fixups.clear();
}

void CodeGen::Body(const CodeNode* body, CodeGenLabel* breakTarget, CodeGenLabel* continueTarget,
                   const CodeNode* step) {
    CodeGenLabel *outerBreak = m_break, *outerContinue = m_continue;
    m_break = breakTarget;
    m_continue = continueTarget;
    Statement(body);
    if (step) {
        PlaceLabel(continueTarget);
        Statement(step);
    }
    m_break = outerBreak;
    m_continue = outerContinue;
}

void CodeGen::CleanUpTo(int32_t held) {
    for (int32_t i = int32_t(m_held.size()) - 1; i >= held; --i) {
        if (m_held[size_t(i)] == kHeldEnvironment) m_code->EmitPopEnvExit();
        else EmitOp(VMOP_POPZ, m_held[size_t(i)]);
    }
}

// ---- expressions: each pushes exactly one type

void CodeGen::Expression(const CodeNode* n) {
    switch (n->kind) {
    case NODE_CONSTANT: Constant(n); break;
    case NODE_CALL: Call(n); break;
    case NODE_VARIABLE:
    case NODE_VARIABLE_AT: Variable(n); break;
    case NODE_UNARY: Unary(n); break;
    case NODE_BINARY: Binary(n); break;
    default: // the parser makes no other expression; keep the stack's shape
        m_code->EmitPushE(0);
        Push(VMT_INT);
        break;
    }
}

// push.s, or the shortest push of a number: push.e for 16 bits, push.i, push.l, else push.d.
void CodeGen::Constant(const CodeNode* n) {
    if (Value_Kind(&n->value) == VALUE_STRING) {
        m_code->EmitPushString(n->value.str ? n->value.str : "");
        Push(VMT_STRING);
        return;
    }
    double r = n->value.real;
    if (r >= -9223372036854775808.0 && r < 9223372036854775808.0 && r == double(int64_t(r))) {
        int64_t whole = int64_t(r); // -0 is 0
        if (whole >= -32768 && whole <= 32767) {
            m_code->EmitPushE(int32_t(whole));
            Push(VMT_INT);
        } else if (whole >= INT32_MIN && whole <= INT32_MAX) {
            m_code->EmitPushInt(int32_t(whole));
            Push(VMT_INT);
        } else {
            m_code->EmitPushLong(whole);
            Push(VMT_LONG);
        }
        return;
    }
    m_code->EmitPushDouble(r);
    Push(VMT_DOUBLE);
}

// Arguments from the last to the first, each a .v; call.i pushes the result.
void CodeGen::Call(const CodeNode* n) {
    for (size_t i = n->children.size(); i-- > 0;) {
        Expression(&n->children[i]);
        MakeType(VMT_VAR);
    }
    m_code->EmitCall(n->id, int32_t(n->children.size()));
    for (size_t i = 0; i < n->children.size(); ++i) Pop();
    Push(VMT_VAR);
}

// A target expression as .i, then the index as .i: row * 32000 + column for two.
bool CodeGen::TargetAndIndex(const CodeNode* v) {
    Expression(&v->children[0]);
    MakeType(VMT_INT);
    if (v->children.size() < 2) return false;
    Expression(&v->children[1]);
    MakeType(VMT_INT);
    if (v->children.size() > 2) {
        m_code->EmitPushInt(32000);
        EmitOp2(VMOP_MUL, VMT_INT, VMT_INT);
        Expression(&v->children[2]);
        MakeType(VMT_INT);
        EmitOp2(VMOP_ADD, VMT_INT, VMT_INT);
        Pop();
    }
    return true;
}

void CodeGen::Variable(const CodeNode* n) {
    if (n->kind == NODE_VARIABLE_AT && FitsOperand(n->target)) {
        m_code->EmitPushVariable(n->id, n->target, false);
    } else {
        bool indexed = TargetAndIndex(n);
        m_code->EmitPushVariable(n->id, VMWriteBuffer::kTargetOnStack, indexed);
        Pop();
        if (indexed) Pop();
    }
    Push(VMT_VAR);
}

void CodeGen::Unary(const CodeNode* n) {
    Expression(&n->children[0]);
    uint8_t type = m_types.empty() ? uint8_t(VMT_SPECIAL) : m_types.back();
    switch (n->id) {
    case TOKEN_PLUS: return;
    case TOKEN_MINUS: EmitOp(VMOP_NEG, type); return;
    case TOKEN_NOT:
        if (type == VMT_DOUBLE || type == VMT_FLOAT || type == VMT_INT || type == VMT_LONG || type == VMT_VAR)
            MakeType(VMT_BOOL);
        EmitOp(VMOP_NOT, m_types.back());
        return;
    default: // '~': on a boolean it is a logical not
        if (type == VMT_DOUBLE || type == VMT_FLOAT || type == VMT_VAR) MakeType(VMT_INT);
        EmitOp(VMOP_NOT, m_types.back());
        return;
    }
}

void CodeGen::ConvertOperand(int32_t op) {
    uint8_t type = m_types.back();
    switch (op) {
    case TOKEN_AND:
    case TOKEN_OR:
    case TOKEN_XOR: MakeType(VMT_BOOL); break;
    case TOKEN_PLUS:
    case TOKEN_MINUS:
    case TOKEN_TIMES:
    case TOKEN_DIVIDE:
    case TOKEN_INT_DIVIDE:
    case TOKEN_MODULO:
        if (type == VMT_BOOL) MakeType(VMT_INT);
        break;
    case TOKEN_BIT_OR:
    case TOKEN_BIT_AND:
    case TOKEN_BIT_XOR:
    case TOKEN_SHIFT_LEFT:
    case TOKEN_SHIFT_RIGHT: MakeType(VMT_INT); break;
    default: break; // comparisons take their operands as they are
    }
}

// left, right, then op.R.L.
void CodeGen::Binary(const CodeNode* n) {
    Expression(&n->children[0]);
    ConvertOperand(n->id);
    Expression(&n->children[1]);
    ConvertOperand(n->id);
    uint8_t right = Pop(), left = Pop();
    EmitOp2(OpcodeOf(n->id), right, left);
    if (IsComparison(n->id)) Push(VMT_BOOL);
    else Push(TypeSize(right) > TypeSize(left) ? right : left);
}

// ---- statements

void CodeGen::Statement(const CodeNode* n) {
    if (n->kind == NODE_BLOCK) {
        for (const CodeNode& c : n->children) Statement(&c);
        return;
    }
    Line(n);
    switch (n->kind) {
    case NODE_CALL:
        Call(n);
        EmitOp(VMOP_POPZ, Pop());
        break;
    case NODE_ASSIGN: Assignment(n); break;
    case NODE_IF: If(n); break;
    case NODE_WHILE: While(n); break;
    case NODE_DO: Do(n); break;
    case NODE_FOR: For(n); break;
    case NODE_REPEAT: Repeat(n); break;
    case NODE_WITH: With(n); break;
    case NODE_SWITCH: Switch(n); break;
    case NODE_EXIT: Exit(); break;
    case NODE_RETURN: Return(n); break;
    case NODE_BREAK: Break(); break;
    case NODE_CONTINUE: Continue(); break;
    case NODE_GLOBALVAR: GlobalVar(n); break;
    default: break; // var, empty statements, labels outside a switch
    }
}

void CodeGen::Assignment(const CodeNode* n) {
    const CodeNode* target = &n->children[0];
    const CodeNode* value = &n->children[1];
    if (n->id == TOKEN_ASSIGN) {
        Expression(value);
        Store(target, Pop());
        return;
    }
    // The target is read, then stored: its target and index expressions run twice.
    Expression(target);
    Expression(value);
    uint8_t type = m_types.back();
    bool bitwise = n->id == TOKEN_OR_ASSIGN || n->id == TOKEN_AND_ASSIGN || n->id == TOKEN_XOR_ASSIGN;
    if (bitwise ? (type != VMT_INT && type != VMT_LONG) : type == VMT_BOOL) MakeType(VMT_INT);
    EmitOp2(OpcodeOf(n->id), Pop(), VMT_VAR);
    Store(target, Pop()); // the result is a .v
}

void CodeGen::Store(const CodeNode* v, uint8_t type) {
    if (v->kind == NODE_VARIABLE_AT && FitsOperand(v->target)) {
        m_code->EmitPopVariable(type, v->id, v->target, false);
        return;
    }
    bool indexed = TargetAndIndex(v);
    m_code->EmitPopVariable(type, v->id, VMWriteBuffer::kTargetOnStack, indexed);
    Pop();
    if (indexed) Pop();
}

// if: cond.b; bf Else; then; [b End; Else: else;] End:
void CodeGen::If(const CodeNode* n) {
    CodeGenLabel elseLabel{"Else"}, end{"End"};
    Expression(&n->children[0]);
    MakeType(VMT_BOOL);
    Pop();
    EmitBranch(VMOP_BF, &elseLabel);
    Statement(&n->children[1]);
    if (n->children.size() > 2) {
        EmitBranch(VMOP_B, &end);
        PlaceLabel(&elseLabel);
        Statement(&n->children[2]);
        PlaceLabel(&end);
    } else {
        PlaceLabel(&elseLabel);
    }
}

// while: Repeat: cond.b; bf End; body; b Repeat; End:
void CodeGen::While(const CodeNode* n) {
    CodeGenLabel repeat{"Repeat"}, end{"End"};
    repeat.held = end.held = int32_t(m_held.size());
    PlaceLabel(&repeat);
    Line(&n->children[0]);
    Expression(&n->children[0]);
    MakeType(VMT_BOOL);
    Pop();
    EmitBranch(VMOP_BF, &end);
    Body(&n->children[1], &end, &repeat);
    EmitBranch(VMOP_B, &repeat);
    PlaceLabel(&end);
}

// do: Start: body; Repeat: cond.b; bf Start; End:
void CodeGen::Do(const CodeNode* n) {
    CodeGenLabel start{"Start"}, repeat{"Repeat"}, end{"End"};
    repeat.held = end.held = int32_t(m_held.size());
    PlaceLabel(&start);
    Body(&n->children[0], &end, &repeat);
    PlaceLabel(&repeat);
    Line(&n->children[1]);
    Expression(&n->children[1]);
    MakeType(VMT_BOOL);
    Pop();
    EmitBranch(VMOP_BF, &start);
    PlaceLabel(&end);
}

// for: init; Start: cond.b; bf End; body; Repeat: step; b Start; End:
void CodeGen::For(const CodeNode* n) {
    CodeGenLabel start{"Start"}, repeat{"Repeat"}, end{"End"};
    repeat.held = end.held = int32_t(m_held.size());
    Statement(&n->children[0]);
    PlaceLabel(&start);
    Line(&n->children[1]);
    Expression(&n->children[1]);
    MakeType(VMT_BOOL);
    Pop();
    EmitBranch(VMOP_BF, &end);
    Body(&n->children[3], &end, &repeat, &n->children[2]);
    EmitBranch(VMOP_B, &start);
    PlaceLabel(&end);
}

// repeat: count.i; dup.i; push.i 0; sle.i.i; bt End; Start: body; Repeat: push.i 1; sub.i.i;
// dup.i; conv.i.b; bt Start; End: popz.i
void CodeGen::Repeat(const CodeNode* n) {
    CodeGenLabel start{"Start"}, repeat{"Repeat"}, end{"End"};
    Expression(&n->children[0]);
    MakeType(VMT_INT);
    m_code->EmitDup(VMT_INT);
    m_code->EmitPushInt(0);
    EmitOp2(VMOP_SLE, VMT_INT, VMT_INT);
    EmitBranch(VMOP_BT, &end);
    m_held.push_back(VMT_INT);
    repeat.held = end.held = int32_t(m_held.size());
    PlaceLabel(&start);
    Body(&n->children[1], &end, &repeat);
    PlaceLabel(&repeat);
    m_code->EmitPushInt(1);
    EmitOp2(VMOP_SUB, VMT_INT, VMT_INT);
    m_code->EmitDup(VMT_INT);
    EmitOp2(VMOP_CONV, VMT_INT, VMT_BOOL);
    EmitBranch(VMOP_BT, &start);
    PlaceLabel(&end);
    m_held.pop_back();
    EmitOp(VMOP_POPZ, Pop());
}

// with: target.i; pushenv PopEnv; Start: body; PopEnv: popenv Start; then End, or after a
// break: b CleanUpEnd; End: popenv-exit; CleanUpEnd:
void CodeGen::With(const CodeNode* n) {
    CodeGenLabel start{"Start"}, popEnv{"PopEnv"}, end{"End"}, cleanUp{"CleanUpEnd"};
    Expression(&n->children[0]);
    MakeType(VMT_INT);
    Pop();
    EmitBranch(VMOP_PUSHENV, &popEnv);
    m_held.push_back(kHeldEnvironment);
    popEnv.held = end.held = int32_t(m_held.size());
    PlaceLabel(&start);
    Body(&n->children[1], &end, &popEnv);
    m_held.pop_back();
    PlaceLabel(&popEnv);
    EmitBranch(VMOP_POPENV, &start);
    if (end.breaks > 0) {
        EmitBranch(VMOP_B, &cleanUp);
        PlaceLabel(&end);
        m_code->EmitPopEnvExit();
        PlaceLabel(&cleanUp);
    } else {
        PlaceLabel(&end);
    }
}

// switch: the value; the tests in text order (dup, label, seq, bt to its clause; a default
// branches to its clause); b End; the bodies with the clause labels placed before the
// statements they lead to; End: popz
void CodeGen::Switch(const CodeNode* n) {
    Expression(&n->children[0]);
    uint8_t valueType = Pop();
    CodeGenLabel end{"End"};
    std::vector<CodeGenLabel> clauses;
    for (size_t i = 1; i < n->children.size(); ++i) {
        const CodeNode& c = n->children[i];
        if (!IsLabel(c)) continue;
        clauses.push_back(CodeGenLabel{c.kind == NODE_DEFAULT ? "Switch Default" : "Switch Clause"});
    }
    // Labels are found in their final place before any branch is written to them.
    size_t label = 0;
    for (size_t i = 1; i < n->children.size(); ++i) {
        const CodeNode& c = n->children[i];
        if (!IsLabel(c)) continue;
        CodeGenLabel* clause = &clauses[label++];
        if (c.kind == NODE_DEFAULT) {
            EmitBranch(VMOP_B, clause);
            continue;
        }
        m_code->EmitDup(valueType);
        Push(valueType);
        Expression(&c.children[0]);
        uint8_t labelType = Pop();
        Pop();
        EmitOp2(VMOP_SEQ, labelType, valueType);
        EmitBranch(VMOP_BT, clause);
    }
    EmitBranch(VMOP_B, &end);

    m_held.push_back(valueType);
    end.held = int32_t(m_held.size());
    CodeGenLabel* outerBreak = m_break;
    m_break = &end;
    size_t placed = 0;
    label = 0;
    for (size_t i = 1; i < n->children.size(); ++i) {
        const CodeNode& c = n->children[i];
        if (IsLabel(c)) {
            ++label;
            continue;
        }
        for (; placed < label; ++placed) PlaceLabel(&clauses[placed]);
        Statement(&c);
    }
    for (; placed < label; ++placed) PlaceLabel(&clauses[placed]);
    m_break = outerBreak;
    m_held.pop_back();
    PlaceLabel(&end);
    EmitOp(VMOP_POPZ, valueType);
}

// The values held by enclosing statements are dropped (and `with` blocks left) first.
void CodeGen::Exit() {
    CleanUpTo(0);
    EmitOp(VMOP_EXIT, VMT_INT);
}

// A switch value held below the result (a text or a value) would be lost with the frame
// without being freed: then the result waits in a local of the generator's own (its name
// cannot be written in script text) while the held values are dropped.
void CodeGen::Return(const CodeNode* n) {
    Expression(&n->children[0]);
    MakeType(VMT_VAR);
    bool freeable = std::any_of(m_held.begin(), m_held.end(),
                                [](uint8_t t) { return t == VMT_STRING || t == VMT_VAR; });
    if (freeable) {
        int32_t parked = Code_Variable_Find("$return");
        m_code->EmitPopVariable(VMT_VAR, parked, int32_t(kTargetLocal), false);
        Pop();
        CleanUpTo(0);
        m_code->EmitPushVariable(parked, int32_t(kTargetLocal), false);
        Push(VMT_VAR);
    }
    EmitOp(VMOP_RET, Pop());
}

void CodeGen::Break() {
    if (!m_break) return;
    ++m_break->breaks;
    CleanUpTo(m_break->held);
    EmitBranch(VMOP_B, m_break);
}

void CodeGen::Continue() {
    if (!m_continue) return;
    CleanUpTo(m_continue->held); // a switch value between here and the loop
    EmitBranch(VMOP_B, m_continue);
}

void CodeGen::GlobalVar(const CodeNode* n) {
    for (const CodeNode& name : n->children) Variable_DeclareGlobalVar(name.id);
}
