// Code_Array: reference-counted 2-D arrays with owner-based copy-on-write.
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Error.h"
#include "Platform/MemoryManager.h"

#include <algorithm>

ArrayErrorRecord ArrayErrorInfo{};

namespace {
void SplitIndex(int32_t index, int32_t& row, int32_t& column) {
    row = index / ARRAY_ROW_STRIDE; // truncating: -5 is row 0, column -5
    column = index % ARRAY_ROW_STRIDE;
}

void FillError(const ArrayRef* ref, int32_t row, int32_t column) {
    ArrayErrorInfo.set = true;
    ArrayErrorInfo.row = row;
    ArrayErrorInfo.column = column;
    ArrayErrorInfo.rowCount = ref ? ref->rowCount : 0;
    ArrayErrorInfo.rowLength = ref && row >= 0 && row < ref->rowCount ? ref->rows[row].length : -1;
}

// out = the real 0, releasing a text block out still holds.
void SetZero(ScriptValue* out) {
    static const ScriptValue zero{};
    Code_CopyValue(out, &zero);
}

// Makes room for `count` items in *block. The block grows by half again at
// least, so a loop that fills a row element by element does not copy the row at every step;
// the row's length still grows to exactly the index written, and the room beyond it is
// zero-filled by the memory manager and never written until the length reaches it.
template <class T> void Reserve(T** block, int32_t count) {
    uint32_t need = MemoryManager_ArraySize(size_t(count), sizeof(T));
    uint32_t have = MemoryManager_GetSize(*block);
    if (need <= have) return;
    size_t want = std::max<size_t>(need, (size_t(have) + have / 2) / sizeof(T) * sizeof(T));
    want = std::min<size_t>(want, std::max<size_t>(need, 0x7FFFFFFFu / sizeof(T) * sizeof(T)));
    *block = (T*)MM_REALLOC(*block, MemoryManager_ArraySize(want / sizeof(T), sizeof(T)));
}

// Rows up to `row` exist (new rows are empty).
void GrowRows(ArrayRef* ref, int32_t row) {
    if (row < ref->rowCount) return;
    Reserve(&ref->rows, row + 1);
    ref->rowCount = row + 1;
}

// Elements up to `column` exist (new elements are the real 0).
void GrowRow(ArrayRow* r, int32_t column) {
    if (column < r->length) return;
    Reserve(&r->items, column + 1);
    r->length = column + 1;
}

// *slot is released and takes over the copy held in tmp, keeping the fields a copy into the
// released slot would have kept (an array's or unknown kind's real field is the slot's own).
void ReplaceWith(ScriptValue* slot, ScriptValue* tmp) {
    Code_FreeValue(slot);
    if (Value_Kind(tmp) >= VALUE_ARRAY) tmp->real = slot->real;
    *slot = *tmp;
}

bool ReadElement(ScriptValue* out, ScriptValue* src, int32_t index) {
    if (Value_Kind(src) != VALUE_ARRAY) {
        Code_CopyValue(out, src);
        return true;
    }
    ArrayRef* ref = src->arr;
    if (ref && !ref->owner) ref->owner = src;
    if (index == -1) {
        Code_CopyValue(out, src);
        return true;
    }
    int32_t row, column;
    SplitIndex(index, row, column);
    if (ref && row >= 0 && row < ref->rowCount && column >= 0 && column < ref->rows[row].length) {
        Code_CopyValue(out, &ref->rows[row].items[column]);
        return true;
    }
    FillError(ref, row, column);
    SetZero(out);
    return false;
}
} // namespace

ArrayRef* Code_NewArrayRef(ScriptValue* owner) {
    auto* ref = (ArrayRef*)MM_ALLOC(sizeof(ArrayRef), true);
    ref->refCount = 1;
    ref->owner = owner;
    return ref;
}

void Code_ReleaseArrayRef(ArrayRef* ref, const ScriptValue* holder) {
    if (!ref) return;
    --ref->refCount;
    if (ref->owner == holder) ref->owner = nullptr;
    if (ref->refCount > 0) return;
    for (int32_t r = 0; r < ref->rowCount; ++r) {
        ArrayRow& row = ref->rows[r];
        for (int32_t c = 0; c < row.length; ++c)
            Code_FreeValue(&row.items[c]);
        MemoryManager_Free(row.items);
    }
    MemoryManager_Free(ref->rows);
    MemoryManager_Free(ref);
}

ArrayRef* Code_CloneArrayRef(ArrayRef* ref, ScriptValue* newOwner) {
    if (!ref) return nullptr;
    ArrayRef* copy = Code_NewArrayRef(newOwner);
    copy->rowCount = ref->rowCount;
    if (ref->rowCount > 0) {
        copy->rows =
            (ArrayRow*)MM_ALLOC(MemoryManager_ArraySize(size_t(ref->rowCount), sizeof(ArrayRow)), true);
        for (int32_t r = 0; r < ref->rowCount; ++r) {
            const ArrayRow& from = ref->rows[r];
            ArrayRow& to = copy->rows[r];
            to.length = from.length;
            if (from.length <= 0) continue;
            to.items = (ScriptValue*)MM_ALLOC(
                MemoryManager_ArraySize(size_t(from.length), sizeof(ScriptValue)), true);
            for (int32_t c = 0; c < from.length; ++c)
                Code_CopyValue(&to.items[c], &from.items[c]);
        }
    }
    // The writer gives up its share of the old array; the new owner no longer holds it, so
    // it must not stay its owner either.
    Code_ReleaseArrayRef(ref, newOwner);
    return copy;
}

bool Code_GetArrayElement(ScriptValue* out, ScriptValue* src, int32_t index) {
    if (out != src) return ReadElement(out, src, index);
    // Reading a value into itself: the element is copied out before the value is replaced.
    if (Value_Kind(src) != VALUE_ARRAY || index == -1) {
        if (Value_Kind(src) == VALUE_ARRAY && src->arr && !src->arr->owner) src->arr->owner = src;
        return true;
    }
    ScriptValue tmp{};
    bool found = ReadElement(&tmp, src, index);
    ReplaceWith(src, &tmp);
    return found;
}

void Code_SetArrayElement(ScriptValue* dst, const ScriptValue* src, int32_t index) {
    if (index == -1) {
        if (dst == src) return;
        if (Value_Kind(dst) == VALUE_ARRAY && Value_Kind(src) == VALUE_ARRAY && src->arr && !src->arr->owner)
            src->arr->owner = const_cast<ScriptValue*>(src);
        // src may be an element of the array dst releases: copy it out first.
        ScriptValue tmp{};
        Code_CopyValue(&tmp, src);
        ReplaceWith(dst, &tmp);
        return;
    }
    // The copy is taken before dst changes, so src may be dst itself or one of its elements.
    ScriptValue tmp{};
    Code_CopyValue(&tmp, src);

    if (Value_Kind(dst) != VALUE_ARRAY) {
        Code_FreeValue(dst);
        dst->kind = VALUE_ARRAY;
        dst->arr = nullptr;
    }
    ArrayRef* ref = dst->arr;
    if (!ref)
        ref = dst->arr = Code_NewArrayRef(dst);
    else if (ref->owner != dst && ref->refCount != 1)
        ref = dst->arr = Code_CloneArrayRef(ref, dst);
    if (!ref->owner) ref->owner = dst;

    int32_t row, column;
    SplitIndex(index, row, column);
    if (row >= 0) GrowRows(ref, row);
    if (row < 0 || column < 0) {
        FillError(ref, row, column);
        Code_FreeValue(&tmp);
        return;
    }
    ArrayRow* r = &ref->rows[row];
    GrowRow(r, column);
    ReplaceWith(&r->items[column], &tmp);
}

ScriptValue* Code_GetArrayElementRef(ScriptValue* v, int32_t index) {
    if (Value_Kind(v) == VALUE_ARRAY && v->arr) {
        if (v->arr->refCount != 1) v->arr = Code_CloneArrayRef(v->arr, v);
    } else {
        Code_FreeValue(v);
        v->kind = VALUE_ARRAY;
        v->arr = Code_NewArrayRef(v);
    }
    ArrayRef* ref = v->arr;
    int32_t row, column;
    SplitIndex(index, row, column);
    if (row < 0) return nullptr;
    GrowRows(ref, row);
    if (column < 0) return nullptr;
    ArrayRow* r = &ref->rows[row];
    GrowRow(r, column);
    return &r->items[column];
}

ScriptValue* Code_ArrayElementToStore(ArrayRef* ref, int32_t index) {
    int32_t row, column;
    SplitIndex(index, row, column);
    if (row < 0 || column < 0) return nullptr;
    if (row < ref->rowCount) { // an existing row: most stores past the end fit its room
        ArrayRow* r = &ref->rows[row];
        if (column < r->length) return &r->items[column];
        if (uint32_t(column) < MemoryManager_GetSize(r->items) / sizeof(ScriptValue)) {
            r->length = column + 1; // the room is zero-filled: the new elements are the real 0
            return &r->items[column];
        }
    }
    GrowRows(ref, row);
    ArrayRow* r = &ref->rows[row];
    GrowRow(r, column);
    return &r->items[column];
}

bool Code_GetArrayElementChecked(ScriptValue* out, ScriptValue* src, int32_t index) {
    if (Value_Kind(src) != VALUE_ARRAY) {
        VM_ScriptError("trying to index variable that is not an array");
        SetZero(out);
        return false;
    }
    ArrayRef* ref = src->arr;
    if (ref && !ref->owner) ref->owner = src;
    int32_t row, column;
    SplitIndex(index, row, column);
    int32_t rows = ref ? ref->rowCount : 0;
    if (row < 0 || row >= rows) {
        FillError(ref, row, column);
        VM_ScriptError("first index out of bounds request %d maximum size is %d", row, rows);
        SetZero(out);
        return false;
    }
    int32_t length = ref->rows[row].length;
    if (column < 0 || column >= length) {
        FillError(ref, row, column);
        VM_ScriptError("second index out of bounds request %d,%d maximum size is %d", row, column, length);
        SetZero(out);
        return false;
    }
    if (out == src) {
        ScriptValue tmp{};
        Code_CopyValue(&tmp, &ref->rows[row].items[column]);
        ReplaceWith(src, &tmp);
    } else {
        Code_CopyValue(out, &ref->rows[row].items[column]);
    }
    return true;
}
