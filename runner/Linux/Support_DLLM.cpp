// Support_DLLM: libraries for the DLL calls through the host's loader and caller. Games name
// their libraries with ".dll"; the same library built for this system ends in ".so".
#include "Files/Support/Support_DLL.h"
#include "dll/Dll.h"

#include <cstring>
#include <strings.h>
#include <string>

void* DLL_LoadModule(const char* path) {
    if (!path || !*path) return nullptr;
    if (void* module = host::dll::Load(path)) return module;
    size_t n = std::strlen(path);
    if (n < 4 || strcasecmp(path + n - 4, ".dll") != 0) return nullptr;
    return host::dll::Load((std::string(path, n - 4) + ".so").c_str());
}

void* DLL_FindExport(void* module, const char* name) { return host::dll::Find(module, name); }

void DLL_UnloadModule(void* module) { host::dll::Free(module); }

bool DLL_Invoke(void* function, int32_t argc, const DLLArgument* args, bool resultIsText, double* real,
                const char** text) {
    if (argc < 0 || argc > host::dll::kMaxArguments) return false;
    host::dll::Argument passed[host::dll::kMaxArguments];
    for (int32_t i = 0; i < argc; ++i) passed[i] = {args[i].isText, args[i].real, args[i].text};
    return host::dll::Call(function, argc, passed, resultIsText, real, text);
}
