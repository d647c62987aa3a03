// Byte buffers: alignment, growing, wrapping, the fixed end, seeks, resizes, the copy and
// fill rules, base64, digests of wrapping ranges, files, and the id table.
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Args.h"
#include "Linux/DrellwickM.h"
#include "Platform/MemoryManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {
// Wraps a number in a ScriptValue through Code_SetReal, so writes and fills can take plain
// doubles.
ScriptValue Real(double x) {
    ScriptValue v{};
    Code_SetReal(&v, x);
    return v;
}

// Frees the held value through Code_FreeValue when it leaves scope, so values that reads,
// Base64Encode or the digests fill in are handed back.
struct Owned {
    ScriptValue v{};
    ~Owned() { Code_FreeValue(&v); }
};

// Hands back the buffer's status: 0 on success, otherwise a code such as BUFFER_NO_ROOM or
// BUFFER_UNSUPPORTED.
int32_t Write(IBuffer& b, int32_t type, double x) {
    ScriptValue v = Real(x);
    return b.Write(type, &v);
}

// The read's status is dropped and only the real field is returned; the failed reads in these
// tests show -3 there.
double Read(IBuffer& b, int32_t type) {
    Owned o;
    b.Read(type, &o.v);
    return o.v.real;
}

// A requested alignment rounds up to a power of two (3→4, 100→128, 300→512), while 512 and above
// fall back to 1; the data pointer must meet the resulting alignment.
TEST(IBuffer, AlignmentRule) {
    const std::pair<int32_t, int32_t> cases[] = {{1, 1}, {3, 4}, {100, 128}, {300, 512}, {511, 512}, {512, 1}, {1024, 1}};
    for (auto [requested, alignment] : cases) {
        Buffer_Standard b(8, BUFFER_FIXED, requested);
        EXPECT_EQ(b.alignment, alignment) << requested;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b.data) % uintptr_t(alignment), 0u) << requested;
    }
}

// The fourth one-byte write reaches the end of a 4-byte buffer and doubles it to 8 at once.
TEST(IBuffer, GrowingBuffersDoubleAsTheyFill) {
    Buffer_Standard bytes(4, BUFFER_GROW, 1);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Write(bytes, BUFFER_U8, i), 0);
    EXPECT_EQ(bytes.size, 8); // the fourth byte filled it: doubled at once
    Buffer_Standard word(4, BUFFER_GROW, 1);
    EXPECT_EQ(Write(word, BUFFER_U32, 7), 0);
    EXPECT_EQ(word.size, 4); // a longer value ending at the end waits for the next write
    EXPECT_EQ(Write(word, BUFFER_U8, 1), 0);
    EXPECT_EQ(word.size, 8);

    // With alignment 4, a U16 written from position 7 moves to 8. It needs bytes 8 and 9, past
    // size 8, so the size doubles to 16. The low byte lands first and the position ends at 10.
    Buffer_Standard aligned(8, BUFFER_GROW, 4);
    aligned.position = 7;
    EXPECT_EQ(Write(aligned, BUFFER_U16, 0x1234), 0);
    EXPECT_EQ(aligned.size, 16);
    EXPECT_EQ(aligned.data[8], 0x34);
    EXPECT_EQ(aligned.data[9], 0x12);
    EXPECT_EQ(aligned.position, 10);

    IBuffer empty; // the loaders' buffer: a first write gives it room
    EXPECT_EQ(Write(empty, BUFFER_F64, 2.5), 0);
    EXPECT_GE(empty.size, 8);
}

// In a fixed buffer a write that does not fit is refused and leaves the position where it was. A
// U16 read at 9 of 10 fails the same way.
TEST(IBuffer, FixedEndsAndTypedValues) {
    Buffer_Standard b(10, BUFFER_FIXED, 1);
    b.position = 8;
    EXPECT_EQ(Write(b, BUFFER_U32, 1), BUFFER_NO_ROOM);
    EXPECT_EQ(b.position, 8);
    b.position = 9;
    EXPECT_EQ(Read(b, BUFFER_U16), -3);
    EXPECT_EQ(b.position, 9);
    EXPECT_EQ(Write(b, BUFFER_F16, 1), BUFFER_UNSUPPORTED);
    EXPECT_EQ(Write(b, 12, 1), BUFFER_UNSUPPORTED);

    // Out-of-range values are truncated and wrap to the type's width, e.g. 257.9 → 257 → 257 mod
    // 256 = 1, and 40000 as S16 is 40000 − 65536 = −25536. BOOL gives 1 only above 0.5.
    struct Case {
        int32_t type;
        double in, out;
    } const cases[] = {
        {BUFFER_U8, 257.9, 1},        {BUFFER_S8, 255, -1},         {BUFFER_U16, -1, 65535},
        {BUFFER_S16, 40000, -25536},  {BUFFER_U32, -1, 4294967295.0}, {BUFFER_S32, 1e12, -2147483648.0},
        {BUFFER_F32, 0.1, double(0.1f)}, {BUFFER_F64, 0.1, 0.1},    {BUFFER_BOOL, 0.6, 1},
        {BUFFER_BOOL, 0.5, 0},
    };
    for (const Case& c : cases) {
        Buffer_Standard t(16, BUFFER_FIXED, 1);
        ASSERT_EQ(Write(t, c.type, c.in), 0) << c.type;
        t.Seek(0, 0);
        EXPECT_EQ(Read(t, c.type), c.out) << c.type << " " << c.in;
    }
}

// Alignment counts from the start of the first lap: offsets 0, 4, 8, 12 map to 0, 4, 2, 0 modulo
// 6, so the fourth byte overwrites the first.
TEST(IBuffer, WrappingCountsAlignmentAcrossLaps) {
    Buffer_Standard b(6, BUFFER_WRAP, 4);
    for (int i = 0; i < 4; ++i) Write(b, BUFFER_U8, 10 + i); // at 0, 4, 2 (offset 2), 0 (offset 0)
    EXPECT_EQ(b.data[0], 13);
    EXPECT_EQ(b.data[4], 11);
    EXPECT_EQ(b.data[2], 12);
    EXPECT_EQ(b.wrapOffset, 0);
}

// Seeks clamp into the buffer: from the start 100 gives 9, and relative −100 from 5 gives 0.
TEST(IBuffer, SeeksAndResizes) {
    Buffer_Standard b(10, BUFFER_FIXED, 1);
    EXPECT_EQ(b.Seek(2, 0), 9);
    EXPECT_EQ(b.Seek(2, 100), 1);
    EXPECT_EQ(b.Seek(0, 100), 9);
    b.Seek(0, 5);
    EXPECT_EQ(b.Seek(1, -100), 0);
    EXPECT_EQ(b.Seek(7, 3), 0); // unknown base: where it was

    for (int i = 0; i < 10; ++i) b.data[i] = uint8_t(i);
    // Shrinking below the position resets the position to 0 and keeps the leading bytes; a
    // negative size becomes 0.
    b.position = 8;
    b.Resize(4);
    EXPECT_EQ(b.size, 4);
    EXPECT_EQ(b.position, 0);
    EXPECT_EQ(b.data[3], 3);
    b.Resize(-5);
    EXPECT_EQ(b.size, 0);
    Buffer_Standard wrap(6, BUFFER_WRAP, 1);
    wrap.Resize(0); // an empty wrapping buffer must not loop
    EXPECT_EQ(Write(wrap, BUFFER_U16, 1), BUFFER_NO_ROOM);
    EXPECT_EQ(Read(wrap, BUFFER_U16), -3);
    EXPECT_EQ(wrap.Seek(1, -7), 0);
}

// Copying ten bytes to offset 2 of a fixed 4-byte buffer writes only the two that fit. A growing
// target is sized to exactly 3 + 10 = 13.
TEST(IBuffer, CopyFillAndBase64) {
    Buffer_Standard source(10, BUFFER_FIXED, 1);
    for (int i = 0; i < 10; ++i) source.data[i] = uint8_t(i + 1);
    Buffer_Standard fixed(4, BUFFER_FIXED, 1);
    source.Copy(0, 10, &fixed, 2);
    EXPECT_EQ(fixed.data[2], 1);
    EXPECT_EQ(fixed.data[3], 2);
    EXPECT_EQ(fixed.data[0], 0);
    Buffer_Standard grow(4, BUFFER_GROW, 1);
    source.Copy(0, 10, &grow, 3);
    EXPECT_EQ(grow.size, 13);
    EXPECT_EQ(grow.data[12], 10);

    // A U32 fill of ten bytes stores two whole words, little-endian, and zeroes the two bytes left
    // over. With alignment 4, each U8 sits at 0, 4 and 8 and the gaps are zeroed.
    Buffer_Standard f(10, BUFFER_FIXED, 1);
    for (int i = 0; i < 10; ++i) f.data[i] = 0xEE;
    ScriptValue word = Real(0x01020304);
    f.Fill(0, -1, BUFFER_U32, &word, -1, true);
    EXPECT_EQ(f.data[4], 0x04);
    EXPECT_EQ(f.data[8], 0);
    EXPECT_EQ(f.data[9], 0);
    Buffer_Standard g(10, BUFFER_FIXED, 4);
    for (int i = 0; i < 10; ++i) g.data[i] = 0xEE;
    ScriptValue one = Real(7);
    g.Fill(0, -1, BUFFER_U8, &one, -1, true);
    const uint8_t expected[10] = {7, 0, 0, 0, 7, 0, 0, 0, 7, 0};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(g.data[i], expected[i]) << i;

    // Decoding into an empty buffer gives it room: here 7 bytes, with those past the decoded three
    // set to zero. A null string returns false.
    IBuffer decoded;
    ASSERT_TRUE(decoded.Base64Decode("YWJj", 0, -1)); // "abc"
    EXPECT_EQ(decoded.size, 7);
    EXPECT_EQ(decoded.data[2], 'c');
    EXPECT_EQ(decoded.data[6], 0);
    EXPECT_FALSE(decoded.Base64Decode(nullptr, 0, -1));
    Owned text;
    decoded.Base64Encode(&text.v, 0, 3);
    EXPECT_STREQ(text.v.str, "YWJj");
}

// A range of 3 from offset 5 in a wrapping buffer hashes data[5], then data[0] and data[1].
TEST(IBuffer, DigestsOfRangesAndEmptyBuffers) {
    Buffer_Standard wrap(6, BUFFER_WRAP, 1);
    std::memcpy(wrap.data, "bcxxxa", 6);
    Owned md5, sha1;
    wrap.MD5(&md5.v, 5, 3); // "a" then "bc" around the end
    wrap.SHA1(&sha1.v, 5, 3);
    EXPECT_STREQ(md5.v.str, "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_STREQ(sha1.v.str, "a9993e364706816aba3e25717850c26c9cd0d89d");

    // On an empty buffer MD5 leaves the target value as it was, while SHA1 still writes a digest
    // string.
    IBuffer empty;
    Owned keep, digest;
    Code_SetReal(&keep.v, 42);
    empty.MD5(&keep.v, 0, -1);
    EXPECT_EQ(keep.v.real, 42); // MD5 of nothing leaves the value
    empty.SHA1(&digest.v, 0, -1);
    EXPECT_STREQ(digest.v.str, "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}

// A fast buffer takes only U8 and stores 300 as 300 mod 256 = 44. A third byte in its two is
// refused.
TEST(IBuffer, FastBuffersTakeBytesOnly) {
    Buffer_Fast b(2, 1);
    EXPECT_EQ(Write(b, BUFFER_U16, 1), BUFFER_FAST_TYPE);
    EXPECT_EQ(Write(b, BUFFER_U8, 300), 0);
    EXPECT_EQ(Write(b, BUFFER_U8, 2), 0);
    EXPECT_EQ(Write(b, BUFFER_U8, 3), BUFFER_NO_ROOM);
    b.Seek(0, 0);
    EXPECT_EQ(Read(b, BUFFER_U8), 44);
    Owned peeked;
    b.Peek(1, BUFFER_U8, &peeked.v);
    EXPECT_EQ(peeked.v.real, 2);
}

// XDG_DATA_HOME is pointed at a per-process temporary folder and the folder cache is reset, so
// saves and loads resolve there; both are restored at the end.
TEST(IBuffer, FilesThroughTheSaveArea) {
    const char* home = getenv("XDG_DATA_HOME");
    std::string old = home ? home : "";
    auto dir = std::filesystem::temp_directory_path() / ("warpline-buffer-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    setenv("XDG_DATA_HOME", dir.c_str(), 1);
    Runner_ResetFolderCache();
    Buffer_Standard b(10, BUFFER_FIXED, 1);
    for (int i = 0; i < 10; ++i) b.data[i] = uint8_t('a' + i);
    EXPECT_TRUE(b.Save("ten.bin", 0, -1));
    EXPECT_FALSE(b.Save("../escape.bin", 0, -1));
    EXPECT_FALSE(b.Save("/tmp/escape.bin", 0, -1));
    // Loading makes an empty buffer a growing one of the file's size. A failed load leaves the
    // earlier contents.
    IBuffer loaded;
    EXPECT_TRUE(loaded.Load("ten.bin", 0, -1, 0));
    EXPECT_EQ(loaded.size, 10);
    EXPECT_EQ(loaded.kind, BUFFER_GROW);
    EXPECT_EQ(loaded.data[9], 'j');
    EXPECT_FALSE(loaded.Load("https://example.invalid/x", 0, -1, 0));
    EXPECT_FALSE(loaded.Load("missing.bin", 0, -1, 0));
    EXPECT_EQ(loaded.size, 10);
    if (home) setenv("XDG_DATA_HOME", old.c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
    Runner_ResetFolderCache();
    std::filesystem::remove_all(dir);
}

// Ids start at 0 and a deleted id is reused first. After ids 0 and 1 plus 40 more creates, the
// highest id is 41.
TEST(IBuffer, TheTableReusesTheLowestId) {
    int32_t a = Buffer_Create(4, BUFFER_GROW, 1), b = Buffer_Create(4, BUFFER_FAST, 1);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_NE(dynamic_cast<Buffer_Fast*>(Buffer_Get(b)), nullptr);
    Buffer_Delete(a);
    EXPECT_EQ(Buffer_Get(a), nullptr);
    EXPECT_EQ(Buffer_Get(-1), nullptr);
    EXPECT_EQ(Buffer_Get(1000), nullptr);
    EXPECT_EQ(Buffer_Create(4, BUFFER_WRAP, 1), 0);
    for (int i = 0; i < 40; ++i) Buffer_Create(1, BUFFER_GROW, 1); // grows past 32 ids
    EXPECT_NE(Buffer_Get(41), nullptr);
    Buffer_FreeAll();
    EXPECT_EQ(Buffer_Get(0), nullptr);
}
} // namespace
