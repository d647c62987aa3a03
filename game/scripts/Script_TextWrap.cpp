// Script_TextWrap: text_wrap(text, width, separator, forced) breaks a text into lines no wider
// than width pixels in the font set for drawing, with the separator between lines ("#", a line
// break for the text-drawing built-ins, when the separator is a real). A line breaks at its last
// space, which it keeps; a word alone wider than the line is cut between characters only when
// forced equals 1. The order of the loop decides where lines break, so it is kept as it is: the
// width is measured before the character at the position is looked at for a space, and after a
// break the loop goes on at the new line's first character, so the next measurement already
// covers two characters.
//
// The signs and the editor wrap their texts in every frame, so the work is linear in the text:
// the line so far is measured as it grows, a character at a time, instead of measuring the
// whole of it again at every position, and the text is never copied or shifted.
#include "Game_Functions.h"
#include "Game_Services.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <unordered_map>

namespace {
// The byte after the character (code point) that starts at p: its lead byte and the
// continuation bytes after it.
size_t NextCharacter(const std::string& text, size_t p) {
    ++p;
    while (p < text.size() && (uint8_t(text[p]) & 0xC0) == 0x80) ++p;
    return p;
}

// What `string_width` gives for a text that grows at its end, kept up to date as characters
// are added: the widest line, lines ending at each CR, LF or '#' (a '#' after a backslash is a
// '#' of the text, drawn in the backslash's place), a line ending at a character that decodes
// to 0, and never less than 1. The advance of each character is measured once per call, with
// `string_width` itself, so the font's own widths are what counts.
class GrowingWidth {
  public:
    GrowingWidth(CInstance* self, CInstance* other) : self_(self), other_(other) {
        std::fill(std::begin(ascii_), std::end(ascii_), -1);
    }
    GrowingWidth(const GrowingWidth&) = delete;
    GrowingWidth& operator=(const GrowingWidth&) = delete;

    void Restart() {
        widest_ = line_ = 0;
        afterBackslash_ = cut_ = false;
    }

    // Adds the character of bytes [begin, end) of the text.
    void Add(const char* begin, const char* end) {
        for (const char* p = begin; p < end && *p;) {
            const char* start = p;
            const uint16_t code = Utf8_Decode(&p);
            const bool single = p - start == 1;
            if (single && *start == '#') {
                if (!afterBackslash_) {
                    EndLine();
                } else if (!cut_) {
                    line_ += Advance('#') - Advance('\\');
                }
                afterBackslash_ = false;
                continue;
            }
            afterBackslash_ = single && *start == '\\';
            if (code == '\r' || code == '\n')
                EndLine();
            else if (code == 0)
                cut_ = true; // the rest of the line is not measured
            else if (!cut_)
                line_ += Advance(code);
        }
    }

    double Width() const { return double(std::max({1, widest_, line_})); }

  private:
    void EndLine() {
        widest_ = std::max(widest_, line_);
        line_ = 0;
        cut_ = false;
    }

    // The advance of one character: half the width of the character twice, which is exact for
    // every advance of 0 and more (a single character of advance 0 would measure 1).
    int32_t Advance(uint16_t code) {
        int32_t& known = code < 128 ? ascii_[code] : others_.try_emplace(code, -1).first->second;
        if (known >= 0) return known;
        char twice[16], *w = twice;
        for (int k = 0; k < 2; ++k) {
            if (code == '#') *w++ = '\\'; // a '#' alone would end the line
            Utf8_Encode(&w, code);
        }
        *w = 0;
        known = int32_t(Game_Call(B_string_width, self_, other_, {twice}).real) / 2;
        return known;
    }

    CInstance* self_;
    CInstance* other_;
    int32_t widest_ = 0, line_ = 0;
    bool afterBackslash_ = false, cut_ = false;
    int32_t ascii_[128]; // -1 until measured
    std::unordered_map<uint16_t, int32_t> others_;
};
} // namespace

ScriptValue* dwl_Script_text_wrap(CInstance* self, CInstance* other, ScriptValue* result, int32_t argumentCount,
                                  ScriptValue** arguments) {
    const ScriptValue& width = Game_Arg(argumentCount, arguments, 1);
    const ScriptValue& separatorArg = Game_Arg(argumentCount, arguments, 2);
    const ScriptValue& forcedArg = Game_Arg(argumentCount, arguments, 3);
    const std::string separator = Value_Kind(&separatorArg) == VALUE_REAL ? "#" : Game_String(separatorArg);
    const bool forced = Value_Kind(&forcedArg) == VALUE_REAL && Game_Equal(forcedArg.real, 1);
    const std::string text = Game_Text(Game_Arg(argumentCount, arguments, 0));

    // Byte offsets into text: the remainder still to place starts at `begin`; the character at
    // the position starts at `at`; the line so far, [begin, measured), has been measured.
    std::string output;
    GrowingWidth line(self, other);
    size_t begin = 0, at = 0, measured = 0;
    size_t afterSpace = 0; // the byte after the line's last space; 0 when it has none
    while (at < text.size()) {
        const size_t next = NextCharacter(text, at);
        line.Add(text.data() + measured, text.data() + next);
        measured = next;
        if (Game_Greater(line.Width(), width.real) && (afterSpace || forced)) {
            // At the last space, which the line keeps; else before the character that overflowed.
            const size_t cut = afterSpace ? afterSpace : at;
            output.append(text, begin, cut - begin).append(separator);
            begin = measured = at = cut;
            afterSpace = 0;
            line.Restart();
        }
        if (at >= text.size()) break; // the remainder is empty
        const size_t end = NextCharacter(text, at);
        if (text[at] == ' ' && end == at + 1) afterSpace = end;
        at = end;
    }
    output.append(text, begin, std::string::npos);
    Game_AssignString(result, output.c_str());
    return result;
}
