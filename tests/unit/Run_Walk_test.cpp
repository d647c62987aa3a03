// The step's walks through copied arrays must visit what walks by the links visit, in the same
// order, while events make, destroy, move, (de)activate and change instances under them.
#include "Files/Object/Instance_Command.h"
#include "Files/Object/Object_Events.h"
#include "Files/Run/Run_Draw.h"
#include "Files/Run/Run_Events.h"
#include "Files/Run/Run_Step.h"
#include "Files/Run/Run_Walk.h"
#include "World_Test.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {
std::vector<std::string> g_log;
std::vector<int32_t> g_objects;
uint32_t g_seed = 1;

uint32_t Next() {
    g_seed = g_seed * 1103515245u + 12345u;
    return (g_seed >> 8) & 0xFFFFFF;
}

CInstance* AnyInstance() {
    if (!Run_Room || Run_Room->m_active.count == 0) return nullptr;
    int32_t n = int32_t(Next() % uint32_t(Run_Room->m_active.count));
    CInstance* inst = Run_Room->m_active.first;
    while (n-- > 0 && inst->next)
        inst = inst->next;
    return inst;
}

// Out of how many handlers one makes a change: 1 in a busy world; in a quiet one most steps
// change nothing the step's survey found, and the passes after it go by what it found.
uint32_t g_changeEvery = 1;

// Now and then a change of the kind a game's events make.
void Disturb(CInstance* self) {
    if (Next() % g_changeEvery != 0) return;
    CInstance* other = AnyInstance();
    switch (Next() % 14) {
    case 0:
        Command_CreateInstance(g_objects[Next() % g_objects.size()], float(Next() % 640),
                               float(Next() % 480));
        break;
    case 1:
        Command_DestroyInstance(self);
        break;
    case 2:
        if (other) Command_DestroyInstance(other);
        break;
    case 3:
        self->depth = float(int32_t(Next() % 7) - 3);
        PendingDepthChangeList.AddOnce(self, self->queuedDepthChange);
        break;
    case 4:
        self->ChangeObject(g_objects[Next() % g_objects.size()]);
        break;
    case 5:
        if (other) Instance_Deactivate(other);
        break;
    case 6:
        Instance_ActivateAll();
        break;
    case 7:
        self->visible ^= 1;
        break;
    case 8:
        self->SetHSpeed(float(int32_t(Next() % 5) - 2));
        break;
    case 9:
        self->gravity = float(Next() % 2);
        break;
    case 10: // adding a zero speed makes it a positive zero; from a positive one it is no move
        if (Next() % 2) self->SetPosition(0.0f, self->y);
        self->SetPosition(-0.0f, self->y);
        break;
    case 11:
        self->friction = 0.25f;
        self->SetSpeed(float(Next() % 3));
        break;
    case 12:
        if (other) other->SetVSpeed(float(Next() % 2));
        break;
    case 13: // never equal to its sum: the motion pass moves it, in its order
        if (Next() % 4 == 0) self->SetPosition(self->x, std::numeric_limits<float>::quiet_NaN());
        break;
    default:
        break;
    }
}

void Note(const char* what, CInstance* self) {
    g_log.push_back(std::string(what) + " " + std::to_string(self->id));
    Disturb(self);
}
void begin_step(CInstance* self, CInstance*) {
    Note("begin", self);
}
void step(CInstance* self, CInstance*) {
    Note("step", self);
}
void end_step(CInstance* self, CInstance*) {
    Note("end", self);
}
void animation_end(CInstance* self, CInstance*) {
    if (Next() % 4 == 0) Note("animation end", self);
}
const NativeFunctionEntry kNatives[] = {{"begin_step", (void*)&begin_step},
                                        {"step", (void*)&step},
                                        {"end_step", (void*)&end_step},
                                        {"animation_end", (void*)&animation_end}};

const int32_t kCopiesFrom = Run_WalkCopiesFrom;

struct Walks : WorldTest {
    // The log of a run of steps on a random world, and the room as it is after each step.
    // copies: the walks through the copies and the passes after the animation pass by its
    // survey; else every walk by the links, each pass over the whole list.
    std::vector<std::string> Play(bool copies, uint32_t changeEvery) {
        Run_WalkCopiesFrom = copies ? 0 : INT32_MAX;
        Run_SurveyPasses = copies;
        g_changeEvery = changeEvery;
        g_log.clear();
        g_objects.clear();
        g_seed = 99;
        Code_SetNativeFunctions(kNatives, 4);
        for (int32_t i = 0; i < 5; ++i)
            g_objects.push_back(AddObject(-1, int32_t(i % 3) - 1, i >= 3 ? g_objects[0] : -1));
        Handle(g_objects[0], EVENT_STEP, STEP_BEGIN, 0);
        Handle(g_objects[0], EVENT_STEP, STEP_NORMAL, 1);
        Handle(g_objects[1], EVENT_STEP, STEP_NORMAL, 1);
        Handle(g_objects[2], EVENT_STEP, STEP_END, 2);
        // Without Animation End handlers the animation pass runs from the back.
        if (changeEvery == 1) Handle(g_objects[4], EVENT_OTHER, OTHER_ANIMATION_END, 3);
        ObjectLists_Build();
        for (int32_t i = 0; i < 120; ++i) {
            CInstance* inst =
                Make(float(Next() % 640), float(Next() % 480), g_objects[Next() % g_objects.size()]);
            inst->visible = Next() % 2;
            if (i % 17 == 0) inst->x = -0.0f;
            if (i % 23 == 0) inst->hspeed = 1;
        }
        for (int32_t s = 0; s < 30; ++s) {
            for (int32_t k = 0; k < 4; ++k)
                if (CInstance* inst = AnyInstance()) Disturb(inst);
            Run_FlushPending();
            Run_Step();
            // The draw walk, with changes made while it runs.
            Run_MergeByDepth(
                &room,
                [](const RoomDrawItem& item, void*) {
                    if (item.kind != RoomDrawItem::INSTANCE) return;
                    Note("draw", item.instance);
                },
                nullptr);
            Run_FlushPending();
            room.RemoveMarkedInstances();
            std::string state = "room";
            for (CInstance* inst = room.m_active.first; inst; inst = inst->next)
                state += " " + std::to_string(inst->id) + ":" + std::to_string(inst->object_index) + "@" +
                         std::to_string(inst->x) + "," + (std::signbit(inst->x) ? "-" : "+") +
                         std::to_string(inst->y) + "/" + std::to_string(inst->depth);
            g_log.push_back(state);
        }
        End();
        Begin();
        Run_WalkCopiesFrom = kCopiesFrom;
        Run_SurveyPasses = true;
        return g_log;
    }
};

TEST_F(Walks, CopiesVisitWhatTheLinksVisitWhileEventsChangeTheWorld) {
    for (uint32_t changeEvery : {1u, 40u, 400u}) {
        SCOPED_TRACE(testing::Message() << "a change in " << changeEvery << " handlers");
        std::vector<std::string> links = Play(false, changeEvery);
        std::vector<std::string> copies = Play(true, changeEvery);
        ASSERT_GT(links.size(), 1000u);
        for (const char* what : {"begin ", "step ", "end ", changeEvery == 1 ? "animation end " : "draw ", "draw "})
            EXPECT_TRUE(std::any_of(links.begin(), links.end(), [&](const std::string& s) {
                return s.rfind(what, 0) == 0;
            })) << what;
        ASSERT_EQ(copies.size(), links.size());
        for (size_t i = 0; i < links.size(); ++i)
            ASSERT_EQ(copies[i], links[i]) << "at entry " << i;
    }
}
} // namespace

namespace {
// The draw walk steps over hidden instances in a tight loop that looks ahead: an instance a
// Draw event shows or hides is drawn or passed over as it is when the walk reaches it, near
// the one drawn or far behind it. After a step the walk goes by the instances its survey found
// drawn, and one shown or hidden since (by an event after the animation pass, or by a Draw
// event) is drawn as it is then all the same.
TEST_F(Walks, TheDrawWalkSeesVisibilityAsADrawEventLeftIt) {
    struct Case {
        int32_t changed;  // the place in the list the first drawn instance's Draw event changes
        bool show;        // shows it, or hides it (it starts shown)
    };
    enum Mode { LINKS, COPIES, SURVEYED, CHANGED_AFTER_SURVEY };
    const int32_t count = 40;
    static std::vector<CInstance*> made;
    static Case current;
    static Mode mode;
    for (Mode m : {LINKS, COPIES, SURVEYED, CHANGED_AFTER_SURVEY})
        for (Case c : {Case{38, true}, Case{31, true}, Case{22, true}, Case{0, true}, Case{38, false},
                       Case{30, false}, Case{0, false}}) {
            SCOPED_TRACE(testing::Message() << "place " << c.changed << (c.show ? " shown" : " hidden") << " mode "
                                            << int(m));
            End();
            Begin();
            Run_WalkCopiesFrom = m == LINKS ? INT32_MAX : 0;
            int32_t o = AddObject();
            ObjectLists_Build();
            made.clear();
            for (int32_t i = 0; i < count; ++i) {
                made.push_back(Make(0, 0, o));
                made.back()->visible = i == count - 1 || (i == c.changed && !c.show);
            }
            current = c;
            mode = m;
            if (m >= SURVEYED) Run_Step();
            if (m == CHANGED_AFTER_SURVEY) made[size_t(c.changed)]->visible = c.show;
            std::vector<int32_t> drawn;
            Run_MergeByDepth(
                &room,
                [](const RoomDrawItem& item, void* context) {
                    auto place = int32_t(std::find(made.begin(), made.end(), item.instance) - made.begin());
                    static_cast<std::vector<int32_t>*>(context)->push_back(place);
                    if (place == count - 1 && mode != CHANGED_AFTER_SURVEY)
                        made[size_t(current.changed)]->visible = current.show;
                },
                &drawn);
            EXPECT_EQ(drawn, c.show ? (std::vector<int32_t>{count - 1, c.changed}) : std::vector<int32_t>{count - 1});
            Run_WalkCopiesFrom = kCopiesFrom;
        }
}
} // namespace
