// A raw TCP or UDP peer on the loopback interface, for tests and benchmarks alike (no test
// framework here): it speaks the framed-packet protocol by hand, or anything else a test
// wants to send a server.
#pragma once
#include "Files/Networking/Networking.h"

#include <arpa/inet.h>
#include <cstdint>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

// A port nobody listens on now (the system's choice for a socket bound to port 0).
inline int FreeLoopbackPort(int type = SOCK_STREAM) {
    int s = ::socket(AF_INET, type, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    ::bind(s, (sockaddr*)&a, sizeof a);
    ::getsockname(s, (sockaddr*)&a, &n);
    ::close(s);
    return ntohs(a.sin_port);
}

inline sockaddr_in LoopbackAddress(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// A framed packet as it goes over the wire.
inline std::string Frame(const std::string& payload, uint32_t length = UINT32_MAX) {
    std::string f(NETWORK_PACKET_HEADER_SIZE, '\0');
    uint32_t words[3] = {NETWORK_PACKET_MAGIC, uint32_t(NETWORK_PACKET_HEADER_SIZE),
                         length == UINT32_MAX ? uint32_t(payload.size()) : length};
    std::memcpy(f.data(), words, sizeof words);
    return f + payload;
}

struct NetPeer {
    int fd = -1;
    NetPeer() = default;
    NetPeer(const NetPeer&) = delete;
    NetPeer& operator=(const NetPeer&) = delete;
    ~NetPeer() { Close(); }

    bool Connect(int port) {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        sockaddr_in a = LoopbackAddress(port);
        return ::connect(fd, (sockaddr*)&a, sizeof a) == 0;
    }
    void Close() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    // Closes with a reset instead of an orderly end: the other side's next send fails.
    void Reset() {
        linger now{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &now, sizeof now);
        Close();
    }
    bool Send(const std::string& bytes) {
        size_t at = 0;
        while (at < bytes.size()) {
            ssize_t n = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
            if (n <= 0) return false;
            at += size_t(n);
        }
        return true;
    }
    // What arrives within waitMs (at most want bytes); "" when the peer closed or nothing came.
    std::string Receive(size_t want, int waitMs, void (*serve)() = nullptr) {
        std::string got;
        for (int waited = 0; got.size() < want && waited < waitMs; ++waited) {
            if (serve) serve();
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 1) <= 0) continue;
            char b[4096];
            ssize_t n = ::recv(fd, b, want - got.size() < sizeof b ? want - got.size() : sizeof b, 0);
            if (n <= 0) break;
            got.append(b, size_t(n));
        }
        return got;
    }
    // Whatever has arrived, read and dropped without waiting.
    void Drain() {
        char b[4096];
        while (::recv(fd, b, sizeof b, MSG_DONTWAIT) > 0) {
        }
    }
    // The greeting read (serve runs the server meanwhile).
    bool Greeted(void (*serve)(), int waitMs = 5000) {
        return Receive(NETWORK_GREETING_SIZE, waitMs, serve) ==
               std::string(Network_Greeting, NETWORK_GREETING_SIZE);
    }
    // The hello sent and the reply read.
    bool Hello(void (*serve)(), int waitMs = 5000) {
        if (!Send(HelloBytes())) return false;
        return Receive(NETWORK_REPLY_SIZE, waitMs, serve).size() == size_t(NETWORK_REPLY_SIZE);
    }
    bool Handshake(void (*serve)(), int waitMs = 5000) {
        return Greeted(serve, waitMs) && Hello(serve, waitMs);
    }

    // The 16 bytes a client answers the greeting with.
    static std::string HelloBytes() {
        std::string hello(NETWORK_HELLO_SIZE, '\0');
        uint32_t words[3] = {NETWORK_HELLO_WORD0, NETWORK_HELLO_WORD1, uint32_t(NETWORK_HELLO_SIZE)};
        std::memcpy(hello.data(), words, sizeof words);
        return hello;
    }
};
