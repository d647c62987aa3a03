// The three folders of the file tests: the save root (under XDG_DATA_HOME), the program folder
// (the game file's folder, which is working_directory) and a working folder that the tests
// switch into. Base is the fixture it extends (a plain test or BuiltinTest).
#pragma once
#include "Drellwick/Drellwick.h"
#include "Files/Base/LoadSave.h"
#include "Files/Runner/Runner_Load.h"
#include "Files/Run/Variable_Global.h"
#include "Linux/DrellwickM.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

// Each test gets its own base folder named by process id and test name, so concurrent runs and
// different tests never share files. SetUp runs Base::SetUp first, then builds the folders and
// environment; TearDown undoes them and runs Base::TearDown last.
template <class Base> class FileFoldersT : public Base {
  protected:
    std::filesystem::path base, save, program, work;
    std::filesystem::path oldCwd;

    void SetUp() override {
        Base::SetUp();
        namespace fs = std::filesystem;
        base = fs::temp_directory_path() /
               ("warpline-files-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears anything left under the same name by an earlier run before the folders are built.
        fs::remove_all(base);
        program = base / "program";
        work = base / "work";
        fs::create_directories(program);
        fs::create_directories(work);
        ::setenv("XDG_DATA_HOME", (base / "data").c_str(), 1);
        Runner_Header.gameName = "Game";
        std::string game = (program / "game.kxr").string();
        Runner_SetGamePath(game.c_str());
        // The cache is reset only after XDG_DATA_HOME and the game name are set, so the
        // GetSaveDirectory call below sees both.
        Runner_ResetFolderCache();
        Variable_BuiltIn_InitWorkingDirectory(game.c_str());
        // GetSaveDirectory ends in "/", so parent_path drops only the empty last part:
        // base/data/Game/ becomes base/data/Game.
        save = fs::path(GetSaveDirectory()).parent_path();
        // The old directory is kept so TearDown can step out of work before base is deleted.
        oldCwd = fs::current_path();
        fs::current_path(work);
        LoadSave_ClearPicked();
    }
    // Returning to oldCwd comes first, so the removal of base never leaves the process in a
    // deleted directory.
    void TearDown() override {
        std::filesystem::current_path(oldCwd);
        LoadSave_ClearPicked();
        Variable_BuiltIn_FreeWorkingDirectory();
        Runner_SetGamePath(nullptr);
        Runner_Header.gameName = nullptr;
        Runner_ResetFolderCache();
        ::unsetenv("XDG_DATA_HOME");
        std::filesystem::remove_all(base);
        Base::TearDown();
    }
    // Both mappers write into a 2048-byte local buffer, and the returned text is copied into a
    // std::string before the buffer goes out of scope.
    static std::string SaveMap(const std::string& name) {
        char out[2048];
        return LoadSave_MapToSaveArea(out, sizeof out, name.c_str());
    }
    static std::string BundleMap(const std::string& name) {
        char out[2048];
        return LoadSave_MapToBundle(out, sizeof out, name.c_str());
    }
    // Parent folders are created first, so a nested save or bundle path can be written in one
    // call.
    static void Put(const std::filesystem::path& p, const std::string& bytes) {
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }
    static std::string Read(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }
};
