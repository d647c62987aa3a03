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

// The most items a block can need: a column is below the row stride, and a row of an int
// index below INT32_MAX / stride + 1.
constexpr int32_t kMostColumns = ARRAY_ROW_STRIDE;
constexpr int32_t kMostRows = INT32_MAX / ARRAY_ROW_STRIDE + 1;

// Makes room for `count` items in *block. The block grows by half again at least (up to
// `most` items), so a loop that fills a row element by element does not grow the row at
// every step. The room is left unwritten: whatever lengthens a row or the row list fills
// the items it adds, so the system heap may move a large block's pages instead of copying
// them, and no room is cleared that a fill is about to write.
template <class T> void Reserve(T** block, int32_t count, int32_t most) {
    uint32_t need = MemoryManager_ArraySize(size_t(count), sizeof(T));
    uint32_t have = MemoryManager_GetSize(*block);
    if (need <= have) return;
    size_t items = std::min<size_t>((size_t(have) + have / 2) / sizeof(T), size_t(most));
    *block = (T*)MM_GROW(*block, MemoryManager_ArraySize(std::max<size_t>(items, size_t(count)), sizeof(T)));
}

// Rows up to `row` exist (new rows are empty).
void GrowRows(ArrayRef* ref, int32_t row) {
    if (row < ref->rowCount) return;
    Reserve(&ref->rows, row + 1, kMostRows);
    std::fill(ref->rows + ref->rowCount, ref->rows + row + 1, ArrayRow{});
    ref->rowCount = row + 1;
}

// The row is `length` long, its room allowing; the items it gains are the real 0.
void Lengthen(ArrayRow* r, int32_t length) {
    std::fill(r->items + r->length, r->items + length, ScriptValue{});
    r->length = length;
}

// A row whose room reaches this many bytes takes the block of the longest row at once, as
// address space: its pages are made resident by half again as the row's length comes near
// them, so a row filled element by element is never moved or remapped again.
constexpr uint32_t kWholeRowFrom = 128 * 1024;

// Room for `need` elements in the row, resident and ready to be written.
void MakeRoom(ArrayRow* r, int32_t need) {
    int32_t block = int32_t(MemoryManager_GetSize(r->items) / sizeof(ScriptValue));
    int32_t resident = r->room > 0 ? r->room : block; // a row the room was never set for: its block
    if (need <= resident) {
        r->room = resident;
        return;
    }
    int32_t room = std::max(need, std::min(resident + resident / 2, kMostColumns));
    if (size_t(room) * sizeof(ScriptValue) < kWholeRowFrom) {
        Reserve(&r->items, need, kMostColumns);
        r->room = int32_t(MemoryManager_GetSize(r->items) / sizeof(ScriptValue));
        return;
    }
    if (block < kMostColumns)
        r->items = (ScriptValue*)MM_GROW_RESERVING(r->items, size_t(kMostColumns) * sizeof(ScriptValue),
                                                   size_t(room) * sizeof(ScriptValue));
    else
        MemoryManager_MakeResident(r->items + resident, r->items + room);
    r->room = room;
}

// Elements up to `column` exist (new elements are the real 0).
void GrowRow(ArrayRow* r, int32_t column) {
    if (column < r->length) return;
    if (column >= r->room) MakeRoom(r, column + 1);
    Lengthen(r, column + 1);
}

// Code_ArrayElementToStore's way when the row or its room is missing.
__attribute__((noinline)) ScriptValue* ElementToStoreGrowing(ArrayRef* ref, int32_t row, int32_t column) {
    GrowRows(ref, row);
    ArrayRow* r = &ref->rows[row];
    GrowRow(r, column);
    return &r->items[column];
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
            if (Value_Kind(&row.items[c]) != VALUE_REAL) Code_FreeValue(&row.items[c]);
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

ScriptValue* Code_ArrayElementToStoreSlow(ArrayRef* ref, int32_t index) {
    if (index < 0) return nullptr; // a negative row or column
    // Unsigned: the division by the constant stride is a multiply and a shift.
    uint32_t row = uint32_t(index) / ARRAY_ROW_STRIDE, column = uint32_t(index) - row * ARRAY_ROW_STRIDE;
    if (row < uint32_t(ref->rowCount)) { // an existing row: most stores past the end fit its room
        ArrayRow* r = &ref->rows[row];
        if (column < uint32_t(r->length)) return &r->items[column];
        if (column < uint32_t(r->room)) {
            Lengthen(r, int32_t(column) + 1);
            return &r->items[column];
        }
    }
    return ElementToStoreGrowing(ref, int32_t(row), int32_t(column));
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
