// Background_Services: the registry of the resource file's backgrounds.
#include "Files/Background/Background_Services.h"
#include "Files/Runner/Runner_Block.h"
#include "Platform/MemoryManager.h"

#include <cstring>

namespace {
CBackground** g_backgrounds = nullptr; // memory-manager block of g_count pointers
char** g_names = nullptr;              // parallel names, memory-manager blocks
int32_t g_count = 0;

// Entry fields in file order.
enum : uint32_t { kName = 0, kTransparent = 4, kSmooth = 8, kPreload = 12, kPageItem = 16, kEntrySize = 20 };
// Untrimmed width and height inside a page item.
constexpr uint32_t kItemUntrimmedW = 16, kItemUntrimmedH = 18, kItemSize = 22;
} // namespace

void Background_Clear() {
    for (int32_t i = 0; i < g_count; ++i) {
        delete g_backgrounds[i];
        MemoryManager_Free(g_names[i]);
    }
    MemoryManager_Free(g_backgrounds);
    MemoryManager_Free(g_names);
    g_backgrounds = nullptr;
    g_names = nullptr;
    g_count = 0;
}

void Background_FreeAll() {
    Background_Clear();
}

void Background_InitTextures() {}

bool Background_Load(uint8_t* payload, uint32_t, const ResourceBlock& block) {
    Background_Clear();
    uint32_t count = ReadU32(payload);
    if (count == 0) return true;
    g_backgrounds = (CBackground**)MM_ALLOC(MemoryManager_ArraySize(count, sizeof(CBackground*)), true);
    g_names = (char**)MM_ALLOC(MemoryManager_ArraySize(count, sizeof(char*)), true);
    g_count = int32_t(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t entry = ReadU32(payload + 4 + 4 * i);
        if (entry == 0) continue;
        if (!block.Holds(entry, kEntrySize)) return Resource_Refuse("background %u: the entry runs past the end", i);
        const uint8_t* p = block.base + entry;
        uint32_t item = ReadU32(p + kPageItem);
        if (!FixupOffset(ReadU32(p + kName), block, "background name")) return false;
        if (item != 0 && !block.Holds(item, kItemSize))
            return Resource_Refuse("background %u: its page item runs past the end", i);
        auto* b = new CBackground;
        b->transparent = ReadU32(p + kTransparent) != 0;
        b->smooth = ReadU32(p + kSmooth) != 0;
        b->preload = ReadU32(p + kPreload) != 0;
        b->pageItem = item;
        if (item) {
            b->width = ReadS16(block.base + item + kItemUntrimmedW);
            b->height = ReadS16(block.base + item + kItemUntrimmedH);
        }
        const char* name = block.Text(ReadU32(p + kName));
        g_names[i] = MM_STRDUP(name ? name : "");
        g_backgrounds[i] = b;
    }
    return true;
}

int32_t Background_Find(const char* name) {
    if (!name) return -1;
    for (int32_t i = 0; i < g_count; ++i)
        if (g_backgrounds[i] && g_names[i] && std::strcmp(g_names[i], name) == 0) return i;
    return -1;
}

CBackground* Background_Data(int32_t index) {
    return index >= 0 && index < g_count ? g_backgrounds[index] : nullptr;
}

bool Background_Exists(int32_t index) {
    return Background_Data(index) != nullptr;
}

const char* Background_Name(int32_t index) {
    return Background_Exists(index) && g_names[index] ? g_names[index] : "<undefined>";
}

int32_t Background_Count() {
    return g_count;
}

int32_t Background_GetWidth(int32_t index) {
    CBackground* b = Background_Data(index);
    return b ? b->width : 0;
}

int32_t Background_GetHeight(int32_t index) {
    CBackground* b = Background_Data(index);
    return b ? b->height : 0;
}
