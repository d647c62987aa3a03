// The B1 programs side by side: each written in script text (b1/b1.manifest, built into
// b1.kxr), compiled when the game is prepared and run through the bytecode interpreter, and
// the peers' Lua versions run by lua5.4 and by luajit -joff (the interpreter ceiling) on the
// same machine in the same run. Prints ms per program, the ratio to each peer and whether the
// checksum lines agree. Peers are read from $WARPLINE_B1_PEERS (default: the shared peers
// folder beside the repository).
#include "Drellwick/Drellwick.h"
#include "Files/Code/Code_Console.h"
#include "Files/Language/Code_Constant.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Function/Function_Math.h"
#include "Files/Support/Support_Services.h"
#include "Files/Runner/Runner_Load.h"
#include "Files/Script/Script_Main.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Variable/Variable_Main.h"
#include "Platform/MemoryManager.h"
#include "dialogs/Dialogs.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {
std::string g_printed;

void F_B1Print(ScriptValue*, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (count > 0 && Value_Kind(&args[0]) == VALUE_STRING && args[0].str) g_printed = args[0].str;
}

double Now() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Runs a command, its output's first line into line; the wall time in ms, or -1 when it
// could not run.
double RunPeer(const std::string& command, std::string* line) {
    double start = Now();
    FILE* p = popen((command + " 2>/dev/null").c_str(), "r");
    if (!p) return -1;
    char buffer[512] = {0};
    bool got = std::fgets(buffer, sizeof buffer, p) != nullptr;
    while (std::fgetc(p) != EOF) {
    }
    int status = pclose(p);
    double ms = Now() - start;
    if (!got || status != 0) return -1;
    *line = buffer;
    while (!line->empty() && (line->back() == '\n' || line->back() == '\r')) line->pop_back();
    return ms;
}

bool Have(const char* program) {
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}
} // namespace

int main() {
    host::Dialog_SetHeadless(true);
    ParseCommandLine("");
    Code_Constant_InitBuiltins();
    Variable_BuiltIn_Init();
    Math_RegisterFunctions();
    DS_RegisterFunctions();
    Code_Function_Add("b1_print", F_B1Print, 1);
    Runner_SetGamePath(WARPLINE_B1_GAME);
    RunnerLoadGame();
    ProcessHeaderChunks();
    if (!LoadGameData()) {
        std::printf("cannot load %s\n", WARPLINE_B1_GAME);
        return 1;
    }
    Variable_Init();
    double compileStart = Now();
    if (!Script_Prepare()) {
        std::printf("the B1 scripts do not compile:\n%s\n", Code_Error_LastText ? Code_Error_LastText : "");
        return 1;
    }
    std::printf("compile of the B1 scripts: %.2f ms\n", Now() - compileStart);

    const char* env = std::getenv("WARPLINE_B1_PEERS");
    std::filesystem::path peers = env ? env : WARPLINE_B1_PEERS;
    bool lua = Have("lua5.4"), luajit = Have("luajit");
    std::printf("%-8s %10s %10s %7s %10s %7s  %s\n", "program", "ours ms", "lua5.4 ms", "ratio", "luajit ms", "ratio",
                "checksum");
    // WARPLINE_B1_ONLY=name runs that program alone (for profiles and instruction counts).
    const char* only = std::getenv("WARPLINE_B1_ONLY");
    for (const char* name : {"fib", "loop", "array", "strings", "map"}) {
        if (only && *only && std::string(only) != name) continue;
        std::string script = std::string("b1_") + name;
        int32_t index = Script_Find(script.c_str());
        if (index < 0) {
            std::printf("%-8s %10s  (missing)\n", name, "-");
            continue;
        }
        g_printed.clear();
        ScriptValue result{};
        ScriptArgumentList none{0, nullptr};
        double start = Now();
        Script_Perform(index, nullptr, nullptr, 0, &result, &none);
        double ours = Now() - start;
        Code_FreeValue(&result);

        std::string peerFile = (peers / (std::string(name) + ".lua")).string();
        std::string luaLine, jitLine;
        double luaMs = lua ? RunPeer("lua5.4 " + peerFile, &luaLine) : -1;
        double jitMs = luajit ? RunPeer("luajit -joff " + peerFile, &jitLine) : -1;
        auto ms = [](double v) { return v < 0 ? std::string("-") : std::to_string(int64_t(v + 0.5)); };
        auto ratio = [&](double v) {
            if (v <= 0) return std::string("-");
            char s[32];
            std::snprintf(s, sizeof s, "%.2fx", ours / v);
            return std::string(s);
        };
        const std::string& reference = !luaLine.empty() ? luaLine : jitLine;
        std::string check = reference.empty() ? "\"" + g_printed + "\""
                            : g_printed == reference ? "same (" + g_printed + ")"
                                                     : "DIFFERS: \"" + g_printed + "\" vs \"" + reference + "\"";
        std::printf("%-8s %10s %10s %7s %10s %7s  %s\n", name, ms(ours).c_str(), ms(luaMs).c_str(), ratio(luaMs).c_str(),
                    ms(jitMs).c_str(), ratio(jitMs).c_str(), check.c_str());
    }
    if (!lua || !luajit) std::printf("(lua5.4 or luajit not installed: scripts/bench installs them)\n");
    return 0;
}
