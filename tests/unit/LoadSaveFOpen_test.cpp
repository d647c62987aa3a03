// MemFile: a whole file in memory read as a stream, with the byte-order mark skipped in text
// mode and positions that may leave the data without reading outside it.
#include "File_Test.h"
#include "Files/Base/LoadSaveFOpen.h"
#include "Files/Support/Support_Stream.h"

#include <gtest/gtest.h>

#include <string>

namespace {
using MemFiles = FileFoldersT<::testing::Test>;

TEST_F(MemFiles, TheMarkIsSkippedOnlyInTextModeAndOnlyWhole) {
    // The mark file holds the three-byte mark before 'A'; the short file holds only its first two
    // bytes.
    Put(save / "mark.txt", "\xEF\xBB\xBF" "A");
    Put(program / "short.txt", "\xEF\xBB");
    MemFile* t = MemFile_Open((save / "mark.txt").c_str(), "rt");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(MemFile_GetChar(t), 'A');
    MemFile_Close(t);
    MemFile* b = MemFile_Open((save / "mark.txt").c_str(), "rb");
    // Binary mode keeps the mark and returns its first byte as an unsigned value.
    EXPECT_EQ(MemFile_GetChar(b), 0xEF);
    MemFile_Close(b);
    MemFile* s = MemFile_Open((program / "short.txt").c_str(), "rt");
    ASSERT_NE(s, nullptr);
    // Two bytes are not the whole mark, so text mode skips nothing.
    EXPECT_EQ(MemFile_Tell(s), 0);
    MemFile_Close(s);
    EXPECT_EQ(MemFile_Open((save / "none.txt").c_str(), "rt"), nullptr);
}

TEST(MemFile, SeeksReadsAndPositionsOutsideTheData) {
    MemFile* f = MemFile_FromBytes("0123456789", 10);
    // Origin 2 counts from the end; 0 reports a successful seek.
    EXPECT_EQ(MemFile_Seek(f, 0, 2), 0);
    EXPECT_EQ(MemFile_Tell(f), 10);
    EXPECT_TRUE(MemFile_Eof(f));
    MemFile_Seek(f, 6, 0);
    char buffer[16] = {};
    // Read stops at the end of the data, giving 4 of the 10 items asked for; the zeroed buffer
    // ends the string.
    EXPECT_EQ(MemFile_Read(buffer, 1, 10, f), 4u);
    EXPECT_STREQ(buffer, "6789");
    EXPECT_EQ(MemFile_Read(buffer, 1, 10, f), 0u);
    // A read past the end gives 255 and still moves the position, to 11.
    EXPECT_EQ(MemFile_GetChar(f), 255);
    EXPECT_EQ(MemFile_Tell(f), 11);
    MemFile_Seek(f, -20, 1); // before the data: nothing is read from there
    // Position -9 lies before the data, so nothing is read there, and Eof stays false.
    EXPECT_EQ(MemFile_GetChar(f), 255);
    EXPECT_EQ(MemFile_Read(buffer, 1, 4, f), 0u);
    EXPECT_FALSE(MemFile_Eof(f));
    MemFile_Seek(f, 9, 0);
    EXPECT_FALSE(MemFile_Eoln(f));
    MemFile_Close(f);
}

TEST(MemFile, ReadRealSkipsWhiteSpaceAndTakesTheLongestNumber) {
    MemFile* f = MemFile_FromBytes("  12.5x", 7);
    double v;
    // The 4 counts the characters of "12.5" only; the two leading spaces are skipped but not
    // counted, and reading stops before 'x'.
    EXPECT_EQ(MemFile_ReadReal(f, &v), 4);
    EXPECT_EQ(v, 12.5);
    EXPECT_EQ(MemFile_GetChar(f), 'x');
    MemFile_Close(f);
    f = MemFile_FromBytes("abc", 3);
    // With no number, v becomes 0 and the position does not move.
    EXPECT_EQ(MemFile_ReadReal(f, &v), 0);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(MemFile_GetChar(f), 'a');
    MemFile_Close(f);
    f = MemFile_FromBytes("-1e3\r\n", 6);
    MemFile_ReadReal(f, &v);
    EXPECT_EQ(v, -1000);
    // After "-1e3" the position sits on the CR LF, which counts as a line end.
    EXPECT_TRUE(MemFile_Eoln(f));
    MemFile_Close(f);
}

TEST_F(MemFiles, AMemoryStreamLoadsAFileAfterItsSkippedBytes) {
    Put(program / "sound.wav", "RIFFdata");
    MemoryStream s;
    s.SetPosition(2);
    EXPECT_TRUE(s.LoadFile("sound.wav", 4));
    EXPECT_EQ(std::string((char*)s.GetData(), size_t(s.GetSize())), "data");
    // The 4 skipped bytes leave "data" loaded, and the position set beforehand survives the load.
    EXPECT_EQ(s.GetPosition(), 2);
    // Skipping past the end still succeeds, with an empty stream.
    EXPECT_TRUE(s.LoadFile("sound.wav", 100));
    EXPECT_EQ(s.GetSize(), 0);
    EXPECT_FALSE(s.LoadFile("missing.wav", 0));
    EXPECT_EQ(s.GetSize(), 0);
    EXPECT_EQ(s.GetData(), nullptr);
}
} // namespace
