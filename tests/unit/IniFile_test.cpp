// IniFile: sections and keys as the options file and the game's INI files are read.
#include "Files/Base/IniFile.h"
#include "Files/Code/Code_Console.h"
#include "Test_Helpers.h"

#include <gtest/gtest.h>

#include <string>

namespace {
struct Ini : ::testing::Test {
    TestFolder dir{"warpline-ini"};
    std::string Write(const std::string& text) {
        WriteBytes(dir / "test.ini", text);
        return (dir / "test.ini").string();
    }
};

TEST_F(Ini, SectionsKeysCommentsAndTrimming) {
    std::string path = Write("; comment\r\n"
                             "orphan=1\n"                  // before any section: skipped
                             "[Config]\r\n"
                             "  Width \t=  640 \r\n"
                             "# another comment\n"
                             "noequals\n"
                             "Empty=\n"
                             "Width=800\n"                 // the first of two keys wins
                             "[Broken\n"                   // no ']': skipped, keys stay in Config
                             "Height = 480\n"
                             "[Other] trailing\n"
                             "Title = a = b\n"
                             "[Config]\n"
                             "Late = 7");                  // no line end at the end
    IniFile ini(path.c_str(), false);
    struct Case {
        const char* section;
        const char* key;
        const char* value; // null: not found
    } cases[] = {
        {"Config", "Width", "640"}, {"Config", "Height", "480"}, {"Config", "Empty", ""},
        {"Other", "Title", "a = b"}, {"Config", "Late", "7"},    {"Config", "orphan", nullptr},
        {"Config", "noequals", nullptr}, {"config", "Width", nullptr}, // names keep their case
        {"Config", "width", nullptr}, {"Broken", "Height", nullptr},  {"Missing", "Width", nullptr},
    };
    for (const Case& c : cases) {
        IniFile::Key* k = ini.FindKey(c.section, c.key);
        if (!c.value) {
            EXPECT_EQ(k, nullptr) << c.section << "/" << c.key;
            continue;
        }
        ASSERT_NE(k, nullptr) << c.section << "/" << c.key;
        EXPECT_STREQ(k->value, c.value) << c.section << "/" << c.key;
    }
}

TEST_F(Ini, ReadIntTakesLeadingDigitsAndSaturates) {
    std::string path = Write("[N]\na=42\nb=-17px\nc=abc\nd=99999999999\ne=-99999999999\nf=+5\n");
    IniFile ini(path.c_str(), false);
    struct Case {
        const char* key;
        int32_t expected;
    } cases[] = {{"a", 42}, {"b", -17}, {"c", 0}, {"d", INT32_MAX}, {"e", INT32_MIN}, {"f", 5}, {"none", -3}};
    for (const Case& c : cases)
        EXPECT_EQ(ini.ReadInt("N", c.key, -3), c.expected) << c.key;
}

TEST_F(Ini, MissingFileIsEmptyAndTheLogNamesTheFile) {
    Console_SetLogFiles(nullptr, (dir / "trace.txt").c_str());
    {
        IniFile missing((dir / "none.ini").c_str(), true);
        EXPECT_EQ(missing.FindKey("A", "b"), nullptr);
        EXPECT_EQ(missing.ReadInt("A", "b", 9), 9);
        IniFile none(nullptr, false);
        EXPECT_EQ(none.FindKey("A", "b"), nullptr);
        std::string path = Write("[A]\nb=1\n");
        IniFile logged(path.c_str(), true);
    }
    Console_SetLogFiles(nullptr, nullptr);
    std::string trace = ReadBytes(dir / "trace.txt");
    EXPECT_NE(trace.find((dir / "none.ini").string() + " file contents: \n"), std::string::npos) << trace;
    EXPECT_NE(trace.find("test.ini file contents: [A]\nb=1\n\n"), std::string::npos) << trace;
}
} // namespace
