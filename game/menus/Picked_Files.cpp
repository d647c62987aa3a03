// Picked_Files: the file behind what the player picked, one note for each kind of pick.
#include "menus/Picked_Files.h"

#include "Game_Objects.h"

#include <cmath>
#include <utility>

namespace {
// Each kind of pick's last note. The owner starts at -1 so that an unwritten slot matches no
// instance; whole-pick notes keep list at -1.
struct Note {
    double owner = -1, list = -1;
    std::string file;
    std::vector<PickedEntry> entries;
};
// One slot for each Picked value: PlayedEntries is the last, so its value plus one is the count.
Note g_notes[size_t(Picked::PlayedEntries) + 1];

Note& Of(Picked what) {
    return g_notes[size_t(what)];
}

// An owner below 0, such as the -1 that no controller gives, never matches, not even a slot still
// at -1.
bool For(const Note& note, double owner) {
    return note.owner >= 0 && note.owner == owner;
}
} // namespace

double PickedFiles_Controller(CInstance* self, CInstance* other) {
    double id = -1;
    // Only the first controller visited sets the id.
    Game_With(self, other, OBJ_controller, [&](CInstance* c, CInstance*) {
        if (id < 0) id = PickedFiles_Owner(c);
    });
    return id;
}

double PickedFiles_Owner(CInstance* inst) {
    return Game_GetVariable(inst, BV_id).real;
}

void PickedFiles_Note(Picked what, double owner, std::string file) {
    // Replaces the whole note, dropping any entries noted before for this kind.
    Of(what) = {owner, -1, std::move(file), {}};
}

std::string PickedFiles_File(Picked what, double owner) {
    const Note& note = Of(what);
    return For(note, owner) ? note.file : "";
}

void PickedFiles_NoteEntries(Picked what, double owner, double list, std::vector<PickedEntry> entries) {
    Of(what) = {owner, list, "", std::move(entries)};
}

bool PickedFiles_Holds(Picked what, double owner, const ScriptValue& list) {
    const Note& note = Of(what);
    // The value must be a real equal to the noted list id; a string never holds.
    return For(note, owner) && Value_Kind(&list) == VALUE_REAL && list.real == note.list;
}

std::string PickedFiles_EntryFile(Picked what, double owner, const ScriptValue& list, double index) {
    const Note& note = Of(what);
    // The index must be whole and inside the note: with three entries, 2.5 or 3 gives "".
    if (!PickedFiles_Holds(what, owner, list) || !(index >= 0 && index < double(note.entries.size())) ||
        index != std::floor(index))
        return "";
    const PickedEntry& entry = note.entries[size_t(index)];
    // Reads the entry's text from the list as it is now, so an entry that other code changed gives
    // "".
    GameValue shown = Game_Call(B_ds_list_find_value, nullptr, nullptr, {note.list, index});
    if (Value_Kind(&shown) != VALUE_STRING || entry.shown != Game_Text(shown)) return "";
    return entry.file;
}

std::vector<PickedEntry> PickedFiles_Entries(Picked what, double owner, const ScriptValue& list) {
    const double size = Game_Call(B_ds_list_size, nullptr, nullptr, {list}).real;
    std::vector<PickedEntry> entries;
    // Runs over the list's present size; indices past the note give {}.
    for (double i = 0; i < size; ++i) {
        std::string file = PickedFiles_EntryFile(what, owner, list, i);
        if (file.empty())
            entries.push_back({});
        else
            entries.push_back({std::move(file), Of(what).entries[size_t(i)].shown});
    }
    return entries;
}
