// Steam_Main: the store layer: started from the resource file's application id when the
// store's client library can be loaded, it pumps the library's results once per step and
// offers the overlay, the user, screenshots, statistics, achievements, leaderboards, cloud
// files and the workshop. Off (every steam_ built-in at its default) without the library.
#pragma once
#include <cstdint>

// The client library's file name: tried beside the program first, then through the system's
// search (tests name their fake library here).
extern const char* Steam_LibraryName;

void Steam_Init();
void Steam_Update();
void Steam_Shutdown();
bool Steam_IsInitialised();
// Forgets a failed start (tests: a start is otherwise final for the run).
void Steam_ResetForTests();

// The overlay, the user and screenshots.
double Steam_ActivateOverlay(int32_t dialog);
double Steam_IsOverlayEnabled();
double Steam_IsOverlayActivated();
const char* Steam_GetPersonaName();
double Steam_IsScreenshotRequested();
double Steam_SendScreenshot(const char* file, int32_t width, int32_t height);
double Steam_IsUserLoggedOn();
double Steam_GetUserSteamId();

// Statistics, achievements and leaderboards (steam_userstats).
double Steam_SetAchievement(const char* name);
double Steam_ClearAchievement(const char* name);
double Steam_GetAchievement(const char* name);
double Steam_SetStatInt(const char* name, int32_t value);
double Steam_SetStatFloat(const char* name, double value);
double Steam_SetStatAvgRate(const char* name, double count, double length);
double Steam_GetStatInt(const char* name);
double Steam_GetStatFloat(const char* name);
double Steam_GetStatAvgRate(const char* name);
double Steam_ResetAllStats();
double Steam_ResetAllStatsAchievements();
double Steam_StatsReady();
double Steam_CreateLeaderboard(const char* name, int32_t sortMethod, int32_t displayType);
double Steam_UploadScore(const char* name, int32_t score);
double Steam_DownloadScores(const char* name, int32_t start, int32_t end);
double Steam_DownloadScoresAroundUser(const char* name, int32_t start, int32_t end);
double Steam_DownloadFriendsScores(const char* name);

// Cloud files and the workshop (steam_remotestorage). Steam_FileRead gives a new
// memory-manager block (the bytes and a zero byte) or null.
double Steam_IsCloudEnabledForApp();
double Steam_IsCloudEnabledForAccount();
double Steam_FilePersisted(const char* name);
double Steam_FileExists(const char* name);
double Steam_FileDelete(const char* name);
double Steam_FileSize(const char* name);
double Steam_GetQuotaTotal();
double Steam_GetQuotaFree();
double Steam_FileWrite(const char* name, const char* data, int32_t size);
double Steam_FileWriteFile(const char* cloudName, const char* localFile);
char* Steam_FileRead(const char* name);
double Steam_FileShare(const char* name);
double Steam_PublishWorkshopFile(const char* file, const char* preview, const char* title, const char* description);

// Starts the layer, then registers the steam_ built-ins (Function_Steam).
void Steam_RegisterFunctions();

// The platform part (Steam_LoadM): opens the library (false with the system's error code and
// reason), finds an entry point by name, closes it.
bool Steam_OpenLibrary(int32_t* errorCode);
void* Steam_FindEntryPoint(const char* name, int32_t* errorCode);
void Steam_CloseLibrary();
