// Font: a font's picture and glyphs rasterised by FreeType from a face file, the FONT chunk
// with its character table, and the BGND chunk.
#include "Art.h"
#include "Context.h"

#include <ft2build.h>
#include FT_FREETYPE_H

namespace kxr {
namespace {

// The code points of Windows-1252 bytes 128 to 159 (the five unused bytes map to themselves).
const uint16_t kCp1252High[32] = {8364, 129,  8218, 402,  8222, 8230, 8224, 8225, 710,  8240, 352,
                                  8249, 338,  141,  381,  143,  144,  8216, 8217, 8220, 8221, 8226,
                                  8211, 8212, 732,  8482, 353,  8250, 339,  157,  382,  376};

// Renders a font's characters with FreeType into a padded grid picture and a glyph list
// (RasteriseFont), and writes the FONT and BGND chunks from the records in ctx.art. Each written
// item points into the texture page chunk through ItemLocal. Cp1252 maps a byte to its
// Windows-1252 code point. That mapping is used both to find each glyph in the face and to write
// the 256-entry character table at the end of FONT. Fonts and backgrounds whose item is negative
// get no record, and their table slot stays zero.
uint16_t Cp1252(int c) {
    return c >= 128 && c < 160 ? kCp1252High[c - 128] : uint16_t(c);
}

} // namespace

bool RasteriseFont(Context& ctx, const Block& block, FontArt& font, Image& picture) {
    font.name = block.head.tokens.size() > 1 ? block.head.tokens[1].text : "";
    font.line = block.head.number;
    std::string file;
    // Defaults for fields the block leaves out: 6 by 16 cells, baseline at row 12 and 32 columns.
    int64_t cellW = 6, cellH = 16, baseline = 12, columns = 32;
    for (const Line& l : block.lines) {
        // Tokens are read as key and value pairs. "cell" takes two values, and the ++i inside its
        // case skips the second one.
        for (size_t i = 0; i < l.tokens.size(); i += 2) {
            const std::string& k = l.tokens[i].text;
            bool ok = k == "file"        ? ctx.Text(l, i + 1, file)
                      : k == "face"      ? ctx.Text(l, i + 1, font.face)
                      : k == "size"      ? ctx.Int(l, i + 1, font.size)
                      : k == "bold"      ? ctx.Int(l, i + 1, font.bold)
                      : k == "italic"    ? ctx.Int(l, i + 1, font.italic)
                      : k == "first"     ? ctx.Int(l, i + 1, font.first)
                      : k == "last"      ? ctx.Int(l, i + 1, font.last)
                      : k == "charset"   ? ctx.Int(l, i + 1, font.charset)
                      : k == "antialias" ? ctx.Int(l, i + 1, font.antialias)
                      : k == "baseline"  ? ctx.Int(l, i + 1, baseline)
                      : k == "columns"   ? ctx.Int(l, i + 1, columns)
                      : k == "cell"      ? (ctx.Int(l, i + 1, cellW) && ctx.Int(l, i + 2, cellH) && (++i, true))
                                         : ctx.Fail(l, "\"" + k + "\" is not a font field");
            if (!ok) return false;
        }
    }
    if (font.first < 0 || font.last > 255 || font.first > font.last || columns <= 0)
        return ctx.Fail(block.head, "font " + font.name + ": first and last lie in 0 to 255, first <= last");
    FT_Library lib;
    if (FT_Init_FreeType(&lib)) return ctx.Fail(block.head, "FreeType does not start");
    FT_Face face;
    if (FT_New_Face(lib, file.c_str(), 0, &face)) {
        FT_Done_FreeType(lib);
        return ctx.Fail(block.head, "FreeType cannot read the face " + file);
    }
    bool ok = true;
    // Bitmap faces use their first fixed size. Scalable faces are sized to the cell height less 3
    // pixels, so a 16-pixel cell gives 13.
    if (face->num_fixed_sizes > 0)
        ok = FT_Select_Size(face, 0) == 0;
    else
        ok = FT_Set_Pixel_Sizes(face, 0, FT_UInt(cellH - 3)) == 0;
    int count = int(font.last - font.first + 1);
    // Rounds up. For example, 95 characters in 32 columns need 3 rows, so the picture is 32 × 8 by
    // 3 × 18 pixels with the default 6 by 16 cells.
    int rows = (count + int(columns) - 1) / int(columns);
    // Each cell keeps a clear pixel on every side: a glyph drawn a fraction of a pixel off, or
    // filtered, then never shows its neighbour's edge.
    const int pitchW = int(cellW) + 2, pitchH = int(cellH) + 2;
    picture = Image(int(columns) * pitchW, rows * pitchH);
    for (int k = 0; ok && k < count; ++k) {
        int code = int(font.first) + k;
        // The +1 skips the clear border. Character k = 33 with the defaults lands at (9, 19).
        int cx = int(k % columns) * pitchW + 1, cy = int(k / columns) * pitchH + 1;
        // A character the face lacks, or fails to load, keeps an empty cell with the cell width as
        // its advance.
        FontGlyphArt g{code, cx, cy, int(cellW), int(cellH), int(cellW), 0};
        FT_UInt index = FT_Get_Char_Index(face, Cp1252(code));
        if (index && FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) == 0) {
            FT_GlyphSlot slot = face->glyph;
            // FreeType gives the advance in 1/64 pixel; shifting right by 6 turns 448 into 7.
            g.advance = int(slot->advance.x >> 6);
            const FT_Bitmap& bm = slot->bitmap;
            for (unsigned y = 0; y < bm.rows; ++y)
                for (unsigned x = 0; x < bm.width; ++x) {
                    const uint8_t* row = bm.buffer + int(y) * bm.pitch;
                    // Mono bitmaps hold 8 pixels a byte, most significant bit first. Grey bitmaps
                    // count as set from 128 up.
                    bool on = bm.pixel_mode == FT_PIXEL_MODE_MONO ? (row[x / 8] >> (7 - x % 8)) & 1 : row[x] >= 128;
                    // Rows are placed against the block's baseline, and any pixel that falls
                    // outside its cell is dropped.
                    int px = slot->bitmap_left + int(x), py = int(baseline) - slot->bitmap_top + int(y);
                    if (on && px >= 0 && px < cellW && py >= 0 && py < cellH) picture.Set(cx + px, cy + py, 0xFFFFFFFF);
                }
        }
        font.glyphs.push_back(g);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    // A sizing failure skips the glyph loop, and the face and library are released before the
    // failure is reported.
    if (!ok) return ctx.Fail(block.head, "FreeType cannot size the face " + file);
    return true;
}

bool WriteFonts(Context& ctx, const Block& block, int chunk) {
    (void)block;
    Blob& b = ctx.blobs[size_t(chunk)];
    const std::vector<FontArt>& all = ctx.art.fonts;
    uint32_t table = StartOffsetList(b, all.size());
    for (size_t i = 0; i < all.size(); ++i) {
        const FontArt& f = all[i];
        if (f.item < 0) continue;
        b.OffsetAt(table + 4 * uint32_t(i), chunk, b.Size());
        b.Text(ctx.Intern(f.name));
        b.Text(f.face.empty() ? -1 : ctx.Intern(f.face));
        b.U32(uint32_t(f.size));
        b.U32(uint32_t(f.bold));
        b.U32(uint32_t(f.italic));
        // Packs first into bits 0 to 15, charset into 16 to 23 and antialias + 1 into 24 to 31.
        // For example, first 32, charset 0 and antialias 0 give 0x01000020.
        b.U32(uint32_t(f.first & 0xFFFF) | uint32_t(f.charset & 0xFF) << 16 | uint32_t((f.antialias + 1) & 0xFF) << 24);
        b.U32(uint32_t(f.last));
        b.Offset(ctx.art.tpagChunk, ItemLocal(ctx, f.item));
        b.F32(1.0f);
        b.F32(1.0f);
        b.U32(uint32_t(f.glyphs.size()));
        uint32_t list = b.Size();
        b.Zeros(4 * f.glyphs.size());
        // Each glyph is eight u16 values, the last always 0. Negative values wrap to 16 bits.
        for (size_t g = 0; g < f.glyphs.size(); ++g) {
            const FontGlyphArt& gl = f.glyphs[g];
            b.OffsetAt(list + 4 * uint32_t(g), chunk, b.Size());
            for (int v : {gl.code, gl.x, gl.y, gl.w, gl.h, gl.advance, gl.offset, 0})
                b.U16(uint16_t(v));
        }
    }
    // The character table: the code point each byte stands for.
    for (int c = 0; c < 256; ++c)
        b.U16(Cp1252(c));
    return true;
}

bool WriteBackgrounds(Context& ctx, const Block& block, int chunk) {
    (void)block;
    Blob& b = ctx.blobs[size_t(chunk)];
    const std::vector<BackgroundArt>& all = ctx.art.backgrounds;
    uint32_t table = StartOffsetList(b, all.size());
    for (size_t i = 0; i < all.size(); ++i) {
        const BackgroundArt& g = all[i];
        if (g.item < 0) continue;
        b.OffsetAt(table + 4 * uint32_t(i), chunk, b.Size());
        b.Text(ctx.Intern(g.name));
        // Each flag is written as a whole u32 of 0 or 1.
        b.U32(g.transparent != 0);
        b.U32(g.smooth != 0);
        b.U32(g.preload != 0);
        b.Offset(ctx.art.tpagChunk, ItemLocal(ctx, g.item));
    }
    return true;
}

} // namespace kxr
