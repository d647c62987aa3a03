// Pictures read back from a window and compared with reference PNGs kept in tests/reference, so
// that a change of art or of drawing shows in review as a changed picture.
//
// To make or refresh the references, run the tests with WARPLINE_UPDATE_REFERENCES=1: each
// comparison then writes the picture it got as the reference and passes. Look at the new files
// before committing them. On a mismatch the picture that was got is written next to the test's
// working directory as NAME.actual.png.
#pragma once
#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

struct Picture {
    std::vector<uint8_t> bgra; // B, G, R, A per pixel, rows top to bottom
    int w = 0, h = 0;
    // 0xRRGGBB; 0 outside the picture.
    uint32_t At(int x, int y) const {
        if (x < 0 || y < 0 || x >= w || y >= h) return 0;
        uint32_t c;
        std::memcpy(&c, bgra.data() + (size_t(y) * size_t(w) + size_t(x)) * 4, 4);
        return c & 0xFFFFFF;
    }
    bool operator==(const Picture& o) const { return w == o.w && h == o.h && bgra == o.bgra; }
};

inline bool Picture_ReadPng(const std::string& path, Picture* p) {
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_BGRA;
    p->w = int(image.width), p->h = int(image.height);
    p->bgra.assign(PNG_IMAGE_SIZE(image), 0);
    bool ok = png_image_finish_read(&image, nullptr, p->bgra.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

// Written opaque: the read-back alpha of a window means nothing.
inline bool Picture_WritePng(const std::string& path, const Picture& p) {
    std::vector<uint8_t> opaque = p.bgra;
    for (size_t i = 3; i < opaque.size(); i += 4) opaque[i] = 0xFF;
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(p.w), image.height = png_uint_32(p.h);
    image.format = PNG_FORMAT_BGRA;
    return png_image_write_to_file(&image, path.c_str(), 0, opaque.data(), 0, nullptr) != 0;
}

// A rectangle of a picture, right and bottom outside.
struct PictureArea {
    int left, top, right, bottom;
    bool Holds(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

// Whether pixel i of a and pixel j of b differ by at most tolerance in every colour channel.
inline bool Picture_Near(const Picture& a, size_t i, const Picture& b, size_t j, int tolerance) {
    for (int c = 0; c < 3; ++c)
        if (std::abs(int(a.bgra[i * 4 + c]) - int(b.bgra[j * 4 + c])) > tolerance) return false;
    return true;
}

// Pixels of a and b (the same size) where a colour channel differs by more than tolerance.
// Inside the loose areas (where the rasteriser may place an edge a pixel either way) a pixel of
// a may instead match one of b's pixels next to it.
inline int Picture_Differences(const Picture& a, const Picture& b, int tolerance,
                               const std::vector<PictureArea>& loose = {}) {
    int count = 0;
    for (int y = 0; y < a.h && y < b.h; ++y)
        for (int x = 0; x < a.w && x < b.w; ++x) {
            const size_t i = size_t(y) * size_t(a.w) + size_t(x);
            if (Picture_Near(a, i, b, size_t(y) * size_t(b.w) + size_t(x), tolerance)) continue;
            bool near = false;
            for (const PictureArea& area : loose)
                if (area.Holds(x, y))
                    for (int dy = -1; dy <= 1 && !near; ++dy)
                        for (int dx = -1; dx <= 1 && !near; ++dx) {
                            const int nx = x + dx, ny = y + dy;
                            near = nx >= 0 && ny >= 0 && nx < b.w && ny < b.h &&
                                   Picture_Near(a, i, b, size_t(ny) * size_t(b.w) + size_t(nx), tolerance);
                        }
            if (!near) ++count;
        }
    return count;
}

// Pixels inside the area where a and b differ at all (pixels outside either picture count as
// black).
inline int Picture_DifferencesIn(const Picture& a, const Picture& b, const PictureArea& area) {
    int count = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            count += a.At(x, y) != b.At(x, y);
    return count;
}

// Compares the picture with tests/reference/NAME.png under sourceDir (see above). tolerance is
// per channel; allowed is the number of pixels that may differ beyond it; loose as above.
inline void ExpectMatchesReference(const Picture& got, const std::string& sourceDir, const std::string& name,
                                   int tolerance = 0, int allowed = 0, const std::vector<PictureArea>& loose = {}) {
    const std::string path = sourceDir + "/tests/reference/" + name + ".png";
    if (const char* update = std::getenv("WARPLINE_UPDATE_REFERENCES"); update && *update == '1') {
        EXPECT_TRUE(Picture_WritePng(path, got)) << path;
        return;
    }
    Picture want;
    ASSERT_TRUE(Picture_ReadPng(path, &want)) << "no reference " << path
                                              << " (make it with WARPLINE_UPDATE_REFERENCES=1)";
    bool same = got.w == want.w && got.h == want.h;
    int differing = same ? Picture_Differences(got, want, tolerance, loose) : -1;
    if (!same || differing > allowed) {
        Picture_WritePng(name + ".actual.png", got);
        ADD_FAILURE() << name << ": " << got.w << "x" << got.h << " against the reference's " << want.w << "x"
                      << want.h << ", " << differing << " pixels differ (the picture got is in " << name
                      << ".actual.png)";
    }
}
