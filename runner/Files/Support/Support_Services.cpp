// Support_Services: the temporary folder is real; the rest keeps its place in the order.
#include "Files/Support/Support_Services.h"
#include "Files/Base/LoadSave.h"
#include "Files/Code/Code_Args.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Platform/Platform_Services.h"
#include "Platform/MemoryManager.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ftw.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Path of the created folder with a trailing slash; empty while no folder exists, either before
// File_InitTempDirectory succeeds or after File_DeleteTempDirectory.
std::string g_tempDir;

// Callback for nftw: it gives remove's result, so a nonzero value stops the walk.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
    ::chmod(path, 0700); // read-only files and folders are made removable first
    return ::remove(path);
}
} // namespace

bool File_InitTempDirectory() {
    const char* base = std::getenv("TMPDIR");
    // TMPDIR is used when it is set and non-empty, otherwise /tmp; mkdtemp rewrites the six X's in
    // place, which is why the string's own buffer is passed to it.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/warpline-XXXXXX";
    if (!::mkdtemp(pattern.data())) return false;
    // The trailing slash lets callers append a file name directly.
    g_tempDir = pattern + "/";
    return true;
}

void File_DeleteTempDirectory() {
    // There is nothing to delete when no folder was made.
    if (g_tempDir.empty()) return;
    ::nftw(g_tempDir.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    // The path is forgotten whether or not every entry could be removed.
    g_tempDir.clear();
}

// The caller gets a new memory-manager copy to free; null without a folder.
char* File_GetTempDirectory() { return g_tempDir.empty() ? nullptr : MM_STRDUP(g_tempDir.c_str()); }




namespace {
// Head of the singly linked request list, newest first.
HTTP_REQ_CONTEXT* g_requests = nullptr;
} // namespace

HTTP_REQ_CONTEXT* Http_RequestHead() {
    return g_requests;
}
void Http_RequestAdd(HTTP_REQ_CONTEXT* request) {
    request->next = g_requests;
    g_requests = request;
}
void Http_RequestUnlink(HTTP_REQ_CONTEXT* request) {
    // Walking the address of each link unlinks the head and inner nodes the same way; a request
    // not in the list leaves it unchanged.
    for (HTTP_REQ_CONTEXT** at = &g_requests; *at; at = &(*at)->next)
        if (*at == request) {
            *at = request->next;
            // A detached request keeps no link into the list.
            request->next = nullptr;
            return;
        }
}
void Http_RequestDelete(HTTP_REQ_CONTEXT* request) {
    delete request;
}

void DS_MapDestroy(int32_t id) {
    DS_MapDestroyId(id);
}


