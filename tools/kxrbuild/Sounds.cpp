// Sounds: the "SOND" chunk (one 36-byte record per sound) and the "AUDO" chunk (the sounds'
// file images, each {u32 length; bytes}, on 4-byte boundaries).
#include "Context.h"

#include <cmath>
#include <cstdlib>

namespace kxr {
namespace {

// A short sound synthesised from parameters, as a 44.1 kHz mono 16-bit WAV file: one voice
// (wave sine, square, saw, triangle or noise) sweeping from freq to end_freq over ms
// milliseconds, with an attack, an exponential decay, vibrato, a noise mix and an echo.
// The noise comes from a fixed generator seeded by "seed", so the bytes never change.
bool Synthesise(Context& ctx, const Line& l, Blob& b) {
    // Defaults for every synth parameter; an end_freq left at -1 is replaced by freq below, giving
    // a steady pitch.
    std::string wave = "sine";
    double freq = 440, endFreq = -1, ms = 200, attack = 5, decay = 4, volume = 0.8, noise = 0, vibrato = 0,
           vibratoRate = 12, echo = 0, seed = 1;
    // Parameters come as key and value pairs after the leading "synth" word, so a line reads
    // "synth wave square freq 220 ms 150".
    for (size_t t = 1; t < l.tokens.size(); t += 2) {
        const std::string& k = l.tokens[t].text;
        bool ok = k == "wave"        ? ctx.Text(l, t + 1, wave)
                  : k == "freq"      ? ctx.Real(l, t + 1, freq)
                  : k == "end_freq"  ? ctx.Real(l, t + 1, endFreq)
                  : k == "ms"        ? ctx.Real(l, t + 1, ms)
                  : k == "attack"    ? ctx.Real(l, t + 1, attack)
                  : k == "decay"     ? ctx.Real(l, t + 1, decay)
                  : k == "volume"    ? ctx.Real(l, t + 1, volume)
                  : k == "noise"     ? ctx.Real(l, t + 1, noise)
                  : k == "vibrato"   ? ctx.Real(l, t + 1, vibrato)
                  : k == "vibrato_rate" ? ctx.Real(l, t + 1, vibratoRate)
                  : k == "echo"      ? ctx.Real(l, t + 1, echo)
                  : k == "seed"      ? ctx.Real(l, t + 1, seed)
                                     : ctx.Fail(l, "\"" + k + "\" is not a synth parameter");
        if (!ok) return false;
    }
    if (wave != "sine" && wave != "square" && wave != "saw" && wave != "triangle" && wave != "noise")
        return ctx.Fail(l, "wave is sine, square, saw, triangle or noise");
    // Written as a negated range so that a NaN duration fails too.
    if (!(ms > 0 && ms <= 10000)) return ctx.Fail(l, "ms lies in 1 to 10000");
    if (endFreq < 0) endFreq = freq;
    const int rate = 44100;
    // Sample count from the duration: 200 ms gives 200 * 44100 / 1000 = 8820 samples, so 17640
    // data bytes.
    size_t n = size_t(ms * rate / 1000);
    std::vector<double> out(n, 0.0);
    // Any seed, 0 included, gives a fixed starting state, so the same parameters always give the
    // same noise.
    uint32_t state = uint32_t(seed) * 2654435761u + 1;
    double phase = 0, held = 0;
    for (size_t i = 0; i < n; ++i) {
        double t = double(i) / rate, u = double(i) / double(n);
        // The pitch sweeps exponentially over the sound: from 440 to 880 it is about 622 Hz
        // halfway (u = 0.5). Vibrato scales this by 1 plus or minus the vibrato depth.
        double f = freq * std::pow(endFreq / freq, u) * (1 + vibrato * std::sin(2 * M_PI * vibratoRate * t));
        phase += f / rate;
        // Phase stays in [0, 1) and counts cycles of the current pitch.
        phase -= std::floor(phase);
        state = state * 1664525u + 1013904223u;
        // Linear congruential step; the top 24 bits of the state map to white noise in [-1, 1).
        double white = double(state >> 8) / double(1 << 24) * 2 - 1;
        // A new noise value is held each time the phase crosses a half cycle (0.5 or the wrap to
        // 0), so the "noise" wave changes twice per cycle and follows the pitch.
        if (std::floor(phase * 2) != std::floor((phase - f / rate) * 2)) held = white; // pitched noise
        double v = wave == "sine"     ? std::sin(2 * M_PI * phase)
                   : wave == "square" ? (phase < 0.5 ? 1 : -1)
                   : wave == "saw"    ? 2 * phase - 1
                   : wave == "triangle" ? 1 - 4 * std::fabs(phase - 0.5)
                                        : held;
        v = v * (1 - noise) + white * noise;
        // A linear attack over attack milliseconds, times a decay over the whole sound: decay 4
        // ends at e^-4, about 0.018. The attack is floored at 0.01 ms so it is never zero in the
        // division.
        double env = std::fmin(1.0, t * 1000 / std::fmax(attack, 0.01)) * std::exp(-decay * u);
        out[i] = v * env * volume;
    }
    // The echo is 0.07 s (3087 samples) back and is added in place, so earlier echoes repeat, each
    // weaker by the echo factor.
    if (echo > 0)
        for (size_t i = size_t(rate * 0.07); i < n; ++i)
            out[i] += echo * out[i - size_t(rate * 0.07)];
    // The last 64 samples ramp down: the final sample is scaled by 0, the one 64 from the end by
    // 63/64.
    for (size_t i = 0; i < std::min<size_t>(n, 64); ++i) // no click at the end
        out[n - 1 - i] *= double(i) / 64;
    uint32_t dataBytes = uint32_t(n * 2);
    b.U32(0x46464952); // "RIFF"
    // The RIFF size counts everything after its own 8 bytes: the 36 header bytes that follow, plus
    // the data.
    b.U32(36 + dataBytes);
    b.U32(0x45564157); // "WAVE"
    b.U32(0x20746D66); // "fmt "
    b.U32(16);
    b.U16(1); // PCM
    b.U16(1); // mono
    b.U32(rate);
    // Byte rate and block align for mono 16-bit samples: 2 bytes per sample.
    b.U32(rate * 2);
    b.U16(2);
    b.U16(16);
    b.U32(0x61746164); // "data"
    b.U32(dataBytes);
    for (double v : out)
        b.U16(uint16_t(int16_t(std::lround(std::fmax(-1.0, std::fmin(1.0, v)) * 32767))));
    return true;
}

} // namespace

bool WriteSounds(Context& ctx, const Block& block, int chunk) {
    // sound NAME KIND EXTENSION [volume V] [pan P] [preload N] [effects N] [audio INDEX]
    Blob& b = ctx.blobs[size_t(chunk)];
    size_t n = block.lines.size();
    uint32_t table = StartOffsetList(b, n);
    for (size_t i = 0; i < n; ++i) {
        const Line& l = block.lines[i];
        if (l.tokens[0].text == "none") continue;
        if (l.tokens[0].text != "sound" || l.tokens.size() < 4)
            return ctx.Fail(l, "expected: sound NAME KIND EXTENSION [volume V] [pan P] [preload N] [effects N] "
                               "[audio INDEX], or none");
        std::string name = l.tokens[1].text, extension;
        // By default sound i points at audio entry i, matching lines in SOND with lines in AUDO.
        int64_t kind, preload = 1, effects = 0, audio = int64_t(i);
        double volume = 1.0, pan = 0.0;
        if (!ctx.Int(l, 2, kind) || !ctx.Text(l, 3, extension)) return false;
        // Options come in pairs after the three fixed words.
        for (size_t t = 4; t < l.tokens.size(); t += 2) {
            const std::string& word = l.tokens[t].text;
            bool ok = word == "volume"    ? ctx.Real(l, t + 1, volume)
                      : word == "pan"     ? ctx.Real(l, t + 1, pan)
                      : word == "preload" ? ctx.Int(l, t + 1, preload)
                      : word == "effects" ? ctx.Int(l, t + 1, effects)
                      : word == "audio"   ? ctx.Int(l, t + 1, audio)
                                          : ctx.Fail(l, "\"" + word + "\" is not volume, pan, preload, effects or audio");
            if (!ok) return false;
        }
        // A "none" line skips this, so its offset slot is never written here.
        b.OffsetAt(table + 4 * uint32_t(i), chunk, b.Size());
        b.Text(ctx.Intern(name));
        b.U32(uint32_t(kind));
        b.Text(ctx.Intern(extension));
        b.Text(ctx.Intern(name + extension));
        b.U32(uint32_t(effects));
        b.F32(float(volume));
        b.F32(float(pan));
        b.U32(uint32_t(preload));
        b.U32(uint32_t(audio));
    }
    return true;
}

bool WriteAudio(Context& ctx, const Block& block, int chunk) {
    // file "PATH" | bytes HEX... | none, one entry per line
    Blob& b = ctx.blobs[size_t(chunk)];
    size_t n = block.lines.size();
    uint32_t table = StartOffsetList(b, n);
    for (size_t i = 0; i < n; ++i) {
        const Line& l = block.lines[i];
        const std::string& word = l.tokens[0].text;
        if (word == "none") continue;
        // Alignment comes before the offset is taken, so each entry begins on a 4-byte boundary.
        b.Align4();
        b.OffsetAt(table + 4 * uint32_t(i), chunk, b.Size());
        // This records where the length placeholder sits; it is filled in once the entry's bytes
        // are known.
        uint32_t length = b.Size();
        b.U32(0);
        if (word == "file" && l.tokens.size() == 2) {
            if (!AppendFile(ctx, l, l.tokens[1].text, b)) return false;
        } else if (word == "bytes") {
            // Each token is parsed as hex and kept to its low byte; text with no hex digits gives
            // 0.
            for (size_t t = 1; t < l.tokens.size(); ++t)
                b.U8(uint8_t(std::strtoul(l.tokens[t].text.c_str(), nullptr, 16)));
        } else if (word == "synth") {
            if (!Synthesise(ctx, l, b)) return false;
        } else {
            return ctx.Fail(l, "expected: file \"PATH\", bytes HEX..., synth PARAMETERS or none");
        }
        // The length counts only the bytes after the placeholder: a 200 ms synth gives 44 + 17640
        // = 17684.
        b.PutU32(length, b.Size() - length - 4);
    }
    return true;
}

} // namespace kxr
