// Graphics_Bitmap32: CBitmap32's constructors, edge treatment, resizing and gradients.
#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Graphics/Graphics_Bitmap.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
// A script colour 0xBBGGRR as an opaque pixel 0xFFRRGGBB.
uint32_t PixelOfColour(uint32_t colour) {
    // Moves the low byte (red) to bits 16 to 23 and the third byte (blue) to bits 0 to 7, while
    // green stays in place. For example, 0x0000FF becomes 0xFFFF0000 and 0x123456 becomes
    // 0xFF563412.
    return 0xFF000000u | (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF);
}
uint32_t Alpha(uint32_t pixel) { return pixel >> 24; }
} // namespace

// Each of the three low bytes is mixed on its own and the top byte of the result is always 0, so
// the output keeps the inputs' channel order. Example: bytes 0 and 255 with t = 0.5 give 127.5,
// which nearbyint rounds to 128 under the default rounding mode.
uint32_t Colour_Lerp(uint32_t colour1, uint32_t colour2, double t) {
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        double a = colour1 >> shift & 0xFF, b = colour2 >> shift & 0xFF;
        double v = std::nearbyint(a * (1 - t) + b * t);
        // The clamp keeps the double inside int64 range before conversion when t lies far outside
        // 0..1, and only the low 8 bits of the value are kept.
        out |= (uint32_t(int64_t(std::clamp(v, -1e9, 1e9))) & 0xFF) << shift;
    }
    return out;
}

CBitmap32::~CBitmap32() { Release(); }

CBitmap32::CBitmap32(const CBitmap32& other) { CopyFrom(other); }

// Resets every field to the invalid state. Allocate calls this first, so a caller that still needs
// the old pixels (Resize) must detach them beforehand.
void CBitmap32::Release() {
    MemoryManager_Free(m_pixels);
    m_pixels = nullptr;
    m_valid = false;
    m_width = m_height = m_byteSize = 0;
}

void CBitmap32::Allocate(int32_t width, int32_t height) {
    Release();
    // The size is computed in 64 bits. Callers keep each side at most 16384, so the 32-bit
    // m_byteSize below is at most 16384 x 16384 x 4 = 2^30.
    m_pixels = (uint32_t*)MM_ALLOC(int64_t(width) * height * 4, true);
    m_width = width;
    m_height = height;
    m_byteSize = width * height * 4;
    m_valid = true;
}

void CBitmap32::CopyFrom(const CBitmap32& other) {
    // Self-copy is skipped because Release would free the pixels before they could be copied.
    if (&other == this) return;
    Release();
    // An invalid source leaves this image invalid as well.
    if (!other.m_valid) return;
    Allocate(other.m_width, other.m_height);
    memcpy(m_pixels, other.m_pixels, size_t(m_byteSize));
}

CBitmap32* CBitmap32::InitColour(int32_t width, int32_t height, int32_t colour) {
    CBitmap32* b = new CBitmap32;
    // Sizes are clamped rather than refused, so a width of 0 becomes 1 and 20000 becomes 16384.
    width = std::clamp(width, 1, kImageMaxSide);
    height = std::clamp(height, 1, kImageMaxSide);
    b->Allocate(width, height);
    std::fill_n(b->m_pixels, int64_t(width) * height, PixelOfColour(uint32_t(colour)));
    return b;
}

CBitmap32* CBitmap32::InitClear(int32_t width, int32_t height) {
    CBitmap32* b = new CBitmap32;
    b->Allocate(std::clamp(width, 1, kImageMaxSide), std::clamp(height, 1, kImageMaxSide));
    return b;
}

CBitmap32* CBitmap32::InitRect(const CBitmap32* source, int32_t x, int32_t y, int32_t width, int32_t height) {
    CBitmap32* b = new CBitmap32;
    // The sums are taken in 64 bits so a large x plus width cannot wrap around and pass the bounds
    // check. Any failure returns an invalid image, not null.
    if (!source || !source->m_valid || x < 0 || y < 0 || width <= 0 || height <= 0 ||
        int64_t(x) + width > source->m_width || int64_t(y) + height > source->m_height)
        return b;
    b->Allocate(width, height);
    // The copy goes row by row because source rows are m_width wide while the rectangle's rows are
    // only width wide.
    for (int32_t r = 0; r < height; ++r)
        memcpy(b->m_pixels + int64_t(r) * width, source->m_pixels + int64_t(y + r) * source->m_width + x,
               size_t(width) * 4);
    return b;
}

bool CBitmap32::ReadFrom(TBitmap* bitmap, bool keepAlpha) {
    if (!bitmap) return false;
    const int32_t format = bitmap->GetFormat();
    if (format != BITMAP_FORMAT_24 && format != BITMAP_FORMAT_32) return false;
    // keepAlpha needs 32 bits because 24-bit rows carry no alpha.
    if (keepAlpha && format != BITMAP_FORMAT_32) return false;
    const int32_t w = bitmap->GetWidth(), h = bitmap->GetHeight();
    if (!Image_SizeAllowed(w, h)) return false;
    int32_t pitch = 0;
    uint8_t* rows = bitmap->Lock(0, nullptr, &pitch);
    // Refuses a block whose rows are shorter than the unpadded row. For example, width 10 in
    // format 6 needs at least 30 bytes per row.
    if (!rows || pitch < Bitmap_Pitch(format, w)) return false;
    // Allocation happens only after every check, so a refused bitmap leaves this image unchanged.
    Allocate(w, h);
    uint32_t* out = m_pixels;
    for (int32_t y = 0; y < h; ++y) {
        // Input rows are stepped by the bitmap's pitch, which may exceed the packed row length,
        // while the output is packed.
        const uint8_t* p = rows + int64_t(y) * pitch;
        for (int32_t x = 0; x < w; ++x, ++out) {
            if (format == BITMAP_FORMAT_24) {
                *out = 0xFF000000u | uint32_t(p[2]) << 16 | p[1] << 8 | p[0];
                p += 3;
            } else {
                uint32_t v;
                // memcpy reads the four bytes without any alignment need. On a little-endian
                // machine, bytes B, G, R, A form 0xAARRGGBB.
                memcpy(&v, p, 4);
                *out = keepAlpha ? v : (v | 0xFF000000u);
                p += 4;
            }
        }
    }
    bitmap->Unlock(rows);
    return true;
}

void CBitmap32::Finish(bool removeBack, bool smooth) {
    // Smoothing runs only together with background removal, so smooth on its own does nothing.
    if (!removeBack) return;
    RemoveBack();
    if (smooth) Smooth();
}

CBitmap32* CBitmap32::InitOpaque(TBitmap* bitmap, bool removeBack, bool smooth) {
    CBitmap32* b = new CBitmap32;
    // A bitmap that cannot be read yields an invalid image rather than null, so callers must test
    // IsValid.
    if (b->ReadFrom(bitmap, false)) b->Finish(removeBack, smooth);
    return b;
}

CBitmap32* CBitmap32::InitKeepAlpha(TBitmap* bitmap, bool removeBack, bool smooth) {
    CBitmap32* b = new CBitmap32;
    if (b->ReadFrom(bitmap, true)) b->Finish(removeBack, smooth);
    return b;
}

CBitmap32* CBitmap32::InitFromTBitmap(TBitmap* bitmap, bool removeBack, bool smooth) {
    return InitOpaque(bitmap, removeBack, smooth);
}

CBitmap32* CBitmap32::InitFromTBitmapEx(TBitmap* bitmap, bool removeBack, bool smooth, bool keepAlpha) {
    return keepAlpha ? InitKeepAlpha(bitmap, removeBack, smooth) : InitFromTBitmap(bitmap, removeBack, smooth);
}

void CBitmap32::RemoveBack() {
    if (!m_valid) return;
    // The key is the bottom-left pixel's colour with its alpha ignored; row m_height - 1 is the
    // bottom because rows run top first. Matching pixels keep their colour and get alpha 0.
    const uint32_t key = GetPixel(0, m_height - 1) & 0xFFFFFF;
    for (int64_t i = 0, n = int64_t(m_width) * m_height; i < n; ++i)
        if ((m_pixels[i] & 0xFFFFFF) == key) m_pixels[i] &= 0xFFFFFF;
    BleedEdges();
}

void CBitmap32::BleedEdges() {
    if (!m_valid) return;
    const int32_t w = m_width, h = m_height;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint32_t& p = m_pixels[int64_t(y) * w + x];
            if (Alpha(p) != 0) continue;
            const uint32_t* from = nullptr;
            // Neighbours are tried left, right, above, below. The copied colour keeps alpha 0, so
            // a pixel filled in this pass never feeds a later one, and the bleed reaches only one
            // pixel deep.
            if (x > 0 && Alpha(m_pixels[int64_t(y) * w + x - 1]) > 0) from = &m_pixels[int64_t(y) * w + x - 1];
            else if (x + 1 < w && Alpha(m_pixels[int64_t(y) * w + x + 1]) > 0) from = &m_pixels[int64_t(y) * w + x + 1];
            else if (y > 0 && Alpha(m_pixels[int64_t(y - 1) * w + x]) > 0) from = &m_pixels[int64_t(y - 1) * w + x];
            else if (y + 1 < h && Alpha(m_pixels[int64_t(y + 1) * w + x]) > 0) from = &m_pixels[int64_t(y + 1) * w + x];
            if (from) p = *from & 0xFFFFFF;
        }
}

void CBitmap32::Smooth() {
    if (!m_valid) return;
    const int32_t w = m_width, h = m_height;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // Works in place, so a pixel whose alpha was lowered to 0 earlier in the scan counts
            // as transparent when reached, and the result depends on scan order. Pixels with alpha
            // 1 to 31 are left alone, which keeps the subtraction from wrapping.
            if (Alpha(m_pixels[int64_t(y) * w + x]) != 0) continue;
            for (int32_t yy = std::max(0, y - 1); yy <= std::min(h - 1, y + 1); ++yy)
                for (int32_t xx = std::max(0, x - 1); xx <= std::min(w - 1, x + 1); ++xx) {
                    uint32_t& q = m_pixels[int64_t(yy) * w + xx];
                    // Example: an opaque pixel (255) whose 3 x 3 block holds two transparent
                    // pixels drops to 191.
                    if (Alpha(q) >= 32) q -= 32u << 24;
                }
        }
}

void CBitmap32::SetAlphaFrom(const CBitmap32& other) {
    if (!m_valid || !other.m_valid) return;
    // Only the overlap of the two sizes is changed. GetPixel applies the other image's own row
    // width.
    const int32_t w = std::min(m_width, other.m_width), h = std::min(m_height, other.m_height);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint32_t& p = m_pixels[int64_t(y) * m_width + x];
            const uint32_t o = other.GetPixel(x, y);
            // The other pixel's alpha is ignored. Example: 0xFF3060C0 gives (48 + 96 + 192) / 3 =
            // 112, so alpha becomes at most 112 and can only go down.
            const uint32_t brightness = ((o >> 16 & 0xFF) + (o >> 8 & 0xFF) + (o & 0xFF)) / 3;
            p = (p & 0xFFFFFF) | std::min(Alpha(p), brightness) << 24;
        }
}

void CBitmap32::Resize(int32_t width, int32_t height) {
    if (!m_valid || (width == m_width && height == m_height)) return;
    if (!Image_SizeAllowed(width, height)) return;
    uint32_t* old = m_pixels;
    const int32_t ow = m_width, oh = m_height;
    // Detached before Allocate, whose Release would otherwise free the old pixels that are still
    // read below.
    m_pixels = nullptr;
    Allocate(width, height);
    for (int32_t r = 0; r < height; ++r) {
        // The source index is floor(target x old / new). Shrinking 4 rows to 2 picks rows 0 and 2,
        // and enlarging 2 rows to 4 gives 0, 0, 1, 1.
        const int64_t sr = int64_t(r) * oh / height;
        for (int32_t c = 0; c < width; ++c) m_pixels[int64_t(r) * width + c] = old[sr * ow + int64_t(c) * ow / width];
    }
    MemoryManager_Free(old);
}

OpaqueBox* CBitmap32::GetOpaqueBox() const {
    // A new box is returned even for an invalid image, so the caller always owns one.
    OpaqueBox* box = new OpaqueBox{0, 0, 0, 0};
    if (!m_valid || m_width <= 0 || m_height <= 0) return box;
    *box = {m_width - 1, m_height - 1, 0, 0};
    // Starting with left = width - 1 and right = 0 lets min and max pull each edge to the first
    // opaque pixel. A single opaque pixel at (3, 5) gives the box 3, 5, 3, 5.
    for (int32_t y = 0; y < m_height; ++y)
        for (int32_t x = 0; x < m_width; ++x)
            if (Alpha(GetPixel(x, y)) > 0) {
                box->left = std::min(box->left, x);
                box->top = std::min(box->top, y);
                box->right = std::max(box->right, x);
                box->bottom = std::max(box->bottom, y);
            }
    return box;
}

TBitmap* CBitmap32::ToTBitmap() const {
    if (!m_valid) return nullptr;
    TBitmap* b = new TBitmap;
    b->SetWidth(m_width);
    b->SetHeight(m_height);
    b->SetFormat(BITMAP_FORMAT_32);
    uint8_t* out = b->Lock(0, nullptr, nullptr);
    for (int64_t i = 0, n = int64_t(m_width) * m_height; i < n; ++i, out += 4) {
        const uint32_t p = m_pixels[i];
        // Bytes are written red, green, blue, alpha per pixel, in this order.
        out[0] = uint8_t(p >> 16);
        out[1] = uint8_t(p >> 8);
        out[2] = uint8_t(p);
        out[3] = uint8_t(p >> 24);
    }
    return b;
}

namespace {
// The last (smallest) of kind 3's shrinking ellipses that holds the pixel, or -1 for none.
// The ellipses are nested, so containment holds for every ring up to the answer.
bool InRing(int32_t x, int32_t y, int32_t w, int32_t h, int32_t i) {
    // Ring i is the ellipse inscribed in the box inset by i pixels on every side. Pixels outside
    // that box are rejected at once, which also covers a zero semi-axis: when w - 2i is 0, no x
    // can pass.
    if (x < i || x >= w - i || y < i || y >= h - i) return false;
    const double ax = (w - 2.0 * i) / 2, ay = (h - 2.0 * i) / 2;
    const double dx = (x - w / 2.0) / ax, dy = (y - h / 2.0) / ay;
    return dx * dx + dy * dy <= 1;
}
int32_t LastRing(int32_t x, int32_t y, int32_t w, int32_t h, int32_t rings) {
    if (rings <= 0 || !InRing(x, y, w, h, 0)) return -1;
    int32_t lo = 0, hi = rings - 1; // InRing(lo) holds
    while (lo < hi) {
        // Rounding the midpoint up ensures progress when hi = lo + 1: mid equals hi, and then
        // either lo rises or hi falls.
        const int32_t mid = lo + (hi - lo + 1) / 2;
        if (InRing(x, y, w, h, mid)) lo = mid;
        else hi = mid - 1;
    }
    return lo;
}
} // namespace

CBitmap32* CBitmap32::InitGradient(int32_t width, int32_t height, int32_t colour1, int32_t colour2, int32_t kind) {
    CBitmap32* b = new CBitmap32;
    const int32_t w = std::clamp(width, 1, kImageMaxSide), h = std::clamp(height, 1, kImageMaxSide);
    b->Allocate(w, h);
    const uint32_t c1 = uint32_t(colour1), c2 = uint32_t(colour2);
    // rings is half rounded up: a 5 x 4 image gives half 2 and 2 rings, while 5 x 5 gives half 2.5
    // and 3 rings.
    const double half = std::min(w, h) * 0.5;
    int32_t rings = 0;
    while (rings < half) ++rings;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            double t = 0;
            switch (kind) {
            case 0: t = double(x) / w; break;
            case 1: t = double(y) / h; break;
            // Distance to the nearest edge divided by half. In a 5 x 5 image the edge pixels get t
            // = 0 and the centre gets 2 / 2.5 = 0.8, so colour2 is never fully reached.
            case 2: t = std::min({x, w - 1 - x, y, h - 1 - y}) / half; break;
            case 3: {
                const int32_t i = LastRing(x, y, w, h, rings);
                // Pixels outside even ring 0, such as the corners, get colour1.
                t = i < 0 ? 0 : i / half;
                break;
            }
            case 4: t = std::min(x, w - 1 - x) / (w * 0.5); break;
            case 5: t = std::min(y, h - 1 - y) / (h * 0.5); break;
            // continue skips the blend and write below, leaving opaque black.
            default: b->m_pixels[int64_t(y) * w + x] = 0xFF000000u; continue;
            }
            // Colours are blended in script order 0xBBGGRR and only then turned into a pixel.
            b->m_pixels[int64_t(y) * w + x] = PixelOfColour(Colour_Lerp(c1, c2, t));
        }
    return b;
}
