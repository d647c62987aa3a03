// IniFile: the reader's blank, comment, quote and same-line rules, the order and form of what
// is written, and documents read from and written into the save area.
#include "Files/Base/IniFile.h"
#include "Files/Code/Code_Console.h"
#include "File_Test.h"
#include "Platform/MemoryManager.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

namespace {
std::string FlushText(IniFile& ini) {
    char* text = ini.Flush();
    std::string s = text;
    MemoryManager_Free(text);
    return s;
}

TEST(IniParse, ValuesAsTheReaderSeesThem) {
    struct Case {
        const char* text;
        const char* section;
        const char* key;
        const char* value; // null: no such key
    } cases[] = {
        {"[a]\r\nk = v \r\n", "a", "k", "v"},
        {"[a]\r\nk=\r\nj=1", "a", "k", nullptr}, // the skip after '=' passed an LF: dropped
        {"[a]\r\nk=\r\nj=1", "a", "j", "1"},
        {"[a]\r\nk=  ", "a", "k", ""},           // at the very end the key stays
        {"[a]\r\nk=\"\"\r\n", "a", "k", ""},
        {"[a]\nk=a#b", "a", "k", "a"},
        {"[a]\nk=\"a;#b\" more\nz=1", "a", "k", "a;#b"},
        {"[a]\nk=\"a;#b\" more\nz=1", "a", "z", "1"},
        {"[a]\nk='x' # c", "a", "k", "x"},
        {"[a]\nk=\"a  \"", "a", "k", "a"},
        {"[a]\nk=\"abc\nz=1", "a", "k", "abc"},  // an open quote ends with its line
        {"[a]\nk=\"abc\nz=1", "a", "z", "1"},
        {"[a]\nkey;=v", "a", "key", "v"},
        {"[a]\r\nabc\r\ndef=1", "a", "abc\r\ndef", "1"},
        {"[a]\r\n#c1\r\nk=1\n;c2\nj=2\r;c3\rm=3", "a", "k", "1"},
        {"[a]\r\n#c1\r\nk=1\n;c2\nj=2\r;c3\rm=3", "a", "j", "2"},
        {"[a]\r\n#c1\r\nk=1\n;c2\nj=2\r;c3\rm=3", "a", "m", "3"},
        {"[a]\rk=\rn=1", "a", "k", "n=1"},         // CR alone is no line break for the drop
        {"\xEF\xBB\xBF[a]\nk=1", "a", "k", "1"},
        {"[a]\nk=1\n[a]\nk=2", "a", "k", "2"},     // the later section wins
        {"[a]\nk=1\nk=2", "a", "k", "2"},          // the later key wins
        {"[ s ]\nk=1", " s ", "k", "1"},
        {"[a]\nk=1\n[b\nj=2", "a", "k", "1"},      // a header without ']' ends the parse
        {"[a]\nk=1\n[b\nj=2", "a", "j", nullptr},
        {"junk before\n[a]\nk=1", "a", "k", "1"},
        {"k=1", "a", "k", nullptr},
        {"", "a", "k", nullptr},
        // Names and values are ended where they lie in the text: what ends one still ends it.
        {"[a]k=1", "a", "k", "1"},
        {"[a]\nk=v#c\nj=2", "a", "j", "2"},
        {"[a]\nk=v;c\rj=2", "a", "k", "v"},
        {"[a]\nk='x\nj=1", "a", "j", "1"},
        {"[a]\nk=\"y\" z;c\r\nj=1", "a", "k", "y"},
        {"[a]\nk=\"y\" z;c\r\nj=1", "a", "j", "1"},
        {"[a]\nlast=", "a", "last", ""},
    };
    for (const Case& c : cases) {
        IniFile ini;
        ini.OpenFromString(c.text);
        IniFile::Key* k = ini.FindKey(c.section, c.key);
        if (!c.value) {
            EXPECT_EQ(k, nullptr) << c.text;
            continue;
        }
        ASSERT_NE(k, nullptr) << c.text;
        EXPECT_STREQ(k->value, c.value) << c.text;
    }
    IniFile broken;
    broken.OpenFromString("[a]\nk=1\n[b\nj=2");
    EXPECT_EQ(broken.FindSection("b"), nullptr);
    EXPECT_FALSE(broken.Dirty());
}

TEST(IniParse, ReadIntTakesLeadingDigitsAndSaturates) {
    IniFile ini;
    ini.OpenFromString("[N]\na=42\nb=-17px\nc=abc\nd=99999999999\ne=-99999999999\nf=+5\n");
    struct Case {
        const char* key;
        int32_t expected;
    } cases[] = {{"a", 42}, {"b", -17}, {"c", 0}, {"d", INT32_MAX}, {"e", INT32_MIN}, {"f", 5}, {"none", -3}};
    for (const Case& c : cases)
        EXPECT_EQ(ini.ReadInt("N", c.key, -3), c.expected) << c.key;
}

// What is written keeps the order of the text read, sections and keys, flush after flush; what
// a change adds comes after it, a key at the end of the last section of its name.
TEST(IniWrite, WritingKeepsTheOrderReadAndAddsAfterIt) {
    IniFile read;
    read.OpenFromString("[a]\nk=1\nj=2\n[b]\nm=3\n[a]\nk=4\n");
    const std::string text = "[a]\r\nk=1\r\nj=2\r\n[b]\r\nm=3\r\n[a]\r\nk=4\r\n";
    EXPECT_EQ(FlushText(read), text);
    IniFile again;
    again.OpenFromString(text.c_str());
    EXPECT_EQ(FlushText(again), text);
    EXPECT_TRUE(again.WriteString("a", "n", "5"));
    EXPECT_TRUE(again.WriteString("c", "o", "6"));
    EXPECT_EQ(FlushText(again), text + "n=5\r\n[c]\r\no=6\r\n");

    IniFile made;
    EXPECT_TRUE(made.WriteString("x", "k1", "one"));
    EXPECT_TRUE(made.WriteString("x", "k2", "two"));
    EXPECT_TRUE(made.WriteString("x", "k1", "uno")); // replaced in place
    EXPECT_TRUE(made.WriteString("y", "k", nullptr));
    EXPECT_FALSE(made.WriteString("x", nullptr, "v"));
    EXPECT_EQ(FlushText(made), "[x]\r\nk1=uno\r\nk2=two\r\n[y]\r\nk=\"\"\r\n");
    EXPECT_TRUE(made.DeleteKey("x", "k2"));
    EXPECT_FALSE(made.DeleteKey("x", "k2"));
    EXPECT_TRUE(made.DeleteSection("y"));
    EXPECT_FALSE(made.DeleteSection("y"));
    EXPECT_EQ(FlushText(made), "[x]\r\nk1=uno\r\n");
}

TEST(IniWrite, ValuesThatWouldReadBackDifferentlyAreQuoted) {
    struct Case {
        const char* value;
        const char* written;
        bool readsBack;
    } cases[] = {
        {"plain text", "plain text", true},
        {"0.800000", "0.800000", true},
        {"a#b", "\"a#b\"", true},
        {"a;b", "\"a;b\"", true},
        {"", "\"\"", true},
        {"  lead", "\"  lead\"", true},
        {"'x'", "\"'x'\"", true},
        {"say \"hi\"", "say \"hi\"", true},
        {"trail ", "trail ", false},
        {"two\nlines", "two\nlines", false},
    };
    for (const Case& c : cases) {
        IniFile ini;
        ini.WriteString("s", "k", c.value);
        std::string text = FlushText(ini);
        EXPECT_EQ(text, std::string("[s]\r\nk=") + c.written + "\r\n") << c.value;
        IniFile again;
        again.OpenFromString(text.c_str());
        IniFile::Key* k = again.FindKey("s", "k");
        EXPECT_EQ(k && std::string(k->value) == c.value, c.readsBack) << c.value;
    }
}

// A document of many keys costs a few blocks, not some for each key; its parsed names and
// values can be replaced and removed like those a change made, and what is written is the same.
TEST(IniParse, ManyKeysTakeAFewBlocksAndStayEditable) {
    auto text = [](int keys) {
        std::string t = "[game]\nopen=1\n[junk]\n";
        for (int i = 0; i < keys; ++i) t += "key" + std::to_string(i) + "=value number " + std::to_string(i) + "\n";
        return t + "[settings]\nmusic=0.80 ; a comment\nblood=70\n";
    };
    uint64_t blocks[2];
    const int sizes[2] = {10, 20000};
    for (int i = 0; i < 2; ++i) {
        const std::string t = text(sizes[i]);
        IniFile ini;
        const uint64_t before = MemoryManager_AllocationCount();
        ini.OpenFromString(t.c_str());
        blocks[i] = MemoryManager_AllocationCount() - before;
        EXPECT_STREQ(ini.ReadString("junk", ("key" + std::to_string(sizes[i] - 1)).c_str(), ""),
                     ("value number " + std::to_string(sizes[i] - 1)).c_str());
        EXPECT_STREQ(ini.ReadString("settings", "music", ""), "0.80");
    }
    EXPECT_LT(blocks[1], blocks[0] + 20) << "blocks for 10 keys: " << blocks[0] << ", for 20,000: " << blocks[1];

    IniFile ini;
    ini.OpenFromString(text(3).c_str());
    EXPECT_TRUE(ini.WriteString("settings", "music", "0.50")); // a parsed value replaced
    EXPECT_TRUE(ini.WriteString("settings", "music", "0.40")); // and a changed one
    EXPECT_TRUE(ini.DeleteKey("junk", "key1"));
    EXPECT_TRUE(ini.WriteString("junk", "new", "n"));
    EXPECT_TRUE(ini.DeleteSection("game"));
    EXPECT_EQ(ini.FindSection("game"), nullptr);
    EXPECT_TRUE(ini.WriteString("game", "open", "0"));
    EXPECT_EQ(FlushText(ini), "[junk]\r\nkey0=value number 0\r\nkey2=value number 2\r\nnew=n\r\n"
                              "[settings]\r\nmusic=0.40\r\nblood=70\r\n[game]\r\nopen=0\r\n");
    EXPECT_TRUE(ini.DeleteSection("junk"));
}

using IniFiles = FileFoldersT<::testing::Test>;

TEST_F(IniFiles, TheGamesOptionsAndLevelFilesRoundTripByteForByte) {
    // Written the way the game makes its options file: keys in table order, then closed.
    Ini_Open("options.ini");
    const char* keys[][3] = {{"controls", "left", "37"},  {"controls", "right", "39"}, {"controls", "jump", "32"},
                             {"game", "level", "3"},      {"settings", "music", "0.800000"},
                             {"settings", "fullscreen", "0"}};
    for (auto& k : keys) Ini_Current()->WriteString(k[0], k[1], k[2]);
    MemoryManager_Free(Ini_Close());
    const std::string first = "[controls]\r\nleft=37\r\nright=39\r\njump=32\r\n[game]\r\nlevel=3\r\n"
                              "[settings]\r\nmusic=0.800000\r\nfullscreen=0\r\n";
    EXPECT_EQ(Read(save / "options.ini"), first);

    // Opened and only read: nothing is written (the file removed meanwhile stays away).
    Ini_Open("options.ini");
    EXPECT_EQ(Ini_ReadReal("settings", "music", -1), 0.8);
    std::filesystem::remove(save / "options.ini");
    char* text = Ini_Close(); // its text in the order of the file it was read from
    EXPECT_EQ(std::string(text), first);
    MemoryManager_Free(text);
    EXPECT_FALSE(std::filesystem::exists(save / "options.ini"));

    // A level file: one long base64 value under [level], written beside working_directory's
    // levels folder, read back whole.
    std::string data(200000, 'A');
    for (size_t i = 0; i < data.size(); ++i) data[i] = "ABCxyz0189+/"[i % 12];
    data += "==";
    std::string name = std::string(GetGameDirectory()) + "levels/one.dat";
    Ini_Open(name.c_str());
    Ini_Current()->WriteString("level", "level_data", data.c_str());
    MemoryManager_Free(Ini_Close());
    EXPECT_EQ(Read(save / "levels/one.dat"), "[level]\r\nlevel_data=" + data + "\r\n");
    Ini_Open(name.c_str());
    EXPECT_EQ(std::string(Ini_Current()->ReadString("level", "level_data", "")), data);
    MemoryManager_Free(Ini_Close());
}

TEST_F(IniFiles, ReadsTheSaveAreaFirstThenTheProgramFolderAndWritesOnlyTheSaveArea) {
    Put(program / "cfg.ini", "[a]\nk=program\n");
    IniFile fromProgram("cfg.ini", false);
    EXPECT_STREQ(fromProgram.ReadString("a", "k", ""), "program");
    fromProgram.WriteString("a", "k", "changed");
    MemoryManager_Free(fromProgram.Flush());
    EXPECT_EQ(Read(program / "cfg.ini"), "[a]\nk=program\n");
    EXPECT_EQ(Read(save / "cfg.ini"), "[a]\r\nk=changed\r\n");
    IniFile fromSave("cfg.ini", false);
    EXPECT_STREQ(fromSave.ReadString("a", "k", ""), "changed");

    IniFile outside("../../outside.ini", false); // refused by the sandbox: empty, never written
    outside.WriteString("a", "k", "v");
    MemoryManager_Free(outside.Flush());
    EXPECT_FALSE(std::filesystem::exists(base / "outside.ini"));
}

TEST_F(IniFiles, AFailedWriteKeepsTheChangesForTheNextFlush) {
    std::filesystem::create_directories(save / "blocked.ini"); // a folder where the file goes
    IniFile ini("blocked.ini", false);
    ini.WriteString("a", "k", "v");
    MemoryManager_Free(ini.Flush());
    EXPECT_TRUE(ini.Dirty());
    std::filesystem::remove(save / "blocked.ini");
    MemoryManager_Free(ini.Flush());
    EXPECT_FALSE(ini.Dirty());
    EXPECT_EQ(Read(save / "blocked.ini"), "[a]\r\nk=v\r\n");
}

// Closing tells whether the document reached its file: a failed write, and only that, is false.
TEST_F(IniFiles, CloseTellsWhetherTheWriteWentThrough) {
    bool written = false;
    MemoryManager_Free(Ini_Close(&written));
    EXPECT_TRUE(written) << "no document open";
    Ini_Open("read.ini");
    MemoryManager_Free(Ini_Close(&written));
    EXPECT_TRUE(written) << "unchanged, so not written";
    Ini_Open("saved.ini");
    Ini_Current()->WriteString("a", "k", "v");
    MemoryManager_Free(Ini_Close(&written));
    EXPECT_TRUE(written);
    std::filesystem::create_directories(save / "blocked.ini");
    Ini_Open("blocked.ini");
    Ini_Current()->WriteString("a", "k", "v");
    MemoryManager_Free(Ini_Close(&written));
    EXPECT_FALSE(written);
    EXPECT_TRUE(std::filesystem::is_directory(save / "blocked.ini"));
}

TEST_F(IniFiles, SystemCommandFlushesNowAndStoresNothing) {
    Ini_Open("now.ini");
    Ini_Current()->WriteString("s", "k", "v");
    EXPECT_TRUE(Ini_Current()->WriteString("SYSTEM_COMMAND", "INI_FILE_FLUSH", "NOW"));
    EXPECT_EQ(Read(save / "now.ini"), "[s]\r\nk=v\r\n");
    EXPECT_EQ(Ini_Current()->FindSection("SYSTEM_COMMAND"), nullptr);
    MemoryManager_Free(Ini_Close());
}

// A name that would read back as another key or section is left out of what is written: a key
// cut short by a zero byte in the file ("k;" of "k;\0=2"), and names a script gives. The value
// of the key it would have read back as stays the one read, save after save.
TEST_F(IniFiles, NoNameIsWrittenSoThatItReadsBackAsAnother) {
    using namespace std::string_literals;
    struct Case {
        std::string text;       // the file as found
        const char *section, *key; // a name a script adds, or null
    } cases[] = {
        {"[s]\nk=1\nk;\0=2\n"s, nullptr, nullptr},
        {"[s]\nk=1\nk \0=2\nk#\0=3\nk\t\0=4\n"s, nullptr, nullptr},
        {"[s]\nk=1\n"s, "s", "k;"},
        {"[s]\nk=1\n"s, "s", " k"},
        {"[s]\nk=1\n"s, "s", ";k"},
        {"[s]\nk=1\n"s, "s", "k=2"},
        {"[s]\nk=1\n"s, "s", "[t]\r\nk"},
        {"[s]\nk=1\n"s, "s]\r\n[s", "k"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + (c.key ? c.key : ""));
        Put(save / "names.ini", c.text);
        for (int round = 0; round < 2; ++round) {
            Ini_Open("names.ini");
            EXPECT_STREQ(Ini_Current()->ReadString("s", "k", ""), "1");
            if (c.key) {
                EXPECT_TRUE(Ini_Current()->WriteString(c.section, c.key, "2"));
            }
            Ini_Current()->WriteString("s", "other", "o"); // a change: the file is written
            MemoryManager_Free(Ini_Close());
        }
        Ini_Open("names.ini");
        EXPECT_STREQ(Ini_Current()->ReadString("s", "k", ""), "1") << Read(save / "names.ini");
        EXPECT_STREQ(Ini_Current()->ReadString("s", "other", ""), "o");
        MemoryManager_Free(Ini_Close());
    }
    // Names that read back as themselves are written as they are.
    const char* kept[] = {"", "a b", "a;b", "a#b", "a\r\nb", "b["};
    Ini_Open("kept.ini");
    for (size_t i = 0; i < std::size(kept); ++i)
        Ini_Current()->WriteString("s[", kept[i], ("v" + std::to_string(i)).c_str());
    MemoryManager_Free(Ini_Close());
    Ini_Open("kept.ini");
    for (size_t i = 0; i < std::size(kept); ++i)
        EXPECT_EQ(Ini_Current()->ReadString("s[", kept[i], "missing"), "v" + std::to_string(i)) << kept[i];
    MemoryManager_Free(Ini_Close());
}

TEST_F(IniFiles, TheLogNamesTheFileWithItsText) {
    Console_SetLogFiles(nullptr, (base / "trace.txt").c_str());
    Put(program / "logged.ini", "[A]\nb=1\n");
    {
        IniFile missing("none.ini", true);
        EXPECT_EQ(missing.ReadInt("A", "b", 9), 9);
        IniFile logged("logged.ini", true);
        EXPECT_EQ(logged.ReadInt("A", "b", 9), 1);
    }
    Console_SetLogFiles(nullptr, nullptr);
    std::string trace = Read(base / "trace.txt");
    EXPECT_NE(trace.find("none.ini file contents: \n"), std::string::npos) << trace;
    EXPECT_NE(trace.find("logged.ini file contents: [A]\nb=1\n\n"), std::string::npos) << trace;
}
} // namespace
