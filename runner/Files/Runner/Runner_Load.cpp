// Runner_Load: the resource file from the embedded block or from disk, "options.ini", the
// debug side file, the header pass and the chunk pass with its table of readers.
#include "Files/Runner/Runner_Load.h"
#include "Files/Background/Background_Services.h"
#include "Files/Base/IniFile.h"
#include "Files/Base/LoadSave.h"
#include "Files/Code/Code_Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Extension/Extension_Main.h"
#include "Files/Font/Font_Services.h"
#include "Files/Graphics/Graphics_Profiler.h"
#include "Files/Graphics/Graphics_Services.h"
#include "Files/Graphics/Graphics_PageDecode.h"
#include "Files/Graphics/Graphics_Shader.h"
#include "Files/Graphics/Graphics_TextureTable.h"
#include "Files/IO/IO_Services.h"
#include "Files/Object/Instance_Main.h"
#include "Files/Object/Object_Main.h"
#include "Files/Option/Option_Main.h"
#include "Files/Path/Path_Main.h"
#include "Files/Platform/Platform_Layer.h"
#include "Files/Room/Room_Main.h"
#include "Files/Room/Room_Registry.h"
#include "Files/Runner/Runner_Code.h"
#include "Files/Script/Script_Main.h"
#include "Files/Sound/Sound_Services.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Files/TimeLine/TimeLine_Main.h"
#include "Files/Run/Variable_Global.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Zero until ReadHeaderChunk reads a header record in the header pass; Runner_FreeGameData puts it
// back to zero.
int32_t Runner_FormatLevel = 0;
// An owned copy made by Runner_SetGamePath. Runner_FreeGameData leaves it alone, so a reload finds
// the same path.
char* Runner_GamePath = nullptr;
// A replaceable exit hook; by default it ends the process with the code it is given.
void (*Runner_LoadExit)(int code) = [](int code) { std::exit(code); };

namespace {
// The whole resource file plus one trailing zero byte. Chunk payloads, header texts and the
// offsets kept below all point into it, so freeing it invalidates every one of them.
ResourceBlock g_block;
ResourceBlock g_debugBlock;
// Offsets into g_debugBlock of the side file's STRG, DBGI and SCPT payloads. Zero means the side
// file has no such list, and each is zeroed whenever that block is dropped.
uint32_t g_debugStrings = 0, g_debugInfo = 0, g_debugScripts = 0;
bool g_refused = false; // the header pass found the file malformed
// Owned here and deleted by Runner_FreeGameData.
IniFile* g_optionsFile = nullptr;
// Offset of the TPAG payload and its item count. If TXTR comes before TPAG in the file, the list
// is still zero when ReadTextureChunk runs, so no page index is rewritten.
uint32_t g_pageList = 0, g_pageCount = 0;
// Recorded in the header pass so Runner_DecodePagesAhead can start decoding images before the
// chunk pass reaches TXTR.
uint32_t g_textureChunk = 0, g_textureChunkSize = 0; // the "TXTR" payload the header pass found
// Texture ids by TXTR list index, as returned by Texture_CreateFromData. g_textureCount is its
// length.
int32_t* g_textureIds = nullptr;
int32_t g_textureCount = 0;
char* g_gameName = nullptr; // the header's game name, kept when the block goes

// A chunk pass reader gets the chunk's payload inside the block and its size. Returning false
// stops the pass at once.
typedef bool (*ChunkReader)(uint8_t* payload, uint32_t size, const ResourceBlock& block);

bool ReadTexturePageChunk(uint8_t* payload, uint32_t size, const ResourceBlock& block);
bool ReadSoundChunk(uint8_t* payload, uint32_t size, const ResourceBlock& block);
bool ReadAudioChunk(uint8_t* payload, uint32_t size, const ResourceBlock& block);
bool ReadTextureChunk(uint8_t* payload, uint32_t size, const ResourceBlock& block);
bool ReadDataChunks(const ResourceBlock& block);

// The readers of the chunk pass. A chunk whose payload starts with a counted offset list has
// the list checked before its reader runs. A null reader reads the chunk past: either the
// chunk needs nothing here, or its registry is not written yet (then the comment names the
// reader that belongs there).
struct ChunkReaderEntry {
    // A chunk tag as ChunkTag packs its four characters.
    uint32_t tag;
    // Run FixupOffsetList on the payload before the reader.
    bool checkList;
    // May be null, so a chunk that is known but not read here still counts as a known chunk.
    ChunkReader read;
};
// FindReader takes the first entry with a matching tag. A chunk whose tag is missing here is
// reported as unknown, and the pass still reads the remaining chunks but returns false.
const ChunkReaderEntry kReaders[] = {
    {ChunkTag("GEN8"), false, ReadGeneralChunk},
    {ChunkTag("GEN7"), false, ReadGeneralChunk},
    {ChunkTag("GENL"), false, ReadGeneralChunk},
    {ChunkTag("OPTN"), false, Option_Load},
    {ChunkTag("EXTN"), true, Extension_Load},
    {ChunkTag("SOND"), true, ReadSoundChunk},
    {ChunkTag("AUDO"), true, ReadAudioChunk},
    {ChunkTag("SPRT"), true, Sprite_Load},
    {ChunkTag("BGND"), true, Background_Load},
    {ChunkTag("PATH"), true, Path_Load},
    {ChunkTag("SCPT"), true, Script_Load},
    {ChunkTag("SHDR"), true, Shader_LoadChunk},
    {ChunkTag("FONT"), true, Font_Load},
    {ChunkTag("TMLN"), true, TimeLine_Load},
    {ChunkTag("OBJT"), true, Object_Load},
    {ChunkTag("ROOM"), true, Room_Load},
    {ChunkTag("DAFL"), true, nullptr},
    {ChunkTag("TPAG"), true, ReadTexturePageChunk},
    {ChunkTag("TXTR"), true, ReadTextureChunk},
    {ChunkTag("CODE"), false, Code_CheckStringOperands}, // the entry table was read by the header pass
    {ChunkTag("FUNC"), false, FUNC_Load},
    {ChunkTag("STRG"), false, nullptr}, // read by the header pass
    {ChunkTag("VARI"), false, nullptr}, // read by the header pass
    {ChunkTag("HELP"), false, nullptr},
};

// A linear search of kReaders; returns null for a tag not in the table.
const ChunkReaderEntry* FindReader(uint32_t tag) {
    for (const ChunkReaderEntry& e : kReaders)
        if (e.tag == tag) return &e;
    return nullptr;
}

// The three tags of the header record, read by ReadHeaderChunk in the header pass and by
// ReadGeneralChunk in the chunk pass.
bool IsHeaderTag(uint32_t tag) {
    return tag == ChunkTag("GEN8") || tag == ChunkTag("GEN7") || tag == ChunkTag("GENL");
}

// Resets the block to its default after freeing it, so its size reads zero and no stale base
// pointer is kept.
void FreeBlock(ResourceBlock& block) {
    MemoryManager_Free(block.base);
    block = ResourceBlock{};
}

// A copy of size bytes with one zero byte after them (see ResourceBlock).
void TakeCopy(ResourceBlock& block, const uint8_t* data, uint32_t size) {
    // The length is widened to size_t before adding one, so a size of 0xFFFFFFFF cannot wrap to
    // zero. A size of zero gives a block holding just the zero byte.
    block.base = (uint8_t*)MM_ALLOC(size_t(size) + 1, false);
    if (size) std::memcpy(block.base, data, size);
    block.base[size] = 0;
    block.size = size;
}

// Reads a whole file into a new block. If the file cannot be opened, the block is left untouched;
// if the read falls short, the block is freed again.
bool ReadFileBlock(const char* path, ResourceBlock& block) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    // ftell returns -1 on failure, which the size check below rejects.
    long size = ok ? std::ftell(f) : -1;
    // The memory manager's blocks stay below 2 GB.
    ok = ok && size >= 0 && size < 0x7FFFFF00L && std::fseek(f, 0, SEEK_SET) == 0;
    if (ok) {
        block.base = (uint8_t*)MM_ALLOC(size_t(size) + 1, false);
        block.size = uint32_t(size);
        // The terminator goes after the last byte the read will fill.
        block.base[size] = 0;
        ok = std::fread(block.base, 1, size_t(size), f) == size_t(size);
        if (!ok) FreeBlock(block);
    }
    std::fclose(f);
    return ok;
}

// The game path's folder (without its last separator); false when the path has none.
bool GameFolder(const char* path, std::string& folder) {
    std::string p = path ? path : "";
    size_t cut = p.rfind('/');
    if (cut == std::string::npos) cut = p.rfind('\\');
    if (cut == std::string::npos) return false;
    folder = p.substr(0, cut);
    return true;
}

// Reads "options.ini" from the game file's folder. Without a folder or without the file, every
// switch keeps its command-line value. The orientation keys default to 1, so a missing key leaves
// that orientation allowed.
void ReadOptionsIni() {
    std::string folder;
    if (!GameFolder(Runner_GamePath, folder)) return;
    std::string name = folder + "/options.ini";
    TraceConsole->Output("Checking if INIFile %s Exists\n", name.c_str());
    if (!LoadSave_BundleFileExists(name.c_str())) {
        TraceConsole->Output("!!!!No INI File %s\n", name.c_str());
        return;
    }
    char path[1024];
    g_optionsFile = new IniFile(LoadSave_MapToBundle(path, sizeof path, name.c_str()), true);
    IO_LoadVirtualButtons(g_optionsFile);
    IniFile& ini = *g_optionsFile;
    Platform_SetOrientations(ini.ReadInt("DEFAULT", "OrientLandscape", 1) != 0,
                             ini.ReadInt("DEFAULT", "OrientPortrait", 1) != 0,
                             ini.ReadInt("DEFAULT", "OrientLandscapeFlipped", 1) != 0,
                             ini.ReadInt("DEFAULT", "OrientPortraitFlipped", 1) != 0);
    // After the command line, so "Debug=0" turns a "-debug" off.
    if (ini.FindKey("DEFAULT", "Debug")) {
        // A nonzero Debug also sets the overlay flags to 2 and installs the assert callback.
        // Debug=0 clears only debugMode and leaves the overlay flags and the callback as they
        // were.
        int32_t debug = ini.ReadInt("DEFAULT", "Debug", 0);
        Runner_Switches.debugMode = debug != 0;
        if (debug != 0) {
            Runner_Switches.debugOverlayFlags = 2;
            Code_Error_InstallAssertCallback();
        }
    }
    // Trace is changed only when the key is present, so a command-line setting survives a file
    // without it.
    if (ini.FindKey("DEFAULT", "Trace")) Runner_Switches.trace = ini.ReadInt("DEFAULT", "Trace", 0) != 0;
}

// The game path with its extension replaced by ".kxdebug"; only a '.' after the last
// separator starts an extension, so a dotted folder name is never cut.
std::string DebugFilePath(const char* gamePath) {
    std::string p = gamePath ? gamePath : "";
    size_t slash = p.find_last_of("/\\");
    size_t dot = p.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) p.erase(dot);
    return p + ".kxdebug";
}

// The side file's chunks: "STRG" and "SCPT" are lists whose entries name texts, "DBGI" a list
// of {u32 count; count line entries of 8 bytes}. A file that does not hold together is
// dropped; the game runs without its debug information.
bool CheckDebugChunks(const ResourceBlock& block) {
    // Chunks are walked from offset 8. Chunks other than STRG, DBGI and SCPT are passed over
    // unchecked.
    if (!Resource_CheckChunks(block)) return false;
    uint32_t at = 8;
    ResourceChunk chunk;
    bool bad = false;
    while (Resource_NextChunk(block, &at, &chunk, &bad)) {
        uint32_t list = block.OffsetOf(chunk.payload);
        bool strings = chunk.tag == ChunkTag("STRG"), info = chunk.tag == ChunkTag("DBGI"),
             scripts = chunk.tag == ChunkTag("SCPT");
        if (!strings && !info && !scripts) continue;
        // Once the list itself fits, each nonzero entry must hold at least a 4-byte word; zero
        // entries are skipped.
        if (!FixupOffsetList(chunk.payload, chunk.size, block, "debug file")) return false;
        uint32_t count = ReadU32(chunk.payload);
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t entry = ReadU32(chunk.payload + 4 + 4 * i);
            if (entry == 0) continue;
            if (!block.Holds(entry, 4))
                return Resource_Refuse("debug file: %s entry %u runs past the end", chunk.name, i);
            uint32_t word = ReadU32(block.base + entry);
            // For DBGI the word is the line count and each line entry takes 8 bytes. The product
            // is taken in 64 bits, so a count of 0x20000000 does not wrap to zero and slip past
            // the check.
            if (info && !block.Holds(entry + 4, uint64_t(word) * 8))
                return Resource_Refuse("debug file: DBGI entry %u runs past the end", i);
            // For SCPT the word is the offset of a script name, which must lie inside the file.
            if (scripts && !FixupOffset(word, block, "debug file SCPT name")) return false;
        }
        (strings ? g_debugStrings : info ? g_debugInfo : g_debugScripts) = list;
    }
    // bad is set by Resource_NextChunk when the chunk walk itself fails. The caller then drops the
    // whole side file.
    return !bad;
}

// A missing side file is not an error. A side file that fails any check is freed and its lists are
// zeroed, so no list offset outlives its block.
void ReadDebugFile() {
    std::string name = DebugFilePath(Runner_GamePath);
    if (!LoadSave_BundleFileExists(name.c_str())) return;
    char path[1024];
    if (!ReadFileBlock(LoadSave_MapToBundle(path, sizeof path, name.c_str()), g_debugBlock)) return;
    if (!Resource_FormSizeMatches(g_debugBlock) || !CheckDebugChunks(g_debugBlock)) {
        FreeBlock(g_debugBlock);
        g_debugStrings = g_debugInfo = g_debugScripts = 0;
    }
}

// The fields of the header record that both passes read; false when the record is too short
// for its format or names a text outside the file.
bool ReadHeaderFields(const uint8_t* p, uint32_t size, const ResourceBlock& block) {
    // The base size is enough to read the format byte, which then decides how many bytes the full
    // record needs.
    if (size < Runner_HeaderFixedSize(0))
        return Resource_Refuse("the header record needs %u bytes, the chunk has %u", Runner_HeaderFixedSize(0), size);
    GameHeader& h = Runner_Header;
    h.present = true;
    h.recordOffset = block.OffsetOf(p);
    h.debuggerDisabled = p[kHeaderDebuggerDisabled];
    h.format = p[kHeaderFormat];
    uint32_t need = Runner_HeaderFixedSize(h.format);
    if (size < need)
        return Resource_Refuse("a header record of format %d needs %u bytes, the chunk has %u", h.format,
                               need, size);
    // The three header texts are checked here so that both passes can read them through
    // block.Text.
    if (!FixupOffset(ReadU32(p + kHeaderFileName), block, "header file name") ||
        !FixupOffset(ReadU32(p + kHeaderConfigName), block, "header configuration name") ||
        !FixupOffset(ReadU32(p + kHeaderGameName), block, "header game name"))
        return false;
    h.gameId = ReadU32(p + kHeaderGameId);
    h.compiledCode = ReadU32(p + kHeaderCompiledCode) != 0;
    // The window size and info flags exist only from format 8; for older formats they keep their
    // GameHeader defaults.
    if (h.format >= 8) {
        h.windowWidth = ReadU32(p + kHeaderWindowWidth);
        h.windowHeight = ReadU32(p + kHeaderWindowHeight);
        h.infoFlags = ReadU32(p + kHeaderInfoFlags);
    }
    return true;
}

// The header pass reader. It reads the shared fields, then the texts, the caption and the
// format-dependent options. fileName and configName point into the block, while the game name is
// copied.
bool ReadHeaderChunk(uint8_t* p, uint32_t size, const ResourceBlock& block) {
    TraceConsole->Output("Get Header Information\n");
    if (!ReadHeaderFields(p, size, block)) return false;
    GameHeader& h = Runner_Header;
    h.fileName = block.Text(ReadU32(p + kHeaderFileName));
    h.configName = block.Text(ReadU32(p + kHeaderConfigName));
    // A header read a second time frees the previous copy first.
    MemoryManager_Free(g_gameName);
    h.gameName = g_gameName = MM_STRDUP(block.Text(ReadU32(p + kHeaderGameName)));
    if (h.format >= 8 && (h.infoFlags & 0x1000)) Runner_Switches.steam = true;
    if (h.format >= 10) {
        if (!FixupOffset(ReadU32(p + kHeaderDisplayName), block, "header display name")) return false;
        h.displayName = block.Text(ReadU32(p + kHeaderDisplayName));
        Graphics_SetCaption(h.displayName, false);
    }
    if (h.format >= 11) h.field104 = ReadU64(p + kHeaderField104);
    // A record older than format 12 has no option bits, so every bit reads as set.
    h.optionBits = h.format >= 12 ? ReadU64(p + kHeaderOptionBits) : ~0ull;
    if (h.format >= 13) h.steamAppId = ReadS32(p + kHeaderSteamAppId);
    Runner_FormatLevel = 800;
    TraceConsole->Output("InitDWLFunctions\n");
    InitDWLFunctions();
    return true;
}

// Sounds go to the audio engine when the options ask for it, else to the older registry.
bool ReadSoundChunk(uint8_t* payload, uint32_t size, const ResourceBlock& block) {
    return Options.newAudioEngine ? Audio_Load(payload, size, block) : Sound_Init(payload, size, block);
}
bool ReadAudioChunk(uint8_t* payload, uint32_t size, const ResourceBlock& block) {
    return Options.newAudioEngine ? Audio_WAVs(payload, size, block) : Wave_Init(payload, size, block);
}

// FixupOffsetList has already checked the list, since its table entry sets checkList. Here each
// nonzero item must hold a whole page item; zero items are allowed and passed over.
bool ReadTexturePageChunk(uint8_t* payload, uint32_t, const ResourceBlock& block) {
    // Items of eleven s16 fields; the last is the page.
    uint32_t count = ReadU32(payload);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t item = ReadU32(payload + 4 + 4 * i);
        if (item != 0 && !block.Holds(item, kPageItemSize))
            return Resource_Refuse("texture page item %u runs past the end", i);
    }
    // Kept for ReadTextureChunk and for Runner_TexturePageList.
    g_pageList = block.OffsetOf(payload);
    g_pageCount = count;
    return true;
}

// Whether every entry of the "TXTR" list lies inside the file with its image offset; says why
// not when `report` is set.
bool TextureEntriesInside(const uint8_t* payload, const ResourceBlock& block, bool report) {
    uint32_t count = ReadU32(payload);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t entry = ReadU32(payload + 4 + 4 * i);
        if (entry == 0 || !block.Holds(entry, 8))
            return report && Resource_Refuse("texture %u: no entry inside the file", i);
        uint32_t image = ReadU32(block.base + entry + 4);
        // FixupOffset is called only to report the bad image offset; with report unset, the
        // function just returns false.
        if (image >= block.size) return report && FixupOffset(image, block, "texture image");
    }
    return true;
}

// The bytes of each "TXTR" entry's image (the entries inside the file): they end where the next
// image begins, or with the file; never at the chunk's size, which would let a decoder read past
// the block for the last pages. An entry without an image has none.
std::vector<PageBytes> TextureImages(const uint8_t* payload, const ResourceBlock& block) {
    const uint32_t count = ReadU32(payload);
    auto imageOf = [&](uint32_t i) { return ReadU32(block.base + ReadU32(payload + 4 + 4 * i) + 4); };
    std::vector<uint32_t> starts(count);
    for (uint32_t i = 0; i < count; ++i) starts[i] = imageOf(i);
    std::sort(starts.begin(), starts.end());
    std::vector<PageBytes> images(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t image = imageOf(i);
        // upper_bound skips starts equal to this image, so two entries sharing an image both run
        // to the next distinct start.
        auto next = std::upper_bound(starts.begin(), starts.end(), image);
        uint32_t end = next == starts.end() ? block.size : *next;
        images[i] = {block.Resolve(image), image ? int32_t(end - image) : 0};
    }
    return images;
}

// Creates one texture per TXTR entry in list order. It then rewrites each TPAG item's page field,
// which holds a TXTR index, into that texture's id, so the field must not be rewritten twice.
bool ReadTextureChunk(uint8_t* payload, uint32_t, const ResourceBlock& block) {
    if (!TextureEntriesInside(payload, block, true)) return false;
    uint32_t count = ReadU32(payload);
    MemoryManager_Free(g_textureIds);
    // The allocation is zeroed. With no entries the table stays null, and Runner_TextureId answers
    // -1 for every index.
    g_textureIds = count ? (int32_t*)MM_ALLOC(size_t(count) * sizeof(int32_t), true) : nullptr;
    g_textureCount = int32_t(count);
    const std::vector<PageBytes> images = TextureImages(payload, block);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* entry = block.base + ReadU32(payload + 4 + 4 * i);
        g_textureIds[i] = Texture_CreateFromData(images[i].bytes, images[i].size, 0, int32_t(ReadU32(entry) & 1));
    }
    // Items were checked when TPAG was read, but a page written here may overlap another
    // item's offset in a crafted file: every item is checked again before it is written.
    for (uint32_t i = 0; g_pageList && i < g_pageCount; ++i) {
        uint32_t item = ReadU32(block.base + g_pageList + 4 + 4 * i);
        if (item == 0 || !block.Holds(item, kPageItemSize)) continue;
        // The page is the last of the item's eleven s16 fields: 10 fields times 2 bytes gives
        // offset 20.
        uint8_t* page = block.base + item + 20;
        int16_t index = ReadS16(page);
        if (index >= 0 && index < g_textureCount) {
            // The id is stored in the item's 16-bit field.
            WriteS16(page, int16_t(g_textureIds[index]));
        } else {
            // A wrong page would draw another page's pixels: the item gets no texture.
            TraceConsole->Output("what!!!!\n");
            WriteS16(page, -1);
        }
    }
    return true;
}
} // namespace

// The copy is made before the old path is freed, so a path that points into the old one is still
// read intact. The folder cache is reset because it is derived from the path.
void Runner_SetGamePath(const char* path) {
    char* copy = MM_STRDUP(path);
    MemoryManager_Free(Runner_GamePath);
    Runner_GamePath = copy;
    Runner_ResetFolderCache();
}

const ResourceBlock& Runner_LoadedBlock() {
    return g_block;
}
const ResourceBlock& Runner_DebugBlock() {
    return g_debugBlock;
}
IniFile* Runner_OptionsFile() {
    return g_optionsFile;
}
uint32_t Runner_TexturePageList() {
    return g_pageList;
}
int32_t Runner_TextureCount() {
    return g_textureCount;
}
int32_t Runner_TextureId(int32_t index) {
    // Returns -1 for any index outside the table, including every index when TXTR was never read.
    return index >= 0 && index < g_textureCount ? g_textureIds[index] : -1;
}

uint32_t Runner_DebugList(uint32_t tag) {
    // Returns 0 for any other tag, or when the side file was absent or dropped.
    if (tag == ChunkTag("STRG")) return g_debugStrings;
    if (tag == ChunkTag("DBGI")) return g_debugInfo;
    if (tag == ChunkTag("SCPT")) return g_debugScripts;
    return 0;
}

// Frees the previous game first. Embedded data is used only when no game path was set. Without
// either, the picker chooses a file, and cancelling it ends the process. The order below puts
// options.ini and the side file before the main file is read.
bool RunnerLoadGame() {
    Runner_FreeGameData();
    TraceConsole->Output("RunnerLoadGame: %s\n", Runner_GamePath ? Runner_GamePath : "(null)");
    const bool embedded = Runner_EmbeddedData() && !Runner_GamePath;
    if (embedded) {
        Runner_SetGamePath(GetExePath());
    } else {
        if (Runner_GamePath) {
            char path[1024];
            Runner_SetGamePath(LoadSave_FullPath(path, sizeof path, Runner_GamePath));
        } else {
            char* picked = Runner_PickGameFile();
            if (!picked) std::exit(1);
            Runner_SetGamePath(picked);
            MemoryManager_Free(picked);
        }
        TraceConsole->Output("RunnerLoadGame() - %s\n", Runner_GamePath);
    }
    Variable_BuiltIn_InitWorkingDirectory(Runner_GamePath);
    ReadOptionsIni();
    ReadDebugFile();

    TraceConsole->Output("Reading File %s\n", Runner_GamePath);
    if (embedded) {
        // Embedded data is copied, so FreeBlock can free g_block the same way for both sources.
        TakeCopy(g_block, Runner_EmbeddedData(), uint32_t(Runner_EmbeddedSize()));
    } else if (ReadFileBlock(Runner_GamePath, g_block)) {
        TraceConsole->Output("Loaded File %s\n", Runner_GamePath);
    } else {
        // A failed read only traces, leaving g_block empty for the passes that follow.
        TraceConsole->Output("FAILED to load File %s\n", Runner_GamePath);
    }
    if (g_block.size >= 4 &&
        (std::memcmp(g_block.base, "FORM", 4) == 0 || std::memcmp(g_block.base, "MROF", 4) == 0))
        TraceConsole->Output("IFF wad found\n");
    return false;
}

// The header pass. The first walk only finds the CODE chunk, so Code_SetChunk is set before CODE
// or VARI is read, whatever their order in the file. The second walk reads the header, CODE, STRG
// and VARI. Any reader failure marks the file refused.
void ProcessHeaderChunks() {
    g_refused = false;
    g_textureChunk = g_textureChunkSize = 0;
    // A block failing Resource_CheckForm returns without marking refusal; ReadDataChunks then
    // makes its own checks.
    if (!Resource_CheckForm(g_block)) return;
    if (!Resource_CheckChunks(g_block)) {
        g_refused = true;
        return;
    }
    uint32_t at = 8;
    ResourceChunk chunk;
    bool bad = false;
    while (Resource_NextChunk(g_block, &at, &chunk, &bad))
        if (chunk.tag == ChunkTag("CODE")) Code_SetChunk(g_block.OffsetOf(chunk.payload), chunk.size);
    at = 8;
    while (Resource_NextChunk(g_block, &at, &chunk, &bad)) {
        // Empty chunks are skipped, so an empty TXTR leaves g_textureChunk at zero and nothing is
        // decoded ahead.
        if (chunk.size == 0) continue;
        if (chunk.tag == ChunkTag("TXTR")) {
            g_textureChunk = g_block.OffsetOf(chunk.payload);
            g_textureChunkSize = chunk.size;
        }
        bool ok = true;
        if (IsHeaderTag(chunk.tag))
            ok = ReadHeaderChunk(chunk.payload, chunk.size, g_block);
        else if (chunk.tag == ChunkTag("CODE"))
            ok = Code_Load(chunk.payload, chunk.size, g_block);
        else if (chunk.tag == ChunkTag("STRG"))
            ok = ReadStringChunk(chunk.payload, chunk.size, g_block);
        else if (chunk.tag == ChunkTag("VARI"))
            ok = VARI_Load(chunk.payload, chunk.size, g_block);
        if (!ok) {
            g_refused = true;
            return;
        }
    }
}

// Starts decoding texture images before the chunk pass. FixupOffsetList has not run on TXTR yet,
// so its list is checked quietly here. Any failure just skips the head start, and ReadTextureChunk
// repeats the checks and refuses the file with a reason.
void Runner_DecodePagesAhead() {
    const ResourceBlock& block = g_block;
    if (g_refused || !g_textureChunk || g_textureChunkSize < 4) return;
    const uint8_t* payload = block.base + g_textureChunk;
    // The 64-bit product keeps a count such as 0x40000000 from wrapping to zero; the chunk size is
    // at least 4 here, so the subtraction cannot wrap.
    if (uint64_t(ReadU32(payload)) * 4 > g_textureChunkSize - 4 || !TextureEntriesInside(payload, block, false)) return;
    const std::vector<PageBytes> images = TextureImages(payload, block);
    PageDecode_Start(images.data(), int32_t(images.size()));
}

// The chunk pass over the block that RunnerLoadGame read.
bool LoadGameData() {
    TraceConsole->Output("LoadGameData()\n");
    return ProcessDataChunks(g_block);
}

bool ProcessDataChunks(const ResourceBlock& block) {
    const bool result = ReadDataChunks(block);
    // Dropped whether the pass succeeded or not.
    PageDecode_Drop(); // pages the pass did not take
    return result;
}

namespace {
// Every registry is cleared before any check, so a refused or malformed file leaves them empty
// rather than holding the previous game. An unknown chunk only marks the result false, while a
// failing list check or reader stops the pass at once.
bool ReadDataChunks(const ResourceBlock& block) {
    TraceConsole->Output("initialise everything!\n");
    Sound_Clear();
    Sprite_Clear();
    Shader_FreeAll();
    Background_Clear();
    Path_Clear();
    Script_Clear();
    Font_Clear();
    TimeLine_Clear();
    Object_Init();
    Room_Clear();
    Option_Defaults();
    if (g_refused || !Resource_FormSizeMatches(block) || !Resource_CheckChunks(block)) return false;

    bool result = true;
    uint32_t at = 8;
    ResourceChunk chunk;
    bool bad = false;
    while (Resource_NextChunk(block, &at, &chunk, &bad)) {
        TraceConsole->Output("Process Chunk: %s   %d\n", chunk.name, int32_t(chunk.size));
        if (chunk.size == 0) continue;
        const ChunkReaderEntry* reader = FindReader(chunk.tag);
        if (!reader) {
            TraceConsole->Output("unknown Chunk %s:%d\n", chunk.name, int32_t(chunk.tag));
            result = false;
            continue;
        }
        if (reader->checkList && !FixupOffsetList(chunk.payload, chunk.size, block, chunk.name)) return false;
        if (reader->read && !reader->read(chunk.payload, chunk.size, block)) return false;
    }
    // Room_CheckOrder runs only when every chunk was known and the walk ended cleanly.
    return result && !bad && Room_CheckOrder();
}
} // namespace

// The chunk pass header reader. It sets the instance and tile id counters, then locates the room
// order. For example, a format-12 record has its count at 120, and its room ids start at 124, so a
// count c needs c*4 bytes after 124.
bool ReadGeneralChunk(uint8_t* payload, uint32_t size, const ResourceBlock& block) {
    if (!ReadHeaderFields(payload, size, block)) return false;
    GameHeader& h = Runner_Header;
    h.lastInstanceId = ReadU32(payload + kHeaderLastInstanceId);
    h.lastTileId = ReadU32(payload + kHeaderLastTileId);
    Instance_SetIdCounter(int32_t(h.lastInstanceId));
    Tile_SetIdCounter(int32_t(h.lastTileId));
    uint32_t at = Runner_RoomOrderPosition(h.format);
    if (at + 4 > size)
        return Resource_Refuse("the header record of format %d has no room order at %u", h.format, at);
    uint32_t count = ReadU32(payload + at);
    // at+4 was checked against size, so the subtraction cannot wrap, and the 64-bit product cannot
    // overflow.
    if (uint64_t(count) * 4 > size - at - 4)
        return Resource_Refuse("the room order's %u rooms do not fit in the header record", count);
    h.roomOrderCount = count;
    h.roomOrderOffset = block.OffsetOf(payload) + at + 4;
    return Room_ReadOrder(payload, h.format);
}

// Undoes everything RunnerLoadGame and both passes set up. Decoding is dropped first, as the pages
// it was given come from g_block's image offsets. Code_ResetTables runs because its tables point
// into the freed block.
void Runner_FreeGameData() {
    PageDecode_Drop();
    FreeBlock(g_block);
    FreeBlock(g_debugBlock);
    g_debugStrings = g_debugInfo = g_debugScripts = 0;
    g_refused = false;
    delete g_optionsFile;
    g_optionsFile = nullptr;
    g_pageList = g_pageCount = 0;
    g_textureChunk = g_textureChunkSize = 0;
    MemoryManager_Free(g_textureIds);
    g_textureIds = nullptr;
    g_textureCount = 0;
    MemoryManager_Free(g_gameName);
    g_gameName = nullptr;
    Runner_Header = GameHeader{};
    Runner_FormatLevel = 0;
    Code_ResetTables();
    Option_Free();
}
