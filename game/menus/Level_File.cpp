// Level_File: the level file's name and the entry keys.
#include "menus/Level_File.h"

namespace {
// Lower-cases ASCII letters only; every other byte, including those of multi-byte UTF-8
// characters, passes through unchanged.
std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}
} // namespace

std::string LevelFile_Path(CInstance* self, const std::string& name) {
    return LevelFile_PathOf(self, name + ".dat");
}

std::string LevelFile_PathOf(CInstance* self, const std::string& file) {
    GameValue folder = Game_GetVariable(self, BV_working_directory);
    return std::string(Game_Text(folder)) + "/levels/" + file;
}

bool LevelFile_Names(const std::string& file, const std::string& name) {
    // The name test runs first, so only a plain name can match a file; "Cave-1.DAT" and "cave-1"
    // both lower to "cave-1.dat".
    return LevelFile_IsName(name) && Lower(file) == Lower(name) + ".dat";
}

std::string LevelFile_Key(const char* letters, double entry) {
    return letters + Game_String(GameValue(entry));
}

bool LevelFile_IsName(const std::string& name) {
    for (unsigned char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '_' ||
              c == '-'))
            return false;
    return true;
}

bool LevelFile_Cut(const ScriptValue& text, size_t characters, std::string* cut) {
    if (Value_Kind(&text) != VALUE_STRING) return false;
    const char* p = Game_Text(text);
    size_t seen = 0;
    for (const char* c = p; *c; ++c) {
        // Continuation bytes are skipped, so `seen` counts code points. With "héllo" and
        // characters 2, the cut falls at the first 'l': "hé", 3 bytes.
        if ((uint8_t(*c) & 0xC0) == 0x80) continue;
        if (seen++ == characters) {
            cut->assign(p, size_t(c - p));
            return true;
        }
    }
    // Reached when the text has no more than `characters` code points.
    return false;
}
