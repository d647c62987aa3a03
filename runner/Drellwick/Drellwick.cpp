// Drellwick: command line, one-time initialisation, start-up, main loop and shut-down, each
// step announced on the trace console.
#include "Drellwick/Drellwick.h"
#include "Files/Background/Background_Services.h"
#include "Files/Background/Function_Background.h"
#include "Files/Buffer/Buffer_Vertex.h"
#include "Files/Buffer/Function_Buffer.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Debugger/Debug_Evaluate.h"
#include "Files/Debugger/Debug_Form.h"
#include "Files/Extension/Extension_Main.h"
#include "Files/Font/Font_Services.h"
#include "Files/Function/Function_File.h"
#include "Files/Function/Function_Math.h"
#include "Files/Graphics/Function_Window.h"
#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Frame.h"
#include "Files/Graphics/Graphics_Profiler.h"
#include "Files/Graphics/Graphics_Services.h"
#include "Files/Graphics/Graphics_TextureTable.h"
#include "Files/Graphics/Graphics_Transform.h"
#include "Files/Graphics/Graphics_Transition.h"
#include "Files/Graphics/Graphics_VertexFormat.h"
#include "Files/IO/IO_Services.h"
#include "Files/IO/Run_Score.h"
#include "Files/Language/Code_Constant.h"
#include "Files/Language/Code_Native.h"
#include "Files/Language/Code_Services.h"
#include "Files/Language/Code_VMLocals.h"
#include "Files/Motion/Motion_Services.h"
#include "Files/Networking/Networking.h"
#include "Files/Object/Function_Misc.h"
#include "Files/Object/Instance_Main.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Object/Object_Main.h"
#include "Files/Option/Option_Main.h"
#include "Files/Path/Path_Main.h"
#include "Files/Physics/Physics_Services.h"
#include "Files/Platform/Platform_Layer.h"
#include "Files/Room/Function_Tile.h"
#include "Files/Room/Room_Registry.h"
#include "Files/Run/Function_Action.h"
#include "Files/Run/Function_Game.h"
#include "Files/Run/Run_Draw.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Global.h"
#include "Files/Run/Run_PendingLists.h"
#include "Files/Run/Run_Room.h"
#include "Files/Runner/Function_Resource.h"
#include "Files/Runner/Runner_Load.h"
#include "Files/Script/Script_Main.h"
#include "Files/Sound/Sound_Services.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Files/Steam/Steam_Main.h"
#include "Files/Support/Support_DLL.h"
#include "Files/Support/Support_Services.h"
#include "Files/TimeLine/TimeLine_Main.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Variable/Variable_Main.h"
#include "Linux/DrellwickM.h"
#include "Platform/MemoryManager.h"
#include "Platform/StaticTables.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

// WinMain copies the argv-built line in here with snprintf, so a longer line is cut to its first
// 8191 bytes before ParseCommandLine reads it.
char CommandLine_Buffer[kCommandLineSize];
// Each call of CommandLine_NextToken overwrites this buffer and always ends it with a NUL. Callers
// copy what they keep (MM_STRDUP, Runner_SetGamePath) before they read the next token.
char CommandLine_Token[kTokenSize];
// Set to 255 when the graphics fail to start and to 1 when DoTheWork fails. WinMain returns it
// after the whole shut-down has run.
int Runner_ExitCode = 0;

namespace {
// Keeps Runner_StartUp from starting a second debug server if it runs again after a server is
// already listening.
bool g_debugServerStarted = false;

// Frees the three file names and sets them to null. ParseCommandLine can then run again without a
// leak, and Runner_FreeAll frees them without freeing twice. It must run before Runner_Switches is
// reset, which would drop the pointers.
void FreeSwitchNames() {
    MemoryManager_Free(Runner_Switches.recordFile);
    MemoryManager_Free(Runner_Switches.outputFile);
    MemoryManager_Free(Runner_Switches.debugOutputFile);
    Runner_Switches.recordFile = Runner_Switches.outputFile = Runner_Switches.debugOutputFile = nullptr;
}

// The line goes through "%s" so that a '%' in dialog text is printed as it is rather than read as
// a format directive.
void TraceSink(const char* line) { TraceConsole->Output("%s", line); }
} // namespace

// Skips bytes 1 to 32, then copies bytes until it meets an unquoted byte of 32 or less. Each
// double quote toggles quoting and is dropped, so a"b c"d yields the one token ab cd. An unclosed
// quote runs to the end of the line. A null line or a position at the end gives an empty token and
// returns the position unchanged.
int CommandLine_NextToken(int position, const char* line) {
    CommandLine_Token[0] = '\0';
    if (!line) return position;
    int length = (int)std::strlen(line);
    if (position >= length) return position;
    auto at = [&](int i) { return (unsigned char)line[i]; };

    while (position < length && at(position) >= 1 && at(position) <= 32) ++position;
    int kept = 0;
    bool quoted = false;
    while (position < length) {
        unsigned char c = at(position);
        if (!quoted && c <= 32) break;
        ++position;
        if (c == '"') {
            quoted = !quoted;
            continue;
        }
        // The position still moves past the skipped bytes, so the next call starts after the whole
        // word and not inside it.
        if (kept < kTokenSize - 1) CommandLine_Token[kept++] = (char)c; // the rest of a long token is skipped
    }
    // kept stops at kTokenSize - 1, so the terminator always fits.
    CommandLine_Token[kept] = '\0';
    return position;
}

// Resets every switch first, so nothing stays from an earlier call. Unknown tokens are ignored. A
// switch that takes a file name takes the next token even when it starts with '-'; at the end of
// the line that name is an empty string.
void ParseCommandLine(const char* line) {
    FreeSwitchNames();
    Runner_Switches = RunnerSwitches{};
    if (!line) line = "";
    int length = (int)std::strlen(line);
    int position = 0;
    auto nextFile = [&]() {
        position = CommandLine_NextToken(position, line);
        return MM_STRDUP(CommandLine_Token);
    };
    // Frees the old name, so a switch given twice keeps only its last file without a leak.
    auto replace = [](char*& field, char* value) {
        MemoryManager_Free(field);
        field = value;
    };

    while (position < length) {
        position = CommandLine_NextToken(position, line);
        const char* t = CommandLine_Token;
        RunnerSwitches& s = Runner_Switches;
        // Honoured only while no game path is set. When WinMain found data.kxr beside the
        // executable, -debug is ignored; it is also ignored after an earlier -game. So "-debug
        // -game x" turns debug on, while "-game x -debug" does not.
        if (std::strcmp(t, "-debug") == 0) {
            if (!Runner_GamePath) {
                s.debugMode = true;
                s.debugOverlayFlags = 2;
                Code_Error_InstallAssertCallback();
            }
        } else if (std::strcmp(t, "-trace") == 0) {
            s.trace = true;
        } else if (std::strcmp(t, "-ext") == 0) {
            s.extensionCallsDisabled = true;
        } else if (std::strcmp(t, "-noerrors") == 0) {
            s.showErrors = false;
            s.noErrorsSwitch = true;
        } else if (std::strcmp(t, "-oldexec") == 0) {
            s.newExecutionEngine = false;
        } else if (std::strcmp(t, "-noaudio") == 0) {
            s.audioDisabled = true;
        } else if (std::strcmp(t, "-inawindow") == 0) {
            s.forceWindowed = true;
        } else if (std::strcmp(t, "-game") == 0) {
            // The path token is read even when a path is already set, so it is never taken for a
            // switch. The first path set wins.
            position = CommandLine_NextToken(position, line);
            if (!Runner_GamePath) Runner_SetGamePath(CommandLine_Token);
        } else if (std::strcmp(t, "-record") == 0) {
            s.record = true;
            // -record and -playback share recordFile: the later switch's name replaces the earlier
            // one's, and both flags stay set.
            replace(s.recordFile, nextFile());
        } else if (std::strcmp(t, "-steam") == 0) {
            s.steam = true;
        } else if (std::strcmp(t, "-playback") == 0) {
            s.playback = true;
            replace(s.recordFile, nextFile());
        } else if (std::strcmp(t, "-output") == 0) {
            s.outputLog = true;
            replace(s.outputFile, nextFile());
        } else if (std::strcmp(t, "-debugoutput") == 0) {
            s.debugOutputLog = true;
            replace(s.debugOutputFile, nextFile());
        }
    }
    // A log file is passed only when its switch was seen; otherwise null goes in its place even if
    // a name was freed and reset earlier.
    Console_SetLogFiles(Runner_Switches.outputLog ? Runner_Switches.outputFile : nullptr,
                        Runner_Switches.debugOutputLog ? Runner_Switches.debugOutputFile : nullptr);
}

namespace {
// The remote debugger's port: 6502, or WARPLINE_DEBUGGER_PORT (0 to 65535; 0 lets the system
// pick one, which the trace names) so that several runs can listen at once.
int DebuggerPort() {
    // An unset or empty variable gives 6502.
    const char* text = std::getenv("WARPLINE_DEBUGGER_PORT");
    if (!text || !*text) return 6502;
    char* end = nullptr;
    long port = std::strtol(text, &end, 10);
    // strtol's end pointer must reach the terminator. So "12x", "abc" and "70000" all fall back to
    // 6502, while "0" is kept.
    return *end == 0 && port >= 0 && port <= 65535 ? int(port) : 6502;
}
} // namespace

// The file name is an empty string when the header carries none, so the overlay never receives
// null.
DebugOverlayGameInfo Runner_OverlayGameInfo() {
    DebugOverlayGameInfo info;
    info.headerLoaded = Runner_Header.present;
    info.fileName = Runner_Header.fileName ? Runner_Header.fileName : "";
    info.versionMajor = Option_VersionMajor, info.versionMinor = Option_VersionMinor;
    info.flaggedObject = ObjectMarkerFlag != 0;
    return info;
}

// Returns true on every path, so WinMain's check never ends the program here. The hooks
// (Graphics_ViewInfo, DebugOverlay_GameInfo, IO_ConstantLookup) are set before anything later can
// call them. The event pump is started before the closing PumpMessages uses it.
bool Runner_InitOnce() {
    Graphics_SetEmbeddedImages(nullptr);
    Runner_StartWindowsLibraries();
    Runner_StartEventPump();
    Crc32_Init();
    File_InitTempDirectory();
    Graphics_InitCirclePrecision();
    Code_Constant_InitBuiltins();
    Graphics_InitViewMappings();
    Graphics_ViewInfo = Run_ViewInfo;
    DebugOverlay_GameInfo = Runner_OverlayGameInfo;
    IO_ConstantLookup = Code_Constant_Lookup;
    Particles_Init();
    RunGlobal_Init();
    Sound_InitHook();
    Variable_BuiltIn_Init();
    Path_ClearDrawState();
    Highscore_Init();
    Run_ClearPendingLists();
    PumpMessages();
    return true;
}

bool Runner_InitGraphics() {
    // Codes start at 1. For example, colourDepthCode 2 gives 32 bpp, resolutionCode 3 gives
    // 800x600, and frequencyCode 0 gives -1. Width and height become -1 together when the
    // resolution code is out of range.
    if (Options.setDisplayMode) {
        // Option codes from 1; a code outside its table leaves that value as it is (-1).
        static const int32_t depths[] = {16, 32};
        static const int32_t sizes[][2] = {{320, 240}, {640, 480}, {800, 600}, {1024, 768}, {1280, 1024}, {1600, 1200}};
        static const int32_t rates[] = {60, 70, 85, 100, 120};
        auto in = [](int32_t code, size_t count) { return code >= 1 && size_t(code) <= count; };
        int32_t bpp = in(Options.colourDepthCode, std::size(depths)) ? depths[Options.colourDepthCode - 1] : -1;
        bool size = in(Options.resolutionCode, std::size(sizes));
        int32_t rate = in(Options.frequencyCode, std::size(rates)) ? rates[Options.frequencyCode - 1] : -1;
        Display_SetAll(size ? sizes[Options.resolutionCode - 1][0] : -1, size ? sizes[Options.resolutionCode - 1][1] : -1,
                       rate, bpp);
    }
    Display_InitHook();
    TraceConsole->Output("GR_D3D_Init()\n");
    // On failure no texture is made, and Runner_StartUp sets exit code 255 and returns.
    if (!GR_D3D_Init(Window_Handle(), (int32_t)Runner_Header.windowWidth, (int32_t)Runner_Header.windowHeight,
                     (int32_t)Runner_Header.infoFlags))
        return false;
    TraceConsole->Output("Background_InitTextures()\n");
    Background_InitTextures();
    TraceConsole->Output("Sprite_InitTextures()\n");
    Sprite_InitTextures();
    TraceConsole->Output("Font_InitTextures()\n");
    Font_InitTextures();
    return true;
}

// The steps run in the order shown: load, header chunks, display, background decoding and sound,
// window, graphics, IO, debugger, forms, then DoTheWork. A graphics failure stops it before IO
// starts.
void Runner_StartUp() {
    RunnerLoadGame();
    TraceConsole->Output("Get Resolution\n");
    ProcessHeaderChunks();
    // The texture pages are decoded and the sound device opens on threads of their own while the
    // window and the graphics start; the display opens first, while this is the only thread: its
    // input method reads the compose tables a character at a time, and every read takes a lock
    // once a second thread exists.
    Window_OpenDisplay();
    Runner_DecodePagesAhead();
    Sound_OpenDeviceAhead();
    TraceConsole->Output("Create Window\n");
    Window_Create((int32_t)Runner_Header.windowWidth, (int32_t)Runner_Header.windowHeight);
    TraceConsole->Output("Init Graphics\n");
    if (!Runner_InitGraphics()) {
        Runner_ExitCode = 255;
        return;
    }
    TraceConsole->Output("IO Init\n");
    DLL_SetCallsDisabled(Runner_Switches.extensionCallsDisabled);
    // Recording and playback are set before IO_Init so that IO_Init starts with them in place;
    // extension calls are disabled or enabled first as well.
    IO_SetRecording(Runner_Switches.record, Runner_Switches.playback, Runner_Switches.recordFile);
    IO_Init();
    TraceConsole->Output("Process Messages\n");
    PumpMessages();
    TraceConsole->Output("Start Frame\n");
    Graphics_BeginFrame();
    TraceConsole->Output("Part Create Textures\n");
    Particles_CreateShapeTextures();
    TraceConsole->Output("Debug Init Remote Interface\n");
    TraceConsole->Output("VM Init\n");
    VM_ResetBreakpoints();
    // Starts only when the header leaves the debugger enabled and no server is running yet. The
    // address variable may be unset, and then null is passed.
    if (Runner_Header.debuggerDisabled == 0 && !g_debugServerStarted) {
        TraceConsole->Output("Start Server\n");
        g_debugServerStarted = Debug_StartServer(DebuggerPort(), std::getenv("WARPLINE_DEBUGGER_ADDRESS"));
        if (g_debugServerStarted) TraceConsole->Output("Debugger port %d\n", Debug_ServerPort());
    }
    TraceConsole->Output("Create Score Form\n");
    ScoreForm_Create();
    TraceConsole->Output("Create Load Form\n");
    TraceConsole->Output("Create Error Form\n");
    ErrorForm_Create();
    TraceConsole->Output("Do The Work\n");
    // A failed load or preparation gives exit code 1; Runner_StartUp itself returns normally
    // either way.
    if (!DoTheWork()) Runner_ExitCode = 1;
}

bool DoTheWork() {
    // A fixed seed makes the std::rand sequence the same from one run to the next.
    std::srand(2101988);
    // Variable_Init and PrepareGame run only when the game data loaded.
    if (!LoadGameData()) {
        TraceConsole->Output("Failed to load the game\n");
        return false;
    }
    Variable_Init();
    TraceConsole->Output("PrepareGame()\n");
    if (!PrepareGame()) return false;
    TraceConsole->Output("Run_Start\n");
    Run_Start();
    return true;
}

// Runs the steps in table order and stops at the first failure. It shows that step's message, and
// no later step runs. Audio_Prepare runs only after every step succeeded.
bool PrepareGame() {
    struct Step {
        const char* line;
        bool (*run)();
        const char* failure;
    };
    static const Step steps[] = {
        {"Extension_Prepare() \n", Extension_Prepare, "Failed to prepare extension packages."},
        {"Code_Constant_Prepare() \n", Code_Constant_Prepare, "Failed to define the constants."},
        {"Script_Prepare() \n", Script_Prepare, "Failed to compile the scripts."},
        {"TimeLine_Prepare() \n", TimeLine_Prepare, "Failed to compile the actions in the time lines."},
        {"Object_Prepare() \n", Object_Prepare, "Failed to compile the actions in the objects."},
        {"Room_Prepare() \n", Room_Prepare, "Failed to prepare the rooms."},
        {"Sound_Prepare() \n",
         [] {
             // The sound system is initialised inside the step, so Sound_Prepare always follows it
             // and never runs when an earlier step failed.
             Sound_InitSystem();
             return Sound_Prepare();
         },
         "Failed to prepare the sounds."},
    };
    for (const Step& step : steps) {
        TraceConsole->Output("%s", step.line);
        if (!step.run()) {
            Code_ShowMessageBox(step.failure);
            return false;
        }
    }
    Audio_Prepare();
    TraceConsole->Output("InitGraphics() \n");
    TraceConsole->Output("Finished PrepareGame() \n");
    return true;
}

// Traces each family's word, then runs its registration, in table order, and writes "Fini" after
// the last one. Some families run several registration functions in a row.
void InitDWLFunctions() {
    struct Family {
        const char* word;
        void (*run)();
    };
    static const Family families[] = {
        {"HighScore..", Highscore_LoadFile},
        {"Game..", Game_RegisterFunctions},
        {"Math..", Math_RegisterFunctions},
        {"Graphic..",
         [] {
             // Graphics_RegisterFunctions receives a function that registers the background
             // drawing and tile functions.
             Graphics_RegisterFunctions([] {
                 Background_RegisterDrawFunctions();
                 Tile_RegisterFunctions();
             });
             Window_RegisterFunctions();
         }},
        {"Action..", Action_RegisterFunctions},
        {"File..", File_RegisterFunctions},
        {"Resource..", Resource_RegisterFunctions},
        {"Interaction..", Interaction_RegisterFunctions},
        {"3D..", D3D_RegisterFunctions},
        {"Particle..", Particle_RegisterFunctions},
        {"Misc..", Misc_RegisterFunctions},
        {"DS..", DS_RegisterFunctions},
        {"Sound..", Sound_RegisterFunctions},
        {"DPlay..", MPlay_RegisterFunctions},
        {"Physics..", Physics_RegisterFunctions},
        {"Gamepad..", Gamepad_RegisterFunctions},
        {"Buffers..",
         [] {
             Buffer_RegisterFunctions();
             VertexBuffer_RegisterFunctions();
         }},
        {"Networking..", Network_RegisterFunctions},
        {"Shaders..",
         [] {
             Shader_RegisterFunctions();
             VertexFormat_RegisterFunctions();
             Steam_RegisterFunctions();
         }},
        {"Vexo..",
         [] {
             Vexo_RegisterFunctions();
             Win8_RegisterFunctions();
         }},
    };
    for (const Family& f : families) {
        TraceConsole->Output("%s", f.word);
        f.run();
    }
    TraceConsole->Output("Fini\n");
}

// IO is shut down before the sound.
void Runner_Shutdown() {
    IO_Shutdown();
    Sound_End();
}

// Frees in the order shown: platform, network and debugger services first, then game resources,
// graphics, the event pump and finally the run's own data. The debug server is stopped whether or
// not it was started.
void Runner_FreeAll() {
    Platform_Shutdown();
    Http_Shutdown();
    DebugForm_End();
    Debug_StopServer();
    Debug_FreeEvaluationInstance();
    Network_ShutdownAll();
    DPlay_ExitFreeMessageStore();
    DPlay_ExitFreeStore();
    Steam_Shutdown();
    DLL_FreeAll();
    // Changed high scores are saved before Highscore_Free releases them.
    Highscore_SaveIfChanged();
    Buffer_FreeAll();
    Highscore_Free();
    Code_Constant_Free();
    Code_Function_Free();
    Code_FreeArgumentSlots();
    Grid_FreeAll();
    Room_Free();
    Instance_FreeAll();
    Runner_FreeCarriedInstances();
    ObjectLists_Free();
    Object_Free();
    Particles_FreeAll();
    Sprite_End();
    File_DeleteTempDirectory();
    DebugOverlay_Free();
    Background_FreeAll();
    Texture_Shutdown();
    Script_FreeAll();
    Path_Clear();
    TimeLine_Clear();
    VM_FreeLocalsPool();
    Variable_Free();
    Font_FreeAll();
    Graphics_FreeDefaultFont();
    Transition_Free();
    Library_FreeInitCode();
    File_CloseAllBinaryFiles();
    Sound_FreeAll();
    Graphics_Shutdown();
    Runner_StopGdiplus();
    Runner_StopEventPump();
    // What the program itself kept for the run.
    RunGlobal_Free();
    Runner_FreeGameData();
    FreeSwitchNames();
    MemoryManager_Free(Runner_GamePath);
    // Reset to null, so a later Runner_SetGamePath or -debug check sees no path.
    Runner_GamePath = nullptr;
}

int WinMain(int argc, char** argv) {
    StaticTables_Init();
    IO_SetDialogTextSink(TraceSink);
    std::string line = CommandLine_FromArgv(argc, argv);
    // snprintf truncates a line longer than the buffer instead of overrunning it.
    std::snprintf(CommandLine_Buffer, sizeof CommandLine_Buffer, "%s", line.c_str());

    Runner_MoveAtFiles(".");

    std::string exe = GetExePath();
    // The data file sits beside the executable: "/opt/g/run" gives "/opt/g/data.kxr". A path
    // without '/' makes rfind return npos, npos + 1 wraps to 0, and the result is "data.kxr"
    // relative to the working directory.
    std::string data = exe.substr(0, exe.rfind('/') + 1) + "data.kxr";
    // The path is set only when the file opens for reading. It is set before ParseCommandLine, so
    // -game then keeps this path and -debug is ignored.
    if (std::FILE* f = std::fopen(data.c_str(), "rb")) {
        std::fclose(f);
        Runner_SetGamePath(data.c_str());
    }

    ParseCommandLine(CommandLine_Buffer);
    if (!Runner_InitOnce()) return 0;
    Runner_StartUp();
    // Every frame is followed by a message pump; the loop ends once RunGlobal.running is false.
    while (RunGlobal.running) {
        Run_Frame();
        PumpMessages();
    }
    EndGame();
    Runner_Shutdown();
    // PostQuit comes after the shut-down of IO and sound and before everything is freed.
    PostQuit();
    Runner_FreeAll();
    StaticTables_Free();
    return Runner_ExitCode;
}
