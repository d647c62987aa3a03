// Code_VM: the bytecode interpreter, a stack machine over the typed items of the bytecode
// (Code_VMBuffer.h). Script calls inside bytecode push a frame on the same stack and switch
// the running code, so one VM_Execute runs a whole chain of bytecode scripts; `with` blocks
// keep their instances on the shared instance stack of native `with` statements.
//
// The value stack is a heap block per nesting level of VM_Execute, kept for reuse, grown by
// doubling and capped (VM_StackLimit): a run that needs more ends with the script error
// "Stack overflow...". Items take 8 bytes (.d .f .i .l .b .s, and .i for push.e) or 24 (.v),
// so every item is 8-byte aligned.
//
// Run-time errors are fatal (the report, then exit code 255) unless the debugger is
// evaluating an expression (Code_Error_Quiet): the code then stops after the instruction and
// the compile error pending flag is set.
#pragma once
#include "Files/Code/Code_Error.h"
#include "Files/Language/Code_Services.h"
#include "Files/Language/Code_VMBuffer.h"

#include <cstdint>

class CInstance;
struct ScriptValue;


constexpr int32_t kVMStackStart = 16384;          // bytes of a new stack
constexpr int32_t kVMStackHeadroom = 1024;        // an instruction never needs more
constexpr int64_t kVMStackLimit = 4 * 1024 * 1024; // bytes; beyond it "Stack overflow..."

// One run of VM_Execute: the running code and where it stands.
struct VMContext {
    uint8_t* stackBase;     // lowest address of the stack block
    struct VMLocalSlot* locals; // the running frame's local variables, by slot (Code_VMLocals)
    CInstance* self;
    CInstance* other;
    const uint8_t* code;    // the running code's bytes
    const struct VMFusedOp* form; // the interpreter's form of them (Code_VMFuse), one entry a word
    int64_t frame;          // the innermost call frame as its distance from the stack's top end
    VMBuffer* codeBuffer;   // the run's own code and its name, line table and text (a called
    const char* name;       // script's are found from its frame)
    VMBuffer* lineTable;
    const char* text;       // what the line entries point into
    int64_t stackSize;      // bytes
    int32_t position;       // byte offset of the next instruction word
    int32_t at;             // byte offset of the instruction running
    int32_t depth;          // active script frames
    int32_t codeSize;       // bytes
    uint8_t* sp;            // the item on top
    int32_t line;           // the line the report's "stack frame is" names (0 after a call)
    int32_t withMark;       // the shared `with` stack's height when the run began
    bool returned;          // ret ran at depth 0: the top item is the result
    bool stopping;          // an error stopped the code (quiet mode) or the stack overflowed
    int32_t level;          // nesting level of VM_Execute (which stack block)
    // A run for one instance after another (VM_ExecuteHandlerFor): where the next self comes
    // from (null: one instance), and the one it gave that the loop did not start itself.
    struct CodeSelfSource* source;
    CInstance* pending;
    int32_t savedArgumentCount; // ScriptArgumentCount as the run found it
};

// The context running an instruction; null when no bytecode runs.
extern VMContext* VM_CurrentContext;
// Counted by every branch; every 4096th pumps the window messages.
extern int32_t VM_BranchCounter;
// The most bytes a stack ever held (diagnostics).
extern int64_t VM_StackHighWater;
// The cap on one stack in bytes, kVMStackLimit unless a test lowers it to overflow in fewer
// calls; a stack already larger keeps its size until it would grow again.
extern int64_t VM_StackLimit;

// Runs code from its first word for (self, other). result (or null) receives the value of
// expression code, or of a ret at depth 0; otherwise it is left as it was. The value moves
// into result (which is freed first).
void VM_Execute(const char* name, CInstance* self, CInstance* other, VMBuffer* code, ScriptValue* result,
                VMBuffer* lineTable, const char* text, bool expression = false);
// VM_Execute for code run for what it does alone (an event handler's), no value wanted:
// whatever the code returns is released. The run's context is kept for each nesting level and
// only what a run changes is set again, and a frame without locals opens none, so a handler
// run for one instance after another pays little more than its own code.
void VM_ExecuteHandler(VMBuffer* code, CInstance* self, CInstance* other, const char* name, VMBuffer* lineTable,
                       const char* text);
// VM_ExecuteHandler for self as self and other, then for each instance source gives (see
// CodeSelfSource), in one run of the loop where it can: at the end of one instance's run the
// loop ends it as a run of its own would and starts the next one from the code's first word.
void VM_ExecuteHandlerFor(VMBuffer* code, CInstance* self, struct CodeSelfSource* source, const char* name,
                          VMBuffer* lineTable, const char* text);
// Executes one instruction word; inlineData points just past it. Returns the new top.
uint8_t* VM_ExecInstruction(uint32_t word, uint8_t* sp, const uint8_t* inlineData, VMContext* context);
// A run-time error of the interpreter (printf-style, cut at 1023 bytes).
void VM_Error(VMContext* context, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The text of the last VM_Error, kept also in quiet mode ("" before any).
const char* VM_LastErrorText();

// What the run-time error report reads (Code_Error_Source): the running place and its
// callers, and the local variables of the running frame, its self's and the globals.
bool VM_ErrorRunning(CodeErrorPlace* current, int32_t* callDepth, int32_t* contextLine);
bool VM_ErrorCaller(int32_t n, CodeErrorPlace* frame);
bool Variable_ErrorHasList(CodeErrorList list);
void Variable_ErrorDumpList(CodeErrorList list, tagIConsole* console);

// At exit: the stack blocks of every nesting level.
void VM_FreeStacks();
