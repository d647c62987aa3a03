// Image files made in memory for the decoder tests, the corpus and the benchmark: PNG through
// libpng's writer, JPEG through libjpeg's compressor, GIF through giflib's encoder.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

struct PngSpec {
    int width = 1, height = 1;
    int colourType = PNG_COLOR_TYPE_RGB;
    int depth = 8;
    std::vector<uint8_t> rows;        // height rows of packed samples, as libpng takes them
    std::vector<png_color> palette;   // colour type 3
    std::vector<uint8_t> transparency; // tRNS: alphas of palette entries (type 3)
    bool interlace = false;
};

inline std::string Test_EncodePNG(const PngSpec& s) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, size_t n) { ((std::string*)png_get_io_ptr(p))->append((char*)data, n); },
        [](png_structp) {});
    png_set_IHDR(png, info, png_uint_32(s.width), png_uint_32(s.height), s.depth, s.colourType,
                 s.interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!s.palette.empty()) png_set_PLTE(png, info, s.palette.data(), int(s.palette.size()));
    if (!s.transparency.empty())
        png_set_tRNS(png, info, s.transparency.data(), int(s.transparency.size()), nullptr);
    png_write_info(png, info);
    const size_t stride = s.rows.size() / size_t(s.height);
    std::vector<png_bytep> rows;
    for (int y = 0; y < s.height; ++y) rows.push_back((png_bytep)s.rows.data() + y * stride);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// An 8-bit RGB or RGBA PNG from 0xAARRGGBB words (alpha dropped unless withAlpha).
inline std::string Test_EncodePNGPixels(const std::vector<uint32_t>& pixels, int width, int height,
                                        bool withAlpha) {
    PngSpec s;
    s.width = width;
    s.height = height;
    s.colourType = withAlpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB;
    for (uint32_t p : pixels) {
        s.rows.push_back(uint8_t(p >> 16));
        s.rows.push_back(uint8_t(p >> 8));
        s.rows.push_back(uint8_t(p));
        if (withAlpha) s.rows.push_back(uint8_t(p >> 24));
    }
    return Test_EncodePNG(s);
}

// A baseline JPEG of 1 or 3 components (bytes in R, G, B order for 3) at quality 100.
inline std::string Test_EncodeJPEG(const std::vector<uint8_t>& samples, int width, int height, int components) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = JDIMENSION(width);
    c.image_height = JDIMENSION(height);
    c.input_components = components;
    c.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 100, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = (JSAMPROW)samples.data() + size_t(c.next_scanline) * width * components;
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::string out((char*)buffer, size);
    free(buffer);
    return out;
}

struct GifSpec {
    int screenWidth = 1, screenHeight = 1;
    int left = 0, top = 0, width = 1, height = 1;
    std::vector<GifColorType> globalColours; // empty: no global table
    std::vector<GifColorType> localColours;  // empty: no local table
    std::vector<uint8_t> indices;            // width x height, top row first
    int transparent = -1;                    // a graphic control block naming it when >= 0
    bool interlace = false;
};

inline std::string Test_EncodeGIF(const GifSpec& s) {
    std::string out;
    int err = 0;
    GifFileType* gif = EGifOpen(&out,
                                [](GifFileType* g, const GifByteType* data, int n) {
                                    ((std::string*)g->UserData)->append((const char*)data, size_t(n));
                                    return n;
                                },
                                &err);
    auto map = [](const std::vector<GifColorType>& c) -> ColorMapObject* {
        return c.empty() ? nullptr : GifMakeMapObject(int(c.size()), c.data());
    };
    ColorMapObject* global = map(s.globalColours);
    ColorMapObject* local = map(s.localColours);
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, s.screenWidth, s.screenHeight, 8, 0, global);
    if (s.transparent >= 0) {
        GifByteType gcb[4] = {1, 0, 0, GifByteType(s.transparent)};
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, gcb);
    }
    EGifPutImageDesc(gif, s.left, s.top, s.width, s.height, s.interlace, local);
    // Lines go out in the order the file keeps them: by pass when interlaced.
    std::vector<int> order;
    if (s.interlace) {
        const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
        for (int p = 0; p < 4; ++p)
            for (int r = start[p]; r < s.height; r += step[p]) order.push_back(r);
    } else {
        for (int r = 0; r < s.height; ++r) order.push_back(r);
    }
    for (int r : order) EGifPutLine(gif, (GifPixelType*)s.indices.data() + size_t(r) * s.width, s.width);
    EGifCloseFile(gif, &err);
    GifFreeMapObject(global);
    GifFreeMapObject(local);
    return out;
}
