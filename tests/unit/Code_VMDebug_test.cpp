// What a debugger gets of the bytecode interpreter: the breakpoint table and code handles,
// breaks that run the covered instruction, stepping to the next line, the lister and the
// state writers.
#include "Compiler_Test.h"

#include "Files/Code/Code_Args.h"
#include "Files/Language/Code_VM.h"
#include "Files/Language/Code_VMDebug.h"
#include "Files/Option/Option_Main.h"
#include "Files/Runner/Runner_Code.h"
#include "Files/Variable/Variable_List.h"

#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

namespace {
// Gathers each Output call, formatted through a 1024-byte buffer, so one call longer than 1023
// characters would be cut.
struct Console : tagIConsole {
    std::string text;
    void Output(const char* format, ...) override {
        char line[1024];
        va_list args;
        va_start(args, format);
        std::vsnprintf(line, sizeof line, format, args);
        va_end(args);
        text += line;
    }
};

// Where each break happened: the instruction's offset and its source line.
std::vector<std::pair<int32_t, int32_t>> g_breaks;
// Outside bytecode the offset is the place's position.
void RecordBreak(VMContext* ctx) {
    const char* text;
    int32_t line;
    // Gives the text and zero-based line of whatever is running, so this hook serves bytecode,
    // tree and native breaks alike.
    VM_RunningLine(ctx, &text, &line);
    g_breaks.push_back({ctx ? ctx->at : VM_BreakPlace->position, line});
}

// The offsets of a code's instructions, in order.
std::vector<int32_t> Instructions(const VMBuffer* code) {
    std::vector<int32_t> at;
    // Each instruction is a 4-byte word plus, for opcodes with inline data, an operand sized by
    // its first type; memcpy reads the word without assuming alignment. The walk relies on m_size
    // ending on an instruction boundary.
    for (int32_t i = 0; i < code->m_size;) {
        at.push_back(i);
        uint32_t w;
        std::memcpy(&w, code->m_data + i, 4);
        i += 4 + (VM_HasInlineData(VM_Opcode(w)) ? Disasm_OperandSize(VM_FirstType(w)) : 0);
    }
    return at;
}

// Each test starts with fresh globals, an empty break record, RecordBreak as the hook and an
// instance with id 100001.
struct VMDebug : CompilerTest {
    CInstance* self = nullptr;
    void SetUp() override {
        CompilerTest::SetUp();
        Variable_Init();
        g_breaks.clear();
        VM_BreakHook = RecordBreak;
        self = new CInstance(0, 0, 100001, 0, false);
    }
    void TearDown() override {
        delete self;
        VM_BreakHook = nullptr;
        VM_ClearBreakpoints();
        // Every debugger global is reset and VM_DebugRefresh run, so a pending break request, a
        // step or a breakpoint does not carry into the next test.
        VM_BreakRequest = VM_StepLine = false;
        VM_StepLineText = nullptr;
        VM_StepLineNumber = -1;
        VM_DebugRefresh();
        CompilerTest::TearDown();
    }
    // The code is made on the heap and owned by the caller; deleting it also drops its breakpoints
    // and handle, which several tests check.
    CCode* Compiled(const char* text) {
        auto* code = new CCode(text, false);
        EXPECT_TRUE(code->Compile("test")) << LastError();
        EXPECT_NE(code->m_bytecode, nullptr);
        return code;
    }
    double Global(const char* name) {
        ScriptValue v{};
        Variable_GetGlobal(Code_Variable_Find(name), 0, &v);
        double r = v.real;
        Code_FreeValue(&v);
        return r;
    }
    void Run(CCode* code) {
        ScriptValue result{};
        Code_Execute(self, self, code, &result);
        Code_FreeValue(&result);
    }
};
} // namespace

// The code pointer is null here, so entries differ only by address. A second add of the same
// address returns its entry; entries 0 to 254 fill the table, a 256th is refused, and a removed
// entry (7) is the first one reused. The hooks flag follows whether any entry is set.
TEST_F(VMDebug, BreakpointTableKeepsOneEntryPerAddressAndAtMost255) {
    std::vector<uint32_t> words(300);
    VMBuffer* code = nullptr;
    EXPECT_EQ(VM_AddBreakpoint(code, &words[0]), 0);
    EXPECT_EQ(VM_AddBreakpoint(code, &words[0]), 0);
    for (int32_t i = 1; i < 255; ++i) EXPECT_EQ(VM_AddBreakpoint(code, &words[size_t(i)]), i);
    EXPECT_EQ(VM_AddBreakpoint(code, &words[255]), kVMNoBreakpoint); // the table is full
    EXPECT_EQ(VM_RemoveBreakpoint(&words[7]), 7);
    EXPECT_EQ(VM_RemoveBreakpoint(&words[7]), kVMNoBreakpoint);
    EXPECT_EQ(VM_AddBreakpoint(code, &words[255]), 7); // the first free entry
    EXPECT_TRUE(VM_DebugHooks);
    VM_ClearBreakpoints();
    EXPECT_FALSE(VM_DebugHooks);
}

TEST_F(VMDebug, HandlesNameOnlyInstructionsOfLiveCode) {
    CCode* code = Compiled("global.r = 2.5 * 4");
    VMBuffer* bytes = code->m_bytecode;
    // A handle is a base plus a byte offset into the code; asking twice gives the same base.
    uint32_t base = VM_CodeHandle(bytes);
    ASSERT_NE(base, 0u);
    EXPECT_EQ(VM_CodeHandle(bytes), base);
    VMBuffer* found = nullptr;
    int32_t offset = -1;
    std::vector<int32_t> at = Instructions(bytes);
    ASSERT_GE(at.size(), 2u);
    EXPECT_TRUE(VM_CodeAtHandle(base + uint32_t(at[1]), &found, &offset));
    EXPECT_EQ(found, bytes);
    EXPECT_EQ(offset, at[1]);
    // An instruction's inline data, an unaligned word, the end, below the base: nothing.
    int32_t inside = -1;
    // Keeps the last instruction with inline operand bytes; its first operand byte lies inside an
    // instruction, not at its start.
    for (int32_t a : at) {
        uint32_t w;
        std::memcpy(&w, bytes->m_data + a, 4);
        if (VM_HasInlineData(VM_Opcode(w)) && Disasm_OperandSize(VM_FirstType(w)) > 0) inside = a + 4;
    }
    ASSERT_GT(inside, 0);
    EXPECT_FALSE(VM_CodeAtHandle(base + uint32_t(inside), &found, &offset));
    EXPECT_FALSE(VM_CodeAtHandle(base + 2, &found, &offset));
    EXPECT_FALSE(VM_CodeAtHandle(base + uint32_t(bytes->m_size), &found, &offset));
    EXPECT_FALSE(VM_CodeAtHandle(base - 4, &found, &offset));
    // A breakpoint in code that goes away goes with it.
    VM_AddBreakpoint(bytes, reinterpret_cast<uint32_t*>(bytes->m_data));
    delete code;
    EXPECT_FALSE(VM_CodeAtHandle(base, &found, &offset));
    EXPECT_FALSE(VM_DebugHooks);
}

TEST_F(VMDebug, BreakpointRunsTheCoveredInstructionAndStaysInTheCode) {
    CCode* code = Compiled("global.r = 2.5 * 4;\nglobal.s = global.r + 1");
    VMBuffer* bytes = code->m_bytecode;
    // A first run without breakpoints gives s = 11 to compare against later.
    Run(code); // the interpreter's own form is made of clean code first
    EXPECT_EQ(Global("s"), 11);
    std::vector<int32_t> at = Instructions(bytes);
    auto* first = reinterpret_cast<uint32_t*>(bytes->m_data);
    uint32_t original = *first;
    ASSERT_EQ(VM_AddBreakpoint(bytes, first), 0);
    VM_ApplyBreakpoints();
    // Applying writes VM_BREAKPOINT_WORD over the instruction; the original word is kept for
    // VM_RestoreBreakpoints.
    EXPECT_EQ(*first, VM_BREAKPOINT_WORD);
    ScriptValue zero{};
    // s is set to 0 so that reading 11 afterwards shows the run went on past the break into the
    // second statement.
    Variable_SetGlobal(Code_Variable_Find("s"), -1, &zero);
    Run(code);
    EXPECT_EQ(Global("r"), 10);
    EXPECT_EQ(Global("s"), 11);
    ASSERT_EQ(g_breaks.size(), 1u);
    EXPECT_EQ(g_breaks[0], std::make_pair(0, 0));
    EXPECT_EQ(*first, VM_BREAKPOINT_WORD); // applied again after the covered word ran
    VM_RestoreBreakpoints();
    EXPECT_EQ(*first, original);
    delete code;
}

// The form is built on the first run while the first word is the breakpoint word; once breakpoints
// are cleared, a run on that form must still compute r and must not call the hook.
TEST_F(VMDebug, FormMadeWhileBreakpointsAreInTheCodeReadsTheCodeItself) {
    CCode* code = Compiled("global.r = 2.5 * 4");
    VMBuffer* bytes = code->m_bytecode;
    ASSERT_EQ(VM_AddBreakpoint(bytes, reinterpret_cast<uint32_t*>(bytes->m_data)), 0);
    VM_ApplyBreakpoints();
    Run(code); // first run: the form is made now
    VM_ClearBreakpoints();
    g_breaks.clear();
    Run(code); // the fast loop, on that form
    EXPECT_EQ(Global("r"), 10);
    EXPECT_TRUE(g_breaks.empty());
    delete code;
}

TEST_F(VMDebug, StepByLineBreaksAtTheFirstInstructionOfTheNextLine) {
    CCode* code = Compiled("global.a = 1;\nglobal.b = 2;\nglobal.c = 3");
    VM_StepLine = true;
    VM_StepLineText = code->m_runText;
    VM_StepLineNumber = 0;
    VM_DebugRefresh();
    Run(code);
    ASSERT_EQ(g_breaks.size(), 1u);
    EXPECT_EQ(g_breaks[0].second, 1);
    EXPECT_FALSE(VM_StepLine);
    EXPECT_EQ(Global("c"), 3);
    // A break request stops at the very next instruction.
    g_breaks.clear();
    VM_BreakRequest = true;
    VM_DebugRefresh();
    Run(code);
    ASSERT_EQ(g_breaks.size(), 1u);
    EXPECT_EQ(g_breaks[0], std::make_pair(0, 0));
    // After the requested break the hooks flag is off again, so a request fires only once.
    EXPECT_FALSE(VM_DebugHooks);
    delete code;
}

// Each case emits one instruction; the lister prints its byte offset, its bytes as stored, the
// mnemonic with its type suffixes and the operand, and returns the offset just past it, which
// equals the finished buffer's size.
TEST_F(VMDebug, ListerLines) {
    struct Case {
        const char* what;
        void (*emit)(VMWriteBuffer&);
        const char* line;
    } cases[] = {
        {"push.d", [](VMWriteBuffer& b) { b.EmitPushDouble(2.5); },
         "00000000 : 000000c00000000000000440 push.d    2.500000\n"},
        {"call.i of built-in 0", [](VMWriteBuffer& b) { b.EmitCall(0, 0); },
         "00000000 : 000002da00000000         call.i    f0\n"},
        {"push.e", [](VMWriteBuffer& b) { b.EmitPushE(-7); },
         "00000000 : f9ff0fc0                 push.e    -7\n"},
        {"b", [](VMWriteBuffer& b) { b.EmitBranch(VMOP_B, 12); },
         "00000000 : 030000b7                 b         0x0000000c\n"},
        {"add.d.v", [](VMWriteBuffer& b) { b.EmitOp2(VMOP_ADD, VMT_DOUBLE, VMT_VAR); },
         "00000000 : 00005008                 add.d.v   \n"},
    };
    for (const Case& c : cases) {
        VMWriteBuffer b;
        c.emit(b);
        b.Finish();
        Console console;
        int32_t next = Disasm_Instruction(&b, 0, &console);
        EXPECT_EQ(next, b.m_size) << c.what;
        EXPECT_EQ(console.text, c.line) << c.what;
    }
    // An opcode with no name lists as unknown, and a type with no suffix adds nothing.
    EXPECT_STREQ(Disasm_OpcodeName(0x01), "unknown");
    EXPECT_STREQ(Disasm_TypeSuffix(9), "");
}

TEST_F(VMDebug, StateWriters) {
    ScriptValue v{};
    // score2 holds the zero-initialised real and name a string; v is freed once, after both
    // stores.
    Variable_SetGlobal(Code_Variable_Find("score2"), -1, &v);
    Code_SetStringCopy(&v, "hi");
    Variable_SetGlobal(Code_Variable_Find("name"), -1, &v);
    Code_FreeValue(&v);

    DebugBuffer out;
    // With no code running, the context starts with an all-ones word, then the number of globals.
    VM_WriteDebugContext(&out); // nothing runs
    auto word = [&out](size_t at) {
        uint32_t w;
        std::memcpy(&w, out.bytes.data() + at, 4);
        return w;
    };
    ASSERT_GE(out.bytes.size(), 8u);
    EXPECT_EQ(word(0), 0xFFFFFFFFu);
    EXPECT_EQ(word(4), uint32_t(GlobalVariableList->Count()));

    DebugBuffer state;
    self->x = 5;
    VM_WriteInstanceState(&state, self);
    // The instance state is 64 four-byte fields numbered from 1: field 1 is the id, 2 the object
    // index, 3 x as a float, and fields 42 to 59 read 0 for this new instance.
    ASSERT_EQ(state.bytes.size(), 64u * 4);
    uint32_t id, objectIndex;
    float x;
    std::memcpy(&id, state.bytes.data(), 4);
    std::memcpy(&objectIndex, state.bytes.data() + 4, 4);
    std::memcpy(&x, state.bytes.data() + 8, 4);
    EXPECT_EQ(id, 100001u);
    EXPECT_EQ(x, 5.0f);
    for (size_t field = 42; field <= 59; ++field) {
        uint32_t w;
        // Field n starts at byte 4 * (n - 1).
        std::memcpy(&w, state.bytes.data() + 4 * (field - 1), 4);
        EXPECT_EQ(w, 0u) << field;
    }
}

// A hand-built program: push -1, the break word this test is named for (operand -1), then popz. A
// breakpoint over that word must call the hook and still run the check, which leaves the error
// pending with its message.
TEST_F(VMDebug, BreakpointOnAnArrayIndexCheckStillChecks) {
    VMWriteBuffer b;
    b.EmitPushInt(-1);
    int32_t check = b.Offset();
    b.EmitWord(VM_Word(VMOP_BREAK, VMT_SPECIAL, 0, -1));
    b.EmitOp(VMOP_POPZ, VMT_INT);
    b.Finish();
    ASSERT_EQ(VM_AddBreakpoint(&b, reinterpret_cast<uint32_t*>(b.m_data + check)), 0);
    VM_ApplyBreakpoints();
    // The pending flag is cleared first so that its being set afterwards comes from this run;
    // Quiet is on only around the call.
    Code_Error_Quiet = true;
    Code_Error_CompilePending = false;
    VM_Execute("check", self, self, &b, nullptr, nullptr, nullptr);
    Code_Error_Quiet = false;
    EXPECT_EQ(g_breaks.size(), 1u);
    EXPECT_TRUE(Code_Error_CompilePending);
    EXPECT_STREQ(VM_LastErrorText(), "Array index must be +'ve");
    VM_ClearBreakpoints();
}

TEST_F(VMDebug, TreeInterpreterBreaksAndStepsByStatement) {
    // With the old engine chosen, compiling makes no bytecode, so the tree interpreter runs the
    // code.
    Runner_Switches.newExecutionEngine = false;
    const char* text = "global.a = 1;\nif (global.a) {\n  global.b = 2\n}\nglobal.c = 3";
    auto* code = new CCode(text, false);
    ASSERT_TRUE(code->Compile("tree")) << LastError();
    ASSERT_EQ(code->m_bytecode, nullptr);
    // Place handles are the tree handle plus a byte offset into the text: b is where the if's
    // inner statement starts, three where the constant 3 stands.
    const int32_t b = int32_t(std::strstr(text, "global.b") - text), three = int32_t(std::strstr(text, "3") - text);
    const uint32_t handle = VM_TreeHandle(code);
    ASSERT_NE(handle, 0u);
    // A statement, even one inside a block, is a place; a constant inside one is not.
    EXPECT_TRUE(VM_PlaceAtHandle(handle + uint32_t(b)));
    EXPECT_FALSE(VM_PlaceAtHandle(handle + uint32_t(three)));
    EXPECT_EQ(VM_AddPlaceBreakpoint(handle + uint32_t(three)), kVMNoBreakpoint);
    ASSERT_EQ(VM_AddPlaceBreakpoint(handle + uint32_t(b)), 0);
    Run(code);
    EXPECT_EQ(Global("c"), 3); // the code runs on through the break
    ASSERT_EQ(g_breaks.size(), 1u);
    // The break records the statement's text offset and its zero-based line, 2.
    EXPECT_EQ(g_breaks[0], std::make_pair(b, 2));
    VM_RemovePlaceBreakpoint(handle + uint32_t(b));
    // Removing the only place breakpoint turns the hooks off.
    EXPECT_FALSE(VM_DebugHooks);

    // Stepping by line from line 0 stops at the if's line; a break request at the first statement.
    g_breaks.clear();
    VM_StepLine = true;
    // The tree steps against m_text, where the bytecode step test uses m_runText.
    VM_StepLineText = code->m_text;
    VM_StepLineNumber = 0;
    VM_DebugRefresh();
    Run(code);
    VM_BreakRequest = true;
    VM_DebugRefresh();
    Run(code);
    ASSERT_EQ(g_breaks.size(), 2u);
    EXPECT_EQ(g_breaks[0].second, 1);
    EXPECT_EQ(g_breaks[1].second, 0);
    EXPECT_FALSE(VM_DebugHooks);

    // The code goes away with its breakpoint.
    ASSERT_EQ(VM_AddPlaceBreakpoint(handle + uint32_t(b)), 0);
    delete code;
    EXPECT_FALSE(VM_PlaceAtHandle(handle + uint32_t(b)));
    EXPECT_FALSE(VM_DebugHooks);
    Runner_Switches.newExecutionEngine = true;
}

namespace {
// Counts runs of either native function, so a test can see both ran through a break.
int g_nativeRuns = 0;
void NativeA(CInstance*, CInstance*) { ++g_nativeRuns; }
void NativeB(CInstance*, CInstance*) { ++g_nativeRuns; }
// Each name is tied to a function; code built from index 0 has NativeA's handle and code from
// index 1 has NativeB's.
const NativeFunctionEntry kNatives[] = {{"gml_Object_a_Step_0", (void*)NativeA}, {"gml_Object_b_Step_0", (void*)NativeB}};
} // namespace

TEST_F(VMDebug, NativeCodeBreaksAndStepsAtItsFunctions) {
    ASSERT_FALSE(Runner_HasBytecode());
    Code_SetNativeFunctions(kNatives, 2);
    CCode a(0, false), b(1, false);
    const uint32_t handle = VM_NativeHandle((void*)NativeA);
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(VM_HandleOf(&a), handle);
    // A native function is a single place: its handle plus 1 is no place.
    EXPECT_FALSE(VM_PlaceAtHandle(handle + 1));
    // A capture-less lambda, so it converts to the hook's function pointer; native breaks pass no
    // context, and the place gives the handle and line.
    VM_BreakHook = [](VMContext* ctx) {
        ASSERT_EQ(ctx, nullptr);
        g_breaks.push_back({int32_t(VM_BreakPlace->handle), VM_BreakPlace->line});
    };
    ASSERT_EQ(VM_AddPlaceBreakpoint(handle), 0);
    // Running b then a breaks once, for a, and both functions still run.
    Run(&b);
    Run(&a);
    EXPECT_EQ(g_nativeRuns, 2);
    ASSERT_EQ(g_breaks.size(), 1u);
    EXPECT_EQ(uint32_t(g_breaks[0].first), handle);
    VM_ClearBreakpoints();

    // Stepping by line from a's entry goes on past a and stops when b is entered; a break
    // request stops at whichever comes next.
    g_breaks.clear();
    VM_StepLine = true;
    VM_StepLineText = kNatives[0].name;
    VM_StepLineNumber = 0;
    VM_DebugRefresh();
    Run(&a);
    EXPECT_TRUE(g_breaks.empty());
    Run(&b);
    ASSERT_EQ(g_breaks.size(), 1u);
    EXPECT_EQ(uint32_t(g_breaks[0].first), VM_NativeHandle((void*)NativeB));
    // A break request stops at the next function entered, here a, and then the hooks are off.
    VM_BreakRequest = true;
    VM_DebugRefresh();
    Run(&a);
    EXPECT_EQ(g_breaks.size(), 2u);
    EXPECT_FALSE(VM_DebugHooks);
    // The native table is emptied so later tests see none.
    Code_SetNativeFunctions(nullptr, 0);
}
