// Image decoding: a 1024 x 1024 RGBA page through the engine's PNG decoder against a bare libpng
// read of the same file (same transformation to B, G, R, A; no checks, no state).
#include "Files/Code/Code_Console.h"
#include "Files/Graphics/Graphics_ImageDecode.h"
#include "Platform/MemoryManager.h"
#include "unit/Image_Test.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {
// A page-like picture: flat areas, gradients and some noise, so it compresses as sprite pages do.
const std::string& Page() {
    // The lambda runs once, on the first call, so both benchmarks decode the same bytes and
    // neither times the encoding.
    static const std::string file = [] {
        const int n = 1024;
        std::vector<uint32_t> px(size_t(n) * n);
        uint32_t seed = 12345;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                // A linear congruential step, wrapping modulo 2^32; it advances at every pixel, so
                // the noise depends on the scan order.
                seed = seed * 1664525u + 1013904223u;
                // Diagonal bands of 64-pixel squares: for example, x=130, y=70 gives (2 + 1) % 4 =
                // 3.
                const int cell = (x / 64 + y / 64) % 4;
                // Cell 0 is all zero, 1 a gradient from the low bytes of x and y, 2 opaque noise
                // from the seed's top 24 bits, 3 one fixed value.
                uint32_t p = cell == 0 ? 0u
                             : cell == 1 ? 0xFF000000u | uint32_t(x & 0xFF) << 16 | uint32_t(y & 0xFF) << 8
                             : cell == 2 ? 0xFF000000u | (seed >> 8)
                                         : 0x80FF8040u;
                px[size_t(y) * n + x] = p;
            }
        return Test_EncodePNGPixels(px, n, n, true);
    }();
    return file;
}

// The cursor libpng's read callback advances through the in-memory file.
struct Reader {
    const std::string* file;
    size_t at;
};

void BM_DecodePNG(benchmark::State& state) {
    const std::string& file = Page();
    for (auto _ : state) {
        int32_t w = 0, h = 0;
        benchmark::DoNotOptimize(Image_DecodePNG((const uint8_t*)file.data(), int32_t(file.size()), &w, &h));
        // Releasing inside the loop puts its cost in the timing too.
        Image_FreePNG();
    }
    // Reports the compressed size, not the decoded pixels.
    state.counters["bytes"] = double(file.size());
}
BENCHMARK(BM_DecodePNG)->Unit(benchmark::kMillisecond);

void BM_BareLibpng(benchmark::State& state) {
    const std::string& file = Page();
    for (auto _ : state) {
        Reader r{&file, 0};
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_set_read_fn(png, &r, [](png_structp p, png_bytep out, size_t n) {
            Reader* rr = (Reader*)png_get_io_ptr(p);
            memcpy(out, rr->file->data() + rr->at, n);
            rr->at += n;
        });
        png_read_info(png, info);
        // The transform must be set before png_read_update_info, so the row size reflects it.
        png_set_bgr(png);
        png_read_update_info(png, info);
        const size_t rowBytes = png_get_rowbytes(png, info);
        const png_uint_32 h = png_get_image_height(png, info);
        // With 8-bit RGBA, a 1024-wide row is 4096 bytes.
        std::vector<uint8_t> pixels(rowBytes * h);
        std::vector<png_bytep> rows(h);
        for (png_uint_32 y = 0; y < h; ++y) rows[y] = pixels.data() + y * rowBytes;
        png_read_image(png, rows.data());
        benchmark::DoNotOptimize(pixels.data());
        // Destroying the structs each iteration keeps libpng's setup inside the timed loop.
        png_destroy_read_struct(&png, &info, nullptr);
    }
}
BENCHMARK(BM_BareLibpng)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
