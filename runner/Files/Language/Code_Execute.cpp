// Code_Execute: running a CCode in the form its code has.
#include "Files/Language/Code_Execute.h"
#include "Files/Option/Option_Main.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Language/Code_Native.h"
#include "Files/Language/Code_Tree.h"
#include "Files/Language/Code_VM.h"
#include "Files/Language/Code_VMDebug.h"
#include "Files/Runner/Runner_Code.h"
#include "Platform/MemoryManager.h"

// Allocation and release both go through the memory manager, so a CCode is made with new and
// destroyed only with delete.
void* CCode::operator new(size_t size) {
    return MM_ALLOC(size, true);
}
void CCode::operator delete(void* p) {
    MemoryManager_Free(p);
}

// Text code starts uncompiled, so the tree interpreter refuses to run it until Compile succeeds.
CCode::CCode(const char* text, bool expression)
    : m_text(text), m_expression(expression), m_kind(expression ? CODE_KIND_EXPRESSION : CODE_KIND_PROGRAM) {}

// The code counts as compiled even when the file has no bytecode or no entry for the index;
// m_bytecode then stays null and the index may still name a native function.
CCode::CCode(int32_t index, bool expression)
    : m_index(index), m_expression(expression), m_compiled(true),
      m_kind(expression ? CODE_KIND_EXPRESSION : CODE_KIND_PROGRAM) {
    // Bytecode of the resource file: the buffers view its bytes.
    CodeEntry entry;
    if (!Runner_HasBytecode() || !Code_GetEntry(index, &entry)) return;
    m_bytecode = new VMBuffer(entry.code, int32_t(entry.length));
    m_name = entry.name;
    // A non-null empty text keeps RunText from falling back to m_text, which is null for
    // index-bound code, unless debug info supplies the real text.
    m_runText = "";
    uint8_t* lines;
    uint32_t count;
    if (Code_GetDebugInfo(index, &lines, &count, &m_runText))
        m_lineTable = new VMBuffer(lines, int32_t(count * sizeof(VMLineEntry)));
}

CCode::~CCode() {
    Code_FreeValue(&m_constant);
    Code_FreeCompiled(this);
    delete m_bytecode;
    delete m_lineTable;
}

// The old constant is released and the field zeroed before the copy; kind and compiled are set so
// every execution path returns this copy.
void CCode::SetConstant(const ScriptValue* value) {
    Code_FreeValue(&m_constant);
    m_constant = ScriptValue{};
    Code_CopyValue(&m_constant, value);
    m_kind = CODE_KIND_CONSTANT;
    m_compiled = true;
}

namespace {
// The native function a code index names (none when the file carries bytecode: the index
// then names a bytecode entry).
const NativeFunctionEntry* NativeOf(const CCode* code) {
    if (code->m_index < 0 || Runner_HasBytecode()) return nullptr;
    return Code_NativeFunction(code->m_index);
}

// Each form is called with its own signature: a script gets a result and no arguments.
void RunNative(const NativeFunctionEntry* entry, CInstance* self, CInstance* other, ScriptValue* result) {
    // The debugger sees the native function before it runs.
    if (VM_DebugHooks) [[unlikely]] VM_DebugNativeEntry(entry->function, self, other);
    // A native script always gets a value to write, a scratch one freed straight after when the
    // caller wants no result.
    if (entry->kind == NATIVE_SCRIPT) {
        ScriptValue scratch{};
        ((NativeScriptFunction)entry->function)(self, other, result ? result : &scratch, 0, nullptr);
        Code_FreeValue(&scratch);
    } else {
        ((NativeEventFunction)entry->function)(self, other);
    }
}
// The name and text bytecode runs under (error reports and the debugger show them).
const char* RunName(const CCode* code) { return code->m_name ? code->m_name : ""; }
const char* RunText(const CCode* code) { return code->m_runText ? code->m_runText : code->m_text; }
void RunBytecode(CCode* code, CInstance* self, CInstance* other, ScriptValue* result) {
    VM_Execute(RunName(code), self, other, code->m_bytecode, result, code->m_lineTable, RunText(code),
               code->m_kind == CODE_KIND_EXPRESSION);
}
} // namespace

// The tests follow Code_Execute's order: in tree mode uncompiled code would fail with an internal
// error, so it is no plain native event.
NativeEventFunction Code_PlainNativeEvent(const CCode* code) {
    if (!code || code->m_kind == CODE_KIND_CONSTANT) return nullptr;
    // The tree interpreter refuses code not compiled before it looks for a native function.
    if (!Runner_Switches.newExecutionEngine && !code->m_compiled) return nullptr;
    const NativeFunctionEntry* native = NativeOf(code);
    if (!native || !native->function || native->kind != NATIVE_EVENT) return nullptr;
    return (NativeEventFunction)native->function;
}

// This matches the branch Code_Execute takes: no native function wins first, and in tree mode the
// code must be compiled with no tree, or the tree would run instead.
CCode* Code_PlainBytecode(CCode* code) {
    if (!code || code->m_kind == CODE_KIND_CONSTANT || !code->m_bytecode) return nullptr;
    const NativeFunctionEntry* native = NativeOf(code);
    if (native && native->function) return nullptr;
    if (!Runner_Switches.newExecutionEngine && (!code->m_compiled || code->m_root)) return nullptr;
    return code;
}

// The pending flag is cleared as Code_Execute clears it, so an error raised during this run is
// recorded.
void Code_RunPlainBytecode(CInstance* self, CInstance* other, CCode* code) {
    Code_Error_CompilePending = false;
    if (code->m_kind == CODE_KIND_EXPRESSION) { // its value is left behind, and released
        ScriptValue result{};
        RunBytecode(code, self, other, &result);
        Code_FreeValue(&result);
        return;
    }
    VM_ExecuteHandler(code->m_bytecode, self, other, RunName(code), code->m_lineTable, RunText(code));
}

// An expression has no handler form, so it runs once per instance with that instance as self and
// other; a program hands the source to the VM, which builds the context once.
void Code_RunPlainBytecodeFor(CInstance* self, CCode* code, CodeSelfSource* source) {
    if (code->m_kind == CODE_KIND_EXPRESSION) {
        for (; self; self = source->next(source))
            Code_RunPlainBytecode(self, self, code);
        return;
    }
    VM_ExecuteHandlerFor(code->m_bytecode, self, source, RunName(code), code->m_lineTable, RunText(code));
}

// A null code succeeds and runs nothing, and a constant replaces result's old value with a copy;
// in the new engine the result is always true.
bool Code_Execute(CInstance* self, CInstance* other, CCode* code, ScriptValue* result) {
    Code_Error_ClearCompilePending();
    if (!code) return true;
    if (code->m_kind == CODE_KIND_CONSTANT) {
        if (result) {
            Code_FreeValue(result);
            Code_CopyValue(result, &code->m_constant);
        }
        return true;
    }
    const NativeFunctionEntry* native = NativeOf(code);
    if (Runner_Switches.newExecutionEngine) {
        // Text that compiled to nothing runs nothing.
        if (native && native->function) RunNative(native, self, other, result);
        else if (code->m_bytecode)
            RunBytecode(code, self, other, result);
        return true;
    }
    // The tree interpreter. Native code and the resource file's bytecode have no tree; they
    // run as they do in the other mode.
    const char* text = code->m_text ? code->m_text : "";
    if (!code->m_compiled) {
        // The message becomes the kept compile text, which Code_ExecuteOrReport shows; an
        // expression is worded as an expression error.
        Code_Error_CompileMessage(text, !code->m_expression, 0, "Internal Error: Executing non-compiled code->");
        return false;
    }
    if (!self || !other) {
        Code_Error_CompileMessage(text, !code->m_expression, 0, "Internal Error: Executing code for nil instance.");
        return false;
    }
    // In tree mode a native function runs ahead of the tree and of bytecode.
    if (native && native->function) {
        RunNative(native, self, other, result);
        return true;
    }
    if (!code->m_root && code->m_bytecode) {
        RunBytecode(code, self, other, result);
        return true;
    }
    return Code_TreeExecute(self, other, code, result);
}

bool Code_ExecuteOrReport(CInstance* self, CInstance* other, CCode* code, ScriptValue* result) {
    // The pending flag is cleared after showing, so the next compilation's first error is kept
    // again.
    if (Code_Execute(self, other, code, result)) return true;
    Code_Error_ShowRuntime(Code_Error_CompileText, false);
    Code_Error_ClearCompilePending();
    return false;
}

bool Code_ExecuteOrError(CInstance* self, CInstance* other, CCode* code, ScriptValue* result) {
    if (Code_Execute(self, other, code, result)) return true;
    if (result) {
        Code_FreeValue(result);
        Code_SetStringCopy(result, "ERROR");
    }
    return false;
}
