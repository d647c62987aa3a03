// TextureM: device textures and render targets, uploads, texture pages, the render-target stack
// and the embedded images.
#include "Files/Graphics/TextureM.h"
#include "Files/Code/Code_Console.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Display.h"

#include <cstdlib>
#include <cstring>
#include <utility>

// Stays null until an image decoder sets it; while null, Texture_LoadPage turns anything that is
// not a "RAW " block into a record with no device texture.
TextureM_ImageDecoder TextureM_DecodeImage = nullptr;

namespace {
// Head of the list of every live TextureM, linked through next; TextureM_Create and
// Texture_LoadPage push onto the front and Unlink removes from anywhere.
TextureM* g_textures = nullptr;

// One saved render-target state: up to four colour targets and the depth surface, each holding a
// reference that RenderTarget_Pop or RenderTarget_PopAll releases.
struct RenderTargetEntry {
    gd::Surface* colour[4];
    gd::Surface* depth;
};
// RenderTarget_Push refuses once this many entries are saved.
constexpr int32_t kStackSize = 8;
RenderTargetEntry g_stack[kStackSize];
int32_t g_stackDepth = 0;

// Set by Graphics_SetEmbeddedImages and only read by Graphics_LoadEmbeddedImage, which returns
// null while it is unset.
const uint8_t* g_embedded = nullptr;

uint32_t DeviceFormat(int32_t code) {
    switch (code) {
    case 0: return 0xFFFFFFFFu;
    case 1: return 0x31545844; // "DXT1"
    case 2: return 0x32545844;
    case 3: return 0x33545844;
    case 4: return 0x34545844;
    case 5: return 0x35545844;
    case 6: return gd::D3DFMT_A8R8G8B8;
    case 7: return gd::D3DFMT_D32;
    case 8: return gd::D3DFMT_D24S8;
    case 9: return gd::D3DFMT_R16F;
    case 10: return gd::D3DFMT_R32F;
    case 11: return gd::D3DFMT_A4R4G4B4;
    // Any code above 11 is handed to the device unchanged, as a device format value.
    default: return uint32_t(code);
    }
}

// Starts at 64 and doubles until it reaches v, so 30 gives 64 and 100 gives 128; past 4096 it
// stops, so 5000 gives 4096, not 8192.
int32_t PowerOfTwo(int32_t v) {
    int32_t p = 64;
    while (p < v) {
        p *= 2;
        if (p > 4096) return 4096;
    }
    return p;
}

// Stores each size less one in 13 bits and the level count less one in 6 bits; for 256 x 128, 255
// goes in bits 0-12 and 127 in bits 13-25, which Width and Height read back as 256 and 128.
uint32_t PackSize(int32_t w, int32_t h, int32_t levels) {
    return (uint32_t(w - 1) & 0x1FFF) | (uint32_t(h - 1) & 0x1FFF) << 13 | (uint32_t(levels - 1) & 0x3F) << 26;
}

// Walks the links by pointer-to-pointer, so the head and an inner node are removed the same way; a
// texture not in the list leaves it unchanged.
void Unlink(TextureM* t) {
    for (TextureM** p = &g_textures; *p; p = &(*p)->next)
        if (*p == t) {
            *p = t->next;
            return;
        }
}

// Format 11 is the only two-byte format; every other code, the compressed ones included, is
// counted as four bytes.
int32_t BytesPerPixel(const TextureM* t) { return t->formatCode == 11 ? 2 : 4; }

// Copies the pixel copy into locked rows of a level.
void CopyRows(const TextureM* t, int32_t level, uint8_t* bits, int32_t pitch) {
    // Each level halves the size, so level 1 of a 256 x 128 texture copies 128 rows of 128 pixels;
    // rows are packed in the pixel copy but placed at the locked pitch.
    int32_t tw = t->Width() >> level, th = t->Height() >> level;
    size_t row = size_t(tw) * size_t(BytesPerPixel(t));
    for (int32_t y = 0; y < th; ++y) std::memcpy(bits + size_t(y) * size_t(pitch), t->pixels + size_t(y) * row, row);
}

// The device's caps name the largest texture it makes; the null device's name none, so nothing
// is allocated or decoded for a texture it would refuse.
bool DeviceMakesTextures() { return Graphics_Device.caps.maxTextureWidth > 0 && Graphics_Device.caps.maxTextureHeight > 0; }
} // namespace

TextureM* TextureM_Create(int32_t width, int32_t height, int32_t levels, uint32_t flags, int32_t formatCode) {
    if (!DeviceMakesTextures() || width <= 0 || height <= 0) return nullptr;
    int32_t pw = PowerOfTwo(width), ph = PowerOfTwo(height);
    uint32_t format = DeviceFormat(formatCode);
    bool target = flags & TEXTUREM_RENDER_TARGET;
    // Render targets always go in the default pool; plain textures use the managed pool only when
    // the device offers it.
    uint32_t pool = target || !Graphics_Device.managedPool ? gd::D3DPOOL_DEFAULT : gd::D3DPOOL_MANAGED;
    // Only plain textures are padded: a 100 x 30 plain texture becomes 128 x 64, while a 100 x 30
    // render target stays 100 x 30.
    int32_t w = target ? width : pw, h = target ? height : ph;
    // A size beyond what the device makes (a script may ask for any) fails before anything is
    // allocated for it.
    const gd::Caps& caps = Graphics_Device.caps;
    if (uint32_t(w) > caps.maxTextureWidth || uint32_t(h) > caps.maxTextureHeight) {
        TraceConsole->Output("CreateTexture failed - %d x %d is larger than the device's largest texture\n", w, h);
        return nullptr;
    }

    auto* t = new TextureM;
    t->formatCode = formatCode;
    t->packedSize = PackSize(w, h, levels);
    // The pixel copy is what an upload goes through; a render target takes no upload (its
    // pixels are drawn), so it has none.
    if (!target) {
        // The 16 spare bytes leave room to move the start of the pixels to a 16-byte boundary.
        size_t blockSize = size_t(w) * size_t(h) * 4 + 16;
        t->pixelBlock = static_cast<uint8_t*>(std::calloc(1, blockSize));
        if (!t->pixelBlock) {
            TraceConsole->Output("CreateTexture failed - no memory for %d x %d pixels\n", w, h);
            delete t;
            return nullptr;
        }
        // Moves forward by the distance to the next multiple of 16: a block at an address ending
        // in 8 moves 8 bytes, and one already aligned moves 0.
        t->pixels = t->pixelBlock + ((16 - (reinterpret_cast<uintptr_t>(t->pixelBlock) & 15)) & 15);
    }

    gd::HRESULT hr;
    if (target) {
        // Every part is tested: a render target without its surface or depth is no render target.
        hr = gd::device->CreateTexture(uint32_t(w), uint32_t(h), 1, gd::D3DUSAGE_RENDERTARGET, format, gd::D3DPOOL_DEFAULT,
                                       &t->texture);
        // A multisampled picture is drawn into a surface of its own and resolved into the texture
        // when the texture is used; a single-sampled one is drawn into the texture's level itself
        // (below), so its pixels exist once and there is nothing to resolve.
        uint32_t samples = uint32_t(Graphics_Device.wantedMultisample);
        // Only with more than one sample does the target get a separate colour surface; otherwise
        // surface stays null here and is taken from level 0 below.
        if (!gd::Failed(hr) && samples > 1)
            hr = gd::device->CreateRenderTarget(uint32_t(w), uint32_t(h), format, samples, 0, false, &t->surface);
        if (!gd::Failed(hr))
            hr = gd::device->CreateDepthStencilSurface(uint32_t(w), uint32_t(h), Graphics_Device.present.autoDepthStencilFormat,
                                                       samples, 0, true, &t->depthSurface);
    } else {
        hr = gd::device->CreateTexture(uint32_t(w), uint32_t(h), 1, 0, format, pool, &t->texture);
    }
    // Any failure releases whatever was made so far; the pointers never set are still null when
    // they are released.
    if (gd::Failed(hr)) {
        TraceConsole->Output("CreateTexture failed - %08x\n", uint32_t(hr));
        gd::device->Release(t->depthSurface);
        gd::device->Release(t->surface);
        gd::device->Release(t->texture);
        std::free(t->pixelBlock);
        delete t;
        return nullptr;
    }
    // Plain textures and single-sampled targets draw and sample through level 0; a multisampled
    // target keeps its own surface.
    if (!t->surface) gd::device->Texture_GetSurfaceLevel(t->texture, 0, &t->surface);
    // Assigned rather than OR-ed, so a new texture starts without TEXTUREM_DRAWN.
    t->flags = pool == gd::D3DPOOL_DEFAULT ? TEXTUREM_DEFAULT_POOL : TEXTUREM_MANAGED;
    // Pushed onto the front, which keeps TextureM_List newest first.
    t->next = g_textures;
    g_textures = t;
    return t;
}

bool TextureM_Upload(TextureM* t, int32_t level, int32_t width, int32_t height, const void* pixels) {
    // Render targets have no pixel copy, so they are refused here; so are records from
    // Texture_LoadPage, which never get one.
    if (!t || !t->texture || !t->pixels || !pixels || width <= 0 || height <= 0) return false;
    int32_t tw = t->Width(), th = t->Height();
    // A picture larger than the texture is cut to its size, so pixels past the right and bottom
    // edges are dropped.
    if (width > tw) width = tw;
    if (height > th) height = th;
    if (t->formatCode == 11) {
        std::memcpy(t->pixels, pixels, size_t(width) * size_t(height) * 2);
    } else {
        const auto* src = static_cast<const uint8_t*>(pixels);
        // The source rows are width pixels apart and the copy's rows are tw apart, which places
        // the picture in the top-left corner of the padded texture.
        for (int32_t y = 0; y < height; ++y)
            std::memcpy(t->pixels + size_t(y) * size_t(tw) * 4, src + size_t(y) * size_t(width) * 4,
                        size_t(width) * 4);
    }
    void* bits = nullptr;
    int32_t pitch = 0;
    // A managed texture is locked and written directly; a default-pool one cannot be, so it goes
    // through the system-memory texture below.
    if (t->flags & TEXTUREM_MANAGED) {
        if (gd::Failed(gd::device->Texture_LockRect(t->texture, uint32_t(level), &bits, &pitch)) || !bits) return false;
        CopyRows(t, level, static_cast<uint8_t*>(bits), pitch);
        gd::device->Texture_UnlockRect(t->texture, uint32_t(level));
        return true;
    }
    // The staging texture is the full texture size and is released on every path after this point.
    gd::Texture* staging = nullptr;
    if (gd::Failed(gd::device->CreateTexture(uint32_t(tw), uint32_t(th), 1, 0, gd::D3DFMT_A8R8G8B8, gd::D3DPOOL_SYSTEMMEM,
                                             &staging))) {
        TraceConsole->Output("Failed CreateTexture on SystemMem");
        return false;
    }
    bool ok = !gd::Failed(gd::device->Texture_LockRect(staging, uint32_t(level), &bits, &pitch)) && bits;
    if (ok) {
        CopyRows(t, level, static_cast<uint8_t*>(bits), pitch);
        ok = !gd::Failed(gd::device->Texture_UnlockRect(staging, uint32_t(level)));
    }
    if (ok) {
        gd::device->Texture_AddDirtyRect(t->texture);
        // Only runs when the staging copy locked and unlocked without error; otherwise the device
        // texture is left as it was.
        gd::device->UpdateTexture(staging, t->texture);
    }
    gd::device->Release(staging);
    return ok;
}

TextureM* TextureM_CreateFromPixels(const uint32_t* pixels, int32_t width, int32_t height, TexturePageInfo* info) {
    int32_t pw = PowerOfTwo(width), ph = PowerOfTwo(height);
    // Info is filled with the padded sizes even when the texture cannot be made.
    if (info) *info = {pw, ph, 32, 0, 6, -1, 6};
    // Made at the padded size; only width x height pixels are uploaded into its top-left corner.
    TextureM* t = TextureM_Create(pw, ph, 0, 0, 6);
    if (t) TextureM_Upload(t, 0, width, height, pixels);
    return t;
}

void TextureM_Resolve(TextureM* t) {
    if (!t) return;
    // The flag is cleared before anything can fail, so a texture counts as resolved even if its
    // level cannot be fetched.
    t->flags &= ~uint32_t(TEXTUREM_DRAWN);
    gd::Surface* level = nullptr;
    if (gd::Failed(gd::device->Texture_GetSurfaceLevel(t->texture, 0, &level))) return;
    gd::Rect r{0, 0, t->Width(), t->Height()};
    // For a single-sampled target the surface is level 0 itself, so nothing is copied.
    if (level != t->surface) gd::device->StretchRect(t->surface, &r, level, &r, gd::D3DTEXF_LINEAR);
    gd::device->Release(level);
}

void TextureM_Free(TextureM* t) {
    if (!t) return;
    // The graphics layer is told first, while the device objects it may refer to still exist.
    Graphics_ForgetTexture(t);
    gd::device->Release(t->surface);
    gd::device->Release(t->depthSurface);
    gd::device->Release(t->texture);
    std::free(t->pixelBlock);
    Unlink(t);
    delete t;
}

void TextureM_Flush(TextureM*) {}

void TextureM_FreeAll() {
    while (g_textures) TextureM_Free(g_textures);
}

TextureM* TextureM_List() { return g_textures; }

TextureM* Texture_LoadPage(const void* data, int32_t size, TexturePageInfo* info, int32_t formatCode) {
    TexturePageInfo scratch{};
    if (!info) info = &scratch;
    const auto* bytes = static_cast<const uint8_t*>(data);
    // Header of 16 bytes: the four-byte tag, then width, height and pixel format as native 32-bit
    // values, with the pixels right after it.
    if (bytes && size >= 16 && std::memcmp(bytes, "RAW ", 4) == 0) {
        uint32_t w, h, pf;
        std::memcpy(&w, bytes + 4, 4);
        std::memcpy(&h, bytes + 8, 4);
        std::memcpy(&pf, bytes + 12, 4);
        // Pixel format 0 is 32-bit and 1 is 16-bit; other values, zero sizes and sizes above 16384
        // are rejected.
        if (pf > 1 || w == 0 || h == 0 || w > 16384 || h > 16384) return nullptr;
        size_t bpp = pf == 0 ? 4 : 2;
        size_t count = size_t(w) * size_t(h);
        // The pixels must fit in the given size: 2 x 2 at 32 bits needs 16 + 16 = 32 bytes.
        if (16 + count * bpp > size_t(size)) return nullptr;
        *info = {int32_t(w), int32_t(h), pf == 0 ? 32 : 16, 0, pf == 0 ? 6 : 11, -1, info->imageFormat};
        // Converted into a copy: the resource data stays as it was loaded.
        auto* copy = static_cast<uint8_t*>(std::malloc(count * bpp));
        if (!copy) return nullptr;
        std::memcpy(copy, bytes + 16, count * bpp);
        if (pf == 0) {
            // Swaps the first and third byte of every pixel and leaves the second and fourth in
            // place.
            for (size_t i = 0; i < count; ++i) std::swap(copy[i * 4], copy[i * 4 + 2]);
        } else {
            for (size_t i = 0; i < count; ++i) {
                uint16_t v;
                std::memcpy(&v, copy + i * 2, 2);
                // Reverses the order of the four 4-bit fields of each pixel, so the lowest field
                // becomes the highest.
                v = uint16_t((v & 0xF) << 12 | (v >> 4 & 0xF) << 8 | (v >> 8 & 0xF) << 4 | (v >> 12 & 0xF));
                std::memcpy(copy + i * 2, &v, 2);
            }
        }
        // Goes through TextureM_Create, so a RAW page is padded to power-of-two sizes like any
        // plain texture.
        TextureM* t = TextureM_Create(int32_t(w), int32_t(h), 0, 0, pf == 0 ? 6 : 11);
        if (t) TextureM_Upload(t, 0, int32_t(w), int32_t(h), copy);
        std::free(copy);
        return t;
    }
    // On a device that makes no textures, nothing is decoded and no record is made.
    if (!DeviceMakesTextures()) return nullptr;
    uint32_t pool = Graphics_Device.managedPool ? gd::D3DPOOL_MANAGED : gd::D3DPOOL_DEFAULT;
    gd::Texture* texture = TextureM_DecodeImage && bytes && size > 0
                               ? TextureM_DecodeImage(data, size, formatCode, pool, info)
                               : nullptr;
    // The format code is written to info even when decoding failed.
    info->formatCode = formatCode;
    // A record is made and listed even when the decoder gave no texture; it has no pixel copy, so
    // TextureM_Upload refuses it.
    auto* t = new TextureM;
    t->formatCode = formatCode;
    // Missing sizes or level counts from the decoder are treated as 1, so Width and Height never
    // drop below 1.
    t->packedSize = PackSize(info->width > 0 ? info->width : 1, info->height > 0 ? info->height : 1,
                             info->mipLevels > 0 ? info->mipLevels : 1);
    t->texture = texture;
    if (texture) gd::device->Texture_GetSurfaceLevel(texture, 0, &t->surface);
    t->flags = pool == gd::D3DPOOL_DEFAULT ? TEXTUREM_DEFAULT_POOL : TEXTUREM_MANAGED;
    t->next = g_textures;
    g_textures = t;
    return t;
}

// Matches the cap in PowerOfTwo.
int32_t Texture_GetMaxSize() { return 4096; }

bool RenderTarget_Push() {
    // A full stack refuses the push and changes nothing.
    if (g_stackDepth >= kStackSize) return false;
    RenderTargetEntry& e = g_stack[g_stackDepth];
    // Slots at or past the device's render-target count stay null, so RenderTarget_Pop can release
    // all four without checking.
    for (int32_t i = 0; i < 4; ++i) {
        e.colour[i] = nullptr;
        if (i < Graphics_Device.renderTargetCount) gd::device->GetRenderTarget(uint32_t(i), &e.colour[i]);
    }
    gd::device->GetDepthStencilSurface(&e.depth);
    ++g_stackDepth;
    return true;
}

bool RenderTarget_Pop() {
    if (g_stackDepth == 0) return false;
    // Drawing still queued goes to the current target before the saved ones are put back.
    Graphics_FlushBatch();
    RenderTargetEntry& e = g_stack[--g_stackDepth];
    bool ok = true;
    for (int32_t i = 0; i < Graphics_Device.renderTargetCount && i < 4; ++i) {
        // Index 0 never takes null; the other indices may be empty.
        if (ok && (e.colour[i] || i > 0) && gd::Failed(gd::device->SetRenderTarget(uint32_t(i), e.colour[i]))) ok = false;
        gd::device->Release(e.colour[i]);
        e.colour[i] = nullptr;
    }
    if (ok && gd::Failed(gd::device->SetDepthStencilSurface(e.depth))) ok = false;
    gd::device->Release(e.depth);
    e.depth = nullptr;
    return ok;
}

void RenderTarget_PopAll() {
    while (g_stackDepth > 0) {
        if (!RenderTarget_Pop()) {
            // Without a device the references are only dropped.
            RenderTargetEntry& e = g_stack[--g_stackDepth];
            for (gd::Surface*& s : e.colour) gd::device->Release(s), s = nullptr;
            gd::device->Release(e.depth);
            e.depth = nullptr;
        }
    }
}

int32_t RenderTarget_Depth() { return g_stackDepth; }

bool RenderTarget_Set(int32_t index, TextureM* t) {
    if (!t) return false;
    // Flushed before the index is checked, so queued drawing is sent even when the call fails.
    Graphics_FlushBatch();
    if (index < 0 || index >= Graphics_Device.renderTargetCount) return false;
    gd::HRESULT hr = gd::device->SetRenderTarget(uint32_t(index), t->surface);
    // Only index 0 swaps the depth surface, using the texture's own.
    if (index == 0) hr = gd::device->SetDepthStencilSurface(t->depthSurface);
    // Marks the texture as drawn into; TextureM_Resolve clears the mark.
    t->flags |= TEXTUREM_DRAWN;
    return !gd::Failed(hr);
}

void Graphics_SetEmbeddedImages(const void* table) { g_embedded = static_cast<const uint8_t*>(table); }

TextureM* Graphics_LoadEmbeddedImage(int32_t index) {
    if (!g_embedded || index < 0) return nullptr;
    uint32_t count;
    // Table layout: a 32-bit count, then 8 bytes per image holding its size and its offset from
    // the start of the table; index 2 reads its size at byte 20 and its offset at byte 24.
    std::memcpy(&count, g_embedded, 4);
    if (uint32_t(index) >= count) return nullptr;
    uint32_t size, offset;
    std::memcpy(&size, g_embedded + 4 + size_t(index) * 8, 4);
    std::memcpy(&offset, g_embedded + 8 + size_t(index) * 8, 4);
    TexturePageInfo info{};
    // Each image is loaded as a texture page with format code 0, so a "RAW " block is padded like
    // any other.
    return Texture_LoadPage(g_embedded + offset, int32_t(size), &info, 0);
}
