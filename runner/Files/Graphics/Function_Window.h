// Function_Window: the window and display built-ins (window_*, display_*) and
// draw_enable_drawevent, registered with the drawing built-ins.
#pragma once

void Window_RegisterFunctions();
