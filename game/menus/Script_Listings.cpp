// The level and playlist listings: the names of the saved levels (all, or those whose file
// names contain a search text) and of the saved playlists, as the level menu shows them. A
// file's display name is its name without the extension, the first letter upper case
// ("castle.dat" lists as "Castle"). A call stores a new list in the caller's variable and
// frees the one it replaces, so that the search, which lists again in every step while the
// player types, leaves nothing behind; when the folder search finds exactly what it found for
// the list the variable holds, that list is kept as it is. The file each entry was made from is
// noted with the list (Picked_Files), so that picking an entry reaches that file
// (LevelMenu_ListedFile).
#include "Game_Functions.h"
#include "Game_Services.h"
#include "menus/Level_Menu.h"
#include "menus/Picked_Files.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {
// The list a variable held is freed when it is one (a menu starts its list variables at -1,
// before its first listing; list 0 may well be another's list, so nothing is freed on a guess).
void FreeList(CInstance* self, CInstance* other, int32_t slot) {
    const ScriptValue& held = *Game_Slot(self, slot);
    if (Value_Kind(&held) == VALUE_REAL && held.real >= 0 && Game_Equal(held.real, double(int64_t(held.real))))
        Game_Call(B_ds_list_destroy, self, other, {held.real});
    Game_AssignReal(Game_Slot(self, slot), -1);
}

// The search the list a listing last made in a list variable was made from. While the
// instance's variable still holds that list (its files' note holds) and a search finds the very
// names again (the same stamp), the list is what a new listing would make, and it is kept: the
// search of the playlist page runs in every step, over folders of thousands of levels.
uint64_t g_stamps[2]; // the level list's, the playlist list's

// The files behind a list's entries are noted with it, entry by entry: the display names of
// "Cave.dat" and "cave.dat" are both "Cave", and each entry stands for its own file.
Picked Kind(int32_t listSlot) {
    return listSlot == IV_files ? Picked::LevelListing : Picked::PlaylistListing;
}

// The display name of a found file name, and the value of `file_length` for it: its length
// less 3, then the name without its last four characters with the first character upper case.
// A name of plain ASCII is cut here; any other through the string built-ins, whose counting of
// characters decides.
std::string DisplayName(CInstance* self, CInstance* other, const ScriptValue& found, double* fileLength) {
    const std::string name = Game_Text(found);
    bool ascii = name.size() >= 4;
    for (char c : name) ascii = ascii && uint8_t(c) < 0x80;
    if (ascii) {
        *fileLength = double(name.size()) - 3;
        std::string shown = name.substr(0, name.size() - 4);
        if (!shown.empty() && shown[0] >= 'a' && shown[0] <= 'z') shown[0] = char(shown[0] - 'a' + 'A');
        return shown;
    }
    *fileLength = Game_Call(B_string_length, self, other, {found}).real - 3;
    GameValue cut = Game_Call(B_string_delete, self, other, {found, *fileLength, 4});
    GameValue first = Game_Call(B_string_delete, self, other, {cut, 2, *fileLength});
    GameValue upper = Game_Call(B_string_upper, self, other, {first});
    GameValue rest = Game_Call(B_string_delete, self, other, {cut, 1, 1});
    return std::string(Game_Text(upper)) + Game_Text(rest);
}

void List(CInstance* self, CInstance* other, int32_t listSlot, int32_t nameSlot, const std::string& pattern) {
    GameValue folder = Game_GetVariable(self, BV_working_directory);
    GameValue found = Game_Call(B_file_find_first, self, other, {std::string(Game_Text(folder)) + pattern, 0});
    const uint64_t stamp = Game_FileFindStamp();
    uint64_t& last = g_stamps[listSlot == IV_files ? 0 : 1];
    const double instance = PickedFiles_Owner(self);
    if (stamp != 0 && last == stamp && PickedFiles_Holds(Kind(listSlot), instance, *Game_Slot(self, listSlot))) {
        Game_Call(B_file_find_close, self, other);
        return;
    }
    FreeList(self, other, listSlot);
    const double list = Game_Call(B_ds_list_create, self, other).real;
    Game_AssignReal(Game_Slot(self, listSlot), list);
    double fileLength = 0;
    std::string name;
    std::vector<PickedEntry> files;
    while (Game_Text(found)[0]) {
        name = DisplayName(self, other, found, &fileLength);
        files.push_back({Game_Text(found), name});
        Game_Call(B_ds_list_add, self, other, {list, name});
        GameValue next = Game_Call(B_file_find_next, self, other);
        Game_Assign(&found, &next);
    }
    // The working variables end as the last name left them.
    if (!files.empty()) {
        Game_AssignReal(Game_Slot(self, IV_file_length), fileLength);
        Game_AssignString(Game_Slot(self, nameSlot), name.c_str());
    }
    Game_Call(B_file_find_close, self, other);
    last = stamp;
    PickedFiles_NoteEntries(Kind(listSlot), instance, list, std::move(files));
}
} // namespace

std::string LevelMenu_ListedFile(CInstance* self, int32_t listSlot, double index) {
    return PickedFiles_EntryFile(Kind(listSlot), PickedFiles_Owner(self), *Game_Slot(self, listSlot), index);
}

std::string LevelMenu_ShownName(CInstance* self, const std::string& file) {
    GameValue found;
    Game_AssignString(&found, file.c_str());
    double fileLength = 0;
    return DisplayName(self, nullptr, found, &fileLength);
}

ScriptValue* dwl_Script_update_level_list(CInstance* self, CInstance* other, ScriptValue* result, int32_t,
                                          ScriptValue**) {
    List(self, other, IV_files, IV_level_name, "/levels/*.dat");
    return result;
}

// The search text goes into the pattern with its wildcards ("*", "?") but without "/" and
// "\": a typed text searches the levels folder and no other.
ScriptValue* dwl_Script_update_level_list_search(CInstance* self, CInstance* other, ScriptValue* result,
                                                 int32_t argumentCount, ScriptValue** arguments) {
    Game_Assign(Game_Slot(self, IV_search), &Game_Arg(argumentCount, arguments, 0));
    std::string text;
    for (char c : std::string(Game_Text(*Game_Slot(self, IV_search))))
        if (c != '/' && c != '\\') text += c;
    List(self, other, IV_files, IV_level_name, "/levels/*" + text + "*.dat");
    return result;
}

ScriptValue* dwl_Script_update_playlist_list(CInstance* self, CInstance* other, ScriptValue* result, int32_t,
                                             ScriptValue**) {
    List(self, other, IV_playlists, IV_playlists_name, "/playlists/*.pls");
    return result;
}
