// Graphics_ImageDecode: the PNG, JPEG and GIF decoders over bytes in memory.
#include "Files/Graphics/Graphics_ImageDecode.h"
#include "Files/Code/Code_Console.h"
#include "Files/Graphics/Graphics_Bitmap.h"
#include "Platform/MemoryManager.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <gif_lib.h>
#include <jpeglib.h>
#include <jerror.h>
#include <png.h>

namespace {
void Fail(int32_t* width, int32_t* height) {
    if (width) *width = -1;
    if (height) *height = -1;
}

// ---- PNG ------------------------------------------------------------------------------------

// Deflate gives at most 1032 bytes out for one byte in: image data the bytes present cannot
// hold is refused before anything is allocated.
constexpr int64_t kDeflateMaxRatio = 1032;

struct PngState {
    const uint8_t* data;
    size_t size;
    size_t position;
    const PngBlocks* blocks;
    png_structp png = nullptr;
    png_infop info = nullptr, endInfo = nullptr;
    uint8_t* pixels = nullptr;
    png_bytep* rows = nullptr;
};

// Fails through libpng's error path when the data ends before libpng is satisfied.
void PngRead(png_structp png, png_bytep out, size_t length) {
    PngState* s = (PngState*)png_get_io_ptr(png);
    if (length > s->size - s->position) png_error(png, "read past the end of the data");
    memcpy(out, s->data + s->position, length);
    s->position += length;
}
[[noreturn]] void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarning(png_structp, png_const_charp) {}

// Everything but the pixels, which go to the caller or (after a failure) back to their allocator.
void PngDestroy(PngState* s) {
    if (s->png) png_destroy_read_struct(&s->png, &s->info, &s->endInfo);
    std::free(s->rows);
    s->rows = nullptr;
}

// Every PNG, whatever its colour type and depth, is read as 8-bit B, G, R, A.
bool ReadPNG(PngState* s, PngImage* out) {
    s->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, s, PngError, PngWarning);
    if (s->png) s->info = png_create_info_struct(s->png);
    if (s->info) s->endInfo = png_create_info_struct(s->png);
    if (!s->endInfo || setjmp(png_jmpbuf(s->png))) {
        PngDestroy(s);
        if (s->pixels) s->blocks->release(s->pixels);
        s->pixels = nullptr;
        return false;
    }
    s->position = 8;
    png_set_read_fn(s->png, s, PngRead);
    png_set_sig_bytes(s->png, 8);
    png_set_user_limits(s->png, kImageMaxSide, kImageMaxSide);
    png_read_info(s->png, s->info);

    png_uint_32 w = 0, h = 0;
    int depth = 0, type = 0, interlace = 0;
    png_get_IHDR(s->png, s->info, &w, &h, &depth, &type, &interlace, nullptr, nullptr);
    if (!Image_SizeAllowed(w, h)) png_error(s->png, "image too large");
    const int64_t sourceRow = (int64_t(w) * png_get_channels(s->png, s->info) * depth + 7) / 8 + 1;
    if (sourceRow * h > int64_t(s->size) * kDeflateMaxRatio) png_error(s->png, "image larger than its data");

    if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(s->png);
    if (type == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(s->png);
    if (png_get_valid(s->png, s->info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(s->png);
    else if (!(type & PNG_COLOR_MASK_ALPHA)) png_set_filler(s->png, 0xFFFF, PNG_FILLER_AFTER);
    if (depth == 16) png_set_strip_16(s->png);
    if (!(type & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(s->png);
    png_set_bgr(s->png);
    png_set_interlace_handling(s->png);
    png_read_update_info(s->png, s->info);
    if (png_get_rowbytes(s->png, s->info) != size_t(w) * 4) png_error(s->png, "unexpected row size");

    s->pixels = (uint8_t*)s->blocks->allocate(size_t(w) * h * 4);
    s->rows = (png_bytep*)std::malloc(size_t(h) * sizeof(png_bytep));
    if (!s->pixels || !s->rows) png_error(s->png, "out of memory");
    for (png_uint_32 y = 0; y < h; ++y) s->rows[y] = s->pixels + int64_t(y) * w * 4;
    png_read_image(s->png, s->rows);
    PngDestroy(s);
    *out = {(uint32_t*)s->pixels, int32_t(w), int32_t(h)};
    return true;
}

// The one decoding state of Image_DecodePNG: its image, in a memory-manager block (none while
// the pixels are null).
PngImage g_png = {};
const PngBlocks kManagerBlocks = {[](size_t bytes) { return MM_ALLOC(bytes, false); }, MemoryManager_Free};

// ---- JPEG -----------------------------------------------------------------------------------

// Huffman-coded JPEGs spend at least one bit on every 8 x 8 block of a component: 512 pixels a
// byte, doubled for headroom.
constexpr int64_t kJpegMaxPixelsPerByte = 1024;

struct JpegError {
    jpeg_error_mgr manager;
    jmp_buf jump;
};
[[noreturn]] void JpegErrorExit(j_common_ptr info) { longjmp(((JpegError*)info->err)->jump, 1); }
void JpegMessage(j_common_ptr, int) {}

// The source is the whole block from the start; asking for more is an error (truncated data).
void JpegInit(j_decompress_ptr) {}
void JpegTerm(j_decompress_ptr) {}
boolean JpegFill(j_decompress_ptr info) {
    ERREXIT(info, JERR_INPUT_EOF);
    return FALSE;
}
void JpegSkip(j_decompress_ptr info, long count) {
    if (count <= 0) return;
    jpeg_source_mgr* src = info->src;
    if (size_t(count) > src->bytes_in_buffer) ERREXIT(info, JERR_INPUT_EOF);
    src->next_input_byte += count;
    src->bytes_in_buffer -= size_t(count);
}

// ---- GIF ------------------------------------------------------------------------------------

// An LZW code of at least 3 bits gives at most 4096 pixels: a bound on what the bytes can hold.
constexpr int64_t kGifMaxPixelsPerByte = 4096 * 8 / 3 + 1;

struct GifSource {
    const uint8_t* data;
    size_t size, position;
};
int GifRead(GifFileType* gif, GifByteType* out, int length) {
    GifSource* s = (GifSource*)gif->UserData;
    size_t n = length < 0 ? 0 : size_t(length);
    if (n > s->size - s->position) n = s->size - s->position;
    memcpy(out, s->data + s->position, n);
    s->position += n;
    return int(n);
}
} // namespace

const PngBlocks PngMallocBlocks = {std::malloc, std::free};

PngResult Image_ReadPNG(const uint8_t* bytes, size_t size, const PngBlocks& blocks, PngImage* image) {
    *image = {};
    if (!bytes || size < 8 || png_sig_cmp(bytes, 0, 8) != 0) return PngResult::NotPng;
    PngState state{bytes, size, 0, &blocks};
    return ReadPNG(&state, image) ? PngResult::Decoded : PngResult::Failed;
}

void Image_ReportPNG(PngResult result) {
    if (result == PngResult::NotPng) TraceConsole->Output("Not a PNG\n");
    if (result != PngResult::Decoded) TraceConsole->Output("ReadPNG :: a PNG error occured\n");
}

uint32_t* Image_DecodePNG(const uint8_t* bytes, int32_t byteCount, int32_t* width, int32_t* height) {
    if (!g_png.pixels) {
        const PngResult result = Image_ReadPNG(bytes, byteCount > 0 ? size_t(byteCount) : 0, kManagerBlocks, &g_png);
        Image_ReportPNG(result);
        if (result != PngResult::Decoded) {
            Fail(width, height);
            return nullptr;
        }
    }
    if (width) *width = g_png.width;
    if (height) *height = g_png.height;
    return g_png.pixels;
}

void Image_FreePNG() {
    MemoryManager_Free(g_png.pixels);
    g_png = {};
}

uint32_t* JPEG_Decode(const uint8_t* bytes, int32_t byteCount, int32_t* width, int32_t* height) {
    Fail(width, height);
    if (!bytes || byteCount <= 0) return nullptr;
    jpeg_decompress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = JpegErrorExit;
    error.manager.emit_message = JpegMessage;
    // Set before the jump target, freed on both paths.
    uint32_t* volatile out = nullptr;
    uint8_t* volatile row = nullptr;
    jpeg_source_mgr source{};
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        MemoryManager_Free(out);
        MemoryManager_Free(row);
        return nullptr;
    }
    jpeg_create_decompress(&info);
    source.next_input_byte = bytes;
    source.bytes_in_buffer = size_t(byteCount);
    source.init_source = JpegInit;
    source.fill_input_buffer = JpegFill;
    source.skip_input_data = JpegSkip;
    source.resync_to_restart = jpeg_resync_to_restart;
    source.term_source = JpegTerm;
    info.src = &source;
    jpeg_read_header(&info, TRUE);
    if (!Image_SizeAllowed(info.image_width, info.image_height) ||
        int64_t(info.image_width) * info.image_height > int64_t(byteCount) * kJpegMaxPixelsPerByte)
        ERREXIT(&info, JERR_IMAGE_TOO_BIG);
    // Grey images are read as RGB so that every JPEG but a four-channel one gives three bytes.
    if (info.jpeg_color_space == JCS_GRAYSCALE) info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    const int32_t w = int32_t(info.output_width), h = int32_t(info.output_height);
    const int components = info.output_components;
    if (!Image_SizeAllowed(w, h)) ERREXIT(&info, JERR_IMAGE_TOO_BIG);
    out = (uint32_t*)MM_ALLOC(int64_t(w) * h * 4, true);
    row = (uint8_t*)MM_ALLOC(int64_t(w) * components, false);
    while (info.output_scanline < info.output_height) {
        const int32_t y = int32_t(info.output_scanline);
        JSAMPROW rows[1] = {row};
        if (jpeg_read_scanlines(&info, rows, 1) != 1) ERREXIT(&info, JERR_INPUT_EOF);
        uint32_t* o = out + int64_t(y) * w;
        const uint8_t* p = row;
        if (components == 3)
            for (int32_t x = 0; x < w; ++x, p += 3) o[x] = 0xFF000000u | uint32_t(p[0]) << 16 | p[1] << 8 | p[2];
        else if (components == 4)
            for (int32_t x = 0; x < w; ++x, p += 4)
                o[x] = uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | p[1] << 8 | p[2];
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    MemoryManager_Free(row);
    if (width) *width = w;
    if (height) *height = h;
    return out;
}

uint32_t* GIF_Decode(const uint8_t* bytes, int32_t byteCount, int32_t* width, int32_t* height) {
    Fail(width, height);
    if (!bytes || byteCount <= 0) return nullptr;
    GifSource source{bytes, size_t(byteCount), 0};
    int err = 0;
    GifFileType* gif = DGifOpen(&source, GifRead, &err);
    if (!gif) return nullptr;

    // Records up to the first image; the last graphic control block before it names the
    // transparent index.
    int transparent = -1;
    bool haveImage = false;
    GifRecordType record;
    while (!haveImage && DGifGetRecordType(gif, &record) == GIF_OK) {
        if (record == IMAGE_DESC_RECORD_TYPE) {
            haveImage = DGifGetImageDesc(gif) == GIF_OK;
            break;
        }
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) != GIF_OK) break;
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] == 4)
                transparent = (block[1] & 1) ? block[4] : -1;
            while (block && DGifGetExtensionNext(gif, &block) == GIF_OK) {}
            if (block) break; // a failed read of the extension's blocks
            continue;
        }
        break; // the end of the file, or an unknown record
    }
    const int32_t w = gif->SWidth, h = gif->SHeight;
    const GifImageDesc& desc = gif->Image;
    const ColorMapObject* map = haveImage ? (desc.ColorMap ? desc.ColorMap : gif->SColorMap) : nullptr;
    if (!haveImage || !map || !Image_SizeAllowed(w, h) || desc.Width <= 0 || desc.Height <= 0 ||
        desc.Width > kImageMaxSide || desc.Height > kImageMaxSide ||
        int64_t(desc.Width) * desc.Height > int64_t(byteCount) * kGifMaxPixelsPerByte ||
        int64_t(w) * h > int64_t(byteCount) * kGifMaxPixelsPerByte) {
        DGifCloseFile(gif, &err);
        return nullptr;
    }

    // The first image at its place on the screen; what it does not cover stays transparent.
    uint32_t* out = (uint32_t*)MM_ALLOC(int64_t(w) * h * 4, true);
    GifPixelType* line = (GifPixelType*)MM_ALLOC(desc.Width, false);
    static const int kPassStart[] = {0, 4, 2, 1}, kPassStep[] = {8, 8, 4, 2};
    const int passes = desc.Interlace ? 4 : 1;
    bool ok = true;
    for (int pass = 0; pass < passes && ok; ++pass) {
        const int start = desc.Interlace ? kPassStart[pass] : 0, step = desc.Interlace ? kPassStep[pass] : 1;
        for (int r = start; r < desc.Height && ok; r += step) {
            if (DGifGetLine(gif, line, desc.Width) != GIF_OK) {
                ok = false;
                break;
            }
            const int64_t y = int64_t(desc.Top) + r;
            if (y < 0 || y >= h) continue;
            for (int c = 0; c < desc.Width; ++c) {
                const int64_t x = int64_t(desc.Left) + c;
                if (x < 0 || x >= w) continue;
                const int k = line[c];
                if (k >= map->ColorCount) continue; // an index past the colour table stays transparent
                const GifColorType& e = map->Colors[k];
                const uint32_t alpha = k == transparent ? 0 : 0xFF000000u;
                out[y * w + x] = alpha | uint32_t(e.Red) << 16 | e.Green << 8 | e.Blue;
            }
        }
    }
    MemoryManager_Free(line);
    DGifCloseFile(gif, &err);
    if (!ok) {
        MemoryManager_Free(out);
        return nullptr;
    }
    if (width) *width = w;
    if (height) *height = h;
    return out;
}
