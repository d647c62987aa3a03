// The drawing colour and alpha, colour arithmetic and the colour built-ins.
#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics/Graphics_RenderState.h"
#include "unit/Builtin_Call.h"

#include <gtest/gtest.h>

// Resetting before and after every test keeps one test's colour from leaking into the next; the
// reset value is opaque black, 0xFF000000 as the first check below reads it.
class Colour : public BuiltinTest {
protected:
    void SetUp() override {
        BuiltinTest::SetUp();
        Graphics_ResetColour();
    }
    void TearDown() override {
        Graphics_ResetColour();
        BuiltinTest::TearDown();
    }
};

TEST_F(Colour, AlphaIsLimitedAndKeptAsATruncatedByte) {
    EXPECT_EQ(Graphics_GetColourARGB(), 0xFF000000u);
    // 1.5 is clamped to 1. 0.5 is stored as the byte 127, since 127.5 is truncated. That byte
    // reads back as 127/255 computed in float. Both -3 and NaN end as byte 0.
    Call(F_DrawSetAlpha, {1.5});
    EXPECT_EQ(Call(F_DrawGetAlpha, {}).Real(), 1.0);
    Call(F_DrawSetAlpha, {0.5});
    EXPECT_EQ(Call(F_DrawGetAlpha, {}).Real(), double(127.0f / 255.0f));
    Call(F_DrawSetAlpha, {-3});
    EXPECT_EQ(Graphics_GetAlphaByte(), 0);
    Call(F_DrawSetAlpha, {std::nan("")});
    EXPECT_EQ(Graphics_GetAlphaByte(), 0);
}

TEST_F(Colour, ColourKeepsTheAlphaAndIsPackedRedToBits16) {
    Call(F_DrawSetAlpha, {0.5});
    // Script colour 255 holds red in its low byte, and the ARGB word moves red to bits 16-23.
    // Graphics_GetColour keeps alpha high and red low, so it gives 0x7F0000FF.
    Call(F_DrawSetColour, {255}); // c_red
    EXPECT_EQ(Graphics_GetColourARGB(), 0x7FFF0000u);
    EXPECT_EQ(uint32_t(Graphics_GetColour()), 0x7F0000FFu);
    EXPECT_EQ(Call(F_DrawGetColour, {}).Real(), 255);
    // For 0x123456 the low byte 0x56 is red, so ARGB reads 0x7F563412; the alpha set before is
    // kept.
    Draw_SetColour(0x123456);
    EXPECT_EQ(Graphics_GetColourARGB(), 0x7F563412u);
    Draw_SetAlpha(1);
    EXPECT_EQ(Graphics_GetColourARGB(), 0xFF563412u);
}

TEST_F(Colour, BuiltinResults) {
    struct Case {
        const char* name;
        BuiltinSignature* f;
        std::vector<double> args;
        double want;
    };
    // Worked numbers: rgb adds 255 + 128*256 without masking, so 256 stays 256. Merging 0 and
    // 0xFFFFFF at 0.5 gives 127.5 per channel, which rounds to 128 = 0x808080. Merging at 3
    // extrapolates 100*3 = 300, of which only the low byte 44 is kept.
    const Case cases[] = {
        {"rgb", F_MakeColourRgb, {255, 128, 0}, 128 * 256 + 255},
        {"rgb unmasked", F_MakeColourRgb, {256, 0, 0}, 256},
        {"rgb truncated", F_MakeColourRgb, {1.9, 0, 0}, 1},
        {"red of -1", F_ColourGetRed, {-1}, -1},
        {"green", F_ColourGetGreen, {65280}, 255},
        {"blue", F_ColourGetBlue, {0xAB0000}, 0xAB},
        {"hsv red", F_MakeColourHsv, {0, 255, 255}, 255},
        {"hsv hue 255 is red", F_MakeColourHsv, {255, 255, 255}, 255},
        {"hsv green", F_MakeColourHsv, {85, 255, 255}, 0x00FF00},
        {"hsv grey", F_MakeColourHsv, {40, 0, 128}, 0x808080},
        {"hsv low 8 bits", F_MakeColourHsv, {256, 255, 255}, 255},
        {"hue of green", F_ColourGetHue, {65280}, 85},
        {"hue of blue", F_ColourGetHue, {0xFF0000}, 170},
        {"saturation of grey", F_ColourGetSaturation, {0x808080}, 0},
        {"saturation of red", F_ColourGetSaturation, {255}, 255},
        {"value of black", F_ColourGetValue, {0}, 0},
        {"value", F_ColourGetValue, {0x000080}, 128},
        {"merge halves to even", F_MergeColour, {0, 16777215, 0.5}, 8421504},
        {"merge 0", F_MergeColour, {0x123456, 0xFFFFFF, 0}, 0x123456},
        {"merge extrapolates and wraps", F_MergeColour, {0, 0x000064, 3}, 300 & 0xFF},
    };
    for (const Case& c : cases) {
        std::vector<Value> args(c.args.begin(), c.args.end());
        std::vector<ScriptValue> raw;
        for (const Value& v : args) raw.push_back(v.v);
        Value r;
        // The arguments go through Value into a raw array, and a null pointer is passed when there
        // are none.
        c.f(&r.v, nullptr, nullptr, int32_t(raw.size()), raw.empty() ? nullptr : raw.data());
        EXPECT_EQ(r.Real(), c.want) << c.name;
    }
}

TEST_F(Colour, HsvRoundTripsThePrimariesAndTriplesKeepLowBytes) {
    for (int32_t c : {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF, 0}) {
        EXPECT_EQ(int32_t(Colour_FromHsv(Colour_ToHsv(c))), c) << std::hex << c;
    }
    ColourTriple t;
    // Only the low byte of each channel is kept: 0x112 becomes 0x12.
    Colour_SetRgbTriple(&t, 0x112, 0x34, 0x56);
    EXPECT_EQ(Colour_TripleToInt(t), 0x123456);
}

TEST_F(Colour, TooFewArgumentsLeaveTheResultZeroAndTheStateAlone) {
    Call(F_DrawSetColour, {});
    EXPECT_EQ(Graphics_GetColourARGB(), 0xFF000000u);
    EXPECT_EQ(Call(F_MakeColourRgb, {1, 2}).Real(), 0);
}

TEST_F(Colour, BlendModeSevenActsAsNormal) {
    RenderState_ResetAll();
    // Snapshots the first 25 render-state values that the blend mode sets.
    auto wanted = [] { return std::vector<uint32_t>(RenderStates.wanted, RenderStates.wanted + 25); };
    Call(F_DrawSetBlendMode, {0});
    const std::vector<uint32_t> normal = wanted();
    Call(F_DrawSetBlendMode, {1});
    EXPECT_NE(wanted(), normal);
    Call(F_DrawSetBlendMode, {7});
    EXPECT_EQ(wanted(), normal);
    RenderState_ResetAll();
}
