// DebuggerFuzz: outside bytes as the debugger link reads them from a debugger, as the fuzz
// target and the corpus replay run them. The debugger is a real peer on the loopback interface;
// the game is a small world whose every frame runs one piece of code (unless the debugger has
// paused it) and then serves the link, so breakpoints, steps and the code state have something
// to stop in. In the fuzz target the code's handle is the first the program gives out
// (0x00010000).
//
// Input: as NetworkFuzz's (bit 1 of the flags: the debugger says its hello first; bit 0 is
// not used); each piece is one send, followed by one frame. A run is good when, the debugger
// gone, the game runs on unpaused and the next debugger is greeted.
#pragma once
#include "Files/Code/Code_Error.h"
#include "Files/Debugger/Debug_Evaluate.h"
#include "Files/Language/Code_Constant.h"
#include "Files/Language/Code_Execute.h"
#include "Files/Language/Code_VMDebug.h"
#include "Files/Run/Run_Global.h"
#include "Files/Support/Support_Services.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Variable/Variable_Main.h"
#include "fuzz/NetworkFuzz.h"
#include "unit/Test_World.h"

struct DebuggerFuzzWorld {
    TestWorld world;
    CCode* frame = nullptr;
    CInstance* self = nullptr;
    int port = -1;
    tagIConsole* trace = nullptr;
};
inline DebuggerFuzzWorld g_debuggerFuzz;

// One frame of the game: its code, unless paused, then the link served.
inline void Fuzz_DebuggerFrame() {
    DebuggerFuzzWorld& w = g_debuggerFuzz;
    if (!RunGlobal.paused) {
        ScriptValue result{};
        Code_Execute(w.self, w.self, w.frame, &result);
        Code_FreeValue(&result);
    }
    Debug_ServerStep();
}

inline bool Fuzz_DebuggerSetUp() {
    static NetworkFuzzQuiet quiet;
    DebuggerFuzzWorld& w = g_debuggerFuzz;
    w.trace = TraceConsole;
    TraceConsole = &quiet;
    w.world.Begin();
    Variable_BuiltIn_Init();
    Code_Constant_InitBuiltins();
    Variable_Init();
    RunGlobal.running = 1;
    RunGlobal.paused = 0;
    w.frame = new CCode("global.a = 1;\nglobal.b = global.a + 1;\nglobal.c = global.b * 2", false);
    if (!w.frame->Compile("frame") || VM_HandleOf(w.frame) == 0) return false;
    w.self = new CInstance(0, 0, 100001, 0, false);
    if (!Debug_StartServer(0)) return false;
    w.port = Debug_ServerPort();
    return true;
}

inline void Fuzz_DebuggerTearDown() {
    DebuggerFuzzWorld& w = g_debuggerFuzz;
    Debug_StopServer();
    Debug_FreeEvaluationInstance();
    delete w.self;
    delete w.frame;
    VM_BreakRequest = VM_StepLine = false;
    RunGlobal = GlobalGameState{};
    Code_Error_ResetState();
    Code_Constant_Free();
    w.world.End();
    Code_Function_Free();
    Variable_Free();
    TraceConsole = w.trace;
    w.self = nullptr;
    w.frame = nullptr;
    w.port = -1;
}

inline bool Fuzz_DebuggerRead(const uint8_t* data, size_t size) {
    DebuggerFuzzWorld& w = g_debuggerFuzz;
    if (size == 0) return true;
    {
        NetPeer debugger;
        if (!debugger.Connect(w.port) || !debugger.Greeted(Fuzz_DebuggerFrame, 2000)) return false;
        if ((data[0] & 2) && !debugger.Hello(Fuzz_DebuggerFrame, 2000)) return false;
        for (const std::string& p : Fuzz_NetworkPieces(data, size)) {
            if (!debugger.Send(p)) break; // the link has closed the connection
            Fuzz_DebuggerFrame();
            debugger.Drain();
        }
        debugger.Reset();
    }
    Fuzz_DebuggerFrame(); // the link sees the debugger leave
    Fuzz_DebuggerFrame(); // and the game runs on
    if (RunGlobal.paused) return false;
    NetPeer next;
    bool taken = next.Connect(w.port) && next.Greeted(Fuzz_DebuggerFrame, 2000);
    next.Reset();
    Fuzz_DebuggerFrame();
    return taken;
}
