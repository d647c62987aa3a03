// Extension_Main: the extension packages of the resource file: reading their chunk, defining
// their library functions before the game starts, the function ids from 500000 that route calls
// to those libraries, and each file's init and final functions around the game.
#pragma once
#include <cstdint>

class CInstance;
class CExtensionPackage;
struct ResourceBlock;
struct ScriptValue;

// The "EXTN" chunk reader (its top-level offset list already checked).
bool Extension_Load(uint8_t* payload, uint32_t size, const ResourceBlock& block);
// Drops the packages of the folder "VexoGames" and defines every function of the other
// packages' library files; always true.
bool Extension_Prepare();
// The id of the first function of that name (packages in order, the first with an id of 0 or
// more), -1 for none.
int32_t Extension_FindFunction(const char* name);
// The argument count of the function with that id (-1 any number), -100 for no such function.
int32_t Extension_GetArgumentCount(int32_t id);
// Calls extension function id (function id - 500000). False, calling nothing, for an id
// outside the prepared ones; the DLL call variant also for a function that is not a library's.
bool Extension_CallFunction(int32_t id, CInstance* self, CInstance* other, int32_t argc, ScriptValue* args,
                            ScriptValue* result);
bool Extension_CallDllFunction(int32_t id, int32_t argc, ScriptValue* args, ScriptValue* result);
// Each file's init (final) function, packages and files in order: a script of that name, else
// the package's function. A missing function or a failing script is a fatal error (false).
bool Extension_InitFunctions();
bool Extension_FinalFunctions();
// The package table (entries may be null) and its size; emptied by Extension_Clear (tests).
int32_t Extension_PackageCount();
CExtensionPackage* Extension_Package(int32_t index);
void Extension_Clear();
