// IniFile: an INI document held in memory, read when it is made and written back into the save
// area when it is flushed after a change.
//
// Reading. Blank bytes are space, tab, LF, CR, '#' and ';'; a '#' or ';' met while skipping
// blanks starts a comment that runs to the end of its line, line break included. A header is
// '[' + name + ']' (the name is every byte up to ']', nothing trimmed; text before the first
// '[' is ignored). A key runs up to the next '=' (line breaks included) less its trailing
// blanks; after '=' blanks are skipped, and when that skip passed an LF or a comment the pair
// is dropped. A value that begins with '"' or '\'' runs up to the same quote, a CR, an LF or
// the end; any other value up to '#', ';', CR, LF or the end; trailing spaces and tabs are cut.
// A header without ']' ends the parse. A text that begins with EF BB BF is read after it.
//
// Sections and keys are held newest first and every look-up takes the first match (names
// compared byte for byte, each ending at its first zero byte), so the last of equal keys wins,
// and the last of equal sections. Writing keeps the order of the text a document was read
// from, sections and the keys in each; a section or key a change adds comes after those there
// (a new key at the end of the last section of its name). The names and values a
// parse reads are ended in place in the text, which the document keeps, and its records lie
// in a few large blocks: a text of millions of keys costs a few allocations, not three a key.
//
// Writing. "[name]" CR LF, then key "=" value CR LF for each key, nothing else. A value that
// would not read back unchanged is written between double quotes when that makes it read
// back (it holds no '"', CR or LF and ends in no space or tab); one that cannot be written
// faithfully even so is written as it is and named on the trace console. A key or section whose
// name would read back as another (a key that starts or ends in a blank or holds '=', as one cut
// short by a zero byte can: "k;" of "k;\0=2"; a section name holding ']') is left out of the
// text and named on the trace console, so that it never takes the place of another's value.
#pragma once
#include "Files/Base/IniScan.h"

#include <cstdint>
#include <string>
#include <vector>

class IniFile {
  public:
    // A record, its name and its value are blocks of their own when a change made them; those
    // a parse made lie in the document's store and text.
    struct Key {
        Key* next;
        char* key;
        char* value;
        bool ownRecord; // the record and its key
        bool ownValue;
    };
    struct Section {
        Section* next;
        Key* keys;
        char* name;
        bool ownRecord; // the record and its name
    };

    // The document of the file name: read from the save area when the file is there, else
    // from the program's folder; a file that cannot be read gives an empty document. With
    // log, prints "%s file contents: %s\n" with the name and the text on the trace console.
    IniFile(const char* fileName, bool log);
    // A document without name, sections or text.
    IniFile();
    ~IniFile();
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    // Parses a copy of text into this document (which is never written to a file unless it
    // has a name).
    void OpenFromString(const char* text);
    Section* FindSection(const char* section);
    // The first key of that name in the first section of that name, or null.
    Key* FindKey(const char* section, const char* key);
    // The stored value, or fallback when the key is missing.
    const char* ReadString(const char* section, const char* key, const char* fallback);
    // The stored value's leading decimal integer (blanks skipped, optional sign; saturated to
    // the int32 range; 0 when there are no digits), or fallback when the key is missing.
    int32_t ReadInt(const char* section, const char* key, int32_t fallback);
    // Marks the document changed and stores the value (a copy; null stores the empty text),
    // replacing the key's value or adding the key (and its section) at the head of its list.
    // The section "SYSTEM_COMMAND" stores nothing: its key "INI_FILE_FLUSH" with the value
    // "NOW" flushes now. False for a missing section or key name.
    bool WriteString(const char* section, const char* key, const char* value);
    // Remove the first match; true when something was removed (the document is then changed).
    bool DeleteKey(const char* section, const char* key);
    bool DeleteSection(const char* section);
    // The document's text in a new memory-manager block ended by a zero byte (the caller frees
    // it). A changed document with a name is written first through the crash-safe save-area
    // write; when that fails the document stays changed (so the next flush tries again) and
    // one trace line says so.
    char* Flush();
    // The same write for a caller that has no use for the text: an unchanged document makes
    // none.
    void FlushQuietly();

    const char* FileName() const { return m_fileName; }
    bool Dirty() const { return m_dirty; }

  private:
    void ReadText();
    void Parse();
    void SkipBlanks();
    bool ReadHeader(char** name);
    bool ReadKeyLine(char** key, char** value);
    void AddSection(char* name, bool own);
    // Room for n bytes in the store of records, aligned for a record.
    void* Store(size_t n);
    // The text Flush returns, written first when changed and named.
    std::string Text();

    char* m_fileName = nullptr;
    int32_t m_size = 0;
    Section* m_sections = nullptr;
    int32_t m_position = 0;
    char* m_text = nullptr;
    int32_t m_lines = 0;
    bool m_dirty = false;
    void* m_store = nullptr; // the newest block of the store, each leading to the one before
    std::vector<char*> m_texts; // the texts parsed, which hold the names and values read
    // The last section found by name: a look-up of that name again, before any section is added
    // or removed, finds it without a walk of the list.
    Section* m_found = nullptr;
};

// The document scripts work on: one at a time, none at start.
IniFile* Ini_Current();
// Flushes (when changed and named) and replaces the open document by the one of fileName.
IniFile* Ini_Open(const char* fileName);
// The same replacement by an unnamed document parsed from text.
IniFile* Ini_OpenFromString(const char* text);
// The same replacement by an unnamed document that holds, of the keys wanted, those the file
// has, with the values a document of the whole file would give; the file is read once, in
// blocks, whatever its size (IniScan). A value longer than longestValue bytes is left out; with
// tooLong, (*tooLong)[i] says whether wanted[i] was left out for that.
IniFile* Ini_OpenKeysOf(const char* fileName, const IniScan::Wanted* wanted, size_t count, size_t longestValue,
                        std::vector<bool>* tooLong = nullptr);
// Flushes and ends the open document: its text (a new block the caller frees), or null when
// none was open. written (when given) says whether the document is on its file afterwards:
// false only when it was changed and its write failed. Without wantText nothing is returned
// (null), and an unchanged document makes no text at all.
char* Ini_Close(bool* written = nullptr, bool wantText = true);
// The stored value read as a real (the longest decimal prefix after leading blanks, 0 when
// there is none), or fallback when the key is missing. With no open document, the non-fatal
// error "Trying to read from undefined INI file" and fallback.
double Ini_ReadReal(const char* section, const char* key, double fallback);
// The value printed with "%f" and written with WriteString; with no open document the same
// error as Ini_ReadReal.
void Ini_WriteReal(const char* section, const char* key, double value);
