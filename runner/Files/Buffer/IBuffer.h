// IBuffer: a byte buffer with a read/write position and typed sequential reads and writes,
// the form in which game saves and variable lists are stored. Here the growing buffer that
// the save writers use (kind grow, alignment 1); the script-made buffer kinds belong to the
// buffer built-ins.
#pragma once
#include "Files/Code/Code_Value.h"

#include <cstdint>

// Value types of the typed operations. Multi-byte values are little-endian.
enum : int32_t {
    BUFFER_U8 = 1,
    BUFFER_S8 = 2,
    BUFFER_U16 = 3,
    BUFFER_S16 = 4,
    BUFFER_U32 = 5, // the real truncated to a 64-bit integer, low 32 bits kept
    BUFFER_S32 = 6, // the real truncated; out of range gives 0x80000000
    BUFFER_F16 = 7, // not supported
    BUFFER_F32 = 8,
    BUFFER_F64 = 9,
    BUFFER_BOOL = 10,
    BUFFER_STRING = 11, // the text and its terminating zero
};

class IBuffer {
  public:
    static void* operator new(size_t size);
    static void operator delete(void* p);

    IBuffer() = default;
    virtual ~IBuffer();
    IBuffer(const IBuffer&) = delete;
    IBuffer& operator=(const IBuffer&) = delete;

    // Writes the value at the position, which moves on; a full buffer doubles its size until
    // the value fits. 0 written, -1 for a type that is not supported. Numbers are taken from
    // the value's real, type 11 from its text (no text writes the empty text).
    virtual int32_t Write(int32_t type, const ScriptValue* value);
    // out (which should be empty) becomes the value at the position, which moves on: a real,
    // or a new string for type 11. Past the end out is the real -3 and nothing moves. 0, or -1
    // for a type that is not supported (out the real 0).
    virtual int32_t Read(int32_t type, ScriptValue* out);
    // base 0: from the start, 1: from the position, 2: back from the last byte; the position
    // is clamped into the buffer. Gives the new position.
    virtual int32_t Seek(int32_t base, int32_t offset);

    // Type 11; a null text is written as the one-character text 0x04.
    void WriteString(const char* text);
    // A new memory-manager copy of the type-11 text at the position; null for the 0x04 marker
    // and when nothing is left to read.
    char* ReadString();
    void WriteUInt32(uint32_t value);
    // Bytes between the position and the end.
    int32_t Remaining() const { return position < size ? size - position : 0; }

    uint8_t* data = nullptr; // memory-manager block of size bytes
    int32_t size = 0;
    int32_t position = 0;
    ScriptValue scratch{}; // stages a value for the typed write and read

  protected:
    // Grows the buffer (doubling) until n bytes fit at the position; false when they cannot.
    bool MakeRoom(int64_t n);
};

// A growing buffer of the given starting size (zero-filled).
class Buffer_Standard : public IBuffer {
  public:
    explicit Buffer_Standard(int32_t initialSize);
    ~Buffer_Standard() override;
};

// The byte count of a type: 1 for 1, 2 and 10; 2 for 3, 4 and 7; 4 for 5, 6 and 8; 8 for 9;
// 0 for any other code (strings included).
int32_t Buffer_SizeOf(int32_t type);
