// Options_File: "options.ini" in the save folder, the player's settings and key bindings.
#pragma once
#include "Game_Services.h"

// Writes the file with every key at its default when it does not exist, then reads every key
// into its global and applies the window mode. A file that cannot be written or read gives
// every option its default, and a hand-edited value is taken back into the range the options
// page itself produces.
void Options_Load(CInstance* self, CInstance* other);
