// The circle precision and the script primitive's vertex list (the shapes themselves are drawn
// in tests/window).
#include "Files/Graphics/Graphics_Primitives.h"
#include "Files/Graphics/Graphics_Services.h"

#include <gtest/gtest.h>

TEST(Primitives, CirclePrecisionIsAMultipleOfFourFrom4To64) {
    Graphics_InitCirclePrecision();
    EXPECT_EQ(Graphics_GetCirclePrecision(), 24);
    const int32_t cases[][2] = {{3, 4},   {4, 4},    {7, 4},  {63, 60},
                                {64, 64}, {100, 64}, {-5, 4}, {INT32_MIN, 4}};
    for (const auto& c : cases) {
        Graphics_SetCirclePrecision(c[0]);
        EXPECT_EQ(Graphics_GetCirclePrecision(), c[1]) << c[0];
    }
    Graphics_InitCirclePrecision();
}

TEST(Primitives, ScriptPrimitiveKeepsAtMost1001VerticesUntilTheNextBegin) {
    Graphics_PrimitiveBegin(3, -1);
    for (int i = 0; i < 1002; ++i)
        Graphics_PrimitiveVertex(float(i), 1);
    EXPECT_EQ(Graphics_PrimitiveCount(), 1001);
    Graphics_PrimitiveEnd();
    EXPECT_EQ(Graphics_PrimitiveCount(), 1001);
    Graphics_PrimitiveVertexColour(0, 0, 0xFF, 2); // dropped: the list is full
    EXPECT_EQ(Graphics_PrimitiveCount(), 1001);
    Graphics_PrimitiveBegin(4, 12345); // no such texture: drawn untextured
    EXPECT_EQ(Graphics_PrimitiveCount(), 0);
    Graphics_PrimitiveVertexTexture(0, 0, 0.5f, 0.5f);
    EXPECT_EQ(Graphics_PrimitiveCount(), 1);
    Graphics_PrimitiveEnd();
}
