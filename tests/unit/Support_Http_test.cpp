// HTTP requests against servers the tests run themselves on 127.0.0.1: scripted answers, held
// answers, answers with and without a length, a TLS server with a certificate made for the test.
#include "Files/Code/Code_Args.h"
#include "Files/Run/Run_Events.h"
#include "Files/Support/Support_Http.h"
#include "Files/Support/Support_Map.h"
#include "World_Test.h"
#include "http/testing.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace {

// One request as the test servers read it: contentType stays empty when no Content-Type header
// came, and body holds every byte that followed the head, which is at least the Content-Length
// count.
struct Seen {
    std::string method, path, contentType, body;
};

// One request read from a connection: the head up to the blank line, then Content-Length bytes.
bool ReadRequest(const std::function<ssize_t(char*, size_t)>& recv, Seen* seen) {
    // Bytes are gathered here until the blank line appears; any bytes read past it in the same
    // chunk stay in this string and become the start of the body.
    std::string in;
    char buf[65536];
    size_t headEnd;
    // A recv result of zero or less, meaning closed or failed, ends the read with false before the
    // head is complete, so the caller sends no reply.
    while ((headEnd = in.find("\r\n\r\n")) == std::string::npos) {
        ssize_t n = recv(buf, sizeof buf);
        if (n <= 0) return false;
        in.append(buf, size_t(n));
    }
    std::string head = in.substr(0, headEnd);
    // The method runs up to the first space and the path up to the second. For "GET /held?n=3
    // HTTP/1.1" that gives "GET" and "/held?n=3".
    seen->method = head.substr(0, head.find(' '));
    size_t p = head.find(' ') + 1;
    seen->path = head.substr(p, head.find(' ', p) - p);
    size_t length = 0;
    // The search starts at the first CRLF, so the request line is skipped. Each header line is
    // lowercased before the prefix tests so any letter case matches. For the last line, find
    // returns npos and substr takes the rest of the head.
    for (size_t at = 0; (at = head.find("\r\n", at)) != std::string::npos;) {
        at += 2;
        std::string line = head.substr(at, head.find("\r\n", at) - at);
        std::string lower;
        for (char c : line) lower += char(std::tolower(static_cast<unsigned char>(c)));
        // 15 is the length of "content-length:", and stoul skips the blank after it, so
        // "Content-Length: 9" sets length to 9.
        if (lower.rfind("content-length:", 0) == 0) length = std::stoul(line.substr(15));
        // The +2 skips the colon and one blank, so "Content-Type: text/plain" yields "text/plain".
        if (lower.rfind("content-type:", 0) == 0) seen->contentType = line.substr(line.find(':') + 2);
    }
    // The +4 steps over the CRLF CRLF that ends the head.
    seen->body = in.substr(headEnd + 4);
    // Without a Content-Length, length stays 0 and the body is whatever arrived along with the
    // head.
    while (seen->body.size() < length) {
        ssize_t n = recv(buf, sizeof buf);
        if (n <= 0) return false;
        seen->body.append(buf, size_t(n));
    }
    return true;
}

// sin_port is left zero by the value-initialisation, so bind takes a free loopback port.
// getsockname then reads that port back into *port, and the listening descriptor is returned.
int Listen(int* port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd, 64);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    *port = ntohs(a.sin_port);
    return fd;
}

// Answers each request with the scripted reply for its path (the raw bytes, connection closed
// after them). Paths starting with /held wait until Release.
struct TestServer {
    using Script = std::function<std::string(const Seen&)>;
    int fd = -1;
    int port = 0;
    // The key is the path without its query string, and the script's return value is sent
    // verbatim. The tests fill this map before they make any request.
    std::map<std::string, Script> answers;
    std::mutex lock;
    // Notified both when holding rises and when released is set, so WaitHolding and the held Serve
    // threads share one condition variable.
    std::condition_variable changed;
    // Once set, it is never cleared, so any /held request arriving afterwards passes through
    // without waiting.
    bool released = false;
    // The count of /held requests that have arrived and begun waiting; only Serve increments it.
    int holding = 0;
    std::vector<std::string> arrived; // paths in arrival order
    std::vector<Seen> seen;
    std::vector<std::thread> connections;
    std::thread acceptor;

    TestServer() {
        fd = Listen(&port);
        // The loop ends only when accept fails, which the destructor brings about by shutting down
        // the listening socket.
        acceptor = std::thread([this] {
            for (;;) {
                int c = ::accept(fd, nullptr, nullptr);
                if (c < 0) return;
                std::lock_guard<std::mutex> g(lock);
                connections.emplace_back([this, c] { Serve(c); });
            }
        });
    }
    // The order matters here. Release lets held Serve threads reply and finish, shutdown wakes the
    // blocked accept, and the acceptor is joined before connections is walked so that the vector
    // no longer grows.
    ~TestServer() {
        Release();
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
        acceptor.join();
        for (auto& t : connections) t.join();
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
    void Release() {
        std::lock_guard<std::mutex> g(lock);
        released = true;
        changed.notify_all();
    }
    // Blocks until at least n held requests are waiting at the server. The predicate also covers
    // notifications that came before the wait began.
    void WaitHolding(int n) {
        std::unique_lock<std::mutex> g(lock);
        changed.wait(g, [&] { return holding >= n; });
    }
    // Reads one request, records it and picks the reply while holding lock, then sends outside the
    // lock, so a slow client never delays the other connections' bookkeeping.
    void Serve(int c) {
        Seen s;
        if (ReadRequest([c](char* b, size_t n) { return ::recv(c, b, n, 0); }, &s)) {
            std::string reply;
            {
                std::unique_lock<std::mutex> g(lock);
                arrived.push_back(s.path);
                seen.push_back(s);
                // For example, "/held?n=3" becomes "/held", which selects both the hold and the
                // script.
                std::string key = s.path.substr(0, s.path.find('?'));
                if (key.rfind("/held", 0) == 0) {
                    ++holding;
                    changed.notify_all();
                    // The wait releases lock while it blocks, so other connections can record
                    // themselves and the test can call Release.
                    changed.wait(g, [&] { return released; });
                }
                auto it = answers.find(key);
                // A path with no script gets a 404 whose 8-byte body is "not here".
                reply = it != answers.end() ? it->second(s)
                                            : "HTTP/1.1 404 Not Found\r\nContent-Length: 8\r\n\r\nnot here";
            }
            for (size_t sent = 0; sent < reply.size();) {
                // The loop covers partial sends. MSG_NOSIGNAL makes a peer that has already closed
                // produce an error instead of SIGPIPE, and that error ends the loop.
                ssize_t n = ::send(c, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += size_t(n);
            }
        }
        ::shutdown(c, SHUT_RDWR);
        ::close(c);
    }
};

// For example, WithLength("200 OK", "hello") gives "HTTP/1.1 200 OK\r\nContent-Length:
// 5\r\n\r\nhello".
std::string WithLength(const std::string& status, const std::string& body) {
    return "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}
// With no length, the client can only find the end of the body when the connection closes, which
// Serve does right after sending.
std::string WithoutLength(const std::string& body) {
    return "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body;
}

struct Delivered {
    // -2 marks a field that was never filled; MapReal gives -3 for a key the map lacks, so the two
    // cases can be told apart.
    double id = -2, httpStatus = -2, status = -2;
    std::string url, result;
};
// Global because Record is a plain function pointer with no test object; the fixture's SetUp
// empties it.
std::vector<Delivered> g_delivered;

// Returns "" when the key is absent or its value holds no text, so a missing result compares as
// empty.
std::string MapText(const CDS_Map* m, const char* name) {
    ScriptValue key{};
    Code_SetStringCopy(&key, name);
    const DS_MapNode* node = m->Find(&key);
    DS_Release(&key);
    return node && node->pair.value.str ? node->pair.value.str : "";
}
double MapReal(const CDS_Map* m, const char* name) {
    ScriptValue key{};
    Code_SetStringCopy(&key, name);
    const DS_MapNode* node = m->Find(&key);
    DS_Release(&key);
    return node ? node->pair.value.real : -3;
}

// The built-ins' own callback, with what its async_load map held written down.
int32_t Record(HTTP_REQ_CONTEXT* request, void* user, int32_t* asyncMap) {
    // The library's own conversion runs first and writes the new map's id to *asyncMap. The
    // subtype is returned unchanged so the delivery goes on as it would without this hook.
    int32_t subtype = Http_ResultToMap(request, user, asyncMap);
    const CDS_Map* m = DS_Maps.Get(*asyncMap);
    Delivered d;
    d.id = MapReal(m, "id");
    d.url = MapText(m, "url");
    d.result = MapText(m, "result");
    d.httpStatus = MapReal(m, "http_status");
    d.status = MapReal(m, "status");
    g_delivered.push_back(d);
    return subtype;
}

struct Http : WorldTest {
    // Constructed with the fixture before SetUp and destroyed after TearDown, so each test gets a
    // fresh port and empty records.
    TestServer server;

    void SetUp() override {
        WorldTest::SetUp();
        g_delivered.clear();
    }
    void TearDown() override {
        // The requests are shut down before the server member is destroyed. The CA-file and
        // library hooks are then reset so later tests use the defaults.
        Http_Shutdown();
        host::http::testing::TrustCaFile(nullptr);
        host::http::testing::UseLibrary(nullptr);
        DS_FreeAll();
        WorldTest::TearDown();
    }
    // Steps the asynchronous phase until every request has been delivered or dropped.
    void Settle() {
        // This allows up to 20,000 rounds of events with a 1 ms pause each, about twenty seconds,
        // before the assertion reports a request that never ended. The second check skips the
        // pause after the last request is gone.
        for (int i = 0; i < 20000 && Http_RequestHead(); ++i) {
            Run_AsyncEvents();
            if (Http_RequestHead()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(Http_RequestHead(), nullptr) << "requests never ended";
    }
    // Requests made through this helper deliver through Record, and the request id is returned.
    double Get(const std::string& url) { return Http_Get(url.c_str(), Record, nullptr, nullptr); }
};

TEST_F(Http, ScriptedAnswersArriveAsMapsWithTheirStatus) {
    server.answers["/len"] = [](const Seen&) { return WithLength("200 OK", "hello"); };
    server.answers["/nolen"] = [](const Seen&) { return WithoutLength("no length here"); };
    server.answers["/empty"] = [](const Seen&) { return WithLength("204 No Content", ""); };
    // Per case: the path, the expected result text, http_status and status. /missing has no
    // script, so the server's 404 body arrives with status 0, while the empty 204 answer is
    // expected with status -1.
    struct Case {
        const char* path;
        const char* result;
        double httpStatus, status;
    } cases[] = {
        {"/len", "hello", 200, 0},
        {"/nolen", "no length here", 200, 0},
        {"/missing", "not here", 404, 0},
        {"/empty", "", 204, -1},
    };
    // Deliveries may come in any order, so each one is matched to its case through the id it
    // carries.
    std::map<double, Case> byId;
    double first = -1;
    for (const Case& c : cases) {
        ScriptValue arg{}, result{};
        Code_SetStringCopy(&arg, server.Url(c.path).c_str());
        F_HttpGet(&result, nullptr, nullptr, 1, &arg);
        DS_Release(&arg);
        if (first < 0) first = result.real;
        EXPECT_EQ(result.real, first + double(byId.size())); // ids from one counter
        byId[result.real] = c;
    }
    // The built-ins' maps, seen through the real callback and a hook on the delivery.
    for (HTTP_REQ_CONTEXT* r = Http_RequestHead(); r; r = r->next) r->resultCallback = Record;
    Settle();
    ASSERT_EQ(g_delivered.size(), 4u);
    for (const Delivered& d : g_delivered) {
        ASSERT_TRUE(byId.count(d.id));
        const Case& c = byId[d.id];
        SCOPED_TRACE(c.path);
        EXPECT_EQ(d.url, server.Url(c.path));
        EXPECT_EQ(d.result, c.result);
        EXPECT_EQ(d.httpStatus, c.httpStatus);
        EXPECT_EQ(d.status, c.status);
        byId.erase(d.id); // each exactly once
    }
    EXPECT_EQ(Run_AsyncLoadMap, -1);
    EXPECT_EQ(DS_Maps.Get(0), nullptr); // destroyed after the event
}

TEST_F(Http, OnlyHttpAndHttpsUrlsMakeARequest) {
    for (const char* url : {"ftp://x", "HTTP://x", "Https://x", "", "http:/x", "file:///etc/passwd"}) {
        ScriptValue arg{}, result{};
        Code_SetStringCopy(&arg, url);
        F_HttpGet(&result, nullptr, nullptr, 1, &arg);
        DS_Release(&arg);
        EXPECT_EQ(result.real, -1) << url;
    }
    ScriptValue args[2] = {}, result{};
    Code_SetReal(&args[0], 5); // not a text
    F_HttpGet(&result, nullptr, nullptr, 1, args);
    EXPECT_EQ(result.real, -1);
    // Only one argument is passed here, and this built-in answers 0 rather than -1.
    F_HttpPostString(&result, nullptr, nullptr, 1, args); // too few arguments
    EXPECT_EQ(result.real, 0);
    EXPECT_EQ(Http_RequestHead(), nullptr);
}

TEST_F(Http, EightRunTheRestQueueAndNoneIsStrandedWhenSeveralEndTogether) {
    server.answers["/held"] = [](const Seen& s) { return WithLength("200 OK", s.path); };
    std::vector<double> ids;
    for (int i = 0; i < 10; ++i) ids.push_back(Get(server.Url("/held?n=" + std::to_string(i))));
    // Ten requests with eight running means the last two wait in the queue.
    EXPECT_EQ(Http_RunningCount(), 8);
    int queued = 0;
    for (HTTP_REQ_CONTEXT* r = Http_RequestHead(); r; r = r->next) queued += r->state == HTTP_STATE_QUEUED_GET;
    EXPECT_EQ(queued, 2);
    // All eight must be blocked at the server before Release, so that they end together.
    server.WaitHolding(8);
    server.Release();
    // Every running worker ends before the next poll: both queued requests must start from it.
    for (HTTP_REQ_CONTEXT* r = Http_RequestHead(); r; r = r->next) {
        auto* h = static_cast<HttpRequest*>(r);
        if (h->state == HTTP_STATE_STARTED)
            while (!h->done.load()) std::this_thread::yield();
    }
    // This one poll must start both queued requests, because all eight running slots came free at
    // once.
    Http_Poll();
    EXPECT_EQ(Http_RunningCount(), 2);
    Settle();
    ASSERT_EQ(g_delivered.size(), 10u);
    std::set<double> seenIds;
    for (const Delivered& d : g_delivered) {
        EXPECT_TRUE(seenIds.insert(d.id).second);
        // Ids come from one counter, so the id minus the first id gives the request's index. For
        // example, ids[0]+3 must carry "/held?n=3".
        size_t n = size_t(d.id - ids[0]);
        EXPECT_EQ(d.result, "/held?n=" + std::to_string(n));
    }
    ASSERT_EQ(server.arrived.size(), 10u);
    // Requests 8 and 9 could only reach the server after the poll, so they arrive last.
    EXPECT_EQ(std::set<std::string>(server.arrived.begin() + 8, server.arrived.end()),
              (std::set<std::string>{"/held?n=8", "/held?n=9"}));
}

TEST_F(Http, RequestsEndingInOneStepAreDeliveredNewestFirst) {
    server.answers["/len"] = [](const Seen& s) { return WithLength("200 OK", s.path); };
    double older = Get(server.Url("/len?older"));
    double newer = Get(server.Url("/len?newer"));
    // Waiting until both workers are done puts both endings into the single Run_AsyncEvents step
    // below.
    for (HTTP_REQ_CONTEXT* r = Http_RequestHead(); r; r = r->next)
        while (!static_cast<HttpRequest*>(r)->done.load()) std::this_thread::yield();
    Run_AsyncEvents();
    ASSERT_EQ(g_delivered.size(), 2u);
    EXPECT_EQ(g_delivered[0].id, newer);
    EXPECT_EQ(g_delivered[1].id, older);
}

TEST_F(Http, PostSendsTheWholeBodyAsFormData) {
    server.answers["/post"] = [](const Seen& s) {
        return WithLength("200 OK", s.method + " " + s.contentType + " " + std::to_string(s.body.size()));
    };
    // The body is 1,000 bytes longer than one buffer, so the post cannot be sent from a single
    // buffer's worth.
    std::string longBody(HTTP_BUFFER_SIZE + 1000, 'x');
    for (const std::string& body : {std::string("a=1&b=two"), longBody}) {
        ASSERT_GE(Http_Post(server.Url("/post").c_str(), body.c_str(), Record, nullptr, nullptr), 0);
        Settle();
        ASSERT_EQ(g_delivered.size(), 1u);
        EXPECT_EQ(g_delivered[0].result,
                  "POST application/x-www-form-urlencoded " + std::to_string(body.size()));
        ASSERT_FALSE(server.seen.empty());
        EXPECT_EQ(server.seen.back().body, body);
        g_delivered.clear();
    }
}

TEST_F(Http, LargeAnswersArriveWholeWithAndWithoutALength) {
    // Two buffers plus 17 bytes, ending in 'z', so a lost tail or a lost middle chunk changes the
    // result.
    std::string big(HTTP_BUFFER_SIZE * 2 + 17, 'y');
    big.back() = 'z';
    server.answers["/len"] = [&](const Seen&) { return WithLength("200 OK", big); };
    server.answers["/nolen"] = [&](const Seen&) { return WithoutLength(big); };
    Get(server.Url("/len"));
    Get(server.Url("/nolen"));
    Settle();
    ASSERT_EQ(g_delivered.size(), 2u);
    for (const Delivered& d : g_delivered) EXPECT_EQ(d.result, big);
}

TEST_F(Http, FailuresArePrintedAndOnlyAnswerFailuresAreDelivered) {
    int port;
    // The port is freed by closing the socket, so a connection to it is refused.
    int closed = Listen(&port);
    ::close(closed); // nothing listens there now
    // The answer promises 100 bytes but sends 10 and closes, which makes the read fail.
    server.answers["/short"] = [](const Seen&) { return std::string("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nten bytes!"); };
    server.answers["/tofile"] = [](const Seen&) {
        return std::string("HTTP/1.1 302 Found\r\nLocation: file:///etc/passwd\r\nContent-Length: 0\r\n\r\n");
    };
    Get("http://127.0.0.1:" + std::to_string(port) + "/");
    Get(server.Url("/short"));
    Get(server.Url("/tofile"));
    Settle();
    std::string trace = Trace();
    EXPECT_NE(trace.find("HttpError:InternetConnect: "), std::string::npos) << trace;
    EXPECT_NE(trace.find("HttpError:InternetReadFile: "), std::string::npos) << trace;
    ASSERT_EQ(g_delivered.size(), 2u); // the refused connection raises nothing
    for (const Delivered& d : g_delivered) {
        EXPECT_EQ(d.result, "");
        EXPECT_EQ(d.status, -1);
    }
    // A set is used because the two deliveries can come in either order.
    std::set<double> statuses{g_delivered[0].httpStatus, g_delivered[1].httpStatus};
    EXPECT_EQ(statuses, (std::set<double>{200, 302})); // the redirect to a file is not followed
}

// libcurl is loaded by the first transfer: without it each request fails as one whose
// connection was refused, with the loader's reason, and the next load can still succeed.
TEST_F(Http, WithoutLibcurlRequestsFailAsUnconnectedOnes) {
    server.answers["/len"] = [](const Seen&) { return WithLength("200 OK", "hello"); };
    // The loader is pointed at a library name that does not exist, so the first transfer fails to
    // load it.
    host::http::testing::UseLibrary("libcurl-missing.so.4");
    Get(server.Url("/len"));
    Get(server.Url("/len"));
    Settle();
    std::string trace = Trace();
    EXPECT_NE(trace.find("HttpError:InternetConnect: libcurl-missing.so.4"), std::string::npos) << trace;
    EXPECT_TRUE(g_delivered.empty());
    EXPECT_TRUE(server.arrived.empty());
    // Restoring the default library shows that the failed load left nothing behind to block the
    // next one.
    host::http::testing::UseLibrary(nullptr);
    Get(server.Url("/len"));
    Settle();
    ASSERT_EQ(g_delivered.size(), 1u);
    EXPECT_EQ(g_delivered[0].result, "hello");
}

TEST_F(Http, RedirectsToHttpAreFollowedAndBlanksInThePathAreEncoded) {
    // The Location header uses the already-encoded path, so both requests end at the "/a%20b"
    // script.
    server.answers["/to"] = [&](const Seen&) {
        return "HTTP/1.1 302 Found\r\nLocation: " + server.Url("/a%20b") + "\r\nContent-Length: 0\r\n\r\n";
    };
    server.answers["/a%20b"] = [](const Seen& s) { return WithLength("200 OK", "at " + s.path); };
    Get(server.Url("/to"));
    // Blanks in the path and in the query are both sent as %20, as the expected results show.
    Get(server.Url("/a b?q=1 2"));
    Settle();
    ASSERT_EQ(g_delivered.size(), 2u);
    std::set<std::string> results{g_delivered[0].result, g_delivered[1].result};
    EXPECT_EQ(results, (std::set<std::string>{"at /a%20b", "at /a%20b?q=1%202"}));
}

TEST_F(Http, ShuttingDownWithWorkersRunningStopsThemAndFreesEveryRequest) {
    for (int i = 0; i < 10; ++i) Get(server.Url("/held?n=" + std::to_string(i)));
    server.WaitHolding(8);
    Http_Shutdown(); // the held workers are told to stop; nothing is delivered afterwards
    // No worker is left running and every request context is freed by the shutdown alone.
    EXPECT_EQ(Http_RunningCount(), 0);
    EXPECT_EQ(Http_RequestHead(), nullptr);
    Run_AsyncEvents();
    EXPECT_TRUE(g_delivered.empty());
}

// A TLS server on 127.0.0.1 with a self-signed certificate for that address, made for the test.
struct TlsServer {
    std::string dir, cert, key;
    // Stays null when the certificate cannot be made; the test then stops at its ASSERT.
    SSL_CTX* ctx = nullptr;
    int fd = -1, port = 0;
    std::thread worker;

    explicit TlsServer(const std::string& folder) : dir(folder), cert(folder + "/cert.pem"), key(folder + "/key.pem") {
        std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1"
                              " -addext subjectAltName=IP:127.0.0.1 -keyout '" + key + "' -out '" + cert +
                              "' >/dev/null 2>&1";
        // On failure, fd stays -1 so the destructor skips close, and SSL_CTX_free does nothing
        // with a null pointer.
        if (std::system(command.c_str()) != 0) return;
        ctx = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate_file(ctx, cert.c_str(), SSL_FILETYPE_PEM);
        SSL_CTX_use_PrivateKey_file(ctx, key.c_str(), SSL_FILETYPE_PEM);
        fd = Listen(&port);
    }
    // Serves n connections, each answered "secure <path>".
    void Serve(int n) {
        worker = std::thread([this, n] {
            // Connections are served one after another. A failed handshake or request read skips
            // the reply, but the connection is still freed and closed.
            for (int i = 0; i < n; ++i) {
                int c = ::accept(fd, nullptr, nullptr);
                if (c < 0) return;
                SSL* ssl = SSL_new(ctx);
                SSL_set_fd(ssl, c);
                Seen s;
                if (SSL_accept(ssl) == 1 &&
                    ReadRequest([ssl](char* b, size_t m) { return ssize_t(SSL_read(ssl, b, int(m))); }, &s)) {
                    std::string reply = WithLength("200 OK", "secure " + s.path);
                    SSL_write(ssl, reply.data(), int(reply.size()));
                    SSL_shutdown(ssl);
                }
                SSL_free(ssl);
                ::close(c);
            }
        });
    }
    ~TlsServer() {
        // The join waits until all n connections have been accepted and served, so a test must
        // make that many.
        if (worker.joinable()) worker.join();
        if (fd >= 0) ::close(fd);
        SSL_CTX_free(ctx);
    }
};

TEST_F(Http, HttpsVerifiesTheServerCertificate) {
    TlsServer tls(dir.string());
    ASSERT_NE(tls.ctx, nullptr) << "openssl could not make the test certificate";
    // Two connections: one whose handshake fails while the certificate is untrusted, then one
    // trusted.
    tls.Serve(2);
    std::string url = "https://127.0.0.1:" + std::to_string(tls.port) + "/level";
    // Not trusted: the handshake fails, nothing is delivered.
    Get(url);
    Settle();
    EXPECT_TRUE(g_delivered.empty());
    EXPECT_NE(Trace().find("HttpError:HttpSendRequest: "), std::string::npos) << Trace();
    // Trusted through the test's own authority: the answer arrives over TLS on a port not 443.
    host::http::testing::TrustCaFile(tls.cert.c_str());
    Get(url);
    Settle();
    ASSERT_EQ(g_delivered.size(), 1u);
    EXPECT_EQ(g_delivered[0].result, "secure /level");
}

} // namespace
