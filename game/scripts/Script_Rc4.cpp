// Script_Rc4: scr_rc4(text, key) runs the RC4 stream cipher over a text; the same call with the
// same key deciphers. The cipher works on characters: each character's code point (16 bits)
// has its low 8 bits combined with the keystream byte, and the result becomes one character
// again; a result of 0 adds nothing to the output (chr(0) is the empty text). The key's code
// points count modulo 256. An empty key leaves the text as it is.
#include "Game_Functions.h"
#include "Game_Services.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {
std::vector<uint16_t> CodePoints(const char* text) {
    std::vector<uint16_t> out;
    while (*text) out.push_back(Utf8_Decode(&text));
    return out;
}
} // namespace

ScriptValue* dwl_Script_scr_rc4(CInstance*, CInstance*, ScriptValue* result, int32_t argumentCount,
                                ScriptValue** arguments) {
    const char* text = Game_Text(Game_Arg(argumentCount, arguments, 0));
    const std::vector<uint16_t> key = CodePoints(Game_Text(Game_Arg(argumentCount, arguments, 1)));
    if (key.empty()) {
        Game_AssignString(result, text);
        return result;
    }
    uint32_t s[256];
    for (uint32_t n = 0; n < 256; ++n) s[n] = n;
    for (uint32_t i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + key[i % key.size()]) % 256;
        std::swap(s[i], s[j]);
    }
    std::string output;
    uint32_t i = 0, j = 0;
    for (uint16_t c : CodePoints(text)) {
        i = (i + 1) % 256;
        j = (j + s[i]) % 256;
        std::swap(s[i], s[j]);
        uint16_t r = uint16_t(c ^ s[(s[i] + s[j]) % 256]);
        if (r == 0) continue;
        char buffer[8];
        char* end = buffer;
        Utf8_Encode(&end, r);
        output.append(buffer, size_t(end - buffer));
    }
    Game_AssignString(result, output.c_str());
    return result;
}
