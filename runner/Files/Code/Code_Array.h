// Code_Array: the script's two-dimensional arrays, shared between values by reference count
// and copied on write by any value that is not the array's owner.
//
// One int addresses an element: row * 32000 + column (both by truncating division, so any
// negative index other than -1 gives a negative row or column); -1 means the whole value.
#pragma once
#include "Files/Code/Code_Value.h"

#include <cstdint>

constexpr int32_t ARRAY_ROW_STRIDE = 32000;

struct ArrayRow {
    int32_t length;     // elements
    int32_t room;       // elements the block holds ready to be written (0: not known; the whole
                        // block is): a long row's block may be larger, its rest not yet resident
    ScriptValue* items; // memory-manager block of at least length values; null for length 0
};

struct ArrayRef {
    int32_t refCount;   // values sharing this array
    ArrayRow* rows;     // rowCount rows (memory-manager block), null while there are none
    ScriptValue* owner; // the value that writes without copying; null when none
    int32_t rowCount;
};

// The last failed element access. Variable lookups clear `set` before each access; the
// bytecode interpreter builds its out-of-range message from it.
struct ArrayErrorRecord {
    bool set;
    int32_t row;
    int32_t column;
    int32_t rowCount;  // 0 when the value was no array
    int32_t rowLength; // -1 when the addressed row does not exist
};
extern ArrayErrorRecord ArrayErrorInfo;

// Reference count 1, no rows, the given owner.
ArrayRef* Code_NewArrayRef(ScriptValue* owner);
// Copies an element (or, for -1 or a src that is no array, the whole value) into out, which
// should be empty. An ownerless array gets src as its owner. False, with out the real 0 and
// ArrayErrorInfo filled, when the element does not exist.
bool Code_GetArrayElement(ScriptValue* out, ScriptValue* src, int32_t index);
// Stores a copy of src as element index of dst (or, for -1, as dst itself). dst becomes an
// array when it is none; a shared array not owned by dst is copied first; rows and the
// addressed row grow to the index written. A negative row or column stores nothing and fills
// ArrayErrorInfo.
void Code_SetArrayElement(ScriptValue* dst, const ScriptValue* src, int32_t index);
// The address of an element for an in-place update, creating what is missing; an array
// shared with anyone is copied first (even by its owner). Null for a negative row or column.
ScriptValue* Code_GetArrayElementRef(ScriptValue* v, int32_t index);
// Code_ArrayElementToStore for an element that is neither there nor the next one in its row's
// room.
ScriptValue* Code_ArrayElementToStoreSlow(ArrayRef* ref, int32_t index);
// The element `index` (0 or more) of an array whose writer needs no copy, for a store:
// rows and the addressed row grow to it as Code_SetArrayElement's would (new elements are
// the real 0). Null for a negative row or column. An element that is there, or the one just
// past its row's end within the room (a fill in index order), is found here without a call.
inline ScriptValue* Code_ArrayElementToStore(ArrayRef* ref, int32_t index) {
    if (index >= 0) {
        // Unsigned: the division by the constant stride is a multiply and a shift.
        uint32_t row = uint32_t(index) / ARRAY_ROW_STRIDE, column = uint32_t(index) - row * ARRAY_ROW_STRIDE;
        if (row < uint32_t(ref->rowCount)) {
            ArrayRow* r = &ref->rows[row];
            if (column < uint32_t(r->length)) return r->items + column;
            if (column == uint32_t(r->length) && column < uint32_t(r->room)) {
                ScriptValue* element = r->items + column;
                *element = ScriptValue{};
                r->length = int32_t(column) + 1;
                return element;
            }
        }
    }
    return Code_ArrayElementToStoreSlow(ref, index);
}
// A deep copy with count 1 and the new owner; the old ref's count drops by one (the caller
// held one of its several references). Null gives null.
ArrayRef* Code_CloneArrayRef(ArrayRef* ref, ScriptValue* newOwner);
// Drops one reference; at 0 every element, row and the ref itself are freed.
void Code_ReleaseArrayRef(ArrayRef* ref, const ScriptValue* holder);

// The checked read of compiled game code (`colors[i]`): like Code_GetArrayElement for an
// index of 0 or more, but a value that is no array, or an index outside the array, is a
// script error (VM_ScriptError): "trying to index variable that is not an array",
// "first index out of bounds request %d maximum size is %d" or
// "second index out of bounds request %d,%d maximum size is %d". Out is the real 0 then.
bool Code_GetArrayElementChecked(ScriptValue* out, ScriptValue* src, int32_t index);
