// steam: dlopen of the store's client library, kept to itself (its symbols are reached only
// through Find).
#include "steam/Steam.h"

#include <dlfcn.h>

namespace host::steam {
namespace {
void* g_library = nullptr;
}

bool Open(const char* folder, const char* fileName, std::string* error) {
    Close();
    std::string name = fileName ? fileName : "";
    if (folder && *folder && name.find('/') == std::string::npos) {
        std::string beside = std::string(folder);
        if (beside.back() != '/') beside += '/';
        beside += name;
        g_library = dlopen(beside.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    if (!g_library) g_library = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!g_library && error) {
        const char* why = dlerror();
        *error = why ? why : name + ": cannot be loaded";
    }
    return g_library != nullptr;
}

void* Find(const char* name) { return g_library ? dlsym(g_library, name) : nullptr; }

void Close() {
    if (g_library) dlclose(g_library);
    g_library = nullptr;
}

} // namespace host::steam
