// MemoryStream: growth, reads past the end, the hexadecimal form, copies and the scramble.
#include "Files/Support/Support_Stream.h"
#include "Platform/MemoryManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {
// Hands the text that ToHex allocated back to MemoryManager_Free once it is copied, and reads a
// null result as an empty string.
std::string Hex(const MemoryStream& s) {
    char* text = nullptr;
    s.ToHex(&text);
    std::string out = text ? text : "";
    MemoryManager_Free(text);
    return out;
}
} // namespace

TEST(MemoryStream, IntegersGrowTheBlockAndSpellAsUpperCaseHex) {
    MemoryStream s(0);
    s.WriteInt32(301);
    EXPECT_EQ(s.GetSize(), 4);
    s.WriteInt32(0);
    EXPECT_EQ(s.GetSize(), 8);
    // 301 is 0x12D, so WriteInt32 lays it down little-endian as 2D 01 00 00, followed by the four
    // zero bytes of the second write.
    EXPECT_EQ(Hex(s), "2D01000000000000");
    s.WriteReal(100);
    EXPECT_EQ(s.GetSize(), 16);
    // WriteReal adds eight bytes, and 100.0 as a little-endian double is six zero bytes followed
    // by 59 40.
    EXPECT_EQ(Hex(s), "2D010000000000000000000000005940");
    MemoryStream empty(0);
    EXPECT_EQ(Hex(empty), "");
}

TEST(MemoryStream, FromHexKeepsWholePairsOfEitherCase) {
    MemoryStream s;
    // Lower-case digits are accepted, but ToHex spells them back in upper case.
    s.FromHex("2d01");
    ASSERT_EQ(s.GetSize(), 2);
    EXPECT_EQ(s.GetData()[0], 0x2D);
    EXPECT_EQ(s.GetData()[1], 0x01);
    EXPECT_EQ(s.GetPosition(), 0);
    // With an odd count of digits, the trailing half pair is dropped, leaving one byte.
    s.FromHex("2D0");
    EXPECT_EQ(s.GetSize(), 1);
    // A non-hex pair leaves the stream empty, and an int read from an empty stream gives 0.
    s.FromHex("zz");
    EXPECT_EQ(s.GetSize(), 0);
    EXPECT_EQ(s.ReadInt32(), 0);
}

TEST(MemoryStream, ReadsAtTheEndGiveZeroAndKeepThePosition) {
    MemoryStream s;
    s.WriteInt32(7);
    s.WriteBytes("\x01\x02", 2);
    EXPECT_EQ(s.GetSize(), 8); // grown to twice 4; the bytes added read as zero
    s.SetPosition(6);
    EXPECT_EQ(s.ReadInt32(), 0); // two bytes left: not enough
    EXPECT_EQ(s.GetPosition(), 6);
    EXPECT_EQ(s.ReadReal(), 0);
    // Origin 2 counts from the end, so an offset of -4 on eight bytes lands at 4.
    s.Seek(-4, 2);
    EXPECT_EQ(s.GetPosition(), s.GetSize() - 4);
    // An origin of 3 leaves the position where it was.
    s.Seek(0, 3);
    EXPECT_EQ(s.GetPosition(), s.GetSize() - 4);
    // A negative position reads as the end and writes nothing.
    s.SetPosition(-1);
    char b[4];
    EXPECT_EQ(s.ReadBytes(b, 4), 0);
    EXPECT_EQ(s.ReadInt32(), 0);
    EXPECT_EQ(s.WriteBytes("x", 1), 0);
}

TEST(MemoryStream, StringsAreLengthPrefixedAndBoundedByTheData) {
    MemoryStream s;
    s.WriteString("");
    s.WriteString("ab");
    // Each string is a four-byte little-endian length followed by its bytes with no terminator:
    // 00000000 for "", then 02000000 6162 for "ab".
    EXPECT_EQ(Hex(s), "00000000020000006162");
    s.SetPosition(0);
    // The pointer is set to non-null first, so the test sees a zero length overwrite it with null.
    char* text = reinterpret_cast<char*>(1);
    EXPECT_EQ(s.ReadString(&text), 0);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(s.ReadString(&text), 2);
    EXPECT_STREQ(text, "ab");
    MemoryManager_Free(text);
    // A length that claims 4 GB gets a block of what is there.
    MemoryStream hostile;
    hostile.FromHex("FFFFFFFF6162");
    EXPECT_EQ(hostile.ReadString(&text), 2);
    EXPECT_STREQ(text, "ab");
    // The block holds the two bytes that are there plus a terminator.
    EXPECT_LE(MemoryManager_GetSize(text), 3u);
    MemoryManager_Free(text);
}

TEST(MemoryStream, CopyFromBorrowsOrAppends) {
    MemoryStream source;
    for (int i = 0; i < 4; ++i) source.WriteInt32(i + 1);
    source.SetPosition(0);
    auto* view = new MemoryStream();
    // Borrowing points the view at the source's block, and both positions move past the eight
    // bytes.
    EXPECT_EQ(view->CopyFrom(&source, 8, true), 8);
    EXPECT_TRUE(view->IsBorrowed());
    EXPECT_EQ(view->GetPosition(), 8);
    EXPECT_EQ(source.GetPosition(), 8);
    EXPECT_EQ(Hex(*view), "0100000002000000");
    MemoryStream::Delete(view); // leaves the source's block alone
    EXPECT_EQ(source.ReadInt32(), 3);

    MemoryStream whole;
    // A count of 0 copies the whole source, 16 bytes, even though it sat at 12, and leaves the
    // source at its end.
    EXPECT_EQ(whole.CopyFrom(&source, 0, false), 16);
    EXPECT_EQ(source.GetPosition(), 16);
    source.SetPosition(12);
    MemoryStream part;
    EXPECT_EQ(part.CopyFrom(&source, 100, false), 4); // cut to what is left
    EXPECT_EQ(Hex(part), "04000000");
}

TEST(MemoryStream, ScrambleUndoesItselfAndChangesTheBytes) {
    MemoryStream s;
    s.WriteString("hello world");
    std::string before = Hex(s);
    // The first four bytes hold the length prefix and stay as they were.
    s.Scramble(1234, 4, 0);
    EXPECT_NE(Hex(s), before);
    EXPECT_EQ(Hex(s).substr(0, 8), before.substr(0, 8)); // bytes before start untouched
    // The same seed and range a second time restore every byte.
    s.Scramble(1234, 4, 0);
    EXPECT_EQ(Hex(s), before);
}
