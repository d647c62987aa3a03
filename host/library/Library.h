// library: shared libraries opened on first use, for what the first frame does not need (the
// dialogs' toolkit, the HTTP client): the program starts without loading them, and a missing
// one fails the calls that need it instead of the program's start.
#pragma once
#include <string>

namespace host::library {

// The library by its file name (a soname such as "libcurl.so.4"), its symbols visible to the
// libraries it loads later, as if the program had been linked with it. Null, with the loader's
// reason in *error, when it cannot be loaded.
void* Open(const char* soname, std::string* error);

// A function of a library Open gave (or of the libraries it depends on); null, with the reason
// in *error, when it has none of that name.
void* Find(void* library, const char* name, std::string* error);

// Binds each function pointer of a list to the function of the same name in the library:
// HOST_LIBRARY_BIND(handle, error, name) for each name, inside a function returning bool.
#define HOST_LIBRARY_BIND(handle, error, name)                                                     \
    if (!(name = reinterpret_cast<decltype(name)>(::host::library::Find(handle, #name, error)))) \
        return false;

} // namespace host::library
