// dll: shared libraries that scripts and extension packages call into: loading, finding an
// export, and calling it with up to 16 arguments, each a double or a text pointer.
#pragma once
#include <cstdint>

namespace host::dll {

// The library at path (a loader search for a name without '/'), its symbols kept to itself;
// null when it cannot be loaded. Loading one path twice gives the same module.
void* Load(const char* path);
// The export of that name; null when the module has none.
void* Find(void* module, const char* name);
// Drops one load of the module.
void Free(void* module);

// What a call passes in one place: a double, or a pointer to NUL-terminated text (may be null).
struct Argument {
    bool isText = false;
    double real = 0;
    const char* text = nullptr;
};
constexpr int kMaxArguments = 16;
// Calls fn with the arguments in order (at most kMaxArguments; false, nothing called, for more)
// and reads a double result or, when resultIsText, a text pointer the library keeps.
bool Call(void* fn, int count, const Argument* arguments, bool resultIsText, double* real, const char** text);

} // namespace host::dll
