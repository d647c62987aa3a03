// Code_Services: the interpreter's argument slots and the stand-ins of Code_Services.h.
#include "Files/Language/Code_Services.h"

ScriptValue ScriptArgumentSlots[16];
int32_t ScriptArgumentCount = 0;
int32_t ScriptArgumentSlotsInUse = 16;

void Code_FreeArgumentSlots() {
    for (ScriptValue& v : ScriptArgumentSlots) {
        Code_FreeValue(&v);
        v.ptr = nullptr;
    }
}

bool Action_RelativeFlag = false;

