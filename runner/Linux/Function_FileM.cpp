// Function_FileM: programs started with posix_spawnp and an argument vector.
#include "Files/Platform/Function_FileM.h"
#include "Files/Base/LoadSave.h"
#include "Files/IO/IO_Services.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Declared for posix_spawnp below, so each child starts with this process's environment as it is
// at spawn time.
extern char** environ;

namespace {
// Children started without waiting; collected when they have ended.
std::vector<pid_t> g_children;

// Reaps children that have ended, without blocking. waitpid with WNOHANG returns 0 while a child
// still runs, so that entry stays. A pid once reaped, or -1 for a pid that is no longer a child,
// drops the entry. The index moves on only when nothing is erased, because erase shifts the later
// pids down.
void CollectEnded() {
    for (size_t i = 0; i < g_children.size();)
        if (::waitpid(g_children[i], nullptr, WNOHANG) != 0) g_children.erase(g_children.begin() + long(i));
        else ++i;
}

// A name with a separator must be a file of the save area or the program folder.
std::string Resolve(const char* name) {
    // A bare name is returned as it stands, so posix_spawnp searches PATH for it. A name with a
    // separator is looked up in the save area first, then the bundle, so a save-area file wins
    // when both exist. The empty result makes the callers fail.
    if (!std::strchr(name, '/') && !std::strchr(name, '\\')) return name;
    char out[1024];
    if (LoadSave_SaveFileExists(name)) return LoadSave_MapToSaveArea(out, sizeof out, name);
    if (LoadSave_BundleFileExists(name)) return LoadSave_MapToBundle(out, sizeof out, name);
    return "";
}

// argv points into the strings of words, so words must outlive the spawn. The vector ends with the
// null pointer that exec needs. The child changes to folder only when folder is non-empty. Returns
// -1 when posix_spawnp reports an error, else the child's pid.
pid_t Spawn(const std::vector<std::string>& words, const char* folder) {
    std::vector<char*> argv;
    for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (folder && *folder) posix_spawn_file_actions_addchdir_np(&actions, folder);
    pid_t pid = -1;
    int failed = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : pid;
}
} // namespace

// Splits text by Windows command-line rules. Blanks and tabs separate words outside quotes, and a
// quote toggles quoting. Backslashes are literal unless a quote follows them: 2n backslashes give
// n and the quote toggles, 2n+1 give n plus a literal quote. Example: a\\\"b has n=3, so one
// backslash and a quote are kept, giving a\"b. A null text gives no words, and "" gives one empty
// word.
std::vector<std::string> File_SplitArguments(const char* text) {
    std::vector<std::string> words;
    const char* p = text ? text : "";
    while (true) {
        while (*p == ' ' || *p == '\t') ++p;
        if (!*p) break;
        std::string word;
        bool quoted = false;
        while (*p && (quoted || (*p != ' ' && *p != '\t'))) {
            if (*p == '\\') {
                size_t n = 0;
                while (*p == '\\') ++n, ++p;
                if (*p == '"') {
                    // With an even count the quote is not consumed here; the next pass of the loop
                    // sees it and toggles quoting.
                    word.append(n / 2, '\\');
                    if (n % 2) {
                        word += '"';
                        ++p;
                    }
                } else {
                    word.append(n, '\\');
                }
            } else if (*p == '"') {
                // Inside quotes a doubled quote stands for one literal quote and keeps quoting on.
                if (quoted && p[1] == '"') {
                    word += '"';
                    p += 2;
                } else {
                    quoted = !quoted;
                    ++p;
                }
            } else {
                word += *p++;
            }
        }
        words.push_back(word);
    }
    return words;
}

// Reaps ended children first, then resolves program and puts the resolved path in front of the
// split arguments as argv[0]. Without wait, the pid is kept for a later CollectEnded. With wait,
// it polls every 50 ms and pumps messages meanwhile, so the window keeps answering. It returns
// true once the child is gone, whatever its exit status.
bool File_ExecuteProgram(const char* program, const char* arguments, const char* folder, bool wait) {
    CollectEnded();
    if (!program || !*program) return false;
    std::string path = Resolve(program);
    if (path.empty()) return false;
    std::vector<std::string> words = File_SplitArguments(arguments);
    words.insert(words.begin(), path);
    pid_t pid = Spawn(words, folder);
    if (pid < 0) return false;
    if (!wait) {
        g_children.push_back(pid);
        return true;
    }
    // waitpid also returns -1 on error, which ends the wait as if the child had ended.
    while (::waitpid(pid, nullptr, WNOHANG) == 0) {
        PumpMessages();
        timespec pause{0, 50 * 1000 * 1000};
        ::nanosleep(&pause, nullptr);
    }
    return true;
}

// Text holding "://" goes to xdg-open as it stands. Any other text must be a file of the save area
// or the bundle, with the save area tried first. The call never waits; the xdg-open child is kept
// to be reaped by a later call.
bool File_ShellExecute(const char* file) {
    CollectEnded();
    if (!file || !*file) return false;
    std::string target = file;
    if (!std::strstr(file, "://")) {
        char out[1024];
        target = LoadSave_SaveFileExists(file)     ? LoadSave_MapToSaveArea(out, sizeof out, file)
                 : LoadSave_BundleFileExists(file) ? LoadSave_MapToBundle(out, sizeof out, file)
                                                   : "";
    }
    if (target.empty()) return false;
    // A leading '-' would reach xdg-open as an option; "./" makes it a path.
    if (target[0] == '-') target = "./" + target;
    pid_t pid = Spawn({"xdg-open", target}, nullptr);
    if (pid < 0) return false;
    g_children.push_back(pid);
    return true;
}

// /proc/self/cmdline holds the arguments, each ended by a NUL byte, and this splits them there.
// The final NUL adds no empty word, because the loop stops when from reaches the end. An empty
// argument in the middle still gives an empty word, and a file that cannot be read gives no words.
std::vector<std::string> File_CommandLineWords() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), {});
    std::vector<std::string> words;
    size_t from = 0;
    while (from < all.size()) {
        size_t end = all.find('\0', from);
        if (end == std::string::npos) end = all.size();
        words.push_back(all.substr(from, end - from));
        from = end + 1;
    }
    return words;
}
