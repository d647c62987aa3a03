// The drawing built-ins' shapes on the game window under Xvfb: each case draws into a cleared
// frame through the script built-ins and probes the pixels read back from the window.
#include "Files/Code/Code_Function.h"
#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Frame.h"
#include "Files/Graphics/Graphics_Primitives.h"
#include "Files/Graphics/Graphics_Profiler.h"
#include "Files/Graphics/Graphics_RenderState.h"
#include "Files/Graphics/Graphics_Services.h"
#include "Files/Graphics/Graphics_Shader.h"
#include "Files/Graphics/Graphics_TextureTable.h"
#include "Files/Graphics/Graphics_Transform.h"
#include "Files/Graphics/Graphics_VertexFormat.h"
#include "Linux/IO_WindowM.h"
#include "window/Window_Picture.h"
#include "unit/Builtin_Call.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace host;

namespace {
constexpr int W = 64, H = 48;
constexpr uint32_t kBlack = 0, kWhite = 0xFFFFFF, kGrey = 0x808080;
// Script colours are 0xBBGGRR; read-backs 0xRRGGBB.
constexpr int32_t kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000;

// near: the colour is anywhere in the 3 x 3 block around (x, y); for thin lines and points on
// pixel boundaries, where the rasteriser may pick either side.
struct Probe {
    int x, y;
    uint32_t rgb;
    bool near = false;
};

// Converting near to int makes each loop visit only (x, y) when near is false and x - 1 .. x + 1
// when it is true. Positions off the window are skipped. So a near probe at (40, 15) matches any
// of columns 39 to 41 on rows 14 to 16.
bool Shows(const Picture& picture, const Probe& p) {
    for (int y = p.y - p.near; y <= p.y + p.near; ++y)
        for (int x = p.x - p.near; x <= p.x + p.near; ++x)
            if (x >= 0 && y >= 0 && x < picture.w && y < picture.h && picture.At(x, y) == p.rgb) return true;
    // Returns false when no visited pixel has the colour, which includes the case where every
    // visited position lies off the window.
    return false;
}

// A built-in called by name with real arguments.
void Script(const char* name, std::initializer_list<Value> args) {
    // If the lookup fails, the ASSERT returns from Script before id indexes BuiltinFunctions, so
    // -1 is never used.
    int32_t id = -1;
    ASSERT_TRUE(Code_Function_Find(name, &id)) << name;
    // Each literal in the braces becomes a Value, so ints and doubles reach the built-in as the
    // script would pass them.
    Call(BuiltinFunctions[id].function, args);
}

// The window, device and view-info hook are set up once per suite and shared by every test. Each
// test then resets only the drawing state.
struct Primitives : ::testing::Test {
    static inline bool ready = false;
    // Holds the hook that was in place before, so TearDownTestSuite can put it back.
    static inline GraphicsViewInfo (*previousViewInfo)() = nullptr;

    // The steps run in order: force software GL, register the built-ins, start the pump, create
    // the window, hand its handle to Window_State, then initialise the device.
    static void SetUpTestSuite() {
        ::setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        // Without a display, ready stays false and SetUp skips every test.
        if (!std::getenv("DISPLAY")) return;
        int32_t id;
        // Registration happens only when draw_rectangle is not already known.
        if (!Code_Function_Find("draw_rectangle", &id)) Primitive_RegisterFunctions();
        EventPump_Start();
        RegisterClassEx("KXDrellwickKX", Window_Proc);
        HWND w = CreateWindowEx("KXDrellwickKX", "Primitives test", WS_POPUP, 40, 40, W, H);
        // No window, or a pump that runs headless, also leaves ready false.
        if (!w || EventPump_IsHeadless()) return;
        Window_State.handle = w;
        // Drawing needs both a successful init and a live device.
        ready = GR_D3D_Init(w, W, H, 0) && Graphics_HasDevice();
        // A room of the window's size: the projection's pixel-centre offsets follow it.
        previousViewInfo = Graphics_ViewInfo;
        // The lambda captures nothing, so it converts to the plain function pointer the hook
        // holds.
        Graphics_ViewInfo = [] {
            GraphicsViewInfo info;
            info.roomCurrent = true;
            info.roomWidth = W, info.roomHeight = H;
            return info;
        };
    }
    // The hook is restored only if it was replaced. Shutdown and the pump stop run even when setup
    // returned early.
    static void TearDownTestSuite() {
        if (previousViewInfo) Graphics_ViewInfo = previousViewInfo;
        Graphics_Shutdown();
        EventPump_Stop();
    }
    // Blend mode, colour and circle precision go back to defaults so state from one test does not
    // carry into the next.
    void SetUp() override {
        if (!ready) GTEST_SKIP() << "no X display";
        Graphics_SetBlendMode(0);
        Graphics_ResetColour();
        Graphics_SetColour(0xFFFFFF);
        Graphics_InitCirclePrecision();
    }
    // One frame cleared to black with draw() in it; the window's pixels afterwards.
    static Picture Frame(const std::function<void()>& draw) { return DrawFrame(W, H, draw); }
};
} // namespace

// Black probes check where a shape stops, as well as white probes checking where it is lit.
TEST_F(Primitives, EveryShapeLightsItsPixels) {
    struct Case {
        const char* name;
        std::function<void()> draw;
        std::vector<Probe> probes;
    };
    const std::vector<Case> cases = {
        {"point",
         [] {
             // The black probes sit two or three pixels off the point on all four sides.
             Script("draw_point", {10, 10});
         },
         {{10, 10, kWhite}, {13, 10, kBlack}, {8, 10, kBlack}, {10, 13, kBlack}, {10, 8, kBlack}}},
        {"point in red",
         [] {
             // kRed is 0x0000FF as a script colour and reads back as 0xFF0000.
             Script("draw_point_colour", {3, 40, kRed});
         },
         {{3, 40, 0xFF0000}}},
        {"line",
         [] {
             // Probes at x 6 and 14 are lit and 3 and 17 dark. The end pixels 5 and 15 are left
             // unchecked.
             Script("draw_line", {5, 20, 15, 20});
         },
         {{6, 20, kWhite},
          {10, 20, kWhite},
          {14, 20, kWhite},
          {3, 20, kBlack},
          {17, 20, kBlack},
          {10, 19, kBlack},
          {10, 21, kBlack}}},
        {"green line",
         [] {
             Script("draw_line_colour", {0, 5, 40, 5, kGreen, kGreen});
         },
         {{10, 5, 0x00FF00}, {10, 7, kBlack}}},
        {"filled rectangle: both corners inclusive",
         [] {
             // Both (10, 10) and (20, 20) are lit, while 21 and 9 are dark, so the fill covers 11
             // x 11 pixels.
             Script("draw_rectangle", {10, 10, 20, 20, 0});
         },
         {{10, 10, kWhite},
          {20, 20, kWhite},
          {15, 15, kWhite},
          {21, 20, kBlack},
          {20, 21, kBlack},
          {9, 10, kBlack},
          {10, 9, kBlack}}},
        {"filled rectangle given backwards",
         [] {
             // With 0.4 the probes expect a fill, and with 0.5 in the next case an outline.
             Script("draw_rectangle", {20, 20, 10, 10, 0.4});
         },
         {{10, 10, kWhite}, {20, 20, kWhite}, {21, 20, kBlack}, {9, 10, kBlack}}},
        {"rectangle outline",
         [] {
             Script("draw_rectangle", {10, 10, 20, 20, 0.5});
         },
         {{15, 10, kWhite},
          {20, 15, kWhite},
          {15, 20, kWhite},
          {10, 15, kWhite},
          {20, 20, kWhite},
          {15, 15, kBlack},
          {23, 15, kBlack},
          {15, 23, kBlack}}},
        {"rectangle of corner colours",
         [] {
             Script("draw_rectangle_colour", {10, 10, 20, 20, kRed, kRed, kRed, kRed, 0});
         },
         {{10, 10, 0xFF0000}, {20, 20, 0xFF0000}, {21, 20, kBlack}, {20, 21, kBlack}}},
        // No offsets: the edges at 40.01 and 30.01 end the last column and row before them.
        {"rounded rectangle",
         [] {
             // The corners (0, 0) and (39, 29) stay dark because the rounding cuts them off.
             Script("draw_roundrect", {0, 0, 40, 30, 0});
         },
         {{20, 15, kWhite},
          {39, 15, kWhite},
          {20, 29, kWhite},
          {40, 15, kBlack},
          {20, 30, kBlack},
          {0, 0, kBlack},
          {39, 29, kBlack}}},
        {"rounded rectangle outline",
         [] {
             // The outline falls on a pixel boundary at x 40 and y 30, so those probes use near.
             Script("draw_roundrect", {0, 0, 40, 30, 1});
         },
         {{20, 15, kBlack}, {40, 15, kWhite, true}, {20, 30, kWhite, true}, {0, 0, kBlack}}},
        {"filled circle",
         [] {
             // (38, 32) lies about 11.3 from the centre, outside radius 10, so it stays dark,
             // while (38, 24) at 8 is lit.
             Script("draw_circle", {30, 24, 10, 0});
         },
         {{30, 24, kWhite},
          {38, 24, kWhite},
          {30, 16, kWhite},
          {42, 24, kBlack},
          {38, 32, kBlack},
          {22, 16, kBlack}}},
        {"circle outline",
         [] {
             Script("draw_circle", {30, 24, 10, 1});
         },
         {{30, 24, kBlack}, {36, 24, kBlack}, {40, 24, kWhite, true}, {30, 14, kWhite, true}}},
        {"filled circle at precision 4 is a diamond",
         [] {
             // The probes need a four-point shape. (37, 24) has |dx| + |dy| = 7 and is lit, while
             // (24, 18) and (36, 30) have 12, more than 10, and stay dark.
             Script("draw_set_circle_precision", {3});
             Script("draw_circle", {30, 24, 10, 0});
         },
         {{30, 24, kWhite}, {37, 24, kWhite}, {24, 18, kBlack}, {36, 30, kBlack}}},
        {"ellipse in its box",
         [] {
             // The box 10..50 by 10..30 gives centre (30, 20) and half-axes 20 and 10. The box
             // corner (11, 11) falls outside the ellipse.
             Script("draw_ellipse", {10, 10, 50, 30, 0});
         },
         {{30, 20, kWhite},
          {47, 20, kWhite},
          {30, 12, kWhite},
          {11, 11, kBlack},
          {52, 20, kBlack},
          {30, 32, kBlack}}},
        {"ellipse from a blue centre",
         [] {
             // Centre and edge are both blue, so the centre reads 0x0000FF.
             Script("draw_ellipse_colour", {10, 10, 50, 30, kBlue, kBlue, 0});
         },
         {{30, 20, 0x0000FF}}},
        {"triangle",
         [] {
             // The hypotenuse is x + y = 40. (12, 25) sums to 37 and is lit, while (25, 25) sums
             // to 50 and stays dark.
             Script("draw_triangle", {10, 10, 30, 10, 10, 30, 0});
         },
         {{12, 12, kWhite}, {25, 12, kWhite}, {12, 25, kWhite}, {25, 25, kBlack}, {7, 12, kBlack}}},
        {"triangle outline",
         [] {
             Script("draw_triangle", {10, 10, 30, 10, 10, 30, 1});
         },
         {{15, 15, kBlack}, {20, 10, kWhite, true}, {10, 20, kWhite, true}}},
        {"triangle of colours",
         [] {
             Script("draw_triangle_colour", {10, 10, 40, 10, 10, 40, kRed, kRed, kRed, 0});
         },
         {{15, 15, 0xFF0000}}},
        {"thick line",
         [] {
             // Width 6 about y 24 lights rows 22 and 26 and leaves 19 and 30 dark.
             Script("draw_line_width", {10, 24, 50, 24, 6});
         },
         {{30, 24, kWhite},
          {30, 22, kWhite},
          {30, 26, kWhite},
          {30, 19, kBlack},
          {30, 30, kBlack},
          {55, 24, kBlack}}},
        {"thick line of no length",
         [] {
             // A line of no length is expected to draw nothing.
             Script("draw_line_width", {10, 24, 10, 24, 6});
         },
         {{10, 24, kBlack}, {11, 25, kBlack}}},
        {"arrow",
         [] {
             // The head spans column 44 at rows 23 and 24 but not 28. The shaft is too thin to
             // reach row 22.
             Script("draw_arrow", {10, 24, 50, 24, 8});
         },
         {{20, 24, kWhite},
          {44, 23, kWhite},
          {44, 24, kWhite},
          {30, 22, kBlack},
          {44, 28, kBlack},
          {52, 24, kBlack}}},
        {"arrow head never longer than the arrow",
         [] {
             // (5, 24) behind the start stays dark even with head size 100.
             Script("draw_arrow", {10, 24, 20, 24, 100});
         },
         {{12, 25, kWhite}, {5, 24, kBlack}, {5, 21, kBlack}}},
        {"button up, face blue",
         [] {
             // The face takes the drawing colour. Raised, the left edge is white and the right
             // edge grey.
             Draw_SetColour(kBlue);
             Script("draw_button", {10, 10, 40, 30, 1});
         },
         {{11, 25, kWhite}, {39, 15, kGrey}, {20, 20, 0x0000FF}}},
        {"button down",
         [] {
             Draw_SetColour(kBlue);
             // Pressed, the edge colours swap.
             Script("draw_button", {10, 10, 40, 30, 0});
         },
         {{11, 25, kGrey}, {39, 15, kWhite}, {20, 20, 0x0000FF}}},
        // Amount 75 from red to green: halfway between the middle (128, 128, 0) and green.
        {"health bar three quarters from the left",
         [] {
             // The bar spans x 10..49, and 75% of it is lit up to column 39 at least, while 41
             // stays dark. Nothing else is drawn, so row 20 is dark.
             Script("draw_healthbar", {10, 10, 49, 19, 75, kBlue, kRed, kGreen, 0, 0, 0});
         },
         {{10, 10, 0x40C000}, {39, 19, 0x40C000}, {41, 15, kBlack}, {10, 20, kBlack}}},
        {"health bar from the bottom over its back",
         [] {
             // Half of red to green is (128, 128, 0) at the bottom. The blue back shows above it
             // at y 12.
             Script("draw_healthbar", {10, 10, 20, 49, 50, kBlue, kRed, kGreen, 3, 1, 0});
         },
         {{15, 45, 0x808000}, {15, 12, 0x0000FF}}},
        {"script triangle list",
         [] {
             // The three green vertices cover (0, 0), (30, 0), (0, 30). (25, 25) lies past that
             // edge.
             Script("draw_primitive_begin", {4});
             Script("draw_vertex_colour", {0, 0, kGreen, 1});
             Script("draw_vertex_colour", {30, 0, kGreen, 1});
             Script("draw_vertex_colour", {0, 30, kGreen, 1});
             Script("draw_primitive_end", {});
         },
         {{5, 5, 0x00FF00}, {25, 25, kBlack}}},
        {"script primitive of an unknown kind",
         [] {
             // Kind 9 is expected to draw nothing.
             Script("draw_primitive_begin", {9});
             Script("draw_vertex", {0, 0});
             Script("draw_vertex", {30, 0});
             Script("draw_vertex", {0, 30});
             Script("draw_primitive_end", {});
         },
         {{5, 5, kBlack}}},
    };
    // Colour and precision are reset per case because the button cases change the colour and one
    // case changes the precision.
    for (const Case& c : cases) {
        Graphics_SetColour(0xFFFFFF);
        Graphics_InitCirclePrecision();
        Picture p = Frame(c.draw);
        // Stops the test before At is used on a read-back of the wrong size.
        ASSERT_EQ(p.w, W);
        for (const Probe& pr : c.probes)
            EXPECT_TRUE(Shows(p, pr))
                << c.name << " at " << pr.x << "," << pr.y << ": " << std::hex << p.At(pr.x, pr.y);
    }
}

TEST_F(Primitives, TexturedScriptPrimitiveSpansAPageItemsContent) {
    // A 16 x 16 page whose texel (x, y) is red 16x, green 16y; the item is its 4 x 4 block at (8, 4).
    std::vector<uint32_t> pixels;
    // Red 16x goes in bits 16 to 23 and green 16y in bits 8 to 15, with alpha full.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            pixels.push_back(0xFF000000u | uint32_t(16 * x) << 16 | uint32_t(16 * y) << 8);
    // 16 * 16 pixels at 4 bytes each gives 1024 bytes.
    const int32_t page = Texture_CreateFromPixels(16, 16, pixels.data(), 16 * 16 * 4);
    ASSERT_GE(page, 0);
    TexturePageEntry item{8, 4, 4, 4, 0, 0, 4, 4, 4, 4, int16_t(page)};
    const int32_t handle = TexturePage_Handle(&item);
    // Point sampling makes each pixel one texel, so the probes compare exactly.
    Graphics_SetInterpolation(false);
    // The quad (10, 10)-(18, 18) shows the item's texels two pixels each.
    Picture p = Frame([&] {
        Script("draw_primitive_begin_texture", {4, handle});
        // The two triangles (0,0),(1,0),(1,1) and (1,1),(0,1),(0,0) cover the square. Each c is
        // both the position step, times 8, and the texture coordinate.
        const float corners[6][2] = {{0, 0}, {1, 0}, {1, 1}, {1, 1}, {0, 1}, {0, 0}};
        for (const auto& c : corners)
            Script("draw_vertex_texture", {10 + 8 * c[0], 10 + 8 * c[1], c[0], c[1]});
        Script("draw_primitive_end", {});
    });
    // (10, 10) shows item texel (0, 0), which is page (8, 4): red 0x80, green 0x40. (17, 17) shows
    // (3, 3), page (11, 7): 0xB07000. (12, 10) shows (1, 0), page (9, 4): 0x904000.
    const std::vector<Probe> probes = {
        {10, 10, 0x804000}, {17, 17, 0xB07000}, {12, 10, 0x904000}, {18, 10, kBlack}};
    for (const Probe& pr : probes)
        EXPECT_EQ(p.At(pr.x, pr.y), pr.rgb) << pr.x << "," << pr.y;
    // The item's handle is released before the page it refers to.
    TexturePage_Forget(&item);
    Texture_Free(page);
}
// Prints the lit pixels of a few shapes and asserts nothing.
TEST_F(Primitives, DebugDump) {
    const std::vector<std::function<void()>> draws = {
        [] {
            Script("draw_point", {10, 10});
        },
        [] {
            Script("draw_line", {5, 20, 15, 20});
        },
        [] {
            Script("draw_line", {20, 5, 20, 15});
        },
        [] {
            Script("draw_rectangle", {10, 10, 20, 20, 1});
        },
        [] {
            Script("draw_triangle", {10, 10, 30, 10, 10, 30, 1});
        }};
    for (auto& d : draws) {
        Picture p = Frame(d);
        std::string s;
        // Any non-zero read-back counts as lit.
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (p.At(x, y)) s += "(" + std::to_string(x) + "," + std::to_string(y) + ")";
        // Output is cut to 600 characters.
        printf("%s\n", s.substr(0, 600).c_str());
    }
}
