// The graphics device on the game window under Xvfb: frames drawn through the vertex batch into
// the screen render target and composited into the back buffer, read back pixel by pixel; the
// device's call log shows the batching and the state caching; a forced loss and failed resets
// in the middle of a run keep frames drawing.
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Frame.h"
#include "Files/Graphics/Graphics_Profiler.h"
#include "Files/Graphics/Graphics_RenderState.h"
#include "Files/Graphics/Graphics_Services.h"
#include "Files/Graphics/Graphics_Shader.h"
#include "Files/Graphics/Graphics_Transform.h"
#include "Files/Graphics/TextureM.h"
#include "Linux/IO_WindowM.h"
#include "window/Device_Window.h"
#include "Shell.h"
#include "d3d9/testing.h"
#include "window/Window_Picture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace host;
namespace dt = host::d3d9::testing;

namespace {

constexpr int W = 64, H = 48;



// A filled rectangle from (x1, y1) to (x2, y2) inclusive, as two listed triangles.
void Rectangle(float x1, float y1, float x2, float y2, uint32_t argb) {
    auto* v = static_cast<VertexPosColour*>(Graphics_AllocVertices(4, nullptr, 16, 6));
    x2 += 1, y2 += 1;
    const float c[6][2] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y1}, {x2, y2}, {x1, y2}};
    for (int i = 0; i < 6; ++i) v[i] = {c[i][0], c[i][1], 0, argb};
}

struct Calls {
    std::vector<std::string> lines; // "Name(args)"
    void Start() {
        lines.clear();
        dt::SetCallLog([this](const dt::Call& c) { lines.push_back(std::string(c.name) + "(" + c.args + ")"); });
    }
    void Stop() { dt::SetCallLog({}); }
    int Count(const std::string& prefix) const {
        int n = 0;
        for (const auto& l : lines) n += l.compare(0, prefix.size(), prefix) == 0;
        return n;
    }
};

struct Graphics : ::testing::Test {
    static inline bool ready = false;
    static void SetUpTestSuite() {
        ready = Test_OpenDeviceWindow("Graphics test", W, H);
    }
    static void TearDownTestSuite() {
        dt::SetCallLog({});
        Graphics_Shutdown();
        EventPump_Stop();
    }
    void SetUp() override {
        if (!ready) GTEST_SKIP() << "no X display";
        Graphics_SetBlendMode(0);
    }
    // One frame: the room camera over the whole picture, a clear, whatever draw() adds.
    template <typename F> static void Frame(uint32_t clear, F draw) {
        Graphics_BeginFrame();
        Graphics_SetViewport(0, 0, W, H);
        Graphics_SetViewProjection(0, 0, W, H, 0);
        Graphics_Clear(clear, 1);
        draw();
        Graphics_EndFrame(true);
    }
    Calls calls;
};

} // namespace

TEST_F(Graphics, ClearAndRectanglesReachTheWindowThroughTheComposite) {
    Frame(0xFF0000FF, [] { // red (0xAABBGGRR)
        Rectangle(10, 10, 20, 20, 0xFF00FF00);
        Rectangle(30, 5, 33, 40, 0xFF0000FF);
    });
    Picture p = BackBuffer();
    ASSERT_EQ(p.w, W);
    ASSERT_EQ(p.h, H);
    EXPECT_EQ(p.At(0, 0), 0xFF0000u);
    EXPECT_EQ(p.At(9, 10), 0xFF0000u);
    EXPECT_EQ(p.At(10, 10), 0x00FF00u);
    EXPECT_EQ(p.At(20, 20), 0x00FF00u);
    EXPECT_EQ(p.At(21, 20), 0xFF0000u);
    EXPECT_EQ(p.At(20, 21), 0xFF0000u);
    EXPECT_EQ(p.At(30, 5), 0x0000FFu);
    EXPECT_EQ(p.At(33, 40), 0x0000FFu);
    EXPECT_EQ(p.At(34, 40), 0xFF0000u);
}

// A picture the size of the back buffer is copied into it whole, unless the composite's quad
// would not write every pixel as it stands: an alpha test or a write mask a script left on.
TEST_F(Graphics, TheCompositeKeepsAnAlphaTestAndAWriteMaskLeftOn) {
    int32_t windowColour = Graphics_GetWindowColour();
    Graphics_SetWindowColour(0xFF0000); // blue (0xBBGGRR)
    struct Case { bool alphaTest; bool writeRed; uint32_t expected; };
    const Case cases[] = {
        {false, true, 0x00FF00u},  // the picture's translucent green, copied
        {true, true, 0x0000FFu},   // every texel fails the test: the window colour stays
        {false, false, 0x000000u}, // only blue written: the picture's blue over the window colour
    };
    for (const Case& c : cases) {
        Graphics_BeginFrame();
        Graphics_SetViewport(0, 0, W, H);
        Graphics_SetViewProjection(0, 0, W, H, 0);
        Graphics_Clear(0x1000FF00, 1); // green, alpha 16
        Graphics_SetAlphaTest(c.alphaTest);
        Graphics_SetAlphaTestRef(128);
        Graphics_SetColourWriteEnable(c.writeRed, c.writeRed, true, true);
        Graphics_EndFrame(true);
        Graphics_SetAlphaTest(false);
        Graphics_SetColourWriteEnable(true, true, true, true);
        EXPECT_EQ(BackBuffer().At(W / 2, H / 2), c.expected) << c.alphaTest << c.writeRed;
    }
    Graphics_SetWindowColour(windowColour);
}

TEST_F(Graphics, CompatibleRequestsJoinOneBatchAndStateChangesSplitIt) {
    Graphics_BeginFrame();
    calls.Start();
    Rectangle(0, 0, 1, 1, 0xFFFFFFFF);
    Rectangle(2, 2, 3, 3, 0xFFFFFFFF);
    // Changed and changed back before anything is drawn: nothing is dirty.
    Graphics_SetBlendMode(1);
    Graphics_SetBlendMode(0);
    Rectangle(4, 4, 5, 5, 0xFFFFFFFF);
    Graphics_FlushBatch();
    EXPECT_EQ(calls.Count("DrawPrimitive("), 1);
    EXPECT_EQ(calls.Count("DrawPrimitive(4, 0, 6)"), 1); // 18 vertices, 6 triangles
    EXPECT_EQ(calls.Count("SetRenderState("), 0);

    calls.Start();
    Rectangle(0, 0, 1, 1, 0xFFFFFFFF);
    Graphics_SetBlendMode(1);
    Rectangle(2, 2, 3, 3, 0xFFFFFFFF);
    Graphics_SetBlendMode(0);
    Rectangle(2, 2, 3, 3, 0xFFFFFFFF);
    Graphics_FlushBatch();
    EXPECT_EQ(calls.Count("DrawPrimitive("), 3);
    EXPECT_EQ(calls.Count("SetRenderState(20, 2)"), 1); // DESTBLEND ONE for bm_add
    EXPECT_EQ(calls.Count("SetRenderState(20, 6)"), 1); // and back
    EXPECT_EQ(calls.Count("SetRenderState(19,"), 0);   // SRCALPHA never changed

    // Strips never join; a flush with nothing dirty sends nothing.
    calls.Start();
    for (int i = 0; i < 2; ++i) {
        auto* v = static_cast<VertexPosColour*>(Graphics_AllocVertices(3, nullptr, 16, 3));
        for (int k = 0; k < 3; ++k) v[k] = {float(k), float(i), 0, 0xFFFFFFFF};
    }
    Graphics_FlushBatch();
    Graphics_FlushBatch();
    EXPECT_EQ(calls.Count("DrawPrimitive(3, 0, 2)"), 2);
    EXPECT_EQ(calls.Count("SetRenderState("), 0);
    EXPECT_EQ(calls.Count("SetSamplerState("), 0);
    calls.Stop();
    Graphics_EndFrame(false);
}

TEST_F(Graphics, RenderStatesAreConvertedAndSentOnlyOnChange) {
    Graphics_BeginFrame();
    calls.Start();
    Graphics_SetBlendFactors(0, 99); // both outside 2..17: ZERO
    Graphics_SetColourWriteEnable(true, true, true, true);
    RenderState_Set(RS_COLORWRITEENABLE, 0x1F); // 15, which the device has
    Graphics_FlushBatch();
    Graphics_SetBlendFactors(0, 99);
    Graphics_FlushBatch();
    EXPECT_EQ(calls.Count("SetRenderState(19, 1)"), 1);
    EXPECT_EQ(calls.Count("SetRenderState(20, 1)"), 1);
    EXPECT_EQ(calls.Count("SetRenderState(168,"), 0);
    // Stages beyond 7 are ignored.
    Graphics_SetRepeatExt(8, true);
    Graphics_SetInterpolationExt(8, true);
    EXPECT_EQ(RenderStates.samplerDirty, 0u);
    calls.Stop();
    Graphics_SetBlendMode(0);
    Graphics_EndFrame(false);
}

TEST_F(Graphics, ThePoolKeepsFourBuffersOfAFormatDrawnEveryFrame) {
    int before = VertexPool_CountBuffers(0x152);
    for (int f = 0; f < 5; ++f) {
        Frame(0xFF000000, [] {
            auto* v = static_cast<VertexPosNormalColourUV*>(Graphics_AllocVertices(4, nullptr, 36, 3));
            std::memset(v, 0, 3 * sizeof *v);
        });
    }
    EXPECT_EQ(VertexPool_CountBuffers(0x152) - before, 4);
    EXPECT_EQ(Graphics_LastVertexFormat, 0x142); // the composite's quad came last
}

// A frame that draws more than the pool holds fills its buffers again rather than making more,
// each only after what it held was drawn: rounds of one-pixel rectangles over the whole picture,
// three times the pool's limit in all, leave the last round's colours, and the pool within it.
TEST_F(Graphics, AFrameDrawingMoreThanThePoolHoldsFillsItsBuffersAgain) {
    const int rounds = int(3 * VERTEX_POOL_LIMIT / (W * H * 6 * sizeof(VertexPosColour))) + 1;
    auto colour = [](int round, int x, int y) {
        return uint32_t(round * 0x10305 + x * 0x400 + y * 0x40000) & 0xFFFFFF;
    };
    int64_t most = 0;
    Frame(0xFF000000, [&] {
        for (int r = 0; r < rounds; ++r)
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x)
                    Rectangle(float(x), float(y), float(x), float(y), 0xFF000000 | colour(r, x, y));
        most = VertexPool_Bytes();
    });
    EXPECT_LE(most, VERTEX_POOL_LIMIT);
    EXPECT_LE(VertexPool_Bytes(), VERTEX_POOL_LIMIT);
    const Picture p = BackBuffer();
    int wrong = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // The picture's colour is 0xRRGGBB, the vertices' 0xAARRGGBB.
            wrong += p.At(x, y) != colour(rounds - 1, x, y);
        }
    EXPECT_EQ(wrong, 0);
}

TEST_F(Graphics, AForcedLossResetsTheDeviceAndDrawingGoesOn) {
    Graphics_SetRepeatExt(3, true);
    Frame(0xFF0000FF, [] { Rectangle(10, 10, 20, 20, 0xFF00FF00); });
    calls.Start();
    dt::ForceDeviceLost(1);
    Frame(0xFF00FF00, [] {});         // lost: the plain interface waits
    EXPECT_EQ(calls.Count("Reset("), 0);
    Frame(0xFFFF0000, [] { Rectangle(10, 10, 20, 20, 0xFF00FF00); }); // not reset: reset, then draw
    EXPECT_EQ(calls.Count("Reset("), 1);
    // Every sampler entry went back to the device after the reset: stage 3's repeat follows
    // stage 0's, and stages the block never changed are sent too.
    // (The reset sequence applies the defaults twice, each time from empty caches.)
    EXPECT_EQ(calls.Count("SetSamplerState(3, 1, 3)"), 2);
    EXPECT_EQ(calls.Count("SetSamplerState(7, 2, 3)"), 2);
    calls.Stop();
    Picture p = BackBuffer();
    EXPECT_EQ(p.At(0, 0), 0x0000FFu);
    EXPECT_EQ(p.At(15, 15), 0x00FF00u);
    Graphics_SetRepeat(false);
}

TEST_F(Graphics, AResetThatFailsTwiceKeepsAPictureAndIsTriedAgain) {
    dt::FailNextResets(2);
    EXPECT_FALSE(Graphics_ResetDevice());
    ASSERT_NE(Graphics_Device.screenTarget, nullptr);
    calls.Start();
    Frame(0xFF00FF00, [] { Rectangle(1, 1, 4, 4, 0xFFFF0000); }); // the next frame resets again
    calls.Stop();
    EXPECT_EQ(calls.Count("Reset("), 1);
    EXPECT_FALSE(Graphics_Device.resetFailed);
    Picture p = BackBuffer();
    EXPECT_EQ(p.At(0, 0), 0x00FF00u);
    EXPECT_EQ(p.At(2, 2), 0xFF0000u);
}

TEST_F(Graphics, ARenderTargetDrawnIntoIsResolvedOnceWhenBound) {
    // A single-sampled target is drawn into its texture (nothing to copy); a multisampled one
    // into a surface of its own, copied into the texture once when bound. Either way the
    // texture then draws what was drawn into the target.
    const int32_t wanted = Graphics_Device.wantedMultisample;
    for (int32_t samples : {0, 4}) {
        SCOPED_TRACE(samples);
        Graphics_Device.wantedMultisample = samples;
        TextureM* t = TextureM_Create(16, 16, 1, TEXTUREM_RENDER_TARGET, 6);
        Graphics_Device.wantedMultisample = wanted;
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->Width(), 16);
        Graphics_BeginFrame();
        int depth = RenderTarget_Depth();
        ASSERT_TRUE(RenderTarget_Push());
        ASSERT_TRUE(RenderTarget_Set(0, t));
        Graphics_Clear(0xFF00FF00, 1);
        ASSERT_TRUE(RenderTarget_Pop());
        EXPECT_EQ(RenderTarget_Depth(), depth);
        EXPECT_TRUE(t->flags & TEXTUREM_DRAWN);
        calls.Start();
        Texture_Bind(0, t);
        Texture_Bind(0, t);
        calls.Stop();
        EXPECT_EQ(calls.Count("StretchRect("), samples > 1 ? 1 : 0);
        Texture_Bind(0, nullptr);
        Graphics_EndFrame(false);
        Frame(0xFF000000, [t] { Graphics_DrawQuadImmediate(t, 0, 0, 16, 16, 0, 0, 1, 1, 0xFFFFFFFF); });
        Picture p = BackBuffer();
        EXPECT_EQ(p.At(8, 8), 0x00FF00u);
        EXPECT_EQ(p.At(20, 8), 0x000000u);
        TextureM_Free(t);
    }

    // Plain textures are padded to powers of two from 64 up to 4096.
    const int sizes[][4] = {{1, 1, 64, 64}, {65, 64, 128, 64}, {5000, 300, 4096, 512}};
    for (const auto& s : sizes) {
        TextureM* p = TextureM_Create(s[0], s[1], 1, 0, 6);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->Width(), s[2]);
        EXPECT_EQ(p->Height(), s[3]);
        TextureM_Free(p);
    }
}

TEST_F(Graphics, ARawPageDrawsItsPictureInTheTopLeftCorner) {
    // 3 x 2 pixels, bytes red, green, blue, alpha.
    std::vector<uint8_t> page(16 + 3 * 2 * 4);
    std::memcpy(page.data(), "RAW ", 4);
    uint32_t header[3] = {3, 2, 0};
    std::memcpy(page.data() + 4, header, 12);
    for (int i = 0; i < 6; ++i) {
        uint8_t* px = page.data() + 16 + i * 4;
        px[0] = uint8_t(i * 40), px[1] = 0x11, px[2] = 0x22, px[3] = 0xFF;
    }
    std::vector<uint8_t> original = page;
    TexturePageInfo info{};
    TextureM* t = Texture_LoadPage(page.data(), int32_t(page.size()), &info, 6);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(info.width, 3);
    EXPECT_EQ(info.height, 2);
    EXPECT_EQ(t->Width(), 64);
    EXPECT_EQ(page, original); // the resource data is not converted in place
    // Pixel (2, 1) in device order, point-sampled at texel centre onto pixel (5, 5).
    Frame(0xFF000000, [t] {
        Graphics_SetInterpolation(false);
        auto* v = static_cast<VertexPosColourUV*>(Graphics_AllocVertices(4, t, 24, 6));
        float u = 2.5f / 64, vv = 1.5f / 64;
        const float c[6][2] = {{5, 5}, {6, 5}, {6, 6}, {5, 5}, {6, 6}, {5, 6}};
        for (int i = 0; i < 6; ++i) v[i] = {c[i][0], c[i][1], 0, 0xFFFFFFFF, u, vv};
    });
    Picture p = BackBuffer();
    EXPECT_EQ(p.At(5, 5), uint32_t(200 << 16 | 0x11 << 8 | 0x22));
    // A block shorter than its header says is refused.
    EXPECT_EQ(Texture_LoadPage(page.data(), 30, &info, 6), nullptr);
    TextureM_Free(t);
}

// A windowed reset gives the window the base size: centred on the desktop, or at its own corner
// when the built-ins asked it to keep its place. The X server's geometry shows it.
TEST_F(Graphics, AWindowedResetSizesTheWindowCentredOrWhereItWas) {
    auto geometry = [] {
        return Shell("xdotool getwindowgeometry " + std::to_string(Window_NativeId(Window_State.handle)));
    };
    GraphicsDevice& d = Graphics_Device;
    int32_t sw = Display_GetScreenWidth(), sh = Display_GetScreenHeight();
    d.pendingWidth = 96, d.pendingHeight = 72;
    ASSERT_TRUE(WindowedMode());
    std::string g = geometry();
    EXPECT_NE(g.find("Geometry: 96x72"), std::string::npos) << g;
    EXPECT_NE(g.find("Position: " + std::to_string((sw - 96) / 2) + "," + std::to_string((sh - 72) / 2)),
              std::string::npos)
        << g;

    ASSERT_TRUE(SetWindowPos(Window_State.handle, 30, 20, 96, 72));
    d.pendingWidth = W, d.pendingHeight = H;
    d.keepPosition = true;
    ASSERT_TRUE(WindowedMode());
    g = geometry();
    EXPECT_NE(g.find("Geometry: " + std::to_string(W) + "x" + std::to_string(H)), std::string::npos) << g;
    EXPECT_NE(g.find("Position: 30,20"), std::string::npos) << g;
    EXPECT_FALSE(d.keepPosition);
}

TEST_F(Graphics, ScriptCamerasAndTheWorldTransformReachTheDevice) {
    Graphics_SetViewProjection(0, 0, W, H, 0);
    GraphicsMatrix view, projection;
    Graphics_GetMatrix(0, &view);
    Graphics_GetMatrix(1, &projection);
    D3D_SetProjectionPerspective(0, 0, W, H, 30);
    D3D_SetProjectionOrtho(0, 0, W, H, 0); // the room camera of the same area
    GraphicsMatrix v2, p2;
    Graphics_GetMatrix(0, &v2);
    Graphics_GetMatrix(1, &p2);
    EXPECT_EQ(std::memcmp(&view, &v2, sizeof view), 0);
    EXPECT_EQ(std::memcmp(&projection, &p2, sizeof projection), 0);
    EXPECT_TRUE(D3D_ViewOverride);
    D3D_SetProjectionPerspective(0, 0, W, H, 0);
    EXPECT_FALSE(D3D_ViewOverride);

    // Rotate, then move: (1, 0, 0) lands on (10, -1, 0); a pop brings the saved world back.
    D3D_TransformStackClear();
    D3D_TransformSetIdentity();
    ASSERT_TRUE(D3D_TransformStackPush());
    D3D_TransformSetRotationZ(90);
    D3D_TransformAddTranslation(10, 0, 0);
    GraphicsMatrix world;
    Graphics_GetMatrix(2, &world);
    EXPECT_NEAR(world.m[0][0] + world.m[3][0], 10, 1e-5);
    EXPECT_NEAR(world.m[0][1] + world.m[3][1], -1, 1e-5);
    ASSERT_TRUE(D3D_TransformStackPop());
    EXPECT_FALSE(D3D_TransformStackPop());
    Graphics_GetMatrix(2, &world);
    GraphicsMatrix identity;
    Matrix_Identity(&identity);
    EXPECT_EQ(std::memcmp(&world, &identity, sizeof world), 0);

    // A translated world moves what is drawn.
    Frame(0xFF0000FF, [] {
        D3D_TransformSetTranslation(5, 0, 0);
        Rectangle(10, 10, 20, 20, 0xFF00FF00);
    });
    Picture p = BackBuffer(); // the world still moves things; the picture is not moved
    D3D_TransformSetIdentity();
    EXPECT_EQ(p.At(0, 0), 0xFF0000u);
    EXPECT_EQ(p.At(14, 15), 0xFF0000u);
    EXPECT_EQ(p.At(15, 15), 0x00FF00u);
    EXPECT_EQ(p.At(25, 15), 0x00FF00u);
    EXPECT_EQ(p.At(26, 15), 0xFF0000u);
}

TEST_F(Graphics, TheClientSizeIsMeasuredFromTheWindowWhenAFrameBegins) {
    // The window sized behind the device's back (as a user does): the back buffer keeps its size.
    ASSERT_TRUE(SetWindowPos(Window_State.handle, 40, 40, W + 16, H + 8));
    Frame(0xFF000000u, [] {});
    EXPECT_EQ(Graphics_Device.clientWidth, W + 16);
    EXPECT_EQ(Graphics_Device.clientHeight, H + 8);
    EXPECT_EQ(Graphics_Device.backBufferWidth, W);
    ASSERT_TRUE(SetWindowPos(Window_State.handle, 40, 40, W, H));
    Frame(0xFF000000u, [] {});
    EXPECT_EQ(Graphics_Device.clientWidth, W);
    EXPECT_EQ(Graphics_Device.clientHeight, H);
}

TEST_F(Graphics, OnlyModesTheDisplayListsAreAcceptedAndARefusalChangesNothing) {
    // Xvfb lists the one mode it runs in; a real display would list more and switch to them.
    DevMode current;
    ASSERT_TRUE(EnumDisplaySettings(ENUM_CURRENT_SETTINGS, &current));
    std::vector<DevMode> listed;
    for (DevMode m; EnumDisplaySettings(int32_t(listed.size()), &m);) listed.push_back(m);
    ASSERT_FALSE(listed.empty());
    EXPECT_EQ(Display_GetScreenWidth(), current.width);
    EXPECT_EQ(Display_GetColourDepth(), current.bitsPerPel);
    EXPECT_EQ(Display_GetFrequency(), current.frequency);

    EXPECT_TRUE(Display_TestAll(current.width, current.height, current.frequency, current.bitsPerPel));
    EXPECT_TRUE(Display_TestAll(-1, 0, -1, 0)); // nothing asked for
    EXPECT_TRUE(Display_SetAll(current.width, current.height, current.frequency, current.bitsPerPel));
    EXPECT_TRUE(Display_SetSize(current.width, current.height));
    EXPECT_FALSE(Display_TestAll(current.width + 7, current.height, -1, -1));
    EXPECT_FALSE(Display_SetSize(current.width + 7, current.height + 3));
    EXPECT_FALSE(Display_SetColourDepth(8));
    EXPECT_FALSE(Display_SetFrequency(current.frequency + 1));
    EXPECT_EQ(Display_GetScreenWidth(), current.width);
    EXPECT_EQ(Display_GetScreenHeight(), current.height);
    // The device goes on drawing after the reset the built-ins run.
    ASSERT_TRUE(Graphics_ResetDevice());
    Frame(0xFF0000FFu, [] { Rectangle(10, 10, 20, 20, 0xFF00FF00); });
    Picture p = BackBuffer();
    EXPECT_EQ(p.At(0, 0), 0xFF0000u);
    EXPECT_EQ(p.At(15, 15), 0x00FF00u);
}
