// Art: the pictures a resource file carries (sprite frames, font pictures), made at build
// time from readable sources: a named palette, text pixel grids and the painter's families.
// Every picture (backgrounds too) becomes one texture-page item; the pages are packed here and written as PNG.
#pragma once
#include "Manifest.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kxr {

struct Context;

// Pixels are 0xAARRGGBB.
struct Image {
    int w = 0, h = 0;
    std::vector<uint32_t> px;

    Image() = default;
    Image(int width, int height, uint32_t fill = 0) : w(width), h(height), px(size_t(width) * size_t(height), fill) {}
    uint32_t Get(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h ? px[size_t(y) * size_t(w) + size_t(x)] : 0; }
    void Set(int x, int y, uint32_t c) {
        if (x >= 0 && y >= 0 && x < w && y < h) px[size_t(y) * size_t(w) + size_t(x)] = c;
    }
    void Fill(int x0, int y0, int x1, int y1, uint32_t c) { // inclusive corners
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                Set(x, y, c);
    }
};

// Colours by name (for the painter's parameters) and by one character (for pixel grids).
struct Palette {
    std::map<std::string, uint32_t> byName;
    std::map<char, uint32_t> byChar;
};
bool ReadPalette(Context& ctx, const Line& line, const std::string& path, Palette& out);
// A colour by palette name, or "#RRGGBB" / "#RRGGBBAA".
bool PaletteColour(Context& ctx, const Line& line, const std::string& word, uint32_t& out);

// One sprite as the SPRT chunk carries it.
struct SpriteArt {
    std::string name;
    int line = 0;
    int64_t w = 0, h = 0, xo = 0, yo = 0, frames = 0;
    int64_t mode = 0, precise = 0;
    int64_t box[4] = {0, 0, 0, 0}; // left, top, right, bottom
    bool fullMask = false;
    int firstItem = -1; // the texture-page item of frame 0; frames follow in order
    std::vector<std::vector<uint8_t>> masks; // packed rows, bit 7 leftmost
};

// One background as the BGND chunk carries it.
struct BackgroundArt {
    std::string name;
    int line = 0;
    int64_t w = 0, h = 0, transparent = 0, smooth = 0, preload = 1;
    int item = -1;
};

// One font as the FONT chunk carries it.
struct FontGlyphArt {
    int code, x, y, w, h, advance, offset;
};
struct FontArt {
    std::string name, face;
    int line = 0;
    int64_t size = 8, bold = 0, italic = 0, first = 32, last = 255, charset = 1, antialias = 2;
    int item = -1;
    std::vector<FontGlyphArt> glyphs;
};
// The font's picture and glyphs from a face file, rasterised by FreeType; block: "font NAME"
// with "file", "face", "size", "first", "last", "charset", "antialias", "cell W H" and
// "baseline Y".
bool RasteriseFont(Context& ctx, const Block& block, FontArt& font, Image& picture);

// Where each picture lies.
struct Placement {
    int page = 0, x = 0, y = 0;
};

struct ArtState {
    Palette palette;
    std::vector<Image> items; // every picture, in texture-page item order
    std::vector<Placement> placed;
    std::vector<std::pair<int, int>> pages; // width, height
    std::vector<SpriteArt> sprites;         // SPRT order (empty names: "none" slots)
    std::vector<FontArt> fonts;             // FONT order
    std::vector<BackgroundArt> backgrounds; // BGND order (item -1: "none" slots)
    int tpagChunk = -1;
    bool packed = false;
};

// The painter: frames of a systematic family drawn from parameters. line: "paint FAMILY
// key value ...".
bool Paint(Context& ctx, const Line& line, int w, int h, int frames, std::vector<Image>& out);
// Frames from a text pixel grid file: frames stacked top to bottom, each h rows of w palette
// characters; blank lines and lines starting with ';' are skipped.
bool ReadGrid(Context& ctx, const Line& line, const std::string& path, int w, int h, int frames,
              std::vector<Image>& out);

// Before any chunk is written: every picture of SPRT, BGND and FONT made, checked and packed.
bool PrepareArt(Context& ctx);
// The fixed facts a game's sprites must match ("facts NAME" in SPRT); false with a message
// for each difference.
bool CheckSpriteFacts(Context& ctx, const Line& line, const std::string& game);
// The file offset place of texture-page item k inside the TPAG payload.
uint32_t ItemLocal(const Context& ctx, int k);
// PNG bytes of an image.
std::vector<uint8_t> EncodePng(const Image& image);

} // namespace kxr
