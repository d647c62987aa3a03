// Path_Main: the path registry and the PATH chunk reader.
#include "Files/Path/Path_Main.h"
#include "Files/Code/Code_Error.h"
#include "Files/Platform/ResourceRegistry.h"
#include "Files/Base/Runner_Format.h"

#include <cstdio>
#include <cstring>

namespace {
// Slots are never reused: new paths go to the end.
ResourceRegistry<CPath> g_paths;

// A new path at the end of the registry, named after its index.
int32_t Append(CPath* path) {
    // 32 bytes hold the prefix plus any int32 in decimal. Count is read before Add appends, so the
    // name carries the index the path is about to get; with 5 slots, for example, it is
    // "__newpath5" at index 5.
    char name[32];
    std::snprintf(name, sizeof name, "__newpath%d", g_paths.Count());
    return g_paths.Add(path, name);
}
} // namespace

void Path_Init() {
    g_paths.Clear();
}

void Path_Clear() {
    g_paths.Clear();
}

void Path_ClearDrawState() {}

bool Path_Load(uint8_t* payload, uint32_t, const ResourceBlock& block) {
    int32_t count = ReadS32(payload);
    // The registry is grown to the file's count first, so Set can fill slots by index. A zero
    // entry leaves its slot free, which keeps indices lined up with the file.
    g_paths.Grow(count);
    for (int32_t i = 0; i < count; ++i) {
        uint32_t entry = ReadU32(payload + 4 + 4 * uint32_t(i));
        if (entry == 0) continue;
        auto* path = new CPath();
        // On a bad entry, the path is deleted and loading stops, but paths already set stay in the
        // registry.
        if (!path->Load(entry, block)) {
            delete path;
            return false;
        }
        // The name offset is read at kPathName inside the entry; when Text gives null, the empty
        // name is stored.
        const char* name = block.Text(ReadU32(block.base + entry + kPathName));
        g_paths.Set(i, path, name ? name : "");
    }
    return true;
}

int32_t Path_Count() {
    return g_paths.Count();
}

bool Path_Exists(int32_t index) {
    return g_paths.Exists(index);
}

CPath* Path_Data(int32_t index) {
    return g_paths.Data(index);
}

int32_t Path_Find(const char* name) {
    return g_paths.Find(name);
}

const char* Path_GetName(int32_t index) {
    return g_paths.Name(index);
}

int32_t Path_Add() {
    return Append(new CPath());
}

int32_t Path_Duplicate(int32_t index) {
    if (!Path_Exists(index)) return -1;
    auto* path = new CPath();
    path->Assign(g_paths.Data(index));
    return Append(path);
}

bool Path_Assign(int32_t target, int32_t source) {
    // The target may be a free slot, as long as it lies inside the registry.
    if (!Path_Exists(source) || target < 0 || target >= g_paths.Count()) return false;
    if (target == source) {
        Code_Error_ShowRuntime("ERROR: Can not assign a path to itself!", false);
        return false;
    }
    // A free target slot gets a fresh path with a null name before the copy.
    if (!g_paths.Exists(target)) g_paths.Set(target, new CPath(), nullptr);
    g_paths.Data(target)->Assign(g_paths.Data(source));
    return true;
}

bool Path_Delete(int32_t index) {
    return g_paths.Delete(index);
}
