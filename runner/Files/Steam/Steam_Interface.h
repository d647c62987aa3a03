// Steam_Interface: how this program talks to the store's client library: the entry points it
// fetches by name, the interfaces their getters give, the handler objects through which
// results arrive, and the result records. The library is loaded at run time; the test tree's
// fake library is built from this same file.
#pragma once
#include <cstdint>

typedef uint64_t SteamAPICall_t;
typedef uint64_t SteamLeaderboard_t;

// A handler the library calls from SteamAPI_RunCallbacks: Run(data, io failure, call) for a
// call result armed with one call handle, Run(data) for a registered callback.
class CCallbackBase {
public:
    virtual void Run(void* data, bool ioFailure, SteamAPICall_t call) = 0;
    virtual void Run(void* data) = 0;
    virtual int GetCallbackSizeBytes() = 0;
    uint8_t callbackFlags = 0; // 1 registered, 2 game server
    int32_t callbackId = 0;

protected:
    ~CCallbackBase() = default;
};

// Result records, by callback id.
struct GameOverlayActivated_t {
    enum { k_iCallback = 331 };
    uint8_t active;
};
struct ScreenshotRequested_t {
    enum { k_iCallback = 2302 };
};
struct UserStatsReceived_t {
    enum { k_iCallback = 1101 };
    uint64_t gameId;
    int32_t result;
};
struct UserStatsStored_t {
    enum { k_iCallback = 1102 };
    uint64_t gameId;
    int32_t result;
};
struct UserAchievementStored_t {
    enum { k_iCallback = 1103 };
    uint64_t gameId;
};
struct LeaderboardFindResult_t {
    enum { k_iCallback = 1104 };
    SteamLeaderboard_t board;
    uint8_t found;
};
struct LeaderboardScoresDownloaded_t {
    enum { k_iCallback = 1105 };
    SteamLeaderboard_t board;
    uint64_t entries;
    int32_t entryCount;
};
struct LeaderboardScoreUploaded_t {
    enum { k_iCallback = 1106 };
    uint8_t success;
    SteamLeaderboard_t board;
    int32_t score;
};
struct RemoteStorageFileShareResult_t {
    enum { k_iCallback = 1307 };
    int32_t result;
};
struct RemoteStoragePublishFileResult_t {
    enum { k_iCallback = 1309 };
    int32_t result;
};
// One downloaded leaderboard row: 32 bytes.
struct LeaderboardEntry_t {
    uint64_t user;
    int32_t globalRank;
    int32_t score;
    int32_t detailCount;
    uint64_t handle;
};
static_assert(sizeof(LeaderboardEntry_t) == 32);

constexpr int32_t kSteamResultOK = 1;
constexpr int32_t kSteamResultInvalidParam = 8; // some values failed to validate

// The interfaces, each with the operations this program uses.
class ISteamClient {
public:
    virtual void SetWarningMessageHook(void (*hook)(int severity, const char* text)) = 0;
};
class ISteamUtils {
public:
    virtual bool IsOverlayEnabled() = 0;
    virtual uint32_t GetAppID() = 0;
};
class ISteamFriends {
public:
    virtual const char* GetPersonaName() = 0;
    virtual const char* GetFriendPersonaName(uint64_t user) = 0;
    virtual void ActivateGameOverlay(const char* dialog) = 0;
};
class ISteamUser {
public:
    virtual bool BLoggedOn() = 0;
    virtual uint64_t GetSteamID() = 0;
};
class ISteamScreenshots {
public:
    virtual void HookScreenshots(bool hook) = 0;
    virtual uint32_t AddScreenshotToLibrary(const char* file, const char* thumbnail, int32_t width,
                                            int32_t height) = 0;
};
class ISteamRemoteStorage {
public:
    virtual bool FileWrite(const char* name, const void* data, int32_t size) = 0;
    virtual int32_t FileRead(const char* name, void* data, int32_t size) = 0;
    virtual bool FileForget(const char* name) = 0;
    virtual bool FileDelete(const char* name) = 0;
    virtual SteamAPICall_t FileShare(const char* name) = 0;
    virtual bool SetSyncPlatforms(const char* name, int32_t platforms) = 0; // -1: all platforms
    virtual bool FileExists(const char* name) = 0;
    virtual bool FilePersisted(const char* name) = 0;
    virtual int32_t GetFileSize(const char* name) = 0;
    virtual bool GetQuota(int32_t* total, int32_t* available) = 0;
    virtual bool IsCloudEnabledForAccount() = 0;
    virtual bool IsCloudEnabledForApp() = 0;
    virtual SteamAPICall_t PublishWorkshopFile(const char* file, const char* preview, uint32_t appId,
                                               const char* title, const char* description, int32_t visibility,
                                               const char* const* tags, int32_t tagCount, int32_t fileType) = 0;
};
class ISteamUserStats {
public:
    virtual bool RequestCurrentStats() = 0;
    virtual bool GetStat(const char* name, int32_t* value) = 0;
    virtual bool GetStat(const char* name, float* value) = 0;
    virtual bool SetStat(const char* name, int32_t value) = 0;
    virtual bool SetStat(const char* name, float value) = 0;
    virtual bool UpdateAvgRateStat(const char* name, float count, double length) = 0;
    virtual bool GetAchievement(const char* name, bool* achieved) = 0;
    virtual bool SetAchievement(const char* name) = 0;
    virtual bool ClearAchievement(const char* name) = 0;
    virtual bool StoreStats() = 0;
    virtual bool ResetAllStats(bool achievementsToo) = 0;
    virtual SteamAPICall_t FindOrCreateLeaderboard(const char* name, int32_t sortMethod, int32_t displayType) = 0;
    virtual SteamAPICall_t FindLeaderboard(const char* name) = 0;
    virtual const char* GetLeaderboardName(SteamLeaderboard_t board) = 0;
    // kind 0 global, 1 around the user, 2 friends.
    virtual SteamAPICall_t DownloadLeaderboardEntries(SteamLeaderboard_t board, int32_t kind, int32_t start,
                                                      int32_t end) = 0;
    virtual bool GetDownloadedLeaderboardEntry(uint64_t entries, int32_t index, LeaderboardEntry_t* entry,
                                               int32_t* details, int32_t detailsMax) = 0;
    // method 1: keep the best score.
    virtual SteamAPICall_t UploadLeaderboardScore(SteamLeaderboard_t board, int32_t method, int32_t score,
                                                  const int32_t* details, int32_t detailCount) = 0;
};

// The entry points, fetched by these names.
struct SteamEntryPoints {
    bool (*SteamAPI_Init)();
    void (*SteamAPI_RunCallbacks)();
    void (*SteamAPI_Shutdown)();
    void (*SteamAPI_RegisterCallback)(CCallbackBase* handler, int32_t callbackId);
    void (*SteamAPI_UnregisterCallback)(CCallbackBase* handler);
    void (*SteamAPI_RegisterCallResult)(CCallbackBase* handler, SteamAPICall_t call);
    void (*SteamAPI_UnregisterCallResult)(CCallbackBase* handler, SteamAPICall_t call);
    ISteamClient* (*SteamClient)();
    ISteamUtils* (*SteamUtils)();
    ISteamFriends* (*SteamFriends)();
    ISteamUser* (*SteamUser)();
    ISteamScreenshots* (*SteamScreenshots)();
    ISteamRemoteStorage* (*SteamRemoteStorage)();
    ISteamUserStats* (*SteamUserStats)();
};

// A callback registered for result records of one id, delivered to obj->*fn.
template <class Owner, class Record> class CCallback final : public CCallbackBase {
public:
    typedef void (Owner::*Handler)(Record*);
    CCallback(Owner* owner, Handler handler) : m_owner(owner), m_handler(handler) { callbackId = Record::k_iCallback; }
    void Run(void* data, bool, SteamAPICall_t) override { (m_owner->*m_handler)(static_cast<Record*>(data)); }
    void Run(void* data) override { (m_owner->*m_handler)(static_cast<Record*>(data)); }
    int GetCallbackSizeBytes() override { return int(sizeof(Record)); }

private:
    Owner* m_owner;
    Handler m_handler;
};

// A call result armed with one call handle; delivers (record, io failure) once.
template <class Owner, class Record> class CCallResult final : public CCallbackBase {
public:
    typedef void (Owner::*Handler)(Record*, bool ioFailure);
    CCallResult() { callbackId = Record::k_iCallback; }
    void Set(SteamAPICall_t call, Owner* owner, Handler handler) {
        m_call = call;
        m_owner = owner;
        m_handler = handler;
    }
    SteamAPICall_t Call() const { return m_call; }
    bool IsActive() const { return m_call != 0; }
    void Run(void* data, bool ioFailure, SteamAPICall_t call) override {
        if (call != m_call) return;
        m_call = 0;
        (m_owner->*m_handler)(static_cast<Record*>(data), ioFailure);
    }
    void Run(void* data) override { Run(data, false, m_call); }
    int GetCallbackSizeBytes() override { return int(sizeof(Record)); }

private:
    SteamAPICall_t m_call = 0;
    Owner* m_owner = nullptr;
    Handler m_handler = nullptr;
};
