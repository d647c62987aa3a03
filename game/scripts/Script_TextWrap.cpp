// Script_TextWrap: text_wrap(text, width, separator, forced) breaks a text into lines no wider
// than width pixels in the font set for drawing, with the separator between lines ("#", a line
// break for the text-drawing built-ins, when the separator is a real). A line breaks at its last
// space, which it keeps; a word alone wider than the line is cut between characters only when
// forced equals 1. The order of the loop decides where lines break, so it is kept as it is: the
// width is measured before the character at the position is looked at for a space, and after a
// break the loop goes on at the new line's first character, so the next measurement already
// covers two characters.
#include "Game_Functions.h"
#include "Game_Services.h"

#include <string>
#include <vector>

namespace {
// The text as characters (code points), each its UTF-8 bytes.
std::vector<std::string> Characters(const char* text) {
    std::vector<std::string> out;
    for (const char* p = text; *p; ++p) {
        if ((uint8_t(*p) & 0xC0) != 0x80 || out.empty()) out.emplace_back();
        out.back() += *p;
    }
    return out;
}

// Characters [0, count) joined.
std::string Join(const std::vector<std::string>& chars, size_t count) {
    std::string s;
    for (size_t i = 0; i < count && i < chars.size(); ++i) s += chars[i];
    return s;
}
} // namespace

ScriptValue* dwl_Script_text_wrap(CInstance* self, CInstance* other, ScriptValue* result, int32_t argumentCount,
                                  ScriptValue** arguments) {
    const ScriptValue& width = Game_Arg(argumentCount, arguments, 1);
    const ScriptValue& separatorArg = Game_Arg(argumentCount, arguments, 2);
    const ScriptValue& forcedArg = Game_Arg(argumentCount, arguments, 3);
    const std::string separator = Value_Kind(&separatorArg) == VALUE_REAL ? "#" : Game_String(separatorArg);
    const bool forced = Value_Kind(&forcedArg) == VALUE_REAL && Game_Equal(forcedArg.real, 1);

    std::vector<std::string> remainder = Characters(Game_Text(Game_Arg(argumentCount, arguments, 0)));
    std::string output;
    size_t position = 1; // counts characters from 1
    long lastSpace = -1; // position of the line's last space; -1 none
    while (position <= remainder.size()) {
        double lineWidth = Game_Call(B_string_width, self, other, {Join(remainder, position)}).real;
        if (Game_Greater(lineWidth, width.real)) {
            size_t cut = 0; // characters that leave the remainder; 0 with no break
            if (lastSpace != -1) {
                cut = size_t(lastSpace);
            } else if (forced) {
                cut = position - 1; // the character that overflowed begins the next line
            }
            if (lastSpace != -1 || forced) {
                output += Join(remainder, cut) + separator;
                remainder.erase(remainder.begin(), remainder.begin() + long(cut));
                position = 1;
                lastSpace = -1;
            }
        }
        if (position <= remainder.size() && remainder[position - 1] == " ") lastSpace = long(position);
        ++position;
    }
    output += Join(remainder, remainder.size());
    Game_AssignString(result, output.c_str());
    return result;
}
