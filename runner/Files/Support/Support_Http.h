// Support_Http: HTTP requests on worker threads, at most 8 at once with the rest waiting in
// the request list, and their delivery as the asynchronous event 62 with an async_load map.
#pragma once
#include "Files/Support/Support_Services.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

struct ScriptValue;
class CInstance;

constexpr int32_t HTTP_MAX_THREADS = 8;
constexpr int32_t HTTP_BUFFER_SIZE = 0x20000;
constexpr int32_t HTTP_STATE_STARTED = 1;
constexpr int32_t HTTP_STATE_QUEUED_POST = 8;
constexpr int32_t HTTP_STATE_QUEUED_GET = 9;
constexpr int32_t OTHER_ASYNC_HTTP = 62;

// An HTTP request. While its worker runs, the worker alone writes status, data, received,
// error and state; done is set last, and the main thread reads the rest only after it has
// seen done and joined the thread.
struct HttpRequest : HTTP_REQ_CONTEXT {
    ~HttpRequest() override;
    std::string url;
    int32_t id = 0;
    int32_t httpStatus = 200;
    bool post = false;
    std::string body;
    std::vector<char> data; // the answer
    int32_t received = 0;
    std::string error; // "<operation>: <text>\n" of the first failure, else empty
    int32_t exitCode = 0;
    std::thread thread;
    std::atomic<bool> done{false};
};

// A request for url (id: the request's, or -1 when the url is not http:// or https://). A
// request that cannot start at once waits, queued, in the list.
int32_t Http_Get(const char* url, int32_t (*result)(HTTP_REQ_CONTEXT*, void*, int32_t*),
                 void (*cleanup)(HTTP_REQ_CONTEXT*), void* user);
int32_t Http_Post(const char* url, const char* body, int32_t (*result)(HTTP_REQ_CONTEXT*, void*, int32_t*),
                  void (*cleanup)(HTTP_REQ_CONTEXT*), void* user);
// Workers running now.
int32_t Http_RunningCount();
// The result callback of the built-ins: the async_load map of a finished request; gives 62.
int32_t Http_ResultToMap(HTTP_REQ_CONTEXT* request, void* user, int32_t* asyncMap);

// Downloads of images into resource slots (sprites, backgrounds): the asynchronous event 60
// ("Image Loaded") with its map {"filename": url, "id": index, "http_status", "status": 0 when
// any bytes arrived, else -1}, and the decoder the url's extension names (case ignored).
constexpr int32_t OTHER_ASYNC_IMAGE_LOADED = 60;
int32_t Http_ImageLoadedMap(const HttpRequest* request, int32_t index);
enum class HttpImageKind { Png, Jpeg, Gif };
// ".jpg" or ".jpeg" JPEG, ".gif" GIF, anything else PNG.
HttpImageKind Http_ImageKindOfUrl(const char* url);

void F_HttpGet(ScriptValue* result, CInstance* self, CInstance* other, int32_t argumentCount,
               ScriptValue* arguments);
void F_HttpPostString(ScriptValue* result, CInstance* self, CInstance* other, int32_t argumentCount,
                      ScriptValue* arguments);
