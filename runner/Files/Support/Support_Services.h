// Support_Services: what start-up, the frame and shut-down call of the support services.
#pragma once
#include "Files/Code/Code_Function.h"
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

void Crc32_Init();
bool File_InitTempDirectory();
void File_DeleteTempDirectory();
char* File_GetTempDirectory();
// The remote debugger link, once a frame: its server served, with the breakpoints taken out of
// the code meanwhile (nothing without a server).
void Debug_ServerStep();
// Starts the remote debugger's server on the port (0: one the system picks) of address, a
// dotted IPv4 text, 127.0.0.1 when null or empty; true when it listens.
bool Debug_StartServer(int port, const char* address = nullptr);
// The port it listens on; -1 without a server.
int Debug_ServerPort();
// Stops it (shut-down; tests).
void Debug_StopServer();
void DS_RegisterFunctions();

// Debugger server steps served so far (the frame loop's tests read it).
extern int Debug_ServerStepCount;

// HTTP bookkeeping before the async phase walks the finished requests.
void Http_Poll();
// An asynchronous request. Worker threads fill it; it reaches HTTP_REQUEST_FINISHED only
// after its thread has ended, and from then on only the main thread touches it.
constexpr int32_t HTTP_REQUEST_FINISHED = 7;
struct HTTP_REQ_CONTEXT {
    virtual ~HTTP_REQ_CONTEXT() = default;
    HTTP_REQ_CONTEXT* next = nullptr;
    bool active = true;
    int32_t state = 0;
    // Gives the Other event subtype to raise (60 and above), and may set *asyncMap to a
    // ds_map for async_load, which is destroyed after the event.
    int32_t (*resultCallback)(HTTP_REQ_CONTEXT* request, void* user, int32_t* asyncMap) = nullptr;
    void (*cleanupCallback)(HTTP_REQ_CONTEXT* request) = nullptr;
    void* user = nullptr;
};
// The next request id of the counter every request kind shares (from 0, one per request).
int32_t Http_TakeRequestId();
// The id the next request will take (the counter left as it is).
int32_t Http_PeekRequestId();
// Where an HTTP transfer stopped: nothing failed, no connection, no answer to the request, or
// the answer broke off after its status arrived.
enum HttpStage : int32_t { HTTP_STAGE_DONE, HTTP_STAGE_CONNECT, HTTP_STAGE_SEND, HTTP_STAGE_READ };
// One GET (body null) or form POST run to its end on the calling thread, a request's worker
// (the platform layer). status: the answer's code, 0 when none came; data: the answer's body;
// message: why it failed. Setting *abort makes a running transfer stop soon.
HttpStage Http_Transfer(const char* url, const char* body, size_t bodyLength, const std::atomic<bool>* abort,
                        int32_t* status, std::vector<char>* data, std::string* message);
// Stops the running HTTP workers, waits for them and deletes every HTTP request (shut-down).
void Http_Shutdown();
// The request list, newest request first: head, add at the head (takes ownership; a request
// made with new), unlink, delete.
HTTP_REQ_CONTEXT* Http_RequestHead();
void Http_RequestAdd(HTTP_REQ_CONTEXT* request);
void Http_RequestUnlink(HTTP_REQ_CONTEXT* request);
void Http_RequestDelete(HTTP_REQ_CONTEXT* request);
// Destroys a ds_map (and the maps and lists nested in it) and empties its id; an id that
// names no map does nothing.
void DS_MapDestroy(int32_t id);
