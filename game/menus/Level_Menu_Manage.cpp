// The level menu's page "Manage playlists": a search of the saved levels, a field to name a new
// playlist, the saved playlists and the levels of the one opened. A click on a found level adds
// it to the opened playlist; a left click on one of its levels moves it earlier, a right click
// later, a right click with Control held removes it. The two text fields share the typed text:
// the one chosen takes it, and choosing a field gives the typing back its text.
#include "Game_Functions.h"
#include "Game_Services.h"
#include "menus/Level_Menu.h"

namespace {
constexpr int kEnter = 13;
constexpr int kControl = 17;

void PageButtons(const LevelMenu& m, double top, int32_t page, int32_t list, double size) {
    if (m.InsideY(top, top + 15) && !m.Is(page, 0)) m.Set(page, m.Real(page) - 1);
    if (m.InsideY(top + 16, top + 32) && Game_Greater(m.Size(list) - size * (m.Real(page) + 1), 0))
        m.Set(page, m.Real(page) + 1);
}

bool Key(const LevelMenu& m, GameBuiltin& check, int key) {
    return Game_True(Game_Call(check, m.self, m.other, {key}).real);
}

void CreatePlaylist(const LevelMenu& m) {
    m.Run(dwl_Script_create_playlist, {*Game_Slot(m.self, IV_new_playlist)});
    m.Run(dwl_Script_update_playlist_list);
    m.Set(IV_new_playlist, "");
    m.SetTyped("");
}

bool IsField(const LevelMenu& m, const char* field) {
    const ScriptValue& v = *Game_Slot(m.self, IV_field_to_write);
    return Value_Kind(&v) == VALUE_STRING && m.Text(IV_field_to_write) == field;
}
} // namespace

void LevelMenu_ManageStep(const LevelMenu& m) {
    if (m.Released() && m.InsideY(416, 448)) {
        if (m.WithinX(216, 384)) {
            m.Set(IV_field_to_write, "search");
            m.SetTyped(*Game_Slot(m.self, IV_search_level));
        }
        if (m.WithinX(456, 688)) {
            m.Set(IV_field_to_write, "new");
            m.SetTyped(*Game_Slot(m.self, IV_new_playlist));
        }
    }
    if (m.Released()) {
        if (m.WithinX(385, 401)) PageButtons(m, 48, IV_level_page, IV_files, 10);
        if (m.WithinX(689, 705)) {
            PageButtons(m, 264, IV_playlist_page, IV_playlists, 3);
            PageButtons(m, 48, IV_levels_on_playlist_page, IV_levels_on_playlist, 6);
        }
    }
    if (m.Released() && m.InsideY(400, 415) && m.WithinX(456, 606) && !m.Text(IV_new_playlist).empty())
        CreatePlaylist(m);
    if (Key(m, B_keyboard_check_released, kEnter) && IsField(m, "new") && !m.Text(IV_new_playlist).empty())
        CreatePlaylist(m);
    if (m.Released() && m.Inside(456, 272, 688, 368)) {
        const double i = m.Real(IV_playlist_page) * 3 + m.Real(IV_picked_playlist) - 8;
        GameValue pls = m.Entry(IV_playlists, i);
        m.Set(IV_pls, pls);
        if (Game_Greater(LevelMenu_Length(pls), 0)) {
            m.Run(dwl_Script_open_playlist, {i});
            m.Set(IV_levels_on_playlist_page, 0);
        }
    }
    if (m.Released() && m.Inside(216, 48, 384, 368)) {
        const double i = m.Real(IV_level_page) * 10 + m.Real(IV_picked_level) - 1;
        GameValue lvl = m.Entry(IV_files, i);
        m.Set(IV_lvl, lvl);
        if (Game_Greater(LevelMenu_Length(lvl), 0)) m.Run(dwl_Script_add_to_playlist, {i});
    }
    // The edit comes from the buttons held before the release: on the release itself the
    // button is up already.
    if (m.Held(1)) m.Set(IV_cmd, "left");
    if (m.Held(2)) m.Set(IV_cmd, "right");
    if (m.Held(2) && Key(m, B_keyboard_check, kControl)) m.Set(IV_cmd, "remove");
    if ((m.Released(1) || m.Released(2)) && m.Inside(456, 48, 688, 232)) {
        const double i = m.Real(IV_levels_on_playlist_page) * 6 + m.Real(IV_picked_levels_on_playlist) - 1;
        GameValue entry = m.Entry(IV_levels_on_playlist, i);
        m.Set(IV_lvls_on_pls, entry);
        if (Game_Greater(LevelMenu_Length(entry), 0))
            m.Run(dwl_Script_modify_playlist, {i, *Game_Slot(m.self, IV_cmd)});
    }
    if (IsField(m, "search")) {
        m.Set(IV_search_level, m.Typed());
        m.Run(dwl_Script_update_level_list_search, {*Game_Slot(m.self, IV_search_level)});
    }
    if (IsField(m, "new")) m.Set(IV_new_playlist, m.Typed());
}

void LevelMenu_ManageDraw(const LevelMenu& m) {
    Draw_SetColour(0x000000);
    m.Fill(216, 48, 384, 368);
    m.Fill(456, 48, 688, 232);
    m.Fill(456, 264, 688, 368);
    m.Fill(456, 416, 688, 448);
    m.Fill(216, 416, 384, 448);
    if (m.InsideY(400, 415) && m.WithinX(456, 606)) {
        Draw_SetColour(0x00FFFF);
        m.Fill(456, 400, 606, 415);
    }
    LevelMenu_Hover(m, IV_picked_playlist, 456, 272, 688, 368);
    LevelMenu_Hover(m, IV_picked_level, 216, 48, 384, 368);
    LevelMenu_Hover(m, IV_picked_levels_on_playlist, 456, 48, 688, 232);
    Draw_SetColour(0xFFFFFF);
    m.DrawText(216, 32, "Levels");
    if (!m.Text(IV_playlist_name_title).empty()) {
        m.Set(IV_p_n_t, *Game_Slot(m.self, IV_playlist_name_title));
        LevelMenu_Shorten(m, IV_p_n_t, 20);
        m.DrawText(456, 32, "Levels on " + Game_String(*Game_Slot(m.self, IV_p_n_t)));
    } else {
        m.DrawText(456, 32, "-No playlist selected!-");
    }
    m.DrawText(456, 248, "Playlists");
    m.DrawText(456, 400, "Create new playlist");
    m.DrawText(456, 416, Game_String(*Game_Slot(m.self, IV_new_playlist)) + (IsField(m, "new") ? "|" : ""));
    m.DrawText(216, 400, "Search");
    m.DrawText(216, 416, Game_String(*Game_Slot(m.self, IV_search_level)) + (IsField(m, "search") ? "|" : ""));
    LevelMenu_DrawList(m, {IV_files, IV_level_page, IV_level_count, 10, IV_drawLevelName, 20, 216, 48, 385, 48});
    LevelMenu_DrawList(m, {IV_playlists, IV_playlist_page, IV_playlist_count, 3, IV_drawPlaylistName, 25, 456, 272,
                           689, 264});
    LevelMenu_DrawList(m, {IV_levels_on_playlist, IV_levels_on_playlist_page, IV_levels_on_playlist_count, 6,
                           IV_current_level_to_draw, 28, 456, 48, 689, 48});
}
