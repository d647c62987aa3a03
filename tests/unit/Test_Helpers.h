// Helpers the unit tests share: a folder of their own, whole-file bytes, little-endian words
// in a byte string, and the error sink sent to stderr and a prompt end in death tests.
#pragma once
#include "Files/Code/Code_Console.h"
#include "dialogs/Dialogs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

// An empty folder named after the process and the running test (prefix tells the suites
// apart), removed with everything in it when the helper goes.
struct TestFolder {
    std::filesystem::path path;
    explicit TestFolder(const char* prefix) {
        path = std::filesystem::temp_directory_path() /
               (std::string(prefix) + "-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        Empty();
    }
    // Back to an empty folder (a fixture set up again within one test).
    void Empty() {
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TestFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;
    std::filesystem::path operator/(const std::string& name) const { return path / name; }
};

inline std::string ReadBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}
inline void WriteBytes(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

// The little-endian 32-bit word at byte offset at of b.
inline uint32_t U32(const std::string& b, uint32_t at) {
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
inline void PutU32(std::string& b, uint32_t at, uint32_t v) {
    std::memcpy(b.data() + at, &v, 4);
}

// For a death test's child that ends through exit(): it ends with exit's status and its
// output written, but without the rest of exit's work (every module's destructors handing
// back the checker's records of its globals, and the leak walk of a heap the dying process
// still holds), which costs the best part of a second there and tells the test nothing.
inline void EndAtExit() {
    ::on_exit(
        [](int status, void*) {
            std::fflush(nullptr);
            std::_Exit(status);
        },
        nullptr);
}

// For a death test's child: errors reach stderr through the sink only (no error form on a
// display, no dialog at all), so the test can match the report.
inline void ErrorsToStderr() {
    ::unsetenv("DISPLAY");
    host::Dialog_SetHeadless(true);
    DebugForm_AddMessageHook = [](const char* t) {
        std::fputs(t, stderr);
        return 0;
    };
}
