// The store layer against the test tree's fake client library: starting (no id, no library, a
// missing entry point, a failed start), the overlay, the user and screenshots, statistics and
// their store step, leaderboards with their queue and retries and the download event maps,
// cloud files and the workshop publish; and the steam_ built-ins' checks and defaults.
#include "Builtin_Call.h"
#include "DS_Test.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Function.h"
#include "Files/IO/IO_Services.h"
#include "Files/Runner/Runner_Load.h"
#include "Files/Steam/Steam_Interface.h"
#include "Files/Steam/Steam_Main.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Files/Support/Support_Map.h"
#include "Files/Support/Support_Services.h"
#include "Test_Helpers.h"

#include <dlfcn.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {
// kFake is the fake library. kPartial is a build that lacks an entry point; its start fails on
// SteamUserStats.
const std::string kFake = std::string(WARPLINE_TEST_LIBRARIES) + "/store/libsteam_api.so";
const std::string kPartial = std::string(WARPLINE_TEST_LIBRARIES) + "/partial/libsteam_api.so";

// The fake's controls, bound from the library the layer loads.
struct Controls {
    void* library = nullptr;
    void (*Reset)();
    void (*SetInit)(bool);
    void (*SetLoggedOn)(bool);
    void (*SetStoreResult)(bool);
    const char* (*Log)();
    void (*ClearLog)();
    SteamAPICall_t (*LastCall)();
    int32_t (*HandlersRegistered)();
    void (*Warn)(const char*);
    void (*PostBytes)(int32_t, const void*, int32_t);
    void (*CompleteBytes)(SteamAPICall_t, const void*, int32_t, bool);
    void (*SetBoardName)(SteamLeaderboard_t, const char*);
    void (*AddEntry)(uint64_t, const char*, int32_t, int32_t);
    void (*PutFile)(const char*, const char*, int32_t);
    // Binds each control to the fake's exported function of that name.
    template <class F> void Bind(F*& f, const char* name) { f = reinterpret_cast<F*>(dlsym(library, name)); }
    explicit Controls(const std::string& path) {
        library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        Bind(Reset, "FakeStore_Reset");
        Bind(SetInit, "FakeStore_SetInit");
        Bind(SetLoggedOn, "FakeStore_SetLoggedOn");
        Bind(SetStoreResult, "FakeStore_SetStoreResult");
        Bind(Log, "FakeStore_Log");
        Bind(ClearLog, "FakeStore_ClearLog");
        Bind(LastCall, "FakeStore_LastCall");
        Bind(HandlersRegistered, "FakeStore_HandlersRegistered");
        Bind(Warn, "FakeStore_Warn");
        Bind(PostBytes, "FakeStore_Post");
        Bind(CompleteBytes, "FakeStore_Complete");
        Bind(SetBoardName, "FakeStore_SetBoardName");
        Bind(AddEntry, "FakeStore_AddEntry");
        Bind(PutFile, "FakeStore_PutFile");
        // Each new Controls resets the fake, so every test starts from its defaults.
        Reset();
    }
    ~Controls() { dlclose(library); }
    // Queues a record under its type's callback id. The layer only handles it on the next
    // Steam_Update.
    template <class R> void Post(const R& record) { PostBytes(R::k_iCallback, &record, int32_t(sizeof record)); }
    // Finishes one asynchronous call with the given result. io set to true makes it an IO failure,
    // which the layer retries for a board search and reports as "IO Failure" for a file share.
    template <class R> void Complete(SteamAPICall_t call, const R& record, bool io = false) {
        CompleteBytes(call, &record, int32_t(sizeof record), io);
    }
    // Reading and then clearing the log lets each check see only the calls made since the last
    // one.
    std::string TakeLog() {
        std::string log = Log();
        ClearLog();
        return log;
    }
};

struct Store : BuiltinTest {
    TraceCapture trace;
    // Runs once for the suite. The lookup skips registration when the built-ins already exist, so
    // the function table never gets a second copy.
    static void SetUpTestSuite() {
        int32_t id = -1;
        if (Code_Function_Find("steam_initialised", &id)) return;
        Runner_Header.steamAppId = 0; // registers without starting
        Steam_RegisterFunctions();
    }
    void SetUp() override {
        BuiltinTest::SetUp();
        Steam_ResetForTests();
        // Each test starts from a reset layer with app id 480 and the fake library path.
        Runner_Header.steamAppId = 480;
        Steam_LibraryName = kFake.c_str();
    }
    void TearDown() override {
        Steam_Shutdown();
        Steam_ResetForTests();
        Runner_Header.steamAppId = 0;
        // The default library name is restored so that code outside this suite loads the real
        // name.
        Steam_LibraryName = "libsteam_api.so";
        BuiltinTest::TearDown();
    }
    // Starts the layer on the fake; its log and the trace start empty.
    void Start(Controls& fake) {
        Steam_Init();
        // On failure the assertion prints the start-up trace. Both the trace and the fake's log
        // are then emptied, so each test sees only its own output.
        ASSERT_TRUE(Steam_IsInitialised()) << trace.Take();
        trace.Take();
        fake.ClearLog();
    }
    // A missing name records a failure and yields a default Value.
    static Value Run(const char* name, std::initializer_list<Value> args) {
        int32_t id = -1;
        EXPECT_TRUE(Code_Function_Find(name, &id)) << name;
        return id >= 0 ? Call(BuiltinFunctions[id].function, args) : Value();
    }
    static bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
    // The event map a finished download gives (its event 69), the request then gone.
    static int32_t TakeEventMap(int32_t id) {
        // Only the first finished request is examined. Its callback must return 69 and fill a map,
        // and the request is unlinked and deleted either way. The map is kept only when its "id"
        // holds "#" plus the given id; otherwise it is destroyed and -1 is returned.
        for (HTTP_REQ_CONTEXT* r = Http_RequestHead(); r; r = r->next) {
            if (r->state != HTTP_REQUEST_FINISHED) continue;
            int32_t map = -1;
            EXPECT_EQ(r->resultCallback(r, r->user, &map), 69);
            Http_RequestUnlink(r);
            Http_RequestDelete(r);
            if (MapValueText(map, "id") == "#" + std::to_string(id)) return map;
            DS_MapDestroy(map);
            return -1;
        }
        return -1;
    }
};
} // namespace

TEST_F(Store, WithoutTheLibraryEveryBuiltinGivesItsDefault) {
    Steam_LibraryName = "/nonexistent/libsteam_api.so";
    Steam_Init();
    std::string t = trace.Take();
    EXPECT_TRUE(Has(t, "Steam_Init\n")) << t;
    EXPECT_TRUE(Has(t, "ERROR: Failed to load steam_api.dll error ")) << t;
    EXPECT_TRUE(Has(t, "SteamInit failed: Error loading steam_api.dll\n")) << t;
    EXPECT_FALSE(Steam_IsInitialised());
    // A start that failed is not tried again; the second call only says it is already initialised.
    Steam_Init();
    EXPECT_EQ(trace.Take(), "Steam already initialised\n");

    // With the layer off, the built-ins give 0, "" or -1 and report nothing.
    EXPECT_EQ(Run("steam_initialised", {}).Real(), 0);
    EXPECT_EQ(Run("steam_get_persona_name", {}).Text(), "");
    EXPECT_EQ(Run("steam_file_read", {"a"}).Text(), "");
    EXPECT_EQ(Run("steam_stats_ready", {}).Real(), -1);
    EXPECT_EQ(Run("steam_upload_score", {"board", 5}).Real(), -1);
    EXPECT_EQ(Run("steam_activate_overlay", {1}).Real(), -1);
    EXPECT_TRUE(Quiet());
    // The argument count and types are still checked first, and a bad call reports the error and
    // returns -1.
    EXPECT_EQ(Run("steam_set_stat_int", {"kills"}).Real(), -1);
    EXPECT_TRUE(Reported("Illegal argument count"));
    EXPECT_EQ(Run("steam_set_stat_int", {1, 2}).Real(), -1);
    EXPECT_TRUE(Reported("Illegal argument type"));
}

TEST_F(Store, WithoutAnApplicationIdNothingIsLoaded) {
    Runner_Header.steamAppId = 0;
    Steam_Init();
    EXPECT_EQ(trace.Take(), "");
    EXPECT_FALSE(Steam_IsInitialised());
}

TEST_F(Store, AMissingEntryPointOrAFailedStartLeavesTheStoreOff) {
    Steam_LibraryName = kPartial.c_str();
    Steam_Init();
    std::string t = trace.Take();
    EXPECT_TRUE(Has(t, "ERROR: Failed to find function SteamUserStats error ")) << t;
    EXPECT_TRUE(Has(t, "SteamInit failed: Failed to find steam api functions\n")) << t;
    EXPECT_FALSE(Steam_IsInitialised());

    Steam_ResetForTests();
    Steam_LibraryName = kFake.c_str();
    Controls fake(kFake);
    // The fake refuses SteamAPI_Init, so the library loads but the start fails.
    fake.SetInit(false);
    Steam_Init();
    t = trace.Take();
    EXPECT_TRUE(Has(t, "SteamAPI_Init() failed\n")) << t;
    EXPECT_TRUE(Has(t, "SteamInit failed: Steam must be running to play this game (SteamAPI_Init() failed)\n")) << t;
    EXPECT_FALSE(Steam_IsInitialised());
}

TEST_F(Store, TheStartWritesTheIdAndHooksTheOverlayScreenshotsAndUser) {
    Controls fake(kFake);
    Steam_Init();
    ASSERT_TRUE(Steam_IsInitialised());
    std::string t = trace.Take();
    EXPECT_TRUE(Has(t, "steamfile:")) << t;
    EXPECT_FALSE(Has(t, "failed")) << t;
    std::string exe = GetExePath();
    // The app id is written as text to steam_appid.txt next to the executable.
    EXPECT_EQ(ReadBytes(fs::path(exe).parent_path() / "steam_appid.txt"), "480");
    EXPECT_EQ(fake.TakeLog(), "SteamAPI_Init\nSetWarningMessageHook\nRequestCurrentStats\nHookScreenshots(1)\n");
    EXPECT_EQ(Run("steam_initialised", {}).Real(), 1);

    struct Overlay {
        double dialog, answer;
        const char* log;
    } overlays[] = {{2.9, 1, "ActivateGameOverlay(Players)\n"}, {-0.5, 1, "ActivateGameOverlay(Friends)\n"},
                    {6, 0, ""},
                    {-1, 0, ""}};
    for (const Overlay& o : overlays) {
        EXPECT_EQ(Run("steam_activate_overlay", {o.dialog}).Real(), o.answer) << o.dialog;
        EXPECT_EQ(fake.TakeLog(), o.log) << o.dialog;
    }
    // Nothing is handled until Steam_Update. The two screenshot requests leave one flag, which the
    // first query reads as 1 and clears, so the second query gives 0.
    fake.Post(GameOverlayActivated_t{1});
    fake.Post(ScreenshotRequested_t{});
    fake.Post(ScreenshotRequested_t{});
    Steam_Update();
    EXPECT_EQ(trace.Take(), "Steam overlay now active\n");
    fake.Warn("careful %s\n"); // printed as it arrives, never as a format
    EXPECT_EQ(trace.Take(), "careful %s\n");
    EXPECT_EQ(Run("steam_is_overlay_activated", {}).Real(), 1);
    EXPECT_EQ(Run("steam_is_screenshot_requested", {}).Real(), 1);
    EXPECT_EQ(Run("steam_is_screenshot_requested", {}).Real(), 0);
    EXPECT_EQ(Run("steam_get_persona_name", {}).Text(), "Player One");
    EXPECT_EQ(Run("steam_get_user_steam_id", {}).Real(), double(76561197960287930ull));
    EXPECT_EQ(Run("steam_is_user_logged_on", {}).Real(), 1);
    EXPECT_EQ(Run("steam_send_screenshot", {"missing.png", 10, 10}).Real(), -1);
    EXPECT_EQ(trace.Take(), "steam_send_screenshot: failed to find file missing.png\n");

    // Shutdown unhooks every handler and turns the built-ins back off.
    Steam_Shutdown();
    EXPECT_EQ(trace.Take(), "Steam_Shutdown\n");
    EXPECT_EQ(fake.HandlersRegistered(), 0);
    EXPECT_EQ(Run("steam_initialised", {}).Real(), 0);
}

TEST_F(Store, StatisticsWaitForTheUsersStatsAndAreStoredByTheStep) {
    Controls fake(kFake);
    Start(fake);
    // Achievements are refused with 0 until this game's stats have arrived.
    EXPECT_EQ(Run("steam_set_achievement", {"WON"}).Real(), 0);
    // The record carries app id 481, not 480, so it is ignored.
    fake.Post(UserStatsReceived_t{481, 1}); // another game's: ignored
    Steam_Update();
    EXPECT_EQ(Run("steam_stats_ready", {}).Real(), 0);
    fake.Post(UserStatsReceived_t{480, 1});
    Steam_Update();
    EXPECT_EQ(trace.Take(), "Received stats and achievements from Steam\n");
    EXPECT_EQ(Run("steam_stats_ready", {}).Real(), 1);

    EXPECT_EQ(Run("steam_set_achievement", {"WON"}).Real(), 1);
    EXPECT_EQ(Run("steam_get_achievement", {"WON"}).Real(), 1);
    EXPECT_EQ(Run("steam_get_achievement", {"LOST"}).Real(), 0);
    EXPECT_EQ(Run("steam_set_stat_int", {"kills", 6.6}).Real(), 1);
    // The integer stat rounds 6.6 up to 7.
    EXPECT_EQ(Run("steam_get_stat_int", {"kills"}).Real(), 7);
    EXPECT_EQ(Run("steam_set_stat_float", {"speed", 0.1}).Real(), 1);
    // The float stat is stored in single precision, so it reads back as float 0.1.
    EXPECT_EQ(Run("steam_get_stat_float", {"speed"}).Real(), double(0.1f));
    EXPECT_EQ(Run("steam_reset_all_stats", {}).Real(), -1);
    // While a store is pending, each Steam_Update calls StoreStats. A failed store stays pending
    // for the next update, and a successful one ends the calls.
    fake.SetStoreResult(false);
    Steam_Update();
    Steam_Update(); // a store that failed is tried again
    EXPECT_EQ(trace.Take(), "StoreStats called\nStoreStats called\n");
    fake.SetStoreResult(true);
    Steam_Update();
    Steam_Update();
    EXPECT_EQ(trace.Take(), "StoreStats called\n");
    EXPECT_EQ(fake.TakeLog(), "ResetAllStats(0)\nStoreStats\nStoreStats\nStoreStats\n");
    // A stored record whose result is 8 gives the validation message.
    fake.Post(UserStatsStored_t{480, 8});
    Steam_Update();
    EXPECT_EQ(trace.Take(), "StoreStats - some failed to validate\n");
}

TEST_F(Store, QueuedUploadsGoNewestFirstOnceTheBoardIsFoundAndFailuresAreRetried) {
    Controls fake(kFake);
    Start(fake);
    // The first upload starts a single search for the board; the second upload only joins the
    // queue.
    EXPECT_EQ(Run("steam_upload_score", {"best", 10}).Real(), 1);
    SteamAPICall_t find = fake.LastCall();
    EXPECT_EQ(Run("steam_upload_score", {"best", 20}).Real(), 1);
    EXPECT_EQ(fake.TakeLog(), "FindLeaderboard(best)=" + std::to_string(find) + "\n"); // one find
    // An IO failure in the search starts a new search, so LastCall has to be read again.
    fake.Complete(find, LeaderboardFindResult_t{0, 0}, true);
    Steam_Update();
    EXPECT_EQ(trace.Take(), "IO Error finding leaderboard \"best\" - retrying\n");
    find = fake.LastCall();
    fake.SetBoardName(77, "best");
    fake.Complete(find, LeaderboardFindResult_t{77, 1});
    fake.ClearLog();
    Steam_Update();
    // Once the board is found, the queued posts go out newest first: 20 before 10.
    EXPECT_EQ(trace.Take(), "found leaderboard: best\nSending queued LB post: best, 20 \nSending queued LB post: best, 10 \n");
    SteamAPICall_t upload = fake.LastCall();
    // The fake numbers calls one after another, so the two uploads are upload - 1 and upload.
    EXPECT_EQ(fake.TakeLog(), "UploadLeaderboardScore(77,1,20)=" + std::to_string(upload - 1) +
                                  "\nUploadLeaderboardScore(77,1,10)=" + std::to_string(upload) + "\n");
    fake.Complete(upload - 1, LeaderboardScoreUploaded_t{1, 77, 20});
    fake.Complete(upload, LeaderboardScoreUploaded_t{0, 77, 10});
    Steam_Update();
    // The failed upload of 10 is sent again as a new call, upload + 1.
    EXPECT_EQ(trace.Take(), "uploaded score 20 to lb best\nFailed to upload score 10 to \"best\"\nRetrying upload...\n");
    EXPECT_EQ(fake.TakeLog(), "UploadLeaderboardScore(77,1,10)=" + std::to_string(upload + 1) + "\n");

    // With the user logged off, upload and create return 0 and download returns -1, each with its
    // message.
    fake.SetLoggedOn(false);
    EXPECT_EQ(Run("steam_upload_score", {"best", 5}).Real(), 0);
    EXPECT_EQ(Run("steam_create_leaderboard", {"new", 1, 0}).Real(), 0);
    EXPECT_EQ(Run("steam_download_scores", {"best", 1, 10}).Real(), -1);
    EXPECT_EQ(trace.Take(), "Upload score failed: must be logged on\nCreate leaderboard failed: must be logged on\n"
                            "Download scores failed: must be logged on\n");
}

TEST_F(Store, DownloadsEndInEvent69WithTheirEntriesText) {
    Controls fake(kFake);
    Start(fake);
    // A board that does not exist: its queued download ends with status -1.
    int32_t missing = int32_t(Run("steam_download_scores", {"gone", 1, 10}).Real());
    fake.Complete(fake.LastCall(), LeaderboardFindResult_t{0, 0});
    Steam_Update();
    EXPECT_EQ(trace.Take(), "Failed to find leaderboard \"gone\"\n");
    int32_t map = TakeEventMap(missing);
    ASSERT_GE(map, 0);
    // Numbers in the map read as "#" plus the value; a board that was never found gives status -1,
    // no entries and lb_name #0.
    EXPECT_EQ(MapValueText(map, "status"), "#-1");
    EXPECT_EQ(MapValueText(map, "num_entries"), "#0");
    EXPECT_EQ(MapValueText(map, "lb_name"), "#0");
    DS_MapDestroy(map);

    fake.SetBoardName(5, "daily");
    Run("steam_create_leaderboard", {"daily", 1, 0});
    EXPECT_TRUE(Has(fake.TakeLog(), "FindOrCreateLeaderboard(daily,1,0)"));
    fake.Complete(fake.LastCall(), LeaderboardFindResult_t{5, 1});
    Steam_Update();
    trace.Take();

    fake.AddEntry(1, "Al \"the\" \\B\\", 300, 1);
    fake.AddEntry(2, "tab\there", 200, 2);
    int32_t two = int32_t(Run("steam_download_scores_around_user", {"daily", -1, 1}).Real());
    EXPECT_EQ(fake.TakeLog(), "DownloadLeaderboardEntries(5,1,-1,1)=" + std::to_string(fake.LastCall()) + "\n");
    fake.Complete(fake.LastCall(), LeaderboardScoresDownloaded_t{5, 99, 2});
    Steam_Update();
    EXPECT_EQ(trace.Take(), "got scores for lb:daily 2 entries\n");
    map = TakeEventMap(two);
    ASSERT_GE(map, 0);
    EXPECT_EQ(MapValueText(map, "status"), "#0");
    EXPECT_EQ(MapValueText(map, "lb_name"), "daily");
    EXPECT_EQ(MapValueText(map, "num_entries"), "#2");
    EXPECT_EQ(MapValueText(map, "entries"), "{\n\"entries\": [\n"
                                        "{ \"name\":\"Al \\\"the\\\" \\\\B\\\\\" , \"score\":300 , \"rank\":1 },\n"
                                        "{ \"name\":\"tab\\u0009here\" , \"score\":200 , \"rank\":2 }\n"
                                        "]}");
    DS_MapDestroy(map);

    int32_t many = int32_t(Run("steam_download_friends_scores", {"daily"}).Real());
    // The result claims 150 entries, but only 100 are taken.
    fake.Complete(fake.LastCall(), LeaderboardScoresDownloaded_t{5, 99, 150});
    Steam_Update();
    EXPECT_EQ(trace.Take(), "got scores for lb:daily 100 entries\n");
    map = TakeEventMap(many);
    ASSERT_GE(map, 0);
    EXPECT_EQ(MapValueText(map, "num_entries"), "#100");
    DS_MapDestroy(map);

    int32_t none = int32_t(Run("steam_download_scores", {"daily", 1, 1}).Real());
    fake.Complete(fake.LastCall(), LeaderboardScoresDownloaded_t{5, 99, 0});
    Steam_Update();
    map = TakeEventMap(none);
    ASSERT_GE(map, 0);
    // With no entries the text still holds an empty array.
    EXPECT_EQ(MapValueText(map, "entries"), "{\n\"entries\": [\n]}");
    DS_MapDestroy(map);
}

TEST_F(Store, TheBoardTableHoldsThirtyOneBoardsAndNeverARowPastIt) {
    Controls fake(kFake);
    Start(fake);
    // Thirty-two uploads to distinct boards: b0 to b30 fill the 31 rows, and b31 has no row.
    for (int i = 0; i < 32; ++i) Run("steam_upload_score", {("b" + std::to_string(i)).c_str(), i});
    SteamAPICall_t last = fake.LastCall();
    fake.SetBoardName(900, "b31");
    fake.Complete(last, LeaderboardFindResult_t{900, 1});
    // last - 1 is b30's search. It fails, so its row is released.
    fake.Complete(last - 1, LeaderboardFindResult_t{0, 0});
    Steam_Update();
    EXPECT_EQ(trace.Take(), "ERROR: failed to find entry for leaderboard: b31\nFailed to find leaderboard \"b30\"\n");
    // b30's row went, so a new board takes its place in the table.
    Run("steam_upload_score", {"b32", 1});
    fake.SetBoardName(901, "b32");
    fake.Complete(fake.LastCall(), LeaderboardFindResult_t{901, 1});
    Steam_Update();
    EXPECT_EQ(trace.Take(), "found leaderboard: b32\nSending queued LB post: b32, 1 \n");
}

TEST_F(Store, CloudFilesAreWrittenReadAndShared) {
    Controls fake(kFake);
    Start(fake);
    // The file is first forgotten, then written, then set to sync everywhere. Only the first 3
    // bytes of "abcdef" are written.
    EXPECT_EQ(Run("steam_file_write", {"save.txt", "abcdef", 3}).Real(), 1);
    EXPECT_EQ(fake.TakeLog(), "FileForget(save.txt)\nFileWrite(save.txt,3)\nSetSyncPlatforms(save.txt,-1)\n");
    EXPECT_EQ(Run("steam_file_read", {"save.txt"}).Text(), "abc");
    // A length longer than the text is cut to the text's 2 bytes.
    EXPECT_EQ(Run("steam_file_write", {"long.txt", "ab", 50}).Real(), 1); // cut to the data
    EXPECT_EQ(Run("steam_file_size", {"long.txt"}).Real(), 2);
    EXPECT_EQ(Run("steam_file_exists", {"save.txt"}).Real(), 1);
    EXPECT_EQ(Run("steam_is_cloud_enabled_for_app", {}).Real(), 0);
    EXPECT_EQ(Run("steam_get_quota_free", {}).Real(), 999000);
    // An empty file reads back as "" and writes nothing to the trace, unlike a missing file.
    fake.PutFile("empty.txt", "", 0);
    EXPECT_EQ(Run("steam_file_read", {"empty.txt"}).Text(), "");
    EXPECT_EQ(trace.Take(), "");
    EXPECT_EQ(Run("steam_file_read", {"none.txt"}).Text(), "");
    EXPECT_EQ(trace.Take(), "File read failed: file does not exist\n");
    EXPECT_EQ(Run("steam_file_delete", {"save.txt"}).Real(), 1);

    // Sharing a file that was never written returns 0 and issues no call.
    EXPECT_EQ(Run("steam_file_share", {"none.txt"}).Real(), 0);
    EXPECT_EQ(Run("steam_file_share", {"long.txt"}).Real(), 1);
    // A share result of 2 is reported as a failure with that code.
    fake.Complete(fake.LastCall(), RemoteStorageFileShareResult_t{2});
    Steam_Update();
    EXPECT_EQ(trace.Take(), "File share failed: \"none.txt\" does not exist, must write first\n"
                            "Uploading long.txt to cloud...\nFile share failed with error: 2\n");
}

TEST_F(Store, APublishSharesItsFilesThenPublishesOnce) {
    Controls fake(kFake);
    Start(fake);
    Run("steam_file_write", {"item.dat", "data", 4});
    Run("steam_file_write", {"shot.png", "png", 3});
    fake.ClearLog();
    EXPECT_EQ(Run("steam_publish_workshop_file", {"item.dat", "", "Title", "Words"}).Real(), 1);
    // While a publish is in progress, a second publish is refused with 0.
    EXPECT_EQ(Run("steam_publish_workshop_file", {"item.dat", "", "Title", "Words"}).Real(), 0);
    EXPECT_EQ(trace.Take(), "workshop publish - uploading to cloud...\nWorkshop publish already in progress...\n");
    SteamAPICall_t share = fake.LastCall();
    fake.Complete(share, RemoteStorageFileShareResult_t{1});
    Steam_Update();
    // The publish is only issued once its file share completes, as the next call after the share,
    // with the empty preview passed through.
    EXPECT_EQ(fake.TakeLog(), "FileShare(item.dat)=" + std::to_string(share) +
                                  "\nPublishWorkshopFile(item.dat,,480,Title,Words,0,0)=" +
                                  std::to_string(share + 1) + "\n");
    fake.Complete(share + 1, RemoteStoragePublishFileResult_t{1});
    Steam_Update();
    EXPECT_EQ(trace.Take(), "File share success\nworkshop publish success\n");

    // With a preview both files are shared; a failed share publishes nothing.
    EXPECT_EQ(Run("steam_publish_workshop_file", {"item.dat", "shot.png", "T", "D"}).Real(), 1);
    // With a preview there are two shares: share - 1 and share.
    share = fake.LastCall();
    fake.Complete(share - 1, RemoteStorageFileShareResult_t{1});
    // The preview share fails with an IO error, so no publish call follows, and the log stays
    // empty.
    fake.Complete(share, RemoteStorageFileShareResult_t{0}, true);
    fake.ClearLog();
    Steam_Update();
    EXPECT_EQ(fake.TakeLog(), "");
    EXPECT_EQ(trace.Take(), "workshop publish - uploading to cloud...\nFile share success\nFile share failed: IO Failure\n");
    // A preview that was never written to remote storage is refused at once with 0.
    EXPECT_EQ(Run("steam_publish_workshop_file", {"item.dat", "nothere.png", "T", "D"}).Real(), 0);
    EXPECT_EQ(trace.Take(), "Write file \"nothere.png\" to remote storage first\n");
}
