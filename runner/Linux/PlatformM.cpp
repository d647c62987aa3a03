// PlatformM: the platform layer's operations that reach the system: opening URLs through the
// desktop opener, the user's language, the network state, the process priority, the clipboard,
// the window title and handle.
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Profiler.h"
#include "Files/Graphics/Graphics_Shader.h"
#include "Files/Graphics/TextureM.h"
#include "Files/IO/IO_Services.h"
#include "Files/Platform/Platform_Layer.h"
#include "Linux/IO_WindowM.h"
#include "dialogs/Dialogs.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {
// Openers started and not yet reaped.
std::vector<pid_t> g_openers;

void ReapOpeners(bool wait) {
    for (size_t i = 0; i < g_openers.size();) {
        int status = 0;
        pid_t done = waitpid(g_openers[i], &status, wait ? 0 : WNOHANG);
        if (done == 0 || (done < 0 && errno == EINTR)) {
            ++i;
            continue;
        }
        g_openers.erase(g_openers.begin() + long(i));
    }
}

bool HasPrefix(const char* text, const char* prefix) { return strncasecmp(text, prefix, std::strlen(prefix)) == 0; }
} // namespace

bool Platform_IsOpenableURL(const char* url) {
    if (!url || !(HasPrefix(url, "http://") || HasPrefix(url, "https:/") || HasPrefix(url, "file:/"))) return false;
    // One argument for the opener, never anything it could read as an option or a second line.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(url); *p; ++p)
        if (*p < 0x20 || *p == 0x7F) return false;
    return true;
}

double Platform_OpenURL(const char* url) {
    ReapOpeners(false);
    if (!Platform_IsOpenableURL(url)) return 0;
    Graphics_LeaveFullScreen();
    // The opener runs in the current folder with the URL as its one argument; no shell.
    const char* argv[] = {"xdg-open", url, nullptr};
    pid_t child = -1;
    if (posix_spawnp(&child, "xdg-open", nullptr, nullptr, const_cast<char**>(argv), environ) == 0)
        g_openers.push_back(child);
    return 0;
}

void Platform_WaitOpeners() { ReapOpeners(true); }

bool Platform_PlayVideo(const char*, bool) { return true; }
bool Platform_ShowImage(const char*, int32_t) { return true; }
bool Platform_ShowText(const char*, int32_t) { return true; }

const char* Platform_GetLanguage() {
    const char* value = nullptr;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(name);
        if (v && *v) {
            value = v;
            break;
        }
    }
    return Platform_LanguageCode(value);
}

bool Platform_IsNetworkConnected() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool up = false;
    for (ifaddrs* a = list; a && !up; a = a->ifa_next) {
        if (!a->ifa_addr || (a->ifa_flags & IFF_LOOPBACK)) continue;
        if (!(a->ifa_flags & IFF_UP) || !(a->ifa_flags & IFF_RUNNING)) continue;
        up = a->ifa_addr->sa_family == AF_INET || a->ifa_addr->sa_family == AF_INET6;
    }
    freeifaddrs(list);
    return up;
}

int32_t Platform_SetPriority(int32_t priority) {
    int32_t nice = Platform_NiceForPriority(priority);
    setpriority(PRIO_PROCESS, 0, nice); // the calling (main) thread; a refusal goes unnoticed
    return nice;
}

bool Platform_ClipboardSetText(const char* text) { return host::Clipboard_SetText(text ? text : ""); }
std::string Platform_ClipboardGetText() { return host::Clipboard_GetText(); }
bool Platform_ClipboardHasText() { return host::Clipboard_HasText(); }

void Window_SetTitle(const char* text) {
    if (Window_State.handle) host::SetWindowText(Window_State.handle, text ? text : "");
}
uint64_t Window_NativeHandle() { return Window_State.handle ? host::Window_NativeId(Window_State.handle) : 0; }
