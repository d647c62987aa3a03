// Steam_LoadM: the store's client library through the host's loader, looked for beside the
// program first. The error code is the system's (errno) when it gives one.
#include "Files/IO/IO_Services.h"
#include "Files/Steam/Steam_Main.h"
#include "steam/Steam.h"

#include <cerrno>
#include <string>

bool Steam_OpenLibrary(int32_t* errorCode) {
    errno = 0;
    const char* exe = GetExePath();
    std::string folder = exe ? exe : "";
    size_t cut = folder.rfind('/');
    folder = cut == std::string::npos ? "" : folder.substr(0, cut);
    std::string reason;
    bool ok = host::steam::Open(folder.c_str(), Steam_LibraryName, &reason);
    *errorCode = ok ? 0 : errno;
    return ok;
}

void* Steam_FindEntryPoint(const char* name, int32_t* errorCode) {
    errno = 0;
    void* entry = host::steam::Find(name);
    *errorCode = entry ? 0 : errno;
    return entry;
}

void Steam_CloseLibrary() { host::steam::Close(); }
