// Sprite_Functions: the sprite built-ins: getters, the collision-shape setters and masks,
// sprites made from files, the screen and surfaces, duplicate, assign, merge and delete,
// saving frames as PNG files, the registered stubs, and the sprite frame texture and UV
// built-ins.
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Graphics/Graphics_Bitmap.h"
#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Graphics/Graphics_ScreenGrab.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_TextureTable.h"
#include "Files/Graphics/TextureM.h"
#include "Files/Graphics/Graphics_World.h"
#include "Files/Sprite/Sprite_Services.h"

#include <cmath>
#include <cstring>

namespace {
// Index arguments round to the nearest integer, halves to even.
int32_t IndexArg(const ScriptValue& v) {
    return Code_RoundDouble(v.real);
}

// An origin (xy[0], xy[1]): each rounded to the nearest integer; false when either is not a
// number or fits no integer, and the built-in then gives its failure result.
bool OriginArgs(const ScriptValue* xy, int32_t* x, int32_t* y) {
    return Code_ArgIntIn(xy[0], INT32_MIN, INT32_MAX, x) && Code_ArgIntIn(xy[1], INT32_MIN, INT32_MAX, y);
}

// A getter of one sprite's number: -1 when the sprite does not exist.
template <auto Read>
void Getter(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 1)) return;
    const CSprite* s = Sprite_Data(IndexArg(args[0]));
    Code_SetReal(result, s ? double(Read(*s)) : -1.0);
}

void F_SpriteExists(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (Code_ArgsGiven(result, count, args, 1)) Code_SetReal(result, Sprite_Exists(IndexArg(args[0])) ? 1 : 0);
}

void F_SpriteGetName(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (Code_ArgsGiven(result, count, args, 1)) Code_SetStringCopy(result, Sprite_Name(IndexArg(args[0])));
}

// The setters of the collision shape: nothing for a missing sprite; after a change the boxes of
// the room's instances showing the sprite are recomputed.
void F_SpriteSetOffset(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 3)) return;
    int32_t index = IndexArg(args[0]);
    CSprite* s = Sprite_Data(index);
    int32_t x, y;
    if (!s || !OriginArgs(args + 1, &x, &y)) return;
    s->xorigin = x;
    s->yorigin = y;
    // The culling radius is measured from the origin.
    s->ComputeRadius();
    Sprite_InvalidateInstanceBoxes(index);
}

void F_SpriteSetBBoxMode(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 2)) return;
    int32_t index = IndexArg(args[0]);
    CSprite* s = Sprite_Data(index);
    if (!s) return;
    s->SetBBoxMode(Code_RoundDouble(args[1].real));
    Sprite_InvalidateInstanceBoxes(index);
}

void F_SpriteSetBBox(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 5)) return;
    int32_t index = IndexArg(args[0]);
    CSprite* s = Sprite_Data(index);
    if (!s) return;
    const int32_t box[4] = {Code_RoundDouble(args[1].real), Code_RoundDouble(args[2].real),
                            Code_RoundDouble(args[3].real), Code_RoundDouble(args[4].real)};
    s->SetBoundingBox(box);
    Sprite_InvalidateInstanceBoxes(index);
}

void F_SpriteDelete(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 1)) return;
    int32_t index = IndexArg(args[0]);
    if (!Sprite_Exists(index)) {
        Code_Error_ShowRuntime("Trying to delete non-existing sprite.", false);
        return;
    }
    Code_SetReal(result, Sprite_Delete(index) ? 1 : 0);
}

void F_SpriteDuplicate(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 1)) return;
    int32_t index = IndexArg(args[0]);
    if (!Sprite_Exists(index)) {
        Code_Error_ShowRuntime("Trying to duplicate non-existing sprite.", false);
        return;
    }
    Code_SetReal(result, Sprite_Duplicate(index));
}

void F_SpriteAssign(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 2)) return;
    if (!Sprite_Assign(IndexArg(args[0]), IndexArg(args[1])))
        Code_Error_ShowRuntime("Error assigning a sprite.", false);
}

// A flag that only a value above one half sets (0.5 itself is false).
bool StrictFlag(const ScriptValue& v) {
    return v.real > 0.5;
}

// The frames the masks of a sprite are built from: its own bitmaps, or for a sprite of the
// resource file its frames read back from their pages (owned: *owned set). Null when a page
// cannot be read, so the masks it came with stay.
CBitmap32** MaskFrames(CSprite* s, bool* owned) {
    *owned = false;
    if (s->numBitmaps > 0 || !s->pageItems || s->pageItemsOwned) return s->bitmaps;
    CBitmap32** frames = s->ReadPageFrames();
    *owned = frames != nullptr;
    return frames;
}

void F_SpriteSetPrecise(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 2)) return;
    CSprite* s = Sprite_Data(IndexArg(args[0]));
    if (!s) return;
    const bool on = Code_ArgFlag(args[1]);
    bool owned = false;
    CBitmap32** frames = MaskFrames(s, &owned);
    if (frames || s->numBitmaps > 0 || !s->pageItems)
        s->SetPrecise(on, frames);
    else
        s->precise = on;
    if (owned) CSprite::FreeFrameBitmaps(frames, s->numFrames);
}

void F_SpriteCollisionMask(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 9)) return;
    CSprite* s = Sprite_Data(IndexArg(args[0]));
    if (!s) {
        Code_Error_ShowRuntime("Trying to set the collision mask of non-existing sprite.", false);
        return;
    }
    s->precise = true;
    const int32_t box[4] = {Code_RoundDouble(args[3].real), Code_RoundDouble(args[4].real),
                            Code_RoundDouble(args[5].real), Code_RoundDouble(args[6].real)};
    bool owned = false;
    CBitmap32** frames = MaskFrames(s, &owned);
    if (frames || s->numBitmaps > 0 || !s->pageItems)
        s->SetCollisionMask(StrictFlag(args[1]), Code_RoundDouble(args[2].real), box, Code_RoundDouble(args[7].real),
                            Code_RoundDouble(args[8].real), frames);
    if (owned) CSprite::FreeFrameBitmaps(frames, s->numFrames);
}

void F_SpriteSetAlphaFromSprite(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 2)) return;
    CSprite* s = Sprite_Data(IndexArg(args[0]));
    const CSprite* from = Sprite_Data(IndexArg(args[1]));
    if (s && from) s->SetAlphaFromSprite(from);
}

void F_SpriteAdd(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 6)) return;
    const char* name = Code_ArgText(args[0]);
    int32_t x, y;
    Code_SetReal(result, name && OriginArgs(args + 4, &x, &y)
                             ? Sprite_Add(name, Code_RoundDouble(args[1].real), false, Code_ArgFlag(args[2]),
                                          StrictFlag(args[3]), false, x, y)
                             : -1);
}

void F_SpriteReplace(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 7)) return;
    const int32_t index = IndexArg(args[0]);
    if (!Sprite_Exists(index)) {
        Code_Error_ShowRuntime("Trying to replace non-existing sprite.", false);
        return;
    }
    for (int32_t i = 0; i < 7; ++i)
        if (i == 1 ? !Code_ArgIsString(args[i]) : !Code_ArgIsReal(args[i])) {
            Code_Error_ShowRuntime("sprite_replace: illegal argument type", false);
            return;
        }
    int32_t x, y;
    const bool done = OriginArgs(args + 5, &x, &y) &&
                      Sprite_Replace(index, Code_ArgText(args[1]), Code_RoundDouble(args[2].real), true,
                                     StrictFlag(args[3]), StrictFlag(args[4]), true, x, y);
    Code_SetReal(result, done ? 1 : 0);
}

// The rectangle (x, y, w, h) of the drawn screen as a new 32-bit bitmap; null when it is empty.
TBitmap* ScreenRect(const ScriptValue* args) {
    return Graphics_ScreenToBitmap(Code_RoundDouble(args[0].real), Code_RoundDouble(args[1].real),
                                   Code_RoundDouble(args[2].real), Code_RoundDouble(args[3].real));
}

TBitmap* SurfaceRect(const ScriptValue* args) {
    return Surface_CopyToBitmap(IndexArg(args[0]), Code_RoundDouble(args[1].real), Code_RoundDouble(args[2].real),
                                Code_RoundDouble(args[3].real), Code_RoundDouble(args[4].real));
}

// The creating forms: a new sprite (its index the result, even when no pixels could be taken)
// with one frame from the rectangle; flags follows the rectangle's arguments: removeback,
// smooth, x origin, y origin. A screen grab is preloaded, a surface copy not.
// An origin that fits no integer makes no sprite: the result is -1.
void CreateFromRect(ScriptValue* result, TBitmap* bitmap, const ScriptValue* flags, bool preload) {
    int32_t x, y;
    if (!OriginArgs(flags + 2, &x, &y)) {
        delete bitmap;
        Code_SetReal(result, -1);
        return;
    }
    const int32_t index = Sprite_CreateEmpty();
    Code_SetReal(result, index);
    if (!bitmap) return;
    const bool removeBack = StrictFlag(flags[0]);
    Sprite_Data(index)->CreateFromBitmap(bitmap, true, removeBack, StrictFlag(flags[1]), preload, x, y, !removeBack);
    delete bitmap;
}

void F_SpriteCreateFromScreen(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (Code_ArgsGiven(result, count, args, 8)) CreateFromRect(result, ScreenRect(args), args + 4, true);
}

void F_SpriteCreateFromSurface(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (Code_ArgsGiven(result, count, args, 9)) CreateFromRect(result, SurfaceRect(args), args + 5, false);
}

// The adding forms: one frame appended to sprite ind from the rectangle; flags: removeback,
// smooth.
void AddFromRect(CSprite* s, TBitmap* bitmap, const ScriptValue* flags) {
    if (!bitmap) return;
    const bool removeBack = StrictFlag(flags[0]);
    s->AddFromBitmap(bitmap, removeBack, StrictFlag(flags[1]), !removeBack);
    delete bitmap;
}

CSprite* AddTarget(const ScriptValue& index) {
    CSprite* s = Sprite_Data(IndexArg(index));
    if (!s) Code_Error_ShowRuntime("Trying to add to non-existing sprite.", false);
    return s;
}

void F_SpriteAddFromScreen(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 7)) return;
    if (CSprite* s = AddTarget(args[0])) AddFromRect(s, ScreenRect(args + 1), args + 5);
}

void F_SpriteAddFromSurface(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 8)) return;
    if (CSprite* s = AddTarget(args[0])) AddFromRect(s, SurfaceRect(args + 1), args + 6);
}

void F_SpriteMerge(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 2)) return;
    CSprite* s = Sprite_Data(IndexArg(args[0]));
    if (!s) {
        Code_Error_ShowRuntime("Trying to merge to non-existing sprite.", false);
        return;
    }
    const CSprite* from = Sprite_Data(IndexArg(args[1]));
    if (!from) {
        Code_Error_ShowRuntime("Trying to merge from non-existing sprite.", false);
        return;
    }
    s->Merge(from);
}

// The sprite and file name of the saving forms; null after reporting a missing sprite or name.
const CSprite* SaveArgs(const ScriptValue& index, const ScriptValue& file, const char** name) {
    const CSprite* s = Sprite_Data(IndexArg(index));
    if (!s) {
        Code_Error_ShowRuntime("Trying to save non-existing sprite bitmap.", false);
        return nullptr;
    }
    *name = Code_ArgText(file);
    if (!*name || !**name) {
        Code_Error_ShowRuntime("Trying to save sprite bitmap to empty image file name.", false);
        return nullptr;
    }
    return s;
}

// A bitmap of ToTBitmap's layout (bytes R, G, B, A) written as a PNG file.
void WriteBitmap(const char* name, TBitmap* bitmap) {
    if (bitmap) write_png_bitmap(name, bitmap, bitmap->GetWidth(), bitmap->GetHeight());
}

void F_SpriteSave(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 3)) return;
    const char* name = nullptr;
    const CSprite* s = SaveArgs(args[0], args[2], &name);
    if (!s) return;
    TBitmap* frame = s->FrameToBitmap(Code_RoundDouble(args[1].real));
    if (!frame) {
        TraceConsole->Output("sprite_save() failed - no bitmap data available\n");
        return;
    }
    WriteBitmap(name, frame);
    delete frame;
}

void F_SpriteSaveStrip(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 2)) return;
    const char* name = nullptr;
    const CSprite* s = SaveArgs(args[0], args[1], &name);
    if (!s || s->numFrames <= 0) return;
    for (int32_t f = 0; f < s->numFrames; ++f)
        if (f >= s->numBitmaps || !s->bitmaps[f] || !s->bitmaps[f]->IsValid()) {
            TraceConsole->Output("sprite_save_strip() failed - Missing bitmap data\n");
            return;
        }
    const int64_t stripWidth = int64_t(s->width) * s->numFrames;
    if (!Image_SizeAllowed(stripWidth, s->height)) return;
    CBitmap32* strip = CBitmap32::InitColour(int32_t(stripWidth), s->height, 0);
    for (int32_t f = 0; f < s->numFrames; ++f) {
        const CBitmap32* frame = s->bitmaps[f];
        const int32_t w = std::min(s->width, frame->GetWidth()), h = std::min(s->height, frame->GetHeight());
        for (int32_t y = 0; y < h; ++y)
            std::memcpy(strip->Pixels() + int64_t(y) * stripWidth + int64_t(f) * s->width,
                        frame->Pixels() + int64_t(y) * frame->GetWidth(), size_t(w) * 4);
    }
    TBitmap* bitmap = strip->ToTBitmap();
    WriteBitmap(name, bitmap);
    delete bitmap;
    delete strip;
}

// Registered so that games calling them still run.
void F_SpriteNothing(ScriptValue* result, CInstance*, CInstance*, int32_t, ScriptValue*) {
    Code_SetReal(result, 0);
}
void F_SpriteUnsupported(ScriptValue* result, CInstance*, CInstance*, int32_t, ScriptValue*) {
    Code_SetReal(result, -1);
    TraceConsole->Output("unsupported function");
}

// The frame of sprite_get_texture and sprite_get_uvs: the nearest integer, or the calling
// instance's image frame when that is negative. Null (reported) for a missing sprite.
const CSprite* TextureArgs(CInstance* self, const ScriptValue* args, int32_t* frame) {
    const CSprite* s = Sprite_Data(IndexArg(args[0]));
    if (!s) {
        Code_Error_ShowRuntime("Trying to get texture from non-existing sprite.", false);
        return nullptr;
    }
    int32_t f = Code_RoundDouble(args[1].real);
    if (f < 0) {
        float image = self ? std::floor(World_ImageIndex(self)) : 0.0f;
        f = std::isfinite(image) ? int32_t(image) : 0;
    }
    *frame = f;
    return s;
}

void F_SpriteGetTexture(ScriptValue* result, CInstance* self, CInstance*, int32_t count, ScriptValue* args) {
    int32_t f;
    if (!Code_ArgsGiven(result, count, args, 2)) return;
    if (const CSprite* s = TextureArgs(self, args, &f)) Code_SetReal(result, s->GetFrameTexture(f));
}

// [left, top, right, bottom] texture coordinates of the frame's content on its page; a frame
// held as a texture of its own covers the part of the device texture the image fills.
void F_SpriteGetUvs(ScriptValue* result, CInstance* self, CInstance*, int32_t count, ScriptValue* args) {
    int32_t f;
    if (!Code_ArgsGiven(result, count, args, 2)) return;
    const CSprite* s = TextureArgs(self, args, &f);
    if (!s) return;
    Texture_UVsToArray(s->GetFrameTexture(f), result);
}
} // namespace

void Sprite_RegisterFunctions() {
    static const BuiltinRegistration table[] = {
        {"sprite_name", F_SpriteGetName, 1},
        {"sprite_exists", F_SpriteExists, 1},
        {"sprite_get_name", F_SpriteGetName, 1},
        {"sprite_get_number", Getter<[](const CSprite& s) { return s.numFrames; }>, 1},
        {"sprite_get_width", Getter<[](const CSprite& s) { return s.width; }>, 1},
        {"sprite_get_height", Getter<[](const CSprite& s) { return s.height; }>, 1},
        {"sprite_get_transparent", Getter<[](const CSprite& s) { return int32_t(s.transparent); }>, 1},
        {"sprite_get_smooth", Getter<[](const CSprite& s) { return int32_t(s.smooth); }>, 1},
        {"sprite_get_preload", Getter<[](const CSprite& s) { return int32_t(s.preload); }>, 1},
        {"sprite_get_xoffset", Getter<[](const CSprite& s) { return s.xorigin; }>, 1},
        {"sprite_get_yoffset", Getter<[](const CSprite& s) { return s.yorigin; }>, 1},
        {"sprite_get_bbox_mode", Getter<[](const CSprite& s) { return s.bboxMode; }>, 1},
        {"sprite_get_bbox_left", Getter<[](const CSprite& s) { return s.bboxLeft; }>, 1},
        {"sprite_get_bbox_right", Getter<[](const CSprite& s) { return s.bboxRight; }>, 1},
        {"sprite_get_bbox_top", Getter<[](const CSprite& s) { return s.bboxTop; }>, 1},
        {"sprite_get_bbox_bottom", Getter<[](const CSprite& s) { return s.bboxBottom; }>, 1},
        {"sprite_get_precise", Getter<[](const CSprite& s) { return int32_t(s.precise); }>, 1},
        {"sprite_collision_mask", F_SpriteCollisionMask, 9},
        {"sprite_set_cache_size", F_SpriteNothing, 2},
        {"sprite_set_cache_size_ext", F_SpriteNothing, 3},
        {"font_set_cache_size", F_SpriteNothing, 2},
        {"sprite_get_tpe", F_SpriteNothing, 2},
        {"sprite_set_offset", F_SpriteSetOffset, 3},
        {"sprite_set_bbox_mode", F_SpriteSetBBoxMode, 2},
        {"sprite_set_bbox", F_SpriteSetBBox, 5},
        {"sprite_set_precise", F_SpriteSetPrecise, 2},
        {"sprite_set_alpha_from_sprite", F_SpriteSetAlphaFromSprite, 2},
        {"sprite_add", F_SpriteAdd, 6},
        {"sprite_create_from_screen", F_SpriteCreateFromScreen, 8},
        {"sprite_add_from_screen", F_SpriteAddFromScreen, 7},
        {"sprite_create_from_surface", F_SpriteCreateFromSurface, 9},
        {"sprite_add_from_surface", F_SpriteAddFromSurface, 8},
        {"sprite_replace", F_SpriteReplace, 7},
        {"sprite_add_sprite", F_SpriteUnsupported, 1},
        {"sprite_replace_sprite", F_SpriteUnsupported, 2},
        {"sprite_save_strip", F_SpriteSaveStrip, 2},
        {"sprite_delete", F_SpriteDelete, 1},
        {"sprite_duplicate", F_SpriteDuplicate, 1},
        {"sprite_assign", F_SpriteAssign, 2},
        {"sprite_merge", F_SpriteMerge, 2},
        {"sprite_save", F_SpriteSave, 3},
    };
    Code_Function_AddAll(table);
}

void Sprite_RegisterTextureFunctions() {
    static const BuiltinRegistration table[] = {
        {"sprite_get_texture", F_SpriteGetTexture, 2},
        {"sprite_get_uvs", F_SpriteGetUvs, 2},
    };
    Code_Function_AddAll(table);
}
