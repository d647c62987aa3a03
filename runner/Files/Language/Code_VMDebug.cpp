// Code_VMDebug: breakpoints, code handles, the lister and the state writers (see the header).
#include "Files/Language/Code_VMDebug.h"
#include "Files/Code/Code_Function.h"
#include "Files/Language/Code_Execute.h"
#include "Files/Language/Code_Native.h"
#include "Files/Language/Code_Phase3.h"
#include "Files/Option/Option_Main.h"
#include "Files/Runner/Runner_Code.h"
#include "Files/Code/Code_Value.h"
#include "Files/Language/Code_VM.h"
#include "Files/Language/Code_VMFuse.h"
#include "Files/Language/Code_VMItems.h"
#include "Files/Language/Code_VMLocals.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Variable/Variable_List.h"
#include "Files/Variable/Variable_Main.h"

#include <algorithm>
#include <cstring>
#include <string>

// Set by the debugger between frames; AtPlace also sets it when stepping by line reaches another
// line, and clears it once a place has taken the break.
bool VM_BreakRequest = false;
bool VM_StepLine = false;
const char* VM_StepLineText = nullptr;
int32_t VM_StepLineNumber = -1;
bool VM_DebugHooks = false;
// Stays null until a debugger installs it; while it is null, AtPlace works out breaks but reports
// none.
void (*VM_BreakHook)(VMContext* context) = nullptr;
// Non-null only while AtPlace is inside VM_BreakHook, pointing at that call's place. AtPlace saves
// the previous value and puts it back afterwards, so a nested break restores the outer one.
const DebugPlace* VM_BreakPlace = nullptr;

namespace {
// Holds both bytecode entries (address set) and place entries (place set). Slot kVMNoBreakpoint is
// never filled, because every search stops before it.
VMBreakpoint g_breakpoints[kVMBreakpointSlots];
// Counts every used slot, bytecode and place alike. VM_DebugRefresh reads it to decide whether the
// looking loop is needed.
int32_t g_breakpointCount = 0;
int32_t g_placeCount = 0; // of them, places outside bytecode
// True only between VM_ApplyBreakpoints and VM_RestoreBreakpoints, and only when at least one
// bytecode entry had its break word written.
bool g_applied = false;

enum HandleKind : uint8_t { HANDLE_BYTECODE, HANDLE_TREE, HANDLE_NATIVE };
struct CodeHandle {
    const void* key; // the VMBuffer, the CCode of tree code, or the native function
    // The first handle of this code. A place's handle is base plus its position or offset.
    uint32_t base;
    // Holds the code's size, not the rounded stride taken from g_nextHandle. HandleHolding
    // therefore only matches handles within the real size, and a native function (size 1) matches
    // only its base.
    uint32_t span;
    HandleKind kind;
    const char* text; // native code: the function's name
};
// Searched linearly by both key and handle range, and entries are removed only by Forget.
std::vector<CodeHandle> g_handles;
// Handles start well above 0 (0 means "none" on the wire) and each code's places are
// numbered on from its base; bases never repeat within a run.
constexpr uint32_t kFirstHandle = 0x00010000u;
// Only ever grows, so a key that is forgotten and later registered again gets a fresh base.
uint32_t g_nextHandle = kFirstHandle;

// Returns the existing entry for a key, so each buffer, tree or function has one handle for as
// long as it is known.
const CodeHandle* FindHandle(const void* key) {
    for (const CodeHandle& h : g_handles)
        if (h.key == key) return &h;
    return nullptr;
}

// Works out which code a handle falls in, using unsigned subtraction after the lower-bound check.
const CodeHandle* HandleHolding(uint32_t handle) {
    for (const CodeHandle& h : g_handles)
        if (handle >= h.base && handle - h.base < h.span) return &h;
    return nullptr;
}

// Returns the existing base for a known key. Otherwise it reserves the size rounded up to a 64K
// multiple, then returns 0 once the reserved range would pass 0xF0000000.
uint32_t MakeHandle(const void* key, HandleKind kind, uint32_t size, const char* text) {
    if (const CodeHandle* h = FindHandle(key)) return h->base;
    // Example: size 0x12345 rounds to a span of 0x20000. If the first base is 0x10000, the next
    // code starts at 0x30000.
    uint64_t span = (uint64_t(size) + 0xFFFF) & ~uint64_t(0xFFFF);
    // An empty code still takes a whole 64K stride so that its base is not shared with the next
    // code.
    if (span == 0) span = 0x10000;
    if (uint64_t(g_nextHandle) + span > 0xF0000000u) return 0;
    uint32_t base = g_nextHandle;
    g_nextHandle = uint32_t(g_nextHandle + span);
    g_handles.push_back({key, base, uint32_t(size), kind, text});
    return base;
}

// The instruction starting at each reachable offset, walked from the first word.
bool OnInstruction(const VMBuffer* code, int32_t offset) {
    // Sizes vary with the operand, so offsets can only be checked by stepping from offset 0.
    // Example: a 4-byte word with no inline data at 0 puts the next at 4; asking for 6 passes 4,
    // reaches a later start and returns false.
    int32_t at = 0;
    while (at < code->m_size) {
        if (at == offset) return true;
        if (at > offset) return false;
        uint32_t word;
        std::memcpy(&word, code->m_data + at, 4);
        // Each instruction is its 4-byte word plus, when the opcode carries inline data, the
        // operand size for its first type.
        at += 4 + (VM_HasInlineData(VM_Opcode(word)) ? Disasm_OperandSize(VM_FirstType(word)) : 0);
    }
    return false;
}

// A node the tree interpreter runs as a statement (a block is only its statements) starts at
// position, this node or one of the statements inside it.
bool StatementAt(const CodeNode& node, int32_t position) {
    // A block's own position is never a place; only statements nested in it are.
    if (node.kind != NODE_BLOCK && node.position == position) return true;
    // Searches only the children at the listed indexes. A position that lies only inside another
    // child is not a statement start.
    auto any = [&node, position](std::initializer_list<size_t> at) {
        for (size_t i : at)
            if (i < node.children.size() && StatementAt(node.children[i], position)) return true;
        return false;
    };
    switch (node.kind) {
    case NODE_BLOCK:
        for (const CodeNode& child : node.children)
            if (StatementAt(child, position)) return true;
        return false;
    case NODE_IF: return any({1, 2});
    case NODE_WHILE:
    case NODE_REPEAT:
    case NODE_WITH: return any({1});
    case NODE_DO: return any({0});
    case NODE_FOR: return any({0, 2, 3});
    case NODE_SWITCH:
        // Child 0 is skipped. Case and default labels are skipped too, so only the other children
        // of a switch count.
        for (size_t i = 1; i < node.children.size(); ++i) {
            const CodeNode& n = node.children[i];
            bool label = n.kind == NODE_CASE || n.kind == NODE_CASE_CONSTANT || n.kind == NODE_DEFAULT;
            if (!label && StatementAt(n, position)) return true;
        }
        return false;
    default: return false;
    }
}

// Stops before kVMNoBreakpoint, so a full table returns 255, the same value the add functions give
// back for "full".
int32_t FreeSlot() {
    for (int32_t i = 0; i < kVMNoBreakpoint; ++i)
        if (!g_breakpoints[i].Used()) return i;
    return kVMNoBreakpoint;
}

// Place breakpoints are matched by the exact handle of the place: the code's base plus the
// position.
bool PlaceBreakpoint(uint32_t handle) {
    for (int32_t i = 0; i < kVMNoBreakpoint; ++i)
        if (g_breakpoints[i].place == handle) return true;
    return false;
}

// A place is met: stepping by line ends at it when its line is another, a break request or a
// breakpoint on it breaks there. Like a break in bytecode, nothing stops: the listener sees
// the place and the code runs on.
void AtPlace(const DebugPlace& place) {
    // The text is compared by pointer, not by contents. A different text buffer counts as another
    // text even when its line number matches.
    if (VM_StepLine && (place.text != VM_StepLineText || place.line != VM_StepLineNumber)) {
        VM_BreakRequest = true;
        VM_StepLine = false;
    }
    // A break request, including one just raised by stepping, takes priority and is used up here.
    // The refresh may then turn the hooks off if nothing else needs them.
    bool stop = VM_BreakRequest;
    if (stop) {
        VM_BreakRequest = false;
        VM_DebugRefresh();
    } else {
        // The place-count test skips the table scan when only bytecode breakpoints exist. Example:
        // base 0x10000 and position 42 look up 0x1002A.
        stop = g_placeCount > 0 && place.handle && PlaceBreakpoint(place.handle + uint32_t(place.position));
    }
    if (!stop || !VM_BreakHook) return;
    const DebugPlace* outer = VM_BreakPlace;
    VM_BreakPlace = &place;
    // The null context tells the hook to read VM_BreakPlace. Execution continues after the hook
    // returns.
    VM_BreakHook(nullptr);
    VM_BreakPlace = outer;
}

// Linear search of the native table; returns "" rather than null when the function is not listed.
const char* NativeName(const void* function) {
    for (int32_t i = 0; i < Code_NativeFunctionCount(); ++i) {
        const NativeFunctionEntry* e = Code_NativeFunction(i);
        if (e && e->function == function) return e->name;
    }
    return "";
}
} // namespace

void VM_RunningLine(const VMContext* context, const char** text, int32_t* line) {
    if (!context) {
        *text = VM_BreakPlace ? VM_BreakPlace->text : nullptr;
        *line = VM_BreakPlace ? VM_BreakPlace->line : -1;
        return;
    }
    // With no frame depth the outermost frame 0 is used; otherwise the frame being run.
    vmstack::VMRunningPlace place = vmstack::PlaceAt(context, context->depth > 0 ? context->frame : 0);
    *text = place.text;
    *line = Disasm_LineNumber(Disasm_FindLineEntry(place.lineTable, context->at), place.text);
}

void VM_DebugStatement(const CCode* code, int32_t position, CInstance* self, CInstance* other,
                       const CVariableList* locals) {
    // Code that does not exist yields no place. Tree code without a root still reaches AtPlace,
    // with handle 0, and can then only stop on a break request.
    if (!code) return;
    DebugPlace place;
    place.handle = VM_TreeHandle(code);
    place.position = position;
    place.text = code->m_text;
    // Reuses the bytecode line lookup through a one-entry table built from the position, so tree
    // lines are counted the same way as bytecode lines.
    VMLineEntry entry{0, uint32_t(position)};
    place.line = Disasm_LineNumber(&entry, code->m_text);
    place.self = self;
    place.other = other;
    place.locals = locals;
    AtPlace(place);
}

void VM_DebugNativeEntry(const void* function, CInstance* self, CInstance* other) {
    DebugPlace place;
    place.handle = VM_NativeHandle(function);
    // The handle is looked up again by key to fetch the function name stored when the handle was
    // made. If no handle could be made, the text stays null.
    const CodeHandle* h = place.handle ? FindHandle(function) : nullptr;
    place.text = h ? h->text : nullptr;
    place.line = 0;
    place.self = self;
    place.other = other;
    AtPlace(place);
}

void VM_DebugRefresh() {
    // Must be called after every change to the step state or the table. Otherwise the interpreter
    // may keep skipping, or keep taking, the looking loop.
    VM_DebugHooks = VM_BreakRequest || VM_StepLine || g_breakpointCount > 0;
}

int32_t VM_AddBreakpoint(VMBuffer* code, uint32_t* address) {
    // An address that is already in the table returns its slot unchanged, and the saved word is
    // not read again.
    for (int32_t i = 0; i < kVMNoBreakpoint; ++i)
        if (g_breakpoints[i].address == address) return i;
    int32_t i = FreeSlot();
    if (i == kVMNoBreakpoint) return i;
    // The saved word is taken from the code now, so it must still be the real instruction at this
    // point; only VM_ApplyBreakpoints writes the break word.
    g_breakpoints[i] = {*address, address, code};
    ++g_breakpointCount;
    VM_DebugRefresh();
    return i;
}

int32_t VM_RemoveBreakpoint(uint32_t* address) {
    for (int32_t i = 0; i < kVMNoBreakpoint; ++i)
        if (address && g_breakpoints[i].address == address) {
            // If the break word is currently in the code, the instruction goes back before the
            // entry holding it is wiped.
            if (g_applied) *address = g_breakpoints[i].saved;
            g_breakpoints[i] = VMBreakpoint{};
            --g_breakpointCount;
            VM_DebugRefresh();
            return i;
        }
    return kVMNoBreakpoint;
}

int32_t VM_AddPlaceBreakpoint(uint32_t handle) {
    // This check also guarantees that HandleHolding below finds an entry. Bytecode handles are
    // refused here because they are not places.
    if (!VM_PlaceAtHandle(handle)) return kVMNoBreakpoint;
    for (int32_t i = 0; i < kVMNoBreakpoint; ++i)
        if (g_breakpoints[i].place == handle) return i;
    int32_t i = FreeSlot();
    if (i == kVMNoBreakpoint) return i;
    g_breakpoints[i] = VMBreakpoint{};
    g_breakpoints[i].place = handle;
    // The owner is kept so that Forget can drop the entry when the tree or function goes away.
    g_breakpoints[i].owner = HandleHolding(handle)->key;
    ++g_breakpointCount;
    ++g_placeCount;
    VM_DebugRefresh();
    return i;
}

int32_t VM_RemovePlaceBreakpoint(uint32_t handle) {
    for (int32_t i = 0; i < kVMNoBreakpoint; ++i)
        if (handle && g_breakpoints[i].place == handle) {
            g_breakpoints[i] = VMBreakpoint{};
            --g_breakpointCount;
            --g_placeCount;
            VM_DebugRefresh();
            return i;
        }
    return kVMNoBreakpoint;
}

void VM_ClearBreakpoints() {
    // The saved words are restored before the entries are wiped; after the wipe they could no
    // longer be put back.
    if (g_applied) VM_RestoreBreakpoints();
    for (VMBreakpoint& b : g_breakpoints) b = VMBreakpoint{};
    g_breakpointCount = g_placeCount = 0;
    VM_DebugRefresh();
}

void VM_ResetBreakpoints() {
    VM_ClearBreakpoints();
}

// Place entries have a null address and are skipped. Words are written over whatever is there, so
// calling this twice without a restore leaves the saved words unchanged.
void VM_ApplyBreakpoints() {
    for (const VMBreakpoint& b : g_breakpoints)
        if (b.address) *b.address = VM_BREAKPOINT_WORD;
    // Only bytecode entries count toward g_applied: total used slots minus the place slots.
    g_applied = g_breakpointCount > g_placeCount;
}

void VM_RestoreBreakpoints() {
    // Runs in reverse slot order.
    for (int32_t i = kVMBreakpointSlots - 1; i >= 0; --i)
        if (g_breakpoints[i].address) *g_breakpoints[i].address = g_breakpoints[i].saved;
    g_applied = false;
}

bool VM_BreakpointsApplied() {
    return g_applied;
}

const VMBreakpoint& VM_BreakpointAt(int32_t slot) {
    // Out-of-range slots get a shared empty entry, whose Used() is false.
    static const VMBreakpoint none{};
    return slot >= 0 && slot < kVMBreakpointSlots ? g_breakpoints[slot] : none;
}

uint32_t VM_CodeHandle(VMBuffer* code) {
    // A buffer without data gets handle 0 and nothing is registered for it.
    if (!code || !code->m_data) return 0;
    return MakeHandle(code, HANDLE_BYTECODE, uint32_t(code->m_size), nullptr);
}

bool VM_CodeAtHandle(uint32_t handle, VMBuffer** code, int32_t* offset) {
    const CodeHandle* h = HandleHolding(handle);
    if (!h || h->kind != HANDLE_BYTECODE) return false;
    auto* buffer = static_cast<VMBuffer*>(const_cast<void*>(h->key));
    // The offset is the handle's distance from the buffer's base. It is accepted only when an
    // instruction starts exactly there.
    int32_t at = int32_t(handle - h->base);
    if (!OnInstruction(buffer, at)) return false;
    *code = buffer;
    *offset = at;
    return true;
}

uint32_t VM_TreeHandle(const CCode* code) {
    if (!code || !code->m_root) return 0;
    // The span is the text length plus one, so positions 0 through the length can be named. A null
    // text gives a span of 1.
    return MakeHandle(code, HANDLE_TREE, uint32_t(std::strlen(code->m_text ? code->m_text : "")) + 1, nullptr);
}

uint32_t VM_NativeHandle(const void* function) {
    if (!function) return 0;
    if (const CodeHandle* h = FindHandle(function)) return h->base;
    return MakeHandle(function, HANDLE_NATIVE, 1, NativeName(function));
}

bool VM_PlaceAtHandle(uint32_t handle) {
    const CodeHandle* h = HandleHolding(handle);
    if (!h) return false;
    // A native function has one place, its base. Any other handle inside its span is rejected.
    if (h->kind == HANDLE_NATIVE) return handle == h->base;
    if (h->kind != HANDLE_TREE) return false;
    const auto* code = static_cast<const CCode*>(h->key);
    // Tree handles are checked against the current tree, so only a position where a statement
    // starts is a place.
    return code->m_root && StatementAt(*code->m_root, int32_t(handle - h->base));
}

namespace {
void Forget(const void* key) {
    // Returns early when nothing could refer to the key.
    if (g_handles.empty() && g_breakpointCount == 0) return;
    // Removing the handle means a new object at the same address gets a new base instead of
    // inheriting this one.
    std::erase_if(g_handles, [key](const CodeHandle& h) { return h.key == key; });
    for (VMBreakpoint& b : g_breakpoints)
        if ((b.address && b.code == key) || (b.place && b.owner == key)) {
            g_placeCount -= b.place ? 1 : 0;
            b = VMBreakpoint{};
            --g_breakpointCount;
        }
    VM_DebugRefresh();
}
} // namespace

void VM_ForgetCode(VMBuffer* code) {
    Forget(code);
}

void VM_ForgetTree(const CCode* code) {
    Forget(code);
}

uint32_t VM_HandleOf(CCode* code) {
    if (!code) return 0;
    // A native function is chosen only when the runner has no bytecode and the index names a table
    // entry with a function.
    if (code->m_index >= 0 && !Runner_HasBytecode())
        if (const NativeFunctionEntry* native = Code_NativeFunction(code->m_index); native && native->function)
            return VM_NativeHandle(native->function);
    // Otherwise the tree is used when it exists and the new engine is off. In every other case the
    // bytecode's handle is used, which is 0 when there is no bytecode.
    if (code->m_root && !Runner_Switches.newExecutionEngine) return VM_TreeHandle(code);
    return VM_CodeHandle(code->m_bytecode);
}

// ---- The lister ----------------------------------------------------------------------------

const char* Disasm_OpcodeName(uint8_t opcode) {
    // Opcodes not in this list, and any value unknown to the lister, print as "unknown".
    switch (opcode) {
    case VMOP_CONV: return "conv";
    case VMOP_MUL: return "mul";
    case VMOP_DIV: return "div";
    case VMOP_REM: return "rem";
    case VMOP_MOD: return "mod";
    case VMOP_ADD: return "add";
    case VMOP_SUB: return "sub";
    case VMOP_AND: return "and";
    case VMOP_OR: return "or";
    case VMOP_XOR: return "xor";
    case VMOP_NEG: return "neg";
    case VMOP_NOT: return "not";
    case VMOP_SHL: return "shl";
    case VMOP_SHR: return "shr";
    case VMOP_SLT: return "slt";
    case VMOP_SLE: return "sle";
    case VMOP_SEQ: return "seq";
    case VMOP_SNE: return "sne";
    case VMOP_SGE: return "sge";
    case VMOP_SGT: return "sgt";
    case VMOP_POP: return "pop";
    case VMOP_DUP: return "dup";
    case VMOP_RET: return "ret";
    case VMOP_EXIT: return "exit";
    case VMOP_POPZ: return "popz";
    case VMOP_B: return "b";
    case VMOP_BT: return "bt";
    case VMOP_BF: return "bf";
    case VMOP_PUSHENV: return "pushenv";
    case VMOP_POPENV: return "popenv";
    case VMOP_PUSH: return "push";
    case VMOP_CALL: return "call";
    case VMOP_BREAK: return "break";
    default: return "unknown";
    }
}

const char* Disasm_TypeSuffix(int32_t type) {
    static const char* const names[] = {".d", ".f", ".i", ".l", ".b", ".v", ".s"};
    // Types 0 to 6 index the table in order; the special type prints ".e" and any other prints
    // nothing.
    if (type >= 0 && type <= 6) return names[type];
    return type == VMT_SPECIAL ? ".e" : "";
}

int32_t Disasm_Instruction(const VMBuffer* code, int32_t offset, tagIConsole* console) {
    const uint8_t* bytes = code->m_data;
    // An offset outside the buffer, or one without room for a whole word, returns the buffer size,
    // which ends Disasm_Code's loop.
    if (offset < 0 || offset + 4 > code->m_size) return code->m_size;
    uint32_t word;
    std::memcpy(&word, bytes + offset, 4);
    uint8_t opcode = VM_Opcode(word), type = VM_FirstType(word);
    int32_t inlineSize = VM_HasInlineData(opcode) ? Disasm_OperandSize(type) : 0;
    // Only the bytes that exist are shown. The return value still adds the full operand size, so
    // the next offset lands at or beyond the end.
    if (offset + 4 + inlineSize > code->m_size) inlineSize = code->m_size - offset - 4; // a cut last word
    std::string line(16, '\0');
    // "%08x : " writes 11 characters, which fit in the 16 reserved; the string is then cut to what
    // was written.
    line.resize(size_t(std::snprintf(line.data(), line.size(), "%08x : ", uint32_t(offset))));
    char hex[4];
    for (int32_t i = 0; i < 4 + inlineSize; ++i) {
        std::snprintf(hex, sizeof hex, "%02x", bytes[offset + i]);
        line += hex;
    }
    auto padTo = [&line](size_t column) {
        if (line.size() < column) line.append(column - line.size(), ' ');
    };
    // Layout: offset, raw bytes in hex, the name starting at column 36, and the operand starting
    // at column 46.
    padTo(36);
    line += Disasm_OpcodeName(opcode);
    bool branch = VM_IsBranch(opcode);
    if (!branch) {
        line += Disasm_TypeSuffix(type);
        // Opcodes below 0x20 and dup carry a second type, printed as a second suffix.
        bool twoTypes = opcode < 0x20 || opcode == VMOP_DUP; // conv, the operations and compares
        if (twoTypes) line += Disasm_TypeSuffix(VM_SecondType(word));
    }
    padTo(46);
    const uint8_t* data = bytes + offset + 4;
    char text[512];
    text[0] = 0;
    // A special-typed inline instruction prints the operand held in the word itself, not any
    // trailing data.
    if (VM_HasInlineData(opcode) && type == VMT_SPECIAL) {
        std::snprintf(text, sizeof text, "%d", VM_Operand(word));
    } else if (inlineSize > 0 && inlineSize == Disasm_OperandSize(type)) {
        switch (type) {
        case VMT_DOUBLE: std::snprintf(text, sizeof text, "%f", vmstack::ReadD(data)); break;
        case VMT_FLOAT: {
            float f;
            std::memcpy(&f, data, 4);
            std::snprintf(text, sizeof text, "%f", double(f));
            break;
        }
        case VMT_INT: {
            int32_t i = vmstack::ReadI(data);
            // A call's integer prints as a builtin's name only when it is below both the builtin
            // count and the first script id; otherwise it prints as a number.
            if (opcode == VMOP_CALL && i >= 0 && i < BuiltinFunctionCount && i < kFirstScriptFunctionId)
                std::snprintf(text, sizeof text, "%s", BuiltinFunctions[i].name);
            else
                std::snprintf(text, sizeof text, "%d", i);
            break;
        }
        case VMT_LONG: {
            int64_t l;
            std::memcpy(&l, data, 8);
            std::snprintf(text, sizeof text, "%lld", (long long)l);
            break;
        }
        case VMT_BOOL: std::snprintf(text, sizeof text, "%s", vmstack::ReadI(data) ? "true" : "false"); break;
        case VMT_VAR:
            std::snprintf(text, sizeof text, "$%s$", Code_Variable_Name(int32_t(uint32_t(vmstack::ReadI(data)) & VMVAR_ID_MASK)));
            break;
        case VMT_STRING: {
            const char* s = code->String(vmstack::ReadI(data));
            std::snprintf(text, sizeof text, "\"%s\"", s ? s : "");
            break;
        }
        default: break;
        }
    } else if (branch) {
        // A branch target is relative to the branch's own offset in 4-byte steps. Example: count 3
        // at 0x10 prints 0x0000001c.
        std::snprintf(text, sizeof text, "0x%08x", uint32_t(offset + 4 * VM_BranchCount(word)));
    }
    line += text;
    console->Output("%s\n", line.c_str());
    return offset + 4 + (VM_HasInlineData(opcode) ? Disasm_OperandSize(type) : 0);
}

void Disasm_Code(const VMBuffer* code, tagIConsole* console) {
    if (!code || !code->m_data) return;
    // Each call returns the next offset. The loop ends because that offset only grows or jumps to
    // the end.
    for (int32_t at = 0; at < code->m_size;) at = Disasm_Instruction(code, at, console);
}

// ---- The state writers ----------------------------------------------------------------------

void DebugBuffer::U32(uint32_t value) {
    // Lowest byte first; for example, 0x11223344 is appended as 44 33 22 11.
    uint8_t b[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    bytes.insert(bytes.end(), b, b + 4);
}
void DebugBuffer::F32(float value) {
    uint32_t u;
    std::memcpy(&u, &value, 4);
    U32(u);
}
void DebugBuffer::F64(double value) {
    uint64_t u;
    std::memcpy(&u, &value, 8);
    // The low 32 bits go first, then the high 32 bits, so the 8 bytes are little-endian overall.
    U32(uint32_t(u));
    U32(uint32_t(u >> 32));
}
void DebugBuffer::Byte(uint8_t value) {
    bytes.push_back(value);
}
void DebugBuffer::String(const char* text) {
    if (!text) text = "";
    // The length includes the terminating zero, so an empty or null text is written as length 1
    // followed by a single zero byte.
    size_t n = std::strlen(text) + 1;
    U32(uint32_t(n));
    bytes.insert(bytes.end(), text, text + n);
}
void DebugBuffer::PutU32(size_t at, uint32_t value) {
    // An offset without four bytes behind it is ignored and the buffer stays unchanged.
    if (at + 4 > bytes.size()) return;
    for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = uint8_t(value >> (8 * i));
}

void Debug_WriteString(DebugBuffer* buffer, const char* text) {
    buffer->String(text);
}

namespace {
void WriteValue(DebugBuffer* buffer, int32_t id, const ScriptValue* value) {
    buffer->U32(uint32_t(id));
    // Strings are followed by their text. Every other kind is followed by 8 bytes, the real value
    // or 0.0, so the reader can always find the next entry.
    buffer->U32(Value_Kind(value));
    if (Value_Kind(value) == VALUE_STRING)
        buffer->String(value->str);
    else
        buffer->F64(Value_Kind(value) == VALUE_REAL ? value->real : 0.0);
}

// The running frame's locals, made ones only, in the order of the variable lists' buckets.
void WriteLocals(DebugBuffer* buffer, const VMContext* ctx) {
    // Writes a zero count first and patches it at the end, because skipped slots make the final
    // count unknown until the loop is done.
    size_t countAt = buffer->bytes.size();
    buffer->U32(0);
    uint32_t count = 0;
    const VMFusedForm* form = VM_FormOf(ctx->form);
    if (form && ctx->locals) {
        // Goes through every bucket and, for each one, every slot, so the order matches
        // VM_WriteVariableList's bucket order. The cost is buckets times locals.
        for (int32_t bucket = 0; bucket < CVariableList::kBuckets; ++bucket)
            for (int32_t slot = 0; slot < form->localCount; ++slot) {
                if (CVariableList::BucketOf(form->localIds[slot]) != bucket) continue;
                const VMLocalSlot& local = ctx->locals[slot];
                // Slots that were never assigned are left out entirely and are not counted.
                if (Value_Kind(&local.value) == kVMLocalUnset) continue;
                WriteValue(buffer, form->localIds[slot], &local.value);
                ++count;
            }
    }
    buffer->PutU32(countAt, count);
}
} // namespace

void VM_WriteVariableList(DebugBuffer* buffer, const CVariableList* list) {
    // Writes a placeholder count that is patched after the chain has been walked.
    size_t countAt = buffer->bytes.size();
    buffer->U32(0);
    uint32_t count = 0;
    if (list) {
        std::vector<const VariableNode*> nodes;
        for (const VariableNode* n = list->Chain(); n; n = n->chainNext) nodes.push_back(n);
        // Bucket by bucket; within a bucket the newest first, as each bucket is built.
        std::stable_sort(nodes.begin(), nodes.end(), [](const VariableNode* a, const VariableNode* b) {
            return CVariableList::BucketOf(a->id) < CVariableList::BucketOf(b->id);
        });
        for (const VariableNode* n : nodes) {
            WriteValue(buffer, n->id, &n->value);
            ++count;
        }
    }
    buffer->PutU32(countAt, count);
}

namespace {
enum FieldType : uint8_t { U32_FIELD, F32_FIELD };
// One wire field: the builtin variable to read, the array element to pass to its getter, and
// whether it is sent as a float or as a rounded integer.
struct InstanceField {
    const char* name;
    int32_t index;
    FieldType type;
};
// The 64 fields, each the built-in variable of that name (its element `index`).
constexpr InstanceField kInstanceFields[] = {
    {"id", 0, U32_FIELD}, {"object_index", 0, U32_FIELD}, {"x", 0, F32_FIELD}, {"y", 0, F32_FIELD},
    {"direction", 0, F32_FIELD}, {"friction", 0, F32_FIELD}, {"gravity", 0, F32_FIELD},
    {"gravity_direction", 0, F32_FIELD}, {"hspeed", 0, F32_FIELD}, {"vspeed", 0, F32_FIELD},
    {"speed", 0, F32_FIELD}, {"xprevious", 0, F32_FIELD}, {"yprevious", 0, F32_FIELD},
    {"sprite_index", 0, U32_FIELD}, {"image_alpha", 0, F32_FIELD}, {"image_angle", 0, F32_FIELD},
    {"image_blend", 0, U32_FIELD}, {"image_index", 0, F32_FIELD}, {"image_number", 0, U32_FIELD},
    {"image_speed", 0, F32_FIELD}, {"image_xscale", 0, F32_FIELD}, {"image_yscale", 0, F32_FIELD},
    {"alarm", 0, U32_FIELD}, {"alarm", 1, U32_FIELD}, {"alarm", 2, U32_FIELD}, {"alarm", 3, U32_FIELD},
    {"alarm", 4, U32_FIELD}, {"alarm", 5, U32_FIELD}, {"alarm", 6, U32_FIELD}, {"alarm", 7, U32_FIELD},
    {"alarm", 8, U32_FIELD}, {"alarm", 9, U32_FIELD}, {"alarm", 10, U32_FIELD}, {"alarm", 11, U32_FIELD},
    {"path_index", 0, U32_FIELD}, {"path_position", 0, F32_FIELD}, {"path_positionprevious", 0, F32_FIELD},
    {"path_endaction", 0, U32_FIELD}, {"path_scale", 0, F32_FIELD}, {"path_speed", 0, F32_FIELD},
    {"path_orientation", 0, F32_FIELD}, {"phy_active", 0, U32_FIELD}, {"phy_fixed_rotation", 0, U32_FIELD},
    {"phy_angular_velocity", 0, F32_FIELD}, {"phy_linear_velocity_x", 0, F32_FIELD},
    {"phy_linear_velocity_y", 0, F32_FIELD}, {"phy_speed_x", 0, F32_FIELD}, {"phy_speed_y", 0, F32_FIELD},
    {"phy_position_x", 0, F32_FIELD}, {"phy_position_y", 0, F32_FIELD}, {"phy_rotation", 0, F32_FIELD},
    {"phy_bullet", 0, U32_FIELD}, {"phy_com_x", 0, F32_FIELD}, {"phy_com_y", 0, F32_FIELD},
    {"phy_dynamic", 0, U32_FIELD}, {"phy_kinematic", 0, U32_FIELD}, {"phy_inertia", 0, F32_FIELD},
    {"phy_mass", 0, F32_FIELD}, {"phy_sleeping", 0, U32_FIELD}, {"timeline_index", 0, U32_FIELD},
    {"timeline_running", 0, U32_FIELD}, {"timeline_speed", 0, F32_FIELD}, {"timeline_position", 0, F32_FIELD},
    {"timeline_loop", 0, U32_FIELD},
};
// The reader expects exactly 64 fields in this order, so adding or removing one changes the record
// layout.
static_assert(sizeof kInstanceFields / sizeof kInstanceFields[0] == 64);

double ReadField(CInstance* instance, const InstanceField& field, bool physics) {
    // Without a body the physics fields are zeros (their getters would fail).
    if (!physics && std::strncmp(field.name, "phy_", 4) == 0) return 0;
    // The builtin is looked up by name on every call. A missing variable or getter reads as 0.
    const BuiltinVariableEntry* entry = Variable_BuiltInEntry(Variable_FindBuiltIn(field.name));
    if (!entry || !entry->getter) return 0;
    ScriptValue v{};
    bool ok = entry->getter(instance, field.index, &v);
    // A failed get or a non-real result becomes 0. The value is freed in either case.
    double r = ok && Value_Kind(&v) == VALUE_REAL ? v.real : 0;
    Code_FreeValue(&v);
    return r;
}
} // namespace

void VM_WriteInstanceState(DebugBuffer* buffer, CInstance* instance) {
    // Looks for the physics body once per instance, so that every phy_ field for an instance
    // without one reads as 0.
    bool physics = instance && instance->extras && instance->extras->physicsBody != nullptr;
    for (const InstanceField& field : kInstanceFields) {
        // A null instance still writes all 64 fields as zeros, keeping the record size fixed.
        double v = instance ? ReadField(instance, field, physics) : 0;
        if (field.type == F32_FIELD)
            buffer->F32(float(v));
        else
            buffer->U32(uint32_t(Code_RoundDouble(v)));
    }
}

void VM_WriteDebugContext(DebugBuffer* buffer) {
    VMContext* ctx = VM_CurrentContext;
    // A place break is reported ahead of any bytecode context, because it is the innermost code
    // running.
    if (const DebugPlace* place = VM_BreakPlace) { // a break outside bytecode is the innermost
        buffer->U32(place->handle);
        buffer->U32(uint32_t(place->position));
        // A missing instance is written as -1 cast to u32, which is 0xFFFFFFFF.
        buffer->U32(uint32_t(place->self ? place->self->id : -1));
        buffer->U32(uint32_t(place->other ? place->other->id : -1));
        // A null locals list writes a count of 0.
        VM_WriteVariableList(buffer, place->locals);
        VM_WriteInstanceState(buffer, place->self);
    } else if (ctx) {
        vmstack::VMRunningPlace place = vmstack::PlaceAt(ctx, ctx->depth > 0 ? ctx->frame : 0);
        buffer->U32(VM_CodeHandle(place.code));
        // The position of a bytecode context is the current instruction offset, to be read against
        // the handle written before it.
        buffer->U32(uint32_t(ctx->at));
        buffer->U32(uint32_t(ctx->self ? ctx->self->id : -1));
        buffer->U32(uint32_t(ctx->other ? ctx->other->id : -1));
        WriteLocals(buffer, ctx);
        VM_WriteInstanceState(buffer, ctx->self);
    } else {
        // With nothing running, only this marker comes before the globals; no ids, locals or
        // instance fields are written.
        buffer->U32(0xFFFFFFFFu);
    }
    // The globals follow in every case.
    VM_WriteVariableList(buffer, GlobalVariableList);
}
