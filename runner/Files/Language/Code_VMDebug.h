// Code_VMDebug: what a debugger needs of the bytecode interpreter: breakpoints patched into
// code words, a break at the next instruction, stepping until the source line changes, the
// instruction lister, and the writers that describe the running code to a debugger.
//
// A debugger never sees a machine address: each code buffer it is told about gets a 32-bit
// handle, its words numbered on from there, and a breakpoint is taken only on an instruction
// of a code buffer that still exists. While nothing of this is in use (no breakpoint, no step,
// no break request) the interpreter runs exactly as it would without it; a run that starts
// while one is takes a slower loop that looks at every instruction.
//
// Code that is not bytecode has places of its own, named by handles in the same way: the tree
// interpreter stops before a statement (the place is the statement's position in its text,
// lines counted as bytecode's are), native code as the runner enters one of its functions
// (its one place, 0; its "text" is the function's name and every place of it is line 0). A
// break request stops at the next place of any kind, stepping by line at the first place on
// another line or in another text, and a breakpoint may name a place as well as an
// instruction.
#pragma once
#include "Files/Code/Code_Console.h"
#include "Files/Language/Code_VMBuffer.h"

#include <cstdint>
#include <vector>

class CCode;
class CInstance;
class CVariableList;
struct VMContext;

// The word written at a breakpoint, and the one run for a break request.
constexpr uint32_t VM_BREAKPOINT_WORD = VM_Word(VMOP_BREAK, 0xF, 0xF, 0);
constexpr uint32_t VM_BREAK_REQUEST_WORD = VM_Word(VMOP_BREAK, 0xF, 0, 0);

struct VMBreakpoint {
    uint32_t saved = 0;          // the instruction word the break word covers
    uint32_t* address = nullptr; // the word in its code buffer (null for a place)
    VMBuffer* code = nullptr;    // the buffer holding it
    uint32_t place = 0;          // a place outside bytecode: its handle (0: none)
    const void* owner = nullptr; // the tree code or native function the place is in
    bool Used() const { return address || place; }
};
constexpr int32_t kVMBreakpointSlots = 256; // the last is never used
constexpr int32_t kVMNoBreakpoint = 255;

// Step state, set by the debugger between frames.
extern bool VM_BreakRequest;       // the next instruction runs through DoBreak
extern bool VM_StepLine;           // stop when the source line changes
extern const char* VM_StepLineText; // the code text and line stepping began in (null, -1: none)
extern int32_t VM_StepLineNumber;
// Any of the above, or a breakpoint, is set: runs take the looking loop. VM_DebugRefresh
// works it out again after the debugger changed something.
extern bool VM_DebugHooks;
void VM_DebugRefresh();

// Called at a break (a breakpoint or a break request) before the covered instruction runs,
// with the running context showing the break's place (null: nobody listens). A break at a
// place outside bytecode calls it with a null context, VM_BreakPlace set for the call.
extern void (*VM_BreakHook)(VMContext* context);

// A place outside bytecode as a break reports it.
struct DebugPlace {
    uint32_t handle = 0;      // the code's handle (0: none could be made)
    int32_t position = 0;     // the place within the code
    const char* text = nullptr; // the text its line counts in (native code: the function's name)
    int32_t line = -1;
    CInstance* self = nullptr;
    CInstance* other = nullptr;
    const CVariableList* locals = nullptr; // the run's local variables (null: none)
};
extern const DebugPlace* VM_BreakPlace;

// The code text a context runs in (its innermost script's) and the line of its instruction;
// a null context: the place of the break being reported outside bytecode (null, -1: none).
void VM_RunningLine(const VMContext* context, const char** text, int32_t* line);

// The places, called only while VM_DebugHooks is set: the tree interpreter before it runs the
// statement at position of code's text, and native code as the runner enters function.
void VM_DebugStatement(const CCode* code, int32_t position, CInstance* self, CInstance* other,
                       const CVariableList* locals);
void VM_DebugNativeEntry(const void* function, CInstance* self, CInstance* other);

// The table. Add: the entry's slot, the existing one for an address already in it, 255 when
// full. Remove: the freed slot, 255 when the address has none. Neither touches the code.
int32_t VM_AddBreakpoint(VMBuffer* code, uint32_t* address);
int32_t VM_RemoveBreakpoint(uint32_t* address);
void VM_ClearBreakpoints();
void VM_ResetBreakpoints();
// Writes the break word at every used entry / puts every saved word back (from the end).
void VM_ApplyBreakpoints();
void VM_RestoreBreakpoints();
// Break words are in the code now.
bool VM_BreakpointsApplied();
const VMBreakpoint& VM_BreakpointAt(int32_t slot);

// The handle of a code buffer's first word (made on first use; 0 when no more can be made),
// and the buffer and word a handle names: false unless it lies on an instruction of a buffer
// that still has its handle.
uint32_t VM_CodeHandle(VMBuffer* code);
bool VM_CodeAtHandle(uint32_t handle, VMBuffer** code, int32_t* offset);
// A buffer goes away: its handle and its breakpoints are dropped.
void VM_ForgetCode(VMBuffer* code);

// The handles of tree code (made from text, run by the tree interpreter) and of a native
// function (0 when no more can be made). A handle names a place when it is one of a statement
// of tree code that still exists or a native function's own handle. Place breakpoints share
// the table (the same slots, the same limit) and never touch any code.
uint32_t VM_TreeHandle(const CCode* code);
uint32_t VM_NativeHandle(const void* function);
bool VM_PlaceAtHandle(uint32_t handle);
int32_t VM_AddPlaceBreakpoint(uint32_t handle);
int32_t VM_RemovePlaceBreakpoint(uint32_t handle);
// Tree code goes away: its handle and its breakpoints are dropped.
void VM_ForgetTree(const CCode* code);
// The handle a debugger knows a code object by: its native function's, else its tree's when
// the tree interpreter runs it, else its bytecode's (0: none).
uint32_t VM_HandleOf(CCode* code);

// The lister.
const char* Disasm_OpcodeName(uint8_t opcode);
const char* Disasm_TypeSuffix(int32_t type);
// One instruction of code at offset as a line on console; the next instruction's offset.
int32_t Disasm_Instruction(const VMBuffer* code, int32_t offset, tagIConsole* console);
void Disasm_Code(const VMBuffer* code, tagIConsole* console);

// Bytes for a debugger, little-endian words as the link sends them.
struct DebugBuffer {
    std::vector<uint8_t> bytes;
    void U32(uint32_t value);
    void F32(float value);
    void F64(double value);
    void Byte(uint8_t value);
    // u32 length counting the terminating zero, then the text and its zero (null: "").
    void String(const char* text);
    // Writes value over the u32 at byte offset at.
    void PutU32(size_t at, uint32_t value);
};
void Debug_WriteString(DebugBuffer* buffer, const char* text);

// The running code's state, or 0xFFFFFFFF when none runs, then the globals.
void VM_WriteDebugContext(DebugBuffer* buffer);
// u32 count, then per variable: u32 id, u32 kind, the text (kind 1) or the real as f64.
void VM_WriteVariableList(DebugBuffer* buffer, const CVariableList* list);
// The instance's 64 fields.
void VM_WriteInstanceState(DebugBuffer* buffer, CInstance* instance);
