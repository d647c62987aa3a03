// Function_Background: the background built-ins (see the header).
#include "Files/Background/Function_Background.h"
#include "Files/Background/Background_Services.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Graphics/Graphics_Bitmap.h"
#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics/Graphics_ScreenGrab.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_TextureTable.h"
#include "Files/Graphics/Graphics_World.h"
#include "Files/Graphics/TextureM.h"

namespace {
// Each index, size, coordinate and colour component given to the registry or the grab functions
// goes through Code_RoundDouble, so a script value of 2.6 names slot 3 rather than slot 2.
int32_t Index(const ScriptValue& v) {
    return Code_RoundDouble(v.real);
}
// Scales, angles and alphas are passed as floats through Code_ArgFloat, while draw positions stay
// doubles, read straight from the value's real.
float F(const ScriptValue& v) {
    return Code_ArgFloat(v);
}
// A colour is rounded in the same way as an index, then taken as an unsigned 32-bit value for the
// draw calls.
uint32_t Colour(const ScriptValue& v) {
    return uint32_t(Code_RoundDouble(v.real));
}

// A number of the background, -1 when there is none.
template <typename Get> void Getter(ScriptValue* result, int32_t count, ScriptValue* args, Get get) {
    // A missing argument leaves the check's own result in place. A null background from
    // Background_Data, whether an empty slot or an index outside the registry, gives -1:
    // background_get_width(99) on a five-slot registry returns -1, not an error.
    if (!Code_ArgsGiven(result, count, args, 1)) return;
    const CBackground* b = Background_Data(Index(args[0]));
    Code_SetReal(result, b ? double(get(*b)) : -1.0);
}

// The background to draw, null (with the report) when there is none.
CBackground* ToDraw(const ScriptValue& index) {
    // The report is shown and the null is returned, so every draw built-in tests the pointer and
    // then draws nothing, leaving the result as it was.
    CBackground* b = Background_Data(Index(index));
    if (!b) Code_Error_ShowRuntime("Trying to draw non-existing background.", false);
    return b;
}

// A flag that is set only above 0.5.
bool StrictFlag(const ScriptValue& v) {
    // The value 0.5 itself counts as false. Only the screen and surface grabs use this test; add
    // and replace read their flags through Code_ArgFlag.
    return v.real > 0.5;
}

// A new background made from a bitmap of the screen or a surface (null: it stays empty); the
// alpha read back is kept unless the background colour is to be removed.
void CreateFromGrab(ScriptValue* result, TBitmap* grab, const ScriptValue& removeBack, const ScriptValue& smooth) {
    // The slot is made and its index returned before the grab is looked at. A failed grab
    // therefore still yields a valid index, holding an empty background.
    const int32_t index = Background_CreateEmpty();
    Code_SetReal(result, index);
    if (!grab) return;
    const bool remove = StrictFlag(removeBack);
    // The last argument is the negation of remove, so a background that has its colour removed
    // does not keep the alpha read back from the screen or surface.
    Background_Data(index)->CreateFromBitmap(grab, remove, StrictFlag(smooth), false, !remove);
    // The grab is owned here and deleted once the background has been made from it; the null case
    // returned above has nothing to free.
    delete grab;
}

// The tiled draws fill the area from 0,0 to the room's width and height, as floats.
void RoomArea(float* width, float* height) {
    *width = World_RoomWidth();
    *height = World_RoomHeight();
}
} // namespace

// ---- The resource family ----------------------------------------------------------------------

void F_BackgroundExists(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 1)) return;
    Code_SetReal(result, Background_Exists(Index(args[0])) ? 1 : 0);
}

void F_BackgroundGetName(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 1)) return;
    // An empty slot or an index outside the registry yields the header's "<undefined>" text, not a
    // runtime error.
    Code_SetStringCopy(result, Background_Name(Index(args[0])));
}

void F_BackgroundGetWidth(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    Getter(result, count, args, [](const CBackground& b) { return b.GetWidth(); });
}

void F_BackgroundGetHeight(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    Getter(result, count, args, [](const CBackground& b) { return b.GetHeight(); });
}

void F_BackgroundGetTransparent(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    // Flags come back as 1 or 0, and -1 still marks a missing background, so a script can tell
    // "not transparent" from "no background".
    Getter(result, count, args, [](const CBackground& b) { return b.GetTransparent() ? 1 : 0; });
}

void F_BackgroundGetSmooth(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    Getter(result, count, args, [](const CBackground& b) { return b.GetSmooth() ? 1 : 0; });
}

void F_BackgroundGetPreload(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    Getter(result, count, args, [](const CBackground& b) { return b.GetPreload() ? 1 : 0; });
}

void F_BackgroundSetAlphaFromBackground(ScriptValue* result, CInstance*, CInstance*, int32_t count,
                                        ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 2)) return;
    CBackground* b = Background_Data(Index(args[0]));
    const CBackground* source = Background_Data(Index(args[1]));
    // When either background is missing, nothing happens and no report is made; the result is left
    // as the argument check set it.
    if (b && source) b->SetAlphaFromBackground(*source);
}

void F_BackgroundCreateColor(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 3)) return;
    const int32_t index = Background_CreateEmpty();
    Code_SetReal(result, index);
    // Background_Data is not null-checked: Background_CreateEmpty always adds a slot at the end,
    // so the index is inside the registry. The trailing true preloads the colour background.
    Background_Data(index)->CreateColour(Index(args[0]), Index(args[1]), Index(args[2]), true);
}

// Gradients are preloaded as colours are: a made background is meant to be drawn.
void F_BackgroundCreateFromScreen(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 6)) return;
    // The first four arguments give the screen area to grab, and the fifth and sixth are the
    // remove-background and smooth flags.
    CreateFromGrab(result, Graphics_ScreenToBitmap(Index(args[0]), Index(args[1]), Index(args[2]), Index(args[3])),
                   args[4], args[5]);
}

// Not preloaded, as a background taken from the screen is not.
void F_BackgroundCreateFromSurface(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 7)) return;
    // The first five arguments go to the surface copy, and the sixth and seventh are the flags,
    // read with the strict test.
    CreateFromGrab(result,
                   Surface_CopyToBitmap(Index(args[0]), Index(args[1]), Index(args[2]), Index(args[3]),
                                        Index(args[4])),
                   args[5], args[6]);
}

void F_BackgroundCreateGradient(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 5)) return;
    const int32_t index = Background_CreateEmpty();
    Code_SetReal(result, index);
    // Like a colour background, the slot is made first and the trailing true preloads it.
    Background_Data(index)->CreateGradient(Index(args[0]), Index(args[1]), Index(args[2]), Index(args[3]),
                                           Index(args[4]), true);
}

// Files added by a script are preloaded, as replacements are.
void F_BackgroundAdd(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 3)) return;
    const char* name = Code_ArgText(args[0]);
    // A non-text name gives -1 without touching the registry. For an http or https name the header
    // says the slot is made at once, so a valid index can come back before the image arrives.
    Code_SetReal(result, name ? Background_Add(name, Code_ArgFlag(args[1]), Code_ArgFlag(args[2]), true) : -1);
}

void F_BackgroundReplace(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 4)) return;
    const int32_t index = Index(args[0]);
    // A missing slot gives the report and returns with the result unset, before the name is even
    // read.
    if (!Background_Exists(index))
        return Code_Error_ShowRuntime("Trying to replace non-existing background.", false);
    const char* name = Code_ArgText(args[1]);
    // Per the header, a download name makes Background_Replace return false at once, so the script
    // sees 0 even though the slot is filled later.
    const bool done = name && Background_Replace(index, name, Code_ArgFlag(args[2]), Code_ArgFlag(args[3]), true);
    Code_SetReal(result, done ? 1 : 0);
}

void F_BackgroundAddBackground(ScriptValue* result, CInstance*, CInstance*, int32_t, ScriptValue*) {
    // Both background_add_background and background_replace_background land here; every argument
    // is ignored, and the script gets -1 plus a line on the trace console.
    Code_SetReal(result, -1);
    TraceConsole->Output("unsupported function");
}

void F_BackgroundDelete(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 1)) return;
    const int32_t index = Index(args[0]);
    // Only an existing background is passed on, so a false from Background_Delete means the
    // deletion itself failed, and the script gets 0.
    if (!Background_Exists(index)) return Code_Error_ShowRuntime("Trying to delete non-existing background.", false);
    Code_SetReal(result, Background_Delete(index) ? 1 : 0);
}

void F_BackgroundDuplicate(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 1)) return;
    const int32_t index = Index(args[0]);
    if (!Background_Exists(index))
        return Code_Error_ShowRuntime("Trying to duplicate non-existing background.", false);
    // The new slot's index comes back; the existence check above keeps Background_Duplicate from
    // reaching its -1 case here.
    Code_SetReal(result, Background_Duplicate(index));
}

void F_BackgroundAssign(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 2)) return;
    // On failure, whether a destination outside the registry or a source that does not exist, only
    // a report is shown; the result is never set.
    if (!Background_Assign(Index(args[0]), Index(args[1])))
        Code_Error_ShowRuntime("Error assigning a background.", false);
}

void F_BackgroundSave(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 2)) return;
    const CBackground* b = Background_Data(Index(args[0]));
    if (!b) return Code_Error_ShowRuntime("Trying to save non-existing background bitmap.", false);
    const char* name = Code_ArgText(args[1]);
    if (!name || !*name) return Code_Error_ShowRuntime("Trying to save background bitmap to empty image file name.", false);
    // The page bitmap is converted to a TBitmap owned here. A background without a bitmap leads to
    // the failure path below.
    TBitmap* image = b->Bitmap() ? b->Bitmap()->ToTBitmap() : nullptr;
    // The lock must succeed before the PNG writer reads the pixels. On either failure the image is
    // deleted (a null delete does nothing) and only a trace line is written.
    if (!image || !image->Lock(0, nullptr, nullptr)) {
        delete image;
        TraceConsole->Output("background_save() failed - no bitmap data available\n");
        return;
    }
    // The background's size, never more than its image holds.
    write_png_bitmap(name, image, b->GetWidth(), b->GetHeight());
    delete image;
}

void Background_RegisterFunctions() {
    // The header says this order fixes the function ids, so entries are never reordered.
    // background_name and background_get_name share one handler, and the third field matches each
    // handler's Code_ArgsGiven count.
    static const BuiltinRegistration table[] = {
        {"background_name", F_BackgroundGetName, 1},
        {"background_exists", F_BackgroundExists, 1},
        {"background_get_name", F_BackgroundGetName, 1},
        {"background_get_width", F_BackgroundGetWidth, 1},
        {"background_get_height", F_BackgroundGetHeight, 1},
        {"background_get_transparent", F_BackgroundGetTransparent, 1},
        {"background_get_smooth", F_BackgroundGetSmooth, 1},
        {"background_get_preload", F_BackgroundGetPreload, 1},
        {"background_set_alpha_from_background", F_BackgroundSetAlphaFromBackground, 2},
        {"background_create_color", F_BackgroundCreateColor, 3},
        {"background_replace", F_BackgroundReplace, 4},
        {"background_create_from_screen", F_BackgroundCreateFromScreen, 6},
        {"background_create_from_surface", F_BackgroundCreateFromSurface, 7},
        {"background_create_gradient", F_BackgroundCreateGradient, 5},
        {"background_add", F_BackgroundAdd, 3},
        {"background_add_background", F_BackgroundAddBackground, 1},
        {"background_replace_background", F_BackgroundAddBackground, 2},
        {"background_delete", F_BackgroundDelete, 1},
        {"background_duplicate", F_BackgroundDuplicate, 1},
        {"background_assign", F_BackgroundAssign, 2},
        {"background_save", F_BackgroundSave, 2},
    };
    Code_Function_AddAll(table);
}

// ---- Drawing ------------------------------------------------------------------------------------

void F_DrawBackground(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* a) {
    if (!Code_ArgsGiven(result, count, a, 3)) return;
    if (CBackground* b = ToDraw(a[0])) b->Draw(a[1].real, a[2].real);
}

void F_DrawBackgroundExt(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* a) {
    if (!Code_ArgsGiven(result, count, a, 8)) return;
    if (CBackground* b = ToDraw(a[0]))
        b->DrawExt(a[1].real, a[2].real, F(a[3]), F(a[4]), F(a[5]), Colour(a[6]), F(a[7]));
}

void F_DrawBackgroundStretched(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* a) {
    if (!Code_ArgsGiven(result, count, a, 5)) return;
    if (CBackground* b = ToDraw(a[0]))
        b->DrawStretched(a[1].real, a[2].real, F(a[3]), F(a[4]), 0xFFFFFF, Graphics_GetAlpha());
}

void F_DrawBackgroundStretchedExt(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* a) {
    if (!Code_ArgsGiven(result, count, a, 7)) return;
    if (CBackground* b = ToDraw(a[0]))
        b->DrawStretched(a[1].real, a[2].real, F(a[3]), F(a[4]), Colour(a[5]), F(a[6]));
}

void F_DrawBackgroundPart(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* a) {
    if (!Code_ArgsGiven(result, count, a, 7)) return;
    if (CBackground* b = ToDraw(a[0]))
        b->DrawPart(F(a[1]), F(a[2]), F(a[3]), F(a[4]), a[5].real, a[6].real, 1, 1, 0xFFFFFF,
                    Graphics_GetAlpha());
}

void F_DrawBackgroundPartExt(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* a) {
    if (!Code_ArgsGiven(result, count, a, 11)) return;
    if (CBackground* b = ToDraw(a[0]))
        b->DrawPart(F(a[1]), F(a[2]), F(a[3]), F(a[4]), a[5].real, a[6].real, F(a[7]), F(a[8]), Colour(a[9]),
                    F(a[10]));
}

void F_DrawBackgroundGeneral(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* a) {
    if (!Code_ArgsGiven(result, count, a, 15)) return;
    if (CBackground* b = ToDraw(a[0]))
        b->DrawGeneral(F(a[1]), F(a[2]), F(a[3]), F(a[4]), a[5].real, a[6].real, F(a[7]), F(a[8]), F(a[9]),
                       Colour(a[10]), Colour(a[11]), Colour(a[12]), Colour(a[13]), F(a[14]));
}

void F_DrawBackgroundTiled(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* a) {
    if (!Code_ArgsGiven(result, count, a, 3)) return;
    CBackground* b = ToDraw(a[0]);
    if (!b) return;
    float w, h;
    RoomArea(&w, &h);
    // Tiling repeats in both directions over the room's area, at scale 1 and the current draw
    // alpha.
    b->DrawTiled(a[1].real, a[2].real, 1, 1, true, true, 0, 0, w, h, 0xFFFFFF, Graphics_GetAlpha());
}

void F_DrawBackgroundTiledExt(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* a) {
    if (!Code_ArgsGiven(result, count, a, 7)) return;
    CBackground* b = ToDraw(a[0]);
    if (!b) return;
    float w, h;
    RoomArea(&w, &h);
    // Only the scale, colour and alpha come from the script; both tiling flags and the room area
    // are fixed as in the plain form.
    b->DrawTiled(a[1].real, a[2].real, F(a[3]), F(a[4]), true, true, 0, 0, w, h, Colour(a[5]), F(a[6]));
}

// ---- Texture --------------------------------------------------------------------------------------

void F_BackgroundGetTexture(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 1)) return;
    const CBackground* b = Background_Data(Index(args[0]));
    if (!b) return Code_Error_ShowRuntime("Trying to get texture from non-existing background.", false);
    // The page item number itself is returned as the texture value.
    Code_SetReal(result, b->GetPageItem());
}

// [left, top, right, bottom] texture coordinates of the picture: its page item's content on the
// page, or the part of its own texture the image covers. Zeros when it has neither.
void F_BackgroundGetUVs(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 1)) return;
    const CBackground* b = Background_Data(Index(args[0]));
    if (!b) return Code_Error_ShowRuntime("Trying to get texture from non-existing background.", false);
    // The array is written straight into the result from the page item number alone.
    Texture_UVsToArray(b->GetPageItem(), result);
}

void Background_RegisterDrawFunctions() {
    // Each count here matches the one checked in its handler, for example 15 for
    // draw_background_general.
    static const BuiltinRegistration table[] = {
        {"draw_background", F_DrawBackground, 3},
        {"draw_background_ext", F_DrawBackgroundExt, 8},
        {"draw_background_stretched", F_DrawBackgroundStretched, 5},
        {"draw_background_stretched_ext", F_DrawBackgroundStretchedExt, 7},
        {"draw_background_part", F_DrawBackgroundPart, 7},
        {"draw_background_part_ext", F_DrawBackgroundPartExt, 11},
        {"draw_background_general", F_DrawBackgroundGeneral, 15},
        {"draw_background_tiled", F_DrawBackgroundTiled, 3},
        {"draw_background_tiled_ext", F_DrawBackgroundTiledExt, 7},
        {"background_get_texture", F_BackgroundGetTexture, 1},
        {"background_get_uvs", F_BackgroundGetUVs, 1},
    };
    Code_Function_AddAll(table);
}
