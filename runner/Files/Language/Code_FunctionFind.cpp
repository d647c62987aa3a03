// Code_FunctionFind: a function id by name and its argument count, across the game's scripts,
// the extensions' functions and the built-in table (the compiler and the loader ask).
#include "Files/Code/Code_Function.h"
#include "Files/Extension/Extension_Main.h"
#include "Files/Script/Script_Main.h"
#include "Files/Support/Support_Services.h"

#include <cstring>

bool Code_Function_Find(const char* name, int32_t* id) {
    *id = -1;
    if (!name || !*name) return false;
    int32_t i = Script_Find(name);
    if (i >= 0) {
        *id = kFirstScriptFunctionId + i;
        return true;
    }
    i = Extension_FindFunction(name);
    if (i >= 0) {
        *id = kFirstExtensionFunctionId + i;
        return true;
    }
    for (i = 0; i < BuiltinFunctionCount; ++i)
        if (std::strcmp(BuiltinFunctions[i].name, name) == 0) {
            *id = i;
            return true;
        }
    return false;
}

int32_t Code_Function_ArgCount(int32_t id) {
    if (id >= kFirstExtensionFunctionId) return Extension_GetArgumentCount(id - kFirstExtensionFunctionId);
    if (id >= kFirstScriptFunctionId) return -1;
    if (id < 0 || id >= BuiltinFunctionCount) return -100;
    return BuiltinFunctions[id].argumentCount;
}
