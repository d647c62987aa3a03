// A world for the collision, movement and instance built-ins: sprites with plain and per-pixel
// masks, event handlers that record their calls, and built-ins called for a self and other.
#pragma once
#include "Files/Code/Code_Error.h"
#include "Files/Language/Code_Execute.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Request.h"
#include "Files/Run/Run_Save.h"
#include "World_Test.h"

#include <functional>
#include <initializer_list>
#include <vector>

struct MotionTest : WorldTest {
    // A handler's call: which handler, for whom.
    struct EventCall {
        int32_t handler;
        CInstance* self;
    };
    static std::vector<EventCall>& Calls() {
        static std::vector<EventCall> calls;
        return calls;
    }
    // What a handler does besides recording itself (per handler number).
    static std::function<void(CInstance*)>& Action(int32_t handler) {
        static std::function<void(CInstance*)> actions[4];
        return actions[handler];
    }
    template <int32_t I> static void Record(CInstance* self, CInstance*) {
        Calls().push_back({I, self});
        if (Action(I)) Action(I)(self);
    }
    static inline const NativeFunctionEntry kNatives[4] = {
        {"h0", (void*)&Record<0>}, {"h1", (void*)&Record<1>}, {"h2", (void*)&Record<2>}, {"h3", (void*)&Record<3>}};

    int32_t box16 = -1;     // 16 x 16, every pixel set, not per-pixel
    int32_t rightHalf = -1; // 16 x 16, per-pixel, only columns 8 to 15 set
    uint8_t mask[16 * 16] = {};

    void SetUp() override {
        WorldTest::SetUp();
        Code_SetNativeFunctions(kNatives, 4);
        Calls().clear();
        for (auto i = 0; i < 4; ++i) Action(i) = nullptr;
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 8; x < 16; ++x) mask[y * 16 + x] = 1;
        box16 = AddSprite(16, 16, 0, 0);
        rightHalf = AddSprite(16, 16, 0, 0, true, mask);
        Run_RoomChangeRequest = ROOM_CHANGE_NONE;
        Code_Error_ResetState();
    }
    void TearDown() override {
        Run_RoomChangeRequest = ROOM_CHANGE_NONE;
        GameLoad_Clear();
        Code_Error_ResetState();
        WorldTest::TearDown();
    }

    // Handler number `handler` for the object's event (type, subtype 0).
    static void SetHandler(int32_t object, int32_t type, int32_t handler) {
        ObjectEventList& list = VM_FindObject(object)->m_events[type];
        ASSERT_EQ(list.count, 0);
        list.count = 1;
        list.events = (CEvent**)MM_ALLOC(sizeof(CEvent*), true);
        list.events[0] = new CEvent;
        list.events[0]->m_code = new CCode(handler, false);
    }
    int32_t AddSolid(int32_t sprite) {
        int32_t o = AddObject(sprite);
        VM_FindObject(o)->m_flags |= OBJECT_SOLID;
        return o;
    }

    // Calls a built-in for self and other with real arguments (or texts); the result's real.
    using Builtin = void(ScriptValue*, CInstance*, CInstance*, int32_t, ScriptValue*);
    static double Call(Builtin* f, CInstance* self, std::initializer_list<double> args, CInstance* other = nullptr) {
        std::vector<ScriptValue> a;
        for (double x : args) {
            ScriptValue v{};
            v.real = x;
            a.push_back(v);
        }
        ScriptValue result{};
        f(&result, self, other, int32_t(a.size()), a.empty() ? nullptr : a.data());
        EXPECT_EQ(result.kind, VALUE_REAL);
        return result.real;
    }
};
