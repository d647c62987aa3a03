// The level menu's pages "Download levels", which only says that there is none, and "Save/Upload
// level": the level being edited is saved under the name typed into the field when SAVE is
// clicked. A name holds only letters, digits, spaces, "_" and "-", and no more of them than a
// file name can hold; the message under the field says how the last attempt went.
#include "Game_Functions.h"
#include "Game_Services.h"
#include "menus/Level_File.h"
#include "menus/Level_Menu.h"

#include <string>

void LevelMenu_SaveStep(const LevelMenu& m) {
    m.Set(IV_levelName, m.Typed());
    if (!(m.Inside(616, 48, 666, 80) && m.Released())) return;
    const std::string name = m.Text(IV_levelName);
    std::string check = name;
    for (char& c : check)
        if (c == ' ')
            c = 'O';
        else if (c == '_')
            c = 'M';
        else if (c == '-')
            c = 'G';
    m.Set(IV_check, check);
    if (name.empty()) {
        m.Set(IV_saveMessage, "Name your level, please!");
    } else if (!LevelFile_IsName(name)) {
        m.Set(IV_saveMessage, "Use only letters and numbers!");
    } else if (name.size() > kLongestLevelName) {
        // Cut, it would be another level's name: nothing is written, the typed name stays.
        m.Set(IV_saveMessage, "Use at most " + std::to_string(kLongestLevelName) + " characters!");
    } else {
        GameValue saved;
        ScriptValue* argument = Game_Slot(m.self, IV_levelName);
        GameValue copy;
        Game_Assign(&copy, argument);
        argument = &copy;
        dwl_Script_save_level(m.self, m.self, &saved, 1, &argument);
        // A save that did not reach its file keeps the typed name, so that it can be tried again.
        if (Game_True(saved.real)) {
            m.SetTyped("");
            m.Set(IV_saveMessage, "Level succesfully saved!");
        } else {
            m.Set(IV_saveMessage, "Could not save the level!");
        }
    }
}

void LevelMenu_DownloadDraw(const LevelMenu& m) {
    Draw_SetColour(0xFFFFFF);
    m.DrawText(216, 16, "Coming \"soon\"...");
}

void LevelMenu_SaveDraw(const LevelMenu& m) {
    Draw_SetColour(0x000000);
    m.Fill(216, 48, 616, 80);
    Draw_SetColour(0xFFFFFF);
    m.DrawText(216, 16, "Level name:");
    m.DrawText(220, 48, Game_String(*Game_Slot(m.self, IV_levelName)) + "|");
    if (m.Inside(616, 48, 666, 80)) {
        Draw_SetColour(0x00FFFF);
        m.Fill(616, 48, 666, 80);
    }
    Draw_SetColour(0xFFFFFF);
    m.DrawText(620, 48, "SAVE");
    m.DrawText(216, 80, Game_String(*Game_Slot(m.self, IV_saveMessage)));
}
