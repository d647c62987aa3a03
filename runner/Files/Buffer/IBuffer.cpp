// IBuffer: the byte buffers, their typed operations and the table of buffer ids.
#include "Files/Buffer/IBuffer.h"
#include "Files/Base/Common.h"
#include "Files/Base/LoadSave.h"
#include "Files/Code/Code_Args.h"
#include "Files/Support/MD5.h"
#include "Files/Support/SHA1.h"
#include "Files/Support/Support_Services.h"
#include "Platform/MemoryManager.h"

#include <climits>
#include <cmath>
#include <cstring>

namespace {
// The largest buffer: what one memory-manager block holds, with room for the alignment.
constexpr int64_t kMaxSize = 0x7FFFF000;

// The real truncated toward zero to a 64-bit integer (0 for NaN, saturated out of range).
int64_t TruncateToInt64(double d) {
    // NaN gives 0 and values beyond the int64 range saturate before the cast, because converting
    // an out-of-range double to an integer is undefined in C++.
    if (std::isnan(d)) return 0;
    if (d >= 9223372036854775807.0) return INT64_MAX;
    if (d <= -9223372036854775808.0) return INT64_MIN;
    return (int64_t)d;
}

// A value's bytes for a type: false for type 7 and codes outside 1 to 11. A string's bytes
// are its text and terminator (from points into the value).
bool Encode(int32_t type, const ScriptValue* value, uint8_t bytes[8], const uint8_t** from, int64_t* n) {
    *from = bytes;
    *n = Buffer_SizeOf(type);
    // Numbers always come from value->real, whatever the value's kind; only type 11 looks at the
    // kind.
    double d = value->real;
    switch (type) {
    case BUFFER_U8:
    // Signed and unsigned types of one width share a case, because the cast keeps only the low
    // bits: -1 stored as U8 or as S8 becomes the byte 255.
    case BUFFER_S8: bytes[0] = uint8_t(TruncateToInt64(d)); return true;
    case BUFFER_U16:
    case BUFFER_S16: {
        // For 70000 the cast to uint16_t keeps 70000 mod 65536, which is 4464.
        uint16_t v = uint16_t(TruncateToInt64(d));
        std::memcpy(bytes, &v, 2);
        return true;
    }
    case BUFFER_U32: {
        uint32_t v = uint32_t(TruncateToInt64(d));
        std::memcpy(bytes, &v, 4);
        return true;
    }
    case BUFFER_S32: {
        // S32 uses Code_TruncToInt instead of the 64-bit path, so its out-of-range result follows
        // that function.
        int32_t v = Code_TruncToInt(d);
        std::memcpy(bytes, &v, 4);
        return true;
    }
    case BUFFER_F32: {
        float v = float(d);
        std::memcpy(bytes, &v, 4);
        return true;
    }
    case BUFFER_F64: std::memcpy(bytes, &d, 8); return true;
    // Only values above 0.5 store 1, so 0.5 itself stores 0.
    case BUFFER_BOOL: bytes[0] = d > 0.5 ? 1 : 0; return true;
    case BUFFER_STRING: {
        // A non-string value or a null text writes just the terminator; *from points into the
        // value's own text, so the value must outlive the write.
        const char* text = Value_Kind(value) == VALUE_STRING && value->str ? value->str : "";
        *from = reinterpret_cast<const uint8_t*>(text);
        *n = int64_t(std::strlen(text)) + 1;
        return true;
    }
    // Type 7 and unknown codes land here, and callers then return BUFFER_UNSUPPORTED or skip the
    // write.
    default: return false;
    }
}

// The real a numeric type's bytes hold (types 1 to 6 and 8 to 10).
double Decode(int32_t type, const uint8_t* p) {
    switch (type) {
    case BUFFER_U8:
    // Bool returns the stored byte as it is, so a byte of 2 reads back as 2, not 1.
    case BUFFER_BOOL: return p[0];
    case BUFFER_S8: return int8_t(p[0]);
    case BUFFER_U16: {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    case BUFFER_S16: {
        int16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    case BUFFER_U32: {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    case BUFFER_S32: {
        int32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    case BUFFER_F32: {
        float v;
        std::memcpy(&v, p, 4);
        return v;
    }
    case BUFFER_F64: {
        double v;
        std::memcpy(&v, p, 8);
        return v;
    }
    default: return 0;
    }
}

// This accepts types 1 to 10 except 7; strings are left out, so Peek cannot read text.
bool Numeric(int32_t type) { return type >= BUFFER_U8 && type <= BUFFER_BOOL && type != BUFFER_F16; }

// A plain range (no wrap): count < 0 is everything, the offset clamped into the buffer and
// the count to what follows it. Empty for an empty buffer.
void PlainRange(int32_t size, int32_t* offset, int32_t* count) {
    if (size <= 0) {
        *offset = 0, *count = 0;
        return;
    }
    // A negative count means everything; with size 10, offset 12 and count 5, the offset becomes 9
    // and the count 1.
    if (*count < 0) *count = size;
    *offset = *offset < 0 ? 0 : *offset > size - 1 ? size - 1 : *offset;
    if (*count > size - *offset) *count = size - *offset;
}

// Copies count bytes of a source (a plain block, or another buffer's bytes that may wrap)
// into a destination buffer, in pieces that run past neither end.
void CopyInto(const uint8_t* source, int32_t length, bool sourceWraps, int32_t sourceOffset, int32_t count,
              IBuffer* destination, int32_t destinationOffset, bool destinationWraps, bool destinationGrows) {
    // A null source or destination, or an empty source, copies nothing.
    if (!destination || !source || length <= 0) return;
    if (count < 0) count = length;
    if (sourceWraps) {
        // A wrapping source maps any offset, negatives included, into 0 to length-1, so -3 with
        // length 10 gives 7; the count is capped at one lap.
        sourceOffset = int32_t(((int64_t(sourceOffset) % length) + length) % length);
        if (count > length) count = length;
    } else {
        sourceOffset = sourceOffset < 0 ? 0 : sourceOffset > length - 1 ? length - 1 : sourceOffset;
        if (count > length - sourceOffset) count = length - sourceOffset;
    }
    if (count <= 0) return;
    // A growing or empty destination is resized to fit offset plus count, which is how the loaders
    // fill a new buffer; nothing is copied past kMaxSize.
    if (destinationGrows || destination->size == 0) {
        if (destinationOffset < 0) destinationOffset = 0;
        int64_t end = int64_t(destinationOffset) + count;
        if (end > kMaxSize) return;
        if (end > destination->size) destination->Resize(int32_t(end));
    } else if (destination->size <= 0) {
        return;
    } else if (destinationWraps) {
        destinationOffset = int32_t(((int64_t(destinationOffset) % destination->size) + destination->size) %
                                    destination->size);
        if (count > destination->size) count = destination->size;
    } else {
        int32_t size = destination->size;
        destinationOffset = destinationOffset < 0 ? 0 : destinationOffset > size - 1 ? size - 1 : destinationOffset;
        if (count > size - destinationOffset) count = size - destinationOffset;
    }
    // Each piece stops at whichever end comes first; copying 6 bytes from offset 8 of a 10-byte
    // wrapping source gives pieces of 2 bytes and then 4 bytes.
    int32_t left = count;
    while (left > 0) {
        int32_t piece = left;
        piece = std::min(piece, destination->size - destinationOffset);
        piece = std::min(piece, length - sourceOffset);
        // This stops the loop instead of spinning when either side has no room left.
        if (piece <= 0) break;
        std::memmove(destination->data + destinationOffset, source + sourceOffset, size_t(piece));
        left -= piece;
        destinationOffset = (destinationOffset + piece) % destination->size;
        sourceOffset = (sourceOffset + piece) % length;
    }
}

// Feeds a range of a buffer to a digest: one piece, or two when it runs around the end of a
// wrapping buffer.
template <typename Feed>
void DigestRange(const IBuffer* b, bool wraps, int32_t offset, int32_t count, Feed feed) {
    // An empty buffer feeds nothing, so the digest is that of zero bytes.
    if (b->size <= 0) return;
    if (!wraps) {
        PlainRange(b->size, &offset, &count);
        feed(b->data + offset, uint32_t(count));
        return;
    }
    // A wrapping range covers at most one lap: offset 8 and count 5 in a 10-byte buffer feed bytes
    // 8 and 9, then bytes 0 to 2.
    if (count < 0 || count > b->size) count = b->size;
    offset = int32_t(((int64_t(offset) % b->size) + b->size) % b->size);
    int32_t first = std::min(count, b->size - offset);
    feed(b->data + offset, uint32_t(first));
    if (count > first) feed(b->data, uint32_t(count - first));
}

// Slot i holds the buffer with id i, or null; the array only ever grows, so an id stays valid
// until its buffer is deleted.
IBuffer** table = nullptr;
int32_t tableCapacity = 0;
} // namespace

int32_t Buffer_SizeOf(int32_t type) {
    switch (type) {
    case BUFFER_U8:
    case BUFFER_S8:
    case BUFFER_BOOL: return 1;
    case BUFFER_U16:
    case BUFFER_S16:
    case BUFFER_F16: return 2;
    case BUFFER_U32:
    case BUFFER_S32:
    case BUFFER_F32: return 4;
    case BUFFER_F64: return 8;
    default: return 0;
    }
}

int32_t Buffer_Alignment(int32_t requested) {
    // The request is reduced modulo 512, kept non-negative, then rounded up to a power of two: 3
    // gives 4, 100 gives 128, 0 and 512 give 1, and -1 gives 512.
    int32_t a = int32_t(((int64_t(requested) % 512) + 512) % 512);
    int32_t p = 1;
    while (p < a) p <<= 1;
    return p;
}

// Buffers are allocated through the memory manager, so deleting a table entry through its base
// pointer frees it there as well.
void* IBuffer::operator new(size_t size) { return MM_ALLOC(size, true); }
void IBuffer::operator delete(void* p) { MemoryManager_Free(p); }

IBuffer::IBuffer(int32_t size_, int32_t kind_, int32_t requestedAlignment) {
    alignment = Buffer_Alignment(requestedAlignment);
    kind = kind_;
    // Negative sizes become 0 and larger ones are capped at kMaxSize.
    size = size_ < 0 ? 0 : int32_t(std::min<int64_t>(size_, kMaxSize));
    // The spare alignment bytes make sure that the aligned data pointer plus size still fits
    // inside the block.
    blockSize = size + alignment;
    block = (uint8_t*)MM_ALLOC(uint32_t(blockSize), true);
    // This moves data forward to the next multiple of alignment: with alignment 16 and low address
    // bits 5 it adds 11, and an address that is already aligned adds 0.
    data = block + ((alignment - (reinterpret_cast<uintptr_t>(block) & uintptr_t(alignment - 1))) &
                    uintptr_t(alignment - 1));
}

IBuffer::IBuffer(uint8_t* bytes, int32_t size_, int32_t kind_, int32_t requestedAlignment, bool owns) {
    alignment = Buffer_Alignment(requestedAlignment);
    kind = kind_;
    size = size_ < 0 ? 0 : size_;
    // The caller's bytes are used at their own address without aligning it.
    block = data = bytes;
    blockSize = size + alignment;
    ownsBlock = owns;
}

IBuffer::~IBuffer() {
    // scratch may still hold a string left by Read or ReadString, so it is released here.
    Code_FreeValue(&scratch);
    if (ownsBlock && block) MemoryManager_Free(block);
}

// Each lap advances wrapOffset by size modulo alignment, so alignment keeps counting from the
// start of the stream: size 10 with alignment 4 gives phase 2 after one lap.
void IBuffer::WrapPosition() {
    while (position >= size) {
        wrapOffset = int32_t((int64_t(wrapOffset) + size) % alignment);
        position -= size;
    }
}

void IBuffer::Align() {
    if (alignment > 1) {
        // This rounds position plus phase up to a multiple of alignment and then removes the
        // phase: position 5, phase 2 and alignment 4 give 8 - 2 = 6.
        int64_t p = ((int64_t(position) + wrapOffset + alignment - 1) & ~int64_t(alignment - 1)) - wrapOffset;
        position = int32_t(p);
    }
    // Aligning can push the position past the end of a wrapping buffer, so the lap is taken here.
    if (Wraps()) WrapPosition();
}

bool IBuffer::GrowTo(int64_t end) {
    if (end <= size) return true;
    if (end > kMaxSize) return false;
    // Doubling starts from the current size, or 1 if empty: a 10-byte buffer that needs 25 bytes
    // becomes 40, and the result is capped at kMaxSize.
    int64_t grown = size > 0 ? size : 1;
    while (grown < end) grown *= 2;
    Resize(int32_t(std::min(grown, kMaxSize)));
    return true;
}

int32_t IBuffer::Write(int32_t type, const ScriptValue* value) {
    Align();
    // A full fixed buffer fails before anything is encoded, while a wrapping one was already
    // brought back inside by Align.
    if (position >= size && !Grows()) return BUFFER_NO_ROOM;
    if (type == BUFFER_U8 || type == BUFFER_S8) {
        if (!GrowTo(int64_t(position) + 1)) return BUFFER_NO_ROOM;
        data[position++] = uint8_t(TruncateToInt64(value->real));
        // When a byte write reaches the end, a wrapping buffer starts its next lap and a growing
        // one doubles ahead of the next write.
        if (position == size) {
            if (Wraps()) WrapPosition();
            else if (Grows() && int64_t(size) * 2 <= kMaxSize) Resize(size * 2);
        }
        return 0;
    }
    uint8_t bytes[8];
    const uint8_t* from;
    int64_t n;
    if (!Encode(type, value, bytes, &from, &n)) return BUFFER_UNSUPPORTED;
    // For a value that does not fit, a growing buffer grows, a fixed one fails, and a wrapping one
    // writes across the end below.
    if (int64_t(position) + n > size) {
        if (Grows()) {
            if (!GrowTo(int64_t(position) + n)) return BUFFER_NO_ROOM;
        } else if (!Wraps()) {
            return BUFFER_NO_ROOM;
        }
    }
    // The copy goes byte by byte so a value can split across the end: 4 bytes written at position
    // 8 of a 10-byte buffer land in 8, 9, 0 and 1.
    if (Wraps()) {
        for (int64_t i = 0; i < n; ++i) {
            data[position++] = from[i];
            if (position >= size) WrapPosition();
        }
    } else {
        std::memcpy(data + position, from, size_t(n));
        position += int32_t(n);
    }
    return 0;
}

int32_t IBuffer::Read(int32_t type, ScriptValue* out) {
    Code_SetReal(out, 0);
    Align();
    if (type < BUFFER_U8 || type > BUFFER_STRING) return BUFFER_UNSUPPORTED;
    // At or past the end the code is still 0, and the value is the real -3, so callers tell the
    // end apart by the value.
    if (position >= size) {
        out->real = BUFFER_END;
        return 0;
    }
    if (type == BUFFER_STRING) {
        // A text without a zero byte ends at the buffer's end (the position stops there).
        const uint8_t* p = data + position;
        // The search for the terminator is bounded by the buffer's end, so a string never wraps,
        // even in a wrapping buffer.
        const void* end = std::memchr(p, 0, size_t(size - position));
        size_t length = end ? size_t((const uint8_t*)end - p) : size_t(size - position);
        char* text = (char*)MM_ALLOC(uint32_t(length + 1), false);
        std::memcpy(text, p, length);
        text[length] = '\0';
        Code_SetString(out, text);
        // The position skips the terminator when one is found; without one it lands on size.
        position += int32_t(end ? length + 1 : length);
        return 0;
    }
    int32_t n = Buffer_SizeOf(type);
    // A plain buffer with too few bytes left gives -3 and leaves the position; a wrapping buffer
    // reads across the end.
    if (int64_t(position) + n > size && !Wraps()) {
        out->real = BUFFER_END;
        return 0;
    }
    uint8_t bytes[8];
    for (int32_t i = 0; i < n; ++i) {
        bytes[i] = data[position++];
        if (Wraps() && position >= size) WrapPosition();
    }
    if (type == BUFFER_F16) return BUFFER_UNSUPPORTED;
    out->real = Decode(type, bytes);
    return 0;
}

int32_t IBuffer::Seek(int32_t base, int32_t offset) {
    // last is the final byte index, so seeking from the start or from the end never sets the
    // position to size.
    int64_t last = size > 0 ? size - 1 : 0;
    auto clamp = [&](int64_t p) { return int32_t(p < 0 ? 0 : p > last ? last : p); };
    switch (base) {
    case 0:
        // An absolute seek restarts the alignment phase.
        position = clamp(offset);
        wrapOffset = 0;
        break;
    case 1: {
        int64_t p = int64_t(position) + offset;
        if (Wraps()) {
            // Stepping back a lap removes size from the phase modulo alignment: with size 10 and
            // alignment 4, phase 0 becomes 2.
            while (p < 0) {
                wrapOffset = (wrapOffset + alignment - (size % alignment)) % alignment;
                p += size;
            }
            while (p >= size) {
                wrapOffset = int32_t((int64_t(wrapOffset) + size) % alignment);
                p -= size;
            }
            position = int32_t(p);
        } else {
            position = clamp(p);
        }
        break;
    }
    case 2: {
        // Offset 0 from the end is the last byte, and offsets above last-1 are limited to it: size
        // 10 with offset 3 gives 6, and with offset 20 gives 1.
        int64_t o = offset < 0 ? 0 : offset;
        if (o > last - 1) o = last - 1 < 0 ? 0 : last - 1;
        position = clamp(last - o);
        wrapOffset = 0;
        break;
    }
    default: break;
    }
    return position;
}

void IBuffer::Peek(int32_t offset, int32_t type, ScriptValue* out) {
    Code_SetReal(out, 0);
    // Negative offsets, strings, type 7 and empty buffers all give 0.
    if (offset < 0 || !Numeric(type) || size <= 0) return;
    int32_t n = Buffer_SizeOf(type);
    uint8_t bytes[8];
    if (Wraps()) {
        // A wrapping peek reads each byte modulo size, so a value may span the end.
        int32_t at = offset % size;
        for (int32_t i = 0; i < n; ++i) bytes[i] = data[(at + i) % size];
    } else {
        // A plain peek that would run past the end gives 0 rather than a partial value.
        if (int64_t(offset) + n > size) return;
        std::memcpy(bytes, data + offset, size_t(n));
    }
    out->real = Decode(type, bytes);
}

void IBuffer::Poke(int32_t offset, int32_t type, const ScriptValue* value) {
    if (offset < 0 || size <= 0) return;
    uint8_t bytes[8];
    const uint8_t* from;
    int64_t n;
    // Unlike Peek, Poke accepts strings and writes their text and terminator at the offset.
    if (type == BUFFER_F16 || !Encode(type, value, bytes, &from, &n)) return;
    if (Wraps()) {
        int32_t at = offset % size;
        for (int64_t i = 0; i < n; ++i) data[(at + i) % size] = from[i];
    } else if (int64_t(offset) + n <= size) {
        std::memcpy(data + offset, from, size_t(n));
    }
}

bool IBuffer::Save(const char* name, int32_t offset, int32_t count) {
    PlainRange(size, &offset, &count);
    return LoadSave_WriteFile(name, data ? data + offset : nullptr, count);
}

bool IBuffer::Load(const char* name, int32_t sourceOffset, int32_t count, int32_t bufferOffset) {
    // URLs are refused before any lookup, and the save area is tried before the bundled files.
    if (!name || std::strncmp(name, "http://", 7) == 0 || std::strncmp(name, "https://", 8) == 0) return false;
    int32_t length = 0;
    uint8_t* bytes = nullptr;
    if (LoadSave_SaveFileExists(name)) bytes = LoadSave_ReadSaveFile(name, &length);
    else if (LoadSave_BundleFileExists(name)) bytes = LoadSave_ReadBundleFile(name, &length);
    if (!bytes) return false;
    // The file's bytes go through CopyInto, so a growing or empty buffer takes their full length
    // and the others take only what fits.
    LoadBytes(bytes, length, sourceOffset, count, bufferOffset);
    MemoryManager_Free(bytes);
    return true;
}

void IBuffer::Base64Encode(ScriptValue* out, int32_t offset, int32_t count) {
    Code_SetString(out, nullptr);
    PlainRange(size, &offset, &count);
    // Base64 needs 4 characters per 3 bytes, and the +4 covers rounding up and the terminator: 10
    // bytes need 16 characters and get room for 17.
    char* text = (char*)MM_ALLOC(uint32_t((int64_t(count) * 4) / 3 + 4), true);
    Base64_Encode(data ? data + offset : nullptr, count, text);
    // Code_SetString above made out a string, and it now takes the allocated text.
    out->str = text;
}

bool IBuffer::Base64Decode(const char* text, int32_t bufferOffset, int32_t count) {
    if (!text) return false;
    // This allows three bytes per four characters plus slack, and the whole capacity is then
    // passed to LoadBytes.
    int64_t capacity = (3 * int64_t(std::strlen(text))) / 4 + 4;
    if (capacity > kMaxSize) return false;
    uint8_t* bytes = (uint8_t*)MM_ALLOC(uint32_t(capacity), true);
    Base64_Decode(text, bytes, int32_t(capacity), false);
    LoadBytes(bytes, int32_t(capacity), 0, count, bufferOffset);
    MemoryManager_Free(bytes);
    return true;
}

void IBuffer::MD5(ScriptValue* out, int32_t offset, int32_t count) {
    if (size <= 0) return;
    MD5Context c;
    MD5_Init(&c);
    DigestRange(this, Wraps(), offset, count, [&](const uint8_t* p, uint32_t n) { MD5_Update(&c, p, n); });
    MD5_Final(&c);
    char text[33];
    MD5_ToText(&c, text);
    // out is released only after the text is ready, and then replaced by a copy of it.
    Code_FreeValue(out);
    Code_SetStringCopy(out, text);
}

void IBuffer::SHA1(ScriptValue* out, int32_t offset, int32_t count) {
    SHA1Context c;
    SHA1_Init(&c);
    DigestRange(this, Wraps(), offset, count, [&](const uint8_t* p, uint32_t n) { SHA1_Update(&c, p, n); });
    SHA1_Final(&c);
    char text[41];
    SHA1_ToText(&c, text);
    Code_FreeValue(out);
    Code_SetStringCopy(out, text);
}

void IBuffer::Resize(int32_t newSize) {
    if (newSize < 0) newSize = 0;
    if (newSize > kMaxSize) newSize = int32_t(kMaxSize);
    int32_t newBlockSize = newSize + alignment;
    uint8_t* newBlock = (uint8_t*)MM_ALLOC(uint32_t(newBlockSize), true);
    uint8_t* newData = newBlock + ((alignment - (reinterpret_cast<uintptr_t>(newBlock) & uintptr_t(alignment - 1))) &
                                   uintptr_t(alignment - 1));
    // Only the shorter of the old and new sizes is copied.
    if (data && size > 0) std::memcpy(newData, data, size_t(std::min(size, newSize)));
    // After a resize the buffer always owns its block, including one that first wrapped a caller's
    // bytes.
    if (ownsBlock && block) MemoryManager_Free(block);
    block = newBlock, blockSize = newBlockSize, data = newData, size = newSize, ownsBlock = true;
    // A position equal to the new size also resets, so a buffer shrunk to its position starts
    // again at 0.
    if (position >= size) position = 0, wrapOffset = 0;
}

void IBuffer::Copy(int32_t sourceOffset, int32_t count, IBuffer* destination, int32_t destinationOffset) {
    if (!destination || destination == this || !data) return;
    // A wrap destination counts as wrapping only when it is non-empty; an empty one is grown by
    // CopyInto instead.
    CopyInto(data, size, Wraps(), sourceOffset, count, destination, destinationOffset,
             destination->kind == BUFFER_WRAP && destination->size > 0, destination->kind == BUFFER_GROW);
}

void IBuffer::Fill(int32_t offset, int32_t length, int32_t type, const ScriptValue* value, int32_t stride,
                   bool zeroGaps) {
    if (size <= 0) return;
    uint8_t bytes[8];
    const uint8_t* from;
    int64_t n;
    if (type == BUFFER_F16 || !Encode(type, value, bytes, &from, &n)) return;
    int64_t area = length < 0 ? size : length;
    int64_t at;
    if (Wraps()) {
        // A wrapping fill starts at the offset modulo size, with negatives brought into range; a
        // plain fill rejects offsets outside the buffer and stops at its end.
        at = offset % size;
        if (at < 0) at += size;
    } else {
        if (offset < 0 || offset >= size) return;
        at = offset;
        area = std::min<int64_t>(area, size - offset);
    }
    // A value longer than the stride is cut down to the stride.
    if (stride > 0 && n > stride) n = stride;
    auto put = [&](int64_t p, const uint8_t* src, int64_t count) {
        for (int64_t i = 0; i < count; ++i) data[(p + i) % size] = src ? src[i] : 0;
    };
    const int64_t start = at;
    int64_t done = 0;
    while (done < area) {
        // With alignment 4, offset 1, length 10 and type U16: bytes 1 to 3 are a gap, 4 and 5 a
        // value, 6 and 7 a gap, 8 and 9 a value, and byte 10 a one-byte gap.
        bool isStart = stride > 0 ? (at - start) % stride == 0 : (at % alignment) == 0;
        if (isStart && done + n <= area) {
            put(at, from, n);
            at += n, done += n;
            continue;
        }
        if (area - done < n && isStart) { // the rest is shorter than one value
            if (zeroGaps) put(at, nullptr, area - done);
            break;
        }
        int64_t next = stride > 0 ? start + ((at - start) / stride + 1) * stride
                                  : ((at / alignment) + 1) * alignment;
        int64_t gap = std::min(next - at, area - done);
        if (zeroGaps) put(at, nullptr, gap);
        at += gap, done += gap;
    }
}

uint8_t* IBuffer::ExtractBytes(int32_t offset, int32_t count, int32_t* length) {
    PlainRange(size, &offset, &count);
    *length = count;
    // At least one byte is allocated, so an empty range still returns a block the caller can free.
    uint8_t* out = (uint8_t*)MM_ALLOC(uint32_t(count > 0 ? count : 1), false);
    if (count > 0) std::memcpy(out, data + offset, size_t(count));
    return out;
}

bool IBuffer::LoadBytes(const uint8_t* bytes, int32_t length, int32_t sourceOffset, int32_t count,
                        int32_t bufferOffset) {
    // The buffer's own kind decides the outcome: growing buffers extend, wrapping ones wrap the
    // write, and fixed ones stop at the end.
    CopyInto(bytes, length, false, sourceOffset, count, this, bufferOffset, Wraps(), Grows());
    return true;
}

void IBuffer::WriteString(const char* text) {
    // This one-character text stands for null, and ReadString turns it back into null.
    static const char marker[] = {4, 0};
    Code_FreeValue(&scratch);
    Code_SetString(&scratch, (char*)(text ? text : marker)); // borrowed for the write
    Write(BUFFER_STRING, &scratch);
    // The pointer is detached before the next Code_FreeValue, so the borrowed text is never freed.
    scratch.str = nullptr;
}

char* IBuffer::ReadString() {
    Code_FreeValue(&scratch);
    Read(BUFFER_STRING, &scratch);
    // Past the end Read leaves a real, which gives null here.
    if (Value_Kind(&scratch) != VALUE_STRING) return nullptr;
    char* text = scratch.str;
    // Ownership of the text passes to the caller.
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
    // This goes through Write, so the aligned position and the buffer's kind apply just as they do
    // for scripts.
    Write(BUFFER_U32, &scratch);
}

// ---- Buffer_Fast ------------------------------------------------------------------------------

int32_t Buffer_Fast::Write(int32_t type, const ScriptValue* value) {
    // Only U8 is accepted, with no Align, growth or wrap; a full buffer gives -2.
    if (type != BUFFER_U8) return BUFFER_FAST_TYPE;
    if (position >= size) return BUFFER_NO_ROOM;
    data[position++] = uint8_t(TruncateToInt64(value->real));
    return 0;
}

int32_t Buffer_Fast::Read(int32_t type, ScriptValue* out) {
    Code_SetReal(out, 0);
    if (type != BUFFER_U8) return BUFFER_FAST_TYPE;
    // Past the end a fast read gives code -2 and the value 0, where a standard read gives -3 as
    // the value.
    if (position >= size) return BUFFER_NO_ROOM;
    out->real = data[position++];
    return 0;
}

void Buffer_Fast::Peek(int32_t offset, int32_t type, ScriptValue* out) {
    Code_SetReal(out, 0);
    if (type == BUFFER_U8 && offset >= 0 && offset < size) out->real = data[offset];
}

void Buffer_Fast::Poke(int32_t offset, int32_t type, const ScriptValue* value) {
    if (type == BUFFER_U8 && offset >= 0 && offset < size) data[offset] = uint8_t(TruncateToInt64(value->real));
}

// ---- The table ----------------------------------------------------------------------------------

int32_t Buffer_Add(IBuffer* buffer) {
    // The lowest free slot is reused first, so after id 3 is deleted the next buffer gets id 3.
    for (int32_t i = 0; i < tableCapacity; ++i) {
        if (!table[i]) {
            table[i] = buffer;
            return i;
        }
    }
    int32_t old = tableCapacity;
    // Capacity starts at 32 and doubles; the new slots are nulled so that the search and
    // Buffer_Get treat them as free.
    tableCapacity = tableCapacity > 0 ? tableCapacity * 2 : 32;
    table = (IBuffer**)MM_REALLOC(table, size_t(tableCapacity) * sizeof(IBuffer*));
    for (int32_t i = old; i < tableCapacity; ++i) table[i] = nullptr;
    table[old] = buffer;
    return old;
}

int32_t Buffer_Create(int32_t size, int32_t kind, int32_t requestedAlignment) {
    // Kind 3 selects Buffer_Fast; every other value, unknown ones included, gives a standard
    // buffer.
    if (kind == BUFFER_FAST) return Buffer_Add(new Buffer_Fast(size, requestedAlignment));
    return Buffer_Add(new Buffer_Standard(size, kind, requestedAlignment));
}

int32_t Buffer_Wrap(uint8_t* bytes, int32_t size, bool owns) {
    // Wrapped bytes form a fixed buffer of alignment 1, which frees them when deleted only if owns
    // is set.
    return Buffer_Add(new Buffer_Standard(bytes, size, BUFFER_FIXED, 1, owns));
}

IBuffer* Buffer_Get(int32_t id) {
    // Negative ids, ids past the table and deleted slots all give null.
    return id >= 0 && id < tableCapacity ? table[id] : nullptr;
}

void Buffer_Delete(int32_t id) {
    if (id < 0 || id >= tableCapacity || !table[id]) return;
    // delete runs the virtual destructor and then IBuffer's operator delete.
    delete table[id];
    table[id] = nullptr;
}

void Buffer_FreeAll() {
    // delete of a null slot does nothing.
    for (int32_t i = 0; i < tableCapacity; ++i) delete table[i];
    MemoryManager_Free(table);
    table = nullptr;
    tableCapacity = 0;
}

void Buffer_Put(IBuffer* buffer, int32_t type, double value) {
    // The value is zeroed except for the real, which is all that Write reads for numeric types.
    ScriptValue v{};
    v.real = value;
    buffer->Write(type, &v);
}

double IBufferReader::Real(int32_t type) {
    // The byte count is checked first, so a short read never reaches Read's -3, and once ok is
    // false every later read returns 0 without touching the buffer.
    if (!ok || buffer->Remaining() < Buffer_SizeOf(type)) {
        ok = false;
        return 0;
    }
    ScriptValue v{};
    buffer->Read(type, &v);
    return v.real;
}

int32_t IBufferReader::Int() { return Code_TruncToInt(Real(BUFFER_S32)); }
// Flags are stored as full s32 values.
uint8_t IBufferReader::Flag() { return Real(BUFFER_S32) != 0 ? 1 : 0; }
float IBufferReader::Float() { return float(Real(BUFFER_F32)); }

char* IBufferReader::Text() {
    // A text needs at least one byte for its terminator.
    if (!ok || buffer->Remaining() < 1) {
        ok = false;
        return nullptr;
    }
    return buffer->ReadString();
}

int32_t IBufferReader::Count(int32_t each) {
    int32_t n = Int();
    // The product is taken in 64 bits so it cannot overflow: 1000 records of 8 bytes need 8000
    // bytes left.
    if (n < 0 || int64_t(n) * each > buffer->Remaining()) ok = false;
    return ok ? n : 0;
}
