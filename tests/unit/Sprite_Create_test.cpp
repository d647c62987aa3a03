// Sprites made while the game runs, without a device: image files cut into strips, frames
// added from bitmaps, merging, alpha from another sprite, saving frames and strips as PNG
// files and loading them back, masks of run-time sprites, and the built-ins' checks.
#include "Builtin_Call.h"
#include "File_Test.h"
#include "Image_Test.h"

#include "Files/Code/Code_Function.h"
#include "Files/Graphics/Graphics_Bitmap.h"
#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Sprite/Sprite_Services.h"

#include <cmath>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;

MathBuiltin* F(const char* name) {
    int32_t id = -1;
    EXPECT_TRUE(Code_Function_Find(name, &id)) << name;
    return id >= 0 ? (MathBuiltin*)BuiltinFunctions[id].function : nullptr;
}

// A strip of w x h: column x is green in frame-sized bands of even index, blue in odd ones,
// except the bottom-left pixel of every band, which is red.
std::vector<uint32_t> Strip(int w, int h, int band) {
    std::vector<uint32_t> p(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p[size_t(y) * size_t(w) + size_t(x)] = (x % band == 0 && y == h - 1) ? kRed : (x / band) % 2 ? kBlue : kGreen;
    return p;
}

// A format 7 bitmap of w x h pixels, pixel(x, y) each.
template <typename Pixel> TBitmap* Bitmap(int32_t w, int32_t h, Pixel pixel) {
    auto* t = new TBitmap;
    t->SetWidth(w);
    t->SetHeight(h);
    auto* p = (uint32_t*)t->Lock(0, nullptr, nullptr);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) p[y * w + x] = pixel(x, y);
    return t;
}

struct SpriteFiles : FileFoldersT<BuiltinTest> {
    void SetUp() override {
        FileFoldersT<BuiltinTest>::SetUp();
        Sprite_Clear();
        Sprite_RegisterFunctions();
    }
    void TearDown() override {
        Code_Function_Free();
        Sprite_Clear();
        FileFoldersT<BuiltinTest>::TearDown();
    }
    // No error reported since the last check (the trace lines of making sprites are expected).
    static bool NoError() {
        const bool none = Output().find("ERROR!!! :: ") == std::string::npos;
        Output().clear();
        return none;
    }
    void PutPng(const std::string& name, const std::vector<uint32_t>& pixels, int w, int h) {
        Put(save / name, Test_EncodePNGPixels(pixels, w, h, true));
    }
};
} // namespace

TEST_F(SpriteFiles, AddCutsTheStripIntoFramesAndRemovesTheFirstFramesBackground) {
    PutPng("strip.png", Strip(96, 32, 32), 96, 32);
    // Three 32 x 32 frames; the removal keys on the strip's bottom-left red, in every frame.
    const int32_t s = int32_t(Call(F("sprite_add"), {"strip.png", 3, 1, 0, 4, 5}).Real());
    ASSERT_EQ(s, 0);
    const CSprite* sprite = Sprite_Data(s);
    EXPECT_EQ(sprite->numFrames, 3);
    EXPECT_EQ(sprite->numBitmaps, 3);
    EXPECT_EQ(sprite->width, 32);
    EXPECT_EQ(sprite->xorigin, 4);
    EXPECT_EQ(sprite->yorigin, 5);
    EXPECT_FALSE(sprite->precise);
    EXPECT_TRUE(sprite->transparent);
    for (int f = 0; f < 3; ++f) {
        EXPECT_EQ(sprite->bitmaps[f]->GetPixel(0, 31) >> 24, 0u) << f;
        EXPECT_EQ(sprite->bitmaps[f]->GetPixel(1, 31), f % 2 ? kBlue : kGreen) << f;
    }
    // Each frame has its own page item naming its own texture slot.
    ASSERT_TRUE(sprite->pageItemsOwned);
    EXPECT_NE(sprite->pageItems[0], sprite->pageItems[2]);

    // Five frames of 19: the strip's last column is not used. Without removal the alpha is kept.
    const int32_t five = int32_t(Call(F("sprite_add"), {"strip.png", 5, 0, 0, 0, 0}).Real());
    EXPECT_EQ(Sprite_Data(five)->numFrames, 5);
    EXPECT_EQ(Sprite_Data(five)->width, 19);
    EXPECT_EQ(Sprite_Data(five)->bitmaps[0]->GetPixel(0, 31), kRed);
    EXPECT_EQ(Sprite_Data(five)->bitmaps[4]->GetPixel(18, 0), kGreen); // strip column 94

    // More frames than the strip has columns: one column each.
    const int32_t many = int32_t(Call(F("sprite_add"), {"strip.png", 1e9, 0, 0, 0, 0}).Real());
    EXPECT_EQ(Sprite_Data(many)->numFrames, 96);
    EXPECT_EQ(Sprite_Data(many)->width, 1);

    // A missing file gives -1 and its slot back; a real for a name gives -1.
    EXPECT_EQ(Call(F("sprite_add"), {"none.png", 1, 0, 0, 0, 0}).Real(), -1);
    EXPECT_EQ(Call(F("sprite_add"), {7, 1, 0, 0, 0, 0}).Real(), -1);
    EXPECT_EQ(Sprite_Count(), 3);
    // A JPEG is decoded as PNG, so it fails.
    Put(save / "photo.jpg", Test_EncodeJPEG(std::vector<uint8_t>(4 * 4 * 3, 90), 4, 4, 3));
    EXPECT_EQ(Call(F("sprite_add"), {"photo.jpg", 1, 0, 0, 0, 0}).Real(), -1);
    EXPECT_EQ(Call(F("sprite_add"), {"strip.png", 1, 0, 0, 0, 0}).Real(), 3);
    EXPECT_TRUE(NoError());
}

// An origin that fits no integer (huge, infinite, not a number) is the built-in's failure and
// makes no sprite; the largest that fit are kept, and the culling radius stays an int.
TEST_F(SpriteFiles, OriginsThatFitNoIntegerAreRefused) {
    PutPng("one.png", Strip(8, 4, 8), 8, 4);
    for (double o : {1e300, -1e300, double(INFINITY), -double(INFINITY), std::nan(""), 2147483648.0}) {
        SCOPED_TRACE(o);
        EXPECT_EQ(Call(F("sprite_add"), {"one.png", 1, 0, 0, o, 0}).Real(), -1);
        EXPECT_EQ(Call(F("sprite_add"), {"one.png", 1, 0, 0, 0, o}).Real(), -1);
        EXPECT_EQ(Call(F("sprite_create_from_screen"), {0, 0, 4, 4, 0, 0, o, 0}).Real(), -1);
    }
    EXPECT_EQ(Sprite_Count(), 0);
    const int32_t s = int32_t(Call(F("sprite_add"), {"one.png", 1, 0, 0, 2147483647.0, -2147483648.0}).Real());
    ASSERT_EQ(s, 0);
    EXPECT_EQ(Sprite_Data(s)->xorigin, INT32_MAX);
    EXPECT_EQ(Sprite_Data(s)->yorigin, INT32_MIN);
    EXPECT_EQ(Sprite_Data(s)->radius, 2147483520); // the largest single-precision value below 2^31
    Call(F("sprite_set_offset"), {s, std::nan(""), 1});
    EXPECT_EQ(Sprite_Data(s)->xorigin, INT32_MAX);
    EXPECT_EQ(Call(F("sprite_replace"), {s, "one.png", 1, 0, 0, 1e300, 0}).Real(), 0);
    Call(F("sprite_set_offset"), {s, 3, 2});
    EXPECT_EQ(Sprite_Data(s)->radius, 6); // (8 - 3, 4 - 2) is 5.4 away
    EXPECT_TRUE(NoError());
}

TEST_F(SpriteFiles, ReplaceChecksItsSpriteThenItsArgumentKinds) {
    PutPng("one.png", Strip(8, 4, 8), 8, 4);
    const int32_t s = Sprite_CreateEmpty();
    EXPECT_EQ(Call(F("sprite_replace"), {s + 1, "one.png", 1, 0, 0, 0, 0}).Real(), 0);
    EXPECT_TRUE(Reported("Trying to replace non-existing sprite."));
    EXPECT_EQ(Call(F("sprite_replace"), {s, 3, 1, 0, 0, 0, 0}).Real(), 0);
    EXPECT_TRUE(Reported("sprite_replace: illegal argument type"));
    EXPECT_EQ(Sprite_Data(s)->numFrames, 0);
    EXPECT_EQ(Call(F("sprite_replace"), {s, "none.png", 1, 0, 0, 0, 0}).Real(), 0);
    EXPECT_TRUE(NoError());
    EXPECT_EQ(Call(F("sprite_replace"), {s, "one.png", 2, 0, 0, 1, 2}).Real(), 1);
    EXPECT_EQ(Sprite_Data(s)->numFrames, 2);
    EXPECT_EQ(Sprite_Data(s)->width, 4);
    EXPECT_TRUE(Sprite_Data(s)->precise);
    EXPECT_STREQ(Sprite_Data(s)->name, "__newsprite0");
}

TEST_F(SpriteFiles, SavedFramesAndStripsLoadBackWithTheSamePixels) {
    PutPng("strip.png", Strip(6, 3, 2), 6, 3);
    const int32_t s = int32_t(Call(F("sprite_add"), {"strip.png", 3, 0, 0, 0, 0}).Real());
    Call(F("sprite_save"), {s, 1, "out/frame.png"});
    Call(F("sprite_save_strip"), {s, "out/strip.png"});
    EXPECT_TRUE(NoError());
    const int32_t frame = int32_t(Call(F("sprite_add"), {"out/frame.png", 1, 0, 0, 0, 0}).Real());
    const int32_t strip = int32_t(Call(F("sprite_add"), {"out/strip.png", 3, 0, 0, 0, 0}).Real());
    ASSERT_GE(frame, 0);
    ASSERT_GE(strip, 0);
    for (int32_t f = 0; f < 3; ++f)
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 2; ++x) {
                const uint32_t want = Sprite_Data(s)->bitmaps[f]->GetPixel(x, y);
                EXPECT_EQ(Sprite_Data(strip)->bitmaps[f]->GetPixel(x, y), want) << f << " " << x << "," << y;
                if (f == 1) {
                    EXPECT_EQ(Sprite_Data(frame)->bitmaps[0]->GetPixel(x, y), want);
                }
            }

    // The checks, in order: the sprite, the name, then the frame bitmaps.
    TraceCapture trace;
    Call(F("sprite_save"), {s + 9, 0, "x.png"});
    EXPECT_TRUE(Reported("Trying to save non-existing sprite bitmap."));
    Call(F("sprite_save_strip"), {s, ""});
    EXPECT_TRUE(Reported("Trying to save sprite bitmap to empty image file name."));
    Call(F("sprite_save"), {s, 3, "x.png"});
    EXPECT_NE(trace.Take().find("sprite_save() failed - no bitmap data available\n"), std::string::npos);
    const SpriteStandIn standIn{"loaded", 4, 4, 0, 0, 1, 0, 0, 3, 3, true, nullptr};
    Call(F("sprite_save_strip"), {Sprite_AddStandIn(standIn), "x.png"});
    EXPECT_NE(trace.Take().find("sprite_save_strip() failed - Missing bitmap data\n"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(save / "x.png"));
}

TEST_F(SpriteFiles, AddedFramesStretchToTheSpriteAndMergesAppend) {
    const int32_t s = Sprite_CreateEmpty();
    CSprite* sprite = Sprite_Data(s);
    TBitmap* big = Bitmap(4, 4, [](int32_t, int32_t) { return kGreen; });
    sprite->AddFromBitmap(big, false, false, true);
    delete big;
    // A 2 x 2 frame on a 4 x 4 sprite: each pixel repeated twice each way.
    TBitmap* small = Bitmap(2, 2, [](int32_t x, int32_t y) { return x == 1 && y == 1 ? kRed : kBlue; });
    sprite->AddFromBitmap(small, false, false, true);
    delete small;
    ASSERT_EQ(sprite->numFrames, 2);
    EXPECT_EQ(sprite->bitmaps[1]->GetWidth(), 4);
    EXPECT_EQ(sprite->bitmaps[1]->GetPixel(1, 1), kBlue);
    EXPECT_EQ(sprite->bitmaps[1]->GetPixel(2, 2), kRed);
    EXPECT_EQ(sprite->bitmaps[1]->GetPixel(3, 3), kRed);

    // 2 frames merged into a sprite of 3 give 5, each with a page item of its own.
    const int32_t three = Sprite_CreateEmpty();
    for (int i = 0; i < 3; ++i) {
        TBitmap* b = Bitmap(4, 4, [](int32_t, int32_t) { return kBlue; });
        Sprite_Data(three)->AddFromBitmap(b, false, false, true);
        delete b;
    }
    Call(F("sprite_merge"), {three, s});
    EXPECT_TRUE(NoError());
    const CSprite* merged = Sprite_Data(three);
    ASSERT_EQ(merged->numFrames, 5);
    EXPECT_EQ(merged->numBitmaps, 5);
    EXPECT_EQ(merged->bitmaps[4]->GetPixel(3, 3), kRed);
    for (int i = 0; i < 5; ++i)
        for (int j = i + 1; j < 5; ++j) EXPECT_NE(merged->pageItems[i], merged->pageItems[j]);
    Call(F("sprite_merge"), {s, s}); // with itself: its frames once more
    EXPECT_EQ(sprite->numFrames, 4);

    // Frames only on pages take nothing; the built-ins name the sprite that is missing.
    const SpriteStandIn standIn{"loaded", 4, 4, 0, 0, 1, 0, 0, 3, 3, true, nullptr};
    const int32_t loaded = Sprite_AddStandIn(standIn);
    Call(F("sprite_merge"), {loaded, s});
    EXPECT_TRUE(Reported("sprite_merge() requires the destination sprite to have been duplicated"));
    Call(F("sprite_merge"), {s, loaded});
    EXPECT_TRUE(Reported("sprite_merge() requires the source sprite to have been duplicated"));
    EXPECT_EQ(sprite->numFrames, 4);
    Call(F("sprite_merge"), {99, s});
    EXPECT_TRUE(Reported("Trying to merge to non-existing sprite."));
    Call(F("sprite_merge"), {s, 99});
    EXPECT_TRUE(Reported("Trying to merge from non-existing sprite."));
    Call(F("sprite_add_from_screen"), {99, 0, 0, 4, 4, 0, 0});
    EXPECT_TRUE(Reported("Trying to add to non-existing sprite."));
    // No device: the grab gives no pixels, and the new sprite stays empty.
    const int32_t grabbed = int32_t(Call(F("sprite_create_from_screen"), {0, 0, 0, 4, 0, 0, 0, 0}).Real());
    EXPECT_TRUE(Sprite_Exists(grabbed));
    EXPECT_EQ(Sprite_Data(grabbed)->numFrames, 0);
}

TEST_F(SpriteFiles, AlphaFromAnotherSpriteAndPreciseMasksOfRunTimeFrames) {
    // A 4 x 4 frame whose right half is transparent; its bottom-left blue is removed.
    const int32_t s = Sprite_CreateEmpty();
    TBitmap* half = Bitmap(4, 4, [](int32_t x, int32_t y) {
        return x == 0 && y == 3 ? kBlue : x < 2 ? kGreen : 0x00000000u;
    });
    Sprite_Data(s)->CreateFromBitmap(half, true, true, false, true, 0, 0, true);
    delete half;
    const CSprite* sprite = Sprite_Data(s);
    EXPECT_EQ(sprite->index, s); // the registry's place survives the remaking
    EXPECT_STREQ(sprite->name, "__newsprite0");
    ASSERT_EQ(sprite->numMasks, 1);
    const int32_t box[4] = {0, 0, 3, 3};
    EXPECT_TRUE(sprite->CollidePoint(0, box, 0, 0, 1, 1, 0, 1, 2));
    EXPECT_FALSE(sprite->CollidePoint(0, box, 0, 0, 1, 1, 0, 2, 2));
    EXPECT_FALSE(sprite->CollidePoint(0, box, 0, 0, 1, 1, 0, 0, 3));
    EXPECT_EQ(sprite->bboxRight, 1);

    // A grey source lowers the alpha to its grey level; masks stay as they were.
    const int32_t grey = Sprite_CreateEmpty();
    TBitmap* g = Bitmap(4, 4, [](int32_t, int32_t) { return 0xFF404040u; });
    Sprite_Data(grey)->CreateFromBitmap(g, true, false, false, true, 0, 0, false);
    delete g;
    Call(F("sprite_set_alpha_from_sprite"), {s, grey});
    EXPECT_EQ(sprite->bitmaps[0]->GetPixel(0, 0), 0x4000FF00u);

    // Shapes over the box, and precise masks again from the frames' alpha.
    Call(F("sprite_collision_mask"), {s, 1, 0, 0, 0, 0, 0, 1, 0});
    EXPECT_TRUE(sprite->CollidePoint(0, box, 0, 0, 1, 1, 0, 3, 3));
    Call(F("sprite_set_precise"), {s, 0});
    EXPECT_EQ(sprite->masks, nullptr);
    Call(F("sprite_set_precise"), {s, 1});
    EXPECT_FALSE(sprite->CollidePoint(0, box, 0, 0, 1, 1, 0, 3, 3));
    EXPECT_TRUE(sprite->CollidePoint(0, box, 0, 0, 1, 1, 0, 1, 3));
    Call(F("sprite_collision_mask"), {99, 1, 0, 0, 0, 0, 0, 1, 0});
    EXPECT_TRUE(Reported("non-existing sprite"));
}
