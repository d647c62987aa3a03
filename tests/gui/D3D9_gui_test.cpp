// The graphics device on a real GL context (Mesa's software renderer under Xvfb): exact pixels
// read back from the back buffer, render targets and textures, states, the simulated loss and
// reset, reference counts, and a context without framebuffer objects.
#include "D3D9_Device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace d3d9_gui;

namespace {

// Vertex stage of the test program: it multiplies each position by u_WVP and passes the colour and
// texture coordinate through unchanged. MakeProgram binds its three attribute names in the order
// position, colour, texture coordinate, which is the V142 layout.
const char* const kVertexShader =
    "#version 120\n"
    "attribute vec3 in_Position;\n"
    "attribute vec4 in_Colour;\n"
    "attribute vec2 in_TextureCoord;\n"
    "uniform mat4 u_WVP;\n"
    "varying vec4 v_Colour;\n"
    "varying vec2 v_TexCoord;\n"
    "void main() {\n"
    "    gl_Position = u_WVP * vec4(in_Position, 1.0);\n"
    "    v_Colour = in_Colour;\n"
    "    v_TexCoord = in_TextureCoord;\n"
    "}\n";
// Pixel stage: mix gives plain white when u_Textured is 0 and the sampled texel when it is 1, so
// an untextured draw shows only the vertex colour. The two u_Tint entries are multiplied in as
// well. MakeProgram sets both to ones, so they leave every colour as it is.
const char* const kFragmentShader =
    "#version 120\n"
    "uniform sampler2D qv_BaseTexture;\n"
    "uniform float u_Textured;\n"
    "uniform vec4 u_Tint[2];\n"
    "varying vec4 v_Colour;\n"
    "varying vec2 v_TexCoord;\n"
    "void main() {\n"
    "    vec4 t = mix(vec4(1.0), texture2D(qv_BaseTexture, v_TexCoord), u_Textured);\n"
    "    gl_FragColor = v_Colour * t * u_Tint[0] * u_Tint[1];\n"
    "}\n";

// The same drawings through the fixed-function path and through a GLSL program, each with
// and without clip control (depth then goes through the vertex epilogue).
struct Path { bool program, clipControl; };
// Every Pixels test runs once for each Path given to INSTANTIATE_TEST_SUITE_P, four runs in all.
// Each run expects the same exact pixels, so the program path has to match the fixed-function path
// pixel for pixel.
struct Pixels : Device, ::testing::WithParamInterface<Path> {
    // Null on the fixed-function path. UseCamera, Textured and TearDown check it before they touch
    // a program.
    Program9* prog = nullptr;
    // Replaces Device::SetUp instead of calling it, because the context limit has to be in force
    // before Open makes the device.
    void SetUp() override {
        win = dt::MakeWindow(W, H, false);
        if (!win) GTEST_SKIP() << "no display";
        // Hides the clip-control extension from the context the device is about to be made on.
        // Device::TearDown lifts the limit with LimitContext(0, "") so that later tests get a full
        // context.
        if (!GetParam().clipControl) dt::LimitContext(44, "GL_ARB_clip_control");
        Open(false);
        // Needs the device that Open has just made.
        if (GetParam().program) MakeProgram();
    }
    // Releases the program first, while its device still exists. Device::TearDown then closes the
    // device, which expects the device's count to reach zero, destroys the window, and clears the
    // context limit and the call log.
    void TearDown() override {
        if (prog) prog->Release();
        Device::TearDown();
    }
    // Compiles both stages and links them with the attribute names in V142 order. The shader
    // objects are dropped once the link succeeds. The program is then set on the device and its
    // camera is loaded, so every draw in the test goes through it.
    void MakeProgram() {
        ShaderObject *vs = nullptr, *ps = nullptr;
        std::string log;
        ASSERT_EQ(dev->CompileShader(ShaderStage::Vertex, kVertexShader, &vs, &log), D3D_OK) << log;
        ASSERT_EQ(dev->CompileShader(ShaderStage::Pixel, kFragmentShader, &ps, &log), D3D_OK) << log;
        const char* names[] = {"in_Position", "in_Colour", "in_TextureCoord"};
        ASSERT_EQ(dev->CreateProgram(vs, ps, names, 3, &prog, &log), D3D_OK) << log;
        vs->Release();
        ps->Release();
        // Eight ones fill both vec4 entries of u_Tint, so the product in the pixel stage leaves
        // colours unchanged.
        float ones[8] = {1, 1, 1, 1, 1, 1, 1, 1};
        ASSERT_EQ(prog->SetFloat(prog->FindConstant("u_Tint"), ones, 8), D3D_OK);
        ASSERT_EQ(dev->SetProgram(prog), D3D_OK);
        // The program takes its matrix from u_WVP, not from the device's projection transform, so
        // the camera also has to be loaded into the program.
        UseCamera(true);
    }
    // Sets the fixed-function camera and the 2-D states through Prepare2D. On the program path it
    // then loads the same Ortho matrix into u_WVP, so both paths map room pixels the same way,
    // with or without the half-pixel shift.
    void UseCamera(bool half) {
        Prepare2D(half);
        if (!prog) return;
        Matrix p = Ortho(W, H, half);
        ASSERT_EQ(prog->SetMatrix(prog->FindConstant("u_WVP"), &p.m[0][0], 1), D3D_OK);
    }
    // On the program path this chooses between texel and white through u_Textured. On the
    // fixed-function path it does nothing, because there a draw is textured exactly when a texture
    // is set on stage 0.
    void Textured(bool on) {
        float f = on ? 1.0f : 0.0f;
        if (prog) prog->SetFloat(prog->FindConstant("u_Textured"), &f, 1);
    }
};

// Each case clears to black, draws a white quad, and asks LitBox for the box of lit pixels, which
// must be a filled rectangle. The cases show the rules: 10..21 with the half-pixel camera lights
// 10 through 20, the same kind of edges without the shift light 10 through 19, and 30..33 is cut
// at the 32-pixel edge to columns 30 and 31.
TEST_P(Pixels, RectanglesLightTheDirect3DPixels) {
    struct Case { float x1, y1, x2, y2; bool half; Rect lit; };
    const Case cases[] = {
        {10, 10, 21, 21, true, {10, 10, 20, 20}},  // the engine's rectangle 10..20 with its half-pixel camera
        {10, 10, 20, 20, false, {10, 10, 19, 19}}, // pixel centres on integers: 20 is outside
        {0, 0, 1, 1, true, {0, 0, 0, 0}},          // one pixel in the corner
        {30, 5, 33, 7, true, {30, 5, 31, 6}},      // clipped at the right edge
    };
    for (const Case& c : cases) {
        // The camera is set again for every case, since the half flag changes from one case to the
        // next.
        UseCamera(c.half);
        Textured(false);
        ClearTo(0xFF000000);
        ASSERT_EQ(Quad(c.x1, c.y1, c.x2, c.y2, 0xFFFFFFFF), D3D_OK);
        Rect box;
        Image img = ReadBack();
        // Stops the case when the lit pixels do not fill a rectangle, since the edge checks below
        // would then compare a box that does not describe the drawing.
        ASSERT_TRUE(img.LitBox(0xFF000000, &box)) << c.x1 << "," << c.y1;
        EXPECT_EQ(box.left, c.lit.left) << c.x1 << "," << c.y1;
        EXPECT_EQ(box.top, c.lit.top) << c.x1 << "," << c.y1;
        EXPECT_EQ(box.right, c.lit.right) << c.x1 << "," << c.y1;
        EXPECT_EQ(box.bottom, c.lit.bottom) << c.x1 << "," << c.y1;
    }
}

// Draws a 4 x 4 texture onto exactly 4 x 4 pixels at (8, 8). Each pixel must carry one texel, and
// texture row 0 must land on the top row. Both pools are checked because they are filled in
// different ways.
TEST_P(Pixels, TexelsMapOneToOneTopRowFirst) {
    const Pool pools[] = {D3DPOOL_MANAGED, D3DPOOL_DEFAULT};
    for (Pool pool : pools) {
        Texture9* tex = nullptr;
        ASSERT_EQ(dev->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, pool, &tex), D3D_OK);
        // DEFAULT textures refuse a lock (see TexturePoolsLockAsDirect3DAllows), so their texels
        // come from a system-memory texture through UpdateTexture.
        if (pool == D3DPOOL_DEFAULT) {
            // The staging path: fill a system-memory copy, then UpdateTexture.
            Texture9* staging = nullptr;
            ASSERT_EQ(dev->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &staging), D3D_OK);
            FillTexels(staging);
            ASSERT_EQ(tex->AddDirtyRect(nullptr), D3D_OK);
            ASSERT_EQ(dev->UpdateTexture(staging, tex), D3D_OK);
            staging->Release();
        } else {
            FillTexels(tex);
        }
        // Turns sampling on for the program path. On the fixed-function path, the SetTexture
        // inside TexturedQuad is enough.
        Textured(true);
        ClearTo(0xFF000000);
        ASSERT_EQ(TexturedQuad(tex, 8, 8, 4), D3D_OK);
        tex->Release();
        Image img = ReadBack();
        // Worked case: the pixel at (8 + x, 8 + y) must equal Texel(x, y). So pixel (11, 8) must
        // read Texel(3, 0), which is 0xFF300040.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(img.At(8 + x, 8 + y), Texel(x, y)) << "pool " << pool << " texel " << x << "," << y;
        // The pixel just left of the square and the one just right of its last column stay black,
        // so the quad spills in neither direction.
        EXPECT_EQ(img.At(7, 8), 0xFF000000u);
        EXPECT_EQ(img.At(12, 11), 0xFF000000u);
    }
}

// A camera without the half-pixel shift puts every whole-pixel edge on a pixel centre. There the
// left and top edges take the pixel and read the image's first texel, never the texel beside
// the image on its page: joined images, a viewport of any size, show each texel once.
TEST_P(Pixels, JoinedImagesWithEdgesOnPixelCentresShowEachTexelOnce) {
    Texture9* tex = nullptr;
    ASSERT_EQ(dev->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex), D3D_OK);
    FillTexels(tex);
    Textured(true);
    // The image: the page's texels 0..2 across and 0..2 down; column and row 3 lie beside it.
    const float part = 0.75f;
    // 27 is a multiple of the 3-pixel tile; 29 and 31 are not. They leave a strip of two or one
    // columns and rows that no tile covers, and the check loops skip that strip the same way the
    // drawing loops do.
    for (DWORD size : {27u, 29u, 31u}) {
        const Viewport vp{0, 0, size, size, 0, 1};
        ASSERT_EQ(dev->SetViewport(&vp), D3D_OK);
        // The projection is built for the viewport's own size with no half-pixel shift, so every
        // tile edge falls on a whole pixel number. The program path gets the same matrix just
        // below.
        Matrix p = Ortho(float(size), float(size), false);
        dev->SetTransform(D3DTS_PROJECTION, &p);
        if (prog) {
            ASSERT_EQ(prog->SetMatrix(prog->FindConstant("u_WVP"), &p.m[0][0], 1), D3D_OK);
        }
        ClearTo(0xFF000000);
        dev->SetTexture(0, tex);
        dev->SetFVF(0x142);
        // Lays 3 x 3-pixel tiles side by side, each showing texels 0..2 of the page, so the image
        // is joined to itself with no gap.
        for (float y = 0; y + 3 <= float(size); y += 3)
            for (float x = 0; x + 3 <= float(size); x += 3) {
                V142 v[4] = {{x, y, 0, 0xFFFFFFFF, 0, 0}, {x + 3, y, 0, 0xFFFFFFFF, part, 0},
                             {x + 3, y + 3, 0, 0xFFFFFFFF, part, part}, {x, y + 3, 0, 0xFFFFFFFF, 0, part}};
                ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(V142)), D3D_OK);
            }
        dev->SetTexture(0, nullptr);
        Image img = ReadBack();
        int wrong = 0;
        for (int y = 0; y + 3 <= int(size); ++y)
            for (int x = 0; x + 3 <= int(size); ++x) wrong += img.At(x, y) != Texel(x % 3, y % 3);
        EXPECT_EQ(wrong, 0) << "viewport " << size;
    }
    tex->Release();
}

// Making a texture or a render target between two draws binds GL objects of its own; the
// stage's texture, set once, still draws the second quad.
TEST_P(Pixels, ATextureSetOnceSurvivesResourcesMadeBetweenDraws) {
    Texture9* tex = nullptr;
    ASSERT_EQ(dev->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex), D3D_OK);
    FillTexels(tex);
    Textured(true);
    ClearTo(0xFF000000);
    // Draws the whole texture over the 4 x 4 square at (x, 8), one texel per pixel. It leaves the
    // stage texture as it is.
    auto draw = [&](float x) {
        V142 v[4] = {{x, 8, 0, 0xFFFFFFFF, 0, 0}, {x + 4, 8, 0, 0xFFFFFFFF, 1, 0},
                     {x + 4, 12, 0, 0xFFFFFFFF, 1, 1}, {x, 12, 0, 0xFFFFFFFF, 0, 1}};
        dev->SetFVF(0x142);
        return dev->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(V142));
    };
    ASSERT_EQ(dev->SetTexture(0, tex), D3D_OK);
    ASSERT_EQ(draw(8), D3D_OK);
    Surface9* target = nullptr;
    Texture9* other = nullptr;
    // Making a render target and a texture, then locking and filling the texture, binds GL objects
    // of their own between the two draws.
    ASSERT_EQ(dev->CreateRenderTarget(4, 4, D3DFMT_A8R8G8B8, 0, 0, 0, &target), D3D_OK);
    ASSERT_EQ(dev->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &other), D3D_OK);
    LockedRect lr{};
    ASSERT_EQ(other->LockRect(0, &lr, nullptr, 0), D3D_OK);
    // The pitch times four rows covers the whole 4 x 4 level, so `other` is all white. A second
    // quad that sampled it would read 0xFFFFFFFF instead of the page's texels.
    std::memset(lr.pBits, 0xFF, size_t(lr.Pitch) * 4);
    ASSERT_EQ(other->UnlockRect(0), D3D_OK);
    ASSERT_EQ(draw(16), D3D_OK);
    dev->SetTexture(0, nullptr);
    Image img = ReadBack();
    // Both quads must show Texel(0, 0) in their top-left pixel and Texel(3, 3) in their
    // bottom-right pixel.
    for (int x : {8, 16}) {
        EXPECT_EQ(img.At(x, 8), Texel(0, 0)) << x;
        EXPECT_EQ(img.At(x + 3, 11), Texel(3, 3)) << x;
    }
    other->Release();
    target->Release();
    tex->Release();
}

// Each case draws one triangle with a chosen winding under a chosen cull mode, then reads a pixel
// inside it. CCW culling removes counter-clockwise triangles, CW culling removes clockwise ones,
// and NONE keeps both.
TEST_P(Pixels, CullModesRemoveTheRightWinding) {
    struct Case { DWORD cull; bool clockwise; bool drawn; };
    const Case cases[] = {
        {D3DCULL_CCW, false, false}, {D3DCULL_CCW, true, true}, {D3DCULL_CW, false, true},
        {D3DCULL_CW, true, false},   {D3DCULL_NONE, false, true}, {D3DCULL_NONE, true, true},
    };
    for (const Case& c : cases) {
        ClearTo(0xFF000000);
        dev->SetRenderState(D3DRS_CULLMODE, c.cull);
        // On screen (y down): (4,4) -> (28,4) -> (4,28) turns clockwise.
        V42 cw[3] = {{4, 4, 0, 0xFFFFFFFF}, {28, 4, 0, 0xFFFFFFFF}, {4, 28, 0, 0xFFFFFFFF}};
        // Swapping the second and third vertices turns the same triangle counter-clockwise.
        if (!c.clockwise) std::swap(cw[1], cw[2]);
        // 0x42 is the layout that Quad sets as D3DFVF_XYZ | D3DFVF_DIFFUSE, matching V42.
        dev->SetFVF(0x42);
        ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, cw, sizeof(V42)), D3D_OK);
        EXPECT_EQ(ReadBack().At(8, 8) != 0xFF000000u, c.drawn) << "cull " << c.cull << " clockwise " << c.clockwise;
    }
}

// Blending and the alpha test are off after Prepare2D, so each vertex colour is written to the
// A8R8G8B8 back buffer as given, alpha included. 0x80123456 reads back with alpha 0x80, and
// 0x00FFFFFF with alpha 0.
TEST_P(Pixels, VertexColoursArriveAsGiven) {
    const Color colours[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x80123456, 0x00FFFFFF};
    for (Color c : colours) {
        Textured(false);
        ClearTo(0xFF000000);
        ASSERT_EQ(Quad(2, 2, 6, 6, c), D3D_OK);
        EXPECT_EQ(ReadBack().At(3, 3), c) << std::hex << c;
    }
}

// Depth clears as a depth-tested draw finds them: the last whole clear, a part cleared over it,
// and a draw's own depth written after the clear.
TEST_P(Pixels, DepthTestsSeeTheClearsMadeBeforeThem) {
    V42 v[4];
    // Fills columns x1..x2 over the full height at depth z. When x1 equals x2 the quad has no
    // width and lights nothing, which makes a draw happen without changing any pixel.
    auto quadAt = [&](float x1, float x2, float z) {
        v[0] = {x1, 0, z, 0xFFFFFFFF}, v[1] = {x2, 0, z, 0xFFFFFFFF}, v[2] = {x2, H, z, 0xFFFFFFFF}, v[3] = {x1, H, z, 0xFFFFFFFF};
        dev->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
        ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(V42)), D3D_OK);
    };
    // Clears depth and stencil only: the whole target when part is null, or else the one rectangle
    // given.
    auto clearZ = [&](float z, const Rect* part) {
        ASSERT_EQ(dev->Clear(part ? 1 : 0, part, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, z, 0), D3D_OK);
    };
    // True when the pixel at (x, 16) is the white a quad leaves. Column 4 lies in the left half
    // and column 28 in the right half.
    auto lit = [&](int x) { return ReadBack().At(x, 16) == 0xFFFFFFFFu; };
    Textured(false);
    const Rect left{0, 0, 16, H};

    // The second whole clear wins, though an untested draw came between them.
    ClearTo(0xFF000000);
    // Under the device's depth comparison, a quad at 0.5 passes against 1.0 and fails against
    // 0.25. So each white or black pixel shows which clear value the draw met.
    clearZ(0.25f, nullptr);
    dev->SetRenderState(D3DRS_ZENABLE, 0);
    quadAt(0, 0, 0.5f); // nothing to cover
    // If the 0.25 clear had been kept despite the untested draw after it, both columns would stay
    // black.
    clearZ(1.0f, nullptr);
    dev->SetRenderState(D3DRS_ZENABLE, 1);
    quadAt(0, W, 0.5f);
    EXPECT_TRUE(lit(4));
    EXPECT_TRUE(lit(28));

    // A part cleared over a whole clear.
    ClearTo(0xFF000000);
    clearZ(1.0f, nullptr);
    // Worked case: the left half holds 0.25 and the right half 1.0, so the 0.5 quad fails at
    // column 4 and passes at column 28.
    clearZ(0.25f, &left);
    quadAt(0, W, 0.5f);
    EXPECT_FALSE(lit(4));
    EXPECT_TRUE(lit(28));

    // A draw's depth written after a whole clear stays.
    ClearTo(0xFF000000);
    // Depth testing is off for the clear and on for the draw, so the 0.25 quad writes its own
    // depth into the left half after the whole clear.
    dev->SetRenderState(D3DRS_ZENABLE, 0);
    clearZ(1.0f, nullptr);
    dev->SetRenderState(D3DRS_ZENABLE, 1);
    quadAt(0, 16, 0.25f);
    // Clears colour only. The depth the quad wrote stays, so the 0.5 quad fails on the left (0.5
    // against 0.25) and passes on the right (0.5 against 1.0).
    ClearTo(0xFF000000);
    quadAt(0, W, 0.5f);
    EXPECT_FALSE(lit(4));
    EXPECT_TRUE(lit(28));

    // With the targets bound again and no draw testing depth since, a part cleared still
    // lands, and what the depth surface held comes back to the next tested draw.
    Surface9* ds = nullptr;
    // Adds a reference to the depth surface, given back by the Release at the end.
    ASSERT_EQ(dev->GetDepthStencilSurface(&ds), D3D_OK);
    // Sets the surface that is already bound, so the targets are bound again without any change to
    // what they hold.
    auto rebind = [&] { ASSERT_EQ(dev->SetDepthStencilSurface(ds), D3D_OK); };
    dev->SetRenderState(D3DRS_ZENABLE, 0);
    clearZ(1.0f, nullptr);
    rebind();
    ClearTo(0xFF000000);
    // This empty draw runs with depth testing off, so nothing tests depth between the rebinding
    // and the part clear below.
    quadAt(0, 0, 0.5f);
    clearZ(0.25f, &left);
    dev->SetRenderState(D3DRS_ZENABLE, 1);
    quadAt(0, W, 0.5f);
    EXPECT_FALSE(lit(4));
    EXPECT_TRUE(lit(28));
    rebind();
    dev->SetRenderState(D3DRS_ZENABLE, 0);
    ClearTo(0xFF000000);
    // Worked case: the left half still holds 0.25 from the part clear, and the right half holds
    // 0.5 from the quad just drawn there. So a quad at 0.75 fails in both columns.
    quadAt(0, 0, 0.5f);
    dev->SetRenderState(D3DRS_ZENABLE, 1);
    quadAt(0, W, 0.75f);
    EXPECT_FALSE(lit(4));
    EXPECT_FALSE(lit(28));
    ds->Release();
    // Leaves depth testing off, as Prepare2D sets it.
    dev->SetRenderState(D3DRS_ZENABLE, 0);
}

// Four runs: fixed function and program, each with and without clip control. The name function
// gives each run a readable suffix, such as ProgramNoClipControl.
INSTANTIATE_TEST_SUITE_P(D3D9, Pixels,
                         ::testing::Values(Path{false, true}, Path{true, true}, Path{false, false}, Path{true, false}),
                         [](const ::testing::TestParamInfo<Path>& i) {
                             return std::string(i.param.program ? "Program" : "FixedFunction") +
                                    (i.param.clipControl ? "ClipControl" : "NoClipControl");
                         });

// Draws the same square through each vertex layout and buffer pool, and through a declaration, and
// expects the same lit box and colour each time. The white 1 x 1 texture makes the textured
// layouts show their vertex colour unchanged.
TEST_F(Device, VertexLayoutsDrawTheSameQuad) {
    // 0x42, 0x142 and 0x152 through a stream buffer of each pool, and a declaration.
    Texture9* white = nullptr;
    ASSERT_EQ(dev->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &white), D3D_OK);
    LockedRect lr{};
    ASSERT_EQ(white->LockRect(0, &lr, nullptr, 0), D3D_OK);
    std::memset(lr.pBits, 0xFF, 4);
    white->UnlockRect(0);
    const Color c = 0xFF20A040;
    // Two triangles covering 4..12 in both directions. b and n copy them into the wider layouts
    // with texture coordinate (0, 0), and n adds a normal of (0, 0, -1).
    V42 a[6] = {{4, 4, 0, c}, {12, 4, 0, c}, {12, 12, 0, c}, {4, 4, 0, c}, {12, 12, 0, c}, {4, 12, 0, c}};
    V142 b[6];
    V152 n[6];
    for (int i = 0; i < 6; ++i) {
        b[i] = {a[i].x, a[i].y, 0, c, 0, 0};
        n[i] = {a[i].x, a[i].y, 0, 0, 0, -1, c, 0, 0};
    }
    // The offsets 0, 12 and 16 follow V142: three floats of position, then the 4-byte colour, then
    // two floats of texture coordinate.
    VertexElement9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                 {0, 12, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
                                 {0, 16, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0}, D3DDECL_END};
    VertexDeclaration9* decl = nullptr;
    ASSERT_EQ(dev->CreateVertexDeclaration(elements, &decl), D3D_OK);
    struct Case { DWORD fvf; const void* data; UINT stride; Pool pool; bool useDecl; };
    const Case cases[] = {
        {0x42, a, sizeof(V42), D3DPOOL_SYSTEMMEM, false}, {0x142, b, sizeof(V142), D3DPOOL_SYSTEMMEM, false},
        {0x152, n, sizeof(V152), D3DPOOL_MANAGED, false}, {0x142, b, sizeof(V142), D3DPOOL_DEFAULT, false},
        {0, b, sizeof(V142), D3DPOOL_SYSTEMMEM, true},
    };
    dev->SetTexture(0, white);
    for (const Case& k : cases) {
        ClearTo(0xFF000000);
        VertexBuffer9* vb = nullptr;
        // Two leading vertices that are not drawn: one skipped by the stream's offset, one by
        // the start vertex.
        ASSERT_EQ(dev->CreateVertexBuffer(8 * k.stride, D3DUSAGE_WRITEONLY, k.fvf, k.pool, &vb), D3D_OK);
        void* p = nullptr;
        ASSERT_EQ(vb->Lock(0, 0, &p, 0), D3D_OK);
        std::memset(p, 0, 2 * k.stride);
        std::memcpy(static_cast<uint8_t*>(p) + 2 * k.stride, k.data, 6 * k.stride);
        ASSERT_EQ(vb->Unlock(), D3D_OK);
        if (k.useDecl) {
            dev->SetFVF(0);
            dev->SetVertexDeclaration(decl);
        } else {
            dev->SetFVF(k.fvf);
        }
        // The stream offset of one stride skips vertex 0, and DrawPrimitive's start vertex of 1
        // skips the next one, so drawing begins at the square's first vertex. A zeroed vertex
        // drawn by mistake would sit at the origin and change the lit box.
        dev->SetStreamSource(0, vb, k.stride, k.stride);
        ASSERT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLELIST, 1, 2), D3D_OK) << std::hex << k.fvf;
        EXPECT_EQ(vb->Release(), 0u); // the device still holds it as the stream source
        dev->SetStreamSource(0, nullptr, 0, 0);
        Rect box;
        Image img = ReadBack();
        // Worked case: the square 4..12 under the half-pixel camera lights columns and rows 4
        // through 11, so the box starts at 4 and ends at 11.
        ASSERT_TRUE(img.LitBox(0xFF000000, &box)) << std::hex << k.fvf;
        EXPECT_EQ(box.left, 4);
        EXPECT_EQ(box.bottom, 11);
        EXPECT_EQ(img.At(5, 5), c) << std::hex << k.fvf << " pool " << k.pool;
    }
    dev->SetTexture(0, nullptr);
    decl->Release();
    white->Release();
    // Out of range, no layout, no stream: refused.
    dev->SetFVF(0x42);
    EXPECT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->SetFVF(0x4000), D3D_OK); // no position: accepted, but nothing draws
    EXPECT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, a, sizeof(V42)), D3DERR_INVALIDCALL);
}

// Each case clears to a destination colour, sets blending and the alpha test, draws one vertex
// colour, and compares the result within 2 per channel. For source alpha over inverse source
// alpha, alpha 0x80 is about one half. Red 0xFF becomes 0x80, the blue destination keeps 0xFF x
// 0.5 = 0x7F, and alpha 0x80 x 0.5 + 0xFF x 0.5 gives 0xBF.
TEST_F(Device, StatesBlendAndAlphaTest) {
    struct Case { DWORD blend, src, dst, alphaTest, ref; Color dest, vertex, expect; };
    // With ONE over ONE the colours add: 0x10 red plus 0x10 blue, and alpha 0xFF + 0xFF is held at
    // 0xFF. BOTHSRCALPHA uses source alpha for the source and its inverse for the destination,
    // whatever DESTBLEND holds, so it matches the ordinary blend.
    const Case cases[] = {
        {0, D3DBLEND_ONE, D3DBLEND_ZERO, 0, 0, 0xFF000000, 0x80FF0000, 0x80FF0000},
        {1, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0, 0, 0xFF0000FF, 0x80FF0000, 0xBF80007F},
        {1, D3DBLEND_BOTHSRCALPHA, D3DBLEND_ZERO, 0, 0, 0xFF0000FF, 0x80FF0000, 0xBF80007F},
        {1, D3DBLEND_ONE, D3DBLEND_ONE, 0, 0, 0xFF000010, 0xFF100000, 0xFF100010},
        {0, D3DBLEND_ONE, D3DBLEND_ZERO, 1, 0x90, 0xFF000000, 0x80FFFFFF, 0xFF000000}, // alpha 0x80 < 0x90: removed
        {0, D3DBLEND_ONE, D3DBLEND_ZERO, 1, 0x70, 0xFF000000, 0x80FFFFFF, 0x80FFFFFF},
    };
    for (const Case& c : cases) {
        ClearTo(c.dest);
        dev->SetRenderState(D3DRS_ALPHABLENDENABLE, c.blend);
        dev->SetRenderState(D3DRS_SRCBLEND, c.src);
        dev->SetRenderState(D3DRS_DESTBLEND, c.dst);
        dev->SetRenderState(D3DRS_ALPHATESTENABLE, c.alphaTest);
        // The alpha test keeps a pixel whose alpha is at least the reference. It only matters in
        // the last two cases, where 0x80 fails against 0x90 and passes against 0x70.
        dev->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
        dev->SetRenderState(D3DRS_ALPHAREF, c.ref);
        ASSERT_EQ(Quad(2, 2, 6, 6, c.vertex), D3D_OK);
        Color got = ReadBack().At(3, 3);
        for (int shift = 0; shift < 32; shift += 8) // blending rounds differently from one GPU to another
            EXPECT_NEAR(int((got >> shift) & 0xFF), int((c.expect >> shift) & 0xFF), 2) << std::hex << c.expect << " got " << got;
    }
    // Colour writes: only green.
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    dev->SetRenderState(D3DRS_ALPHATESTENABLE, 0);
    ClearTo(0xFF000000);
    dev->SetRenderState(D3DRS_COLORWRITEENABLE, 2);
    // Only green is written: the white quad leaves red and blue at the clear's 0 and alpha at the
    // clear's 0xFF.
    Quad(2, 2, 6, 6, 0xFFFFFFFF);
    EXPECT_EQ(ReadBack().At(3, 3), 0xFF00FF00u);
    // A clear is not masked.
    ClearTo(0xFF123456);
    EXPECT_EQ(ReadBack().At(3, 3), 0xFF123456u);
    DWORD v = 0;
    // The mask still reads 2 after the clear, which neither used it nor changed it.
    EXPECT_EQ(dev->GetRenderState(D3DRS_COLORWRITEENABLE, &v), D3D_OK);
    EXPECT_EQ(v, 2u);
    // RenderStateCount lies past the last state, so setting it is refused.
    EXPECT_EQ(dev->SetRenderState(RenderStateCount, 0), D3DERR_INVALIDCALL);
}

TEST_F(Device, SamplerStatesAndFlatShading) {
    // A 2x1 texture, black then white, over 8 pixels: u runs 0..2, so the texture shows twice.
    Texture9* t = nullptr;
    ASSERT_EQ(dev->CreateTexture(2, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
    LockedRect lr{};
    ASSERT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
    const Color texels[2] = {0xFF000000, 0xFFFFFFFF};
    std::memcpy(lr.pBits, texels, sizeof texels);
    t->UnlockRect(0);
    struct Case { DWORD filter, address; Color expect[8]; };
    const Color K = 0xFF000000, Wt = 0xFFFFFFFF;
    // Pixel x samples u = (x + 0.5) / 4, which is texel position (x + 0.5) / 2. Pixel 3 reads
    // 1.75, texel 1. Pixel 4 reads 2.25, which wraps to texel 0 or clamps to texel 1. With linear
    // filtering, pixel 1 at 0.75 lies a quarter of the way from texel 0's centre to texel 1's,
    // giving 0x40, and pixel 2 at 1.25 gives 0xBF.
    const Case cases[] = {
        {D3DTEXF_POINT, D3DTADDRESS_WRAP, {K, K, Wt, Wt, K, K, Wt, Wt}},
        {D3DTEXF_POINT, D3DTADDRESS_CLAMP, {K, K, Wt, Wt, Wt, Wt, Wt, Wt}},
        {D3DTEXF_LINEAR, D3DTADDRESS_CLAMP, {K, 0xFF404040, 0xFFBFBFBF, Wt, Wt, Wt, Wt, Wt}},
    };
    dev->SetTexture(0, t);
    V142 v[4] = {{0, 0, 0, 0xFFFFFFFF, 0, 0}, {8, 0, 0, 0xFFFFFFFF, 2, 0}, {8, 1, 0, 0xFFFFFFFF, 2, 1}, {0, 1, 0, 0xFFFFFFFF, 0, 1}};
    for (const Case& c : cases) {
        dev->SetSamplerState(0, D3DSAMP_MAGFILTER, c.filter);
        dev->SetSamplerState(0, D3DSAMP_MINFILTER, c.filter);
        // Only U addressing changes. The texture is one texel tall, so V never matters.
        dev->SetSamplerState(0, D3DSAMP_ADDRESSU, c.address);
        ClearTo(0xFF0000FF);
        dev->SetFVF(0x142);
        ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(V142)), D3D_OK);
        Image img = ReadBack();
        for (int x = 0; x < 8; ++x)
            for (int shift = 0; shift < 32; shift += 8)
                EXPECT_NEAR(int((img.At(x, 0) >> shift) & 0xFF), int((c.expect[x] >> shift) & 0xFF), 2)
                    << "filter " << c.filter << " address " << c.address << " x " << x;
    }
    dev->SetTexture(0, nullptr);
    t->Release();
    // Flat shading takes the first vertex's colour.
    dev->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
    ClearTo(0xFF000000);
    V42 tri[3] = {{2, 2, 0, 0xFFFF0000}, {30, 2, 0, 0xFF00FF00}, {2, 30, 0, 0xFF0000FF}};
    dev->SetFVF(0x42);
    ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(V42)), D3D_OK);
    Image img = ReadBack();
    // Both pixels lie far from the red vertex, where smooth shading would mix in green or blue.
    // Flat shading keeps the first vertex's red over the whole triangle.
    EXPECT_EQ(img.At(20, 4), 0xFFFF0000u);
    EXPECT_EQ(img.At(4, 20), 0xFFFF0000u);
}

TEST_F(Device, ClearStaysInsideTheViewportAndNewTargetsResetIt) {
    ClearTo(0xFF000000);
    Viewport vp{8, 4, 10, 6, 0, 1};
    ASSERT_EQ(dev->SetViewport(&vp), D3D_OK);
    // Clears only inside the 10 x 6 viewport at (8, 4), which is columns 8..17 and rows 4..9.
    ClearTo(0xFFFF0000);
    Rect box;
    Image img = ReadBack();
    ASSERT_TRUE(img.LitBox(0xFF000000, &box));
    EXPECT_EQ(box.left, 8);
    EXPECT_EQ(box.top, 4);
    EXPECT_EQ(box.right, 17);
    EXPECT_EQ(box.bottom, 9);
    // Rects are cut to the viewport too.
    Rect r[2] = {{0, 0, 10, 5}, {16, 8, 32, 32}};
    // Each rectangle is cut to the viewport, with right and bottom edges excluded. {0, 0, 10, 5}
    // keeps columns 8..9 of row 4, and {16, 8, 32, 32} keeps columns 16..17 of rows 8..9.
    ASSERT_EQ(dev->Clear(2, r, D3DCLEAR_TARGET, 0xFF00FF00, 1, 0), D3D_OK);
    img = ReadBack();
    EXPECT_EQ(img.At(8, 4), 0xFF00FF00u);
    EXPECT_EQ(img.At(9, 4), 0xFF00FF00u);
    // (10, 4) is inside the viewport but outside the first rectangle, so it keeps the red of the
    // viewport clear. (17, 10) is below the viewport and stays black.
    EXPECT_EQ(img.At(10, 4), 0xFFFF0000u);
    EXPECT_EQ(img.At(17, 9), 0xFF00FF00u);
    EXPECT_EQ(img.At(17, 10), 0xFF000000u);
    // A viewport outside the target is refused.
    Viewport bad{30, 0, 4, 4, 0, 1};
    // 30 + 4 runs past the 32-pixel target.
    EXPECT_EQ(dev->SetViewport(&bad), D3DERR_INVALIDCALL);

    // Setting target 0 makes the viewport the whole new target.
    Texture9* rt = nullptr;
    // 16 x 8, a size unlike the back buffer's, so the new viewport's size shows where it came
    // from.
    ASSERT_EQ(dev->CreateTexture(16, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &rt), D3D_OK);
    Surface9* level = nullptr;
    ASSERT_EQ(rt->GetSurfaceLevel(0, &level), D3D_OK);
    ASSERT_EQ(dev->SetRenderTarget(0, level), D3D_OK);
    Viewport got{};
    dev->GetViewport(&got);
    EXPECT_EQ(got.X, 0u);
    EXPECT_EQ(got.Width, 16u);
    EXPECT_EQ(got.Height, 8u);
    // A null target 0 is refused, and target 0 stays the level.
    EXPECT_EQ(dev->SetRenderTarget(0, nullptr), D3DERR_INVALIDCALL);
    Surface9* bb = nullptr;
    dev->GetRenderTarget(0, &bb); // the level
    EXPECT_EQ(bb, level);
    bb->Release();
    // Only target 0 is set, so target 1 is not found.
    EXPECT_EQ(dev->GetRenderTarget(1, &bb), D3DERR_NOTFOUND);
    level->Release();
    rt->Release();
}

TEST_F(Device, RenderTargetsStretchRectAndLockedReadBack) {
    // Draw into a render-target texture, copy it to a lockable surface, read it top row first.
    Texture9* rt = nullptr;
    ASSERT_EQ(dev->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &rt), D3D_OK);
    Surface9 *level = nullptr, *old = nullptr, *copy = nullptr;
    ASSERT_EQ(rt->GetSurfaceLevel(0, &level), D3D_OK);
    ASSERT_EQ(dev->GetRenderTarget(0, &old), D3D_OK);
    ASSERT_EQ(dev->SetRenderTarget(0, level), D3D_OK);
    // The viewport is now the 8 x 8 target, so the camera is rebuilt to match; the fixture's
    // camera is for 32 x 32.
    Matrix p = Ortho(8, 8, true);
    dev->SetTransform(D3DTS_PROJECTION, &p);
    ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1, 0), D3D_OK);
    Quad(0, 0, 8, 2, 0xFFFF0000); // rows 0 and 1 red
    ASSERT_EQ(dev->CreateRenderTarget(8, 8, D3DFMT_A8R8G8B8, 0, 0, 1, &copy), D3D_OK);
    // A same-size copy, so even linear filtering reads each source pixel whole and the copy is
    // exact.
    ASSERT_EQ(dev->StretchRect(level, nullptr, copy, nullptr, D3DTEXF_LINEAR), D3D_OK);
    LockedRect lr{};
    ASSERT_EQ(copy->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    // 8 pixels of 4 bytes each, with no padding between rows.
    EXPECT_EQ(lr.Pitch, 32);
    auto at = [&](int x, int y) { Color c; std::memcpy(&c, static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch + x * 4, 4); return c; };
    // Row 0 of the lock is the quad's top row, so the locked memory runs top row first.
    EXPECT_EQ(at(0, 0), 0xFFFF0000u);
    EXPECT_EQ(at(7, 1), 0xFFFF0000u);
    EXPECT_EQ(at(0, 2), 0xFF0000FFu);
    EXPECT_EQ(at(7, 7), 0xFF0000FFu);
    EXPECT_EQ(copy->UnlockRect(), D3D_OK);
    // A write lock on the lockable render target is refused.
    EXPECT_EQ(copy->LockRect(&lr, nullptr, 0), D3DERR_INVALIDCALL); // render targets read back only

    // Back to the back buffer; the texture draws what was rendered into it, upright.
    ASSERT_EQ(dev->SetRenderTarget(0, old), D3D_OK);
    old->Release();
    // Going back to the back buffer resets the viewport to 32 x 32, and Prepare2D restores the
    // matching camera.
    Prepare2D(true);
    ClearTo(0xFF000000);
    // Drawn at its own size, one texel per pixel. Red at row 0 and blue at row 5 show the picture
    // is upright.
    ASSERT_EQ(TexturedQuad(rt, 0, 0, 8), D3D_OK);
    Image img = ReadBack();
    EXPECT_EQ(img.At(3, 0), 0xFFFF0000u);
    EXPECT_EQ(img.At(3, 5), 0xFF0000FFu);
    // A part of the back buffer stretched into a corner of the copy.
    Rect src{0, 0, 8, 8}, dst{4, 4, 8, 8};
    ASSERT_EQ(dev->GetRenderTarget(0, &old), D3D_OK);
    ASSERT_EQ(dev->StretchRect(old, &src, copy, &dst, D3DTEXF_POINT), D3D_OK);
    ASSERT_EQ(copy->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(at(4, 4), 0xFFFF0000u);
    EXPECT_EQ(at(4, 7), 0xFF0000FFu);
    copy->UnlockRect();
    Rect outside{0, 0, 40, 8};
    // 40 runs past the back buffer's 32 columns.
    EXPECT_EQ(dev->StretchRect(old, &outside, copy, nullptr, D3DTEXF_POINT), D3DERR_INVALIDCALL);
    old->Release();
    copy->Release();
    level->Release();
    rt->Release();
}

TEST_F(Device, ATextureDrawnIntoItselfSamplesItsPictureFromBeforeTheDraw) {
    // Eight columns of their own colour, then the texture over itself moved one column right:
    // every column takes its left neighbour's colour as it was before the draw (column 0 wraps
    // round to column 7), however the draw is cut into tiles.
    Texture9* rt = nullptr;
    Surface9 *level = nullptr, *old = nullptr, *copy = nullptr;
    ASSERT_EQ(dev->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &rt), D3D_OK);
    ASSERT_EQ(rt->GetSurfaceLevel(0, &level), D3D_OK);
    ASSERT_EQ(dev->GetRenderTarget(0, &old), D3D_OK);
    ASSERT_EQ(dev->SetRenderTarget(0, level), D3D_OK);
    Matrix p = Ortho(8, 8, true);
    dev->SetTransform(D3DTS_PROJECTION, &p);
    // The red channel rises and the blue falls from column to column. For example, column 2 is
    // 0xFF3C00C3.
    auto column = [](int x) { return 0xFF000000u | Color(x * 30) << 16 | Color(255 - x * 30); };
    for (int x = 0; x < 8; ++x) Quad(float(x), 0, float(x + 1), 8, column(x));
    // Minus one texel out of eight, so pixel x samples texel x - 1. Column 0 gets a u below 0 and
    // wraps to texel 7 under the stage's default addressing.
    const float u0 = -1.0f / 8;
    V142 v[4] = {{0, 0, 0, 0xFFFFFFFF, u0, 0}, {8, 0, 0, 0xFFFFFFFF, u0 + 1, 0},
                 {8, 8, 0, 0xFFFFFFFF, u0 + 1, 1}, {0, 8, 0, 0xFFFFFFFF, u0, 1}};
    // The texture being drawn into is also the stage texture, so the device has to sample the
    // picture as it stood before this draw.
    dev->SetTexture(0, rt);
    dev->SetFVF(0x142);
    ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(V142)), D3D_OK);
    dev->SetTexture(0, nullptr);
    ASSERT_EQ(dev->CreateRenderTarget(8, 8, D3DFMT_A8R8G8B8, 0, 0, 1, &copy), D3D_OK);
    ASSERT_EQ(dev->StretchRect(level, nullptr, copy, nullptr, D3DTEXF_POINT), D3D_OK);
    LockedRect lr{};
    ASSERT_EQ(copy->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    // Worked case: column 0 must hold column(7), and column 3 must hold column(2). Both the top
    // and the bottom row are checked.
    for (int y : {0, 7})
        for (int x = 0; x < 8; ++x) {
            Color c;
            std::memcpy(&c, static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch + x * 4, 4);
            EXPECT_EQ(c, column((x + 7) % 8)) << x << ", " << y;
        }
    copy->UnlockRect();
    ASSERT_EQ(dev->SetRenderTarget(0, old), D3D_OK);
    old->Release();
    copy->Release();
    level->Release();
    rt->Release();
}

TEST_F(Device, AMadeDepthSurfaceHoldsWhatItsFirstUseWrites) {
    // A made depth surface gets its memory when first used: by a tested draw after a whole
    // clear, or by a clear of a part; either way the tests see exactly what was cleared.
    V42 v[4];
    auto quad = [&](float z) {
        // Covers the whole target at depth z.
        v[0] = {0, 0, z, 0xFFFFFFFF}, v[1] = {W, 0, z, 0xFFFFFFFF}, v[2] = {W, H, z, 0xFFFFFFFF}, v[3] = {0, H, z, 0xFFFFFFFF};
        dev->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
        ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(V42)), D3D_OK);
    };
    const Rect left{0, 0, 16, H}, right{16, 0, W, H};
    struct Case { const char* name; float leftZ, rightZ; bool wholeFirst; };
    // In the first case a whole clear to 1.0 lets the 0.5 quad light both halves. In the second,
    // the left half is cleared to 0.25 and the right half to 1.0 before any draw, so only the
    // right half lights.
    for (const Case& c : {Case{"whole clear, then a tested draw", 1.0f, 1.0f, true},
                          Case{"parts cleared first", 0.25f, 1.0f, false}}) {
        SCOPED_TRACE(c.name);
        Surface9 *ds = nullptr, *autoDepth = nullptr;
        // A depth surface of its own, set in place of the automatic one for this case and swapped
        // back at the end of it.
        ASSERT_EQ(dev->CreateDepthStencilSurface(W, H, D3DFMT_D24S8, 0, 0, 1, &ds, nullptr), D3D_OK);
        ASSERT_EQ(dev->GetDepthStencilSurface(&autoDepth), D3D_OK);
        ASSERT_EQ(dev->SetDepthStencilSurface(ds), D3D_OK);
        ClearTo(0xFF000000);
        if (c.wholeFirst) {
            ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, c.leftZ, 0), D3D_OK);
        } else {
            ASSERT_EQ(dev->Clear(1, &left, D3DCLEAR_ZBUFFER, 0, c.leftZ, 0), D3D_OK);
            ASSERT_EQ(dev->Clear(1, &right, D3DCLEAR_ZBUFFER, 0, c.rightZ, 0), D3D_OK);
        }
        dev->SetRenderState(D3DRS_ZENABLE, 1);
        quad(0.5f);
        dev->SetRenderState(D3DRS_ZENABLE, 0);
        Image img = ReadBack();
        // A half cleared below 0.5 keeps the black clear; a half cleared at 0.5 or above turns
        // white.
        EXPECT_EQ(img.At(4, 16), c.leftZ < 0.5f ? 0xFF000000u : 0xFFFFFFFFu);
        EXPECT_EQ(img.At(28, 16), c.rightZ < 0.5f ? 0xFF000000u : 0xFFFFFFFFu);
        // Puts the automatic depth surface back before ds is released. The reference
        // GetDepthStencilSurface added is given back next.
        ASSERT_EQ(dev->SetDepthStencilSurface(autoDepth), D3D_OK);
        autoDepth->Release();
        ds->Release();
    }
}

// Each pool is locked on a part rectangle. MANAGED and SYSTEMMEM lock; DEFAULT refuses, whether or
// not it is a render target.
TEST_F(Device, TexturePoolsLockAsDirect3DAllows) {
    struct Case { Pool pool; DWORD usage; HRESULT lock; };
    const Case cases[] = {
        {D3DPOOL_MANAGED, 0, D3D_OK},
        {D3DPOOL_SYSTEMMEM, 0, D3D_OK},
        {D3DPOOL_DEFAULT, 0, D3DERR_INVALIDCALL},
        {D3DPOOL_DEFAULT, D3DUSAGE_RENDERTARGET, D3DERR_INVALIDCALL},
    };
    for (const Case& c : cases) {
        Texture9* t = nullptr;
        ASSERT_EQ(dev->CreateTexture(8, 4, 1, c.usage, D3DFMT_A8R8G8B8, c.pool, &t), D3D_OK);
        LockedRect lr{};
        Rect r{2, 1, 6, 3};
        EXPECT_EQ(t->LockRect(0, &lr, &r, 0), c.lock) << "pool " << c.pool;
        if (c.lock == D3D_OK) {
            // The pitch is a whole row of 8 pixels at 4 bytes, even when the lock covers only part
            // of the level.
            EXPECT_EQ(lr.Pitch, 32);
            EXPECT_EQ(t->LockRect(0, &lr, nullptr, 0), D3DERR_INVALIDCALL); // already locked
            EXPECT_EQ(t->UnlockRect(0), D3D_OK);
        }
        // Unlocking a level that is not locked is refused, whether the lock above was released or
        // never made.
        EXPECT_EQ(t->UnlockRect(0), D3DERR_INVALIDCALL);
        Rect outside{0, 0, 9, 4};
        // Column 9 lies past the texture's 8.
        EXPECT_EQ(t->LockRect(0, &lr, &outside, 0), D3DERR_INVALIDCALL);
        // SYSTEMMEM textures cannot be set on a stage; the other pools can.
        EXPECT_EQ(dev->SetTexture(0, t), c.pool == D3DPOOL_SYSTEMMEM ? D3DERR_INVALIDCALL : D3D_OK);
        dev->SetTexture(0, nullptr);
        t->Release();
    }
    // A full chain: 8x4 has levels 8x4, 4x2, 2x1, 1x1.
    Texture9* t = nullptr;
    ASSERT_EQ(dev->CreateTexture(8, 4, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
    EXPECT_EQ(t->GetLevelCount(), 4u);
    SurfaceDesc desc{};
    ASSERT_EQ(t->GetLevelDesc(3, &desc), D3D_OK);
    EXPECT_EQ(desc.Width, 1u);
    EXPECT_EQ(t->GetLevelDesc(4, &desc), D3DERR_INVALIDCALL);
    // SetPriority returns the priority it replaces: 0 at first, then the 5 just set.
    EXPECT_EQ(t->SetPriority(5), 0u);
    EXPECT_EQ(t->SetPriority(6), 5u);
    t->Release();
    Texture9* none = nullptr;
    // 999 is not a format the device knows. `none` stays null after both refusals.
    EXPECT_EQ(dev->CreateTexture(8, 8, 1, 0, static_cast<Format>(999), D3DPOOL_MANAGED, &none), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(dev->CreateTexture(0, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &none), D3DERR_INVALIDCALL);
    EXPECT_EQ(none, nullptr);
}

// A texture handed its pixel copy keeps that block (it frees it when released) and draws it
// without a lock; a refused call leaves the block with the caller, who frees it here.
TEST_F(Device, ATextureMadeFromItsCopyTakesTheBlock) {
    // A heap block of 16 texels in the Texel pattern, the kind of block CreateTextureFromCopy
    // takes over.
    auto block = [] {
        auto* texels = static_cast<Color*>(std::malloc(4 * 4 * sizeof(Color)));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) texels[y * 4 + x] = Texel(x, y);
        return texels;
    };
    for (Pool pool : {D3DPOOL_MANAGED, D3DPOOL_SYSTEMMEM}) {
        SCOPED_TRACE(pool);
        Texture9* t = nullptr;
        // The block is handed over and not kept; from here the texture owns it.
        ASSERT_EQ(dev->CreateTextureFromCopy(4, 4, D3DFMT_A8R8G8B8, pool, block(), &t), D3D_OK);
        EXPECT_EQ(t->GetLevelCount(), 1u);
        LockedRect lr{};
        ASSERT_EQ(t->LockRect(0, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
        // 4 texels of 4 bytes each: the level keeps the block's tight rows.
        EXPECT_EQ(lr.Pitch, 16);
        Color c;
        std::memcpy(&c, static_cast<uint8_t*>(lr.pBits) + 2 * lr.Pitch + 3 * 4, 4);
        EXPECT_EQ(c, Texel(3, 2));
        ASSERT_EQ(t->UnlockRect(0), D3D_OK);
        Texture9* drawn = t;
        // A SYSTEMMEM texture cannot be set on a stage, so its texels are copied into a DEFAULT
        // texture for drawing.
        if (pool == D3DPOOL_SYSTEMMEM) {
            ASSERT_EQ(dev->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &drawn), D3D_OK);
            ASSERT_EQ(dev->UpdateTexture(t, drawn), D3D_OK);
        }
        ClearTo(0xFF000000);
        ASSERT_EQ(TexturedQuad(drawn, 8, 8, 4), D3D_OK);
        Image img = ReadBack();
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) EXPECT_EQ(img.At(8 + x, 8 + y), Texel(x, y)) << x << "," << y;
        if (drawn != t) drawn->Release();
        // The last reference goes, and the block goes with it.
        EXPECT_EQ(t->Release(), 0u);
    }
    std::vector<std::string> log;
    // Records each call as name(args) followed by its result.
    dt::SetCallLog([&](const dt::Call& c) { log.push_back(std::string(c.name) + "(" + c.args + ") " + std::to_string(c.result)); });
    Color* kept = block();
    Texture9* none = nullptr;
    // Four refused calls: a DEFAULT pool, no block, a zero width, and a forced failure of the
    // texture's creation. In every one the block stays with the caller.
    EXPECT_EQ(dev->CreateTextureFromCopy(4, 4, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, kept, &none), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->CreateTextureFromCopy(4, 4, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, nullptr, &none), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->CreateTextureFromCopy(0, 4, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, kept, &none), D3DERR_INVALIDCALL);
    dt::FailNextCreates(dt::Kind::Texture, 1);
    EXPECT_EQ(dev->CreateTextureFromCopy(4, 4, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, kept, &none), D3DERR_OUTOFVIDEOMEMORY);
    dt::SetCallLog(nullptr);
    EXPECT_EQ(none, nullptr);
    // Index 5 is row 1, column 1, so the block still holds its texels after the four refusals.
    EXPECT_EQ(kept[5], Texel(1, 1));
    std::free(kept);
    // One line for each call made while the log was on. The last line shows the forced
    // out-of-video-memory result.
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[3], "CreateTextureFromCopy(4, 4, 21, 1) " + std::to_string(D3DERR_OUTOFVIDEOMEMORY));
}

TEST_F(Device, ReferenceCountsAsDirect3DKeepsThem) {
    // The fixture holds the only reference, so AddRef gives 2.
    EXPECT_EQ(dev->AddRef(), 2u);
    Texture9* t = nullptr;
    ASSERT_EQ(dev->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &t), D3D_OK);
    EXPECT_EQ(dev->Release(), 2u); // the texture holds the device
    // A level shares its texture's count.
    Surface9* s = nullptr;
    // GetSurfaceLevel adds one to the count the level shares with its texture, making 2; the
    // texture's AddRef then makes 3.
    ASSERT_EQ(t->GetSurfaceLevel(0, &s), D3D_OK);
    EXPECT_EQ(t->AddRef(), 3u);
    EXPECT_EQ(s->Release(), 2u);
    EXPECT_EQ(t->Release(), 1u);
    // Bound as a target the device keeps it alive, without counting it.
    ASSERT_EQ(t->GetSurfaceLevel(0, &s), D3D_OK);
    ASSERT_EQ(dev->SetRenderTarget(0, s), D3D_OK);
    // The count drops to 1 and then to 0, yet the level stays bound.
    EXPECT_EQ(s->Release(), 1u);
    EXPECT_EQ(t->Release(), 0u);
    EXPECT_EQ(dt::GetCounters().live[D3DPOOL_DEFAULT], 3u); // back buffer, depth, the target
    // The uncounted target can still be cleared.
    EXPECT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFF, 1, 0), D3D_OK);
    // GetRenderTarget adds one: the back buffer held by a caller counts.
    Surface9* bb = nullptr;
    // GetDepthStencilSurface adds one to the depth surface. The extra AddRef makes 2, and two
    // releases bring it back to 0.
    ASSERT_EQ(dev->GetDepthStencilSurface(&bb), D3D_OK);
    EXPECT_EQ(bb->AddRef(), 2u);
    EXPECT_EQ(bb->Release(), 1u);
    EXPECT_EQ(bb->Release(), 0u);
    // No caller holds a DEFAULT resource now. The device's own surfaces and the target it keeps
    // are not listed.
    EXPECT_EQ(dt::LiveDefaultResources(), std::vector<std::string>{});
    ASSERT_EQ(dev->Reset(&pp), D3D_OK); // unbinds the target, which goes
    EXPECT_EQ(dt::GetCounters().live[D3DPOOL_DEFAULT], 2u);
    // Holding the back buffer lists it, and a Reset is refused while it is held. Once it is
    // released, the Reset succeeds.
    ASSERT_EQ(dev->GetRenderTarget(0, &bb), D3D_OK);
    EXPECT_EQ(dt::LiveDefaultResources(), std::vector<std::string>{"BackBuffer"});
    EXPECT_EQ(dev->Reset(&pp), D3DERR_INVALIDCALL);
    EXPECT_EQ(bb->Release(), 0u);
    EXPECT_EQ(dev->Reset(&pp), D3D_OK);
}

TEST_F(Device, LossFollowsTheSimulatedStates) {
    Texture9 *managed = nullptr, *target = nullptr;
    ASSERT_EQ(dev->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed), D3D_OK);
    FillTexels(managed);
    ASSERT_EQ(dev->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target), D3D_OK);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    ClearTo(0xFF00FF00);
    EXPECT_EQ(dev->TestCooperativeLevel(), D3D_OK);

    // Puts the device into the simulated lost state.
    dt::ForceDeviceLost(2);
    EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(dev->Reset(&pp), D3DERR_DEVICELOST); // plain interface: not while lost
    EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICELOST);
    // Draws and clears succeed and do nothing; Present reports the loss.
    EXPECT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1, 0), D3D_OK);
    EXPECT_EQ(Quad(0, 0, 8, 8, 0xFFFFFFFF), D3D_OK);
    // The green clear made before the loss is still there.
    EXPECT_EQ(ReadBack().At(1, 1), 0xFF00FF00u);
    EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    // After the Present the device reports it can be reset, and asking twice gives the same
    // answer.
    EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);

    // A live DEFAULT texture makes the plain Reset fail, and names it.
    EXPECT_EQ(dt::LiveDefaultResources(), std::vector<std::string>{"Texture"});
    EXPECT_EQ(dev->Reset(&pp), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    // With the texture gone, a forced failure makes the next Reset report the device still lost;
    // the Reset after that succeeds.
    target->Release();
    dt::FailNextResets(1);
    EXPECT_EQ(dev->Reset(&pp), D3DERR_DEVICELOST);
    std::vector<dt::Call> calls;
    // Only the successful Reset is logged, with the present parameters that MakeDevice filled in.
    dt::SetCallLog([&](const dt::Call& c) { calls.push_back(c); });
    EXPECT_EQ(dev->Reset(&pp), D3D_OK);
    dt::SetCallLog(nullptr);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_STREQ(calls[0].name, "Reset");
    EXPECT_EQ(calls[0].args, "32x32, ms 0, swap 3, windowed 1, interval 0x80000000");
    EXPECT_EQ(dev->TestCooperativeLevel(), D3D_OK);

    // States are back to their defaults; the managed texture survived.
    DWORD v = 7;
    // The Reset returned states to their defaults: blending is off though it was set at the start,
    // and culling is back to CCW though Prepare2D had turned it off.
    dev->GetRenderState(D3DRS_ALPHABLENDENABLE, &v);
    EXPECT_EQ(v, 0u);
    dev->GetRenderState(D3DRS_CULLMODE, &v);
    EXPECT_EQ(v, DWORD(D3DCULL_CCW));
    // The 2-D states have to be set again after the Reset before drawing.
    Prepare2D(true);
    ClearTo(0xFF000000);
    ASSERT_EQ(TexturedQuad(managed, 0, 0, 4), D3D_OK);
    // The managed texture kept its texels through the Reset: pixel (3, 2) reads Texel(3, 2).
    EXPECT_EQ(ReadBack().At(3, 2), Texel(3, 2));
    managed->Release();
}

TEST_F(Device, ExtendedInterfaceResetsWithLiveResources) {
    // Replaces the fixture's plain device with one made through the extended interface, on the
    // same window.
    Close();
    Open(true);
    Texture9* target = nullptr;
    ASSERT_EQ(dev->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target), D3D_OK);
    dt::ForceDeviceLost(5);
    EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICELOST);
    // Only the width changes, so the read-back width shows that the Reset used the new parameters.
    pp.BackBufferWidth = 16;
    EXPECT_EQ(dev->Reset(&pp), D3D_OK);
    EXPECT_EQ(dev->TestCooperativeLevel(), D3D_OK);
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    ASSERT_TRUE(dt::ReadBackBuffer(px, w, h));
    EXPECT_EQ(w, 16);
    target->Release();
}

TEST_F(Device, CreationFailuresAndCallLog) {
    std::vector<std::string> log;
    dt::SetCallLog([&](const dt::Call& c) { log.push_back(std::string(c.name) + "(" + c.args + ") " + std::to_string(c.result)); });
    // Each forced failure affects one call of its kind. With no result given, the failure is
    // D3DERR_OUTOFVIDEOMEMORY, as the expected log shows.
    dt::FailNextCreates(dt::Kind::VertexBuffer, 1);
    VertexBuffer9* vb = nullptr;
    EXPECT_EQ(dev->CreateVertexBuffer(64, D3DUSAGE_DYNAMIC, 0x42, D3DPOOL_SYSTEMMEM, &vb), D3DERR_OUTOFVIDEOMEMORY);
    // The same call succeeds once the forced failure is used up.
    ASSERT_EQ(dev->CreateVertexBuffer(64, D3DUSAGE_DYNAMIC, 0x42, D3DPOOL_SYSTEMMEM, &vb), D3D_OK);
    vb->Release();
    dt::FailNextCreates(dt::Kind::RenderTarget, 1, E_OUTOFMEMORY);
    Texture9* t = nullptr;
    EXPECT_EQ(dev->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &t), E_OUTOFMEMORY);
    // State changes are logged too, with their arguments as numbers and a result of 0.
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dt::SetCallLog(nullptr);
    const std::vector<std::string> expected = {
        "CreateVertexBuffer(64, 0x200, 0x42, 2) " + std::to_string(D3DERR_OUTOFVIDEOMEMORY),
        "CreateVertexBuffer(64, 0x200, 0x42, 2) 0",
        "CreateTexture(4, 4, 1, 0x1, 21, 0) " + std::to_string(E_OUTOFMEMORY),
        "SetRenderState(19, 5) 0",
    };
    EXPECT_EQ(log, expected);
    // The device failing once: the caller's fallback creates it.
    Close();
    dt::FailNextCreates(dt::Kind::Device, 1, D3DERR_NOTAVAILABLE);
    d3d = Direct3D9::Create(false);
    // The forced failure hits the first attempt and leaves dev null. The second attempt, with
    // other flags, succeeds, and TearDown closes it.
    EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, win, 0x42, &pp, &dev), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(dev, nullptr);
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, win, 0x22, &pp, &dev), D3D_OK);
}

TEST_F(Device, ProgramsCompileLinkAndListTheirUniforms) {
    ShaderObject* bad = nullptr;
    std::string log;
    // A shader that does not compile is refused and leaves no object, and the log names the
    // unknown identifier.
    EXPECT_EQ(dev->CompileShader(ShaderStage::Vertex, "#version 120\nvoid main() { gl_Position = nope; }\n", &bad, &log),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(bad, nullptr);
    EXPECT_NE(log.find("nope"), std::string::npos) << log;
    // An empty source is refused as well.
    EXPECT_EQ(dev->CompileShader(ShaderStage::Pixel, "", &bad, &log), D3DERR_INVALIDCALL);

    ShaderObject *vs = nullptr, *ps = nullptr;
    ASSERT_EQ(dev->CompileShader(ShaderStage::Vertex, kVertexShader, &vs, &log), D3D_OK) << log;
    ASSERT_EQ(dev->CompileShader(ShaderStage::Pixel, kFragmentShader, &ps, &log), D3D_OK) << log;
    Program9* prog = nullptr;
    // A pixel shader in the vertex position is refused.
    EXPECT_EQ(dev->CreateProgram(ps, vs, nullptr, 0, &prog, &log), D3DERR_INVALIDCALL); // stages swapped
    // Without attribute names the link still succeeds.
    ASSERT_EQ(dev->CreateProgram(vs, ps, nullptr, 0, &prog, &log), D3D_OK) << log;
    vs->Release();
    ps->Release();
    int tint = prog->FindConstant("u_Tint");
    ASSERT_GE(tint, 0);
    const ConstantDesc& c = prog->Constant(static_cast<UINT>(tint));
    // u_Tint is an array of two vec4 that only the pixel stage uses.
    EXPECT_EQ(c.Elements, 2u);
    EXPECT_EQ(c.Components, 4u);
    EXPECT_FALSE(c.InVertexShader);
    int wvp = prog->FindConstant("u_WVP");
    ASSERT_GE(wvp, 0);
    // The mat4 u_WVP takes four registers and lives in the vertex stage.
    EXPECT_EQ(prog->Constant(static_cast<UINT>(wvp)).RegisterCount, 4u);
    EXPECT_TRUE(prog->Constant(static_cast<UINT>(wvp)).InVertexShader);
    int base = prog->FindConstant("qv_BaseTexture");
    ASSERT_GE(base, 0);
    EXPECT_TRUE(prog->Constant(static_cast<UINT>(base)).IsSampler);
    // The program's only sampler is on unit 0.
    EXPECT_EQ(prog->Constant(static_cast<UINT>(base)).SamplerUnit, 0u);
    EXPECT_EQ(prog->FindConstant("qv_PixelShift"), -1); // the device's own
    // More values than the uniform holds are cut to it; a matrix setter on a vector is refused.
    float many[64] = {};
    // 64 values are cut to u_Tint's 8, and the call still succeeds.
    EXPECT_EQ(prog->SetFloat(static_cast<UINT>(tint), many, 64), D3D_OK);
    EXPECT_EQ(prog->SetMatrix(static_cast<UINT>(tint), many, 1), D3DERR_INVALIDCALL);
    // 99 lies past the program's constants.
    EXPECT_EQ(prog->SetFloat(99, many, 4), D3DERR_INVALIDCALL);
    ASSERT_EQ(dev->SetProgram(prog), D3D_OK);
    EXPECT_EQ(prog->Release(), 1u); // the device holds it while set
    // Unsetting the program drops the hold the device kept while it was set.
    EXPECT_EQ(dev->SetProgram(nullptr), D3D_OK);
}

TEST_F(Device, PresentShowsTheBackBufferUpright) {
    ASSERT_NO_FATAL_FAILURE(OpenOnAShownWindow());
    // Blue with the top quarter red. The window is read after the presents: rows 0..7 red and row
    // 8 onward blue show the picture upright.
    ClearTo(0xFF0000FF);
    Quad(0, 0, W, 8, 0xFFFF0000); // the top quarter red
    ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    Image img;
    ASSERT_TRUE(dt::ReadWindow(img.bgra, img.w, img.h));
    ASSERT_EQ(img.w, W);
    EXPECT_EQ(img.At(4, 2), 0xFFFF0000u);
    EXPECT_EQ(img.At(4, 7), 0xFFFF0000u);
    EXPECT_EQ(img.At(4, 8), 0xFF0000FFu);
    EXPECT_EQ(img.At(4, 30), 0xFF0000FFu);
    EXPECT_EQ(dt::GetCounters().frames > 0, true);
}

TEST_F(Device, AdapterQueriesAndCaps) {
    // The test adapter reports one adapter.
    EXPECT_EQ(d3d->GetAdapterCount(), 1u);
    Caps caps{};
    ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
    EXPECT_EQ(caps.DeviceType, D3DDEVTYPE_HAL);
    EXPECT_EQ(caps.VertexShaderVersion, 0xFFFE0300u);
    EXPECT_GE(caps.NumSimultaneousRTs, 1u);
    EXPECT_LE(caps.NumSimultaneousRTs, 4u);
    EXPECT_EQ(caps.RasterCaps & D3DPRASTERCAPS_FOGTABLE, DWORD(D3DPRASTERCAPS_FOGTABLE));
    DisplayMode mode{};
    ASSERT_EQ(d3d->GetAdapterDisplayMode(0, &mode), D3D_OK);
    EXPECT_GT(mode.Width, 0u);
    EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(dev->GetDisplayMode(0, &mode), D3D_OK);
    // Windowed, then the multisample type: none (0) is accepted and 16 is not.
    EXPECT_EQ(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_A8R8G8B8, 1, 0, nullptr), D3D_OK);
    EXPECT_EQ(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_A8R8G8B8, 1, 16, nullptr), D3DERR_NOTAVAILABLE);
    AdapterIdentifier id{};
    EXPECT_EQ(d3d->GetAdapterIdentifier(0, 0, &id), D3D_OK);
    // Adapter 1 does not exist.
    EXPECT_EQ(d3d->GetAdapterIdentifier(1, 0, &id), D3DERR_INVALIDCALL);
}

// Caps asked before the device is made are read on a context of the window the device was told
// of; a device made on that window takes the context over, one made on another window makes its
// own. Both draw.
TEST_F(Device, DeviceTakesOverTheContextTheCapsWereReadOn) {
    for (bool sameWindow : {true, false}) {
        SCOPED_TRACE(sameWindow ? "the window told" : "another window");
        Close();
        WindowHandle other = dt::MakeWindow(W, H, false);
        ASSERT_NE(other, nullptr);
        d3d = Direct3D9::Create(false);
        // Drops any caps probe an earlier interface made, so these caps are read afresh on the
        // window given next.
        dt::ForgetAdapterProbe();
        // The window the caps are read on. MakeDevice always uses the fixture's win, so only the
        // first case makes the device on the window the interface was told of.
        d3d->SetDeviceWindow(sameWindow ? win : other);
        Caps caps{};
        ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
        EXPECT_EQ(caps.VertexShaderVersion, 0xFFFE0300u);
        MakeDevice();
        ClearTo(0xFF336699);
        ASSERT_EQ(Quad(8, 8, 24, 24, 0xFFFF0000), D3D_OK);
        Image img = ReadBack();
        ASSERT_EQ(img.w, W);
        EXPECT_EQ(img.At(2, 2), 0xFF336699u);
        EXPECT_EQ(img.At(16, 16), 0xFFFF0000u);
        // The device and the interface are closed before `other` is destroyed. TearDown then finds
        // nothing to close and destroys win.
        Close();
        dt::DestroyWindow(other);
    }
}

TEST_F(Device, MultisampledBackBufferResolves) {
    // A 4-sample back buffer; Direct3D 9 allows multisampling only with the discard swap effect.
    pp.MultiSampleType = 4;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    ASSERT_EQ(dev->Reset(&pp), D3D_OK);
    // The Reset returned states to their defaults, so the 2-D states are set again.
    Prepare2D(true);
    ClearTo(0xFF000000);
    Quad(10, 10, 21, 21, 0xFFFFFFFF);
    // ReadBack gives the resolved picture: white inside the square and black outside it.
    Image img = ReadBack();
    EXPECT_EQ(img.At(15, 15), 0xFFFFFFFFu);
    EXPECT_EQ(img.At(5, 5), 0xFF000000u);
    EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

// A context without framebuffer objects: creation fails with an error, never a crash.
TEST(D3D9Context, WithoutFramebufferObjectsCreationFailsCleanly) {
    ::setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    // A plain test, not the Device fixture, so SetUpTestSuite's settings do not apply; without a
    // display the test is skipped.
    WindowHandle win = dt::MakeWindow(16, 16, false);
    if (!win) GTEST_SKIP() << "no display";
    // A context version, an extension hidden from that context, and the result CreateDevice must
    // give.
    struct Case { int version; const char* hidden; HRESULT expect; };
    const Case cases[] = {
        {21, "GL_ARB_framebuffer_object", D3DERR_NOTAVAILABLE},
        {21, "GL_ARB_vertex_array_bgra", D3DERR_NOTAVAILABLE},
        {20, "", D3DERR_NOTAVAILABLE},
        {21, "", D3D_OK}, // both extensions on a 2.1 context are enough
    };
    for (const Case& c : cases) {
        // Limits the context before the interface is made, so the device's context lacks the
        // hidden extension or is the older version.
        dt::LimitContext(c.version, c.hidden);
        Direct3D9* d3d = Direct3D9::Create(false);
        PresentParameters pp{};
        pp.Windowed = 1;
        pp.BackBufferFormat = D3DFMT_A8R8G8B8;
        // Starts dev at a non-null address, so a refused CreateDevice must be seen writing null
        // into it.
        Device9* dev = reinterpret_cast<Device9*>(&pp);
        EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, win, 0x42, &pp, &dev), c.expect) << c.version << " " << c.hidden;
        if (c.expect == D3D_OK) {
            // pp gives no size, so the back buffer takes the 16 x 16 window's size.
            EXPECT_EQ(pp.BackBufferWidth, 16u); // taken from the window
            EXPECT_EQ(dev->Release(), 0u);
        } else {
            EXPECT_EQ(dev, nullptr);
        }
        EXPECT_EQ(d3d->Release(), 0u);
    }
    // Lifts the limit so later tests get a full context.
    dt::LimitContext(0, "");
    dt::DestroyWindow(win);
}

} // namespace
