// steam: the store's client library, loaded by name while the program runs and never linked:
// without it the program runs without the store.
#pragma once
#include <string>

namespace host::steam {

// Opens the library: first in folder (when given), then through the system's search. False,
// with the loader's reason, when neither has it.
bool Open(const char* folder, const char* fileName, std::string* error);
// An entry point of the open library by name; null when it has none (or nothing is open).
void* Find(const char* name);
// Closes the library.
void Close();

} // namespace host::steam
