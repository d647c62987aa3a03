// The PNG, JPEG and GIF decoders: pixel layout of each image kind, the single PNG state, and
// refusal of corrupt, truncated and oversized images.
#include "Files/Code/Code_Console.h"
#include "Files/Graphics/Graphics_ImageDecode.h"
#include "Platform/MemoryManager.h"
#include "unit/Image_Test.h"

#include <gtest/gtest.h>

#include <string>
#include <zlib.h>
#include <vector>

namespace {
// Trace lines of the test, collected.
struct TraceCapture {
    // Swaps TraceConsole in and restores the saved console on destruction, so nested captures
    // unwind in reverse order and only the innermost one receives text.
    tagIConsole* saved = TraceConsole;
    TErrStreamConsole console;
    TraceCapture() { TraceConsole = &console; }
    ~TraceCapture() { TraceConsole = saved; }
    std::string Text() const { return console.m_text; }
};

// Trace lines of the test, dropped (no allocation either).
struct TraceQuiet : tagIConsole {
    tagIConsole* saved = TraceConsole;
    TraceQuiet() { TraceConsole = this; }
    ~TraceQuiet() override { TraceConsole = saved; }
    void Output(const char*, ...) override {}
};

// ok is true only when the decoder returned pixels. width and height keep whatever the decoder
// wrote, including on refusal.
struct Decoded {
    std::vector<uint32_t> pixels;
    int32_t width = 0, height = 0;
    bool ok = false;
};

const uint8_t* Bytes(const std::string& s) { return (const uint8_t*)s.data(); }

// The PNG pixel block belongs to the decoder's single state, so it is copied before Image_FreePNG
// releases it; the caller never frees it.
Decoded Png(const std::string& file) {
    Decoded d;
    const uint32_t* p = Image_DecodePNG(Bytes(file), int32_t(file.size()), &d.width, &d.height);
    // width*height is computed in 64 bits before it bounds the copy.
    if (p) d.pixels.assign(p, p + int64_t(d.width) * d.height), d.ok = true;
    Image_FreePNG();
    return d;
}
// JPEG and GIF hand the caller a block, which is released with MemoryManager_Free once copied.
Decoded Owned(uint32_t* (*decode)(const uint8_t*, int32_t, int32_t*, int32_t*), const std::string& file) {
    Decoded d;
    uint32_t* p = decode(Bytes(file), int32_t(file.size()), &d.width, &d.height);
    if (p) d.pixels.assign(p, p + int64_t(d.width) * d.height), d.ok = true;
    MemoryManager_Free(p);
    return d;
}
Decoded Jpeg(const std::string& file) { return Owned(JPEG_Decode, file); }
Decoded Gif(const std::string& file) { return Owned(GIF_Decode, file); }

std::string RedBluePng() {
    return Test_EncodePNGPixels({0xFFFF0000, 0xFF0000FF}, 2, 1, false);
}
} // namespace

TEST(ImageDecode, PngRgbGivesOpaqueWords) {
    Decoded d = Png(RedBluePng());
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.width, 2);
    EXPECT_EQ(d.height, 1);
    // Pixel words are 0xAARRGGBB: red lands in bits 16-23.
    EXPECT_EQ(d.pixels, (std::vector<uint32_t>{0xFFFF0000, 0xFF0000FF}));
}

TEST(ImageDecode, EveryPngKindEndsAsEightBitBgra) {
    struct Case {
        const char* name;
        PngSpec spec;
        std::vector<uint32_t> want;
    };
    std::vector<png_color> palette = {{10, 20, 30}, {40, 50, 60}};
    auto spec = [](int w, int h, int type, int depth, std::vector<uint8_t> rows) {
        PngSpec s;
        s.width = w, s.height = h, s.colourType = type, s.depth = depth, s.rows = std::move(rows);
        return s;
    };
    std::vector<Case> cases;
    // Palette entry {10, 20, 30} becomes 0xFF0A141E; without tRNS every entry is opaque.
    cases.push_back({"palette without tRNS", spec(2, 1, PNG_COLOR_TYPE_PALETTE, 8, {0, 1}),
                     {0xFF0A141E, 0xFF28323C}});
    cases.back().spec.palette = palette;
    // tRNS gives index 0 alpha 0 and index 1 alpha 0x80.
    cases.push_back({"palette with tRNS", spec(2, 1, PNG_COLOR_TYPE_PALETTE, 8, {0, 1}), {0x000A141E, 0x8028323C}});
    cases.back().spec.palette = palette;
    cases.back().spec.transparency = {0, 0x80};
    // Bits unpack from the most significant end: 0b01000000 gives indices 0, 1, 0.
    cases.push_back({"1-bit palette", spec(3, 1, PNG_COLOR_TYPE_PALETTE, 1, {0b01000000}),
                     {0xFF0A141E, 0xFF28323C, 0xFF0A141E}});
    cases.back().spec.palette = palette;
    cases.push_back({"1-bit grey", spec(2, 1, PNG_COLOR_TYPE_GRAY, 1, {0b10000000}), {0xFFFFFFFF, 0xFF000000}});
    cases.push_back({"8-bit grey", spec(1, 1, PNG_COLOR_TYPE_GRAY, 8, {0x42}), {0xFF424242}});
    cases.push_back({"grey with alpha", spec(1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {0x42, 0x10}), {0x10424242}});
    // Of each 16-bit sample only the high byte survives: 0x12,0x00 becomes 0x12.
    cases.push_back({"16-bit RGBA", spec(1, 1, PNG_COLOR_TYPE_RGBA, 16, {0x12, 0, 0x34, 0, 0x56, 0, 0x78, 0}),
                     {0x78123456}});
    cases.push_back({"16-bit RGB", spec(1, 1, PNG_COLOR_TYPE_RGB, 16, {0xAB, 1, 0xCD, 2, 0xEF, 3}), {0xFFABCDEF}});
    // Pixel g of the 3 x 3 grey image must read grey g once the passes are put back in row order.
    cases.push_back({"interlaced", spec(3, 3, PNG_COLOR_TYPE_GRAY, 8, {1, 2, 3, 4, 5, 6, 7, 8, 9}), {}});
    cases.back().spec.interlace = true;
    for (uint32_t g = 1; g <= 9; ++g) cases.back().want.push_back(0xFF000000u | g << 16 | g << 8 | g);
    for (const Case& c : cases) {
        Decoded d = Png(Test_EncodePNG(c.spec));
        ASSERT_TRUE(d.ok) << c.name;
        EXPECT_EQ(d.pixels, c.want) << c.name;
    }
}

TEST(ImageDecode, PngStateGivesTheFirstImageUntilFreed) {
    const std::string first = RedBluePng();
    const std::string second = Test_EncodePNGPixels({0xFF00FF00}, 1, 1, false);
    int32_t w = 0, h = 0;
    // While a state is held, a second decode returns the same block and leaves w at the first
    // image's 2.
    const uint32_t* a = Image_DecodePNG(Bytes(first), int32_t(first.size()), &w, &h);
    const uint32_t* b = Image_DecodePNG(Bytes(second), int32_t(second.size()), &w, &h);
    EXPECT_EQ(a, b);
    EXPECT_EQ(w, 2);
    Image_FreePNG();
    // Freeing a second time, with no state, does nothing, and afterwards the second image decodes
    // normally.
    Image_FreePNG(); // nothing without a state
    EXPECT_EQ(Png(second).pixels, (std::vector<uint32_t>{0xFF00FF00}));
}

TEST(ImageDecode, PngRefusalsSayWhy) {
    TraceCapture trace;
    Decoded d = Png("GIF89a not a png at all");
    EXPECT_FALSE(d.ok);
    // A refusal sets both dimensions to -1.
    EXPECT_EQ(d.width, -1);
    EXPECT_EQ(d.height, -1);
    EXPECT_EQ(trace.Text(), "Not a PNG\nReadPNG :: a PNG error occured\n");
    std::string bad = RedBluePng();
    // Flipping the middle byte corrupts the image data or its CRC, and the refusal traces only the
    // generic line.
    bad[bad.size() / 2] ^= 0x55; // inside the image data or its checksum
    TraceCapture again;
    EXPECT_FALSE(Png(bad).ok);
    EXPECT_EQ(again.Text(), "ReadPNG :: a PNG error occured\n");
}

TEST(ImageDecode, TruncatedImagesAreRefusedAtEveryLength) {
    TraceQuiet quiet;
    std::vector<uint32_t> px(16 * 16);
    // Varied pixels; the shift leaves 24 bits, so alpha stays 0xFF.
    for (size_t i = 0; i < px.size(); ++i) px[i] = 0xFF000000u | uint32_t(i * 2654435761u) >> 8;
    const std::string png = Test_EncodePNGPixels(px, 16, 16, true);
    std::vector<uint8_t> rgb(16 * 16 * 3);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t(i * 7);
    const std::string jpeg = Test_EncodeJPEG(rgb, 16, 16, 3);
    GifSpec gs;
    gs.screenWidth = gs.width = 16;
    gs.screenHeight = gs.height = 16;
    for (int i = 0; i < 256; ++i) gs.globalColours.push_back({uint8_t(i), uint8_t(i), uint8_t(i)});
    for (int i = 0; i < 256; ++i) gs.indices.push_back(uint8_t(i * 37));
    const std::string gif = Test_EncodeGIF(gs);
    // Each full file must decode first, so every failure in the loops below comes from truncation.
    ASSERT_TRUE(Png(png).ok && Jpeg(jpeg).ok && Gif(gif).ok);
    // The PNG's end chunk and the JPEG's end marker are not needed for the pixels; everything
    // before them is. ASan watches every read.
    for (size_t n = 0; n + 12 < png.size(); ++n) EXPECT_FALSE(Png(png.substr(0, n)).ok) << n;
    for (size_t n = 0; n + 2 < jpeg.size(); ++n) EXPECT_FALSE(Jpeg(jpeg.substr(0, n)).ok) << n;
    for (size_t n = 0; n + 1 < gif.size(); ++n) EXPECT_FALSE(Gif(gif.substr(0, n)).ok) << n;
}

TEST(ImageDecode, SizesAreCheckedBeforeAllocating) {
    TraceQuiet quiet;
    // Headers claiming more than the bytes could hold, or more than the limit: refused with
    // no pixel block made.
    auto claim = [](std::string file, uint32_t w, uint32_t h) {
        // Writes width at bytes 16-19 and height at 20-23, big-endian: 8 signature bytes, then a
        // 4-byte length and the 4-byte type come first.
        for (int i = 0; i < 4; ++i) {
            file[16 + i] = char(w >> (24 - 8 * i));
            file[20 + i] = char(h >> (24 - 8 * i));
        }
        // The header chunk's checksum (over its type and data) made right again.
        const uint32_t crc = uint32_t(crc32(0, (const Bytef*)file.data() + 12, 17));
        for (int i = 0; i < 4; ++i) file[29 + i] = char(crc >> (24 - 8 * i));
        return file;
    };
    const std::string png = RedBluePng(); // header width at 16, height at 20 (big-endian)
    GifSpec gs;
    gs.globalColours = {{1, 2, 3}, {4, 5, 6}};
    gs.indices = {1};
    const std::string gif = Test_EncodeGIF(gs); // screen width at 6, height at 8 (16-bit)
    // Total and allocation count unchanged afterwards show no pixel block was ever made.
    const int64_t before = MemoryManager_Total();
    const uint64_t allocations = MemoryManager_AllocationCount();
    // 16000 x 16000 claims 256,000,000 pixels from a file of a few dozen bytes.
    EXPECT_FALSE(Png(claim(png, 16000, 16000)).ok);
    EXPECT_FALSE(Png(claim(png, 20000, 1)).ok);
    std::string wideGif = gif;
    // Screen width and height each become 0xFFFF (little-endian 16-bit), 65535 x 65535.
    wideGif[6] = wideGif[7] = wideGif[8] = wideGif[9] = char(0xFF);
    EXPECT_FALSE(Gif(wideGif).ok);
    EXPECT_EQ(MemoryManager_Total(), before);
    EXPECT_EQ(MemoryManager_AllocationCount(), allocations);

    // A JPEG whose frame header claims 16000 x 16000.
    std::string jpeg = Test_EncodeJPEG(std::vector<uint8_t>(64 * 3, 9), 8, 8, 3);
    // In the SOF0 segment, after the marker come a 2-byte length, a precision byte, then height
    // (sof+5, 6) and width (sof+7, 8), big-endian.
    size_t sof = jpeg.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    jpeg[sof + 5] = char(16000 >> 8), jpeg[sof + 6] = char(16000 & 0xFF);
    jpeg[sof + 7] = char(16000 >> 8), jpeg[sof + 8] = char(16000 & 0xFF);
    EXPECT_FALSE(Jpeg(jpeg).ok);
    EXPECT_EQ(MemoryManager_AllocationCount(), allocations);
}

TEST(ImageDecode, JpegDecodesOpaqueAndRefusesGarbageWithoutEnding) {
    // Flat colours survive quality 100 within a step or two.
    std::vector<uint8_t> rgb;
    // One flat 8 x 8 block, so JPEG loss stays within a couple of steps.
    for (int i = 0; i < 64; ++i) rgb.insert(rgb.end(), {200, 100, 50});
    Decoded d = Jpeg(Test_EncodeJPEG(rgb, 8, 8, 3));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.width, 8);
    EXPECT_EQ(d.height, 8);
    for (uint32_t p : d.pixels) {
        EXPECT_EQ(p >> 24, 0xFFu);
        EXPECT_NEAR(int(p >> 16 & 0xFF), 200, 2);
        EXPECT_NEAR(int(p >> 8 & 0xFF), 100, 2);
        EXPECT_NEAR(int(p & 0xFF), 50, 2);
    }
    // A one-component JPEG spreads its grey into all three channels with opaque alpha.
    Decoded grey = Jpeg(Test_EncodeJPEG(std::vector<uint8_t>(64, 0x80), 8, 8, 1));
    ASSERT_TRUE(grey.ok);
    EXPECT_NEAR(int(grey.pixels[0] & 0xFF), 0x80, 1);
    EXPECT_EQ(grey.pixels[0] >> 24, 0xFFu);
    EXPECT_EQ(grey.pixels[0] >> 16 & 0xFF, grey.pixels[0] & 0xFF);
    // A start marker and APP0 marker followed by junk must be refused by returning failure, with
    // the test going on.
    EXPECT_FALSE(Jpeg("\xFF\xD8\xFF\xE0 not a jpeg").ok);
    EXPECT_FALSE(Jpeg(RedBluePng()).ok);
}

TEST(ImageDecode, GifTransparencyTablesAndPlacement) {
    GifSpec s;
    s.screenWidth = s.width = 3;
    s.screenHeight = s.height = 1;
    // Entry i is (i, 10+i, 20+i): index 5 gives 0x050F19 and index 1 gives 0x010B15.
    for (int i = 0; i < 8; ++i) s.globalColours.push_back({uint8_t(i), uint8_t(10 + i), uint8_t(20 + i)});
    s.indices = {5, 1, 5};
    // The transparent index keeps its colour but gets alpha 0.
    s.transparent = 5;
    Decoded d = Gif(Test_EncodeGIF(s));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.pixels, (std::vector<uint32_t>{0x00050F19, 0xFF010B15, 0x00050F19}));

    // The image's own colour table wins over the screen's.
    s.transparent = -1;
    s.localColours = std::vector<GifColorType>(8, GifColorType{0xAA, 0xBB, 0xCC});
    EXPECT_EQ(Gif(Test_EncodeGIF(s)).pixels, std::vector<uint32_t>(3, 0xFFAABBCC));

    // No colour table at all: refused.
    s.localColours.clear();
    s.globalColours.clear();
    EXPECT_FALSE(Gif(Test_EncodeGIF(s)).ok);

    // A 1 x 1 image at (1, 1) of a 3 x 2 screen: the rest is transparent.
    GifSpec small;
    // Pixels outside the frame stay 0; the frame's pixel lands at row 1 * width 3 + column 1 = 4.
    small.screenWidth = 3, small.screenHeight = 2, small.left = 1, small.top = 1;
    small.globalColours = {{0, 0, 0}, {0x11, 0x22, 0x33}};
    small.indices = {1};
    d = Gif(Test_EncodeGIF(small));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.pixels, (std::vector<uint32_t>{0, 0, 0, 0, 0xFF112233, 0}));
}

TEST(ImageDecode, InterlacedGifRowsLandInPlace) {
    GifSpec s;
    s.screenWidth = s.width = 1;
    s.screenHeight = s.height = 10;
    // Interlaced rows arrive in passes 0,8 / 4 / 2,6 / 1,3,5,7,9. Row r must still hold index r,
    // whose red is r.
    s.interlace = true;
    for (int i = 0; i < 16; ++i) s.globalColours.push_back({uint8_t(i), 0, 0});
    for (int r = 0; r < 10; ++r) s.indices.push_back(uint8_t(r));
    Decoded d = Gif(Test_EncodeGIF(s));
    ASSERT_TRUE(d.ok);
    for (uint32_t r = 0; r < 10; ++r) EXPECT_EQ(d.pixels[r], 0xFF000000u | r << 16) << r;
}
