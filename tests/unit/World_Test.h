// A small world for tests of instances, objects and variables: a current room, the object
// registry, stand-in sprites, captured consoles and headless dialogs, all emptied afterwards.
#pragma once
#include "Drellwick/Drellwick.h"
#include "Files/Code/Code_Console.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Native.h"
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

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

struct WorldTest : ::testing::Test {
    std::filesystem::path dir;
    CRoom room;

    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("warpline-world-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        ParseCommandLine("");
        Console_SetLogFiles((dir / "out.txt").c_str(), (dir / "trace.txt").c_str());
        host::Dialog_SetHeadless(true);
        host::Dialog_SetTextSink([](const char* line) { TraceConsole->Output("%s", line); });
        Object_Init();
        Instance_SetSlotCount(0);
        Instance_SetIdCounter(kFirstInstanceId - 1);
        Run_ClearPendingLists();
        Run_Room = &room;
    }
    void TearDown() override {
        Run_ClearPendingLists();
        room.ClearActiveInstances();
        room.ClearDeactivatedInstances();
        Instance_FreeAll();
        Run_Room = nullptr;
        Object_Free();
        ObjectLists_Free();
        Sprite_Clear();
        Runner_FreeGameData();
        Code_SetNativeFunctions(nullptr, 0);
        Code_Function_Free();
        Variable_Free();
        Instance_SetSlotCount(0);
        Options.uninitialisedVariablesAreErrors = false;
        host::Dialog_SetTextSink(nullptr);
        Console_SetLogFiles(nullptr, nullptr);
        std::filesystem::remove_all(dir);
    }

    std::string Read(const char* name) {
        std::ifstream in(dir / name, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }
    std::string Trace() { return Read("trace.txt"); }
    std::string Output() { return Read("out.txt"); }

    // An instance made as the room makes one at run time: a new id, its object's lists, the
    // instance table and the room's active list.
    CInstance* Make(float x, float y, int32_t object) {
        int32_t id = Instance_NewId();
        auto* inst = new CInstance(x, y, id, object, true);
        InstancesById.Insert(id, inst);
        room.m_active.InsertByDepth(inst);
        return inst;
    }

    // A new object with a sprite, depth and parent (-1: none).
    int32_t AddObject(int32_t sprite = -1, int32_t depth = 0, int32_t parent = -1) {
        int32_t index = Object_Add();
        CObject* o = VM_FindObject(index);
        o->m_sprite = sprite;
        o->m_depth = depth;
        o->m_parentIndex = parent;
        Object_ResolveParents();
        return index;
    }

    // A sprite whose every pixel is set (or the given mask), its box the whole frame.
    static int32_t AddSprite(int32_t w, int32_t h, int32_t ox, int32_t oy, bool precise = false,
                             const uint8_t* mask = nullptr, int32_t frames = 1) {
        return Sprite_AddStandIn({"spr", w, h, ox, oy, frames, 0, 0, w - 1, h - 1, precise, mask});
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
