// IniScan: the INI reader's rules as a machine fed bytes, keeping the values of the keys asked
// for and nothing else.
#include "Files/Base/IniScan.h"
#include "Files/Base/LoadSave.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {
// Cut off the end of a key: the reader's blank bytes.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '#' || c == ';'; }
// Cut off the end of a value.
bool IsSpace(char c) { return c == ' ' || c == '\t'; }

// The bytes that end an unquoted value, as a table: the scan of a value is the one loop that
// meets nearly every byte of a large file.
struct PlainEnds {
    bool at[256] = {};
    PlainEnds() {
        for (unsigned char c : {'#', ';', '\r', '\n'}) at[c] = true;
    }
};
const PlainEnds kPlainEnds;

// The first byte at or after p that ends an unquoted value, or end. Eight bytes are tested at
// once while none of them can be one: a byte equal to c leaves a zero byte in v ^ c...c, which
// (x - 0x01...01) & ~x & 0x80...80 finds.
const char* PlainEnd(const char* p, const char* end) {
    constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
    auto holds = [](uint64_t v, unsigned char c) {
        const uint64_t x = v ^ (kOnes * c);
        return (x - kOnes) & ~x & kHighs;
    };
    for (uint64_t v; end - p >= 8; p += 8) {
        std::memcpy(&v, p, 8);
        if (holds(v, '#') | holds(v, ';') | holds(v, '\r') | holds(v, '\n')) break;
    }
    while (p < end && !kPlainEnds.at[static_cast<unsigned char>(*p)]) ++p;
    return p;
}

// Empties a run and keeps its room for the next name or value.
void Restart(IniScan::Run& run) {
    run.start.clear();
    run.length = run.trimmed = 0;
}

const char* LineEnd(const char* p, const char* end) {
    while (p < end && *p != '\r' && *p != '\n') ++p;
    return p;
}
} // namespace

IniScan::IniScan(const Wanted* wanted, size_t count, size_t longestValue)
    : m_wanted(wanted, wanted + count), m_values(count), m_found(count, false), m_tooLong(count, false),
      m_longestValue(longestValue) {
    for (const Wanted& w : m_wanted)
        m_longestName = std::max({m_longestName, std::strlen(w.section), std::strlen(w.key)});
}

void IniScan::Feed(const char* bytes, size_t n) {
    const char* p = bytes;
    const char* end = bytes + n;
    if (m_state == State::Mark) {
        // The reader starts after EF BB BF; any other first three bytes are text.
        while (p < end && m_mark.size() < 3) m_mark += *p++;
        if (m_mark.size() < 3) return;
        m_state = State::Lead;
        if (m_mark != "\xEF\xBB\xBF")
            for (const char* q = m_mark.data(); q < m_mark.data() + 3;) q = Step(q, m_mark.data() + 3);
        m_mark.clear();
    }
    while (p < end) p = Step(p, end);
}

void IniScan::End() {
    if (m_state == State::Mark) {
        m_state = State::Lead;
        for (const char* q = m_mark.data(); q < m_mark.data() + m_mark.size();) q = Step(q, m_mark.data() + m_mark.size());
    }
    if (m_state == State::Comment) m_state = m_return;
    switch (m_state) {
    case State::AfterEquals: // "key=" and blanks at the very end: the empty value
        if (!m_passedLine) {
            Restart(m_value);
            CloseValue();
        }
        break;
    case State::Quoted:
    case State::Plain: CloseValue(); break;
    default: break; // a header without ']' or a key without '=' is no header or key
    }
    m_target = -1;
}

const char* IniScan::Value(size_t i) const {
    return i < m_found.size() && m_found[i] ? m_values[i].c_str() : nullptr;
}

bool IniScan::TooLong(size_t i) const {
    return i < m_tooLong.size() && m_tooLong[i];
}

// One move of the machine from p: the position it reached (never p itself unless the state
// changed to one that takes the byte at p).
const char* IniScan::Step(const char* p, const char* end) {
    switch (m_state) {
    case State::Lead:
    case State::Gap:
    case State::AfterEquals: return SkipBlanks(p, end);
    case State::Comment:
    case State::AfterQuote:
        // A comment, or the rest of a line after a closing quote, up to its line break, which
        // the blanks that follow take.
        p = LineEnd(p, end);
        if (p < end) m_state = m_state == State::Comment ? m_return : State::Gap;
        return p;
    case State::Seek: {
        // Text before the first header, whatever it holds.
        const char* at = static_cast<const char*>(std::memchr(p, '[', size_t(end - p)));
        if (!at) return end;
        Restart(m_name);
        m_state = State::Header;
        return at + 1;
    }
    case State::Header: {
        // header -> '[' name ']', the name every byte between, line breaks included
        const char* at = NameUpTo(']', p, end, nullptr);
        if (!at) return end;
        OpenSection();
        m_state = State::Gap;
        return at + 1;
    }
    case State::Key: {
        // key -> every byte up to '=', line breaks included, less its trailing blanks
        const char* at = NameUpTo('=', p, end, IsBlank);
        if (!at) return end;
        CloseKey();
        m_passedLine = false;
        m_state = State::AfterEquals;
        return at + 1;
    }
    case State::Quoted: {
        // quoted -> quote, bytes up to the same quote, CR or LF, less trailing spaces and tabs
        const char* q = p;
        while (q < end && *q != m_quote && *q != '\r' && *q != '\n') ++q;
        if (m_target >= 0) Add(m_value, p, q, m_longestValue + 1, IsSpace);
        if (q == end) return end;
        CloseValue();
        if (*q != m_quote) {
            m_state = State::Gap;
            return q;
        }
        m_state = State::AfterQuote;
        return q + 1;
    }
    case State::Plain: {
        // plain -> bytes up to '#', ';', CR or LF, less trailing spaces and tabs
        const char* q = PlainEnd(p, end);
        if (m_target >= 0) Add(m_value, p, q, m_longestValue + 1, IsSpace);
        if (q == end) return end;
        CloseValue();
        m_state = State::Gap;
        return q;
    }
    case State::Mark: break;
    }
    return end;
}

// Blanks are space, tab, CR, LF and comments ('#' or ';' to the end of the line). What the
// first byte after them starts depends on where they lie: before the first header, anything
// up to a '['; between pairs, a header or a key; after '=', a value, or nothing when they
// passed an LF or a comment (the pair is dropped; CR alone is no line break here).
const char* IniScan::SkipBlanks(const char* p, const char* end) {
    for (; p < end; ++p) {
        const char c = *p;
        if (c == ' ' || c == '\t' || c == '\r') continue;
        if (c == '\n') {
            m_passedLine = true;
            continue;
        }
        if (c == '#' || c == ';') {
            m_passedLine = true;
            m_return = m_state;
            m_state = State::Comment;
            return p + 1;
        }
        switch (m_state) {
        case State::Lead:
            Restart(m_name);
            m_state = c == '[' ? State::Header : State::Seek;
            return p + 1;
        case State::Gap:
            Restart(m_name);
            if (c == '[') {
                m_state = State::Header;
                return p + 1;
            }
            m_state = State::Key;
            return p;
        default: // after '='
            if (m_passedLine) {
                m_target = -1;
                m_state = State::Gap;
                return p;
            }
            Restart(m_value);
            if (c == '"' || c == '\'') {
                m_quote = c;
                m_state = State::Quoted;
                return p + 1;
            }
            m_state = State::Plain;
            return p;
        }
    }
    return end;
}

// The name's bytes from p up to stop, or to end when stop is not there: where stop stands, or
// null.
const char* IniScan::NameUpTo(char stop, const char* p, const char* end, bool (*cut)(char)) {
    const char* at = static_cast<const char*>(std::memchr(p, stop, size_t(end - p)));
    Add(m_name, p, at ? at : end, m_longestName + 1, cut);
    return at;
}

void IniScan::Add(Run& run, const char* p, const char* stop, size_t cap, bool (*cut)(char)) {
    const size_t n = size_t(stop - p);
    if (run.start.size() < cap) run.start.append(p, std::min(n, cap - run.start.size()));
    const char* last = stop;
    if (cut)
        while (last > p && cut(last[-1])) --last;
    if (last > p) run.trimmed = run.length + size_t(last - p);
    run.length += n;
}

// The run's start holds cap + 1 bytes when it is that long, so a zero byte that ends the text
// within cap is always seen.
bool IniScan::Text(const Run& run, size_t cap, std::string* out) {
    size_t n = std::min(run.trimmed, run.start.find('\0'));
    if (n > cap) return false;
    out->assign(run.start, 0, n);
    return true;
}

// A header read: the keys of the sections before of the same name no longer count (the last
// section of a name is the one read).
void IniScan::OpenSection() {
    m_sectionWanted = false;
    if (!Text(m_name, m_longestName, &m_section)) return;
    for (size_t i = 0; i < m_wanted.size(); ++i)
        if (m_section == m_wanted[i].section) {
            m_sectionWanted = true;
            m_found[i] = m_tooLong[i] = false;
            std::string().swap(m_values[i]);
        }
}

void IniScan::CloseKey() {
    m_target = -1;
    std::string key;
    if (!m_sectionWanted || !Text(m_name, m_longestName, &key)) return;
    for (size_t i = 0; i < m_wanted.size() && m_target < 0; ++i)
        if (m_section == m_wanted[i].section && key == m_wanted[i].key) m_target = int(i);
}

// The later of equal keys replaces the earlier, a value too long to be held included.
void IniScan::CloseValue() {
    if (m_target < 0) return;
    const size_t i = size_t(m_target);
    m_found[i] = Text(m_value, m_longestValue, &m_values[i]);
    m_tooLong[i] = !m_found[i];
    if (!m_found[i]) std::string().swap(m_values[i]);
    m_target = -1;
}

bool IniScan_File(const char* fileName, IniScan* scan) {
    char path[4096];
    std::FILE* f = fileName && LoadSave_MapReadable(path, sizeof path, fileName) ? std::fopen(path, "rb") : nullptr;
    bool read = f != nullptr;
    if (f) {
        // Read straight into the block: no second buffer between the file and the scan.
        std::setvbuf(f, nullptr, _IONBF, 0);
        constexpr size_t kBlock = 64 * 1024;
        std::unique_ptr<char[]> block(new char[kBlock]);
        size_t n;
        while ((n = std::fread(block.get(), 1, kBlock, f)) > 0) scan->Feed(block.get(), n);
        read = !std::ferror(f);
        std::fclose(f);
    }
    scan->End();
    return read;
}
