// Support_Http: the worker table, the queue in the request list, the poll and the built-ins.
#include "Files/Support/Support_Http.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Console.h"
#include "Files/Support/Support_Map.h"

#include <cstring>
#include <strings.h>
#include <new>

namespace {

// Entries 0 .. g_running - 1 are in use; only the main thread changes the table.
HttpRequest* g_threads[HTTP_MAX_THREADS];
// g_running is the count of worker threads started and not yet joined. It is also the used length
// of g_threads.
int32_t g_running = 0;
// Ids only grow, so a lower id always means an older request; OldestQueued depends on this.
int32_t g_nextId = 0;
// Passed to every transfer. Http_Shutdown sets it to cut running transfers short and clears it
// once they are joined.
std::atomic<bool> g_abort{false};

bool HasHttpPrefix(const char* url) {
    return url && (std::strncmp(url, "http://", 7) == 0 || std::strncmp(url, "https://", 8) == 0);
}

// The worker leaves state alone: the main thread reads it while walking the list.
void Work(HttpRequest* request) {
    int32_t status = 0;
    std::string message;
    HttpStage stage = Http_Transfer(request->url.c_str(), request->post ? request->body.data() : nullptr,
                                    request->body.size(), &g_abort, &status, &request->data, &message);
    // The names are indexed by the failing stage. Example: a failed send records "HttpSendRequest:
    // <message>\n".
    static const char* const operations[] = {"", "InternetConnect", "HttpSendRequest", "InternetReadFile"};
    if (stage != HTTP_STAGE_DONE) request->error = std::string(operations[stage]) + ": " + message + "\n";
    // A failed connect or send marks the request with exitCode -1, and Http_Poll deletes it. A
    // failed read keeps the status but drops the bytes, so received is 0 and the map's status
    // becomes -1.
    if (stage == HTTP_STAGE_CONNECT || stage == HTTP_STAGE_SEND) {
        request->exitCode = -1;
    } else {
        request->httpStatus = status;
        if (stage == HTTP_STAGE_READ) request->data.clear();
        request->received = int32_t(request->data.size());
    }
    // Stored last with release order. This pairs with the acquire in Http_Poll, so every field
    // written above is visible once done is seen.
    request->done.store(true, std::memory_order_release);
}

// A worker for the request when fewer than 8 run; false when all are busy. A thread that
// cannot be made is reported and its request deleted.
bool StartThread(HttpRequest* request) {
    if (g_running >= HTTP_MAX_THREADS) return false;
    // The state changes before the thread exists, so OldestQueued stops picking this request.
    // Without this, StartQueued would keep choosing it.
    request->state = HTTP_STATE_STARTED;
    try {
        request->thread = std::thread(Work, request);
    } catch (const std::exception& e) {
        if (TraceConsole) TraceConsole->Output("Create Http Thread: %s\n", e.what());
        Http_RequestUnlink(request);
        Http_RequestDelete(request);
        // Returns true even though no thread runs. The request is gone, so the caller must not
        // mark it queued.
        return true;
    }
    g_threads[g_running++] = request;
    return true;
}

// The oldest queued request (the lowest id), or null.
HttpRequest* OldestQueued() {
    HttpRequest* oldest = nullptr;
    for (HTTP_REQ_CONTEXT* r = Http_RequestHead(); r; r = r->next) {
        auto* h = dynamic_cast<HttpRequest*>(r);
        // The request list may hold other kinds of contexts. Those, and inactive requests, are
        // skipped.
        if (!h || !h->active) continue;
        if (h->state != HTTP_STATE_QUEUED_GET && h->state != HTTP_STATE_QUEUED_POST) continue;
        if (!oldest || h->id < oldest->id) oldest = h;
    }
    return oldest;
}

void StartQueued() {
    // Each StartThread either starts or deletes the request it is given, so the loop ends when the
    // queue is empty or all 8 workers are busy.
    while (g_running < HTTP_MAX_THREADS) {
        HttpRequest* next = OldestQueued();
        if (!next) return;
        StartThread(next);
    }
}

int32_t Request(const char* url, const char* body, int32_t (*result)(HTTP_REQ_CONTEXT*, void*, int32_t*),
                void (*cleanup)(HTTP_REQ_CONTEXT*), void* user) {
    // Rejected urls and failed allocations give -1 before an id is taken, so no id is used up.
    if (!HasHttpPrefix(url)) return -1;
    auto* request = new (std::nothrow) HttpRequest();
    if (!request) return -1;
    request->id = Http_TakeRequestId();
    request->url = url;
    // Http_Post turns a null body into "", so a post always has a body, even an empty one.
    request->post = body != nullptr;
    if (body) request->body = body; // the whole body is sent, however long
    request->data.reserve(HTTP_BUFFER_SIZE);
    request->resultCallback = result;
    request->cleanupCallback = cleanup;
    request->user = user;
    Http_RequestAdd(request);
    // Queued requests go first, so a new one never overtakes them.
    StartQueued();
    // When all workers are busy, the request waits with the queued state of its method. Example:
    // with 8 running, it starts at a later Http_Poll.
    if (!StartThread(request)) request->state = body ? HTTP_STATE_QUEUED_POST : HTTP_STATE_QUEUED_GET;
    return request->id;
}

} // namespace

HttpRequest::~HttpRequest() {
    // Deleting a request waits for its worker to finish.
    if (thread.joinable()) thread.join();
}

int32_t Http_TakeRequestId() {
    // Ids start at 0 and are never handed out twice. Http_PeekRequestId shows the next id without
    // taking it.
    return g_nextId++;
}
int32_t Http_PeekRequestId() { return g_nextId; }

int32_t Http_Get(const char* url, int32_t (*result)(HTTP_REQ_CONTEXT*, void*, int32_t*),
                 void (*cleanup)(HTTP_REQ_CONTEXT*), void* user) {
    return Request(url, nullptr, result, cleanup, user);
}

int32_t Http_Post(const char* url, const char* body, int32_t (*result)(HTTP_REQ_CONTEXT*, void*, int32_t*),
                  void (*cleanup)(HTTP_REQ_CONTEXT*), void* user) {
    return Request(url, body ? body : "", result, cleanup, user);
}

int32_t Http_RunningCount() {
    return g_running;
}

void Http_Poll() {
    for (int32_t i = 0; i < g_running;) {
        HttpRequest* request = g_threads[i];
        if (!request->done.load(std::memory_order_acquire)) {
            ++i;
            continue;
        }
        request->thread.join();
        // The last entry fills the freed slot, so i stays put and the moved entry is checked next.
        g_threads[i] = g_threads[--g_running];
        if (!request->error.empty() && TraceConsole) TraceConsole->Output("HttpError:%s\n", request->error.c_str());
        // Requests that failed to connect or send are removed here. The rest are marked finished,
        // ready for delivery.
        if (request->exitCode != 0) {
            Http_RequestUnlink(request);
            Http_RequestDelete(request);
        } else {
            request->state = HTTP_REQUEST_FINISHED;
        }
    }
    // Whatever ended, and however many, the queue moves on while workers are free.
    StartQueued();
}

void Http_Shutdown() {
    g_abort.store(true);
    for (int32_t i = 0; i < g_running; ++i) g_threads[i]->thread.join();
    g_running = 0;
    // After all workers are joined, every HTTP request in the list is deleted, queued ones
    // included; other contexts stay. next is read before the delete.
    for (HTTP_REQ_CONTEXT* r = Http_RequestHead(); r;) {
        HTTP_REQ_CONTEXT* next = r->next;
        if (dynamic_cast<HttpRequest*>(r)) {
            Http_RequestUnlink(r);
            Http_RequestDelete(r);
        }
        r = next;
    }
    // Cleared so that requests made after shutdown can run.
    g_abort.store(false);
}

int32_t Http_ImageLoadedMap(const HttpRequest* request, int32_t index) {
    // Each pair has either a number or a text. Example: a url that yielded 0 bytes gives status
    // -1, with http_status as recorded.
    const DS_MapPairSource pairs[] = {{"filename", 0, request->url.c_str()},
                                      {"id", double(index), nullptr},
                                      {"http_status", double(request->httpStatus), nullptr},
                                      {"status", request->received < 1 ? -1.0 : 0.0, nullptr}};
    return DS_MapCreateFromPairs(4, pairs);
}

HttpImageKind Http_ImageKindOfUrl(const char* url) {
    // Only the last dot counts, case ignored. Example: "pic.JPG" gives Jpeg, while "a.gif/x" gives
    // Png.
    const char* dot = url ? std::strrchr(url, '.') : nullptr;
    if (dot && (strcasecmp(dot, ".jpg") == 0 || strcasecmp(dot, ".jpeg") == 0)) return HttpImageKind::Jpeg;
    if (dot && strcasecmp(dot, ".gif") == 0) return HttpImageKind::Gif;
    return HttpImageKind::Png;
}

int32_t Http_ResultToMap(HTTP_REQ_CONTEXT* base, void*, int32_t* asyncMap) {
    auto* request = dynamic_cast<HttpRequest*>(base);
    // A context that is not an HTTP request gives 0 and no map.
    if (!request) return 0;
    // The answer buffer has no terminator, so the text is cut at the bytes received.
    std::string text(request->data.data(), size_t(request->received));
    const DS_MapPairSource pairs[] = {{"id", double(request->id), nullptr},
                                      {"url", 0, request->url.c_str()},
                                      {"result", 0, text.c_str()},
                                      {"http_status", double(request->httpStatus), nullptr},
                                      {"status", request->received < 1 ? -1.0 : 0.0, nullptr}};
    *asyncMap = DS_MapCreateFromPairs(5, pairs);
    return OTHER_ASYNC_HTTP;
}

void F_HttpGet(ScriptValue* result, CInstance*, CInstance*, int32_t argumentCount, ScriptValue* arguments) {
    if (!Code_ArgsGiven(result, argumentCount, arguments, 1)) return;
    // The script gets the request id, or -1 when the url is refused.
    Code_SetReal(result, Http_Get(Code_ArgText(arguments[0]), Http_ResultToMap, nullptr, nullptr));
}

void F_HttpPostString(ScriptValue* result, CInstance*, CInstance*, int32_t argumentCount,
                      ScriptValue* arguments) {
    if (!Code_ArgsGiven(result, argumentCount, arguments, 2)) return;
    const char* body = Code_ArgText(arguments[1]);
    // A body argument with no text is sent as an empty post body.
    Code_SetReal(result, Http_Post(Code_ArgText(arguments[0]), body ? body : "", Http_ResultToMap, nullptr, nullptr));
}
