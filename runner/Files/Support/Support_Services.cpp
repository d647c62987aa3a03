// Support_Services: the temporary folder is real; the rest keeps its place in the order.
#include "Files/Support/Support_Services.h"
#include "Files/Base/LoadSave.h"
#include "Files/Code/Code_Args.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Linux/DrellwickM.h"
#include "Platform/MemoryManager.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ftw.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

int Debug_ServerStepCount = 0;

namespace {
std::string g_tempDir;

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
    ::chmod(path, 0700); // read-only files and folders are made removable first
    return ::remove(path);
}
} // namespace

bool File_InitTempDirectory() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/warpline-XXXXXX";
    if (!::mkdtemp(pattern.data())) return false;
    g_tempDir = pattern + "/";
    return true;
}

void File_DeleteTempDirectory() {
    if (g_tempDir.empty()) return;
    ::nftw(g_tempDir.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    g_tempDir.clear();
}

char* File_GetTempDirectory() { return g_tempDir.empty() ? nullptr : MM_STRDUP(g_tempDir.c_str()); }

void File_CloseAllBinaryFiles() {}
bool Extension_Prepare() { return true; }
void Network_ShutdownAll() {}
void Steam_Shutdown() {}
void Debug_ServerStep() { ++Debug_ServerStepCount; }
bool Debug_StartServer(int) { return false; }
void File_RegisterFunctions() {}
void MPlay_RegisterFunctions() {}
void Network_RegisterFunctions() {}
void Steam_RegisterFunctions() {}

int32_t Extension_FindFunction(const char*) { return -1; }
int32_t Extension_GetArgumentCount(int32_t) { return -100; }

void Network_ProcessAll() {}
void Steam_Update() {}

namespace {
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
    for (HTTP_REQ_CONTEXT** at = &g_requests; *at; at = &(*at)->next)
        if (*at == request) {
            *at = request->next;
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

void F_ExternalDefine(ScriptValue* r, CInstance*, CInstance*, int32_t, ScriptValue*) { Code_SetReal(r, -1); }
void F_ExternalDefine0(ScriptValue* r, CInstance*, CInstance*, int32_t, ScriptValue*) { Code_SetReal(r, -1); }
void F_ExternalDefineN(ScriptValue* r, CInstance*, CInstance*, int32_t, ScriptValue*) { Code_SetReal(r, -1); }
void F_ExternalCall(ScriptValue* r, CInstance*, CInstance*, int32_t, ScriptValue*) { Code_SetReal(r, 0); }
void F_ExternalCallN(ScriptValue* r, CInstance*, CInstance*, int32_t, ScriptValue*) { Code_SetReal(r, 0); }
void F_ExternalFree(ScriptValue* r, CInstance*, CInstance*, int32_t, ScriptValue*) { Code_SetReal(r, 0); }

char* LoadSave_MapToSaveArea(char* out, int32_t outSize, const char* name) {
    const char* folder = GetSaveDirectory();
    if (!out || outSize <= 0 || !folder || !name) return nullptr;
    int n = snprintf(out, size_t(outSize), "%s%s", folder, name);
    return n >= 0 && n < outSize ? out : nullptr;
}

bool Extension_InitFunctions() { return true; }
bool Extension_FinalFunctions() { return true; }
void ProcessQueuedLoad() {}

namespace {
// A relative name without "..": the only kind the stand-ins map.
bool SafeName(const char* name) {
    if (!name || !*name || name[0] == '/' || name[0] == '\\') return false;
    std::string n(name);
    for (char& c : n)
        if (c == '\\') c = '/';
    size_t start = 0;
    while (start <= n.size()) {
        size_t end = n.find('/', start);
        if (end == std::string::npos) end = n.size();
        if (n.compare(start, end - start, "..") == 0 && end - start == 2) return false;
        start = end + 1;
    }
    return true;
}

bool SavePath(const char* name, std::string* path) {
    char out[4096];
    if (!SafeName(name) || !LoadSave_MapToSaveArea(out, sizeof out, name)) return false;
    *path = out;
    return true;
}

bool BundlePath(const char* name, std::string* path) {
    char out[4096];
    if (!SafeName(name)) return false;
    *path = LoadSave_MapToBundle(out, sizeof out, name);
    return true;
}

bool IsFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

uint8_t* ReadWhole(const std::string& path, int32_t* size) {
    *size = 0;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return nullptr;
    std::string bytes;
    char chunk[65536];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, f)) > 0 && bytes.size() < 0x7FFFF000u) bytes.append(chunk, n);
    bool ok = !ferror(f) && bytes.size() < 0x7FFFF000u;
    fclose(f);
    if (!ok) return nullptr;
    uint8_t* block = (uint8_t*)MM_ALLOC(uint32_t(bytes.size() + 1), false);
    memcpy(block, bytes.data(), bytes.size());
    *size = int32_t(bytes.size());
    return block;
}
} // namespace

bool LoadSave_SaveFileExists(const char* name) {
    std::string path;
    return SavePath(name, &path) && IsFile(path);
}

uint8_t* LoadSave_ReadSaveFile(const char* name, int32_t* size) {
    std::string path;
    *size = 0;
    return SavePath(name, &path) ? ReadWhole(path, size) : nullptr;
}

uint8_t* LoadSave_ReadBundleFile(const char* name, int32_t* size) {
    std::string path;
    *size = 0;
    return BundlePath(name, &path) ? ReadWhole(path, size) : nullptr;
}

bool LoadSave_WriteFile(const char* name, const uint8_t* bytes, int32_t size) {
    std::string path;
    if (!SavePath(name, &path) || size < 0 || (size > 0 && !bytes)) return false;
    std::string temp = path + ".tmp";
    FILE* f = fopen(temp.c_str(), "wb");
    if (!f) return false;
    bool ok = size == 0 || fwrite(bytes, 1, size_t(size), f) == size_t(size);
    ok = fclose(f) == 0 && ok;
    if (ok) ok = rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) unlink(temp.c_str());
    return ok;
}
