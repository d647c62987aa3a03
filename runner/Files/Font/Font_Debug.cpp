// Font_Debug: the built-in default font that text uses when no font is set, made on first need
// from the picture drawn at build time and the cell table the overlay text shares.
#include "Files/Font/Font_Services.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Services.h"
#include "Files/Graphics/Graphics_TextureTable.h"
#include "Files/Graphics/TextureM.h"
#include "Platform/MemoryManager.h"

extern const uint8_t kDebugFontBits[kDebugFontWidth * kDebugFontHeight / 8];

namespace {
CFontQV* g_default = nullptr;
uint8_t g_image[kDebugFontWidth * kDebugFontHeight];
bool g_imageMade = false;

// The slot is made once the device makes textures; until then the font measures but draws nothing.
void MakeTexture() {
    if (g_default->GetTextureId() >= 0 && Texture_Exists(g_default->GetTextureId())) return;
    int32_t id = Texture_CreateFromAlpha(kDebugFontWidth, kDebugFontHeight, Font_DebugImage());
    if (id >= 0 || g_default->GetTextureId() >= 0) g_default->InitDefault(DebugFontTable, kDebugFontFirst, kDebugFontLast, id);
}
} // namespace

const uint8_t* Font_DebugImage() {
    if (!g_imageMade) {
        for (int32_t i = 0; i < kDebugFontWidth * kDebugFontHeight; ++i)
            g_image[i] = (kDebugFontBits[i / 8] >> (7 - i % 8)) & 1 ? 255 : 0;
        g_imageMade = true;
    }
    return g_image;
}

void Graphics_CreateDefaultFont() {
    if (!g_default) {
        g_default = new CFontQV;
        g_default->InitDefault(DebugFontTable, kDebugFontFirst, kDebugFontLast, -1);
    }
    MakeTexture();
}

CFontQV* Graphics_DefaultFont() {
    Graphics_CreateDefaultFont();
    return g_default;
}

void Graphics_FreeDefaultFont() {
    if (!g_default) return;
    int32_t id = g_default->GetTextureId();
    if (TextureM* t = Texture_GetDeviceTexture(id)) Graphics_ForgetTexture(t);
    Texture_Free(id);
    delete g_default;
    g_default = nullptr;
}
