// IBuffer: the growing byte buffer of the save writers, with its typed reads and writes.
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Args.h"
#include "Platform/MemoryManager.h"

#include <climits>
#include <cmath>
#include <cstring>

namespace {
// The real truncated toward zero to a 64-bit integer (0 for NaN, saturated out of range).
int64_t TruncateToInt64(double d) {
    if (std::isnan(d)) return 0;
    if (d >= 9223372036854775807.0) return INT64_MAX;
    if (d <= -9223372036854775808.0) return INT64_MIN;
    return (int64_t)d;
}

} // namespace

void* IBuffer::operator new(size_t size) {
    return MM_ALLOC(size, true);
}
void IBuffer::operator delete(void* p) {
    MemoryManager_Free(p);
}

IBuffer::~IBuffer() {
    Code_FreeValue(&scratch);
}

int32_t Buffer_SizeOf(int32_t type) {
    switch (type) {
    case BUFFER_U8:
    case BUFFER_S8:
    case BUFFER_BOOL:
        return 1;
    case BUFFER_U16:
    case BUFFER_S16:
    case BUFFER_F16:
        return 2;
    case BUFFER_U32:
    case BUFFER_S32:
    case BUFFER_F32:
        return 4;
    case BUFFER_F64:
        return 8;
    default:
        return 0;
    }
}

bool IBuffer::MakeRoom(int64_t n) {
    int64_t need = int64_t(position) + n;
    if (need <= size) return true;
    if (need > 0x7FFFFF00) return false; // beyond what one memory-manager block can hold
    int64_t grown = size > 0 ? size : 1;
    while (grown < need)
        grown *= 2;
    if (grown > 0x7FFFFF00) grown = need;
    data = (uint8_t*)MM_REALLOC(data, size_t(grown));
    size = int32_t(grown);
    return true;
}

int32_t IBuffer::Write(int32_t type, const ScriptValue* value) {
    uint8_t bytes[8];
    const void* from = bytes;
    int64_t n = Buffer_SizeOf(type);
    double d = value->real;
    switch (type) {
    case BUFFER_U8:
    case BUFFER_S8:
        bytes[0] = uint8_t(TruncateToInt64(d));
        break;
    case BUFFER_U16:
    case BUFFER_S16: {
        uint16_t v = uint16_t(TruncateToInt64(d));
        std::memcpy(bytes, &v, 2);
        break;
    }
    case BUFFER_U32: {
        uint32_t v = uint32_t(TruncateToInt64(d));
        std::memcpy(bytes, &v, 4);
        break;
    }
    case BUFFER_S32: {
        int32_t v = Code_TruncToInt(d);
        std::memcpy(bytes, &v, 4);
        break;
    }
    case BUFFER_F32: {
        float v = float(d);
        std::memcpy(bytes, &v, 4);
        break;
    }
    case BUFFER_F64:
        std::memcpy(bytes, &d, 8);
        break;
    case BUFFER_BOOL:
        bytes[0] = d > 0.5 ? 1 : 0;
        break;
    case BUFFER_STRING: {
        const char* text = Value_Kind(value) == VALUE_STRING && value->str ? value->str : "";
        from = text;
        n = int64_t(std::strlen(text)) + 1;
        break;
    }
    default:
        return -1;
    }
    if (!MakeRoom(n)) return -2;
    std::memcpy(data + position, from, size_t(n));
    position += int32_t(n);
    return 0;
}

int32_t IBuffer::Read(int32_t type, ScriptValue* out) {
    Code_SetReal(out, 0);
    if (type == BUFFER_F16 || type < BUFFER_U8 || type > BUFFER_STRING) return -1;
    if (position >= size) {
        out->real = -3;
        return 0;
    }
    const uint8_t* p = data + position;
    if (type == BUFFER_STRING) {
        const void* end = std::memchr(p, 0, size_t(size - position));
        size_t length = end ? size_t((const uint8_t*)end - p) : size_t(size - position);
        char* text = (char*)MM_ALLOC(length + 1, false);
        std::memcpy(text, p, length);
        text[length] = '\0';
        Code_SetString(out, text);
        position += int32_t(end ? length + 1 : length);
        return 0;
    }
    int32_t n = Buffer_SizeOf(type);
    if (n > size - position) {
        out->real = -3;
        return 0;
    }
    switch (type) {
    case BUFFER_U8:
    case BUFFER_BOOL:
        out->real = p[0];
        break;
    case BUFFER_S8:
        out->real = int8_t(p[0]);
        break;
    case BUFFER_U16: {
        uint16_t v;
        std::memcpy(&v, p, 2);
        out->real = v;
        break;
    }
    case BUFFER_S16: {
        int16_t v;
        std::memcpy(&v, p, 2);
        out->real = v;
        break;
    }
    case BUFFER_U32: {
        uint32_t v;
        std::memcpy(&v, p, 4);
        out->real = v;
        break;
    }
    case BUFFER_S32: {
        int32_t v;
        std::memcpy(&v, p, 4);
        out->real = v;
        break;
    }
    case BUFFER_F32: {
        float v;
        std::memcpy(&v, p, 4);
        out->real = v;
        break;
    }
    case BUFFER_F64:
        std::memcpy(&out->real, p, 8);
        break;
    }
    position += n;
    return 0;
}

int32_t IBuffer::Seek(int32_t base, int32_t offset) {
    int64_t last = size > 0 ? size - 1 : 0;
    auto clamp = [&](int64_t p) { return int32_t(p < 0 ? 0 : p > last ? last : p); };
    switch (base) {
    case 0:
        position = clamp(offset);
        break;
    case 1:
        position = clamp(int64_t(position) + offset);
        break;
    case 2:
        position = clamp(last - (offset < 0 ? 0 : offset > last - 1 ? last - 1 : offset));
        break;
    default:
        break;
    }
    return position;
}

void IBuffer::WriteString(const char* text) {
    static const char marker[] = {4, 0};
    Code_FreeValue(&scratch);
    Code_SetString(&scratch, (char*)(text ? text : marker)); // borrowed for the write
    Write(BUFFER_STRING, &scratch);
    scratch.str = nullptr;
}

char* IBuffer::ReadString() {
    Code_FreeValue(&scratch);
    Read(BUFFER_STRING, &scratch);
    if (Value_Kind(&scratch) != VALUE_STRING) return nullptr;
    char* text = scratch.str;
    scratch.str = nullptr;
    if (text && text[0] == 4 && text[1] == 0) {
        MemoryManager_Free(text);
        return nullptr;
    }
    return text;
}

void IBuffer::WriteUInt32(uint32_t value) {
    Code_FreeValue(&scratch);
    Code_SetReal(&scratch, value);
    Write(BUFFER_U32, &scratch);
}

Buffer_Standard::Buffer_Standard(int32_t initialSize) {
    if (initialSize > 0) {
        data = (uint8_t*)MM_ALLOC(size_t(initialSize), true);
        size = initialSize;
    }
}

Buffer_Standard::~Buffer_Standard() {
    MemoryManager_Free(data);
}
