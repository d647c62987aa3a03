// Common: joining texts, the random generator, narrow/wide copies, the '#' rule, the
// microsecond clock and the paced wait, base64.
#include "Files/Base/Common.h"
#include "Files/Code/Code_Value.h"
#include "Platform/Platform_Services.h"
#include "Platform/MemoryManager.h"
#include "Platform/StaticTables.h"

#include <cerrno>
#include <cstring>
#include <sys/prctl.h>
#include <ctime>
#include <locale.h>
#include <stdlib.h>
#include <string>

namespace {
uint64_t SystemNow() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000u + uint64_t(ts.tv_nsec) / 1000u;
}

void SystemSleepUs(uint64_t us) {
    // The default 50 us of timer slack, and the wake-up latency it adds, would eat into the
    // millisecond the wait keeps for its spin.
    static const bool tight = prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0) == 0;
    (void)tight;
    timespec ts{time_t(us / 1000000u), long(us % 1000000u) * 1000L};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

const CommonClockSource kSystemClock{SystemNow, SystemSleepUs};
const CommonClockSource* g_clock = &kSystemClock;
uint64_t g_start = 0;
} // namespace

void Common_SetClockSource(const CommonClockSource* source) {
    g_clock = source ? source : &kSystemClock;
    g_start = 0;
}

void Common_StartTimer() { g_start = g_clock->now(); }

uint64_t Common_TimerStartReading() { return g_start; }

uint64_t Common_TimeMicroseconds() { return g_clock->now() - g_start; }

void Common_WaitMicroseconds(uint64_t t) {
    if ((int64_t)t <= 0) return;
    if (t > 3000000u) t = 3000000u;
    uint64_t start = Common_TimeMicroseconds();
    uint64_t deadline = start + t;
    if (t >= 2000) g_clock->sleepUs(t - 1000);
    for (;;) {
        PumpMessages();
        uint64_t now = Common_TimeMicroseconds();
        if (now < start || now >= deadline) break;
    }
}

void Common_Wait(uint64_t t) { Common_WaitMicroseconds(t); }

// ---- Joining texts ---------------------------------------------------------------------------

char* Common_Concat(char* block, const char* s1, const char* s2, const char* s3, const char* s4, const char* s5,
                    const char* s6, const char* s7, const char* s8, const char* s9, const char* s10) {
    const char* pieces[10] = {s1, s2, s3, s4, s5, s6, s7, s8, s9, s10};
    size_t lengths[10] = {};
    size_t total = 0;
    uintptr_t oldBegin = uintptr_t(block), oldEnd = oldBegin + MemoryManager_GetSize(block);
    int first = -1;         // the first piece that is not skipped
    bool appending = false; // that piece is the block itself: its text stays where it is
    bool aliased = false;   // some other piece lies inside the block
    for (int i = 0; i < 10; ++i) {
        if (!pieces[i] || !*pieces[i]) {
            pieces[i] = nullptr;
            continue;
        }
        lengths[i] = std::strlen(pieces[i]);
        total += lengths[i];
        bool inside = block && uintptr_t(pieces[i]) >= oldBegin && uintptr_t(pieces[i]) < oldEnd;
        if (first < 0) {
            first = i;
            appending = inside && pieces[i] == block;
            if (inside && !appending) aliased = true;
        } else if (inside) {
            aliased = true;
        }
    }
    if (total == 0) return nullptr;
    uint32_t bytes = MemoryManager_ArraySize(total + 1, 1);

    // A piece taken from the block anywhere but at its start would be overwritten (or moved)
    // while the block is filled, so such a join is built in a new block.
    if (aliased) appending = false;
    char* out = aliased ? (char*)MM_ALLOC(bytes, false) : (char*)MM_REALLOC(block, bytes);
    char* w = out;
    for (int i = 0; i < 10; ++i) {
        if (!pieces[i]) continue;
        if (!(appending && i == first)) std::memcpy(w, pieces[i], lengths[i]);
        w += lengths[i];
    }
    *w = '\0';
    if (aliased) MemoryManager_Free(block);
    return out;
}

// ---- Random generator ------------------------------------------------------------------------

namespace {
struct RandomState {
    uint32_t words[16];
    uint32_t index;
    int32_t seed;
};

// The seeding generator works on 32-bit signed numbers: done here in unsigned arithmetic,
// which wraps the same way; the arithmetic shift does not matter, since only bits 16 to 30
// of the product are kept.
constexpr RandomState SeededState(int32_t seed) {
    RandomState state{};
    state.seed = seed;
    uint32_t x = uint32_t(seed);
    for (uint32_t& word : state.words) {
        x = ((x * 214013u + 2531011u) >> 16) & 0x7FFFu;
        word = x;
    }
    state.index = 0;
    return state;
}

RandomState g_random = SeededState(0);

void SeedWithZero() { Random_Seed(0); }
StaticTableRegistrar g_randomTable(StaticTable::RandomState, SeedWithZero, nullptr);
} // namespace

int32_t Random_Seed(int32_t seed) {
    g_random = SeededState(seed);
    return seed;
}

int32_t Random_GetSeed() { return g_random.seed; }

uint32_t Random_Next() {
    uint32_t* s = g_random.words;
    uint32_t i = g_random.index;
    uint32_t a = s[i];
    uint32_t c = s[(i + 13) & 15];
    uint32_t b = a ^ c ^ (a << 16) ^ (c << 15);
    c = s[(i + 9) & 15];
    c ^= c >> 11;
    a = s[i] = b ^ c;
    uint32_t d = a ^ ((a & 0xFED22169u) << 5);
    i = (i + 15) & 15;
    a = s[i];
    s[i] = a ^ b ^ d ^ (a << 2) ^ (b << 18) ^ (c << 28);
    g_random.index = i;
    return s[i];
}

double Random_NextReal(double x) {
    double u = Random_Next() / 4294967296.0;
    return x == 1.0 ? u : x * u;
}

int32_t Random_NextInt(int32_t n) {
    uint32_t m = n < 0 ? 0u - uint32_t(n) : uint32_t(n);
    if (m == 0) return 0; // draws nothing
    return int32_t(Random_Next() % m);
}

// ---- Narrow and wide copies ------------------------------------------------------------------

char16_t* Common_WideFromNarrow(const char* text) {
    if (!text) return nullptr;
    size_t n = std::strlen(text);
    auto* w = (char16_t*)MM_ALLOC(MemoryManager_ArraySize(n + 1, sizeof(char16_t)), false);
    for (size_t i = 0; i < n; ++i) w[i] = char16_t(uint8_t(text[i]));
    w[n] = 0;
    return w;
}

char* Common_NarrowFromWide(const char16_t* text) {
    if (!text) return nullptr;
    size_t n = 0;
    while (text[n]) ++n;
    auto* s = (char*)MM_ALLOC(MemoryManager_ArraySize(n + 1, 1), false);
    for (size_t i = 0; i < n; ++i) s[i] = char(uint8_t(text[i] & 0xFF));
    s[n] = '\0';
    return s;
}

// ---- The '#' rule ----------------------------------------------------------------------------

int32_t Common_HashToNewline(char* text) {
    if (!text) return 0;
    const char* r = text;
    char* w = text; // never ahead of r: the result is never longer than the text
    int32_t count = 0;
    bool afterBackslash = false;
    while (*r) {
        const char* start = r;
        Utf8_Decode(&r);
        size_t n = size_t(r - start);
        if (n == 1 && *start == '#') {
            if (afterBackslash)
                w[-1] = '#'; // the backslash becomes the '#', already counted
            else {
                *w++ = '\r';
                ++count;
            }
            afterBackslash = false;
            continue;
        }
        std::memmove(w, start, n);
        w += n;
        ++count;
        afterBackslash = n == 1 && *start == '\\';
    }
    *w = '\0';
    return count;
}

// ---- Base64 ----------------------------------------------------------------------------------

namespace {
const char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}
} // namespace

void Base64_Encode(const uint8_t* source, int32_t length, char* out) {
    if (!out) return;
    char* w = out;
    int32_t i = 0;
    for (; length - i >= 3; i += 3) {
        uint32_t g = uint32_t(source[i]) << 16 | uint32_t(source[i + 1]) << 8 | source[i + 2];
        *w++ = kBase64Alphabet[g >> 18];
        *w++ = kBase64Alphabet[(g >> 12) & 63];
        *w++ = kBase64Alphabet[(g >> 6) & 63];
        *w++ = kBase64Alphabet[g & 63];
    }
    if (length - i > 0) {
        bool two = length - i == 2;
        uint32_t g = uint32_t(source[i]) << 16 | (two ? uint32_t(source[i + 1]) << 8 : 0u);
        *w++ = kBase64Alphabet[g >> 18];
        *w++ = kBase64Alphabet[(g >> 12) & 63];
        *w++ = two ? kBase64Alphabet[(g >> 6) & 63] : '=';
        *w++ = '=';
    }
    *w = '\0'; // also for no bytes at all: the caller's buffer then holds the empty text
}

void Base64_Decode(const char* text, uint8_t* out, int32_t capacity, bool terminate) {
    int32_t written = 0;
    auto put = [&](uint32_t byte) {
        if (written < capacity - 1) out[written++] = uint8_t(byte);
    };
    if (text) {
        uint32_t group = 0;
        int k = 0;
        for (const char* p = text; *p; ++p) {
            int v = Base64Value(*p);
            if (v < 0) break; // '=' or a character outside the alphabet ends the data
            group = group << 6 | uint32_t(v);
            if (++k == 4) {
                put(group >> 16);
                put(group >> 8);
                put(group);
                group = 0;
                k = 0;
            }
        }
        if (k >= 2) {
            group <<= 6 * (4 - k);
            put(group >> 16);
            if (k == 3) put(group >> 8);
        }
    }
    if (terminate && written < capacity) out[written] = 0;
}

// ---- Decimal numbers -------------------------------------------------------------------------

int32_t Common_ReadDecimalPrefix(const char* text, const char* end, double* value) {
    *value = 0;
    if (!text || text >= end) return 0;
    auto digit = [&](const char* p) { return p < end && *p >= '0' && *p <= '9'; };
    const char* p = text;
    if (*p == '+' || *p == '-') ++p;
    const char* mantissa = p;
    while (digit(p)) ++p;
    bool whole = p > mantissa;
    bool fraction = false;
    if (p < end && *p == '.') {
        const char* f = p + 1;
        while (digit(f)) ++f;
        fraction = f > p + 1;
        if (whole || fraction) p = f;
    }
    if (!whole && !fraction) return 0;
    if (p < end && (*p == 'e' || *p == 'E')) {
        const char* e = p + 1;
        if (e < end && (*e == '+' || *e == '-')) ++e;
        if (digit(e)) {
            while (digit(e)) ++e;
            p = e;
        }
    }
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    std::string number(text, size_t(p - text));
    *value = strtod_l(number.c_str(), nullptr, c);
    return int32_t(p - text);
}
