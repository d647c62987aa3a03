// Picked_Files: the file behind what the player picked, kept where the name shown does not tell
// it: "Cave.dat" and "cave.dat" both show as "Cave", and a playlist's name need not be its
// file's. Each kind of pick keeps its last note, for the instance it was made for.
//
// One rule says when a note is stale: it holds only for the instance it was noted for (an
// instance made anew, a new menu or a new game's controller, has none), and a note of a list's
// entries only while the list asked about is the list it was noted with. The file behind one
// entry holds only while that entry still shows what it showed when it was noted: a list that
// other code changed gives no file rather than another entry's.
#pragma once
#include "Game_Services.h"

#include <string>
#include <vector>

enum class Picked {
    // For the room's controller: the level file the level in the room was loaded from or last
    // saved to, so that the level saved again under its name goes back to that file alone.
    Source,
    // For the level menu: the file the open playlist was read from, where its changes go.
    Playlist,
    // For the level menu, with its lists: the level files behind the entries of `files` and the
    // playlist files behind those of `playlists`, as the listing found them.
    LevelListing,
    PlaylistListing,
    // For the level menu, with `levels_on_playlist`: the level files behind the open playlist's
    // entries; and for the controller, with the global `playlist`, those of the playlist played.
    PlaylistEntries,
    PlayedEntries,
};

// The file behind an entry, by its name in its folder ("Cave-1.dat"; "" for none), and the text
// the entry showed when it was noted.
struct PickedEntry {
    std::string file, shown;
};

// The id of the room's controller as `self` sees it, the owner of the controller's notes; -1
// when there is none.
double PickedFiles_Controller(CInstance* self, CInstance* other);
// The id of an instance, the owner of its notes.
double PickedFiles_Owner(CInstance* inst);

// A whole pick: the file noted for owner, and the file read back ("" when the note is stale).
void PickedFiles_Note(Picked what, double owner, std::string file);
std::string PickedFiles_File(Picked what, double owner);

// A list's entries: the files behind the entries of list (a ds_list id), entry by entry.
void PickedFiles_NoteEntries(Picked what, double owner, double list, std::vector<PickedEntry> entries);
// Whether the note was made for owner and the list the value `list` holds.
bool PickedFiles_Holds(Picked what, double owner, const ScriptValue& list);
// The file behind entry `index` of that list; "" when the note does not hold, the index is not
// a whole number inside the note, or the entry no longer shows what it showed.
std::string PickedFiles_EntryFile(Picked what, double owner, const ScriptValue& list, double index);
// The same for every entry of the list, one a list entry, in its order ({} where none holds).
std::vector<PickedEntry> PickedFiles_Entries(Picked what, double owner, const ScriptValue& list);
