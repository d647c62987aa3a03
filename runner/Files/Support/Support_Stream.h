// Support_Stream: MemoryStream, the growable byte block with a position that the data-structure
// text forms, the sound resources and the script resource read and write. Integers and reals
// are little-endian; the hexadecimal text form spells the bytes written so far.
#pragma once
#include <cstdint>

class MemoryStream {
public:
    // Owned, position 0, a zero-filled block of size bytes (none for 0 or less).
    explicit MemoryStream(int size = 0);
    ~MemoryStream();
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;
    // Null is ignored.
    static void Delete(MemoryStream* stream);

    void SetPosition(int position) { m_position = position; }
    int GetPosition() const { return int(m_position); }
    int GetSize() const { return int(m_size); }
    uint8_t* GetData() const { return m_data; }
    bool IsBorrowed() const { return m_borrowed; }

    // Copies min(length, bytes left) into destination; 0 for none or nothing left. A position
    // outside the data (negative included) reads as the end.
    int ReadBytes(void* destination, int length);
    int Read(void* destination, int length) { return ReadBytes(destination, length); }
    // whence 0: offset from the start, 1: from the position, 2: from the size; any other
    // whence leaves the position. Gives the position.
    int Seek(int offset, int whence);
    // 0 for no source or a length of 0 or less (or a negative position); else grows when
    // needed, copies at the position, advances it and gives length.
    int WriteBytes(const void* source, int length);

    // At or past the end (or with fewer bytes left than the value needs): 0, position kept.
    int32_t ReadInt32();
    double ReadReal();
    // A u32 length n, then up to n bytes into a new zero-terminated memory-manager block (*out;
    // null for n = 0 or when no length could be read). Gives the count of bytes copied. The
    // block never exceeds the bytes actually left, whatever length the data claims.
    int ReadString(char** out);

    void WriteInt32(int32_t value);
    void WriteReal(double value);
    // The u32 byte length (0 for null), then the bytes, no terminator.
    void WriteString(const char* text);

    // Bytes 0 .. position-1 as upper-case hexadecimal in a new memory-manager block (*out);
    // position 0 gives null. Gives the text's length.
    int ToHex(char** out) const;
    // Replaces the content by the bytes of the valid digit pairs of text (either case);
    // position 0. An empty or null text changes nothing.
    void FromHex(const char* text);

    // length 0: all of source appended here; length > 0 with borrow: this becomes a view of
    // length bytes of source from its position; without borrow: up to length bytes of source
    // from its position appended here. The source's position moves past what was taken.
    int CopyFrom(MemoryStream* source, int64_t length, bool borrow);
    // Replaces the content by the bytes of the file name after its first skip bytes: the
    // save area's copy, else the program folder's (through the sandbox). False, with the
    // stream empty, when neither can be read. The position is left as it was.
    bool LoadFile(const char* name, int skip);
    // The program's byte substitution for a seed over start .. start+length-1 (length 0 or
    // less: to the end). Applying it twice with the same seed gives the bytes back.
    void Scramble(int seed, int start, int length);

private:
    // Room for count more bytes at the position; false when it cannot be made.
    bool Reserve(int64_t count);
    void FreeBlock();
    // n bytes at the position into out when that many are left (position moved past them).
    bool ReadScalar(void* out, int64_t n);

    bool m_borrowed = false;
    int64_t m_size = 0;
    int64_t m_position = 0;
    uint8_t* m_data = nullptr;
};
