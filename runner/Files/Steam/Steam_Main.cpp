// Steam_Main: starting, pumping and ending the store layer; the overlay, the user and
// screenshots. Every message goes to the runner's trace console.
#include "Files/Steam/Steam_Main.h"
#include "Files/Base/LoadSave.h"
#include "Files/Code/Code_Console.h"
#include "Files/IO/IO_Services.h"
#include "Files/Runner/Runner_Load.h"
#include "Files/Steam/Steam_Layer.h"

#include <cstdio>
#include <cstring>
#include <string>

const char* Steam_LibraryName = "libsteam_api.so";
SteamEntryPoints Steam_API{};

namespace {
// Set only when Steam_Start completes and cleared by Steam_Shutdown; every public worker that
// touches the library first checks it or a handler it creates.
bool g_initialised = false;
// Stays set after a failed start until Steam_ResetForTests, which stops Steam_Init from trying
// again.
bool g_failed = false;

struct CSteamFriendsCallbacks {
    bool overlayActive = false;
    // The callback holds this object's address, so the object is heap-allocated in Steam_Start and
    // stays at that address until Steam_Shutdown unregisters and deletes it.
    CCallback<CSteamFriendsCallbacks, GameOverlayActivated_t> overlay{this, &CSteamFriendsCallbacks::OnOverlay};
    void OnOverlay(GameOverlayActivated_t* r) {
        overlayActive = r->active != 0;
        TraceConsole->Output(overlayActive ? "Steam overlay now active\n" : "Steam overlay now inactive\n");
    }
};
struct ScreenshotCallbacks {
    bool requested = false;
    CCallback<ScreenshotCallbacks, ScreenshotRequested_t> screenshot{this, &ScreenshotCallbacks::OnRequest};
    // The flag latches until Steam_IsScreenshotRequested reads and clears it, so several requests
    // between reads count as one.
    void OnRequest(ScreenshotRequested_t*) { requested = true; }
};
CSteamFriendsCallbacks* g_friendsHandler = nullptr;
ScreenshotCallbacks* g_screenshotHandler = nullptr;

// Steam's warnings are printed as they arrive, never used as a format.
void Steam_WarningHook(int, const char* text) { TraceConsole->Output("%s", text ? text : ""); }

// The folder of the program, without its last separator.
std::string ExeFolder() {
    const char* exe = GetExePath();
    std::string path = exe ? exe : "";
    // For "/a/b/game" the cut falls at the last '/', giving "/a/b"; a path with no '/' gives ".";
    // "/game" gives "", so the id file then lands at "/steam_appid.txt".
    size_t cut = path.rfind('/');
    return cut == std::string::npos ? std::string(".") : path.substr(0, cut);
}

struct EntryName {
    const char* name;
    void** slot;
};

// Loads the library and every entry point; the failure reason, or null when it loaded.
// *opened tells whether the library itself was opened (and has to be closed on failure).
const char* Steam_LoadLibrary(bool* opened) {
    int32_t code = 0;
    *opened = Steam_OpenLibrary(&code);
    if (!*opened) {
        TraceConsole->Output("ERROR: Failed to load steam_api.dll error %d\n", code);
        return "Error loading steam_api.dll";
    }
    // Entry points are written straight into the global table; on a failure Steam_Init clears the
    // whole table again.
    SteamEntryPoints& e = Steam_API;
    const EntryName names[] = {
        {"SteamAPI_Init", (void**)&e.SteamAPI_Init},
        {"SteamAPI_RunCallbacks", (void**)&e.SteamAPI_RunCallbacks},
        {"SteamAPI_Shutdown", (void**)&e.SteamAPI_Shutdown},
        {"SteamAPI_RegisterCallback", (void**)&e.SteamAPI_RegisterCallback},
        {"SteamAPI_UnregisterCallback", (void**)&e.SteamAPI_UnregisterCallback},
        {"SteamAPI_RegisterCallResult", (void**)&e.SteamAPI_RegisterCallResult},
        {"SteamAPI_UnregisterCallResult", (void**)&e.SteamAPI_UnregisterCallResult},
        {"SteamClient", (void**)&e.SteamClient},
        {"SteamUtils", (void**)&e.SteamUtils},
        {"SteamFriends", (void**)&e.SteamFriends},
        {"SteamUser", (void**)&e.SteamUser},
        {"SteamScreenshots", (void**)&e.SteamScreenshots},
        {"SteamRemoteStorage", (void**)&e.SteamRemoteStorage},
        {"SteamUserStats", (void**)&e.SteamUserStats},
    };
    bool missing = false;
    // Every name is looked up even after one is missing, so each missing entry point is logged;
    // any single miss fails the load.
    for (const EntryName& n : names) {
        *n.slot = Steam_FindEntryPoint(n.name, &code);
        if (!*n.slot) {
            TraceConsole->Output("ERROR: Failed to find function %s error %d\n", n.name, code);
            missing = true;
        }
    }
    return missing ? "Failed to find steam api functions" : nullptr;
}

const char* Steam_Start() {
    // SteamAPI_Init has to succeed before any interface getter or callback registration is used.
    if (!Steam_API.SteamAPI_Init()) {
        TraceConsole->Output("SteamAPI_Init() failed\n");
        return "Steam must be running to play this game (SteamAPI_Init() failed)";
    }
    if (ISteamClient* client = Steam_API.SteamClient()) client->SetWarningMessageHook(Steam_WarningHook);
    Steam_CreateUserStatCallbacks();
    Steam_CreatePublishCallbacks();
    g_screenshotHandler = new ScreenshotCallbacks;
    Steam_API.SteamAPI_RegisterCallback(&g_screenshotHandler->screenshot, ScreenshotRequested_t::k_iCallback);
    if (ISteamScreenshots* shots = Steam_API.SteamScreenshots()) shots->HookScreenshots(true);
    g_friendsHandler = new CSteamFriendsCallbacks;
    Steam_API.SteamAPI_RegisterCallback(&g_friendsHandler->overlay, GameOverlayActivated_t::k_iCallback);
    // Set last, once every handler is registered, so Steam_Update and Steam_Shutdown act only on a
    // fully started layer.
    g_initialised = true;
    return nullptr;
}
} // namespace

// Each getter returns null when the table has been cleared, so the workers stay callable after a
// failed start or a shutdown.
ISteamUserStats* Steam_UserStats() { return Steam_API.SteamUserStats ? Steam_API.SteamUserStats() : nullptr; }
ISteamRemoteStorage* Steam_RemoteStorage() {
    return Steam_API.SteamRemoteStorage ? Steam_API.SteamRemoteStorage() : nullptr;
}
ISteamUser* Steam_User() { return Steam_API.SteamUser ? Steam_API.SteamUser() : nullptr; }
ISteamFriends* Steam_Friends() { return Steam_API.SteamFriends ? Steam_API.SteamFriends() : nullptr; }
ISteamUtils* Steam_Utils() { return Steam_API.SteamUtils ? Steam_API.SteamUtils() : nullptr; }
bool Steam_LoggedOn() {
    ISteamUser* user = Steam_User();
    return user && user->BLoggedOn();
}
uint64_t Steam_GameId() {
    ISteamUtils* utils = Steam_Utils();
    return utils ? utils->GetAppID() : 0;
}

void Steam_Init() {
    // A repeat call does nothing, and that includes calls after a failed start.
    if (g_initialised || g_failed) {
        TraceConsole->Output("Steam already initialised\n");
        return;
    }
    int32_t appId = Runner_Header.steamAppId;
    // An id of 0 returns without setting g_failed, so the layer stays off but a later call could
    // still try to start it.
    if (appId == 0) return;
    // A negative id skips writing the id file but still loads the library.
    if (appId > 0) {
        std::string path = ExeFolder() + "/steam_appid.txt";
        TraceConsole->Output("steamfile:%s\n", path.c_str());
        if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
            // The id is written as plain decimal text, so 12345 becomes the five characters
            // "12345".
            std::fprintf(f, "%d", appId);
            std::fclose(f);
        } else {
            TraceConsole->Output("Failed to open %s\n", path.c_str());
        }
    }
    TraceConsole->Output("Steam_Init\n");
    bool opened = false;
    const char* reason = Steam_LoadLibrary(&opened);
    if (!reason) reason = Steam_Start();
    if (!reason) return;
    // A failed start is final for the run; the game goes on without the store.
    g_failed = true;
    TraceConsole->Output("SteamInit failed: %s\n", reason);
    // The library is closed only if it was opened, and the table is then cleared so every getter
    // returns null.
    if (opened) Steam_CloseLibrary();
    Steam_API = SteamEntryPoints{};
}

void Steam_Update() {
    if (!g_initialised) return;
    // Results are delivered to the handlers first, and only then does the statistics store step
    // run for this step.
    Steam_API.SteamAPI_RunCallbacks();
    Steam_StoreStatsStep();
}

void Steam_Shutdown() {
    if (!g_initialised) return;
    TraceConsole->Output("Steam_Shutdown\n");
    // Handlers are unregistered and freed before SteamAPI_Shutdown, and the library is closed only
    // after that shutdown.
    Steam_FreeUserStats();
    Steam_FreePublishCallbacks();
    Steam_API.SteamAPI_UnregisterCallback(&g_screenshotHandler->screenshot);
    delete g_screenshotHandler;
    g_screenshotHandler = nullptr;
    Steam_API.SteamAPI_UnregisterCallback(&g_friendsHandler->overlay);
    delete g_friendsHandler;
    g_friendsHandler = nullptr;
    Steam_API.SteamAPI_Shutdown();
    g_initialised = false;
    Steam_CloseLibrary();
    Steam_API = SteamEntryPoints{};
}

bool Steam_IsInitialised() { return g_initialised; }
void Steam_ResetForTests() { g_failed = false; }

double Steam_ActivateOverlay(int32_t dialog) {
    static const char* const kDialogs[] = {"Friends",  "Community",         "Players",
                                           "Settings", "OfficialGameGroup", "Achievements"};
    ISteamFriends* friends = Steam_Friends();
    // Valid dialog indexes are 0 to 5 and pick the matching name from kDialogs; an out-of-range
    // index or a missing friends interface gives 0, and success gives 1.
    if (!friends || dialog < 0 || dialog > 5) return 0;
    friends->ActivateGameOverlay(kDialogs[dialog]);
    return 1;
}

double Steam_IsOverlayEnabled() {
    ISteamUtils* utils = Steam_Utils();
    return utils && utils->IsOverlayEnabled() ? 1 : 0;
}

double Steam_IsOverlayActivated() { return g_friendsHandler && g_friendsHandler->overlayActive ? 1 : 0; }

const char* Steam_GetPersonaName() {
    ISteamFriends* friends = Steam_Friends();
    const char* name = friends ? friends->GetPersonaName() : nullptr;
    // Without a friends interface the answer is "Unknown"; when the interface returns null it is
    // "".
    return friends ? (name ? name : "") : "Unknown";
}

double Steam_IsScreenshotRequested() {
    // Reading the flag clears it, so each latched request is reported exactly once.
    if (!g_screenshotHandler || !g_screenshotHandler->requested) return 0;
    g_screenshotHandler->requested = false;
    return 1;
}

double Steam_SendScreenshot(const char* file, int32_t width, int32_t height) {
    char path[2048];
    // The script's file name is mapped into a readable path of at most 2048 bytes; a null name or
    // a failed mapping gives -1.
    if (!file || !LoadSave_MapReadable(path, sizeof path, file)) {
        TraceConsole->Output("steam_send_screenshot: failed to find file %s\n", file ? file : "");
        return -1;
    }
    ISteamScreenshots* shots = Steam_API.SteamScreenshots ? Steam_API.SteamScreenshots() : nullptr;
    if (!shots) return -1;
    // The answer is the library's screenshot handle, converted to a double.
    return double(shots->AddScreenshotToLibrary(path, nullptr, width, height));
}

double Steam_IsUserLoggedOn() { return Steam_LoggedOn() ? 1 : 0; }

double Steam_GetUserSteamId() {
    ISteamUser* user = Steam_User();
    return user ? double(user->GetSteamID()) : 0;
}
