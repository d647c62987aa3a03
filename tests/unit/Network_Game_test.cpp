// A game in script text that talks to itself on the loopback interface through its Other 68
// events: a TCP server with two clients exchanging framed packets and raw bytes, connect and
// disconnect events, and a UDP exchange, over the real step.
#include "Files/Buffer/Function_Buffer.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Error.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Networking/Networking.h"
#include "Files/Room/Room_Registry.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Room.h"
#include "Files/Run/Run_Step.h"
#include "Files/Script/Script_Main.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Files/Support/Support_Services.h"
#include "Network_Peer.h"
#include "World_Test.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace {
// Collects each line the game's trace calls produce, in arrival order; SetUp clears it so every
// test starts with none.
std::vector<std::string> g_lines;
// Entry 0 is a TCP port and entries 1 and 2 are UDP ports, all picked in SetUp; the script reads
// them through test_port(i).
int g_ports[3];

// Joins the arguments with single spaces. Strings go in as text, with a null string as nothing,
// and reals are printed with %g, so 82.0 becomes "82". Each call adds exactly one line.
void F_Trace(ScriptValue*, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    std::string line;
    for (int32_t i = 0; i < count; ++i) {
        if (i) line += ' ';
        if (Value_Kind(&args[i]) == VALUE_STRING) {
            line += args[i].str ? args[i].str : "";
        } else {
            char n[32];
            std::snprintf(n, sizeof n, "%g", args[i].real);
            line += n;
        }
    }
    g_lines.push_back(line);
}
// The first argument's real is truncated to an index, so test_port(1) gives the first UDP port.
void F_TestPort(ScriptValue* result, CInstance*, CInstance*, int32_t, ScriptValue* args) {
    result->real = g_ports[int(args[0].real)];
}

struct NetworkGame : WorldTest {
    void SetUp() override {
        WorldTest::SetUp();
        g_lines.clear();
        // FreeLoopbackPort closes its probe socket, so each port was only free at the moment it
        // was picked.
        g_ports[0] = FreeLoopbackPort();
        g_ports[1] = FreeLoopbackPort(SOCK_DGRAM);
        g_ports[2] = FreeLoopbackPort(SOCK_DGRAM);
        Code_Function_Add("trace", F_Trace, -1);
        Code_Function_Add("test_port", F_TestPort, 1);
        DS_RegisterFunctions();
        Buffer_RegisterFunctions();
        Network_RegisterFunctions();
        Run_RoomChangeRequest = ROOM_CHANGE_NONE;
        Code_Error_ResetState();
    }
    void TearDown() override {
        Network_ShutdownAll();
        EndGame();
        Runner_FreeCarriedInstances();
        Room_Free();
        Script_Free();
        // Points Run_Room back at the fixture's own room once the loaded rooms are freed.
        Run_Room = &room;
        Buffer_FreeAll();
        DS_FreeAll();
        WorldTest::TearDown();
    }
};
} // namespace

TEST_F(NetworkGame, ServerAndTwoClientsTalkOverTheStep) {
    ASSERT_TRUE(Load(std::filesystem::path(WARPLINE_TEST_GAMES) / "network.kxr")) << Trace();
    ASSERT_TRUE(Script_Prepare() && Object_Prepare() && Room_Prepare()) << Code_Error_CompileText;
    StartGame();
    std::vector<std::string> want = {
        "servers 1 1",
        "connect 0",
        "connect 0",
        "server connect 127.0.0.1",
        "server connect 127.0.0.1",
        "server packet one",
        "server packet two",
        "server raw 82 5",
        "server raw 82 5",
        "client got echo one",
        "client got echo two",
        "server disconnect ",
        "server disconnect ",
        "server udp ping 127.0.0.1",
        "client udp udp back",
    };
    // The server and client events interleave differently from run to run, so both lists are
    // sorted and only which lines appeared is compared.
    std::sort(want.begin(), want.end());
    // Runs at most 2000 steps and stops once as many lines as expected have arrived. The 1 ms
    // sleep gives the loopback sockets time to deliver between steps.
    for (int step = 0; step < 2000 && g_lines.size() < want.size(); ++step) {
        Run_Step();
        if (g_lines.size() < want.size()) ::usleep(1000);
    }
    // Five more steps let any surplus line appear and show up as a mismatch.
    for (int step = 0; step < 5; ++step)
        Run_Step(); // nothing more comes
    std::vector<std::string> got = g_lines;
    std::sort(got.begin(), got.end());
    std::ostringstream all;
    // The unsorted arrival order goes into the failure message.
    for (const std::string& l : g_lines)
        all << l << '\n';
    EXPECT_EQ(got, want) << all.str() << Output() << Trace();
    EXPECT_EQ(Code_Error_LastText, nullptr) << Code_Error_LastText;
}
