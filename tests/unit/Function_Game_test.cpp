// The instance, room and game built-ins: registration, create/copy/destroy/change with their
// events, (de)activation, room requests, game end/restart/save/load and the error texts.
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Function.h"
#include "Files/Motion/Motion_Collision.h"
#include "Files/Object/Instance_Command.h"
#include "Files/Object/Object_Events.h"
#include "Files/Room/Room_Registry.h"
#include "Files/Run/Function_Game.h"
#include "Files/Run/Run_Global.h"
#include "Files/Runner/Runner_Load.h"
#include "Motion_Test.h"

#include <cstring>
#include <string>

namespace {
// Fixture for the game built-ins. TearDown frees the rooms and resets Run_RoomIndex to -1, so no
// current room carries into the next test.
struct GameBuiltins : MotionTest {
    void TearDown() override {
        Room_Free();
        Run_RoomIndex = -1;
        MotionTest::TearDown();
    }
    // Three rooms in the order 2, 0, 1, the current one cur.
    void MakeRooms(int32_t cur) {
        // The header is sized to hold the order at Runner_RoomOrderPosition(800) plus 16 bytes,
        // enough for the four int32 values of the order.
        Room_Clear();
        for (int32_t i = 0; i < 3; ++i) Room_Add();
        const int32_t version = 800;
        std::vector<uint8_t> header(Runner_RoomOrderPosition(version) + 16);
        // The order is led by 3, the number of entries after it, then 2, 0, 1. Room_ReadOrder
        // takes it from the header at that position.
        const int32_t order[4] = {3, 2, 0, 1};
        std::memcpy(header.data() + Runner_RoomOrderPosition(version), order, sizeof order);
        Room_ReadOrder(header.data(), version);
        Run_RoomIndex = cur;
    }
    // True when the output console got an error line holding text since the last call.
    size_t seen = 0;
    // Searches only the output printed since the previous call. seen moves to the end whether or
    // not the text was found, so each report is matched once.
    bool Reported(const std::string& text) {
        std::string out = Output();
        bool found = out.find("ERROR!!! :: " + text, seen) != std::string::npos ||
                     out.find(text, seen) != std::string::npos;
        seen = out.size();
        return found;
    }
};
} // namespace

TEST_F(GameBuiltins, The83NamesAreRegisteredInOrderWithTheirCounts) {
    // Registration is probed at chosen indices rather than in full, with the total fixed at 83.
    Game_RegisterFunctions();
    ASSERT_EQ(BuiltinFunctionCount, 83);
    struct Probe {
        int32_t at;
        const char* name;
        int32_t count;
    };
    for (Probe p : {Probe{0, "move_random", 2}, Probe{3, "place_meeting", 3}, Probe{20, "path_start", 4},
                    Probe{22, "mp_linear_step", 4}, Probe{40, "mp_grid_draw", 1}, Probe{41, "collision_point", 5},
                    Probe{46, "instance_find", 2}, Probe{53, "instance_create", 3}, Probe{56, "instance_destroy", 0},
                    Probe{62, "instance_deactivate_all", 1}, Probe{68, "room_goto", 1},
                    Probe{76, "game_load", 1}, Probe{77, "game_save", 1}, Probe{82, "sleep", 1}}) {
        EXPECT_STREQ(BuiltinFunctions[p.at].name, p.name);
        EXPECT_EQ(BuiltinFunctions[p.at].argumentCount, p.count) << p.name;
    }
    // Slots 12 and 13 hold the same function pointer.
    EXPECT_EQ(BuiltinFunctions[12].function, BuiltinFunctions[13].function); // move_bounce(_solid)
}

TEST_F(GameBuiltins, ErrorTextAppendsTheNumber) {
    // The number is appended as an integer, so -12 becomes "-12".
    EXPECT_STREQ(Command_ErrorText("Unexisting room number: ", -12), "Unexisting room number: -12");
    EXPECT_STREQ(Command_ErrorText("x", 0), "x0");
}

TEST_F(GameBuiltins, InstanceCreateRunsCreateWithTheInstanceInTheRoom) {
    int32_t obj = AddObject(box16);
    SetHandler(obj, EVENT_CREATE, 0);
    double countInCreate = -1;
    // The Create handler counts the object's instances. A count of 1 means the new instance is
    // already in its object's lists when Create runs.
    Action(0) = [&](CInstance*) { countInCreate = Instance_Number(obj); };
    double id = Call(F_InstanceCreate, nullptr, {5, 6, double(obj)});
    CInstance* inst = VM_FindInstance(int32_t(id));
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(inst->x, 5.0f);
    EXPECT_EQ(inst->created, 1);
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].self, inst);
    EXPECT_EQ(countInCreate, 1);

    // Object 99 does not exist, so the call returns -1 and reports.
    EXPECT_EQ(Call(F_InstanceCreate, nullptr, {0, 0, 99}), -1);
    EXPECT_TRUE(Reported("Creating instance for non-existing object: 99"));
    // Zeroed arguments with the first marked as a string are refused as an illegal type, with -1.
    ScriptValue args[3] = {};
    args[0].kind = VALUE_STRING;
    args[2].real = obj;
    ScriptValue result{};
    F_InstanceCreate(&result, nullptr, nullptr, 3, args);
    EXPECT_EQ(result.real, -1);
    EXPECT_TRUE(Reported("instance_create( ) error: Illegal type"));
    EXPECT_EQ(Instance_Create(1, 1, 99), -1);
}

TEST_F(GameBuiltins, DestroyRaisesItsEventOnce) {
    int32_t obj = AddObject(box16);
    SetHandler(obj, EVENT_DESTROY, 1);
    CInstance* inst = Make(0, 0, obj);
    // The Destroy handler destroys itself again. Only one event call results, and a later direct
    // Instance_Destroy raises none.
    Action(1) = [](CInstance* self) { Call(F_InstanceDestroy, self, {}); };
    Call(F_InstanceDestroy, inst, {});
    EXPECT_EQ(Calls().size(), 1u);
    EXPECT_EQ(inst->marked, 1);
    Instance_Destroy(inst);
    EXPECT_EQ(Calls().size(), 1u);
}

TEST_F(GameBuiltins, PositionDestroyTakesEveryInstanceAtThePoint) {
    int32_t plain = AddObject(box16);
    int32_t halves = AddObject(rightHalf);
    CInstance* a = Make(0, 0, plain);
    CInstance* b = Make(0, 0, halves); // the point lies on its empty half
    CInstance* c = Make(0, 0, plain);
    c->deactivated = 1; // still in the active list: included
    // At point (2,2) the plain box is hit. The right-half mask is empty there, so b survives. c is
    // flagged deactivated but still in the active list, so it is destroyed too.
    Call(F_PositionDestroy, nullptr, {2, 2});
    EXPECT_EQ(a->marked, 1);
    EXPECT_EQ(b->marked, 0);
    EXPECT_EQ(c->marked, 1);
}

TEST_F(GameBuiltins, ChangeInstanceEvents) {
    int32_t from = AddObject(box16);
    int32_t to = AddObject(rightHalf);
    SetHandler(from, EVENT_DESTROY, 1);
    SetHandler(to, EVENT_CREATE, 2);
    struct Case {
        const char* what;
        int32_t object;
        double perform;
        bool destroyDone;
        std::vector<int32_t> handlers;
        int32_t objectAfter;
    };
    // With events, from's Destroy (1) runs, then to's Create (2). destroyDone skips the Destroy.
    // Changing into its own object runs nothing. The sprite follows the object afterwards.
    const Case cases[] = {
        {"with events", to, 1, false, {1, 2}, to},
        {"without events", to, 0, false, {}, to},
        {"Destroy already ran", to, 1, true, {2}, to},
        {"into its own object", from, 1, false, {}, from},
    };
    for (const Case& c : cases) {
        CInstance* inst = Make(0, 0, from);
        inst->destroyDone = c.destroyDone;
        Calls().clear();
        Call(F_InstanceChange, inst, {double(c.object), c.perform});
        std::vector<int32_t> handlers;
        for (const EventCall& e : Calls()) handlers.push_back(e.handler);
        EXPECT_EQ(handlers, c.handlers) << c.what;
        EXPECT_EQ(inst->object_index, c.objectAfter) << c.what;
        EXPECT_EQ(inst->sprite_index, c.objectAfter == to ? rightHalf : box16) << c.what;
    }
    CInstance* inst = Make(0, 0, from);
    Calls().clear();
    // An unknown object is reported and runs no event. position_change and instance_sprite report
    // their own missing ids in the same way.
    Call(F_InstanceChange, inst, {77, 1});
    EXPECT_TRUE(Reported("Asking to change into non-existing object: 77"));
    EXPECT_TRUE(Calls().empty());
    Call(F_PositionChange, nullptr, {2, 2, 77, 1});
    EXPECT_TRUE(Reported("Asking to change into non-existing object: 77"));
    Call(F_InstanceSprite, inst, {55});
    EXPECT_TRUE(Reported("Setting instance to non-existing sprite: 55"));
    Call(F_InstanceSprite, inst, {double(rightHalf)});
    EXPECT_EQ(inst->sprite_index, rightHalf);
}

TEST_F(GameBuiltins, CopyTakesEverythingButTheId) {
    int32_t obj = AddObject(box16);
    SetHandler(obj, EVENT_CREATE, 0);
    CInstance* self = Make(12, 34, obj);
    self->SetHSpeed(3);
    // Perform 0 skips Create, and 1 runs it once. The copy count grows to 2, then 3, with self
    // included.
    for (double perform : {0.0, 1.0}) {
        Calls().clear();
        double id = Call(F_InstanceCopy, self, {perform});
        CInstance* copy = VM_FindInstance(int32_t(id));
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy->id, self->id);
        EXPECT_EQ(copy->x, 12.0f);
        EXPECT_EQ(copy->hspeed, 3.0f);
        EXPECT_EQ(Calls().size(), perform ? 1u : 0u);
        EXPECT_EQ(Instance_Number(obj), perform ? 3 : 2); // in its object's lists
    }
}

TEST_F(GameBuiltins, DeactivationAndActivationByObjectAndAll) {
    int32_t parent = AddObject(box16);
    int32_t child = AddObject(box16, 0, parent);
    int32_t other = AddObject(box16);
    CInstance* self = Make(0, 0, child);
    CInstance* p = Make(0, 0, parent);
    CInstance* o = Make(0, 0, other);
    auto flags = [&] { return std::vector<int>{self->deactivated, p->deactivated, o->deactivated}; };

    // Argument 1 spares self, so the parent and the other are deactivated.
    Call(F_InstanceDeactivateAll, self, {1});
    EXPECT_EQ(flags(), (std::vector<int>{0, 1, 1}));
    EXPECT_EQ(PendingActivationList.count, 3);
    Call(F_InstanceActivateAll, self, {});
    EXPECT_EQ(flags(), (std::vector<int>{0, 0, 0}));
    // -3 deactivates all three, self included.
    Call(F_InstanceDeactivateObject, self, {-3});
    EXPECT_EQ(flags(), (std::vector<int>{1, 1, 1}));
    // Activating the parent also reaches self, an instance of its child object.
    Call(F_InstanceActivateObject, self, {double(parent)}); // with its descendants
    EXPECT_EQ(flags(), (std::vector<int>{0, 0, 1}));
    // A number that is an instance id activates that instance alone. The child object then
    // deactivates only self.
    Call(F_InstanceActivateObject, self, {double(o->id)});
    Call(F_InstanceDeactivateObject, self, {double(child)});
    EXPECT_EQ(flags(), (std::vector<int>{1, 0, 0}));
    // With o passed as the fourth argument to Call, -2 deactivates o. -1 then activates self.
    Call(F_InstanceDeactivateObject, self, {-2}, o);
    Call(F_InstanceActivateObject, self, {-1});
    EXPECT_EQ(flags(), (std::vector<int>{0, 0, 1}));
    Call(F_InstanceDeactivateObject, self, {-4}); // names no object: nothing
    EXPECT_EQ(flags(), (std::vector<int>{0, 0, 1}));
    // Once p is marked, deactivate_all skips it, so with 0 only self changes.
    Instance_MarkForRemoval(p); // marked instances are no candidates
    Call(F_InstanceDeactivateAll, self, {0});
    EXPECT_EQ(flags(), (std::vector<int>{1, 0, 1}));
}

TEST_F(GameBuiltins, DeactivationByRegion) {
    int32_t obj = AddObject(box16);
    int32_t bare = AddObject(-1);
    CInstance* self = Make(0, 0, obj);      // box 0..15
    CInstance* edge = Make(100, 50, obj);   // touches x = 100
    CInstance* outside = Make(101, 0, obj); // box from 101
    CInstance* point = Make(100, 100, bare); // no sprite: by position, edges included
    auto flags = [&] {
        return std::vector<int>{self->deactivated, edge->deactivated, outside->deactivated, point->deactivated};
    };
    // The region's right and bottom edges count: edge touches x = 100, and point sits at (100,100)
    // by position. The fifth argument picks inside (1) or outside (0), and the sixth spares self.
    Call(F_InstanceDeactivateRegion, self, {0, 0, 100, 100, 1, 1});
    EXPECT_EQ(flags(), (std::vector<int>{0, 1, 0, 1}));
    Call(F_InstanceActivateRegion, self, {0, 0, 100, 100, 1});
    EXPECT_EQ(flags(), (std::vector<int>{0, 0, 0, 0}));
    // Outside deactivates only the instance whose box starts at 101.
    Call(F_InstanceDeactivateRegion, self, {0, 0, 100, 100, 0, 0});
    EXPECT_EQ(flags(), (std::vector<int>{0, 0, 1, 0}));
    Call(F_InstanceDeactivateRegion, self, {0, 0, 100, 100, 1, 0});
    EXPECT_EQ(flags(), (std::vector<int>{1, 1, 1, 1}));
}

TEST_F(GameBuiltins, RoomRequests) {
    // With the order 2, 0, 1 and current room 0, previous is 2, next is 1, and restart asks for 0.
    MakeRooms(0); // order 2, 0, 1
    struct Case {
        const char* what;
        std::function<void()> call;
        int32_t request;
        const char* error; // a fatal error text, or null
    };
    const Case cases[] = {
        {"room_goto", [] { Call(F_RoomGoto, nullptr, {2}); }, 2, nullptr},
        {"room_goto missing", [] { Call(F_RoomGoto, nullptr, {5}); }, ROOM_CHANGE_FATAL, "Unexisting room number: 5"},
        {"room_goto_previous", [] { Call(F_RoomGotoPrevious, nullptr, {}); }, 2, nullptr},
        {"room_goto_next", [] { Call(F_RoomGotoNext, nullptr, {}); }, 1, nullptr},
        {"room_restart", [] { Call(F_RoomRestart, nullptr, {}); }, 0, nullptr},
        {"game_end", [] { Call(F_GameEnd, nullptr, {}); }, ROOM_CHANGE_END, nullptr},
        {"game_restart", [] { Call(F_GameRestart, nullptr, {}); }, ROOM_CHANGE_RESTART, nullptr},
    };
    for (const Case& c : cases) {
        // The request and the transition kind are preset each time to show that every call writes
        // both, the transition always back to 0.
        Run_RoomChangeRequest = ROOM_CHANGE_NONE;
        RunGlobal.transitionKind = 5;
        Code_Error_ResetState();
        c.call();
        EXPECT_EQ(Run_RoomChangeRequest, c.request) << c.what;
        EXPECT_EQ(RunGlobal.transitionKind, 0) << c.what;
        if (c.error) {
            EXPECT_TRUE(Reported(c.error)) << c.what;
        }
    }
    // Past either end of the order.
    for (int32_t cur : {2, 1}) {
        // Room 2 is first in the order and room 1 is last. Stepping past either end requests a
        // fatal change with its text.
        MakeRooms(cur);
        Run_RoomChangeRequest = ROOM_CHANGE_NONE;
        Code_Error_ResetState();
        if (cur == 2) Call(F_RoomGotoPrevious, nullptr, {});
        else Call(F_RoomGotoNext, nullptr, {});
        EXPECT_EQ(Run_RoomChangeRequest, ROOM_CHANGE_FATAL);
        EXPECT_NE(Output().find(cur == 2 ? "Moving to previous room before the first room."
                                         : "Moving to next room after the last room."),
                  std::string::npos);
    }
    // room_previous / room_next answer without requesting anything.
    Run_RoomChangeRequest = ROOM_CHANGE_NONE;
    struct Neighbour {
        double room, previous, next;
    };
    // room_previous and room_next answer from the order for any room. Room 7 is not in it, so both
    // give -1.
    for (Neighbour n : {Neighbour{2, -1, 0}, Neighbour{0, 2, 1}, Neighbour{1, 0, -1}, Neighbour{7, -1, -1}}) {
        EXPECT_EQ(Call(F_RoomPrevious, nullptr, {n.room}), n.previous) << n.room;
        EXPECT_EQ(Call(F_RoomNext, nullptr, {n.room}), n.next) << n.room;
    }
    EXPECT_EQ(Run_RoomChangeRequest, ROOM_CHANGE_NONE);
}

TEST_F(GameBuiltins, SaveAndLoadTakeOnlyTheirOwnArgumentKind) {
    OwnedValue text("slot1.sav");
    OwnedValue real(3);
    OwnedValue noBuffer(7);
    int32_t id = Buffer_Create(16, BUFFER_GROW, 1);
    // The first buffer created has id 0, and real is set to name it.
    ASSERT_EQ(id, 0);
    real.v.real = id;
    IBuffer* buffer = Buffer_Get(id);
    OwnedValue result;
    // Every call must give -1, whatever happens.
    auto call = [&](GameBuiltin* f, ScriptValue* arg, int32_t argc) {
        result.Reset();
        f(&result.v, nullptr, nullptr, argc, arg);
        EXPECT_EQ(result.v.real, -1);
    };
    // game_save_buffer writes at once, and only for a real.
    call(F_GameSaveBuffer, &text.v, 1);
    EXPECT_EQ(buffer->position, 0);
    call(F_GameSaveBuffer, &real.v, 1);
    EXPECT_GT(buffer->position, 0);
    // game_load_buffer queues a real that names a buffer; game_load a text.
    call(F_GameLoadBuffer, &text.v, 1);
    call(F_GameLoadBuffer, &noBuffer.v, 1);
    EXPECT_NE(Trace().find("WARNING: No buffer available for 7\n"), std::string::npos);
    // game_load with no arguments, or with a real, queues nothing, so no "already queued" line
    // appears yet.
    call(F_GameLoad, &text.v, 0);
    call(F_GameLoad, &real.v, 1);
    EXPECT_EQ(Trace().find("already queued"), std::string::npos);
    // The first text queues a load, and the second is ignored with the warning.
    call(F_GameLoad, &text.v, 1);
    call(F_GameLoad, &text.v, 1);
    EXPECT_NE(Trace().find("WARNING: Load game being ignored due to load game already queued\n"), std::string::npos);
    Buffer_FreeAll();
}
