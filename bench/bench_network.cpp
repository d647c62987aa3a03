// The network under load on the loopback interface: one server game (a TCP server of the
// built-ins and an object whose Other 68 handler, in script text, counts every data event)
// against 63 clients on their own threads, each sending 10,000 framed packets of 16 bytes as
// one write apiece. The server steps back to back; printed: packets a second, the server's
// socket-phase time per step (mean, median, p99, max), packets lost, and the step time of
// the same server and clients when nothing arrives. 63 clients: the server's own slot and its
// clients share the 64 network slots.
#include "Files/Buffer/Function_Buffer.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Console.h"
#include "Files/Code/Code_Function.h"
#include "Files/Language/Code_Execute.h"
#include "Files/Networking/Networking.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Events.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Object/Object_Main.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Files/Support/Support_Services.h"
#include "Network_Peer.h"
#include "Test_World.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {
constexpr int kClients = NETWORK_SLOTS - 1;
constexpr int kPackets = 10000;
constexpr int kPayload = 16;

int64_t g_packets = 0, g_bytes = 0;
void F_BenchCount(ScriptValue*, CInstance*, CInstance*, int32_t, ScriptValue* args) {
    ++g_packets;
    g_bytes += int64_t(args[0].real);
}

using Clock = std::chrono::steady_clock;
double Us(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

struct Steps {
    std::vector<double> us;
    void Print(const char* what) {
        std::vector<double> s = us;
        std::sort(s.begin(), s.end());
        double sum = 0;
        for (double x : s)
            sum += x;
        std::printf("%-34s %9.1f %9.1f %9.1f %9.1f %8zu\n", what, sum / double(s.size()), s[s.size() / 2],
                    s[s.size() * 99 / 100], s.back(), s.size());
    }
};
} // namespace

// The server's connect and disconnect lines are not part of the result.
struct QuietConsole : tagIConsole {
    void Output(const char*, ...) override {}
};
int main() {
    static QuietConsole console;
    TraceConsole = &console;
    TestWorld world;
    world.Begin();
    Code_Function_Add("bench_count", F_BenchCount, 1);
    DS_RegisterFunctions();
    Buffer_RegisterFunctions();
    Network_RegisterFunctions();

    // The server game: one instance of an object that counts what arrives.
    int32_t object = world.AddObject();
    auto* code = new CCode("if ds_map_find_value(async_load, 'type') == 3 "
                           "bench_count(ds_map_find_value(async_load, 'size'))",
                           false);
    if (!code->Compile("network")) {
        std::printf("the handler does not compile\n");
        return 1;
    }
    TestWorld_Handle(object, EVENT_OTHER, OTHER_ASYNC_NETWORK, code);
    ObjectLists_Build();
    world.Make(0, 0, object);

    const int port = FreeLoopbackPort();
    auto* server = new kxServer();
    int32_t id = Network_AllocSlot();
    if (server->Start(NETWORK_TCP, port, 1000, false) != 0) {
        std::printf("no server on port %d\n", port);
        return 1;
    }
    server->SetId(id);
    Network_Slots[id].server = server;

    // The clients: connected and greeted first, then all of them send at once.
    std::atomic<int> ready{0}, failed{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c)
        clients.emplace_back([&, c] {
            NetPeer peer;
            // A burst of connections overflows the listen queue (5): some wait for the
            // system's retries, which take seconds.
            // One at a time: a burst overflows the listen queue (5 deep), and the system's
            // retries of a dropped connection take seconds.
            while (ready < c)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (!peer.Connect(port) || !peer.Handshake(nullptr)) {
                ++failed;
                ++ready;
                return;
            }
            ++ready;
            while (!go)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::string payload(kPayload, char('a' + c % 26));
            std::string frame = Frame(payload);
            for (int p = 0; p < kPackets; ++p)
                if (!peer.Send(frame)) {
                    ++failed;
                    break;
                }
            // The peer stays until the server has read everything (closing early is no loss,
            // but a disconnect event would be counted in the step times).
            while (go)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        });
    auto connecting = Clock::now();
    while (ready < kClients && Clock::now() - connecting < std::chrono::seconds(60))
        Network_ProcessAll();

    const int64_t expected = int64_t(kClients - failed) * kPackets;
    Steps load;
    go = true;
    auto start = Clock::now();
    while (g_packets < expected && Clock::now() - start < std::chrono::seconds(120)) {
        auto t = Clock::now();
        Network_ProcessAll();
        load.us.push_back(Us(Clock::now() - t));
    }
    double seconds = Us(Clock::now() - start) / 1e6;

    Steps idle;
    for (int i = 0; i < 2000; ++i) {
        auto t = Clock::now();
        Network_ProcessAll();
        idle.us.push_back(Us(Clock::now() - t));
    }
    go = false;
    for (std::thread& t : clients)
        t.join();

    std::printf("network load: %d clients x %d framed packets of %d bytes, one server game\n", kClients,
                kPackets, kPayload);
    std::printf("clients that could not connect or send   %d\n", failed.load());
    std::printf("packets received                         %lld of %lld (lost %lld)\n", (long long)g_packets,
                (long long)expected, (long long)(expected - g_packets));
    std::printf("payload bytes received                   %lld\n", (long long)g_bytes);
    std::printf("time to receive all                      %.3f s\n", seconds);
    std::printf("packets per second                       %.0f\n", double(g_packets) / seconds);
    std::printf("%-34s %9s %9s %9s %9s %8s\n", "socket phase per step (us)", "mean", "median", "p99", "max",
                "steps");
    load.Print("under load");
    idle.Print("idle, 63 clients connected");
    Network_ShutdownAll();
    world.End();
    Buffer_FreeAll();
    DS_FreeAll();
    Code_Function_Free();
    return g_packets == expected && failed == 0 ? 0 : 1;
}
