// NetworkFuzz: outside bytes as a script's server reads them from a peer, as the fuzz target and
// the corpus replay run them. The peer is real, on the loopback interface: a TCP client that is
// greeted and then says its hello or not, or a sender of UDP datagrams. Each piece of the input
// is one send, so a hello or a frame split across reads arrives as the transport would split
// it; the server is served after each. Data events read their whole buffer and answer
// with it as a framed packet, as an echoing game would.
//
// Input: a byte of flags (bit 0: datagrams, bit 1: the TCP peer says its hello first), then
// pieces, each a 16-bit little-endian length and that many bytes (a short last piece takes
// what is left). A run is good when the server let the peer go again: no client counted, no
// slot taken but the servers'.
#pragma once
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Console.h"
#include "Files/Networking/Networking.h"
#include "Files/Support/Support_Map.h"
#include "unit/Network_Peer.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Trace lines (a client's arrival and departure) dropped.
struct NetworkFuzzQuiet : tagIConsole {
    void Output(const char*, ...) override {}
};

// The input's pieces after the flags byte.
inline std::vector<std::string> Fuzz_NetworkPieces(const uint8_t* data, size_t size) {
    std::vector<std::string> pieces;
    for (size_t at = 1; at + 2 <= size;) {
        size_t n = size_t(data[at]) | size_t(data[at + 1]) << 8;
        at += 2;
        if (n > size - at) n = size - at;
        pieces.emplace_back((const char*)data + at, n);
        at += n;
    }
    return pieces;
}

struct NetworkFuzzWorld {
    int32_t tcp = -1, udp = -1; // the servers' slots
    int tcpPort = -1, udpPort = -1;
    int sender = -1; // the UDP peer's socket
    tagIConsole* trace = nullptr;
    void (*hook)(int32_t) = nullptr;
};
inline NetworkFuzzWorld g_networkFuzz;

// A data event as a game reads it from async_load: the packet's bytes read whole and sent back
// framed through the socket that received them (nothing for a UDP server's listening socket).
inline void Fuzz_NetworkEvent(int32_t map) {
    CDS_Map* m = DS_Maps.Get(map);
    if (!m) return;
    double type = 0, id = -1, buffer = -1, size = -1;
    for (DS_MapNode* n = m->First(); n; n = m->Next(n)) {
        const char* key = n->pair.key.str;
        double* into = !std::strcmp(key, "type")     ? &type
                       : !std::strcmp(key, "id")     ? &id
                       : !std::strcmp(key, "buffer") ? &buffer
                       : !std::strcmp(key, "size")   ? &size
                                                     : nullptr;
        if (into) *into = n->pair.value.real;
    }
    if (int32_t(type) != NETWORK_EVENT_DATA) return;
    IBuffer* b = Buffer_Get(int32_t(buffer));
    if (!b || b->size != int32_t(size)) __builtin_trap(); // the event names a buffer of its size
    std::string bytes((const char*)b->data, size_t(b->size));
    NetworkSlot* slot = Network_LiveSlot(int32_t(id));
    if (slot && slot->socket) slot->socket->SendPacket(bytes.data(), int(bytes.size()));
}

inline int32_t Fuzz_NetworkServer(int32_t type, int* port) {
    int32_t id = Network_AllocSlot();
    auto* server = new kxServer();
    if (server->Start(type, 0, 4, false) != 0) {
        delete server;
        Network_Slots[id] = NetworkSlot{};
        return -1;
    }
    server->SetId(id);
    Network_Slots[id].server = server;
    *port = server->BoundPort();
    return id;
}

inline bool Fuzz_NetworkSetUp() {
    static NetworkFuzzQuiet quiet;
    NetworkFuzzWorld& w = g_networkFuzz;
    w.trace = TraceConsole;
    TraceConsole = &quiet;
    w.hook = Network_EventHook;
    Network_EventHook = Fuzz_NetworkEvent;
    w.tcp = Fuzz_NetworkServer(NETWORK_TCP, &w.tcpPort);
    w.udp = Fuzz_NetworkServer(NETWORK_UDP, &w.udpPort);
    w.sender = ::socket(AF_INET, SOCK_DGRAM, 0);
    return w.tcp >= 0 && w.udp >= 0 && w.sender >= 0;
}

inline void Fuzz_NetworkTearDown() {
    NetworkFuzzWorld& w = g_networkFuzz;
    Network_ShutdownAll();
    DS_FreeAll(); // the event map
    if (w.sender >= 0) ::close(w.sender);
    Network_EventHook = w.hook;
    TraceConsole = w.trace;
    w = NetworkFuzzWorld{};
}

// The step's pass over the one server a run talks to (the other one would only wait out its
// time-out each step).
inline void Fuzz_NetworkServe(int32_t id) {
    NetworkBusy busy;
    if (NetworkSlot* slot = Network_LiveSlot(id)) slot->server->Process();
}
inline void Fuzz_NetworkServeTcp() {
    Fuzz_NetworkServe(g_networkFuzz.tcp);
}
inline void Fuzz_NetworkServeUdp() {
    Fuzz_NetworkServe(g_networkFuzz.udp);
}

inline bool Fuzz_NetworkRead(const uint8_t* data, size_t size) {
    NetworkFuzzWorld& w = g_networkFuzz;
    if (size == 0) return true;
    const std::vector<std::string> pieces = Fuzz_NetworkPieces(data, size);
    if (data[0] & 1) {
        sockaddr_in to = LoopbackAddress(w.udpPort);
        for (const std::string& p : pieces) {
            ::sendto(w.sender, p.data(), p.size(), 0, (const sockaddr*)&to, sizeof to);
            Fuzz_NetworkServeUdp();
        }
    } else {
        kxServer* server = Network_Slots[w.tcp].server;
        NetPeer peer;
        if (!peer.Connect(w.tcpPort) || !peer.Greeted(Fuzz_NetworkServeTcp, 2000)) return false;
        if ((data[0] & 2) && !peer.Hello(Fuzz_NetworkServeTcp, 2000)) return false;
        for (const std::string& p : pieces) {
            if (!peer.Send(p)) break; // the server has closed the connection
            Fuzz_NetworkServeTcp();
            peer.Drain();
        }
        peer.Reset();
        for (int i = 0; i < 1000 && server->clientCount > 0; ++i)
            Fuzz_NetworkServeTcp();
        if (server->clientCount != 0) return false;
    }
    for (int32_t id = 0; id < NETWORK_SLOTS; ++id)
        if (Network_Slots[id].used && id != w.tcp && id != w.udp) return false;
    return true;
}
