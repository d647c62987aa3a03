// The remote debugger link, driven by a debugger written here on a loopback socket: status,
// pause and run, evaluation, a breakpoint met at its line, stepping, and messages that lie
// about their lengths or make no sense, which cost the debugger its connection and nothing
// more.
#include "Compiler_Test.h"
#include "Network_Peer.h"

#include "Files/Debugger/Debug_Evaluate.h"
#include "Files/Language/Code_VMDebug.h"
#include "Files/Option/Option_Main.h"
#include "Files/Run/Run_Global.h"
#include "Files/Support/Support_Services.h"
#include "Files/Variable/Variable_List.h"

#include <cstring>
#include <string>
#include <vector>

namespace {
void Serve() {
    Debug_ServerStep();
}

std::string Words(std::initializer_list<uint32_t> words) {
    std::string s;
    for (uint32_t w : words) s.append(reinterpret_cast<const char*>(&w), 4);
    return s;
}
// A 44-byte message: the header, the command, word 3 and byte 16 as given.
std::string Message(uint32_t command, uint32_t word3 = 0, uint8_t byte16 = 0) {
    std::string m = Words({0xBE11C0DEu, 44, command, word3});
    m.push_back(char(byte16));
    m.resize(44, '\0');
    return m;
}
// An evaluation request of {id, text} entries (the texts sent with their zero).
std::string Evaluation(const std::vector<std::pair<uint32_t, std::string>>& entries) {
    std::string body;
    for (const auto& [id, text] : entries) body += Words({id, uint32_t(text.size() + 1)}) + text + '\0';
    std::string m = Words({0xBE11C0DEu, 44, 9, 0, uint32_t(entries.size())}) + body;
    std::memcpy(m.data() + 12, Words({uint32_t(m.size())}).data(), 4);
    return m;
}
uint32_t WordAt(const std::string& s, size_t at) {
    uint32_t w = 0;
    if (at + 4 <= s.size()) std::memcpy(&w, s.data() + at, 4);
    return w;
}

struct DebugLink : CompilerTest {
    int port = -1;
    NetPeer peer;
    void SetUp() override {
        CompilerTest::SetUp();
        Variable_Init();
        RunGlobal.running = 1;
        RunGlobal.paused = 0;
        ASSERT_TRUE(Debug_StartServer(0));
        port = Debug_ServerPort();
        ASSERT_GT(port, 0);
        ASSERT_TRUE(peer.Connect(port));
        ASSERT_TRUE(peer.Handshake(Serve));
    }
    void TearDown() override {
        peer.Close();
        Debug_StopServer();
        Debug_FreeEvaluationInstance();
        RunGlobal = GlobalGameState{};
        CompilerTest::TearDown();
    }
    std::string Ask(const std::string& bytes, size_t want) {
        EXPECT_TRUE(peer.Send(bytes));
        return peer.Receive(want, 2000, Serve);
    }
    uint32_t Status() {
        std::string r = Ask(Message(1), 12);
        EXPECT_EQ(r.size(), 12u);
        return WordAt(r, 8);
    }
    // The peer's connection was closed by the game.
    bool Dropped() {
        for (int i = 0; i < 2000; ++i) {
            Serve();
            pollfd p{peer.fd, POLLIN, 0};
            if (::poll(&p, 1, 1) <= 0) continue;
            char b[256];
            ssize_t n = ::recv(peer.fd, b, sizeof b, 0);
            if (n <= 0) return true;
        }
        return false;
    }
};
} // namespace

TEST_F(DebugLink, StatusPauseRunAndContext) {
    EXPECT_EQ(Status(), 0u);
    // Status and code state in one read: two replies, the state only a header while running.
    std::string both = Ask(Message(1) + Message(10), 20);
    EXPECT_EQ(both, Words({0xBE11C0DEu, 44, 0, 0xBE11C0DEu, 44}));
    EXPECT_EQ(peer.Receive(1, 20, Serve), "");

    peer.Send(Message(3));
    EXPECT_EQ(Status(), 1u);
    EXPECT_EQ(RunGlobal.paused, 1);
    // Paused between frames: no code runs, then the globals.
    std::string state = Ask(Message(10), 16);
    EXPECT_EQ(WordAt(state, 8), 0xFFFFFFFFu);
    EXPECT_EQ(WordAt(state, 12), uint32_t(GlobalVariableList->Count()));
    peer.Send(Message(7) + Message(4));
    EXPECT_EQ(Status(), 0u);
}

TEST_F(DebugLink, EvaluatesExpressions) {
    std::string none = Ask(Evaluation({}), 20);
    EXPECT_EQ(none, Words({0xBE11C0DEu, 44, 9, 20, 0}));

    std::string r = Ask(Evaluation({{7, "1+1"}, {8, "1+"}, {9, "\"a\" + \"b\""}}), 20);
    uint32_t length = WordAt(r, 12);
    r += peer.Receive(length - r.size(), 2000, Serve);
    ASSERT_EQ(r.size(), length);
    EXPECT_EQ(WordAt(r, 16), 3u);
    size_t at = 20;
    EXPECT_EQ(WordAt(r, at), 7u);
    EXPECT_EQ(r[at + 4], 0);
    double two;
    std::memcpy(&two, r.data() + at + 5, 8);
    EXPECT_EQ(two, 2.0);
    at += 13;
    EXPECT_EQ(WordAt(r, at), 8u);
    EXPECT_EQ(r[at + 4], 1);
    EXPECT_EQ(WordAt(r, at + 5), 19u);
    EXPECT_EQ(r.substr(at + 9, 19), std::string("Unable to evaluate") + '\0');
    at += 9 + 19;
    EXPECT_EQ(WordAt(r, at), 9u);
    EXPECT_EQ(r.substr(at + 4 + 1 + 4, 3), std::string("ab") + '\0');
    // A text whose length does not count its zero is still read as far as it goes.
    std::string m = Words({0xBE11C0DEu, 44, 9, 31, 1, 5, 3}) + "2*3";
    std::string six = Ask(m, 33);
    ASSERT_EQ(six.size(), 33u);
    std::memcpy(&two, six.data() + 25, 8);
    EXPECT_EQ(two, 6.0);
}

TEST_F(DebugLink, BreakpointStopsTheGameAtItsLineAndStepGoesToTheNext) {
    auto* code = new CCode("global.a = 1;\nglobal.b = 2;\nglobal.c = 3", false);
    ASSERT_TRUE(code->Compile("steps"));
    VMBuffer* bytes = code->m_bytecode;
    CInstance* self = new CInstance(0, 0, 100001, 0, false);
    ScriptValue result{};
    // The first instruction of the second line, named by its reference.
    int32_t second = -1;
    for (int32_t at = 0; at < bytes->m_size && second < 0;) {
        if (Disasm_LineNumber(Disasm_FindLineEntry(code->m_lineTable, at), code->m_runText) == 1) second = at;
        uint32_t w;
        std::memcpy(&w, bytes->m_data + at, 4);
        at += 4 + (VM_HasInlineData(VM_Opcode(w)) ? Disasm_OperandSize(VM_FirstType(w)) : 0);
    }
    ASSERT_GT(second, 0);
    uint32_t reference = VM_CodeHandle(bytes) + uint32_t(second);
    peer.Send(Message(8, reference, 1) + Message(8, reference + 2, 1)); // the second names no instruction
    EXPECT_EQ(Status(), 0u);
    EXPECT_EQ(VM_BreakpointAt(0).address, reinterpret_cast<uint32_t*>(bytes->m_data + second));
    EXPECT_EQ(VM_BreakpointAt(1).address, nullptr);

    Code_Execute(self, self, code, &result); // a frame: the breakpoint is in the code
    EXPECT_EQ(Status(), 1u);
    std::string state = Ask(Message(10), 16);
    state += peer.Receive(1 << 16, 100, Serve); // the rest of it: locals, self, the globals
    EXPECT_EQ(WordAt(state, 8), VM_CodeHandle(bytes));
    EXPECT_EQ(WordAt(state, 12), uint32_t(second));
    EXPECT_EQ(WordAt(state, 16), 100001u);

    // Step by line from the break: the game runs on and stops at the first instruction run
    // on another line (the next frame runs the code from its first line again).
    peer.Send(Message(8, reference, 0) + Message(6));
    EXPECT_EQ(Status(), 0u);
    EXPECT_EQ(VM_BreakpointAt(0).address, nullptr);
    Code_Execute(self, self, code, &result);
    EXPECT_EQ(Status(), 1u);
    state = Ask(Message(10), 16);
    state += peer.Receive(1 << 16, 100, Serve); // the rest of it: locals, self, the globals
    int32_t stoppedAt = int32_t(WordAt(state, 12));
    EXPECT_EQ(Disasm_LineNumber(Disasm_FindLineEntry(code->m_lineTable, stoppedAt), code->m_runText), 0);
    EXPECT_EQ(stoppedAt, 0);

    // Leaving clears the breakpoints and lets the game go on.
    peer.Send(Message(8, reference, 1));
    EXPECT_EQ(Status(), 1u);
    peer.Close();
    for (int i = 0; i < 100 && RunGlobal.paused; ++i) Serve();
    EXPECT_EQ(RunGlobal.paused, 0);
    EXPECT_EQ(VM_BreakpointAt(0).address, nullptr);
    delete self;
    delete code;
}

// A debugger that asks for a step and leaves before any code has run takes the step with it:
// the game runs on.
TEST_F(DebugLink, AStepLeftBehindByADebuggerStopsNothing) {
    auto* code = new CCode("global.a = 1", false);
    ASSERT_TRUE(code->Compile("after"));
    CInstance* self = new CInstance(0, 0, 100001, 0, false);
    for (uint32_t step : {5u, 6u}) { // an instruction, a line
        SCOPED_TRACE(step);
        peer.Send(Message(3) + Message(step));
        EXPECT_EQ(Status(), step == 5 ? 1u : 0u);
        peer.Close();
        Serve();
        ScriptValue result{};
        Code_Execute(self, self, code, &result);
        EXPECT_EQ(RunGlobal.paused, 0);
        RunGlobal.paused = 0;
        ASSERT_TRUE(peer.Connect(port));
        ASSERT_TRUE(peer.Handshake(Serve));
    }
    delete self;
    delete code;
}

TEST_F(DebugLink, BreakpointOnAStatementOfTreeCode) {
    Runner_Switches.newExecutionEngine = false;
    const char* text = "global.a = 1;\nglobal.b = 2";
    auto* code = new CCode(text, false);
    ASSERT_TRUE(code->Compile("tree"));
    CInstance* self = new CInstance(0, 0, 100001, 0, false);
    const uint32_t reference = VM_TreeHandle(code) + uint32_t(std::strstr(text, "global.b") - text);
    peer.Send(Message(8, reference, 1) + Message(8, reference + 1, 1)); // the second names no statement
    EXPECT_EQ(Status(), 0u);
    EXPECT_EQ(VM_BreakpointAt(0).place, reference);
    EXPECT_FALSE(VM_BreakpointAt(1).Used());
    ScriptValue result{};
    Code_Execute(self, self, code, &result);
    EXPECT_EQ(Status(), 1u);
    std::string state = Ask(Message(10), 16);
    state += peer.Receive(1 << 16, 100, Serve);
    EXPECT_EQ(WordAt(state, 8), VM_TreeHandle(code));
    EXPECT_EQ(WordAt(state, 8) + WordAt(state, 12), reference);
    EXPECT_EQ(WordAt(state, 16), 100001u);
    peer.Send(Message(8, reference, 0) + Message(4));
    EXPECT_EQ(Status(), 0u);
    EXPECT_FALSE(VM_BreakpointAt(0).Used());
    Code_FreeValue(&result);
    delete self;
    delete code;
    Runner_Switches.newExecutionEngine = true;
}

TEST_F(DebugLink, GameDataBlockStartsWithItsSections) {
    std::string r = Ask(Message(2), 28);
    EXPECT_EQ(r.substr(0, 20), Words({0xBE11C0DEu, 44, 2, 0x5645525Fu, 1}));
    EXPECT_EQ(WordAt(r, 20), 0x434F4445u);
}

TEST_F(DebugLink, MalformedMessagesCostOnlyTheConnection) {
    struct Case {
        const char* what;
        std::string bytes;
        bool dropped;
    } cases[] = {
        {"wrong magic", Words({0xDEADC0DEu, 44, 1}) + std::string(32, '\0'), true},
        {"wrong header size", Words({0xBE11C0DEu, 12, 1}) + std::string(32, '\0'), true},
        {"evaluation shorter than its header", Words({0xBE11C0DEu, 44, 9, 8, 0}), true},
        {"evaluation announcing 4 GiB", Words({0xBE11C0DEu, 44, 9, 0xFFFFFFFFu, 1}), true},
        {"string running past the message", Words({0xBE11C0DEu, 44, 9, 28, 1, 1, 0x7FFFFFFFu}), true},
        {"more entries than the message holds", Words({0xBE11C0DEu, 44, 9, 20, 3}), true},
        {"unknown command", Message(77), false},
        {"a message cut short", Words({0xBE11C0DEu, 44, 1}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(peer.Send(c.bytes));
        if (c.dropped) {
            EXPECT_TRUE(Dropped());
        } else {
            for (int i = 0; i < 20; ++i) Serve();
            EXPECT_EQ(peer.Receive(1, 20, Serve), ""); // nothing answered, still connected
        }
        peer.Close();
        for (int i = 0; i < 100; ++i) Serve();
        // The game goes on and takes the next debugger.
        ASSERT_TRUE(peer.Connect(port));
        ASSERT_TRUE(peer.Handshake(Serve));
        EXPECT_EQ(Status(), 0u);
    }
}

// Debuggers that reset before the game can greet them take nothing: the one place stays
// free for the next debugger.
TEST_F(DebugLink, DebuggersThatResetBeforeTheirGreetingLeaveThePlaceFree) {
    peer.Close();
    Serve();
    for (int i = 0; i < 3; ++i) {
        NetPeer gone;
        ASSERT_TRUE(gone.Connect(port));
        gone.Reset();
        Serve(); // accepted; the greeting finds the connection reset
    }
    ASSERT_TRUE(peer.Connect(port));
    ASSERT_TRUE(peer.Handshake(Serve));
    EXPECT_EQ(Status(), 0u);
}

TEST_F(DebugLink, OneDebuggerAtATimeOnTheLoopbackOnly) {
    NetPeer second;
    ASSERT_TRUE(second.Connect(port));
    std::string got = second.Receive(1, 200, Serve);
    EXPECT_EQ(got, ""); // closed at once, never greeted
    EXPECT_EQ(Status(), 0u);
    // It listens on the address it was given alone: 127.0.0.2 is not 127.0.0.1.
    Debug_StopServer();
    ASSERT_TRUE(Debug_StartServer(0, "127.0.0.2"));
    int other = Debug_ServerPort();
    NetPeer wrong;
    EXPECT_FALSE(wrong.Connect(other));
    Debug_StopServer();
    EXPECT_FALSE(Debug_StartServer(0, "not an address"));
    EXPECT_EQ(Debug_ServerPort(), -1);
}
