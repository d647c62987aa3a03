// TBitmap's block and BMP reader, and the loader of decoded pixels.
#include "Files/Graphics/Graphics_Bitmap.h"
#include "Files/Support/Support_Stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {
// Copies v's bytes into b at offset at; b must already be long enough to hold them.
void Put32(std::string& b, size_t at, uint32_t v) { memcpy(b.data() + at, &v, 4); }
void Put16(std::string& b, size_t at, uint16_t v) { memcpy(b.data() + at, &v, 2); }

// A BMP file: 54-byte header, then the palette (8 bits) and rows bottom-up, padded to 4 bytes.
// rowsTopFirst holds width x height pixels of bits / 8 bytes each, top row first.
std::string Bmp(int32_t width, int32_t height, int bits, const std::vector<uint8_t>& rowsTopFirst,
                const std::vector<uint32_t>& palette = {}) {
    // Rows are padded to a multiple of 32 bits. Width 3 at 8 bits gives (24 + 31) / 32 * 4 = 4
    // bytes, and width 2 at 24 bits gives 8.
    const size_t bpp = size_t(bits) / 8, stride = (size_t(width) * bits + 31) / 32 * 4;
    // Each palette entry takes 4 bytes after the 54-byte header, so 256 entries put the pixels at
    // 1078.
    const size_t offset = 54 + palette.size() * 4;
    // The buffer starts zero-filled, so the padding and every header field not set below are 0,
    // including compression at offset 30.
    std::string f(offset + stride * size_t(height), '\0');
    f[0] = 'B';
    f[1] = 'M';
    Put32(f, 2, uint32_t(f.size()));
    Put32(f, 10, uint32_t(offset));
    // Header fields: the info header size of 40 at 14, width at 18, height at 22, planes at 26 and
    // bits at 28. A positive height stores the rows bottom-up.
    Put32(f, 14, 40);
    Put32(f, 18, uint32_t(width));
    Put32(f, 22, uint32_t(height));
    Put16(f, 26, 1);
    Put16(f, 28, uint16_t(bits));
    for (size_t i = 0; i < palette.size(); ++i) Put32(f, 54 + i * 4, palette[i]);
    // Row y of the input goes to file row height - 1 - y.
    for (int32_t y = 0; y < height; ++y)
        memcpy(f.data() + offset + size_t(height - 1 - y) * stride, rowsTopFirst.data() + size_t(y) * width * bpp,
               width * bpp);
    return f;
}

// A stream over a copy of the bytes.
struct Stream {
    MemoryStream s;
    explicit Stream(const std::string& bytes) : s(int(bytes.size())) {
        // An empty input makes a zero-size stream, and no copy is attempted into it.
        if (!bytes.empty()) memcpy(s.GetData(), bytes.data(), bytes.size());
    }
};

// memcpy reads the 4 bytes whatever their alignment in the block.
uint32_t Word(const uint8_t* p) {
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}
} // namespace

TEST(Bitmap, NewBitmapAndPitchOfEachFormat) {
    TBitmap b;
    EXPECT_EQ(b.GetBlock(), nullptr);
    EXPECT_EQ(b.GetFormat(), BITMAP_FORMAT_32);
    b.SetWidth(3);
    struct {
        int32_t format, pitch;
    } cases[] = {{BITMAP_FORMAT_8, 3}, {BITMAP_FORMAT_16, 6}, {BITMAP_FORMAT_24, 9}, {BITMAP_FORMAT_32, 12}};
    // The pitch is width times bytes per pixel with no padding: at width 3 that is 3, 6, 9 and 12.
    for (auto c : cases) {
        b.SetFormat(c.format);
        EXPECT_EQ(b.GetPitch(), c.pitch) << c.format;
    }
}

TEST(Bitmap, FirstLockMakesAZeroBlockWithItsHeader) {
    TBitmap b;
    b.SetWidth(3);
    b.SetHeight(2);
    b.SetFormat(BITMAP_FORMAT_24);
    uint8_t* row = nullptr;
    int32_t pitch = 0;
    uint8_t* pixels = b.Lock(1, &row, &pitch);
    ASSERT_NE(pixels, nullptr);
    // The block is pitch 9 times 2 rows plus a 52-byte header, which is 70 bytes.
    EXPECT_EQ(b.GetBlockSize(), 9 * 2 + 52);
    EXPECT_EQ(pixels, b.GetBlock() + 52);
    // Lock's first argument picks the row, so row 1 starts one pitch after the pixels.
    EXPECT_EQ(row, pixels + 9);
    EXPECT_EQ(pitch, 9);
    EXPECT_EQ(Word(b.GetBlock() + 8), 52u);
    EXPECT_EQ(Word(b.GetBlock() + 16), 3u);
    for (int i = 0; i < 18; ++i) EXPECT_EQ(pixels[i], 0);
    // Later size changes move the pitch, not the block.
    b.SetWidth(5);
    EXPECT_EQ(b.Lock(0, nullptr, nullptr), pixels);
    // The size stays 9 * 2 + 52, even though width 5 would now need a pitch of 15.
    EXPECT_EQ(b.GetBlockSize(), 70);
}

TEST(Bitmap, EightBitStreamBecomesOpaqueWordsThroughItsPalette) {
    std::vector<uint32_t> palette(256, 0);
    palette[200] = 30u << 16 | 20u << 8 | 10u; // red 30, green 20, blue 10
    // An entry whose top byte is 0 still comes out opaque, as 0xFFFFFFFF below.
    palette[1] = 0x00FFFFFF;
    // 3 x 2: rows padded to 4 bytes in the file, and bottom-up there.
    TBitmap b;
    Stream s(Bmp(3, 2, 8, {200, 1, 200, 1, 1, 200}, palette));
    b.LoadFromStream(&s.s);
    ASSERT_NE(b.GetBlock(), nullptr);
    EXPECT_EQ(b.GetFormat(), BITMAP_FORMAT_32);
    EXPECT_EQ(b.GetWidth(), 3);
    EXPECT_EQ(b.GetHeight(), 2);
    const uint32_t* px = (const uint32_t*)b.Lock(0, nullptr, nullptr);
    // 0xFF1E140A is red 30, green 20 and blue 10 with alpha 0xFF.
    const uint32_t c200 = 0xFF1E140A, c1 = 0xFFFFFFFF;
    const uint32_t want[] = {c200, c1, c200, c1, c1, c200};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(px[i], want[i]) << i;
}

TEST(Bitmap, TwentyFourBitStreamKeepsItsBytesTopRowFirst) {
    // Width 2: 6 bytes a row, padded to 8 in the file.
    std::vector<uint8_t> rows = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    TBitmap b;
    Stream s(Bmp(2, 2, 24, rows));
    b.LoadFromStream(&s.s);
    ASSERT_NE(b.GetBlock(), nullptr);
    EXPECT_EQ(b.GetFormat(), BITMAP_FORMAT_24);
    int32_t pitch = 0;
    const uint8_t* px = b.Lock(0, nullptr, &pitch);
    // In memory the pitch is 6 with no padding, while the file pads each row to 8. The rows are
    // flipped back to top-first order.
    EXPECT_EQ(pitch, 6);
    EXPECT_EQ(px, b.GetBlock() + 52); // the file's pixel offset 54, less the signature
    EXPECT_EQ(std::vector<uint8_t>(px, px + 12), rows);
}

TEST(Bitmap, StreamsThatAreNoUsableBmpLeaveNoBlockAndTheOldSize) {
    const std::string good = Bmp(2, 2, 32, std::vector<uint8_t>(16, 7));
    struct Case {
        const char* name;
        std::string bytes;
    };
    std::vector<Case> cases;
    // Makes one broken copy of the good 2 by 2, 32-bit file. The width argument chooses whether
    // the 16-bit or the 32-bit field is overwritten.
    auto with = [&](const char* name, size_t at, uint32_t v, int width = 4) {
        std::string b = good;
        if (width == 4) Put32(b, at, v);
        else Put16(b, at, uint16_t(v));
        cases.push_back({name, b});
    };
    cases.push_back({"not BM", "XY" + good.substr(2)});
    cases.push_back({"empty", ""});
    cases.push_back({"header cut", good.substr(0, 40)});
    cases.push_back({"pixels cut", good.substr(0, good.size() - 1)});
    with("offset past the end", 10, 1u << 30);
    with("offset inside the header", 10, 20);
    with("negative width", 18, uint32_t(-2));
    with("zero height", 22, 0);
    with("huge width", 18, 1u << 20);
    with("16 bits", 28, 16, 2);
    with("compressed", 30, 1);
    for (const Case& c : cases) {
        TBitmap b;
        // The width 9 and 24-bit format set before loading must survive every failed load.
        b.SetWidth(9);
        b.SetFormat(BITMAP_FORMAT_24);
        Stream s(c.bytes);
        b.LoadFromStream(&s.s);
        EXPECT_EQ(b.GetBlock(), nullptr) << c.name;
        EXPECT_EQ(b.GetWidth(), 9) << c.name;
        EXPECT_EQ(b.GetFormat(), BITMAP_FORMAT_24) << c.name;
    }
}

TEST(Bitmap, AssignCopiesSizeFormatAndBlock) {
    TBitmap a;
    a.SetWidth(2);
    a.SetHeight(1);
    a.SetFormat(BITMAP_FORMAT_24);
    a.Lock(0, nullptr, nullptr)[5] = 9;
    TBitmap b;
    // Assign copies the block into new memory, so the two bitmaps share no pixels.
    b.Assign(&a);
    EXPECT_EQ(b.GetFormat(), BITMAP_FORMAT_24);
    EXPECT_EQ(b.GetPitch(), 6);
    ASSERT_NE(b.GetBlock(), nullptr);
    EXPECT_NE(b.GetBlock(), a.GetBlock());
    EXPECT_EQ(b.Lock(0, nullptr, nullptr)[5], 9);
}

TEST(Bitmap, LoaderGivesOneFrameAsAFreshThirtyTwoBitBitmap) {
    const uint32_t pixels[] = {0x11223344, 0x55667788, 0x99AABBCC, 0xDDEEFF00};
    IBitmapLoader* loader = BitmapLoader_Create(pixels, 2, 2);
    ASSERT_NE(loader, nullptr);
    // A loader built from a single image reports one frame, yet HasFrames is false.
    EXPECT_FALSE(loader->HasFrames());
    EXPECT_EQ(loader->GetFrameCount(), 1);
    // Frame 1 is out of range, so Create returns null.
    EXPECT_EQ(loader->Create(1), nullptr);
    TBitmap* a = loader->Create(0);
    // Each Create makes a separate bitmap with its own block, and the caller deletes both along
    // with the loader.
    TBitmap* b = loader->Create(0);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a->GetBlock(), b->GetBlock());
    EXPECT_EQ(a->GetFormat(), BITMAP_FORMAT_32);
    EXPECT_EQ(a->GetWidth(), 2);
    EXPECT_EQ(a->GetPitch(), 8);
    EXPECT_EQ(memcmp(a->Lock(0, nullptr, nullptr), pixels, 16), 0);
    delete a;
    delete b;
    delete loader;
    // A zero width or null pixels give no loader at all.
    EXPECT_EQ(BitmapLoader_Create(pixels, 0, 2), nullptr);
    EXPECT_EQ(BitmapLoader_Create(nullptr, 2, 2), nullptr);
}
