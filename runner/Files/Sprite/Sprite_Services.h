// Sprite_Services: what the world reads of sprites: size, origin, bounding box, frames and
// the per-pixel collision tests. The registry holds the sprites of the resource file's
// "SPRT" chunk, and stand-in sprites that a caller describes (size, origin, box, frames,
// masks) until the run-time sprite built-ins exist.
#pragma once
#include <cstddef>
#include <cstdint>

struct ResourceBlock;
class CBitmap32;

class CSprite {
  public:
    static void* operator new(size_t size);
    static void operator delete(void* p);

    CSprite() = default;
    virtual ~CSprite();
    CSprite(const CSprite&) = delete;
    CSprite& operator=(const CSprite&) = delete;

    // Precise collisions (Sprite_Mask). The caller has already found the boxes overlapping;
    // box is {left, top, right, bottom} of the placed frame in room pixels, inclusive, and
    // each test looks only inside it. The frame's origin sits at (x, y), scaled, then turned
    // by angle degrees counter-clockwise. Frame f uses mask f modulo the mask count. Without
    // masks a sprite is solid over its frame rectangle (CollideSprite) or hit at once (the
    // others); without frames nothing is hit.
    bool CollidePoint(int32_t frame, const int32_t box[4], int32_t x, int32_t y, float xscale, float yscale,
                      float angle, int32_t px, int32_t py) const;
    bool CollideRectangle(int32_t frame, const int32_t box[4], int32_t x, int32_t y, float xscale, float yscale,
                          float angle, const int32_t rect[4]) const;
    // The ellipse inscribed in rect.
    bool CollideEllipse(int32_t frame, const int32_t box[4], int32_t x, int32_t y, float xscale, float yscale,
                        float angle, const int32_t rect[4]) const;
    bool CollideLine(int32_t frame, const int32_t box[4], int32_t x, int32_t y, float xscale, float yscale,
                     float angle, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
    bool CollideSprite(int32_t frame, const int32_t box[4], int32_t x, int32_t y, float xscale, float yscale,
                       float angle, const CSprite* other, int32_t otherFrame, const int32_t otherBox[4],
                       int32_t ox, int32_t oy, float oxscale, float oyscale, float oangle) const;

    // Mask building for sprites whose frames are bitmaps: frames holds numFrames images of
    // width x height; null for a sprite whose frames live on pages it does not own (one of
    // the resource file), which is then left without masks.
    void FreeMasks();
    // One mask per frame from the frames' alpha, when the sprite is precise and transparent.
    void CreateMask(const CBitmap32* const* frames);
    // Stores precise and remakes the masks when it changes.
    void SetPrecise(bool on, const CBitmap32* const* frames);
    // Masks of a kind: 0 precise (alpha above tolerance), 1 rectangle, 2 ellipse, 3 diamond
    // over the bounding box, which bboxMode 0 or 1 sets to the whole frame and 2 to box;
    // other kinds give empty masks. Without separate masks every mask also holds frame 0's.
    void SetCollisionMask(bool separate, int32_t bboxMode, const int32_t box[4], int32_t kind, int32_t tolerance,
                          const CBitmap32* const* frames);
    // Fills target (width x height bytes) from one frame; previous, when given, is united in.
    void BuildMask(const uint8_t* previous, uint8_t* target, const CBitmap32* frame, int32_t kind,
                   int32_t tolerance) const;

    // Drawing (frames wrap modulo the frame count). Draw: unscaled, the origin at (x, y),
    // untinted with the drawing alpha. DrawExt: scaled and rotated about the origin, angle in
    // degrees, colour 0xBBGGRR. Until the sprite drawing lands these draw nothing.
    void Draw(int32_t frame, float x, float y);
    void DrawExt(int32_t frame, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                 float alpha);

    int32_t index = -1;
    char* name = nullptr;  // memory-manager block
    int32_t numFrames = 0; // 0: no image, nothing is hit through this sprite
    int32_t width = 0, height = 0;
    int32_t xorigin = 0, yorigin = 0;
    int32_t bboxMode = 0;                                             // 0 automatic, 1 full image, 2 manual
    int32_t bboxLeft = 0, bboxTop = 0, bboxRight = 0, bboxBottom = 0; // in untransformed frame pixels
    bool precise = false;
    bool transparent = false, smooth = false, preload = false;
    // numMasks masks of width * height bytes (1 = solid), one block; frame f tests mask
    // f modulo numMasks (a sprite that is not precise has one mask for all frames). null: no
    // masks.
    uint8_t* masks = nullptr;
    int32_t numMasks = 0;
    // A loaded sprite's frames on the texture pages: the file offset of its numFrames
    // page-item offsets ("TPAG" records); 0 for a sprite without them.
    uint32_t pageItems = 0;

};

bool Sprite_Exists(int32_t index);
// The sprite of an index, null when there is none.
CSprite* Sprite_Data(int32_t index);
// The first index whose name equals name (case counts); -1 when none.
int32_t Sprite_Find(const char* name);
// Empties the registry (before the resource file's chunks are read, and at exit).
void Sprite_Clear();
// The "SPRT" chunk reader: one sprite per entry, at the entry's index (a null entry leaves
// the slot empty), with its masks expanded to a byte per pixel. False, with the reason on
// the trace console, for an entry that does not fit in the file.
bool Sprite_Load(uint8_t* payload, uint32_t size, const ResourceBlock& block);
// The slot's name, "<undefined>" when no sprite is there.
const char* Sprite_Name(int32_t index);
int32_t Sprite_Count();
void Sprite_FreeAll();

// A stand-in sprite. mask: frames * width * height bytes, frame after frame, row after row;
// null for a sprite whose every pixel is set. The box is in untransformed frame pixels.
struct SpriteStandIn {
    const char* name;
    int32_t width, height;
    int32_t xorigin, yorigin;
    int32_t frames;
    int32_t bboxLeft, bboxTop, bboxRight, bboxBottom;
    bool precise;
    const uint8_t* mask;
};
// Appends it to the registry and gives its index.
int32_t Sprite_AddStandIn(const SpriteStandIn& sprite);
// Start-up: the sprites' texture pages made (nothing until the device exists).
void Sprite_InitTextures();
