// Background_Services: the registry of the resource file's backgrounds.
#include "Files/Background/Background_Services.h"
#include "Files/Platform/ResourceRegistry.h"
#include "Files/Runner/Runner_Block.h"
#include "Files/Runner/Runner_Format.h"
#include "Platform/MemoryManager.h"


namespace {
ResourceRegistry<CBackground> g_backgrounds;

// Entry fields in file order.
enum : uint32_t { kName = 0, kTransparent = 4, kSmooth = 8, kPreload = 12, kPageItem = 16, kEntrySize = 20 };
// Untrimmed width and height inside a page item.
} // namespace

void Background_Clear() {
    g_backgrounds.Clear();
}

void Background_FreeAll() {
    Background_Clear();
}

void Background_InitTextures() {}

bool Background_Load(uint8_t* payload, uint32_t, const ResourceBlock& block) {
    Background_Clear();
    uint32_t count = ReadU32(payload);
    g_backgrounds.Grow(int32_t(count));
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t entry = ReadU32(payload + 4 + 4 * i);
        if (entry == 0) continue;
        if (!block.Holds(entry, kEntrySize)) return Resource_Refuse("background %u: the entry runs past the end", i);
        const uint8_t* p = block.base + entry;
        uint32_t item = ReadU32(p + kPageItem);
        if (!FixupOffset(ReadU32(p + kName), block, "background name")) return false;
        if (item != 0 && !block.Holds(item, kPageItemSize))
            return Resource_Refuse("background %u: its page item runs past the end", i);
        auto* b = new CBackground;
        b->transparent = ReadU32(p + kTransparent) != 0;
        b->smooth = ReadU32(p + kSmooth) != 0;
        b->preload = ReadU32(p + kPreload) != 0;
        b->pageItem = item;
        if (item) {
            b->width = ReadS16(block.base + item + kPageItemUntrimmedWidth);
            b->height = ReadS16(block.base + item + kPageItemUntrimmedHeight);
        }
        const char* name = block.Text(ReadU32(p + kName));
        g_backgrounds.Set(int32_t(i), b, name ? name : "");
    }
    return true;
}

int32_t Background_Find(const char* name) {
    return g_backgrounds.Find(name);
}

CBackground* Background_Data(int32_t index) {
    return g_backgrounds.Data(index);
}

bool Background_Exists(int32_t index) {
    return g_backgrounds.Exists(index);
}

const char* Background_Name(int32_t index) {
    return g_backgrounds.Name(index);
}

int32_t Background_Count() {
    return g_backgrounds.Count();
}

int32_t Background_GetWidth(int32_t index) {
    CBackground* b = Background_Data(index);
    return b ? b->width : 0;
}

int32_t Background_GetHeight(int32_t index) {
    CBackground* b = Background_Data(index);
    return b ? b->height : 0;
}

bool CBackground::DrawPart(float, float, float, float, float, float, float, float, uint32_t, float) { return false; }
bool CBackground::DrawTiled(float, float, float, float, bool, bool, float, float, float, float, uint32_t, float) {
    return false;
}
