// Code_Native: the seam between the game's compiled code and the runner: the compiled
// function table ({name, function, form} entries indexed by the code index the resource file
// carries), and the entry points native code calls for what it cannot do inline: a built-in
// by table index, the instances of a `with` statement, and a fatal script error.
#pragma once
#include <cstdint>

class CInstance;
struct ScriptValue;

typedef void (*NativeEventFunction)(CInstance* self, CInstance* other);
typedef ScriptValue* (*NativeScriptFunction)(CInstance* self, CInstance* other, ScriptValue* result,
                                             int32_t argumentCount, ScriptValue** arguments);

// The signature an entry's function has; calling one through the other's is undefined.
enum NativeFunctionKind : int32_t {
    NATIVE_EVENT = 0,  // NativeEventFunction (object events, creation code, moments)
    NATIVE_SCRIPT = 1, // NativeScriptFunction
};

struct NativeFunctionEntry {
    const char* name;
    void* function;                   // a NativeEventFunction or a NativeScriptFunction
    NativeFunctionKind kind = NATIVE_EVENT;
};

// The program hands its table over before the runner starts; tests hand over their own.
void Code_SetNativeFunctions(const NativeFunctionEntry* entries, int32_t count);
int32_t Code_NativeFunctionCount();
// The entry of a code index, null when out of range.
const NativeFunctionEntry* Code_NativeFunction(int32_t index);

// Calls entry index of the built-in function table with copies of the arguments, so the
// caller's values stay as they were; the caller zeroed result and owns it. The index is
// trusted (the loader bound it by name).
ScriptValue* VM_CallBuiltin(int32_t index, CInstance* self, CInstance* other, ScriptValue* result,
                            int32_t argumentCount, ScriptValue** arguments);

// The state of one native `with` statement, in the calling function's frame. The instances
// to visit sit on a shared stack (with statements nest strictly), from block to cursor.
struct WithIter {
    CInstance* savedSelf;
    CInstance* savedOther;
    int32_t block;  // where this statement's instances start on the stack; -1 for none
    int32_t cursor; // one past the next instance to visit
};
// Starts a `with` over target (-1 self, -2 other, -3 all, an object index with its
// descendants, an instance id): self becomes the first instance to visit, other the old self.
// The set is fixed here and visited in reverse of list order (pending object changes to the
// target object come last in the list, so first); an instance destroyed by the body is still
// visited. The count of instances (0: none; -1 for noone, global and local: no instance set).
// The body runs when the count is above 0, then again while VM_WithNext is true; VM_WithEnd
// always comes last. Bytecode's `with` (bytecode true) also collects the instances of the
// target object activated during this step (after the pending object changes), and visits
// exactly two instances in the order collected.
int32_t VM_WithBegin(WithIter* iter, CInstance** self, CInstance** other, int32_t target, bool bytecode = false);
bool VM_WithNext(WithIter* iter, CInstance** self);
void VM_WithEnd(WithIter* iter, CInstance** self, CInstance** other);
// The shared instance stack's height, and its return to a height taken earlier: a run of
// bytecode that stops inside `with` blocks gives their instances back. Inline, as every script
// call and return takes them.
extern int32_t VM_WithTop;
inline int32_t VM_WithMark() {
    return VM_WithTop;
}
inline void VM_WithRelease(int32_t mark) {
    if (mark >= 0 && mark <= VM_WithTop) VM_WithTop = mark;
}

