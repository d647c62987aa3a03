// The debugger window's state: value formatting and row updates, run control, watches
// evaluated after each step, the panes, the instance under the mouse's locals, messages, and
// "Debug.ini" read and written.
#include "Compiler_Test.h"
#include "File_Test.h"

#include "Files/Base/IniFile.h"
#include "Files/Code/Code_Args.h"
#include "Files/Debugger/Debug_Evaluate.h"
#include "Files/Debugger/Debug_Form.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Profiler.h"
#include "Files/Graphics/Graphics_Services.h"
#include "Files/Run/Run_Global.h"
#include "Files/Variable/Variable_List.h"

#include <algorithm>
#include <string>

namespace {
// Each test starts with a running, unpaused game in debug mode, the state the run-control checks
// begin from. TearDown ends any form a test left open before it resets RunGlobal,
// DebugOverlayFlags and the debug switch, so the next test starts with no form and default state.
struct DebugWindow : FileFoldersT<CompilerTest> {
    DebugForm* form = nullptr;
    void SetUp() override {
        FileFoldersT<CompilerTest>::SetUp();
        Variable_Init();
        Runner_Switches.debugMode = true;
        RunGlobal.running = 1;
        RunGlobal.paused = 0;
    }
    void TearDown() override {
        DebugForm_End();
        Debug_FreeEvaluationInstance();
        Runner_Switches.debugMode = false;
        // Assigning a default-constructed state drops the running flag set in SetUp and any pause
        // a test left behind.
        RunGlobal = GlobalGameState{};
        DebugOverlayFlags = 0;
        FileFoldersT<CompilerTest>::TearDown();
    }
    // TheDebugForm is the form that DebugForm_Start made; after DebugForm_End it is null again, as
    // SettingsFileRoundTrip checks.
    DebugForm* Start() {
        DebugForm_Start();
        return TheDebugForm;
    }
    static void SetGlobal(const char* name, double value) {
        ScriptValue v{};
        v.real = value;
        Variable_SetGlobal(Code_Variable_Find(name), -1, &v);
    }
    // Looks up name in one list and returns the entry at the same index of the parallel values
    // list. It gives "<no row>" when the name is absent and "<no value>" when the values list is
    // shorter, so a mismatch shows in the assertion message rather than reading past the end.
    static std::string Row(const DebugList& list, const std::string& name, const DebugList& values) {
        for (size_t i = 0; i < list.rows.size(); ++i)
            if (list.rows[i] == name) return i < values.rows.size() ? values.rows[i] : "<no value>";
        return "<no row>";
    }
};
} // namespace

TEST(DebugFormat, ValuesAsThePanesShowThem) {
    // Whole numbers print with no decimals, while fractions print with the digit counts below: 0.5
    // gives two, 0.125 gives four, 1e-6 gives six and 1/3 gives ten.
    struct Case {
        double x;
        const char* text;
    } cases[] = {
        {3, "3"}, {-2, "-2"}, {0.5, "0.50"}, {0.125, "0.1250"}, {1e-6, "0.000001"}, {1.0 / 3, "0.3333333333"},
        {3e9, "3000000000.0000000000"}, // outside the 32-bit range: the last form
    };
    for (const Case& c : cases) {
        ScriptValue v{};
        v.real = c.x;
        std::string out;
        Debug_FormatValue(&out, &v);
        EXPECT_EQ(out, c.text) << c.x;
    }
    ScriptValue s{};
    Code_SetStringCopy(&s, "text");
    std::string out;
    Debug_FormatValue(&out, &s);
    EXPECT_EQ(out, "text");
    Code_FreeValue(&s);

    DebugList list;
    // The return is true only when the row's text changes: a new row, or "a" becoming "b".
    EXPECT_TRUE(Debug_SetListRow(&list, 0, "a"));
    EXPECT_FALSE(Debug_SetListRow(&list, 0, "a")); // the same text: left alone
    EXPECT_TRUE(Debug_SetListRow(&list, 0, "b"));
    Debug_SetListRow(&list, 1, "c");
    // Trimming to one row drops "c" at index 1 and leaves "b".
    Debug_TrimList(&list, 1);
    EXPECT_EQ(list.rows, std::vector<std::string>{"b"});
}

TEST_F(DebugWindow, StatusLinesWatchesAndRunControl) {
    DebugForm* f = Start();
    ASSERT_NE(f, nullptr);
    room.m_speed = 60;
    Make(0, 0, AddObject());
    // Watches can be added before the globals they read exist; each is evaluated on UpdateStatus.
    f->AddWatch("global.score2 * 2");
    f->AddWatch("1 +");            // does not compile
    f->AddWatch("undefined_fn()"); // fails when it runs
    SetGlobal("score2", 21);
    // UpdateStatus reads these counters, which are then zeroed so no later test sees them.
    Graphics_FrameStats.batches = 7; // this frame's drawing so far
    Graphics_FrameStats.textureSwaps = 3;
    f->UpdateStatus();
    Graphics_FrameStats = {};
    EXPECT_TRUE(f->visible);
    EXPECT_EQ(f->status[DEBUG_ROOM_SPEED], "Room Speed: 60");
    EXPECT_EQ(f->status[DEBUG_TEX_SWAPS], "Num Tex Swaps: 3");
    EXPECT_EQ(f->status[DEBUG_VERTEX_BATCHES], "Num Vertex Batches: 7");
    EXPECT_EQ(f->status[DEBUG_INSTANCES], "inst: 1");
    EXPECT_EQ(f->watchExpressions.rows,
              (std::vector<std::string>{"global.score2 * 2", "1 +", "undefined_fn()"}));
    EXPECT_EQ(f->watchValues.rows,
              (std::vector<std::string>{"42", "Unable to evaluate", "Unable to evaluate"}));
    // Evaluating the failing watches leaves error reporting as it was: not quiet, errors still
    // shown.
    EXPECT_FALSE(Code_Error_Quiet);
    EXPECT_TRUE(Runner_Switches.showErrors);
    // After the next step the watch shows the new value, also one made before its variable.
    f->AddWatch("global.later + 1");
    f->UpdateStatus();
    // The watch list is now the three from before plus "global.later + 1" at index 3. After this
    // step, 0.25 * 2 shows as "0.50" and 1 + 1 as "2".
    SetGlobal("score2", 0.25);
    SetGlobal("later", 1);
    f->UpdateStatus();
    EXPECT_EQ(f->watchValues.rows[0], "0.50");
    EXPECT_EQ(f->watchValues.rows[3], "2");
    // Deleting index 3 removes "global.later + 1"; the command then deletes the selected row 1, "1
    // +".
    f->DeleteWatch(3);
    f->watchExpressions.selected = 1;
    f->Command(DEBUG_CMD_DELETE_WATCH);
    EXPECT_EQ(f->watchExpressions.rows, (std::vector<std::string>{"global.score2 * 2", "undefined_fn()"}));

    // Step does nothing while running; Pause, then Run.
    f->Command(DEBUG_CMD_STEP);
    EXPECT_EQ(RunGlobal.paused, 0);
    f->Command(DEBUG_CMD_PAUSE);
    EXPECT_EQ(RunGlobal.paused, 1);
    f->Command(DEBUG_CMD_RUN);
    EXPECT_EQ(RunGlobal.paused, 0);
}

TEST_F(DebugWindow, PanesAndLocals) {
    DebugForm* f = Start();
    int32_t object = AddObject();
    VM_FindObject(object)->SetName("obj_box");
    CInstance* a = Make(10, 20, object);
    CInstance* b = Make(30, 40, object);
    SetGlobal("lives2", 3);
    f->UpdateStatus();
    f->Command(DEBUG_CMD_SHOW_GLOBALS);
    f->Command(DEBUG_CMD_SHOW_INSTANCES);
    f->UpdateStatus();
    // Each pane shown cascades one step further than the last.
    EXPECT_EQ(f->panes[DEBUG_PANE_GLOBALS].cascade, 1);
    EXPECT_EQ(f->panes[DEBUG_PANE_INSTANCES].cascade, 2);
    const DebugPane& globals = f->panes[DEBUG_PANE_GLOBALS];
    EXPECT_EQ(globals.lists[0].rows[0], "mouse_x");
    EXPECT_EQ(Row(globals.lists[0], "lives2", globals.lists[1]), "3");
    const DebugPane& instances = f->panes[DEBUG_PANE_INSTANCES];
    // The instances pane lists ids in the order the instances were made, with the object name in
    // the second list.
    EXPECT_EQ(instances.lists[0].rows, (std::vector<std::string>{std::to_string(a->id), std::to_string(b->id)}));
    EXPECT_EQ(instances.lists[1].rows[0], "obj_box");

    // By id, by object name (its first instance); "0" is the id 0, not a name; nothing else.
    f->ShowLocals(std::to_string(b->id).c_str(), -1);
    EXPECT_EQ(f->panes[3].instanceId, b->id);
    EXPECT_EQ(Row(f->panes[3].lists[0], "x", f->panes[3].lists[1]), "30");
    EXPECT_EQ(f->panes[3].caption, "Instance Var: obj_box (" + std::to_string(b->id) + ")");
    f->ShowLocals("obj_box", -1);
    EXPECT_EQ(f->panes[4].instanceId, a->id);
    f->ShowLocals("0", -1);
    f->ShowLocals("nothing", -1);
    EXPECT_FALSE(f->panes[5].visible);
    // With every locals pane in use, another instance takes the last one.
    for (int32_t p = 5; p < kDebugPanes; ++p) f->SetLocalsInstance(Make(0, 0, object), p), f->ShowPane(p);
    CInstance* seventh = Make(0, 0, object);
    // A pane that already shows an instance is found again; an instance with no pane gets the last
    // one.
    EXPECT_EQ(f->FindLocalsPane(seventh), kDebugPanes - 1);
    EXPECT_EQ(f->FindLocalsPane(b), 3);

    // The newest console line is on top; copying with no selection takes them all.
    TraceConsole->Output("first\n");
    TraceConsole->Output("second\n");
    const DebugList& messages = f->panes[DEBUG_PANE_MESSAGES].lists[0];
    ASSERT_GE(messages.rows.size(), 2u);
    EXPECT_EQ(messages.rows[0], "second\n");
    EXPECT_EQ(messages.rows[1], "first\n");
    // Each row is followed by a newline, so rows that already end in one are separated by an empty
    // line: "second\n" + "\n" + "first\n" is 14 characters.
    EXPECT_EQ(f->CopyMessages({}).substr(0, 14), "second\n\nfirst\n");
}

TEST_F(DebugWindow, WheelDoubleClickAndCopyInThePanes) {
    DebugForm* f = Start();
    int32_t object = AddObject();
    VM_FindObject(object)->SetName("obj_box");
    Make(10, 20, object);
    CInstance* b = Make(30, 40, object);
    f->UpdateStatus();
    f->Command(DEBUG_CMD_SHOW_GLOBALS);
    f->Command(DEBUG_CMD_SHOW_INSTANCES);
    // The number of global rows, used below to put the selection on the last row.
    const int32_t globals = int32_t(f->panes[DEBUG_PANE_GLOBALS].lists[0].rows.size());
    DebugList& messages = f->panes[DEBUG_PANE_MESSAGES].lists[0];
    messages.rows = {"c", "b", "a"};
    messages.selected = -1;
    f->watchExpressions.rows = f->watchValues.rows = {"w0", "w1"};
    f->watchExpressions.selected = 0;

    // A notch toward the player (delta below 0) moves down a pane and up the watch lists.
    struct Case {
        const char* what;
        int32_t pane; // -1: the watch lists
        // pane is the pane to wheel, or -1 for the watch lists. selected is the row chosen
        // beforehand, delta is the wheel amount, and row is the expected selection afterwards,
        // where -1 means none.
        int32_t selected, delta, row;
    } cases[] = {
        {"a pane from no selection", DEBUG_PANE_GLOBALS, -1, -120, 0},
        {"a pane at its last row", DEBUG_PANE_GLOBALS, globals - 1, -120, globals - 1},
        {"a pane at its first row", DEBUG_PANE_GLOBALS, 0, 120, 0},
        {"messages from no selection", DEBUG_PANE_MESSAGES, -1, -120, 1},
        {"messages above the first row", DEBUG_PANE_MESSAGES, 0, 120, 0},
        {"messages past the last row", DEBUG_PANE_MESSAGES, 2, -120, -1},
        {"the watches away from the player", -1, 0, 120, 1},
        {"the watches at their first row", -1, 0, -120, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.pane < 0) {
            f->watchExpressions.selected = c.selected;
            EXPECT_EQ(f->WheelWatchLists(c.delta), c.row);
            EXPECT_EQ(f->watchValues.selected, c.row);
        } else {
            f->SelectPaneRow(c.pane, c.selected);
            EXPECT_EQ(f->WheelPane(c.pane, c.delta), c.row);
            if (c.row >= 0) {
                // The selection that is checked is the one on the pane's last list.
                EXPECT_EQ(f->panes[c.pane].lists[f->panes[c.pane].listCount - 1].selected, c.row);
            }
        }
    }

    // Ctrl+C: the selected messages in row order, or all of them.
    EXPECT_EQ(f->CopyMessages({2, 0}), "c\na\n");
    EXPECT_EQ(f->CopyMessages({}), "c\nb\na\n");

    // A double-click: a global's watch, the instance's locals pane, that instance's variable's watch.
    f->watchExpressions.rows.clear();
    f->watchValues.rows.clear();
    // Row 1 of the globals is "mouse_y", the row after "mouse_x", so the click adds that watch.
    f->DoubleClickPane(DEBUG_PANE_GLOBALS, 1);
    // Row 1 of the instances is b, which opens locals pane 3; row 0 of that pane is "x", which
    // becomes the watch "(id).x".
    f->DoubleClickPane(DEBUG_PANE_INSTANCES, 1);
    ASSERT_TRUE(f->panes[3].visible);
    EXPECT_EQ(f->panes[3].instanceId, b->id);
    f->DoubleClickPane(3, 0);
    // An index past the rows adds no watch and opens no pane, so pane 4 stays hidden.
    f->DoubleClickPane(DEBUG_PANE_INSTANCES, 5); // no such row
    ASSERT_EQ(f->watches.size(), 2u);
    EXPECT_EQ(f->watches[0]->expression, "mouse_y");
    EXPECT_EQ(f->watches[1]->expression, "(" + std::to_string(b->id) + ").x");
    EXPECT_FALSE(f->panes[4].visible);
}

TEST_F(DebugWindow, SettingsFileRoundTrip) {
    // NumWatches is 3, but Watch1 is absent and Watch7 lies beyond the count, so only "1+1" and
    // "2+2" load. LocalsWindow3 names an instance that is not in the room.
    Put(save / "Debug.ini",
        "[DebugForm]\r\nFPSVisible=False\r\nNumWatches=3\r\nWatch0=1+1\r\nWatch2=2+2\r\nWatch7=9\r\n"
        "[GlobalsWindow]\r\nVisible=true\r\nleft=10\r\ntop=20\r\nright=110\r\nbottom=220\r\n"
        "[LocalsWindow3]\r\nVisible=true\r\nInstanceID=123456\r\n");
    DebugOverlayFlags = OVERLAY_BARS;
    DebugForm* f = Start();
    Make(0, 0, AddObject());
    f->UpdateStatus();
    // FPSVisible=False leaves OVERLAY_BARS set, since only the lower-case "false" turns it off.
    EXPECT_EQ(DebugOverlayFlags & OVERLAY_BARS, OVERLAY_BARS); // "False" is not "false"
    EXPECT_EQ(f->watchExpressions.rows, (std::vector<std::string>{"1+1", "2+2"}));
    EXPECT_EQ(f->watchValues.rows, (std::vector<std::string>{"2", "4"}));
    EXPECT_TRUE(f->panes[DEBUG_PANE_GLOBALS].visible);
    // rect holds left, top, right and bottom, so index 2 is the right edge, 110.
    EXPECT_EQ(f->panes[DEBUG_PANE_GLOBALS].rect[2], 110);
    EXPECT_FALSE(f->panes[3].visible); // no instance 123456 in the room

    f->AddWatch("x");
    // Clearing the bars and pausing lets the test see both written back by DebugForm_End: "false"
    // in the file and paused reset to 0.
    DebugOverlayFlags = 0;
    RunGlobal.paused = 1;
    // The globals pane's window was moved: its place now is saved.
    DebugForm_PaneRectHook = [](int32_t pane, int32_t rect[4]) {
        const int32_t moved[4] = {15, 25, 215, 225};
        if (pane == DEBUG_PANE_GLOBALS) std::copy(moved, moved + 4, rect);
        return pane == DEBUG_PANE_GLOBALS;
    };
    DebugForm_End();
    // The hook is cleared right after use so later tests save nothing through it.
    DebugForm_PaneRectHook = nullptr;
    EXPECT_EQ(TheDebugForm, nullptr);
    EXPECT_EQ(RunGlobal.paused, 0);
    IniFile saved("Debug.ini", false);
    EXPECT_STREQ(saved.ReadString("DebugForm", "FPSVisible", ""), "false");
    // Watches are written in list order with no gaps, Watch0 to Watch2, and the count is 3.
    EXPECT_STREQ(saved.ReadString("DebugForm", "NumWatches", ""), "3");
    EXPECT_STREQ(saved.ReadString("DebugForm", "Watch1", ""), "2+2");
    EXPECT_STREQ(saved.ReadString("DebugForm", "Watch2", ""), "x");
    EXPECT_STREQ(saved.ReadString("GlobalsWindow", "Visible", ""), "true");
    EXPECT_STREQ(saved.ReadString("GlobalsWindow", "left", ""), "15");
    EXPECT_STREQ(saved.ReadString("GlobalsWindow", "bottom", ""), "225");
    EXPECT_STREQ(saved.ReadString("InstancesWindow", "Visible", ""), "false");
    EXPECT_STREQ(saved.ReadString("LocalsWindow3", "Visible", ""), "false");
    // A hidden locals pane keeps the InstanceID it read, although that instance was never found.
    EXPECT_STREQ(saved.ReadString("LocalsWindow3", "InstanceID", ""), "123456"); // kept from before

    // The next run reads the three watches back in their order.
    f = Start();
    f->UpdateStatus();
    EXPECT_EQ(f->watchExpressions.rows, (std::vector<std::string>{"1+1", "2+2", "x"}));
}
