// Vertex buffers and the 3-D mode on the game window under Xvfb: script vertex buffers drawn
// batched and frozen (also across a device reset), the depth test, fixed-function lights and
// fog, read back from the window.
#include "Files/Buffer/Buffer_Vertex.h"
#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_VertexFormat.h"
#include "d3d9/testing.h"
#include "window/Device_Window.h"
#include "window/Window_Picture.h"
#include "unit/Builtin_Call.h"
#include "unit/File_Test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

namespace dt = host::d3d9::testing;

namespace {
// The window size; W / H is also the aspect ratio given to every perspective projection, and the
// camera's line of sight lands on pixel (32, 24), the window's centre.
constexpr int W = 64, H = 48;
// Script calls take colours as 0xBBGGRR while read-back pixels are 0xRRGGBB, so kRed passed in
// reads back as 0xFF0000.
constexpr int32_t kRed = 0x0000FF, kGreen = 0x00FF00, kWhite = 0xFFFFFF; // 0xBBGGRR

Value Script(const char* name, std::initializer_list<Value> args) { return CallNamed(name, args); }

// Whether every channel of the pixel is within tolerance of rgb (0xRRGGBB).
::testing::AssertionResult Near(const Picture& p, int x, int y, uint32_t rgb, int tolerance = 2) {
    // Only the three low bytes are compared (blue, green, red of 0xRRGGBB); the alpha byte is
    // ignored. With tolerance 3, 0x404243 is near 0x404040: the channel differences are 0, 2 and
    // 3.
    const uint32_t got = p.At(x, y);
    for (int shift = 0; shift < 24; shift += 8) {
        const int a = int(got >> shift & 0xFF), b = int(rgb >> shift & 0xFF);
        if (std::abs(a - b) > tolerance)
            return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << std::hex << got
                                                 << ", not " << rgb;
    }
    return ::testing::AssertionSuccess();
}

// Fixture for the whole suite: script functions are registered and the window opened once in
// SetUpTestSuite, and the two vertex formats are made there; each test runs with the base
// fixture's folders and checks its own output with Quiet() and Reported().
struct ThreeD : FileFoldersT<BuiltinTest> {
    static inline bool ready = false;
    // Both formats stay -1 when the window could not be opened; then every test is skipped in
    // SetUp before it could use them.
    static inline int32_t colourFormat = -1; // 2-D position and colour
    static inline int32_t spaceFormat = -1;  // 3-D position, normal and colour

    static void SetUpTestSuite() {
        int32_t id;
        // Registration runs only when the probe name is not found yet, so a second suite in the
        // same process does not register the functions again; "vertex_begin" stands for both the
        // format and the buffer groups.
        if (!Code_Function_Find("vertex_begin", &id)) {
            VertexFormat_RegisterFunctions();
            VertexBuffer_RegisterFunctions();
        }
        if (!Code_Function_Find("d3d_start", &id)) D3D_RegisterFunctions();
        // The formats are made only after the device exists; a failed open returns before them.
        ready = Test_OpenDeviceWindow("3-D test", W, H);
        if (!ready) return;
        Graphics_SetScreenSize(W, H);
        colourFormat = MakeFormat({"position", "colour"});
        spaceFormat = MakeFormat({"position_3d", "normal", "colour"});
    }
    static void TearDownTestSuite() { Test_CloseDeviceWindow(); }
    void SetUp() override {
        // The base SetUp runs before the skip, so the base TearDown always finds its folders made.
        FileFoldersT<BuiltinTest>::SetUp();
        if (!ready) GTEST_SKIP() << "no X display";
        Test_PlainDrawingState();
        Output().clear(); // the folders' own trace lines
    }
    // Lighting, fog, all eight lights (indices 0 to 7), 3-D mode and the world transform are reset
    // even after a failing test, so no state leaks into the next one.
    void TearDown() override {
        Script("d3d_set_lighting", {0});
        Script("d3d_set_fog", {0, 0, 0, 0});
        for (int i = 0; i < 8; ++i) Script("d3d_light_enable", {i, 0});
        Script("d3d_end", {});
        Script("d3d_transform_set_identity", {});
        FileFoldersT<BuiltinTest>::TearDown();
    }

    // The attributes are added in the order given, and a vertex must then supply them in that
    // order. The format's id comes back as a real and is truncated to an integer.
    static int32_t MakeFormat(std::initializer_list<const char*> adds) {
        Script("vertex_format_begin", {});
        for (const char* a : adds) Script((std::string("vertex_format_add_") + a).c_str(), {});
        return int32_t(Script("vertex_format_end", {}).Real());
    }
    // A buffer of one square facing -z: centre (0, 0, z), half side h, normal (0, 0, -1).
    static int32_t Square(float z, float h, int32_t colour) {
        // Two triangles, (-h, -h) (h, -h) (h, h) and (h, h) (-h, h) (-h, -h); each vertex gives
        // position, normal and colour in spaceFormat's order.
        const int32_t b = int32_t(Script("vertex_create_buffer", {}).Real());
        Script("vertex_begin", {b, spaceFormat});
        const float xs[6] = {-h, h, h, h, -h, -h}, ys[6] = {-h, -h, h, h, h, -h};
        for (int i = 0; i < 6; ++i) {
            Script("vertex_position_3d", {b, xs[i], ys[i], z});
            Script("vertex_normal", {b, 0, 0, -1});
            Script("vertex_colour", {b, colour, 1});
        }
        Script("vertex_end", {b});
        return b;
    }
    // 3-D mode with the camera at the origin looking along +z, 45 degrees high.
    static void Camera() {
        // The eye is at the origin looking at (0, 0, 1) with up (0, 1, 0), a 45 degree field of
        // view and depth 1 to 1000. At 45 degrees the 24 pixels above the centre span tan 22.5 ≈
        // 0.414, about 58 pixels per unit of x / z.
        Script("d3d_start", {});
        Script("d3d_set_projection_ext", {0, 0, 0, 0, 0, 1, 0, 1, 0, 45, double(W) / H, 1, 1000});
        Graphics_Clear(0xFF000000, 3);
    }
    static Picture Frame(const std::function<void()>& draw) { return DrawFrame(W, H, draw); }
};
} // namespace

TEST_F(ThreeD, AVertexBufferDrawsBatchedFrozenAndAfterAReset) {
    const int32_t b = int32_t(Script("vertex_create_buffer", {}).Real());
    Script("vertex_begin", {b, colourFormat});
    // Each row is x1, y1, x2, y2 and a colour: a red quad on the left and a green one on the
    // right, with a black gap between them.
    const int32_t quads[2][5] = {{4, 4, 28, 28, kRed}, {36, 8, 60, 40, kGreen}};
    for (const auto& q : quads) {
        // The corner order splits each rectangle into the triangles (x1, y1) (x2, y1) (x2, y2) and
        // (x2, y2) (x1, y2) (x1, y1).
        const int32_t xs[6] = {q[0], q[2], q[2], q[2], q[0], q[0]}, ys[6] = {q[1], q[1], q[3], q[3], q[3], q[1]};
        for (int i = 0; i < 6; ++i) {
            Script("vertex_position", {b, xs[i], ys[i]});
            Script("vertex_colour", {b, q[4], 1});
        }
    }
    Script("vertex_end", {b});
    ASSERT_TRUE(Quiet());
    // Primitive kind 4 draws the vertices as a triangle list; the -1 means no texture.
    const Picture batched = Frame([&] { Script("vertex_submit", {b, 4, -1}); });
    EXPECT_EQ(batched.At(10, 10), 0xFF0000u);
    EXPECT_EQ(batched.At(27, 27), 0xFF0000u);
    // Column 28 has its centre at 28.5, past the red quad's right edge at 28, so it stays black;
    // (27, 27) is the last red pixel.
    EXPECT_EQ(batched.At(28, 10), 0u);
    EXPECT_EQ(batched.At(50, 30), 0x00FF00u);
    EXPECT_EQ(batched.At(50, 44), 0u);
    EXPECT_EQ(batched.At(32, 24), 0u);

    // A frozen buffer must draw exactly the picture of the unfrozen one.
    Script("vertex_freeze", {b});
    EXPECT_TRUE(Frame([&] { Script("vertex_submit", {b, 4, -1}); }) == batched);
    // A frozen buffer can only be drawn or deleted.
    Script("vertex_begin", {b, colourFormat});
    EXPECT_TRUE(Reported("vertex_begin: Illegal vertex buffer specified."));
    Code_Error_ResetState();

    dt::ForceDeviceLost(1);
    Frame([] {}); // lost: the plain interface waits for the device
    // After the device is lost and reset, the frozen buffer still draws the same picture.
    EXPECT_TRUE(Frame([&] { Script("vertex_submit", {b, 4, -1}); }) == batched);
    Output().clear(); // the reset's trace lines
    // Drawn as a strip instead, the same six vertices give four triangles.
    const Picture strip = Frame([&] { Script("vertex_submit", {b, 5, -1}); });
    // As a strip, the extra triangles join the two quads, so some gap pixels are covered and the
    // pictures differ.
    EXPECT_FALSE(strip == batched);
    EXPECT_TRUE(Quiet());
    Script("vertex_delete_buffer", {b});
}

TEST_F(ThreeD, TheDepthTestHidesAFarShapeDrawnLater) {
    // Projected, the near square's half side is 15 / 100 × 58 ≈ 8.7 pixels and the far one's is 40
    // / 150 × 58 ≈ 15.5. So (44, 24), 12 pixels right of centre, shows only the far red square,
    // and (2, 2) shows neither.
    const int32_t nearSquare = Square(100, 15, kGreen), farSquare = Square(150, 40, kRed);
    auto draw = [&] {
        Camera();
        Script("vertex_submit", {nearSquare, 4, -1});
        Script("vertex_submit", {farSquare, 4, -1});
    };
    const Picture hidden = Frame(draw);
    EXPECT_EQ(hidden.At(32, 24), 0x00FF00u);
    EXPECT_EQ(hidden.At(44, 24), 0xFF0000u);
    EXPECT_EQ(hidden.At(2, 2), 0u);
    const Picture drawnOver = Frame([&] {
        draw();
        // With the depth test off, the far square drawn again covers the near one. It is switched
        // back on inside the frame, so later frames test depth again.
        Script("d3d_set_hidden", {0});
        Script("vertex_submit", {farSquare, 4, -1});
        Script("d3d_set_hidden", {1});
    });
    EXPECT_EQ(drawnOver.At(32, 24), 0xFF0000u);
    EXPECT_TRUE(Quiet());
    Script("vertex_delete_buffer", {nearSquare});
    Script("vertex_delete_buffer", {farSquare});
}

TEST_F(ThreeD, LightsColourAFaceByItsAngleAndReach) {
    // A white square at z 100, facing the camera, big enough to cover the centre pixel in every
    // case.
    const int32_t square = Square(100, 30, kWhite);
    struct Case {
        const char* name;
        std::function<void()> lights;
        uint32_t rgb;
    };
    const Case cases[] = {
        {"lighting off", [] {}, 0xFFFFFF},
        {"no light enabled", [] { Script("d3d_set_lighting", {1}); }, 0x000000},
        {"a red light head on",
         [] {
             // The light's direction is (0, 0, 1), straight along the view, so it meets the face's
             // normal (0, 0, -1) head on and gives full red.
             Script("d3d_light_define_direction", {0, 0, 0, 1, kRed});
             Script("d3d_light_enable", {0, 1});
             Script("d3d_set_lighting", {1});
         },
         0xFF0000},
        {"defined but not enabled",
         [] {
             Script("d3d_light_define_direction", {0, 0, 0, 1, kRed});
             Script("d3d_set_lighting", {1});
         },
         0x000000},
        {"a grey light at 60 degrees",
         [] {
             // The direction (0, -√3, 1) normalises to (0, -0.866, 0.5). Its cosine to the face is
             // 0.5, the 60 degree angle, so 0x80 gives 0x40 in each channel.
             Script("d3d_light_define_direction", {3, 0, -std::sqrt(3.0), 1, 0x808080});
             Script("d3d_light_enable", {3, 1});
             Script("d3d_set_lighting", {1});
         },
         0x404040},
        {"an ambient colour adds to every face",
         [] {
             // Ambient 0x400000 is blue 0x40 in script order; added to the full red light it reads
             // back as 0xFF0040.
             Script("d3d_light_define_ambient", {0x400000});
             Script("d3d_light_define_direction", {0, 0, 0, 1, kRed});
             Script("d3d_light_enable", {0, 1});
             Script("d3d_set_lighting", {1});
         },
         0xFF0040},
        {"a point light out of its range",
         [] {
             // A point light at the eye with range 50 cannot reach the square at distance 100 or
             // more, so the face stays black.
             Script("d3d_light_define_point", {7.9, 0, 0, 0, 50, kGreen});
             Script("d3d_light_enable", {7, 1});
             Script("d3d_set_lighting", {1});
         },
         0x000000},
        {"a point light within its range",
         [] {
             // By the note below, 0.92 × 0.902 ≈ 0.83 of 255 is 212, the 0xD4 of green expected.
             Script("d3d_light_define_point", {7, 0, 0, 0, 1000, kGreen});
             Script("d3d_light_enable", {7, 1});
             Script("d3d_set_lighting", {1});
         },
         // Lit at the corners (the square's vertices): 0.92 of the light by its angle there and
         // 1 / (1 + 108.6 / 1000) by its distance.
         0x00D400},
    };
    for (const Case& c : cases) {
        const Picture p = Frame([&] {
            Camera();
            c.lights();
            Script("vertex_submit", {square, 4, -1});
        });
        EXPECT_TRUE(Near(p, 32, 24, c.rgb, 3)) << c.name;
        // Each case's ambient and lights are cleared after its frame, so every case starts with
        // lighting off and no light enabled.
        Script("d3d_light_define_ambient", {0});
        for (int i = 0; i < 8; ++i) Script("d3d_light_enable", {i, 0});
        Script("d3d_set_lighting", {0});
    }
    EXPECT_TRUE(Quiet());
    // Index 8 is one past the last light. The enable call also returns -1 for the out-of-range
    // index -1.
    Script("d3d_light_define_point", {8, 0, 0, 0, 1, kRed});
    EXPECT_TRUE(Reported("Light index out of range - must be between 0 and 7 (inclusive)"));
    EXPECT_EQ(Script("d3d_light_enable", {-1, 1}).Real(), -1);
    EXPECT_TRUE(Reported("Light index out of range - must be between 0 and 7 (inclusive)"));
    Script("vertex_delete_buffer", {square});
}

TEST_F(ThreeD, FogFadesToItsColourWithDistance) {
    struct Case {
        float z;
        uint32_t rgb;
    };
    // Linear from 100 (none) to 300 (all), on the camera distance of a perspective projection.
    for (const Case& c : {Case{80, 0xFFFFFF}, Case{200, 0xFF8080}, Case{250, 0xFF4040}, Case{400, 0xFF0000}}) {
        // The half side equals the distance, so the square spans tan 45 = 1 > 0.414 and fills the
        // view. At z 200, half way through the fog, white mixes half with red into 0xFF8080; at
        // 250 three quarters gives 0xFF4040.
        const int32_t square = Square(c.z, c.z, kWhite);
        const Picture p = Frame([&] {
            Camera();
            Script("d3d_set_fog", {1, kRed, 100, 300});
            Script("vertex_submit", {square, 4, -1});
        });
        EXPECT_TRUE(Near(p, 32, 24, c.rgb, 3)) << c.z;
        Script("vertex_delete_buffer", {square});
        Script("d3d_end", {}); // the next frame's room view is a 2-D one again
    }
    // The room's orthographic view in 3-D mode: the fog's distances are rescaled to its depth
    // range, so that 2-D drawing at depth 0 (16000 from the eye) is half way from 15000 to 17000.
    const int32_t flat = Square(0, 100, kWhite);
    const Picture p = Frame([&] {
        Script("d3d_start", {});
        Graphics_Clear(0xFF000000, 3);
        Script("d3d_set_fog", {1, kRed, 15000, 17000});
        Script("vertex_submit", {flat, 4, -1});
        Script("d3d_end", {});
    });
    EXPECT_TRUE(Near(p, 10, 10, 0xFF8080, 3));
    // 70000 wraps to 4464 (its low 16 bits): everything at 16000 is past the end.
    const Picture wrapped = Frame([&] {
        Script("d3d_start", {});
        Graphics_Clear(0xFF000000, 3);
        Script("d3d_set_fog", {1, kRed, 100, 70000});
        Script("vertex_submit", {flat, 4, -1});
        Script("d3d_end", {});
    });
    EXPECT_TRUE(Near(wrapped, 10, 10, 0xFF0000, 3));
    EXPECT_TRUE(Quiet());
    Script("vertex_delete_buffer", {flat});
}

TEST_F(ThreeD, AlphaBlendingFollowsTheTruncatedSwitch) {
    const int32_t b = int32_t(Script("vertex_create_buffer", {}).Real());
    Script("vertex_begin", {b, colourFormat});
    const int32_t xs[6] = {0, 64, 64, 64, 0, 0}, ys[6] = {0, 0, 48, 48, 48, 0};
    for (int i = 0; i < 6; ++i) {
        Script("vertex_position", {b, xs[i], ys[i]});
        // A white vertex colour at alpha 0.5 over the black clear: blended it reads 0x7F7F7F,
        // unblended it stays white.
        Script("vertex_colour", {b, kWhite, 0.5});
    }
    Script("vertex_end", {b});
    struct Case {
        double enable;
        uint32_t rgb;
    };
    // The switch is truncated: 0.9 counts as off and 3 as on.
    for (const Case& c : {Case{0.9, 0xFFFFFF}, Case{1, 0x7F7F7F}, Case{0, 0xFFFFFF}, Case{3, 0x7F7F7F}}) {
        Script("draw_enable_alphablend", {c.enable});
        const Picture p = Frame([&] { Script("vertex_submit", {b, 4, -1}); });
        EXPECT_TRUE(Near(p, 20, 20, c.rgb, 2)) << c.enable;
    }
    // A string is reported as an illegal argument, and blending is switched back on for the
    // following tests.
    Script("draw_enable_alphablend", {"yes"});
    EXPECT_TRUE(Reported("Illegal argument type: true/false expected"));
    Script("draw_enable_alphablend", {1});
    Script("vertex_delete_buffer", {b});
}

namespace {
// A model of the round shapes, closed and open, with their steps.
int32_t RoundShapes() {
    // All three shapes lie between z 90 and 130, in front of the camera that Camera() sets up. The
    // last argument of each is its step count.
    const int32_t m = int32_t(Script("d3d_model_create", {}).Real());
    Script("d3d_model_cylinder", {m, -40, -10, 90, -20, 10, 130, 1, 1, 1, 12});
    Script("d3d_model_cone", {m, -10, -10, 90, 10, 10, 130, 1, 1, 0, 5});
    Script("d3d_model_ellipsoid", {m, 20, -10, 100, 40, 10, 120, 1, 1, 9});
    return m;
}
} // namespace

TEST_F(ThreeD, ALitBlockShowsItsFacesInTheirLight) {
    const Picture p = Frame([] {
        Script("d3d_start", {});
        // The eye is at (60, -50, -90) looking at the origin with a 60 degree field of view. The
        // 40-unit block is centred there, so three of its faces are in view.
        Script("d3d_set_projection_ext", {60, -50, -90, 0, 0, 0, 0, 1, 0, 60, double(W) / H, 1, 1000});
        Graphics_Clear(0xFF000000, 3);
        Script("d3d_set_culling", {1});
        Script("d3d_light_define_ambient", {0x202020});
        Script("d3d_light_define_direction", {0, -1, 2, 3, kWhite});
        Script("d3d_light_enable", {0, 1});
        Script("d3d_set_lighting", {1});
        Graphics_SetColour(kWhite);
        Script("d3d_draw_block", {-20, -20, -20, 20, 20, 20, -1, 1, 1});
        Graphics_ResetColour();
        Script("d3d_set_culling", {0});
        Script("d3d_light_define_ambient", {0});
    });
    // Three faces in view, each its own grey: the light's angle to it plus the ambient 0x20.
    std::vector<uint32_t> greys;
    // Every distinct non-black pixel colour is collected; with flat faces and no texture, each
    // face gives one colour.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const uint32_t c = p.At(x, y);
            if (c != 0 && std::find(greys.begin(), greys.end(), c) == greys.end()) greys.push_back(c);
        }
    EXPECT_EQ(greys.size(), 3u);
    // A grey has equal channels, meaning c equals its low byte times 0x010101, and it is never
    // below the ambient 0x20.
    for (uint32_t c : greys) EXPECT_TRUE(c == (c & 0xFF) * 0x010101u && (c & 0xFF) >= 0x20) << std::hex << c;
    ExpectMatchesReference(p, WARPLINE_SOURCE_DIR, "lit_block", 2, 6);
    EXPECT_TRUE(Quiet());
}

TEST_F(ThreeD, AModelSavedAndLoadedDrawsTheSamePicture) {
    const int32_t m = RoundShapes();
    auto draw = [](int32_t model) {
        return Frame([&] {
            Camera();
            Graphics_SetColour(0x00FFFF);
            Script("d3d_model_draw", {model, 0, 0, 0, -1});
            Graphics_ResetColour();
        });
    };
    const Picture before = draw(m);
    EXPECT_NE(before.At(14, 24), 0u);
    EXPECT_NE(before.At(32, 24), 0u);
    // The file is written in the test's folder, and loading it into a fresh model returns 1 on
    // success.
    Script("d3d_model_save", {m, "round.txt"});
    const int32_t n = int32_t(Script("d3d_model_create", {}).Real());
    EXPECT_EQ(Script("d3d_model_load", {n, "round.txt"}).Real(), 1);
    EXPECT_TRUE(draw(n) == before);
    // Drawn again from its recording, and the same through the builder's own built-ins.
    EXPECT_TRUE(draw(n) == before);
    // The same shapes with the same arguments, drawn directly with texture -1, must give the
    // model's picture exactly.
    const Picture direct = Frame([] {
        Camera();
        Graphics_SetColour(0x00FFFF);
        Script("d3d_draw_cylinder", {-40, -10, 90, -20, 10, 130, -1, 1, 1, 1, 12});
        Script("d3d_draw_cone", {-10, -10, 90, 10, 10, 130, -1, 1, 1, 0, 5});
        Script("d3d_draw_ellipsoid", {20, -10, 100, 40, 10, 120, -1, 1, 1, 9});
        Graphics_ResetColour();
    });
    EXPECT_TRUE(direct == before);
    EXPECT_TRUE(Quiet());
    Script("d3d_model_destroy", {m});
    Script("d3d_model_destroy", {n});
}

TEST_F(ThreeD, AModelKeepsItsOwnColoursAndTakesTheDrawingColourElsewhere) {
    const int32_t m = int32_t(Script("d3d_model_create", {}).Real());
    // Left: a square in its own green; right: a square in the drawing colour.
    auto square = [&](float x1, float x2, bool own) {
        // Kind 6 with four corners draws one rectangle per call.
        Script("d3d_model_primitive_begin", {m, 6});
        const float xs[4] = {x1, x2, x2, x1}, ys[4] = {8, 8, 40, 40};
        for (int i = 0; i < 4; ++i) {
            if (own) Script("d3d_model_vertex_colour", {m, xs[i], ys[i], 0, kGreen, 1});
            else Script("d3d_model_vertex", {m, xs[i], ys[i], 0});
        }
        Script("d3d_model_primitive_end", {m});
    };
    square(4, 28, true);
    square(36, 60, false);
    for (int32_t colour : {kRed, kWhite}) {
        const Picture p = Frame([&] {
            Graphics_SetColour(colour);
            Script("d3d_model_draw", {m, 0, 0, 0, -1});
            Graphics_ResetColour();
        });
        // The green square keeps its own vertex colour whatever the drawing colour; only the
        // uncoloured square follows it, and white reads back as 0xFFFFFE.
        EXPECT_TRUE(Near(p, 16, 24, 0x00FF00, 1));
        EXPECT_TRUE(Near(p, 48, 24, colour == kRed ? 0xFF0000 : 0xFFFFFE, 1));
    }
    // Moved in its own space before the world transform: (10, 0) turns to (0, -10), then the
    // translation puts it at (32, 30).
    const int32_t dot = int32_t(Script("d3d_model_create", {}).Real());
    // A small 6 × 6 block around the model's own origin, so its centre pixel marks where that
    // origin lands.
    Script("d3d_model_block", {dot, -3, -3, -1, 3, 3, 1, 1, 1});
    const Picture p = Frame([&] {
        Script("d3d_transform_set_rotation_z", {90});
        Script("d3d_transform_add_translation", {32, 40, 0});
        Graphics_SetColour(kWhite);
        Script("d3d_model_draw", {dot, 10, 0, 0, -1});
        Graphics_ResetColour();
        Script("d3d_transform_set_identity", {});
    });
    EXPECT_TRUE(Near(p, 32, 30, 0xFFFFFE, 1));
    // (42, 40) is where the offset (10, 0) would land if only the translation moved it; that pixel
    // must stay black.
    EXPECT_TRUE(Near(p, 42, 40, 0x000000, 0));
    EXPECT_TRUE(Quiet());
    Script("d3d_model_destroy", {m});
    Script("d3d_model_destroy", {dot});
}
