// Options_File: "options.ini" in the save folder, the player's settings and key bindings.
#pragma once
#include "Game_Services.h"

#include <string>
#include <vector>

// Writes the file with every key at its default when it is missing, then reads every key into
// its global and applies the window mode. A file that cannot be made gives every option its
// default; so does one that is there but cannot be read, which is then left as it is for the
// whole session (said once on the game's console): Options_Write writes nothing. A hand-edited
// value is taken back into the range the options page itself produces, and a label longer than
// any key binding gives is replaced by the label a binding gives the key read (KeyBind_LabelOf).
// A file far larger than the game writes is written anew with the keys read from it.
void Options_Load(CInstance* self, CInstance* other);

// The longest label, in characters, that a key binding gives a key: the longest of the named
// keys' labels and of "ID: " with a key code (a key that types a character gives one
// character). Defined beside the table of named keys.
size_t KeyBind_LongestLabel();
// The label a key binding gives the key of that code when the key is pressed alone: its name in
// the table of named keys, else the letter or digit it types, else "ID: " and the code.
// Defined beside the table of named keys.
std::string KeyBind_LabelOf(double code);

// One key of the file and the text it is given.
struct OptionLine {
    std::string section, key, value;
};
// Opens the file, writes the keys in order and closes it; a file that cannot be written is told
// on the game's console, and the game goes on with the values it holds. Nothing is written in
// a session whose start could not read the file.
void Options_Write(CInstance* self, CInstance* other, const std::vector<OptionLine>& lines);
