// Sprite_Functions: the sprite built-ins: getters, the collision-shape setters, duplicate,
// assign and delete, the registered stubs, and the sprite frame texture and UV built-ins.
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Graphics/Graphics_TextureTable.h"
#include "Files/Graphics/TextureM.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Sprite/Sprite_Services.h"

#include <cmath>

namespace {
// Index arguments round to the nearest integer, halves to even.
int32_t IndexArg(const ScriptValue& v) {
    return Code_RoundDouble(v.real);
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
    if (!s) return;
    s->xorigin = Code_RoundDouble(args[1].real);
    s->yorigin = Code_RoundDouble(args[2].real);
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
        float image = self ? std::floor(self->image_index) : 0.0f;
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
        {"sprite_set_cache_size", F_SpriteNothing, 2},
        {"sprite_set_cache_size_ext", F_SpriteNothing, 3},
        {"sprite_get_tpe", F_SpriteNothing, 2},
        {"sprite_set_offset", F_SpriteSetOffset, 3},
        {"sprite_set_bbox_mode", F_SpriteSetBBoxMode, 2},
        {"sprite_set_bbox", F_SpriteSetBBox, 5},
        {"sprite_add_sprite", F_SpriteUnsupported, 1},
        {"sprite_replace_sprite", F_SpriteUnsupported, 2},
        {"sprite_delete", F_SpriteDelete, 1},
        {"sprite_duplicate", F_SpriteDuplicate, 1},
        {"sprite_assign", F_SpriteAssign, 2},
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
