// Code_CodeGen: the code generator: a folded syntax tree to bytecode. It keeps the types the
// generated code leaves on the interpreter's stack, so it picks typed instructions and puts
// the conversions in at compile time.
#pragma once
#include "Files/Language/Code_Phase3.h"
#include "Files/Language/Code_VMBuffer.h"

#include <cstdint>
#include <vector>

// A jump target: placed once; branches written before that wait in its fix-up list.
struct CodeGenLabel {
    explicit CodeGenLabel(const char* labelName) : name(labelName) {}
    const char* name; // "End", "Else", "Repeat", "Start", "PopEnv", "CleanUpEnd", "Switch ..."
    int32_t offset = -1;
    bool placed = false;
    std::vector<int32_t> fixups; // offsets of branch words waiting for it
    int32_t breaks = 0;          // `break` statements that jump to it
    int32_t held = 0;            // the held values below the construct's body (see m_held)
};

class CodeGen {
  public:
    CodeGen();
    ~CodeGen();
    CodeGen(const CodeGen&) = delete;
    CodeGen& operator=(const CodeGen&) = delete;

    void InitTypeStack();
    // New code and line-table buffers of 16 bytes.
    void Open();
    void Program(const CodeNode* root);
    // The expression's value, made .v, left on the stack.
    void ExpressionCode(const CodeNode* root);
    // Hands over both buffers, their sizes the written lengths. The line table holds an entry
    // where each statement's code (and each loop condition's) begins, naming the text position
    // it came from, so a run-time error reports the line it happened on.
    void Finish(VMBuffer** code, VMBuffer** lineTable);

  private:
    void Statement(const CodeNode* n);
    void Expression(const CodeNode* n);
    void If(const CodeNode* n);
    void While(const CodeNode* n);
    void Do(const CodeNode* n);
    void For(const CodeNode* n);
    void Repeat(const CodeNode* n);
    void With(const CodeNode* n);
    void Switch(const CodeNode* n);
    void Assignment(const CodeNode* n);
    void Store(const CodeNode* variable, uint8_t type);
    void Call(const CodeNode* n);
    void Variable(const CodeNode* n);
    void Constant(const CodeNode* n);
    void Unary(const CodeNode* n);
    void Binary(const CodeNode* n);
    void Return(const CodeNode* n);
    void Exit();
    void Break();
    void Continue();
    void GlobalVar(const CodeNode* n);

    // The target and the indices of a variable read or store; true when an index was pushed.
    bool TargetAndIndex(const CodeNode* variable);
    void ConvertOperand(int32_t op);
    void MakeType(uint8_t type);
    // A line entry: the code written from here on came from n's place in the text.
    void Line(const CodeNode* n);
    void Push(uint8_t type);
    uint8_t Pop();
    void EmitOp(uint8_t opcode, uint8_t type);
    void EmitOp2(uint8_t opcode, uint8_t firstType, uint8_t secondType);
    void EmitBranch(uint8_t opcode, CodeGenLabel* label);
    void PlaceLabel(CodeGenLabel* label);
    // The body of a loop or `with` with its break and continue targets (the enclosing ones
    // come back afterwards); a for's step follows at the continue target.
    void Body(const CodeNode* body, CodeGenLabel* breakTarget, CodeGenLabel* continueTarget,
              const CodeNode* step = nullptr);
    // Drops what constructs between here and the target hold on the stack (`with`
    // environments, switch values, repeat counts), innermost first.
    void CleanUpTo(int32_t held);

    VMWriteBuffer* m_code = nullptr;
    VMWriteBuffer* m_lines = nullptr;
    std::vector<uint8_t> m_types; // grows as needed, so deep expressions never overrun it
    size_t m_highest = 0;
    CodeGenLabel* m_break = nullptr;    // the innermost break target
    CodeGenLabel* m_continue = nullptr; // the innermost continue target
    // What enclosing statements keep on the stack while their bodies run, outermost first:
    // a switch value or repeat count (its type), or kHeldEnvironment for a `with` block.
    static constexpr uint8_t kHeldEnvironment = 0xFF;
    std::vector<uint8_t> m_held;
};
