// IO_WindowM: the game window and its window procedure, which turns key, character, mouse,
// wheel and focus messages into writes to the pending input state.
#pragma once
#include "win32/Win32.h"

#include <cstdint>

// The window's state, kept for the life of the process.
struct WindowState {
    host::HWND handle = nullptr;
    uint32_t style = 0;
    int32_t clientWidth = 0, clientHeight = 0;
    int32_t baseWidth = 0, baseHeight = 0;
    uint8_t focus = 1;
    host::HCURSOR gameCursor = nullptr;
    host::HCURSOR cursors[15] = {};
    uint32_t rightShiftScan = 0; // bits 16-23 of the last right-Shift key-down, kept in place
    bool shown = false;
};
extern WindowState Window_State;

host::LRESULT Window_Proc(host::HWND window, uint32_t message, host::WPARAM wParam, host::LPARAM lParam);
void Window_OnKeyDown(int32_t key, bool repeat);
void Window_OnKeyUp(int32_t key);
void Window_OnMouseDown(uint32_t message);
void Window_OnMouseUp(uint32_t message);
host::LRESULT Window_OnMouseWheel(host::WPARAM wParam);
