// The game's shared scripts, called as the game's objects call them, in the running game: text
// wrap with the game's font, the screen scaling on the test display (1920 x 1080), the value box
// drawn above and below a piece, RC4, and the sound scripts on the audio engine.
#include "Game_Harness.h"

#include "Files/Font/Font_Services.h"
#include "Files/Sound/Audio_Main.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {
// The code points of a UTF-8 text.
std::vector<uint16_t> CodePoints(const std::string& text) {
    std::vector<uint16_t> out;
    for (const char* p = text.c_str(); *p;) out.push_back(Utf8_Decode(&p));
    return out;
}

// A UTF-8 text of the code points.
std::string Text(const std::vector<uint16_t>& codes) {
    std::string s;
    for (uint16_t c : codes) {
        char b[8], *e = b;
        Utf8_Encode(&e, c);
        s.append(b, size_t(e - b));
    }
    return s;
}

// The controller: the instance the scripts run as when their caller does not matter.
int32_t Controller(const Game& game) {
    return game.Instances("obj_controller").at(0);
}
} // namespace

TEST(GameScripts, TextWrapBreaksLinesAsTheGameDrawsThem) {
    Game game;
    if (!game.Start()) GTEST_SKIP() << "no X display";
    Draw_SetFont(0); // fontText: 6 pixels a character
    ASSERT_EQ(game.Call("text_wrap", Controller(game), {"abcde", 100, "#", 1}).real, 0);
    GameBuiltin width{"string_width"};
    ASSERT_EQ(Game_Call(width, nullptr, nullptr, {"abcde"}).real, 30) << "the cases below count 6 pixels a character";

    struct Case {
        const char* text;
        double width;
        GameArg separator;
        double forced;
        const char* wrapped;
    } cases[] = {
        {"", 30, "#", 1, ""},
        {"abc", 30, "#", 1, "abc"},                       // fits: unchanged, no separator
        {"abcde", 30, "#", 1, "abcde"},                   // exactly the width fits
        {"abcde", 29.999995, "#", 1, "abcde"},            // and so does a width within the epsilon
        {"abcde", 29.99, "#", 1, "abcd#e"},
        {"abc def ghi", 30, "#", 1, "abc #def #ghi"},      // lines keep their trailing space
        {"abcdefghijkl", 30, "#", 1, "abcde#fghij#kl"},    // forced: cut between characters
        {"abcdefghijkl", 30, "#", 0, "abcdefghijkl"},      // not forced: the word runs on
        {"abc", 4, "#", 1, "#a#b#c"},                     // a first character wider than the line
        {"abc def ghi", 30, 0.0, 1, "abc #def #ghi"},      // a real separator is "#"
        {"abc def ghi", 30, "|", 1, "abc |def |ghi"},
        // The space that overflows is measured with the line: forced, the line is cut before it
        // and it begins the next; not forced, the line breaks at it.
        {"abcde fg", 30, "#", 1, "abcde# fg"},
        {"abcde fg", 30, "#", 0, "abcde #fg"},
        // A '#' of the text ends a line for the measure but not the last space.
        {"ab cd#efghij", 30, "|", 1, "ab |cd#efghi|j"},
        // Positions count characters, not bytes.
        {"\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4 \xC3\xA4\xC3\xA4", 30, "#", 1,
         "\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4 #\xC3\xA4\xC3\xA4"},
        // A '#' after a backslash is one character of the line; CR and LF end a line as '#' does.
        {"ab\\#cd", 24, "|", 1, "ab\\#c|d"},
        {"ab\\#c", 24, "|", 1, "ab\\#c"},
        {"abcd\r\nefgh", 30, "|", 1, "abcd\r\nefgh"},
    };
    for (const Case& c : cases) {
        GameValue wrapped = game.Call("text_wrap", Controller(game), {c.text, c.width, c.separator, c.forced});
        EXPECT_EQ(Game_Text(wrapped), std::string(c.wrapped))
            << "\"" << c.text << "\" in " << c.width << ", forced " << c.forced;
    }
}

// The wrap against the loop as written, measuring the whole line so far at every position, on
// random texts of the characters that matter: spaces, '#', backslashes, line ends and an
// accented letter among plain ones, in several widths, forced and not.
TEST(GameScripts, TextWrapMeasuresTheLineAsTheFontDoes) {
    Game game;
    if (!game.Start()) GTEST_SKIP() << "no X display";
    Draw_SetFont(0);
    GameBuiltin width{"string_width"};
    auto reference = [&](const std::vector<std::string>& text, double limit, bool forced) {
        std::vector<std::string> rest = text;
        std::string out;
        size_t position = 1;
        long lastSpace = -1;
        while (position <= rest.size()) {
            std::string line;
            for (size_t k = 0; k < position; ++k) line += rest[k];
            if (Game_Call(width, nullptr, nullptr, {line}).real - limit > 1e-5 && (lastSpace != -1 || forced)) {
                const size_t cut = lastSpace != -1 ? size_t(lastSpace) : position - 1;
                for (size_t k = 0; k < cut; ++k) out += rest[k];
                out += "|";
                rest.erase(rest.begin(), rest.begin() + long(cut));
                position = 1;
                lastSpace = -1;
            }
            if (position <= rest.size() && rest[position - 1] == " ") lastSpace = long(position);
            ++position;
        }
        for (const std::string& c : rest) out += c;
        return out;
    };
    const std::vector<std::string> alphabet = {"a", "b", "W", " ", " ", "#", "\\", "\n", "\xC3\xA4", "."};
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        std::vector<std::string> text(random() % 40);
        std::string joined;
        for (std::string& c : text) joined += c = alphabet[random() % alphabet.size()];
        const double limit = double(random() % 60);
        const bool forced = random() % 2;
        GameValue wrapped = game.Call("text_wrap", Controller(game), {joined, limit, "|", forced ? 1 : 0});
        ASSERT_EQ(Game_Text(wrapped), reference(text, limit, forced))
            << "\"" << joined << "\" in " << limit << (forced ? ", forced" : "");
    }
}

// Ten megabytes wrap within the test's run: a text of words, and one whose lines (ended by '#')
// never fill the width, so that the line measured grows to the whole text.
TEST(GameScripts, TextWrapTakesTimeInProportionToTheText) {
    Game game;
    if (!game.Start()) GTEST_SKIP() << "no X display";
    Draw_SetFont(0);
    std::string words, lines;
    while (words.size() < (10u << 20)) words += "lorem ipsum dolor sit amet ";
    while (lines.size() < (10u << 20)) lines += "short#";

    GameValue wrapped = game.Call("text_wrap", Controller(game), {words, 248, "|", 1});
    std::string out = Game_Text(wrapped), first = out.substr(0, out.find('|') + 1);
    EXPECT_EQ(first, "lorem ipsum dolor sit amet lorem ipsum |"); // 40 characters of 6 pixels fit
    std::string joined;
    for (char c : out)
        if (c != '|') joined += c;
    EXPECT_EQ(joined, words);

    GameValue unbroken = game.Call("text_wrap", Controller(game), {lines, 248, "|", 1});
    EXPECT_EQ(Game_Text(unbroken), lines);
}

TEST(GameScripts, ScreenScalingOnA1920By1080Display) {
    Game game;
    if (!game.Start()) GTEST_SKIP() << "no X display";
    const int32_t self = Controller(game);
    GameBuiltin displayWidth{"display_get_width"}, displayHeight{"display_get_height"};
    ASSERT_EQ(Game_Call(displayWidth, nullptr, nullptr).real, 1920) << "the tests' display is 1920 x 1080";
    ASSERT_EQ(Game_Call(displayHeight, nullptr, nullptr).real, 1080);
    GameBuiltin windowWidth{"window_get_width"}, windowHeight{"window_get_height"};
    // The script sets screenx x screeny, view 0's size and, by the next step, the window's.
    auto scale = [&](const char* script, double w, double h) {
        SCOPED_TRACE(script);
        game.Call(script, self);
        EXPECT_EQ(game.Global("screenx").real, w);
        EXPECT_EQ(game.Global("screeny").real, h);
        EXPECT_EQ(game.Global("view_wview", 0).real, w);
        EXPECT_EQ(game.Global("view_hview", 0).real, h);
        game.Step();
        EXPECT_EQ(Game_Call(windowWidth, nullptr, nullptr).real, w);
        EXPECT_EQ(Game_Call(windowHeight, nullptr, nullptr).real, h);
    };
    // Windowed: 600 high, 1066.67 taken up to 34 x 32; the same again on a second call.
    scale("scr_scale_screen", 1088, 600);
    scale("scr_scale_screen", 1088, 600);
    // Full screen: the display's size.
    scale("scr_scale_screen_full", 1920, 1080);
}

TEST(GameScripts, ValueBoxAboveOrBelowThePiece) {
    Game game;
    if (!game.Start()) GTEST_SKIP() << "no X display";
    game.Step();
    const int32_t ice = game.Create("obj_ice", 100, 200);
    ASSERT_GT(ice, 0);
    Draw_SetFont(0);
    GameBuiltin colour{"draw_get_colour"}, alpha{"draw_get_alpha"};
    constexpr uint32_t kStrip = 0x202020; // 0x404040 at half alpha over black
    // Is some pixel of the rows [top, bottom) between x 104 and 200 white (the text)?
    auto white = [](const Picture& p, int top, int bottom) {
        for (int y = top; y < bottom; ++y)
            for (int x = 104; x < 200; ++x)
                if (p.At(x, y) == 0xFFFFFF) return true;
        return false;
    };

    Picture up = game.DrawFrame([&] { game.Call("show_vars", ice, {"Tightness: 3", "up"}); });
    EXPECT_EQ(up.At(250, 180), kStrip);  // the strip from (100, 168) to (300, 200)
    EXPECT_EQ(up.At(102, 172), kStrip);
    EXPECT_EQ(up.At(250, 240), 0u);      // nothing below
    EXPECT_EQ(up.At(320, 180), 0u);      // 200 wide
    EXPECT_TRUE(white(up, 168, 200));
    EXPECT_EQ(game.Var(ice, "t").text, "Tightness: 3");
    EXPECT_EQ(game.Var(ice, "td").text, "up");
    EXPECT_EQ(Game_Call(colour, nullptr, nullptr).real, 0xFFFFFF);
    EXPECT_EQ(Game_Call(alpha, nullptr, nullptr).real, 1);

    Picture down = game.DrawFrame([&] { game.Call("show_vars", ice, {"Length: 4", "down"}); });
    EXPECT_EQ(down.At(250, 250), kStrip); // the strip from (100, 232) to (300, 264)
    EXPECT_EQ(down.At(250, 180), 0u);     // nothing above
    EXPECT_EQ(down.At(250, 216), 0u);     // nor over the piece's own cell
    EXPECT_TRUE(white(down, 232, 264));
    EXPECT_EQ(game.Var(ice, "td").text, "down");

    // A real value is written as `string` writes it; a side that is not a string draws nothing
    // but leaves the colour white and the alpha 1.
    Picture none = game.DrawFrame([&] {
        Draw_SetColour(0x0000FF);
        Draw_SetAlpha(0.25f);
        game.Call("show_vars", ice, {1.1, 1});
    });
    EXPECT_EQ(none.At(250, 180), 0u);
    EXPECT_EQ(none.At(250, 250), 0u);
    EXPECT_EQ(game.Var(ice, "t").real, 1.1);
    EXPECT_EQ(Game_Call(colour, nullptr, nullptr).real, 0xFFFFFF);
    EXPECT_EQ(Game_Call(alpha, nullptr, nullptr).real, 1);
}

TEST(GameScripts, Rc4EnciphersCharactersAndDecipher) {
    Game game;
    if (!game.Start()) GTEST_SKIP() << "no X display";
    const int32_t self = Controller(game);
    auto rc4 = [&](const std::string& text, const std::string& key) {
        return std::string(Game_Text(game.Call("scr_rc4", self, {text, key})));
    };
    // The published cipher's keystream, one character per byte.
    EXPECT_EQ(CodePoints(rc4("Plaintext", "Key")),
              (std::vector<uint16_t>{0xBB, 0xF3, 0x16, 0xE8, 0xD9, 0x40, 0xAF, 0x0A, 0xD3}));
    EXPECT_EQ(CodePoints(rc4("pedia", "Wiki")), (std::vector<uint16_t>{0x10, 0x21, 0xBF, 0x04, 0x20}));
    for (const char* text : {"Plaintext", "Level succesfully saved!", "\xC3\xA4 #\\ \xE2\x82\xAC"})
        EXPECT_EQ(rc4(rc4(text, "Key"), "Key"), text);
    EXPECT_EQ(rc4("", "Key"), "");
    EXPECT_EQ(rc4("Plaintext", ""), "Plaintext"); // no key: the text unchanged
    // High bits stay; only the low 8 bits are combined.
    for (uint16_t c : CodePoints(rc4(Text({0x100, 0x101, 0x1FF, 0x4E00}), "Key"))) EXPECT_GE(c, 0x100);
    // A character equal to its keystream byte (0xBB ^ 'P' for the first with "Key") is dropped.
    std::string dropped = rc4(Text({0xEB, 'l', 'a'}), "Key");
    EXPECT_EQ(CodePoints(dropped).size(), 2u);
}

TEST(GameScripts, SoundsPlayAtTheVolumeWithAPitchOfTheirOwn) {
    Game game;
    if (!game.Start()) GTEST_SKIP() << "no X display";
    if (!Audio_IsEnabled()) GTEST_SKIP() << "no audio device";
    const int32_t self = Controller(game);
    game.SetGlobal("soundVolume", 0.5);
    constexpr int kJump = 4;
    game.Call("play_sound", self, {kJump, 1});
    EXPECT_EQ(game.Var(self, "sound").real, kJump);
    EXPECT_EQ(game.Var(self, "channel").real, 1);
    const float first = Audio_GetSamplePitch(kJump);
    EXPECT_GE(first, 0.8f);
    EXPECT_LT(first, 1.2f);
    EXPECT_FLOAT_EQ(Audio_GetSampleGain(kJump), 0.5f);
    game.Call("play_sound", self, {kJump, 1});
    const float second = Audio_GetSamplePitch(kJump);
    EXPECT_NE(first, second);
    // Two voices of the sound (each started with the sound's pitch of the moment), neither
    // looping.
    AudioVoice* a = Audio_FindVoice(kFirstVoiceId);
    AudioVoice* b = Audio_FindVoice(kFirstVoiceId + 1);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->sampleIndex, kJump);
    EXPECT_EQ(b->sampleIndex, kJump);
    EXPECT_EQ(a->priority, 1);
    EXPECT_FALSE(a->loop || b->loop);

    // The chosen pitch; volume 0 still starts the play.
    game.SetGlobal("soundVolume", 0);
    game.Call("play_sound_select_pitch", self, {kJump, 2, 1.5});
    EXPECT_EQ(game.Var(self, "pitch").real, 1.5);
    EXPECT_FLOAT_EQ(Audio_GetSamplePitch(kJump), 1.5f);
    EXPECT_FLOAT_EQ(Audio_GetSampleGain(kJump), 0);
    AudioVoice* c = Audio_FindVoice(kFirstVoiceId + 2);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->priority, 2);
}

TEST(GameScripts, EveryBuiltinTheGameCallsIsInTheRunnersTable) {
    Game game;
    if (!game.Start()) GTEST_SKIP() << "no X display";
    EXPECT_TRUE(Game_BindBuiltins()) << game.Output();
}
