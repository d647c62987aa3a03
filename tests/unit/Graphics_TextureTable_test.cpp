// Page-item handles: validated numbers in place of addresses (no device needed).
#include "Files/Graphics/Graphics_TextureTable.h"

#include <gtest/gtest.h>

TEST(TextureTable, PageItemHandlesAreStableValidatedAndForgotten) {
    TexturePage_ClearRegistry();
    TexturePageEntry a{}, b{};
    const int32_t ha = TexturePage_Handle(&a), hb = TexturePage_Handle(&b);
    EXPECT_GE(ha, 2048);
    EXPECT_NE(ha, hb);
    EXPECT_EQ(TexturePage_Handle(&a), ha);
    EXPECT_EQ(TexturePage_Find(ha), &a);
    EXPECT_EQ(TexturePage_Find(hb), &b);
    // Numbers that are no handle name nothing, whatever they would be as addresses.
    for (int32_t n : {-1, 0, 2047, 2048, hb + 1, kPageItemHandleBase - 1, INT32_MAX, INT32_MIN})
        EXPECT_EQ(TexturePage_Find(n), nullptr) << n;
    TexturePage_Forget(&a);
    EXPECT_EQ(TexturePage_Find(ha), nullptr);
    EXPECT_EQ(TexturePage_Find(hb), &b);
    EXPECT_NE(TexturePage_Handle(&a), ha); // a new handle: the old one stays dead
    TexturePageEntry* item = &b;
    EXPECT_EQ(Texture_FromHandle(hb, &item), nullptr); // its page is no texture
    EXPECT_EQ(item, &b);
    EXPECT_EQ(Texture_FromHandle(-1, &item), nullptr);
    EXPECT_EQ(item, nullptr);
    TexturePage_ClearRegistry();
    EXPECT_EQ(TexturePage_Find(hb), nullptr);
}

TEST(TextureTable, QueriesOfIdsNotInUseGiveTheNeutralValues) {
    Texture_ClearTable();
    for (int32_t id : {-1, 0, 5, 2048}) {
        EXPECT_FALSE(Texture_Exists(id));
        EXPECT_EQ(Texture_GetWidth(id), 1.0f);
        EXPECT_EQ(Texture_GetHeight(id), 1.0f);
        EXPECT_EQ(Texture_GetDeviceTexture(id), nullptr);
        Texture_Free(id);
    }
}
