// Runner_Pending: the start-up, frame and shut-down calls into runtime and world modules
// that are not written yet. Each is the least the caller needs; a module that lands moves
// its functions out of here into its own files, and the callers do not change.
#pragma once
#include <cstdint>

// Script runtime
void Code_Constant_InitBuiltins();
bool Code_Constant_Prepare();
void Code_Constant_Free();
void Variable_BuiltIn_Init();
void Variable_Init();
void Variable_Free();
void Code_Function_Free();
void Code_FreeArgumentSlots();
void Code_Error_InstallAssertCallback();
void VM_ResetBreakpoints();
void Library_FreeInitCode();
// A modal message box with the game's caption.
void Code_ShowMessageBox(const char* text);

// World
void Path_ClearDrawState();
void Highscore_Init();
void Highscore_LoadFile();
void Highscore_SaveIfChanged();
void Run_ClearPendingLists();
void Run_Step();
void StartGame();
void EndGame();
void Run_EndRoom(bool gameEnd);
void Run_GotoRoom(int room, bool first);
bool Script_Prepare();
bool TimeLine_Prepare();
bool Object_Prepare();
bool Room_Prepare();
void Script_FreeAll();
void Grid_FreeAll();
void Room_FreeAll();
void Instance_FreeAll();
void Runner_FreeCarriedInstances();
void ObjectLists_Free();
void Object_FreeAll();
void Sprite_FreeAll();
void Background_FreeAll();
void Font_FreeAll();
void Background_InitTextures();
void Sprite_InitTextures();
void Font_InitTextures();

// Built-in families registered by InitDWLFunctions.
void Game_RegisterFunctions();
void Math_RegisterFunctions();
void Action_RegisterFunctions();
void Resource_RegisterFunctions();
void Misc_RegisterFunctions();
void Physics_RegisterFunctions();
