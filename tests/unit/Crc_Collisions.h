// Keys with chosen CRC-32s, as a hostile level file could choose them: keys that share the low
// bits of their CRC, and keys of given CRCs. For the map tests and benchmarks.
//
// CRC-32 is affine over GF(2): two texts of one length differ in their CRC by a linear function
// of the bits they differ in. Each of 48 letters here is 'a' or 'b'. Gaussian elimination over
// the effects of the 48 choices gives, for any wanted CRC, a key that has it, and the choices
// that change none of the wanted bits: a space of at least 2^(48 - bits) keys, walked by a Gray
// code.
#pragma once
#include "Files/Support/Support_Map.h"

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

class CrcKeys {
  public:
    // Elimination over the bits of mask.
    explicit CrcKeys(uint32_t mask = 0xFFFFFFFFu) {
        for (int32_t i = 0; i < kLetters; ++i) {
            std::string flipped = kBase;
            flipped[size_t(i)] = 'b';
            m_free.push_back({(Crc32_String(flipped.c_str()) ^ BaseCrc()) & mask, uint64_t(1) << i});
        }
        for (int32_t bit = 0; bit < 32; ++bit) {
            size_t pivot = m_free.size();
            for (size_t r = 0; r < m_free.size() && pivot == m_free.size(); ++r)
                if (m_free[r].effect >> bit & 1) pivot = r;
            if (pivot == m_free.size()) continue;
            const Row p = m_free[pivot];
            m_free.erase(m_free.begin() + ptrdiff_t(pivot));
            for (Row& r : m_free)
                if (r.effect >> bit & 1) r.effect ^= p.effect, r.places ^= p.places;
            m_pivots.push_back({p, bit});
        }
    }

    // count keys (fewer when the space holds fewer) whose CRCs agree on the mask's bits.
    std::vector<std::string> Sharing(int32_t count) const {
        std::vector<std::string> keys;
        uint64_t places = 0;
        for (int32_t k = 0; k < count && uint64_t(k) < (uint64_t(1) << m_free.size()); ++k) {
            if (k > 0) places ^= m_free[size_t(std::countr_zero(uint32_t(k)))].places;
            keys.push_back(Key(places));
        }
        return keys;
    }

    // A key whose CRC-32 is crc on the mask's bits (the whole CRC with the default mask).
    std::string WithCrc(uint32_t crc) const {
        uint32_t rest = crc ^ BaseCrc();
        uint64_t places = 0;
        for (const Pivot& p : m_pivots)
            if (rest >> p.bit & 1) rest ^= p.row.effect, places ^= p.row.places;
        return Key(places);
    }

  private:
    static constexpr int32_t kLetters = 48;
    inline static const std::string kBase = std::string(kLetters, 'a');
    struct Row {
        uint32_t effect;
        uint64_t places;
    };
    struct Pivot {
        Row row;
        int32_t bit;
    };
    std::vector<Row> m_free;
    std::vector<Pivot> m_pivots;

    static uint32_t BaseCrc() { return Crc32_String(kBase.c_str()); }
    static std::string Key(uint64_t places) {
        std::string key = kBase;
        for (int32_t i = 0; i < kLetters; ++i)
            if (places >> i & 1) key[size_t(i)] = 'b';
        return key;
    }
};

inline std::vector<std::string> Crc_KeysSharingBits(int32_t count, int32_t bits) {
    return CrcKeys(bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1).Sharing(count);
}
