// The playlist files and the four scripts that make, open, extend and change them. A playlist
// is an INI file in the save folder's playlists folder: [playlist] name = the name as the player
// typed it, playlist_data = the JSON text of a map "playlist0", "playlist1", ... of level names
// in play order. A stored playlist always has one entry at least: an empty one holds the empty
// name, which the first level added replaces. The open playlist lives in the level menu's
// variables: its name in playlist_name_title ("" when none is open) and its entries in the list
// levels_on_playlist.
//
// A level added from a listing is stored under the name of the file it was listed from
// ("Cave" for "Cave.dat", "cave" for "cave.dat"): both list as "Cave", and each entry plays its
// own file. The open playlist shows an entry that names a level file exactly as the listing
// shows that file ("Cave" for both), and keeps the file behind it (Picked::PlaylistEntries); any
// other entry, one written before whose file differs in letter case or one typed by hand, shows
// as it is stored and plays as its name finds it.
#include "Game_Functions.h"
#include "Game_Services.h"
#include "menus/Level_File.h"
#include "menus/Level_Menu.h"
#include "menus/Picked_Files.h"

#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {
GameValue Call(GameBuiltin& f, CInstance* self, std::initializer_list<GameArg> args = {}) {
    return Game_Call(f, self, nullptr, args);
}

// The file of a playlist: the name lower-cased, with "?", "/", "\" and ":" made "_".
std::string FileName(CInstance* self, const ScriptValue& name) {
    GameValue file = Call(B_string_lower, self, {name});
    for (const char* c : {"?", "/", "\\", ":"}) {
        GameValue replaced = Call(B_string_replace_all, self, {file, c, "_"});
        Game_Assign(&file, &replaced);
    }
    return Game_Text(file);
}

// working_directory + "/playlists/" + file: a playlist file by its own name ("tour.pls").
std::string PlaylistPath(CInstance* self, const std::string& file) {
    GameValue folder = Game_GetVariable(self, BV_working_directory);
    return std::string(Game_Text(folder)) + "/playlists/" + file;
}

void Close(CInstance* self, const std::string& file) {
    if (!Game_IniClose())
        Call(B_show_debug_message, self, {"The playlist file \"" + file + "\" could not be written"});
}

// The name a level file is stored under in a playlist: its own name without ".dat", letter
// case kept ("Cave" for "Cave.dat"); "" when that is no level name.
std::string StoredName(const std::string& file) {
    const std::string name = file.size() < 4 ? "" : file.substr(0, file.size() - 4);
    return LevelFile_Names(file, name) ? name : "";
}

// The level files there are, by their exact names (a search matches names in any letter case).
std::unordered_set<std::string> LevelFiles(CInstance* self) {
    GameValue folder = Game_GetVariable(self, BV_working_directory);
    std::unordered_set<std::string> files;
    GameValue found = Call(B_file_find_first, self, {std::string(Game_Text(folder)) + "/levels/*.dat", 0});
    while (Game_Text(found)[0]) {
        files.insert(Game_Text(found));
        GameValue next = Call(B_file_find_next, self);
        Game_Assign(&found, &next);
    }
    Call(B_file_find_close, self);
    return files;
}

// The edit of modify_playlist made to a list of `size` entries, the playlist or one of the same
// size; the entry moved goes to *moved when given.
void Edit(CInstance* self, const ScriptValue& list, double at, double size, const ScriptValue& command,
          ScriptValue* moved) {
    auto move = [&](double to) {
        GameValue entry = Call(B_ds_list_find_value, self, {list, at});
        if (moved) Game_Assign(moved, &entry);
        Call(B_ds_list_delete, self, {list, at});
        Call(B_ds_list_insert, self, {list, to, entry});
    };
    const std::string word = Value_Kind(&command) == VALUE_STRING ? Game_Text(command) : "";
    if (word == "left") {
        if (Game_Greater(at, 0)) move(at - 1);
    } else if (word == "right") {
        if (Game_Less(at, size - 1)) move(at + 1);
    } else if (word == "remove") {
        if (Game_Less(at, size)) {
            if (Game_Equal(size, 1))
                Call(B_ds_list_replace, self, {list, 0, ""});
            else
                Call(B_ds_list_delete, self, {list, at});
        }
    }
}

double Entries(CInstance* self) {
    return Call(B_ds_list_size, self, {*Game_Slot(self, IV_levels_on_playlist)}).real;
}

// The open playlist's entries go back to the file it was read from (Picked::Playlist): "Tour.pls"
// and "tour.pls" are two playlists, and the name stored in a file need not be its file's name.
// The name in it is left as it is. An entry with a level file behind it is stored under that
// file's name.
void WriteBack(CInstance* self) {
    const double map = Call(B_ds_map_create, self).real;
    const double menu = PickedFiles_Owner(self);
    ScriptValue* i = Game_Slot(self, IV_i);
    const ScriptValue& list = *Game_Slot(self, IV_levels_on_playlist);
    for (Game_AssignReal(i, 0); Game_Less(i->real, Entries(self)); Game_AssignReal(i, i->real + 1)) {
        GameValue entry = Call(B_ds_list_find_value, self, {list, *i});
        const std::string stored = StoredName(PickedFiles_EntryFile(Picked::PlaylistEntries, menu, list, i->real));
        if (!stored.empty()) Game_AssignString(&entry, stored.c_str());
        Call(B_ds_map_add, self, {map, "playlist" + Game_String(*i), entry});
    }
    GameValue json = Call(B_json_encode, self, {map});
    Game_Assign(Game_Slot(self, IV_str_data), &json);
    std::string file = PickedFiles_File(Picked::Playlist, menu);
    if (file.empty()) file = FileName(self, *Game_Slot(self, IV_playlist_name_title)) + ".pls";
    Game_AssignString(Game_Slot(self, IV_filename), file.substr(0, file.size() - 4).c_str());
    Call(B_ini_open, self, {PlaylistPath(self, file)});
    Call(B_ini_write_string, self, {"playlist", "playlist_data", *Game_Slot(self, IV_str_data)});
    Close(self, file);
    Call(B_ds_map_destroy, self, {map});
}
} // namespace

// create_playlist(name): a playlist file of that name holding one empty entry. A file of the
// same file name keeps its other keys and gets the new name and the empty list.
ScriptValue* dwl_Script_create_playlist(CInstance* self, CInstance*, ScriptValue* result, int32_t argumentCount,
                                        ScriptValue** arguments) {
    const ScriptValue& name = Game_Arg(argumentCount, arguments, 0);
    ScriptValue* playlistName = Game_Slot(self, IV_playlistName);
    Game_Assign(playlistName, &name);
    const double map = Call(B_ds_map_create, self).real;
    Call(B_ds_map_add, self, {map, "playlist0", ""});
    GameValue json = Call(B_json_encode, self, {map});
    const std::string file = FileName(self, *playlistName);
    Game_AssignString(playlistName, file.c_str());
    Call(B_ini_open, self, {PlaylistPath(self, file + ".pls")});
    Call(B_ini_write_string, self, {"playlist", "name", name});
    Call(B_ini_write_string, self, {"playlist", "playlist_data", json});
    Close(self, file + ".pls");
    Call(B_ds_map_destroy, self, {map});
    return result;
}

// open_playlist(position): the playlist listed there becomes the open one, read from the file
// that entry was listed from (add and modify write its entries back there). Its entries are read
// by number, "playlist0" up to the map's member count, whatever order the text holds them in.
// An entry longer than any level name names no level: it is kept to one character more than
// the longest name, so that it still names none and costs the menu, which draws it in every
// frame, no more than any other (a hand-edited file's entry of megabytes). An entry that names a
// level file exactly ("cave" for "cave.dat") shows as the listing shows that file ("Cave"), and
// the file is noted as the one behind it; any other entry shows as it is stored.
ScriptValue* dwl_Script_open_playlist(CInstance* self, CInstance*, ScriptValue* result, int32_t argumentCount,
                                      ScriptValue** arguments) {
    ScriptValue* list = Game_Slot(self, IV_levels_on_playlist);
    Call(B_ds_list_destroy, self, {*list});
    Game_AssignReal(list, Call(B_ds_list_create, self).real);

    Game_Assign(Game_Slot(self, IV_playlistToShow), &Game_Arg(argumentCount, arguments, 0));
    GameValue listed = Call(B_ds_list_find_value, self, {*Game_Slot(self, IV_playlists), *Game_Slot(self, IV_playlistToShow)});
    Game_Assign(Game_Slot(self, IV_playlist_name), &listed);
    GameValue lower = Call(B_string_lower, self, {listed});
    Game_Assign(Game_Slot(self, IV_pls_name), &lower);

    // The file the entry was listed from; else the lower-cased name's.
    std::string file = LevelMenu_ListedFile(self, IV_playlists, Game_Real(self, IV_playlistToShow));
    if (file.empty()) file = std::string(Game_Text(lower)) + ".pls";
    const double menu = PickedFiles_Owner(self);
    PickedFiles_Note(Picked::Playlist, menu, file);
    Call(B_ini_open, self, {PlaylistPath(self, file)});
    GameValue text = Call(B_ini_read_string, self, {"playlist", "playlist_data", ""});
    GameValue title = Call(B_ini_read_string, self, {"playlist", "name", ""});
    Game_Assign(Game_Slot(self, IV_playlist_name_title), &title);
    const double map = Call(B_json_decode, self, {text}).real;
    std::vector<PickedEntry> entries;
    std::unordered_set<std::string> levels;
    bool looked = false;
    ScriptValue* i = Game_Slot(self, IV_i);
    for (Game_AssignReal(i, 0); Game_Less(i->real, Call(B_ds_map_size, self, {map}).real);
         Game_AssignReal(i, i->real + 1)) {
        GameValue entry = Call(B_ds_map_find_value, self, {map, "playlist" + Game_String(*i)});
        std::string cut;
        if (LevelFile_Cut(entry, kLongestLevelName + 1, &cut)) Game_AssignString(&entry, cut.c_str());
        Game_Assign(Game_Slot(self, IV_lop), &entry);
        PickedEntry picked;
        if (Value_Kind(&entry) == VALUE_STRING && Game_Text(entry)[0] && LevelFile_IsName(Game_Text(entry))) {
            const std::string level = std::string(Game_Text(entry)) + ".dat";
            if (!looked) {
                levels = LevelFiles(self);
                looked = true;
            }
            if (levels.count(level)) {
                picked = {level, LevelMenu_ShownName(self, level)};
                Game_AssignString(&entry, picked.shown.c_str());
            }
        }
        Call(B_ds_list_add, self, {*list, entry});
        entries.push_back(std::move(picked));
    }
    PickedFiles_NoteEntries(Picked::PlaylistEntries, menu, list->real, std::move(entries));
    Game_IniClose();
    Call(B_ds_map_destroy, self, {map});
    return result;
}

// add_to_playlist(position): the level listed there joins the open playlist at its end, or
// takes the place of the empty entry of a new playlist, with the file it was listed from behind
// it. Nothing when no playlist is open.
ScriptValue* dwl_Script_add_to_playlist(CInstance* self, CInstance*, ScriptValue* result, int32_t argumentCount,
                                        ScriptValue** arguments) {
    Game_Assign(Game_Slot(self, IV_level_to_add), &Game_Arg(argumentCount, arguments, 0));
    if (!Game_Text(*Game_Slot(self, IV_playlist_name_title))[0]) return result;
    const ScriptValue& list = *Game_Slot(self, IV_levels_on_playlist);
    GameValue entry = Call(B_ds_list_find_value, self, {*Game_Slot(self, IV_files), *Game_Slot(self, IV_level_to_add)});
    const double menu = PickedFiles_Owner(self);
    std::vector<PickedEntry> entries = PickedFiles_Entries(Picked::PlaylistEntries, menu, list);
    PickedEntry picked;
    const std::string file = LevelMenu_ListedFile(self, IV_files, Game_Real(self, IV_level_to_add));
    if (!StoredName(file).empty()) picked = {file, Game_Text(entry)};
    GameValue first = Call(B_ds_list_find_value, self, {list, 0});
    if (Value_Kind(&first) == VALUE_STRING && Game_Text(first)[0]) {
        Call(B_ds_list_add, self, {list, entry});
        entries.push_back(std::move(picked));
    } else {
        Call(B_ds_list_replace, self, {list, 0, entry});
        if (!entries.empty()) entries[0] = std::move(picked);
    }
    PickedFiles_NoteEntries(Picked::PlaylistEntries, menu, list.real, std::move(entries));
    WriteBack(self);
    return result;
}

// modify_playlist(position, command): "left" moves the entry one place earlier, "right" one
// place later, "remove" takes it out (the only entry becomes the empty one); the file is
// written again whenever the position is inside the list.
ScriptValue* dwl_Script_modify_playlist(CInstance* self, CInstance*, ScriptValue* result, int32_t argumentCount,
                                        ScriptValue** arguments) {
    Game_Assign(Game_Slot(self, IV_level_to_move), &Game_Arg(argumentCount, arguments, 0));
    Game_Assign(Game_Slot(self, IV_command), &Game_Arg(argumentCount, arguments, 1));
    const double at = Game_Real(self, IV_level_to_move);
    const double size = Entries(self);
    if (Game_Greater(at, size - 1)) return result;

    const ScriptValue& list = *Game_Slot(self, IV_levels_on_playlist);
    const ScriptValue& command = *Game_Slot(self, IV_command);
    // The files behind the entries move with them: the same edit, made to a list of the entries'
    // places, tells where each went.
    const double menu = PickedFiles_Owner(self);
    const std::vector<PickedEntry> before = PickedFiles_Entries(Picked::PlaylistEntries, menu, list);
    GameValue places = Call(B_ds_list_create, self);
    for (size_t k = 0; k < before.size(); ++k) Call(B_ds_list_add, self, {places, double(k)});
    Edit(self, list, at, size, command, Game_Slot(self, IV_lvl));
    Edit(self, places, at, size, command, nullptr);
    std::vector<PickedEntry> after;
    for (double k = 0; k < Entries(self); ++k) {
        GameValue place = Call(B_ds_list_find_value, self, {places, k});
        const bool moved = Value_Kind(&place) == VALUE_REAL && place.real >= 0 && place.real < double(before.size());
        after.push_back(moved ? before[size_t(place.real)] : PickedEntry{});
    }
    Call(B_ds_list_destroy, self, {places});
    PickedFiles_NoteEntries(Picked::PlaylistEntries, menu, list.real, std::move(after));
    WriteBack(self);
    return result;
}
