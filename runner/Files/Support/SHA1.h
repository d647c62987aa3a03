// SHA1: the FIPS 180-1 message digest as an incremental context.
#pragma once
#include <cstdint>

struct SHA1Context {
    uint32_t state[5]; // the digest once computed
    uint32_t lengthLow, lengthHigh; // message length in bits
    uint8_t block[64];
    int32_t blockIndex;
    bool computed;
    bool corrupted; // fed after the end, or past 2^64 bits
};

void SHA1_Init(SHA1Context* context);
// Adds bytes; after SHA1_Final (or an overflow) it only marks the context corrupted.
void SHA1_Update(SHA1Context* context, const uint8_t* bytes, uint32_t length);
// Completes the message once; 0 for a corrupted context, else 1.
int SHA1_Final(SHA1Context* context);
// The digest as 40 lower-case hexadecimal digits (each state word most significant first).
void SHA1_ToText(const SHA1Context* context, char out[41]);
