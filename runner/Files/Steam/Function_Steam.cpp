// Function_Steam: the steam_ built-ins: each checks its arguments and the store layer, then
// calls one worker of the layer. Registered in every run; without the store each answers its
// default (-1, or an empty text).
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Steam/Steam_Main.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cstring>

namespace {
using Args = ScriptValue*;

// The result's default, then the argument count and kinds ('s' a string, 'r' a real: the whole
// kind word, so a value carrying nesting marks is neither) and the layer's state. False leaves
// the default.
bool Builtin_CheckArguments(int32_t argc, const ScriptValue* a, const char* kinds) {
    // The expected count is the length of the kind word, so "ssr" wants exactly three arguments; a
    // null argument array fails only when at least one argument is expected.
    int32_t expected = int32_t(std::strlen(kinds));
    if (argc != expected || (expected > 0 && !a)) {
        Code_Error_ShowRuntime("Illegal argument count", false);
        return false;
    }
    // Each argument must match its letter exactly: 's' wants VALUE_STRING and any other letter
    // wants VALUE_REAL, so a string passed where a real is wanted fails here.
    for (int32_t i = 0; i < expected; ++i) {
        uint32_t want = kinds[i] == 's' ? VALUE_STRING : VALUE_REAL;
        if (a[i].kind != want) {
            Code_Error_ShowRuntime("Illegal argument type", false);
            return false;
        }
    }
    // Even with good arguments the check fails while the store layer is not started, so the
    // built-in keeps its default and never calls the layer.
    return Steam_IsInitialised();
}
// Ready is used by every real-valued built-in: -1 is written before the check, so every failing
// path answers -1 and STEAM_SIMPLE overwrites r->real only after the check passes.
bool Ready(ScriptValue* r, int32_t argc, const ScriptValue* a, const char* kinds) {
    Code_SetReal(r, -1);
    return Builtin_CheckArguments(argc, a, kinds);
}
// A string argument with no text reaches the layer as an empty string, never as null.
const char* S(const ScriptValue& v) { return v.str ? v.str : ""; }
// Integer arguments go through Code_RoundDouble; steam_activate_overlay alone uses Code_TruncToInt
// for its dialog index.
int32_t I(const ScriptValue& v) { return Code_RoundDouble(v.real); }

#define STEAM_BUILTIN(name) void name(ScriptValue* r, CInstance*, CInstance*, int32_t argc, Args a)
// A built-in whose answer is one expression of its arguments.
#define STEAM_SIMPLE(name, kinds, expression) \
    STEAM_BUILTIN(name) {                     \
        if (Ready(r, argc, a, kinds)) r->real = (expression); \
    }

// The dialog index is truncated, and the layer answers 0 for an index outside 0 to 5.
STEAM_SIMPLE(F_SteamActivateOverlay, "r", Steam_ActivateOverlay(Code_TruncToInt(a[0].real)))
STEAM_SIMPLE(F_SteamIsOverlayEnabled, "", Steam_IsOverlayEnabled())
STEAM_SIMPLE(F_SteamIsOverlayActivated, "", Steam_IsOverlayActivated())
STEAM_BUILTIN(F_SteamGetPersonaName) {
    // String built-ins default to an empty string rather than -1, set before the check so a failed
    // check or a stopped layer answers "".
    Code_SetStringCopy(r, "");
    if (!Builtin_CheckArguments(argc, a, "")) return;
    // The default string is released before the second copy replaces r->str, so the empty
    // placeholder does not stay allocated.
    MemoryManager_Free(r->str);
    Code_SetStringCopy(r, Steam_GetPersonaName());
}
// No argument or layer check: this one answers 1 or 0, never -1, whatever it is given.
STEAM_BUILTIN(F_SteamInitialised) {
    (void)argc, (void)a;
    Code_SetReal(r, Steam_IsInitialised() ? 1 : 0);
}
STEAM_SIMPLE(F_SteamIsCloudEnabledForApp, "", Steam_IsCloudEnabledForApp())
STEAM_SIMPLE(F_SteamIsCloudEnabledForAccount, "", Steam_IsCloudEnabledForAccount())
STEAM_SIMPLE(F_SteamFilePersisted, "s", Steam_FilePersisted(S(a[0])))
STEAM_SIMPLE(F_SteamGetQuotaTotal, "", Steam_GetQuotaTotal())
STEAM_SIMPLE(F_SteamGetQuotaFree, "", Steam_GetQuotaFree())
// The size never reaches past the data's own bytes.
STEAM_SIMPLE(F_SteamFileWrite, "ssr",
             Steam_FileWrite(S(a[0]), S(a[1]), std::clamp(I(a[2]), 0, int32_t(std::strlen(S(a[1]))))))
STEAM_SIMPLE(F_SteamFileWriteFile, "ss", Steam_FileWriteFile(S(a[0]), S(a[1])))
STEAM_BUILTIN(F_SteamFileRead) {
    // The same empty-string default as steam_get_persona_name, kept when the check fails or the
    // layer finds nothing.
    Code_SetStringCopy(r, "");
    if (!Builtin_CheckArguments(argc, a, "s")) return;
    // A null block from the layer leaves the empty default in place.
    if (char* text = Steam_FileRead(S(a[0]))) {
        MemoryManager_Free(r->str);
        Code_SetStringCopy(r, text); // up to the first zero byte
        // The layer hands over a new memory-manager block, so it is released here once its text
        // has been copied into the result.
        MemoryManager_Free(text);
    }
}
STEAM_SIMPLE(F_SteamFileDelete, "s", Steam_FileDelete(S(a[0])))
STEAM_SIMPLE(F_SteamFileExists, "s", Steam_FileExists(S(a[0])))
STEAM_SIMPLE(F_SteamFileSize, "s", Steam_FileSize(S(a[0])))
STEAM_SIMPLE(F_SteamFileShare, "s", Steam_FileShare(S(a[0])))
STEAM_SIMPLE(F_SteamPublishWorkshopFile, "ssss", Steam_PublishWorkshopFile(S(a[0]), S(a[1]), S(a[2]), S(a[3])))
STEAM_SIMPLE(F_SteamIsScreenshotRequested, "", Steam_IsScreenshotRequested())
STEAM_SIMPLE(F_SteamSendScreenshot, "srr", Steam_SendScreenshot(S(a[0]), I(a[1]), I(a[2])))
STEAM_SIMPLE(F_SteamIsUserLoggedOn, "", Steam_IsUserLoggedOn())
STEAM_SIMPLE(F_SteamGetUserSteamId, "", Steam_GetUserSteamId())
STEAM_SIMPLE(F_SteamSetAchievement, "s", Steam_SetAchievement(S(a[0])))
STEAM_SIMPLE(F_SteamGetAchievement, "s", Steam_GetAchievement(S(a[0])))
STEAM_SIMPLE(F_SteamClearAchievement, "s", Steam_ClearAchievement(S(a[0])))
STEAM_SIMPLE(F_SteamSetStatInt, "sr", Steam_SetStatInt(S(a[0]), I(a[1])))
STEAM_SIMPLE(F_SteamSetStatFloat, "sr", Steam_SetStatFloat(S(a[0]), a[1].real))
STEAM_SIMPLE(F_SteamSetStatAvgRate, "srr", Steam_SetStatAvgRate(S(a[0]), a[1].real, a[2].real))
STEAM_SIMPLE(F_SteamGetStatInt, "s", Steam_GetStatInt(S(a[0])))
STEAM_SIMPLE(F_SteamGetStatFloat, "s", Steam_GetStatFloat(S(a[0])))
STEAM_SIMPLE(F_SteamGetStatAvgRate, "s", Steam_GetStatAvgRate(S(a[0])))
STEAM_BUILTIN(F_SteamResetAllStats) {
    // The answer stays at the -1 default that Ready set; the reset runs only when the check
    // passes.
    if (Ready(r, argc, a, "")) Steam_ResetAllStats();
}
STEAM_BUILTIN(F_SteamResetAllStatsAchievements) {
    // As with steam_reset_all_stats, the answer stays -1 and the reset runs only after the check
    // passes.
    if (Ready(r, argc, a, "")) Steam_ResetAllStatsAchievements();
}
STEAM_SIMPLE(F_SteamStatsReady, "", Steam_StatsReady())
STEAM_SIMPLE(F_SteamCreateLeaderboard, "srr", Steam_CreateLeaderboard(S(a[0]), I(a[1]), I(a[2])))
STEAM_SIMPLE(F_SteamUploadScore, "sr", Steam_UploadScore(S(a[0]), I(a[1])))
STEAM_SIMPLE(F_SteamDownloadScoresAroundUser, "srr", Steam_DownloadScoresAroundUser(S(a[0]), I(a[1]), I(a[2])))
STEAM_SIMPLE(F_SteamDownloadScores, "srr", Steam_DownloadScores(S(a[0]), I(a[1]), I(a[2])))
STEAM_SIMPLE(F_SteamDownloadFriendsScores, "s", Steam_DownloadFriendsScores(S(a[0])))
#undef STEAM_SIMPLE
#undef STEAM_BUILTIN
} // namespace

// Registration always follows the start attempt, so the built-ins exist even when the layer failed
// or was never started, and they then answer their defaults.
void Steam_RegisterFunctions() {
    // Steam_Init runs before the table is registered, so the layer's state is settled before any
    // built-in can be called.
    Steam_Init();
    static const BuiltinRegistration kSteam[] = {
        {"steam_activate_overlay", F_SteamActivateOverlay, 1},
        {"steam_is_overlay_enabled", F_SteamIsOverlayEnabled, 0},
        {"steam_is_overlay_activated", F_SteamIsOverlayActivated, 0},
        {"steam_get_persona_name", F_SteamGetPersonaName, 0},
        {"steam_initialised", F_SteamInitialised, 0},
        {"steam_is_cloud_enabled_for_app", F_SteamIsCloudEnabledForApp, 0},
        {"steam_is_cloud_enabled_for_account", F_SteamIsCloudEnabledForAccount, 0},
        {"steam_file_persisted", F_SteamFilePersisted, 1},
        {"steam_get_quota_total", F_SteamGetQuotaTotal, 0},
        {"steam_get_quota_free", F_SteamGetQuotaFree, 0},
        {"steam_file_write", F_SteamFileWrite, 3},
        {"steam_file_write_file", F_SteamFileWriteFile, 2},
        {"steam_file_read", F_SteamFileRead, 1},
        {"steam_file_delete", F_SteamFileDelete, 1},
        {"steam_file_exists", F_SteamFileExists, 1},
        {"steam_file_size", F_SteamFileSize, 1},
        {"steam_file_share", F_SteamFileShare, 1},
        {"steam_publish_workshop_file", F_SteamPublishWorkshopFile, 4},
        {"steam_is_screenshot_requested", F_SteamIsScreenshotRequested, 0},
        {"steam_send_screenshot", F_SteamSendScreenshot, 3},
        {"steam_is_user_logged_on", F_SteamIsUserLoggedOn, 0},
        {"steam_get_user_steam_id", F_SteamGetUserSteamId, 0},
        {"steam_set_achievement", F_SteamSetAchievement, 1},
        {"steam_get_achievement", F_SteamGetAchievement, 1},
        {"steam_clear_achievement", F_SteamClearAchievement, 1},
        {"steam_set_stat_int", F_SteamSetStatInt, 2},
        {"steam_set_stat_float", F_SteamSetStatFloat, 2},
        {"steam_set_stat_avg_rate", F_SteamSetStatAvgRate, 3},
        {"steam_get_stat_int", F_SteamGetStatInt, 1},
        {"steam_get_stat_float", F_SteamGetStatFloat, 1},
        {"steam_get_stat_avg_rate", F_SteamGetStatAvgRate, 1},
        {"steam_reset_all_stats", F_SteamResetAllStats, 0},
        {"steam_reset_all_stats_achievements", F_SteamResetAllStatsAchievements, 0},
        {"steam_stats_ready", F_SteamStatsReady, 0},
        {"steam_create_leaderboard", F_SteamCreateLeaderboard, 3},
        {"steam_upload_score", F_SteamUploadScore, 2},
        {"steam_download_scores_around_user", F_SteamDownloadScoresAroundUser, 3},
        {"steam_download_scores", F_SteamDownloadScores, 3},
        {"steam_download_friends_scores", F_SteamDownloadFriendsScores, 1},
    };
    // The count is checked at compile time, so adding or removing a row in the table also means
    // updating this number.
    static_assert(sizeof kSteam / sizeof kSteam[0] == 39);
    // The whole table is handed over in one call.
    Code_Function_AddAll(kSteam);
}
