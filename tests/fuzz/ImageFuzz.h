// ImageFuzz: outside bytes through the PNG, JPEG and GIF decoders and the BMP reader, as the
// fuzz target and the corpus replay run them. Whatever is decoded is freed again.
#pragma once
#include "Files/Code/Code_Console.h"
#include "Files/Graphics/Graphics_Bitmap.h"
#include "Files/Graphics/Graphics_ImageDecode.h"
#include "Files/Support/Support_Stream.h"
#include "Platform/MemoryManager.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

// The decoders' trace lines dropped.
struct ImageFuzzQuiet : tagIConsole {
    void Output(const char*, ...) override {}
};

// Gives a sum of every pixel read, so the reads cannot be left out.
inline uint32_t Fuzz_DecodeImage(const uint8_t* data, size_t size) {
    if (size > INT_MAX) return 0;
    static ImageFuzzQuiet quiet;
    tagIConsole* saved = TraceConsole;
    TraceConsole = &quiet;
    const int32_t n = int32_t(size);
    int32_t w = 0, h = 0;
    // Every pixel is read, so a short buffer shows up under the sanitizers.
    uint32_t sum = 0;
    auto touch = [&](const uint32_t* p) {
        if (p)
            for (int64_t i = 0; i < int64_t(w) * h; ++i) sum += p[i];
    };
    touch(Image_DecodePNG(data, n, &w, &h));
    Image_FreePNG();
    uint32_t* jpeg = JPEG_Decode(data, n, &w, &h);
    touch(jpeg);
    MemoryManager_Free(jpeg);
    uint32_t* gif = GIF_Decode(data, n, &w, &h);
    touch(gif);
    MemoryManager_Free(gif);
    MemoryStream stream(n);
    if (n > 0) memcpy(stream.GetData(), data, size);
    TBitmap bitmap;
    bitmap.LoadFromStream(&stream);
    if (bitmap.GetBlock()) {
        int32_t pitch = 0;
        const uint8_t* p = bitmap.Lock(0, nullptr, &pitch);
        for (int64_t i = 0; i < int64_t(pitch) * bitmap.GetHeight(); ++i) sum += p[i];
    }
    TraceConsole = saved;
    return sum;
}
