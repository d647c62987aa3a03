// Network_Socket: the socket object over POSIX sockets, name resolution and the error texts.
#include "Files/Networking/Networking.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Console.h"
#include "Platform/MemoryManager.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

// Holds the last failure of Connect or Socket_Resolve: the resolver's code, connect's -1, or -1
// for a port that Socket_Port refuses. Connect and SendTo return it as their own result.
int Socket_LastError = 0;
// Broadcast reads this on every send, so changing it redirects the broadcasts that follow.
in_addr_t Socket_BroadcastAddress = INADDR_BROADCAST;

namespace {
bool g_started = false;

// Asks getaddrinfo for any family and takes the first IPv4 answer. It returns getaddrinfo's own
// error, EAI_NONAME when only other families came back, or 0 with *address written. The list is
// freed on every path once getaddrinfo has succeeded.
int SystemResolve(const char* host, in_addr* address) {
    addrinfo* list = nullptr;
    int error = ::getaddrinfo(host, nullptr, nullptr, &list);
    if (error != 0) return error;
    int result = EAI_NONAME;
    for (addrinfo* a = list; a; a = a->ai_next)
        if (a->ai_family == AF_INET) {
            *address = ((const sockaddr_in*)a->ai_addr)->sin_addr;
            result = 0;
            break;
        }
    ::freeaddrinfo(list);
    return result;
}
// Consulted by Socket_Resolve only for names that are neither "localhost" nor dotted text.
// Socket_SetResolver swaps it, and passing null puts SystemResolve back.
Socket_ResolverFunction g_resolver = SystemResolve;

// Turns an int option on and hands back setsockopt's result, 0 or -1.
int SetFlag(int handle, int level, int option) {
    int on = 1;
    return ::setsockopt(handle, level, option, &on, sizeof on);
}

void DottedText(const in_addr& address, char* out) {
    const auto* b = (const uint8_t*)&address.s_addr;
    std::snprintf(out, 16, "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
}

// A datagram result as the broadcast and send-to results give it.
int DatagramResult(ssize_t sent, int length) {
    // For example, 5 of 10 bytes sent gives -3; a failed sendto gives -2; a whole send gives 0.
    if (sent < 0) return -2;
    return sent < length ? -3 : 0;
}
} // namespace

void Socket_SetResolver(Socket_ResolverFunction resolver) {
    g_resolver = resolver ? resolver : SystemResolve;
}

void Socket_StartWinsock() {
    // POSIX sockets need no start; the flag keeps the order of the first use.
    g_started = true;
}

// A linear search over the table. A code that is not listed yields an empty string, which
// Socket_PrintLastError takes as a sign to print nothing.
const char* Socket_ErrorText(int code) {
    static const struct {
        int code;
        const char* text;
    } kTexts[] = {
        {EINTR, "Error (WSAEINTR): interrupted system call\r\n"},
        {EBADF, "Error (WSAEBADF): bad file number\r\n"},
        {EACCES, "Error (WSAEACCES): permission denied\r\n"},
        {EFAULT, "Error (WSAEFAULT): bad address\r\n"},
        {EINVAL, "Error (WSAEINVAL): invalid argument\r\n"},
        {EMFILE, "Error (WSAEMFILE): too many open files\r\n"},
        {EWOULDBLOCK, "Error (WSAEWOULDBLOCK): operation would block\r\n"},
        {EINPROGRESS, "Error (WSAEINPROGRESS): operation now in progress\r\n"},
        {EALREADY, "Error (WSAEALREADY): operation already in progress\r\n"},
        {ENOTSOCK, "Error (WSAENOTSOCK): socket operation on non-socket\r\n"},
        {EDESTADDRREQ, "Error (WSAEDESTADDRREQ): destination address required\r\n"},
        {EMSGSIZE, "Error (WSAEDESTADDRREQ): message too long\r\n"},
        {EPROTOTYPE, "Error (WSAEPROTOTYPE): protocol wrong type for socket\r\n"},
        {ENOPROTOOPT, "Error (WSAEPROTOTYPE): bad protocol option / protocol not available\r\n"},
        {EPROTONOSUPPORT, "Error (WSAEPROTONOSUPPORT): protocol not suppported\r\n"},
        {EOPNOTSUPP, "Error (WSAEOPNOTSUPP): operation not supported on socket\r\n"},
        {ETIMEDOUT, "Error (WSAETIMEDOUT): Connection timed out.\r\n"},
        {ECONNREFUSED, "Error (WSAECONNREFUSED): Connection refused.\r\n"},
        {EAI_SERVICE, "Error (WSASERVICE_NOT_FOUND): (Winsock2)\r\n"}, // the resolver's code
    };
    for (const auto& t : kTexts)
        if (t.code == code) return t.text;
    return "";
}

void Socket_PrintLastError() {
    const char* text = Socket_ErrorText(errno);
    if (*text) TraceConsole->Output("%s", text);
}

// Returns a heap address that the caller frees with MemoryManager_Free; its port is left for the
// caller to fill in. A null host returns null without touching Socket_LastError, while a failed
// lookup stores the resolver's code there before returning null.
sockaddr_in* Socket_Resolve(const char* host) {
    if (!host) return nullptr;
    auto* address = (sockaddr_in*)MM_ALLOC(sizeof(sockaddr_in), true);
    address->sin_family = AF_INET;
    const char* name = std::strcmp(host, "localhost") == 0 ? "127.0.0.1" : host;
    if (::inet_pton(AF_INET, name, &address->sin_addr) == 1) return address;
    int error = g_resolver(name, &address->sin_addr);
    if (error == 0) return address;
    Socket_LastError = error;
    MemoryManager_Free(address);
    return nullptr;
}

// The text is a 16-byte block that the caller frees. The result is null whenever Socket_Resolve
// fails.
char* Socket_ResolveToText(const char* host) {
    sockaddr_in* address = Socket_Resolve(host);
    if (!address) return nullptr;
    auto* text = (char*)MM_ALLOC(16, true);
    DottedText(address->sin_addr, text);
    MemoryManager_Free(address);
    return text;
}

kxSocket::kxSocket(int32_t type) : type(type) {}

kxSocket::kxSocket(int acceptedHandle, int32_t type) : handle(acceptedHandle), type(type) {}

// The socket is unlinked from its server first, so the server's client list and watch set are not
// left holding this pointer. Forget does nothing for a socket that is not among its clients.
kxSocket::~kxSocket() {
    if (server) server->Forget(this);
    CloseAll();
    if (dataBlock) MemoryManager_Free(dataBlock);
    delete replyBuffer;
}

int kxSocket::Open() {
    handle = ::socket(AF_INET, type == NETWORK_UDP ? SOCK_DGRAM : SOCK_STREAM, 0);
    return handle;
}

// Runs in this order: the socket, the stream-only options, non-blocking mode, then the time-outs.
// A failed stream option returns its error with the handle still open. A failure to set
// non-blocking mode is only logged.
int kxSocket::Create() {
    if (type != NETWORK_TCP && type != NETWORK_UDP) return -1;
    if (Open() < 0) {
        TraceConsole->Output("Error: Can't create socket\n");
        return -1;
    }
    // Datagram sockets have no delay to turn off; only a stream socket takes the option.
    if (type == NETWORK_TCP) {
        if (int r = SetFlag(handle, IPPROTO_TCP, TCP_NODELAY); r != 0) return r;
        linger off{0, 0};
        if (int r = ::setsockopt(handle, SOL_SOCKET, SO_LINGER, &off, sizeof off); r != 0) return r;
    }
    int flags = ::fcntl(handle, F_GETFL);
    if (flags < 0 || ::fcntl(handle, F_SETFL, flags | O_NONBLOCK) < 0)
        TraceConsole->Output("Error: Can't put sopcket into ASYNC mode\n");
    return SetTimeouts(receiveTimeout, sendTimeout);
}

int kxSocket::Bind(const sockaddr_in* address, socklen_t length) {
    // A script's server may take a port that an ended game's connections still hold.
    SetFlag(handle, SOL_SOCKET, SO_REUSEADDR);
    int r = ::bind(handle, (const sockaddr*)address, length);
    if (r != 0) TraceConsole->Output("Error: Can't bind port\n");
    return r;
}

int kxSocket::Listen(int backlog) {
    int r = ::listen(handle, backlog);
    if (r != 0) TraceConsole->Output("Error: Can't listen to socket\n");
    return r;
}

// The peer's address lands in this listening socket's own fields; AcceptClient copies it onto the
// new client right after.
int kxSocket::Accept() {
    peerAddressLength = sizeof peerAddress;
    int accepted = ::accept(handle, (sockaddr*)&peerAddress, &peerAddressLength);
    if (accepted < 0) Socket_PrintLastError();
    return accepted;
}

int kxSocket::Recv(void* bytes, int capacity, int flags) {
    return int(::recv(handle, bytes, size_t(capacity), flags));
}

// The sender's text is written for every datagram read, an empty one included, and never when the
// read fails.
int kxSocket::RecvFrom(void* bytes, int capacity, int flags, char* text) {
    sockaddr_in from{};
    socklen_t length = sizeof from;
    int r = int(::recvfrom(handle, bytes, size_t(capacity), flags, (sockaddr*)&from, &length));
    if (r >= 0 && text) DottedText(from.sin_addr, text);
    return r;
}

// A failed query answers 1 rather than an error, so callers still attempt a non-waiting read.
int kxSocket::BytesAvailable() {
    int count = 0;
    if (::ioctl(handle, FIONREAD, &count) != 0) {
        Socket_PrintLastError();
        return 1;
    }
    return count;
}

// MSG_NOSIGNAL makes a write to a closed peer fail with -1 instead of raising SIGPIPE. The count
// sent may be below length, which AcceptClient checks for.
int kxSocket::Send(const void* bytes, int length) {
    if (handle < 0 || length < 0) return -1;
    return int(::send(handle, bytes, size_t(length), MSG_NOSIGNAL));
}

// Milliseconds are split into seconds and microseconds, e.g. 2500 becomes {2, 500000}; zero means
// no time-out. The values are stored even when setsockopt fails, for instance on a handle of -1,
// so Connect can apply them to its next socket.
int kxSocket::SetTimeouts(int readMs, int writeMs) {
    receiveTimeout = readMs; // kept for the next connection's socket
    sendTimeout = writeMs;
    timeval read{readMs / 1000, (readMs % 1000) * 1000}, write{writeMs / 1000, (writeMs % 1000) * 1000};
    if (int r = ::setsockopt(handle, SOL_SOCKET, SO_RCVTIMEO, &read, sizeof read); r != 0) return r;
    return ::setsockopt(handle, SOL_SOCKET, SO_SNDTIMEO, &write, sizeof write);
}

// Safe to call again: a handle of -1 marks the socket closed.
void kxSocket::Close() {
    if (handle < 0) return;
    ::shutdown(handle, SHUT_RDWR);
    ::close(handle);
    handle = -1;
}

// Also closes the datagram socket that Broadcast opens on first use.
void kxSocket::CloseAll() {
    Close();
    if (broadcastHandle >= 0) {
        ::shutdown(broadcastHandle, SHUT_RDWR);
        ::close(broadcastHandle);
        broadcastHandle = -1;
    }
}

// The host is resolved before the old connection is closed, so a failed lookup or a bad port
// leaves that connection in place. The new socket is blocking, so connect waits on the system's
// own time-out. addressText names the target even when the connect fails.
int kxSocket::Connect(const char* host, int port) {
    in_port_t wirePort;
    if (!Socket_Port(port, &wirePort)) return Socket_LastError = -1;
    sockaddr_in* address = Socket_Resolve(host);
    if (!address) return Socket_LastError;
    address->sin_port = wirePort;
    DottedText(address->sin_addr, addressText);
    Close(); // a socket that connects again leaves its last connection
    pending.clear();
    pendingUnwalked = false;
    handle = ::socket(AF_INET, SOCK_STREAM, 0);
    if (handle >= 0) {
        SetFlag(handle, IPPROTO_TCP, TCP_NODELAY);
        Socket_LastError = ::connect(handle, (const sockaddr*)address, sizeof *address);
    } else {
        Socket_LastError = -1;
    }
    MemoryManager_Free(address);
    if (Socket_LastError != 0) {
        if (handle >= 0) ::close(handle);
        handle = -1;
        return Socket_LastError;
    }
    // A peer that stops reading holds a send for the send time-out, not for ever.
    SetTimeouts(receiveTimeout, sendTimeout);
    return 0;
}

// Uses its own datagram socket with SO_BROADCAST, made on the first call and kept until CloseAll.
// It returns -2 for a bad port, -1 when that socket cannot be made, and otherwise DatagramResult's
// code.
int kxSocket::Broadcast(int port, const void* bytes, int length) {
    sockaddr_in to{};
    if (!Socket_Port(port, &to.sin_port)) return -2;
    if (broadcastHandle < 0) {
        broadcastHandle = ::socket(AF_INET, SOCK_DGRAM, 0);
        if (broadcastHandle < 0) return -1;
        SetFlag(broadcastHandle, SOL_SOCKET, SO_BROADCAST);
    }
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = Socket_BroadcastAddress;
    return DatagramResult(
        ::sendto(broadcastHandle, bytes, size_t(length), MSG_NOSIGNAL, (const sockaddr*)&to, sizeof to),
        length);
}

// Sends on the main handle, so it suits a datagram socket. A failed lookup returns
// Socket_LastError instead of a DatagramResult code.
int kxSocket::SendTo(const char* host, int port, const void* bytes, int length) {
    in_port_t wirePort;
    if (!Socket_Port(port, &wirePort)) return -2;
    sockaddr_in* to = Socket_Resolve(host);
    if (!to) return Socket_LastError;
    to->sin_port = wirePort;
    ssize_t sent = ::sendto(handle, bytes, size_t(length), MSG_NOSIGNAL, (const sockaddr*)to, sizeof *to);
    MemoryManager_Free(to);
    return DatagramResult(sent, length);
}

// The old block's contents are not carried over.
void kxSocket::AllocDataBlock(int32_t size) {
    if (dataBlock) MemoryManager_Free(dataBlock);
    dataBlock = (uint8_t*)MM_ALLOC(size_t(size), true);
    dataBlockSize = size;
}

// Each call fills the block from its start, overwriting what was there. It stops when the block is
// full, when nothing is queued, or when recv returns 0 or less, and answers the count read;
// ReadSocket hands that count to ReceiveStream.
int kxSocket::ReadAvailable() {
    if (handle < 0 || !dataBlock) return 0; // not connected yet: nothing to ask
    int count = 0;
    while (count < dataBlockSize && BytesAvailable() > 0) {
        // Never waits: a failed query answers 1 although nothing may be there.
        int r = Recv(dataBlock + count, dataBlockSize - count, MSG_DONTWAIT);
        if (r <= 0) break;
        count += r;
    }
    return count;
}
