// What the device puts off and makes when it is needed, on a real GL context: the back buffer's
// owed copy of the frame's picture, whole clears owed until something reads or draws on their
// target, and the frame repeat, which leaves out a pass into a target that repeats the last one.
#include "D3D9_Device.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace d3d9_gui;

// The frame's composite: a whole same-size picture copied into the back buffer, then presented.
// Whatever happens to the picture afterwards, the back buffer and the window show the copy.
TEST_F(Device, TheBackBufferKeepsAWholeCopyWhateverFollows) {
    ASSERT_NO_FATAL_FAILURE(OpenOnAShownWindow());
    constexpr Color Red = 0xFFFF0000, Green = 0xFF00FF00, Blue = 0xFF0000FF;
    struct Case {
        const char* name;
        bool presentFirst; // Present between the copy and what follows
        int then;          // 0 nothing, 1 the picture cleared blue, 2 the picture released,
                           // 3 a quad drawn over the back buffer, 4 the back buffer copied out
    };
    const Case cases[] = {
        {"copy, read", false, 0},          {"copy, present, read", true, 0},
        {"copy, redraw, present", false, 1}, {"copy, present, redraw", true, 1},
        {"copy, release, present", false, 2}, {"copy, present, release", true, 2},
        {"copy, quad over it", false, 3},    {"copy, present, quad over it", true, 3},
        {"copy, copied out", false, 4},      {"copy, present, copied out", true, 4},
    };
    auto present = [&] { ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Texture9* picture = nullptr;
        Surface9 *level = nullptr, *bb = nullptr;
        ASSERT_EQ(dev->CreateTexture(W, H, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &picture), D3D_OK);
        ASSERT_EQ(picture->GetSurfaceLevel(0, &level), D3D_OK);
        ASSERT_EQ(dev->GetRenderTarget(0, &bb), D3D_OK);
        // The picture: red with its top quarter green.
        ASSERT_EQ(dev->SetRenderTarget(0, level), D3D_OK);
        ClearTo(Red);
        Quad(0, 0, W, 8, Green);
        ASSERT_EQ(dev->SetRenderTarget(0, bb), D3D_OK);
        ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1, 0), D3D_OK);
        ASSERT_EQ(dev->StretchRect(level, nullptr, bb, nullptr, D3DTEXF_POINT), D3D_OK);
        if (c.presentFirst) present();
        Surface9* out = nullptr;
        switch (c.then) {
        case 1:
            ASSERT_EQ(dev->SetRenderTarget(0, level), D3D_OK);
            ClearTo(Blue);
            ASSERT_EQ(dev->SetRenderTarget(0, bb), D3D_OK);
            break;
        case 2:
            level->Release();
            picture->Release();
            level = nullptr, picture = nullptr;
            break;
        case 3: Quad(0, 24, 8, 32, Blue); break;
        case 4:
            ASSERT_EQ(dev->CreateRenderTarget(W, H, D3DFMT_A8R8G8B8, 0, 0, 1, &out), D3D_OK);
            ASSERT_EQ(dev->StretchRect(bb, nullptr, out, nullptr, D3DTEXF_POINT), D3D_OK);
            break;
        default: break;
        }
        if (c.then == 1 || c.then == 2) present();
        bool quad = c.then == 3;
        Image img = ReadBack();
        EXPECT_EQ(img.At(4, 2), Green);
        EXPECT_EQ(img.At(4, 20), Red);
        EXPECT_EQ(img.At(2, 30), quad ? Blue : Red);
        EXPECT_EQ(img.At(12, 30), Red);
        if (out) {
            LockedRect lr{};
            ASSERT_EQ(out->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
            Color top, bottom;
            std::memcpy(&top, static_cast<uint8_t*>(lr.pBits) + 2 * lr.Pitch + 16, 4);
            std::memcpy(&bottom, static_cast<uint8_t*>(lr.pBits) + 20 * lr.Pitch + 16, 4);
            EXPECT_EQ(top, Green);
            EXPECT_EQ(bottom, Red);
            out->UnlockRect();
            out->Release();
        }
        present();
        Image shown;
        ASSERT_TRUE(dt::ReadWindow(shown.bgra, shown.w, shown.h));
        EXPECT_EQ(shown.At(4, 2), Green);
        EXPECT_EQ(shown.At(4, 20), Red);
        EXPECT_EQ(shown.At(2, 30), quad ? Blue : Red);
        bb->Release();
        if (level) level->Release();
        if (picture) picture->Release();
    }
}

// A whole clear of a render target other than the back buffer: whatever reads or draws on the
// target next sees the clear, over a picture it held before, and only what was drawn after it.
TEST_F(Device, AWholeClearOfATargetIsSeenByWhatFollows) {
    ASSERT_NO_FATAL_FAILURE(OpenOnAShownWindow());
    constexpr Color Red = 0xFFFF0000, Green = 0xFF00FF00, Blue = 0xFF0000FF, Black = 0xFF000000;
    enum Then { DrawnOver, ClearedInPart, SampledStageSetBefore, CopiedWholeAndShown, LockedSurface };
    struct Case { const char* name; Then then; };
    const Case cases[] = {
        {"a quad drawn over its top", DrawnOver},
        {"a clear of its top through a viewport", ClearedInPart},
        {"drawn from, its texture set before the clear", SampledStageSetBefore},
        {"copied whole into the back buffer and shown", CopiedWholeAndShown},
        {"a lockable render target read back", LockedSurface},
    };
    Surface9* bb = nullptr;
    ASSERT_EQ(dev->GetRenderTarget(0, &bb), D3D_OK);
    Surface9* out = nullptr; // where a target is copied to be read
    ASSERT_EQ(dev->CreateRenderTarget(W, H, D3DFMT_A8R8G8B8, 0, 0, 1, &out), D3D_OK);
    auto readTarget = [&](Surface9* target, Color* top, Color* bottom) {
        if (target != out) {
            ASSERT_EQ(dev->StretchRect(target, nullptr, out, nullptr, D3DTEXF_POINT), D3D_OK);
        }
        LockedRect lr{};
        ASSERT_EQ(out->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
        std::memcpy(top, static_cast<uint8_t*>(lr.pBits) + 2 * lr.Pitch + 16, 4);
        std::memcpy(bottom, static_cast<uint8_t*>(lr.pBits) + 20 * lr.Pitch + 16, 4);
        out->UnlockRect();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Texture9* picture = nullptr;
        Surface9* target = nullptr;
        if (c.then == LockedSurface) {
            target = out;
        } else {
            ASSERT_EQ(dev->CreateTexture(W, H, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &picture), D3D_OK);
            ASSERT_EQ(picture->GetSurfaceLevel(0, &target), D3D_OK);
            target->Release(); // the texture keeps it
        }
        // What the target held before: red with its top quarter green.
        ASSERT_EQ(dev->SetRenderTarget(0, target), D3D_OK);
        ClearTo(Red);
        Quad(0, 0, W, 8, Green);
        if (c.then == SampledStageSetBefore) dev->SetTexture(0, picture);
        ClearTo(Blue);
        Color top = 0, bottom = 0;
        switch (c.then) {
        case DrawnOver: Quad(0, 0, W, 8, Green); break;
        case ClearedInPart: {
            Viewport vp{0, 0, W, 8, 0, 1};
            ASSERT_EQ(dev->SetViewport(&vp), D3D_OK);
            ClearTo(Green);
            break;
        }
        default: break;
        }
        bool greenTop = c.then == DrawnOver || c.then == ClearedInPart;
        ASSERT_EQ(dev->SetRenderTarget(0, bb), D3D_OK);
        if (c.then == SampledStageSetBefore) {
            ClearTo(Black);
            V142 v[4] = {{0, 0, 0, 0xFFFFFFFF, 0, 0}, {W, 0, 0, 0xFFFFFFFF, 1, 0}, {W, H, 0, 0xFFFFFFFF, 1, 1},
                         {0, H, 0, 0xFFFFFFFF, 0, 1}};
            dev->SetFVF(0x142);
            ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(V142)), D3D_OK);
            dev->SetTexture(0, nullptr);
            Image img = ReadBack();
            top = img.At(4, 2), bottom = img.At(4, 20);
        } else if (c.then == CopiedWholeAndShown) {
            ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, Black, 1, 0), D3D_OK);
            ASSERT_EQ(dev->StretchRect(target, nullptr, bb, nullptr, D3DTEXF_POINT), D3D_OK);
            ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
            // Drawn on afterwards, the target no longer changes what the back buffer shows.
            ASSERT_EQ(dev->SetRenderTarget(0, target), D3D_OK);
            Quad(0, 24, W, H, Green);
            ASSERT_EQ(dev->SetRenderTarget(0, bb), D3D_OK);
            ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
            Image shown, kept = ReadBack();
            ASSERT_TRUE(dt::ReadWindow(shown.bgra, shown.w, shown.h));
            EXPECT_EQ(shown.At(4, 2), Blue);
            EXPECT_EQ(shown.At(4, 28), Blue);
            EXPECT_EQ(kept.At(4, 28), Blue);
            top = kept.At(4, 2), bottom = kept.At(4, 20);
            Color drawnTop = 0, drawnBottom = 0;
            readTarget(target, &drawnTop, &drawnBottom);
            EXPECT_EQ(drawnTop, Blue);
        } else {
            readTarget(target, &top, &bottom);
        }
        EXPECT_EQ(top, greenTop ? Green : Blue);
        EXPECT_EQ(bottom, Blue);
        if (picture) picture->Release();
    }
    out->Release();
    bb->Release();
}

// A render target that holds nothing but a whole clear at alpha 0 is drawn only where the
// draw could change a pixel; its pixels are made only when something needs them, and read back
// as the clear.
TEST_F(Device, ATargetHoldingOnlyAClearAtAlphaZeroIsDrawnOnlyWhereItChangesPixels) {
    constexpr Color Blue = 0xFF0000FF, ClearWhite = 0x00FFFFFF, Red = 0xFFFF0000;
    enum Before { Cleared, DrawnInto, ClearedOpaque };
    struct Case {
        const char* name;
        Before before;
        bool blend;
        DWORD src, dst, op;
        Color expected; // the back buffer's pixel afterwards
    };
    const Case cases[] = {
        {"normal blend", Cleared, true, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD, Blue},
        {"additive blend", Cleared, true, D3DBLEND_SRCALPHA, D3DBLEND_ONE, D3DBLENDOP_ADD, Blue},
        {"both source alpha", Cleared, true, D3DBLEND_BOTHSRCALPHA, D3DBLEND_ZERO, D3DBLENDOP_ADD, Blue},
        // Where alpha 0 still changes the picture, the draw is made.
        {"subtractive blend", Cleared, true, D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR, D3DBLENDOP_ADD, 0xFF000000},
        {"blending off", Cleared, false, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD, ClearWhite},
        {"source minus target", Cleared, true, D3DBLEND_SRCALPHA, D3DBLEND_ONE, D3DBLENDOP_SUBTRACT, 0x00000000},
        // A target drawn into, or cleared to something seen, is drawn.
        {"drawn into", DrawnInto, true, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD, Red},
        {"cleared opaque", ClearedOpaque, true, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD, Red},
    };
    Surface9* bb = nullptr;
    ASSERT_EQ(dev->GetRenderTarget(0, &bb), D3D_OK);
    Surface9* out = nullptr; // where the target is copied to be read
    ASSERT_EQ(dev->CreateRenderTarget(W, H, D3DFMT_A8R8G8B8, 0, 0, 1, &out), D3D_OK);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dt::ResetCounters();
        Texture9* picture = nullptr;
        Surface9* level = nullptr;
        ASSERT_EQ(dev->CreateTexture(W, H, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &picture), D3D_OK);
        ASSERT_EQ(picture->GetSurfaceLevel(0, &level), D3D_OK);
        level->Release(); // the texture keeps it
        ASSERT_EQ(dev->SetRenderTarget(0, level), D3D_OK);
        ClearTo(c.before == ClearedOpaque ? Red : ClearWhite);
        if (c.before == DrawnInto) Quad(0, 0, W, H, Red);
        ASSERT_EQ(dev->SetRenderTarget(0, bb), D3D_OK);
        ClearTo(Blue);
        dev->SetRenderState(D3DRS_ALPHABLENDENABLE, c.blend);
        dev->SetRenderState(D3DRS_SRCBLEND, c.src);
        dev->SetRenderState(D3DRS_DESTBLEND, c.dst);
        dev->SetRenderState(D3DRS_BLENDOP, c.op);
        ASSERT_EQ(TexturedQuad(picture, 0, 0, W), D3D_OK);
        dev->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
        dev->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
        const bool left = c.expected == Blue;
        EXPECT_EQ(dt::GetCounters().unchanged, left ? 1u : 0u);
        EXPECT_EQ(dt::GetCounters().draws, c.before == DrawnInto ? 2u : 1u - (left ? 1u : 0u));
        // Left out, the target's pixels were never needed, and they read back as its clear.
        EXPECT_EQ(dt::GetCounters().storages, left ? 0u : 1u);
        EXPECT_EQ(ReadBack().At(5, 5), c.expected);
        ASSERT_EQ(dev->StretchRect(level, nullptr, out, nullptr, D3DTEXF_POINT), D3D_OK);
        LockedRect lr{};
        ASSERT_EQ(out->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
        Color texel = 0;
        std::memcpy(&texel, static_cast<uint8_t*>(lr.pBits) + 7 * lr.Pitch + 9 * 4, 4);
        out->UnlockRect();
        EXPECT_EQ(texel, c.before == Cleared ? ClearWhite : Red);
        picture->Release();
    }
    out->Release();
    bb->Release();
}

namespace {
// The back buffer, a render-target texture of its size that passes are drawn into (`target`,
// its level 0), and a plain render target that its picture is copied into to be read.
struct PassTargets {
    Surface9* bb = nullptr;
    Surface9* out = nullptr;
    Texture9* picture = nullptr;
    Surface9* target = nullptr;
    explicit PassTargets(Device9* dev) {
        EXPECT_EQ(dev->GetRenderTarget(0, &bb), D3D_OK);
        EXPECT_EQ(dev->CreateRenderTarget(W, H, D3DFMT_A8R8G8B8, 0, 0, 1, &out), D3D_OK);
        EXPECT_EQ(dev->CreateTexture(W, H, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &picture),
                  D3D_OK);
        if (picture && picture->GetSurfaceLevel(0, &target) == D3D_OK) target->Release();
    }
    ~PassTargets() {
        if (picture) picture->Release();
        if (out) out->Release();
        if (bb) bb->Release();
    }
};
} // namespace

// From a whole clear of a target on, its draws are recorded; when a pass repeats the last one
// into the same target and nothing wrote the target since, it is left out and the target keeps
// the picture. A pass that differs in a vertex, a texture's pixels or what the target held is
// made, and a texture written while a pass that reads it is recorded is read as it was drawn.
TEST_F(Device, APassThatRepeatsTheLastIsLeftOutAndAnyChangeIsDrawn) {
    constexpr Color Black = 0xFF000000, Green = 0xFF00FF00, Red = 0xFFFF0000;
    PassTargets t(dev);
    ASSERT_NE(t.target, nullptr);
    Surface9 *bb = t.bb, *out = t.out, *target = t.target;
    Texture9* tex = nullptr;
    ASSERT_EQ(dev->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex), D3D_OK);
    FillTexels(tex);
    auto setTexel = [&](Color c) {
        LockedRect lr{};
        ASSERT_EQ(tex->LockRect(0, &lr, nullptr, 0), D3D_OK);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) std::memcpy(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch + x * 4, &c, 4);
        ASSERT_EQ(tex->UnlockRect(0), D3D_OK);
    };
    // One picture: black, the texture over (4, 4)..(12, 12), a quad over (20, 20)..(28, 28).
    auto begin = [&](Color quad) {
        ASSERT_EQ(dev->SetRenderTarget(0, target), D3D_OK);
        ClearTo(Black);
        ASSERT_EQ(TexturedQuad(tex, 4, 4, 8), D3D_OK);
        ASSERT_EQ(Quad(20, 20, 28, 28, quad), D3D_OK);
    };
    // The target's pixels, copied out (which ends the pass): the texture's corner and the quad.
    auto end = [&](Color* texel, Color* quad) {
        ASSERT_EQ(dev->SetRenderTarget(0, bb), D3D_OK);
        ASSERT_EQ(dev->StretchRect(target, nullptr, out, nullptr, D3DTEXF_POINT), D3D_OK);
        LockedRect lr{};
        ASSERT_EQ(out->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
        std::memcpy(texel, static_cast<uint8_t*>(lr.pBits) + 4 * lr.Pitch + 4 * 4, 4);
        std::memcpy(quad, static_cast<uint8_t*>(lr.pBits) + 24 * lr.Pitch + 24 * 4, 4);
        out->UnlockRect();
    };
    struct Step {
        const char* name;
        Color quad;
        Color newTexel;   // written before the pass (0: none)
        bool drawOver;    // a red quad drawn into the target after the last pass
        bool midPass;     // the texel written while the pass is recorded
        uint64_t repeated, drawn;
        Color texel;      // the texture's corner in the picture
    };
    const Color first = Texel(0, 0);
    const Step steps[] = {
        {"the first pass", Green, 0, false, false, 0, 2, first},
        {"the same again", Green, 0, false, false, 2, 0, first},
        {"a vertex colour changed", Red, 0, false, false, 0, 2, first},
        {"the same again", Red, 0, false, false, 2, 0, first},
        {"the texture written between passes", Red, Green, false, false, 0, 2, Green},
        {"the target drawn on between passes", Red, 0, true, false, 0, 2, Green},
        {"the texture written while recorded", Green, 0, false, true, 0, 2, Green},
        {"after the write", Green, 0, false, false, 0, 2, Red},
        {"the same again", Green, 0, false, false, 2, 0, Red},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(st.name);
        if (st.newTexel) setTexel(st.newTexel);
        if (st.drawOver) {
            ASSERT_EQ(dev->SetRenderTarget(0, target), D3D_OK);
            ASSERT_EQ(Quad(0, 0, W, H, Red), D3D_OK);
        }
        dt::ResetCounters();
        begin(st.quad);
        if (st.midPass) setTexel(Red);
        Color texel = 0, quad = 0;
        end(&texel, &quad);
        EXPECT_EQ(dt::GetCounters().repeated, st.repeated);
        EXPECT_EQ(dt::GetCounters().draws, st.drawn);
        EXPECT_EQ(texel, st.texel);
        EXPECT_EQ(quad, st.quad);
    }
    tex->Release();
}

// However much a frame draws into a target, what the device holds for the draws it puts off
// stays within its limit: the pass is made where it stands and the rest is drawn as it comes,
// to the picture the same draws make when none is put off (after a clear of part of the target,
// which begins no pass). A small pass after it is left out again when it repeats.
TEST_F(Device, AFrameDrawingMoreThanTheDeviceHoldsKeepsItsPicture) {
    PassTargets t(dev);
    ASSERT_NE(t.target, nullptr);
    Surface9 *bb = t.bb, *out = t.out, *target = t.target;
    // Each draw: an 8 x 8 square over the last one's corner, in a colour of its own, then
    // triangles that light no pixel, to 20,000 triangles (320 KB of vertices).
    constexpr int kTriangles = 20000;
    std::vector<V42> v(3 * kTriangles);
    auto draw = [&](int k) {
        const float x = float(k % 6 * 4), y = float(k / 6 % 6 * 4);
        const Color c = 0xFF000000u | (Color(k) * 0x3B2F17u & 0xFFFFFF);
        const V42 quad[6] = {{x, y, 0, c}, {x + 8, y, 0, c}, {x + 8, y + 8, 0, c},
                             {x, y, 0, c}, {x + 8, y + 8, 0, c}, {x, y + 8, 0, c}};
        std::copy(quad, quad + 6, v.begin());
        std::fill(v.begin() + 6, v.end(), V42{float(k), 1, 0, c});
        dev->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
        ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, kTriangles, v.data(), sizeof(V42)), D3D_OK);
    };
    auto frame = [&](bool whole, int draws) {
        ASSERT_EQ(dev->SetRenderTarget(0, target), D3D_OK);
        const Rect all{0, 0, W, H};
        ASSERT_EQ(dev->Clear(whole ? 0 : 1, whole ? nullptr : &all, D3DCLEAR_TARGET, 0xFF202020, 1.0f, 0), D3D_OK);
        for (int k = 0; k < draws; ++k) draw(k);
        ASSERT_EQ(dev->SetRenderTarget(0, bb), D3D_OK);
        ASSERT_EQ(dev->StretchRect(target, nullptr, out, nullptr, D3DTEXF_POINT), D3D_OK);
    };
    auto pixels = [&] {
        std::vector<Color> px(size_t(W) * H);
        LockedRect lr{};
        EXPECT_EQ(out->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
        for (int y = 0; y < H; ++y)
            std::memcpy(&px[size_t(y) * W], static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch, W * 4);
        out->UnlockRect();
        return px;
    };
    const int many = int(2 * dt::HeldBytesLimit / (v.size() * sizeof(V42))) + 1;
    frame(false, many);
    const std::vector<Color> expected = pixels();
    dt::ResetCounters();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        frame(true, many);
        EXPECT_EQ(pixels(), expected);
    }
    EXPECT_GT(dt::GetCounters().heldBytesPeak, dt::HeldBytesLimit / 2);
    EXPECT_LE(dt::GetCounters().heldBytesPeak, dt::HeldBytesLimit);
    frame(true, 3);
    dt::ResetCounters();
    frame(true, 3);
    EXPECT_EQ(dt::GetCounters().repeated, 3u);
}
