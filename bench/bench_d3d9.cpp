// The graphics device against bare GL: 10,000 textured, blended 16x16 quads in one batch per
// frame (a system-memory vertex buffer locked, filled, drawn with one DrawPrimitive) against a
// bare GL program that fills its own array, streams it and draws it with one glDrawArrays. Each
// frame waits for GL to finish. Frames alternate between the two, so that both see the same load
// on a shared machine; the overhead is the median of the paired ratios.
// Runs on the display in DISPLAY (scripts/bench starts Xvfb when there is none).
#include "Bench_Paired.h"
#include "d3d9/d3d9.h"
#include "d3d9/testing.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace host::d3d9;
namespace dt = host::d3d9::testing;

namespace {
struct Vertex { float x, y, z; Color c; float u, v; };

constexpr int Width = 640, Height = 480, Quads = 10000, Pairs = 300;
} // namespace

int main() {
    ::setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    std::vector<Vertex> verts;
    verts.reserve(Quads * 6);
    for (int i = 0; i < Quads; ++i) {
        float x = float((i * 37) % (Width - 16)), y = float((i * 53) % (Height - 16));
        Color c = 0xC0000000u | ((i * 2654435761u) & 0xFFFFFF);
        Vertex a{x, y, 0, c, 0, 0}, b{x + 16, y, 0, c, 1, 0}, d{x + 16, y + 16, 0, c, 1, 1}, e{x, y + 16, 0, c, 0, 1};
        Vertex q[6] = {a, b, d, a, d, e};
        verts.insert(verts.end(), q, q + 6);
    }
    std::vector<uint32_t> texels(16 * 16);
    for (int i = 0; i < 256; ++i) texels[i] = ((i / 16 + i % 16) & 1) ? 0xFFFFFFFFu : 0x80FF8040u;

    dt::BareQuads bare(Width, Height, texels.data(), 16);
    WindowHandle win = dt::MakeWindow(Width, Height, false);
    if (!bare.Ok() || !win) {
        std::printf("no GL display: nothing measured\n");
        return 0;
    }
    Direct3D9* d3d = Direct3D9::Create(false);
    PresentParameters pp = bench::WindowedPresent(Width, Height);
    Device9* dev = nullptr;
    if (d3d->CreateDevice(0, D3DDEVTYPE_HAL, win, 0x42, &pp, &dev) != D3D_OK) {
        std::printf("no device: nothing measured\n");
        return 1;
    }
    // What the engine's 2-D path sets.
    Matrix proj{{{2.0f / Width, 0, 0, 0}, {0, -2.0f / Height, 0, 0}, {0, 0, 1, 0}, {-1.0f - 1.0f / Width, 1.0f + 1.0f / Height, 0, 1}}};
    dev->SetTransform(D3DTS_PROJECTION, &proj);
    dev->SetRenderState(D3DRS_LIGHTING, 0);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    Texture9* tex = nullptr;
    dev->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex);
    LockedRect lr{};
    tex->LockRect(0, &lr, nullptr, 0);
    std::memcpy(lr.pBits, texels.data(), texels.size() * 4);
    tex->UnlockRect(0);
    dev->SetTexture(0, tex);
    VertexBuffer9* vb = nullptr;
    const UINT bytes = UINT(verts.size() * sizeof(Vertex));
    dev->CreateVertexBuffer(bytes, D3DUSAGE_DYNAMIC, 0x142, D3DPOOL_SYSTEMMEM, &vb);
    dev->SetFVF(0x142);
    dev->SetStreamSource(0, vb, 0, sizeof(Vertex));

    auto deviceFrame = [&] {
        void* p = nullptr;
        vb->Lock(0, bytes, &p, D3DLOCK_DISCARD);
        std::memcpy(p, verts.data(), bytes);
        vb->Unlock();
        dev->DrawPrimitive(D3DPT_TRIANGLELIST, 0, Quads * 2);
        dt::Finish();
    };
    // Both sides write the frame's vertices into their own memory first, as a game does.
    std::vector<Vertex> bareVerts(verts.size());
    auto bareFrame = [&] {
        std::memcpy(bareVerts.data(), verts.data(), bytes);
        bare.Frame(bareVerts.data(), bareVerts.size());
    };

    bench::PairedTimes t = bench::TimePairs(bare, Pairs, 6, bareFrame, deviceFrame, [] {});
    double b = t.bareMs, d = t.engineMs, overhead = t.overheadPercent;
    std::printf("%-46s %10s %12s\n", "10,000 textured quads, one batch, 640x480", "ms/frame", "draws/s");
    std::printf("%-46s %10.3f %12.1f\n", "bare GL (ceiling)", b, 1000.0 / b);
    std::printf("%-46s %10.3f %12.1f\n", "device (Lock, DrawPrimitive)", d, 1000.0 / d);
    std::printf("%-46s %9.1f%%\n", "device over bare GL (median of 300 pairs)", overhead);
    std::printf("%-46s %10s\n", "target: under 5% over bare GL", overhead < 5.0 ? "met" : "NOT met");

    dev->SetStreamSource(0, nullptr, 0, 0);
    dev->SetTexture(0, nullptr);
    vb->Release();
    tex->Release();
    dev->Release();
    d3d->Release();
    dt::DestroyWindow(win);
    return 0;
}
