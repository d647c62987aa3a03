// IniFile: parsing, look-up, change and writing of an INI document, and the one document the
// scripts have open.
#include "Files/Base/IniFile.h"
#include "Files/Base/Common.h"
#include "Files/Base/LoadSave.h"
#include "Files/Code/Code_Console.h"
#include "Files/Code/Code_Error.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {
char* Copy(const char* begin, size_t n) {
    char* p = (char*)MM_ALLOC(n + 1, false);
    if (n) std::memcpy(p, begin, n);
    p[n] = '\0';
    return p;
}
char* Copy(const char* text) { return Copy(text ? text : "", text ? std::strlen(text) : 0); }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '#' || c == ';'; }
bool IsSpace(char c) { return c == ' ' || c == '\t'; }

void FreeKeys(IniFile::Key* k) {
    while (k) {
        IniFile::Key* next = k->next;
        if (k->ownValue) MemoryManager_Free(k->value);
        if (k->ownRecord) {
            MemoryManager_Free(k->key);
            MemoryManager_Free(k);
        }
        k = next;
    }
}
void FreeSection(IniFile::Section* s) {
    FreeKeys(s->keys);
    if (s->ownRecord) {
        MemoryManager_Free(s->name);
        MemoryManager_Free(s);
    }
}

// A block of the store: the records a parse makes go into the newest block while it has room;
// blocks double from 64 KB up to 16 MB. Only records are stored, far smaller than a block.
struct StoreBlock {
    StoreBlock* previous;
    size_t size, used;
};
constexpr size_t kFirstBlock = 64 * 1024, kLargestBlock = 16 * 1024 * 1024;

// The byte ends an unquoted value.
bool EndsValue(char c) { return c == '#' || c == ';' || c == '\r' || c == '\n'; }

// Whether the reader gives back exactly value after "key=".
bool ReadsBackPlain(const char* v) {
    size_t n = std::strlen(v);
    if (n == 0 || IsBlank(v[0]) || v[0] == '"' || v[0] == '\'' || IsSpace(v[n - 1])) return false;
    return std::strpbrk(v, "#;\r\n") == nullptr;
}
bool ReadsBackQuoted(const char* v) {
    size_t n = std::strlen(v);
    return std::strpbrk(v, "\"\r\n") == nullptr && (n == 0 || !IsSpace(v[n - 1]));
}

// Whether the reader gives back exactly this key name before "=". A parsed name never starts or
// ends in a blank, but one cut short by a zero byte in the file can end in one ("k;" of "k;\0=2"),
// and a script may give any name; written as it stands, such a name would read back as another
// key ("k"), which the reader would then take in place of that key's own value.
bool KeyReadsBack(const char* k) {
    size_t n = std::strlen(k);
    if (n == 0) return true;
    return !IsBlank(k[0]) && k[0] != '[' && !IsBlank(k[n - 1]) && std::strchr(k, '=') == nullptr;
}
// The same for a section's name between '[' and ']'.
bool SectionReadsBack(const char* name) {
    return std::strchr(name, ']') == nullptr;
}
} // namespace

IniFile::IniFile() = default;

IniFile::IniFile(const char* fileName, bool log) {
    m_fileName = fileName ? Copy(fileName) : nullptr;
    if (log) {
        ReadText();
        TraceConsole->Output("%s file contents: %s\n", fileName ? fileName : "", m_text ? m_text : "");
    }
    Parse();
}

IniFile::~IniFile() {
    while (Section* s = m_sections) {
        m_sections = s->next;
        FreeSection(s);
    }
    for (auto* b = static_cast<StoreBlock*>(m_store); b;) {
        StoreBlock* previous = b->previous;
        MemoryManager_Free(b);
        b = previous;
    }
    for (char* text : m_texts) MemoryManager_Free(text);
    MemoryManager_Free(m_fileName);
    MemoryManager_Free(m_text);
}

void* IniFile::Store(size_t n) {
    n = (n + 7) & ~size_t(7);
    auto* b = static_cast<StoreBlock*>(m_store);
    if (!b || b->size - b->used < n) {
        const size_t size = b ? std::min(b->size * 2, kLargestBlock) : kFirstBlock;
        auto* fresh = static_cast<StoreBlock*>(MM_ALLOC(uint32_t(sizeof(StoreBlock) + size), false));
        *fresh = StoreBlock{b, size, 0};
        m_store = b = fresh;
    }
    void* p = reinterpret_cast<char*>(b + 1) + b->used;
    b->used += n;
    return p;
}


void IniFile::OpenFromString(const char* text) {
    MemoryManager_Free(m_text);
    m_size = text ? int32_t(std::strlen(text)) : 0;
    m_text = Copy(text);
    Parse();
}

void IniFile::SkipBlanks() {
    while (m_position < m_size && IsBlank(m_text[m_position])) {
        char c = m_text[m_position];
        if (c == '#' || c == ';') {
            while (m_position < m_size && m_text[m_position] != '\r' && m_text[m_position] != '\n') ++m_position;
            if (m_position < m_size && m_text[m_position] == '\r') ++m_position;
            if (m_position < m_size && m_text[m_position] == '\n') ++m_position;
            ++m_lines;
            continue;
        }
        if (c == '\n') ++m_lines;
        ++m_position;
    }
}

namespace {
// The position of the first c at or after from, or size when there is none.
int32_t Next(const char* text, int32_t from, int32_t size, char c) {
    if (from >= size) return size;
    const void* at = std::memchr(text + from, c, size_t(size - from));
    return at ? int32_t(static_cast<const char*>(at) - text) : size;
}
} // namespace

bool IniFile::ReadHeader(char** name) {
    SkipBlanks();
    m_position = Next(m_text, m_position, m_size, '[');
    if (m_position >= m_size) return false;
    int32_t begin = ++m_position;
    m_position = Next(m_text, m_position, m_size, ']');
    if (m_position >= m_size) return false;
    *name = m_text + begin;
    m_text[m_position++] = '\0'; // the ']'
    return true;
}

// True when a key line was read; *key stays null when the pair was dropped.
bool IniFile::ReadKeyLine(char** key, char** value) {
    *key = *value = nullptr;
    SkipBlanks();
    if (m_position >= m_size || m_text[m_position] == '[') return false;
    int32_t begin = m_position;
    m_position = Next(m_text, m_position, m_size, '=');
    if (m_position >= m_size) return false;
    int32_t end = m_position;
    while (end > begin && IsBlank(m_text[end - 1])) --end;
    ++m_position;
    int32_t lines = m_lines;
    SkipBlanks();
    if (m_lines != lines) return true;
    char* t = m_text;
    int32_t vBegin = m_position, vEnd;
    if (m_position < m_size && (t[m_position] == '"' || t[m_position] == '\'')) {
        char quote = t[m_position++];
        vBegin = m_position;
        while (m_position < m_size && t[m_position] != quote && t[m_position] != '\r' && t[m_position] != '\n')
            ++m_position;
        vEnd = m_position;
        if (m_position < m_size && t[m_position] == quote)
            while (m_position < m_size && t[m_position] != '\r' && t[m_position] != '\n') ++m_position;
    } else {
        while (m_position < m_size && !EndsValue(t[m_position])) ++m_position;
        vEnd = m_position;
    }
    while (vEnd > vBegin && IsSpace(t[vEnd - 1])) --vEnd;
    // The two are ended in place. The bytes that end them (a line break, a comment's '#') are
    // skipped first, as the next key line would skip them.
    SkipBlanks();
    t[end] = '\0';
    t[vEnd] = '\0';
    *key = t + begin;
    *value = t + vBegin;
    return true;
}

void IniFile::AddSection(char* name, bool own) {
    auto* s = own ? (Section*)MM_ALLOC(sizeof(Section), true) : static_cast<Section*>(Store(sizeof(Section)));
    *s = Section{m_sections, nullptr, name, own};
    m_sections = s;
    m_found = nullptr;
}

void IniFile::ReadText() {
    if (m_text || !m_fileName) return;
    int32_t size = 0;
    uint8_t* bytes = LoadSave_SaveFileExists(m_fileName) ? LoadSave_ReadSaveFile(m_fileName, &size)
                                                         : LoadSave_ReadBundleFile(m_fileName, &size);
    if (!bytes) return;
    m_text = (char*)bytes;
    m_size = size;
}

void IniFile::Parse() {
    ReadText();
    if (!m_text) return;
    m_position = m_size >= 3 && std::memcmp(m_text, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
    m_lines = 0;
    char* name = nullptr;
    if (ReadHeader(&name)) {
        AddSection(name, false);
        while (m_position < m_size) {
            char *key, *value;
            if (ReadKeyLine(&key, &value)) {
                if (!key) continue;
                auto* k = static_cast<Key*>(Store(sizeof(Key)));
                *k = Key{m_sections->keys, key, value, false, false};
                m_sections->keys = k;
            } else if (m_position < m_size && m_text[m_position] == '[') {
                if (!ReadHeader(&name)) break;
                AddSection(name, false);
            } else {
                break;
            }
        }
    }
    // The names and values read lie in the text: it is kept with the document.
    m_texts.push_back(m_text);
    m_text = nullptr;
}

IniFile::Section* IniFile::FindSection(const char* section) {
    if (!section) return nullptr;
    if (m_found && std::strcmp(m_found->name, section) == 0) return m_found;
    for (Section* s = m_sections; s; s = s->next)
        if (std::strcmp(s->name, section) == 0) return m_found = s;
    return nullptr;
}

IniFile::Key* IniFile::FindKey(const char* section, const char* key) {
    Section* s = FindSection(section);
    if (!s || !key) return nullptr;
    for (Key* k = s->keys; k; k = k->next)
        if (std::strcmp(k->key, key) == 0) return k;
    return nullptr;
}

const char* IniFile::ReadString(const char* section, const char* key, const char* fallback) {
    Key* k = FindKey(section, key);
    return k ? k->value : fallback;
}

int32_t IniFile::ReadInt(const char* section, const char* key, int32_t fallback) {
    Key* k = FindKey(section, key);
    if (!k) return fallback;
    const char* p = k->value;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f') ++p;
    if (!(*p == '+' || *p == '-' || (*p >= '0' && *p <= '9'))) return 0;
    long long v = std::strtoll(p, nullptr, 10);
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v);
}

bool IniFile::WriteString(const char* section, const char* key, const char* value) {
    m_dirty = true;
    if (section && std::strcmp(section, "SYSTEM_COMMAND") == 0) {
        if (key && value && std::strcmp(key, "INI_FILE_FLUSH") == 0 && std::strcmp(value, "NOW") == 0)
            MemoryManager_Free(Flush());
        return true;
    }
    if (!section || !key) return false;
    if (Key* k = FindKey(section, key)) {
        char* copy = Copy(value);
        if (k->ownValue) MemoryManager_Free(k->value);
        k->value = copy;
        k->ownValue = true;
        return true;
    }
    Section* s = FindSection(section);
    if (!s) {
        AddSection(Copy(section), true);
        s = m_sections;
    }
    auto* k = (Key*)MM_ALLOC(sizeof(Key), true);
    *k = Key{s->keys, Copy(key), Copy(value), true, true};
    s->keys = k;
    return true;
}

bool IniFile::DeleteKey(const char* section, const char* key) {
    Section* s = FindSection(section);
    if (!s || !key) return false;
    for (Key** at = &s->keys; *at; at = &(*at)->next)
        if (std::strcmp((*at)->key, key) == 0) {
            Key* k = *at;
            *at = k->next;
            k->next = nullptr;
            FreeKeys(k);
            m_dirty = true;
            return true;
        }
    return false;
}

bool IniFile::DeleteSection(const char* section) {
    if (!section) return false;
    for (Section** at = &m_sections; *at; at = &(*at)->next)
        if (std::strcmp((*at)->name, section) == 0) {
            Section* s = *at;
            *at = s->next;
            FreeSection(s);
            m_found = nullptr;
            m_dirty = true;
            return true;
        }
    return false;
}

char* IniFile::Flush() {
    const std::string text = Text();
    return Copy(text.data(), text.size());
}

void IniFile::FlushQuietly() {
    if (m_dirty && m_fileName) Text();
}

std::string IniFile::Text() {
    // The lists run newest first: they are written from their ends, so that a document read
    // from a file is written in the file's order, and what a change added comes after it.
    std::vector<Section*> sections;
    std::vector<Key*> keys;
    size_t size = 0;
    for (Section* s = m_sections; s; s = s->next) {
        sections.push_back(s);
        size += std::strlen(s->name) + 4;
        for (Key* k = s->keys; k; k = k->next) size += std::strlen(k->key) + std::strlen(k->value) + 5;
    }
    std::string text;
    text.reserve(size);
    for (auto at = sections.rbegin(); at != sections.rend(); ++at) {
        Section* s = *at;
        // A name that would read back as another is left out, so that it can never stand in for
        // another section's or key's value; the document keeps it while it is open.
        if (!SectionReadsBack(s->name)) {
            TraceConsole->Output("INI section [%s] is left out of the file: its name would read back as another\n",
                                 s->name);
            continue;
        }
        text.append("[").append(s->name).append("]\r\n");
        keys.clear();
        for (Key* k = s->keys; k; k = k->next) keys.push_back(k);
        for (auto kt = keys.rbegin(); kt != keys.rend(); ++kt) {
            Key* k = *kt;
            if (!KeyReadsBack(k->key)) {
                TraceConsole->Output("INI key %s in [%s] is left out of the file: its name would read back as another\n",
                                     k->key, s->name);
                continue;
            }
            text.append(k->key).append("=");
            if (ReadsBackPlain(k->value)) {
                text.append(k->value);
            } else if (ReadsBackQuoted(k->value)) {
                text.append("\"").append(k->value).append("\"");
            } else {
                text.append(k->value);
                TraceConsole->Output("INI value of %s in [%s] is written as it is and will read back differently\n",
                                     k->key, s->name);
            }
            text.append("\r\n");
        }
    }
    if (m_dirty && m_fileName) {
        if (LoadSave_WriteFile(m_fileName, (const uint8_t*)text.data(), int32_t(text.size())))
            m_dirty = false;
        else
            TraceConsole->Output("INI file %s could not be written; its changes are kept\n", m_fileName);
    }
    return text;
}

// ---- The scripts' document -------------------------------------------------------------------

namespace {
IniFile* g_current = nullptr;

void Replace(IniFile* next) {
    if (g_current) {
        g_current->FlushQuietly();
        delete g_current;
    }
    g_current = next;
}

bool Undefined() {
    if (g_current) return false;
    Code_Error_ShowRuntime("Trying to read from undefined INI file", false);
    return true;
}
} // namespace

IniFile* Ini_Current() {
    return g_current;
}

IniFile* Ini_Open(const char* fileName) {
    Replace(nullptr);
    Replace(new IniFile(fileName, false));
    return g_current;
}

IniFile* Ini_OpenKeysOf(const char* fileName, const IniScan::Wanted* wanted, size_t count, size_t longestValue,
                        std::vector<bool>* tooLong) {
    Replace(nullptr); // flushed before the file is read, as by Ini_Open
    IniScan scan(wanted, count, longestValue);
    IniScan_File(fileName, &scan);
    auto* ini = new IniFile();
    if (tooLong) tooLong->assign(count, false);
    for (size_t i = 0; i < count; ++i) {
        if (const char* value = scan.Value(i)) ini->WriteString(wanted[i].section, wanted[i].key, value);
        if (tooLong) (*tooLong)[i] = scan.TooLong(i);
    }
    Replace(ini);
    return g_current;
}

IniFile* Ini_OpenFromString(const char* text) {
    Replace(nullptr);
    auto* ini = new IniFile();
    ini->OpenFromString(text);
    Replace(ini);
    return g_current;
}

char* Ini_Close(bool* written, bool wantText) {
    if (written) *written = true;
    if (!g_current) return nullptr;
    char* text = nullptr;
    if (wantText)
        text = g_current->Flush();
    else
        g_current->FlushQuietly();
    if (written) *written = !(g_current->Dirty() && g_current->FileName());
    delete g_current;
    g_current = nullptr;
    return text;
}

double Ini_ReadReal(const char* section, const char* key, double fallback) {
    if (Undefined()) return fallback;
    IniFile::Key* k = g_current->FindKey(section, key);
    if (!k) return fallback;
    const char* p = k->value;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f') ++p;
    double v;
    Common_ReadDecimalPrefix(p, p + std::strlen(p), &v);
    return v;
}

void Ini_WriteReal(const char* section, const char* key, double value) {
    if (Undefined()) return;
    char text[400];
    std::snprintf(text, sizeof text, "%f", value);
    g_current->WriteString(section, key, text);
}
