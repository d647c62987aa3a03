// DrellwickM: the Linux side of the program's entry: pump, folders, '@' mover, argv.
#include "Linux/DrellwickM.h"
#include "Files/Code/Code_Console.h"
#include "Files/Platform/Platform_Layer.h"
#include "Files/Run/Run_Global.h"
#include "Files/Runner/Runner_Load.h"
#include "Drellwick/Drellwick.h"
#include "Files/Option/Option_Main.h"
#include "Platform/MemoryManager.h"
#include "dialogs/Dialogs.h"
#include "win32/Win32.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

void (*DebugForm_HandleMessageHook)(const void*) = nullptr;

namespace {
std::string g_gameDirectory, g_exePath, g_saveDirectory;
bool g_haveGameDirectory = false, g_haveSaveDirectory = false;
const uint8_t* g_embedded = nullptr;
size_t g_embeddedSize = 0;

// mkdir -p; false when a part exists and is not a folder.
bool MakeFolders(const std::string& path) {
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            std::string part = path.substr(0, i);
            if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
        }
    }
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A name usable as one path component: not empty, ".", "..", and no separator or control byte.
bool IsPlainComponent(const std::string& s) {
    if (s.empty() || s == "." || s == "..") return false;
    for (unsigned char c : s)
        if (c == '/' || c == '\\' || c < 32 || c == 127) return false;
    return true;
}
} // namespace

namespace {
// The dialogs shown up to the previous pump: focus the game window lost meanwhile went to one
// of them, which is not the program losing focus.
int g_dialogsSeen = 0;
bool FocusWentToOwnDialog() { return host::Dialog_ShownCount() != g_dialogsSeen; }

// A quit request (SIGTERM, SIGINT) is taken by the pump's handler and seen by the main loop at
// its next frame, so a frame that never ends never sees it. The second request since the pump
// started ends the process at once, by that signal's own default action; the first goes on to
// the pump's handler. Ours is put in front of the pump's when the pump starts and goes when the
// pump puts back what it found.
// Counted atomically: a process-wide signal may reach a handler on any thread.
std::atomic<int> g_quitRequests{0};
static_assert(std::atomic<int>::is_always_lock_free);
struct sigaction g_pumpTerm {}, g_pumpInt {};

void OnQuitRequest(int sig) {
    if (g_quitRequests.fetch_add(1) > 0) {
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        sigaction(sig, &fallback, nullptr);
        raise(sig); // delivered when this handler returns and the signal is unblocked
        return;
    }
    const struct sigaction& pump = sig == SIGTERM ? g_pumpTerm : g_pumpInt;
    if (pump.sa_handler != SIG_DFL && pump.sa_handler != SIG_IGN && !(pump.sa_flags & SA_SIGINFO))
        pump.sa_handler(sig);
}

void WatchQuitRequests() {
    struct sigaction current {};
    sigaction(SIGTERM, nullptr, &current);
    if (current.sa_handler == OnQuitRequest) return;
    struct sigaction ours {};
    ours.sa_handler = OnQuitRequest;
    sigemptyset(&ours.sa_mask);
    sigaddset(&ours.sa_mask, SIGTERM); // one request handled at a time, whichever signal
    sigaddset(&ours.sa_mask, SIGINT);
    ours.sa_flags = SA_RESTART;
    g_quitRequests.store(0);
    sigaction(SIGTERM, &ours, &g_pumpTerm);
    sigaction(SIGINT, &ours, &g_pumpInt);
}
} // namespace

int PumpMessages() {
    host::Dialog_PumpEvents(); // the dialogs' toolkit: clipboard requests, windows closing
    Console_FlushPosted();     // lines other threads handed over
    DebugView_Apply();         // the debugger window's buttons
    host::Message msg;
    while (host::PeekMessage(msg)) {
        if (msg.message == host::WM_QUIT) {
            RunGlobal.running = 0;
            break;
        }
        if (Runner_Switches.debugMode && DebugForm_HandleMessageHook) DebugForm_HandleMessageHook(&msg);
        host::TranslateMessage(msg);
        host::DispatchMessage(msg);
    }
    g_dialogsSeen = host::Dialog_ShownCount();
    return 0;
}

int PumpMessagesFromCode() {
    // Code run from a message inside this drain may pump again: the outer setting comes back.
    const bool was = host::EventPump_SetServerSync(false);
    PumpMessages();
    host::EventPump_SetServerSync(was);
    return 0;
}

bool PostQuit() {
    host::PostQuitMessage();
    return true;
}

void Runner_ResetFolderCache() {
    g_haveGameDirectory = false;
    g_haveSaveDirectory = false;
}

const char* GetGameDirectory() {
    if (!g_haveGameDirectory) {
        std::string path = Runner_GamePath ? Runner_GamePath : "";
        size_t cut = path.rfind('/');
        if (cut == std::string::npos) cut = path.rfind('\\');
        g_gameDirectory = cut == std::string::npos ? "/" : path.substr(0, cut) + "/";
        g_haveGameDirectory = true;
    }
    return g_gameDirectory.c_str();
}

const char* GetExePath() {
    if (g_exePath.empty()) {
        char buffer[PATH_MAX];
        ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
        g_exePath = n > 0 ? std::string(buffer, size_t(n)) : std::string();
    }
    return g_exePath.c_str();
}

const char* GetSaveDirectory() {
    if (g_haveSaveDirectory) return g_saveDirectory.c_str();
    bool roaming = (Runner_Header.infoFlags & 0x2000) != 0;
    const char* variable = std::getenv(roaming ? "XDG_CONFIG_HOME" : "XDG_DATA_HOME");
    std::string base;
    if (variable && variable[0] == '/') {
        base = variable;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !*home) return nullptr; // asked again on the next call
        base = std::string(home) + (roaming ? "/.config" : "/.local/share");
    }
    std::string name = Runner_Header.gameName ? Runner_Header.gameName : "";
    if (!IsPlainComponent(name)) name = "Warpline";
    std::string folder = base + "/" + name;
    if (!MakeFolders(folder)) return nullptr;
    g_saveDirectory = folder + "/";
    g_haveSaveDirectory = true;
    return g_saveDirectory.c_str();
}

std::string CommandLine_FromArgv(int argc, char** argv) {
    std::string line;
    for (int i = 0; i < argc; ++i) {
        std::string a = argv[i] ? argv[i] : "";
        bool wrap = a.empty() || a.find_first_of(" \t\"") != std::string::npos;
        if (i) line += ' ';
        line += wrap ? "\"" + a + "\"" : a;
    }
    return line;
}

void Runner_MoveAtFiles(const char* dir) {
    DIR* d = ::opendir(dir);
    if (!d) return;
    std::vector<std::string> names;
    while (dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        if (name.find('@') != std::string::npos) names.push_back(name);
    }
    ::closedir(d);

    const std::string root = std::string(dir) + "/";
    for (const std::string& name : names) {
        if (name[0] == '.' || name.size() >= 2048) continue; // hidden, or longer than a name may be
        std::string from = root + name;
        struct stat st;
        if (::lstat(from.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue; // folders, symlinks, devices
        if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) continue;      // read-only (mode bits: root may write anything)

        std::vector<std::string> parts;
        size_t start = 0;
        for (;;) {
            size_t at = name.find('@', start);
            parts.push_back(name.substr(start, at == std::string::npos ? std::string::npos : at - start));
            if (at == std::string::npos) break;
            start = at + 1;
        }
        bool ok = true;
        for (const std::string& p : parts) ok = ok && IsPlainComponent(p);
        if (!ok) continue;

        std::string to = root;
        for (size_t i = 0; ok && i + 1 < parts.size(); ++i) {
            to += parts[i];
            if (::mkdir(to.c_str(), 0755) != 0 && errno != EEXIST) ok = false;
            // Only real folders: a symlinked part could lead out of the working folder.
            ok = ok && ::lstat(to.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
            to += '/';
        }
        if (!ok) continue;
        to += parts.back();
        ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
    }
}

char* Runner_PickGameFile() {
    std::string path;
    if (!host::Dialog_OpenFile("Open", "All Files (*.*)", path)) return nullptr;
    return MM_STRDUP(path.c_str());
}

void Runner_StartWindowsLibraries() {}
void Runner_StopGdiplus() {}
bool Runner_StartEventPump() {
    host::EventPump_SetOwnWindowQuery(FocusWentToOwnDialog);
    DebugView_Install();
    if (!host::EventPump_Start()) return false;
    WatchQuitRequests();
    return true;
}
void Runner_StopEventPump() { host::EventPump_Stop(); }

void Runner_SetEmbeddedData(const uint8_t* data, size_t size) {
    g_embedded = data;
    g_embeddedSize = size;
}
const uint8_t* Runner_EmbeddedData() { return g_embedded; }
size_t Runner_EmbeddedSize() { return g_embeddedSize; }
