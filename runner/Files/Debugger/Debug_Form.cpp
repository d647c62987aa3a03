// Debug_Form: the debugger window's state, commands, refresh and settings (see the header).
#include "Files/Debugger/Debug_Form.h"
#include "Files/Base/IniFile.h"
#include "Files/Code/Code_Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Debug/InputQuery.h"
#include "Files/Debugger/Debug_Evaluate.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Profiler.h"
#include "Files/Graphics/Graphics_Services.h"
#include "Files/IO/IO_Main.h"
#include "Files/Language/Code_Execute.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Option/Option_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Global.h"
#include "Files/Run/Run_Request.h"
#include "Files/Run/Run_Room.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Variable/Variable_List.h"
#include "Files/Variable/Variable_Main.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The one form made by DebugForm_Start and deleted by DebugForm_End; null otherwise.
DebugForm* TheDebugForm = nullptr;
// The view hook runs after commands, refreshes, double-clicks and saving so a window can redraw.
// The rect hook lets saving read a visible pane's current rectangle. Either may be null.
void (*DebugForm_ViewHook)(DebugForm* form) = nullptr;
bool (*DebugForm_PaneRectHook)(int32_t pane, int32_t rect[4]) = nullptr;

namespace {
// Built-in globals listed first in the Globals pane, in this order, ahead of the game's global
// variables.
constexpr const char* kGlobalNames[] = {
    "mouse_x", "mouse_y", "mouse_button", "mouse_button", "mouse_lastbutton", "keyboard_key",
    "keyboard_lastkey", "keyboard_lastchar", "keyboard_string", "score", "lives", "health",
    "room", "room_width", "room_height", "room_speed", "room_persistent", "cursor_sprite",
    "working_directory", "temp_directory", "program_directory", "secure_mode", "error_occurred", "error_last",
};
// Built-in instance variables listed first in a Locals pane, ahead of the instance's own
// variables.
constexpr const char* kInstanceNames[] = {
    "x", "y", "direction", "speed", "hspeed", "vspeed", "friction", "gravity", "gravity_direction", "id",
    "object_index", "sprite_index", "image_index", "image_angle", "image_speed", "image_scale", "image_alpha",
    "mask_index", "solid", "visible", "persistent", "depth", "path_index", "path_position", "path_orientation",
    "path_scale", "phy_rotation", "phy_position_x", "phy_position_y", "phy_angular_velocity",
    "phy_linear_velocity_x", "phy_linear_velocity_y", "phy_speed_x", "phy_speed_y", "phy_bullet",
    "phy_fixed_rotation", "phy_active", "phy_mass", "phy_inertia", "phy_com_x", "phy_com_y", "phy_dynamic",
    "phy_kinematic", "phy_sleeping", "phy_collision_points", "phy_collision_x", "phy_collision_y",
    "phy_col_normal_x", "phy_col_normal_y",
};
// These pin the table lengths, so editing either table means updating its count here.
static_assert(sizeof kGlobalNames / sizeof *kGlobalNames == 24);
static_assert(sizeof kInstanceNames / sizeof *kInstanceNames == 49);

// Key that, held together with a mouse button, opens the Locals pane of the instance under the
// mouse.
constexpr int32_t kVirtualControl = 17;

// A built-in variable read for an instance (the real 0 when there is no such variable or it
// cannot be read); physics values without a body are zeros.
std::string BuiltinText(const char* name, CInstance* instance) {
    ScriptValue v{};
    bool physics = std::strncmp(name, "phy_", 4) == 0;
    // v stays empty when there is no getter or when a phy_ name is asked of an instance without a
    // physics body.
    bool body = instance && instance->extras && instance->extras->physicsBody;
    const BuiltinVariableEntry* entry = Variable_BuiltInEntry(Variable_FindBuiltIn(name));
    if (entry && entry->getter && (!physics || body)) {
        bool quiet = Code_Error_Quiet;
        // Errors are quieted only around the getter and the old flag put back afterwards; a failed
        // read resets v to empty.
        Code_Error_Quiet = true;
        if (!entry->getter(instance, 0, &v)) {
            Code_FreeValue(&v);
            v = ScriptValue{};
        }
        Code_Error_Quiet = quiet;
    }
    std::string text;
    Debug_FormatValue(&text, &v);
    Code_FreeValue(&v);
    return text;
}

// Unlike BuiltinText this does not quiet errors; a failed read or a result that is not a real
// gives 0.
double BuiltinReal(const char* name, CInstance* instance) {
    const BuiltinVariableEntry* entry = Variable_BuiltInEntry(Variable_FindBuiltIn(name));
    ScriptValue v{};
    double r = 0;
    if (entry && entry->getter && entry->getter(instance, 0, &v) && Value_Kind(&v) == VALUE_REAL) r = v.real;
    Code_FreeValue(&v);
    return r;
}

CInstance* FindInstanceById(int32_t id) {
    // Only live instances in the room's active list count; null when there is no room or no match.
    if (!Run_Room) return nullptr;
    for (CInstance* i = Run_Room->m_active.first; i; i = i->next)
        if (i->IsLive() && i->id == id) return i;
    return nullptr;
}

// Fills rows from n on with what rows holds, and trims the rest; true when the count changed.
bool SetRows(DebugList* list, const std::vector<std::string>& rows) {
    // Callers use the count change to decide whether a pane needs a new layout; changed values
    // with the same count do not count.
    int32_t before = int32_t(list->rows.size());
    for (size_t i = 0; i < rows.size(); ++i) Debug_SetListRow(list, int32_t(i), rows[i]);
    Debug_TrimList(list, int32_t(rows.size()));
    return before != int32_t(list->rows.size());
}

std::string Format(const char* format, int64_t value) {
    char text[64];
    // The value is widened to long long, so formats must use %lld.
    std::snprintf(text, sizeof text, format, (long long)value);
    return text;
}

// The rectangle keys of a pane's section, in the order they are written.
constexpr const char* kRectKeys[] = {"bottom", "top", "left", "right"};
// Key k goes to rect[kRectIndex[k]], so rect holds left, top, right, bottom: "bottom" goes to
// rect[3] and "left" to rect[0].
constexpr int32_t kRectIndex[] = {3, 1, 0, 2};
} // namespace

DebugWatch::~DebugWatch() {
    // Owns the compiled expression, if there is one.
    delete code;
}

void Debug_FormatValue(std::string* out, const ScriptValue* value) {
    char text[512];
    switch (Value_Kind(value)) {
    // Reals in int32 range that are whole to 1e-12 print as integers (3.0 gives "3"). Otherwise 2,
    // 4, 6 and then 8 decimals are tried, and the first that shows the value exactly wins: 2.5
    // gives "2.50", and 0.125 fails at 100 and gives "0.1250". Anything else, including whole
    // values beyond int32 such as 1e10, falls through to %10.10f.
    case VALUE_REAL: {
        double x = value->real;
        if (std::isfinite(x) && x >= -2147483648.0 && x <= 2147483647.0 &&
            std::fabs(x - std::nearbyint(x)) < 1e-12) {
            std::snprintf(text, sizeof text, "%d", int32_t(std::nearbyint(x)));
            *out = text;
            return;
        }
        struct Step {
            double scale;
            const char* format;
        } steps[] = {{100, "%.2f"}, {10000, "%.4f"}, {1000000, "%.6f"}, {100000000, "%.8f"}};
        for (const Step& s : steps) {
            double k = x * s.scale;
            if (std::isfinite(k) && std::fabs(x) <= 2147483647.0 && std::fabs(k - std::nearbyint(k)) < 1e-12) {
                std::snprintf(text, sizeof text, s.format, x);
                *out = text;
                return;
            }
        }
        // Written whole, however long.
        int n = std::snprintf(nullptr, 0, "%10.10f", x);
        // A first snprintf call measures the text, so unlike the fixed buffer above it is never
        // cut.
        out->assign(size_t(n), '\0');
        std::snprintf(out->data(), size_t(n) + 1, "%10.10f", x);
        return;
    }
    // A null string shows as empty; an array shows only a placeholder.
    case VALUE_STRING: *out = value->str ? value->str : ""; return;
    case VALUE_ARRAY: *out = "<array>"; return;
    default: *out = ""; return;
    }
}

bool Debug_SetListRow(DebugList* list, int32_t row, const std::string& text) {
    // Returns whether anything changed: an equal row is left alone, and a row at or past the end
    // is appended as the last row.
    if (row < int32_t(list->rows.size())) {
        if (list->rows[size_t(row)] == text) return false;
        list->rows[size_t(row)] = text;
        return true;
    }
    list->rows.push_back(text);
    return true;
}

void Debug_TrimList(DebugList* list, int32_t n) {
    if (n < int32_t(list->rows.size())) list->rows.resize(size_t(n));
    // Keeps the selection on an existing row: it moves to the new last row, or to -1 when the list
    // is empty.
    if (list->selected >= int32_t(list->rows.size())) list->selected = int32_t(list->rows.size()) - 1;
}

DebugForm::DebugForm() {
    static const char* const names[] = {"GlobalsWindow", "InstancesWindow", "MessagesWindow"};
    static const char* const captions[] = {"Globals", "Instances", "Messages"};
    static const int32_t counts[] = {2, 3, 1};
    // Panes 0 to 2 are Globals, Instances and Messages. Every later pane is a Locals pane, and its
    // name (LocalsWindow plus its index) is also its settings section.
    for (int32_t i = 0; i < kDebugPanes; ++i) {
        DebugPane& p = panes[i];
        if (i < 3) {
            p.name = names[i];
            p.caption = captions[i];
            p.listCount = counts[i];
        } else {
            p.name = "LocalsWindow" + std::to_string(i);
            p.caption = "Locals";
            p.listCount = 2;
        }
    }
    // Placeholder status lines, shown until the first refresh fills them.
    status[DEBUG_ROOM_SPEED] = "Room Speed: ###";
    status[DEBUG_FPS] = "FPS:###";
    status[DEBUG_TEX_SWAPS] = "Num Tex Swaps:####";
    status[DEBUG_VERTEX_BATCHES] = "Num Vertex Batches:####";
    status[DEBUG_INSTANCES] = "Inst: ###";
    status[DEBUG_MOUSE] = "MouseID: ###";
}

DebugForm::~DebugForm() {
    delete settings;
}

void DebugForm::Create() {
    // The settings file is only opened here; LoadSettings reads it on the first refresh.
    settings = new IniFile("Debug.ini", false);
    settingsLoaded = false;
    watches.clear();
    displayFps = (DebugOverlayFlags & OVERLAY_BARS) != 0;
    // A header row, shown until the first rebuild of the watch lists replaces it.
    watchExpressions.rows = {"Expressions"};
    watchExpressions.selected = 0;
    watchValues.rows.clear();
}

void DebugForm::Command(int32_t id) {
    switch (id) {
    case DEBUG_CMD_OK:
    case DEBUG_CMD_CANCEL: visible = false; break;
    case DEBUG_CMD_DISPLAY_FPS:
        // The form's flag and the overlay bit are kept in step.
        displayFps = !displayFps;
        if (displayFps)
            DebugOverlayFlags |= OVERLAY_BARS;
        else
            DebugOverlayFlags &= ~OVERLAY_BARS;
        break;
    case DEBUG_CMD_RUN:
        if (RunGlobal.running && RunGlobal.paused) Run_Start();
        break;
    case DEBUG_CMD_PAUSE:
        if (RunGlobal.running && !RunGlobal.paused) Run_Pause();
        break;
    case DEBUG_CMD_STEP:
        if (RunGlobal.running && RunGlobal.paused) Run_SingleStep();
        break;
    case DEBUG_CMD_RESTART:
        // The window stays: it goes on showing the restarted game (only saving the settings
        // ends its refreshes).
        if (!RunGlobal.running) break;
        Run_RequestRestart();
        if (RunGlobal.paused) { // the restart happens at once
            // Starting and running one frame makes the requested restart happen now; if the game
            // stopped in that frame, its end is handled here.
            Run_Start();
            Run_Frame();
            if (!RunGlobal.running) EndGame();
        }
        break;
    case DEBUG_CMD_STOP:
        if (RunGlobal.running) Run_Quit();
        break;
    case DEBUG_CMD_ADD_WATCH: {
        char* answer = nullptr;
        // Cancel and an empty answer add nothing. The answer block is freed either way, and the
        // status is refreshed so a new watch gets a value at once.
        if (InputQuery_GetString("Provide an expression", "Please type in the expression", nullptr, &answer) &&
            answer && *answer)
            AddWatch(answer);
        MemoryManager_Free(answer);
        UpdateStatus();
        break;
    }
    case DEBUG_CMD_CHANGE_WATCH: {
        int32_t row = watchExpressions.selected;
        // Needs a selected row that holds a watch.
        if (row < 0 || row >= int32_t(watches.size())) break;
        char* answer = nullptr;
        if (InputQuery_GetString("Provide an expression.", "Please type in the expression",
                                 watches[size_t(row)]->expression.c_str(), &answer) &&
            answer && *answer)
            ChangeWatch(row, answer);
        MemoryManager_Free(answer);
        UpdateStatus();
        break;
    }
    case DEBUG_CMD_DELETE_WATCH: DeleteWatch(watchExpressions.selected); break;
    case DEBUG_CMD_CLEAR_WATCHES: ClearWatches(); break;
    case DEBUG_CMD_SHOW_GLOBALS: ShowPane(DEBUG_PANE_GLOBALS); break;
    case DEBUG_CMD_SHOW_INSTANCES: ShowPane(DEBUG_PANE_INSTANCES); break;
    case DEBUG_CMD_SHOW_MESSAGES: ShowPane(DEBUG_PANE_MESSAGES); break;
    case DEBUG_CMD_SHOW_LOCALS: {
        char* answer = nullptr;
        // The answer goes to ShowLocals as typed, either an instance id or an object name.
        if (InputQuery_GetString("Showing Local Variables.", "Please provide the instance id or object name.",
                                 nullptr, &answer) &&
            answer)
            ShowLocals(answer, -1);
        MemoryManager_Free(answer);
        break;
    }
    default: break;
    }
    // The view hook runs after every command, unknown ones included.
    if (DebugForm_ViewHook) DebugForm_ViewHook(this);
}

void DebugForm::UpdateStatus() {
    // Nothing happens unless a game is running in a room in debug mode.
    if (!RunGlobal.running || !Run_Room || !Runner_Switches.debugMode) return;
    // The first refresh loads the settings, which also marks the window visible.
    if (!settingsLoaded) LoadSettings();
    // Status lines and watches are only worked out while the window is shown; open panes refresh
    // either way.
    if (visible) {
        status[DEBUG_ROOM_SPEED] = Format("Room Speed: %lld", uint32_t(Run_Room->m_speed));
        status[DEBUG_FPS] = Format("FPS: %lld", uint32_t(int64_t(Profiler_GetLastFps())));
        status[DEBUG_TEX_SWAPS] = Format("Num Tex Swaps: %lld", uint32_t(Graphics_FrameStats.textureSwaps));
        status[DEBUG_VERTEX_BATCHES] = Format("Num Vertex Batches: %lld", uint32_t(Graphics_FrameStats.batches));
        status[DEBUG_INSTANCES] = Format("inst: %lld", uint32_t(Run_Room->m_active.count));
        UpdateMouseLine();
        EvaluateWatches();
    }
    if (panes[DEBUG_PANE_GLOBALS].visible) FillGlobals();
    if (panes[DEBUG_PANE_INSTANCES].visible) FillInstances();
    for (int32_t p = DEBUG_PANE_LOCALS; p < kDebugPanes; ++p)
        if (panes[p].visible) FillLocals(p);
    if (DebugForm_ViewHook) DebugForm_ViewHook(this);
}

void DebugForm::UpdateMouseLine() {
    // The mouse is read through the evaluation instance, and only the first live instance under
    // that point is named. If the mouse button and the key are held, its Locals pane opens too.
    // With nothing under the mouse the line ends after its label.
    CInstance* probe = evaluationInstance ? evaluationInstance : Debug_EvaluationInstance();
    float x = float(BuiltinReal("mouse_x", probe)), y = float(BuiltinReal("mouse_y", probe));
    status[DEBUG_MOUSE] = "mouse id: ";
    for (CInstance* i = Run_Room->m_active.first; i; i = i->next) {
        if (!i->IsLive() || !i->CollidePoint(x, y, true)) continue;
        if (BuiltinReal("mouse_button", probe) > 0 && IO_KeyHeld(kVirtualControl)) {
            int32_t pane = FindLocalsPane(i);
            SetLocalsInstance(i, pane);
            ShowPane(pane);
        }
        status[DEBUG_MOUSE] += std::to_string(i->id);
        break;
    }
}

void DebugForm::AddWatch(const char* expression) {
    // A new watch starts uncompiled, with an empty value until the next evaluation.
    auto watch = std::make_unique<DebugWatch>();
    watch->expression = expression ? expression : "";
    watches.push_back(std::move(watch));
    RefreshWatchLists();
}

void DebugForm::ChangeWatch(int32_t row, const char* expression) {
    if (row < 0 || row >= int32_t(watches.size())) return;
    DebugWatch& w = *watches[size_t(row)];
    // Dropping the compiled code makes EvaluateWatches compile the new text.
    delete w.code;
    w.code = nullptr;
    w.compiled = false;
    w.expression = expression ? expression : "";
    w.value.clear();
    RefreshWatchLists();
}

void DebugForm::DeleteWatch(int32_t row) {
    if (row < 0 || row >= int32_t(watches.size())) return;
    // Erasing the owning pointer also deletes the watch's compiled code.
    watches.erase(watches.begin() + row);
    RefreshWatchLists();
}

void DebugForm::ClearWatches() {
    watches.clear();
    watchExpressions.selected = 0;
    RefreshWatchLists();
}

void DebugForm::RefreshWatchLists() {
    // Both lists are rebuilt from the watches. The old selection is kept, but it moves to the last
    // row when it is past the end and becomes -1 when no watch is left.
    int32_t selected = watchExpressions.selected;
    std::vector<std::string> expressions, values;
    for (const auto& w : watches) {
        expressions.push_back(w->expression);
        values.push_back(w->value);
    }
    SetRows(&watchExpressions, expressions);
    SetRows(&watchValues, values);
    if (selected >= int32_t(watches.size())) selected = int32_t(watches.size()) - 1;
    watchExpressions.selected = watchValues.selected = selected;
}

void DebugForm::EvaluateWatches() {
    CInstance* self = evaluationInstance ? evaluationInstance : Debug_EvaluationInstance();
    for (auto& w : watches) {
        if (!w->compiled) { // once; again only when the expression changes
            w->compiled = true;
            // A failed compile leaves code null with compiled set, so it is not retried each
            // refresh; Debug_Run then reports the watch as unable.
            w->code = Debug_Compile(w->expression.c_str(), "watch");
        }
        ScriptValue v{};
        // Each refresh runs every watch for the chosen instance and stores the formatted value.
        if (Debug_Run(w->code, self, &v))
            Debug_FormatValue(&w->value, &v);
        else
            w->value = "Unable to evaluate";
        Code_FreeValue(&v);
    }
    if (!watches.empty()) RefreshWatchLists();
}

void DebugForm::FillGlobals() {
    CInstance* self = evaluationInstance ? evaluationInstance : Debug_EvaluationInstance();
    std::vector<std::string> names, values;
    for (const char* name : kGlobalNames) {
        names.push_back(name);
        values.push_back(BuiltinText(name, self));
    }
    if (GlobalVariableList)
        for (const VariableNode* n = GlobalVariableList->Chain(); n; n = n->chainNext) {
            names.push_back(Code_Variable_Name(n->id));
            std::string text;
            Debug_FormatValue(&text, &n->value);
            values.push_back(text);
        }
    DebugPane& p = panes[DEBUG_PANE_GLOBALS];
    // A new layout is flagged only when the number of names changes; new values alone just update
    // rows.
    if (SetRows(&p.lists[0], names)) p.needsRefresh = true;
    SetRows(&p.lists[1], values);
}

void DebugForm::FillInstances() {
    std::vector<std::string> ids, objects, sprites;
    if (Run_Room)
        for (CInstance* i = Run_Room->m_active.first; i; i = i->next) {
            // Dead instances are skipped, and the three lists stay aligned row for row.
            if (!i->IsLive()) continue;
            ids.push_back(std::to_string(i->id));
            objects.push_back(Object_Name(i->object_index));
            sprites.push_back(Sprite_Name(i->sprite_index));
        }
    DebugPane& p = panes[DEBUG_PANE_INSTANCES];
    if (SetRows(&p.lists[0], ids)) p.needsRefresh = true;
    SetRows(&p.lists[1], objects);
    SetRows(&p.lists[2], sprites);
}

void DebugForm::FillLocals(int32_t pane) {
    DebugPane& p = panes[pane];
    // When the instance is gone or was never set, both lists end up empty.
    CInstance* instance = FindInstanceById(p.instanceId);
    std::vector<std::string> names, values;
    if (instance) {
        for (const char* name : kInstanceNames) {
            names.push_back(name);
            values.push_back(BuiltinText(name, instance));
        }
        if (instance->variables)
            for (const VariableNode* n = instance->variables->Chain(); n; n = n->chainNext) {
                names.push_back(Code_Variable_Name(n->id));
                std::string text;
                Debug_FormatValue(&text, &n->value);
                values.push_back(text);
            }
    }
    if (SetRows(&p.lists[0], names)) p.needsRefresh = true;
    SetRows(&p.lists[1], values);
}

// Prefers a pane already showing this instance, then the first hidden Locals pane; when all are
// shown, the last one is reused.
int32_t DebugForm::FindLocalsPane(const CInstance* instance) const {
    for (int32_t p = DEBUG_PANE_LOCALS; p < kDebugPanes; ++p)
        if (instance && panes[p].instanceId == instance->id) return p;
    for (int32_t p = DEBUG_PANE_LOCALS; p < kDebugPanes; ++p)
        if (!panes[p].visible) return p;
    return kDebugPanes - 1;
}

void DebugForm::SetLocalsInstance(CInstance* instance, int32_t pane) {
    DebugPane& p = panes[pane];
    // A null instance leaves the pane with id -1 and a caption naming "Unknown".
    p.instanceId = instance ? instance->id : -1;
    char caption[512];
    std::snprintf(caption, sizeof caption, "Instance Var: %s (%d)",
                  instance ? Object_Name(instance->object_index) : "Unknown", p.instanceId);
    p.caption = caption;
    FillLocals(pane);
}

void DebugForm::ShowLocals(const char* text, int32_t pane) {
    if (!text || !Run_Room) return;
    // The text is an instance id unless it does not start with '0' and atoi gives 0; then it is an
    // object name, and the first live instance of that object is taken. "100005" looks up that id,
    // "obj_wall" looks up by name, and "0" looks up id 0.
    int32_t id = std::atoi(text);
    std::string name = "##########";
    if (text[0] != '0' && id == 0) {
        name = text;
        id = -1;
    }
    CInstance* found = nullptr;
    for (CInstance* i = Run_Room->m_active.first; i && !found; i = i->next)
        if (i->IsLive() && (i->id == id || name == Object_Name(i->object_index))) found = i;
    if (!found) return;
    // A negative pane lets FindLocalsPane choose one.
    if (pane < 0) pane = FindLocalsPane(found);
    SetLocalsInstance(found, pane);
    ShowPane(pane);
}

void DebugForm::ShowPane(int32_t pane) {
    // A pane out of range or already visible is left alone.
    if (pane < 0 || pane >= kDebugPanes || panes[pane].visible) return;
    // The cascade index is the number of panes already visible plus one, taken before this pane
    // becomes visible.
    panes[pane].cascade = CountVisiblePanes();
    panes[pane].visible = true;
    // Globals and Instances are filled at once; SetLocalsInstance fills a Locals pane.
    if (pane == DEBUG_PANE_GLOBALS) FillGlobals();
    if (pane == DEBUG_PANE_INSTANCES) FillInstances();
}

void DebugForm::HidePane(int32_t pane) {
    if (pane >= 0 && pane < kDebugPanes) panes[pane].visible = false;
}

int32_t DebugForm::CountVisiblePanes() const {
    // Starts at 1, so with no pane visible the count is 1.
    int32_t n = 1;
    for (const DebugPane& p : panes) n += p.visible ? 1 : 0;
    return n;
}

void DebugForm::InsertMessage(const char* line) {
    DebugList& list = panes[DEBUG_PANE_MESSAGES].lists[0];
    // The newest message goes on top, and the selection moves down with the message it was on.
    list.rows.insert(list.rows.begin(), line ? line : "");
    if (list.selected >= 0) ++list.selected;
    panes[DEBUG_PANE_MESSAGES].needsRefresh = true;
}

// Out-of-range rows are dropped, and the rest are sorted, deduplicated and capped at 512: {5, 2,
// 2, 99} in a ten-row list copies rows 2 and 5, in that order. With no valid row the whole list is
// copied.
std::string DebugForm::CopyMessages(const std::vector<int32_t>& selected) const {
    constexpr size_t kMostCopied = 512;
    const DebugList& list = panes[DEBUG_PANE_MESSAGES].lists[0];
    std::vector<int32_t> rows;
    for (int32_t row : selected)
        if (row >= 0 && row < int32_t(list.rows.size())) rows.push_back(row);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (rows.size() > kMostCopied) rows.resize(kMostCopied);
    std::string text;
    if (rows.empty())
        for (const std::string& row : list.rows) text += row + "\n";
    for (int32_t row : rows) text += list.rows[size_t(row)] + "\n";
    return text;
}

void DebugForm::SelectPaneRow(int32_t pane, int32_t row) {
    if (pane < 0 || pane >= kDebugPanes) return;
    DebugPane& p = panes[pane];
    // Every list in a pane shares one selected row, which keeps names and values aligned.
    for (int32_t l = 0; l < p.listCount; ++l) p.lists[l].selected = row;
}

int32_t DebugForm::WheelPane(int32_t pane, int32_t delta) {
    if (pane < 0 || pane >= kDebugPanes) return -1;
    // A negative delta moves one row down and a positive one moves one row up.
    const int32_t step = delta < 0 ? 1 : delta > 0 ? -1 : 0;
    const DebugList& reference = panes[pane].lists[0];
    const int32_t count = int32_t(reference.rows.size());
    int32_t row;
    if (pane == DEBUG_PANE_MESSAGES) {
        // Messages start from row 0 when nothing is selected, so selected -1 with a negative delta
        // gives row 1. Moving past the last row returns -1 and changes nothing.
        row = std::max(0, std::max(reference.selected, 0) + step);
        if (row >= count) return -1;
    } else {
        if (count == 0) return -1;
        // Other panes clamp to their rows; an empty pane returns -1.
        row = std::clamp(reference.selected + step, 0, count - 1);
    }
    SelectPaneRow(pane, row);
    return row;
}

int32_t DebugForm::WheelWatchLists(int32_t delta) {
    // The sign is the other way round here: a positive delta moves down.
    const int32_t step = delta > 0 ? 1 : delta < 0 ? -1 : 0;
    const int32_t count = int32_t(watchExpressions.rows.size());
    if (count == 0) return -1;
    const int32_t row = std::clamp(watchExpressions.selected + step, 0, count - 1);
    watchExpressions.selected = watchValues.selected = row;
    return row;
}

void DebugForm::DoubleClickPane(int32_t pane, int32_t row) {
    if (pane < 0 || pane >= kDebugPanes || row < 0) return;
    const DebugList& names = panes[pane].lists[0];
    if (pane == DEBUG_PANE_INSTANCES) {
        // The instance at that row, counted as the pane lists them.
        CInstance* found = nullptr;
        int32_t at = 0;
        for (CInstance* i = Run_Room ? Run_Room->m_active.first : nullptr; i && !found; i = i->next)
            if (i->IsLive() && at++ == row) found = i;
        if (!found) return;
        int32_t locals = FindLocalsPane(found);
        SetLocalsInstance(found, locals);
        ShowPane(locals);
    } else if (row < int32_t(names.rows.size())) {
        // A Globals name becomes a watch as it is. A Locals name is prefixed with the pane's
        // instance id, so "x" in the pane of instance 100005 becomes "(100005).x". A Messages row
        // adds nothing.
        if (pane == DEBUG_PANE_GLOBALS)
            AddWatch(names.rows[size_t(row)].c_str());
        else if (pane >= DEBUG_PANE_LOCALS)
            AddWatch(("(" + std::to_string(panes[pane].instanceId) + ")." + names.rows[size_t(row)]).c_str());
        else
            return;
    } else {
        return;
    }
    if (DebugForm_ViewHook) DebugForm_ViewHook(this);
}

void DebugForm::LoadSettings() {
    // Marked loaded first so later refreshes do not read again, and the window is shown even when
    // there is no settings object.
    settingsLoaded = true;
    visible = true;
    if (!settings) return;
    evaluationInstance = Debug_EvaluationInstance();
    const char* fps = settings->ReadString("DebugForm", "FPSVisible", nullptr);
    // Only the exact value "false" hides the frame bars; anything else leaves them as they are.
    if (fps && std::strcmp(fps, "false") == 0) {
        DebugOverlayFlags &= ~OVERLAY_BARS;
        displayFps = false;
    }
    for (int32_t i = 0; i < kDebugPanes; ++i) {
        DebugPane& p = panes[i];
        const char* section = p.name.c_str();
        const char* shown = settings->ReadString(section, "Visible", nullptr);
        bool wanted = shown && std::strcmp(shown, "true") == 0;
        bool all = true;
        // A rectangle is read only when all four of its keys are present.
        for (const char* key : kRectKeys) all = all && settings->FindKey(section, key);
        if (all)
            for (int32_t k = 0; k < 4; ++k) p.rect[kRectIndex[k]] = settings->ReadInt(section, kRectKeys[k], 0);
        // The pane is hidden first because ShowPane does nothing for a pane that is already
        // visible.
        p.visible = false;
        if (!wanted) continue;
        if (i < DEBUG_PANE_LOCALS) {
            ShowPane(i);
        } else if (const char* id = settings->ReadString(section, "InstanceID", nullptr)) {
            // A Locals pane reopens only if its saved instance id still names a live instance, or
            // its text names an object that has one.
            ShowLocals(id, i);
        }
    }
    // The watches "Watch0" ... below "NumWatches", in their order; only keys that are there
    // are looked at, whatever count the file claims.
    if (settings->FindKey("DebugForm", "NumWatches")) {
        int32_t n = settings->ReadInt("DebugForm", "NumWatches", 0);
        std::vector<std::pair<int32_t, std::string>> found;
        if (IniFile::Section* s = settings->FindSection("DebugForm"))
            for (IniFile::Key* k = s->keys; k; k = k->next) {
                if (std::strncmp(k->key, "Watch", 5) != 0) continue;
                char* end = nullptr;
                long i = std::strtol(k->key + 5, &end, 10);
                // Keys not of the form Watch<number>, or with a number not below the count, are
                // skipped. With NumWatches 2, Watch5 is ignored, and Watch1 and Watch01 both read
                // as 1, so only the first found is kept. The watches are then added in number
                // order.
                if (end == k->key + 5 || *end || i < 0 || i >= n) continue;
                if (std::none_of(found.begin(), found.end(), [i](const auto& f) { return f.first == i; }))
                    found.push_back({int32_t(i), settings->ReadString("DebugForm", k->key, "")});
            }
        std::sort(found.begin(), found.end());
        for (const auto& f : found) AddWatch(f.second.c_str());
    }
}

void DebugForm::SaveSettings() {
    visible = false;
    // Saving also clears the pause and marks the game running.
    if (RunGlobal.paused) {
        RunGlobal.paused = 0;
        RunGlobal.running = 1;
    }
    if (settings) {
        settings->WriteString("DebugForm", "FPSVisible", (DebugOverlayFlags & OVERLAY_BARS) ? "true" : "false");
        int32_t counter = 0;
        for (const auto& w : watches) {
            // Empty expressions are skipped and the numbering stays contiguous, so NumWatches
            // matches the keys written.
            if (w->expression.empty()) continue;
            std::string key = "Watch" + std::to_string(counter++);
            settings->WriteString("DebugForm", key.c_str(), w->expression.c_str());
        }
        settings->WriteString("DebugForm", "NumWatches", std::to_string(counter).c_str());
        for (DebugPane& p : panes) {
            const char* section = p.name.c_str();
            if (p.visible) {
                // A visible pane's rectangle is taken from the view before it is written.
                if (DebugForm_PaneRectHook) DebugForm_PaneRectHook(int32_t(&p - panes), p.rect);
                settings->WriteString(section, "Visible", "true");
                for (int32_t k = 0; k < 4; ++k)
                    settings->WriteString(section, kRectKeys[k], std::to_string(p.rect[kRectIndex[k]]).c_str());
                settings->WriteString(section, "InstanceID", std::to_string(p.instanceId).c_str());
            } else {
                settings->WriteString(section, "Visible", "false");
            }
        }
        settings->FlushQuietly();
        // The settings object is deleted and nulled, so a second call writes nothing.
        delete settings;
        settings = nullptr;
    }
    // Every pane ends up hidden.
    for (DebugPane& p : panes) p.visible = false;
    if (DebugForm_ViewHook) DebugForm_ViewHook(this);
}

namespace {
void UpdateHook() {
    if (TheDebugForm) TheDebugForm->UpdateStatus();
}
} // namespace

// Always returns 0, whether or not a form exists.
int DebugForm_AddMessage(const char* line) {
    if (TheDebugForm) TheDebugForm->InsertMessage(line);
    return 0;
}

void DebugForm_Start() {
    // At most one form is made, and only in debug mode.
    if (TheDebugForm || !Runner_Switches.debugMode) return;
    TraceConsole->Output("Create Debug Form\n");
    TheDebugForm = new DebugForm();
    TheDebugForm->Create();
    DebugForm_UpdateStatusHook = UpdateHook;
    DebugForm_AddMessageHook = DebugForm_AddMessage;
}

void DebugForm_End() {
    if (!TheDebugForm) return;
    // The hooks are cleared first, so nothing calls into the form while it is being saved and
    // deleted.
    DebugForm_UpdateStatusHook = nullptr;
    DebugForm_AddMessageHook = nullptr;
    TheDebugForm->SaveSettings();
    delete TheDebugForm;
    TheDebugForm = nullptr;
}
