// Game_Stubs: a do-nothing body for every native function of Game_Functions.def, so that the
// table is whole while the game is being written. Each body is weak: a function written in its
// area's file (with the signature Game_Functions.h declares) takes its place at link time. An
// event handler returns at once; a script leaves its result as the caller zeroed it.
#include "Game_Functions.h"

#define GAME_FUNCTION(name)                                                                                  \
    __attribute__((weak)) void name(CInstance*, CInstance*) {}
#define GAME_SCRIPT(name)                                                                                    \
    __attribute__((weak)) ScriptValue* name(CInstance*, CInstance*, ScriptValue* result, int32_t, ScriptValue**) { \
        return result;                                                                                       \
    }
#include "Game_Functions.def"
#undef GAME_FUNCTION
#undef GAME_SCRIPT
