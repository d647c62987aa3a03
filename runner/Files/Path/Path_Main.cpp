// Path_Main: the path registry and the PATH chunk reader.
#include "Files/Path/Path_Main.h"
#include "Files/Code/Code_Error.h"
#include "Platform/MemoryManager.h"

#include <cstdio>
#include <cstring>

namespace {
// Parallel arrays by path index; a null path is a free slot. The count only grows.
CPath** g_paths = nullptr;
char** g_names = nullptr;
int32_t g_count = 0;

void Grow(int32_t count) {
    if (count <= g_count) return;
    g_paths = (CPath**)MM_REALLOC(g_paths, MemoryManager_ArraySize(size_t(count), sizeof(CPath*)));
    g_names = (char**)MM_REALLOC(g_names, MemoryManager_ArraySize(size_t(count), sizeof(char*)));
    for (int32_t i = g_count; i < count; ++i) {
        g_paths[i] = nullptr;
        g_names[i] = nullptr;
    }
    g_count = count;
}

// A new path at the end of the registry, named after its index.
int32_t Append(CPath* path) {
    int32_t index = g_count;
    Grow(index + 1);
    char name[32];
    std::snprintf(name, sizeof name, "__newpath%d", index);
    g_paths[index] = path;
    g_names[index] = MM_STRDUP(name);
    return index;
}
} // namespace

void Path_Init() {
    MemoryManager_Free(g_paths);
    MemoryManager_Free(g_names);
    g_paths = nullptr;
    g_names = nullptr;
    g_count = 0;
}

void Path_Clear() {
    for (int32_t i = 0; i < g_count; ++i) {
        delete g_paths[i];
        MemoryManager_Free(g_names[i]);
    }
    Path_Init();
}

bool Path_Load(uint8_t* payload, uint32_t, const ResourceBlock& block) {
    int32_t count = ReadS32(payload);
    Grow(count);
    for (int32_t i = 0; i < count; ++i) {
        uint32_t entry = ReadU32(payload + 4 + 4 * uint32_t(i));
        if (entry == 0) continue;
        auto* path = new CPath();
        if (!path->Load(entry, block)) {
            delete path;
            return false;
        }
        delete g_paths[i];
        MemoryManager_Free(g_names[i]);
        g_paths[i] = path;
        const char* name = block.Text(ReadU32(block.base + entry));
        g_names[i] = MM_STRDUP(name ? name : "");
    }
    return true;
}

int32_t Path_Count() {
    return g_count;
}

bool Path_Exists(int32_t index) {
    return index >= 0 && index < g_count && g_paths[index];
}

CPath* Path_Data(int32_t index) {
    return Path_Exists(index) ? g_paths[index] : nullptr;
}

int32_t Path_Find(const char* name) {
    if (!name) return -1;
    for (int32_t i = 0; i < g_count; ++i)
        if (g_paths[i] && g_names[i] && std::strcmp(g_names[i], name) == 0) return i;
    return -1;
}

const char* Path_GetName(int32_t index) {
    if (!Path_Exists(index) || !g_names[index]) return "<undefined>";
    return g_names[index];
}

int32_t Path_Add() {
    return Append(new CPath());
}

int32_t Path_Duplicate(int32_t index) {
    if (!Path_Exists(index)) return -1;
    auto* path = new CPath();
    path->Assign(g_paths[index]);
    return Append(path);
}

bool Path_Assign(int32_t target, int32_t source) {
    if (!Path_Exists(source) || target < 0 || target >= g_count) return false;
    if (target == source) {
        Code_Error_ShowRuntime("ERROR: Can not assign a path to itself!", false);
        return false;
    }
    if (!g_paths[target]) g_paths[target] = new CPath();
    g_paths[target]->Assign(g_paths[source]);
    return true;
}

bool Path_Delete(int32_t index) {
    if (!Path_Exists(index)) return false;
    delete g_paths[index];
    MemoryManager_Free(g_names[index]);
    g_paths[index] = nullptr;
    g_names[index] = nullptr;
    return true;
}
