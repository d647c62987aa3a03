// Sprite_Class: a sprite, the engine's animated image: equally sized frames with a common
// origin, a bounding box, a radius for view culling and optional one-byte-per-pixel collision
// masks. Sprites of the resource file draw straight from the shared texture pages through
// their page items; sprites made at run time hold one CBitmap32 per frame with a texture and
// a page item of their own.
#pragma once
#include <cstddef>
#include <cstdint>

struct ResourceBlock;
struct TexturePageEntry;
class CBitmap32;
class TBitmap;
class IBitmapLoader;

// How an image becomes a sprite's frames: the strip's frame count, the collision flag, the
// background removal (transparent) with its edge smoothing, the origin, and whether a 32-bit
// image's own alpha is kept (else every pixel is made opaque first).
struct SpriteImageOptions {
    int32_t frames = 1;
    bool precise = true;
    bool transparent = false, smooth = false;
    int32_t xorigin = 0, yorigin = 0;
    bool keepAlpha = true;
};

// A frame's box {left, top, right, bottom}.
struct SpriteFrameBox {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

class CSprite {
  public:
    static void* operator new(size_t size);
    static void operator delete(void* p);

    CSprite();
    virtual ~CSprite();
    CSprite(const CSprite&) = delete;
    CSprite& operator=(const CSprite&) = delete;

    // Empties the sprite: frames, bitmaps, textures, owned page items and masks go; the box
    // becomes (0, 0, 0, 0), the size 1 x 1, the origin (0, 0), transparent, preload and
    // precise set, smooth clear, bbox mode 0; name and index are cleared.
    void Clear();
    // Reads one "SPRT" entry at offset entry of the file: its fields, its frames' page items
    // and its masks expanded to a byte per pixel. False, with the reason on the trace console,
    // for an entry that does not fit in the file (the sprite is then left empty).
    bool LoadFromChunk(uint32_t entry, const ResourceBlock& block);
    // One texture per frame bitmap (nothing for a sprite drawing from pages it does not own).
    void InitTextures();
    void FreeTextures();
    // One owned page item per frame bitmap, naming the frame's whole texture.
    void InitLocalTPE();
    // The radius, then the box by the bbox mode (a manual box is kept; an automatic one of a
    // sprite without frame bitmaps is kept too, since the loaded box already covers its frames).
    void ComputeBoundingBox();
    // Modes 0 to 2; any other value is ignored. A change recomputes the box.
    void SetBBoxMode(int32_t mode);
    // {left, top, right, bottom}; taken only in manual mode (2).
    void SetBoundingBox(const int32_t box[4]);
    // The frame's page-item handle when the sprite has page items, else its texture id; -1
    // without frames. The frame wraps like a drawn one.
    int32_t GetFrameTexture(int32_t frame) const;
    // All zero for a frame outside 0 to numFrames - 1; with page items the content's place in
    // the untrimmed frame (right and bottom exclusive); else the frame bitmap's opaque box
    // (inclusive).
    SpriteFrameBox GetFrameBox(int32_t frame) const;
    // Makes the sprite a copy of source: its fields, frame bitmaps (with textures and page
    // items of its own) and masks; a copy of a sprite of the resource file shares its page items.
    void Assign(const CSprite* source);
    // The frame as drawn: modulo the frame count, negatives wrapped; -1 without frames.
    int32_t ReduceFrame(int32_t frame) const {
        if (frame >= 0 && frame < numFrames) return frame; // most draws ask for a frame that is there
        return ReduceFrameSlow(frame);
    }
    // The radius from the size and origin (after either changes).
    void ComputeRadius();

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

    // Made at run time (Sprite_Create.cpp). Each creating operation ends with Finish:
    // textures, own page items, box and masks rebuilt from the frame bitmaps, in that order.
    void Finish();
    // One frame from the bitmap: its own alpha with keepAlpha (a 32-bit bitmap only), else
    // made opaque; then the background removed when transparent, and smoothed when smooth too.
    void CreateFromBitmap(TBitmap* bitmap, bool precise, bool transparent, bool smooth, bool preload,
                          int32_t xorigin, int32_t yorigin, bool keepAlpha);
    // Appends a frame made the same way, resized to the sprite's size (the first frame of an
    // empty sprite gives the size). Nothing on a sprite whose frames are only on pages.
    void AddFromBitmap(TBitmap* bitmap, bool transparent, bool smooth, bool keepAlpha);
    // The frames cut from a strip of decoded pixels (0xAARRGGBB, top row first): each frame
    // width / frames wide, the count kept between 1 and the strip's width. False, with no
    // change, for no pixels.
    bool CreateFromPixels(const uint32_t* pixels, int32_t width, int32_t height, const SpriteImageOptions& options);
    // The strip cutter behind CreateFromPixels.
    void LoadStrip(const IBitmapLoader* loader, bool transparent, bool smooth, int32_t frames, bool keepAlpha);
    // Image files in memory; false, with no change, when they do not decode.
    bool LoadPNG(const uint8_t* bytes, int32_t size, const SpriteImageOptions& options);
    bool LoadJPEG(const uint8_t* bytes, int32_t size, const SpriteImageOptions& options);
    bool LoadGIF(const uint8_t* bytes, int32_t size, const SpriteImageOptions& options);
    // A file (path absolute, already mapped, or a name in the program's folder) decoded as
    // PNG whatever its extension; false when it cannot be read or decoded.
    bool AddFromFile(const char* path, const SpriteImageOptions& options);
    // Frame bitmaps of the untrimmed size read back from the frames' pages, for a sprite
    // drawing from pages it does not own; false when a page cannot be read (the bitmaps read
    // so far stay).
    bool BuildFrameBitmaps();
    // The frames of a sprite of the resource file as new bitmaps read back from their pages,
    // numFrames of them (free with FreeFrameBitmaps); null when a page cannot be read.
    CBitmap32** ReadPageFrames() const;
    static void FreeFrameBitmaps(CBitmap32** frames, int32_t count);
    // Appends copies of the source's frames resized to this sprite's size. Both sprites must
    // hold frame bitmaps (else a runtime error and no change).
    void Merge(const CSprite* source);
    // Frame i's alpha becomes at most the grey level of source frame i modulo its count; both
    // sprites must hold frame bitmaps of their own.
    void SetAlphaFromSprite(const CSprite* source);
    // A new 32-bit bitmap copy of the frame (bytes R, G, B, A), or null for a frame outside 0
    // to numFrames - 1 or a sprite without frame bitmaps.
    TBitmap* FrameToBitmap(int32_t frame) const;

    // Drawing (Sprite_Draw.cpp). Frames wrap modulo the frame count; a sprite without frames
    // draws nothing. Positions in room pixels, angles in degrees counter-clockwise, colours
    // 0xBBGGRR, alpha 0 to 1. A quad that cannot be drawn writes "Error attempting to draw
    // sprite <name>" on the trace console. Draw, DrawExt and DrawGeneral skip a frame lying
    // wholly outside the view being drawn (Draw_CurrentViewArea) by more than the radius.
    // Unscaled, untinted, with the drawing alpha; the origin at (x, y).
    void Draw(int32_t frame, double x, double y);
    // Scaled and rotated about the origin, placed at (x, y).
    void DrawExt(int32_t frame, double x, double y, float xscale, float yscale, float angle, uint32_t colour,
                 float alpha);
    // Onto the quadrilateral top-left, top-right, bottom-right, bottom-left (page items only).
    void DrawPos(int32_t frame, double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                 double y4, int32_t colour, float alpha);
    // The whole frame stretched to width x height from its top-left corner at (x, y).
    void DrawStretched(int32_t frame, double x, double y, float width, float height, int32_t colour,
                       float alpha);
    // The rectangle (left, top, width, height) of the untrimmed frame, its corner at (x, y).
    void DrawPart(int32_t frame, float left, float top, float width, float height, double x, double y,
                  float xscale, float yscale, int32_t colour, float alpha);
    // DrawPart rotated, with a colour per corner (top-left, top-right, bottom-right, bottom-left).
    void DrawGeneral(int32_t frame, float left, float top, float width, float height, double x, double y,
                     float xscale, float yscale, float angle, int32_t colour1, int32_t colour2,
                     int32_t colour3, int32_t colour4, float alpha);
    // The frame repeated across the area from the one placed at (x, y).
    void DrawTiled(int32_t frame, double x, double y, float xscale, float yscale, bool htiled, bool vtiled,
                   double areaLeft, double areaTop, float areaWidth, float areaHeight, int32_t colour,
                   float alpha);

    int32_t index = -1;
    const char* name = nullptr; // the registry's name block (not owned)
    int32_t numFrames = 0;      // 0: no image, nothing is hit through this sprite
    int32_t width = 1, height = 1;
    int32_t xorigin = 0, yorigin = 0;
    int32_t radius = 0; // whole pixels from the origin to the farthest frame corner
    int32_t bboxMode = 0;                                             // 0 automatic, 1 full image, 2 manual
    int32_t bboxLeft = 0, bboxTop = 0, bboxRight = 0, bboxBottom = 0; // in untransformed frame pixels
    bool precise = true;
    bool transparent = true, smooth = false, preload = true;
    // numMasks masks of width * height bytes (1 = solid), one block; frame f tests mask
    // f modulo numMasks (a sprite that is not precise has one mask for all frames). null:
    // every pixel set.
    uint8_t* masks = nullptr;
    int32_t numMasks = 0;
    // Frame bitmaps (run-time and duplicated sprites), owned; numBitmaps of them.
    CBitmap32** bitmaps = nullptr;
    int32_t numBitmaps = 0;
    // One texture id per frame bitmap, -1 once freed.
    int32_t* textures = nullptr;
    int32_t numTextures = 0;
    // One page item per frame, or null. The table is the sprite's own block; the items are
    // the resource file's (pageItemsOwned false) or the sprite's own, one per frame bitmap.
    TexturePageEntry** pageItems = nullptr;
    bool pageItemsOwned = false;

  private:
    void FreePageItems();
    // Clear, with the registry's index and name kept (the creating operations).
    void ClearKeepingPlace();
    // The texture-id form's texture of a reduced frame (-1 when there is none).
    int32_t FrameTextureId(int32_t frame) const;
    // ReduceFrame for a frame outside 0 to numFrames - 1 (or no frames).
    int32_t ReduceFrameSlow(int32_t frame) const;
    void DrawFailed() const;
};
