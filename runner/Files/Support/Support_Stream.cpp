// Support_Stream: the memory stream's growth, typed access and hexadecimal text form.
#include "Files/Support/Support_Stream.h"
#include "Files/Base/LoadSave.h"
#include "Platform/MemoryManager.h"

#include <cstring>

namespace {
// Sizes beyond what one memory-manager block can hold are refused as a failed growth.
constexpr int64_t kMaxBlock = 0x7FFFFFF0;

// Value of one hexadecimal digit of either case; -1 for any other character.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}
} // namespace

// A size of 0 or less leaves no block and a size of 0.
MemoryStream::MemoryStream(int size) {
    if (size > 0) {
        m_data = (uint8_t*)MM_ALLOC(size, true);
        m_size = size;
    }
}

MemoryStream::~MemoryStream() {
    FreeBlock();
    m_size = 0;
}

void MemoryStream::Delete(MemoryStream* stream) {
    delete stream;
}

// A borrowed block belongs to another stream, so only an owned one is freed; m_size is left for
// the caller to reset.
void MemoryStream::FreeBlock() {
    if (!m_borrowed) MemoryManager_Free(m_data);
    m_data = nullptr;
    m_borrowed = false;
}

// Growth at least doubles: size 10, position 8, count 5 needs 13, doubled is 20, so the block
// becomes 20 bytes.
bool MemoryStream::Reserve(int64_t count) {
    // A negative position can't be written at.
    if (m_position < 0) return false;
    if (m_size - m_position >= count) return true;
    // Unsigned comparison as the growth rule has it; both are non-negative here.
    uint64_t doubled = uint64_t(m_size) * 2, needed = uint64_t(m_position) + uint64_t(count);
    uint64_t size = doubled > needed ? doubled : needed;
    // Sizes over kMaxBlock are refused and leave the stream unchanged.
    if (size > uint64_t(kMaxBlock)) return false;
    if (m_borrowed) {
        // A view never writes into the bytes of the stream it borrows from: it takes its own copy.
        auto* own = (uint8_t*)MM_ALLOC(size, true);
        // Only the m_size borrowed bytes are copied; the source stream's block is left untouched.
        if (m_size > 0) std::memcpy(own, m_data, size_t(m_size));
        m_data = own;
        m_borrowed = false;
    } else {
        m_data = (uint8_t*)MM_REALLOC(m_data, size);
    }
    m_size = int64_t(size);
    return true;
}

int MemoryStream::ReadBytes(void* destination, int length) {
    // Nothing is read for a missing destination, a non-positive length or a position outside 0 ..
    // size-1.
    if (!destination || length <= 0 || m_position < 0 || m_position >= m_size) return 0;
    int64_t n = m_size - m_position;
    if (n > length) n = length;
    std::memcpy(destination, m_data + m_position, size_t(n));
    m_position += n;
    return int(n);
}

// The position is not bounded here: reads at a negative or past-the-end position give nothing, and
// a write past the end grows the block to position plus length.
int MemoryStream::Seek(int offset, int whence) {
    switch (whence) {
    case 0: m_position = offset; break;
    case 1: m_position += offset; break;
    case 2: m_position = m_size + offset; break;
    default: break;
    }
    return int(m_position);
}

int MemoryStream::WriteBytes(const void* source, int length) {
    if (!source || length <= 0) return 0;
    if (!Reserve(length)) return 0;
    std::memmove(m_data + m_position, source, size_t(length));
    m_position += length;
    return length;
}

int32_t MemoryStream::ReadInt32() {
    int32_t v = 0;
    ReadScalar(&v, 4);
    return v;
}

double MemoryStream::ReadReal() {
    double v = 0;
    ReadScalar(&v, 8);
    return v;
}

// On failure the position stays and the caller's zero-initialised value is returned, so short data
// reads as 0.
bool MemoryStream::ReadScalar(void* out, int64_t n) {
    if (m_position < 0 || m_size - m_position < n) return false;
    std::memcpy(out, m_data + m_position, size_t(n));
    m_position += n;
    return true;
}

int MemoryStream::ReadString(char** out) {
    *out = nullptr;
    // Fewer than 4 bytes left: *out stays null and the position is kept.
    if (m_position < 0 || m_size - m_position < 4) return 0;
    uint32_t n;
    std::memcpy(&n, m_data + m_position, 4);
    m_position += 4;
    // An empty string still consumes its 4-byte length.
    if (n == 0) return 0;
    // The block holds what is really there, not what the length claims.
    int64_t left = m_size - m_position;
    // A length of 100 with 30 bytes left gives a 31-byte block, 30 bytes copied, and a terminator
    // from the zero-filled allocation.
    int64_t take = int64_t(n) < left ? int64_t(n) : left;
    auto* text = (char*)MM_ALLOC(take + 1, true);
    int copied = ReadBytes(text, int(take));
    *out = text;
    return copied;
}

void MemoryStream::WriteInt32(int32_t value) {
    WriteBytes(&value, 4);
}

void MemoryStream::WriteReal(double value) {
    WriteBytes(&value, 8);
}

void MemoryStream::WriteString(const char* text) {
    uint32_t n = text ? uint32_t(std::strlen(text)) : 0;
    WriteBytes(&n, 4);
    if (n) WriteBytes(text, int(n));
}

int MemoryStream::ToHex(char** out) const {
    *out = nullptr;
    // Bytes 0x0A 0xFF with position 2 give "0AFF" and 4; the position is capped at the size.
    int64_t n = m_position < m_size ? m_position : m_size;
    if (n <= 0) return 0;
    static const char digits[] = "0123456789ABCDEF";
    // One extra byte for the terminator.
    auto* text = (char*)MM_ALLOC(2 * n + 1, false);
    for (int64_t i = 0; i < n; ++i) {
        text[2 * i] = digits[m_data[i] >> 4];
        text[2 * i + 1] = digits[m_data[i] & 15];
    }
    text[2 * n] = 0;
    *out = text;
    return int(2 * n);
}

void MemoryStream::FromHex(const char* text) {
    if (!text || !*text) return;
    size_t n = std::strlen(text);
    // Only pairs of two digits count; the pairs that do are read in order (a pair with a
    // non-digit in it still takes its place, giving the value of its digits read as 0).
    int64_t pairs = 0;
    // For "0AxZ1F" the pairs 0A and 1F count, so pairs is 2 and the bytes become 0x0A and 0x00
    // (from xZ); a trailing odd character is never counted.
    for (size_t j = 0; j + 1 < n; j += 2)
        if (HexDigit(text[j]) >= 0 && HexDigit(text[j + 1]) >= 0) ++pairs;
    // The old content is dropped even when no pair counts.
    FreeBlock();
    m_size = 0;
    m_position = 0;
    if (pairs == 0) return;
    m_data = (uint8_t*)MM_ALLOC(pairs, true);
    m_size = pairs;
    for (int64_t k = 0; k < pairs; ++k) {
        int hi = HexDigit(text[2 * k]), lo = HexDigit(text[2 * k + 1]);
        m_data[k] = uint8_t(((hi < 0 ? 0 : hi) << 4) | (lo < 0 ? 0 : lo));
    }
}

int MemoryStream::CopyFrom(MemoryStream* source, int64_t length, bool borrow) {
    // A null source or a copy from itself does nothing.
    if (!source || source == this) return 0;
    if (length == 0) {
        // Length 0 takes all of source whatever its position, and leaves the source's position at
        // its size.
        source->m_position = 0;
        int64_t n = source->m_size;
        int written = n > 0 ? WriteBytes(source->m_data, int(n)) : 0;
        source->m_position = source->m_size;
        return written;
    }
    if (length < 0 || source->m_position < 0) return 0;
    int64_t left = source->m_size - source->m_position;
    if (left < 0) left = 0;
    if (borrow) {
        // A view never reaches past its source's bytes.
        if (length > left) length = left;
        // This stream's own block is released first; the view's position sits at its end, so a
        // later write makes Reserve take a private copy.
        FreeBlock();
        m_borrowed = true;
        // A source without data gives a view with a null block.
        m_data = source->m_data ? source->m_data + source->m_position : nullptr;
        m_size = length;
        m_position = length;
        source->m_position += length;
        return int(length);
    }
    // Source size 10 at position 7 with length 5: 3 bytes are appended and the source's position
    // becomes 10.
    if (length > left) length = left;
    int written = length > 0 ? WriteBytes(source->m_data + source->m_position, int(length)) : 0;
    source->m_position += length;
    return written;
}

void MemoryStream::Scramble(int seed, int start, int length) {
    // A negative start counts from 0; end is clamped to the size, and an empty range does nothing.
    if (start < 0) start = 0;
    int64_t end = length <= 0 ? m_size : int64_t(start) + length;
    if (end > m_size) end = m_size;
    if (start >= end) return;
    // A seeded permutation of the 256 byte values, taken two at a time as swapped pairs: the
    // substitution undoes itself.
    uint8_t order[256], table[256];
    for (int i = 0; i < 256; ++i) order[i] = uint8_t(i);
    uint32_t state = uint32_t(seed) * 2654435761u + 0x9E3779B9u;
    // The seeded state drives a shuffle of order from the last place down, so the same seed always
    // gives the same permutation.
    for (int i = 255; i > 0; --i) {
        state = state * 1664525u + 1013904223u;
        int j = int((state >> 8) % uint32_t(i + 1));
        uint8_t t = order[i];
        order[i] = order[j];
        order[j] = t;
    }
    // Pairing order[0] with order[1], order[2] with order[3] and so on makes 128 swaps, so each
    // value maps to its partner and back.
    for (int i = 0; i < 256; i += 2) {
        table[order[i]] = order[i + 1];
        table[order[i + 1]] = order[i];
    }
    for (int64_t i = start; i < end; ++i) m_data[i] = table[m_data[i]];
}

bool MemoryStream::LoadFile(const char* name, int skip) {
    // The old content is dropped even when the load fails.
    FreeBlock();
    m_size = 0;
    int32_t length = 0;
    // The save area's copy is tried before the bundled file.
    uint8_t* bytes = LoadSave_ReadSaveFile(name, &length);
    if (!bytes) bytes = LoadSave_ReadBundleFile(name, &length);
    if (!bytes) return false;
    // Skip is clamped to 0 .. length: length 10 with skip 4 moves bytes 4..9 to the front and
    // gives size 6, in the same block.
    int64_t from = skip < 0 ? 0 : skip > length ? length : skip;
    m_size = length - from;
    if (from > 0) std::memmove(bytes, bytes + from, size_t(m_size));
    m_data = bytes;
    return true;
}
