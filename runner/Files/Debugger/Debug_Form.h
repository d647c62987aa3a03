// Debug_Form: the debugger window of debug runs ("-debug"): run control (Run, Pause, Step,
// Restart, Stop), five status lines and the instance under the mouse, watch expressions
// evaluated after every step, and nine panes (the globals, the instances, the console's
// messages and six panes of one instance's variables each). What the window shows is kept
// here, list by list and row by row; the window on the display draws from it
// (DebugForm_ViewHook), and tests read it directly. Its settings live in "Debug.ini".
#pragma once
#include "Files/Code/Code_Value.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CCode;
class CInstance;
class IniFile;

// The commands of the menu and the toolbar.
enum : int32_t {
    DEBUG_CMD_OK = 1,
    DEBUG_CMD_CANCEL = 2,
    DEBUG_CMD_DISPLAY_FPS = 1081,
    DEBUG_CMD_RUN = 32771,
    DEBUG_CMD_PAUSE = 32772,
    DEBUG_CMD_STEP = 32773,
    DEBUG_CMD_RESTART = 32774,
    DEBUG_CMD_STOP = 32775,
    DEBUG_CMD_ADD_WATCH = 32776,
    DEBUG_CMD_DELETE_WATCH = 32777,
    DEBUG_CMD_CLEAR_WATCHES = 32778,
    DEBUG_CMD_CHANGE_WATCH = 32779,
    DEBUG_CMD_SHOW_GLOBALS = 32786,
    DEBUG_CMD_SHOW_LOCALS = 32787,
    DEBUG_CMD_SHOW_INSTANCES = 32788,
    DEBUG_CMD_SHOW_MESSAGES = 32789,
};

// The status lines, in the order of the window.
enum : int32_t { DEBUG_ROOM_SPEED, DEBUG_FPS, DEBUG_TEX_SWAPS, DEBUG_VERTEX_BATCHES, DEBUG_INSTANCES, DEBUG_MOUSE };

enum : int32_t { DEBUG_PANE_GLOBALS, DEBUG_PANE_INSTANCES, DEBUG_PANE_MESSAGES, DEBUG_PANE_LOCALS };
constexpr int32_t kDebugPanes = 9; // the locals panes are 3 to 8

// A list box: its rows and the selected one (-1: none).
struct DebugList {
    std::vector<std::string> rows;
    int32_t selected = -1;
};

struct DebugPane {
    int32_t rect[4] = {0, 0, 0, 0}; // left, top, right, bottom (from "Debug.ini" or the window)
    int32_t listCount = 0;
    DebugList lists[3];
    std::string name;    // its section in "Debug.ini"
    std::string caption; // the window's title
    int32_t instanceId = -1; // locals panes: the instance shown
    // Without a stored rectangle the pane is placed this many cascade steps from the main
    // window: 1 + the number of panes that were visible when it was shown.
    int32_t cascade = 1;
    bool visible = false;
    bool needsRefresh = false; // a list's row count changed
};

struct DebugWatch {
    ~DebugWatch();
    std::string expression;
    std::string value;     // empty until evaluated
    CCode* code = nullptr; // the expression compiled, made on its first evaluation
    bool compiled = false; // tried: code is null when it did not compile
};

class DebugForm {
  public:
    DebugForm();
    ~DebugForm();
    DebugForm(const DebugForm&) = delete;
    DebugForm& operator=(const DebugForm&) = delete;

    // Opens "Debug.ini" and makes the panes, all hidden.
    void Create();
    // After every step: the status lines, the mouse line and the watches, and the visible
    // panes refilled (the first call reads the settings).
    void UpdateStatus();
    // A menu or toolbar command (the DEBUG_CMD_ values).
    void Command(int32_t id);
    void LoadSettings();
    // Writes "Debug.ini" and closes it; hides the window and the panes.
    void SaveSettings();

    void AddWatch(const char* expression);
    void ChangeWatch(int32_t row, const char* expression);
    void DeleteWatch(int32_t row);
    void ClearWatches();
    void RefreshWatchLists();
    void EvaluateWatches();

    // The locals pane for an instance: the one showing it, else the first hidden one, else
    // the last.
    int32_t FindLocalsPane(const CInstance* instance) const;
    // Opens the locals of the instance named by text (a decimal id, or an object's name) in
    // pane (-1: FindLocalsPane).
    void ShowLocals(const char* text, int32_t pane);
    void SetLocalsInstance(CInstance* instance, int32_t pane);
    void ShowPane(int32_t pane);
    // The pane's window was closed (its close button, Enter or Escape).
    void HidePane(int32_t pane);
    int32_t CountVisiblePanes() const;
    void InsertMessage(const char* line);
    // The messages pane's rows, those selected (in row order, at most 512) or all when none
    // is, each ended by "\n": what Ctrl+C in the pane copies.
    std::string CopyMessages(const std::vector<int32_t>& selected) const;

    // The player selected row in a pane (the messages pane: its first selected row, -1 for
    // none): it is the selected row of every list of the pane.
    void SelectPaneRow(int32_t pane, int32_t row);
    // The mouse wheel over a pane, delta as the wheel gives it (above 0: turned away from the
    // player). It moves the selection one row toward the end when turned toward the player,
    // one toward the start when away, kept within the rows; in the messages pane from its
    // first selected row (the first row when none), a move past the last row doing nothing.
    // The row selected now (-1: the wheel did nothing there).
    int32_t WheelPane(int32_t pane, int32_t delta);
    // The wheel over the watch lists moves their selection the other way round.
    int32_t WheelWatchLists(int32_t delta);
    // A double-click on a pane's row: a watch of the global or of the instance's variable
    // named there, or the locals pane of the instance listed there.
    void DoubleClickPane(int32_t pane, int32_t row);

    std::string status[6];
    bool displayFps = false;
    DebugList watchExpressions, watchValues;
    std::vector<std::unique_ptr<DebugWatch>> watches; // each stays where it is: its code points at its text
    DebugPane panes[kDebugPanes];
    IniFile* settings = nullptr;
    bool settingsLoaded = false;
    bool visible = false;
    CInstance* evaluationInstance = nullptr;

  private:
    void FillGlobals();
    void FillInstances();
    void FillLocals(int32_t pane);
    void UpdateMouseLine();
};

// The debugger window of this run (null: none).
extern DebugForm* TheDebugForm;
// Made when a debug run's game first starts ("Create Debug Form"); saved and deleted at its
// end or when its window is closed.
void DebugForm_Start();
void DebugForm_End();
// Each console line while the window exists (newest on top of the messages pane).
int DebugForm_AddMessage(const char* line);
// The window on the display is told to draw the form again after each refresh (null: none).
extern void (*DebugForm_ViewHook)(DebugForm* form);
// Where a visible pane's window is on the screen now (left, top, right, bottom), asked when the
// settings are saved; false (or null) keeps the rectangle the pane had.
extern bool (*DebugForm_PaneRectHook)(int32_t pane, int32_t rect[4]);

// A value as the panes and watches show it.
void Debug_FormatValue(std::string* out, const ScriptValue* value);
// Row i of the list becomes text unless it already is; false when nothing changed.
bool Debug_SetListRow(DebugList* list, int32_t row, const std::string& text);
// Rows from n on are removed.
void Debug_TrimList(DebugList* list, int32_t n);
