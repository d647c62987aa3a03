// Font_Text: text with the current font: the font and alignment state, the line splitter
// ('#' breaks, width-limited word wrap), measuring, the draw_text family and its built-ins.
#include "Files/Base/Common.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Function.h"
#include "Files/Font/Font_Services.h"
#include "Files/Graphics/Graphics_Profiler.h"
#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics/Graphics_Frame.h"
#include "Files/Graphics/Graphics_RenderState.h"
#include "Platform/MemoryManager.h"
#include "Platform/TStringList.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace {
// Index of the current font, or -1 for the default font. Graphics_SetFont stores only an index
// that exists, and -1 otherwise. Graphics_FontInUse still checks the index again, so a slot
// deleted after it was set falls back to the default font.
int32_t g_font = -1;
// Both alignments pass through Align before they are stored, so each holds only 0, 1 or 2.
int32_t g_halign = 0, g_valign = 0;
// The font last chosen by Graphics_FontInUse. The splitter measures with it whenever it is set, so
// the font must be chosen before splitting for lines to be measured with the font they will be
// drawn in.
CFontQV* g_inUse = nullptr;

// A width below 0 becomes this value, and the splitter takes the path that breaks only at line
// ends. A caller that passes exactly 10000000 gets the same path.
constexpr int32_t kUnlimited = 10000000;
// UTF-16 units the splitter compares against: carriage return, line feed and the blank.
constexpr char16_t kReturn = 13, kLineFeed = 10, kBlank = 32;

// The caller's text is left alone: the splitter works on a copy, on the stack when it is short.
class TextCopy {
  public:
    // Null text leaves p null, and the splitter then does nothing. Text of up to 255 bytes plus
    // its terminator fits in the 256-byte local buffer; longer text is copied to an MM_ALLOC
    // block.
    explicit TextCopy(const char* text) {
        if (!text) return;
        size_t n = std::strlen(text) + 1;
        p = n <= sizeof local ? local : (char*)MM_ALLOC(n, false);
        std::memcpy(p, text, n);
    }
    // Only a heap copy is freed, because the local buffer is part of the object itself.
    ~TextCopy() {
        if (p != local) MemoryManager_Free(p);
    }
    // Copying is ruled out because p can point into this object's own local buffer. A copy would
    // point into the other object's storage, or free the same block twice.
    TextCopy(const TextCopy&) = delete;
    TextCopy& operator=(const TextCopy&) = delete;
    // The writable copy, which Graphics_SplitTextLines converts in place.
    char* p = nullptr;

  private:
    char local[256];
};

// The lines of text with the font in use (chosen first).
struct Lines {
    // Members are built in declaration order, so font is chosen (which also sets g_inUse) before
    // the list is filled. The splitter therefore measures with this same font.
    CFontQV* font;
    TStringList list;
    Lines(const char* text, int32_t width) : font(Graphics_FontInUse()) {
        TextCopy copy(text);
        Graphics_SplitTextLines(copy.p, width, &list);
    }
};

// Any value outside 0 to 2 becomes 0; for example 3 or -1 store left/top.
int32_t Align(int32_t a) { return a >= 0 && a <= 2 ? a : 0; }
// A negative separation means the font's own line height; for example -1 with a line height of 16
// gives 16.
int32_t Separation(const CFontQV* f, int32_t separation) { return separation < 0 ? f->GetLineHeight() : separation; }
// The horizontal offset of a line of width w (integers, halves toward zero).
int32_t LineOffset(int32_t w) { return g_halign == 1 ? -(w / 2) : g_halign == 2 ? -w : 0; }
} // namespace

// Also records the choice in g_inUse, which the splitter measures with.
CFontQV* Graphics_FontInUse() {
    g_inUse = Font_Exists(g_font) ? Font_Data(g_font) : Graphics_DefaultFont();
    return g_inUse;
}

// An index with no font makes sure the default font exists and records -1.
void Graphics_SetFont(int32_t index) {
    if (Font_Exists(index)) {
        g_font = index;
        return;
    }
    Graphics_CreateDefaultFont();
    g_font = -1;
}
int32_t Graphics_GetFont() { return g_font; }
void Graphics_SetHalign(int32_t align) { g_halign = Align(align); }
void Graphics_SetValign(int32_t align) { g_valign = Align(align); }
int32_t Graphics_GetHalign() { return g_halign; }
int32_t Graphics_GetValign() { return g_valign; }
void Draw_SetFont(int32_t index) { Graphics_SetFont(index); }
void Draw_SetHalign(int32_t align) { Graphics_SetHalign(align); }
void Draw_SetValign(int32_t align) { Graphics_SetValign(align); }

// Null text counts as 0 units.
int32_t Graphics_WideStrLen(const char16_t* text) {
    int32_t n = 0;
    if (text)
        while (text[n]) ++n;
    return n;
}

// The text is rewritten in place, and n code points are decoded into a char16_t buffer whose
// ownership passes to out through SetBuffer. Each line is a pointer into that buffer, ended by a 0
// written over the unit that broke it.
void Graphics_SplitTextLines(char* text, int32_t width, TStringList* out) {
    if (!text || !out) return;
    // Emptied first so the list holds only the lines of this text.
    out->Clear();
    if (width < 0) width = kUnlimited;
    const bool unlimited = width == kUnlimited;
    // The number of code points to decode; buf gets one extra slot for the terminator.
    const int32_t n = Common_HashToNewline(text);
    auto* buf = (char16_t*)MM_ALLOC(size_t(n + 1) * sizeof(char16_t), false);
    const char* r = text;
    for (int32_t k = 0; k < n; ++k)
        buf[k] = char16_t(Utf8_Decode(&r));
    buf[n] = 0;
    out->SetBuffer(buf);
    // Falls back to choosing the font only when none has been chosen yet.
    const CFontQV* font = g_inUse ? g_inUse : Graphics_FontInUse();
    // Writing 0 at end overwrites the break, the blank or (at n) the existing terminator, so every
    // line is a terminated string inside the shared buffer.
    auto line = [&](int32_t start, int32_t end) {
        buf[end] = 0;
        out->Add(buf + start);
    };
    // The line ends at the first of the blanks before i; none when that leaves it empty.
    auto endAtBlanks = [&](int32_t start, int32_t i) {
        while (i > start && buf[i - 1] == kBlank) --i;
        // A run made only of blanks adds no line, but the returned position still lets the caller
        // step past it.
        if (i > start) line(start, i);
        return i;
    };
    // Each pass makes at most one line and moves start past the unit that ended it.
    for (int32_t start = 0; start < n;) {
        int32_t i = start;
        // With no width limit, only carriage returns and line feeds split the text, and empty
        // lines are kept. For example "a\n\nb" gives "a", "", "b", while a break at the very end
        // adds no extra empty line.
        if (unlimited) {
            while (i < n && buf[i] != kReturn && buf[i] != kLineFeed) ++i;
            line(start, i);
            start = i + 1;
            continue;
        }
        while (i < n && buf[i] == kBlank) ++i; // leading blanks stay in the line, unmeasured
        // Glyph advances are added until the sum reaches the width or a carriage return is met.
        int32_t sum = 0;
        while (i < n && sum < width && buf[i] != kReturn) sum += font->GlyphAdvance(buf[i++]);
        // The last glyph overflowed, so it is handed back. With width 20 and advances of 8, three
        // glyphs sum to 24, so i steps back to 2. A sum of exactly 20 keeps every glyph.
        if (sum > width) --i;
        // A carriage return inside the limit ends the line there, and it is replaced by the
        // terminator.
        if (i < n && buf[i] == kReturn) {
            line(start, i);
        } else if (i == start) {
            break; // not even one unit fits: the rest is dropped
        } else if (i == n || buf[i] == kBlank) {
            // The text ended, or the break falls on a blank: the line is cut there, with its
            // trailing blanks dropped.
            i = endAtBlanks(start, i);
        } else {
            // The break fell inside a word, so the search goes back to the last blank before it.
            int32_t j = i - 1;
            while (j >= start && buf[j] != kBlank) --j;
            if (j >= start) {
                i = endAtBlanks(start, j);
            } else {
                // One word wider than the limit stands alone.
                i = start;
                while (i < n && buf[i] != kBlank) ++i;
                // The line runs to the next blank whatever its width.
                line(start, i);
            }
        }
        // Skips the unit that ended the line: the blank, the carriage return, or the position just
        // past the end.
        start = i + 1;
    }
}

// Null text gives 1, and text with no lines also gives 1. Each line is measured with the font that
// Lines chose for splitting.
int32_t Graphics_StringWidth(const char* text, int32_t width) {
    if (!text) return 1;
    Lines lines(text, width);
    int32_t widest = 1;
    for (const TStringListNode* l = lines.list.head; l; l = l->next)
        widest = std::max(widest, lines.font->TextWidth(l->text));
    return widest;
}

// With a line height of 16 and separation 20, three lines give 16 + 20 × 2 = 56. With separation
// -1 they give 16 + 16 × 2 = 48.
int32_t Graphics_StringHeight(const char* text, int32_t separation, int32_t width) {
    if (!text) return 1;
    Lines lines(text, width);
    // Empty text splits into no lines.
    if (lines.list.count == 0) return 1;
    return lines.font->GetLineHeight() + Separation(lines.font, separation) * (lines.list.count - 1);
}

namespace {
// Text whose every pixel comes out at alpha 0 where that changes nothing is neither split nor
// drawn; the font in use is chosen all the same (the splitter measures with it).
bool Unseen(float alpha) {
    // Any alpha above 0 draws. Alpha 0 skips the text only when Graphics_AlphaZeroKeepsTarget
    // reports that such drawing leaves the target as it was.
    if (alpha > 0 || !Graphics_AlphaZeroKeepsTarget()) return false;
    Graphics_FontInUse();
    return true;
}

// x and y are already in drawing coordinates. Empty lines are not drawn but still take up their
// separation.
template <class DrawLine> void DrawAligned(float x, float y, const char* text, int32_t separation, int32_t width,
                                          float alpha, DrawLine draw) {
    if (!text || Unseen(alpha)) return;
    Lines lines(text, width);
    // n counts every line, empty ones included, so they count toward vertical alignment.
    const int32_t sep = Separation(lines.font, separation), n = lines.list.count;
    // Middle alignment lifts the block by half of sep × n in integers. With sep 16 and 3 lines, y
    // goes up 24.
    if (g_valign == 1) y -= float((sep * n) / 2);
    // Bottom alignment lifts the block by sep × n, which is 48 in the same example.
    if (g_valign == 2) y -= float(sep * n);
    for (const TStringListNode* l = lines.list.head; l; l = l->next, y += float(sep))
        if (l->text[0]) draw(lines.font, x + float(LineOffset(lines.font->TextWidth(l->text))), y, l->text);
}

// The lines step along the rotated downward direction (sin, cos), scaled by yscale. The alignment
// offset runs along the rotated line direction. At angle 0, s is 0 and c is 1, so this reduces to
// plain stacking with yscale.
template <class DrawLine>
void DrawTurned(float x, float y, const char* text, int32_t separation, int32_t width, float xscale, float yscale,
                float angle, bool round, float alpha, DrawLine draw) {
    if (!text || Unseen(alpha)) return;
    Lines lines(text, width);
    const int32_t sep = Separation(lines.font, separation), n = lines.list.count;
    const float t = angle * 3.1415927f / 180.0f, s = std::sin(t), c = std::cos(t);
    // Middle alignment shifts the block back by half of its n lines, and bottom alignment by all
    // of them.
    const float half = g_valign == 1 ? 0.5f : 1.0f;
    if (g_valign != 0) {
        // The shift is rounded to the nearest pixel. With 2 lines, sep 16, yscale 1, angle 0 and
        // middle alignment, y goes up nearbyint(16) = 16.
        x -= std::nearbyint(float(n) * s * yscale * float(sep) * half);
        y -= std::nearbyint(float(n) * c * yscale * float(sep) * half);
    }
    // The colour forms round to nearest; the plain transformed form truncates toward zero.
    auto cut = [round](float v) { return round ? std::nearbyint(v) : std::trunc(v); };
    for (const TStringListNode* l = lines.list.head; l; l = l->next) {
        if (l->text[0]) {
            const float w = float(lines.font->TextWidth(l->text));
            const float d = g_halign == 1 ? (round ? -cut(w * xscale * 0.5f) : cut(w * xscale * -0.5f))
                            : g_halign == 2 ? -cut(w * xscale)
                                            : 0.0f;
            // The offset d is turned into the rotated line direction; at angle 0 this is (d, 0).
            draw(lines.font, x + d * c, y - d * s, l->text);
        }
        // The position advances for every line, drawn or empty.
        x += s * yscale * float(sep);
        y += c * yscale * float(sep);
    }
}
} // namespace

// The profiler's marker around the plain and transformed text drawing (the colour forms go
// untimed).
constexpr uint32_t kTextMarkerColour = 0x00FFFF00;

// The drawing colour is cut to its low 24 bits, and alpha comes from the drawing state. Both are
// read once for all lines.
void Graphics_DrawText(double x, double y, const char* text, int32_t separation, int32_t width) {
    const int32_t colour = Graphics_GetColour() & 0xFFFFFF;
    const float alpha = Graphics_GetAlpha();
    Profiler_Begin(kTextMarkerColour, "Text");
    DrawAligned(Graphics_DrawX(x), Graphics_DrawY(y), text, separation, width, alpha,
                [&](const CFontQV* f, float lx, float ly, const char16_t* line) {
                    f->Draw(lx, ly, line, colour, alpha);
                });
    Profiler_End();
}

// Alpha comes from the argument rather than the drawing state. The four corner colours go to the
// font as given, and the work is not timed by the profiler.
void Graphics_DrawTextColour(double x, double y, const char* text, int32_t separation, int32_t width,
                             int32_t c1, int32_t c2, int32_t c3, int32_t c4, float alpha) {
    DrawAligned(Graphics_DrawX(x), Graphics_DrawY(y), text, separation, width, alpha,
                [&](const CFontQV* f, float lx, float ly, const char16_t* line) {
                    f->DrawColour(lx, ly, line, c1, c2, c3, c4, alpha);
                });
}

// Passes round = false, so alignment offsets are truncated toward zero.
void Graphics_DrawTextTransformed(double x, double y, const char* text, int32_t separation, int32_t width,
                                  float xscale, float yscale, float angle) {
    const int32_t colour = Graphics_GetColour() & 0xFFFFFF;
    const float alpha = Graphics_GetAlpha();
    Profiler_Begin(kTextMarkerColour, "Text");
    DrawTurned(Graphics_DrawX(x), Graphics_DrawY(y), text, separation, width, xscale, yscale, angle, false,
               alpha, [&](const CFontQV* f, float lx, float ly, const char16_t* line) {
                   f->DrawTransformed(lx, ly, line, xscale, yscale, angle, colour, alpha);
               });
    Profiler_End();
}

// Passes round = true, so alignment offsets are rounded to nearest.
void Graphics_DrawTextTransformedColour(double x, double y, const char* text, int32_t separation,
                                        int32_t width, float xscale, float yscale, float angle, int32_t c1,
                                        int32_t c2, int32_t c3, int32_t c4, float alpha) {
    DrawTurned(Graphics_DrawX(x), Graphics_DrawY(y), text, separation, width, xscale, yscale, angle, true,
               alpha, [&](const CFontQV* f, float lx, float ly, const char16_t* line) {
                   f->DrawTransformedColour(lx, ly, line, xscale, yscale, angle, c1, c2, c3, c4, alpha);
               });
}

// A buffer of size 0 or less is left untouched. Otherwise the buffer always ends up terminated,
// and a null value leaves it empty.
void Graphics_ValueToText(const ScriptValue* value, int32_t size, char* buffer) {
    if (!buffer || size <= 0) return;
    buffer[0] = 0;
    if (!value) return;
    if (Code_ArgIsString(*value)) {
        const char* s = value->str ? value->str : "";
        // At most size - 1 bytes are copied, so a longer string is cut, and the next line
        // terminates it.
        std::strncpy(buffer, s, size_t(size - 1));
        buffer[size - 1] = 0;
        return;
    }
    // Formatted without the locale: a decimal comma would change what games show.
    const float f = float(value->real);
    // The test is made after narrowing to float. For example 2.0000001 becomes 2.0f and shows "2",
    // 3.14159 shows "3.14" and 0.5 shows "0.50".
    const bool whole = f == std::nearbyint(f);
    // Writing stops one byte short of the end to leave room for the terminator. If the number does
    // not fit, the buffer is emptied instead.
    auto r = std::to_chars(buffer, buffer + size - 1, double(f), std::chars_format::fixed, whole ? 0 : 2);
    *(r.ec == std::errc() ? r.ptr : buffer) = 0;
}

// ---- Built-ins ----------------------------------------------------------------------------------
namespace {
int32_t Int(const ScriptValue& v) { return Code_RoundSingle(v.real); }

// The text of a draw argument: a string's own text, or the number as shown.
struct ArgText {
    // Holds the formatted number when the argument is not a string.
    char buffer[1024];
    // A string argument with no text gives null here; measuring then answers 1 and drawing draws
    // nothing.
    const char* text;
    explicit ArgText(const ScriptValue& v) {
        if (Code_ArgIsString(v)) {
            text = v.str;
        } else {
            Graphics_ValueToText(&v, sizeof buffer, buffer);
            text = buffer;
        }
    }
};

void F_DrawSetFont(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    if (Code_ArgsGiven(result, argc, args, 1)) Graphics_SetFont(Int(args[0]));
}
void F_DrawSetHalign(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    if (Code_ArgsGiven(result, argc, args, 1)) Graphics_SetHalign(Int(args[0]));
}
void F_DrawSetValign(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    if (Code_ArgsGiven(result, argc, args, 1)) Graphics_SetValign(Int(args[0]));
}
void F_StringWidth(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    // Measured with no width limit. The ArgText temporary lives until the call returns, so its
    // text pointer stays valid.
    if (Code_ArgsGiven(result, argc, args, 1)) Code_SetReal(result, Graphics_StringWidth(ArgText(args[0]).text, -1));
}
void F_StringHeight(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    // The separation is -1, meaning the font's line height, and there is no width limit.
    if (Code_ArgsGiven(result, argc, args, 1))
        Code_SetReal(result, Graphics_StringHeight(ArgText(args[0]).text, -1, -1));
}
void F_StringWidthExt(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    // The separation argument (args[1]) plays no part in a width.
    if (Code_ArgsGiven(result, argc, args, 3))
        Code_SetReal(result, Graphics_StringWidth(ArgText(args[0]).text, Int(args[2])));
}
void F_StringHeightExt(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    if (Code_ArgsGiven(result, argc, args, 3))
        Code_SetReal(result, Graphics_StringHeight(ArgText(args[0]).text, Int(args[1]), Int(args[2])));
}

// The argument layouts: x, y, text, then [sep, w], then [xscale, yscale, angle], then
// [c1, c2, c3, c4, alpha].
template <bool Ext, bool Turned, bool Colour>
void F_DrawTextForm(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* a) {
    // Matches the counts the table registers; for example the ext, transformed and colour form
    // needs 3 + 2 + 3 + 5 = 13.
    constexpr int32_t need = 3 + (Ext ? 2 : 0) + (Turned ? 3 : 0) + (Colour ? 5 : 0);
    if (!Code_ArgsGiven(result, argc, a, need)) return;
    const double x = a[0].real, y = a[1].real;
    ArgText text(a[2]);
    // k walks through the optional groups in their fixed order. Without the ext group, the
    // separation and width stay -1 (font line height, no limit).
    int32_t k = 3, sep = -1, w = -1;
    if (Ext) sep = Int(a[k++]), w = Int(a[k++]);
    float xs = 1, ys = 1, angle = 0;
    if (Turned) xs = Code_ArgFloat(a[k++]), ys = Code_ArgFloat(a[k++]), angle = Code_ArgFloat(a[k++]);
    if (!Colour) {
        if (Turned)
            Graphics_DrawTextTransformed(x, y, text.text, sep, w, xs, ys, angle);
        else
            Graphics_DrawText(x, y, text.text, sep, w);
        return;
    }
    // The colour group always comes last, starting wherever k stopped.
    const int32_t c1 = Int(a[k]), c2 = Int(a[k + 1]), c3 = Int(a[k + 2]), c4 = Int(a[k + 3]);
    const float alpha = Code_ArgFloat(a[k + 4]);
    if (Turned)
        Graphics_DrawTextTransformedColour(x, y, text.text, sep, w, xs, ys, angle, c1, c2, c3, c4, alpha);
    else
        Graphics_DrawTextColour(x, y, text.text, sep, w, c1, c2, c3, c4, alpha);
}
} // namespace

// Each colour form is registered under both spellings, with the same handler and count.
void Text_RegisterFunctions() {
    static const BuiltinRegistration table[] = {
        {"draw_set_font", F_DrawSetFont, 1},
        {"draw_set_halign", F_DrawSetHalign, 1},
        {"draw_set_valign", F_DrawSetValign, 1},
        {"string_width", F_StringWidth, 1},
        {"string_height", F_StringHeight, 1},
        {"string_width_ext", F_StringWidthExt, 3},
        {"string_height_ext", F_StringHeightExt, 3},
        {"draw_text", F_DrawTextForm<false, false, false>, 3},
        {"draw_text_ext", F_DrawTextForm<true, false, false>, 5},
        {"draw_text_transformed", F_DrawTextForm<false, true, false>, 6},
        {"draw_text_ext_transformed", F_DrawTextForm<true, true, false>, 8},
        {"draw_text_color", F_DrawTextForm<false, false, true>, 8},
        {"draw_text_colour", F_DrawTextForm<false, false, true>, 8},
        {"draw_text_ext_color", F_DrawTextForm<true, false, true>, 10},
        {"draw_text_ext_colour", F_DrawTextForm<true, false, true>, 10},
        {"draw_text_transformed_color", F_DrawTextForm<false, true, true>, 11},
        {"draw_text_transformed_colour", F_DrawTextForm<false, true, true>, 11},
        {"draw_text_ext_transformed_color", F_DrawTextForm<true, true, true>, 13},
        {"draw_text_ext_transformed_colour", F_DrawTextForm<true, true, true>, 13},
    };
    Code_Function_AddAll(table);
}
