// Common: routines many modules share: joining texts, the engine's random generator, narrow and
// wide copies, the '#' line-break rule, the microsecond clock and the paced wait, and base64.
#pragma once
#include <cstdint>

// Joins the texts s1 ... s10 (null or empty ones are skipped) into block, a memory-manager
// block or null, regrown to the total length + 1, and returns it. When every text is null or
// empty the result is null and block is left as it was. A text may be block itself (or lie
// inside it): `s = Common_Concat(s, s, "more")` appends.
char* Common_Concat(char* block, const char* s1, const char* s2 = nullptr, const char* s3 = nullptr,
                    const char* s4 = nullptr, const char* s5 = nullptr, const char* s6 = nullptr,
                    const char* s7 = nullptr, const char* s8 = nullptr, const char* s9 = nullptr,
                    const char* s10 = nullptr);

// The engine's random generator: WELL512, its sixteen words seeded by a small linear
// congruential generator (so every seeded word lies in 0 to 32767). One process-wide state,
// seeded with 0 before the game starts; the same seed gives the same sequence.
int32_t Random_Seed(int32_t seed); // returns seed
// The last seed given (0 until something seeds the generator).
int32_t Random_GetSeed();
uint32_t Random_Next();
// A real in [0, x) (in (x, 0] for a negative x), in steps of x * 2^-32.
double Random_NextReal(double x);
// 0 to |n| - 1; 0 for n = 0.
int32_t Random_NextInt(int32_t n);

// Copies between narrow text and UTF-16 units, byte for unit (no UTF-8 decoding): each byte
// is zero-extended, each unit keeps its low byte. New memory-manager blocks; null gives null.
char16_t* Common_WideFromNarrow(const char* text);
char* Common_NarrowFromWide(const char16_t* text);

// The line-break rule of dialog and drawn text, in place: '#' becomes a carriage return (13),
// except that a backslash directly followed by '#' becomes a plain '#'. Returns the number of
// characters (UTF-8 code points) of the result; null gives 0.
int32_t Common_HashToNewline(char* text);

// The engine clock, in microseconds since the last Common_StartTimer.
void Common_StartTimer();
uint64_t Common_TimeMicroseconds();
// The raw clock reading (microseconds of the monotonic clock) taken by the last
// Common_StartTimer; randomize mixes it into its seed.
uint64_t Common_TimerStartReading();

// Waits t microseconds (at most 3 s), pumping window messages: when t >= 2000 it sleeps
// for all but the last millisecond, then spins on the clock for the rest.
void Common_WaitMicroseconds(uint64_t t);
void Common_Wait(uint64_t t);

// The clock's source. Tests replace it with a fake whose time moves only when they say.
struct CommonClockSource {
    uint64_t (*now)();               // monotonic microseconds
    void (*sleepUs)(uint64_t us);     // give the thread back for that long
};
// Null restores the system clock (CLOCK_MONOTONIC and nanosleep).
void Common_SetClockSource(const CommonClockSource* source);

// RFC 4648 base64 (standard alphabet, '=' padding, no line breaks). out receives 4 characters
// per started group of 3 bytes and a terminating zero: 4 * ceil(length / 3) + 1 bytes. A
// length of 0 or less gives the empty text.
void Base64_Encode(const uint8_t* source, int32_t length, char* out);
// Decodes text up to its end, its first '=' or its first character outside the alphabet (the
// rest is ignored); a final group of k characters gives k - 1 bytes. At most capacity - 1
// bytes are written; with terminate, a zero byte follows them when there is room.
void Base64_Decode(const char* text, uint8_t* out, int32_t capacity, bool terminate);

// The longest decimal number (optional sign, digits, optional fraction, optional exponent with
// its own sign) at the start of the bytes [text, end), read in the C locale into *value: the
// number of bytes it takes, 0 (and *value 0) when there is none. Nothing is skipped first.
int32_t Common_ReadDecimalPrefix(const char* text, const char* end, double* value);
