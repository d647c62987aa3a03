// Function_Network: the network built-ins and their registration.
//
// Each checks the argument count ("Illegal argument count") and kinds ("Illegal argument
// type"), reported without stopping the script. A socket id that names no live slot, or a
// slot of the wrong kind, gives the built-in's default result without a message.
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Networking/Networking.h"

namespace {
int32_t Int(const ScriptValue& v) {
    return Code_TruncToInt(v.real);
}

// The built-ins' own socket in a live slot (not a server's); null otherwise.
kxSocket* SocketOf(const ScriptValue& id) {
    NetworkSlot* slot = Network_LiveSlot(Int(id));
    return slot && !slot->server ? slot->socket : nullptr;
}

// The socket of a slot, or a server's listening socket.
kxSocket* SocketOrListener(const ScriptValue& id) {
    NetworkSlot* slot = Network_LiveSlot(Int(id));
    if (!slot) return nullptr;
    return slot->server ? slot->server->listenSocket : slot->socket;
}

// The bytes a send takes from a buffer: never more than it holds (null when the buffer does
// not exist or the size is negative).
const uint8_t* SendBytes(const ScriptValue& buffer, const ScriptValue& size, int32_t* length) {
    IBuffer* b = Buffer_Get(Int(buffer));
    int32_t n = Int(size);
    if (!b || n < 0) return nullptr;
    *length = n < b->size ? n : b->size;
    return b->data;
}

// The report of an unfinished socket kind; the call goes on.
void BluetoothNotice(int32_t type) {
    if (type == NETWORK_BLUETOOTH) Code_Error_ShowRuntime("Error: Bluetooth not yet implemented", false);
}

#define NETWORK_BUILTIN(name)                                                                                \
    void name(ScriptValue* result, CInstance*, CInstance*, int32_t argumentCount, ScriptValue* arguments)

NETWORK_BUILTIN(F_NetworkCreateSocket) {
    Socket_StartWinsock();
    Code_SetReal(result, -1);
    if (!Code_ArgsCheck(argumentCount, arguments, "r")) return;
    int32_t type = Int(arguments[0]);
    BluetoothNotice(type);
    int32_t id = Network_AllocSlot();
    if (id < 0) return;
    auto* s = new kxSocket(type);
    s->networkId = id;
    s->AllocDataBlock(NETWORK_DATA_BLOCK_SIZE);
    if (type == NETWORK_UDP) s->Open();
    Network_Slots[id].socket = s;
    Code_SetReal(result, id);
}

NETWORK_BUILTIN(F_NetworkCreateServer) {
    Socket_StartWinsock();
    Code_SetReal(result, -1);
    if (!Code_ArgsCheck(argumentCount, arguments, "rrr")) return;
    int32_t type = Int(arguments[0]), port = Int(arguments[1]), clients = Int(arguments[2]);
    if (clients > 1023) return Code_Error_ShowRuntime("Illegal number of clients for server", false);
    BluetoothNotice(type);
    int32_t id = Network_AllocSlot();
    if (id < 0) return;
    auto* server = new kxServer();
    if (server->Start(type, port, clients, false) < 0) {
        delete server;
        Network_Slots[id] = NetworkSlot{};
        return;
    }
    server->SetId(id);
    Network_Slots[id].server = server;
    Code_SetReal(result, id);
}

// The two connects: a socket that is raising its own events cannot reconnect under them.
void Connect(ScriptValue* result, int32_t argumentCount, ScriptValue* arguments, bool handshake) {
    Socket_StartWinsock();
    Code_SetReal(result, 0);
    if (!Code_ArgsCheck(argumentCount, arguments, "rsr")) return;
    kxSocket* s = SocketOf(arguments[0]);
    if (!s || s->busy) return (void)Code_SetReal(result, -1);
    NetworkBusy busy; // the handshake serves this program's servers, whose events may destroy s
    const char* host = Code_ArgText(arguments[1]);
    int32_t port = Int(arguments[2]);
    Code_SetReal(result, handshake ? s->ConnectHandshake(host, port) : s->Connect(host, port));
}

NETWORK_BUILTIN(F_NetworkConnect) {
    Connect(result, argumentCount, arguments, true);
}
NETWORK_BUILTIN(F_NetworkConnectRaw) {
    Connect(result, argumentCount, arguments, false);
}

// The two stream sends: a framed packet or the bytes as they are.
void SendStream(ScriptValue* result, int32_t argumentCount, ScriptValue* arguments, bool framed) {
    Socket_StartWinsock();
    Code_SetReal(result, -1);
    if (!Code_ArgsCheck(argumentCount, arguments, "rrr")) return;
    int32_t length = 0;
    kxSocket* s = SocketOf(arguments[0]);
    const uint8_t* bytes = SendBytes(arguments[1], arguments[2], &length);
    if (s && bytes) Code_SetReal(result, framed ? s->SendPacket(bytes, length) : s->Send(bytes, length));
}

NETWORK_BUILTIN(F_NetworkSendPacket) {
    SendStream(result, argumentCount, arguments, true);
}
NETWORK_BUILTIN(F_NetworkSendRaw) {
    SendStream(result, argumentCount, arguments, false);
}

NETWORK_BUILTIN(F_NetworkSendBroadcast) {
    Socket_StartWinsock();
    Code_SetReal(result, 0);
    if (!Code_ArgsCheck(argumentCount, arguments, "rrrr")) return;
    kxSocket* s = SocketOrListener(arguments[0]);
    if (!s) return;
    int32_t length = 0;
    const uint8_t* bytes = SendBytes(arguments[2], arguments[3], &length);
    if (!bytes) return Code_Error_ShowRuntime("Illegal Buffer ID", false);
    Code_SetReal(result, s->Broadcast(Int(arguments[1]), bytes, length));
}

NETWORK_BUILTIN(F_NetworkSendUdp) {
    Socket_StartWinsock();
    Code_SetReal(result, -1);
    if (!Code_ArgsCheck(argumentCount, arguments, "rsrrr")) return;
    int32_t length = 0;
    kxSocket* s = SocketOf(arguments[0]);
    const uint8_t* bytes = SendBytes(arguments[3], arguments[4], &length);
    if (s && bytes) Code_SetReal(result, s->SendPacketTo(arguments[1].str, Int(arguments[2]), bytes, length));
}

NETWORK_BUILTIN(F_NetworkResolve) {
    Socket_StartWinsock();
    Code_SetStringCopy(result, "");
    if (!Code_ArgsCheck(argumentCount, arguments, "s")) return;
    if (char* text = Socket_ResolveToText(arguments[0].str)) {
        Code_FreeValue(result);
        Code_SetString(result, text);
    }
}

NETWORK_BUILTIN(F_NetworkReceivePacket) {
    Socket_StartWinsock();
    Code_SetReal(result, 0);
    if (!Code_ArgsCheck(argumentCount, arguments, "rrr")) return;
    if (!Buffer_Get(Int(arguments[1]))) Code_Error_ShowRuntime("Illegal Buffer ID", false);
}

NETWORK_BUILTIN(F_NetworkDestroy) {
    Socket_StartWinsock();
    Code_SetReal(result, -1);
    if (Code_ArgsCheck(argumentCount, arguments, "r")) Network_DestroySlot(Int(arguments[0]));
}

NETWORK_BUILTIN(F_NetworkSetTimeout) {
    Socket_StartWinsock();
    Code_SetReal(result, 0);
    if (!Code_ArgsCheck(argumentCount, arguments, "rrr")) return;
    if (kxSocket* s = SocketOrListener(arguments[0]))
        Code_SetReal(result, s->SetTimeouts(Int(arguments[1]), Int(arguments[2])));
}
} // namespace

void Network_RegisterFunctions() {
    Network_ShutdownAll(); // every slot free
    static const BuiltinRegistration kBuiltins[] = {
        {"network_create_socket", F_NetworkCreateSocket, 1},
        {"network_create_server", F_NetworkCreateServer, 3},
        {"network_connect", F_NetworkConnect, 3},
        {"network_connect_raw", F_NetworkConnectRaw, 3},
        {"network_send_packet", F_NetworkSendPacket, 3},
        {"network_send_raw", F_NetworkSendRaw, 3},
        {"network_send_broadcast", F_NetworkSendBroadcast, 4},
        {"network_send_udp", F_NetworkSendUdp, 5},
        {"network_resolve", F_NetworkResolve, 1},
        {"network_receive_packet", F_NetworkReceivePacket, 3},
        {"network_destroy", F_NetworkDestroy, 1},
        {"network_set_timeout", F_NetworkSetTimeout, 3},
    };
    Code_Function_AddAll(kBuiltins);
}
