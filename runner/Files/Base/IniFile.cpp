// IniFile: parsing, look-up, change and writing of an INI document, and the one document the
// scripts have open.
#include "Files/Base/IniFile.h"
#include "Files/Base/Common.h"
#include "Files/Base/LoadSave.h"
#include "Files/Code/Code_Console.h"
#include "Files/Code/Code_Error.h"
#include "Platform/MemoryManager.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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
        MemoryManager_Free(k->key);
        MemoryManager_Free(k->value);
        MemoryManager_Free(k);
        k = next;
    }
}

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
        FreeKeys(s->keys);
        MemoryManager_Free(s->name);
        MemoryManager_Free(s);
    }
    MemoryManager_Free(m_fileName);
    MemoryManager_Free(m_text);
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

bool IniFile::ReadHeader(char** name) {
    SkipBlanks();
    while (m_position < m_size && m_text[m_position] != '[') ++m_position;
    if (m_position >= m_size) return false;
    int32_t begin = ++m_position;
    while (m_position < m_size && m_text[m_position] != ']') ++m_position;
    if (m_position >= m_size) return false;
    *name = Copy(m_text + begin, size_t(m_position - begin));
    ++m_position;
    return true;
}

// True when a key line was read; *key stays null when the pair was dropped.
bool IniFile::ReadKeyLine(char** key, char** value) {
    *key = *value = nullptr;
    SkipBlanks();
    if (m_position >= m_size || m_text[m_position] == '[') return false;
    int32_t begin = m_position;
    while (m_position < m_size && m_text[m_position] != '=') ++m_position;
    if (m_position >= m_size) return false;
    int32_t end = m_position;
    while (end > begin && IsBlank(m_text[end - 1])) --end;
    ++m_position;
    int32_t lines = m_lines;
    SkipBlanks();
    if (m_lines != lines) return true;
    const char* t = m_text;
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
        while (m_position < m_size && !std::strchr("#;\r\n", t[m_position])) ++m_position;
        vEnd = m_position;
    }
    while (vEnd > vBegin && IsSpace(t[vEnd - 1])) --vEnd;
    *key = Copy(t + begin, size_t(end - begin));
    *value = Copy(t + vBegin, size_t(vEnd - vBegin));
    return true;
}

void IniFile::AddSection(char* name) {
    auto* s = (Section*)MM_ALLOC(sizeof(Section), true);
    s->name = name;
    s->next = m_sections;
    m_sections = s;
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
        AddSection(name);
        while (m_position < m_size) {
            char *key, *value;
            if (ReadKeyLine(&key, &value)) {
                if (!key) continue;
                auto* k = (Key*)MM_ALLOC(sizeof(Key), true);
                k->key = key;
                k->value = value;
                k->next = m_sections->keys;
                m_sections->keys = k;
            } else if (m_position < m_size && m_text[m_position] == '[') {
                if (!ReadHeader(&name)) break;
                AddSection(name);
            } else {
                break;
            }
        }
    }
    MemoryManager_Free(m_text);
    m_text = nullptr;
}

IniFile::Section* IniFile::FindSection(const char* section) {
    if (!section) return nullptr;
    for (Section* s = m_sections; s; s = s->next)
        if (std::strcmp(s->name, section) == 0) return s;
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
        MemoryManager_Free(k->value);
        k->value = copy;
        return true;
    }
    Section* s = FindSection(section);
    if (!s) {
        AddSection(Copy(section));
        s = m_sections;
    }
    auto* k = (Key*)MM_ALLOC(sizeof(Key), true);
    k->key = Copy(key);
    k->value = Copy(value);
    k->next = s->keys;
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
            FreeKeys(s->keys);
            MemoryManager_Free(s->name);
            MemoryManager_Free(s);
            m_dirty = true;
            return true;
        }
    return false;
}

char* IniFile::Flush() {
    std::string text;
    for (Section* s = m_sections; s; s = s->next) {
        text.append("[").append(s->name).append("]\r\n");
        for (Key* k = s->keys; k; k = k->next) {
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
    return Copy(text.data(), text.size());
}

// ---- The scripts' document -------------------------------------------------------------------

namespace {
IniFile* g_current = nullptr;

void Replace(IniFile* next) {
    if (g_current) {
        MemoryManager_Free(g_current->Flush());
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

IniFile* Ini_OpenFromString(const char* text) {
    Replace(nullptr);
    auto* ini = new IniFile();
    ini->OpenFromString(text);
    Replace(ini);
    return g_current;
}

char* Ini_Close(bool* written) {
    if (written) *written = true;
    if (!g_current) return nullptr;
    char* text = g_current->Flush();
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
