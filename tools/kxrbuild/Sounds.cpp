// Sounds: the "SOND" chunk (one 36-byte record per sound) and the "AUDO" chunk (the sounds'
// file images, each {u32 length; bytes}, on 4-byte boundaries).
#include "Context.h"

#include <cstdlib>

namespace kxr {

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
        int64_t kind, preload = 1, effects = 0, audio = int64_t(i);
        double volume = 1.0, pan = 0.0;
        if (!ctx.Int(l, 2, kind) || !ctx.Text(l, 3, extension)) return false;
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
        b.Align4();
        b.OffsetAt(table + 4 * uint32_t(i), chunk, b.Size());
        uint32_t length = b.Size();
        b.U32(0);
        if (word == "file" && l.tokens.size() == 2) {
            if (!AppendFile(ctx, l, l.tokens[1].text, b)) return false;
        } else if (word == "bytes") {
            for (size_t t = 1; t < l.tokens.size(); ++t)
                b.U8(uint8_t(std::strtoul(l.tokens[t].text.c_str(), nullptr, 16)));
        } else {
            return ctx.Fail(l, "expected: file \"PATH\", bytes HEX... or none");
        }
        b.PutU32(length, b.Size() - length - 4);
    }
    return true;
}

} // namespace kxr
