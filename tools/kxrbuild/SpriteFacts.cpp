// SpriteFacts: the check of a manifest's sprites against the game's fixed facts.
#include "Art.h"
#include "Context.h"
#include "SpriteFacts.h"

#include <string>

namespace kxr {

// Only "warpline" has a table, and any other name fails at once. Every mismatch is reported before
// returning, so one run lists all the differences, and the result is false if any was found.
bool CheckSpriteFacts(Context& ctx, const Line& line, const std::string& game) {
    if (game != "warpline") return ctx.Fail(line, "no fixed facts are known for \"" + game + "\"");
    const std::vector<SpriteArt>& all = ctx.art.sprites;
    bool ok = true;
    // A fact of -1 leaves that value to the art and is never compared. Otherwise a differing value
    // reports the sprite, the property, the manifest's value and the game's, and clears ok.
    auto differ = [&](const SpriteFact& f, const std::string& what, int64_t is, int should) {
        if (should < 0 || is == should) return;
        ok = ctx.Fail(line, std::string(f.name) + ": " + what + " is " + std::to_string(is) + ", the game needs " +
                                std::to_string(should));
    };
    for (const SpriteFact& f : kWarplineSprites) {
        // If the slot is past the end of the list or holds another name, the entry fails and its
        // other checks are skipped, since they would compare a different sprite.
        if (size_t(f.index) >= all.size() || all[size_t(f.index)].name != f.name) {
            ok = ctx.Fail(line, std::string(f.name) + " must be sprite " + std::to_string(f.index));
            continue;
        }
        const SpriteArt& s = all[size_t(f.index)];
        differ(f, "the frame count", s.frames, f.frames);
        differ(f, "the width", s.w, f.width);
        differ(f, "the height", s.h, f.height);
        differ(f, "the x origin", s.xo, f.xorigin);
        differ(f, "the y origin", s.yo, f.yorigin);
        static const char* const sides[] = {"the box's left", "the box's top", "the box's right", "the box's bottom"};
        for (int b = 0; b < 4; ++b)
            differ(f, sides[b], s.box[b], f.box[b]);
        differ(f, "precise", s.precise, f.precise);
    }
    // The count comes from the table itself, which has 79 entries, so extra or missing sprites
    // fail even when every listed slot matched.
    size_t count = sizeof kWarplineSprites / sizeof kWarplineSprites[0];
    if (all.size() != count)
        ok = ctx.Fail(line, "the game has " + std::to_string(count) + " sprites, the manifest " +
                                std::to_string(all.size()));
    return ok;
}

} // namespace kxr
