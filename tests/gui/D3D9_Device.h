// The device tests' fixture: a device on a hidden 32 x 32 window set up for 2-D drawing, the
// vertex layouts they draw with, and the back buffer read back as an image.
#pragma once
#include "d3d9/d3d9.h"
#include "d3d9/testing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace d3d9_gui {
using namespace host::d3d9;
namespace dt = host::d3d9::testing;

constexpr int W = 32, H = 32;

struct V42 { float x, y, z; Color c; };
struct V142 { float x, y, z; Color c; float u, v; };
struct V152 { float x, y, z, nx, ny, nz; Color c; float u, v; };

// The 2-D camera: room pixels to clip space, with the half-pixel shift the engine bakes in
// (`half`) or without it.
inline Matrix Ortho(float w, float h, bool half) {
    float hx = half ? 1.0f / w : 0.0f, hy = half ? 1.0f / h : 0.0f;
    return Matrix{{{2.0f / w, 0, 0, 0}, {0, -2.0f / h, 0, 0}, {0, 0, 1, 0}, {-1.0f - hx, 1.0f + hy, 0, 1}}};
}

struct Image {
    std::vector<uint8_t> bgra;
    int w = 0, h = 0;
    Color At(int x, int y) const {
        Color c;
        std::memcpy(&c, bgra.data() + (size_t(y) * size_t(w) + size_t(x)) * 4, 4);
        return c;
    }
    // The box of pixels that differ from `bg`; false when the lit pixels do not fill it.
    bool LitBox(Color bg, Rect* box) const {
        *box = {w, h, -1, -1};
        int lit = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (At(x, y) != bg) {
                    ++lit;
                    box->left = std::min(box->left, x);
                    box->top = std::min(box->top, y);
                    box->right = std::max(box->right, x);
                    box->bottom = std::max(box->bottom, y);
                }
        return lit > 0 && lit == (box->right - box->left + 1) * (box->bottom - box->top + 1);
    }
};

inline Image ReadBack() {
    Image img;
    dt::ReadBackBuffer(img.bgra, img.w, img.h);
    return img;
}

// A device on a hidden 32x32 window, plain interface unless a test asks otherwise.
struct Device : ::testing::Test {
    static void SetUpTestSuite() {
        ::setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        ::setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    }
    WindowHandle win = nullptr;
    Direct3D9* d3d = nullptr;
    Device9* dev = nullptr;
    PresentParameters pp{};

    void SetUp() override {
        win = dt::MakeWindow(W, H, false);
        if (!win) GTEST_SKIP() << "no display";
        Open(false);
    }
    void Open(bool extended) {
        d3d = Direct3D9::Create(extended);
        MakeDevice();
    }
    void MakeDevice() {
        pp = PresentParameters{};
        pp.BackBufferWidth = W;
        pp.BackBufferHeight = H;
        pp.BackBufferFormat = D3DFMT_A8R8G8B8;
        pp.BackBufferCount = 1;
        pp.SwapEffect = D3DSWAPEFFECT_COPY;
        pp.Windowed = 1;
        pp.EnableAutoDepthStencil = 1;
        pp.AutoDepthStencilFormat = D3DFMT_D24S8;
        pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, win, D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_FPU_PRESERVE,
                                    &pp, &dev), D3D_OK);
        Prepare2D(true);
    }
    // The device again, on a window that is shown (its pixels can be read after a present).
    void OpenOnAShownWindow() {
        Close();
        dt::DestroyWindow(win);
        win = dt::MakeWindow(W, H, true);
        ASSERT_NE(win, nullptr);
        Open(false);
    }
    void Close() {
        if (dev) {
            EXPECT_EQ(dev->Release(), 0u);
        }
        dev = nullptr;
        if (d3d) d3d->Release();
        d3d = nullptr;
    }
    void TearDown() override {
        Close();
        dt::DestroyWindow(win);
        dt::LimitContext(0, "");
        dt::SetCallLog(nullptr);
    }
    // What the engine sets for 2-D drawing.
    void Prepare2D(bool half) {
        Matrix p = Ortho(W, H, half);
        dev->SetTransform(D3DTS_PROJECTION, &p);
        dev->SetRenderState(D3DRS_LIGHTING, 0);
        dev->SetRenderState(D3DRS_ZENABLE, 0);
        dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    }
    void ClearTo(Color c) { ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, c, 1.0f, 0), D3D_OK); }
    HRESULT Quad(float x1, float y1, float x2, float y2, Color c) {
        V42 v[4] = {{x1, y1, 0, c}, {x2, y1, 0, c}, {x2, y2, 0, c}, {x1, y2, 0, c}};
        dev->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
        return dev->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(V42));
    }
    // The whole texture over the square (x, y)..(x + size, y + size), white vertices.
    HRESULT TexturedQuad(Texture9* tex, float x, float y, float size) {
        V142 v[4] = {{x, y, 0, 0xFFFFFFFF, 0, 0}, {x + size, y, 0, 0xFFFFFFFF, 1, 0},
                     {x + size, y + size, 0, 0xFFFFFFFF, 1, 1}, {x, y + size, 0, 0xFFFFFFFF, 0, 1}};
        dev->SetTexture(0, tex);
        dev->SetFVF(0x142);
        HRESULT hr = dev->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(V142));
        dev->SetTexture(0, nullptr);
        return hr;
    }
    // A 4x4 A8R8G8B8 texture, texel (x, y) = 0xFF000000 | x << 20 | y << 12 | 0x40.
    static Color Texel(int x, int y) { return 0xFF000000u | Color(x) << 20 | Color(y) << 12 | 0x40; }
    void FillTexels(Texture9* t) {
        LockedRect lr{};
        ASSERT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                Color c = Texel(x, y);
                std::memcpy(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch + x * 4, &c, 4);
            }
        ASSERT_EQ(t->UnlockRect(0), D3D_OK);
    }
};

} // namespace d3d9_gui
