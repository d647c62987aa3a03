// Font_Services: fonts and text as the rest of the runner reads them: the font registry (the
// resource file's "FONT" chunk and fonts made at run time), the built-in default font, and
// text split into lines, measured and drawn with the current font and alignment.
#pragma once
#include "Files/Font/Font_FontQV.h"

#include <cstdint>

struct ResourceBlock;
struct ScriptValue;
struct TStringList;

// ---- The registry ------------------------------------------------------------------------------
// Before the resource file is read, and at exit.
void Font_Clear();
void Font_FreeAll();
// Every font's texture made (the device has started) or dropped.
void Font_InitTextures();
void Font_FreeTextures();
// The "FONT" chunk reader: a font per entry at its index (a null entry leaves the slot
// empty) and the character table of the chunk's last 512 bytes; false, with the reason on
// the trace console, for a record or glyph outside the file.
bool Font_Load(uint8_t* payload, uint32_t size, const ResourceBlock& block);
// The first index of that name, -1 when none.
int32_t Font_Find(const char* name);
bool Font_Exists(int32_t index);
CFontQV* Font_Data(int32_t index);
// The slot's name, "<undefined>" when no font is there.
const char* Font_Name(int32_t index);
int32_t Font_Count();
// The code point character code c (0 to 255) stands for in the loaded table; c itself
// without a table or outside 0 to 255.
int32_t Font_CharacterCode(int32_t c);
// Fonts made at run time go to a new slot named "__newfont" and the index; their index.
int32_t Font_AddFace(const char* face, int32_t size, bool bold, bool italic, int32_t first, int32_t last);
// Frame i draws the character of table entry first + i.
int32_t Font_AddSprite(int32_t sprite, int32_t first, bool proportional, int32_t separation);
// Frame i draws the i-th character of the UTF-8 map.
int32_t Font_AddSpriteExt(int32_t sprite, const char* map, bool proportional, int32_t separation);
// A slot's font replaced (its name stays); false for an index outside the registry.
bool Font_Replace(int32_t index, const char* face, int32_t size, bool bold, bool italic, int32_t first,
                  int32_t last);
// Frame i draws code point first + i itself (not through the table).
bool Font_ReplaceSprite(int32_t index, int32_t sprite, int32_t first, bool proportional, int32_t separation);
bool Font_ReplaceSpriteExt(int32_t index, int32_t sprite, const char* map, bool proportional, int32_t separation);
// False when no font is there.
bool Font_Delete(int32_t index);
// The font built-ins of the resource family, in their order.
void Font_RegisterFunctions();
// font_get_texture and font_get_uvs, with the texture built-ins.
void Font_RegisterTextureFunctions();

// ---- The default font --------------------------------------------------------------------------
// The default font's 256 x 128 picture, one coverage byte a pixel (0 or 255) in rows of 256,
// with DebugFontTable (Font_DebugTable.h) giving the cells of the codes 32 to 136. The
// overlay's text reads both.
constexpr int32_t kDebugFontFirst = 32, kDebugFontLast = 136, kDebugFontWidth = 256, kDebugFontHeight = 128;
const uint8_t* Font_DebugImage();
// Made once (its texture as soon as a device exists); later calls do nothing.
void Graphics_CreateDefaultFont();
// The default font, made first when needed.
CFontQV* Graphics_DefaultFont();

// ---- Text --------------------------------------------------------------------------------------
// The current font (-1: the default font) and alignments (0 left/top, 1 centre/middle,
// 2 right/bottom; other values store 0).
void Graphics_SetFont(int32_t index);
int32_t Graphics_GetFont();
void Graphics_SetHalign(int32_t align);
void Graphics_SetValign(int32_t align);
int32_t Graphics_GetHalign();
int32_t Graphics_GetValign();
// The same for compiled game code.
void Draw_SetFont(int32_t index);
void Draw_SetHalign(int32_t align);
void Draw_SetValign(int32_t align);
// The font text is measured and drawn with: the current one, or the default font.
CFontQV* Graphics_FontInUse();
// text (UTF-8, converted in place: '#' breaks lines, "\#" is a '#') into lines no wider than
// width (below 0: no limit), measured with the font in use; null leaves out untouched.
void Graphics_SplitTextLines(char* text, int32_t width, TStringList* out);
// The widest line (at least 1); line height + separation x (lines - 1) (1 for no lines). A
// separation below 0 is the font's line height; a width below 0 no limit.
int32_t Graphics_StringWidth(const char* text, int32_t width);
int32_t Graphics_StringHeight(const char* text, int32_t separation, int32_t width);
// Text at (x, y) in room pixels, aligned with the current alignments, in the drawing colour and
// alpha, or with corner colours c1 (top-left) to c4 (bottom-left); angles in degrees.
void Graphics_DrawText(double x, double y, const char* text, int32_t separation, int32_t width);
void Graphics_DrawTextTransformed(double x, double y, const char* text, int32_t separation, int32_t width,
                                  float xscale, float yscale, float angle);
void Graphics_DrawTextColour(double x, double y, const char* text, int32_t separation, int32_t width,
                             int32_t c1, int32_t c2, int32_t c3, int32_t c4, float alpha);
void Graphics_DrawTextTransformedColour(double x, double y, const char* text, int32_t separation,
                                        int32_t width, float xscale, float yscale, float angle, int32_t c1,
                                        int32_t c2, int32_t c3, int32_t c4, float alpha);
// The text a draw argument shows: a string's text, else the number as "%d" when it is whole
// in single precision, "%.2f" otherwise (always with a '.').
void Graphics_ValueToText(const ScriptValue* value, int32_t size, char* buffer);
// Units before the terminating 0.
int32_t Graphics_WideStrLen(const char16_t* text);
// The text built-ins of Graphics_RegisterFunctions, in their order.
void Text_RegisterFunctions();
