// Background_Services: the background registry as the rest of the runner reads it: the
// backgrounds of the resource file's "BGND" chunk (their pictures stay on the texture pages).
#pragma once
#include <cstdint>

struct ResourceBlock;

// A background of the resource file: its size is its page item's untrimmed size.
struct CBackground {
    int32_t width = 0, height = 0;
    bool transparent = false, smooth = false, preload = false;
    uint32_t pageItem = 0; // file offset of its "TPAG" record, 0 for none

    // Drawing, each true when its quad drew (colour 0xBBGGRR). DrawPart: the rectangle (left,
    // top, width, height) of the picture with its top-left corner at (x, y). DrawTiled: the
    // picture repeated over the area from the copy placed at (x, y). Until the background
    // drawing lands these draw nothing.
    bool DrawPart(float left, float top, float width, float height, float x, float y, float xscale, float yscale,
                  uint32_t colour, float alpha);
    bool DrawTiled(float x, float y, float xscale, float yscale, bool htiled, bool vtiled, float areaLeft,
                   float areaTop, float areaWidth, float areaHeight, uint32_t colour, float alpha);
};

// Before the resource file is read, and at exit.
void Background_Clear();
void Background_FreeAll();
void Background_InitTextures();
// The "BGND" chunk reader: a background per entry at its index (a null entry leaves the slot
// empty); false, with the reason on the trace console, for an entry outside the file.
bool Background_Load(uint8_t* payload, uint32_t size, const ResourceBlock& block);
// The first index of that name, -1 when none (the constants resolve a name as a resource
// index first).
int32_t Background_Find(const char* name);
bool Background_Exists(int32_t index);
// The slot's background, null for an empty slot or an index outside the registry.
CBackground* Background_Data(int32_t index);
// The slot's name, "<undefined>" when no background is there.
const char* Background_Name(int32_t index);
int32_t Background_Count();
// What background_width and background_height read (0 for no background).
int32_t Background_GetWidth(int32_t index);
int32_t Background_GetHeight(int32_t index);
