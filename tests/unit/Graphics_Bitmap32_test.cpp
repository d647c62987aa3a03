// CBitmap32: constructors, background removal, bleed, smoothing, resizing, alpha transfer, the
// opaque box, the conversion to TBitmap and the gradients.
#include "Files/Graphics/Graphics_Bitmap.h"
#include "Files/Graphics/Graphics_Bitmap32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {
using Image = std::unique_ptr<CBitmap32>;

// An image of the given pixels (0xAARRGGBB, top row first), through a format 7 TBitmap.
Image Make(int32_t w, int32_t h, const std::vector<uint32_t>& pixels) {
    TBitmap t;
    t.SetWidth(w);
    t.SetHeight(h);
    memcpy(t.Lock(0, nullptr, nullptr), pixels.data(), pixels.size() * 4);
    return Image(CBitmap32::InitKeepAlpha(&t, false, false));
}
std::vector<uint32_t> Pixels(const CBitmap32& b) {
    return std::vector<uint32_t>(b.Pixels(), b.Pixels() + int64_t(b.GetWidth()) * b.GetHeight());
}
uint32_t Alpha(uint32_t p) { return p >> 24; }
} // namespace

TEST(Bitmap32, ColourImageIsOpaqueAndAtLeastOnePixel) {
    Image b(CBitmap32::InitColour(0, -5, 0x0000FF)); // script red
    ASSERT_TRUE(b->IsValid());
    EXPECT_EQ(b->GetWidth(), 1);
    EXPECT_EQ(b->GetHeight(), 1);
    EXPECT_EQ(b->GetPixel(0, 0), 0xFFFF0000u);
    uint32_t* data = nullptr;
    EXPECT_EQ(b->GetData(&data), 4);
}

TEST(Bitmap32, ConstructorsFromTBitmapByFormat) {
    TBitmap t24;
    t24.SetWidth(1);
    t24.SetHeight(1);
    t24.SetFormat(BITMAP_FORMAT_24);
    uint8_t* p = t24.Lock(0, nullptr, nullptr);
    p[0] = 1, p[1] = 2, p[2] = 3; // B, G, R
    Image opaque(CBitmap32::InitFromTBitmapEx(&t24, false, false, false));
    ASSERT_TRUE(opaque->IsValid());
    EXPECT_EQ(opaque->GetPixel(0, 0), 0xFF030201u);
    EXPECT_FALSE(Image(CBitmap32::InitFromTBitmapEx(&t24, false, false, true))->IsValid());

    Image halfAlpha = Make(1, 1, {0x80030201});
    EXPECT_EQ(halfAlpha->GetPixel(0, 0), 0x80030201u);
    TBitmap t8;
    t8.SetWidth(1);
    t8.SetHeight(1);
    t8.SetFormat(BITMAP_FORMAT_8);
    EXPECT_FALSE(Image(CBitmap32::InitFromTBitmap(&t8, false, false))->IsValid());
    EXPECT_FALSE(Image(CBitmap32::InitFromTBitmap(nullptr, false, false))->IsValid());
}

TEST(Bitmap32, RectMustLieInsideTheSource) {
    Image src = Make(3, 2, {1, 2, 3, 4, 5, 6});
    Image part(CBitmap32::InitRect(src.get(), 1, 1, 2, 1));
    ASSERT_TRUE(part->IsValid());
    EXPECT_EQ(Pixels(*part), (std::vector<uint32_t>{5, 6}));
    EXPECT_FALSE(Image(CBitmap32::InitRect(src.get(), 1, 0, 3, 1))->IsValid());
    EXPECT_FALSE(Image(CBitmap32::InitRect(src.get(), -1, 0, 1, 1))->IsValid());
}

TEST(Bitmap32, RemoveBackKeysOnTheBottomLeftColourAndBleeds) {
    const uint32_t M = 0xFFFF00FF, R = 0xFFFF0000, G = 0xFF00FF00;
    // Row 0: M R M ; row 1: M M G ; row 2: M M M (bottom-left magenta is the key).
    Image b = Make(3, 3, {M, R, M, M, M, G, M, M, M});
    b->RemoveBack();
    const std::vector<uint32_t> want = {
        R & 0xFFFFFF, R, R & 0xFFFFFF,            // (0,0) from its right, (2,0) from its left
        M & 0xFFFFFF, G & 0xFFFFFF, G,            // (0,1): its neighbours are all transparent; (1,1) from G
        M & 0xFFFFFF, M & 0xFFFFFF, G & 0xFFFFFF, // (0,2), (1,2) have no opaque neighbour; (2,2) from above G
    };
    EXPECT_EQ(Pixels(*b), want);
}

TEST(Bitmap32, SmoothLowersTheNeighboursOfATransparentPixel) {
    std::vector<uint32_t> px(25, 0xFFFFFFFF);
    px[12] = 0x00FFFFFF;
    Image b = Make(5, 5, px);
    b->Smooth();
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) {
            const bool near = x >= 1 && x <= 3 && y >= 1 && y <= 3 && !(x == 2 && y == 2);
            EXPECT_EQ(Alpha(b->GetPixel(x, y)), x == 2 && y == 2 ? 0u : near ? 223u : 255u) << x << "," << y;
        }
}

TEST(Bitmap32, SmoothWorksInPlace) {
    // Alpha 32 next to a transparent pixel drops to 0 and then counts as transparent itself.
    Image b = Make(3, 1, {0x00000000, 0x20000000, 0xFF000000});
    b->Smooth();
    EXPECT_EQ(Pixels(*b), (std::vector<uint32_t>{0, 0, 0xDF000000}));
}

TEST(Bitmap32, ResizeByNearestNeighbour) {
    Image b = Make(2, 2, {1, 2, 3, 4});
    b->Resize(4, 4);
    EXPECT_EQ(Pixels(*b), (std::vector<uint32_t>{1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4}));
    b->Resize(1, 2);
    EXPECT_EQ(Pixels(*b), (std::vector<uint32_t>{1, 3}));
}

TEST(Bitmap32, AlphaFromTheOthersBrightnessOverTheOverlap) {
    Image b = Make(2, 1, {0xFF102030, 0x40102030});
    Image other = Make(1, 1, {0xFF306090}); // (0x30 + 0x60 + 0x90) / 3 = 0x60
    b->SetAlphaFrom(*other);
    EXPECT_EQ(Pixels(*b), (std::vector<uint32_t>{0x60102030, 0x40102030}));
}

TEST(Bitmap32, OpaqueBox) {
    Image b = Make(4, 3, {0, 0, 0, 0, 0, 0x01000000, 0, 0, 0, 0, 0xFF000000, 0});
    std::unique_ptr<OpaqueBox> box(b->GetOpaqueBox());
    EXPECT_EQ((std::vector<int>{box->left, box->top, box->right, box->bottom}), (std::vector<int>{1, 1, 2, 2}));
    Image clear = Make(4, 3, std::vector<uint32_t>(12, 0x00FFFFFF));
    box.reset(clear->GetOpaqueBox());
    EXPECT_EQ((std::vector<int>{box->left, box->top, box->right, box->bottom}), (std::vector<int>{3, 2, 0, 0}));
    CBitmap32 invalid;
    box.reset(invalid.GetOpaqueBox());
    EXPECT_EQ((std::vector<int>{box->left, box->top, box->right, box->bottom}), (std::vector<int>{0, 0, 0, 0}));
}

TEST(Bitmap32, ToTBitmapWritesRedGreenBlueAlpha) {
    Image b = Make(1, 1, {0x80112233});
    std::unique_ptr<TBitmap> t(b->ToTBitmap());
    ASSERT_TRUE(t);
    const uint8_t* p = t->Lock(0, nullptr, nullptr);
    EXPECT_EQ((std::vector<uint8_t>(p, p + 4)), (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x80}));
    Image back(CBitmap32::InitKeepAlpha(t.get(), false, false));
    EXPECT_EQ(back->GetPixel(0, 0), 0x80332211u); // red and blue exchanged
    EXPECT_EQ(CBitmap32().ToTBitmap(), nullptr);
}

TEST(Bitmap32, ColourLerpRoundsTiesToEven) {
    EXPECT_EQ(Colour_Lerp(0x000000, 0xFFFFFF, 0.5), 0x808080u); // 127.5 -> 128
    EXPECT_EQ(Colour_Lerp(0x000000, 0x030303, 0.5), 0x020202u); // 1.5 -> 2
    EXPECT_EQ(Colour_Lerp(0x0A0B0C, 0xFFFFFF, 0), 0x0A0B0Cu);
}

TEST(Bitmap32, Gradients) {
    // Script colours: black to pure red (0x0000FF); pixels are 0xFFRRGGBB.
    auto red = [](uint32_t r) { return 0xFF000000u | r << 16; };
    Image across(CBitmap32::InitGradient(4, 1, 0, 0xFF, 0));
    EXPECT_EQ(Pixels(*across), (std::vector<uint32_t>{red(0), red(64), red(128), red(191)})); // 63.75 -> 64, 191.25
    Image down(CBitmap32::InitGradient(1, 2, 0, 0xFF, 1));
    EXPECT_EQ(Pixels(*down), (std::vector<uint32_t>{red(0), red(128)}));
    Image sides(CBitmap32::InitGradient(4, 1, 0, 0xFF, 4));
    EXPECT_EQ(Pixels(*sides), (std::vector<uint32_t>{red(0), red(128), red(128), red(0)}));
    Image border(CBitmap32::InitGradient(5, 5, 0, 0xFF, 2));
    EXPECT_EQ(border->GetPixel(0, 3), red(0));
    EXPECT_EQ(border->GetPixel(2, 2), red(204)); // 2 / 2.5
    Image none(CBitmap32::InitGradient(3, 2, 0xFFFFFF, 0xFF, 9));
    EXPECT_EQ(Pixels(*none), std::vector<uint32_t>(6, 0xFF000000u));
}

TEST(Bitmap32, RingGradientPaintsShrinkingEllipses) {
    // 8 x 8: rings i = 0..3 with t = i / 4. Corners lie outside every ellipse (colour1); the
    // centre pixels lie inside the last.
    Image b(CBitmap32::InitGradient(8, 8, 0, 0xFF, 3));
    auto r = [&](int x, int y) { return b->GetPixel(x, y) >> 16 & 0xFF; };
    EXPECT_EQ(r(0, 0), 0u);
    EXPECT_EQ(r(4, 4), 191u); // 3 / 4 of 255 = 191.25
    EXPECT_EQ(r(4, 0), 0u);   // on ring 0 only (its top edge)
    EXPECT_EQ(r(4, 1), 64u);  // ring 1
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(Alpha(b->GetPixel(x, y)), 255u);
}
