// MP3 fixtures written by hand: MPEG-1 Layer III frames, mono, 44100 Hz, 128 kbit/s, 417
// bytes each (1152 samples). A quiet frame codes no spectral value at all; a tone frame codes
// one low spectral line in each granule (Huffman table 1, pair (1, 0)), which the decoder
// turns into a steady low tone.
#pragma once
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace mp3test {

constexpr int kFrameSamples = 1152;
constexpr int kRate = 44100;

class Bits {
  public:
    explicit Bits(std::vector<uint8_t>* out) : m_out(out) {}
    void Put(uint32_t value, int count) {
        for (int i = count - 1; i >= 0; --i) {
            if (m_bit == 0) m_out->push_back(0);
            if ((value >> i) & 1) m_out->back() |= uint8_t(0x80 >> m_bit);
            m_bit = (m_bit + 1) % 8;
        }
    }

  private:
    std::vector<uint8_t>* m_out;
    int m_bit = 0;
};

inline void AppendFrame(std::vector<uint8_t>* out, bool tone, int gain = 200) {
    size_t start = out->size();
    const uint8_t header[4] = {0xFF, 0xFB, 0x90, 0xC0}; // no CRC, 128 kbit/s, 44100 Hz, mono
    out->insert(out->end(), header, header + 4);
    std::vector<uint8_t> side;
    Bits b(&side);
    b.Put(0, 9); // main data begins in this frame
    b.Put(0, 5); // private bits
    b.Put(0, 4); // scale factor selection
    for (int granule = 0; granule < 2; ++granule) {
        b.Put(tone ? 3 : 0, 12);  // part 2 and 3 length: "01" and a sign bit
        b.Put(tone ? 1 : 0, 9);   // big values: one pair
        b.Put(uint32_t(gain), 8); // global gain
        b.Put(0, 4);              // no scale factors
        b.Put(0, 1);              // long blocks
        b.Put(tone ? 1 : 0, 5);   // region 0 uses table 1
        b.Put(0, 5);
        b.Put(0, 5);
        b.Put(0, 4); // region counts
        b.Put(0, 3);
        b.Put(0, 1); // no pre-emphasis
        b.Put(0, 1);
        b.Put(0, 1);
    }
    out->insert(out->end(), side.begin(), side.end());
    if (tone) out->push_back(0x48); // granule 0: 010, granule 1: 010
    out->resize(start + 417, 0);
}

// frames frames (a tone or quiet) into path.
inline bool WriteMp3(const std::string& path, int frames, bool tone = true) {
    std::vector<uint8_t> bytes;
    for (int i = 0; i < frames; ++i) AppendFrame(&bytes, tone);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

} // namespace mp3test
