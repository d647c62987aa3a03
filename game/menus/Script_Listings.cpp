// The level and playlist listings: the names of the saved levels (all, or those whose file
// names contain a search text) and of the saved playlists, as the level menu shows them. A
// file's display name is its name without the extension, the first letter upper case
// ("castle.dat" lists as "Castle"). Each call stores a new list in the caller's variable and
// frees the one it replaces, so that the search, which lists again in every step while the
// player types, leaves nothing behind.
#include "Game_Functions.h"
#include "Game_Services.h"

#include <string>

namespace {
// The list a variable held is freed when it is one (a menu starts its list variables at -1,
// before its first listing; list 0 may well be another's list, so nothing is freed on a guess).
void FreeList(CInstance* self, CInstance* other, int32_t slot) {
    const ScriptValue& held = *Game_Slot(self, slot);
    if (Value_Kind(&held) == VALUE_REAL && held.real >= 0 && Game_Equal(held.real, double(int64_t(held.real))))
        Game_Call(B_ds_list_destroy, self, other, {held.real});
    Game_AssignReal(Game_Slot(self, slot), -1);
}

void List(CInstance* self, CInstance* other, int32_t listSlot, int32_t nameSlot, const std::string& pattern) {
    FreeList(self, other, listSlot);
    const double list = Game_Call(B_ds_list_create, self, other).real;
    Game_AssignReal(Game_Slot(self, listSlot), list);
    GameValue folder = Game_GetVariable(self, BV_working_directory);
    GameValue found = Game_Call(B_file_find_first, self, other, {std::string(Game_Text(folder)) + pattern, 0});
    ScriptValue* fileLength = Game_Slot(self, IV_file_length);
    ScriptValue* name = Game_Slot(self, nameSlot);
    while (Game_Text(found)[0]) {
        Game_AssignReal(fileLength, Game_Call(B_string_length, self, other, {found}).real - 3);
        GameValue cut = Game_Call(B_string_delete, self, other, {found, *fileLength, 4});
        Game_Assign(name, &cut);
        GameValue first = Game_Call(B_string_delete, self, other, {*name, 2, *fileLength});
        GameValue upper = Game_Call(B_string_upper, self, other, {first});
        GameValue rest = Game_Call(B_string_delete, self, other, {*name, 1, 1});
        Game_AssignString(name, (std::string(Game_Text(upper)) + Game_Text(rest)).c_str());
        Game_Call(B_ds_list_add, self, other, {list, *name});
        GameValue next = Game_Call(B_file_find_next, self, other);
        Game_Assign(&found, &next);
    }
    Game_Call(B_file_find_close, self, other);
}
} // namespace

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
