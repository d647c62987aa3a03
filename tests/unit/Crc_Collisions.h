// Keys chosen to share the low bits of their CRC-32, as a hostile level file could choose them:
// for the map tests and benchmarks.
//
// CRC-32 is affine over GF(2): two texts of one length differ in their CRC by a linear function
// of the bits they differ in. Each of 48 letters here is 'a' or 'b'; the choices that change
// none of the wanted CRC bits form a space of at least 2^(48 - bits) keys, found by Gaussian
// elimination and walked by a Gray code.
#pragma once
#include "Files/Support/Support_Map.h"

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

inline std::vector<std::string> Crc_KeysSharingBits(int32_t count, int32_t bits) {
    constexpr int32_t kLetters = 48;
    const std::string base(kLetters, 'a');
    const uint32_t wanted = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
    const uint32_t crcBase = Crc32_String(base.c_str());
    // What choosing 'b' at each place does to the wanted bits, and which places it stands for.
    struct Row {
        uint32_t effect;
        uint64_t places;
    };
    std::vector<Row> rows;
    for (int32_t i = 0; i < kLetters; ++i) {
        std::string flipped = base;
        flipped[size_t(i)] = 'b';
        rows.push_back({(Crc32_String(flipped.c_str()) ^ crcBase) & wanted, uint64_t(1) << i});
    }
    // Elimination: rows left with no effect span the keys that keep the wanted bits.
    std::vector<uint64_t> keep;
    for (int32_t bit = 0; bit < 32; ++bit) {
        size_t pivot = rows.size();
        for (size_t r = 0; r < rows.size() && pivot == rows.size(); ++r)
            if (rows[r].effect >> bit & 1) pivot = r;
        if (pivot == rows.size()) continue;
        const Row p = rows[pivot];
        rows.erase(rows.begin() + ptrdiff_t(pivot));
        for (Row& r : rows)
            if (r.effect >> bit & 1) r.effect ^= p.effect, r.places ^= p.places;
    }
    for (const Row& r : rows) keep.push_back(r.places);
    std::vector<std::string> keys;
    uint64_t places = 0;
    for (int32_t k = 0; k < count && uint64_t(k) < (uint64_t(1) << keep.size()); ++k) {
        if (k > 0) places ^= keep[size_t(std::countr_zero(uint32_t(k)))];
        std::string key = base;
        for (int32_t i = 0; i < kLetters; ++i)
            if (places >> i & 1) key[size_t(i)] = 'b';
        keys.push_back(key);
    }
    return keys;
}
