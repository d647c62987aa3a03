// Code_Constant: the named constants of script text (self, c_red, vk_left ...), the user and
// extension constants defined while the game is prepared, the resolution of a name as a
// resource index or a constant, and the message box of start-up failures.
//
// Names may repeat: every search runs from the last entry to the first, so a later
// definition hides an earlier one.
#pragma once
#include <cstdint>

struct ScriptValue;

extern char** ConstantNames;
extern ScriptValue* ConstantValues;
extern int32_t ConstantCount;

// Appends name and a copy of value.
void Code_Constant_Add(const char* name, const ScriptValue* value);
void Code_Constant_AddReal(const char* name, double value);
// Not empty; an ASCII letter or '_' first, then ASCII letters, digits and '_'.
bool Code_Constant_IsValidName(const char* name);
// out becomes a real, then the first that knows the name gives it: the index of an object,
// sprite, sound, audio sound, background, path, font, time line, script or room, in that
// order, else a copy of the constant's value (exact case). False when none knows it.
bool Code_Constant_Find(const char* name, ScriptValue* out);
// The constant's value in place, the name compared without regard to ASCII case; null
// when there is none.
ScriptValue* Code_Constant_Lookup(const char* name);
// Defines a user or extension constant: the name is trimmed and must be valid, else the
// message "Constant name <name>  is not valid." is shown and the result is false. The value
// text, trimmed, is a number literal (decimal, or '$' hexadecimal), a quoted text ("..." or
// '...'), or the name of a resource or constant; anything else gives the real 0.
bool Code_Constant_Define(const char* name, const char* valueText);
// Defines the options record's constants in order; false at the first that fails.
bool Code_Constant_Prepare();
// The built-in constants, then the platform's. Once, before the resource file is read.
void Code_Constant_InitBuiltins();
// Frees every name and value.
void Code_Constant_Free();
// A modal message box with an OK button, captioned with the window's caption (full screen is
// left first); the box's result (1 for OK).
int32_t Code_ShowMessageBox(const char* text);
// The platform's constants (os_*, device_*, browser_*, asset_* ...), registered after the
// built-in ones; the platform layer defines them.
void OS_RegisterConstants();
