// Level_File: what saving and loading a level share: where a level's file lies and the key of
// one value of an entry. The file the level in the room came from is kept with the other picked
// files (Picked_Files).
#pragma once
#include "Game_Services.h"

#include <string>

// working_directory + "/levels/" + name + ".dat": the name as given (the scripts lower-case it).
std::string LevelFile_Path(CInstance* self, const std::string& name);
// working_directory + "/levels/" + file: a level file by its own name ("Cave-1.dat").
std::string LevelFile_PathOf(CInstance* self, const std::string& file);
// Whether file is the level file of name in some letter case: "Cave-1.dat" and "cave-1.DAT" are
// the files of "cave-1" and of "CAVE-1" (ASCII letters compared ignoring case). The name is one
// LevelFile_IsName accepts, so the file is a plain name in the levels folder.
bool LevelFile_Names(const std::string& file, const std::string& name);
// An entry's key: the key's letters followed by the entry number as `string` gives it ("x12").
std::string LevelFile_Key(const char* letters, double entry);
// Whether a level name is one the save page accepts: letters, digits, spaces, '_' and '-' only
// (ASCII). Only such names reach the file system.
bool LevelFile_IsName(const std::string& name);
// The longest name a level can be saved under as a whole: its file name (the name and ".dat")
// and the name of the temporary file the crash-safe write makes beside it (7 bytes more) must
// each fit the file system's 255 bytes, a byte a character of a name that passes the test above.
constexpr size_t kLongestLevelName = 255 - 4 - 7;
// A string value's first `characters` characters (code points) into *cut; false, and *cut
// untouched, for a value that is no string or no longer than that.
bool LevelFile_Cut(const ScriptValue& text, size_t characters, std::string* cut);
// Empties the room but for the caller, the level menu and the palette too when they have slid
// away and deactivated themselves; the level menu's lists are freed.
void Level_Clear(CInstance* self, CInstance* other);
// load_level(name, file) run as the controller: the level of that name, from that level file
// when file is one of the name's (a listed entry's or a playlist entry's file), else as the
// name alone finds it (file "").
void Level_Load(CInstance* controller, CInstance* other, const ScriptValue& name, const std::string& file);
