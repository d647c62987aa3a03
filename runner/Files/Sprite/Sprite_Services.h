// Sprite_Services: the sprite area's door: the sprite class (Sprite_Class.h), the registry
// that owns every sprite by index, and the sprite built-ins. The registry holds the sprites of
// the resource file's "SPRT" chunk and those made while the game runs, and stand-in sprites
// that a caller describes (size, origin, box, frames, masks).
#pragma once
#include "Files/Sprite/Sprite_Class.h"

#include <cstddef>
#include <cstdint>

struct ResourceBlock;
class CInstance;

bool Sprite_Exists(int32_t index);
// The sprite of an index, null when there is none.
CSprite* Sprite_Data(int32_t index);
// The first index whose name equals name (case counts); -1 when none.
int32_t Sprite_Find(const char* name);
// Empties the registry (before the resource file's chunks are read).
void Sprite_Clear();
// Shut-down: every sprite's textures freed, then the registry emptied.
void Sprite_End();
// The "SPRT" chunk reader: one sprite per entry, at the entry's index (a null entry leaves
// the slot empty), with its masks expanded to a byte per pixel. False, with the reason on
// the trace console, for an entry that does not fit in the file.
bool Sprite_Load(uint8_t* payload, uint32_t size, const ResourceBlock& block);
// The slot's name, "<undefined>" when no sprite is there.
const char* Sprite_Name(int32_t index);
int32_t Sprite_Count();
// A new slot at the end holding an empty sprite named "__newsprite<index>"; its index.
int32_t Sprite_CreateEmpty();
// A new slot (named "__newsprite<index>") with the image file's frames, the strip cut into
// frames; -1, giving the slot back, when the file is in neither the save area nor the
// program's folder or does not decode as PNG. A name beginning "http://" or "https://" gives
// the new, empty sprite at once and fills it when the download arrives (the asynchronous
// event 60, decoded by the url's extension). A file's alpha is kept unless removeBack.
// preload is taken but not used: every frame is ready once made.
int32_t Sprite_Add(const char* name, int32_t frames, bool precise, bool removeBack, bool smooth, bool preload,
                   int32_t xorigin, int32_t yorigin);
// The same into an existing slot (an empty one gets a sprite); false for an index outside the
// registry, a missing or undecodable file, and at once for a download.
bool Sprite_Replace(int32_t index, const char* name, int32_t frames, bool precise, bool removeBack, bool smooth,
                    bool preload, int32_t xorigin, int32_t yorigin);
// False when no sprite is there; else the sprite goes and its slot stays, empty.
bool Sprite_Delete(int32_t index);
// A new slot with a copy of the sprite; -1 when there is none. A copy of a sprite of the
// resource file gets frame bitmaps of its own read back from the pages.
int32_t Sprite_Duplicate(int32_t index);
// destination (an index inside the registry; an empty slot gets a sprite) becomes a copy of
// source, keeping its own index and name. False when source does not exist or destination
// lies outside the registry.
bool Sprite_Assign(int32_t destination, int32_t source);
// Marks the box of every instance of the current room (active or deactivated) whose
// sprite_index is index for recomputation.
void Sprite_InvalidateInstanceBoxes(int32_t index);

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
// When the device starts: the textures and page items of sprites made from frame bitmaps.
void Sprite_InitTextures();

// The sprite built-ins (Resource_RegisterFunctions), the sprite texture built-ins and the
// sprite drawing built-ins (Graphics_RegisterFunctions).
void Sprite_RegisterFunctions();
void Sprite_RegisterTextureFunctions();
void Sprite_RegisterDrawFunctions();
// The drawing of an instance without a Draw event and of draw_self: its sprite with its
// image fields. "Trying to draw non-existing sprite." (not fatal) when it has none.
void Draw_Self(CInstance* self);
// draw_sprite_ext with its values converted, for compiled game code; the same report.
void Draw_SpriteExt(int32_t sprite, int32_t frame, double x, double y, float xscale, float yscale,
                    float angle, int32_t colour, float alpha);
