// Texture pages decoded ahead on the worker thread: what is taken is what a decode at load would
// give, each page once, refusals are kept for the load to report, and what is never taken is
// freed when dropped.
#include "Builtin_Call.h"
#include "Files/Graphics/Graphics_ImageDecode.h"
#include "Files/Graphics/Graphics_PageDecode.h"
#include "unit/Image_Test.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {
PageBytes Bytes(const std::string& s) { return {(const uint8_t*)s.data(), int32_t(s.size())}; }

std::string Pattern(int w, int h, uint32_t seed) {
    std::vector<uint32_t> px;
    for (int i = 0; i < w * h; ++i) px.push_back(uint32_t(i + 1) * 2654435761u ^ seed);
    return Test_EncodePNGPixels(px, w, h, true);
}

std::vector<uint32_t> Pixels(const PngImage& image) {
    return std::vector<uint32_t>(image.pixels, image.pixels + size_t(image.width) * size_t(image.height));
}

struct Taken {
    bool found = false;
    PngResult result = PngResult::Failed;
    std::vector<uint32_t> pixels;
    int32_t width = 0, height = 0;
};
Taken Take(const std::string& s) {
    Taken t;
    PngImage image = {};
    t.found = PageDecode_Take((const uint8_t*)s.data(), int32_t(s.size()), &t.result, &image);
    if (image.pixels) t.pixels = Pixels(image), t.width = image.width, t.height = image.height;
    std::free(image.pixels);
    return t;
}
} // namespace

TEST(PageDecode, PagesAreTakenOnceAsADecodeAtLoadGivesThem) {
    TraceCapture trace;
    const std::string first = Pattern(16, 8, 1), second = Pattern(5, 3, 2), junk = "not an image at all";
    std::string corrupt = Pattern(16, 16, 3);
    corrupt[corrupt.size() / 2] ^= 0x55;
    const PageBytes pages[] = {Bytes(first), Bytes(junk), Bytes(corrupt), Bytes(second)};
    PageDecode_Start(pages, 4);
    EXPECT_TRUE(PageDecode_Pending());

    PngImage direct = {};
    ASSERT_EQ(Image_ReadPNG(Bytes(second).bytes, second.size(), PngMallocBlocks, &direct), PngResult::Decoded);
    // Found by their bytes, wherever the copy asked about lies; in any order.
    const std::string again = second;
    Taken t = Take(again);
    ASSERT_TRUE(t.found);
    EXPECT_EQ(t.result, PngResult::Decoded);
    EXPECT_EQ(t.width, 5);
    EXPECT_EQ(t.height, 3);
    EXPECT_EQ(t.pixels, Pixels(direct));
    std::free(direct.pixels);
    EXPECT_FALSE(Take(second).found); // taken already

    // A refusal is kept, not said: the load reports it where it makes the page.
    t = Take(corrupt);
    ASSERT_TRUE(t.found);
    EXPECT_EQ(t.result, PngResult::Failed);
    EXPECT_TRUE(t.pixels.empty());

    EXPECT_FALSE(Take(junk).found);           // not a PNG: left to the load
    EXPECT_FALSE(Take(Pattern(16, 8, 9)).found); // bytes no page has
    EXPECT_TRUE(PageDecode_Pending());
    t = Take(first);
    ASSERT_TRUE(t.found);
    EXPECT_EQ(t.width, 16);
    EXPECT_FALSE(PageDecode_Pending()); // every page taken
    EXPECT_EQ(trace.Take(), "");
}

TEST(PageDecode, TheBudgetStopsAtThePageThatWouldPassItAndDropFreesTheRest) {
    const std::string small = Pattern(8, 8, 4), after = Pattern(4, 4, 5);
    // A header claiming 8192 x 4096 pixels: more than the budget alone.
    std::string big = Pattern(8, 8, 6);
    const uint8_t claim[8] = {0, 0, 0x20, 0, 0, 0, 0x10, 0};
    big.replace(16, 8, (const char*)claim, 8);
    ASSERT_GT(int64_t(8192) * 4096 * 4, kPageDecodeBudget);
    const PageBytes pages[] = {Bytes(small), Bytes(big), Bytes(after)};
    PageDecode_Start(pages, 3);
    EXPECT_FALSE(Take(big).found);
    EXPECT_FALSE(Take(after).found);
    EXPECT_TRUE(PageDecode_Pending());
    // A new start drops what the last one left; the decoded pages not taken are freed (the leak
    // checker sees any that is not).
    const PageBytes again[] = {Bytes(after)};
    PageDecode_Start(again, 1);
    EXPECT_FALSE(Take(small).found);
    PageDecode_Drop();
    EXPECT_FALSE(PageDecode_Pending());
    EXPECT_FALSE(Take(after).found);
    PageDecode_Drop(); // nothing to drop
    PageDecode_Start(nullptr, 3);
    EXPECT_FALSE(PageDecode_Pending());
}
