// steam_userstats: the user's statistics and achievements, changed here and stored from the
// per-step pump, and the leaderboards: boards found (or made) by name, uploads and downloads
// that wait for their board, and downloads delivered as asynchronous event 69.
#include "Files/Code/Code_Console.h"
#include "Files/Steam/Steam_Layer.h"
#include "Files/Steam/Steam_Main.h"
#include "Files/Support/Support_Map.h"
#include "Files/Support/Support_Services.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {
// Keeps Steam user statistics and leaderboards for scripts. Stat setters work only after
// OnReceived sets g_statsReady, and each success sets g_statsChanged, which Steam_StoreStatsStep
// later stores. A board not yet found gets a row in g_boards and a find handler. Its uploads and
// downloads wait in g_queue until the find result sends them or drops them, finishing dropped
// downloads with status -1. Each download is also an HTTP request context, and its resultCallback
// builds the map for event 69. Every handler is listed in g_handlers so Steam_FreeUserStats can
// unregister and delete those still pending.
constexpr int32_t kMaxBoards = 31;
// Most entries a download keeps; the clamp in CLeaderboardDownloadHandler::OnResult drops the
// rest.
constexpr int32_t kMaxEntries = 100;
// Includes the terminator, so names keep at most 127 bytes.
constexpr size_t kNameBytes = 128;

bool g_statsReady = false;
bool g_statsChanged = false;

// A board name as the tables keep it: at most 127 bytes, compared on those.
struct BoardName {
    char text[kNameBytes] = {};
    BoardName() = default;
    // snprintf truncates longer names, so two names that agree in their first 127 bytes compare
    // equal.
    explicit BoardName(const char* name) { std::snprintf(text, sizeof text, "%s", name ? name : ""); }
    bool operator==(const BoardName& o) const { return std::strncmp(text, o.text, kNameBytes) == 0; }
};

struct KnownLeaderboard {
    SteamLeaderboard_t board = 0;
    BoardName name;
    // Set only by a find result that found the board; until then Leaderboard_Find and
    // Leaderboard_FindOrCreate return 0.
    bool found = false;
    // Set only by Leaderboard_FindOrCreate, so repeated create calls start one find.
    // Leaderboard_Find does not check it.
    bool findPending = false;
};
// Only rows below g_boardCount are live. They are unordered, because a removal moves the last row
// into the gap.
KnownLeaderboard g_boards[kMaxBoards];
int32_t g_boardCount = 0;

// A download's asynchronous request: finished by its download result (or by its board not
// existing), then turned into the event map.
struct LeaderboardDownload : HTTP_REQ_CONTEXT {
    int32_t id = 0;
    // 1 after a download result, -1 for an IO failure or a missing board.
    // Leaderboard_BuildDownloadMap treats any negative value as failure.
    int32_t status = 0;
    SteamLeaderboard_t board = 0;
    char name[kNameBytes] = {};
    int32_t count = 0;
    LeaderboardEntry_t entries[kMaxEntries] = {};
};

// An upload or download waiting for its board: an upload uses score, and a download uses kind,
// start, end and the pending context.
struct LeaderboardRequest {
    LeaderboardRequest* next = nullptr;
    BoardName name;
    bool upload = false;
    int32_t score = 0;
    int32_t kind = 0, start = 0, end = 0;
    LeaderboardDownload* download = nullptr;
};
// Pushed at the front, so a flush sends the ready requests newest first.
LeaderboardRequest* g_queue = nullptr; // newest first

// Handlers delete themselves once their result is final; those still waiting at shut-down are
// unregistered and deleted there.
struct SteamHandler;
std::vector<SteamHandler*> g_handlers;
struct SteamHandler {
    SteamHandler() { g_handlers.push_back(this); }
    virtual ~SteamHandler() { g_handlers.erase(std::find(g_handlers.begin(), g_handlers.end(), this)); }
    // Gives the concrete call result, so Arm can register it without knowing the handler type.
    virtual CCallbackBase* Result() = 0;
    void Arm(SteamAPICall_t call);
};

// A linear search over the live rows; null when no row has the name.
KnownLeaderboard* Row(const BoardName& name) {
    for (int32_t i = 0; i < g_boardCount; ++i)
        if (g_boards[i].name == name) return &g_boards[i];
    return nullptr;
}

struct CLeaderboardFindHandler final : SteamHandler {
    BoardName name;
    bool create = false;
    int32_t sort = 0, display = 0;
    CCallResult<CLeaderboardFindHandler, LeaderboardFindResult_t> result;
    CCallbackBase* Result() override { return &result; }
    void OnResult(LeaderboardFindResult_t* r, bool ioFailure);
    // Also re-run after an IO failure, reissuing the same kind of find for the same name.
    void Start() {
        ISteamUserStats* stats = Steam_UserStats();
        SteamAPICall_t call = create ? stats->FindOrCreateLeaderboard(name.text, sort, display)
                                     : stats->FindLeaderboard(name.text);
        result.Set(call, this, &CLeaderboardFindHandler::OnResult);
        Arm(call);
    }
};

struct CLeaderboardUploadHandler final : SteamHandler {
    CCallResult<CLeaderboardUploadHandler, LeaderboardScoreUploaded_t> result;
    CCallbackBase* Result() override { return &result; }
    void OnResult(LeaderboardScoreUploaded_t* r, bool ioFailure);
    // Used for the first attempt and for every retry from OnResult.
    void Send(SteamLeaderboard_t board, int32_t score) {
        SteamAPICall_t call = Steam_UserStats()->UploadLeaderboardScore(board, 1, score, nullptr, 0);
        result.Set(call, this, &CLeaderboardUploadHandler::OnResult);
        Arm(call);
    }
};

struct CLeaderboardDownloadHandler final : SteamHandler {
    int32_t id = 0;
    CCallResult<CLeaderboardDownloadHandler, LeaderboardScoresDownloaded_t> result;
    CCallbackBase* Result() override { return &result; }
    void OnResult(LeaderboardScoresDownloaded_t* r, bool ioFailure);
};

void SteamHandler::Arm(SteamAPICall_t call) { Steam_API.SteamAPI_RegisterCallResult(Result(), call); }

// The handler owns itself and is deleted only when an upload succeeds, or at shut-down.
void Upload(SteamLeaderboard_t board, int32_t score) { (new CLeaderboardUploadHandler)->Send(board, score); }

// The id links the result back to its LeaderboardDownload through FindDownload.
void Download(SteamLeaderboard_t board, int32_t id, int32_t kind, int32_t start, int32_t end) {
    auto* handler = new CLeaderboardDownloadHandler;
    handler->id = id;
    SteamAPICall_t call = Steam_UserStats()->DownloadLeaderboardEntries(board, kind, start, end);
    handler->result.Set(call, handler, &CLeaderboardDownloadHandler::OnResult);
    handler->Arm(call);
}

// The status is stored before the state is marked finished, so the finished context already
// carries its outcome.
void Finish(LeaderboardDownload* d, int32_t status) {
    d->status = status;
    d->state = HTTP_REQUEST_FINISHED;
}

void Enqueue(LeaderboardRequest* request) {
    request->next = g_queue;
    g_queue = request;
}

// The board's handle when a row of that name is found; 0 otherwise, after starting its find
// when no row has the name.
SteamLeaderboard_t Leaderboard_Find(const char* text) {
    BoardName name(text);
    // An existing row means a find was already started for the name. The handle is returned only
    // once that find succeeded; until then it is 0, with no new find.
    if (KnownLeaderboard* row = Row(name)) return row->found ? row->board : 0;
    // A full table takes no new row: the find's result then finds no entry for it.
    if (g_boardCount < kMaxBoards) {
        // The row starts cleared (not found, no find pending) before it takes the name.
        g_boards[g_boardCount] = KnownLeaderboard{};
        g_boards[g_boardCount++].name = name;
    }
    // The find starts even when the table was full and no row was made.
    auto* handler = new CLeaderboardFindHandler;
    handler->name = name;
    handler->Start();
    return 0;
}

// For example, the first call adds a row with findPending and starts a create-find. A second call
// before the result returns 0 with no new find, and calls after success return the handle. A row
// left by Leaderboard_Find starts one create-find.
SteamLeaderboard_t Leaderboard_FindOrCreate(const char* text, int32_t sort, int32_t display) {
    BoardName name(text);
    KnownLeaderboard* row = Row(name);
    if (row && row->found) return row->board;
    if (row && row->findPending) return 0;
    if (row) {
        row->findPending = true;
    } else if (g_boardCount < kMaxBoards) {
        g_boards[g_boardCount] = KnownLeaderboard{};
        g_boards[g_boardCount].name = name;
        g_boards[g_boardCount++].findPending = true;
    }
    auto* handler = new CLeaderboardFindHandler;
    handler->name = name;
    handler->create = true;
    handler->sort = sort;
    handler->display = display;
    handler->Start();
    return 0;
}

void Leaderboard_FlushQueue() {
    // The walk holds a pointer to the link, so a ready request is unlinked in place. Requests
    // whose board is still unknown stay queued.
    for (LeaderboardRequest** at = &g_queue; *at;) {
        LeaderboardRequest* request = *at;
        KnownLeaderboard* row = Row(request->name);
        if (!row || !row->found) {
            at = &request->next;
            continue;
        }
        *at = request->next;
        // The board's name is fetched only for the log line.
        const char* name = Steam_UserStats()->GetLeaderboardName(row->board);
        if (!name) name = "";
        if (request->upload) {
            TraceConsole->Output("Sending queued LB post: %s, %d \n", name, request->score);
            Upload(row->board, request->score);
        } else {
            TraceConsole->Output("Sending queued LB get: %s, %d, %d, %d, %d \n", name, request->download->id,
                                 request->kind, request->start, request->end);
            Download(row->board, request->download->id, request->kind, request->start, request->end);
        }
        // Only the request is freed. Its download context stays in the HTTP request list and is
        // finished by the download handler.
        delete request;
    }
}

void CLeaderboardFindHandler::OnResult(LeaderboardFindResult_t* r, bool ioFailure) {
    // The row is looked up again by name, because rows move on removal. It is null when the table
    // was full at find time.
    KnownLeaderboard* row = Row(name);
    if (!row) {
        TraceConsole->Output("ERROR: failed to find entry for leaderboard: %s\n", name.text);
        delete this;
        return;
    }
    if (ioFailure) {
        TraceConsole->Output("IO Error finding leaderboard \"%s\" - retrying\n", name.text);
        // The same handler is reused for the retry and is not deleted.
        Start();
        return;
    }
    if (r->found) {
        TraceConsole->Output("found leaderboard: %s\n", name.text);
        row->board = r->board;
        row->found = true;
        // The queue is flushed only after the row is marked found, so Row sees this board as
        // ready.
        Leaderboard_FlushQueue();
        delete this;
        return;
    }
    TraceConsole->Output("Failed to find leaderboard \"%s\"\n", name.text);
    // Drops every queued request for this name. Downloads are finished with status -1, so their
    // scripts still receive an event.
    for (LeaderboardRequest** at = &g_queue; *at;) {
        LeaderboardRequest* request = *at;
        if (!(request->name == name)) {
            at = &request->next;
            continue;
        }
        *at = request->next;
        if (request->download) Finish(request->download, -1);
        delete request;
    }
    *row = g_boards[--g_boardCount];
    delete this;
}

void CLeaderboardUploadHandler::OnResult(LeaderboardScoreUploaded_t* r, bool ioFailure) {
    const char* name = Steam_UserStats()->GetLeaderboardName(r->board);
    if (!name) name = "";
    if (!ioFailure && r->success) {
        TraceConsole->Output("uploaded score %d to lb %s\n", r->score, name);
        delete this;
        return;
    }
    TraceConsole->Output(ioFailure ? "IO Error uploading score %d to \"%s\"\n" : "Failed to upload score %d to \"%s\"\n",
                         r->score, name);
    TraceConsole->Output("Retrying upload...\n");
    // Retries with the board and score carried in the result. The handler stays alive and
    // registers the new call.
    Send(r->board, r->score);
}

LeaderboardDownload* FindDownload(int32_t id) {
    // Walks the HTTP request list. dynamic_cast skips contexts of other types, and the first
    // download with a matching id wins.
    for (HTTP_REQ_CONTEXT* r = Http_RequestHead(); r; r = r->next)
        if (auto* d = dynamic_cast<LeaderboardDownload*>(r); d && d->id == id) return d;
    return nullptr;
}

void CLeaderboardDownloadHandler::OnResult(LeaderboardScoresDownloaded_t* r, bool ioFailure) {
    LeaderboardDownload* d = FindDownload(id);
    if (!d) {
        TraceConsole->Output("ERROR: failed to identify context for leaderboard download result\n");
        delete this;
        return;
    }
    // Marked finished with status 1 first; an IO failure then overwrites the status with -1.
    Finish(d, 1);
    if (ioFailure) {
        d->status = -1;
        TraceConsole->Output("Download leaderboard scores: IO Failure\n");
        delete this;
        return;
    }
    ISteamUserStats* stats = Steam_UserStats();
    d->board = r->board;
    const char* name = stats->GetLeaderboardName(r->board);
    std::snprintf(d->name, sizeof d->name, "%s", name ? name : "");
    // For example, 250 reported entries keep 100, and a negative count keeps none.
    d->count = std::clamp(r->entryCount, 0, kMaxEntries);
    // Each entry is copied into the context by index, with no details buffer.
    for (int32_t i = 0; i < d->count; ++i) stats->GetDownloadedLeaderboardEntry(r->entries, i, &d->entries[i], nullptr, 0);
    TraceConsole->Output("got scores for lb:%s %d entries\n", d->name, d->count);
    delete this;
}

// A name inside a JSON string: a backslash before '"' and '\', and control bytes as \u00XX
// (so the entries text always parses).
std::string Leaderboard_EscapeText(const char* text) {
    std::string out;
    // Stops adding bytes once 255 are out. The last escape may add up to 6, so the result is at
    // most 260 bytes and fits the 512-byte line below.
    for (const char* p = text ? text : ""; *p && out.size() < 255; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += char(c);
        }
    }
    return out;
}

int32_t Leaderboard_BuildDownloadMap(HTTP_REQ_CONTEXT* base, void*, int32_t* asyncMap) {
    auto* d = dynamic_cast<LeaderboardDownload*>(base);
    if (!d) return 0;
    // Failure here means Finish recorded -1, from an IO failure or from a board that was never
    // found.
    bool ok = d->status >= 0;
    std::string entries;
    if (ok) {
        entries = "{\n\"entries\": [\n";
        ISteamFriends* friends = Steam_Friends();
        for (int32_t i = 0; i < d->count; ++i) {
            const LeaderboardEntry_t& e = d->entries[i];
            // With no friends interface, each name is empty.
            const char* persona = friends ? friends->GetFriendPersonaName(e.user) : "";
            char line[512];
            std::snprintf(line, sizeof line, "{ \"name\":\"%s\" , \"score\":%d , \"rank\":%d }",
                          Leaderboard_EscapeText(persona).c_str(), e.score, e.globalRank);
            entries += line;
            // Every entry but the last is followed by a comma.
            entries += i + 1 < d->count ? ",\n" : "\n";
        }
        entries += "]}";
    }
    // On failure the string fields are null and the status is -1; the id is always sent, so the
    // script can match its request.
    DS_MapPairSource pairs[5] = {{"id", double(d->id), nullptr},
                                 {"status", ok ? 0.0 : -1.0, nullptr},
                                 {"lb_name", 0, ok ? d->name : nullptr},
                                 {"num_entries", ok ? double(d->count) : 0.0, nullptr},
                                 {"entries", 0, ok ? entries.c_str() : nullptr}};
    *asyncMap = DS_MapCreateFromPairs(5, pairs);
    // Event kind for the created map; 0 is returned above for a context that is not a leaderboard
    // download.
    return 69;
}

struct UserStatCallbacks {
    CCallback<UserStatCallbacks, UserStatsStored_t> stored{this, &UserStatCallbacks::OnStored};
    CCallback<UserStatCallbacks, UserAchievementStored_t> achievement{this, &UserStatCallbacks::OnAchievement};
    CCallback<UserStatCallbacks, UserStatsReceived_t> received{this, &UserStatCallbacks::OnReceived};
    // All three callbacks are registered together here and unregistered together in the
    // destructor.
    UserStatCallbacks() {
        Steam_API.SteamAPI_RegisterCallback(&stored, UserStatsStored_t::k_iCallback);
        Steam_API.SteamAPI_RegisterCallback(&achievement, UserAchievementStored_t::k_iCallback);
        Steam_API.SteamAPI_RegisterCallback(&received, UserStatsReceived_t::k_iCallback);
    }
    ~UserStatCallbacks() {
        Steam_API.SteamAPI_UnregisterCallback(&stored);
        Steam_API.SteamAPI_UnregisterCallback(&achievement);
        Steam_API.SteamAPI_UnregisterCallback(&received);
    }
    void OnReceived(UserStatsReceived_t* r) {
        // Callbacks for another game are ignored. Only a successful result makes the stats ready.
        if (r->gameId != Steam_GameId()) return;
        if (r->result == kSteamResultOK) {
            g_statsReady = true;
            TraceConsole->Output("Received stats and achievements from Steam\n");
        } else {
            TraceConsole->Output("RequestStats - failed: %d\n", r->result);
        }
    }
    void OnStored(UserStatsStored_t* r) {
        if (r->gameId != Steam_GameId()) return;
        TraceConsole->Output(r->result == kSteamResultOK              ? "StoreStats - success\n"
                             : r->result == kSteamResultInvalidParam ? "StoreStats - some failed to validate\n"
                                                                      : "Error storing stats\n");
    }
    void OnAchievement(UserAchievementStored_t* r) {
        if (r->gameId == Steam_GameId()) TraceConsole->Output("achievement store SUCCESS\n");
    }
};
UserStatCallbacks* g_userStats = nullptr;

// Turns a Steam result into 1 or 0, and marks a store as needed only on success.
double Changed(bool ok) {
    if (ok) g_statsChanged = true;
    return ok ? 1 : 0;
}
} // namespace

void Steam_CreateUserStatCallbacks() {
    g_userStats = new UserStatCallbacks;
    // Both flags are cleared before the request; OnReceived sets g_statsReady when the stats
    // arrive.
    g_statsReady = g_statsChanged = false;
    Steam_UserStats()->RequestCurrentStats();
}

void Steam_FreeUserStats() {
    // The destructor unregisters the three stat callbacks.
    delete g_userStats;
    g_userStats = nullptr;
    while (!g_handlers.empty()) {
        SteamHandler* h = g_handlers.back();
        CCallbackBase* result = h->Result();
        // The concrete type supplies the call id; Result already gave the matching call-result
        // object.
        if (auto* find = dynamic_cast<CLeaderboardFindHandler*>(h))
            Steam_API.SteamAPI_UnregisterCallResult(result, find->result.Call());
        else if (auto* up = dynamic_cast<CLeaderboardUploadHandler*>(h))
            Steam_API.SteamAPI_UnregisterCallResult(result, up->result.Call());
        else if (auto* down = dynamic_cast<CLeaderboardDownloadHandler*>(h))
            Steam_API.SteamAPI_UnregisterCallResult(result, down->result.Call());
        // The destructor removes the handler from g_handlers, which ends the loop.
        delete h;
    }
    // Queued requests are freed, but their download contexts are left in the HTTP request list.
    while (g_queue) {
        LeaderboardRequest* request = g_queue;
        g_queue = request->next;
        delete request;
    }
    // Forgetting the rows makes later lookups start fresh finds.
    g_boardCount = 0;
    g_statsReady = g_statsChanged = false;
}

void Steam_StoreStatsStep() {
    if (!g_statsReady || !g_statsChanged) return;
    TraceConsole->Output("StoreStats called\n");
    // The flag is cleared only when StoreStats accepts, so a refused store is tried again on the
    // next step.
    if (Steam_UserStats()->StoreStats()) g_statsChanged = false;
}

double Steam_SetAchievement(const char* name) { return g_statsReady ? Changed(Steam_UserStats()->SetAchievement(name)) : 0; }
double Steam_ClearAchievement(const char* name) {
    return g_statsReady ? Changed(Steam_UserStats()->ClearAchievement(name)) : 0;
}
double Steam_GetAchievement(const char* name) {
    bool achieved = false;
    // 1 only when stats are ready, the lookup succeeds and the achievement is set.
    return g_statsReady && Steam_UserStats()->GetAchievement(name, &achieved) && achieved ? 1 : 0;
}
double Steam_SetStatInt(const char* name, int32_t value) {
    return g_statsReady ? Changed(Steam_UserStats()->SetStat(name, value)) : 0;
}
double Steam_SetStatFloat(const char* name, double value) {
    // The value is narrowed to float for SetStat.
    return g_statsReady ? Changed(Steam_UserStats()->SetStat(name, float(value))) : 0;
}
double Steam_SetStatAvgRate(const char* name, double count, double length) {
    // The count is narrowed to float, while the length stays a double.
    return g_statsReady ? Changed(Steam_UserStats()->UpdateAvgRateStat(name, float(count), length)) : 0;
}
double Steam_GetStatInt(const char* name) {
    int32_t value = 0;
    return g_statsReady && Steam_UserStats()->GetStat(name, &value) ? value : 0;
}
double Steam_GetStatFloat(const char* name) {
    float value = 0;
    return g_statsReady && Steam_UserStats()->GetStat(name, &value) ? value : 0;
}
// Average-rate stats are read through the float getter.
double Steam_GetStatAvgRate(const char* name) { return Steam_GetStatFloat(name); }
double Steam_ResetAllStats() {
    if (!g_statsReady) return 0;
    // false resets stats only and keeps achievements; Steam_ResetAllStatsAchievements passes true
    // to clear those too.
    Steam_UserStats()->ResetAllStats(false);
    return Changed(true);
}
double Steam_ResetAllStatsAchievements() {
    if (!g_statsReady) return 0;
    Steam_UserStats()->ResetAllStats(true);
    return Changed(true);
}
double Steam_StatsReady() { return g_statsReady ? 1 : 0; }

// Returns 1 once the find-or-create has been requested, not when the board exists.
double Steam_CreateLeaderboard(const char* name, int32_t sortMethod, int32_t displayType) {
    if (!Steam_LoggedOn()) {
        TraceConsole->Output("Create leaderboard failed: must be logged on\n");
        return 0;
    }
    Leaderboard_FindOrCreate(name, sortMethod, displayType);
    return 1;
}

double Steam_UploadScore(const char* name, int32_t score) {
    if (!Steam_LoggedOn()) {
        TraceConsole->Output("Upload score failed: must be logged on\n");
        return 0;
    }
    // A nonzero handle uploads at once. Otherwise the request waits in the queue, and
    // Leaderboard_Find has started a find if the name had no row.
    if (SteamLeaderboard_t board = Leaderboard_Find(name)) {
        Upload(board, score);
    } else {
        auto* request = new LeaderboardRequest;
        request->name = BoardName(name);
        request->upload = true;
        request->score = score;
        Enqueue(request);
    }
    return 1;
}

namespace {
// Returns the request id, or -1 when not logged on. The context joins the HTTP list before the
// board lookup, so either path can later find it by id.
double DownloadOf(const char* name, int32_t kind, int32_t start, int32_t end) {
    if (!Steam_LoggedOn()) {
        TraceConsole->Output("Download scores failed: must be logged on\n");
        return -1;
    }
    auto* d = new LeaderboardDownload;
    d->id = Http_TakeRequestId();
    d->resultCallback = Leaderboard_BuildDownloadMap;
    std::snprintf(d->name, sizeof d->name, "%s", name ? name : "");
    Http_RequestAdd(d);
    if (SteamLeaderboard_t board = Leaderboard_Find(name)) {
        Download(board, d->id, kind, start, end);
    } else {
        auto* request = new LeaderboardRequest;
        request->name = BoardName(name);
        request->kind = kind;
        request->start = start;
        request->end = end;
        request->download = d;
        Enqueue(request);
    }
    return d->id;
}
} // namespace

double Steam_DownloadScores(const char* name, int32_t start, int32_t end) { return DownloadOf(name, 0, start, end); }
double Steam_DownloadScoresAroundUser(const char* name, int32_t start, int32_t end) {
    return DownloadOf(name, 1, start, end);
}
// The friends download passes a range of 0 to 0.
double Steam_DownloadFriendsScores(const char* name) { return DownloadOf(name, 2, 0, 0); }
