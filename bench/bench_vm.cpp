// The bytecode interpreter: ns per instruction of a 10^7-pass loop over local variables, ns
// per call of a two-argument bytecode script (10^6 calls), and ns per instance of a `with`
// over 1,000 instances. The code is what the code generator emits for the same text.
#include "Drellwick/Drellwick.h"
#include "Files/Code/Code_Console.h"
#include "Files/Code/Code_Function.h"
#include "Files/Language/Code_VM.h"
#include "Files/Language/Code_VMBuffer.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Instance_Main.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Runner/Runner_Load.h"
#include "Files/Script/Script_Main.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Variable/Variable_List.h"
#include "Files/Variable/Variable_Main.h"

#include <benchmark/benchmark.h>

namespace {
// The loop's test, its step and its jump back: `for (i = 0; i < n; i += 1)` around body.
// Returns the instructions one pass runs besides the body's.
template <typename Body> int32_t ForLoop(VMWriteBuffer& b, int32_t i, int32_t n, Body body) {
    b.EmitPushE(0);
    b.EmitPopVariable(VMT_INT, i, -7, false);
    int32_t start = b.Offset();
    b.EmitPushVariable(i, -7, false);
    b.EmitPushInt(n);
    b.EmitOp2(VMOP_SLT, VMT_INT, VMT_VAR);
    int32_t toEnd = b.EmitBranchForward(VMOP_BF);
    body();
    b.EmitPushVariable(i, -7, false);
    b.EmitPushE(1);
    b.EmitOp2(VMOP_ADD, VMT_INT, VMT_VAR);
    b.EmitPopVariable(VMT_VAR, i, -7, false);
    b.EmitBranch(VMOP_B, start);
    b.PatchBranch(toEnd, b.Offset());
    b.Finish();
    return 9;
}

void Run(VMWriteBuffer& b, CInstance* self = nullptr) {
    VM_Execute("bench", self, self, &b, nullptr, nullptr, "", false);
}

// var i, s; s = 0; for (i = 0; i < 10000000; i += 1) s = s + i * 2;
void BM_LoopOverLocals(benchmark::State& state) {
    constexpr int32_t kPasses = 10000000;
    int32_t i = Code_Variable_Find("i"), s = Code_Variable_Find("s");
    VMWriteBuffer b;
    b.EmitPushE(0);
    b.EmitPopVariable(VMT_INT, s, -7, false);
    int32_t perPass = ForLoop(b, i, kPasses, [&] {
        b.EmitPushVariable(s, -7, false);
        b.EmitPushVariable(i, -7, false);
        b.EmitPushE(2);
        b.EmitOp2(VMOP_MUL, VMT_INT, VMT_VAR);
        b.EmitOp2(VMOP_ADD, VMT_VAR, VMT_VAR);
        b.EmitPopVariable(VMT_VAR, s, -7, false);
    });
    perPass += 6;
    for (auto _ : state) Run(b);
    state.counters["ns_per_instruction"] = benchmark::Counter(
        double(perPass) * kPasses, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LoopOverLocals)->Unit(benchmark::kMillisecond)->Iterations(3);

void F_Nothing(ScriptValue* result, CInstance*, CInstance*, int32_t, ScriptValue*) {
    result->real = 0;
}

// A game with the script scr_add (argument0 + argument1), loaded as the runner loads one. Its
// other scripts name built-ins of the tests, which get empty bodies here.
struct ScriptGame {
    ScriptGame() {
        ParseCommandLine("");
        Console_SetLogFiles(nullptr, nullptr);
        Variable_BuiltIn_Init();
        for (const char* name : {"test_sum", "test_visit", "test_report"}) Code_Function_Add(name, F_Nothing, -1);
        Runner_SetGamePath(WARPLINE_TEST_GAMES "/vm_scripts.kxr");
        RunnerLoadGame();
        ProcessHeaderChunks();
        ok = LoadGameData() && Script_Prepare();
        Variable_Init();
    }
    ~ScriptGame() {
        Script_Clear();
        Runner_FreeGameData();
        Code_Function_Free();
        Variable_Free();
        Variable_BuiltIn_Free();
    }
    bool ok = false;
};

// for (i = 0; i < 1000000; i += 1) scr_add(i, i);
void BM_ScriptCalls(benchmark::State& state) {
    constexpr int32_t kCalls = 1000000;
    ScriptGame game;
    if (!game.ok) {
        state.SkipWithError("vm_scripts.kxr did not load");
        return;
    }
    int32_t i = Code_Variable_Find("i");
    int32_t add = kFirstScriptFunctionId + Script_Find("scr_add");
    VMWriteBuffer b;
    ForLoop(b, i, kCalls, [&] {
        b.EmitPushVariable(i, -7, false);
        b.EmitPushVariable(i, -7, false);
        b.EmitCall(add, 2);
        b.EmitOp(VMOP_POPZ, VMT_VAR);
    });
    for (auto _ : state) Run(b);
    state.counters["ns_per_call"] =
        benchmark::Counter(kCalls, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ScriptCalls)->Unit(benchmark::kMillisecond)->Iterations(5);

// with (object) n += 1; over 1,000 instances that keep their variables in lists.
void BM_WithOver1000(benchmark::State& state) {
    constexpr int32_t kInstances = 1000;
    Object_Init();
    Instance_SetSlotCount(0);
    Variable_Init();
    int32_t object = Object_Add();
    CRoom room;
    Run_Room = &room;
    for (int32_t k = 0; k < kInstances; ++k) {
        int32_t id = Instance_NewId();
        auto* inst = new CInstance(0, 0, id, object, true);
        InstancesById.Insert(inst);
        room.m_active.InsertByDepth(inst);
    }
    int32_t n = Code_Variable_Find("n");
    VMWriteBuffer b;
    b.EmitPushE(object);
    int32_t push = b.EmitBranchForward(VMOP_PUSHENV);
    int32_t body = b.Offset();
    b.EmitPushVariable(n, -1, false);
    b.EmitPushE(1);
    b.EmitOp2(VMOP_ADD, VMT_INT, VMT_VAR);
    b.EmitPopVariable(VMT_VAR, n, -1, false);
    b.PatchBranch(push, b.Offset());
    b.EmitBranch(VMOP_POPENV, body);
    b.Finish();
    CInstance* self = room.m_active.first;
    for (auto _ : state) Run(b, self);
    state.counters["ns_per_instance"] = benchmark::Counter(
        kInstances, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    room.ClearActiveInstances();
    Instance_FreeAll();
    Run_Room = nullptr;
    Object_Free();
    Variable_Free();
}
BENCHMARK(BM_WithOver1000)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
