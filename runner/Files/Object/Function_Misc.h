// Function_Misc: the Misc family of built-ins: event calls, debug output, variables by name,
// the DLL-call, window and clipboard members, and the date built-ins (Function_Date); the
// family's registration.
#pragma once
#include <cstdint>

// Adds the family's 94 built-ins, in their fixed order, to the built-in function table.
void Misc_RegisterFunctions();
// show_debug_message for compiled game code: the text and a line feed on the output console.
void Misc_ShowDebugMessage(const char* text);
