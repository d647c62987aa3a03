// steam_remotestorage: files in the user's cloud storage, sharing them, and publishing a
// workshop item (its file and preview shared first, then published); the asynchronous results
// are reported on the trace console only.
#include "Files/Base/LoadSave.h"
#include "Files/Code/Code_Console.h"
#include "Files/Steam/Steam_Layer.h"
#include "Files/Steam/Steam_Main.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {
// Wraps the Steam remote-storage interface for scripts: queries and writes return 1 or 0 as
// doubles, reads return a fresh buffer, and sharing and workshop publishing run through
// call-result handlers whose outcomes are only logged. A publish fills the single g_publish record
// and shares its file and optional preview with forPublish handlers. OnWorkshopShare counts
// pendingShares down, and the last share to report starts PublishWorkshopFile unless shareFailed
// was set. OnPublishFileResult then clears inProgress. Steam_CreatePublishCallbacks must run
// before any publish, and Steam_FreePublishCallbacks unregisters and deletes the publish record
// and every share handler still waiting.
struct RemoteStorageCallbacks {
    // Set when a publish starts. It is cleared by the publish result or by a failed share, and
    // while it is set a second Steam_PublishWorkshopFile is refused.
    bool inProgress = false;
    bool shareFailed = false;
    // Shares of the current publish that have not reported yet: 2 with a preview, 1 without.
    int32_t pendingShares = 0;
    // Copies of the publish arguments. PublishWorkshopFile is called only after the shares report,
    // so the caller's pointers cannot be used then.
    std::string file, preview, title, description;
    CCallResult<RemoteStorageCallbacks, RemoteStoragePublishFileResult_t> publish;
    // Logs and clears inProgress whatever the outcome, so another publish may start after either a
    // success or a failure.
    void OnPublishFileResult(RemoteStoragePublishFileResult_t* r, bool ioFailure) {
        if (ioFailure || r->result != kSteamResultOK)
            TraceConsole->Output("Error publishing to workshop - error code %d\n", r->result);
        else TraceConsole->Output("workshop publish success\n");
        inProgress = false;
    }
};
// Created by Steam_CreatePublishCallbacks. While it is null, OnWorkshopShare ignores late share
// results and Steam_PublishWorkshopFile returns 0.
RemoteStorageCallbacks* g_publish = nullptr;

// A share's result handler: a script's share keeps its handler until shut-down; a publish's
// share deletes its own after the result.
struct CFileShareResultHandler;
// Holds every live share handler: the constructor adds it and the destructor removes it, so
// shut-down can find the ones still waiting.
std::vector<CFileShareResultHandler*> g_shares;
struct CFileShareResultHandler {
    bool forPublish = false;
    CCallResult<CFileShareResultHandler, RemoteStorageFileShareResult_t> result;
    CFileShareResultHandler() { g_shares.push_back(this); }
    // The find cannot miss, because each handler was pushed by its constructor.
    ~CFileShareResultHandler() { g_shares.erase(std::find(g_shares.begin(), g_shares.end(), this)); }
    void OnFileShareResult(RemoteStorageFileShareResult_t* r, bool ioFailure) {
        if (ioFailure) TraceConsole->Output("File share failed : IO Failure\n");
        else if (r->result != kSteamResultOK) TraceConsole->Output("File share failed with error: %d\n", r->result);
        else TraceConsole->Output("File share success\n");
    }
    void OnWorkshopShare(RemoteStorageFileShareResult_t* r, bool ioFailure);
};

// Each share gets its own heap handler, which owns itself. A publish share deletes itself in
// OnWorkshopShare, and any other share lives until Steam_FreePublishCallbacks.
void Share(const char* name, bool forPublish) {
    auto* handler = new CFileShareResultHandler;
    handler->forPublish = forPublish;
    SteamAPICall_t call = Steam_RemoteStorage()->FileShare(name);
    // The handler and member are bound to the call before the result is registered, which picks
    // the publish or the plain path.
    handler->result.Set(call, handler,
                        forPublish ? &CFileShareResultHandler::OnWorkshopShare
                                   : &CFileShareResultHandler::OnFileShareResult);
    Steam_API.SteamAPI_RegisterCallResult(&handler->result, call);
}

// Steam_OnWorkshopShareResult: once every share of a publish has reported, the item is
// published unless one failed.
void CFileShareResultHandler::OnWorkshopShare(RemoteStorageFileShareResult_t* r, bool ioFailure) {
    // The handler is finished once its result arrives. The rest touches only g_publish and the
    // parameters, never the deleted object.
    delete this;
    if (!g_publish) return;
    if (ioFailure) {
        TraceConsole->Output("File share failed: IO Failure\n");
        g_publish->shareFailed = true;
    } else if (r->result != kSteamResultOK) {
        TraceConsole->Output("File share failed with error: %d\n", r->result);
        g_publish->shareFailed = true;
    } else {
        TraceConsole->Output("File share success\n");
    }
    // With a preview, the first report takes 2 to 1 and returns; the second takes it to 0 and goes
    // on. A failure in the first share is still held until the second reports.
    if (--g_publish->pendingShares > 0) return;
    if (g_publish->shareFailed) {
        g_publish->inProgress = false;
        return;
    }
    ISteamUtils* utils = Steam_Utils();
    // The app id falls back to 0 when Steam_Utils returns null.
    SteamAPICall_t call = Steam_RemoteStorage()->PublishWorkshopFile(
        g_publish->file.c_str(), g_publish->preview.c_str(), utils ? utils->GetAppID() : 0, g_publish->title.c_str(),
        g_publish->description.c_str(), 0, nullptr, 0, 0);
    g_publish->publish.Set(call, g_publish, &RemoteStorageCallbacks::OnPublishFileResult);
    Steam_API.SteamAPI_RegisterCallResult(&g_publish->publish, call);
}

// A null name is checked as an empty string.
bool Exists(const char* name) { return Steam_RemoteStorage()->FileExists(name ? name : ""); }
} // namespace

void Steam_CreatePublishCallbacks() { g_publish = new RemoteStorageCallbacks; }

void Steam_FreePublishCallbacks() {
    // A publish call result is unregistered only while it is still active, that is, while a
    // publish result is outstanding.
    if (g_publish && g_publish->publish.IsActive())
        Steam_API.SteamAPI_UnregisterCallResult(&g_publish->publish, g_publish->publish.Call());
    delete g_publish;
    g_publish = nullptr;
    // Deleting a handler removes it from g_shares through its destructor, which is what ends this
    // loop.
    while (!g_shares.empty()) {
        CFileShareResultHandler* h = g_shares.back();
        if (h->result.IsActive()) Steam_API.SteamAPI_UnregisterCallResult(&h->result, h->result.Call());
        delete h;
    }
}

double Steam_IsCloudEnabledForApp() { return Steam_RemoteStorage()->IsCloudEnabledForApp() ? 1 : 0; }
double Steam_IsCloudEnabledForAccount() { return Steam_RemoteStorage()->IsCloudEnabledForAccount() ? 1 : 0; }
double Steam_FilePersisted(const char* name) { return Steam_RemoteStorage()->FilePersisted(name) ? 1 : 0; }
double Steam_FileExists(const char* name) { return Exists(name) ? 1 : 0; }
double Steam_FileDelete(const char* name) { return Steam_RemoteStorage()->FileDelete(name) ? 1 : 0; }
// GetFileSize's value is returned as is, with no existence check.
double Steam_FileSize(const char* name) { return Steam_RemoteStorage()->GetFileSize(name); }
double Steam_GetQuotaTotal() {
    int32_t total = 0, available = 0;
    // Both outputs start at 0, so each quota function returns 0 if GetQuota leaves them untouched.
    Steam_RemoteStorage()->GetQuota(&total, &available);
    return total;
}
double Steam_GetQuotaFree() {
    int32_t total = 0, available = 0;
    Steam_RemoteStorage()->GetQuota(&total, &available);
    return available;
}

double Steam_FileWrite(const char* name, const char* data, int32_t size) {
    ISteamRemoteStorage* storage = Steam_RemoteStorage();
    storage->FileForget(name);
    if (!storage->FileWrite(name, data, size)) return 0;
    // Sync platforms are set only after a successful write; a failed write returns 0 before this.
    storage->SetSyncPlatforms(name, -1);
    return 1;
}

double Steam_FileWriteFile(const char* cloudName, const char* localFile) {
    char path[2048];
    // LoadSave_MapReadable turns the local name into a readable path in the 2048-byte buffer. Both
    // a null name and a failed mapping are logged and return 0.
    if (!localFile || !LoadSave_MapReadable(path, sizeof path, localFile)) {
        TraceConsole->Output("Failed to find local file %s\n", localFile ? localFile : "");
        return 0;
    }
    int32_t size = 0;
    uint8_t* bytes = LoadSave_ReadFile(path, &size);
    if (!bytes) {
        TraceConsole->Output("ERROR!!! :: Failed to open file: %s\n", path);
        return 0;
    }
    double answer = Steam_FileWrite(cloudName, reinterpret_cast<const char*>(bytes), size);
    // The file's bytes are freed whether or not the cloud write succeeded.
    MemoryManager_Free(bytes);
    return answer;
}

// Returns a buffer that the caller owns, holding the whole file plus a terminating zero, or null
// when the file is missing, empty or short-read.
char* Steam_FileRead(const char* name) {
    ISteamRemoteStorage* storage = Steam_RemoteStorage();
    if (!storage->FileExists(name)) {
        TraceConsole->Output("File read failed: file does not exist\n");
        return nullptr;
    }
    int32_t size = storage->GetFileSize(name);
    if (size <= 0) return nullptr;
    // One byte more than the file, for the terminator written after a full read.
    char* block = static_cast<char*>(MM_ALLOC(size_t(size) + 1, true));
    // A read shorter than GetFileSize frees the block and reports failure as null.
    if (storage->FileRead(name, block, size) != size) {
        MemoryManager_Free(block);
        return nullptr;
    }
    block[size] = 0;
    return block;
}

// Returns 1 once the upload has been requested; its outcome is only logged by OnFileShareResult.
double Steam_FileShare(const char* name) {
    if (!Steam_LoggedOn()) {
        TraceConsole->Output("File share failed: must be logged on\n");
        return 0;
    }
    if (!Exists(name)) {
        TraceConsole->Output("File share failed: \"%s\" does not exist, must write first\n", name);
        return 0;
    }
    TraceConsole->Output("Uploading %s to cloud...\n", name);
    Share(name, false);
    return 1;
}

// Returns 1 once the shares have started; the checks run in order: callbacks created, no publish
// running, files written, user logged on.
double Steam_PublishWorkshopFile(const char* file, const char* preview, const char* title, const char* description) {
    if (!g_publish) return 0;
    if (g_publish->inProgress) {
        TraceConsole->Output("Workshop publish already in progress...\n");
        return 0;
    }
    bool hasPreview = preview && *preview;
    // Checks the file and, only when one was given, the preview; a null entry is skipped.
    for (const char* name : {file, hasPreview ? preview : nullptr}) {
        if (name && !Exists(name)) {
            TraceConsole->Output("Write file \"%s\" to remote storage first\n", name);
            return 0;
        }
    }
    if (!Steam_LoggedOn()) {
        TraceConsole->Output("Workshop publish error - user must be logged on\n");
        return 0;
    }
    TraceConsole->Output("workshop publish - uploading to cloud...\n");
    // The count and flags are set before either Share call, so OnWorkshopShare counts down from
    // the right number.
    g_publish->pendingShares = hasPreview ? 2 : 1;
    g_publish->inProgress = true;
    g_publish->shareFailed = false;
    g_publish->file = file;
    // An absent or empty preview is stored as an empty string.
    g_publish->preview = hasPreview ? preview : "";
    g_publish->title = title ? title : "";
    g_publish->description = description ? description : "";
    Share(file, true);
    if (hasPreview) Share(preview, true);
    return 1;
}
