// MD5: the RFC 1321 message digest.
#include "Files/Support/MD5.h"

#include <cstdio>
#include <cstring>

namespace {
// Computes MD5 digests incrementally. MD5_Init sets the four state words and a zero length.
// MD5_Update copies bytes into the 64-byte block, counts the length in bits across two words and
// runs Transform on each full block. MD5_Final pads, appends the length and writes the digest
// bytes. Words are read and written little-endian, and MD5_ToText must follow MD5_Final.
inline uint32_t Rotate(uint32_t x, int s) { return (x << s) | (x >> (32 - s)); }

constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};
constexpr int kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                            5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                            4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                            6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

// Runs 64 steps in four rounds of 16, each round with its own mixing function and message-word
// order g. For example, step 17 uses g = (5·17+1) % 16 = 6.
void Transform(uint32_t state[4], const uint8_t block[64]) {
    uint32_t m[16];
    // Each message word is built from four bytes, least significant first.
    for (int i = 0; i < 16; ++i)
        m[i] = uint32_t(block[4 * i]) | uint32_t(block[4 * i + 1]) << 8 | uint32_t(block[4 * i + 2]) << 16 |
               uint32_t(block[4 * i + 3]) << 24;
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i) {
        uint32_t f;
        int g;
        if (i < 16) f = (b & c) | (~b & d), g = i;
        else if (i < 32) f = (d & b) | (~d & c), g = (5 * i + 1) % 16;
        else if (i < 48) f = b ^ c ^ d, g = (3 * i + 5) % 16;
        else f = c ^ (b | ~d), g = (7 * i) % 16;
        // Rotates the four registers: the new b absorbs the step's result and the old d moves to
        // a.
        uint32_t next = d;
        d = c;
        c = b;
        b = b + Rotate(a + f + kSine[i] + m[g], kShift[i]);
        a = next;
    }
    state[0] += a, state[1] += b, state[2] += c, state[3] += d;
}
} // namespace

void MD5_Init(MD5Context* c) {
    std::memset(c, 0, sizeof *c);
    c->state[0] = 0x67452301, c->state[1] = 0xefcdab89, c->state[2] = 0x98badcfe, c->state[3] = 0x10325476;
}

void MD5_Update(MD5Context* c, const uint8_t* bytes, uint32_t length) {
    // Bytes already waiting in the block: the bit count over 8, mod 64. For example, after 100
    // bytes the count is 800 bits, giving 36.
    uint32_t used = (c->bits[0] >> 3) & 63;
    uint32_t before = c->bits[0];
    c->bits[0] += length << 3;
    // The low word wrapped, so one is carried into the high word.
    if (c->bits[0] < before) ++c->bits[1];
    // Adds the top bits of length·8 that the shift above discards.
    c->bits[1] += length >> 29;
    while (length > 0) {
        // Takes what fits in the block or what is left of the input, whichever is smaller.
        uint32_t take = 64 - used < length ? 64 - used : length;
        std::memcpy(c->block + used, bytes, take);
        used += take, bytes += take, length -= take;
        if (used == 64) {
            Transform(c->state, c->block);
            used = 0;
        }
    }
}

void MD5_Final(MD5Context* c) {
    uint8_t length[8];
    // The length is captured before padding, because padding goes through MD5_Update and changes
    // the count.
    for (int i = 0; i < 8; ++i) length[i] = uint8_t(c->bits[i / 4] >> (8 * (i % 4)));
    static const uint8_t kPad[64] = {0x80};
    uint32_t used = (c->bits[0] >> 3) & 63;
    // Pads to 56 bytes mod 64 with 0x80 then zeros. For example, 36 bytes used gives 20 bytes of
    // padding, and 60 used gives 60, ending at byte 56 of the next block.
    MD5_Update(c, kPad, used < 56 ? 56 - used : 120 - used);
    MD5_Update(c, length, 8);
    for (int i = 0; i < 16; ++i) c->digest[i] = uint8_t(c->state[i / 4] >> (8 * (i % 4)));
}

void MD5_ToText(const MD5Context* c, char out[33]) {
    // Each snprintf writes two digits and a terminator, and the next pair overwrites it; the last
    // terminator lands at out[32].
    for (int i = 0; i < 16; ++i) snprintf(out + 2 * i, 3, "%02x", c->digest[i]);
}
