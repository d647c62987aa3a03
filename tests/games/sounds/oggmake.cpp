// oggmake: writes the sound fixtures of the tests into a folder: sine tones as 16-bit WAV
// files and as Ogg Vorbis streams (mono, stereo, short, empty, six channels).
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {
// frames of a sine of hz at rate, amplitude 0.5, the same on every channel.
std::vector<float> Tone(int channels, int rate, int frames, double hz) {
    // Samples are interleaved frame by frame, so channel c of frame i sits at i * channels + c; in
    // a stereo tone the right channel of frame 3 is at index 7.
    std::vector<float> v(size_t(channels) * size_t(frames));
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            v[size_t(i) * channels + c] = float(0.5 * std::sin(2 * M_PI * hz * i / rate));
    return v;
}

// Writes little-endian, low byte first, as WAV needs: 0x1234 goes out as 0x34 then 0x12, and Put32
// writes its low half first in the same way.
void Put16(std::FILE* f, uint16_t v) {
    std::fputc(v & 0xFF, f);
    std::fputc(v >> 8, f);
}
void Put32(std::FILE* f, uint32_t v) {
    Put16(f, uint16_t(v));
    Put16(f, uint16_t(v >> 16));
}

bool WriteWav(const std::string& path, int channels, int rate, const std::vector<float>& samples) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    // Two bytes per 16-bit sample; the RIFF size below is this plus 36, the 44-byte header less
    // the 8 bytes of the RIFF tag and size field.
    uint32_t bytes = uint32_t(samples.size() * 2);
    std::fwrite("RIFF", 1, 4, f);
    Put32(f, 36 + bytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    Put32(f, 16);
    Put16(f, 1);
    Put16(f, uint16_t(channels));
    Put32(f, uint32_t(rate));
    // Byte rate and block align: mono at 44100 gives 88200 bytes per second and 2 bytes per frame.
    Put32(f, uint32_t(rate * channels * 2));
    Put16(f, uint16_t(channels * 2));
    Put16(f, 16);
    std::fwrite("data", 1, 4, f);
    Put32(f, bytes);
    for (float s : samples)
        Put16(f, uint16_t(int16_t(std::lround(s * 32767))));
    return std::fclose(f) == 0;
}

bool WriteOgg(const std::string& path, int channels, int rate, const std::vector<float>& samples) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, channels, rate, 0.6f) != 0) return false;
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 1); // a fixed serial: the same bytes on every build
    ogg_packet header, comment, code;
    // The three header packets are flushed onto pages of their own, so the audio packets begin on
    // a fresh page.
    vorbis_analysis_headerout(&vd, &vc, &header, &comment, &code);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comment);
    ogg_stream_packetin(&os, &code);
    ogg_page page;
    while (ogg_stream_flush(&os, &page)) {
        std::fwrite(page.header, 1, size_t(page.header_len), f);
        std::fwrite(page.body, 1, size_t(page.body_len), f);
    }
    // Audio goes in chunks of at most 1024 frames: long.ogg's 132300 frames make 129 full chunks,
    // one of 204, then a zero chunk.
    size_t frames = samples.size() / size_t(channels), at = 0;
    bool eos = false;
    while (!eos) {
        size_t n = frames - at < 1024 ? frames - at : 1024;
        if (n == 0) {
            // Writing zero frames tells the encoder the input has ended, so it gives out its last
            // blocks and marks the final packet as end of stream.
            vorbis_analysis_wrote(&vd, 0);
        } else {
            float** buffer = vorbis_analysis_buffer(&vd, int(n));
            for (size_t i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c)
                    buffer[c][i] = samples[(at + i) * size_t(channels) + size_t(c)];
            vorbis_analysis_wrote(&vd, int(n));
            at += n;
        }
        // Every block ready is analysed and turned into packets; pageout gives only full pages, so
        // a chunk may write nothing.
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet)) {
                ogg_stream_packetin(&os, &packet);
                while (ogg_stream_pageout(&os, &page)) {
                    std::fwrite(page.header, 1, size_t(page.header_len), f);
                    std::fwrite(page.body, 1, size_t(page.body_len), f);
                    if (ogg_page_eos(&page)) eos = true;
                }
            }
        }
        // When the end of input brought no page marked end of stream, the flush writes what
        // remains and stops the loop; empty.ogg reaches this on its first pass.
        if (n == 0 && !eos) {
            while (ogg_stream_flush(&os, &page)) {
                std::fwrite(page.header, 1, size_t(page.header_len), f);
                std::fwrite(page.body, 1, size_t(page.body_len), f);
            }
            eos = true;
        }
    }
    // The encoder state is cleared in reverse order of its setup.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return std::fclose(f) == 0;
}
} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: oggmake FOLDER\n");
        return 2;
    }
    std::string dir = argv[1];
    // The && chain stops at the first file that fails, leaving the later ones unwritten; at 441 Hz
    // and 44100 samples per second each period is 100 samples, so tone.wav holds one second.
    bool ok = WriteWav(dir + "/tone.wav", 1, 44100, Tone(1, 44100, 44100, 441)) &&
              WriteWav(dir + "/blip.wav", 1, 44100, Tone(1, 44100, 1000, 441)) &&
              WriteOgg(dir + "/mono22050.ogg", 1, 22050, Tone(1, 22050, 22050, 441)) &&
              WriteOgg(dir + "/stereo.ogg", 2, 44100, Tone(2, 44100, 88200, 441)) &&
              WriteOgg(dir + "/long.ogg", 1, 44100, Tone(1, 44100, 132300, 441)) &&
              WriteOgg(dir + "/short.ogg", 1, 44100, Tone(1, 44100, 1000, 441)) &&
              WriteOgg(dir + "/empty.ogg", 1, 44100, {}) &&
              WriteOgg(dir + "/six.ogg", 6, 44100, Tone(6, 44100, 4410, 441));
    if (!ok) std::fprintf(stderr, "oggmake: could not write the fixtures into %s\n", dir.c_str());
    // Exit 0 when every fixture was written, 1 when one failed, 2 on wrong usage.
    return ok ? 0 : 1;
}
