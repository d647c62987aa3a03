// The network on the loopback interface: name resolution, the built-ins' checks, servers with
// their handshake, framed packets and raw bytes (split, lying and flooding peers among them),
// client sockets, UDP, and events whose map, buffer or slot the script destroys.
#include "Builtin_Call.h"
#include "Files/Buffer/Function_Buffer.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Function.h"
#include "Files/Networking/Networking.h"
#include "Files/Support/Support_Map.h"
#include "Network_Peer.h"

#include <cerrno>
#include <netdb.h>
#include <functional>
#include <thread>

namespace {
// One delivered event as the game would read it from async_load.
struct Seen {
    int map = -1, type = 0, id = -1, socket = -1, buffer = -1, size = -1;
    std::string ip, bytes;
};
std::vector<Seen> g_seen;
std::function<void(const Seen&)> g_during; // what the "script" does inside the event

double MapReal(CDS_Map* m, const char* key, double fallback) {
    Value k(key);
    DS_MapNode* n = m->Find(&k.v);
    return n ? n->pair.value.real : fallback;
}
void Record(int32_t map) {
    CDS_Map* m = DS_Maps.Get(map);
    ASSERT_NE(m, nullptr);
    Seen s;
    s.map = map;
    s.type = int(MapReal(m, "type", 0));
    s.id = int(MapReal(m, "id", -1));
    s.socket = int(MapReal(m, "socket", -1));
    s.buffer = int(MapReal(m, "buffer", -1));
    s.size = int(MapReal(m, "size", -1));
    Value k("ip");
    if (DS_MapNode* n = m->Find(&k.v); n && n->pair.value.str) s.ip = n->pair.value.str;
    if (IBuffer* b = Buffer_Get(s.buffer)) s.bytes.assign((const char*)b->data, size_t(b->size));
    g_seen.push_back(s);
    if (g_during) g_during(s);
}
void Serve() {
    Network_ProcessAll();
}

int g_resolverCalls = 0;
int FakeResolver(const char* host, in_addr* address) {
    ++g_resolverCalls;
    if (std::strcmp(host, "LOCALHOST") != 0) return EAI_NONAME;
    address->s_addr = htonl(0x7F000002);
    return 0;
}

struct Network : BuiltinTest {
    TraceCapture trace;
    void (*runLoopHook)(int32_t) = Network_EventHook; // the run loop's, back after the test
    void SetUp() override {
        BuiltinTest::SetUp();
        Network_RegisterFunctions();
        MPlay_RegisterFunctions();
        Buffer_RegisterFunctions();
        Network_EventHook = Record;
        Socket_SetResolver(FakeResolver);
        g_seen.clear();
        g_during = nullptr;
        g_resolverCalls = 0;
        Network_HandshakeWaitMs = 5000;
    }
    void TearDown() override {
        Network_ShutdownAll();
        Network_EventHook = runLoopHook;
        Socket_SetResolver(nullptr);
        Socket_BroadcastAddress = INADDR_BROADCAST;
        Network_HandshakeWaitMs = 5000;
        g_during = nullptr;
        Buffer_FreeAll();
        DS_FreeAll();
        Code_Function_Free();
        BuiltinTest::TearDown();
    }
    static Value Run(const char* name, std::initializer_list<Value> args) { return CallNamed(name, args); }
    // Steps the network until `count` events were seen, at most about two seconds.
    static bool StepUntil(size_t count) {
        for (int i = 0; i < 2000 && g_seen.size() < count; ++i) {
            Network_ProcessAll();
            if (g_seen.size() < count) ::usleep(1000);
        }
        return g_seen.size() >= count;
    }
    // A TCP server of the built-ins on a free port: its id (the port in *port).
    static int Server(int* port, int clients = 16, int type = NETWORK_TCP) {
        *port = FreeLoopbackPort(type == NETWORK_TCP ? SOCK_STREAM : SOCK_DGRAM);
        return int(Run("network_create_server", {type, *port, clients}).Real());
    }
    // A buffer holding bytes: its id.
    static int BufferOf(const std::string& bytes) {
        int id = Buffer_Create(int32_t(bytes.size()), BUFFER_FIXED, 1);
        std::memcpy(Buffer_Get(id)->data, bytes.data(), bytes.size());
        return id;
    }
};
} // namespace

TEST_F(Network, ResolutionTakesLocalhostAndDottedTextWithoutTheResolver) {
    EXPECT_EQ(Run("network_resolve", {"localhost"}).Text(), "127.0.0.1");
    EXPECT_EQ(Run("network_resolve", {"10.20.30.40"}).Text(), "10.20.30.40");
    EXPECT_EQ(g_resolverCalls, 0);
    EXPECT_EQ(Run("network_resolve", {"LOCALHOST"}).Text(), "127.0.0.2"); // capitals go to the resolver
    EXPECT_EQ(Run("network_resolve", {"no.such.host"}).Text(), "");
    EXPECT_EQ(g_resolverCalls, 2);
    EXPECT_EQ(Socket_LastError, EAI_NONAME);
    EXPECT_EQ(Run("network_resolve", {1}).Text(), "");
    EXPECT_TRUE(Reported("Illegal argument type"));
    EXPECT_EQ(Run("network_resolve", {}).Text(), "");
    EXPECT_TRUE(Reported("Illegal argument count"));
}

TEST_F(Network, ErrorTextsKeepTheirWording) {
    const std::pair<int, const char*> cases[] = {
        {ECONNREFUSED, "Error (WSAECONNREFUSED): Connection refused.\r\n"},
        {EMSGSIZE, "Error (WSAEDESTADDRREQ): message too long\r\n"},
        {ENOPROTOOPT, "Error (WSAEPROTOTYPE): bad protocol option / protocol not available\r\n"},
        {EPROTONOSUPPORT, "Error (WSAEPROTONOSUPPORT): protocol not suppported\r\n"},
        {EAI_SERVICE, "Error (WSASERVICE_NOT_FOUND): (Winsock2)\r\n"},
        {ENOENT, ""},
    };
    for (const auto& [code, text] : cases)
        EXPECT_STREQ(Socket_ErrorText(code), text) << code;
    errno = ETIMEDOUT;
    Socket_PrintLastError();
    EXPECT_EQ(trace.Take(), "Error (WSAETIMEDOUT): Connection timed out.\r\n");
}

// Ids that name nothing, or the wrong kind of slot, give each built-in's default quietly;
// counts and kinds are reported.
TEST_F(Network, BuiltinsCheckCountsKindsAndIds) {
    int port = 0;
    int server = Server(&port);
    ASSERT_EQ(server, 0);
    int buffer = BufferOf("abc");
    ASSERT_EQ(Run("network_create_socket", {NETWORK_TCP}).Real(), 1);
    struct Case {
        const char* name;
        std::vector<Value> args;
        double result;
        const char* report; // null: nothing reported
    } cases[] = {
        {"network_create_socket", {}, -1, "Illegal argument count"},
        {"network_create_socket", {"0"}, -1, "Illegal argument type"},
        {"network_create_server", {0, port, 1024}, -1, "Illegal number of clients for server"},
        {"network_connect", {server, "127.0.0.1", port}, -1, nullptr}, // a server's slot
        {"network_connect", {63, "127.0.0.1", port}, -1, nullptr},     // a free slot
        {"network_connect_raw", {-1, "127.0.0.1", port}, -1, nullptr},
        {"network_connect", {0, 1, port}, 0, "Illegal argument type"},
        {"network_send_packet", {server, buffer, 3}, -1, nullptr},
        {"network_send_raw", {99, buffer, 3}, -1, nullptr},
        {"network_send_udp", {99, "127.0.0.1", port, buffer, 3}, -1, nullptr},
        {"network_send_broadcast", {server, port, 77, 3}, 0, "Illegal Buffer ID"},
        {"network_send_broadcast", {99, port, buffer, 3}, 0, nullptr},
        {"network_receive_packet", {0, 77, 3}, 0, "Illegal Buffer ID"},
        {"network_receive_packet", {0, buffer, 3}, 0, nullptr},
        {"network_destroy", {99}, -1, nullptr},
        {"network_set_timeout", {99, 10, 10}, 0, nullptr},
        {"network_set_timeout", {server, 10, 10}, 0, nullptr},
        {"network_create_server", {0, port + 65536, 4}, -1, nullptr}, // never another port
        {"network_connect_raw", {1, "127.0.0.1", port + 65536}, -1, nullptr},
    };
    for (Case& c : cases) {
        int32_t id = -1;
        ASSERT_TRUE(Code_Function_Find(c.name, &id)) << c.name;
        std::vector<ScriptValue> a;
        for (Value& v : c.args)
            a.push_back(v.v);
        Value r;
        BuiltinFunctions[id].function(&r.v, nullptr, nullptr, int32_t(a.size()), a.data());
        EXPECT_EQ(r.Real(), c.result) << c.name;
        if (c.report)
            EXPECT_TRUE(Reported(c.report)) << c.name;
        else
            EXPECT_TRUE(Quiet()) << c.name;
    }
    EXPECT_TRUE(Network_LiveSlot(server)); // none of it touched the server
}

TEST_F(Network, SlotsRunOutAtSixtyFourAndComeBack) {
    for (int i = 0; i < NETWORK_SLOTS; ++i)
        EXPECT_EQ(Run("network_create_socket", {NETWORK_TCP}).Real(), i);
    EXPECT_EQ(Run("network_create_socket", {NETWORK_UDP}).Real(), -1);
    Run("network_destroy", {5});
    EXPECT_EQ(Run("network_create_socket", {NETWORK_UDP}).Real(), 5);
    EXPECT_EQ(Run("network_create_socket", {NETWORK_BLUETOOTH}).Real(), -1);
    EXPECT_TRUE(Reported("Error: Bluetooth not yet implemented"));
}

TEST_F(Network, AServerOnATakenPortGivesItsSlotBack) {
    int port = 0;
    ASSERT_EQ(Server(&port), 0);
    trace.Take();
    EXPECT_EQ(Run("network_create_server", {NETWORK_TCP, port, 4}).Real(), -1);
    EXPECT_NE(trace.Take().find("cannot bind port "), std::string::npos);
    EXPECT_EQ(Run("network_create_socket", {NETWORK_TCP}).Real(), 1);
}

// The handshake admits a peer with a connect event; what it sends in one write (frames, an
// empty frame, stray bytes) arrives as data events in order, each buffer gone after its event.
TEST_F(Network, FramesAndRawBytesBecomeDataEventsInOrder) {
    int port = 0;
    int server = Server(&port);
    NetPeer peer;
    ASSERT_TRUE(peer.Connect(port));
    ASSERT_TRUE(peer.Handshake(Serve));
    ASSERT_TRUE(StepUntil(1));
    EXPECT_EQ(g_seen[0].type, NETWORK_EVENT_CONNECT);
    EXPECT_EQ(g_seen[0].id, server);
    const int client = g_seen[0].socket;
    EXPECT_EQ(client, 1);
    EXPECT_EQ(g_seen[0].ip, "127.0.0.1");

    ASSERT_TRUE(peer.Send(Frame("hello") + Frame("") + Frame("ab") + "xyz"));
    ASSERT_TRUE(StepUntil(4));
    ASSERT_EQ(g_seen.size(), 4u);
    const std::pair<int, std::string> want[] = {{5, "hello"}, {2, "ab"}, {3, "xyz"}};
    for (int i = 0; i < 3; ++i) {
        const Seen& s = g_seen[size_t(i) + 1];
        EXPECT_EQ(s.type, NETWORK_EVENT_DATA);
        EXPECT_EQ(s.id, client);
        EXPECT_EQ(s.size, want[i].first);
        EXPECT_EQ(s.bytes, want[i].second);
        EXPECT_EQ(s.ip, "127.0.0.1");
        EXPECT_EQ(Buffer_Get(s.buffer), nullptr);
    }

    // The server answers through the client's slot; the peer leaving raises the disconnect.
    int reply = BufferOf("pong");
    EXPECT_EQ(Run("network_send_packet", {client, reply, 4}).Real(), 16);
    EXPECT_EQ(peer.Receive(16, 2000), Frame("pong"));
    peer.Close();
    ASSERT_TRUE(StepUntil(5));
    EXPECT_EQ(g_seen[4].type, NETWORK_EVENT_DISCONNECT);
    EXPECT_EQ(g_seen[4].id, server);
    EXPECT_EQ(g_seen[4].socket, client);
    EXPECT_EQ(g_seen[4].ip, "");
    EXPECT_FALSE(Network_LiveSlot(client));
}

// Hostile peers beside a good one: a frame trickling in a byte at a time, a length far past
// what follows, a length above the largest packet, a flood and a peer that says nothing. The
// server keeps stepping and every packet of the good peer arrives, in order.
TEST_F(Network, HostilePeersNeitherStopTheServerNorCostAGoodPacket) {
    int port = 0;
    Server(&port, 16);
    NetPeer good, trickle, liar, huge, flood, silent;
    for (NetPeer* p : {&good, &trickle, &liar, &huge, &flood}) {
        ASSERT_TRUE(p->Connect(port));
        ASSERT_TRUE(p->Handshake(Serve));
    }
    ASSERT_TRUE(silent.Connect(port)); // greeted, never answers
    ASSERT_TRUE(StepUntil(5));
    const int goodId = g_seen[0].socket, trickleId = g_seen[1].socket, liarId = g_seen[2].socket,
              hugeId = g_seen[3].socket, floodId = g_seen[4].socket;
    g_seen.clear();

    const std::string piece = Frame("split across reads");
    ASSERT_TRUE(liar.Send(Frame("", 1000) + "only ten b")); // the rest never comes
    ASSERT_TRUE(huge.Send(Frame("abc", 0x7FFFFFFF)));       // no such packet: raw bytes
    const std::string flooding(8 << 20, 'f');               // far above a step's read
    std::thread flooder([&] { flood.Send(flooding); });
    int sentGood = 0;
    for (int round = 0; round < 400; ++round) {
        if (round < int(piece.size())) trickle.Send(piece.substr(size_t(round), 1));
        if (round % 4 == 0) good.Send(Frame("good " + std::to_string(sentGood++)));
        Network_ProcessAll();
    }
    auto bytesFrom = [&](int id) {
        size_t n = 0;
        for (const Seen& s : g_seen)
            n += s.id == id ? s.bytes.size() : 0;
        return n;
    };
    for (int i = 0; i < 3000 && bytesFrom(floodId) < flooding.size(); ++i) {
        Network_ProcessAll();
        ::usleep(500);
    }
    flooder.join();
    std::vector<std::string> fromGood, fromTrickle, fromHuge;
    for (const Seen& s : g_seen) {
        if (s.id == goodId) fromGood.push_back(s.bytes);
        if (s.id == trickleId) fromTrickle.push_back(s.bytes);
        if (s.id == hugeId) fromHuge.push_back(s.bytes);
        if (s.id == liarId) ADD_FAILURE() << "the unfinished frame raised " << s.size << " bytes";
    }
    ASSERT_EQ(fromGood.size(), size_t(sentGood));
    for (int i = 0; i < sentGood; ++i)
        EXPECT_EQ(fromGood[size_t(i)], "good " + std::to_string(i));
    EXPECT_EQ(fromTrickle, std::vector<std::string>{"split across reads"});
    EXPECT_EQ(fromHuge, std::vector<std::string>{Frame("abc", 0x7FFFFFFF)});
    EXPECT_EQ(bytesFrom(floodId), flooding.size());
}

TEST_F(Network, AFullServerAndAWrongHelloCloseTheConnection) {
    int port = 0;
    Server(&port, 2);
    NetPeer a, b, c;
    ASSERT_TRUE(a.Connect(port) && a.Handshake(Serve));
    ASSERT_TRUE(b.Connect(port) && b.Handshake(Serve));
    ASSERT_TRUE(c.Connect(port));
    EXPECT_EQ(c.Receive(NETWORK_GREETING_SIZE, 500, Serve), ""); // accepted and closed at once
    ASSERT_TRUE(StepUntil(2));
    EXPECT_EQ(g_seen.size(), 2u);

    a.Close();
    ASSERT_TRUE(StepUntil(3)); // a's slot (1) is free again
    NetPeer wrong;
    ASSERT_TRUE(wrong.Connect(port));
    EXPECT_EQ(wrong.Receive(NETWORK_GREETING_SIZE, 2000, Serve).size(), size_t(NETWORK_GREETING_SIZE));
    EXPECT_TRUE(wrong.Send(std::string(16, 'x')));
    EXPECT_EQ(wrong.Receive(1, 2000, Serve), ""); // closed without a reply
    EXPECT_EQ(g_seen.size(), 3u);                 // and without an event
    EXPECT_FALSE(Network_LiveSlot(1));
}

// A peer that resets before the server can greet it has vanished like any peer that leaves:
// its slot and its place under the limit come back and its disconnect is raised. Past the
// limit a good peer is still served, and destroying the server before the slots is clean.
TEST_F(Network, PeersThatResetBeforeTheirGreetingLeaveNothingBehind) {
    int port = 0;
    const int server = Server(&port, 2);
    for (int i = 0; i < 4; ++i) {
        NetPeer gone;
        ASSERT_TRUE(gone.Connect(port));
        gone.Reset();
        Serve(); // accepted; the greeting finds the connection reset
    }
    EXPECT_EQ(g_seen.size(), 4u);
    for (const Seen& s : g_seen) {
        EXPECT_EQ(s.type, NETWORK_EVENT_DISCONNECT);
        EXPECT_EQ(s.id, server);
        EXPECT_EQ(s.socket, server + 1); // the lowest free slot, free again each time
    }
    EXPECT_EQ(Network_Slots[server].server->clientCount, 0);
    EXPECT_FALSE(Network_LiveSlot(server + 1));
    g_seen.clear();

    NetPeer good;
    ASSERT_TRUE(good.Connect(port));
    ASSERT_TRUE(good.Handshake(Serve));
    ASSERT_TRUE(StepUntil(1));
    EXPECT_EQ(g_seen[0].type, NETWORK_EVENT_CONNECT);
    Run("network_destroy", {server}); // its client keeps its slot until the end of the test
    EXPECT_TRUE(Network_LiveSlot(g_seen[0].socket));
}

// A client socket of the built-ins against this program's own server, against peers of other
// protocols and against one that says nothing; the client reads what the server sends it.
TEST_F(Network, ClientSocketsConnectWithAndWithoutTheHandshake) {
    int port = 0;
    int server = Server(&port);
    int client = int(Run("network_create_socket", {NETWORK_TCP}).Real());
    EXPECT_EQ(Run("network_connect", {client, "localhost", port}).Real(), 0);
    ASSERT_TRUE(StepUntil(1));
    EXPECT_EQ(g_seen[0].type, NETWORK_EVENT_CONNECT);
    const int admitted = g_seen[0].socket;
    int bytes = BufferOf("to the client");
    EXPECT_EQ(Run("network_send_packet", {admitted, bytes, 13}).Real(), 25);
    ASSERT_TRUE(StepUntil(2));
    EXPECT_EQ(g_seen[1].id, client);
    EXPECT_EQ(g_seen[1].bytes, "to the client");
    Run("network_destroy", {client});
    ASSERT_TRUE(StepUntil(3));
    EXPECT_EQ(g_seen[2].type, NETWORK_EVENT_DISCONNECT);
    EXPECT_EQ(g_seen[2].socket, admitted);
    EXPECT_EQ(Network_Slots[server].server->clientCount, 0);

    // Peers that are not servers of this protocol. Each listens; a thread answers as it does.
    Network_HandshakeWaitMs = 100;
    struct Other {
        std::string says;
        double result;
    } others[] = {
        {"hello", 0},                                               // a banner: connected as it is
        {"", 0},                                                    // nothing in time: the same
        {std::string(Network_Greeting, NETWORK_GREETING_SIZE), -1}, // greets, never replies
    };
    for (const Other& o : others) {
        int listenPort = FreeLoopbackPort();
        int l = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a = LoopbackAddress(listenPort);
        ASSERT_EQ(::bind(l, (sockaddr*)&a, sizeof a), 0);
        ::listen(l, 1);
        std::thread other([&] {
            int s = ::accept(l, nullptr, nullptr);
            if (!o.says.empty()) ::send(s, o.says.data(), o.says.size(), MSG_NOSIGNAL);
            char sink[64];
            pollfd p{s, POLLIN, 0};
            for (int i = 0; i < 100 && ::poll(&p, 1, 10) >= 0; ++i)
                if ((p.revents & POLLIN) && ::recv(s, sink, sizeof sink, 0) <= 0) break;
            ::close(s);
        });
        int s = int(Run("network_create_socket", {NETWORK_TCP}).Real());
        EXPECT_EQ(Run("network_connect", {s, "127.0.0.1", listenPort}).Real(), o.result) << o.says;
        Run("network_destroy", {s});
        other.join();
        ::close(l);
    }
    int raw = int(Run("network_create_socket", {NETWORK_TCP}).Real());
    EXPECT_NE(Run("network_connect_raw", {raw, "127.0.0.1", FreeLoopbackPort()}).Real(), 0); // refused
}

// UDP: framed and raw datagrams to a server, an empty datagram that must not hold up those
// behind it, and broadcasts (pointed at loopback here) through one reused socket.
TEST_F(Network, UdpDatagramsReachTheServer) {
    int port = 0;
    int server = Server(&port, 4, NETWORK_UDP);
    ASSERT_GE(server, 0);
    int s = int(Run("network_create_socket", {NETWORK_UDP}).Real());
    int bytes = BufferOf("datagram");
    EXPECT_EQ(Run("network_send_udp", {s, "127.0.0.1", port, bytes, 8}).Real(), 0);
    int raw = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to = LoopbackAddress(port);
    ::sendto(raw, "", 0, 0, (sockaddr*)&to, sizeof to);
    ::sendto(raw, "after empty", 11, 0, (sockaddr*)&to, sizeof to);
    ::close(raw);
    Socket_BroadcastAddress = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(Run("network_send_broadcast", {s, port, bytes, 4}).Real(), 0);
    int handle = Network_Slots[s].socket->broadcastHandle;
    EXPECT_EQ(Run("network_send_broadcast", {s, port, bytes, 3}).Real(), 0);
    EXPECT_EQ(Network_Slots[s].socket->broadcastHandle, handle);
    ASSERT_TRUE(StepUntil(4));
    const char* want[] = {"datagram", "after empty", "data", "dat"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(g_seen[size_t(i)].id, server);
        EXPECT_EQ(g_seen[size_t(i)].bytes, want[i]);
        EXPECT_EQ(g_seen[size_t(i)].ip, "127.0.0.1");
    }
}

// What a script may do inside the event: destroy async_load's map, delete the packet's buffer
// and make a new one (which takes its id), destroy the server being served.
TEST_F(Network, ScriptsMayDestroyWhatTheirEventUses) {
    int port = 0;
    int server = Server(&port);
    NetPeer peer;
    ASSERT_TRUE(peer.Connect(port) && peer.Handshake(Serve));
    ASSERT_TRUE(StepUntil(1));
    int made = -1, mapOfFirst = -1;
    g_during = [&](const Seen& s) {
        if (s.type != NETWORK_EVENT_DATA) return;
        if (made < 0) {
            mapOfFirst = s.map;
            DS_MapDestroyId(s.map);
            EXPECT_EQ(DS_Maps.Store(new CDS_Map()), s.map); // the script's own map, in the freed id
            Run("buffer_delete", {s.buffer});
            made = int(Run("buffer_create", {4, BUFFER_GROW, 1}).Real());
            EXPECT_EQ(made, s.buffer);
        } else {
            Run("network_destroy", {server});
        }
    };
    ASSERT_TRUE(peer.Send(Frame("one")));
    ASSERT_TRUE(StepUntil(2));
    EXPECT_NE(Buffer_Get(made), nullptr); // the script's buffer stays
    ASSERT_TRUE(peer.Send(Frame("two")));
    ASSERT_TRUE(StepUntil(3));
    EXPECT_NE(DS_Maps.Get(mapOfFirst), nullptr); // the script's map was neither destroyed nor used
    EXPECT_NE(g_seen[2].map, mapOfFirst);
    Network_ProcessAll();
    EXPECT_FALSE(Network_LiveSlot(server));
    EXPECT_TRUE(Network_LiveSlot(g_seen[0].socket)); // its admitted client keeps its slot
}

// A send never takes bytes past the buffer, and a send to a peer that has gone gives an error
// instead of ending the program.
TEST_F(Network, SendsStayInsideTheBufferAndSurviveAClosedPeer) {
    int port = 0;
    Server(&port);
    NetPeer peer;
    ASSERT_TRUE(peer.Connect(port) && peer.Handshake(Serve));
    ASSERT_TRUE(StepUntil(1));
    int client = g_seen[0].socket;
    int bytes = BufferOf("four");
    EXPECT_EQ(Run("network_send_packet", {client, bytes, 1000}).Real(), 16);
    EXPECT_EQ(peer.Receive(16, 2000), Frame("four"));
    EXPECT_EQ(Run("network_send_raw", {client, bytes, -1}).Real(), -1);
    peer.Close();
    double last = 0;
    for (int i = 0; i < 50 && last >= 0; ++i)
        last = Run("network_send_raw", {client, bytes, 4}).Real();
    EXPECT_EQ(last, -1);
}

TEST_F(Network, LegacyMultiplayerAnswersAsIfAlone) {
    EXPECT_EQ(Run("mplay_init_tcpip", {"10.0.0.1"}).Real(), 0);
    EXPECT_EQ(Run("mplay_connect_status", {}).Real(), 0);
    EXPECT_EQ(Run("mplay_message_name", {}).Text(), "(unknown)");
    EXPECT_EQ(Run("mplay_session_name", {0}).Text(), "");
    EXPECT_EQ(Run("mplay_message_send", {"player", 1, 2}).Real(), 0);
    EXPECT_EQ(Run("mplay_ipaddress", {}).Text(), "");
    int32_t first = -1, last = -1;
    ASSERT_TRUE(Code_Function_Find("mplay_init_ipx", &first));
    ASSERT_TRUE(Code_Function_Find("mplay_ipaddress", &last));
    EXPECT_EQ(last - first, 28);
    EXPECT_EQ(BuiltinFunctions[first + 3].argumentCount, 5); // mplay_init_serial
}
