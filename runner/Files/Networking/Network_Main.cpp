// Network_Main: the 64 network slots, the step's socket phase and the delivery of network
// events with their one reused async_load map.
#include "Files/Networking/Networking.h"
#include "Files/Support/Support_Map.h"

#include <sys/socket.h>

NetworkSlot Network_Slots[NETWORK_SLOTS];
void (*Network_EventHook)(int32_t map) = nullptr;

namespace {
// Scopes inside which slots are only marked for destruction (see NetworkBusy).
int32_t g_busyDepth = 0;

// The event map: made on the first event, emptied before each. A script may destroy it during
// an event; its serial tells whether the id still names the map made here.
int32_t g_eventMap = -1;
uint64_t g_eventMapSerial = 0;

int32_t EventMap() {
    CDS_Map* map = DS_Maps.Get(g_eventMap);
    if (map && map->serial == g_eventMapSerial) {
        map->Clear();
        return g_eventMap;
    }
    map = new CDS_Map(8);
    g_eventMapSerial = map->serial;
    g_eventMap = DS_Maps.Store(map);
    return g_eventMap;
}

void Deliver(int32_t map) {
    if (Network_EventHook) Network_EventHook(map);
}

void FreeDoomed() {
    for (int32_t id = 0; id < NETWORK_SLOTS; ++id)
        if (Network_Slots[id].used && Network_Slots[id].doomed) Network_DestroySlot(id);
}

// A client socket of the built-ins: what has arrived, walked into events.
void ReadSocket(kxSocket* s) {
    if (s->type == NETWORK_UDP) {
        // One datagram at a time, so that each is walked alone; an empty one is read too (a
        // size query cannot tell it from none, and it would hold up those behind it).
        for (int32_t datagrams = 0; datagrams < 4096 && s->handle >= 0; ++datagrams) {
            int r = s->RecvFrom(s->dataBlock, s->dataBlockSize, MSG_DONTWAIT, s->addressText);
            if (r < 0) break;
            s->HandlePackets(r, s->dataBlock);
        }
        return;
    }
    int n = s->ReadAvailable();
    if (n > 0 || s->pendingUnwalked) s->ReceiveStream(s->dataBlock, n);
}
} // namespace

NetworkBusy::NetworkBusy() {
    ++g_busyDepth;
}
NetworkBusy::~NetworkBusy() {
    if (--g_busyDepth == 0) FreeDoomed();
}

int32_t Network_AllocSlot() {
    for (int32_t id = 0; id < NETWORK_SLOTS; ++id)
        if (!Network_Slots[id].used) {
            Network_Slots[id] = NetworkSlot{};
            Network_Slots[id].used = true;
            return id;
        }
    return -1;
}

NetworkSlot* Network_LiveSlot(int32_t id) {
    if (id < 0 || id >= NETWORK_SLOTS) return nullptr;
    NetworkSlot& slot = Network_Slots[id];
    return slot.used && !slot.doomed ? &slot : nullptr;
}

int32_t Network_FreeSlotOfSocket(kxSocket* socket) {
    for (int32_t id = 0; id < NETWORK_SLOTS; ++id) {
        NetworkSlot& slot = Network_Slots[id];
        if (!slot.used || slot.socket != socket) continue;
        kxServer* server = slot.server;
        slot = NetworkSlot{};
        socket->CloseAll();
        delete socket;
        delete server;
        return id;
    }
    return -1;
}

void Network_DestroySlot(int32_t id) {
    if (id < 0 || id >= NETWORK_SLOTS || !Network_Slots[id].used) return;
    NetworkSlot& slot = Network_Slots[id];
    if (g_busyDepth > 0) {
        // Something up the stack may be walking this socket or server: free it afterwards.
        slot.doomed = true;
        return;
    }
    kxServer* server = slot.server;
    kxSocket* socket = slot.socket;
    slot = NetworkSlot{};
    delete server;
    if (socket) {
        socket->CloseAll();
        delete socket;
    }
}

void Network_ServeAllServers() {
    NetworkBusy busy;
    for (int32_t id = 0; id < NETWORK_SLOTS; ++id)
        if (NetworkSlot* slot = Network_LiveSlot(id); slot && slot->server) slot->server->Process();
}

void Network_ProcessAll() {
    NetworkBusy busy;
    for (int32_t id = 0; id < NETWORK_SLOTS; ++id) {
        NetworkSlot* slot = Network_LiveSlot(id);
        if (!slot) continue;
        if (slot->server) {
            slot->server->Process();
        } else if (kxSocket* s = slot->socket; s && !s->server && s->dataBlock && !s->busy) {
            // Clients that a server admitted are read by it (a destroyed server's stay unread).
            ReadSocket(s);
        }
    }
}

void Network_ShutdownAll() {
    for (int32_t id = 0; id < NETWORK_SLOTS; ++id)
        Network_DestroySlot(id);
}

void Network_RaiseConnectEvent(int32_t serverId, int32_t socketId, bool connected) {
    int32_t map = EventMap();
    DS_MapAddReal(map, "type", connected ? NETWORK_EVENT_CONNECT : NETWORK_EVENT_DISCONNECT);
    DS_MapAddReal(map, "id", serverId);
    DS_MapAddReal(map, "socket", socketId);
    const NetworkSlot* slot = connected ? Network_LiveSlot(socketId) : nullptr;
    DS_MapAddText(map, "ip", slot && slot->socket ? slot->socket->addressText : "");
    Deliver(map);
}

void Network_RaiseDataEvent(int32_t socketId, int32_t bufferId, int32_t size) {
    int32_t map = EventMap();
    DS_MapAddReal(map, "type", NETWORK_EVENT_DATA);
    DS_MapAddReal(map, "id", socketId);
    DS_MapAddReal(map, "buffer", bufferId);
    DS_MapAddReal(map, "size", size);
    const char* ip = "";
    if (const NetworkSlot* slot = Network_LiveSlot(socketId)) {
        if (slot->server && slot->server->listenSocket)
            ip = slot->server->listenSocket->addressText;
        else if (slot->socket)
            ip = slot->socket->addressText;
    }
    DS_MapAddText(map, "ip", ip);
    Deliver(map);
}
