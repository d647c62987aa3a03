// Run_Score: the highscore table and its file "hiscore.dat".
//
// The file: "HISC", the whole file's length (u32), then ten records of a name length L
// (u32, 0 for no name), L bytes of name and the score (s32); little-endian throughout.
#include "Files/IO/Run_Score.h"
#include "Files/Base/LoadSave.h"
#include "Files/Support/Support_Services.h"
#include "Platform/MemoryManager.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {
constexpr uint32_t kMaxNameLength = 256;

struct Entry {
    char* name = nullptr;
    int32_t score = 0;
};
Entry table[kHighscoreCount];
bool changed = false;
std::string emptyName = "<nobody>";
bool hasEmptyName = true;

void SetName(Entry& e, const char* name) {
    if (e.name) MemoryManager_Free(e.name);
    e.name = name ? MM_STRDUP(name) : nullptr;
}

void PutU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 0xFF));
}

bool GetU32(const uint8_t* bytes, uint32_t size, uint32_t* pos, uint32_t* v) {
    if (size - *pos < 4) return false;
    const uint8_t* p = bytes + *pos;
    *v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    *pos += 4;
    return true;
}

// The table's bytes as the file holds them: a null name as length 0 with score 0.
std::string Encode() {
    std::string out = "HISC";
    PutU32(out, 0);
    for (const Entry& e : table) {
        uint32_t length = e.name ? uint32_t(strlen(e.name)) : 0;
        PutU32(out, length);
        out.append(e.name ? e.name : "", length);
        PutU32(out, uint32_t(e.name ? e.score : 0));
    }
    uint32_t total = uint32_t(out.size());
    for (int i = 0; i < 4; ++i) out[4 + i] = char((total >> (8 * i)) & 0xFF);
    return out;
}

// Whole-file read into a std::string; false when it cannot be opened or read.
bool ReadFile(const char* path, std::string* out) {
    FILE* f = fopen(path, "rb");
    if (!f) return false;
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) out->append(chunk, n);
    bool ok = !ferror(f);
    fclose(f);
    return ok;
}
} // namespace

void Highscore_Init() {
    for (Entry& e : table) {
        SetName(e, hasEmptyName ? emptyName.c_str() : nullptr);
        e.score = 0;
    }
}

void HighscoreClear() { Highscore_Init(); }

void Highscore_SetEmptyName(const char* name) {
    hasEmptyName = name != nullptr;
    emptyName = name ? name : "";
}

int32_t HighscoreSet(int32_t position, const char* name, int32_t score) {
    if (position < 1 || position > kHighscoreCount) return score;
    Entry& e = table[position - 1];
    SetName(e, name ? name : "");
    e.score = score;
    return score;
}

int32_t HighscoreValue(int32_t position) {
    return position >= 1 && position <= kHighscoreCount ? table[position - 1].score : 0;
}

const char* HighscoreName(int32_t position) {
    return position >= 1 && position <= kHighscoreCount ? table[position - 1].name : nullptr;
}

void HighscoreAdd(const char* name, int32_t score) {
    int32_t at = 0;
    while (at < kHighscoreCount && table[at].score >= score) ++at;
    if (at == kHighscoreCount) return;
    if (table[kHighscoreCount - 1].name) MemoryManager_Free(table[kHighscoreCount - 1].name);
    for (int32_t i = kHighscoreCount - 1; i > at; --i) table[i] = table[i - 1];
    table[at].name = name ? MM_STRDUP(name) : nullptr;
    table[at].score = score;
    changed = true;
}

void HighscoreShow() {}

// Written through the crash-safe writer, so a crash never leaves half a table.
bool HighscoreSave(const char* path) {
    changed = false;
    if (!path || !*path) return false;
    std::string bytes = Encode();
    return LoadSave_WritePath(path, reinterpret_cast<const uint8_t*>(bytes.data()), int32_t(bytes.size()));
}

// The whole file is checked before the table changes: a damaged record anywhere leaves
// every entry as it was (a half-read table could mix two runs' scores out of order).
bool HighscoreLoad(const char* path) {
    changed = false;
    std::string file;
    if (!path || !ReadFile(path, &file) || file.size() > UINT32_MAX) return false;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(file.data());
    uint32_t size = uint32_t(file.size()), pos = 4, total = 0;
    if (size < 8 || memcmp(bytes, "HISC", 4) != 0 || !GetU32(bytes, size, &pos, &total) || total > size)
        return false;
    struct Read {
        uint32_t offset = 0, length = 0;
        int32_t score = 0;
    } read[kHighscoreCount];
    for (Read& r : read) {
        uint32_t score = 0;
        if (!GetU32(bytes, size, &pos, &r.length) || r.length > kMaxNameLength || size - pos < r.length)
            return false;
        r.offset = pos;
        pos += r.length;
        if (!GetU32(bytes, size, &pos, &score)) return false;
        r.score = int32_t(score);
    }
    for (int32_t i = 0; i < kHighscoreCount; ++i) {
        Entry& e = table[i];
        if (e.name) MemoryManager_Free(e.name);
        e.name = nullptr;
        if (read[i].length > 0) {
            e.name = static_cast<char*>(MM_ALLOC(read[i].length + 1, true));
            memcpy(e.name, bytes + read[i].offset, read[i].length);
        }
        e.score = read[i].score;
    }
    return true;
}

void Highscore_LoadFile() {
    char path[1024];
    if (LoadSave_MapToSaveArea(path, sizeof path, "hiscore.dat") && *path) HighscoreLoad(path);
    else changed = false;
}

void Highscore_SaveIfChanged() {
    if (!changed) return;
    char path[1024];
    if (LoadSave_MapToSaveArea(path, sizeof path, "hiscore.dat") && *path) HighscoreSave(path);
    changed = false;
}

void Highscore_Free() {
    for (Entry& e : table) SetName(e, nullptr), e.score = 0;
    changed = false;
}

bool Highscore_Changed() { return changed; }
