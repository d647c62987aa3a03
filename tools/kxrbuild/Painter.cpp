// Painter: the sprite families whose frames follow a rule (joined-edge tiles, wires, rails,
// doors, springs, spikes, portals and their trails, power boxes, buttons, the player's
// moving parts) drawn from parameters, and a few primitives (box, disc, ring, line, bevel)
// for plain pictures. Every parameter is "key value"; colours are palette names.
#include "Art.h"
#include "Context.h"

#include <cmath>
#include <functional>

namespace kxr {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Frame codes of the joined-edge tiles: which neighbours each frame has (L, R, U, D).
const char* const kTileSides[16] = {"",    "LRUD", "LDU", "LRU", "RDU", "LRD", "LD", "LU",
                                    "UR",  "RD",   "RL",  "DU",  "D",   "L",   "U",  "R"};
// Wire and rail frames: the sides each frame joins.
const char* const kJoinSides[11] = {"UDLR", "UDL", "ULR", "UDR", "DLR", "LD", "LU", "RU", "RD", "LR", "UD"};

bool Has(const char* sides, char c) {
    for (; *sides; ++sides)
        if (*sides == c) return true;
    return false;
}

uint32_t Mix(uint32_t a, uint32_t b, double t) {
    auto ch = [&](int s) {
        double v = double((a >> s) & 0xFF) * (1 - t) + double((b >> s) & 0xFF) * t;
        return uint32_t(std::lround(std::fmin(std::fmax(v, 0), 255))) << s;
    };
    return ch(24) | ch(16) | ch(8) | ch(0);
}
uint32_t Alpha(uint32_t c, double a) {
    return (c & 0xFFFFFF) | uint32_t(std::lround(a * double(c >> 24))) << 24;
}

void Disc(Image& im, double cx, double cy, double r, uint32_t c) {
    for (int y = 0; y < im.h; ++y)
        for (int x = 0; x < im.w; ++x) {
            double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            if (dx * dx + dy * dy <= r * r) im.Set(x, y, c);
        }
}
void Ring(Image& im, double cx, double cy, double r, double width, uint32_t c) {
    for (int y = 0; y < im.h; ++y)
        for (int x = 0; x < im.w; ++x) {
            double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            if (d <= r && d > r - width) im.Set(x, y, c);
        }
}
void Stroke(Image& im, double x0, double y0, double x1, double y1, double width, uint32_t c) {
    double len = std::hypot(x1 - x0, y1 - y0);
    for (int y = 0; y < im.h; ++y)
        for (int x = 0; x < im.w; ++x) {
            double px = x + 0.5, py = y + 0.5;
            double t = len > 0 ? ((px - x0) * (x1 - x0) + (py - y0) * (y1 - y0)) / (len * len) : 0;
            t = std::fmin(std::fmax(t, 0), 1);
            if (std::hypot(px - (x0 + t * (x1 - x0)), py - (y0 + t * (y1 - y0))) <= width / 2) im.Set(x, y, c);
        }
}
// A filled rectangle with a light top-left rim and a dark bottom-right rim.
void Bevel(Image& im, int x0, int y0, int x1, int y1, uint32_t face, uint32_t light, uint32_t dark) {
    im.Fill(x0, y0, x1, y1, face);
    im.Fill(x0, y0, x1, y0, light);
    im.Fill(x0, y0, x0, y1, light);
    im.Fill(x0, y1, x1, y1, dark);
    im.Fill(x1, y0, x1, y1, dark);
}
// A closed polygon, filled.
void Polygon(Image& im, const std::vector<std::pair<double, double>>& p, uint32_t c) {
    for (int y = 0; y < im.h; ++y)
        for (int x = 0; x < im.w; ++x) {
            double px = x + 0.5, py = y + 0.5;
            bool in = false;
            for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++)
                if ((p[i].second > py) != (p[j].second > py) &&
                    px < (p[j].first - p[i].first) * (py - p[i].second) / (p[j].second - p[i].second) + p[i].first)
                    in = !in;
            if (in) im.Set(x, y, c);
        }
}
// Rotates a square picture by quarter turns (clockwise).
Image Turn(const Image& im, int quarters) {
    Image out = im;
    for (int q = 0; q < ((quarters % 4) + 4) % 4; ++q) {
        Image next(out.h, out.w);
        for (int y = 0; y < out.h; ++y)
            for (int x = 0; x < out.w; ++x)
                next.Set(out.h - 1 - y, x, out.Get(x, y));
        out = next;
    }
    return out;
}

// The parameters of one paint line.
struct Params {
    Context& ctx;
    const kxr::Line& line;
    bool ok = true;

    std::string Word(const std::string& key, const std::string& fallback) const {
        for (size_t i = 2; i + 1 < line.tokens.size(); i += 2)
            if (line.tokens[i].text == key) return line.tokens[i + 1].text;
        return fallback;
    }
    uint32_t Colour(const std::string& key, const std::string& fallback) {
        uint32_t c = 0;
        if (!PaletteColour(ctx, line, Word(key, fallback), c)) ok = false;
        return c;
    }
    double Number(const std::string& key, double fallback) const {
        std::string w = Word(key, "");
        return w.empty() ? fallback : std::atof(w.c_str());
    }
};

// Plain blocks: one style word and its colours.
Image PlainBlock(Params& p, int w, int h) {
    std::string style = p.Word("style", "plain");
    uint32_t face = p.Colour("face", "stone"), light = p.Colour("light", "stone_light"),
             dark = p.Colour("dark", "stone_dark"), mark = p.Colour("mark", "ink");
    Image im(w, h);
    if (style == "outline") { // a frame of the cell, light so a tint shows
        for (int i = 0; i < 3; ++i) {
            im.Fill(i, i, w - 1 - i, i, face);
            im.Fill(i, h - 1 - i, w - 1 - i, h - 1 - i, face);
            im.Fill(i, i, i, h - 1 - i, face);
            im.Fill(w - 1 - i, i, w - 1 - i, h - 1 - i, face);
        }
        for (int k = 6; k < w - 6; k += 6)
            im.Fill(k, k, k + 1, k + 1, Alpha(face, 0.6));
        return im;
    }
    if (style == "grid") { // a one-pixel cell outline
        im.Fill(0, 0, w - 1, 0, face);
        im.Fill(0, 0, 0, h - 1, face);
        im.Fill(0, h - 1, w - 1, h - 1, Alpha(face, 0.5));
        im.Fill(w - 1, 0, w - 1, h - 1, Alpha(face, 0.5));
        return im;
    }
    Bevel(im, 0, 0, w - 1, h - 1, face, light, dark);
    if (style == "portal") { // a ring of marks: portals stick here
        im.Fill(2, 2, w - 3, h - 3, Mix(face, light, 0.25));
        for (int k = 4; k < w - 4; k += 4) {
            im.Set(k, 3, light);
            im.Set(k, h - 4, light);
            im.Set(3, k, light);
            im.Set(w - 4, k, light);
        }
        im.Fill(w / 2 - 5, h / 2 - 5, w / 2 + 4, h / 2 + 4, dark);
        im.Fill(w / 2 - 4, h / 2 - 4, w / 2 + 3, h / 2 + 3, face);
    } else if (style == "fade") { // horizontal bands
        for (int y = 3; y < h - 2; y += 6)
            im.Fill(2, y, w - 3, y + 1, mark);
    } else if (style == "weak") { // cracks
        Stroke(im, 4, 6, 14, 16, 1.2, mark);
        Stroke(im, 14, 16, 10, 27, 1.2, mark);
        Stroke(im, 14, 16, 26, 20, 1.2, mark);
        Stroke(im, 26, 20, 28, 28, 1.2, mark);
    } else if (style == "sand") { // grains
        uint32_t seed = 12345;
        for (int i = 0; i < 60; ++i) {
            seed = seed * 1103515245u + 12345u;
            int x = 2 + int((seed >> 16) % uint32_t(w - 4));
            seed = seed * 1103515245u + 12345u;
            int y = 2 + int((seed >> 16) % uint32_t(h - 4));
            im.Set(x, y, (i & 1) ? mark : dark);
        }
    } else if (style == "ice") { // glints
        Stroke(im, 5, 20, 14, 6, 2, light);
        Stroke(im, 12, 26, 24, 8, 1.5, light);
        Stroke(im, 22, 27, 27, 19, 1.5, light);
    } else if (style == "mind") { // a swirl
        for (double a = 0; a < 4 * kPi; a += 0.05) {
            double r = 2 + a * 1.0;
            im.Set(int(w / 2 + r * std::cos(a)), int(h / 2 + r * std::sin(a)), mark);
        }
    } else if (style == "clear") { // a cross-out ring
        Ring(im, w / 2.0, h / 2.0, 11, 2, mark);
        Stroke(im, 9, 9, 23, 23, 2, mark);
    } else if (style == "vanish") { // dotted field
        im.Fill(1, 1, w - 2, h - 2, Alpha(face, 0.7));
        for (int y = 3; y < h; y += 4)
            for (int x = 3 + (y / 4 % 2) * 2; x < w; x += 4)
                im.Set(x, y, light);
    } else if (style == "crate") { // a lift platform on the lower rows
        im = Image(w, h);
        int top = int(p.Number("top", 8));
        Bevel(im, 0, top, w - 1, h - 1, face, light, dark);
        for (int x = 3; x < w - 3; x += 6)
            Stroke(im, x, top + 3, x + 4, h - 4, 1.2, mark);
    }
    return im;
}

// The 16 joined-edge tiles: the face, a light rim on the open top and left, a dark rim on the
// open bottom and right, and a seam of texture.
void Tiles(Params& p, int w, int h, std::vector<Image>& out) {
    uint32_t face = p.Colour("face", "stone"), light = p.Colour("light", "stone_light"),
             dark = p.Colour("dark", "stone_dark"), seam = p.Colour("seam", "stone_seam");
    for (int f = 0; f < 16; ++f) {
        const char* s = kTileSides[f];
        Image im(w, h, face);
        for (int y = 6; y < h; y += 8)
            for (int x = (y / 8 % 2) * 8 + 3; x < w; x += 16)
                im.Fill(x, y, x + 5, y, seam);
        if (!Has(s, 'U')) im.Fill(0, 0, w - 1, 2, light);
        if (!Has(s, 'L')) im.Fill(0, 0, 1, h - 1, light);
        if (!Has(s, 'D')) im.Fill(0, h - 3, w - 1, h - 1, dark);
        if (!Has(s, 'R')) im.Fill(w - 2, 0, w - 1, h - 1, dark);
        out.push_back(im);
    }
}

// Wires (a centre band 12-19 to each joined side, with a node) and rails (a track band with
// sleepers).
void Joins(Params& p, int w, int h, bool rails, std::vector<Image>& out) {
    uint32_t band = p.Colour("band", "steel"), core = p.Colour("core", "steel_light"),
             edge = p.Colour("edge", "ink");
    for (int f = 0; f < 11; ++f) {
        const char* s = kJoinSides[f];
        Image im(w, h);
        auto arm = [&](char side, uint32_t c, int a, int b) {
            if (!Has(s, side)) return;
            if (side == 'L') im.Fill(0, a, w / 2, b, c);
            if (side == 'R') im.Fill(w / 2 - 1, a, w - 1, b, c);
            if (side == 'U') im.Fill(a, 0, b, h / 2, c);
            if (side == 'D') im.Fill(a, h / 2 - 1, b, h - 1, c);
        };
        for (char side : {'L', 'R', 'U', 'D'})
            arm(side, edge, 12, 19);
        for (char side : {'L', 'R', 'U', 'D'})
            arm(side, band, 13, 18);
        for (char side : {'L', 'R', 'U', 'D'})
            arm(side, core, 15, 16);
        if (rails) {
            for (int k = 2; k < w; k += 8) {
                if (Has(s, 'L') && k < w / 2) im.Fill(k, 11, k + 1, 20, edge);
                if (Has(s, 'R') && k > w / 2) im.Fill(k, 11, k + 1, 20, edge);
                if (Has(s, 'U') && k < h / 2) im.Fill(11, k, 20, k + 1, edge);
                if (Has(s, 'D') && k > h / 2) im.Fill(11, k, 20, k + 1, edge);
            }
        } else {
            im.Fill(12, 12, 19, 19, edge);
            im.Fill(13, 13, 18, 18, core);
        }
        out.push_back(im);
    }
}

// Doors: closed frames fill the cell with the ends drawn as bars; open frames keep only the
// end bars (their pixels are the masks).
void Doors(Params& p, int w, int h, bool open, std::vector<Image>& out) {
    uint32_t face = p.Colour("face", "door"), bar = p.Colour("bar", "door_dark"),
             light = p.Colour("light", "door_light");
    // Bars per frame: bottom, left, top, right, top+bottom, left+right, none, none.
    const char* bars[8] = {"D", "L", "U", "R", "UD", "LR", "", ""};
    for (int f = 0; f < 8; ++f) {
        Image im(w, h);
        if (!open) {
            bool vertical = f == 0 || f == 2 || f == 4 || f == 6;
            im.Fill(0, 0, w - 1, h - 1, face);
            for (int k = 3; k < (vertical ? w : h); k += 8) {
                if (vertical)
                    im.Fill(k, 0, k + 1, h - 1, light);
                else
                    im.Fill(0, k, w - 1, k + 1, light);
            }
        }
        const char* b = bars[f];
        if (Has(b, 'D')) im.Fill(0, h - 8, w - 1, h - 1, bar);
        if (Has(b, 'U')) im.Fill(0, 0, w - 1, 7, bar);
        if (Has(b, 'L')) im.Fill(0, 0, 7, h - 1, bar);
        if (Has(b, 'R')) im.Fill(w - 8, 0, w - 1, h - 1, bar);
        out.push_back(im);
    }
}

// Springs: pairs (rest, stretched) facing up, right, down, left; the pad sits on the side the
// spring stands on. Drawn facing up, then turned.
void Springs(Params& p, int w, int h, std::vector<Image>& out) {
    uint32_t pad = p.Colour("pad", "steel"), coil = p.Colour("coil", "amber"), top = p.Colour("top", "red");
    for (int dir = 0; dir < 4; ++dir)
        for (int stretched = 0; stretched < 2; ++stretched) {
            Image im(w, h);
            im.Fill(2, h - 8, w - 3, h - 1, pad);
            im.Fill(2, h - 8, w - 3, h - 8, Mix(pad, 0xFFFFFFFF, 0.4));
            int height = stretched ? 22 : 10;
            int y0 = h - 8 - height;
            for (int k = 0; k < height; k += 3)
                Stroke(im, 8, y0 + k + 3, w - 8, y0 + k + 1.5, 1.5, coil);
            im.Fill(4, y0 - 2, w - 5, y0 + 1, top);
            // 0 up, 2 right (pad on the left), 4 down (pad on top), 6 left (pad on the right)
            out.push_back(Turn(im, dir == 0 ? 0 : dir == 1 ? 1 : dir == 2 ? 2 : 3));
        }
}

// Spikes: up, down, right, left triangles and a diamond; the shapes are the masks.
void Spikes(Params& p, int w, int h, std::vector<Image>& out) {
    uint32_t face = p.Colour("face", "steel_light"), dark = p.Colour("dark", "steel");
    auto tri = [&](int dir) {
        Image im(w, h);
        for (int k = 0; k < 4; ++k) {
            double x0 = k * w / 4.0, x1 = x0 + w / 4.0;
            Polygon(im, {{x0, double(h)}, {(x0 + x1) / 2, 0.0}, {x1, double(h)}}, face);
            Polygon(im, {{(x0 + x1) / 2, 0.0}, {x1, double(h)}, {(x0 + x1) / 2, double(h)}}, dark);
        }
        return Turn(im, dir);
    };
    out.push_back(tri(0)); // up
    out.push_back(tri(2)); // down
    out.push_back(tri(1)); // right: base on the left
    out.push_back(tri(3)); // left: base on the right
    Image diamond(w, h);
    Polygon(diamond, {{w / 2.0, 0.0}, {double(w), h / 2.0}, {w / 2.0, double(h)}, {0.0, h / 2.0}}, face);
    Polygon(diamond, {{w / 2.0, 0.0}, {double(w), h / 2.0}, {w / 2.0, h / 2.0}}, dark);
    out.push_back(diamond);
}

// A portal: a glowing oval opening upward from the bottom middle, animated.
void Portals(Params& p, int w, int h, int frames, std::vector<Image>& out) {
    uint32_t rim = p.Colour("rim", "blue"), glow = p.Colour("glow", "blue_light"),
             core = p.Colour("core", "white");
    for (int f = 0; f < frames; ++f) {
        Image im(w, h);
        double rx = 14, ry = 6 + f;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                double dx = (x + 0.5 - w / 2.0) / rx, dy = (y + 0.5 - h) / ry;
                double d = dx * dx + dy * dy;
                if (d <= 1) im.Set(x, y, d > 0.55 ? rim : d > 0.2 ? glow : core);
                else if (d <= 2.2 && y > h - 20) im.Set(x, y, Alpha(glow, 0.35 * (2.2 - d)));
            }
        im.Fill(5, h - 4, w - 6, h - 1, rim);
        im.Fill(6 + f * 3, h - 3, 9 + f * 3, h - 2, core);
        out.push_back(im);
    }
}

// Portal trails: a beam segment along +x with travelling bright dots.
void Trails(Params& p, int w, int h, int frames, std::vector<Image>& out) {
    uint32_t beam = p.Colour("beam", "blue"), core = p.Colour("core", "blue_light");
    int y = int(p.Number("y", 8));
    for (int f = 0; f < frames; ++f) {
        Image im(w, h);
        im.Fill(0, y - 3, w - 1, y + 2, Alpha(beam, 0.45));
        im.Fill(0, y - 1, w - 1, y, core);
        for (int x = (f * w / frames) % 8; x < w; x += 8)
            im.Fill(x, y - 2, x + 1, y + 1, 0xFFFFFFFF);
        out.push_back(im);
    }
}

// Power boxes: a 12-pixel strip against the wall below, left, above, right; the strip is the
// mask.
void PowerBoxes(Params& p, int w, int h, std::vector<Image>& out) {
    uint32_t face = p.Colour("face", "steel"), lamp = p.Colour("lamp", "red"), light = p.Colour("light", "steel_light");
    for (int dir = 0; dir < 4; ++dir) {
        Image im(w, h);
        Bevel(im, 0, h - 12, w - 1, h - 1, face, light, p.Colour("dark", "ink"));
        im.Fill(w / 2 - 3, h - 9, w / 2 + 2, h - 4, lamp);
        out.push_back(Turn(im, dir));
    }
}

// Timed buttons: a plate strip against the wall below, left, above, right, and free-standing.
void Buttons(Params& p, int w, int h, std::vector<Image>& out) {
    uint32_t base = p.Colour("base", "steel"), cap = p.Colour("cap", "red");
    Image im(w, h);
    im.Fill(4, h - 5, w - 5, h - 1, base);
    im.Fill(9, h - 9, w - 10, h - 6, cap);
    for (int dir = 0; dir < 4; ++dir)
        out.push_back(Turn(im, dir));
    Image free(w, h);
    im.Fill(0, 0, 0, 0, 0);
    free.Fill(4, h / 2 - 2, w - 5, h / 2 + 2, base);
    free.Fill(9, h / 2 - 6, w - 10, h / 2 - 3, cap);
    out.push_back(free);
}

// The player's head: a round head with a visor looking in 18 directions of 20 degrees,
// anticlockwise from the right. Frames are 32x8 strips drawn at the head's top-left.
void Heads(Params& p, int w, int h, int frames, std::vector<Image>& out) {
    uint32_t skin = p.Colour("skin", "white"), visor = p.Colour("visor", "ink"), eye = p.Colour("eye", "cyan");
    for (int f = 0; f < frames; ++f) {
        Image im(w, h);
        double a = f * 20.0 * kPi / 180.0;
        double cx = w / 2.0, cy = h / 2.0;
        Disc(im, cx, cy, 4.6, skin);
        double ex = cx + 3.2 * std::cos(a), ey = cy - 3.0 * std::sin(a);
        Stroke(im, cx + 0.8 * std::cos(a), cy - 0.8 * std::sin(a), ex, ey, 2.2, visor);
        im.Set(int(ex), int(ey), eye);
        out.push_back(im);
    }
}

// Legs: a running cycle of `frames` poses, or one pose (stand, jump, fall).
void Legs(Params& p, int w, int h, int frames, std::vector<Image>& out) {
    uint32_t leg = p.Colour("leg", "slate"), foot = p.Colour("foot", "ink");
    std::string pose = p.Word("pose", "run");
    for (int f = 0; f < frames; ++f) {
        Image im(w, h);
        double hipX = w / 2.0, hipY = h / 2.0 + 4;
        auto draw = [&](double swing, double lift) {
            double kneeX = hipX + 5 * std::sin(swing), kneeY = hipY + 5 - lift * 0.5;
            double footX = kneeX + 3 * std::sin(swing - 0.6), footY = std::fmin(hipY + 11 - lift, h - 1.5);
            Stroke(im, hipX, hipY, kneeX, kneeY, 3, leg);
            Stroke(im, kneeX, kneeY, footX, footY, 3, leg);
            im.Fill(int(footX) - 1, int(footY), int(footX) + 2, int(footY) + 1, foot);
        };
        if (pose == "run") {
            double t = 2 * kPi * f / frames;
            draw(0.9 * std::sin(t), std::fmax(0, 3 * std::cos(t)));
            draw(0.9 * std::sin(t + kPi), std::fmax(0, 3 * std::cos(t + kPi)));
        } else if (pose == "jump") {
            draw(0.5, 4);
            draw(-0.2, 1);
        } else if (pose == "fall") {
            draw(0.7, 0);
            draw(-0.7, 0);
        } else {
            draw(0.15, 0);
            draw(-0.15, 0);
        }
        out.push_back(im);
    }
}

// Plain pictures from primitives, one frame after another: "shapes" lines carry the
// sequence "frame" (between frames), "box X0 Y0 X1 Y1 C", "bevel X0 Y0 X1 Y1 C", "disc X Y R C", "ring X Y R W
// C", "line X0 Y0 X1 Y1 W C", "soft X Y R C" (a disc fading out) in the paint line itself.
bool Shapes(Params& p, int w, int h, int frames, std::vector<Image>& out) {
    const auto& t = p.line.tokens;
    std::vector<Image> made;
    Image cur(w, h);
    auto num = [&](size_t i) { return i < t.size() ? std::atof(t[i].text.c_str()) : 0.0; };
    for (size_t i = 2; i < t.size();) {
        const std::string& op = t[i].text;
        uint32_t c = 0;
        auto colour = [&](size_t at) { return PaletteColour(p.ctx, p.line, at < t.size() ? t[at].text : "", c); };
        if (op == "frame") { // ends a frame (an empty one too) and starts the next
            made.push_back(cur);
            cur = Image(w, h);
            i += 1;
            continue;
        }
        if (op == "box" || op == "bevel") {
            if (!colour(i + 5)) return false;
            if (op == "box")
                cur.Fill(int(num(i + 1)), int(num(i + 2)), int(num(i + 3)), int(num(i + 4)), c);
            else
                Bevel(cur, int(num(i + 1)), int(num(i + 2)), int(num(i + 3)), int(num(i + 4)), c,
                      Mix(c, 0xFFFFFFFF, 0.35), Mix(c, 0xFF000000, 0.4));
            i += 6;
        } else if (op == "disc") {
            if (!colour(i + 4)) return false;
            Disc(cur, num(i + 1), num(i + 2), num(i + 3), c);
            i += 5;
        } else if (op == "soft") {
            if (!colour(i + 4)) return false;
            double r = num(i + 3);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    double d = std::hypot(x + 0.5 - num(i + 1), y + 0.5 - num(i + 2)) / r;
                    if (d < 1) cur.Set(x, y, Alpha(c, (1 - d) * (1 - d)));
                }
            i += 5;
        } else if (op == "ring") {
            if (!colour(i + 5)) return false;
            Ring(cur, num(i + 1), num(i + 2), num(i + 3), num(i + 4), c);
            i += 6;
        } else if (op == "line") {
            if (!colour(i + 6)) return false;
            Stroke(cur, num(i + 1), num(i + 2), num(i + 3), num(i + 4), num(i + 5), c);
            i += 7;
        } else if (op == "tri") {
            if (!colour(i + 7)) return false;
            Polygon(cur, {{num(i + 1), num(i + 2)}, {num(i + 3), num(i + 4)}, {num(i + 5), num(i + 6)}}, c);
            i += 8;
        } else {
            return p.ctx.Fail(p.line, "\"" + op + "\" is not a shape (frame box bevel disc soft ring line tri)");
        }
    }
    made.push_back(cur);
    (void)frames;
    out.insert(out.end(), made.begin(), made.end());
    return true;
}

// Parallax mountains: three rows of ridges (near, middle, far), art in rows 56-255.
void Mountains(Params& p, int w, int h, std::vector<Image>& out) {
    const char* keys[3] = {"near", "middle", "far"};
    const char* defaults[3] = {"night", "slate", "steel"};
    for (int f = 0; f < 3; ++f) {
        uint32_t c = p.Colour(keys[f], defaults[f]);
        Image im(w, h);
        for (int x = 0; x < w; ++x) {
            double t = 2 * kPi * x / w;
            double ridge = 56 + 60 + 40 * std::sin(t * (f + 1) + f) + 18 * std::sin(t * (3 + 2 * f) + 1.3 * f);
            for (int y = int(std::fmax(56, ridge)); y < h; ++y)
                im.Set(x, y, y < ridge + 3 ? Mix(c, 0xFFFFFFFF, 0.2) : c);
        }
        out.push_back(im);
    }
}

} // namespace

bool Paint(Context& ctx, const Line& line, int w, int h, int frames, std::vector<Image>& out) {
    if (line.tokens.size() < 2) return ctx.Fail(line, "paint takes a family and its parameters");
    Params p{ctx, line};
    const std::string& family = line.tokens[1].text;
    if (family == "tiles")
        Tiles(p, w, h, out);
    else if (family == "wires")
        Joins(p, w, h, false, out);
    else if (family == "rails")
        Joins(p, w, h, true, out);
    else if (family == "doors_closed" || family == "doors_open")
        Doors(p, w, h, family == "doors_open", out);
    else if (family == "springs")
        Springs(p, w, h, out);
    else if (family == "spikes")
        Spikes(p, w, h, out);
    else if (family == "portal")
        Portals(p, w, h, frames, out);
    else if (family == "trail")
        Trails(p, w, h, frames, out);
    else if (family == "power_boxes")
        PowerBoxes(p, w, h, out);
    else if (family == "buttons")
        Buttons(p, w, h, out);
    else if (family == "heads")
        Heads(p, w, h, frames, out);
    else if (family == "legs")
        Legs(p, w, h, frames, out);
    else if (family == "mountains")
        Mountains(p, w, h, out);
    else if (family == "block")
        for (int f = 0; f < frames; ++f)
            out.push_back(PlainBlock(p, w, h));
    else if (family == "shapes")
        return Shapes(p, w, h, frames, out);
    else
        return ctx.Fail(line, "\"" + family + "\" is not a painter family");
    return p.ok;
}

} // namespace kxr
