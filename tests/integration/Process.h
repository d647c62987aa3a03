// Running the real program from tests: a scratch folder, spawning with headless dialogs and
// private save folders, waiting for an exit or for a trace line.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace itest {
namespace fs = std::filesystem;

inline const fs::path kGames = WARPLINE_TEST_GAMES;

inline std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

struct Sandbox {
    fs::path dir;
    explicit Sandbox(const std::string& name) {
        dir = fs::temp_directory_path() / ("warpline-res-" + name + "-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~Sandbox() { fs::remove_all(dir); }
};

// Starts a program in dir with headless dialogs and the save folders inside dir; the
// variables of extraEnv come first and so win over the same names further on.
inline pid_t Spawn(const char* program, const fs::path& dir, const std::vector<std::string>& args,
                   const std::vector<std::string>& extraEnv = {}) {
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = extraEnv;
    env.insert(env.end(), {"WARPLINE_DIALOGS=headless", "XDG_DATA_HOME=" + (dir / "save").string(),
                           "XDG_CONFIG_HOME=" + (dir / "config").string(), "ALSOFT_DRIVERS=null"});
    // The whole program keeps the address and undefined-behaviour checks but not the leak
    // check at exit: that check stops every thread of a process that has just torn down its
    // GL driver and audio threads, and the sanitizer's own tracer has been seen to crash
    // there. The modules' leaks are checked by the unit and gui tests, which run in-process.
    const char* asan = std::getenv("ASAN_OPTIONS");
    env.push_back(std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0");
    for (char** e = environ; *e; ++e) {
        std::string v = *e;
        if (v.rfind("WARPLINE_", 0) != 0 && v.rfind("XDG_", 0) != 0 && v.rfind("ASAN_OPTIONS=", 0) != 0)
            env.push_back(v);
    }
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    posix_spawn_file_actions_addopen(&actions, 2, (dir / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, program, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// The exit code; -1 when the process had to be killed. The limit guards against a hang,
// it measures nothing.
inline int Wait(pid_t pid, int seconds = 120) {
    for (int i = 0; i < seconds * 100; ++i) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return -1;
}

inline bool WaitForText(const fs::path& file, const std::string& text, int seconds = 120) {
    for (int i = 0; i < seconds * 100; ++i) {
        if (ReadFile(file).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Runs the program until its main loop is entered, then asks it to quit.
inline int RunToMainLoop(const fs::path& dir, std::vector<std::string> args,
                         const std::vector<std::string>& extraEnv = {}) {
    args.insert(args.end(), {"-debugoutput", "trace.txt"});
    pid_t pid = Spawn(WARPLINE_BINARY, dir, args, extraEnv);
    if (pid <= 0) return -1;
    if (!WaitForText(dir / "trace.txt", "Entering main loop.\n")) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return -1;
    }
    ::kill(pid, SIGTERM);
    return Wait(pid);
}
} // namespace itest
