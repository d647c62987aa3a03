// IO_Services: what start-up, the frame and shut-down call of the window and input subsystem.
#pragma once
#include "Files/IO/IO_ErrorForm.h"

#include <cstdint>

void Window_Create(int32_t width, int32_t height);
void* Window_Handle();
void IO_Init();
void IO_Shutdown();
void IO_DrawVirtualButtons();
// Clears all current and pending input state (room changes, dialogs, error reports); 0.
int32_t IO_Clear();
void Platform_Shutdown();
void ScoreForm_Create();
void Interaction_RegisterFunctions();
void Gamepad_RegisterFunctions();
void Vexo_RegisterFunctions();
void Win8_RegisterFunctions();
// The platform's constants, registered after the built-in ones: the asset kinds
// (asset_object 0 ... asset_timeline 8, asset_unknown -1); the os_* and device_* constants
// come with the platform layer.
void OS_RegisterConstants();
