// Art: the palette, pixel grids, the SPRT chunk with its masks, and the texture pages
// (packed here, written as PNG in TXTR, described item by item in TPAG).
#include "Art.h"
#include "Context.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <numeric>

namespace kxr {
namespace {

// Accepts exactly 7 or 9 characters and skips the first one unread, so callers decide whether it
// must be '#'. Any character that is not hex leaves end short of the terminator and fails. Seven
// characters give opaque 0xFFRRGGBB. Nine are RRGGBBAA, rotated so the alpha byte moves to the
// top: "#11223344" gives v = 0x11223344 and then 0x00112233 | 0x44000000 = 0x44112233.
bool ParseHex(const std::string& t, uint32_t& out) {
    if (t.size() != 7 && t.size() != 9) return false;
    char* end = nullptr;
    unsigned long v = std::strtoul(t.c_str() + 1, &end, 16);
    if (*end) return false;
    out = t.size() == 7 ? 0xFF000000u | uint32_t(v) : (uint32_t(v) >> 8) | (uint32_t(v) << 24);
    return true;
}

// A sprite's header fields: "frames N  size W H  origin X Y  box L T R B  mode M  precise P
// mask full".
bool ReadSpriteFields(Context& ctx, const Line& l, SpriteArt& s, bool& boxGiven) {
    // Each keyword consumes itself plus its values, and i jumps past all of them to reach the next
    // keyword, so "size 8 8 frames 2" reads size at 0 and frames at 3. An unknown word ends the
    // line with a message.
    for (size_t i = 0; i < l.tokens.size();) {
        const std::string& k = l.tokens[i].text;
        bool ok = true;
        if (k == "frames") {
            ok = ctx.Int(l, i + 1, s.frames);
            i += 2;
        } else if (k == "size") {
            ok = ctx.Int(l, i + 1, s.w) && ctx.Int(l, i + 2, s.h);
            i += 3;
        } else if (k == "origin") {
            ok = ctx.Int(l, i + 1, s.xo) && ctx.Int(l, i + 2, s.yo);
            i += 3;
        } else if (k == "box") {
            // The four values are read in the stored order left, top, right, bottom, stopping at
            // the first one that fails.
            for (int b = 0; b < 4 && ok; ++b)
                ok = ctx.Int(l, i + 1 + size_t(b), s.box[b]);
            // This tells PrepareSprite that the box was written down, so it neither computes one
            // nor fills it from the mode.
            boxGiven = true;
            i += 5;
        } else if (k == "mode") {
            ok = ctx.Int(l, i + 1, s.mode);
            i += 2;
        } else if (k == "precise") {
            ok = ctx.Int(l, i + 1, s.precise);
            i += 2;
        } else if (k == "mask") {
            // Only the word "full" may follow; leaving mask out keeps the masks built from opaque
            // pixels.
            if (i + 1 >= l.tokens.size() || l.tokens[i + 1].text != "full")
                return ctx.Fail(l, "mask takes \"full\" (the default is the frames' opaque pixels)");
            s.fullMask = true;
            i += 2;
        } else {
            return ctx.Fail(l, "\"" + k + "\" is not a sprite field");
        }
        if (!ok) return false;
    }
    return true;
}

// The masks: one per frame for a precise sprite, else one for all (the union).
void MakeMasks(SpriteArt& s, const std::vector<Image>& frames) {
    // Rows are padded to whole bytes, so w = 10 gives 2 bytes a row. A precise sprite gets one
    // mask per frame; otherwise a single mask holds the union of all frames. With no frames at
    // all, a precise sprite has no masks and an imprecise one has one blank mask.
    int rowBytes = int((s.w + 7) / 8);
    size_t count = s.precise ? frames.size() : 1;
    s.masks.assign(count, std::vector<uint8_t>(size_t(rowBytes) * size_t(s.h), 0));
    for (size_t f = 0; f < frames.size(); ++f) {
        // Pixel x sets bit 7 - x % 8 of byte x / 8, so x = 9 sets 0x40 in byte 1 of its row.
        std::vector<uint8_t>& m = s.masks[s.precise ? f : 0];
        for (int y = 0; y < s.h; ++y)
            for (int x = 0; x < s.w; ++x)
                if (s.fullMask || (frames[f].Get(x, y) >> 24) != 0)
                    m[size_t(y) * size_t(rowBytes) + size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
    }
}

// The opaque box of every frame together (inverted when nothing is opaque).
void OpaqueBox(const SpriteArt& s, const std::vector<Image>& frames, int64_t box[4]) {
    // The box starts inverted, at (w-1, h-1, 0, 0), so the first opaque pixel narrows it from both
    // sides. If no pixel is opaque it stays inverted; a 16 x 16 sprite then keeps (15, 15, 0, 0).
    box[0] = s.w - 1, box[1] = s.h - 1, box[2] = 0, box[3] = 0;
    for (const Image& f : frames)
        for (int y = 0; y < f.h; ++y)
            for (int x = 0; x < f.w; ++x)
                if (f.Get(x, y) >> 24) {
                    box[0] = std::min<int64_t>(box[0], x), box[1] = std::min<int64_t>(box[1], y);
                    box[2] = std::max<int64_t>(box[2], x), box[3] = std::max<int64_t>(box[3], y);
                }
}

// The frames of a "paint" or "grid" line.
bool MakeFrames(Context& ctx, const Line& source, int w, int h, int frames, std::vector<Image>& out) {
    // A grid line without a path word passes an empty path to ReadGrid.
    return source.tokens[0].text == "paint"
               ? Paint(ctx, source, w, h, frames, out)
               : ReadGrid(ctx, source, source.tokens.size() > 1 ? source.tokens[1].text : "", w, h, frames, out);
}

// The order is fields, then range checks, then frames, then the default box, then masks. The
// frames are appended to the page items last, so a failure part way leaves no items behind for
// this sprite.
bool PrepareSprite(Context& ctx, const Block& b, SpriteArt& s) {
    s.name = b.head.tokens[1].text;
    s.line = b.head.number;
    bool boxGiven = false;
    const Line* source = nullptr;
    for (const Line& l : b.lines) {
        const std::string& k = l.tokens[0].text;
        if (k == "paint" || k == "grid") {
            if (source) return ctx.Fail(l, "a sprite has one source: paint or grid");
            source = &l;
        } else if (!ReadSpriteFields(ctx, l, s, boxGiven)) {
            return false;
        }
    }
    // Zero frames passes this check; the size must be 1 to 2048 on each side.
    if (s.w <= 0 || s.h <= 0 || s.w > 2048 || s.h > 2048 || s.frames < 0)
        return ctx.Fail(b.head, "sprite " + s.name + ": size and frames are missing or out of range");
    if (!source) return ctx.Fail(b.head, "sprite " + s.name + " has no paint or grid line");
    std::vector<Image> frames;
    if (!MakeFrames(ctx, *source, int(s.w), int(s.h), int(s.frames), frames)) return false;
    // Paint or ReadGrid may make a different number of frames than declared, and WriteSprites
    // relies on exactly s.frames consecutive items.
    if (frames.size() != size_t(s.frames))
        return ctx.Fail(*source, "sprite " + s.name + ": the source made " + std::to_string(frames.size()) +
                                     " frames, the sprite has " + std::to_string(s.frames));
    // With no box written, mode 1 takes the whole sprite and any other mode takes the opaque box
    // of all frames together.
    if (!boxGiven) {
        if (s.mode == 1) {
            s.box[0] = 0, s.box[1] = 0, s.box[2] = s.w - 1, s.box[3] = s.h - 1;
        } else {
            OpaqueBox(s, frames, s.box);
        }
    } else if (s.mode == 0) {
        s.mode = 2; // a box written down is a manual box
    }
    MakeMasks(s, frames);
    // The frames occupy items firstItem to firstItem + frames - 1, in order, which is how
    // WriteSprites finds each frame's page item.
    s.firstItem = int(ctx.art.items.size());
    for (Image& f : frames)
        ctx.art.items.push_back(std::move(f));
    return true;
}

// A background: "size W H  transparent T  smooth S  preload P" and one paint or grid line
// making its one picture.
bool PrepareBackground(Context& ctx, const Block& b, BackgroundArt& g) {
    // A missing name is allowed here only so that the check below can report it together with the
    // size.
    g.name = b.head.tokens.size() > 1 ? b.head.tokens[1].text : "";
    g.line = b.head.number;
    const Line* source = nullptr;
    for (const Line& l : b.lines) {
        const std::string& k = l.tokens[0].text;
        if (k == "paint" || k == "grid") {
            if (source) return ctx.Fail(l, "a background has one source: paint or grid");
            source = &l;
            continue;
        }
        // Fields step by two tokens. "size" takes two values, so (++i, true) adds the extra step:
        // "size 64 32 smooth 1" reads size at 0 and smooth at 3. The last branch's Fail makes ok
        // false for an unknown word.
        for (size_t i = 0; i < l.tokens.size(); i += 2) {
            const std::string& f = l.tokens[i].text;
            bool ok = f == "size"          ? ctx.Int(l, i + 1, g.w) && ctx.Int(l, i + 2, g.h) && (++i, true)
                      : f == "transparent" ? ctx.Int(l, i + 1, g.transparent)
                      : f == "smooth"      ? ctx.Int(l, i + 1, g.smooth)
                      : f == "preload"     ? ctx.Int(l, i + 1, g.preload)
                                           : ctx.Fail(l, "\"" + f + "\" is not a background field");
            if (!ok) return false;
        }
    }
    if (g.name.empty() || g.w <= 0 || g.h <= 0 || g.w > 2048 || g.h > 2048)
        return ctx.Fail(b.head, "background " + g.name + ": a name and a size of 1 to 2048 are needed");
    if (!source) return ctx.Fail(b.head, "background " + g.name + " has no paint or grid line");
    std::vector<Image> frames;
    if (!MakeFrames(ctx, *source, int(g.w), int(g.h), 1, frames)) return false;
    if (frames.size() != 1) return ctx.Fail(*source, "background " + g.name + ": the source must make one picture");
    g.item = int(ctx.art.items.size());
    ctx.art.items.push_back(std::move(frames[0]));
    return true;
}

// Shelves of pictures (tallest first) on square power-of-two pages of at most 2048 pixels,
// with one empty pixel around each picture so that filtering never reads a neighbour.
bool Pack(Context& ctx) {
    // Items are ordered by height, tallest first, and the sort is stable, so equal heights keep
    // their item order. Each page then takes the next run of that order.
    ArtState& art = ctx.art;
    std::vector<int> order(art.items.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return art.items[size_t(a)].h > art.items[size_t(b)].h; });
    art.placed.assign(art.items.size(), Placement{});
    // Tries one page of side `side` from order[from]; returns how many fitted and the height used.
    auto fill = [&](size_t from, int side, int& usedH, bool commit, int page) {
        int x = 0, y = 0, shelf = 0;
        size_t n = from;
        for (; n < order.size(); ++n) {
            const Image& im = art.items[size_t(order[n])];
            int w = im.w + 2, h = im.h + 2;
            if (w > side || h > side) break;
            if (x + w > side) {
                y += shelf;
                x = 0;
                shelf = 0;
            }
            if (y + h > side) break;
            if (commit) art.placed[size_t(order[n])] = Placement{page, x + 1, y + 1};
            x += w;
            shelf = std::max(shelf, h);
        }
        usedH = y + shelf;
        return n - from;
    };
    size_t from = 0;
    while (from < order.size()) {
        int side = 256, used = 0;
        // The side doubles from 256 until every remaining picture fits. At 2048 the page simply
        // takes as many as fit.
        while (side < 2048 && fill(from, side, used, false, 0) < order.size() - from)
            side *= 2;
        // The committed pass repeats the last trial with the same side, so it places exactly the
        // counted pictures.
        size_t n = fill(from, side, used, true, int(art.pages.size()));
        // n is 0 only when the next picture is wider or taller than 2046 pixels, because with its
        // border it cannot fit even on an empty 2048 page.
        if (n == 0) return ctx.Fail(ctx.manifest->chunks.front().head, "a picture does not fit on a 2048 page");
        // The page is as wide as its side but only as tall as the next power of two at or above
        // the shelves used; 300 rows give 512.
        int height = 1;
        while (height < used)
            height *= 2;
        art.pages.push_back({side, height});
        from += n;
    }
    art.packed = true;
    return true;
}

// zlib's crc32 continues from the given value, so the CRC can be built up across several calls.
void Crc(uint32_t& crc, const uint8_t* p, size_t n) {
    crc = uint32_t(crc32(crc, p, uInt(n)));
}

// A PNG chunk is a big-endian length of the data alone, then the tag and data, then a big-endian
// CRC of the tag and data.
void PngChunk(std::vector<uint8_t>& out, const char* tag, const std::vector<uint8_t>& data) {
    uint32_t n = uint32_t(data.size());
    for (int i = 3; i >= 0; --i)
        out.push_back(uint8_t(n >> (8 * i)));
    size_t start = out.size();
    out.insert(out.end(), tag, tag + 4);
    out.insert(out.end(), data.begin(), data.end());
    uint32_t crc = 0;
    Crc(crc, out.data() + start, out.size() - start);
    for (int i = 3; i >= 0; --i)
        out.push_back(uint8_t(crc >> (8 * i)));
}

} // namespace

// A ';' starts a comment. Lines with fewer than three words are skipped, and words after the third
// are ignored. Names and characters must be unique across everything loaded into this palette, so
// a second palette file that reuses one also fails. Errors name the palette file and its line,
// reported at the manifest line.
bool ReadPalette(Context& ctx, const Line& line, const std::string& path, Palette& out) {
    std::ifstream in(ManifestRelative(ctx, path));
    if (!in) return ctx.Fail(line, "cannot open the palette " + path);
    std::string text;
    int number = 0;
    while (std::getline(in, text)) {
        ++number;
        size_t hash = text.find(';');
        if (hash != std::string::npos) text.erase(hash);
        char name[64], ch[8], colour[16];
        if (std::sscanf(text.c_str(), "%63s %7s %15s", name, ch, colour) != 3) continue;
        uint32_t c;
        if (std::string(ch).size() != 1 || !ParseHex(colour, c))
            return ctx.Fail(line, path + ":" + std::to_string(number) + ": expected NAME CHAR #RRGGBB[AA]");
        if (out.byChar.count(ch[0]) || out.byName.count(name))
            return ctx.Fail(line, path + ":" + std::to_string(number) + ": " + name + " or '" + ch + "' repeats");
        out.byName[name] = c;
        out.byChar[ch[0]] = c;
    }
    return true;
}

// Only a leading '#' selects hex; any other word, the empty one included, is looked up by name.
bool PaletteColour(Context& ctx, const Line& line, const std::string& word, uint32_t& out) {
    if (!word.empty() && word[0] == '#') {
        if (ParseHex(word, out)) return true;
        return ctx.Fail(line, "\"" + word + "\" is not #RRGGBB or #RRGGBBAA");
    }
    auto it = ctx.art.palette.byName.find(word);
    if (it == ctx.art.palette.byName.end()) return ctx.Fail(line, "no palette colour is named \"" + word + "\"");
    out = it->second;
    return true;
}

// A '\r' at the end of a line is dropped, so files with CRLF endings read the same. Skipped lines
// mean no grid row can begin with ';'. Frame f, row y is rows[f * h + y]: with h = 3, frame 1's
// first row is rows[3]. '.' is always transparent and leaves the zero-filled pixel, even if the
// palette defines '.'.
bool ReadGrid(Context& ctx, const Line& line, const std::string& path, int w, int h, int frames,
              std::vector<Image>& out) {
    std::ifstream in(ManifestRelative(ctx, path));
    if (!in) return ctx.Fail(line, "cannot open the pixel grid " + path);
    std::vector<std::string> rows;
    std::string text;
    while (std::getline(in, text)) {
        if (!text.empty() && text.back() == '\r') text.pop_back();
        if (text.empty() || text[0] == ';') continue;
        rows.push_back(text);
    }
    if (rows.size() != size_t(h) * size_t(frames))
        return ctx.Fail(line, path + ": " + std::to_string(rows.size()) + " rows, the sprite needs " +
                                  std::to_string(h * frames) + " (" + std::to_string(frames) + " frames of " +
                                  std::to_string(h) + ")");
    for (int f = 0; f < frames; ++f) {
        Image im(w, h);
        for (int y = 0; y < h; ++y) {
            const std::string& r = rows[size_t(f) * size_t(h) + size_t(y)];
            if (r.size() != size_t(w))
                return ctx.Fail(line, path + ": frame " + std::to_string(f) + " row " + std::to_string(y) +
                                          " has " + std::to_string(r.size()) + " pixels, not " + std::to_string(w));
            for (int x = 0; x < w; ++x) {
                if (r[size_t(x)] == '.') continue;
                auto it = ctx.art.palette.byChar.find(r[size_t(x)]);
                if (it == ctx.art.palette.byChar.end())
                    return ctx.Fail(line, path + ": '" + std::string(1, r[size_t(x)]) + "' is not in the palette");
                im.Set(x, y, it->second);
            }
        }
        out.push_back(std::move(im));
    }
    return true;
}

// Chunks are walked in manifest order, so page items are numbered by that order: each sprite's
// frames, each background and each font picture as met. Child blocks come as order entries of 0 or
// more. Plain lines come as -1 - index, so -1 is lines[0] and -3 is lines[2]. A slot is appended
// before each sprite, background or font is prepared, and for each "none", so chunk indices stay
// aligned with the manifest.
bool PrepareArt(Context& ctx) {
    const auto& chunks = ctx.manifest->chunks;
    bool any = false;
    for (size_t c = 0; c < chunks.size(); ++c) {
        const Block& b = chunks[c];
        const std::string& tag = b.head.tokens[0].text;
        if (tag == "TPAG") ctx.art.tpagChunk = int(c);
        if (tag == "SPRT") {
            any = true;
            const Line* facts = nullptr;
            for (int item : b.order) {
                if (item >= 0) {
                    ctx.art.sprites.emplace_back();
                    if (!PrepareSprite(ctx, b.children[size_t(item)], ctx.art.sprites.back())) return false;
                    continue;
                }
                const Line& l = b.lines[size_t(-1 - item)];
                const std::string& k = l.tokens[0].text;
                if (k == "palette" && l.tokens.size() == 2) {
                    if (!ReadPalette(ctx, l, l.tokens[1].text, ctx.art.palette)) return false;
                } else if (k == "facts" && l.tokens.size() == 2) {
                    facts = &l;
                } else if (k == "none") {
                    ctx.art.sprites.emplace_back();
                } else {
                    return ctx.Fail(l, "expected: palette \"FILE\", facts NAME, sprite NAME ... end, or none");
                }
            }
            // The facts are checked only after the whole block, so a facts line may sit anywhere
            // in SPRT.
            if (facts && !CheckSpriteFacts(ctx, *facts, facts->tokens[1].text)) return false;
        } else if (tag == "BGND") {
            any = true;
            for (int item : b.order) {
                ctx.art.backgrounds.emplace_back();
                if (item >= 0) {
                    if (!PrepareBackground(ctx, b.children[size_t(item)], ctx.art.backgrounds.back())) return false;
                } else if (b.lines[size_t(-1 - item)].tokens[0].text != "none") {
                    return ctx.Fail(b.lines[size_t(-1 - item)], "expected: background NAME ... end, or none");
                }
            }
        } else if (tag == "FONT") {
            any = true;
            for (int item : b.order) {
                if (item < 0) {
                    const Line& l = b.lines[size_t(-1 - item)];
                    if (l.tokens[0].text != "none") return ctx.Fail(l, "expected: font NAME ... end, or none");
                    ctx.art.fonts.emplace_back();
                    continue;
                }
                ctx.art.fonts.emplace_back();
                Image picture;
                if (!RasteriseFont(ctx, b.children[size_t(item)], ctx.art.fonts.back(), picture)) return false;
                ctx.art.fonts.back().item = int(ctx.art.items.size());
                ctx.art.items.push_back(std::move(picture));
            }
        }
    }
    // With no art chunks or no pictures, nothing is packed and no TPAG section is needed.
    if (!any || ctx.art.items.empty()) return true;
    if (ctx.art.tpagChunk < 0) return ctx.Fail(chunks.front().head, "sprites, backgrounds and fonts need a TPAG section");
    return Pack(ctx);
}

// Each item record is the 11 16-bit fields of WritePackedPages, 22 bytes, after a 4-byte lead and
// 4 bytes per item. With 3 items, item 1 sits at 4 + 12 + 22 = 38.
uint32_t ItemLocal(const Context& ctx, int k) {
    return 4 + 4 * uint32_t(ctx.art.items.size()) + 22 * uint32_t(k);
}

// Every slot gets a table entry, but "none" slots, which have empty names, write no record. The
// box is stored left, top, right, bottom and written here as left, right, bottom, top, hence
// indices 0, 2, 3, 1. Transparent, smooth and preload are fixed; each frame is an offset into the
// TPAG chunk at its item's place; the masks follow their count as raw packed bytes.
bool WriteSprites(Context& ctx, const Block& block, int chunk) {
    (void)block;
    Blob& b = ctx.blobs[size_t(chunk)];
    const std::vector<SpriteArt>& all = ctx.art.sprites;
    uint32_t table = StartOffsetList(b, all.size());
    for (size_t i = 0; i < all.size(); ++i) {
        const SpriteArt& s = all[i];
        if (s.name.empty()) continue;
        // Entry i points at the record about to be written, at the blob's current end.
        b.OffsetAt(table + 4 * uint32_t(i), chunk, b.Size());
        b.Text(ctx.Intern(s.name));
        b.S32(int32_t(s.w));
        b.S32(int32_t(s.h));
        b.S32(int32_t(s.box[0])); // left, right, bottom, top
        b.S32(int32_t(s.box[2]));
        b.S32(int32_t(s.box[3]));
        b.S32(int32_t(s.box[1]));
        b.S32(1); // transparent
        b.S32(0); // smooth
        b.S32(1); // preload
        b.S32(int32_t(s.mode));
        b.S32(int32_t(s.precise));
        b.S32(int32_t(s.xo));
        b.S32(int32_t(s.yo));
        b.S32(int32_t(s.frames));
        for (int f = 0; f < s.frames; ++f)
            b.Offset(ctx.art.tpagChunk, ItemLocal(ctx, s.firstItem + f));
        b.U32(uint32_t(s.masks.size()));
        for (const std::vector<uint8_t>& m : s.masks)
            b.bytes.insert(b.bytes.end(), m.begin(), m.end());
    }
    return true;
}

// Per item, in item order: its position on the page, its size, two zeros, its size twice more, and
// its page index, each as 16 bits. These fit because pages are at most 2048 pixels.
bool WritePackedPages(Context& ctx, int chunk) {
    Blob& b = ctx.blobs[size_t(chunk)];
    const ArtState& art = ctx.art;
    uint32_t table = StartOffsetList(b, art.items.size());
    for (size_t k = 0; k < art.items.size(); ++k) {
        b.OffsetAt(table + 4 * uint32_t(k), chunk, b.Size());
        const Image& im = art.items[k];
        const Placement& p = art.placed[k];
        for (int v : {p.x, p.y, im.w, im.h, 0, 0, im.w, im.h, im.w, im.h, p.page})
            b.U16(uint16_t(v));
    }
    return true;
}

// Each page starts zero-filled, so the one-pixel border around every picture stays transparent.
// Every item is scanned once per page and copied only onto its own page. Each page's entry gets an
// offset to its PNG, and the blob is aligned to 4 after each one.
bool WritePackedTextures(Context& ctx, int chunk) {
    Blob& b = ctx.blobs[size_t(chunk)];
    const ArtState& art = ctx.art;
    size_t n = art.pages.size();
    std::vector<uint32_t> entries = StartTextureEntries(b, chunk, n);
    for (size_t i = 0; i < n; ++i) {
        Image page(art.pages[i].first, art.pages[i].second);
        for (size_t k = 0; k < art.items.size(); ++k) {
            if (art.placed[k].page != int(i)) continue;
            const Image& im = art.items[k];
            for (int y = 0; y < im.h; ++y)
                for (int x = 0; x < im.w; ++x)
                    page.Set(art.placed[k].x + x, art.placed[k].y + y, im.Get(x, y));
        }
        b.OffsetAt(entries[i] + 4, chunk, b.Size());
        std::vector<uint8_t> png = EncodePng(page);
        b.bytes.insert(b.bytes.end(), png.begin(), png.end());
        b.Align4();
    }
    return true;
}

// Each row starts with filter byte 0 and then R, G, B, A for every pixel, so 0x80FF0000 becomes FF
// 00 00 80. compress2 produces the zlib stream that IDAT carries.
std::vector<uint8_t> EncodePng(const Image& im) {
    std::vector<uint8_t> raw;
    raw.reserve(size_t(im.h) * (size_t(im.w) * 4 + 1));
    for (int y = 0; y < im.h; ++y) {
        raw.push_back(0); // no filter
        for (int x = 0; x < im.w; ++x) {
            uint32_t c = im.Get(x, y);
            raw.insert(raw.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), uint8_t(c >> 24)});
        }
    }
    uLongf size = compressBound(uLong(raw.size()));
    std::vector<uint8_t> packed(size);
    compress2(packed.data(), &size, raw.data(), uLong(raw.size()), 6);
    packed.resize(size);
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    for (uint32_t v : {uint32_t(im.w), uint32_t(im.h)})
        for (int i = 3; i >= 0; --i)
            header.push_back(uint8_t(v >> (8 * i)));
    // Bit depth 8 and colour type 6 make the image RGBA with 8 bits per channel.
    header.insert(header.end(), {8, 6, 0, 0, 0}); // 8-bit RGBA, deflate, no filter method, no interlace
    PngChunk(out, "IHDR", header);
    PngChunk(out, "IDAT", packed);
    PngChunk(out, "IEND", {});
    return out;
}

} // namespace kxr
