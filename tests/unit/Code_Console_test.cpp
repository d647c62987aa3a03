// The consoles: log files per line, the debugger pane, cuts, the growing text console, and
// lines from other threads.
#include "Files/Code/Code_Console.h"
#include "Test_Helpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {
// Every line the debugger pane hook receives, in arrival order; SetUp empties it so each test
// compares only its own lines.
std::vector<std::string> g_pane;
// The thread the pane hook last ran on; it is compared with the test's own thread to show that
// lines from other threads reach the pane on the main thread.
std::thread::id g_paneThread;

// Each test gets an emptied scratch folder, and TearDown closes both log files and drops the pane
// hook, so one test's files and pane lines cannot reach the next test.
struct Consoles : ::testing::Test {
    TestFolder folder{"warpline-console"};
    std::filesystem::path dir = folder.path;
    void SetUp() override {
        folder.Empty(); // also when a test sets the fixture up again
        g_pane.clear();
    }
    void TearDown() override {
        Console_SetLogFiles(nullptr, nullptr);
        DebugForm_AddMessageHook = nullptr;
    }
    // The output console logs to out.txt and the trace console to trace.txt, both inside the
    // scratch folder.
    void LogHere() { Console_SetLogFiles((dir / "out.txt").c_str(), (dir / "trace.txt").c_str()); }
};
} // namespace

TEST_F(Consoles, EachConsoleAppendsToItsOwnFileAndKeepsUserTextAsIs) {
    std::ofstream(dir / "out.txt") << "earlier run\n";
    LogHere();
    DebugForm_AddMessageHook = [](const char* text) {
        g_pane.push_back(text);
        return 0;
    };
    // The user text is full of printf directives; it is passed as a "%s" argument, so the file and
    // the pane must show it byte for byte.
    const char* user = "100% done %s %d %n%%";
    OutputConsole->Output("%s\n", user);
    OutputConsole->Output("no line end");
    TraceConsole->Output("Trace %d\n", 7);
    // A null format adds nothing: the pane ends up with exactly three entries and the file gains
    // no bytes.
    OutputConsole->Output(nullptr); // nothing

    // The line written before the log was opened is still there, so opening a log appends rather
    // than truncates.
    EXPECT_EQ(ReadBytes(dir / "out.txt"), std::string("earlier run\n") + user + "\nno line end");
    EXPECT_EQ(ReadBytes(dir / "trace.txt"), "Trace 7\n");
    EXPECT_EQ(g_pane, (std::vector<std::string>{std::string(user) + "\n", "no line end", "Trace 7\n"}));
}

TEST_F(Consoles, WithoutLogFilesOnlyThePaneGetsTheLine) {
    Console_SetLogFiles(nullptr, nullptr);
    OutputConsole->Output("a\n");
    TraceConsole->Output("b\n");
    EXPECT_TRUE(fs::is_empty(dir));
    EXPECT_EQ(Console_OutputFile(), nullptr);

    // A log file that cannot be opened skips the line; output goes on.
    Console_SetLogFiles(dir.c_str(), (dir / "trace.txt").c_str());
    // Here the output log path is the folder itself, which cannot be opened as a file, so "lost"
    // is dropped while the trace log still gets "kept".
    OutputConsole->Output("lost\n");
    TraceConsole->Output("kept\n");
    EXPECT_EQ(ReadBytes(dir / "trace.txt"), "kept\n");
}

TEST_F(Consoles, LongLineIsCutTo4095Characters) {
    LogHere();
    std::string text(5000, 'x');
    OutputConsole->Output("%s", text.c_str());
    // A 5000-character line keeps only its first 4095 characters in the file.
    EXPECT_EQ(ReadBytes(dir / "out.txt"), std::string(4095, 'x'));
}

TEST_F(Consoles, ThePaneMayPrintWhileItTakesALine) {
    LogHere();
    DebugForm_AddMessageHook = [](const char* text) {
        g_pane.push_back(text);
        // The hook prints only for its first line, so the line it prints does not set off another
        // one; that nested line reaches the file before the line that caused it.
        if (g_pane.size() == 1) TraceConsole->Output("pane saw %s", text);
        return 0;
    };
    TraceConsole->Output("first\n");
    // The pane's own line is written while the first is on its way.
    EXPECT_EQ(ReadBytes(dir / "trace.txt"), "pane saw first\nfirst\n");
}

TEST_F(Consoles, LinesOfOtherThreadsAreWrittenByTheMainThread) {
    LogHere();
    DebugForm_AddMessageHook = [](const char* text) {
        g_pane.push_back(text);
        g_paneThread = std::this_thread::get_id();
        return 0;
    };
    // Lines output on a worker thread are held back: the worker writes no file and shows nothing
    // in the pane.
    std::thread worker([] {
        TraceConsole->Output("from %s\n", "worker 1");
        TraceConsole->Output("from %s\n", "worker 2");
    });
    worker.join();
    EXPECT_TRUE(g_pane.empty());
    EXPECT_FALSE(fs::exists(dir / "trace.txt"));

    // The next main-thread line writes the held lines first, in their order, and the pane sees all
    // of them on the main thread.
    TraceConsole->Output("main\n"); // earlier lines of other threads go first
    EXPECT_EQ(ReadBytes(dir / "trace.txt"), "from worker 1\nfrom worker 2\nmain\n");
    EXPECT_EQ(g_paneThread, std::this_thread::get_id());

    std::thread([] { OutputConsole->Output("later\n"); }).join();
    // Console_FlushPosted writes held lines without waiting for a new main-thread line.
    Console_FlushPosted();
    EXPECT_EQ(ReadBytes(dir / "out.txt"), "later\n");
}

// The stream starts empty with room for 102400 bytes; 200 pieces of 1000 characters (200000) force
// it to grow, and each piece starting with '%' shows the text is stored, not formatted again.
TEST(TErrStreamConsole, KeepsEveryPieceInOrderAndCutsOnlyLongPieces) {
    TErrStreamConsole stream;
    EXPECT_STREQ(stream.m_text, "");
    EXPECT_EQ(stream.m_capacity, 102400u);

    std::string expected;
    for (int i = 0; i < 200; ++i) {
        std::string piece(1000, char('a' + i % 26));
        piece[0] = '%'; // data, not a format
        stream.Output("%s", piece.c_str());
        expected += piece;
    }
    ASSERT_EQ(std::string(stream.m_text), expected);
    EXPECT_GT(stream.m_capacity, expected.size() + 1);

    std::string big(20000, 'z');
    stream.Output("%s", big.c_str());
    // A single 20000-character piece is cut to 16383 characters, while every 1000-character piece
    // before it was kept whole, so the cut applies per piece.
    EXPECT_EQ(std::string(stream.m_text), expected + std::string(16383, 'z'));
    // A null format appends nothing; the length stays at 200000 + 16383.
    stream.Output(nullptr);
    EXPECT_EQ(std::strlen(stream.m_text), expected.size() + 16383);
}
