// IniScan: chosen keys of an INI text of any length, read as the text streams past in one pass,
// holding only the bytes of those keys' values: for a file far too large to be held as a
// document.
//
// A value is the one IniFile's reader gives for the same text (IniFile.h has the rules): the
// last key of that name in the last section of that name, names and values ending at a zero
// byte as they do there. The text may be fed in pieces of any size, cut anywhere.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

class IniScan {
  public:
    struct Wanted {
        const char* section;
        const char* key;
    };
    // The keys looked for, each once (the names are kept, not copied). A value longer than
    // longestValue bytes is held as missing, so no key holds more than that.
    IniScan(const Wanted* wanted, size_t count, size_t longestValue);
    void Feed(const char* bytes, size_t n);
    // The text has ended: a value that runs to its end is taken as it stands there.
    void End();
    // After End: the value of wanted[i], or null when the key is missing (or too long).
    const char* Value(size_t i) const;
    // After End: wanted[i] is there, its value longer than longestValue (so Value gives null).
    bool TooLong(size_t i) const;

    // A name or value being read: its first bytes, up to a cap, with the lengths that decide
    // what the reader makes of it.
    struct Run {
        std::string start;  // at most the cap + 1
        size_t length = 0;  // every byte so far
        size_t trimmed = 0; // up to the last byte not cut off its end
    };

  private:
    enum class State { Mark, Lead, Seek, Header, Gap, Key, AfterEquals, Quoted, AfterQuote, Plain, Comment };
    const char* Step(const char* p, const char* end);
    const char* SkipBlanks(const char* p, const char* end);
    const char* NameUpTo(char stop, const char* p, const char* end, bool (*cut)(char));
    void Add(Run& run, const char* p, const char* stop, size_t cap, bool (*cut)(char));
    // The text the reader makes of the run (ended at its first zero byte), false when that is
    // longer than cap.
    static bool Text(const Run& run, size_t cap, std::string* out);
    void OpenSection();
    void CloseKey();
    void CloseValue();

    std::vector<Wanted> m_wanted;
    std::vector<std::string> m_values;
    std::vector<bool> m_found, m_tooLong;
    size_t m_longestValue, m_longestName = 0;
    State m_state = State::Mark, m_return = State::Lead;
    std::string m_mark;    // the text's first bytes while they may be a byte-order mark
    Run m_name, m_value;   // the header or key, and the value being read
    std::string m_section; // the current section's name ("" after one too long to be wanted)
    bool m_sectionWanted = false;
    int m_target = -1;     // the wanted key whose value is being read
    bool m_passedLine = false; // the blanks after '=' passed a line break or a comment
    char m_quote = 0;
};

// Feeds the file of that name (the save area's, else the program folder's, as an IniFile reads
// it) to scan in blocks of 64 KB, then ends it. False when the file cannot be opened or read
// to its end; what was read by then is in scan.
bool IniScan_File(const char* fileName, IniScan* scan);
