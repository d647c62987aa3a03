// A part of a test run as a user whom file modes bind. Root may write any file whatever its mode,
// so where modes matter the work runs in a child process that, when the tests run as root (as
// CI runs them), first becomes an unprivileged user; its result comes back as the child's exit
// status.
#pragma once
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Runs work in a child process, as "nobody" (65534 when there is no such user) when this
// process is root. Before it changes user, the child gives that user the paths in `own` and lets
// it pass through every folder above them. The result is work's value (0 to 253), or -1 when
// the child could not change user or did not end of itself.
//
// The child has this process's memory but only its calling thread: work may touch files and
// state of this thread, and must start whatever else it needs itself (a game started in the
// child, not one started before). Its gtest failures are printed by the child; a work that
// checks with EXPECT_* returns ::testing::Test::HasFailure().
inline int Unprivileged_Run(const std::vector<std::filesystem::path>& own, const std::function<int()>& work) {
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        if (::geteuid() == 0) {
            uid_t uid = 65534;
            gid_t gid = 65534;
            if (const passwd* p = ::getpwnam("nobody")) uid = p->pw_uid, gid = p->pw_gid;
            for (const std::filesystem::path& path : own) {
                if (::chown(path.c_str(), uid, gid) != 0) ::_exit(254);
                for (std::filesystem::path up = path.parent_path(); !up.empty() && up != up.root_path();
                     up = up.parent_path()) {
                    struct stat st;
                    if (::stat(up.c_str(), &st) == 0 && (st.st_mode & S_IXOTH) == 0)
                        ::chmod(up.c_str(), (st.st_mode & 07777) | S_IXOTH);
                }
            }
            if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(254);
            // A process that changed its user is made undumpable, and its /proc/self then belongs
            // to root: the program reads its own path there.
            ::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);
        }
        const int result = work();
        std::fflush(stdout);
        std::fflush(stderr);
        ::_exit(result & 0xFF);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return -1;
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 254) return -1;
    return WEXITSTATUS(status);
}
