// The resource built-ins on a small game: paths made and edited, scripts run by index, time
// lines, objects and their parents, rooms changed, added and entered, and resources found
// by name. Script text throughout.
#include "Compiler_Test.h"
#include "Files/Background/Background_Services.h"
#include "Files/Object/Object_Class.h"
#include "Files/Path/Path_Main.h"
#include "Files/Room/Room_Registry.h"
#include "Files/Run/Run_Room.h"
#include "Files/Runner/Function_Resource.h"
#include "Files/Script/Script_Main.h"
#include "Files/TimeLine/TimeLine_Main.h"

namespace {

// Folder of prebuilt test games, fixed at build time; each test loads its game from a path joined
// onto it.
const std::filesystem::path kGames = WARPLINE_TEST_GAMES;

// Each test starts with resource_builtins.kxr loaded and its scripts, objects and time lines
// prepared. It also gets a fresh self and a console with nothing unread.
struct ResourceBuiltins : Programs {
    void SetUp() override {
        Programs::SetUp();
        Resource_RegisterFunctions();
        room.ClearActiveInstances(); // self's object goes with the objects the load replaces
        // Cleared just before so that self never points at the dropped instance while the load
        // runs; Make gives it a new one afterwards.
        self = nullptr;
        ASSERT_TRUE(Load(kGames / "resource_builtins.kxr")) << Trace();
        // The && short-circuits, so when preparing scripts fails the other two are skipped, and
        // the message shows the compile error text.
        ASSERT_TRUE(Script_Prepare() && Object_Prepare() && TimeLine_Prepare()) << Code_Error_CompileText;
        self = Make(0, 0, 0);
        // Marks everything printed during loading and preparing as seen, so a test's own first
        // Errors() call reports only what that test caused.
        Errors();
    }
    void TearDown() override {
        // Frees the scripts, rooms and paths that the game loaded or that the test added, before
        // the base teardown runs.
        Script_Free();
        Room_Free();
        Path_Clear();
        Programs::TearDown();
    }
    // What the consoles printed since the last call (errors go to both).
    std::string Errors() {
        std::string out = Output(), trace = Trace();
        // outSeen and traceSeen are byte counts already handed out. std::min keeps substr in range
        // if a console shrinks, for example after TraceOut().clear(). With an output of 10 bytes
        // and outSeen 4, the last 6 bytes come back, followed by the trace's unseen tail.
        std::string fresh = out.substr(std::min(outSeen, out.size())) + trace.substr(std::min(traceSeen, trace.size()));
        outSeen = out.size();
        traceSeen = trace.size();
        return fresh;
    }
    // Both start at zero; the Errors() call in SetUp moves them past the load output.
    size_t outSeen = 0, traceSeen = 0;
};

TEST_F(ResourceBuiltins, PathsAreMadeReadAndEdited) {
    // The first path gets index 0 and starts closed with precision 4 and no points. With no
    // points, position 0.5 reads x 0 and speed 100.
    EXPECT_EQ(Run("p = path_add(); trace(p, path_exists(p), path_get_name(p), path_get_closed(p), path_get_precision(p),"
                  "path_get_number(p), path_get_x(p, 0.5), path_get_speed(p, 0.5))"),
              "0 1 __newpath0 1 4 0 0 100");
    // Two points 10 apart, with speeds 100 and 50, on an open path: the halfway point has x 5 and
    // speed 75, the mean of the two. Point 5 does not exist, and reads speed 1 and x 0.
    EXPECT_EQ(Run("path_set_closed(p, 0); path_add_point(p, 0, 0, 100); path_add_point(p, 10, 0, 50);"
                  "trace(path_get_length(p), path_get_x(p, 0.5), path_get_speed(p, 0.5), path_get_point_speed(p, 5),"
                  "path_get_point_x(p, 5), path_get_point_y(p, 1))"),
              "10 5 75 1 0 0");
    // The cases run in order on the same p and q, so each case starts from the state the previous
    // one left. A kind of 2 or -1 reads back as 0, and precision 12 reads back as 8. Inserting at
    // 4 into three points, or deleting point 7, is ignored.
    struct Case {
        const char* text;
        const char* printed;
    } cases[] = {
        {"path_set_kind(p, 1); trace(path_get_kind(p)); path_set_kind(p, 2); trace(path_get_kind(p))", "1\n0"},
        {"path_set_kind(p, 1); path_set_kind(p, -1); trace(path_get_kind(p))", "0"},
        {"path_set_precision(p, 12); trace(path_get_precision(p))", "8"},
        {"path_insert_point(p, 2, 20, 0, 100); path_insert_point(p, 4, 30, 0, 100); trace(path_get_number(p))", "3"},
        {"path_delete_point(p, 2); path_delete_point(p, 7); path_change_point(p, 1, 10, 4, 50);"
         "trace(path_get_number(p), path_get_point_y(p, 1))",
         "2 4"},
        {"path_change_point(p, 1, 10, 0, 50); path_rotate(p, 90); trace(round(path_get_point_x(p, 0)),"
         "round(path_get_point_y(p, 0)), round(path_get_point_x(p, 1)), round(path_get_point_y(p, 1)))",
         "5 5 5 -5"},
        {"path_rotate(p, -90); path_mirror(p); path_mirror(p); path_flip(p); trace(round(path_get_point_x(p, 0)),"
         "round(path_get_point_y(p, 0)))",
         "0 0"},
        {"path_shift(p, 3, 4); path_rescale(p, 2, 1); trace(path_get_point_x(p, 0), path_get_point_y(p, 0),"
         "path_get_point_x(p, 1))",
         "-2 4 18"},
        {"path_reverse(p); trace(path_get_point_x(p, 0), path_get_point_speed(p, 0))", "18 50"},
        {"q = path_duplicate(p); path_append(q, p); trace(q, path_get_number(q))", "1 4"},
        {"path_assign(q, p); n = path_get_number(q); d = path_delete(q); trace(n, d, path_exists(q))", "2 1 0"},
        {"path_clear_points(p); trace(path_get_length(p), path_get_number(p))", "0 0"},
        {"trace(path_get_length(9), path_get_point_x(9, 0), path_get_name(9))", "-1 -1 <undefined>"},
    };
    // Run returns the printed text; a failing case is reported with its script so it can be found.
    for (const Case& c : cases) EXPECT_EQ(Run(c.text), c.printed) << c.text;
    EXPECT_EQ(Errors(), "");
}

// Each failing call only reports an error: the script goes on, and its trace(0) still prints "0".
TEST_F(ResourceBuiltins, PathErrorsChangeNothing) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"trace(path_duplicate(9))", "Trying to duplicate non-existing path."},
        {"trace(path_delete(9))", "Trying to delete non-existing path."},
        {"p = path_add(); path_append(9, p); trace(0)", "Appending to non-existing path."},
        {"path_append(p, 9); trace(0)", "Appending a non-existing path."},
        {"path_assign(p, 9); trace(0)", "Error assigning a path."},
        {"path_assign(p, p); trace(0)", "ERROR: Can not assign a path to itself!"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.text), "0") << c.text;
        EXPECT_NE(Errors().find(c.error), std::string::npos) << c.text;
    }
    // p was made in the first case and never got points, and path 1 does not exist: no failed
    // duplicate, append or assign created a path or added points.
    EXPECT_EQ(Run("trace(path_get_number(p), path_exists(1))"), "0 0");
}

TEST_F(ResourceBuiltins, ScriptsRunByIndexWithTheirArguments) {
    // At most 15 arguments reach the script; argument_count is its own while it runs.
    EXPECT_EQ(Run("var n; n = argument_count; trace(script_execute(scr_count, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12,"
                  "13, 14, 15)); trace(argument_count == n)"),
              "15 1 15 0\n15\n1");
    // More than the compiler lets a call pass: the rest are dropped.
    int32_t id = -1;
    ASSERT_TRUE(Code_Function_Find("script_execute", &id));
    // Calls the built-in directly with 20 arguments, past what a compiled call can pass. The
    // result 15 and the same trace line as the 15-argument call show that arguments 16 to 20 never
    // reach the script.
    ScriptValue args[20] = {};
    for (int32_t i = 0; i < 20; ++i) args[i].real = i;
    OwnedValue result;
    // Emptied so that the check below sees only this call's trace line.
    TraceOut().clear();
    BuiltinFunctions[id].function(&result.v, self, self, 20, args);
    EXPECT_EQ(result.v.real, 15);
    EXPECT_EQ(TraceOut(), "15 1 15 0");
    // script_get_text gives the script's source, and a missing index gives an empty string.
    EXPECT_EQ(Run("trace(script_execute(scr_greet, 'bob'), script_exists(scr_greet), script_exists(9),"
                  "script_get_name(scr_greet), script_get_text(scr_greet), script_get_text(9) == '')"),
              "hi bob 1 0 scr_greet return 'hi ' + argument0 1");
    EXPECT_EQ(Errors(), "");
    // A missing script returns 0 and reports an error, without stopping the calling script.
    EXPECT_EQ(Run("trace(script_execute(9, 1))"), "0");
    EXPECT_NE(Errors().find("Trying to execute non-existing script."), std::string::npos);
}

TEST_F(ResourceBuiltins, TimeLinesAreReadClearedAndDeleted) {
    // timeline_add answers -1 here, and -1 is not an existing time line.
    EXPECT_EQ(Run("trace(timeline_add(), timeline_exists(-1), timeline_exists(tl_steps), timeline_get_name(tl_steps))"),
              "-1 0 1 tl_steps");
    Run("timeline_moment_clear(tl_steps, 3)");
    EXPECT_NE(TimeLine_MomentEvent(0, 1), nullptr);
    Run("timeline_moment_clear(tl_steps, 5)");
    EXPECT_EQ(TimeLine_MomentEvent(0, 1), nullptr);
    EXPECT_NE(TimeLine_MomentEvent(0, 0), nullptr);
    Run("timeline_moment_add(tl_steps, 1, 'a = 3')");
    // A deprecated built-in leaves only this trace line; the call is not compiled.
    EXPECT_NE(Trace().find("timeline_moment_add :: deprecated function\n"), std::string::npos);
    // The first delete succeeds; the second finds nothing, returns 0 and reports an error.
    EXPECT_EQ(Run("a = timeline_delete(tl_steps); b = timeline_exists(tl_steps); trace(a, b, timeline_delete(tl_steps))"), "1 0 0");
    EXPECT_NE(Errors().find("Trying to delete non-existing timeline."), std::string::npos);
}

TEST_F(ResourceBuiltins, ObjectsAndTheirParents) {
    EXPECT_EQ(Run("trace(object_exists(obj_child), object_get_name(obj_child), object_get_depth(obj_base),"
                  "object_get_solid(obj_base), object_get_visible(obj_child), object_get_persistent(obj_child),"
                  "object_get_parent(obj_child), object_get_sprite(obj_base), object_get_mask(obj_base),"
                  "object_get_physics(obj_base), object_get_depth(99), object_get_name(99))"),
              "1 obj_child 10 1 0 1 0 -1 -1 0 -1 <undefined>");
    // An object is not its own ancestor, and a missing object answers -1 rather than 0.
    EXPECT_EQ(Run("trace(object_is_ancestor(obj_child, obj_base), object_is_ancestor(obj_base, obj_base),"
                  "object_is_ancestor(99, obj_base))"),
              "1 0 -1");
    struct Case {
        const char* text;
        const char* error;
    } errors[] = {
        {"object_set_parent(obj_base, obj_base)", "Creating a cycle in the parent relation."},
        {"object_set_parent(obj_base, obj_child)", "Creating a cycle in the parent relation."},
        {"object_set_parent(obj_child, 55)", "Setting a non-existing parent."},
        {"object_delete(55)", "Trying to delete non-existing object."},
    };
    for (const Case& c : errors) {
        Run(c.text);
        EXPECT_NE(Errors().find(c.error), std::string::npos) << c.text;
    }
    EXPECT_EQ(Run("trace(object_get_parent(obj_base) < 0, object_get_parent(obj_child))"), "1 0");
    // Whole-number fields drop the fraction toward zero (-7.9 becomes -7, 2.5 becomes 2), while
    // flags read 0.4 as 0 and 0.5 as 1.
    EXPECT_EQ(Run("object_set_parent(obj_child, -1); object_set_depth(obj_child, -7.9); object_set_solid(obj_base, 0.4);"
                  "object_set_visible(obj_child, 0.5); object_set_sprite(obj_base, 2.5); object_set_mask(obj_base, 3);"
                  "trace(object_get_parent(obj_child), object_get_depth(obj_child), object_get_solid(obj_base),"
                  "object_get_visible(obj_child), object_get_sprite(obj_base), object_get_mask(obj_base))"),
              "-1 -7 0 1 2 3");
    // Parent changes made from script reach the object's m_parent pointer, not just what
    // object_get_parent returns.
    EXPECT_EQ(VM_FindObject(1)->m_parent, nullptr);
    EXPECT_EQ(Run("object_set_parent(obj_child, obj_base); trace(object_is_ancestor(obj_child, obj_base))"), "1");
    EXPECT_EQ(VM_FindObject(1)->m_parent, VM_FindObject(0));
    // The loaded objects fill indices 0 to 2, so the added one is 3 and its name is built from
    // that index.
    EXPECT_EQ(Run("o = object_add(); n = object_get_name(o); d = object_delete(o); trace(o, n, d, object_exists(o))"),
              "3 __newobject3 1 0");
    Run("object_event_add(obj_base, 0, 0, 'a = 1')");
    EXPECT_NE(Trace().find("object_event_add :: deprecated function\n"), std::string::npos);
}

TEST_F(ResourceBuiltins, RoomSettingsChangeTheRegistryRoom) {
    Run("room_set_width(room_second, 300.4); room_set_height(room_second, 150); room_set_caption(room_second, 'Two');"
        "room_set_persistent(room_second, 1); room_set_background_color(room_second, 255, 0);"
        "room_set_view_enabled(room_second, 1); room_set_view(room_second, 8, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1);"
        "room_set_view(room_second, 2, 1, 10, 20, 30, 40, 50, 60, 70, 80, 5, 6, 7, 8, obj_base);"
        "room_set_background(room_second, 1, 1, 0, bg_plain, 4.5, 5, 0, 1, 2, 3, 0.5);"
        "room_set_background(room_second, 8, 1, 0, bg_plain, 4.5, 5, 0, 1, 2, 3, 0.5)");
    // Index 1 is room_second's registry entry. The room_set_* calls change this stored room, not a
    // running one.
    CRoom* r = Room_Data(1);
    ASSERT_NE(r, nullptr);
    // 300.4 is stored as 300. Background n = 8, like view n = 8, is out of range and changes
    // nothing.
    EXPECT_EQ(r->m_width, 300);
    EXPECT_EQ(r->m_height, 150);
    EXPECT_STREQ(r->m_caption, "Two");
    EXPECT_EQ(r->m_persistent, 1);
    EXPECT_EQ(r->m_colour, 255u);
    EXPECT_EQ(r->m_showColour, 0);
    EXPECT_EQ(r->m_viewsEnabled, 1);
    const RoomView& v = *r->m_views[2];
    EXPECT_EQ(v.visible, 1);
    EXPECT_EQ(v.xview, 10);
    EXPECT_EQ(v.hport, 80);
    EXPECT_EQ(v.vspeed, 8);
    EXPECT_EQ(v.object, 0);
    EXPECT_EQ(r->m_views[7]->visible, 0); // n = 8 changed nothing
    const RoomBackground& b = *r->m_backgrounds[1];
    EXPECT_EQ(b.visible, 1);
    EXPECT_EQ(b.index, 0);
    EXPECT_EQ(b.x, 4.5f);
    EXPECT_EQ(b.htiled, 0);
    EXPECT_EQ(b.vtiled, 1);
    EXPECT_EQ(b.alpha, 0.5f);
    // xscale and blend were not arguments to room_set_background; they keep the values the
    // background slot already had.
    EXPECT_EQ(b.xscale, 1);
    EXPECT_EQ(b.blend, 0xFFFFFFu);
    EXPECT_EQ(Run("room_set_caption(room_second, 0); trace(room_exists(room_second), room_get_name(room_second),"
                  "room_exists(9), room_name(9))"),
              "1 room_second 0 <undefined>");
    // A caption of 0 clears the caption instead of storing the text "0".
    EXPECT_EQ(r->m_caption, nullptr);
    EXPECT_EQ(Errors(), "");
}

TEST_F(ResourceBuiltins, RoomsAddedAtRunTimeAreEnteredWithTheirInstances) {
    // Instance ids come from the counter the placed instances use.
    EXPECT_EQ(Run("r = room_add(); trace(r, room_get_name(r)); a = room_instance_add(r, 10.9, -3.5, obj_base);"
                  "b = room_instance_add(r, 1, 2, obj_child); trace(b - a, room_instance_add(9, 0, 0, 0))"),
              "2 __newroom2\n1 -1");
    const RoomResource* resource = Room_Data(2)->m_resource;
    ASSERT_EQ(resource->instances.size(), 2u);
    EXPECT_EQ(resource->instances[0].x, 10);
    EXPECT_EQ(resource->instances[0].y, -3);
    const int32_t firstId = resource->instances[0].id;
    // room_tile_add gives -1 for a missing room, while room_tile_add_ext prints 0 whether the room
    // exists or not.
    EXPECT_EQ(Run("trace(room_tile_add(r, bg_plain, 0, 0, 16, 16, 32, 48, 100) >= 0, room_tile_add(9, bg_plain, 0, 0, 1,"
                  "1, 0, 0, 0), room_tile_add_ext(r, bg_plain, 0, 0, 8, 8, 1, 2, 3, 2, 2, 0.5),"
                  "room_tile_add_ext(9, bg_plain, 0, 0, 8, 8, 1, 2, 3, 2, 2, 0.5))"),
              "1 -1 0 0");
    EXPECT_EQ(Errors(), "");
    // A missing background is reported as an error; a missing room on its own is not.
    EXPECT_EQ(Run("trace(room_tile_add(9, 7, 0, 0, 1, 1, 0, 0, 0), room_tile_add_ext(r, 7, 0, 0, 1, 1, 0, 0, 0, 1, 1, 1))"),
              "-1 0");
    EXPECT_NE(Errors().find("Background does not exist."), std::string::npos);

    // A copy keeps the instances; entering the added room makes them with their ids.
    EXPECT_EQ(Run("d = room_duplicate(r); trace(d, room_exists(d))"), "3 1");
    // Entering room 2 makes its recorded instances under their recorded ids, so the first one is
    // found by firstId at x 10.
    Run_GotoRoom(2, false);
    ASSERT_NE(Run_Room, nullptr);
    CInstance* made = VM_FindInstance(firstId);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->x, 10);
    EXPECT_EQ(made->object_index, 0);
    Run_EndRoom(true);
    // Puts the fixture's room back as current so the Run calls below have a room to run in.
    SetCurrentRoom(&room);

    // Clearing d empties only the copy's records, and assigning d over room_second copies from d.
    // The failed duplicate prints 0 here, with an error.
    EXPECT_EQ(Run("room_instance_clear(d); room_assign(room_second, d); trace(room_duplicate(9))"), "0");
    EXPECT_NE(Errors().find("Trying to duplicate non-existing room."), std::string::npos);
    EXPECT_EQ(Room_Data(3)->m_resource->instances.size(), 0u);
    Run("room_assign(9, room_second)");
    EXPECT_NE(Errors().find("Error assigning a room."), std::string::npos);
}

// Games calling the cache and page-item stubs compile with their fixed counts and run: the
// "none" stubs answer 0 whatever they are given, the unsupported ones -1 with a trace line.
TEST_F(ResourceBuiltins, StubsCompileWithTheirCountsAndAnswerFixedResults) {
    EXPECT_EQ(Run("trace(font_set_cache_size(0, 64), font_set_cache_size('x', -1), sprite_set_cache_size(0, 8),"
                  "sprite_set_cache_size_ext(0, 1, 8), sprite_get_tpe(0, 0))"),
              "0 0 0 0 0");
    EXPECT_EQ(Errors(), "");
    // Each unsupported built-in answers -1 and prints its message with no line break, so two calls
    // give two joined copies.
    EXPECT_EQ(Run("trace(sprite_add_sprite('a.png'), background_replace_background(0, 'b.png'))"), "-1 -1");
    EXPECT_EQ(Errors(), "unsupported functionunsupported function");
    // A call with the wrong number of arguments fails to compile, and Run's text then starts with
    // "error ".
    for (const char* text : {"font_set_cache_size(0)", "font_set_cache_size(0, 1, 2)", "sprite_get_tpe(0)"})
        EXPECT_EQ(Run(text).rfind("error ", 0), 0u) << text;
}

TEST_F(ResourceBuiltins, AssetsAreFoundByName) {
    // Lookup is by name only: an unknown name, or a number such as 2, gives -1 for both index and
    // type.
    EXPECT_EQ(Run("trace(asset_get_index('shared'), asset_get_type('shared'), asset_get_type('scr_greet'),"
                  "asset_get_type('room_second'), asset_get_type('bg_plain'), asset_get_type('tl_steps'),"
                  "asset_get_type('nothing'), asset_get_index('nothing'), asset_get_index(2), asset_get_type(2))"),
              "2 0 6 3 4 8 -1 -1 -1 -1");
    // A colour constant's name resolves to its value, 255, but has no asset type.
    EXPECT_EQ(Run("trace(asset_get_index('c_red'), asset_get_type('c_red'), asset_get_index('room_second'))"),
              "255 -1 1");
}

} // namespace
