// IniFile: an INI document read whole: sections of key = value lines.
//
// Lines are trimmed of blanks, tabs and a trailing CR; empty lines and lines starting with ';'
// or '#' are comments. "[name]" opens a section (text after ']' is ignored; a line with '['
// and no ']' is skipped). "key = value" adds a key to the open section, both sides trimmed;
// a key line before the first section, or without '=', is skipped. Names keep their case.
#pragma once
#include <cstdint>

class IniFile {
  public:
    struct Key {
        Key* next;
        char* key;
        char* value;
    };
    // Reads the file (a missing or unreadable file gives an empty document); with log, prints
    // "%s file contents: %s\n" with the name and the text on the trace console.
    IniFile(const char* fileName, bool log);
    ~IniFile();
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;
    // The first key of that name in the first section of that name that has it (names
    // compared with case), or null.
    Key* FindKey(const char* section, const char* key);
    // The key's value as an integer (its leading digits, after an optional sign; saturated to
    // the int32 range; 0 when there are none), or fallback when the key is missing.
    int32_t ReadInt(const char* section, const char* key, int32_t fallback);

  private:
    struct Section {
        Section* next;
        char* name;
        Key* keys;
    };
    Section* m_sections = nullptr;
};
