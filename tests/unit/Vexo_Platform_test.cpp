// The platform layer's part in the step: script calls a platform layer queued (whole records
// run, others dropped), the purchase event for the instances that existed before it, and the
// platform's constants and drawing area.
#include "Files/Language/Code_Constant.h"
#include "Files/Code/Code_Error.h"
#include "Files/Function/Vexo_Functions.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/IO/IO_Services.h"
#include "Files/Object/Object_Events.h"
#include "Files/Script/Script_Main.h"
#include "Files/Support/Support_Data_Structures.h"
#include "World_Test.h"

#include <string>
#include <vector>

namespace {
// Test games folder, set by the build.
const std::filesystem::path kGames = WARPLINE_TEST_GAMES;

// Calls recorded by Record and Purchase, in order; cleared in SetUp.
std::vector<std::string> g_calls;
// Script 0 of the test game: records its arguments.
ScriptValue* Record(CInstance*, CInstance*, ScriptValue* result, int32_t n, ScriptValue** args) {
    // Strings are written as they are and numbers as whole numbers, so (0, 2, "text", 5) with n =
    // 2 after the header gives "script(text,5)".
    std::string call = "script(";
    for (int32_t i = 0; i < n; ++i) {
        const ScriptValue* v = args[i];
        call += (i ? "," : "") + (Value_Kind(v) == VALUE_STRING ? std::string(v->str ? v->str : "")
                                                              : std::to_string(int(v->real)));
    }
    g_calls.push_back(call + ")");
    // The script's result is always the real 0.
    result->kind = VALUE_REAL;
    result->real = 0;
    return result;
}
// Set in SetUp so Purchase can make an instance in the test's world.
TestWorld* g_world = nullptr;
int32_t g_object = -1;
// The purchase event: counts, and makes one more instance that must not see it.
void Purchase(CInstance* self, CInstance*) {
    g_calls.push_back("purchase " + std::to_string(self->id));
    // Only the first call makes a new instance; the two expected calls show it gets no event of
    // its own.
    if (g_calls.size() == 1) g_world->Make(0, 0, g_object);
}
// Handler for native slots the tests do not watch.
void Nothing(CInstance*, CInstance*) {}

// Index 3 is Purchase, the index the purchase test passes to Handle; test_script and f7 both
// record.
const NativeFunctionEntry kNatives[] = {
    {"test_create", (void*)&Nothing, NATIVE_EVENT}, {"test_step", (void*)&Nothing, NATIVE_EVENT},
    {"test_script", (void*)&Record, NATIVE_SCRIPT}, {"f3", (void*)&Purchase, NATIVE_EVENT},
    {"f4", (void*)&Nothing, NATIVE_EVENT},          {"f5", (void*)&Nothing, NATIVE_EVENT},
    {"f6", (void*)&Nothing, NATIVE_EVENT},          {"f7", (void*)&Record, NATIVE_SCRIPT},
};

struct PlatformHooks : WorldTest {
    void SetUp() override {
        WorldTest::SetUp();
        g_calls.clear();
        g_world = this;
        // The natives are installed before any game is loaded.
        Code_SetNativeFunctions(kNatives, int32_t(std::size(kNatives)));
    }
    void TearDown() override {
        // Queue ids and the news flag are reset, since DS_FreeAll frees the queues they would
        // name.
        Platform_ScriptCallQueue = Platform_IapEventQueue = -1;
        Platform_IapNews = false;
        DS_FreeAll();
        Script_Clear();
        Code_Error_ResetState();
        g_world = nullptr;
        WorldTest::TearDown();
    }
    // Builds a data-structure queue from the values in order and returns its stored id.
    static int32_t Queue(std::vector<OwnedValue*> values) {
        auto* q = new CDS_Queue;
        for (OwnedValue* v : values) q->Enqueue(&v->v);
        return DS_Queues.Store(q);
    }
};
} // namespace

TEST_F(PlatformHooks, QueuedScriptCallsRunWholeRecordsAndDropTheRest) {
    ASSERT_TRUE(Load(kGames / "resources.kxr") && Script_Prepare()) << Trace();
    OwnedValue s0(0.0), n2(2.0), text("text"), five(5.0), stray("stray"), s0b(0.0), n0(0.0), neg(-1.0), s0c(0.0),
        n5(5.0), one(1.0);
    Platform_ScriptCallQueue = Queue({&s0, &n2, &text, &five, &stray, &s0b, &n0, &neg, &s0c, &n5, &one});
    Platform_RunQueuedScriptCalls();
    // 0,2,"text",5 runs script 0 with two arguments; "stray" is dropped; 0,0 runs it with none;
    // -1 is dropped; 0,5,1 claims more arguments than are left and is taken off unrun.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"script(text,5)", "script()"}));
    // The queue ends empty, dropped values included.
    EXPECT_EQ(DS_QueueSize(Platform_ScriptCallQueue), 0);
}

TEST_F(PlatformHooks, PurchaseNewsRaisesOther66OnceForTheInstancesThatExisted) {
    g_object = AddObject();
    Handle(g_object, EVENT_OTHER, 66, 3);
    ObjectLists_Build();
    CInstance* a = Make(0, 0, g_object);
    CInstance* b = Make(0, 0, g_object);
    OwnedValue news("bought");
    Platform_IapEventQueue = Queue({&news});
    // Without news, dispatch raises nothing.
    Platform_DispatchIapEvents(); // no news yet
    EXPECT_TRUE(g_calls.empty());
    Platform_IapNews = true;
    Platform_DispatchIapEvents();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"purchase " + std::to_string(a->id), "purchase " + std::to_string(b->id)}));
    // Dispatch clears the news flag and empties the queue.
    EXPECT_FALSE(Platform_IapNews);
    EXPECT_EQ(DS_QueueSize(Platform_IapEventQueue), 0);
}

TEST_F(PlatformHooks, TheConstantsAndTheDrawingArea) {
    // Constants are freed first so the finds see only the ones OS_RegisterConstants adds.
    Code_Constant_Free();
    OS_RegisterConstants();
    struct Case {
        const char* name;
        double value;
    } cases[] = {{"os_llvm_ios", 65539}, {"ds_type_queue", 4}, {"os_win8native", 9}, {"device_emulator", 256},
                 {"browser_ie_mobile", 10}, {"achievement_challenge_launched", 1011}, {"asset_timeline", 8},
                 {"leaderboard_type_time_mins_secs", 1}};
    for (const Case& c : cases) {
        ScriptValue v{};
        ASSERT_TRUE(Code_Constant_Find(c.name, &v)) << c.name;
        EXPECT_EQ(v.real, c.value) << c.name;
        Code_FreeValue(&v);
    }
    Code_Constant_Free();
    // The platform's drawing area equals the back buffer's size.
    EXPECT_EQ(Platform_GetDrawingWidth(), Graphics_GetBackBufferWidth());
    EXPECT_EQ(Platform_GetDrawingHeight(), Graphics_GetBackBufferHeight());
}
