// Font_Functions: the font built-ins: reading a font's properties, making fonts from a face or
// a sprite's frames, replacing and deleting them.
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Font/Font_Services.h"
#include "Files/Graphics/TextureM.h"
#include "Files/Graphics/Graphics_TextureTable.h"
#include "Files/Code/Code_Array.h"
#include "Files/Sprite/Sprite_Services.h"

namespace {
int32_t Index(const ScriptValue& v) { return Code_RoundDouble(v.real); }

// The font of argument 0, or null (the result then stays as the caller left it).
CFontQV* FontArg(ScriptValue* result, int32_t argc, ScriptValue* args) {
    // Returns null when Code_ArgsGiven rejects the arguments or when no font is registered at the
    // rounded index.
    return Code_ArgsGiven(result, argc, args, 1) ? Font_Data(Index(args[0])) : nullptr;
}

// The result is 1 or 0, never the index itself.
void F_FontExists(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    if (Code_ArgsGiven(result, argc, args, 1)) Code_SetReal(result, Font_Exists(Index(args[0])) ? 1 : 0);
}
void F_FontGetName(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    if (Code_ArgsGiven(result, argc, args, 1)) Code_SetStringCopy(result, Font_Name(Index(args[0])));
}
void F_FontGetFontname(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    CFontQV* f = FontArg(result, argc, args);
    // Once at least one argument was passed, the result is always set: the font's face name, or an
    // empty string when the font is missing or has no face.
    if (argc >= 1) Code_SetStringCopy(result, f && f->GetFontName() ? f->GetFontName() : "");
}

// The number getters: -1 when the font does not exist.
template <int32_t (*Get)(const CFontQV&)>
void F_FontGetNumber(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    // One handler is made per getter: Get is a template argument, so each built-in is its own
    // function with the same argument handling and the same -1 for a missing font.
    CFontQV* f = FontArg(result, argc, args);
    if (argc >= 1) Code_SetReal(result, f ? Get(*f) : -1);
}
int32_t Size(const CFontQV& f) { return f.GetSize(); }
// The bool converts to 1 or 0, so font_get_bold and font_get_italic give 1 or 0 for an existing
// font.
int32_t Bold(const CFontQV& f) { return f.GetBold(); }
int32_t Italic(const CFontQV& f) { return f.GetItalic(); }
int32_t First(const CFontQV& f) { return f.GetFirst(); }
int32_t Last(const CFontQV& f) { return f.GetLast(); }

// Shows the message as a runtime error and returns true when no font is at index; callers then
// return before setting the result.
bool FontMissing(int32_t index, const char* message) {
    if (Font_Exists(index)) return false;
    Code_Error_ShowRuntime(message, false);
    return true;
}
bool SpriteMissing(int32_t index, const char* message) {
    if (Sprite_Exists(index)) return false;
    Code_Error_ShowRuntime(message, false);
    return true;
}

void F_FontAdd(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* a) {
    if (!Code_ArgsGiven(result, argc, a, 6)) return;
    // Argument order is face, size, bold, italic, first, last; the result is the index
    // Font_AddFace hands back for the new font.
    Code_SetReal(result, Font_AddFace(Code_ArgText(a[0]), Code_RoundDouble(a[1].real), Code_ArgFlag(a[2]),
                                      Code_ArgFlag(a[3]), Code_RoundDouble(a[4].real), Code_RoundDouble(a[5].real)));
}
void F_FontReplace(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* a) {
    if (!Code_ArgsGiven(result, argc, a, 7)) return;
    int32_t index = Index(a[0]);
    // The font's existence is checked here, so once past it the result is set to 1 whatever
    // Font_Replace returns.
    if (FontMissing(index, "Trying to replace non-existing font.")) return;
    Font_Replace(index, Code_ArgText(a[1]), Code_RoundDouble(a[2].real), Code_ArgFlag(a[3]), Code_ArgFlag(a[4]),
                 Code_RoundDouble(a[5].real), Code_RoundDouble(a[6].real));
    Code_SetReal(result, 1);
}
void F_FontAddSprite(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* a) {
    if (!Code_ArgsGiven(result, argc, a, 4)) return;
    int32_t sprite = Index(a[0]);
    // Font_AddSprite builds the character map from first, passing each code through the loaded
    // character table.
    if (SpriteMissing(sprite, "Trying to create font from non-existing sprite.")) return;
    Code_SetReal(result, Font_AddSprite(sprite, Code_RoundDouble(a[1].real), Code_ArgFlag(a[2]),
                                        Code_RoundDouble(a[3].real)));
}
void F_FontAddSpriteExt(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* a) {
    if (!Code_ArgsGiven(result, argc, a, 4)) return;
    int32_t sprite = Index(a[0]);
    if (SpriteMissing(sprite, "Trying to create font from non-existing sprite.")) return;
    // The _ext form takes the map text itself in argument 1 in place of a first code.
    Code_SetReal(result, Font_AddSpriteExt(sprite, Code_ArgText(a[1]), Code_ArgFlag(a[2]),
                                           Code_RoundDouble(a[3].real)));
}
void F_FontReplaceSprite(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* a) {
    if (!Code_ArgsGiven(result, argc, a, 5)) return;
    int32_t index = Index(a[0]), sprite = Index(a[1]);
    // The checks short-circuit: when the font is missing only the font message is shown and the
    // sprite is not checked.
    if (FontMissing(index, "Trying to replace non-existing font.") ||
        SpriteMissing(sprite, "Trying to replace font from non-existing sprite."))
        return;
    // Font_ReplaceSprite maps the frames to the plain codes first, first + 1, ... without the
    // character table that font_add_sprite uses.
    Font_ReplaceSprite(index, sprite, Code_RoundDouble(a[2].real), Code_ArgFlag(a[3]), Code_RoundDouble(a[4].real));
    Code_SetReal(result, 1);
}
void F_FontReplaceSpriteExt(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* a) {
    if (!Code_ArgsGiven(result, argc, a, 5)) return;
    int32_t index = Index(a[0]), sprite = Index(a[1]);
    if (FontMissing(index, "Trying to replace non-existing font.") ||
        SpriteMissing(sprite, "Trying to replace font from non-existing sprite."))
        return;
    Font_ReplaceSpriteExt(index, sprite, Code_ArgText(a[2]), Code_ArgFlag(a[3]), Code_RoundDouble(a[4].real));
    Code_SetReal(result, 1);
}
void F_FontDelete(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* a) {
    if (!Code_ArgsGiven(result, argc, a, 1)) return;
    int32_t index = Index(a[0]);
    if (FontMissing(index, "Trying to delete non-existing font.")) return;
    Font_Delete(index);
    // Success is reported as 1 once the font was known to exist.
    Code_SetReal(result, 1);
}
// font_get_texture and font_get_uvs: the font, or null after the report.
const CFontQV* TextureFont(ScriptValue* result, int32_t argc, ScriptValue* args) {
    if (!Code_ArgsGiven(result, argc, args, 1)) return nullptr;
    const CFontQV* f = Font_Data(Index(args[0]));
    // A missing font is reported with this message and null is returned, so the result stays as
    // the caller left it.
    if (!f) Code_Error_ShowRuntime("trying to get texture from non-existing font", false);
    return f;
}

void F_FontGetTexture(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    // GetTexture gives the page item's texture handle when the font has one, else its texture id.
    if (const CFontQV* f = TextureFont(result, argc, args)) Code_SetReal(result, f->GetTexture());
}

void F_FontGetUvs(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    // The UVs are written into result for the same texture value font_get_texture returns.
    if (const CFontQV* f = TextureFont(result, argc, args)) Texture_UVsToArray(f->GetTexture(), result);
}
} // namespace

// The two texture built-ins are registered by their own call, apart from Font_RegisterFunctions.
void Font_RegisterTextureFunctions() {
    // Each entry is the script name, the handler and the argument count; each count matches the
    // count its handler checks with Code_ArgsGiven.
    static const BuiltinRegistration table[] = {
        {"font_get_texture", F_FontGetTexture, 1},
        {"font_get_uvs", F_FontGetUvs, 1},
    };
    Code_Function_AddAll(table);
}

void Font_RegisterFunctions() {
    static const BuiltinRegistration table[] = {
        {"font_name", F_FontGetName, 1},
        {"font_exists", F_FontExists, 1},
        {"font_get_name", F_FontGetName, 1},
        {"font_get_fontname", F_FontGetFontname, 1},
        {"font_get_size", F_FontGetNumber<Size>, 1},
        {"font_get_bold", F_FontGetNumber<Bold>, 1},
        {"font_get_italic", F_FontGetNumber<Italic>, 1},
        {"font_get_first", F_FontGetNumber<First>, 1},
        {"font_get_last", F_FontGetNumber<Last>, 1},
        {"font_add", F_FontAdd, 6},
        {"font_replace", F_FontReplace, 7},
        {"font_add_sprite", F_FontAddSprite, 4},
        {"font_add_sprite_ext", F_FontAddSpriteExt, 4},
        {"font_replace_sprite", F_FontReplaceSprite, 5},
        {"font_replace_sprite_ext", F_FontReplaceSpriteExt, 5},
        {"font_delete", F_FontDelete, 1},
    };
    Code_Function_AddAll(table);
}
