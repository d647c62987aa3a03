// MD5: the RFC 1321 message digest as an incremental context.
#pragma once
#include <cstdint>

struct MD5Context {
    uint32_t bits[2];   // message length in bits: low, high
    uint32_t state[4];
    uint8_t block[64];
    uint8_t digest[16]; // filled by MD5_Final
};

void MD5_Init(MD5Context* context);
void MD5_Update(MD5Context* context, const uint8_t* bytes, uint32_t length);
// The standard completion; the digest's state words little-endian.
void MD5_Final(MD5Context* context);
// The digest as 32 lower-case hexadecimal digits and a terminator.
void MD5_ToText(const MD5Context* context, char out[33]);
