// Vexo_Platform: what ties the platform layer to the runner: its start at registration (the
// locks and the achievement queue), the purchase event and the queued script calls of the
// asynchronous phase, and the platform's constants. This platform's layer produces neither
// purchase news nor script calls; a layer that does fills the queues below under their locks.
#include "Files/Code/Code_Args.h"
#include "Files/Language/Code_Constant.h"
#include "Files/Code/Code_Error.h"
#include "Files/Function/Vexo_Functions.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/IO/IO_Achievement.h"
#include "Files/IO/IO_Services.h"
#include "Files/Run/Run_Events.h"
#include "Files/Script/Script_Main.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Platform/Mutex.h"

#include <algorithm>
#include <memory>

bool Platform_IapNews = false;
int32_t Platform_IapEventQueue = -1;
int32_t Platform_ScriptCallQueue = -1;

namespace {
constexpr int32_t kIapEvent = 66; // Other event: purchase news
std::unique_ptr<Mutex> g_iapLock, g_callLock;

struct Hold {
    Mutex& m;
    explicit Hold(Mutex& mutex) : m(mutex) { m.Lock(); }
    ~Hold() { m.Unlock(); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
};
Mutex& IapLock() {
    if (!g_iapLock) g_iapLock = std::make_unique<Mutex>("comsiapevents");
    return *g_iapLock;
}
Mutex& CallLock() {
    if (!g_callLock) g_callLock = std::make_unique<Mutex>("comsdwlcallbacks");
    return *g_callLock;
}

ScriptValue Dequeue(int32_t queue) {
    ScriptValue v{};
    DS_QueueDequeue(queue, &v);
    return v;
}
} // namespace

void Platform_StartServices() {
    Achievement_Reset(); // makes "comsachievementcache"
    IapLock();
    CallLock();
    Achievement_LoadCache();
    Platform_AchievementInit();
}

void Platform_DispatchIapEvents() {
    Hold hold(IapLock());
    if (!Platform_IapNews) return;
    // No map is set: the game reads the purchase events through iap_event_queue.
    Run_PerformAsyncEvent(kIapEvent);
    if (Platform_IapEventQueue != -1) DS_QueueClear(Platform_IapEventQueue);
    Platform_IapNews = false;
}

// Each record: the script index (a real of 0 or more), the argument count n, then n values.
// A record whose count is negative, above 16 or more than the queue still holds is taken off
// without running.
void Platform_RunQueuedScriptCalls() {
    Hold hold(CallLock());
    int32_t queue = Platform_ScriptCallQueue;
    if (queue == -1) return;
    while (DS_QueueSize(queue) > 0) {
        ScriptValue first = Dequeue(queue);
        bool isCall = Code_ArgIsReal(first) && first.real >= 0;
        int32_t script = isCall ? Code_TruncToInt(first.real) : -1;
        Code_FreeValue(&first);
        if (!isCall) continue;
        ScriptValue count = Dequeue(queue);
        int32_t n = Code_ArgIsReal(count) ? Code_TruncToInt(count.real) : -1;
        Code_FreeValue(&count);
        int32_t left = DS_QueueSize(queue);
        bool whole = n >= 0 && n <= kMaxScriptArguments && n <= left;
        ScriptValue args[kMaxScriptArguments] = {};
        for (int32_t i = 0, take = std::min(std::max(n, 0), left); i < take; ++i) {
            ScriptValue v = Dequeue(queue);
            if (whole) args[i] = v;
            else Code_FreeValue(&v);
        }
        if (!whole) continue;
        ScriptValue result{};
        ScriptArgumentList list{n, args};
        bool ok = Script_Perform(script, nullptr, nullptr, n, &result, &list);
        if (!ok || Code_Error_CompilePending)
            Code_Error_ShowRuntime(Code_Error_CompileText ? Code_Error_CompileText : "", false);
        Code_FreeValue(&result);
        for (int32_t i = 0; i < n; ++i) Code_FreeValue(&args[i]);
    }
}


void OS_RegisterConstants() {
    static const struct {
        const char* name;
        double value;
    } kConstants[] = {
        {"os_unknown", -1}, {"os_win32", 0}, {"os_windows", 0}, {"os_macosx", 1}, {"os_psp", 2},
        {"os_ios", 3}, {"os_android", 4}, {"os_symbian", 5}, {"os_linux", 6}, {"os_winphone", 7},
        {"os_tizen", 8}, {"os_win8native", 9}, {"os_llvm_win32", 65536}, {"os_llvm_macosx", 65537},
        {"os_llvm_psp", 65538}, {"os_llvm_ios", 65539}, {"os_llvm_android", 65540}, {"os_llvm_symbian", 65541},
        {"os_llvm_linux", 65542}, {"os_llvm_winphone", 65543},
        {"device_ios_unknown", -1}, {"device_ios_iphone", 0}, {"device_ios_iphone_retina", 1},
        {"device_ios_ipad", 2}, {"device_ios_ipad_retina", 3}, {"device_ios_iphone5", 4},
        {"device_emulator", 256}, {"device_tablet", 2},
        {"browser_not_a_browser", -1}, {"browser_unknown", 0}, {"browser_ie", 1}, {"browser_firefox", 2},
        {"browser_chrome", 3}, {"browser_safari", 4}, {"browser_safari_mobile", 5}, {"browser_opera", 6},
        {"browser_android_default", 7}, {"browser_windows_store", 8}, {"browser_tizen", 9},
        {"browser_ie_mobile", 10},
        {"of_challenge_win", 0}, {"of_challenge_lose", 1}, {"of_challenge_tie", 2},
        {"leaderboard_type_number", 0}, {"leaderboard_type_time_mins_secs", 1},
        {"achievement_our_info", 1002}, {"achievement_friends_info", 1003},
        {"achievement_leaderboard_info", 1004}, {"achievement_achievement_info", 1005},
        {"achievement_pic_loaded", 1006}, {"achievement_challenge_completed", 1007},
        {"achievement_challenge_completed_by_remote", 1008}, {"achievement_challenge_received", 1009},
        {"achievement_challenge_list_received", 1010}, {"achievement_challenge_launched", 1011},
        {"achievement_filter_all_players", 0}, {"achievement_filter_friends_only", 1},
        {"achievement_type_achievement_challenge", 0}, {"achievement_type_achievement_score", 1},
        {"asset_unknown", -1}, {"asset_object", 0}, {"asset_sprite", 1}, {"asset_sound", 2}, {"asset_room", 3},
        {"asset_background", 4}, {"asset_path", 5}, {"asset_script", 6}, {"asset_font", 7}, {"asset_timeline", 8},
        {"ds_type_map", 1}, {"ds_type_list", 2}, {"ds_type_stack", 3}, {"ds_type_queue", 4},
    };
    for (const auto& c : kConstants) Code_Constant_AddReal(c.name, c.value);
}
