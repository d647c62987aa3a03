// obj_level_menu: the in-game menu, a panel with six tabs that lead to its pages (pick a level,
// pick a playlist, manage playlists, download, save, options). It comes up from below the view
// while the level menu is wanted (menuPhase 1), 64 pixels a step, goes down again otherwise and
// deactivates itself once it is out of sight, keeping its page, lists and typed texts. The Draw
// paints the panel and leaves the rows under the mouse for the next Step's clicks.
#include "Game_Functions.h"
#include "Game_Objects.h"
#include "Game_Services.h"
#include "menus/Level_File.h"
#include "menus/Level_Menu.h"

#include <cmath>

namespace {
// The sprite of the lists' page buttons: 16 x 16, frame 0 previous, frame 1 next.
constexpr double kPageButtons = 74;

// One tab of the panel's left column. A click on its row, between x 16 and 200, sets menu to page,
// and the Draw highlights that row while menu equals page.
struct Tab {
    double page;
    const char* label;
    double top; // the tab's row is top to top + 32
};
// The page numbers skip 5 to 9, so Options is page 10 and sits apart at the bottom of the column.
// The Step and the Draw both walk this table, so a tab added here is clicked and drawn with no
// other change, though its page still needs its own Step and Draw calls below.
const Tab kTabs[] = {
    {0, "Select level", 16},       {1, "Select playlist", 48},    {2, "Manage playlists", 80},
    {3, "Download levels", 112},   {4, "Save/Upload level", 144}, {10, "Options", 432},
};

// Calls a script as the runner would, with self as both instances. Each argument is copied into a
// local value, at most four are passed and any after the fourth are dropped, and whatever the
// script puts in its result is thrown away.
void Run(CInstance* self, ScriptValue* (*script)(CInstance*, CInstance*, ScriptValue*, int32_t, ScriptValue**),
         std::initializer_list<GameArg> args = {}) {
    GameValue values[4];
    ScriptValue* pointers[4];
    int32_t n = 0;
    for (const GameArg& a : args) {
        if (n == 4) break;
        Game_Assign(&values[n], &a.v);
        pointers[n] = &values[n];
        ++n;
    }
    GameValue none;
    script(self, self, &none, n, pointers);
}

// The old list is destroyed before the slot takes the new one, since nothing holds the old id
// afterwards. The open playlist is then left with no entries at all, not the single empty entry
// that a stored playlist has.
void NewPlaylistList(const LevelMenu& m) {
    Game_Call(B_ds_list_destroy, m.self, m.other, {*Game_Slot(m.self, IV_levels_on_playlist)});
    m.Set(IV_levels_on_playlist, Game_Call(B_ds_list_create, m.self, m.other));
}

// Pages 3 and 10 only set menu; the other pages also refresh what they show.
void ChooseTab(const LevelMenu& m, double page) {
    m.Set(IV_menu, page);
    if (page == 0) {
        m.Set(IV_selectPage, 0);
        m.Run(dwl_Script_update_level_list);
    } else if (page == 1) {
        m.Run(dwl_Script_update_playlist_list);
        NewPlaylistList(m);
    } else if (page == 2) {
        // An empty playlist_name_title means no playlist is open, so add_to_playlist does nothing
        // until one is opened here. The typed text starts empty, and the level listing is filtered
        // by the search kept in search_level.
        m.Set(IV_playlist_name_title, "");
        m.SetTyped("");
        m.Run(dwl_Script_update_level_list_search, {*Game_Slot(m.self, IV_search_level)});
        m.Run(dwl_Script_update_playlist_list);
        NewPlaylistList(m);
    } else if (page == 4) {
        m.SetTyped("");
    }
}
} // namespace

// ---- What the pages share ---------------------------------------------------------------------

LevelMenu::LevelMenu(CInstance* s, CInstance* o)
    : self(s), other(o), X(Game_Global(GV_level_menu_xx)->real), Y(Game_Global(GV_level_menu_yy)->real) {}

double LevelMenu::MouseX() const {
    return Game_GetVariable(self, BV_mouse_x).real;
}
double LevelMenu::MouseY() const {
    return Game_GetVariable(self, BV_mouse_y).real;
}
bool LevelMenu::Released(int button) const {
    return Game_True(Game_Call(B_mouse_check_button_released, self, other, {button}).real);
}
bool LevelMenu::Held(int button) const {
    return Game_True(Game_Call(B_mouse_check_button, self, other, {button}).real);
}
bool LevelMenu::InsideX(double l, double r) const {
    const double x = MouseX();
    return Game_Less(X + l, x) && Game_Less(x, X + r);
}
bool LevelMenu::InsideY(double t, double b) const {
    const double y = MouseY();
    return Game_Less(Y + t, y) && Game_Less(y, Y + b);
}
bool LevelMenu::Inside(double l, double t, double r, double b) const {
    return InsideX(l, r) && InsideY(t, b);
}
// Unlike InsideX, both ends count here, and a mouse up to Math_Epsilon past either edge still
// counts as within.
bool LevelMenu::WithinX(double l, double r) const {
    const double x = MouseX();
    return x - (X + l) >= -Math_Epsilon && x - (X + r) <= Math_Epsilon;
}

double LevelMenu::Size(int32_t listSlot) const {
    return Game_Call(B_ds_list_size, self, other, {*Game_Slot(self, listSlot)}).real;
}
GameValue LevelMenu::Entry(int32_t listSlot, double i) const {
    return Game_Call(B_ds_list_find_value, self, other, {*Game_Slot(self, listSlot), i});
}
GameValue LevelMenu::Typed() const {
    return Game_GetVariable(self, BV_keyboard_string);
}
void LevelMenu::SetTyped(const GameArg& text) const {
    Game_SetVariable(self, BV_keyboard_string, text);
}

void LevelMenu::Run(ScriptValue* (*script)(CInstance*, CInstance*, ScriptValue*, int32_t, ScriptValue**),
                    std::initializer_list<GameArg> args) const {
    ::Run(self, script, args);
}

// The name and file are copied before the With, so the load gets values of its own rather than
// references into this menu, which the load destroys (see the Step). Each controller instance gets
// the load.
void LevelMenu::LoadLevel(const ScriptValue& name, const std::string& file) const {
    GameValue level;
    Game_Assign(&level, &name);
    const std::string listed = file;
    Game_With(self, other, OBJ_controller,
              [&](CInstance* controller, CInstance* caller) { Level_Load(controller, caller, level, listed); });
}

// Positions are relative to the panel's corner (X, Y). The final 0 asks draw_rectangle for a
// filled shape, where 1 gives an outline.
void LevelMenu::Fill(double l, double t, double r, double b) const {
    Game_Call(B_draw_rectangle, self, other, {X + l, Y + t, X + r, Y + b, 0});
}
void LevelMenu::DrawText(double x, double y, const std::string& text) const {
    Game_Call(B_draw_text, self, other, {X + x, Y + y, text});
}
void LevelMenu::DrawButton(double x, double y, int frame) const {
    Game_Call(B_draw_sprite, self, other, {kPageButtons, frame, X + x, Y + y});
}

// Counts UTF-8 characters, not bytes. A byte of the form 10xxxxxx continues the character before
// it and is skipped, so "é", which is two bytes, counts as 1.
double LevelMenu_Length(const ScriptValue& v) {
    double n = 0;
    for (const char* c = Game_Text(v); *c; ++c)
        if ((static_cast<unsigned char>(*c) & 0xC0) != 0x80) ++n;
    return n;
}

// A text longer than n characters keeps its first n - 1 and gains "...", so it ends n + 2 long.
// With n = 10, a 12-character name keeps 9 and still shows 12. A text of exactly n characters is
// left whole.
void LevelMenu_Shorten(const LevelMenu& m, int32_t slot, double n) {
    ScriptValue* name = Game_Slot(m.self, slot);
    if (!Game_Greater(Game_Call(B_string_length, m.self, m.other, {*name}).real, n)) return;
    GameValue kept = Game_Call(B_string_copy, m.self, m.other, {*name, 1, n - 1});
    Game_AssignString(name, (Game_String(kept) + "...").c_str());
}

// Only when the mouse is strictly inside the box, the row under it is stored in `row` for the next
// Step's clicks and highlighted. Rows are counted in 32-pixel bands from 16 below the panel's top.
// With the mouse at Y + 80, (80 - 16) * 0.03125 = 2, so row 2 is painted from 80 to 112. The slot
// keeps its last value once the mouse leaves.
void LevelMenu_Hover(const LevelMenu& m, int32_t row, double l, double t, double r, double b) {
    if (!m.Inside(l, t, r, b)) return;
    const double at = std::floor((m.MouseY() - 16 - m.Y) * 0.03125);
    m.Set(row, at);
    Draw_SetColour(0x00FFFF);
    m.Fill(l, 16 + 32 * at, r, 16 + 32 * at + 32);
}

// Shows one page of l.list, l.size rows 32 pixels apart from (tx, ty). l.count gets the number of
// rows shown, capped at l.size, for the Step to read. With 23 entries and size 10, page 1 has 13
// left, so it shows 10 and the next button; page 2 shows 3 and no next button. Each name passes
// through the l.name slot to be shortened to l.longest.
void LevelMenu_DrawList(const LevelMenu& m, const PagedList& l) {
    const double page = m.Real(l.page);
    double count = m.Size(l.list) - page * l.size;
    m.Set(l.count, count);
    if (Game_Greater(count, l.size)) {
        m.Set(l.count, l.size);
        m.DrawButton(l.bx, l.by + 16, 1);
    }
    if (!Game_Equal(page, 0)) m.DrawButton(l.bx, l.by, 0);
    double row = 0;
    for (double i = 0; Game_Less(i, m.Real(l.count)); i += 1) {
        GameValue name = m.Entry(l.list, page * l.size + i);
        Game_Assign(Game_Slot(m.self, l.name), &name);
        LevelMenu_Shorten(m, l.name, l.longest);
        m.DrawText(l.tx, l.ty + row, Game_String(*Game_Slot(m.self, l.name)));
        row += 32;
    }
}

// A list id is destroyed only when it is a non-negative number, and the slot is then set to -1, so
// calling this again destroys nothing twice.
void LevelMenu_FreeLists(CInstance* menu, CInstance* other) {
    for (int32_t slot : {IV_files, IV_playlists, IV_levels_on_playlist}) {
        const ScriptValue& held = *Game_Slot(menu, slot);
        if (Value_Kind(&held) == VALUE_REAL && held.real >= 0) Game_Call(B_ds_list_destroy, menu, other, {held.real});
        Game_AssignReal(Game_Slot(menu, slot), -1);
    }
}

// ---- Events ---------------------------------------------------------------------------------------

void dwl_Object_obj_level_menu_Create_0(CInstance* self, CInstance* other) {
    LevelMenu m(self, other);
    // The panel starts one view height below its place, out of sight, and the Step brings it up.
    Game_SetVariable(self, BV_y, Game_GetVariable(self, BV_y).real + Game_GetVariable(self, BV_view_hview, 0).real);
    for (int32_t slot : {IV_menu, IV_selectPage, IV_count, IV_bindKey, IV_helpPic, IV_playlistPage, IV_playlistCount,
                         IV_playlistPicked, IV_levelsPage, IV_levelsCount, IV_levelsPicked, IV_level_page,
                         IV_level_count, IV_picked_level, IV_playlist_page, IV_playlist_count, IV_picked_playlist,
                         IV_levels_on_playlist_page, IV_levels_on_playlist_count, IV_picked_levels_on_playlist})
        m.Set(slot, 0);
    for (int32_t slot : {IV_level, IV_levelName, IV_saveMessage, IV_keyToBind, IV_search_level, IV_new_playlist,
                         IV_playlist_name, IV_playlist_name_title})
        m.Set(slot, "");
    m.Set(IV_helpTimer, 30);
    m.Set(IV_value_xx, 308);
    m.Set(IV_arrow_xx1, 266);
    m.Set(IV_arrow_xx2, 314);
    m.Set(IV_arrow_yy, 238);
    m.Set(IV_txt_xx, 514);
    m.Set(IV_txt_yy, 240);
    m.Set(IV_box_xx, 628);
    m.Set(IV_box_yy, 238);
    m.Set(IV_field_to_write, "search");
    // No list yet: the listings free what these hold before they store a new list.
    m.Set(IV_files, -1);
    m.Set(IV_playlists, -1);
    m.Run(dwl_Script_update_level_list);
    m.Run(dwl_Script_update_playlist_list);
    // levels_on_playlist holds a real list from the start, so open_playlist and NewPlaylistList
    // can destroy it without checking.
    m.Set(IV_levels_on_playlist, Game_Call(B_ds_list_create, self, other));
}

void dwl_Object_obj_level_menu_Step_0(CInstance* self, CInstance* other) {
    const double wview = Game_GetVariable(self, BV_view_wview, 0).real;
    const double hview = Game_GetVariable(self, BV_view_hview, 0).real;
    // The panel's origin in the room is the view's position plus the object's, centred on the view
    // because the panel is 720 wide. These globals must be set before m is made, since LevelMenu
    // reads X and Y from them.
    Game_AssignReal(Game_Global(GV_level_menu_xx),
                    Game_Global(GV_xv)->real + Game_GetVariable(self, BV_x).real + wview * 0.5 - 360);
    Game_AssignReal(Game_Global(GV_level_menu_yy), Game_Global(GV_yv)->real + Game_GetVariable(self, BV_y).real + 32);
    LevelMenu m(self, other);

    // A click exactly on a row boundary, such as Y + 48, falls in no tab, because InsideY excludes
    // both ends.
    if (m.Released() && m.InsideX(16, 200))
        for (const Tab& tab : kTabs)
            if (m.InsideY(tab.top, tab.top + 32)) ChooseTab(m, tab.page);

    // Pages 2, 4 and 10 act only while the global menu is 1. Pages 0 and 1 are stepped whatever
    // its value, and page 3 has no Step here.
    const bool menuOpen = Game_Equal(Game_Global(GV_menu)->real, 1);
    // A level picked on pages 0 and 1 is loaded at once: the loader destroys this menu (its lists
    // freed) and makes the next, so nothing of this Step is left to do.
    if (m.Is(IV_menu, 0) && LevelMenu_SelectLevelStep(m)) return;
    if (m.Is(IV_menu, 1) && LevelMenu_SelectPlaylistStep(m)) return;
    if (m.Is(IV_menu, 2) && menuOpen) LevelMenu_ManageStep(m);
    if (m.Is(IV_menu, 4) && menuOpen) LevelMenu_SaveStep(m);
    // bindKey is cleared on every Step that does not run the options page, so it stays non-zero
    // only while that page is being stepped.
    if (m.Is(IV_menu, 10) && menuOpen)
        LevelMenu_OptionsStep(m);
    else
        m.Set(IV_bindKey, 0);

    double y = Game_GetVariable(self, BV_y).real;
    // Rising, y drops 64 a step and snaps to 0 once it is 32 or less: from 480, seven steps reach
    // 32 and the eighth sets 0. Falling, y grows 64 a step until it passes hview and is then set
    // to hview, and the object deactivates on that step. From 0 with hview 480, y goes 64 … 448,
    // then 512, then 480.
    if (Game_Equal(Game_Global(GV_menuPhase)->real, 1)) {
        y = Game_Greater(y, 32) ? y - 64 : 0;
        Game_SetVariable(self, BV_y, y);
    } else {
        y = Game_Greater(y, hview) ? hview : y + 64;
        Game_SetVariable(self, BV_y, y);
        if (Game_Equal(y, hview)) Game_Call(B_instance_deactivate_object, self, other, {-1});
    }
    // With hview 480, the first rising step from 480 lands on 416, so the level listing is
    // refreshed as the panel starts coming back into view. A falling panel can land on 416 too,
    // depending on where it started.
    if (Game_Equal(y, hview - 64)) m.Run(dwl_Script_update_level_list);
}

void dwl_Object_obj_level_menu_Draw_0(CInstance* self, CInstance* other) {
    LevelMenu m(self, other);
    Draw_SetColour(0x000080);
    m.Fill(0, 0, 720, 480);
    Draw_SetColour(0x000000);
    // Two outlines one pixel apart give the panel a border two pixels wide.
    Game_Call(B_draw_rectangle, self, other, {m.X, m.Y, m.X + 720, m.Y + 480, 1});
    Game_Call(B_draw_rectangle, self, other, {m.X + 1, m.Y + 1, m.X + 719, m.Y + 479, 1});
    Draw_SetColour(0x404040);
    for (const Tab& tab : kTabs)
        if (m.Is(IV_menu, tab.page)) m.Fill(16, tab.top, 200, tab.top + 32);
    Draw_SetColour(0x404040);
    m.Fill(200, 16, 704, 464);
    Draw_SetColour(0xFFFFFF);
    for (const Tab& tab : kTabs) m.DrawText(18, tab.top, tab.label);

    // Each page's own drawing comes last, over the tabs and the content area. Page 3 is drawn even
    // though it has no Step here.
    if (m.Is(IV_menu, 0)) LevelMenu_SelectLevelDraw(m);
    if (m.Is(IV_menu, 1)) LevelMenu_SelectPlaylistDraw(m);
    if (m.Is(IV_menu, 2)) LevelMenu_ManageDraw(m);
    if (m.Is(IV_menu, 3)) LevelMenu_DownloadDraw(m);
    if (m.Is(IV_menu, 4)) LevelMenu_SaveDraw(m);
    if (m.Is(IV_menu, 10)) LevelMenu_OptionsDraw(m);
}
