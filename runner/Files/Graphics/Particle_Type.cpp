// Particle_Type: the type table and its setters, making a particle, its looks over its life
// and drawing it.
#include "Files/Graphics/Particle_Type.h"
#include "Files/Base/Common.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics/Graphics_Frame.h"
#include "Files/Graphics/Particle_Shapes.h"
#include "Files/Graphics/TextureM.h"
#include "Files/Sprite/Sprite_Services.h"

#include <cmath>
#include <memory>
#include <vector>

namespace {
// Indexed by type id. A destroyed type keeps its record with exists cleared, so its slot can be
// reused and ParticleType_Get still finds it.
std::vector<std::unique_ptr<ParticleType>> g_types;
// One texture per built-in shape. Each stays null until Particles_CreateShapeTextures fills it,
// and Particles_FreeShapeTextures nulls it again.
TextureM* g_shapes[PT_SHAPE_COUNT] = {};

// Returns null for negative ids, ids past the table and destroyed types, so every setter ignores
// those ids.
ParticleType* Type(int32_t id) {
    if (id < 0 || size_t(id) >= g_types.size() || !g_types[size_t(id)]->exists) return nullptr;
    return g_types[size_t(id)].get();
}

double R() { return Random_NextReal(1.0); }

// make_colour_rgb of three channels, each taken as one byte.
uint32_t RgbColour(int32_t r, int32_t g, int32_t b) {
    // Red goes in the low byte and blue in the third. Masking keeps one byte per channel: r=255,
    // g=0, b=0 gives 0x0000FF, and r=256 gives 0.
    return uint32_t(b & 0xFF) << 16 | uint32_t(g & 0xFF) << 8 | uint32_t(r & 0xFF);
}

// A channel drawn from a range whose bounds read as unsigned 32-bit numbers.
int32_t Channel(int32_t lo, int32_t hi) {
    // A negative bound reads as a large unsigned number, e.g. -1 as 4294967295. The float goes
    // through int64 before narrowing to int32. With hi not above lo the result is lo.
    float v = Particle_RandomInRange(float(uint32_t(lo)), float(uint32_t(hi)), PS_DISTR_LINEAR);
    return int32_t(int64_t(v));
}
} // namespace

// The first destroyed slot is reused before the table grows. exists must be set before Clear,
// because Clear looks the type up through Type() and would otherwise do nothing.
int32_t ParticleType_Create() {
    size_t slot = 0;
    while (slot < g_types.size() && g_types[slot]->exists) ++slot;
    if (slot == g_types.size()) g_types.push_back(std::make_unique<ParticleType>());
    g_types[slot]->exists = true;
    ParticleType_Clear(int32_t(slot));
    return int32_t(slot);
}

// Clear runs while the type still exists; afterwards the defaults stay in the slot for
// ParticleType_Get.
void ParticleType_Destroy(int32_t id) {
    if (!Type(id)) return;
    ParticleType_Clear(id);
    g_types[size_t(id)]->exists = false;
}

bool ParticleType_Exists(int32_t id) { return Type(id) != nullptr; }

// Every field to its default; the colour parameters 4 to 6 keep their values (only the rgb
// and hsv setters give them a meaning). A reused slot draws normally again, as a new type does.
void ParticleType_Clear(int32_t id) {
    ParticleType* t = Type(id);
    if (!t) return;
    // Colour parameters 4 to 6 are saved before the whole record is replaced by a default one.
    int32_t keep[3] = {t->colour[3], t->colour[4], t->colour[5]};
    *t = ParticleType{};
    // The default record is not trusted to leave the type existing, so exists is set again here.
    t->exists = true;
    for (int i = 0; i < 3; ++i) t->colour[3 + i] = keep[i];
}

// Afterwards every id is out of range, so Type and ParticleType_Get both return null.
void ParticleType_FreeAll() { g_types.clear(); }

const ParticleType* ParticleType_Get(int32_t id) {
    // Unlike Type, this also returns destroyed types, so particles of a destroyed type still find
    // their record.
    return id >= 0 && size_t(id) < g_types.size() ? g_types[size_t(id)].get() : nullptr;
}

void ParticleType_SetShape(int32_t id, int32_t shape) {
    // The sprite is dropped, so drawing falls back to the shape textures.
    if (ParticleType* t = Type(id)) t->shape = shape, t->sprite = -1;
}
void ParticleType_SetSprite(int32_t id, int32_t sprite, bool animate, bool stretch, bool randomImage) {
    if (ParticleType* t = Type(id)) t->sprite = sprite, t->animate = animate, t->stretch = stretch, t->randomImage = randomImage;
}
void ParticleType_SetSize(int32_t id, float min, float max, float increment, float wiggle) {
    if (ParticleType* t = Type(id)) t->sizeMin = min, t->sizeMax = max, t->sizeIncrement = increment, t->sizeWiggle = wiggle;
}
void ParticleType_SetScale(int32_t id, float x, float y) {
    if (ParticleType* t = Type(id)) t->xScale = x, t->yScale = y;
}
void ParticleType_SetLife(int32_t id, int32_t min, int32_t max) {
    if (ParticleType* t = Type(id)) t->lifeMin = min, t->lifeMax = max;
}
void ParticleType_SetStep(int32_t id, int32_t number, int32_t type) {
    if (ParticleType* t = Type(id)) t->stepNumber = number, t->stepType = type;
}
void ParticleType_SetDeath(int32_t id, int32_t number, int32_t type) {
    if (ParticleType* t = Type(id)) t->deathNumber = number, t->deathType = type;
}
void ParticleType_SetSpeed(int32_t id, float min, float max, float increment, float wiggle) {
    if (ParticleType* t = Type(id))
        t->speedMin = min, t->speedMax = max, t->speedIncrement = increment, t->speedWiggle = wiggle;
}
void ParticleType_SetDirection(int32_t id, float min, float max, float increment, float wiggle) {
    if (ParticleType* t = Type(id))
        t->directionMin = min, t->directionMax = max, t->directionIncrement = increment, t->directionWiggle = wiggle;
}
void ParticleType_SetOrientation(int32_t id, float min, float max, float increment, float wiggle, bool relative) {
    if (ParticleType* t = Type(id)) {
        t->orientationMin = min, t->orientationMax = max, t->orientationIncrement = increment;
        t->orientationWiggle = wiggle, t->orientationRelative = relative;
    }
}
void ParticleType_SetGravity(int32_t id, float amount, float direction) {
    if (ParticleType* t = Type(id)) t->gravityAmount = amount, t->gravityDirection = direction;
}
void ParticleType_SetColour1(int32_t id, int32_t c1) {
    // Colour modes: 0 one colour, 1 two, 2 three, 3 rgb ranges, 4 hsv ranges, 5 a random mix of
    // two.
    if (ParticleType* t = Type(id)) t->colourMode = 0, t->colour[0] = c1;
}
void ParticleType_SetColour2(int32_t id, int32_t c1, int32_t c2) {
    if (ParticleType* t = Type(id)) t->colourMode = 1, t->colour[0] = c1, t->colour[1] = c2;
}
void ParticleType_SetColour3(int32_t id, int32_t c1, int32_t c2, int32_t c3) {
    if (ParticleType* t = Type(id)) t->colourMode = 2, t->colour[0] = c1, t->colour[1] = c2, t->colour[2] = c3;
}
namespace {
// All six parameters are written, so the rgb and hsv setters also overwrite the first three
// colours.
void SetSix(int32_t id, int32_t mode, const int32_t (&v)[6]) {
    if (ParticleType* t = Type(id)) {
        t->colourMode = mode;
        for (int i = 0; i < 6; ++i) t->colour[i] = v[i];
    }
}
} // namespace
void ParticleType_SetColourRgb(int32_t id, int32_t rmin, int32_t rmax, int32_t gmin, int32_t gmax, int32_t bmin,
                               int32_t bmax) {
    SetSix(id, 3, {rmin, rmax, gmin, gmax, bmin, bmax});
}
void ParticleType_SetColourHsv(int32_t id, int32_t hmin, int32_t hmax, int32_t smin, int32_t smax, int32_t vmin,
                               int32_t vmax) {
    SetSix(id, 4, {hmin, hmax, smin, smax, vmin, vmax});
}
void ParticleType_SetColourMix(int32_t id, int32_t c1, int32_t c2) {
    if (ParticleType* t = Type(id)) t->colourMode = 5, t->colour[0] = c1, t->colour[1] = c2;
}
void ParticleType_SetAlpha1(int32_t id, float a) {
    if (ParticleType* t = Type(id)) t->alphaStart = t->alphaMiddle = t->alphaEnd = a;
}
void ParticleType_SetAlpha2(int32_t id, float a1, float a2) {
    // The middle is the mean. With 1 and 0 it is 0.5, so the two-stage blend in Particle_StepLooks
    // fades linearly over the whole life.
    if (ParticleType* t = Type(id)) t->alphaStart = a1, t->alphaMiddle = (a1 + a2) / 2, t->alphaEnd = a2;
}
void ParticleType_SetAlpha3(int32_t id, float a1, float a2, float a3) {
    if (ParticleType* t = Type(id)) t->alphaStart = a1, t->alphaMiddle = a2, t->alphaEnd = a3;
}
void ParticleType_SetBlend(int32_t id, bool additive) {
    if (ParticleType* t = Type(id)) t->additive = additive;
}

float Particle_RandomInRange(float min, float max, int32_t distribution) {
    float diff = max - min;
    // Equal, reversed or NaN bounds all return min.
    if (!(diff > 0)) return min;
    if (distribution == PS_DISTR_GAUSSIAN || distribution == PS_DISTR_INVGAUSSIAN) {
        double x, f;
        // Rejection sampling: x is uniform over [-3, 3) and is kept with probability exp(-x²/2).
        do {
            x = (R() - 0.5) * 6;
            f = std::exp(-x * x / 2);
        } while (!(f > R()));
        // Maps [-3, 3) onto [0, 1) around 0.5, so values gather near the middle of the range.
        if (distribution == PS_DISTR_GAUSSIAN) return min + float((x + 3) * 0.16666667) * diff;
        // Negative x moves to the top half, so values gather near both ends. x=-0.3 gives 5.7/6 =
        // 0.95 and x=0.3 gives 0.05.
        if (x < 0) x += 6;
        return min + float(x * 0.16666667) * diff;
    }
    return min + float(R()) * diff;
}

// For a missing or destroyed type the particle is left untouched, alive included.
void Particle_Init(float x, float y, int32_t type, Particle& p) {
    const ParticleType* t = Type(type);
    if (!t) return;
    p.alive = true;
    p.type = type;
    p.x = p.xPrevious = x;
    p.y = p.yPrevious = y;
    p.speed = Particle_RandomInRange(t->speedMin, t->speedMax, PS_DISTR_LINEAR);
    p.direction = Particle_RandomInRange(t->directionMin, t->directionMax, PS_DISTR_LINEAR);
    p.angle = Particle_RandomInRange(t->orientationMin, t->orientationMax, PS_DISTR_LINEAR);
    // The life is truncated: lifeMin 10 and lifeMax 20 give 10 to 19.
    float life = Particle_RandomInRange(float(t->lifeMin), float(t->lifeMax), PS_DISTR_LINEAR);
    p.life = int32_t(life);
    // age must be 0 before the colour call so the start colour is chosen.
    p.age = 0;
    Particle_UpdateColour(p);
    p.alpha = t->alphaStart;
    p.size = Particle_RandomInRange(t->sizeMin, t->sizeMax, PS_DISTR_LINEAR);
    p.startImage = t->randomImage ? Random_NextInt(10000) : 0;
    p.waveOffset = Random_NextInt(100000);
}

void Particle_UpdateColour(Particle& p) { Particle_UpdateColour(p, ParticleType_Get(p.type)); }

void Particle_UpdateColour(Particle& p, const ParticleType* t) {
    if (!t) return;
    const int32_t* c = t->colour;
    // Once aged, only modes 1 and 2 change the colour. The other modes keep the colour chosen at
    // birth.
    if (p.age > 0 && p.life > 0) {
        if (t->colourMode == 1) {
            float f = std::min(1.0f, float(p.age) / float(p.life));
            p.colour = uint32_t(Colour_Merge(c[0], c[1], f));
        } else if (t->colourMode == 2) {
            // Example with life 10: age 3 gives f=0.6, 60% of the way from the first colour to the
            // second. Age 7 gives f=1.4, 40% from the second to the third. Past the life the
            // colour stays on the third.
            float f = 2.0f * float(p.age) / float(p.life);
            if (f > 2) p.colour = uint32_t(Colour_Merge(c[1], c[2], 1));
            else if (f >= 1) p.colour = uint32_t(Colour_Merge(c[1], c[2], f - 1));
            else p.colour = uint32_t(Colour_Merge(c[0], c[1], f));
        }
        return;
    }
    switch (t->colourMode) {
    // Modes 1 and 2 start on the first colour.
    case 0: case 1: case 2: p.colour = uint32_t(c[0]); break;
    case 3: {
        int32_t r = Channel(c[0], c[1]), g = Channel(c[2], c[3]), b = Channel(c[4], c[5]);
        p.colour = RgbColour(r, g, b);
        break;
    }
    case 4: {
        int32_t h = Channel(c[0], c[1]), s = Channel(c[2], c[3]), v = Channel(c[4], c[5]);
        ColourTriple hsv;
        Colour_SetHsvTriple(&hsv, h, s, v);
        p.colour = Colour_FromHsv(hsv);
        break;
    }
    case 5: p.colour = uint32_t(Colour_Merge(c[0], c[1], float(R()))); break;
    default: break;
    }
}

void Particle_StepLooks(Particle& p) { Particle_StepLooks(p, ParticleType_Get(p.type)); }

void Particle_StepLooks(Particle& p, const ParticleType* t) {
    if (!t) return;
    p.size += t->sizeIncrement;
    if (p.size < 0) p.size = 0;
    // With a life of zero or less, modes 3 to 5 pick a new random colour on every call.
    if (t->colourMode == 1 || t->colourMode == 2 || p.age <= 0 || p.life <= 0) Particle_UpdateColour(p, t);
    if (p.life >= 1) {
        // Alpha goes from start to middle over the first half of the life and from middle to end
        // over the second. Life 20, age 5 gives f=0.5, an even mix of start and middle.
        float f = 2.0f * float(p.age) / float(p.life);
        p.alpha = f < 1 ? (1 - f) * t->alphaStart + f * t->alphaMiddle : (2 - f) * t->alphaMiddle + (f - 1) * t->alphaEnd;
    } else {
        p.alpha = t->alphaMiddle;
    }
}

// Triangle wave between -1 and 1. With period 16 and span 4, n=0 gives -1, 4 gives 0, 8 gives 1,
// 12 gives 0 and 15 gives -0.75. period must not be zero.
float Particle_Wave(int32_t n, int32_t period, int32_t span) {
    float m = float(n % period) / float(span);
    if (m > 2) m = 4 - m;
    return m - 1;
}

// The wave phases: a particle's age plus a multiple of its offset, in 64 bits so that no
// offset overflows; the remainder is the same as the 32-bit one for every phase that fits.
namespace {
float Wave(const Particle& p, int32_t k, int32_t period, int32_t span) {
    // The factor k gives each property its own phase: size uses 1, orientation 2, direction 3 and
    // speed 4. Each span is a quarter of its period, so one period is one full triangle.
    int64_t n = int64_t(p.age) + int64_t(k) * p.waveOffset;
    return Particle_Wave(int32_t(n % period), period, span);
}
} // namespace
float Particle_DirectionWave(const Particle& p) { return Wave(p, 3, 24, 6); }
float Particle_SpeedWave(const Particle& p) { return Wave(p, 4, 20, 5); }

// Returns false only when the sprite has no frames or the shape is out of range. A missing type,
// texture or vertex space still returns true.
bool Particle_Draw(const Particle& p, float sx, float sy) {
    const ParticleType* t = ParticleType_Get(p.type);
    if (!t) return true;
    float angle = p.angle + (t->orientationRelative ? p.direction : 0.0f) + t->orientationWiggle * Wave(p, 2, 16, 4);
    float s = p.size + t->sizeWiggle * Wave(p, 1, 16, 4);
    if (t->sprite >= 0 && Sprite_Exists(t->sprite)) {
        CSprite* sprite = Sprite_Data(t->sprite);
        int32_t frames = sprite->numFrames;
        if (frames <= 0) return false;
        int32_t frame = p.startImage;
        if (t->animate) {
            // Stretching spreads the frames over the life: 8 frames, age 5 and life 20 give
            // startImage plus 2. The 64-bit product avoids overflow. Without stretching the frame
            // advances once per step.
            if (t->stretch) frame += p.life > 0 ? int32_t(int64_t(frames) * p.age / p.life) : 0;
            else frame += p.age;
        }
        sprite->DrawExt(frame, p.x + sx, p.y + sy, t->xScale * s, t->yScale * s, angle, p.colour, p.alpha);
        return true;
    }
    if (t->shape < 0 || t->shape >= PT_SHAPE_COUNT) return false;
    TextureM* texture = g_shapes[t->shape];
    if (!texture) return true;
    // Only the shape path truncates the position to whole units; the sprite path passes it
    // unrounded.
    float cx = Graphics_DrawX(std::trunc(p.x + sx)), cy = Graphics_DrawY(std::trunc(p.y + sy));
    // Half extents, so the quad is 64 by 64 at scale and size 1.
    float hw = 32 * t->xScale * s, hh = 32 * t->yScale * s;
    // Two triangles covering the quad, each corner with its texture coordinates from 0 to 1.
    static const float kCorner[6][4] = {{-1, -1, 0, 0}, {1, -1, 1, 0}, {1, 1, 1, 1},
                                        {1, 1, 1, 1},   {-1, 1, 0, 1}, {-1, -1, 0, 0}};
    uint32_t colour = Graphics_PackColour(int32_t(p.colour), p.alpha);
    float z = Graphics_Frame.depth;
    auto* v = static_cast<VertexPosColourUV*>(Graphics_AllocDrawVertices(4, texture, 24, 6));
    if (!v) return true;
    // Angles under 0.01 degrees skip the trigonometry.
    bool turned = std::fabs(angle) >= 0.01f;
    float a = angle * 0.017453292f, c = turned ? std::cos(a) : 1, sn = turned ? std::sin(a) : 0;
    for (int i = 0; i < 6; ++i) {
        float dx = kCorner[i][0] * hw, dy = kCorner[i][1] * hh;
        // The rotation is for y down, so a positive angle turns counterclockwise on screen. At 90
        // degrees the corner (hw, 0) lands at (cx, cy - hw), straight up.
        v[i].x = turned ? cx + dx * c + dy * sn : cx + dx;
        v[i].y = turned ? cy - dx * sn + dy * c : cy + dy;
        v[i].z = z;
        v[i].colour = colour;
        v[i].u = kCorner[i][2];
        v[i].v = kCorner[i][3];
    }
    return true;
}

// Shapes already loaded are skipped, so repeat calls only fill gaps. The pixel buffer is reused
// for each shape drawn here.
void Particles_CreateShapeTextures() {
    std::vector<uint32_t> pixels(size_t(kShapeSize) * kShapeSize);
    for (int32_t i = 0; i < PT_SHAPE_COUNT; ++i) {
        if (g_shapes[i]) continue;
        // Embedded image numbers start at 1 for shape 0.
        g_shapes[i] = Graphics_LoadEmbeddedImage(i + 1);
        if (g_shapes[i]) continue;
        // Without embedded pictures the shapes are drawn here.
        ParticleShape_Picture(i, pixels.data());
        TexturePageInfo info{};
        g_shapes[i] = TextureM_CreateFromPixels(pixels.data(), kShapeSize, kShapeSize, &info);
    }
}

void Particles_FreeShapeTextures() {
    for (TextureM*& t : g_shapes) {
        // The graphics layer forgets the texture before it is freed. Nulling the pointer lets
        // Particles_CreateShapeTextures build it again.
        if (t) Graphics_ForgetTexture(t), TextureM_Free(t);
        t = nullptr;
    }
}
