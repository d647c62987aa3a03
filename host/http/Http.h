// http: one HTTP or HTTPS transfer run to its end on the calling thread (a request's worker).
// TLS is used exactly when the scheme is https, with certificate and host verification on;
// redirects are followed to http and https only.
#pragma once
#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

namespace host::http {

// Where a transfer stopped: nothing failed, no connection, no answer to the request, or the
// answer broke off after its status arrived.
enum class Stage { Done, Connect, Send, Read };

// Answers larger than this fail as a read error.
constexpr size_t kMaxAnswer = size_t(64) << 20;

struct Transfer {
    std::string url;
    bool post = false;
    std::string body; // form data for a POST
    const std::atomic<bool>* abort = nullptr; // set: the transfer stops soon
};

struct Outcome {
    Stage stage = Stage::Done;
    int status = 0;          // the answer's status code, 0 when none arrived
    std::vector<char> data;  // the answer's body
    std::string message;     // why it failed
};

// Loads and starts libcurl once (any thread; the first transfer does it when nothing did).
void Init();
void Perform(const Transfer& transfer, Outcome* outcome);
// The url with unsafe bytes percent-encoded: blanks, control and non-ASCII bytes anywhere, and
// quotes, angle brackets, braces, bars, carets, backquotes and backslashes before the query.
std::string Canonicalise(const std::string& url);

} // namespace host::http
