// Code_Serialise: script values to and from byte buffers.
#include "Files/Code/Code_Serialise.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Value.h"
#include "Platform/MemoryManager.h"

namespace {
// Nested arrays deeper than this in a save are taken as corrupt rather than followed down
// the machine stack.
constexpr int kMaxNesting = 1024;

// The buffer's typed write takes a ScriptValue, so the number is passed as its real.
void WriteS32(IBuffer* b, double d) {
    ScriptValue v{};
    v.real = d;
    b->Write(BUFFER_S32, &v);
}

// The 4-byte check comes first so that a truncated buffer gives false instead of a read past its
// end. The real is then truncated to int32.
bool ReadS32(IBuffer* b, int32_t* out) {
    if (b->Remaining() < 4) return false;
    ScriptValue v{};
    b->Read(BUFFER_S32, &v);
    *out = int32_t(v.real);
    return true;
}

// Every kind is read from its kind word; a negative (flagged) word ends the value. A real or
// string always carries both its f64 and its text. A real releases the text it reads. Row and
// element counts are capped by the bytes left. For example, with 40 bytes left there can be at
// most 10 rows. The row count and each row length are set before their contents are read. A
// failure partway therefore leaves v describing what was allocated, for Code_ReadValue to release.
bool ReadValue(ScriptValue* v, IBuffer* b, int depth) {
    *v = ScriptValue{};
    int32_t kindWord;
    if (!ReadS32(b, &kindWord)) return false;
    v->kind = uint32_t(kindWord);
    if (kindWord < 0) return true;
    if (v->kind == VALUE_REAL || v->kind == VALUE_STRING) {
        if (b->Remaining() < 8) return false;
        ScriptValue real{};
        b->Read(BUFFER_F64, &real);
        v->real = real.real;
        if (b->Remaining() < 1) return false;
        char* text = b->ReadString();
        if (v->kind == VALUE_STRING)
            v->str = text;
        else
            MemoryManager_Free(text);
        return true;
    }
    if (v->kind != VALUE_ARRAY) return true;
    if (depth >= kMaxNesting) return false;
    int32_t rows;
    // Each row needs at least its 4-byte length, each element at least its kind word.
    if (!ReadS32(b, &rows) || rows < 0 || rows > b->Remaining() / 4) return false;
    ArrayRef* ref = Code_NewArrayRef(v);
    v->arr = ref;
    if (rows == 0) return true;
    ref->rows = (ArrayRow*)MM_ALLOC(MemoryManager_ArraySize(size_t(rows), sizeof(ArrayRow)), true);
    ref->rowCount = rows;
    for (int32_t r = 0; r < rows; ++r) {
        int32_t length;
        if (!ReadS32(b, &length) || length < 0 || length > b->Remaining() / 4) return false;
        if (length == 0) continue;
        ArrayRow& row = ref->rows[r];
        row.items =
            (ScriptValue*)MM_ALLOC(MemoryManager_ArraySize(size_t(length), sizeof(ScriptValue)), true);
        row.length = length;
        for (int32_t c = 0; c < length; ++c)
            if (!ReadValue(&row.items[c], b, depth + 1)) return false;
    }
    return true;
}
} // namespace

// This is the mirror of ReadValue. A null array is written as 0 rows. A real writes a null text,
// which the buffer writes as its none marker.
void Code_WriteValue(const ScriptValue* v, IBuffer* buffer) {
    WriteS32(buffer, double(int32_t(v->kind)));
    if (int32_t(v->kind) < 0) return;
    if (v->kind == VALUE_REAL || v->kind == VALUE_STRING) {
        ScriptValue real{};
        real.real = v->real;
        buffer->Write(BUFFER_F64, &real);
        buffer->WriteString(v->kind == VALUE_STRING ? v->str : nullptr);
        return;
    }
    if (v->kind != VALUE_ARRAY) return;
    const ArrayRef* ref = v->arr;
    int32_t rows = ref ? ref->rowCount : 0;
    WriteS32(buffer, rows);
    for (int32_t r = 0; r < rows; ++r) {
        const ArrayRow& row = ref->rows[r];
        WriteS32(buffer, row.length);
        for (int32_t c = 0; c < row.length; ++c)
            Code_WriteValue(&row.items[c], buffer);
    }
}

// On failure, the partly read value is released and v becomes the real 0.
bool Code_ReadValue(ScriptValue* v, IBuffer* buffer) {
    if (ReadValue(v, buffer, 0)) return true;
    Code_FreeValue(v);
    *v = ScriptValue{};
    return false;
}
