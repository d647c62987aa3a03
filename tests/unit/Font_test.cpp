// Fonts and text without a display: the splitter's wrap rules, measuring, the text a number
// shows, the font registry and the font built-ins.
#include "Builtin_Call.h"
#include "Files/Code/Code_Function.h"
#include "Files/Font/Font_Services.h"
#include "Files/Graphics/Graphics_Profiler.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Platform/TStringList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// Each byte becomes one UTF-16 unit, so expected lines must be written in plain ASCII.
std::u16string U(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Fonts and sprites are cleared around each test and the font is reset to -1, which selects the
// default, so ids start from 0. RegistryAddsReplacesAndDeletes relies on this when it expects the
// sprite font to get id 1.
class FontTest : public BuiltinTest {
  protected:
    void SetUp() override {
        BuiltinTest::SetUp();
        Font_Clear();
        Sprite_Clear();
        Graphics_SetFont(-1);
        Graphics_SetHalign(0);
        Graphics_SetValign(0);
    }
    void TearDown() override {
        Graphics_SetFont(-1);
        Font_Clear();
        Sprite_Clear();
        BuiltinTest::TearDown();
    }
    // A sprite of frames frames, 8 x 10, every pixel set.
    static int32_t Sprite(int32_t frames) {
        return Sprite_AddStandIn({"spr", 8, 10, 0, 0, frames, 0, 0, 7, 9, false, nullptr});
    }
    // A font whose every character advances 8 pixels, with lines 10 high.
    static int32_t MonoFont() {
        return Font_AddSpriteExt(Sprite(64), "abcdefghijklW #", false, 0);
    }
    // The text is copied because the splitter takes a writable char pointer. The resulting lines
    // are then read from the list's nodes, head to tail.
    static std::vector<std::u16string> Split(const std::string& text, int32_t width) {
        std::string copy = text;
        TStringList list;
        Graphics_FontInUse();
        Graphics_SplitTextLines(copy.data(), width, &list);
        std::vector<std::u16string> lines;
        for (const TStringListNode* n = list.head; n; n = n->next) lines.emplace_back(n->text);
        return lines;
    }
    static BuiltinFunction Builtin(const char* name) {
        int32_t id;
        // The font built-ins are registered on first use, with font_exists serving as the marker
        // that registration already happened.
        if (!Code_Function_Find("font_exists", &id)) Font_RegisterFunctions();
        EXPECT_TRUE(Code_Function_Find(name, &id)) << name;
        // A negative id yields a null function rather than indexing the table.
        return id >= 0 ? BuiltinFunctions[id].function : nullptr;
    }
    static Value F(const char* name, std::initializer_list<Value> args) { return Call(Builtin(name), args); }
};
} // namespace

// A width of -1 means no limit. '#' breaks a line and "\\#" keeps a literal '#'. A leading '#'
// gives an empty first line, while a trailing '#' adds no empty last one. Without a limit CR and
// LF each break, so "a\r\nb" gives three lines.
TEST_F(FontTest, SplitterBreaksAndWrapsLines) {
    Graphics_SetFont(MonoFont());
    struct Case {
        const char* text;
        int32_t width;
        std::vector<std::string> lines;
    } cases[] = {
        {"a#b", -1, {"a", "b"}},
        {"a\\#b", -1, {"a#b"}},
        {"#a", -1, {"", "a"}},
        {"a#", -1, {"a"}},
        {"", -1, {}},
        {"a\r\nb", -1, {"a", "", "b"}},
        // With a limit only carriage returns and '#' break: a line feed is measured and kept.
        {"a\nb", 100, {"a\nb"}},
        {"a#b", 100, {"a", "b"}},
        // Not even the first character fits: nothing from there on.
        {"WWW", 3, {}},
        {"ab#WWW#cd", 3, {}},
        {"abcd efgh", 40, {"abcd", "efgh"}},
        // A word wider than the limit stands alone, the next word starts the next line.
        {"ab cdefghij kl", 40, {"ab", "cdefghij", "kl"}},
        // One blank is eaten at the break; the second stays, unmeasured, at the next line's start.
        {"ab  cd", 24, {"ab", " cd"}},
        {"ab   ", 100, {"ab"}},
    };
    for (const Case& c : cases) {
        std::vector<std::u16string> want;
        for (const std::string& l : c.lines) want.push_back(U(l));
        EXPECT_EQ(Split(c.text, c.width), want) << c.text << " in " << c.width;
    }
}

TEST_F(FontTest, SplitterDecodesUtf8IntoUnits) {
    Graphics_SetFont(MonoFont());
    // A three-byte and a two-byte UTF-8 sequence each become one UTF-16 unit.
    EXPECT_EQ(Split("\xE2\x82\xAC#\xC3\xA9", -1), (std::vector<std::u16string>{u"\u20AC", u"\u00E9"}));
}

// Every glyph of the mono font is 8 wide and 10 high. "ab#abcd" is as wide as its longest line, 4
// × 8 = 32, and 20 high over two lines. With separation 4 the height is 4 + 10 = 14. Empty and
// null text measure 1 by 1.
TEST_F(FontTest, MeasuresWidthAndHeight) {
    const int32_t mono = MonoFont();
    struct Case {
        int32_t font;
        const char* text;
        int32_t separation, width, wide, high;
    } cases[] = {
        {mono, "abc", -1, -1, 24, 10},
        {mono, "ab#abcd", -1, -1, 32, 20},
        {mono, "ab#abcd", 4, -1, 32, 14},
        {mono, "abcd efgh", -1, 40, 32, 20},
        {mono, "", -1, -1, 1, 1},
        // A character the font lacks measures as its lowest code's advance.
        {mono, "\x01\x02", -1, -1, 16, 10},
        {-1, "A", -1, -1, 11, 15},
        {-1, "a#b", -1, -1, 9, 30},
    };
    for (const Case& c : cases) {
        Graphics_SetFont(c.font);
        EXPECT_EQ(Graphics_StringWidth(c.text, c.width), c.wide) << c.text;
        EXPECT_EQ(Graphics_StringHeight(c.text, c.separation, c.width), c.high) << c.text;
    }
    EXPECT_EQ(Graphics_StringWidth(nullptr, -1), 1);
    EXPECT_EQ(Graphics_StringHeight(nullptr, -1, -1), 1);
}

// The plain and transformed text drawing are timed under the profiler's "Text" marker; the
// colour forms are not.
TEST_F(FontTest, TextDrawingIsTimedUnderItsMarker) {
    // The profiler is reset first so only these three calls' markers are counted: two are
    // expected, from the plain and transformed forms.
    Profiler_Reset();
    Graphics_DrawText(0, 0, "A", -1, -1);
    Graphics_DrawTextTransformed(0, 0, "A", -1, -1, 2, 2, 30);
    Graphics_DrawTextColour(0, 0, "A", -1, -1, 0, 0, 0, 0, 1);
    std::vector<std::string> text;
    for (int32_t i = 0; i < Profiler_MarkerCount(); ++i)
        if (std::string(Profiler_Marker(i)->name) == "Text") text.push_back(Profiler_Marker(i)->name);
    EXPECT_EQ(text.size(), 2u);
    Profiler_Reset();
}

TEST_F(FontTest, NumbersShowAsWholeOrWithTwoDecimals) {
    struct Case {
        Value value;
        const char* text;
    } cases[] = {{12.0, "12"}, {0.5, "0.50"}, {0.1, "0.10"}, {-3.0, "-3"}, {16777217.0, "16777216"},
                 {"a#b", "a#b"}};
    for (const Case& c : cases) {
        char buffer[64];
        Graphics_ValueToText(&c.value.v, sizeof buffer, buffer);
        EXPECT_STREQ(buffer, c.text);
    }
}

TEST_F(FontTest, UnknownFontFallsBackAndAlignmentsKeepOnlyTheirValues) {
    // Font 7 does not exist, so the setting reads back as -1 and text uses the default font.
    Graphics_SetFont(7);
    EXPECT_EQ(Graphics_GetFont(), -1);
    EXPECT_EQ(Graphics_FontInUse(), Graphics_DefaultFont());
    const int32_t mono = MonoFont();
    Graphics_SetFont(mono);
    EXPECT_EQ(Graphics_FontInUse(), Font_Data(mono));
    // A font that stops existing leaves text with the default font.
    Font_Delete(mono);
    EXPECT_EQ(Graphics_FontInUse(), Graphics_DefaultFont());
    Graphics_SetHalign(2);
    // Halign 2 is kept but valign 3 is not: it reads back as 0.
    Graphics_SetValign(3);
    EXPECT_EQ(Graphics_GetHalign(), 2);
    EXPECT_EQ(Graphics_GetValign(), 0);
}

// The default font covers codes 32 to 136 with 15-pixel lines; code 137 lies past the last code
// and has no glyph.
TEST_F(FontTest, DefaultFontGlyphs) {
    const CFontQV* f = Graphics_DefaultFont();
    EXPECT_STREQ(f->GetFontName(), "debug");
    EXPECT_EQ(f->GetFirst(), 32);
    EXPECT_EQ(f->GetLast(), 136);
    EXPECT_EQ(f->GetLineHeight(), 15);
    ASSERT_NE(f->FindGlyph('0'), nullptr);
    const FontGlyph& zero = *f->FindGlyph('0');
    EXPECT_EQ((std::vector<int>{zero.x, zero.y, zero.width, zero.height, zero.advance}),
              (std::vector<int>{0, 17, 11, 13, 11}));
    EXPECT_EQ(f->FindGlyph(137), nullptr);
    // Every cell of a printable character holds ink, and no ink lies outside the cells.
    const uint8_t* image = Font_DebugImage();
    std::vector<bool> inCell(size_t(kDebugFontWidth * kDebugFontHeight));
    for (int k = 1; k <= kDebugFontLast - kDebugFontFirst; ++k) {
        const DebugFontCell& c = DebugFontTable[k];
        int ink = 0;
        for (int y = c.y; y < c.y + c.height; ++y)
            for (int x = c.x; x < c.x + c.width; ++x) {
                ink += image[y * kDebugFontWidth + x] != 0;
                inCell[size_t(y * kDebugFontWidth + x)] = true;
            }
        if (k <= 126 - kDebugFontFirst) {
            EXPECT_GT(ink, 0) << "code " << 32 + k;
        }
    }
    for (int i = 0; i < kDebugFontWidth * kDebugFontHeight; ++i)
        if (!inCell[size_t(i)] && image[i]) {
            ADD_FAILURE() << "ink at " << i % 256 << ", " << i / 256;
        }
}

// The sprite has only two frames, so only A and B get glyphs and C gets none; the added space
// makes three. Its advance is 11 = 8 pixels of frame width plus the final argument, 3.
TEST_F(FontTest, SpriteFontsMapFramesToCharacters) {
    // Three characters on two frames: A and B, and a space as wide as the widest of them.
    const int32_t two = Sprite(2);
    CFontQV* f = Font_Data(Font_AddSpriteExt(two, "ABC", false, 3));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetGlyphCount(), 3);
    ASSERT_NE(f->FindGlyph('B'), nullptr);
    EXPECT_EQ(f->FindGlyph('B')->width, 1); // the frame
    EXPECT_EQ(f->FindGlyph(' ')->advance, 11);
    EXPECT_EQ(f->FindGlyph('C'), nullptr);
    EXPECT_EQ(f->GetFirst(), 32);
    EXPECT_EQ(f->GetLast(), 35);
    // A space of the map keeps its own advance.
    f = Font_Data(Font_AddSpriteExt(two, " A", false, 3));
    EXPECT_EQ(f->FindGlyph(' ')->advance, 11);
    EXPECT_EQ(f->FindGlyph(' ')->width, 0);
    // Proportional: the opaque columns of each frame's mask.
    uint8_t mask[2 * 4 * 2] = {0, 1, 1, 0, 0, 1, 0, 0,  // frame 0: columns 1 and 2
                               1, 0, 0, 0, 1, 0, 0, 1}; // frame 1: columns 0 to 3
    const int32_t narrow = Sprite_AddStandIn({"narrow", 4, 2, 0, 0, 2, 0, 0, 3, 1, true, mask});
    // Frame 0 is opaque in columns 1 and 2: 2 wide plus the separation of 1 gives an advance of 3,
    // and the empty column 0 gives offset -1. Frame 1 spans columns 0 to 3: 4 + 1 = 5.
    f = Font_Data(Font_AddSpriteExt(narrow, "ij", true, 1));
    EXPECT_EQ(f->FindGlyph('i')->advance, 3);
    EXPECT_EQ(f->FindGlyph('i')->offset, -1);
    EXPECT_EQ(f->FindGlyph('j')->advance, 5);
    // Without a character table the codes are the frame numbers themselves.
    f = Font_Data(Font_AddSprite(two, 65, false, 0));
    EXPECT_NE(f->FindGlyph('A'), nullptr);
    EXPECT_NE(f->FindGlyph('B'), nullptr);
}

// A face font is named "__newfont" plus its id, spans codes 0 to 255 and has no glyphs, so text in
// it measures the minimum of 1. Replacing it keeps the name and takes the newest sprite. After
// deletion the name reads "<undefined>" and the next font gets id 2, not the freed 0.
TEST_F(FontTest, RegistryAddsReplacesAndDeletes) {
    const int32_t face = Font_AddFace("Serif", 12, true, false, -5, 300);
    EXPECT_STREQ(Font_Name(face), "__newfont0");
    CFontQV* f = Font_Data(face);
    EXPECT_EQ(f->GetFirst(), 0);
    EXPECT_EQ(f->GetLast(), 255);
    EXPECT_EQ(f->GetGlyphCount(), 0);
    // A font without glyphs measures every character as nothing.
    Graphics_SetFont(face);
    EXPECT_EQ(Graphics_StringWidth("abc", -1), 1);
    const int32_t sprite = MonoFont();
    EXPECT_EQ(sprite, 1);
    EXPECT_EQ(Font_Find("__newfont1"), 1);
    EXPECT_TRUE(Font_ReplaceSpriteExt(face, Sprite(1), "x", false, 0));
    EXPECT_STREQ(Font_Name(face), "__newfont0");
    EXPECT_EQ(Font_Data(face)->GetSprite(), Sprite_Count() - 1);
    EXPECT_FALSE(Font_Replace(9, "Serif", 1, false, false, 0, 10));
    EXPECT_TRUE(Font_Delete(face));
    EXPECT_FALSE(Font_Delete(face));
    EXPECT_STREQ(Font_Name(face), "<undefined>");
    EXPECT_EQ(Font_Find("__newfont0"), -1);
    EXPECT_EQ(Font_AddFace("Serif", 1, false, false, 0, 1), 2);
}

// The flags come as reals: 0.5 reads back as bold and 0.4 as not italic. A missing font id reports
// size -1 and the name "<undefined>". Quiet confirms no error was raised up to here.
TEST_F(FontTest, BuiltinsCheckTheirFontsAndSprites) {
    const int32_t sprite = Sprite(2);
    EXPECT_EQ(F("font_add", {"Sans", 10.0, 0.5, 0.4, -5.0, 300.0}).Real(), 0);
    EXPECT_EQ(F("font_get_bold", {0.0}).Real(), 1);
    EXPECT_EQ(F("font_get_italic", {0.0}).Real(), 0);
    EXPECT_EQ(F("font_get_first", {0.0}).Real(), 0);
    EXPECT_EQ(F("font_get_last", {0.0}).Real(), 255);
    EXPECT_EQ(F("font_get_fontname", {0.0}).Text(), "Sans");
    EXPECT_EQ(F("font_get_size", {4.0}).Real(), -1);
    EXPECT_EQ(F("font_get_name", {4.0}).Text(), "<undefined>");
    EXPECT_EQ(F("font_add_sprite", {double(sprite), 65.0, 0.0, 0.0}).Real(), 1);
    EXPECT_EQ(F("font_get_fontname", {1.0}).Text(), "");
    EXPECT_EQ(F("font_name", {1.0}).Text(), "__newfont1");
    EXPECT_TRUE(Quiet());

    struct Case {
        const char* name;
        std::vector<double> args;
        const char* error;
    } cases[] = {
        {"font_add_sprite", {9, 32, 0, 0}, "Trying to create font from non-existing sprite."},
        {"font_add_sprite_ext", {9, 0, 0, 0}, "Trying to create font from non-existing sprite."},
        {"font_replace_sprite", {7, double(sprite), 32, 0, 0}, "Trying to replace non-existing font."},
        {"font_replace_sprite", {0, 9, 32, 0, 0}, "Trying to replace font from non-existing sprite."},
        {"font_replace_sprite_ext", {0, 9, 0, 0, 0}, "Trying to replace font from non-existing sprite."},
        {"font_replace", {7, 0, 10, 0, 0, 0, 0}, "Trying to replace non-existing font."},
        {"font_delete", {7}, "Trying to delete non-existing font."},
    };
    // Each error case calls the built-in directly with null instance arguments; it must return 0
    // and report the given message.
    for (const Case& c : cases) {
        std::vector<Value> args(c.args.begin(), c.args.end());
        std::vector<ScriptValue> raw;
        for (Value& v : args) raw.push_back(v.v);
        Value r;
        Builtin(c.name)(&r.v, nullptr, nullptr, int32_t(raw.size()), raw.data());
        EXPECT_EQ(r.Real(), 0) << c.name;
        EXPECT_TRUE(Reported(c.error)) << c.name;
    }
    // Font 2 was never made. Deleting font 1 succeeds once, and the second attempt returns 0 and
    // reports the missing font.
    EXPECT_EQ(F("font_exists", {2.0}).Real(), 0);
    EXPECT_EQ(F("font_delete", {1.0}).Real(), 1);
    EXPECT_EQ(F("font_delete", {1.0}).Real(), 0);
    EXPECT_TRUE(Reported("Trying to delete non-existing font."));
}
