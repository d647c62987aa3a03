// Vexo_Functions: the platform family of built-ins: URLs, cloud saves, the timer and device
// queries, advertising, ratings and social services, tiles and haptics, the pause event,
// language, dpi and GUI size, base64, MD5 and SHA-1, and the services this platform answers
// with neutral values. Registered by Vexo_RegisterFunctions (declared by the IO door).
#pragma once
#include "Files/Code/Code_Function.h"

#include <cstdint>

struct HTTP_REQ_CONTEXT;

// The asynchronous cloud event's map of a finished cloud request: "id", "errorString",
// "resultString", "status", "description"; gives 67.
int32_t Cloud_OnResult(HTTP_REQ_CONTEXT* request, void* user, int32_t* asyncMap);
// A cloud request as a platform layer that has a cloud store completes it (finished, with its
// status and data).
HTTP_REQ_CONTEXT* Cloud_NewRequest(int32_t id, int32_t status, const char* data, int32_t length);

// The device state the platform layer would update (nothing does here).
struct PlatformDeviceState {
    float tiltX = 0, tiltY = 0, tiltZ = 0;
    bool keypadOpen = false;
};
extern PlatformDeviceState Platform_Device;

// The platform layer's start at registration: the three locks, the achievement queue read
// from its cache file, the achievement service (never available here).
void Platform_StartServices();
// Purchase news and the queues a platform layer with a store fills (under the locks
// "comsiapevents" and "comsdwlcallbacks"): the flag raising Other event 66, the ds_queue of
// purchase events (iap_event_queue) and the ds_queue of script calls; -1 for none.
extern bool Platform_IapNews;
extern int32_t Platform_IapEventQueue;
extern int32_t Platform_ScriptCallQueue;

// The achievement built-ins (Vexo_Achievements).
BuiltinSignature F_AchievementLogin, F_AchievementLogout, F_AchievementAvailable, F_AchievementPost;
BuiltinSignature F_AchievementPostScore, F_AchievementMapAchievement, F_AchievementMapLeaderboard;
BuiltinSignature F_AchievementLoginStatus;

// The per-device mouse and purchase built-ins (Vexo_FunctionsM).
BuiltinSignature F_DeviceMouseCheckButton, F_DeviceMouseCheckButtonPressed, F_DeviceMouseCheckButtonReleased;
BuiltinSignature F_DeviceMouseX, F_DeviceMouseY;
BuiltinSignature F_IapActivate, F_IapStatus, F_IapFilesPurchased, F_IapStoreStatus, F_IapProductStatus;
BuiltinSignature F_IapZero, F_IapRestoreAll, F_IapEventQueue;
