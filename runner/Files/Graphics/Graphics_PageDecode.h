// Graphics_PageDecode: texture pages of the resource file decoded on a worker thread while the
// window and the graphics device are being made, so that loading the file makes each such page's
// texture from pixels already decoded.
//
// Every function here is for the main thread. The worker decodes copies of the pages' bytes and
// does nothing else: it writes no trace line, and what a page that does not decode has to say is
// said where the page's texture is made (Image_ReportPNG), as for a page decoded there.
#pragma once
#include "Files/Graphics/Graphics_ImageDecode.h"

#include <cstdint>

struct PageBytes {
    const uint8_t* bytes;
    int32_t size;
};

// The most pixel bytes decoded ahead at once; the pages past it are decoded when they are loaded.
constexpr int64_t kPageDecodeBudget = int64_t(64) << 20;

// Starts decoding the PNG pages given, in their order, as far as the budget goes (a page's size
// is read from its header); anything started before is dropped first. Pages that are not PNGs
// are left to the load.
void PageDecode_Start(const PageBytes* pages, int32_t count);
// Whether the pages started are still held (decoding or decoded, and not all taken or dropped).
bool PageDecode_Pending();
// What was decoded ahead for a page of exactly these bytes: true, with the result and (when
// decoded) a std::malloc block that is now the caller's, once the worker has decoded that page
// (it waits for it); false for a page that was not started, or was taken already.
bool PageDecode_Take(const uint8_t* bytes, int32_t size, PngResult* result, PngImage* image);
// Waits for the worker and frees every page not taken. Also done at exit.
void PageDecode_Drop();
