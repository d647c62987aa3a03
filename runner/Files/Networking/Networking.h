// Networking: TCP and UDP sockets for scripts, the servers that accept and read their clients,
// the framed-packet protocol with its connect handshake, the 64 network slots the built-ins
// hand out, and the network events (Other 68 with an async_load map). The area's door.
//
// Everything runs on the main thread. The area knows nothing of instances: the run loop
// installs Network_EventHook, which delivers one event map to the game.
#pragma once
#include <netinet/in.h>
#include <poll.h>

#include <cstdint>
#include <vector>

class IBuffer;
class kxServer;

// ---- Wire formats (32-bit little-endian words) ------------------------------------------------

// A framed packet: NETWORK_PACKET_MAGIC, 12 (the header's size), the payload length, then the
// payload.
constexpr uint32_t NETWORK_PACKET_MAGIC = 0xDEADC0DE;
constexpr int32_t NETWORK_PACKET_HEADER_SIZE = 12;
// A frame announcing a longer payload is not waited for: its bytes are raw data.
constexpr uint32_t NETWORK_MAX_PACKET = 16u << 20;
// The greeting a server sends to every accepted TCP connection: 17 characters and their zero.
constexpr int32_t NETWORK_GREETING_SIZE = 18;
extern const char Network_Greeting[NETWORK_GREETING_SIZE];
// The client's hello (two words and 16) and the server's reply (two words and 12).
constexpr uint32_t NETWORK_HELLO_WORD0 = 0x6E6C7077, NETWORK_HELLO_WORD1 = 0x6F6C6568;
constexpr uint32_t NETWORK_REPLY_WORD0 = 0x6E6C7077, NETWORK_REPLY_WORD1 = 0x6B636361;
constexpr int32_t NETWORK_HELLO_SIZE = 16;
constexpr int32_t NETWORK_REPLY_SIZE = 12;

// Socket types, and the handshake states of a server's clients.
enum : int32_t { NETWORK_TCP = 0, NETWORK_UDP = 1, NETWORK_BLUETOOTH = 2 };
enum : int32_t { SOCKET_NEW = 0, SOCKET_GREETED = 1, SOCKET_CONNECTED = 2, SOCKET_CLOSED = 3 };

constexpr int32_t NETWORK_SLOTS = 64;
constexpr int32_t NETWORK_DATA_BLOCK_SIZE = 65536;
constexpr int32_t OTHER_ASYNC_NETWORK = 68;
// Event map "type" values.
enum : int32_t { NETWORK_EVENT_CONNECT = 1, NETWORK_EVENT_DISCONNECT = 2, NETWORK_EVENT_DATA = 3 };

// ---- Sockets ----------------------------------------------------------------------------------

// One IPv4 TCP or UDP socket, with a second UDP socket made for broadcasts on first use.
class kxSocket {
  public:
    explicit kxSocket(int32_t type);
    kxSocket(int acceptedHandle, int32_t type);
    ~kxSocket(); // closes both handles and leaves its server's watch list
    kxSocket(const kxSocket&) = delete;
    kxSocket& operator=(const kxSocket&) = delete;

    // The main socket opened and configured (no delay, no lingering, non-blocking, the
    // time-outs): 0, the first failing call's result, or -1 when no socket could be made.
    int Create();
    // The main socket opened as it is: UDP for type 1, TCP otherwise.
    int Open();
    int Bind(const sockaddr_in* address, socklen_t length);
    int Listen(int backlog);
    // The accepted handle (or -1); peerAddress filled.
    int Accept();
    int Recv(void* bytes, int capacity, int flags);
    // A datagram; the sender's dotted address into addressText (16 bytes).
    int RecvFrom(void* bytes, int capacity, int flags, char* addressText);
    // Bytes waiting on the main socket; 1 when the query fails (after printing why).
    int BytesAvailable();
    // Never raises SIGPIPE: a closed peer gives -1.
    int Send(const void* bytes, int length);
    // Milliseconds; 0 waits without end. The first failing setsockopt result, else 0.
    int SetTimeouts(int readMs, int writeMs);
    void Close();
    void CloseAll();
    // A blocking TCP connection: 0, the resolver's error or the connect result.
    int Connect(const char* host, int port);
    // One datagram to the broadcast address at port: 0 sent, -1 no broadcast socket, -2 send
    // error, -3 fewer bytes sent.
    int Broadcast(int port, const void* bytes, int length);
    // One datagram through the main socket: 0, the resolver's error, -2 or -3 as Broadcast.
    int SendTo(const char* host, int port, const void* bytes, int length);
    void AllocDataBlock(int32_t size);
    // Reads what is waiting into the data block, at most its size: the count read.
    int ReadAvailable();

    // A framed packet (header and bytes) sent as one piece: the send result.
    int SendPacket(const void* bytes, int length);
    int SendPacketTo(const char* host, int port, const void* bytes, int length);
    // One piece of received bytes walked into data events: framed packets and, for what does
    // not begin with a frame header, raw data. A frame running past the bytes is cut to them.
    void HandlePackets(int32_t length, const uint8_t* bytes);
    // Bytes of a TCP stream: frames split across reads are put together before they raise
    // their event (what is left waits in pending).
    void ReceiveStream(const uint8_t* bytes, int32_t length);
    // Connect, then the greeting, hello and reply: 0 connected (also without a handshake, when
    // the peer sends something else or nothing in time), -1 handshake refused, or Connect's
    // error.
    int ConnectHandshake(const char* host, int port);

    int handle = -1;
    int broadcastHandle = -1;
    int32_t type;
    socklen_t peerAddressLength = sizeof(sockaddr_in);
    sockaddr_in peerAddress{};
    int32_t state = SOCKET_NEW;
    bool isDebugger = false;
    IBuffer* replyBuffer = nullptr;
    uint8_t* dataBlock = nullptr;
    int32_t dataBlockSize = 0;
    int32_t networkId = -1;
    char addressText[16] = {};
    int receiveTimeout = 120, sendTimeout = 120;

    // Received stream bytes not walked yet: a frame still arriving, or bytes that came with a
    // handshake's reply.
    std::vector<uint8_t> pending;
    bool pendingUnwalked = false;
    // The server whose watch list holds this client (null for the built-ins' sockets).
    kxServer* server = nullptr;
    // Raising events now: the socket must not reconnect under its own walk.
    bool busy = false;

  private:
    size_t Walk(const uint8_t* bytes, size_t length, bool stream);
    // The header and bytes of a packet into sendBlock (false for a negative length).
    bool FramePacket(const void* bytes, int length);
    std::vector<uint8_t> sendBlock; // outgoing packets are assembled here
};

// The thread's last socket error as its text on the trace console (nothing for other codes).
void Socket_PrintLastError();
// The text of an error code ("" for codes without one).
const char* Socket_ErrorText(int code);
// Starts the socket layer once (nothing to start on this platform but the flag).
void Socket_StartWinsock();
// The last resolution or connect error of the program.
extern int Socket_LastError;
// A new memory-manager IPv4 address of the host (port 0), or null. "localhost" is 127.0.0.1
// without asking the resolver; dotted text is read as it is.
sockaddr_in* Socket_Resolve(const char* host);
// A new memory-manager dotted text of the host's address, or null.
char* Socket_ResolveToText(const char* host);
// The resolver asked for names: fills the address (network order) and gives 0, or its error.
// Tests install their own so that no query leaves the machine; null restores the system's.
using Socket_ResolverFunction = int (*)(const char* host, in_addr* address);
void Socket_SetResolver(Socket_ResolverFunction resolver);
// A script's port number as the wire takes it: false outside 0 to 65535 (never cut to 16 bits,
// which would reach another port).
inline bool Socket_Port(int port, in_port_t* out) {
    if (port < 0 || port > 65535) return false;
    *out = htons(uint16_t(port));
    return true;
}
// Where broadcasts go (network order; 255.255.255.255 unless a test points it at loopback).
extern in_addr_t Socket_BroadcastAddress;

// ---- Servers ----------------------------------------------------------------------------------

// The sockets a server watches: at most 1024, in a table whose empty entries are null.
struct SocketSet {
    static constexpr int32_t kCapacity = 1024;
    std::vector<kxSocket*> sockets; // kCapacity entries
    SocketSet() : sockets(kCapacity, nullptr) {}
    int Add(kxSocket* socket);
    void Remove(kxSocket* socket);
    bool Holds(const kxSocket* socket) const;
};

class kxServer {
  public:
    kxServer();
    // The listening socket closed; admitted clients stay in their slots, unread (a debugger
    // server's, which have none, go with it).
    ~kxServer();
    kxServer(const kxServer&) = delete;
    kxServer& operator=(const kxServer&) = delete;

    // 0, or a negative result with everything made so far destroyed. A debugger server
    // listens on 127.0.0.1 only.
    int Start(int32_t type, int port, int32_t maxClients, bool debugger);
    void SetId(int32_t id);
    // Accepts, greets and reads the clients once; waits at most 100 microseconds.
    void Process();
    // The port the listening socket has (the one the system chose for port 0); -1 without one.
    int BoundPort() const;
    // Closes a debugger client of this server (nothing for any other socket).
    void DropDebugger(kxSocket* client);
    // A debugger server's address (network order): this machine only unless a user widens it.
    in_addr_t debuggerAddress = htonl(INADDR_LOOPBACK);
    // Where a debugger client's bytes after its handshake go, and who hears that it left
    // (null: nobody); the debugger link sets them.
    static void (*DebuggerData)(kxServer* server, kxSocket* client, const uint8_t* bytes, int32_t length);
    static void (*DebuggerGone)(kxSocket* client);
    void HandleData(kxSocket* client, const uint8_t* bytes, int32_t length);
    // A client that leaves without the server closing it (its slot destroyed).
    void Forget(kxSocket* client);

    kxSocket* listenSocket = nullptr;
    SocketSet watchSet;
    std::vector<uint8_t> receiveBuffer;
    int32_t replyBufferSize = 131072;
    int32_t networkId = -1;
    int32_t type = NETWORK_TCP;
    int32_t maxClients = 1014;
    int32_t clientCount = 0;

  private:
    void AcceptClient();
    void ReadClient(kxSocket* client);
    void Disconnect(kxSocket* client);
    // An admitted client let go: counted out, unwatched and closed; the caller frees it.
    void Release(kxSocket* client);
    void ReadDatagrams();
    // Every client admitted and not let go yet (each points back here); a debugger server's
    // are owned here, having no slot.
    std::vector<kxSocket*> clients;
    bool busy = false; // in Process: a nested call does nothing
    // Process's lists, kept between steps so that a step allocates nothing.
    std::vector<pollfd> pollList;
    std::vector<kxSocket*> pollSockets, readySockets;
};

// A client is read for at most this many bytes a step; the rest waits for the next step.
constexpr int32_t NETWORK_READ_CAP = 1 << 16;
// How long a client waits for the greeting and for the hello's reply (milliseconds).
extern int32_t Network_HandshakeWaitMs;

// ---- The slot table and the events ------------------------------------------------------------

struct NetworkSlot {
    bool used = false;
    bool doomed = false; // destroyed by a script while the network was busy; freed after
    kxSocket* socket = nullptr;
    kxServer* server = nullptr;
};
extern NetworkSlot Network_Slots[NETWORK_SLOTS];

// The lowest free slot, marked used; -1 when all are used.
int32_t Network_AllocSlot();
// Frees the slot holding the socket (destroying it): its index, or -1.
int32_t Network_FreeSlotOfSocket(kxSocket* socket);
// Frees a used slot, its server destroyed first, then its socket. While the network is busy
// (inside the step's pass or a handshake) the slot is only marked and freed when it is done.
void Network_DestroySlot(int32_t id);
// A used slot that is not being destroyed; null otherwise.
NetworkSlot* Network_LiveSlot(int32_t id);
// The step's socket phase: servers served, client sockets read, events raised.
void Network_ProcessAll();
void Network_ServeAllServers();
void Network_ShutdownAll();
void Network_RaiseConnectEvent(int32_t serverId, int32_t socketId, bool connected);
void Network_RaiseDataEvent(int32_t socketId, int32_t bufferId, int32_t size);
// Marks the network busy for a scope: slot destruction waits until the outermost one ends.
struct NetworkBusy {
    NetworkBusy();
    ~NetworkBusy();
    NetworkBusy(const NetworkBusy&) = delete;
    NetworkBusy& operator=(const NetworkBusy&) = delete;
};

// Delivers one network event to the game: async_load is the map's id for its length. The
// run loop installs it; without it events are built and dropped.
extern void (*Network_EventHook)(int32_t map);

// Built-in registration: the twelve network built-ins, and the legacy multiplayer ones.
void Network_RegisterFunctions();
void MPlay_RegisterFunctions();
void DPlay_ExitFreeMessageStore();
void DPlay_ExitFreeStore();
