// SHA1: the FIPS 180-1 message digest.
#include "Files/Support/SHA1.h"

#include <cstdio>
#include <cstring>

namespace {
// Computes SHA-1 digests incrementally with big-endian words. SHA1_Update feeds bytes one at a
// time into the 64-byte block and runs Transform whenever it fills. SHA1_Final pads, appends the
// 64-bit bit count and runs the last Transform. The corrupted flag stops all further input once a
// length overflow or an update after finishing sets it, and SHA1_Final then returns 0. The digest
// stays in the five state words, which SHA1_ToText prints.
inline uint32_t Rotate(uint32_t x, int s) { return (x << s) | (x >> (32 - s)); }

void Transform(SHA1Context* c) {
    uint32_t w[80];
    for (int i = 0; i < 16; ++i)
        w[i] = uint32_t(c->block[4 * i]) << 24 | uint32_t(c->block[4 * i + 1]) << 16 |
               uint32_t(c->block[4 * i + 2]) << 8 | uint32_t(c->block[4 * i + 3]);
    // Extends the 16 block words to the 80-word schedule.
    for (int i = 16; i < 80; ++i) w[i] = Rotate(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    uint32_t a = c->state[0], b = c->state[1], cc = c->state[2], d = c->state[3], e = c->state[4];
    for (int i = 0; i < 80; ++i) {
        uint32_t f, k;
        if (i < 20) f = (b & cc) | (~b & d), k = 0x5A827999;
        else if (i < 40) f = b ^ cc ^ d, k = 0x6ED9EBA1;
        else if (i < 60) f = (b & cc) | (b & d) | (cc & d), k = 0x8F1BBCDC;
        else f = b ^ cc ^ d, k = 0xCA62C1D6;
        uint32_t t = Rotate(a, 5) + f + e + w[i] + k;
        e = d, d = cc, cc = Rotate(b, 30), b = a, a = t;
    }
    c->state[0] += a, c->state[1] += b, c->state[2] += cc, c->state[3] += d, c->state[4] += e;
    // Resetting the index here starts the next byte in a fresh block; SHA1_Final's padding relies
    // on this.
    c->blockIndex = 0;
}
} // namespace

void SHA1_Init(SHA1Context* c) {
    std::memset(c, 0, sizeof *c);
    c->state[0] = 0x67452301, c->state[1] = 0xEFCDAB89, c->state[2] = 0x98BADCFE, c->state[3] = 0x10325476;
    c->state[4] = 0xC3D2E1F0;
}

void SHA1_Update(SHA1Context* c, const uint8_t* bytes, uint32_t length) {
    if (length == 0) return;
    // Input after finishing, or after corruption, marks the context corrupted.
    if (c->computed || c->corrupted) {
        c->corrupted = true;
        return;
    }
    for (uint32_t i = 0; i < length && !c->corrupted; ++i) {
        c->block[c->blockIndex++] = bytes[i];
        c->lengthLow += 8;
        // lengthLow wraps to 0 after 2^32 bits and carries into lengthHigh; when both wrap, the
        // context is corrupted.
        if (c->lengthLow == 0 && ++c->lengthHigh == 0) c->corrupted = true;
        if (c->blockIndex == 64) Transform(c);
    }
}

int SHA1_Final(SHA1Context* c) {
    if (c->corrupted) return 0;
    if (!c->computed) {
        c->block[c->blockIndex++] = 0x80;
        // When the 0x80 byte leaves no room for the 8-byte length, this block is zero-filled and
        // transformed first. For example, 60 data bytes leave the index at 61.
        if (c->blockIndex > 56) {
            while (c->blockIndex < 64) c->block[c->blockIndex++] = 0;
            Transform(c);
        }
        while (c->blockIndex < 56) c->block[c->blockIndex++] = 0;
        for (int i = 0; i < 4; ++i) {
            c->block[56 + i] = uint8_t(c->lengthHigh >> (24 - 8 * i));
            c->block[60 + i] = uint8_t(c->lengthLow >> (24 - 8 * i));
        }
        Transform(c);
        std::memset(c->block, 0, sizeof c->block);
        // With computed set, a later SHA1_Final returns 1 without changing the state.
        c->computed = true;
    }
    return 1;
}

void SHA1_ToText(const SHA1Context* c, char out[41]) {
    // Eight hex digits per state word, 40 in all, with the last snprintf writing the terminator at
    // out[40].
    for (int i = 0; i < 5; ++i) snprintf(out + 8 * i, 9, "%08x", c->state[i]);
}
