// A small world for tests of instances, objects and variables: TestWorld (a current room, the
// object registry, stand-in sprites) with captured consoles and headless dialogs, all emptied
// afterwards.
#pragma once
#include "Drellwick/Drellwick.h"
#include "Files/Code/Code_Console.h"
#include "Files/Language/Code_Execute.h"
#include "Files/Code/Code_Function.h"
#include "Files/Language/Code_Native.h"
#include "Files/Code/Code_Value.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Instance_Main.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Object/Object_Main.h"
#include "Files/Option/Option_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_PendingLists.h"
#include "Files/Runner/Runner_Load.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Files/Variable/Variable_Main.h"
#include "Platform/MemoryManager.h"
#include "dialogs/Dialogs.h"
#include "Test_Helpers.h"
#include "Test_World.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

struct WorldTest : ::testing::Test, TestWorld {
    TestFolder folder{"warpline-world"};
    std::filesystem::path dir = folder.path;

    void SetUp() override {
        folder.Empty(); // also when a test sets the fixture up again
        ParseCommandLine("");
        Console_SetLogFiles((dir / "out.txt").c_str(), (dir / "trace.txt").c_str());
        host::Dialog_SetHeadless(true);
        host::Dialog_SetTextSink([](const char* line) { TraceConsole->Output("%s", line); });
        Begin();
    }
    void TearDown() override {
        End();
        Runner_FreeGameData();
        Code_Function_Free();
        Variable_Free();
        Options.uninitialisedVariablesAreErrors = false;
        host::Dialog_SetTextSink(nullptr);
        Console_SetLogFiles(nullptr, nullptr);
    }

    std::string Trace() { return ReadBytes(dir / "trace.txt"); }
    std::string Output() { return ReadBytes(dir / "out.txt"); }

    // Gives the object a handler of that event running native function code.
    static void Handle(int32_t object, int32_t type, int32_t subtype, int32_t code) {
        TestWorld_Handle(object, type, subtype, new CCode(code, false));
    }

    // Loads a resource file as the start-up does, up to the chunk pass.
    bool Load(const std::filesystem::path& file) {
        Runner_SetGamePath(file.c_str());
        RunnerLoadGame();
        ProcessHeaderChunks();
        return LoadGameData();
    }
};

// A script value that owns what it holds.
struct OwnedValue {
    ScriptValue v{};
    OwnedValue() = default;
    explicit OwnedValue(double x) { v.real = x; }
    explicit OwnedValue(const char* s) {
        v.kind = VALUE_STRING;
        v.str = MM_STRDUP(s);
    }
    OwnedValue(const OwnedValue&) = delete;
    OwnedValue& operator=(const OwnedValue&) = delete;
    ~OwnedValue() { Code_FreeValue(&v); }
    void Reset() {
        Code_FreeValue(&v);
        v = ScriptValue{};
    }
};
