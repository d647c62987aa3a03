// fakestore: a stand-in for the store's client library, built only in the test tree from the
// runner's own declarations of the interface. Every entry point and interface operation is
// here; what the store would answer is set through the FakeStore_ control functions, and every
// call the runner makes is written to a log the tests read. Asynchronous results are delivered
// only inside SteamAPI_RunCallbacks, as the real library does.
#include "Files/Steam/Steam_Interface.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {
// One delivery waiting for the next SteamAPI_RunCallbacks. callResult chooses whether id or call
// is matched, and FakeStore_Post and FakeStore_Complete leave the other one 0. The bytes are
// copied when posted, so the caller's buffer may go away before delivery.
struct Pending {
    bool callResult;
    int32_t id;          // callback id (registered callbacks)
    SteamAPICall_t call; // call handle (call results)
    std::vector<uint8_t> data;
    bool ioFailure;
};

// The library's whole state lives in this single object g. The interface objects keep nothing of
// their own, so FakeStore_Reset, by assigning a fresh State, returns every answer, log,
// registration and store to these starting values.
struct State {
    bool initOk = true;
    bool loggedOn = true;
    uint32_t appId = 480;
    uint64_t steamId = 76561197960287930ull;
    bool storeOk = true;
    // Starts at 1, so the first handle handed out is 1, and FakeStore_LastCall reports 0 before
    // any asynchronous call.
    SteamAPICall_t nextCall = 1;
    std::string log;
    // Registrations in the order they were made. The same handler may appear with several ids, and
    // delivery follows this order.
    std::vector<std::pair<CCallbackBase*, int32_t>> callbacks;
    std::vector<std::pair<CCallbackBase*, SteamAPICall_t>> callResults;
    std::vector<Pending> pending;
    // Set by SetWarningMessageHook; FakeStore_Warn calls it only when it is not null.
    void (*warningHook)(int, const char*) = nullptr;
    std::map<std::string, int32_t> intStats;
    std::map<std::string, float> floatStats;
    std::map<std::string, bool> achievements;
    std::map<uint64_t, std::string> boardNames;
    std::map<uint64_t, std::string> personas;
    std::vector<LeaderboardEntry_t> entries;
    std::map<std::string, std::string> files;
    int32_t quotaTotal = 1000000, quotaFree = 999000;
} g;

void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Formats one entry and appends it with a newline, so the log reads one call per line. Text past
// 1023 characters is cut off by vsnprintf.
void Log(const char* format, ...) {
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    g.log += line;
    g.log += '\n';
}

// Returns the current handle and then advances it, so handles are distinct and rising until the
// next reset.
SteamAPICall_t NewCall() { return g.nextCall++; }

struct Client final : ISteamClient {
    void SetWarningMessageHook(void (*hook)(int, const char*)) override {
        g.warningHook = hook;
        Log("SetWarningMessageHook");
    }
} g_client;

struct Utils final : ISteamUtils {
    bool IsOverlayEnabled() override { return true; }
    uint32_t GetAppID() override { return g.appId; }
} g_utils;

struct Friends final : ISteamFriends {
    const char* GetPersonaName() override { return "Player One"; }
    const char* GetFriendPersonaName(uint64_t user) override {
        auto it = g.personas.find(user);
        // A user without a persona gets an empty text, not null. The pointer is into the map's
        // string and stays usable only while that entry is unchanged.
        return it == g.personas.end() ? "" : it->second.c_str();
    }
    void ActivateGameOverlay(const char* dialog) override { Log("ActivateGameOverlay(%s)", dialog); }
} g_friends;

struct User final : ISteamUser {
    bool BLoggedOn() override { return g.loggedOn; }
    uint64_t GetSteamID() override { return g.steamId; }
} g_user;

struct Screenshots final : ISteamScreenshots {
    void HookScreenshots(bool hook) override { Log("HookScreenshots(%d)", hook ? 1 : 0); }
    uint32_t AddScreenshotToLibrary(const char* file, const char*, int32_t width, int32_t height) override {
        Log("AddScreenshotToLibrary(%s,%d,%d)", file, width, height);
        return 0x80000001u;
    }
} g_screenshots;

struct RemoteStorage final : ISteamRemoteStorage {
    // The write is logged even when refused. A negative size is refused before data is read.
    // Writing a name again replaces its whole contents.
    bool FileWrite(const char* name, const void* data, int32_t size) override {
        Log("FileWrite(%s,%d)", name, size);
        if (size < 0) return false;
        g.files[name] = std::string(static_cast<const char*>(data), size_t(size));
        return true;
    }
    int32_t FileRead(const char* name, void* data, int32_t size) override {
        auto it = g.files.find(name);
        if (it == g.files.end()) return 0;
        // At most size bytes are copied. A short buffer gets the start of the file and that count,
        // and a missing file gives 0, just as an empty one does.
        int32_t n = std::min(size, int32_t(it->second.size()));
        std::memcpy(data, it->second.data(), size_t(n));
        return n;
    }
    bool FileForget(const char* name) override {
        Log("FileForget(%s)", name);
        return true;
    }
    // Not logged; true only when the name was stored.
    bool FileDelete(const char* name) override { return g.files.erase(name) > 0; }
    SteamAPICall_t FileShare(const char* name) override {
        // Nothing here completes this handle. A test delivers its result with FakeStore_Complete,
        // for example using FakeStore_LastCall.
        SteamAPICall_t call = NewCall();
        Log("FileShare(%s)=%llu", name, (unsigned long long)call);
        return call;
    }
    bool SetSyncPlatforms(const char* name, int32_t platforms) override {
        Log("SetSyncPlatforms(%s,%d)", name, platforms);
        return true;
    }
    bool FileExists(const char* name) override { return g.files.count(name) > 0; }
    bool FilePersisted(const char* name) override { return g.files.count(name) > 0; }
    int32_t GetFileSize(const char* name) override {
        auto it = g.files.find(name);
        return it == g.files.end() ? 0 : int32_t(it->second.size());
    }
    // Reports the two quota fields of State, which are 1000000 total and 999000 free after a
    // reset.
    bool GetQuota(int32_t* total, int32_t* available) override {
        *total = g.quotaTotal;
        *available = g.quotaFree;
        return true;
    }
    bool IsCloudEnabledForAccount() override { return true; }
    bool IsCloudEnabledForApp() override { return false; }
    // The tags array and its count are ignored; only the arguments in the format are logged.
    SteamAPICall_t PublishWorkshopFile(const char* file, const char* preview, uint32_t appId, const char* title,
                                       const char* description, int32_t visibility, const char* const*, int32_t,
                                       int32_t fileType) override {
        SteamAPICall_t call = NewCall();
        Log("PublishWorkshopFile(%s,%s,%u,%s,%s,%d,%d)=%llu", file, preview, appId, title, description, visibility,
            fileType, (unsigned long long)call);
        return call;
    }
} g_storage;

struct UserStats final : ISteamUserStats {
    bool RequestCurrentStats() override {
        Log("RequestCurrentStats");
        return true;
    }
    // Integer and float stats are kept in separate maps, so a name set as a float is not found by
    // this overload.
    bool GetStat(const char* name, int32_t* value) override {
        auto it = g.intStats.find(name);
        if (it == g.intStats.end()) return false;
        *value = it->second;
        return true;
    }
    bool GetStat(const char* name, float* value) override {
        auto it = g.floatStats.find(name);
        if (it == g.floatStats.end()) return false;
        *value = it->second;
        return true;
    }
    bool SetStat(const char* name, int32_t value) override {
        g.intStats[name] = value;
        return true;
    }
    bool SetStat(const char* name, float value) override {
        g.floatStats[name] = value;
        return true;
    }
    bool UpdateAvgRateStat(const char* name, float count, double length) override {
        // Stores the rate count / length among the float stats: count 30 over length 10 stores 3.
        // A length of 0 or less stores 0 instead of dividing.
        g.floatStats[name] = length > 0 ? float(count / length) : 0;
        return true;
    }
    bool GetAchievement(const char* name, bool* achieved) override {
        auto it = g.achievements.find(name);
        if (it == g.achievements.end()) return false;
        *achieved = it->second;
        return true;
    }
    bool SetAchievement(const char* name) override {
        g.achievements[name] = true;
        return true;
    }
    bool ClearAchievement(const char* name) override {
        // Records false rather than erasing, so GetAchievement then succeeds with false, whereas a
        // name never set makes it fail.
        g.achievements[name] = false;
        return true;
    }
    bool StoreStats() override {
        Log("StoreStats");
        // The answer is whatever FakeStore_SetStoreResult chose, true after a reset.
        return g.storeOk;
    }
    bool ResetAllStats(bool achievementsToo) override {
        Log("ResetAllStats(%d)", achievementsToo ? 1 : 0);
        return true;
    }
    SteamAPICall_t FindOrCreateLeaderboard(const char* name, int32_t sort, int32_t display) override {
        SteamAPICall_t call = NewCall();
        Log("FindOrCreateLeaderboard(%s,%d,%d)=%llu", name, sort, display, (unsigned long long)call);
        return call;
    }
    SteamAPICall_t FindLeaderboard(const char* name) override {
        SteamAPICall_t call = NewCall();
        Log("FindLeaderboard(%s)=%llu", name, (unsigned long long)call);
        return call;
    }
    const char* GetLeaderboardName(SteamLeaderboard_t board) override {
        auto it = g.boardNames.find(board);
        return it == g.boardNames.end() ? "" : it->second.c_str();
    }
    SteamAPICall_t DownloadLeaderboardEntries(SteamLeaderboard_t board, int32_t kind, int32_t start,
                                              int32_t end) override {
        SteamAPICall_t call = NewCall();
        Log("DownloadLeaderboardEntries(%llu,%d,%d,%d)=%llu", (unsigned long long)board, kind, start, end,
            (unsigned long long)call);
        return call;
    }
    bool GetDownloadedLeaderboardEntry(uint64_t, int32_t index, LeaderboardEntry_t* entry, int32_t*,
                                       int32_t) override {
        // Only the index is used; the board handle and details are ignored. Every board shares the
        // entries, in the order FakeStore_AddEntry added them.
        if (index < 0 || size_t(index) >= g.entries.size()) return false;
        *entry = g.entries[size_t(index)];
        return true;
    }
    SteamAPICall_t UploadLeaderboardScore(SteamLeaderboard_t board, int32_t method, int32_t score, const int32_t*,
                                          int32_t) override {
        SteamAPICall_t call = NewCall();
        Log("UploadLeaderboardScore(%llu,%d,%d)=%llu", (unsigned long long)board, method, score,
            (unsigned long long)call);
        return call;
    }
} g_stats;
} // namespace

// C linkage and default visibility make these entry points resolvable by their plain names from
// outside the library.
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

FAKE_EXPORT bool SteamAPI_Init() {
    Log("SteamAPI_Init");
    return g.initOk;
}
FAKE_EXPORT void SteamAPI_Shutdown() { Log("SteamAPI_Shutdown"); }
// Marks the handler itself with bit 0 of callbackFlags and its id before recording it. Registering
// twice makes two entries, and the handler then runs twice per delivery.
FAKE_EXPORT void SteamAPI_RegisterCallback(CCallbackBase* handler, int32_t id) {
    handler->callbackFlags |= 1;
    handler->callbackId = id;
    g.callbacks.push_back({handler, id});
}
FAKE_EXPORT void SteamAPI_UnregisterCallback(CCallbackBase* handler) {
    // Removes every registration of the handler, whatever its id.
    std::erase_if(g.callbacks, [&](const auto& c) { return c.first == handler; });
}
FAKE_EXPORT void SteamAPI_RegisterCallResult(CCallbackBase* handler, SteamAPICall_t call) {
    g.callResults.push_back({handler, call});
}
FAKE_EXPORT void SteamAPI_UnregisterCallResult(CCallbackBase* handler, SteamAPICall_t call) {
    // Removes only the pair matching both the handler and the call.
    std::erase_if(g.callResults, [&](const auto& c) { return c.first == handler && c.second == call; });
}
// Everything posted before this call is delivered; what the handlers post or arm now waits
// for the next one.
FAKE_EXPORT void SteamAPI_RunCallbacks() {
    std::vector<Pending> now;
    // Delivery walks the local vector, so records posted by handlers land in the now-empty
    // g.pending and the vector being walked never changes under the loop.
    now.swap(g.pending);
    for (Pending& p : now) {
        if (!p.callResult) {
            // The targets are collected before any Run, so a handler that unregisters during
            // delivery does not disturb the walk over g.callbacks. A record whose id has no
            // registration is dropped.
            std::vector<CCallbackBase*> targets;
            for (const auto& c : g.callbacks)
                if (c.second == p.id) targets.push_back(c.first);
            for (CCallbackBase* t : targets) t->Run(p.data.data());
            continue;
        }
        // Only the first registration for the call receives the result. A result with no
        // registered handler is dropped rather than kept for later.
        auto it = std::find_if(g.callResults.begin(), g.callResults.end(),
                               [&](const auto& c) { return c.second == p.call; });
        if (it == g.callResults.end()) continue;
        CCallbackBase* handler = it->first;
        // The entry is erased before Run, so nothing touches the handler or the iterator after the
        // handler may have deleted itself.
        g.callResults.erase(it);
        handler->Run(p.data.data(), p.ioFailure, p.call); // the handler may delete itself
    }
}

// Each accessor returns the same file-scope object on every call.
FAKE_EXPORT ISteamClient* SteamClient() { return &g_client; }
FAKE_EXPORT ISteamUtils* SteamUtils() { return &g_utils; }
FAKE_EXPORT ISteamFriends* SteamFriends() { return &g_friends; }
FAKE_EXPORT ISteamUser* SteamUser() { return &g_user; }
FAKE_EXPORT ISteamScreenshots* SteamScreenshots() { return &g_screenshots; }
FAKE_EXPORT ISteamRemoteStorage* SteamRemoteStorage() { return &g_storage; }
#ifndef FAKESTORE_WITHOUT_USERSTATS
// Built with FAKESTORE_WITHOUT_USERSTATS, the library has no SteamUserStats entry point at all, so
// looking it up fails.
FAKE_EXPORT ISteamUserStats* SteamUserStats() { return &g_stats; }
#endif

// ---- Controls --------------------------------------------------------------------------------
FAKE_EXPORT void FakeStore_Reset() { g = State{}; }
FAKE_EXPORT void FakeStore_SetInit(bool ok) { g.initOk = ok; }
FAKE_EXPORT void FakeStore_SetLoggedOn(bool on) { g.loggedOn = on; }
FAKE_EXPORT void FakeStore_SetStoreResult(bool ok) { g.storeOk = ok; }
FAKE_EXPORT const char* FakeStore_Log() { return g.log.c_str(); }
FAKE_EXPORT void FakeStore_ClearLog() { g.log.clear(); }
// The handle most recently returned by NewCall, whichever interface asked for it.
FAKE_EXPORT SteamAPICall_t FakeStore_LastCall() { return g.nextCall - 1; }
// Counts both kinds together, so a handler registered twice counts twice.
FAKE_EXPORT int32_t FakeStore_HandlersRegistered() { return int32_t(g.callbacks.size() + g.callResults.size()); }
FAKE_EXPORT void FakeStore_Warn(const char* text) {
    // Calls the hook with severity 0; nothing happens if the runner never set one.
    if (g.warningHook) g.warningHook(0, text);
}
// A record for the registered callbacks of its id, delivered at the next pump.
FAKE_EXPORT void FakeStore_Post(int32_t id, const void* data, int32_t size) {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // Copies size bytes now. Delivery runs every handler registered for the id at that time, not
    // at posting.
    g.pending.push_back({false, id, 0, std::vector<uint8_t>(bytes, bytes + size), false});
}
// The result of an asynchronous call, delivered at the next pump.
FAKE_EXPORT void FakeStore_Complete(SteamAPICall_t call, const void* data, int32_t size, bool ioFailure) {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // ioFailure is passed to the handler together with the bytes and the call handle.
    g.pending.push_back({true, 0, call, std::vector<uint8_t>(bytes, bytes + size), ioFailure});
}
FAKE_EXPORT void FakeStore_SetBoardName(SteamLeaderboard_t board, const char* name) { g.boardNames[board] = name; }
FAKE_EXPORT void FakeStore_AddEntry(uint64_t user, const char* persona, int32_t score, int32_t rank) {
    // Each call adds another entry even for a user already present, while the persona map keeps
    // only that user's latest name for GetFriendPersonaName.
    g.entries.push_back({user, rank, score, 0, 0});
    g.personas[user] = persona;
}
// The count check comes first so that operator[] never inserts a name; -999 marks a stat never
// set.
FAKE_EXPORT int32_t FakeStore_IntStat(const char* name) { return g.intStats.count(name) ? g.intStats[name] : -999; }
FAKE_EXPORT void FakeStore_PutFile(const char* name, const char* bytes, int32_t size) {
    // Fills the store without logging, unlike FileWrite, so preparing files leaves the log
    // untouched.
    g.files[name] = std::string(bytes, size_t(size));
}
