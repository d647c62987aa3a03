// Support_HttpM: HTTP transfers through the host's client.
#include "Files/Support/Support_Services.h"
#include "http/Http.h"

// Status, data and message are filled from the host's outcome whatever the stage, and only a stage
// the switch does not name maps to done, so a failed transfer reports where it stopped.
HttpStage Http_Transfer(const char* url, const char* body, size_t bodyLength, const std::atomic<bool>* abort,
                        int32_t* status, std::vector<char>* data, std::string* message) {
    host::http::Transfer transfer;
    transfer.url = url ? url : "";
    // Any non-null body, even of length zero, makes the transfer a post.
    transfer.post = body != nullptr;
    if (body) transfer.body.assign(body, bodyLength);
    transfer.abort = abort;
    host::http::Outcome outcome;
    host::http::Perform(transfer, &outcome);
    *status = outcome.status;
    *data = std::move(outcome.data);
    *message = std::move(outcome.message);
    switch (outcome.stage) {
    case host::http::Stage::Connect: return HTTP_STAGE_CONNECT;
    case host::http::Stage::Send: return HTTP_STAGE_SEND;
    case host::http::Stage::Read: return HTTP_STAGE_READ;
    default: return HTTP_STAGE_DONE;
    }
}
