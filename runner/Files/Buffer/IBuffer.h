// IBuffer: byte buffers with a read/write position, a kind deciding what happens at the end
// (stay fixed, grow, wrap around) and an alignment to which every sequential read and write
// first moves the position; the table of buffer ids that scripts use. Game saves, variable
// lists and the network and debugger links store and read their bytes through them.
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

// What happens at the end. Any other kind value behaves as fixed; fast selects Buffer_Fast.
enum : int32_t { BUFFER_FIXED = 0, BUFFER_GROW = 1, BUFFER_WRAP = 2, BUFFER_FAST = 3 };

// Results of Write and Read besides 0.
enum : int32_t { BUFFER_UNSUPPORTED = -1, BUFFER_NO_ROOM = -2, BUFFER_END = -3, BUFFER_FAST_TYPE = -4 };

class IBuffer {
  public:
    static void* operator new(size_t size);
    static void operator delete(void* p);

    // Empty: no bytes, growing, alignment 1. The loaders give it its size.
    IBuffer() = default;
    // size zero-filled bytes; the alignment is the smallest power of two at least
    // (requested modulo 512), so 512 and 1024 give 1.
    IBuffer(int32_t size, int32_t kind, int32_t requestedAlignment);
    // Around bytes someone else allocated (freed with the buffer when owns is set).
    IBuffer(uint8_t* bytes, int32_t size, int32_t kind, int32_t requestedAlignment, bool owns);
    virtual ~IBuffer();
    IBuffer(const IBuffer&) = delete;
    IBuffer& operator=(const IBuffer&) = delete;

    // Aligns the position and writes the value there, the position moving on: 0, -1 for a
    // type that is not supported, -2 when a buffer that neither grows nor wraps has no room.
    // Numbers come from the value's real (its kind is not looked at), type 11 from its text.
    virtual int32_t Write(int32_t type, const ScriptValue* value);
    // out (which should be empty) becomes the value at the aligned position: a real, or a
    // new string for type 11; past the end the real -3. 0, or -1 for a type not supported.
    virtual int32_t Read(int32_t type, ScriptValue* out);
    // base 0 from the start, 1 from the position, 2 back from the last byte; gives the new
    // position. Never grows the buffer.
    virtual int32_t Seek(int32_t base, int32_t offset);
    // Typed access at a byte offset: no alignment, the position untouched, never growing.
    virtual void Peek(int32_t offset, int32_t type, ScriptValue* out);
    virtual void Poke(int32_t offset, int32_t type, const ScriptValue* value);
    // count -1: to the end. Save writes the range to a file of the save area.
    virtual bool Save(const char* name, int32_t offset, int32_t count);
    // Copies a file (from the save area, else the program's folder) into the buffer at
    // bufferOffset; URLs are refused.
    virtual bool Load(const char* name, int32_t sourceOffset, int32_t count, int32_t bufferOffset);
    virtual void Base64Encode(ScriptValue* out, int32_t offset, int32_t count);
    virtual bool Base64Decode(const char* text, int32_t bufferOffset, int32_t count);
    // The digests of a range as lower-case hexadecimal text (a wrapping buffer's range may
    // run around the end). MD5 of an empty buffer leaves out as it was.
    virtual void MD5(ScriptValue* out, int32_t offset, int32_t count);
    virtual void SHA1(ScriptValue* out, int32_t offset, int32_t count);
    // A new zero-filled block of the new size keeping the first bytes; a position no longer
    // inside goes back to 0. A negative size is taken as 0.
    virtual void Resize(int32_t newSize);
    // Bytes of this buffer into another one (positions unchanged).
    virtual void Copy(int32_t sourceOffset, int32_t count, IBuffer* destination, int32_t destinationOffset);
    // Writes the value repeatedly over an area: one per stride bytes, or (stride <= 0) at
    // every multiple of the alignment; the gaps zeroed when asked.
    virtual void Fill(int32_t offset, int32_t length, int32_t type, const ScriptValue* value, int32_t stride,
                      bool zeroGaps);

    // A new memory-manager block holding a range (no wrap), its length in *length.
    uint8_t* ExtractBytes(int32_t offset, int32_t count, int32_t* length);
    // Copies count bytes (-1: all) of bytes from sourceOffset into the buffer at bufferOffset.
    bool LoadBytes(const uint8_t* bytes, int32_t length, int32_t sourceOffset, int32_t count, int32_t bufferOffset);
    // Type 11; a null text is written as the one-character text 0x04.
    void WriteString(const char* text);
    // A new memory-manager copy of the type-11 text at the position; null for the 0x04 marker
    // and when nothing is left to read.
    char* ReadString();
    void WriteUInt32(uint32_t value);
    // Bytes between the position and the end.
    int32_t Remaining() const { return position < size ? size - position : 0; }

    uint8_t* block = nullptr; // the allocation (or the caller's bytes)
    int32_t blockSize = 0;    // size + alignment
    uint8_t* data = nullptr;  // the first byte: block's first aligned address
    int32_t size = 0;
    int32_t alignment = 1;    // a power of two, 1 to 512
    int32_t kind = BUFFER_GROW;
    int32_t position = 0;
    int32_t wrapOffset = 0; // the stream's alignment phase after completed laps
    ScriptValue scratch{};  // stages a value for the typed write and read
    bool ownsBlock = true;

  protected:
    bool Wraps() const { return kind == BUFFER_WRAP && size > 0; }
    bool Grows() const { return kind == BUFFER_GROW; }
    void Align();
    // After the position passed the end of a wrapping buffer: one more lap.
    void WrapPosition();
    // Doubles a growing buffer until end bytes fit; false when it cannot.
    bool GrowTo(int64_t end);
};

// A buffer of the table's standard class: every kind but fast.
class Buffer_Standard : public IBuffer {
  public:
    // A growing buffer of alignment 1 (the save writers' buffer).
    explicit Buffer_Standard(int32_t initialSize) : IBuffer(initialSize, BUFFER_GROW, 1) {}
    Buffer_Standard(int32_t size, int32_t kind, int32_t requestedAlignment) : IBuffer(size, kind, requestedAlignment) {}
    Buffer_Standard(uint8_t* bytes, int32_t size, int32_t kind, int32_t requestedAlignment, bool owns)
        : IBuffer(bytes, size, kind, requestedAlignment, owns) {}
    Buffer_Standard() = default;
};

// Bytes only: Write, Read, Peek and Poke take type 1 alone (-4 otherwise) and never align,
// grow or wrap.
class Buffer_Fast : public IBuffer {
  public:
    Buffer_Fast(int32_t size, int32_t requestedAlignment) : IBuffer(size, BUFFER_FAST, requestedAlignment) {}
    int32_t Write(int32_t type, const ScriptValue* value) override;
    int32_t Read(int32_t type, ScriptValue* out) override;
    void Peek(int32_t offset, int32_t type, ScriptValue* out) override;
    void Poke(int32_t offset, int32_t type, const ScriptValue* value) override;
};

// The byte count of a type: 1 for 1, 2 and 10; 2 for 3, 4 and 7; 4 for 5, 6 and 8; 8 for 9;
// 0 for any other code (strings included).
int32_t Buffer_SizeOf(int32_t type);
// The alignment a request gives.
int32_t Buffer_Alignment(int32_t requested);

// Writes a number as the type (the save records' writes).
void Buffer_Put(IBuffer* buffer, int32_t type, double value);

// Sequential typed reads of outside bytes (the records of a game save) that remember whether
// the buffer ran out: from the first read that does not fit, every read gives 0 (or null) and
// ok stays false, so a record is read whole and checked once.
struct IBufferReader {
    IBuffer* buffer;
    bool ok = true;
    double Real(int32_t type);
    int32_t Int();  // s32, truncated
    uint8_t Flag(); // s32: 1 when not 0
    float Float();  // f32
    // Type 11 as a new memory-manager block (null for the 0x04 marker).
    char* Text();
    // An s32 count of records of at least `each` bytes: refused (ok false, 0) when negative or
    // when the bytes left cannot hold that many.
    int32_t Count(int32_t each);
};

// ---- The table of buffer ids --------------------------------------------------------------
// A new buffer takes the lowest empty id; ids are reused once their buffer is deleted.
int32_t Buffer_Create(int32_t size, int32_t kind, int32_t requestedAlignment);
int32_t Buffer_Wrap(uint8_t* bytes, int32_t size, bool owns);
// Puts a buffer made elsewhere (a loader's) into the table; its id.
int32_t Buffer_Add(IBuffer* buffer);
// Null for an id that names no buffer.
IBuffer* Buffer_Get(int32_t id);
void Buffer_Delete(int32_t id);
// At exit: every buffer and the table.
void Buffer_FreeAll();
