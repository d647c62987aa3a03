// Backgrounds without a device: the pictures run-time backgrounds get, the registry's run-time
// slots and the background built-ins' checks (drawing itself is read back in tests/window).
#include "Files/Background/Background_Services.h"
#include "Files/Background/Function_Background.h"
#include "Files/Graphics/Graphics_Bitmap.h"
#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Graphics/Graphics_ImageDecode.h"
#include "Files/Graphics/Graphics_TextureTable.h"
#include "unit/Builtin_Call.h"
#include "unit/File_Test.h"
#include "unit/Image_Test.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {
// A format 7 bitmap of w x h pixels of one colour (0xAARRGGBB).
TBitmap* Plain(int32_t w, int32_t h, uint32_t pixel) {
    // The caller owns the returned bitmap and must delete it. The fill assumes Lock returns w * h
    // contiguous 32-bit pixels, with rows exactly w pixels apart.
    auto* t = new TBitmap;
    t->SetWidth(w);
    t->SetHeight(h);
    auto* p = (uint32_t*)t->Lock(0, nullptr, nullptr);
    std::fill_n(p, size_t(w) * size_t(h), pixel);
    return t;
}

// The registry is cleared before and after each test, so slots and the __newbackground names
// always count from 0.
struct Backgrounds : BuiltinTest {
    void SetUp() override {
        BuiltinTest::SetUp();
        Background_Clear();
    }
    void TearDown() override {
        Background_Clear();
        BuiltinTest::TearDown();
    }
    static CBackground* Made() { return Background_Data(Background_CreateEmpty()); }
};
} // namespace

// A width of 0 is kept as the background's size, but its image still gets one pixel of width. The
// colour argument 0x0000FF comes out as the pixel 0xFFFF0000, so red is read from its low byte and
// pixels are opaque 0xAARRGGBB.
TEST_F(Backgrounds, ColourAndGradientKeepTheAskedSizeOverAnImageOfAtLeastOnePixel) {
    CBackground* b = Made();
    b->CreateColour(0, 3, 0x0000FF, true);
    EXPECT_EQ(b->GetWidth(), 0);
    ASSERT_NE(b->Bitmap(), nullptr);
    EXPECT_EQ(b->Bitmap()->GetWidth(), 1);
    EXPECT_EQ(b->Bitmap()->GetPixel(0, 2), 0xFFFF0000u);
    EXPECT_TRUE(b->GetPreload());
    // Nothing to stretch over: neither the asked nor the own size may be 0.
    EXPECT_FALSE(b->DrawStretched(0, 0, 10, 10, 0xFFFFFF, 1));
    // The own size is now 4 x 4, so only the asked width of 0 or height of -1 makes these calls
    // fail.
    b->CreateColour(4, 4, 0xFFFFFF, false);
    EXPECT_FALSE(b->DrawStretched(0, 0, 0, 10, 0xFFFFFF, 1));
    EXPECT_FALSE(b->DrawStretched(0, 0, 10, -1, 0xFFFFFF, 1));

    // A black-to-white gradient of mode 0 starts black at (0, 0), and its last pixel (7, 1) is
    // near white.
    b->CreateGradient(8, 2, 0x000000, 0xFFFFFF, 0, false);
    EXPECT_EQ(b->GetWidth(), 8);
    EXPECT_EQ(b->Bitmap()->GetPixel(0, 0), 0xFF000000u);
    EXPECT_GT(b->Bitmap()->GetPixel(7, 1) & 0xFF, 0xC0u);
}

// A width of 5000 exceeds 4096, so the width is clamped and the whole image is filled solid red
// instead of copying the source, with a line in the output.
TEST_F(Backgrounds, OversizedBitmapBecomesClampedSolidRedWithItsTraceLine) {
    CBackground* b = Made();
    TBitmap* big = Plain(5000, 100, 0xFF00FF00);
    b->CreateFromBitmap(big, false, false, false, false);
    // The background keeps its own pixels, because the source is deleted before they are read.
    delete big;
    EXPECT_NE(Output().find("Error creating background: image width or height exceeds maximum texture size of 4096\n"),
              std::string::npos);
    EXPECT_EQ(b->GetWidth(), 4096);
    EXPECT_EQ(b->GetHeight(), 100);
    EXPECT_EQ(b->Bitmap()->GetWidth(), 4096);
    EXPECT_EQ(b->Bitmap()->GetPixel(4095, 99), 0xFFFF0000u);
}

TEST_F(Backgrounds, BitmapWithBackgroundRemovalAndAlphaFromAnother) {
    TBitmap* t = Plain(2, 2, 0xFF102030);
    ((uint32_t*)t->Lock(0, nullptr, nullptr))[0] = 0xFF808080; // top-left differs from bottom-left
    CBackground* b = Made();
    // With removal on, every pixel matching the bottom-left colour turns fully transparent, while
    // the top-left 0xFF808080 keeps its alpha.
    b->CreateFromBitmap(t, true, false, false, false);
    delete t;
    EXPECT_TRUE(b->GetTransparent());
    EXPECT_EQ(b->Bitmap()->GetPixel(0, 0) >> 24, 0xFFu);
    EXPECT_EQ(b->Bitmap()->GetPixel(0, 1) >> 24, 0u); // the bottom-left colour is removed

    // Without images of their own nothing changes and the trace says why.
    CBackground* plain = Made();
    // The output is cleared so that only this call's line is searched.
    Output().clear();
    plain->SetAlphaFromBackground(*b);
    EXPECT_NE(Output().find("Both bitmaps need to be duplicated first\n"), std::string::npos);
    EXPECT_EQ(plain->Bitmap(), nullptr);

    CBackground* grey = Made();
    grey->CreateColour(2, 2, 0x404040, false);
    CBackground* white = Made();
    white->CreateColour(2, 2, 0xFFFFFF, false);
    // Each pixel's alpha comes from the grey source's level of 0x40, and the white colour stays,
    // giving 0x40FFFFFF.
    white->SetAlphaFromBackground(*grey);
    EXPECT_EQ(white->Bitmap()->GetPixel(1, 1), 0x40FFFFFFu);
}

TEST_F(Backgrounds, ImageFilesDecodeOrLeaveTheBackgroundAsItWas) {
    PngSpec spec;
    spec.width = 3;
    spec.height = 2;
    // The picture is 3 x 2 RGB with every byte set to 0x7F.
    spec.rows.assign(3 * 2 * 3, 0x7F);
    const std::string png = Test_EncodePNG(spec);
    CBackground* b = Made();
    ASSERT_TRUE(b->LoadPNG((const uint8_t*)png.data(), int32_t(png.size()), false, false, false, true));
    EXPECT_EQ(b->GetWidth(), 3);
    EXPECT_EQ(b->GetHeight(), 2);
    EXPECT_EQ(b->Bitmap()->GetPixel(2, 1), 0xFF7F7F7Fu);

    const uint8_t junk[16] = {1, 2, 3};
    // None of the three decoders accepts 16 bytes of junk, and each failure leaves the 3 x 2
    // picture in place.
    EXPECT_FALSE(b->LoadPNG(junk, 16, false, false, false, true));
    EXPECT_FALSE(b->LoadJPEG(junk, 16, false, false, false, true));
    EXPECT_FALSE(b->LoadGIF(junk, 16, false, false, false, true));
    EXPECT_EQ(b->GetWidth(), 3);

    // From a file: the same picture; a file that is no image changes nothing and fails.
    char path[] = "/tmp/warpline_bgXXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, png.data(), png.size()), ssize_t(png.size()));
    close(fd);
    CBackground* f = Made();
    EXPECT_TRUE(f->AddFromFile(path, false, false, false, true));
    EXPECT_EQ(f->GetWidth(), 3);
    std::FILE* bad = std::fopen(path, "wb");
    std::fputs("not an image", bad);
    std::fclose(bad);
    // A file that is no image fails just like a junk buffer, and the earlier width survives.
    EXPECT_FALSE(f->AddFromFile(path, false, false, false, true));
    EXPECT_EQ(f->GetWidth(), 3);
    std::remove(path);
    EXPECT_FALSE(f->AddFromFile("/nonexistent/none.png", false, false, false, true));
}

TEST_F(Backgrounds, RegistrySlotsAddDuplicateAssignAndDelete) {
    const int32_t a = Background_CreateEmpty();
    Background_Data(a)->CreateColour(4, 2, 0x00FF00, false);
    EXPECT_STREQ(Background_Name(a), "__newbackground0");

    // A missing file makes no slot.
    EXPECT_EQ(Background_Add("no such file.png", false, false, false), -1);
    EXPECT_EQ(Background_AddAlpha("no such file.png", false), -1);
    EXPECT_EQ(Background_Count(), 1);
    EXPECT_FALSE(Background_Replace(0, "no such file.png", false, false, false));
    EXPECT_FALSE(Background_Replace(5, "no such file.png", false, false, false));

    // The copy owns its own image.
    const int32_t d = Background_Duplicate(a);
    EXPECT_EQ(d, 1);
    EXPECT_STREQ(Background_Name(d), "__newbackground1");
    ASSERT_NE(Background_Data(d)->Bitmap(), nullptr);
    EXPECT_NE(Background_Data(d)->Bitmap(), Background_Data(a)->Bitmap());
    EXPECT_EQ(Background_GetWidth(d), 4);
    EXPECT_EQ(Background_Duplicate(7), -1);

    // Deleting empties the slot without removing it: a second delete fails, and the name and data
    // report undefined.
    EXPECT_TRUE(Background_Delete(a));
    EXPECT_FALSE(Background_Delete(a));
    EXPECT_STREQ(Background_Name(a), "<undefined>");
    EXPECT_EQ(Background_Data(a), nullptr);

    // An empty slot gets a background; the destination keeps its (empty) name.
    EXPECT_TRUE(Background_Assign(a, d));
    EXPECT_EQ(Background_GetHeight(a), 2);
    EXPECT_STREQ(Background_Name(a), "<undefined>");
    EXPECT_FALSE(Background_Assign(2, d));
    EXPECT_FALSE(Background_Assign(a, 9));
    EXPECT_FALSE(Background_Assign(-1, d));
}

TEST_F(Backgrounds, BuiltinsCheckTheirBackgroundAndRoundTheIndex) {
    // The three builtins fill slots 0, 1 and 2 in the order they are called.
    Value made = Call(F_BackgroundCreateColor, {3, 5, 255});
    EXPECT_EQ(made.Real(), 0);
    EXPECT_EQ(Call(F_BackgroundGetPreload, {0}).Real(), 1);
    Call(F_BackgroundCreateGradient, {2, 2, 0, 255, 1});
    Call(F_BackgroundCreateColor, {7, 7, 0});
    // 0.5 rounds to 0, 1.5 to 2 (halves to even).
    EXPECT_EQ(Call(F_BackgroundGetWidth, {0.5}).Real(), 3);
    EXPECT_EQ(Call(F_BackgroundGetWidth, {1.5}).Real(), 7);
    EXPECT_EQ(Call(F_BackgroundGetHeight, {0}).Real(), 5);
    // An unknown index gives -1, 0 or "<undefined>" from the getters without reporting an error,
    // as Quiet confirms.
    EXPECT_EQ(Call(F_BackgroundGetWidth, {9}).Real(), -1);
    EXPECT_EQ(Call(F_BackgroundGetTransparent, {9}).Real(), -1);
    EXPECT_EQ(Call(F_BackgroundExists, {9}).Real(), 0);
    EXPECT_EQ(Call(F_BackgroundExists, {2}).Real(), 1);
    EXPECT_EQ(Call(F_BackgroundGetName, {9}).Text(), "<undefined>");
    EXPECT_TRUE(Quiet());

    struct Case {
        MathBuiltin* f;
        std::vector<Value> args;
        const char* error;
    };
    const std::vector<Case> cases = {
        {F_DrawBackground, {9, 0, 0}, "Trying to draw non-existing background."},
        {F_DrawBackgroundTiledExt, {-1, 0, 0, 1, 1, 0, 1}, "Trying to draw non-existing background."},
        {F_BackgroundDelete, {9}, "Trying to delete non-existing background."},
        {F_BackgroundDuplicate, {9}, "Trying to duplicate non-existing background."},
        {F_BackgroundReplace, {9, "x.png", 0, 0}, "Trying to replace non-existing background."},
        {F_BackgroundAssign, {0, 9}, "Error assigning a background."},
        {F_BackgroundGetTexture, {9}, "Trying to get texture from non-existing background."},
        {F_BackgroundGetUVs, {9}, "Trying to get texture from non-existing background."},
    };
    for (const Case& c : cases) {
        // Each builtin is called directly with the converted arguments, so its result can be read
        // even after it reports the error.
        std::vector<ScriptValue> a;
        for (const Value& x : c.args) a.push_back(x.v);
        Value result;
        c.f(&result.v, nullptr, nullptr, int32_t(a.size()), a.data());
        EXPECT_EQ(result.Real(), 0) << c.error;
        EXPECT_TRUE(Reported(c.error)) << c.error;
    }
    // None of the failing calls made a slot.
    EXPECT_EQ(Background_Count(), 3);

    // Copies land beyond the loaded ones; a deleted one is gone for the getters.
    EXPECT_EQ(Call(F_BackgroundDuplicate, {1}).Real(), 3);
    EXPECT_EQ(Call(F_BackgroundDelete, {1}).Real(), 1);
    EXPECT_EQ(Call(F_BackgroundGetWidth, {1}).Real(), -1);
    // A missing file returns -1 without reporting an error.
    EXPECT_EQ(Call(F_BackgroundAdd, {"missing.png", 0, 0}).Real(), -1);
    EXPECT_TRUE(Quiet());
}

using BackgroundFiles = FileFoldersT<Backgrounds>;

TEST_F(BackgroundFiles, SaveWritesOnlyAPictureOfItsOwnAsPng) {
    Output().clear(); // the folders' own trace lines
    // This makes a 5 x 3 gradient in slot 0.
    Call(F_BackgroundCreateGradient, {5, 3, 0x0000FF, 0x00FF00, 0});
    Call(F_BackgroundSave, {0, "shots/back.png"});
    const std::string bytes = Read(save / "shots/back.png");
    int32_t w = 0, h = 0;
    const uint32_t* pixels = Image_DecodePNG((const uint8_t*)bytes.data(), int32_t(bytes.size()), &w, &h);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 3);
    const CBitmap32* image = Background_Data(0)->Bitmap();
    // All 15 decoded pixels equal the background's own, so nothing is lost on saving.
    EXPECT_EQ(std::vector<uint32_t>(pixels, pixels + 15), std::vector<uint32_t>(image->Pixels(), image->Pixels() + 15));
    // This releases the pixel buffer that Image_DecodePNG returned.
    Image_FreePNG();
    EXPECT_TRUE(Quiet());

    // A background of the resource file has no picture of its own to save.
    static TexturePageEntry item{0, 0, 2, 2, 0, 0, 2, 2, 2, 2, 0};
    const int32_t paged = Background_CreateEmpty();
    Background_Data(paged)->LoadFromItem(&item, false, false, false);
    Call(F_BackgroundSave, {paged, "paged.png"});
    // The output holds only this one line, and no file appears.
    EXPECT_EQ(Output(), "background_save() failed - no bitmap data available\n");
    EXPECT_FALSE(std::filesystem::exists(save / "paged.png"));

    Call(F_BackgroundSave, {9, "x.png"});
    EXPECT_TRUE(Reported("Trying to save non-existing background bitmap."));
    Call(F_BackgroundSave, {0, ""});
    EXPECT_TRUE(Reported("Trying to save background bitmap to empty image file name."));
    // A number given as the file name is treated like an empty name.
    Call(F_BackgroundSave, {0, 7});
    EXPECT_TRUE(Reported("Trying to save background bitmap to empty image file name."));
}
