// Global built-in variables: set then get (rounding, flags, layer and view index rules,
// texts), read-only entries, and the side effects: room requests, the room speed error,
// "No More Lives" / "No More Health" on the crossing only, arguments, caption state.
#include "Files/Base/Common.h"
#include "Files/Code/Code_Error.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Profiler.h"
#include "Files/Graphics/Graphics_Shader.h"
#include "Files/IO/IO_Services.h"
#include "Files/Language/Code_Execute.h"
#include "Files/Language/Code_Services.h"
#include "Files/Object/Object_Events.h"
#include "Files/Room/Room_Registry.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Global.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Run/Variable_Global.h"
#include "Linux/DrellwickM.h"
#include "World_Test.h"

#include <iterator>
#include <vector>

namespace {
// Fixture for the global built-in variables. SetUp rebuilds the built-in table and the run state,
// and it resets the error state. It also clears any pending room request, so each test starts with
// none queued, because setting room or hitting a fatal error stores one.
struct GlobalVariables : WorldTest {
    void SetUp() override {
        WorldTest::SetUp();
        Variable_BuiltIn_Init();
        RunGlobal_Init();
        Code_Error_ResetState();
        Run_RoomChangeRequest = ROOM_CHANGE_NONE;
    }
    // TearDown undoes what the tests leave behind: argument slots and their count, the error
    // state, a pending room or fatal request, and profiler timings from the frame-rate test. The
    // run state is freed before the world is torn down.
    void TearDown() override {
        PumpMessages(); // takes a quit posted by a fatal error off the queue
        Code_FreeArgumentSlots();
        ScriptArgumentCount = 0;
        Code_Error_ResetState();
        Run_RoomChangeRequest = ROOM_CHANGE_NONE;
        Profiler_Reset();
        RunGlobal_Free();
        WorldTest::TearDown();
    }
    // A misspelled name fails the expectation, but its negative id is still returned, so the Set
    // or Get that follows also reports failure.
    static int32_t Id(const char* name) {
        int32_t id = Variable_FindBuiltIn(name);
        EXPECT_GE(id, 0) << name;
        return id;
    }
    // Global variables are written with no instance (nullptr). An index of -1 means no array or
    // layer index. The setter's result comes back unchanged, which is false for read-only entries
    // and for rejected values such as a room speed below one.
    static bool Set(const char* name, double value, int32_t index = -1) {
        OwnedValue v(value);
        return Variable_SetValue(nullptr, Id(name), index, &v.v);
    }
    static bool SetText(const char* name, const char* text) {
        OwnedValue v(text);
        return Variable_SetValue(nullptr, Id(name), -1, &v.v);
    }
    // Checks that the read succeeded and gave a real, then returns the real, so every numeric case
    // below compares doubles.
    static double Get(const char* name, int32_t index = -1) {
        OwnedValue v;
        EXPECT_TRUE(Variable_GetValue(nullptr, Id(name), index, &v.v)) << name;
        EXPECT_EQ(Value_Kind(&v.v), VALUE_REAL) << name;
        return v.v.real;
    }
    // The text of a string variable; "<none>" for a string without text.
    static std::string GetText(const char* name) {
        OwnedValue v;
        EXPECT_TRUE(Variable_GetValue(nullptr, Id(name), -1, &v.v)) << name;
        EXPECT_EQ(Value_Kind(&v.v), VALUE_STRING) << name;
        return v.v.str ? v.v.str : "<none>";
    }
};

// The Other events that reached the native handler, by subtype.
std::vector<int32_t> g_otherEvents;
// The native handler behind every Other event that the lives and health test installs.
// Code_ErrorContext.eventSubtype holds the subtype that the test expects, 6 for lives and 9 for
// health.
void RecordOther(CInstance*, CInstance*) {
    g_otherEvents.push_back(Code_ErrorContext.eventSubtype);
}
// The only native function entry, so it gets code index 0, which is the index the CCode objects
// made in AddOtherHandler refer to.
const NativeFunctionEntry kRecorder[] = {{"record_other", (void*)RecordOther, NATIVE_EVENT}};

// Gives the object a handler for Other event subtype (code index 0).
void AddOtherHandler(int32_t object, int32_t subtype) {
    CObject* o = VM_FindObject(object);
    ObjectEventList& list = o->m_events[EVENT_OTHER];
    // Grows the event list when the subtype is past its end. With count 0 and subtype 6, a 7-slot
    // list is made. With subtype 9 after that, a 10-slot list is made, slots 0..6 are copied over
    // and the old list is freed.
    if (list.count <= subtype) {
        auto** events = (CEvent**)MM_ALLOC(sizeof(CEvent*) * size_t(subtype + 1), true);
        for (int32_t i = 0; i < list.count; ++i)
            events[i] = list.events[i];
        MemoryManager_Free(list.events);
        list.events = events;
        list.count = subtype + 1;
    }
    // Each handler's code index 0 resolves to RecordOther once Code_SetNativeFunctions(kRecorder,
    // 1) has run.
    auto* e = new CEvent;
    e->m_code = new CCode(0, false);
    list.events[subtype] = e;
}
} // namespace

TEST_F(GlobalVariables, StartValuesOfTheRunState) {
    EXPECT_EQ(GetText("caption_score"), "Score: '");
    EXPECT_EQ(GetText("caption_lives"), "Lives: ");
    EXPECT_EQ(GetText("caption_health"), "Health: ");
    EXPECT_EQ(Get("show_score"), 1);
    EXPECT_EQ(Get("show_lives"), 0);
    EXPECT_EQ(Get("lives"), -1);
    EXPECT_EQ(Get("health"), 100);
    EXPECT_EQ(Get("cursor_sprite"), -1);
    EXPECT_EQ(GetText("game_guid"), "<none>");
    EXPECT_EQ(Get("secure_mode"), 0);
    EXPECT_EQ(Get("os_type"), 0);
    EXPECT_EQ(Get("os_browser"), -1);
}

// The browser size is the drawing area the graphics device keeps.
TEST_F(GlobalVariables, BrowserSizeIsTheDrawingArea) {
    // The whole device struct is copied and put back, so the changed drawing size does not leak
    // into other tests.
    GraphicsDevice saved = Graphics_Device;
    Graphics_Device.drawingWidth = 640;
    Graphics_Device.drawingHeight = 360;
    EXPECT_EQ(Get("browser_width"), 640);
    EXPECT_EQ(Get("browser_height"), 360);
    Graphics_Device = saved;
}

// Each case writes with setIndex and reads with getIndex, so differing indexes show the index
// rules. Background layers and views outside 0..7 (such as 8, 9 and -1) act on entry 0. Integer
// fields round halves to even, so 2.5 gives 2 and 3.5 gives 4. Flags store 1 for any nonzero
// rounded value. The double(…f) results show single-precision storage.
TEST_F(GlobalVariables, SetThenGetRoundsFlagsAndIndexes) {
    struct Case {
        const char* name;
        int32_t setIndex;
        double value;
        int32_t getIndex;
        double expected;
    } cases[] = {
        {"score", -1, 2.5, -1, 2}, // halves to even
        {"score", -1, 3.5, -1, 4},
        {"health", -1, 2.5, -1, 2.5},        // not rounded
        {"room_persistent", -1, 0.5, -1, 0}, // 0.5 rounds to 0
        {"room_persistent", -1, 1.5, -1, 1}, // 1.5 rounds to 2
        {"view_enabled", -1, -1, -1, 0},
        {"background_showcolor", -1, 0.6, -1, 1},
        {"background_color", -1, 255.5, -1, 256},
        {"background_x", 0, 12.3, 9, double(12.3f)}, // layer 9 reads layer 0
        {"background_alpha", 3, 0.1, 3, double(0.1f)},
        {"background_index", 8, 2.5, 0, 2},
        {"background_htiled", 2, 0.5, 2, 0},
        {"background_blend", 1, 0xFF00FF, 1, 0xFF00FF},
        {"view_xview", -1, 100, 0, 100}, // view -1 is view 0
        {"view_wport", 7, 320.5, 7, 320},
        {"view_angle", 2, 45.1, 2, double(45.1f)},
        {"view_object", 1, -1, 1, -1},
        {"view_visible", 4, 1, 4, 1},
        {"view_surface_id", 8, 3.5, 0, 4},
        {"cursor_sprite", -1, 2.5, -1, 2},
        {"show_lives", -1, 0.6, -1, 1},
        {"error_occurred", -1, 0.5, -1, 1}, // not rounded: 0.5 sets it
        {"error_occurred", -1, 0.4, -1, 0},
        {"transition_steps", -1, 12.5, -1, 12},
        {"transition_steps", -1, -3, -1, 1}, // at least 1
        {"mouse_button", -1, 2, -1, 2},
        {"mouse_button", -1, 7, -1, 2}, // not a button: ignored
        {"mouse_lastbutton", -1, 3.4, -1, 3},
        {"keyboard_key", -1, 65.5, -1, 66},
        {"keyboard_lastkey", -1, 300, -1, 0}, // above 255: ignored
    };
    // Cases run in order on shared state, so a later case (the second error_occurred, the ignored
    // mouse_button 7) sees the value the one before it left.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " = " + std::to_string(c.value));
        EXPECT_TRUE(Set(c.name, c.value, c.setIndex));
        EXPECT_EQ(Get(c.name, c.getIndex), c.expected);
    }
    // view_xview written with index -1, and view_surface_id and background_index written with
    // index 8, all landed in entry 0 of the fixture room. Reading back 4 confirms that 3.5 rounded
    // up to the even value.
    EXPECT_EQ(room.m_views[0]->xview, 100);
    EXPECT_EQ(room.m_views[0]->surfaceId, 4);
    EXPECT_EQ(room.m_backgrounds[0]->index, 2);
}

TEST_F(GlobalVariables, TextVariables) {
    EXPECT_TRUE(SetText("caption_score", "Points: "));
    EXPECT_EQ(GetText("caption_score"), "Points: ");
    EXPECT_TRUE(Set("caption_lives", 3)); // a real has no text
    EXPECT_EQ(GetText("caption_lives"), "<none>");

    // Plain text variables keep the text they were given.
    SetText("room_caption", "Level 1");
    EXPECT_EQ(GetText("room_caption"), "Level 1");
    SetText("keyboard_string", "typed");
    EXPECT_EQ(GetText("keyboard_string"), "typed");

    SetText("error_last", "boom");
    EXPECT_EQ(GetText("error_last"), "boom");
    Set("error_last", 0);
    EXPECT_EQ(GetText("error_last"), "<none>");

    // The first character is the whole code point, not its first byte.
    SetText("keyboard_lastchar", "\xC3\xA9t\xC3\xA9");
    // The stored character is the two-byte UTF-8 sequence, and IO_GetLastChar returns its code
    // point, 0xE9.
    EXPECT_EQ(GetText("keyboard_lastchar"), "\xC3\xA9");
    EXPECT_EQ(IO_GetLastChar(), 0xE9);
    SetText("keyboard_lastchar", ""); // an empty text changes nothing
    Set("keyboard_lastchar", 65);     // nor does a real
    EXPECT_EQ(GetText("keyboard_lastchar"), "\xC3\xA9");
    // A three-byte sequence is likewise kept whole.
    SetText("keyboard_lastchar", "\xE2\x82\xAC");
    EXPECT_EQ(GetText("keyboard_lastchar"), "\xE2\x82\xAC");

    // show_score also records that the caption settings changed (kept by the game save).
    EXPECT_EQ(RunGlobal.captionSet, 0);
    // show_health leaves captionSet at 0. Only the show_score write sets it.
    Set("show_health", 1);
    EXPECT_EQ(RunGlobal.captionSet, 0);
    Set("show_score", 0);
    EXPECT_EQ(RunGlobal.captionSet, 1);
}

// Each listed name must refuse a write of 1.
TEST_F(GlobalVariables, ReadOnlyVariablesRefuseWrites) {
    for (const char* name :
         {"argument_relative", "argument_count", "debug_mode",  "room_first", "game_id",
          "working_directory", "instance_count", "instance_id", "room_width", "background_width",
          "view_current",      "mouse_x",        "fps",         "fps_real",   "current_time",
          "current_year",      "event_type",     "secure_mode", "os_version", "browser_height"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(Set(name, 1));
    }
}

// With showErrors off, the error still goes to Output() and is not reported as fatal.
TEST_F(GlobalVariables, RoomSpeedBelowOneIsAnErrorAndChangesNothing) {
    Runner_Switches.showErrors = false;
    // 45.5 rounds half to even, giving 46.
    EXPECT_TRUE(Set("room_speed", 45.5));
    EXPECT_EQ(Get("room_speed"), 46);
    // 0.4 rounds to 0, which the setter rejects with the message below, so room.m_speed keeps 46.
    EXPECT_FALSE(Set("room_speed", 0.4));
    EXPECT_EQ(room.m_speed, 46);
    EXPECT_NE(Output().find("Trying to set the room speed to a value <= 0."), std::string::npos);
    EXPECT_FALSE(Code_Error_FatalReported);
    // Restored for the tests that follow.
    Runner_Switches.showErrors = true;
}

// Two rooms are added so that first and second are valid indexes. Run_Room still points at the
// fixture room.
TEST_F(GlobalVariables, RoomAsksForARoomChangeAtTheEndOfTheFrame) {
    int32_t first = Room_Add();
    int32_t second = Room_Add();
    Run_Room = &room;
    Run_RoomIndex = first;
    EXPECT_EQ(Get("room"), first);
    // Set to a nonzero kind beforehand, to show that a room request resets it to 0.
    RunGlobal.transitionKind = 3;
    // second + 0.4 rounds to second. Only Run_RoomChangeRequest records it; Run_RoomIndex is left
    // alone.
    EXPECT_TRUE(Set("room", second + 0.4));
    EXPECT_EQ(Run_RoomChangeRequest, second);
    EXPECT_EQ(RunGlobal.transitionKind, 0);
    EXPECT_EQ(Get("room"), first); // the room itself changes later

    // Transitions stay off: the kind reads 0 and a line says so.
    EXPECT_TRUE(Set("transition_kind", 5));
    EXPECT_EQ(Get("transition_kind"), 0);
    // The log line appears in Trace(), not in Output().
    EXPECT_NE(Trace().find("BUG: Room transitions don't function well - setting to 0"), std::string::npos);

    // Drops the added rooms and resets the run pointers, so later tests start with the fixture
    // room and no current room index.
    Room_Free();
    Run_Room = &room;
    Run_RoomIndex = -1;
}

TEST_F(GlobalVariables, LivesAndHealthEventsOnlyOnTheCrossing) {
    // Makes RecordOther native function 0, so the Other handlers added below run it.
    Code_SetNativeFunctions(kRecorder, 1);
    int32_t object = AddObject();
    // Subtype 6 is the handler that lives reaching 0 runs, and subtype 9 is the one for health, as
    // the steps below show.
    AddOtherHandler(object, 6);
    AddOtherHandler(object, 9);
    Make(0, 0, object);
    // The deactivated instance gets no event, so each crossing records exactly one subtype.
    Make(0, 0, object)->deactivated = 1; // skipped
    g_otherEvents.clear();

    struct Step {
        const char* name;
        double value;
        std::vector<int32_t> events;
    } steps[] = {
        {"lives", 3, {}},   {"lives", 0, {6}},     {"lives", 0, {}},    // already out of lives
        {"lives", -2, {}},  {"lives", 5, {}},      {"lives", 0.4, {6}}, // rounds to 0
        {"health", 0, {9}},                                             // from 100
        {"health", -5, {}},                                             // from 0: nothing
        {"health", 10, {}}, {"health", -0.5, {9}},                      // not rounded
    };
    // An event fires only when the value goes from above 0 to at most 0. For lives, 3→0 fires,
    // 0→0, 0→-2 and -2→5 do not, and 5→0.4 fires because 0.4 rounds to 0. Health is not rounded,
    // so 10→-0.5 fires.
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.name) + " = " + std::to_string(s.value));
        g_otherEvents.clear();
        EXPECT_TRUE(Set(s.name, s.value));
        EXPECT_EQ(g_otherEvents, s.events);
    }
    // The last writes stay stored: lives rounded to 0, and health unrounded at -0.5.
    EXPECT_EQ(Get("lives"), 0);
    EXPECT_EQ(Get("health"), -0.5);
}

TEST_F(GlobalVariables, ArgumentsAndTheirIndexRules) {
    // Arguments 0..3 count as provided. Index checks on reads compare against this count.
    ScriptArgumentCount = 4;
    // argument with index 3 is the same slot as argument3.
    EXPECT_TRUE(Set("argument", 7, 3));
    EXPECT_EQ(Get("argument3"), 7);
    EXPECT_TRUE(Set("argument", 9, 20)); // outside 0..15: argument 0
    EXPECT_EQ(Get("argument", 0), 9);
    EXPECT_EQ(Get("argument_count"), 4);

    // argumentk with an array index reaches an element of that argument.
    EXPECT_TRUE(Set("argument1", 5, 2));
    EXPECT_EQ(Get("argument1", 2), 5);
    OwnedValue copy;
    ASSERT_TRUE(Variable_GetValue(nullptr, Id("argument"), 1, &copy.v));
    EXPECT_EQ(Value_Kind(&copy.v), VALUE_ARRAY);

    // Beyond the arguments given: a fatal error, and 0.
    Runner_Switches.showErrors = false;
    // Index 4 is not below ScriptArgumentCount, so the read yields 0. A fatal error is reported,
    // Run_RoomChangeRequest becomes ROOM_CHANGE_FATAL, and TearDown pumps the quit this posts.
    EXPECT_EQ(Get("argument", 4), 0);
    EXPECT_TRUE(Code_Error_FatalReported);
    EXPECT_EQ(Run_RoomChangeRequest, ROOM_CHANGE_FATAL);
    EXPECT_NE(Output().find("illegal access of argument, argument is not provided to script"),
              std::string::npos);
    Runner_Switches.showErrors = true;
}

TEST_F(GlobalVariables, InstancesOfTheRoomByPosition) {
    int32_t object = AddObject();
    CInstance* a = Make(0, 0, object);
    CInstance* b = Make(0, 0, object);
    Instance_MarkForRemoval(b); // destroyed instances still count until removed
    EXPECT_EQ(Get("instance_count"), 2);
    EXPECT_EQ(Get("instance_id", 0), a->id);
    EXPECT_EQ(Get("instance_id", 1), b->id);
    // Index 2 (past the last instance) and -1 both read -4, the same value given below when there
    // is no room.
    EXPECT_EQ(Get("instance_id", 2), -4);
    EXPECT_EQ(Get("instance_id", -1), -4);
    // With no current room, the count is 0 and every instance_id index reads -4.
    Run_Room = nullptr;
    EXPECT_EQ(Get("instance_count"), 0);
    EXPECT_EQ(Get("instance_id", 0), -4);
    Run_Room = &room;
}

TEST_F(GlobalVariables, FrameRateAndClock) {
    // fps_real: the rate of the last frame the profiler timed.
    static uint64_t now = 0;
    // A fake clock for the profiler. The second function ignores its argument.
    static const CommonClockSource clock{[] { return now; }, [](uint64_t) {}};
    Common_SetClockSource(&clock);
    Profiler_StartFrame();
    now += 20000;
    // One frame of 20000 clock units reads back as fps_real 50, which is 1,000,000 / 20,000.
    Profiler_EndFrame();
    // The default clock is restored before reading, since the profiler has already stored the
    // frame's rate.
    Common_SetClockSource(nullptr);
    EXPECT_EQ(Get("fps_real"), 50);
    // fps reads Run_FramesPerSecond directly. It is put back to 0 afterwards.
    Run_FramesPerSecond = 59;
    EXPECT_EQ(Get("fps"), 59);
    Run_FramesPerSecond = 0;

    // The date parts come from the real clock, so only their ranges are checked.
    double month = Get("current_month"), weekday = Get("current_weekday");
    EXPECT_GE(month, 1);
    EXPECT_LE(month, 12);
    EXPECT_GE(weekday, 0);
    EXPECT_LE(weekday, 6);
    EXPECT_GE(Get("current_year"), 2024);
    EXPECT_GE(Get("current_time"), 0);
}

TEST_F(GlobalVariables, WorkingDirectoryIsTheGamePathsFolder) {
    // Freed first, so the variable starts with no text.
    Variable_BuiltIn_FreeWorkingDirectory();
    EXPECT_EQ(GetText("working_directory"), "<none>");
    struct Case {
        const char* path;
        const char* folder;
    } cases[] = {
        {"/games/warp/data.kxr", "/games/warp"}, {"C:\\games\\data.kxr", "C:\\games"}, {"data.kxr", ""}};
    // The folder is everything before the last separator, either / or \. A path with no separator
    // gives an empty folder.
    for (const Case& c : cases) {
        Variable_BuiltIn_InitWorkingDirectory(c.path);
        EXPECT_EQ(GetText("working_directory"), c.folder);
    }
    // Setting the folder writes this line to the trace. Here the line from the first case is
    // checked.
    EXPECT_NE(Trace().find("####!!!!$$$$$$ pwd - /games/warp\n"), std::string::npos);
    Variable_BuiltIn_FreeWorkingDirectory();

    // program_directory is set without the directory being given, is never empty, and has no
    // trailing slash.
    std::string program = GetText("program_directory");
    EXPECT_FALSE(program.empty());
    EXPECT_NE(program.back(), '/');
}

// Compiled code and the resource file name the global variables by id: the areas that list
// them together keep each one at the id it has always had, after the 83 instance variables.
TEST_F(GlobalVariables, EveryGlobalVariableKeepsItsId) {
    static const char* const kInOrder[] = {
        "argument_relative", "argument", "argument0", "argument1", "argument2", "argument3", "argument4",
        "argument5", "argument6", "argument7", "argument8", "argument9", "argument10", "argument11",
        "argument12", "argument13", "argument14", "argument15", "argument_count", "debug_mode", "room",
        "room_first", "room_last", "transition_kind", "transition_steps", "score", "lives", "health", "game_id",
        "game_guid", "working_directory", "temp_directory", "program_directory", "instance_count",
        "instance_id", "room_width", "room_height", "room_caption", "room_speed", "room_persistent",
        "background_color", "background_showcolor", "background_visible", "background_foreground",
        "background_index", "background_x", "background_y", "background_width", "background_height",
        "background_htiled", "background_vtiled", "background_xscale", "background_yscale", "background_hspeed",
        "background_vspeed", "background_blend", "background_alpha", "view_enabled", "view_current",
        "view_visible", "view_xview", "view_yview", "view_wview", "view_hview", "view_xport", "view_yport",
        "view_wport", "view_hport", "view_angle", "view_hborder", "view_vborder", "view_hspeed", "view_vspeed",
        "view_object", "view_surface_id", "mouse_x", "mouse_y", "mouse_button", "mouse_lastbutton",
        "keyboard_key", "keyboard_lastkey", "keyboard_lastchar", "keyboard_string", "cursor_sprite",
        "show_score", "show_lives", "show_health", "caption_score", "caption_lives", "caption_health", "fps",
        "fps_real", "current_time", "current_year", "current_month", "current_day", "current_weekday",
        "current_hour", "current_minute", "current_second", "event_type", "event_number", "event_object",
        "event_action", "secure_mode", "error_occurred", "error_last", "os_type", "os_device", "os_version",
        "os_browser", "browser_width", "browser_height",
    };
    // The instance variables take ids 0..82. Each global id is 83 plus its place in kInOrder, for
    // example argument_relative 83, argument 84 and argument0 85. The total count shows that
    // kInOrder lists every global.
    ASSERT_EQ(BuiltinInstanceVariableCount, 83);
    ASSERT_EQ(BuiltinVariableCount, 83 + int32_t(std::size(kInOrder)));
    for (int32_t i = 0; i < int32_t(std::size(kInOrder)); ++i)
        EXPECT_EQ(Variable_FindBuiltIn(kInOrder[i]), 83 + i) << kInOrder[i];
}
