// Network_Server: the framed-packet protocol (frames, the connect handshake, the walk of
// received bytes into data events) and the server that accepts, greets and reads its clients.
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Console.h"
#include "Files/Networking/Networking.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

const char Network_Greeting[NETWORK_GREETING_SIZE] = "Warpline network.";
int32_t Network_HandshakeWaitMs = 5000;

namespace {
uint32_t Word(const uint8_t* p) {
    uint32_t w;
    std::memcpy(&w, p, 4);
    return w; // the wire's order is this machine's (little-endian)
}
void PutWord(uint8_t* p, uint32_t w) {
    std::memcpy(p, &w, 4);
}

// The first eight bytes of a frame header, to tell a frame still arriving from raw data.
const uint8_t kHeaderStart[8] = {0xDE, 0xC0, 0xAD, 0xDE, 12, 0, 0, 0};

// The buffer a data event hands to scripts. Its serial tells it from a buffer that a script
// made in the same id after deleting this one during the event.
struct PacketBuffer : Buffer_Standard {
    PacketBuffer(int32_t size, uint64_t serial) : Buffer_Standard(size, BUFFER_FIXED, 1), serial(serial) {}
    uint64_t serial;
};
uint64_t g_packetSerial = 0;

void RaisePacket(int32_t networkId, const uint8_t* bytes, int32_t size) {
    if (size <= 0 || networkId < 0) return; // empty payloads and slot-less clients raise nothing
    uint64_t serial = ++g_packetSerial;
    auto* buffer = new PacketBuffer(size, serial);
    std::memcpy(buffer->data, bytes, size_t(size));
    int32_t id = Buffer_Add(buffer);
    Network_RaiseDataEvent(networkId, id, size);
    auto* still = dynamic_cast<PacketBuffer*>(Buffer_Get(id));
    if (still && still->serial == serial) Buffer_Delete(id);
}

int ElapsedMs(std::chrono::steady_clock::time_point since) {
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since)
                   .count());
}
} // namespace

// ---- Frames -----------------------------------------------------------------------------------

size_t kxSocket::Walk(const uint8_t* bytes, size_t length, bool stream) {
    size_t at = 0;
    while (at < length) {
        size_t rest = length - at;
        const uint8_t* p = bytes + at;
        if (rest >= size_t(NETWORK_PACKET_HEADER_SIZE) && Word(p) == NETWORK_PACKET_MAGIC &&
            Word(p + 4) == uint32_t(NETWORK_PACKET_HEADER_SIZE) && Word(p + 8) <= NETWORK_MAX_PACKET) {
            size_t payload = Word(p + 8);
            if (payload <= rest - NETWORK_PACKET_HEADER_SIZE) {
                RaisePacket(networkId, p + NETWORK_PACKET_HEADER_SIZE, int32_t(payload));
                at += NETWORK_PACKET_HEADER_SIZE + payload;
                continue;
            }
            if (stream) return at; // the rest of the frame is still on its way
            RaisePacket(networkId, p + NETWORK_PACKET_HEADER_SIZE,
                        int32_t(rest - NETWORK_PACKET_HEADER_SIZE));
            return length; // a datagram's frame is cut to the datagram
        }
        if (stream && rest < size_t(NETWORK_PACKET_HEADER_SIZE) &&
            std::memcmp(p, kHeaderStart, rest < 8 ? rest : 8) == 0)
            return at; // a header still arriving
        RaisePacket(networkId, p, int32_t(rest));
        return length;
    }
    return length;
}

void kxSocket::HandlePackets(int32_t length, const uint8_t* bytes) {
    if (length <= 0) return;
    if (!bytes) bytes = dataBlock;
    bool was = busy;
    busy = true;
    Walk(bytes, size_t(length), false);
    busy = was;
}

void kxSocket::ReceiveStream(const uint8_t* bytes, int32_t length) {
    bool was = busy;
    busy = true;
    if (length > 0) pending.insert(pending.end(), bytes, bytes + length);
    pendingUnwalked = false;
    // The walk works on its own copy: an event may send through this socket or add to pending.
    std::vector<uint8_t> piece;
    piece.swap(pending);
    size_t used = Walk(piece.data(), piece.size(), true);
    pending.insert(pending.begin(), piece.begin() + ptrdiff_t(used), piece.end());
    busy = was;
}

bool kxSocket::FramePacket(const void* bytes, int length) {
    if (length < 0) return false;
    sendBlock.resize(size_t(length) + NETWORK_PACKET_HEADER_SIZE);
    PutWord(sendBlock.data(), NETWORK_PACKET_MAGIC);
    PutWord(sendBlock.data() + 4, NETWORK_PACKET_HEADER_SIZE);
    PutWord(sendBlock.data() + 8, uint32_t(length));
    if (length > 0) std::memcpy(sendBlock.data() + NETWORK_PACKET_HEADER_SIZE, bytes, size_t(length));
    return true;
}

int kxSocket::SendPacket(const void* bytes, int length) {
    if (!FramePacket(bytes, length)) return -1;
    return Send(sendBlock.data(), length + NETWORK_PACKET_HEADER_SIZE);
}

int kxSocket::SendPacketTo(const char* host, int port, const void* bytes, int length) {
    if (!FramePacket(bytes, length)) return -1;
    return SendTo(host, port, sendBlock.data(), length + NETWORK_PACKET_HEADER_SIZE);
}

// ---- The client's handshake ---------------------------------------------------------------------

namespace {
// Reads until `want` bytes are in the data block, or bytes that are not the start of
// `expected`, or until the wait runs out, serving this program's own servers meanwhile (one of
// them may be the peer). The count read.
int ReadWithin(kxSocket* s, const uint8_t* expected, int want, int waitMs) {
    auto start = std::chrono::steady_clock::now();
    int count = 0;
    for (;;) {
        Network_ServeAllServers();
        while (count < s->dataBlockSize && s->BytesAvailable() > 0) {
            int r = s->Recv(s->dataBlock + count, s->dataBlockSize - count, MSG_DONTWAIT);
            if (r <= 0) break;
            count += r;
        }
        if (count >= want || (count > 0 && std::memcmp(s->dataBlock, expected, size_t(count)) != 0))
            return count;
        int left = waitMs - ElapsedMs(start);
        if (left <= 0) return count;
        pollfd fd{s->handle, POLLIN, 0};
        if (::poll(&fd, 1, 1) > 0 && (fd.revents & (POLLHUP | POLLERR)) && s->BytesAvailable() <= 0)
            return count; // the peer has gone
    }
}
} // namespace

int kxSocket::ConnectHandshake(const char* host, int port) {
    if (int r = Connect(host, port); r != 0) return r;
    if (!dataBlock) AllocDataBlock(NETWORK_DATA_BLOCK_SIZE);
    int n =
        ReadWithin(this, (const uint8_t*)Network_Greeting, NETWORK_GREETING_SIZE, Network_HandshakeWaitMs);
    if (n != NETWORK_GREETING_SIZE || std::memcmp(dataBlock, Network_Greeting, NETWORK_GREETING_SIZE) != 0)
        return 0; // a peer of another protocol (or none in time): connected as it is
    uint8_t hello[NETWORK_HELLO_SIZE];
    PutWord(hello, NETWORK_HELLO_WORD0);
    PutWord(hello + 4, NETWORK_HELLO_WORD1);
    PutWord(hello + 8, NETWORK_HELLO_SIZE);
    PutWord(hello + 12, 0);
    Send(hello, NETWORK_HELLO_SIZE);
    uint8_t reply[NETWORK_REPLY_SIZE];
    PutWord(reply, NETWORK_REPLY_WORD0);
    PutWord(reply + 4, NETWORK_REPLY_WORD1);
    PutWord(reply + 8, NETWORK_REPLY_SIZE);
    n = ReadWithin(this, reply, NETWORK_REPLY_SIZE, Network_HandshakeWaitMs);
    if (n >= NETWORK_REPLY_SIZE && std::memcmp(dataBlock, reply, NETWORK_REPLY_SIZE) == 0) {
        // What the server sent right after its reply (packets from its connect event) is
        // walked with the next step's reads.
        pending.assign(dataBlock + NETWORK_REPLY_SIZE, dataBlock + n);
        pendingUnwalked = !pending.empty();
        return 0;
    }
    Close();
    return -1;
}

// ---- Socket sets ------------------------------------------------------------------------------

int SocketSet::Add(kxSocket* socket) {
    for (kxSocket*& entry : sockets)
        if (!entry) {
            entry = socket;
            break;
        }
    return 0;
}

void SocketSet::Remove(kxSocket* socket) {
    for (kxSocket*& entry : sockets)
        if (entry == socket) entry = nullptr;
}

bool SocketSet::Holds(const kxSocket* socket) const {
    for (const kxSocket* entry : sockets)
        if (entry == socket) return true;
    return false;
}

// ---- The server -------------------------------------------------------------------------------

kxServer::kxServer() : receiveBuffer(65536) {
    Socket_StartWinsock();
}

kxServer::~kxServer() {
    for (kxSocket* s : clients) {
        s->server = nullptr;
        if (s->isDebugger) delete s;
    }
    if (listenSocket) {
        listenSocket->CloseAll();
        delete listenSocket;
    }
}

int kxServer::Start(int32_t serverType, int port, int32_t clients, bool debugger) {
    type = serverType;
    if (type != NETWORK_TCP && type != NETWORK_UDP) return -1;
    maxClients = clients;
    listenSocket = new kxSocket(type);
    listenSocket->isDebugger = debugger;
    listenSocket->Create();
    auto fail = [this](int result) {
        delete listenSocket;
        listenSocket = nullptr;
        return result;
    };
    if (listenSocket->handle < 0) {
        TraceConsole->Output("Error: Can't open main server socket\n");
        return fail(-1);
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    if (!Socket_Port(port, &address.sin_port)) {
        TraceConsole->Output("cannot bind port ");
        return fail(-1);
    }
    // The debugger takes commands that run code: it listens on this machine only.
    address.sin_addr.s_addr = debugger ? debuggerAddress : htonl(INADDR_ANY);
    if (int r = listenSocket->Bind(&address, sizeof address); r != 0) {
        TraceConsole->Output("cannot bind port ");
        return fail(r);
    }
    if (type == NETWORK_TCP) {
        if (int r = listenSocket->Listen(5); r != 0) {
            TraceConsole->Output("cannot listen on selected port");
            return fail(r);
        }
    } else {
        listenSocket->replyBuffer = new Buffer_Standard(replyBufferSize, BUFFER_GROW, 1);
    }
    watchSet = SocketSet();
    watchSet.Add(listenSocket);
    return 0;
}

void (*kxServer::DebuggerData)(kxServer*, kxSocket*, const uint8_t*, int32_t) = nullptr;
void (*kxServer::DebuggerGone)(kxSocket*) = nullptr;

int kxServer::BoundPort() const {
    if (!listenSocket || listenSocket->handle < 0) return -1;
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getsockname(listenSocket->handle, (sockaddr*)&address, &length) != 0) return -1;
    return ntohs(address.sin_port);
}

void kxServer::DropDebugger(kxSocket* client) {
    if (client->isDebugger && std::find(clients.begin(), clients.end(), client) != clients.end())
        Disconnect(client);
}

void kxServer::SetId(int32_t id) {
    networkId = id;
    if (listenSocket) listenSocket->networkId = id;
}

void kxServer::Forget(kxSocket* client) {
    if (std::find(clients.begin(), clients.end(), client) != clients.end()) Release(client);
}

void kxServer::Release(kxSocket* client) {
    --clientCount;
    watchSet.Remove(client);
    std::erase(clients, client);
    client->Close();
    client->state = SOCKET_CLOSED;
    client->server = nullptr;
}

void kxServer::Process() {
    if (busy || !listenSocket) return;
    busy = true;
    // poll, not select: handles above 1024 are common in a long-running program.
    pollList.clear();
    pollSockets.clear();
    for (kxSocket* s : watchSet.sockets)
        if (s && s->handle >= 0) {
            pollList.push_back({s->handle, POLLIN, 0});
            pollSockets.push_back(s);
        }
    timespec wait{0, 100000};
    if (::ppoll(pollList.data(), pollList.size(), &wait, nullptr) > 0) {
        // Which were readable, taken before any event can change the watch list.
        readySockets.clear();
        for (size_t i = 0; i < pollList.size(); ++i)
            if (pollList[i].revents) readySockets.push_back(pollSockets[i]);
        for (kxSocket* s : readySockets) {
            if (s != listenSocket && !watchSet.Holds(s)) continue; // gone during an earlier event
            if (s == listenSocket)
                type == NETWORK_TCP ? AcceptClient() : ReadDatagrams();
            else
                ReadClient(s);
            if (!listenSocket) break;
        }
    }
    busy = false;
}

void kxServer::AcceptClient() {
    int handle = listenSocket->Accept();
    if (handle < 0) return;
    auto* client = new kxSocket(handle, type);
    client->peerAddress = listenSocket->peerAddress;
    if (clientCount >= maxClients) {
        delete client;
        return;
    }
    int32_t slot = -1;
    if (listenSocket->isDebugger) {
        client->isDebugger = true;
    } else {
        slot = Network_AllocSlot();
        if (slot < 0) {
            delete client;
            return;
        }
        Network_Slots[slot].socket = client;
    }
    // Reads follow poll's word, so the client never blocks the step.
    int flags = ::fcntl(handle, F_GETFL);
    if (flags >= 0) ::fcntl(handle, F_SETFL, flags | O_NONBLOCK);
    int on = 1;
    ::setsockopt(handle, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    ++clientCount;
    watchSet.Add(client);
    clients.push_back(client);
    client->server = this;
    client->replyBuffer = new Buffer_Standard(replyBufferSize, BUFFER_GROW, 1);
    client->networkId = slot;
    const auto* b = (const uint8_t*)&client->peerAddress.sin_addr.s_addr;
    std::snprintf(client->addressText, sizeof client->addressText, "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
    TraceConsole->Output("Client(%d) Conected: %s\n", slot, client->addressText);
    client->state = SOCKET_GREETED;
    if (client->Send(Network_Greeting, NETWORK_GREETING_SIZE) < NETWORK_GREETING_SIZE) {
        // The peer is gone before it could be greeted (it reset the connection): it leaves as
        // any peer that vanishes, or its slot and its place under the limit would stay taken.
        TraceConsole->Output("send error");
        Disconnect(client);
    }
}

void kxServer::ReadClient(kxSocket* client) {
    if (!client->isDebugger && !Network_LiveSlot(client->networkId)) return; // destroyed by a script
    int32_t count = 0;
    bool closed = false;
    while (count < NETWORK_READ_CAP) {
        int available = client->BytesAvailable();
        if (available <= 0) {
            // Readable with nothing to read: the peer has gone.
            closed = available < 0 || count == 0;
            break;
        }
        if (count == int32_t(receiveBuffer.size())) receiveBuffer.resize(receiveBuffer.size() + 32768);
        int r = client->Recv(receiveBuffer.data() + count, int(receiveBuffer.size()) - count, MSG_DONTWAIT);
        if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (r <= 0) {
            closed = true;
            break;
        }
        count += r;
    }
    // What came before the peer closed is still handled; the disconnect follows next step.
    if (count > 0) return HandleData(client, receiveBuffer.data(), count);
    if (closed) Disconnect(client);
}

void kxServer::Disconnect(kxSocket* client) {
    TraceConsole->Output("Client(%d) Disconnected: %s\n", client->networkId, client->addressText);
    Release(client);
    if (client->isDebugger) {
        if (DebuggerGone) DebuggerGone(client);
        delete client;
        return;
    }
    int32_t slot = Network_FreeSlotOfSocket(client);
    if (slot >= 0) Network_RaiseConnectEvent(networkId, slot, false);
}

void kxServer::ReadDatagrams() {
    // Each readable turn reads until the queue is empty (a zero-length datagram included, which
    // a size query cannot tell from none), at most the read cap a step.
    int32_t total = 0;
    for (int32_t datagrams = 0; datagrams < 4096 && total < NETWORK_READ_CAP && listenSocket; ++datagrams) {
        int r = listenSocket->RecvFrom(receiveBuffer.data(), int(receiveBuffer.size()), MSG_DONTWAIT,
                                       listenSocket->addressText);
        if (r < 0) break;
        total += r > 0 ? r : 1;
        HandleData(listenSocket, receiveBuffer.data(), r);
    }
}

void kxServer::HandleData(kxSocket* client, const uint8_t* bytes, int32_t length) {
    if (client->state == SOCKET_GREETED) {
        client->pending.insert(client->pending.end(), bytes, bytes + length);
        const std::vector<uint8_t>& got = client->pending;
        uint8_t hello[NETWORK_HELLO_SIZE - 4];
        PutWord(hello, NETWORK_HELLO_WORD0);
        PutWord(hello + 4, NETWORK_HELLO_WORD1);
        PutWord(hello + 8, NETWORK_HELLO_SIZE);
        size_t compared = got.size() < sizeof hello ? got.size() : sizeof hello;
        bool matches = std::memcmp(got.data(), hello, compared) == 0;
        if (matches && got.size() < size_t(NETWORK_HELLO_SIZE)) return; // the rest is on its way
        client->pending.clear();
        if (!matches) { // closed without a word
            Release(client);
            if (client->isDebugger)
                delete client;
            else
                Network_FreeSlotOfSocket(client);
            return;
        }
        IBuffer* reply = client->replyBuffer;
        reply->Seek(0, 0);
        reply->WriteUInt32(NETWORK_REPLY_WORD0);
        reply->WriteUInt32(NETWORK_REPLY_WORD1);
        reply->WriteUInt32(NETWORK_REPLY_SIZE);
        client->Send(reply->data, NETWORK_REPLY_SIZE);
        client->state = SOCKET_CONNECTED;
        if (!client->isDebugger) Network_RaiseConnectEvent(networkId, client->networkId, true);
        return; // bytes after the hello in the same read are dropped
    }
    if (client->isDebugger) { // the debugger link reads its commands
        if (DebuggerData) DebuggerData(this, client, bytes, length);
        return;
    }
    if (type == NETWORK_UDP)
        client->HandlePackets(length, bytes);
    else
        client->ReceiveStream(bytes, length);
}
