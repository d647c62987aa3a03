// Room drawing without a device: views following instances, the port scale, the screen fit,
// the depth merge of tiles and instances, and the Draw and Draw GUI events seen from native
// handlers (which view, culling rectangle, port, camera and 3-D state each one ran under).
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Frame.h"
#include "Files/Graphics/Graphics_Services.h"
#include "Files/Graphics/Graphics_Transform.h"
#include "Files/IO/IO_Services.h"
#include "Files/Language/Code_Native.h"
#include "Files/Object/Object_Events.h"
#include "Files/Run/Run_Draw.h"
#include "Files/Run/Run_Global.h"
#include "World_Test.h"

#include <string>
#include <vector>

namespace {
// What a Draw or Draw GUI handler saw.
struct Seen {
    std::string event;
    int32_t id;
    int32_t view;
    std::vector<int32_t> area;
    std::vector<double> camera; // x, y, width, height, angle
    bool mode3D;
    std::vector<int32_t> port = {};
    bool operator==(const Seen&) const = default;
};
std::vector<Seen> g_seen;

void Record(const char* event, CInstance* self) {
    const double* c = Graphics_Frame.viewArea;
    g_seen.push_back({event, self->id, RunGlobal.currentView,
                      std::vector<int32_t>(Draw_CurrentViewArea, Draw_CurrentViewArea + 4),
                      std::vector<double>(c, c + 5), Graphics_Frame.mode3D,
                      std::vector<int32_t>(Draw_CurrentPortRect, Draw_CurrentPortRect + 4)});
}
void draw(CInstance* self, CInstance*) { Record("draw", self); }
void draw_gui(CInstance* self, CInstance*) { Record("gui", self); }
// A Draw event that gives one object a parent (what object_set_parent does from a script).
int32_t g_adopted = -1, g_adopter = -1;
void draw_and_adopt(CInstance* self, CInstance*) {
    Record("draw", self);
    VM_FindObject(g_adopted)->m_parentIndex = g_adopter;
}
enum : int32_t { DRAW, DRAW_GUI, DRAW_AND_ADOPT };
const NativeFunctionEntry kNatives[] = {
    {"draw", (void*)&draw}, {"draw_gui", (void*)&draw_gui}, {"draw_and_adopt", (void*)&draw_and_adopt}};

struct RoomDraw : WorldTest {
    GraphicsDevice saved = Graphics_Device;

    void SetUp() override {
        WorldTest::SetUp();
        Code_SetNativeFunctions(kNatives, 3);
        g_seen.clear();
        Graphics_Device.screenWidth = 640;
        Graphics_Device.screenHeight = 480;
        Platform_GuiWidth = Platform_GuiHeight = -1;
        RunGlobal.currentView = 0;
        room.m_width = 2000;
        room.m_height = 1500;
    }
    void TearDown() override {
        Graphics_Set3DMode(false);
        Graphics_Device = saved;
        Platform_GuiWidth = Platform_GuiHeight = -1;
        Run_PortScaleX = Run_PortScaleY = 1;
        WorldTest::TearDown();
    }

    RoomView& View(int32_t n, int32_t x, int32_t y, int32_t w, int32_t h) {
        room.m_viewsEnabled = 1;
        RoomView& v = *room.m_views[n];
        v.visible = 1;
        v.xview = x, v.yview = y, v.wview = w, v.hview = h;
        v.xport = 0, v.yport = 0, v.wport = w, v.hport = h;
        return v;
    }
    // An instance of the object at its own depth.
    CInstance* MakeAt(float depth, int32_t object) {
        auto* inst = new CInstance(0, 0, Instance_NewId(), object, true);
        inst->depth = depth;
        InstancesById.Insert(inst);
        room.m_active.InsertByDepth(inst);
        return inst;
    }
    void AddTile(float depth, uint8_t visible = 1) {
        RoomTile t{};
        t.background = -1;
        t.depth = depth;
        t.xscale = t.yscale = 1;
        t.visible = visible;
        room.AddTile(t);
    }
};

std::vector<std::string> MergeOrder(CRoom* room) {
    std::vector<std::string> order;
    Run_MergeByDepth(
        room,
        [](const RoomDrawItem& item, void* context) {
            auto& out = *static_cast<std::vector<std::string>*>(context);
            if (item.kind == RoomDrawItem::TILE) out.push_back("tile " + std::to_string(int(item.tile->depth)));
            else if (item.kind == RoomDrawItem::INSTANCE)
                out.push_back("instance " + std::to_string(int(item.instance->depth)));
            else out.push_back("particles");
        },
        &order);
    return order;
}
} // namespace

// One axis of a view following an instance: the view's start, size, border and speed, the
// instance's position and the room's size, and where the view ends up after one update.
TEST_F(RoomDraw, ViewFollowingKeepsTheBorderCentresLimitsSpeedAndClampsToTheRoom) {
    struct Case {
        const char* what;
        int32_t roomSize, start, size, border, speed, target, expected;
    };
    const Case cases[] = {
        {"well inside the borders: still", 2000, 100, 800, 32, -1, 500, 100},
        {"inside by exactly the border: still", 2000, 100, 800, 32, -1, 132, 100},
        {"within the right border: pushed", 2000, 100, 800, 32, -1, 880, 112},
        {"within the left border: pushed", 2000, 100, 800, 32, -1, 120, 88},
        {"border of half the view: centred", 2000, 100, 800, 400, -1, 1000, 600},
        {"speed 4 towards the right", 2000, 100, 800, 32, 4, 1500, 104},
        {"speed 4 towards the left", 2000, 500, 800, 32, 4, 100, 496},
        {"speed 0: never moves", 2000, 100, 800, 32, 0, 1500, 100},
        {"not before the room's left edge", 2000, 100, 800, 32, -1, 10, 0},
        {"not past the room's right edge", 2000, 100, 800, 32, -1, 1990, 1200},
        {"view wider than the room: negative start", 600, 0, 800, 32, -1, 300, -200},
    };
    int32_t o = AddObject();
    ObjectLists_Build();
    CInstance* inst = Make(0, 0, o);
    for (const Case& c : cases) {
        room.m_width = room.m_height = c.roomSize;
        // The same case on both axes, each with its own fields.
        RoomView& v = View(0, c.start, c.start, c.size, c.size);
        v.hborder = v.vborder = c.border;
        v.hspeed = v.vspeed = c.speed;
        v.object = o;
        inst->SetPosition(float(c.target), float(c.target));
        Run_UpdateViews();
        EXPECT_EQ(v.xview, c.expected) << c.what;
        EXPECT_EQ(v.yview, c.expected) << c.what;
    }
}

TEST_F(RoomDraw, ViewFollowsTheFirstLiveInstanceOfAnObjectOrItsChildrenOrOneInstance) {
    int32_t parent = AddObject(), child = AddObject(-1, 0, parent);
    ObjectLists_Build();
    CInstance* gone = Make(300, 0, parent);
    CInstance* kid = Make(900, 0, child);
    gone->marked = 1;
    RoomView& v = View(0, 0, 0, 400, 400);
    v.hborder = 200; // centred on what it follows
    v.object = parent;
    Run_UpdateViews();
    EXPECT_EQ(v.xview, 700) << "the child's instance, the first live one of the parent";
    v.object = gone->id;
    Run_UpdateViews();
    EXPECT_EQ(v.xview, 700) << "an instance marked for deletion is not followed";
    kid->SetPosition(1000, 0);
    v.object = kid->id;
    Run_UpdateViews();
    EXPECT_EQ(v.xview, 800);
    v.visible = 0;
    kid->SetPosition(1500, 0);
    Run_UpdateViews();
    EXPECT_EQ(v.xview, 800) << "an invisible view does not follow";
}

TEST_F(RoomDraw, PortScaleIsTheScreenOverThePortsSpanAndOneWhenTheySpanNothing) {
    View(0, 0, 0, 320, 240).xport = 40;
    RoomView& second = View(1, 0, 0, 320, 240);
    second.xport = 360, second.yport = 240; // ports span 40..680 x 0..480
    Graphics_Device.screenWidth = 1280;
    Graphics_Device.screenHeight = 960;
    Run_UpdateViews();
    EXPECT_FLOAT_EQ(Run_PortScaleX, 2.0f);
    EXPECT_FLOAT_EQ(Run_PortScaleY, 2.0f);
    room.m_views[0]->visible = 0;
    second.wport = second.hport = 0;
    Run_UpdateViews();
    EXPECT_FLOAT_EQ(Run_PortScaleX, 1.0f);
    EXPECT_FLOAT_EQ(Run_PortScaleY, 1.0f);
}

TEST_F(RoomDraw, ScreenFitsThePortsOrTheRoom) {
    room.m_width = 1000, room.m_height = 700; // inside any desktop
    Room_FitScreenSize();
    EXPECT_EQ(Graphics_Device.screenWidth, 1000);
    EXPECT_EQ(Graphics_Device.screenHeight, 700);
    View(0, 0, 0, 320, 240);
    RoomView& second = View(1, 0, 0, 400, 100);
    second.xport = 320, second.yport = 20;
    Room_FitScreenSize();
    EXPECT_EQ(Graphics_Device.screenWidth, 720);
    EXPECT_EQ(Graphics_Device.screenHeight, 240);
    // Screen reads before the first drawing are cut to the whole screen.
    EXPECT_EQ(std::vector<int32_t>(Draw_CurrentPortRect, Draw_CurrentPortRect + 4), (std::vector<int32_t>{0, 0, 720, 240}));
    room.m_views[0]->visible = 0;
    second.wport = second.hport = 2;
    second.xport = second.yport = 0;
    Room_FitScreenSize();
    EXPECT_EQ(Graphics_Device.screenWidth, 8) << "at least 8 x 8";
    EXPECT_EQ(Graphics_Device.screenHeight, 8);
}

TEST_F(RoomDraw, MergeDrawsBackToFrontWithTheInstanceBehindATileOfItsDepth) {
    int32_t deep = AddObject(-1, 10), mid = AddObject(-1, 0), near = AddObject(-1, -5);
    ObjectLists_Build();
    Make(0, 0, near);
    Make(0, 0, mid);
    Make(0, 0, deep);
    Make(0, 0, mid)->visible = 0;
    Make(0, 0, deep)->marked = 1;
    Make(0, 0, near)->deactivated = 1;
    AddTile(0);
    AddTile(10);
    AddTile(-20, 0);
    AddTile(5);
    room.SortTiles();
    EXPECT_EQ(MergeOrder(&room), (std::vector<std::string>{"instance 10", "tile 10", "tile 5", "instance 0", "tile 0",
                                                            "instance -5"}));
}

// Whether an object draws by default is known only until script code runs: here a Draw event
// gives an object that was just drawn by default a parent with a Draw event, and the next
// instance of that object runs the inherited event.
TEST_F(RoomDraw, AnObjectThatGainsADrawEventMidWalkRunsItFromTheNextInstance) {
    int32_t plain = AddObject(-1, 0), changer = AddObject(-1, 5), parent = AddObject(-1, 0);
    Handle(changer, EVENT_DRAW, 0, DRAW_AND_ADOPT);
    Handle(parent, EVENT_DRAW, 0, DRAW);
    g_adopted = plain, g_adopter = parent;
    ObjectLists_Build();
    MakeAt(10, plain);
    int32_t c = Make(0, 0, changer)->id;
    int32_t after = MakeAt(0, plain)->id;
    const int32_t whole[4] = {0, 0, 2000, 1500};
    Run_DrawRoom(whole);
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[0].id, c);
    EXPECT_EQ(g_seen[1].id, after);
}

// Two views, the second turned: each view runs the Draw events with its own view_current,
// culling rectangle and camera, back to front; then the GUI pass runs once, out of 3-D mode,
// over the screen. Invisible instances get neither event.
TEST_F(RoomDraw, ViewsRunDrawEventsPerViewThenTheGuiPassOnce) {
    int32_t back = AddObject(-1, 5), front = AddObject(-1, -5), hidden = AddObject(-1, 0);
    for (int32_t o : {back, front, hidden}) Handle(o, EVENT_DRAW, 0, DRAW);
    Handle(front, EVENT_DRAW, 64, DRAW_GUI);
    Handle(hidden, EVENT_DRAW, 64, DRAW_GUI);
    ObjectLists_Build();
    int32_t f = Make(0, 0, front)->id;
    int32_t b = Make(0, 0, back)->id;
    Make(0, 0, hidden)->visible = 0;
    View(0, 100, 50, 320, 240);
    View(1, 400, 300, 200, 100).angle = 90;
    room.m_views[1]->xport = 320;
    Graphics_Set3DMode(true);
    Run_DrawViews();

    const std::vector<int32_t> first = {100, 50, 420, 290}, turned = {350, 200, 650, 500};
    const std::vector<double> firstCamera = {100, 50, 320, 240, 0}, turnedCamera = {400, 300, 200, 100, 90},
                              gui = {0, 0, 640, 480, 0};
    // The ports span 520 x 240 of the 640 x 480 screen: each is scaled by 640 / 520 and 2,
    // then truncated; the GUI pass has the whole screen.
    const std::vector<int32_t> firstPort = {0, 0, 393, 480}, turnedPort = {393, 0, 639, 200}, screen = {0, 0, 640, 480};
    const std::vector<Seen> expected = {
        {"draw", b, 0, first, firstCamera, true, firstPort},   {"draw", f, 0, first, firstCamera, true, firstPort},
        {"draw", b, 1, turned, turnedCamera, true, turnedPort}, {"draw", f, 1, turned, turnedCamera, true, turnedPort},
        {"gui", f, 1, screen, gui, false, screen}, // view_current goes back to 0 only at the end
    };
    EXPECT_EQ(g_seen, expected);
    EXPECT_TRUE(Graphics_Frame.mode3D) << "3-D mode is back after the GUI pass";
    EXPECT_EQ(RunGlobal.currentView, 0);
}

TEST_F(RoomDraw, WithoutViewsTheRoomFillsTheScreenAndTheGuiUsesItsOwnSize) {
    int32_t o = AddObject();
    Handle(o, EVENT_DRAW, 0, DRAW);
    Handle(o, EVENT_DRAW, 64, DRAW_GUI);
    ObjectLists_Build();
    int32_t id = Make(0, 0, o)->id;
    RunGlobal.currentView = 3;
    Platform_GuiWidth = 320;
    Run_DrawViews();
    const std::vector<Seen> expected = {
        {"draw", id, 0, {0, 0, 2000, 1500}, {0, 0, 2000, 1500, 0}, false, {0, 0, 640, 480}},
        {"gui", id, 0, {0, 0, 320, 480}, {0, 0, 320, 480, 0}, false, {0, 0, 640, 480}},
    };
    EXPECT_EQ(g_seen, expected);
}

// The GUI pass looks at the room's instances only when some object draws there: with none
// it still leaves its own area set, and a handler an object only inherits counts.
TEST_F(RoomDraw, TheGuiPassFindsInheritedHandlers) {
    int32_t parent = AddObject();
    int32_t child = AddObject(-1, 0, parent), other = AddObject();
    ObjectLists_Build();
    int32_t id = Make(0, 0, child)->id;
    Make(0, 0, other);
    Run_DrawViews();
    EXPECT_TRUE(g_seen.empty());
    EXPECT_EQ(std::vector<int32_t>(Draw_CurrentViewArea, Draw_CurrentViewArea + 4), (std::vector<int32_t>{0, 0, 640, 480}));

    Handle(parent, EVENT_DRAW, 64, DRAW_GUI);
    ObjectLists_Build();
    Run_DrawViews();
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].event, "gui");
    EXPECT_EQ(g_seen[0].id, id);
}
