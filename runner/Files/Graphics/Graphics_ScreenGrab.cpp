// Graphics_ScreenGrab: read-back of the game picture and of textures, the PNG writer and the
// screen_save, screen_save_part and draw_getpixel built-ins.
#include "Files/Graphics/Graphics_ScreenGrab.h"
#include "Files/Base/LoadSave.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Bitmap.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Profiler.h"
#include "Files/Graphics/Graphics_Services.h"
#include "Files/Graphics/Graphics_Shader.h"
#include "Files/Graphics/Graphics_TextureTable.h"
#include "Files/Graphics/Graphics_Transform.h"
#include "Files/Graphics/Graphics_VertexFormat.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics/Graphics_World.h"
#include "Files/Graphics/TextureM.h"
#include "Platform/MemoryManager.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>

namespace {
// A lockable 32-bit render target of w x h that the rectangle src of surface is copied into.
// Null when it cannot be made or the copy fails.
gd::Surface* CopyToLockable(gd::Surface* surface, const gd::Rect& src, int32_t w, int32_t h) {
    // dst has the source rectangle's own size at the top-left, so the copy is not scaled even when
    // the target is larger. A target whose copy fails is released here; on success the caller
    // releases it.
    gd::Surface* lockable = nullptr;
    if (gd::Failed(gd::device->CreateRenderTarget(uint32_t(w), uint32_t(h), gd::D3DFMT_A8R8G8B8, 0, 0, true, &lockable)))
        return nullptr;
    const gd::Rect dst{0, 0, src.right - src.left, src.bottom - src.top};
    if (gd::Failed(gd::device->StretchRect(surface, &src, lockable, &dst, gd::D3DTEXF_LINEAR))) {
        gd::device->Release(lockable);
        return nullptr;
    }
    return lockable;
}

// Copies rows x (width x 4) bytes from locked bits into out at a stride of outStride bytes.
void CopyRows(uint8_t* out, int32_t outStride, const uint8_t* bits, int32_t pitch, int32_t width, int32_t rows) {
    // Copied row by row, because the lock pitch can exceed width x 4.
    for (int32_t y = 0; y < rows; ++y)
        std::memcpy(out + size_t(y) * size_t(outStride), bits + size_t(y) * size_t(pitch), size_t(width) * 4);
}

// Reads the rectangle (0, 0, cw, ch) of a locked-to-read surface into out (stride w x 4).
bool ReadLockable(gd::Surface* lockable, uint8_t* out, int32_t w, int32_t cw, int32_t ch) {
    void* bits = nullptr;
    int32_t pitch = 0;
    // Locks the whole surface read-only but copies only cw x ch pixels; the rest of out is left as
    // it was.
    if (gd::Failed(gd::device->Surface_LockRect(lockable, nullptr, &bits, &pitch, gd::D3DLOCK_READONLY)) || !bits)
        return false;
    CopyRows(out, w * 4, static_cast<const uint8_t*>(bits), pitch, cw, ch);
    gd::device->Surface_UnlockRect(lockable);
    return true;
}

// A gate before each read: when the display mode cannot be read, both read functions return null.
bool DisplayModeReadable() {
    gd::DisplayMode mode{};
    return !gd::Failed(gd::device->GetDisplayMode(0, &mode));
}

// The PNG file is made in memory first; the save area's writer then puts it in place whole.
struct PngBytes {
    // Grows like a vector; data is freed by WritePng whether encoding succeeded or not.
    uint8_t* data;
    size_t size, capacity;
};

void PngWrite(png_structp png, png_bytep bytes, size_t count) {
    auto* out = static_cast<PngBytes*>(png_get_io_ptr(png));
    if (out->size + count > out->capacity) {
        // From capacity 0, an 8-byte write grows it to 8; then 13 more bytes grow it to max(16,
        // 21) = 21. Sizes past INT32_MAX stop, because the file writer takes an int32_t size.
        size_t capacity = std::max(out->capacity * 2, out->size + count);
        if (capacity > size_t(INT32_MAX)) png_error(png, "too large");
        auto* grown = static_cast<uint8_t*>(std::realloc(out->data, capacity));
        if (!grown) png_error(png, "out of memory");
        out->data = grown;
        out->capacity = capacity;
    }
    std::memcpy(out->data + out->size, bytes, count);
    out->size += count;
}

// Nothing to flush; the bytes stay in memory until the whole file exists.
void PngFlush(png_structp) {}
// Failures are reported by the stage they stop, on the trace console.
[[noreturn]] void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
// Warnings are dropped; only errors end the write.
void PngWarning(png_structp, png_const_charp) {}

// The PNG of the pixels in out (a malloc block); false after a trace line naming the stage
// that failed. Every path destroys what libpng made.
bool EncodePng(PngBytes* out, const uint8_t* pixels, int32_t width, int32_t height, size_t stride, png_bytep* rows) {
    // Errors raised inside libpng reach PngError, which jumps back to the setjmp below instead of
    // returning.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (!png) {
        TraceConsole->Output("[write_png_file] png_create_write_struct failed\n");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        TraceConsole->Output("[write_png_file] png_create_info_struct failed\n");
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // Volatile, so after the jump it holds the stage last stored; the trace line then names the
    // step that was running.
    const char* volatile failure = "[write_png_file] Error during init_io\n";
    // Placed after both structs exist, so the error path can destroy both.
    if (setjmp(png_jmpbuf(png))) {
        TraceConsole->Output("%s", failure);
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, PngWrite, PngFlush);
    failure = "[write_png_file] Error during writing header\n";
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    failure = "[write_png_file] Error during writing bytes";
    // rows is the caller's array with one pointer per row; stride lets a bitmap's padded pitch be
    // skipped.
    for (int32_t y = 0; y < height; ++y) rows[y] = const_cast<png_bytep>(pixels + size_t(y) * stride);
    png_write_image(png, rows);
    failure = "[write_png_file] Error during end of write";
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// A file-name argument: null for a missing or empty name, after reporting message.
const char* FileNameArg(const ScriptValue& v, const char* message) {
    const char* name = Code_ArgText(v);
    if (name && *name) return name;
    Code_Error_ShowRuntime(message, false);
    return nullptr;
}

// Reads, swaps and writes a rectangle of the game picture; nothing when it cannot be read.
void SaveScreenRect(const char* name, int32_t limitWidth, int32_t limitHeight, int32_t x, int32_t y, int32_t w,
                    int32_t h) {
    // The read gives BGRA rows from the top-left; swapping makes them RGBA for the PNG. The
    // write's result is not checked.
    uint8_t* pixels = Graphics_ReadScreen(limitWidth, limitHeight, x, y, w, h);
    if (!pixels) return;
    Graphics_SwapRedBlue(pixels, w, h);
    write_png_file(name, pixels, w, h);
    MemoryManager_Free(pixels);
}

constexpr const char* kEmptyScreenName = "Trying to save screen to empty image file name.";
} // namespace

uint8_t* Graphics_ReadScreen(int32_t limitWidth, int32_t limitHeight, int32_t x, int32_t y, int32_t w, int32_t h) {
    // Flushed so that draws still in the batch are in the picture that is read.
    Graphics_FlushBatch();
    x = std::max(x, 0);
    y = std::max(y, 0);
    // The sum is taken in 64 bits so it cannot overflow; with a 640 limit, x 600 and w 100 give w
    // 40. A negative x moves to 0 without reducing w.
    if (int64_t(x) + w > limitWidth) w = limitWidth - x;
    if (int64_t(y) + h > limitHeight) h = limitHeight - y;
    if (w <= 0 || h <= 0) return nullptr;
    TextureM* screen = Graphics_Device.screenTarget;
    if (!screen || !DisplayModeReadable()) return nullptr;
    // Clipped again to the screen target, which can be smaller than the limits given.
    w = std::min(w, screen->Width() - x);
    h = std::min(h, screen->Height() - y);
    if (w <= 0 || h <= 0) return nullptr;
    // The scratch target's sides are rounded up to multiples of 8.
    gd::Surface* lockable = CopyToLockable(screen->surface, {x, y, x + w, y + h}, (w + 7) & ~7, (h + 7) & ~7);
    if (!lockable) return nullptr;
    // The result is tightly packed (w x 4 bytes a row), however wide the scratch target is; the
    // caller frees it with MemoryManager_Free.
    auto* pixels = static_cast<uint8_t*>(MM_ALLOC(size_t(w) * size_t(h) * 4, true));
    if (!ReadLockable(lockable, pixels, w, w, h)) {
        MemoryManager_Free(pixels);
        pixels = nullptr;
    }
    gd::device->Release(lockable);
    return pixels;
}

TBitmap* Graphics_ScreenToBitmap(int32_t x, int32_t y, int32_t w, int32_t h) {
    x = std::max(x, 0);
    y = std::max(y, 0);
    // Clipped first to the current port's size, then to the picture below.
    const int32_t pw = Draw_CurrentPortRect[2] - Draw_CurrentPortRect[0];
    const int32_t ph = Draw_CurrentPortRect[3] - Draw_CurrentPortRect[1];
    w = int32_t(std::min<int64_t>(w, int64_t(pw) - x));
    h = int32_t(std::min<int64_t>(h, int64_t(ph) - y));
    // A port larger than the picture (a view drawn into a surface) is read only where the
    // picture is, so the read-back block has the bitmap's size.
    if (const TextureM* screen = Graphics_Device.screenTarget) {
        w = int32_t(std::min<int64_t>(w, int64_t(screen->Width()) - x));
        h = int32_t(std::min<int64_t>(h, int64_t(screen->Height()) - y));
    }
    if (w <= 0 || h <= 0 || !Image_SizeAllowed(w, h)) return nullptr;
    // A failed read still gives a w x h bitmap, whose rows are left as Lock returned them.
    return Graphics_PixelsToBitmap(Graphics_ReadScreen(pw, ph, x, y, w, h), w, h);
}

// Takes ownership of pixels: they are freed on every path, so the caller must not use them
// afterwards.
TBitmap* Graphics_PixelsToBitmap(uint8_t* pixels, int32_t w, int32_t h) {
    auto* bitmap = new TBitmap;
    bitmap->SetFormat(BITMAP_FORMAT_32);
    bitmap->SetWidth(w);
    bitmap->SetHeight(h);
    int32_t pitch = 0;
    uint8_t* rows = bitmap->Lock(0, nullptr, &pitch);
    if (rows && pixels)
        for (int32_t row = 0; row < h; ++row)
            std::memcpy(rows + size_t(row) * size_t(pitch), pixels + size_t(row) * size_t(w) * 4, size_t(w) * 4);
    MemoryManager_Free(pixels);
    return bitmap;
}

uint8_t* Graphics_ReadTexture(TextureM* texture, int32_t x, int32_t y, int32_t w, int32_t h) {
    Graphics_FlushBatch();
    x = std::max(x, 0);
    y = std::max(y, 0);
    if (w <= 0 || h <= 0 || !texture || !texture->texture || !DisplayModeReadable())
        return nullptr;
    if (!Image_SizeAllowed(w, h)) return nullptr;
    // cw and ch are the part inside the texture: on a 64-wide texture, x 60 and w 10 give cw 4, so
    // each row gets 16 bytes and keeps 24 unwritten.
    const int32_t cw = std::min(w, texture->Width() - x), ch = std::min(h, texture->Height() - y);
    if (cw <= 0 || ch <= 0) return nullptr;
    auto* pixels = static_cast<uint8_t*>(MM_ALLOC(size_t(w) * size_t(h) * 4, true));
    // Managed textures are read by locking level 0 directly, with the source pointer moved to (x,
    // y).
    if (texture->flags & TEXTUREM_MANAGED) {
        void* bits = nullptr;
        int32_t pitch = 0;
        if (gd::Failed(gd::device->Texture_LockRect(texture->texture, 0, &bits, &pitch)) || !bits) {
            MemoryManager_Free(pixels);
            return nullptr;
        }
        CopyRows(pixels, w * 4, static_cast<const uint8_t*>(bits) + size_t(y) * size_t(pitch) + size_t(x) * 4, pitch,
                 cw, ch);
        gd::device->Texture_UnlockRect(texture->texture, 0);
        return pixels;
    }
    // Render targets and other device textures: through a lockable copy. Only the part the copy
    // wrote is taken; the rest of the buffer stays zero.
    gd::Surface* lockable = CopyToLockable(texture->surface, {x, y, x + cw, y + ch}, w, h);
    if (!lockable || !ReadLockable(lockable, pixels, w, cw, ch)) {
        MemoryManager_Free(pixels);
        pixels = nullptr;
    }
    gd::device->Release(lockable);
    return pixels;
}

// Swaps bytes 0 and 2 of every 4-byte pixel in place; a second call restores the order.
void Graphics_SwapRedBlue(uint8_t* pixels, int32_t width, int32_t rows) {
    if (!pixels || width <= 0 || rows <= 0) return;
    for (size_t i = 0, n = size_t(width) * size_t(rows); i < n; ++i) std::swap(pixels[i * 4], pixels[i * 4 + 2]);
}

namespace {
// The row-pointer array is freed before the file is written. The int32_t cast of the size holds
// because PngWrite stops growing past INT32_MAX.
bool WritePng(const char* name, const uint8_t* pixels, int32_t width, int32_t height, size_t stride) {
    if (!name || !*name || !pixels || width <= 0 || height <= 0) return false;
    auto* rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * size_t(height)));
    if (!rows) return false;
    PngBytes out{nullptr, 0, 0};
    bool ok = EncodePng(&out, pixels, width, height, stride, rows);
    std::free(rows);
    ok = ok && LoadSave_WriteFile(name, out.data, int32_t(out.size));
    std::free(out.data);
    return ok;
}
} // namespace

bool write_png_file(const char* name, const uint8_t* pixels, int32_t width, int32_t height) {
    return WritePng(name, pixels, width, height, size_t(width) * 4);
}

// Rows are written at the bitmap's own pitch, with no format conversion; the size is clipped to
// the bitmap.
bool write_png_bitmap(const char* name, TBitmap* bitmap, int32_t width, int32_t height) {
    int32_t pitch = 0;
    const uint8_t* rows = bitmap ? bitmap->Lock(0, nullptr, &pitch) : nullptr;
    if (!rows) return false;
    return WritePng(name, rows, std::min(width, bitmap->GetWidth()), std::min(height, bitmap->GetHeight()),
                    size_t(pitch));
}

// Pixel bytes B, G, R become 0xBBGGRR: bytes 0x10, 0x20, 0x30 give 0x102030.
int32_t Graphics_PixelColour(const uint8_t* bgra) {
    return int32_t(uint32_t(bgra[0]) << 16 | uint32_t(bgra[1]) << 8 | uint32_t(bgra[2]));
}

// 0 is returned both for black and for a pixel that cannot be read.
int32_t Graphics_GetPixel(int32_t x, int32_t y) {
    uint8_t* pixel = Graphics_ReadScreen(Graphics_Device.screenWidth, Graphics_Device.screenHeight, x, y, 1, 1);
    if (!pixel) return 0;
    const int32_t colour = Graphics_PixelColour(pixel);
    MemoryManager_Free(pixel);
    return colour;
}

// ---- Built-ins --------------------------------------------------------------------------------

void F_ScreenSave(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 1)) return;
    const char* name = FileNameArg(args[0], kEmptyScreenName);
    if (!name) return;
    // The whole picture at the base size.
    const int32_t W = Graphics_Device.baseWidth, H = Graphics_Device.baseHeight;
    SaveScreenRect(name, W, H, 0, 0, W, H);
}

void F_ScreenSavePart(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 5)) return;
    const char* name = FileNameArg(args[0], kEmptyScreenName);
    if (!name) return;
    const int32_t W = Graphics_Device.baseWidth, H = Graphics_Device.baseHeight;
    int64_t x = Code_RoundDouble(args[1].real), y = Code_RoundDouble(args[2].real);
    int64_t w = Code_RoundDouble(args[3].real), h = Code_RoundDouble(args[4].real);
    // Rounded arguments are clipped by shrinking: x -20 with w 100 gives x 0 and w 80, and with W
    // 640, x 600 with w 100 gives w 40.
    if (x < 0) w += x, x = 0;
    if (y < 0) h += y, y = 0;
    if (x + w > W) w = W - x;
    if (y + h > H) h = H - y;
    if (w <= 0 || h <= 0) return;
    SaveScreenRect(name, W, H, int32_t(x), int32_t(y), int32_t(w), int32_t(h));
}

void F_DrawGetpixel(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 2)) return;
    int32_t x = 0, y = 0;
    // Room coordinates become screen pixels through the current view before the read.
    Graphics_RoomToScreen(World_CurrentView(), args[0].real, args[1].real, &x, &y);
    Code_SetReal(result, Graphics_GetPixel(x, y));
}

void ScreenGrab_RegisterFunctions() {
    // Each entry gives the script name, the handler and the argument count that the handler also
    // checks.
    static const BuiltinRegistration table[] = {
        {"screen_save", F_ScreenSave, 1},
        {"screen_save_part", F_ScreenSavePart, 5},
        {"draw_getpixel", F_DrawGetpixel, 2},
    };
    Code_Function_AddAll(table);
}
