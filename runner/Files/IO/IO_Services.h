// IO_Services: what start-up, the frame and shut-down call of the window and input subsystem.
#pragma once
#include <cstdint>

void Window_Create(int32_t width, int32_t height);
void* Window_Handle();
void IO_Init();
void IO_Shutdown();
void IO_DrawVirtualButtons();
void Platform_Shutdown();
void ScoreForm_Create();
void ErrorForm_Create();
void Interaction_RegisterFunctions();
void Gamepad_RegisterFunctions();
void Vexo_RegisterFunctions();
void Win8_RegisterFunctions();
