// The resource loader: files written by kxrbuild load with the expected trace and bindings,
// malformed files are refused with their trace line, and the side files beside the game.
#include "Drellwick/Drellwick.h"
#include "Files/Code/Code_Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_PageDecode.h"
#include "Files/Graphics/Graphics_Profiler.h"
#include "Files/Graphics/Graphics_Services.h"
#include "Files/Graphics/Graphics_Shader.h"
#include "Files/Graphics/Graphics_TextureTable.h"
#include "Files/Graphics/Graphics_Transform.h"
#include "Files/Graphics/Graphics_VertexFormat.h"
#include "Files/Option/Option_Main.h"
#include "Files/Runner/Runner_Code.h"
#include "Files/Runner/Runner_Load.h"
#include "Files/Variable/Variable_Main.h"
#include "Linux/DrellwickM.h"
#include "dialogs/Dialogs.h"
#include "Test_Helpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {
const fs::path kGames = WARPLINE_TEST_GAMES;



// Where each chunk's payload lies in a file.
struct ChunkAt {
    // The four tag characters as they stand in the file.
    std::string tag;
    // File offset of the payload, just past the chunk's 4-byte tag and 4-byte size.
    uint32_t at;
    // The payload size as the chunk's size word gives it, not checked against the file's length.
    uint32_t size;
};
// The folder of built test games, fixed at build time; tests only read or copy from it and write
// their changed files into the fixture's own folder.
std::vector<ChunkAt> Chunks(const std::string& b) {
    std::vector<ChunkAt> out;
    for (uint32_t at = 8; at + 8 <= b.size(); at += 8 + U32(b, at + 4))
        out.push_back({b.substr(at, 4), at + 8, U32(b, at + 4)});
    return out;
}
// The first chunk with that tag; when none has it the test is marked failed but runs on with a
// zeroed ChunkAt (empty tag, offset 0, size 0).
ChunkAt Find(const std::string& b, const std::string& tag) {
    for (const ChunkAt& c : Chunks(b))
        if (c.tag == tag) return c;
    ADD_FAILURE() << "no chunk " << tag;
    return {};
}

// The exit code the replacement Runner_LoadExit records; -1 means the load never called it, and
// tests put it back to -1 before each load they check.
int g_exitCode = -1;

// Each test starts from fresh switches, captured consoles, and a load exit that only records.
struct Loader : ::testing::Test {
    // A scratch folder for this test's trace, output, game copies and options.ini.
    TestFolder folder{"warpline-load"};
    // Initialised after folder because members are built in declaration order, so folder.path is
    // already set.
    std::filesystem::path dir = folder.path;
    // The runner's own exit hook, kept so TearDown can put it back.
    void (*savedExit)(int) = nullptr;

    void SetUp() override {
        folder.Empty(); // also when a test sets the fixture up again
        // An empty command line clears switches an earlier test set, such as "-noerrors" or
        // "-debug".
        ParseCommandLine("");
        Code_Error_ResetState(); // after a fatal error the sink ignores every later report
        Console_SetLogFiles((dir / "out.txt").c_str(), (dir / "trace.txt").c_str());
        // Dialogs are not shown; their text reaches the sink set below, so a dialog turns up in
        // trace.txt as a "Dialog [" line.
        host::Dialog_SetHeadless(true);
        // No embedded block and no game path: a load reads only what the test names.
        Runner_SetEmbeddedData(nullptr, 0);
        Runner_SetGamePath(nullptr);
        savedExit = Runner_LoadExit;
        g_exitCode = -1;
        // A load that would end the program leaves its code in g_exitCode instead, so the test
        // goes on and can check it.
        Runner_LoadExit = [](int code) { g_exitCode = code; };
        // Registers show_debug_message with one argument so calls to it in bytecode.kxr resolve,
        // while a name such as no_such_function still does not.
        Code_Function_Add("show_debug_message", nullptr, 1);
        host::Dialog_SetTextSink([](const char* line) { TraceConsole->Output("%s", line); });
    }
    void TearDown() override {
        // Frees the loaded block and the function table, so the next SetUp registers its functions
        // into an empty table.
        Runner_FreeGameData();
        Code_Function_Free();
        Runner_LoadExit = savedExit;
        host::Dialog_SetTextSink(nullptr);
        Runner_SetGamePath(nullptr);
        ParseCommandLine("");
    }
    // Runs the load in the runner's order: name the file, read it, take the header chunks, then
    // the rest; only the last step's result is returned, so a file refused earlier shows up as
    // false plus a trace line.
    bool Load(const fs::path& file) {
        Runner_SetGamePath(file.c_str());
        RunnerLoadGame();
        ProcessHeaderChunks();
        return LoadGameData();
    }
    bool LoadBytes(const std::string& bytes) {
        // Overwrites game.kxr in the scratch folder on each call.
        WriteBytes(dir / "game.kxr", bytes);
        return Load(dir / "game.kxr");
    }
    // The whole trace file as text; tests search it for the loader's lines.
    std::string Trace() { return ReadBytes(dir / "trace.txt"); }
    std::string Output() { return ReadBytes(dir / "out.txt"); }
};

// Each line is searched for from just past the end of the previous match, so they must appear in
// the given order without overlapping, with anything allowed between; a failed ASSERT returns only
// from this helper.
void ExpectInOrder(const std::string& text, const std::vector<std::string>& lines) {
    size_t at = 0;
    for (const std::string& line : lines) {
        size_t found = text.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\nin:\n" << text;
        at = found + line.size();
    }
}
} // namespace

TEST_F(Loader, BuiltGameLoadsWithTheTraceOfBothPasses) {
    std::string bytes = ReadBytes(kGames / "bytecode.kxr");
    // The trace is printed on failure so the refusal line can be seen.
    ASSERT_TRUE(Load(kGames / "bytecode.kxr")) << Trace();
    std::vector<std::string> lines = {"RunnerLoadGame: " + (kGames / "bytecode.kxr").string() + "\n",
                                      "RunnerLoadGame() - " + (kGames / "bytecode.kxr").string() + "\n",
                                      "####!!!!$$$$$$ pwd - " + kGames.string() + "\n",
                                      "Checking if INIFile " + (kGames / "options.ini").string() +
                                          " Exists\n",
                                      "!!!!No INI File " + (kGames / "options.ini").string() + "\n",
                                      "Reading File " + (kGames / "bytecode.kxr").string() + "\n",
                                      "Loaded File " + (kGames / "bytecode.kxr").string() + "\n",
                                      "IFF wad found\n",
                                      "Get Header Information\n",
                                      "InitDWLFunctions\n",
                                      "HighScore..",
                                      "Fini\n",
                                      "Code_Load()\n",
                                      "VARI_Load()\n",
                                      "ID_STRG\n",
                                      "LoadGameData()\n",
                                      "initialise everything!\n"};
    // One announcement per chunk, in file order, each after "initialise everything!", the last
    // fixed line above; the size printed is the chunk's stored payload size.
    for (const ChunkAt& c : Chunks(bytes))
        lines.push_back("Process Chunk: " + c.tag + "   " + std::to_string(c.size) + "\n");
    ExpectInOrder(Trace(), lines);
    // A zero-size DAFL chunk is still announced.
    EXPECT_NE(Trace().find("Process Chunk: DAFL   0\n"), std::string::npos); // announced, then skipped
    EXPECT_EQ(Trace().find("unknown Chunk"), std::string::npos);

    const GameHeader& h = Runner_Header;
    EXPECT_EQ(h.format, 13);
    EXPECT_STREQ(h.gameName, "Bytecode Test");
    EXPECT_STREQ(h.fileName, "Bytecode");
    EXPECT_STREQ(h.configName, "Default");
    EXPECT_STREQ(Graphics_GetCaption(), "Bytecode Caption");
    EXPECT_EQ(h.windowWidth, 640u);
    EXPECT_EQ(h.windowHeight, 360u);
    EXPECT_EQ(h.gameId, 4242u);
    EXPECT_EQ(h.lastInstanceId, 100002u);
    EXPECT_EQ(h.lastTileId, 10000005u);
    EXPECT_EQ(h.roomOrderCount, 1u);
    // In format 13 the room order's count lies 124 bytes into the header record and its first
    // entry 4 bytes after.
    EXPECT_EQ(h.roomOrderOffset, h.recordOffset + 124 + 4);
    // The format level the loader sets for a format-13 file.
    EXPECT_EQ(Runner_FormatLevel, 800);

    EXPECT_TRUE(Runner_HasBytecode());
    // The file holds three code entries; entry 2 is the room's creation code.
    ASSERT_EQ(Code_EntryCount(), 3);
    CodeEntry entry;
    ASSERT_TRUE(Code_GetEntry(2, &entry));
    EXPECT_STREQ(entry.name, "gml_Room_start_Create");
    EXPECT_EQ(entry.length, 12u);
    // String operands stay indices into the string table.
    ASSERT_TRUE(Code_GetEntry(0, &entry));
    // Reads the operand word at byte 20 of entry 0's loaded code and looks it up as a string
    // index; the loader leaves such operands as indices.
    const char* hello = Runner_String(int32_t(U32(std::string((const char*)entry.code, entry.length), 20)));
    ASSERT_NE(hello, nullptr);
    EXPECT_STREQ(hello, "hello");
    // An index one past the last string gives null.
    EXPECT_EQ(Runner_String(Runner_StringCount()), nullptr);

    EXPECT_TRUE(Options.newAudioEngine);
    EXPECT_EQ(Graphics_GetWindowColour(), 0x123456);
    ASSERT_EQ(Option_ConstantCount, 3);
    EXPECT_STREQ(Option_ConstantNames[2], "Speed");
    EXPECT_STREQ(Option_ConstantValues[2], "7");
    EXPECT_EQ(Option_VersionMajor, 2);
    // The minor version stays 0 because its text does not parse as a number.
    EXPECT_EQ(Option_VersionMinor, 0); // "beta" is not a number

    // Each texture-page item now names the texture made for its page.
    ASSERT_EQ(Runner_TextureCount(), 2);
    // Offset of the texture-page item list: a count word, then one offset word per item.
    uint32_t pages = Runner_TexturePageList();
    ASSERT_NE(pages, 0u);
    // The loader's copy of the file keeps the file's offsets, so offsets read from bytes also
    // index this block.
    const uint8_t* base = Runner_LoadedBlock().base;
    for (int i = 0; i < 2; ++i) {
        int16_t page;
        // Item i's offset sits at pages + 4 + 4*i; its page field is the 16-bit value 20 bytes
        // into the item, which the load replaces with the texture id.
        std::memcpy(&page, base + U32(bytes, pages + 4 + 4 * uint32_t(i)) + 20, 2);
        EXPECT_EQ(page, Runner_TextureId(i));
    }
}

TEST_F(Loader, VariableAndFunctionOccurrencesAreBound) {
    std::string bytes = ReadBytes(kGames / "bytecode.kxr");
    ChunkAt code = Find(bytes, "CODE");
    // The word after CODE's entry count is entry 0's offset; 8 more bytes reach its first
    // instruction.
    uint32_t first = U32(bytes, code.at + 4) + 8;  // entry 0's bytecode
    uint32_t second = U32(bytes, code.at + 8) + 8; // entry 1's
    // As the file carries them: push.v self x at 0 and pop.v.v self x at 40, both with the
    // flag bits 101; the first operand holds the distance 40, the last 0. A call's operand
    // holds the distance to the next call of the same function (in entry 1, at 8).
    EXPECT_EQ(U32(bytes, first + 4), 0xA0000000u | 40);
    // The last x occurrence in the chain carries distance 0 and keeps only its flag bits.
    EXPECT_EQ(U32(bytes, first + 44), 0xA0000000u);
    // The call at 24 in entry 0 stores the byte distance to the call at 8 in entry 1, so the chain
    // crosses entries.
    EXPECT_EQ(U32(bytes, first + 28), (second + 8) - (first + 24));

    ASSERT_TRUE(Load(kGames / "bytecode.kxr")) << Trace();
    CodeEntry entry;
    ASSERT_TRUE(Code_GetEntry(0, &entry));
    // Looked up after the load, which gives x its id while binding the occurrences.
    int32_t x = Code_Variable_Id("x");
    ASSERT_GE(x, 100000);
    // Binding keeps the top three flag bits (0xA0000000 is 101) and puts the id's low 29 bits
    // under them, replacing the distance.
    EXPECT_EQ(U32(std::string((const char*)entry.code, entry.length), 4),
              0xA0000000u | (uint32_t(x) & 0x1FFFFFFF));
    EXPECT_EQ(U32(std::string((const char*)entry.code, entry.length), 44),
              0xA0000000u | (uint32_t(x) & 0x1FFFFFFF));
    int32_t show = -1;
    // The index show_debug_message got in SetUp.
    ASSERT_TRUE(Code_Function_Find("show_debug_message", &show));
    // A bound call's operand becomes the function's index.
    EXPECT_EQ(U32(std::string((const char*)entry.code, entry.length), 28), uint32_t(show));
    // The chain goes on into the next entry: push.v global speed[] keeps its flags 001.
    ASSERT_TRUE(Code_GetEntry(1, &entry));
    std::string code1((const char*)entry.code, entry.length);
    EXPECT_EQ(U32(code1, 12), uint32_t(show));
    // Flags 001 (0x20000000) with speed's id in the low 29 bits.
    EXPECT_EQ(U32(code1, 24), 0x20000000u | (uint32_t(Code_Variable_Id("speed")) & 0x1FFFFFFF));
}

TEST_F(Loader, HeaderFieldsAndRoomOrderFollowTheFormat) {
    // One built file per format, with the header values that format gives.
    struct Case {
        const char* file;
        int format;
        const char* displayName;
        // orderAt is where the room order's count lies in the header record; orderCount is how
        // many rooms it lists.
        uint32_t orderAt, orderCount;
        uint64_t optionBits;
        uint32_t width;
    } cases[] = {
        {"format9.kxr", 9, nullptr, 100, 2, ~0ull, 320},
        {"format12.kxr", 12, "Format 12", 120, 3, 5, 800},
        {"bytecode.kxr", 13, "Bytecode Caption", 124, 1, ~0ull, 640},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Each load replaces the previous game's data without a free in between.
        ASSERT_TRUE(Load(kGames / c.file)) << Trace();
        const GameHeader& h = Runner_Header;
        EXPECT_EQ(h.format, c.format);
        // A file with no display name leaves it null, compared as "(none)".
        EXPECT_EQ(h.displayName ? std::string(h.displayName) : "(none)",
                  c.displayName ? c.displayName : "(none)");
        // The first order entry lies 4 bytes past the count.
        EXPECT_EQ(h.roomOrderOffset, h.recordOffset + c.orderAt + 4);
        EXPECT_EQ(h.roomOrderCount, c.orderCount);
        EXPECT_EQ(h.optionBits, c.optionBits);
        EXPECT_EQ(h.steamAppId, 0);
        EXPECT_EQ(h.windowWidth, c.width);
    }
}

TEST_F(Loader, MalformedFilesAreRefusedWithTheirReason) {
    // Every case starts from this unchanged copy.
    const std::string good = ReadBytes(kGames / "bytecode.kxr");
    const uint32_t size = uint32_t(good.size());
    const ChunkAt code = Find(good, "CODE"), vari = Find(good, "VARI"), strg = Find(good, "STRG"),
                  txtr = Find(good, "TXTR"), gen8 = Find(good, "GEN8"), optn = Find(good, "OPTN"),
                  objt = Find(good, "OBJT"), tpag = Find(good, "TPAG"), room = Find(good, "ROOM");
    // Where entry 0's first instruction lies in the file, the base for the expected offsets in the
    // occurrence cases.
    const uint32_t firstWord = U32(good, code.at + 4) + 8; // entry 0's first instruction, in the file
    // A named change to the file, the chunk it works on, and the trace line its refusal must give.
    struct Case {
        const char* name;
        void (*mutate)(std::string&, const ChunkAt&);
        ChunkAt chunk;
        std::string line; // the refusal; empty: none (the file is not read at all)
    } cases[] = {
        {"FORM size off by one", [](std::string& b, const ChunkAt&) { PutU32(b, 4, U32(b, 4) + 1); }, gen8, ""},
        {"a chunk past the end", [](std::string& b, const ChunkAt& c) { PutU32(b, c.at - 4, c.size + 4); },
         txtr,
         "Resource file error: chunk TXTR at " + std::to_string(txtr.at - 8) + " (" +
             std::to_string(txtr.size + 4) + " bytes) runs past the end of the file\n"},
        {"two GEN8 chunks", [](std::string& b, const ChunkAt& c) { b.replace(c.at - 8, 4, "GEN8"); }, optn,
         "Resource file error: chunk GEN8 at " + std::to_string(optn.at - 8) + " repeats the one at " +
             std::to_string(gen8.at - 8) + "\n"},
        {"two OBJT chunks", [](std::string& b, const ChunkAt& c) { b.replace(c.at - 8, 4, "OBJT"); }, tpag,
         "Resource file error: chunk OBJT at " + std::to_string(tpag.at - 8) + " repeats the one at " +
             std::to_string(objt.at - 8) + "\n"},
        // Format 13: the order's count at 124, its first room at 128.
        {"a room order entry outside the room table",
         [](std::string& b, const ChunkAt& c) { PutU32(b, c.at + 128, 2000000000); }, gen8,
         "Resource file error: the room order's entry 0 names room 2000000000, outside the room table (room "
         "count 1)\n"},
        {"a negative room order entry", [](std::string& b, const ChunkAt& c) { PutU32(b, c.at + 128, ~0u); },
         gen8, "Resource file error: the room order's entry 0 names room -1, outside the room table"},
        {"a room order entry naming an empty slot",
         [](std::string& b, const ChunkAt& c) { PutU32(b, c.at + 4, 0); }, room,
         "Resource file error: the room order's entry 0 names room 0, which the file leaves empty\n"},
        {"a string offset past the end",
         [](std::string& b, const ChunkAt& c) { PutU32(b, c.at + 4, uint32_t(b.size()) + 100); }, strg,
         "Resource file error: STRG: offset " + std::to_string(size + 100) + " lies outside the file\n"},
        {"a text offset past the end",
         [](std::string& b, const ChunkAt& c) { PutU32(b, c.at + 40, uint32_t(b.size())); }, gen8,
         "Resource file error: header game name: offset " + std::to_string(size) +
             " lies outside the file\n"},
        {"a huge count", [](std::string& b, const ChunkAt& c) { PutU32(b, c.at, 0x40000000); }, code,
         "Resource file error: CODE: 1073741824 entries do not fit in " + std::to_string(code.size - 4) +
             " bytes\n"},
        {"a huge occurrence count", [](std::string& b, const ChunkAt& c) { PutU32(b, c.at + 4, 0xFFFFFFFF); },
         vari, "Resource file error: variable x: 4294967295 occurrences are more than the code can hold\n"},
        {"an unaligned occurrence",
         [](std::string& b, const ChunkAt& c) { PutU32(b, c.at + 8, U32(b, c.at + 8) + 2); }, vari,
         "Resource file error: variable x: occurrence 0 at " + std::to_string(firstWord + 2) +
             " is not a word of the code\n"},
        {"a chain that leaves the code",
         [](std::string& b, const ChunkAt& c) {
             uint32_t word = U32(b, c.at + 4) + 8; // entry 0, push.v self x
             // Keeps the flags 101 but sets the distance to 0x00FFFFF0, so the chain's next
             // occurrence, occurrence 1, falls that far past the first word and outside the code.
             PutU32(b, word + 4, 0xA0000000u | 0x00FFFFF0u);
         },
         code,
         "Resource file error: variable x: occurrence 1 at " + std::to_string(firstWord + 0x00FFFFF0u) +
             " is not a word of the code\n"},
        {"an occurrence that rewrites a code entry's length",
         [](std::string& b, const ChunkAt& c) { PutU32(b, c.at + 8, U32(b, Find(b, "CODE").at + 4)); }, vari,
         "Resource file error: code entry 0 no longer lies inside the file\n"},
        {"a string operand outside the table",
         [](std::string& b, const ChunkAt& c) { PutU32(b, U32(b, c.at + 4) + 8 + 20, 999); }, code,
         "Resource file error: code entry 0: string 999 at 20 is not in the string table\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so one change never carries into the next.
        std::string bytes = good;
        c.mutate(bytes, c.chunk);
        // Every case is refused: the load returns false.
        EXPECT_FALSE(LoadBytes(bytes));
        std::string trace = Trace();
        // A FORM size that does not match the file stops the load before the header or any chunk
        // is read.
        if (c.line.empty()) {
            EXPECT_EQ(trace.find("Get Header Information"), std::string::npos) << trace;
            EXPECT_EQ(trace.find("Process Chunk"), std::string::npos) << trace;
        } else {
            EXPECT_NE(trace.find(c.line), std::string::npos) << trace;
        }
        // Refusals return false without calling the exit hook.
        EXPECT_EQ(g_exitCode, -1);
        // Frees the refused load and removes its trace, so each case's check reads a trace its own
        // load wrote.
        Runner_FreeGameData();
        fs::remove(dir / "trace.txt");
    }
}

// A file refused before any chunk is read says why.
TEST_F(Loader, NoFormFileSaysWhy) {
    // The file's bytes and the refusal line they must give.
    struct Case {
        std::string bytes;
        const char* line;
    } cases[] = {
        {"", "Resource file error: too short for a FORM file (0 bytes)\n"},
        {"FORM", "Resource file error: too short for a FORM file (4 bytes)\n"},
        {"this is not a resource file", "Resource file error: not a FORM file\n"},
        {std::string("FORM\x01\0\0\0", 8), "Resource file error: the FORM size 1 does not match the file's 8 bytes\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        // Each case has fewer than 8 bytes, a wrong magic or a wrong FORM size.
        EXPECT_FALSE(LoadBytes(c.bytes));
        std::string trace = Trace();
        EXPECT_NE(trace.find(c.line), std::string::npos) << trace;
        // Nothing past the FORM check runs.
        EXPECT_EQ(trace.find("Get Header Information"), std::string::npos) << trace;
        Runner_FreeGameData();
        fs::remove(dir / "trace.txt");
    }
}

TEST_F(Loader, UnknownChunkFailsTheLoadAfterTheRemainingChunks) {
    std::string bytes = ReadBytes(kGames / "bytecode.kxr");
    ChunkAt tpag = Find(bytes, "TPAG");
    // Renames TPAG's tag to one the loader does not know; the chunk's size is kept.
    bytes.replace(tpag.at - 8, 4, "ZZZZ");
    EXPECT_FALSE(LoadBytes(bytes));
    uint32_t tag;
    // The trace prints an unknown tag as the signed integer its four bytes make in memory order,
    // so the test builds the number the same way.
    std::memcpy(&tag, "ZZZZ", 4);
    // The unknown chunk is announced and reported, and chunks after it in the file, CODE and TXTR
    // among them, are still processed before the load fails.
    ExpectInOrder(Trace(), {"Process Chunk: ZZZZ   " + std::to_string(tpag.size) + "\n",
                            "unknown Chunk ZZZZ:" + std::to_string(int32_t(tag)) + "\n",
                            "Process Chunk: CODE", "Process Chunk: TXTR"});
}

TEST_F(Loader, BadTexturePageLeavesTheItemWithoutATexture) {
    std::string bytes = ReadBytes(kGames / "bytecode.kxr");
    ChunkAt tpag = Find(bytes, "TPAG");
    uint32_t item = U32(bytes, tpag.at + 8); // item 1
    // Sets the item's page field to 7 while the file has only two textures, 0 and 1.
    bytes[item + 20] = 7;                    // page 7 of 2
    ASSERT_TRUE(LoadBytes(bytes)) << Trace();
    // The loader logs this line for a page with no texture and goes on loading.
    EXPECT_NE(Trace().find("what!!!!\n"), std::string::npos);
    int16_t page;
    std::memcpy(&page, Runner_LoadedBlock().base + item + 20, 2);
    // The item's page field in the loaded copy becomes -1.
    EXPECT_EQ(page, -1);
}

TEST_F(Loader, UnknownNamesEndTheLoadWithExitCodeOne) {
    // A function the runner does not have.
    EXPECT_FALSE(Load(kGames / "unknown_function.kxr"));
    // An unknown name ends the load through the exit hook with code 1.
    EXPECT_EQ(g_exitCode, 1);
    EXPECT_NE(Output().find("ERROR!!! :: Error on load\nUnable to find function no_such_function\n"),
              std::string::npos);
    EXPECT_NE(Trace().find("Dialog ["), std::string::npos); // shown, since errors are on
    Runner_FreeGameData();

    // A variable whose name has no id: here the empty name (its text's terminating zero).
    std::string bytes = ReadBytes(kGames / "bytecode.kxr");
    ChunkAt vari = Find(bytes, "VARI");
    // The name's offset moves one byte on, from "x" to its terminating zero.
    PutU32(bytes, vari.at, U32(bytes, vari.at) + 1); // "x" -> ""
    g_exitCode = -1;
    // The error sink ignores every report after a fatal one, so it is reset before the second
    // load.
    Code_Error_ResetState();
    // "-noerrors" keeps errors out of dialogs; the logs are pointed at the scratch files again
    // after the new command line, in SetUp's order.
    ParseCommandLine("prog -noerrors");
    Console_SetLogFiles((dir / "out.txt").c_str(), (dir / "trace.txt").c_str());
    // Drops the first load's trace, whose "Dialog [" line would match the check below.
    fs::remove(dir / "trace.txt");
    EXPECT_FALSE(LoadBytes(bytes));
    EXPECT_EQ(g_exitCode, 1);
    // The empty name shows as nothing after "variable ".
    EXPECT_NE(Output().find("ERROR!!! :: Error on load\nUnable to find variable \n"), std::string::npos);
    EXPECT_EQ(Trace().find("Dialog ["), std::string::npos); // "-noerrors": logged, not shown
}

TEST_F(Loader, EmbeddedBlockServesUnlessAGamePathIsKnown) {
    std::string minimal = ReadBytes(kGames / "minimal.kxr");
    // The runner now has a block in memory and, from SetUp, no game path.
    Runner_SetEmbeddedData((const uint8_t*)minimal.data(), minimal.size());
    RunnerLoadGame();
    ProcessHeaderChunks();
    EXPECT_TRUE(LoadGameData());
    // With no game path the game path becomes the program's own path.
    EXPECT_STREQ(Runner_GamePath, GetExePath());
    EXPECT_NE(Trace().find(std::string("Reading File ") + GetExePath() + "\n"), std::string::npos);
    // This line is written only when a game path names the file.
    EXPECT_EQ(Trace().find("RunnerLoadGame() - "), std::string::npos);
    EXPECT_STREQ(Runner_Header.gameName, "Minimal");
    // The loader works on its own copy.
    EXPECT_NE(Runner_LoadedBlock().base, (const uint8_t*)minimal.data());

    // A game path ("-game", or data.kxr beside the program) is read instead.
    EXPECT_TRUE(Load(kGames / "format9.kxr"));
    EXPECT_STREQ(Runner_Header.gameName, "Format9");
    // Clears the block so no later load in this test can use it; SetUp clears it too.
    Runner_SetEmbeddedData(nullptr, 0);
}

TEST_F(Loader, OptionsDefaultsAndSwitches) {
    // No OPTN at all: every option at its default.
    ASSERT_TRUE(Load(kGames / "format9.kxr"));
    EXPECT_FALSE(Options.newAudioEngine);
    EXPECT_TRUE(Options.showCursor);
    EXPECT_TRUE(Options.altEnterTogglesFullScreen);
    EXPECT_EQ(Options.option112, 255);
    EXPECT_EQ(Option_ConstantCount, 0);
    // Errors are shown unless the command line says otherwise.
    EXPECT_TRUE(Runner_Switches.showErrors);

    // A full-screen record, with and without "-inawindow"; "-noerrors" survives the defaults.
    std::string bytes = ReadBytes(kGames / "bytecode.kxr");
    // Sets OPTN's first word to 1, the record's full-screen setting.
    PutU32(bytes, Find(bytes, "OPTN").at, 1);
    for (bool windowed : {false, true}) {
        SCOPED_TRACE(windowed);
        // A new command line for each pass, before the previous pass's data is freed and the file
        // loaded again.
        ParseCommandLine(windowed ? "prog -inawindow -noerrors" : "prog");
        Runner_FreeGameData();
        ASSERT_TRUE(LoadBytes(bytes));
        EXPECT_EQ(Options.fullScreen, !windowed);
        // "-noerrors" still turns error dialogs off after the file's options are applied.
        EXPECT_EQ(Runner_Switches.showErrors, !windowed);
        EXPECT_EQ(Options.option112, 1);
        EXPECT_TRUE(Options.option136); // read: the header's format is 13
    }
}

TEST_F(Loader, OptionsIniDefaultSectionAppliesAfterTheCommandLine) {
    // One copy of the game serves all cases; only options.ini beside it changes.
    fs::copy_file(kGames / "minimal.kxr", dir / "game.kxr");
    struct Case {
        const char* commandLine;
        const char* ini;
        bool debug, trace;
        int overlay;
    } cases[] = {
        {"prog", "[DEFAULT]\nDebug=1\n", true, false, 2},
        {"prog -debug", "[DEFAULT]\nDebug = 0\nTrace=1\n", false, true, 2},
        {"prog -trace", "[IO]\nDebug=1\n", false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        // The command line is parsed first; the ini's [DEFAULT] section then overrides it, as
        // "Debug = 0" does to "-debug".
        ParseCommandLine(c.commandLine);
        Console_SetLogFiles((dir / "out.txt").c_str(), (dir / "trace.txt").c_str());
        // Replaces the previous case's options.ini.
        WriteBytes(dir / "options.ini", c.ini);
        ASSERT_TRUE(Load(dir / "game.kxr"));
        EXPECT_EQ(Runner_Switches.debugMode, c.debug);
        EXPECT_EQ(Runner_Switches.trace, c.trace);
        // Expected overlay values: 2 in both cases whose ini has a [DEFAULT] section, 0 in the one
        // whose ini has only [IO].
        EXPECT_EQ(Runner_Switches.debugOverlayFlags, c.overlay);
        EXPECT_NE(Runner_OptionsFile(), nullptr);
        // The trace echoes the ini's text just after its path.
        EXPECT_NE(Trace().find((dir / "options.ini").string() + " file contents: " + c.ini),
                  std::string::npos);
        // Clears the path so the next case's Load sets it again.
        Runner_SetGamePath(nullptr);
    }
}

TEST_F(Loader, DebugSideFileBesideTheGame) {
    // Beside a game path whose folder holds a dot and whose name has none: only a '.' after
    // the last '/' starts the extension.
    fs::path folder = dir / "v1.2";
    fs::create_directories(folder);
    // The game file has no extension, so its side file is the whole name plus ".kxdebug".
    fs::copy_file(kGames / "sidefile.kxr", folder / "game");
    fs::copy_file(kGames / "sidefile.kxdebug", folder / "game.kxdebug");
    ASSERT_TRUE(Load(folder / "game"));
    const ResourceBlock& side = Runner_DebugBlock();
    // Offset of the side file's DBGI list: a count, then one offset per entry.
    uint32_t info = Runner_DebugList(ChunkTag("DBGI"));
    ASSERT_NE(info, 0u);
    ASSERT_EQ(ReadU32(side.base + info), 1u);
    // The first DBGI entry, found through the offset after the count.
    const uint8_t* entry = side.base + ReadU32(side.base + info + 4);
    EXPECT_EQ(ReadU32(entry), 2u);      // two line entries
    EXPECT_EQ(ReadU32(entry + 12), 8u); // the second at code offset 8
    uint32_t scripts = Runner_DebugList(ChunkTag("SCPT"));
    ASSERT_NE(scripts, 0u);
    // The first script's offset word leads to an offset of its text, read as a string from the
    // side block.
    EXPECT_STREQ(side.Text(ReadU32(side.base + ReadU32(side.base + scripts + 4))), "return 1;");

    // A side file that does not hold together is left out; the game itself loads.
    Runner_SetGamePath(nullptr);
    std::string broken = ReadBytes(kGames / "sidefile.kxdebug");
    // DBGI's count set to 1000, more entries than the chunk holds.
    PutU32(broken, Find(broken, "DBGI").at, 1000);
    WriteBytes(folder / "game.kxdebug", broken);
    ASSERT_TRUE(Load(folder / "game"));
    // The broken side file is not kept: the side block has no base.
    EXPECT_EQ(Runner_DebugBlock().base, nullptr);
    EXPECT_EQ(Runner_DebugList(ChunkTag("DBGI")), 0u);
}

TEST_F(Loader, TexturePagesAreDecodedAheadWithoutAWordAndThePassLeavesNoneBehind) {
    const fs::path game = kGames / "room_picture.kxr";
    // Only the first two load steps, so page decoding can start before LoadGameData.
    auto header = [&](const fs::path& file) {
        Runner_SetGamePath(file.c_str());
        RunnerLoadGame();
        ProcessHeaderChunks();
    };
    header(game);
    const std::string said = Trace();
    // Starts decoding pages ahead of the load; it writes nothing to the trace.
    Runner_DecodePagesAhead();
    EXPECT_TRUE(PageDecode_Pending());
    EXPECT_EQ(Trace(), said);
    ASSERT_TRUE(LoadGameData()) << Trace();
    // After the load no decoded page is left waiting.
    EXPECT_FALSE(PageDecode_Pending()); // taken by the pass, or dropped when it ended
    Runner_FreeGameData();

    // Freeing the game's data drops pages still held.
    header(game);
    Runner_DecodePagesAhead();
    EXPECT_TRUE(PageDecode_Pending());
    // Freeing the game's data without a load drops the pages decoded ahead.
    Runner_FreeGameData();
    EXPECT_FALSE(PageDecode_Pending());

    // A texture list that does not hold together starts nothing; the pass says why, as ever.
    std::string bytes = ReadBytes(game);
    const ChunkAt txtr = Find(bytes, "TXTR");
    const uint32_t past = uint32_t(bytes.size()) + 10;
    // TXTR's first offset word leads to entry 0; the word 4 bytes into it is the image's offset,
    // set 10 bytes past the file's end.
    PutU32(bytes, U32(bytes, txtr.at + 4) + 4, past); // entry 0's image
    WriteBytes(dir / "game.kxr", bytes);
    fs::remove(dir / "trace.txt");
    header(dir / "game.kxr");
    const std::string before = Trace();
    Runner_DecodePagesAhead();
    // With the bad offset, decoding ahead starts nothing and writes nothing.
    EXPECT_FALSE(PageDecode_Pending());
    EXPECT_EQ(Trace(), before);
    // LoadGameData then refuses the file and names the image offset.
    EXPECT_FALSE(LoadGameData());
    EXPECT_NE(Trace().find("Resource file error: texture image: offset " + std::to_string(past) +
                           " lies outside the file\n"),
              std::string::npos)
        << Trace();
}
