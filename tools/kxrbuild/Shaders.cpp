// Shaders: the "SHDR" chunk, a counted offset list of shader records {name; type; eight
// source texts (GLSL ES vertex and fragment, GLSL 1.20 vertex and fragment, HLSL vertex and
// pixel, two unused); attribute count; attribute names}, every text in the string table.
#include "Context.h"

#include <fstream>
#include <sstream>

namespace kxr {
namespace {

bool ReadText(Context& ctx, const Line& line, const std::string& path, std::string& text) {
    std::ifstream in(ManifestRelative(ctx, path), std::ios::binary);
    if (!in) return ctx.Fail(line, "cannot open " + ManifestRelative(ctx, path));
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    if (text.find('\0') != std::string::npos) return ctx.Fail(line, path + " is not a text");
    return true;
}

} // namespace

bool WriteShaders(Context& ctx, const Block& block, int chunk) {
    // shader NAME [type N] [glsles PREFIX] [glsl PREFIX] [hlsl PREFIX] [attributes NAME...]
    // A PREFIX names two files: PREFIX.vsh (the vertex source) and PREFIX.fsh (the fragment
    // or pixel source). A language left out leaves its two sources absent.
    Blob& b = ctx.blobs[size_t(chunk)];
    size_t n = block.lines.size();
    uint32_t table = StartOffsetList(b, n);
    for (size_t i = 0; i < n; ++i) {
        const Line& l = block.lines[i];
        if (l.tokens[0].text == "none") continue;
        if (l.tokens[0].text != "shader" || l.tokens.size() < 2)
            return ctx.Fail(l, "expected: shader NAME [type N] [glsles PREFIX] [glsl PREFIX] [hlsl PREFIX] "
                               "[attributes NAME...], or none");
        int64_t type = 1;
        int sources[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
        std::vector<std::string> attributes;
        for (size_t t = 2; t < l.tokens.size();) {
            const std::string& word = l.tokens[t].text;
            if (word == "attributes") {
                for (++t; t < l.tokens.size(); ++t)
                    attributes.push_back(l.tokens[t].text);
                break;
            }
            if (word == "type") {
                if (!ctx.Int(l, t + 1, type)) return false;
                t += 2;
                continue;
            }
            int slot = word == "glsles" ? 0 : word == "glsl" ? 2 : word == "hlsl" ? 4 : -1;
            if (slot < 0) return ctx.Fail(l, "\"" + word + "\" is not type, glsles, glsl, hlsl or attributes");
            std::string prefix, vertex, fragment;
            if (!ctx.Text(l, t + 1, prefix) || !ReadText(ctx, l, prefix + ".vsh", vertex) ||
                !ReadText(ctx, l, prefix + ".fsh", fragment))
                return false;
            sources[slot] = ctx.Intern(vertex);
            sources[slot + 1] = ctx.Intern(fragment);
            t += 2;
        }
        b.OffsetAt(table + 4 * uint32_t(i), chunk, b.Size());
        b.Text(ctx.Intern(l.tokens[1].text));
        b.U32(uint32_t(type));
        for (int source : sources)
            b.Text(source);
        b.U32(uint32_t(attributes.size()));
        for (const std::string& name : attributes)
            b.Text(ctx.Intern(name));
    }
    return true;
}

} // namespace kxr
