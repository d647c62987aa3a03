// Runner_Load: the resource file as one writable block. The chunk readers plug in here as
// they are written; until then a file is accepted when its FORM container is whole.
#include "Files/Runner/Runner_Load.h"
#include "Drellwick/Drellwick.h"
#include "Files/Code/Code_Console.h"
#include "Linux/DrellwickM.h"
#include "Platform/MemoryManager.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

GameHeader Runner_Header;

namespace {
uint8_t* g_block = nullptr;
uint32_t g_size = 0;
bool g_valid = false;

uint32_t ReadU32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

bool ReadWholeFile(const char* path) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    long size = ok ? std::ftell(f) : -1;
    ok = ok && size > 0 && size < 0x7FFFFFFF && std::fseek(f, 0, SEEK_SET) == 0;
    if (ok) {
        g_block = (uint8_t*)MM_ALLOC(size, false);
        g_size = uint32_t(size);
        ok = std::fread(g_block, 1, g_size, f) == g_size;
    }
    std::fclose(f);
    return ok;
}
} // namespace

bool RunnerLoadGame() {
    Runner_FreeGameData();
    if (const uint8_t* data = Runner_EmbeddedData()) {
        g_size = uint32_t(Runner_EmbeddedSize());
        g_block = (uint8_t*)MM_ALLOC(g_size ? g_size : 1, false);
        std::memcpy(g_block, data, g_size);
        Runner_SetGamePath(GetExePath());
        return true;
    }
    if (!Runner_GamePath) {
        char* picked = Runner_PickGameFile();
        if (!picked) std::exit(1);
        Runner_SetGamePath(picked);
        MemoryManager_Free(picked);
    }
    if (!ReadWholeFile(Runner_GamePath)) {
        TraceConsole->Output("Unable to read the game file %s\n", Runner_GamePath);
        Runner_FreeGameData();
        return false;
    }
    return true;
}

bool ProcessHeaderChunks() {
    g_valid = g_block && g_size >= 8 && std::memcmp(g_block, "FORM", 4) == 0 && ReadU32(g_block + 4) == g_size - 8;
    if (g_valid) TraceConsole->Output("IFF wad found\n");
    InitDWLFunctions();
    return g_valid;
}

bool LoadGameData() { return g_valid; }

void Runner_FreeGameData() {
    MemoryManager_Free(g_block);
    g_block = nullptr;
    g_size = 0;
    g_valid = false;
}
