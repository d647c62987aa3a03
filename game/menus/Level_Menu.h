// Level_Menu: what the level menu's pages share. The menu is a 720 x 480 panel whose every
// position is an offset from its origin (X, Y), kept in the globals level_menu_xx and
// level_menu_yy. Areas are tested strictly (a point on an edge is outside) with the runtime
// epsilon, except where a page says its edges count.
#pragma once
#include "Game_Services.h"

#include <string>

class LevelMenu {
  public:
    LevelMenu(CInstance* self, CInstance* other);

    CInstance* self;
    CInstance* other;
    double X, Y; // the origin

    // The mouse in room coordinates.
    double MouseX() const;
    double MouseY() const;
    // Left (1) or right (2) button released, or held, this step.
    bool Released(int button = 1) const;
    bool Held(int button) const;
    // X+l < mouse_x < X+r and Y+t < mouse_y < Y+b, each by more than epsilon.
    bool Inside(double l, double t, double r, double b) const;
    bool InsideX(double l, double r) const;
    bool InsideY(double t, double b) const;
    // X+l <= mouse_x <= X+r within epsilon: the few areas whose edges count.
    bool WithinX(double l, double r) const;

    // A variable of the menu.
    double Real(int32_t slot) const { return Game_Real(self, slot); }
    bool Is(int32_t slot, double value) const { return Game_Equal(Real(slot), value); }
    void Set(int32_t slot, const GameArg& value) const { Game_Set(self, slot, value); }
    std::string Text(int32_t slot) const { return Game_Text(*Game_Slot(self, slot)); }

    // The ds_list a variable holds: its size, and entry i (what ds_list_find_value gives).
    double Size(int32_t listSlot) const;
    GameValue Entry(int32_t listSlot, double i) const;

    // keyboard_string.
    GameValue Typed() const;
    void SetTyped(const GameArg& text) const;

    // A script of the game run as the menu.
    void Run(ScriptValue* (*script)(CInstance*, CInstance*, ScriptValue*, int32_t, ScriptValue**),
             std::initializer_list<GameArg> args = {}) const;
    // Every controller loads the level of this name, which destroys this menu and makes a new
    // one (the name is copied first: it may live in this menu); from the level file behind the
    // entry picked (its listing's or its playlist's), when file names one.
    void LoadLevel(const ScriptValue& name, const std::string& file = "") const;

    // Drawing, at offsets from the origin.
    void Fill(double l, double t, double r, double b) const;
    void DrawText(double x, double y, const std::string& text) const;
    void DrawButton(double x, double y, int frame) const; // the page buttons: 0 previous, 1 next
};

// The number of characters (code points) of a value's text; 0 for a value that holds none.
double LevelMenu_Length(const ScriptValue& v);

// One of the menu's paged lists as the Draw shows it: its list, its page and count variables,
// page size, the variable that holds the name drawn and the longest name drawn whole, where its
// first name goes and where its previous-page button goes (the next-page button is 16 below).
struct PagedList {
    int32_t list, page, count;
    double size;
    int32_t name;
    double longest;
    double tx, ty, bx, by;
};
// Draws the current page of a list: the page buttons that apply and the names, shortened.
void LevelMenu_DrawList(const LevelMenu& m, const PagedList& l);
// The hover row of a list box: while the mouse is strictly inside (l, t)-(r, b) the row under
// it, counted in 32-pixel rows from Y+16, goes to the variable and is highlighted.
void LevelMenu_Hover(const LevelMenu& m, int32_t row, double l, double t, double r, double b);
// A name cut to its first n - 1 characters and "..." when it is longer than n.
void LevelMenu_Shorten(const LevelMenu& m, int32_t slot, double n);

// The pages: their input in the Step, and their drawing. A Step handler that has loaded a level
// returns true: the menu has been destroyed and its Step ends there.
bool LevelMenu_SelectLevelStep(const LevelMenu& m);
bool LevelMenu_SelectPlaylistStep(const LevelMenu& m);
void LevelMenu_ManageStep(const LevelMenu& m);
void LevelMenu_SaveStep(const LevelMenu& m);
void LevelMenu_OptionsStep(const LevelMenu& m);
void LevelMenu_SelectLevelDraw(const LevelMenu& m);
void LevelMenu_SelectPlaylistDraw(const LevelMenu& m);
void LevelMenu_ManageDraw(const LevelMenu& m);
void LevelMenu_DownloadDraw(const LevelMenu& m);
void LevelMenu_SaveDraw(const LevelMenu& m);
void LevelMenu_OptionsDraw(const LevelMenu& m);

// Frees the lists a level menu made, as it goes: the listings and the opened playlist.
void LevelMenu_FreeLists(CInstance* menu, CInstance* other);
// The file (its name in its folder, "Cave-1.dat") that entry `index` of the menu's level list
// (listSlot IV_files) or playlist list (IV_playlists) was listed from; "" when the list the
// variable holds is not the one the last listing made, or the entry is not there or no longer
// shows that file's name.
std::string LevelMenu_ListedFile(CInstance* menu, int32_t listSlot, double index);
// The name a listing shows for a file of its folder: "cave.dat" shows as "Cave".
std::string LevelMenu_ShownName(CInstance* menu, const std::string& file);
