// library: dlopen and dlsym with the loader's reasons kept.
#include "library/Library.h"

#include <dlfcn.h>

namespace host::library {

void* Open(const char* soname, std::string* error) {
    // Lazy binding and global symbols: what the loader does for the libraries a program is
    // linked with.
    void* library = dlopen(soname, RTLD_LAZY | RTLD_GLOBAL);
    if (!library && error) {
        const char* why = dlerror();
        *error = why ? why : std::string(soname) + ": cannot be loaded";
    }
    return library;
}

void* Find(void* library, const char* name, std::string* error) {
    dlerror();
    void* symbol = dlsym(library, name);
    if (!symbol && error) {
        const char* why = dlerror();
        *error = why ? why : std::string(name) + ": not found";
    }
    return symbol;
}

} // namespace host::library
