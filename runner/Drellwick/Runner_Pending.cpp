// Runner_Pending: stand-ins for modules not written yet (see the header).
#include "Drellwick/Runner_Pending.h"
#include "Files/Graphics/Graphics_Services.h"
#include "dialogs/Dialogs.h"

void Code_Constant_InitBuiltins() {}
bool Code_Constant_Prepare() { return true; }
void Code_Constant_Free() {}
void Variable_BuiltIn_Init() {}
void Variable_Init() {}
void Variable_Free() {}
void Code_Function_Free() {}
void Code_FreeArgumentSlots() {}
void Code_Error_InstallAssertCallback() {}
void VM_ResetBreakpoints() {}
void Library_FreeInitCode() {}

void Code_ShowMessageBox(const char* text) {
    Graphics_LeaveFullScreen();
    host::Dialog_MessageBox(Graphics_GetCaption(), text, host::DialogButtons::Ok);
}

void Path_ClearDrawState() {}
void Highscore_Init() {}
void Highscore_LoadFile() {}
void Highscore_SaveIfChanged() {}
void Run_ClearPendingLists() {}
void Run_Step() {}
void StartGame() {}
void EndGame() {}
void Run_EndRoom(bool) {}
void Run_GotoRoom(int, bool) {}
bool Script_Prepare() { return true; }
bool TimeLine_Prepare() { return true; }
bool Object_Prepare() { return true; }
bool Room_Prepare() { return true; }
void Script_FreeAll() {}
void Grid_FreeAll() {}
void Room_FreeAll() {}
void Instance_FreeAll() {}
void Runner_FreeCarriedInstances() {}
void ObjectLists_Free() {}
void Object_FreeAll() {}
void Sprite_FreeAll() {}
void Background_FreeAll() {}
void Font_FreeAll() {}
void Background_InitTextures() {}
void Sprite_InitTextures() {}
void Font_InitTextures() {}

void Game_RegisterFunctions() {}
void Math_RegisterFunctions() {}
void Action_RegisterFunctions() {}
void Resource_RegisterFunctions() {}
void Misc_RegisterFunctions() {}
void Physics_RegisterFunctions() {}
