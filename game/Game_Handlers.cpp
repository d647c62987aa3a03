// Game_Handlers: the bodies of the game's native functions that do nothing yet. An event
// handler returns at once; a script leaves its result as the caller zeroed it.
#include "Game_Functions.h"

#define GAME_FUNCTION(name)                                                                                  \
    void name(CInstance*, CInstance*) {}
#define GAME_SCRIPT(name)                                                                                    \
    ScriptValue* name(CInstance*, CInstance*, ScriptValue* result, int32_t, ScriptValue**) { return result; }
#include "Game_Functions.def"
#undef GAME_FUNCTION
#undef GAME_SCRIPT
