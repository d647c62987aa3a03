// The level menu's pages "Select level" and "Select playlist": a grid of the saved levels, 42 a
// page, whose click plays that level alone, from the file its entry was listed from; the saved
// playlists beside the levels of the one opened, whose click plays the playlist from that level
// on, each level from the file behind its entry.
#include "Game_Functions.h"
#include "Game_Services.h"
#include "menus/Level_Menu.h"
#include "menus/Picked_Files.h"

#include <cmath>

namespace {
constexpr double kGridPage = 42, kGridRows = 14, kColumn = 162;
constexpr double kListPage = 13;

// The page buttons of a page-1 list at x: previous (Y+48 to Y+63) and next (Y+64 to Y+80).
void PageButtons(const LevelMenu& m, double x, int32_t page, int32_t list) {
    if (!m.WithinX(x, x + 16)) return;
    if (m.InsideY(48, 63) && !m.Is(page, 0)) m.Set(page, m.Real(page) - 1);
    if (m.InsideY(64, 80) && Game_Greater(m.Size(list) - kListPage * m.Real(page) - kListPage, 0))
        m.Set(page, m.Real(page) + 1);
}
} // namespace

bool LevelMenu_SelectLevelStep(const LevelMenu& m) {
    if (m.Released() && m.InsideX(216, 702)) {
        const double n = m.Size(IV_files);
        m.Set(IV_pickedx, std::floor((m.MouseX() - m.X - 54) / kColumn) - 1);
        if (m.InsideY(16, 16 + 32 * n)) {
            m.Set(IV_pickedy, std::floor((m.MouseY() - 16 - m.Y) * 0.03125));
            const double at = m.Real(IV_selectPage) * kGridPage + m.Real(IV_pickedx) * kGridRows + m.Real(IV_pickedy);
            GameValue level = m.Entry(IV_files, at);
            m.Set(IV_level, level);
            if (Game_Greater(LevelMenu_Length(level), 0)) {
                // A level picked here is played alone: no level follows it.
                ScriptValue* playlist = Game_Global(GV_playlist);
                Game_Call(B_ds_list_destroy, m.self, m.other, {*playlist});
                Game_AssignReal(playlist, Game_Call(B_ds_list_create, m.self, m.other).real);
                Game_AssignReal(Game_Global(GV_currentLevel), 0);
                m.LoadLevel(level, LevelMenu_ListedFile(m.self, IV_files, at));
                return true;
            }
        }
    }
    // The previous page; the next page is the Draw's, where its button is.
    if (m.Released() && m.WithinX(704, 720) && m.InsideY(0, 16) && !m.Is(IV_selectPage, 0)) {
        m.Set(IV_selectPage, m.Real(IV_selectPage) - 1);
        if (Game_Less(m.Real(IV_selectPage), 0)) m.Set(IV_selectPage, 0);
        m.Run(dwl_Script_update_level_list);
    }
    return false;
}

bool LevelMenu_SelectPlaylistStep(const LevelMenu& m) {
    if (m.Released()) {
        PageButtons(m, 437, IV_playlistPage, IV_playlists);
        PageButtons(m, 689, IV_levelsPage, IV_levels_on_playlist);
    }
    if (m.Released() && m.Inside(216, 48, 436, 448)) {
        const double i = m.Real(IV_playlistPage) * kListPage + m.Real(IV_playlistPicked) - 1;
        GameValue pls = m.Entry(IV_playlists, i);
        m.Set(IV_pls, pls);
        if (Game_Greater(LevelMenu_Length(pls), 0)) {
            m.Run(dwl_Script_open_playlist, {i});
            m.Set(IV_levelsPage, 0);
        }
    }
    if (m.Released() && m.Inside(456, 48, 688, 448)) {
        const double i = m.Real(IV_levelsPage) * kListPage + m.Real(IV_levelsPicked) - 1;
        GameValue level = m.Entry(IV_levels_on_playlist, i);
        m.Set(IV_level, level);
        if (Game_Greater(LevelMenu_Length(level), 0)) {
            const ScriptValue& playlist = *Game_Global(GV_playlist);
            const ScriptValue& opened = *Game_Slot(m.self, IV_levels_on_playlist);
            Game_Call(B_ds_list_copy, m.self, m.other, {playlist, opened});
            // The files behind the entries go with the copy, for the levels that follow.
            const double controller = PickedFiles_Controller(m.self, m.other);
            PickedFiles_NoteEntries(Picked::PlayedEntries, controller, playlist.real,
                                    PickedFiles_Entries(Picked::PlaylistEntries, PickedFiles_Owner(m.self), opened));
            Game_AssignReal(Game_Global(GV_currentLevel), i);
            GameValue first = Game_Call(B_ds_list_find_value, m.self, m.other, {playlist, i});
            m.LoadLevel(first, PickedFiles_EntryFile(Picked::PlayedEntries, controller, playlist, i));
            return true;
        }
    }
    return false;
}

void LevelMenu_SelectLevelDraw(const LevelMenu& m) {
    if (m.Inside(216, 16, 702, 448)) {
        const double column = std::floor((m.MouseX() - 54 - m.X) / kColumn) - 1;
        const double row = std::floor((m.MouseY() - 16 - m.Y) * 0.03125);
        m.Set(IV_pickedx, column);
        m.Set(IV_pickedy, row);
        Draw_SetColour(0x00FFFF);
        m.Fill(216 + kColumn * column, 16 + 32 * row, 216 + kColumn * column + kColumn, 16 + 32 * row + 32);
    }
    Draw_SetColour(0xFFFFFF);
    m.Set(IV_count, m.Size(IV_files) - m.Real(IV_selectPage) * kGridPage);
    if (Game_Greater(m.Real(IV_count), kGridPage)) {
        m.Set(IV_count, kGridPage);
        if (m.WithinX(704, 720) && m.InsideY(16, 32) && m.Released()) {
            m.Set(IV_selectPage, m.Real(IV_selectPage) + 1);
            m.Run(dwl_Script_update_level_list);
        }
        m.DrawButton(704, 16, 1);
    }
    if (Game_Greater(m.Real(IV_selectPage), 0)) m.DrawButton(704, 0, 0);
    double row = 0, column = 0;
    for (double i = 0; Game_Less(i, m.Real(IV_count)); i += 1) {
        GameValue name = m.Entry(IV_files, m.Real(IV_selectPage) * kGridPage + i);
        m.Set(IV_drawLevelName, name);
        LevelMenu_Shorten(m, IV_drawLevelName, 20);
        m.DrawText(216 + column, 16 + row, Game_String(*Game_Slot(m.self, IV_drawLevelName)));
        row += 32;
        if (Game_Equal(row, 448)) {
            row = 0;
            column += kColumn;
        }
    }
}

void LevelMenu_SelectPlaylistDraw(const LevelMenu& m) {
    Draw_SetColour(0x000000);
    m.Fill(216, 48, 436, 448);
    m.Fill(468, 48, 688, 448);
    Draw_SetColour(0xFFFFFF);
    m.DrawText(216, 32, "Playlists");
    m.DrawText(468, 32, "Levels on playlist");
    LevelMenu_Hover(m, IV_playlistPicked, 216, 48, 436, 448);
    LevelMenu_Hover(m, IV_levelsPicked, 468, 48, 688, 448);
    Draw_SetColour(0xFFFFFF);
    LevelMenu_DrawList(m, {IV_playlists, IV_playlistPage, IV_playlistCount, kListPage, IV_drawPlaylistName, 25, 216,
                           48, 437, 48});
    LevelMenu_DrawList(m, {IV_levels_on_playlist, IV_levelsPage, IV_levelsCount, kListPage, IV_drawLevelName, 25,
                           468, 48, 689, 48});
}
