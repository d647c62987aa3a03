// Code_VMReport: what the error report reads of the running bytecode: the place that runs, the
// callers' places on the frame stack, and the lists of variables it dumps; and the run-time
// error itself, kept as the text the report shows.
#include "Files/Code/Code_Error.h"
#include "Files/Language/Code_VM.h"
#include "Files/Language/Code_VMFuse.h"
#include "Files/Language/Code_VMItems.h"
#include "Files/Language/Code_VMLocals.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Variable/Variable_List.h"
#include "Files/Variable/Variable_Main.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {
using namespace vmstack;

// Finds the line-table entry for the offset, then fills the place with the name (empty when null),
// the line number and the source line's text.
void Place(CodeErrorPlace* place, const char* name, const VMBuffer* lineTable, const char* text, int32_t offset) {
    const VMLineEntry* entry = Disasm_FindLineEntry(lineTable, offset);
    place->name = name ? name : "";
    place->line = Disasm_LineNumber(entry, text);
    place->lineText = Disasm_SourceLine(entry, text);
}
} // namespace

// Returns false when no VM context is running. At depth 0 it reads frame 0 instead of ctx->frame.
bool VM_ErrorRunning(CodeErrorPlace* current, int32_t* callDepth, int32_t* contextLine) {
    VMContext* ctx = VM_CurrentContext;
    if (!ctx) return false;
    VMRunningPlace running = PlaceAt(ctx, ctx->depth > 0 ? ctx->frame : 0);
    Place(current, running.name, running.lineTable, running.text, ctx->at);
    *callDepth = ctx->depth;
    *contextLine = ctx->line;
    return true;
}

// n counts outward from the innermost frame. Each step follows callerFrame from the running
// frame's distance.
bool VM_ErrorCaller(int32_t n, CodeErrorPlace* frame) {
    // The report asks for frames 0, 1, 2 ... in turn: each walk goes on from the one before.
    static int32_t lastN = -1;
    static int64_t lastDistance = 0;
    VMContext* ctx = VM_CurrentContext;
    if (!ctx || n < 0 || n >= ctx->depth) return false;
    int64_t distance = ctx->frame;
    int32_t i = 0;
    // When the call before this one asked for n - 1, the walk takes one step from that frame.
    // Asking for 0, 1, 2 then costs one step each instead of 0, 1 and 2.
    if (n > 0 && lastN == n - 1) {
        distance = FrameAt(ctx, lastDistance)->callerFrame;
        i = n;
    }
    for (; i < n; ++i) distance = FrameAt(ctx, distance)->callerFrame;
    lastN = n;
    lastDistance = distance;
    const VMCallFrame* f = FrameAt(ctx, distance);
    VMRunningPlace caller = PlaceAt(ctx, f->callerFrame);
    if (!caller.code) return false;
    // The place reported is the offset of the call within the caller's code.
    Place(frame, caller.name, caller.lineTable, caller.text, CallOffset(f));
    return true;
}

bool Variable_ErrorHasList(CodeErrorList list) {
    VMContext* ctx = VM_CurrentContext;
    switch (list) {
    case CodeErrorList::Locals: return ctx && VM_AnyLocalMade(ctx->locals, VM_FormLocalCount(ctx->form));
    case CodeErrorList::Self:
        return ctx && ctx->self && ctx->self->variables && ctx->self->variables->Count() > 0;
    default: return GlobalVariableList && GlobalVariableList->Count() > 0;
    }
}

void Variable_ErrorDumpList(CodeErrorList list, tagIConsole* console) {
    VMContext* ctx = VM_CurrentContext;
    switch (list) {
    case CodeErrorList::Locals:
        if (ctx && ctx->form)
            VM_DumpLocals(ctx->locals, VM_FormOf(ctx->form)->localIds, VM_FormOf(ctx->form)->localCount, console);
        break;
    case CodeErrorList::Self:
        if (ctx && ctx->self && ctx->self->variables) ctx->self->variables->Dump(console);
        break;
    default:
        if (GlobalVariableList) GlobalVariableList->Dump(console);
    }
}

namespace {
// Holds up to 1023 characters of the formatted error, and longer texts are cut.
char g_lastError[1024];
} // namespace

void VM_Error(VMContext* context, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(g_lastError, sizeof g_lastError, format, args);
    va_end(args);
    // In quiet mode, moving position to codeSize ends the run. Marking the compile as pending and
    // returning lets the caller finish with its fallback values.
    if (Code_Error_Quiet) {
        if (context) {
            context->stopping = true;
            context->position = context->codeSize;
        }
        Code_Error_CompilePending = true;
        return;
    }
    // Otherwise the error is shown and the process exits with -1, so this call does not return.
    Code_Error_ShowRuntime(g_lastError, true);
    std::exit(-1);
}

const char* VM_LastErrorText() {
    return g_lastError;
}
