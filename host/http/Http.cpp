// http over libcurl: one easy handle per transfer. libcurl is loaded by the first transfer.
#include "http/Http.h"
#include "http/testing.h"
#include "library/Library.h"

#include <curl/curl.h>
#include <mutex>

namespace host::http {
namespace {

// The functions of libcurl this client calls; their names here stand for libcurl's own.
#define HTTP_CURL_FUNCTIONS(X)                                                                   \
    X(curl_global_init) X(curl_easy_init) X(curl_easy_setopt) X(curl_easy_perform) X(curl_easy_getinfo) \
        X(curl_easy_strerror) X(curl_easy_cleanup) X(curl_slist_append) X(curl_slist_free_all)
// Each listed name becomes a null function pointer of the same type as libcurl's own function. The
// calls below, such as curl_easy_setopt, resolve to these pointers in the unnamed namespace rather
// than to linked symbols, so nothing may call them before Load has bound them.
#define HTTP_CURL_POINTER(name) decltype(&::name) name = nullptr;
HTTP_CURL_FUNCTIONS(HTTP_CURL_POINTER)
#undef HTTP_CURL_POINTER

const char* const kLibcurl = "libcurl.so.4";
// g_initLock guards g_soname, g_tried and g_loaded together, so Init and UseLibrary never see one
// of them half-updated.
std::mutex g_initLock;
const char* g_soname = kLibcurl;
bool g_tried = false, g_loaded = false;
std::string g_loadError; // why libcurl could not be loaded
// g_caLock guards g_caFile, which every Perform reads and TrustCaFile writes.
std::mutex g_caLock;
std::string g_caFile;

// Opens g_soname and binds the listed functions in order. The first one that cannot be found
// returns false with the loader's reason in g_loadError; pointers bound before it keep their
// values.
bool Load() {
    void* curl = library::Open(g_soname, &g_loadError);
    if (!curl) return false;
#define HTTP_CURL_BIND(name) HOST_LIBRARY_BIND(curl, &g_loadError, name)
    HTTP_CURL_FUNCTIONS(HTTP_CURL_BIND)
#undef HTTP_CURL_BIND
    return true;
}

// libcurl hands over size times count bytes per call and fails the transfer unless n comes back.
// For example, with 10 bytes left below kMaxAnswer and 20 arriving, the sum exceeds the cap,
// nothing is appended and 0 is returned.
size_t Receive(char* bytes, size_t size, size_t count, void* user) {
    auto* data = static_cast<std::vector<char>*>(user);
    size_t n = size * count;
    if (data->size() + n > kMaxAnswer) return 0; // fails the transfer with a write error
    data->insert(data->end(), bytes, bytes + n);
    return n;
}

// A nonzero return makes libcurl abort the transfer. With a null abort pointer it always returns
// 0; otherwise it returns 1 once the flag reads true.
int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* abort = static_cast<const std::atomic<bool>*>(user);
    return abort && abort->load(std::memory_order_relaxed) ? 1 : 0;
}

// A nonzero status means the answer's status line arrived, so the failure counts as reading. A
// body cut off at kMaxAnswer after a 200 is therefore Read. Without a status, the URL, protocol,
// resolve and connect codes give Connect, and every other code gives Send.
Stage StageOf(CURLcode code, long status) {
    if (status != 0) return Stage::Read;
    switch (code) {
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
        return Stage::Connect;
    default:
        return Stage::Send;
    }
}

bool Unsafe(unsigned char c) {
    return c <= 0x20 || c >= 0x7F || c == '"' || c == '<' || c == '>' || c == '\\' || c == '^' ||
           c == '`' || c == '{' || c == '|' || c == '}';
}

} // namespace

// Load runs at most once until UseLibrary clears g_tried. A failed load is not retried, so every
// Perform then fails at Connect with the same g_loadError.
void Init() {
    std::lock_guard<std::mutex> lock(g_initLock);
    if (g_tried) return;
    g_tried = true;
    g_loaded = Load();
    if (g_loaded) curl_global_init(CURL_GLOBAL_DEFAULT);
}

std::string Canonicalise(const std::string& url) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    bool query = false;
    for (char ch : url) {
        unsigned char c = static_cast<unsigned char>(ch);
        // Once a '?' or '#' has been seen, every later byte counts as query, so the punctuation of
        // a fragment is kept too.
        query = query || c == '?' || c == '#';
        // The query keeps its punctuation; a byte that cannot travel in a request line is
        // encoded anywhere.
        if (query ? (c <= 0x20 || c >= 0x7F) : Unsafe(c)) {
            // Two hex digits follow, high nibble first. A space (0x20) becomes "%20", and the byte
            // 0xC3 becomes "%C3".
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += ch;
        }
    }
    return out;
}

void Perform(const Transfer& transfer, Outcome* outcome) {
    *outcome = Outcome{};
    // Init is called here so that a transfer works even when nothing has started libcurl yet.
    Init();
    if (!g_loaded) {
        outcome->stage = Stage::Connect;
        outcome->message = g_loadError;
        return;
    }
    // Each transfer gets its own handle and frees it before returning, so transfers on different
    // threads share no handle.
    CURL* curl = curl_easy_init();
    if (!curl) {
        outcome->stage = Stage::Connect;
        outcome->message = "out of memory";
        return;
    }
    std::string url = Canonicalise(transfer.url);
    // libcurl writes its detailed reason into this buffer during perform. If the buffer stays
    // empty, curl_easy_strerror supplies the message instead.
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Both the first request and every redirect are limited to http and https.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "Drellwick HTTP");
    // With NOSIGNAL set, libcurl uses no signals, which multithreaded use of libcurl needs.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // This refuses an answer whose announced size is too large before its body is read. Receive
    // still caps answers whose size is not announced.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(kMaxAnswer));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Receive);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &outcome->data);
    // libcurl only calls the transfer-info callback when NOPROGRESS is 0.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, Progress);
    // The pointer travels as void*, so its const is cast away; Progress only loads the flag.
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(transfer.abort));
    {
        std::lock_guard<std::mutex> lock(g_caLock);
        // The lock is held while the option is set, so TrustCaFile cannot replace g_caFile while
        // its text is being read.
        if (!g_caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, g_caFile.c_str());
    }
    curl_slist* headers = nullptr;
    if (transfer.post) {
        headers = curl_slist_append(headers, "Content-Type: application/x-www-form-urlencoded");
        headers = curl_slist_append(headers, "Accept: */*");
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        // Setting the size first means the body is sent whole, including any NUL bytes, rather
        // than measured by strlen. libcurl sends the body from the caller's string without copying
        // it, which works because transfer outlives the perform.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(transfer.body.size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, transfer.body.data());
    }
    CURLcode code = curl_easy_perform(curl);
    long status = 0;
    // The status is read even when the transfer failed; it stays 0 when no answer arrived, and
    // StageOf relies on that.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    outcome->status = int(status);
    if (code != CURLE_OK) {
        outcome->stage = StageOf(code, status);
        outcome->message = error[0] ? error : curl_easy_strerror(code);
        // On failure, any partial body is dropped, so data is empty whenever stage is not Done.
        outcome->data.clear();
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
}

} // namespace host::http

namespace host::http::testing {
void TrustCaFile(const char* path) {
    std::lock_guard<std::mutex> lock(g_caLock);
    // A null path and an empty path both clear the file, which sends Perform back to the system's
    // certificates.
    g_caFile = path ? path : "";
}

void UseLibrary(const char* soname) {
    std::lock_guard<std::mutex> lock(g_initLock);
    // Clearing g_tried makes the next Init load the library again under the new name.
    g_soname = soname ? soname : kLibcurl;
    g_tried = false;
}
} // namespace host::http::testing
