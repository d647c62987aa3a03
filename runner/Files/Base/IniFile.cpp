// IniFile: reading an INI document into its sections and keys.
#include "Files/Base/IniFile.h"
#include "Files/Code/Code_Console.h"
#include "Platform/MemoryManager.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
char* Copy(const char* begin, const char* end) {
    char* p = (char*)MM_ALLOC(size_t(end - begin) + 1, false);
    std::memcpy(p, begin, size_t(end - begin));
    p[end - begin] = '\0';
    return p;
}

// Moves begin past leading blanks and gives the end without trailing blanks and CR.
const char* Trim(const char*& begin, const char* end) {
    while (begin < end && (*begin == ' ' || *begin == '\t')) ++begin;
    while (end > begin && (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\r')) --end;
    return end;
}
} // namespace

IniFile::IniFile(const char* fileName, bool log) {
    std::string text;
    if (std::FILE* f = std::fopen(fileName ? fileName : "", "rb")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
        std::fclose(f);
    }
    if (log) TraceConsole->Output("%s file contents: %s\n", fileName ? fileName : "", text.c_str());
    Section** lastSection = &m_sections;
    Key** lastKey = nullptr;
    const char* p = text.c_str();
    const char* end = p + text.size();
    while (p < end) {
        const char* lineEnd = p;
        while (lineEnd < end && *lineEnd != '\n') ++lineEnd;
        const char* b = p;
        const char* e = Trim(b, lineEnd);
        p = lineEnd + 1;
        if (b == e || *b == ';' || *b == '#') continue;
        if (*b == '[') {
            const char* close = (const char*)std::memchr(b, ']', size_t(e - b));
            if (!close) continue;
            auto* s = (Section*)MM_ALLOC(sizeof(Section), true);
            s->name = Copy(b + 1, close);
            *lastSection = s;
            lastSection = &s->next;
            lastKey = &s->keys;
            continue;
        }
        const char* eq = (const char*)std::memchr(b, '=', size_t(e - b));
        if (!eq || !lastKey) continue;
        const char* kb = b;
        const char* ke = Trim(kb, eq);
        const char* vb = eq + 1;
        const char* ve = Trim(vb, e);
        auto* k = (Key*)MM_ALLOC(sizeof(Key), true);
        k->key = Copy(kb, ke);
        k->value = Copy(vb, ve);
        *lastKey = k;
        lastKey = &k->next;
    }
}

IniFile::~IniFile() {
    while (Section* s = m_sections) {
        m_sections = s->next;
        while (Key* k = s->keys) {
            s->keys = k->next;
            MemoryManager_Free(k->key);
            MemoryManager_Free(k->value);
            MemoryManager_Free(k);
        }
        MemoryManager_Free(s->name);
        MemoryManager_Free(s);
    }
}

IniFile::Key* IniFile::FindKey(const char* section, const char* key) {
    for (Section* s = m_sections; s; s = s->next) {
        if (std::strcmp(s->name, section) != 0) continue;
        for (Key* k = s->keys; k; k = k->next)
            if (std::strcmp(k->key, key) == 0) return k;
    }
    return nullptr;
}

int32_t IniFile::ReadInt(const char* section, const char* key, int32_t fallback) {
    Key* k = FindKey(section, key);
    if (!k) return fallback;
    long long v = std::strtoll(k->value, nullptr, 10);
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v);
}
