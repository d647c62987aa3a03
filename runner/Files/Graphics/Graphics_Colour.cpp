// Graphics_Colour: the drawing colour and alpha, colour arithmetic and their built-ins.
#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Function.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Frame.h"
#include "Files/Graphics/Graphics_RenderState.h"

#include <cmath>

namespace {
// Kept in pixel form; both setters keep its top byte equal to g_alpha.
uint32_t g_colour = 0xFF000000u; // 0xAARRGGBB
// Alpha as 0..255. Graphics_SetColour copies it into the top byte, so setting the colour never
// changes alpha.
int32_t g_alpha = 255;

// A script colour's channels.
uint32_t Red(int32_t c) { return uint32_t(c) & 0xFF; }
uint32_t Green(int32_t c) { return uint32_t(c) >> 8 & 0xFF; }
// Script colours are 0xBBGGRR: red in the low byte, blue in the third.
uint32_t Blue(int32_t c) { return uint32_t(c) >> 16 & 0xFF; }

// x x 255 + 0.5 truncated, limited to 0..255 (NaN gives 0).
uint8_t ToByte(float x) {
    // Example: 0.5 gives 128.0, so 128; hue 240/360 gives 170.5, so 170.
    float v = x * 255.0f + 0.5f;
    // NaN fails this comparison and so gives 0.
    if (!(v >= 0)) return 0;
    return v >= 255 ? 255 : uint8_t(v);
}
} // namespace

void Graphics_SetColour(int32_t colour) {
    // Example: script red 0x0000FF with alpha 255 stores 0xFFFF0000.
    g_colour = uint32_t(g_alpha) << 24 | Red(colour) << 16 | Green(colour) << 8 | Blue(colour);
}

void Graphics_SetAlpha(float alpha) {
    if (!(alpha >= 0)) alpha = 0;
    if (alpha > 1) alpha = 1;
    // Truncates: 0.5 gives 127, and reading back gives 127 / 255, about 0.498. Negative values and
    // NaN have already become 0, and values above 1 have become 1.
    g_alpha = int32_t(alpha * 255.0f);
    g_colour = (g_colour & 0xFFFFFF) | uint32_t(g_alpha) << 24;
}

int32_t Graphics_GetColour() {
    const uint32_t c = g_colour;
    // Swaps back to 0xBBGGRR but leaves the alpha byte on top, so the int is negative whenever
    // alpha is 128 or more. draw_get_colour masks it off.
    return int32_t((c & 0xFF000000u) | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF));
}

float Graphics_GetAlpha() { return float(g_alpha) / 255.0f; }
uint32_t Graphics_GetColourARGB() { return g_colour; }
int32_t Graphics_GetAlphaByte() { return g_alpha; }

int32_t Graphics_MakeColour(int32_t red, int32_t green, int32_t blue) {
    // Each channel is masked to its own byte, unlike Draw_MakeColourRgb.
    return int32_t((uint32_t(blue) & 0xFF) << 16 | (uint32_t(green) & 0xFF) << 8 | (uint32_t(red) & 0xFF));
}

void Graphics_ResetColour() {
    g_colour = 0xFF000000u;
    g_alpha = 255;
}

void Colour_SetRgbTriple(ColourTriple* t, int32_t first, int32_t second, int32_t third) {
    // Only the low 8 bits of each value are kept, so 300 becomes 44.
    t->b[0] = uint8_t(first);
    t->b[1] = uint8_t(second);
    t->b[2] = uint8_t(third);
}

void Colour_SetHsvTriple(ColourTriple* t, int32_t hue, int32_t saturation, int32_t value) {
    // The three values go into the same slots as an RGB triple, unchanged apart from that
    // truncation.
    Colour_SetRgbTriple(t, hue, saturation, value);
}

// b[0] lands in the third byte and b[2] in the low byte.
int32_t Colour_TripleToInt(const ColourTriple& t) { return (t.b[0] << 16) + (t.b[1] << 8) + t.b[2]; }

ColourTriple Colour_ToHsv(int32_t colour) {
    const float r = float(Red(colour)) / 255.0f, g = float(Green(colour)) / 255.0f, b = float(Blue(colour)) / 255.0f;
    const float max = std::fmax(r, std::fmax(g, b)), min = std::fmin(r, std::fmin(g, b));
    const float delta = max - min;
    // Black (max 0) and grey (delta 0) keep hue and saturation at 0.
    float h = 0, s = 0;
    if (max != 0) {
        s = delta / max;
        if (s != 0) {
            // Hue in degrees, 0 to 360. Pure blue 0xFF0000 has b as the max, giving (0 - 0) x 60 /
            // 1 + 240 = 240.
            if (r == max) h = (g - b) * 60.0f / delta;
            else if (g == max) h = (b - r) * 60.0f / delta + 120.0f;
            else h = (r - g) * 60.0f / delta + 240.0f;
            if (h < 0) h += 360.0f;
        }
    }
    ColourTriple out;
    // Each value is scaled to a byte: hue 240 gives 170, and saturation 1 gives 255.
    out.b[0] = ToByte(h / 360.0f);
    out.b[1] = ToByte(s);
    out.b[2] = ToByte(max);
    return out;
}

uint32_t Colour_FromHsv(const ColourTriple& hsv) {
    // Hue byte 255 maps to 360, which is wrapped to 0 so the sector index below stays 0 to 5.
    float h = float(hsv.b[0]) * 360.0f / 255.0f;
    if (h == 360.0f) h = 0;
    const float s = float(hsv.b[1]) / 255.0f, v = float(hsv.b[2]) / 255.0f;
    float r = v, g = v, b = v;
    if (s != 0) {
        // i is the 60-degree sector and f the fraction within it. The default case handles sector
        // 5.
        const int i = int(h / 60.0f);
        const float f = h / 60.0f - float(i);
        const float p = (1 - s) * v, q = (1 - f * s) * v, t = (1 - (1 - f) * s) * v;
        switch (i) {
        case 0: r = v, g = t, b = p; break;
        case 1: r = q, g = v, b = p; break;
        case 2: r = p, g = v, b = t; break;
        case 3: r = p, g = q, b = v; break;
        case 4: r = t, g = p, b = v; break;
        default: r = v, g = p, b = q; break;
        }
    }
    // Packed back as a script colour 0xBBGGRR. Example: hue 0 and saturation and value 255 give i
    // = 0 and f = 0, so t = 0, red 1, green and blue 0, which is 0x0000FF.
    return uint32_t(ToByte(b)) << 16 | uint32_t(ToByte(g)) << 8 | ToByte(r);
}

int32_t Colour_Merge(int32_t colour1, int32_t colour2, float amount) {
    // Mixes per channel like Colour_Lerp. Example: 0x000000 and 0xFFFFFF at 0.5 give 0x808080.
    // Amounts outside 0..1 extrapolate: bytes 0 and 255 at amount 2 give 510, whose low byte 254
    // is kept.
    const double a = amount;
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const double c1 = uint32_t(colour1) >> shift & 0xFF, c2 = uint32_t(colour2) >> shift & 0xFF;
        const double v = std::nearbyint(c1 * (1 - a) + c2 * a);
        // Far outside any channel (or NaN): only the low 8 bits would remain of a number that
        // has none to speak of; 0.
        const int64_t n = v >= -1e15 && v <= 1e15 ? int64_t(v) : 0;
        out |= (uint32_t(n) & 0xFF) << shift;
    }
    return int32_t(out);
}

void Draw_SetColour(int32_t colour) { Graphics_SetColour(colour); }
void Draw_SetAlpha(float alpha) { Graphics_SetAlpha(alpha); }
int32_t Draw_MakeColourRgb(int32_t red, int32_t green, int32_t blue) {
    // Channels are not masked, so values over 255 carry into the next channel; for example, red
    // 256 adds 1 to green.
    return int32_t((uint32_t(blue) << 16) + (uint32_t(green) << 8) + uint32_t(red));
}
void Draw_SetBlendMode(int32_t mode) { Graphics_SetBlendMode(mode); }

// ---- Built-ins --------------------------------------------------------------------------------

namespace {
int32_t Nearest(const ScriptValue& v) { return Code_RoundDouble(v.real); }
// A colour argument taken through a 32-bit float first.
int32_t NearestColour(const ScriptValue& v) { return Code_RoundSingle(v.real); }
// colour_get_*: (c / divisor truncated) mod 256, with the sign of c.
int32_t ChannelOf(int32_t c, int32_t divisor) { return c / divisor % 256; }
} // namespace

// Defines the exported built-in, which runs the matching _Body from the namespace below only when
// Code_ArgsGiven accepts the count. The body must be defined before the macro is used. a is marked
// maybe_unused for the bodies that take no arguments.
#define COLOUR_BUILTIN(name, count)                                                                                 \
    void name(ScriptValue* result, CInstance*, CInstance*, int32_t argumentCount, ScriptValue* arguments) {       \
        if (!Code_ArgsGiven(result, argumentCount, arguments, count)) return;                                       \
        [[maybe_unused]] const ScriptValue* a = arguments;                                                          \
        name##_Body(result, a);                                                                                     \
    }

namespace {
void F_DrawSetColour_Body(ScriptValue*, const ScriptValue* a) { Graphics_SetColour(Nearest(a[0])); }
void F_DrawSetAlpha_Body(ScriptValue*, const ScriptValue* a) { Graphics_SetAlpha(Code_ArgFloat(a[0])); }
// Drops the alpha byte that Graphics_GetColour leaves on top.
void F_DrawGetColour_Body(ScriptValue* r, const ScriptValue*) { Code_SetReal(r, Graphics_GetColour() & 0xFFFFFF); }
void F_DrawGetAlpha_Body(ScriptValue* r, const ScriptValue*) { Code_SetReal(r, Graphics_GetAlpha()); }
void F_MakeColourRgb_Body(ScriptValue* r, const ScriptValue* a) {
    // Arguments are truncated, then packed without masking.
    Code_SetReal(r, Draw_MakeColourRgb(Code_TruncToInt(a[0].real), Code_TruncToInt(a[1].real),
                                       Code_TruncToInt(a[2].real)));
}
void F_MakeColourHsv_Body(ScriptValue* r, const ScriptValue* a) {
    ColourTriple hsv;
    // Rounded, then reduced to their low byte by the triple, so a hue of 256 acts as 0.
    Colour_SetHsvTriple(&hsv, Nearest(a[0]), Nearest(a[1]), Nearest(a[2]));
    Code_SetReal(r, double(Colour_FromHsv(hsv)));
}
// Example: 0x123456 with divisor 256 gives 0x1234 % 256 = 0x34.
void F_ColourGetRed_Body(ScriptValue* r, const ScriptValue* a) { Code_SetReal(r, ChannelOf(Nearest(a[0]), 1)); }
void F_ColourGetGreen_Body(ScriptValue* r, const ScriptValue* a) { Code_SetReal(r, ChannelOf(Nearest(a[0]), 256)); }
void F_ColourGetBlue_Body(ScriptValue* r, const ScriptValue* a) { Code_SetReal(r, ChannelOf(Nearest(a[0]), 65536)); }
// Hue, saturation and value are each returned on the 0..255 byte scale.
void F_ColourGetHue_Body(ScriptValue* r, const ScriptValue* a) { Code_SetReal(r, Colour_ToHsv(Nearest(a[0])).b[0]); }
void F_ColourGetSaturation_Body(ScriptValue* r, const ScriptValue* a) {
    Code_SetReal(r, Colour_ToHsv(Nearest(a[0])).b[1]);
}
void F_ColourGetValue_Body(ScriptValue* r, const ScriptValue* a) { Code_SetReal(r, Colour_ToHsv(Nearest(a[0])).b[2]); }
void F_MergeColour_Body(ScriptValue* r, const ScriptValue* a) {
    // Both colours are rounded through a 32-bit float; the amount comes through Code_ArgFloat.
    Code_SetReal(r, Colour_Merge(NearestColour(a[0]), NearestColour(a[1]), Code_ArgFloat(a[2])));
}
} // namespace

COLOUR_BUILTIN(F_DrawSetColour, 1)
COLOUR_BUILTIN(F_DrawSetAlpha, 1)
COLOUR_BUILTIN(F_DrawGetColour, 0)
COLOUR_BUILTIN(F_DrawGetAlpha, 0)
COLOUR_BUILTIN(F_MakeColourRgb, 3)
COLOUR_BUILTIN(F_MakeColourHsv, 3)
COLOUR_BUILTIN(F_ColourGetRed, 1)
COLOUR_BUILTIN(F_ColourGetGreen, 1)
COLOUR_BUILTIN(F_ColourGetBlue, 1)
COLOUR_BUILTIN(F_ColourGetHue, 1)
COLOUR_BUILTIN(F_ColourGetSaturation, 1)
COLOUR_BUILTIN(F_ColourGetValue, 1)
COLOUR_BUILTIN(F_MergeColour, 3)

// ---- Blend, write mask, alpha test and clear ---------------------------------------------------

void Graphics_DrawClear(uint32_t colour) {
    // What was batched before the clear reaches the target before it, not on top of it.
    Graphics_FlushBatch();
    Graphics_Clear(colour, 7);
}

void Graphics_DrawClearAlpha(int32_t colour, float alpha) {
    if (!(alpha >= 0)) alpha = 0;
    if (alpha > 1) alpha = 1;
    // The colour's low 24 bits pass unchanged, with the truncated alpha on top: alpha 0.5 gives
    // 0x7F000000 OR the colour.
    Graphics_DrawClear((uint32_t(colour) & 0xFFFFFF) | uint32_t(alpha * 255.0f) << 24);
}

void F_DrawSetBlendMode(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 1)) return;
    // The mode is rounded through a 32-bit float, like the colour arguments, while the _ext
    // factors use Nearest.
    Graphics_SetBlendMode(NearestColour(args[0]));
}

void F_DrawSetBlendModeExt(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 2)) return;
    Graphics_SetBlendFactors(Nearest(args[0]), Nearest(args[1]));
}

void F_DrawSetColourWriteEnable(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 4)) return;
    // Each flag is true only above 0.5, and NaN counts as false.
    Graphics_SetColourWriteEnable(args[0].real > 0.5, args[1].real > 0.5, args[2].real > 0.5, args[3].real > 0.5);
}

void F_DrawSetAlphaTest(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 1)) return;
    Graphics_SetAlphaTest(args[0].real > 0.5);
}

void F_DrawGetAlphaTest(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 0)) return;
    Code_SetReal(result, Graphics_GetAlphaTest() ? 1 : 0);
}

void F_DrawSetAlphaTestRefValue(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 1)) return;
    Graphics_SetAlphaTestRef(Nearest(args[0]));
}

void F_DrawGetAlphaTestRefValue(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 0)) return;
    // Passed through uint32 so the value is reported as non-negative.
    Code_SetReal(result, double(uint32_t(Graphics_GetAlphaTestRef())));
}

void F_DrawClear(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 1)) return;
    // draw_clear is always opaque, with the alpha byte forced to 0xFF.
    Graphics_DrawClear((uint32_t(NearestColour(args[0])) & 0xFFFFFF) | 0xFF000000u);
}

void F_DrawClearAlpha(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 2)) return;
    Graphics_DrawClearAlpha(NearestColour(args[0]), Code_ArgFloat(args[1]));
}

void Colour_RegisterFunctions() {
    // Both spellings of each name share one handler, and each entry's count equals the count its
    // handler checks.
    static const BuiltinRegistration table[] = {
        {"draw_set_colour", F_DrawSetColour, 1},
        {"draw_set_color", F_DrawSetColour, 1},
        {"draw_set_alpha", F_DrawSetAlpha, 1},
        {"draw_get_colour", F_DrawGetColour, 0},
        {"draw_get_color", F_DrawGetColour, 0},
        {"draw_get_alpha", F_DrawGetAlpha, 0},
        {"make_colour_rgb", F_MakeColourRgb, 3},
        {"make_color_rgb", F_MakeColourRgb, 3},
        {"make_colour", F_MakeColourRgb, 3},
        {"make_color", F_MakeColourRgb, 3},
        {"make_colour_hsv", F_MakeColourHsv, 3},
        {"make_color_hsv", F_MakeColourHsv, 3},
        {"colour_get_red", F_ColourGetRed, 1},
        {"color_get_red", F_ColourGetRed, 1},
        {"colour_get_green", F_ColourGetGreen, 1},
        {"color_get_green", F_ColourGetGreen, 1},
        {"colour_get_blue", F_ColourGetBlue, 1},
        {"color_get_blue", F_ColourGetBlue, 1},
        {"colour_get_hue", F_ColourGetHue, 1},
        {"color_get_hue", F_ColourGetHue, 1},
        {"colour_get_saturation", F_ColourGetSaturation, 1},
        {"color_get_saturation", F_ColourGetSaturation, 1},
        {"colour_get_value", F_ColourGetValue, 1},
        {"color_get_value", F_ColourGetValue, 1},
        {"merge_colour", F_MergeColour, 3},
        {"merge_color", F_MergeColour, 3},
        {"draw_set_blend_mode", F_DrawSetBlendMode, 1},
        {"draw_set_blend_mode_ext", F_DrawSetBlendModeExt, 2},
        {"draw_set_color_write_enable", F_DrawSetColourWriteEnable, 4},
        {"draw_set_alpha_test", F_DrawSetAlphaTest, 1},
        {"draw_get_alpha_test", F_DrawGetAlphaTest, 0},
        {"draw_set_alpha_test_ref_value", F_DrawSetAlphaTestRefValue, 1},
        {"draw_get_alpha_test_ref_value", F_DrawGetAlphaTestRefValue, 0},
        {"draw_clear", F_DrawClear, 1},
        {"draw_clear_alpha", F_DrawClearAlpha, 2},
    };
    Code_Function_AddAll(table);
}
