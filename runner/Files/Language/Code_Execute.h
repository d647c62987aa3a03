// Code_Execute: CCode, one piece of runnable code (an event, a script, creation code, a
// time-line moment), and Code_Execute, the one routine every CCode runs through, whatever
// form its code has. A code index of the resource file names a bytecode entry when the file
// carries bytecode, else an entry of the game's compiled function table.
#pragma once
#include "Files/Language/Code_Native.h"
#include "Files/Code/Code_Value.h"

#include <cstddef>
#include <cstdint>

class CInstance;
class VMBuffer;
struct CodeNode;

enum : int32_t {
    CODE_KIND_NONE = 0,       // nothing to run (text that compiled to nothing)
    CODE_KIND_PROGRAM = 1,    // statements
    CODE_KIND_EXPRESSION = 2, // one expression
    CODE_KIND_CONSTANT = 3,   // an expression folded to m_constant
};

class CCode {
  public:
    static void* operator new(size_t size);
    static void operator delete(void* p);
    // Script text (not owned; it compiles, and runs nothing, until the compiler lands).
    CCode(const char* text, bool expression);
    // Code bound to a code index of the resource file.
    CCode(int32_t index, bool expression);
    ~CCode();
    CCode(const CCode&) = delete;
    CCode& operator=(const CCode&) = delete;

    bool Compile(const char* name);
    // Makes this code a folded constant (a copy of value).
    void SetConstant(const ScriptValue* value);

    const char* m_text = nullptr; // not owned
    int32_t m_index = -1;         // the code index, -1 for text
    bool m_expression = false;
    bool m_compiled = false;
    int32_t m_kind = CODE_KIND_NONE;
    ScriptValue m_constant{}; // CODE_KIND_CONSTANT
    // Bytecode (owned, deleted with the code; null for none) and its line table (owned, may be
    // null); the text the line entries point into and the name errors and the trace show
    // (neither owned here).
    VMBuffer* m_bytecode = nullptr;
    VMBuffer* m_lineTable = nullptr;
    const char* m_runText = nullptr;
    const char* m_name = nullptr;
    // Code compiled from text: its folded syntax tree, and the blocks (memory manager) that
    // m_name and m_runText point to; all owned.
    CodeNode* m_root = nullptr;
    char* m_nameBlock = nullptr;
    char* m_runTextCopy = nullptr;
};
// Releases what compiling text gave a code object (its tree, name and run text).
void Code_FreeCompiled(CCode* code);

// Runs code for (self, other); result receives an expression's value (the caller zeroed it
// and frees it). Native event functions do not touch result; native scripts write it. False
// after an internal error kept as the compile error text.
bool Code_Execute(CInstance* self, CInstance* other, CCode* code, ScriptValue* result);
// The native event function that running code calls with (self, other) and nothing more,
// in the execution mode set now, given a non-null self and other; null when running it does
// anything else (text, bytecode, a constant, a native script, nothing to call). A caller that
// runs it in place of Code_Execute clears Code_Error_CompilePending first, as Code_Execute does.
NativeEventFunction Code_PlainNativeEvent(const CCode* code);
// The code itself when running it, in the execution mode set now and given a non-null self
// and other, comes to running its bytecode and nothing more (no native function, no tree, no
// constant); null otherwise. Code_RunPlainBytecode then runs it in place of Code_Execute.
CCode* Code_PlainBytecode(CCode* code);
// Runs code that Code_PlainBytecode gave, as Code_Execute would (it cannot fail), releasing
// whatever value the code leaves.
void Code_RunPlainBytecode(CInstance* self, CInstance* other, CCode* code);
// Where a handler's code run for one instance after another takes its next self from:
// next(source) is called once as each instance's run ends, and gives the instance to run next
// (self and other), or null to stop.
struct CodeSelfSource {
    CInstance* (*next)(CodeSelfSource* source);
};
// Code_RunPlainBytecode(self, self, code) for self, then for each instance source gives, the
// run's context made once for them all.
void Code_RunPlainBytecodeFor(CInstance* self, CCode* code, CodeSelfSource* source);
// Code_Execute; on failure the kept compile error text is reported (not fatal).
bool Code_ExecuteOrReport(CInstance* self, CInstance* other, CCode* code, ScriptValue* result);
// Code_Execute; on failure result becomes the string "ERROR".
bool Code_ExecuteOrError(CInstance* self, CInstance* other, CCode* code, ScriptValue* result);
