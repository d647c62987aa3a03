// Sprite_Services: what the world reads of sprites: size, origin, bounding box, frames and
// the per-pixel collision tests. The registry holds the sprites of the resource file's
// "SPRT" chunk, and stand-in sprites that a caller describes (size, origin, box, frames,
// masks) until the run-time sprite built-ins exist.
#pragma once
#include <cstddef>
#include <cstdint>

struct ResourceBlock;

class CSprite {
  public:
    static void* operator new(size_t size);
    static void operator delete(void* p);

    CSprite() = default;
    virtual ~CSprite();
    CSprite(const CSprite&) = delete;
    CSprite& operator=(const CSprite&) = delete;

    // The tests place frame (taken modulo the frame count, negatives wrapped) with its origin
    // at x, y, scaled, then rotated by angle degrees counter-clockwise (y pointing down); a
    // room pixel is set when the frame pixel it falls on is set in the mask. The caller has
    // already tested the boxes; box is {left, top, right, bottom} of the placed frame.
    bool CollidePoint(float frame, const int32_t box[4], int32_t x, int32_t y, float xscale, float yscale,
                      float angle, int32_t px, int32_t py) const;
    bool CollideRectangle(float frame, const int32_t box[4], int32_t x, int32_t y, float xscale, float yscale,
                          float angle, const int32_t rect[4]) const;
    // The ellipse inscribed in rect.
    bool CollideEllipse(float frame, const int32_t box[4], int32_t x, int32_t y, float xscale, float yscale,
                        float angle, const int32_t rect[4]) const;
    bool CollideLine(float frame, const int32_t box[4], int32_t x, int32_t y, float xscale, float yscale,
                     float angle, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
    bool CollideSprite(float frame, const int32_t box[4], int32_t x, int32_t y, float xscale, float yscale,
                       float angle, const CSprite* other, float otherFrame, const int32_t otherBox[4],
                       int32_t ox, int32_t oy, float oxscale, float oyscale, float oangle) const;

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
    // numMasks masks of width * height bytes (non-zero = set), one block; frame f tests mask
    // f modulo numMasks (a sprite that is not precise has one mask for all frames). null:
    // every pixel set.
    uint8_t* masks = nullptr;
    int32_t numMasks = 0;
    // A loaded sprite's frames on the texture pages: the file offset of its numFrames
    // page-item offsets ("TPAG" records); 0 for a sprite without them.
    uint32_t pageItems = 0;

  private:
    // Whether room pixel (px, py) lies on a set pixel of the placed frame.
    bool PixelSet(int32_t frame, int32_t x, int32_t y, float xscale, float yscale, float angle, int32_t px,
                  int32_t py) const;
    int32_t FrameOf(float frame) const;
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
