// debugfont: draws the default font's 256 x 128 picture from a bitmap face (FreeType), one
// glyph in each cell of the runner's table, and writes it as a C++ source of 1-bit rows.
//
//   debugfont FACE OUT.cpp
#include "Files/Font/Font_DebugTable.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <vector>

namespace {
constexpr int W = 256, H = 128, kFirst = 32;
// The glyph's baseline below the cell's top, for a 13-pixel face.
constexpr int kBaseline = 11;

// Codes 128 to 136 draw the Windows-1252 characters of those bytes.
unsigned CodePoint(int c) {
    static const unsigned high[] = {8364, 0, 8218, 402, 8222, 8230, 8224, 8225, 710};
    return c >= 128 && c <= 136 ? high[c - 128] : c == 127 ? 0 : unsigned(c);
}
} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: debugfont FACE OUT.cpp\n");
        return 2;
    }
    FT_Library lib;
    FT_Face face;
    if (FT_Init_FreeType(&lib) || FT_New_Face(lib, argv[1], 0, &face)) {
        std::fprintf(stderr, "debugfont: cannot read the face %s\n", argv[1]);
        return 1;
    }
    if (face->num_fixed_sizes > 0 ? FT_Select_Size(face, 0) : FT_Set_Pixel_Sizes(face, 0, 13)) {
        std::fprintf(stderr, "debugfont: cannot size the face %s\n", argv[1]);
        return 1;
    }
    std::vector<unsigned char> picture(W * H, 0);
    for (int k = 1; k < 105; ++k) { // cell 0 is the blank
        const DebugFontCell& cell = DebugFontTable[k];
        unsigned cp = CodePoint(kFirst + k);
        FT_UInt index = cp ? FT_Get_Char_Index(face, cp) : 0;
        if (!index || FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO)) continue;
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bm = slot->bitmap;
        const int left = cell.x + (cell.width - int(slot->advance.x >> 6)) / 2 + slot->bitmap_left;
        const int top = cell.y + kBaseline - slot->bitmap_top;
        for (unsigned y = 0; y < bm.rows; ++y)
            for (unsigned x = 0; x < bm.width; ++x) {
                const unsigned char* row = bm.buffer + int(y) * bm.pitch;
                bool on = bm.pixel_mode == FT_PIXEL_MODE_MONO ? (row[x / 8] >> (7 - x % 8)) & 1 : row[x] >= 128;
                int px = left + int(x), py = top + int(y);
                // Nothing leaves its cell.
                if (on && px >= cell.x && px < cell.x + cell.width && py >= cell.y && py < cell.y + cell.height)
                    picture[size_t(py * W + px)] = 1;
            }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    FILE* out = std::fopen(argv[2], "w");
    if (!out) {
        std::fprintf(stderr, "debugfont: cannot write %s\n", argv[2]);
        return 1;
    }
    std::fprintf(out, "// Made by tools/debugfont from %s: the default font's picture, one bit a pixel.\n"
                      "#include <cstdint>\nextern const uint8_t kDebugFontBits[%d];\n"
                      "const uint8_t kDebugFontBits[%d] = {\n",
                 argv[1], W * H / 8, W * H / 8);
    for (int i = 0; i < W * H / 8; ++i) {
        int byte = 0;
        for (int b = 0; b < 8; ++b)
            byte |= picture[size_t(i * 8 + b)] << (7 - b);
        std::fprintf(out, "0x%02x,%s", byte, i % 16 == 15 ? "\n" : "");
    }
    std::fprintf(out, "};\n");
    return std::fclose(out) == 0 ? 0 : 1;
}
