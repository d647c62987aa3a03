// IniScan: the keys picked out of a streamed text are those a whole document of the same text
// gives, whatever the text and wherever it is cut into pieces; the value limit; files larger
// than a block, read into a document that holds the wanted keys alone.
#include "Files/Base/IniFile.h"
#include "Files/Base/IniScan.h"
#include "File_Test.h"
#include "Platform/MemoryManager.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {
// Scans text fed in pieces of the sizes given (repeated; 0 feeds it whole).
void Scan(IniScan& scan, const std::string& text, const std::vector<size_t>& pieces) {
    size_t at = 0;
    for (size_t i = 0; at < text.size(); ++i) {
        const size_t n = pieces.empty() || pieces[i % pieces.size()] == 0 ? text.size() : pieces[i % pieces.size()];
        const size_t take = std::min(n, text.size() - at);
        scan.Feed(text.data() + at, take);
        at += take;
    }
    scan.End();
}

class IniScanFiles : public FileFoldersT<::testing::Test> {
  protected:
    // Every key the document of text holds, with names that hold none (and the names a zero
    // byte cuts short, as the document sees them), then the scan's value for each of them
    // compared with the document's, the text fed in each of the ways given.
    void ExpectSameAsDocument(const std::string& text, const std::vector<std::vector<size_t>>& feeds) {
        Put(save / "t.ini", text);
        IniFile whole("t.ini", false);
        std::set<std::pair<std::string, std::string>> names;
        for (const char* section : {"a", "b", " s ", ""}) {
            if (IniFile::Section* s = whole.FindSection(section))
                for (IniFile::Key* k = s->keys; k; k = k->next) names.insert({section, k->key});
            for (const char* key : {"k", "j", "", "kj", "z"}) names.insert({section, key});
        }
        std::vector<IniScan::Wanted> wanted;
        for (const auto& [section, key] : names) wanted.push_back({section.c_str(), key.c_str()});
        for (const auto& feed : feeds) {
            IniScan scan(wanted.data(), wanted.size(), 1 << 20);
            Scan(scan, text, feed);
            for (size_t i = 0; i < wanted.size(); ++i) {
                const char* expected = whole.ReadString(wanted[i].section, wanted[i].key, nullptr);
                const char* got = scan.Value(i);
                ASSERT_EQ(got != nullptr, expected != nullptr)
                    << "[" << wanted[i].section << "] " << wanted[i].key << " in \"" << Escaped(text) << "\"";
                if (expected) {
                    ASSERT_STREQ(got, expected) << "in \"" << Escaped(text) << "\"";
                }
            }
        }
    }
    static std::string Escaped(const std::string& text) {
        std::string out;
        for (char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            if (c == '\r') {
                out += "\\r";
            } else if (c == '\n') {
                out += "\\n";
            } else if (byte == 0 || byte >= 0x80) {
                out += "\\x" + std::to_string(byte);
            } else {
                out += c;
            }
        }
        return out;
    }
};

const std::vector<std::vector<size_t>> kFeeds = {{0}, {1}, {2}, {3, 1, 7}};

// The reader's rules, each where a piece may end inside what it reads.
TEST_F(IniScanFiles, EveryRuleGivesWhatTheDocumentGives) {
    using namespace std::string_literals;
    const std::string texts[] = {
        "[a]\r\nk = v \r\n",
        "[a]\r\nk=\r\nj=1",         // the skip after '=' passed an LF: dropped
        "[a]\r\nk=  ",              // at the very end the key stays
        "[a]\r\nk=\"\"\r\n",
        "[a]\nk=a#b",
        "[a]\nk=\"a;#b\" more\nz=1",
        "[a]\nk='x' # c",
        "[a]\nk=\"a  \"",
        "[a]\nk=\"abc\nz=1",        // an open quote ends with its line
        "[a]\nkey;=v",
        "[a]\r\nabc\r\ndef=1",
        "[a]\r\n#c1\r\nk=1\n;c2\nj=2\r;c3\rm=3",
        "[a]\rk=\rn=1",             // CR alone is no line break for the drop
        "[a]\nk=#c\nj=1",           // nor is a comment a value
        "[a]\nk=;c",
        "\xEF\xBB\xBF[a]\nk=1",
        "\xEF\xBB\xBF#[b]\nk=2\n[a]\nk=1", // after the mark, a comment before the first header
        "\xEF\xBB#[b]\nk=2\n[a]\nk=1",     // two bytes of a mark are text
        "\xEF\xBB",
        "[a]\nk=1\n[a]\nk=2",       // the later section wins
        "[a]\nk=1\n[b]\nj=3\n[a]\nj=2", // even when it lacks the key
        "[a]\nk=1\nk=2",            // the later key wins
        "[ s ]\nk=1",
        "[a]\nk=1\n[b\nj=2",        // a header without ']' ends the parse
        "junk # [b]\n[a]\nk=1",     // text before the first header, comments or not
        "# [b]\nk=2\n[a]\nk=1",
        "k=1",
        "",
        "[a]k=1",
        "[a]\n=1",                  // the empty key
        "[a]\nk=\"y\" z;c\r\nj=1",
        "[a]\nlast=",
        "[a]\n[b]\nk=1 [a]\nk=5",
        "[a]\nk\n[b]\nj=1",         // a key runs over a header to its '='
        // Zero bytes end a name or value where they stand; the reader goes on past them.
        "[a]\nk=1\0junk\nj=2"s,
        "[a]\nk\0junk=1\nj=2"s,
        "[a]\n\0\nk=1\nj=2"s,
        "[a\0junk]\nk=1"s,
        "[a]\nk='1\0'\nj=\0"s,
        "\0[a]\nk=1"s,
        "[a]\nk=\0 \nj=2"s,
        "[a]\nk= \0"s,
        "[a]\nk=1\nk;\0=2"s,      // a name cut short before its blank
        "[a]\nk=1\nk \0=2\nk#\0=3"s,
    };
    for (const std::string& text : texts) ExpectSameAsDocument(text, kFeeds);
    // Long values, each end of an unquoted one at every place in a run of eight bytes.
    for (size_t n = 0; n < 20; ++n)
        for (const char* ends : {"#c\nj=2", ";c\nj=2", "\r\nj=2", "\nj=2", " \t\nj=2", ""})
            ExpectSameAsDocument("[a]\nk=" + std::string(n, 'v') + ends, {{0}, {5}});
}

// Random texts of the pieces that mean something to the reader, fed in random pieces: the same
// seed gives the same texts on every run.
TEST_F(IniScanFiles, RandomTextsGiveWhatTheDocumentGives) {
    using namespace std::string_literals;
    const std::string kTokens[] = {"[a]", "[b]", "[", "]", "k", "j", "v", "=", "=", "#", ";", "\"", "'", "\r",
                                   "\n", "\r\n", " ", "\t", "\0"s, "\xEF\xBB\xBF", "\xEF"};
    std::mt19937 random(20261217);
    std::uniform_int_distribution<size_t> token(0, std::size(kTokens) - 1), length(0, 30), piece(1, 9);
    for (int round = 0; round < 600; ++round) {
        std::string text;
        for (size_t n = length(random); n > 0; --n) text += kTokens[token(random)];
        std::vector<size_t> pieces;
        for (int i = 0; i < 5; ++i) pieces.push_back(piece(random));
        ExpectSameAsDocument(text, {{0}, pieces});
        if (HasFatalFailure()) return;
    }
}

// A value is held up to the limit only, so a longer one is missing, though known to be there;
// blanks cut off its end and a zero byte that ends it within the limit do not count.
TEST(IniScan, AValueLongerThanTheLimitIsMissing) {
    using namespace std::string_literals;
    const struct {
        std::string text;
        const char* value; // null: missing
        bool tooLong = false;
    } cases[] = {
        {"[a]\nk=abcd", "abcd"},
        {"[a]\nk=abcde", nullptr, true},
        {"[a]\nk=abcd" + std::string(100, ' ') + "\n", "abcd"},
        {"[a]\nk=\"abcd  \t\"", "abcd"},
        {"[a]\nk=ab\0cdefgh"s, "ab"},
        {"[a]\nk=abcd\0efgh"s, "abcd"},
        {"[a]\nk=1\nk=abcdefgh", nullptr, true}, // the later key, too long, wins
        {"[a]\nk=abcdefgh\n[a]\nj=1", nullptr}, // a later section of the name is the one read
        {"[a]\nk=abcdefgh\nk=2", "2"},
        {"[a]\nk" + std::string(100, ' ') + "=1", "1"},
        {"[a]\nkk=1", nullptr},
        {"[a]\nk\0kk=1"s, "1"},
        {"[a" + std::string(100, ' ') + "]\nk=1", nullptr},
    };
    const IniScan::Wanted wanted[] = {{"a", "k"}};
    for (const auto& c : cases) {
        for (size_t piece : {size_t(0), size_t(1), size_t(3)}) {
            IniScan scan(wanted, 1, 4);
            Scan(scan, c.text, {piece});
            if (!c.value) {
                EXPECT_EQ(scan.Value(0), nullptr) << c.text;
                EXPECT_EQ(scan.TooLong(0), c.tooLong) << c.text;
            } else {
                EXPECT_STREQ(scan.Value(0), c.value) << c.text;
            }
        }
    }
}

// A file of many blocks: keys before, between and after megabytes of others, a zero byte in the
// first block, and the document the scripts get holds the wanted keys alone and writes nothing.
TEST_F(IniScanFiles, AFileOfManyBlocksGivesItsKeysWhereverTheyStand) {
    using namespace std::string_literals;
    std::string text = "[controls]\r\nup=38\0 junk\r\n[junk]\r\nnote=\0\0\r\n"s;
    for (int i = 0; i < 40000; ++i) text += "note" + std::to_string(i) + "=" + std::string(80, 'x') + "\r\n";
    text += "[settings]\r\nmusic=0.30\r\n[junk2]\r\n";
    for (int i = 0; i < 40000; ++i) text += "more" + std::to_string(i) + "=" + std::string(80, 'y') + "\r\n";
    text += "[settings]\r\nblood=70\r\nlabel=\"Arrow Up\" ; the last\r\n";
    Put(save / "big.ini", text);
    ASSERT_GT(text.size(), 4u << 20);

    const IniScan::Wanted wanted[] = {{"controls", "up"}, {"settings", "music"}, {"settings", "blood"},
                                      {"settings", "label"}, {"junk", "note39999"}, {"none", "k"}};
    Ini_OpenKeysOf("big.ini", wanted, std::size(wanted), 64 * 1024);
    IniFile* ini = Ini_Current();
    ASSERT_NE(ini, nullptr);
    EXPECT_STREQ(ini->ReadString("controls", "up", ""), "38");
    EXPECT_EQ(ini->FindKey("settings", "music"), nullptr) << "the later [settings] is the one read";
    EXPECT_STREQ(ini->ReadString("settings", "blood", ""), "70");
    EXPECT_STREQ(ini->ReadString("settings", "label", ""), "Arrow Up");
    EXPECT_STREQ(ini->ReadString("junk", "note39999", ""), std::string(80, 'x').c_str());
    EXPECT_EQ(ini->FindSection("none"), nullptr);
    EXPECT_EQ(ini->FindKey("junk", "note0"), nullptr);
    bool written = false;
    MemoryManager_Free(Ini_Close(&written));
    EXPECT_TRUE(written);
    EXPECT_EQ(Read(save / "big.ini"), text);

    // A missing file gives an empty document.
    Ini_OpenKeysOf("none.ini", wanted, std::size(wanted), 64 * 1024);
    EXPECT_EQ(Ini_Current()->FindSection("controls"), nullptr);
    MemoryManager_Free(Ini_Close());
    EXPECT_FALSE(std::filesystem::exists(save / "none.ini"));
}
} // namespace
