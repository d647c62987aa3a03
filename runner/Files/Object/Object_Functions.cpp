// Object_Functions: the object built-ins: an object's sprite, mask, depth, flags and parent
// read and changed, objects added and deleted, and the event built-ins kept for old games.
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Object/Object_Main.h"

namespace {

// Reads only the real part of the argument, whatever its kind, and rounds it with
// Code_RoundDouble. Most built-ins here take object indices this way, but object_set_parent
// truncates with Code_TruncToInt instead.
int32_t IndexArg(const ScriptValue& v) { return Code_RoundDouble(v.real); }

// A getter of one object's number: -1 when the object does not exist.
template <auto Read> void Getter(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    // When Code_ArgsGiven returns false, the getter stops and writes nothing more to result.
    if (!Code_ArgsGiven(result, count, args, 1)) return;
    const CObject* o = VM_FindObject(IndexArg(args[0]));
    // The object's number is widened to a real. For object_get_parent, a missing object and an
    // object whose m_parentIndex is -1 both give -1.
    Code_SetReal(result, o ? double(Read(*o)) : -1.0);
}
int32_t Sprite(const CObject& o) { return o.m_sprite; }
int32_t Mask(const CObject& o) { return o.m_mask; }
int32_t Depth(const CObject& o) { return o.m_depth; }
int32_t Parent(const CObject& o) { return o.m_parentIndex; }
int32_t Physics(const CObject& o) { return o.m_physics ? 1 : 0; }
// Tests one bit of m_flags, so object_get_solid, object_get_visible and object_get_persistent
// share this code with a different Bit.
template <int32_t Bit> int32_t Flag(const CObject& o) { return (o.m_flags & Bit) ? 1 : 0; }

// A setter of an existing object by its second argument; nothing for a missing object.
template <void (*Change)(CObject*, const ScriptValue&)>
void Setter(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 2)) return;
    // A missing object changes nothing and raises no error, and no setter writes result.
    if (CObject* o = VM_FindObject(IndexArg(args[0]))) Change(o, args[1]);
}
void SetSprite(CObject* o, const ScriptValue& v) { o->m_sprite = IndexArg(v); }
void SetMask(CObject* o, const ScriptValue& v) { o->m_mask = IndexArg(v); }
// Sprite and mask are rounded through IndexArg while depth is truncated. None is range-checked, so
// an index that names no resource is stored as given.
void SetDepth(CObject* o, const ScriptValue& v) { o->m_depth = Code_TruncToInt(v.real); }
template <int32_t Bit> void SetFlag(CObject* o, const ScriptValue& v) {
    // Sets or clears only Bit: with m_flags holding OBJECT_SOLID and OBJECT_VISIBLE,
    // object_set_solid(o, false) leaves just OBJECT_VISIBLE.
    o->m_flags = Code_ArgFlag(v) ? (o->m_flags | Bit) : (o->m_flags & ~Bit);
}

void F_ObjectExists(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (Code_ArgsGiven(result, count, args, 1)) Code_SetReal(result, Object_Exists(IndexArg(args[0])) ? 1 : 0);
}

void F_ObjectGetName(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    // Shared by object_name and object_get_name (see the table); a missing object yields
    // "<undefined>" from Object_Name.
    if (Code_ArgsGiven(result, count, args, 1)) Code_SetStringCopy(result, Object_Name(IndexArg(args[0])));
}

void F_ObjectIsAncestor(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 2)) return;
    const CObject* o = VM_FindObject(IndexArg(args[0]));
    // Gives -1 for a missing first object; the second index goes to IsAncestor without an
    // existence check.
    Code_SetReal(result, !o ? -1 : o->IsAncestor(IndexArg(args[1])) ? 1 : 0);
}

void F_ObjectSetParent(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 2)) return;
    const int32_t index = Code_TruncToInt(args[0].real), parent = Code_TruncToInt(args[1].real);
    CObject* o = VM_FindObject(index);
    if (!o) return;
    // Any negative parent means no parent and is stored as -1 below, so -5 and -1 act the same;
    // only a non-negative parent is checked.
    if (parent >= 0) {
        const CObject* p = VM_FindObject(parent);
        if (!p) return Code_Error_ShowRuntime("Setting a non-existing parent.", false);
        // Refused when the object would become its own parent, or when it already sits above p in
        // p's chain: with B a child of A, object_set_parent(A, B) finds A among B's ancestors and
        // reports an error instead of linking.
        if (parent == index || p->IsAncestor(index))
            return Code_Error_ShowRuntime("Creating a cycle in the parent relation.", false);
    }
    o->SetParent(parent >= 0 ? parent : -1);
    // The per-event lists cache handlers found through the parent chain, and the collision pairs
    // come from that chain too. A new parent therefore needs a rebuild, or dispatch would keep the
    // old chain's handlers.
    ObjectLists_Build();
}

void F_ObjectAdd(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    // The new object's index is the object count before the call.
    if (Code_ArgsGiven(result, count, args, 0)) Code_SetReal(result, Object_Add());
}

void F_ObjectDelete(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 1)) return;
    const int32_t index = IndexArg(args[0]);
    // A missing object is reported and result is left unset; 1 is written only after a deletion.
    if (!Object_Exists(index)) return Code_Error_ShowRuntime("Trying to delete non-existing object.", false);
    Object_Delete(index);
    Code_SetReal(result, 1);
}

void F_ObjectEventClear(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 3)) return;
    const CObject* o = VM_FindObject(IndexArg(args[0]));
    // Stops quietly when the object or its handler for (type, subtype) is missing.
    CEvent* e = o ? o->GetEvent(IndexArg(args[1]), IndexArg(args[2])) : nullptr;
    if (!e) return;
    Object_ClearEvent(e);
    // The lists are rebuilt after the clear, as after any other handler change.
    ObjectLists_Build();
}

void F_ObjectEventAdd(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    // Only prints a trace line; no handler is added and result is not written.
    if (Code_ArgsGiven(result, count, args, 4)) TraceConsole->Output("object_event_add :: deprecated function\n");
}

} // namespace

void Object_RegisterFunctions() {
    // Each entry gives the script name, the function and its argument count. The getters and
    // setters are template instances, one per field or flag bit.
    static const BuiltinRegistration table[] = {
        {"object_name", F_ObjectGetName, 1},
        {"object_exists", F_ObjectExists, 1},
        {"object_get_name", F_ObjectGetName, 1},
        {"object_get_sprite", Getter<Sprite>, 1},
        {"object_get_solid", Getter<Flag<OBJECT_SOLID>>, 1},
        {"object_get_visible", Getter<Flag<OBJECT_VISIBLE>>, 1},
        {"object_get_depth", Getter<Depth>, 1},
        {"object_get_persistent", Getter<Flag<OBJECT_PERSISTENT>>, 1},
        {"object_get_mask", Getter<Mask>, 1},
        {"object_get_parent", Getter<Parent>, 1},
        {"object_get_physics", Getter<Physics>, 1},
        {"object_is_ancestor", F_ObjectIsAncestor, 2},
        {"object_set_sprite", Setter<SetSprite>, 2},
        {"object_set_solid", Setter<SetFlag<OBJECT_SOLID>>, 2},
        {"object_set_visible", Setter<SetFlag<OBJECT_VISIBLE>>, 2},
        {"object_set_depth", Setter<SetDepth>, 2},
        {"object_set_persistent", Setter<SetFlag<OBJECT_PERSISTENT>>, 2},
        {"object_set_mask", Setter<SetMask>, 2},
        {"object_set_parent", F_ObjectSetParent, 2},
        {"object_add", F_ObjectAdd, 0},
        {"object_delete", F_ObjectDelete, 1},
        {"object_event_clear", F_ObjectEventClear, 3},
        {"object_event_add", F_ObjectEventAdd, 4},
    };
    Code_Function_AddAll(table);
}
