// Shaders on the game window under Xvfb: GLSL texts compiled by the device draw through
// shader_set, uniforms found by name tint what is drawn, the game's own shader draws what the
// fixed-function path draws, and a broken text reports its shader's name and line.
#include "Files/Base/Runner_Block.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Function.h"
#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Primitives.h"
#include "Files/Graphics/Graphics_Profiler.h"
#include "Files/Graphics/Graphics_Services.h"
#include "Files/Graphics/Graphics_Shader.h"
#include "Files/Graphics/Graphics_TextureTable.h"
#include "Files/Graphics/Graphics_TexturedQuads.h"
#include "Files/Graphics/Graphics_Transform.h"
#include "Files/Graphics/Graphics_VertexFormat.h"
#include "Files/Graphics/TextureM.h"
#include "window/Device_Window.h"
#include "window/Window_Picture.h"
#include "unit/Builtin_Call.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {
// The window and every picture read back are 64 by 48; the lights test samples bands at x = 4 to
// 44, all inside this width.
constexpr int W = 64, H = 48;

// The one vertex text shared by the invert, tint and lights shaders and the loaded chunk: it
// transforms the position by the fifth entry of qv_Matrices and hands colour and texture
// coordinate on unchanged.
const char* const kVertex = R"(#version 120
attribute vec3 in_Position;
attribute vec4 in_Colour;
attribute vec2 in_TextureCoord;
varying vec4 v_colour;
varying vec2 v_uv;
uniform mat4 qv_Matrices[5];
void main() {
    gl_Position = qv_Matrices[4] * vec4(in_Position, 1.0);
    v_colour = in_Colour;
    v_uv = in_TextureCoord;
}
)";
// Outputs one minus each colour channel and keeps alpha, so red (1, 0, 0) becomes (0, 1, 1).
const char* const kInvert = R"(#version 120
varying vec4 v_colour;
void main() { gl_FragColor = vec4(1.0 - v_colour.rgb, v_colour.a); }
)";
// One uniform declared with the leading underscore, one without.
const char* const kTint = R"(#version 120
varying vec4 v_colour;
uniform vec4 _u_tint;
uniform vec4 u_add;
void main() { gl_FragColor = v_colour * _u_tint + u_add; }
)";
// The built-in light uniforms, one band of 8 pixels each across the window: light 2's colour,
// light 3's colour, light 3's direction, light 2's position (/ 255), the ambient colour and the
// lighting switch.
const char* const kLights = R"(#version 120
uniform vec4 qv_Lights_Colour[8];
uniform vec4 qv_Lights_Direction[8];
uniform vec4 qv_Lights_PosRange[8];
uniform vec4 qv_AmbientColour;
uniform bool qv_LightingEnabled;
void main() {
    int band = int(gl_FragCoord.x) / 8;
    vec4 c = vec4(0.0);
    if (band == 0) c = qv_Lights_Colour[2];
    else if (band == 1) c = qv_Lights_Colour[3];
    else if (band == 2) c = qv_Lights_Direction[3];
    else if (band == 3) c = qv_Lights_PosRange[2] / 255.0;
    else if (band == 4) c = qv_AmbientColour;
    else if (band == 5) c = qv_LightingEnabled ? vec4(1.0) : vec4(0.0);
    gl_FragColor = vec4(c.rgb, 1.0);
}
)";
// The error is on line 3 of the vertex text.
const char* const kBroken = "#version 120\nvoid main() {\n    gl_Position = undefined_thing;\n}\n";

// A path that cannot be opened gives an empty string rather than an error, which is why the
// passthrough test checks the vertex text is non-empty first.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// Suite setup compiles every shader once; the static indices stay -1 until then and are shared by
// all tests in the suite.
struct Shaders : BuiltinTest {
    static inline bool ready = false;
    static inline int32_t invert = -1, tint = -1, broken = -1, game = -1, lights = -1;
    static inline std::string gameVertex, gameFragment;
    static inline std::string brokenTrace;

    // Places the vertex text in slot 2 and the fragment text in slot 3 of eight source slots, with
    // the other slots null, names the three attributes kVertex declares, and compiles at once so
    // compile errors are traced during setup.
    static ShaderEntry* Add(const char* name, const char* vs, const char* fs) {
        const char* sources[8] = {nullptr, nullptr, vs, fs, nullptr, nullptr, nullptr, nullptr};
        static const char* const attributes[] = {"in_Position", "in_Colour", "in_TextureCoord"};
        ShaderEntry* e = Shader_Add(name, 1, sources, 3, attributes);
        Shader_Compile(e);
        return e;
    }

    // The window opens first and the shaders are compiled only after it opens; each function group
    // is registered only when its first name is not yet found, so other suites that registered
    // them already are left alone.
    static void SetUpTestSuite() {
        ready = Test_OpenDeviceWindow("Shader test", W, H);
        if (!ready) return;
        int32_t id;
        if (!Code_Function_Find("draw_rectangle", &id)) Primitive_RegisterFunctions();
        if (!Code_Function_Find("shader_set", &id)) Shader_RegisterFunctions();
        if (!Code_Function_Find("d3d_light_enable", &id)) D3D_RegisterFunctions();
        // Empties the table so the indices below come from a fresh table.
        Shader_FreeAll();
        invert = Add("sh_invert", kVertex, kInvert)->index;
        tint = Add("sh_tint", kVertex, kTint)->index;
        lights = Add("sh_lights", kVertex, kLights)->index;
        // Take follows the broken shader's Add directly, so brokenTrace holds that shader's
        // compile report alone.
        TraceCapture trace;
        broken = Add("sh_broken", kBroken, kInvert)->index;
        brokenTrace = trace.Take();
        gameVertex = ReadFile(WARPLINE_SOURCE_DIR "/assets/shaders/passthrough.glsl.vsh");
        gameFragment = ReadFile(WARPLINE_SOURCE_DIR "/assets/shaders/passthrough.glsl.fsh");
        game = Add("sh_passthrough", gameVertex.c_str(), gameFragment.c_str())->index;
    }
    // When the window never opened, nothing was compiled and there is no window to close.
    static void TearDownTestSuite() {
        if (!ready) return;
        Shader_FreeAll();
        Test_CloseDeviceWindow();
    }
    void SetUp() override {
        BuiltinTest::SetUp();
        if (!ready) GTEST_SKIP() << "no X display";
        Test_PlainDrawingState();
    }
    // One frame with draw() in it; the shader is reset before the frame's picture is shown.
    static Picture Frame(const std::function<void()>& draw) {
        return DrawFrame(W, H, [&] {
            draw();
            CallNamed("shader_reset", {});
        });
    }
    // The square spans 10 to 20 on both axes, so the probes at (15, 15) fall inside it.
    static void Rectangle(int32_t colour) {
        Graphics_SetColour(colour);
        CallNamed("draw_rectangle", {10, 10, 20, 20, 0});
    }
};

// The second square, at 30 to 40, is drawn after shader_reset, and the gap at x = 25 stays at the
// frame's black clear.
TEST_F(Shaders, InvertingShaderDrawsTheInverseAndResetReturnsToPlainDrawing) {
    Picture p = Frame([] {
        CallNamed("shader_set", {invert});
        Rectangle(0x0000FF); // red
        CallNamed("shader_reset", {});
        Graphics_SetColour(0x0000FF);
        CallNamed("draw_rectangle", {30, 10, 40, 20, 0});
    });
    // Script red 0x0000FF is (1, 0, 0); inverted it is (0, 1, 1), which the picture, in 0xRRGGBB
    // order, reads as 0x00FFFF, while plain red reads 0xFF0000.
    EXPECT_EQ(p.At(15, 15), 0x00FFFFu);
    EXPECT_EQ(p.At(35, 15), 0xFF0000u);
    EXPECT_EQ(p.At(25, 15), 0u);
    EXPECT_EQ(CallNamed("shader_is_compiled", {invert}).Real(), 1);
}

TEST_F(Shaders, UniformsByNameTintWhatIsDrawn) {
    ShaderEntry* e = Shader_Get(tint);
    // The script's name "u_tint" finds the uniform declared "_u_tint", the same location
    // Shader_FindUniform returns for the underscored name.
    int32_t t = int32_t(CallNamed("shader_get_uniform", {tint, "u_tint"}).Real());
    int32_t a = int32_t(CallNamed("shader_get_uniform", {tint, "u_add"}).Real());
    EXPECT_GE(t, 0);
    EXPECT_GE(a, 0);
    EXPECT_EQ(t, Shader_FindUniform(e, "_u_tint"));
    EXPECT_EQ(CallNamed("shader_get_uniform", {tint, "nothing"}).Real(), -1);
    // A name that exists only in another shader gives -1, like an unknown name.
    EXPECT_EQ(CallNamed("shader_get_uniform", {invert, "u_tint"}).Real(), -1);
    Picture p = Frame([&] {
        CallNamed("shader_set", {tint});
        // White times tint (0, 1, 1, 1) plus zero gives (0, 1, 1), read as 0x00FFFF.
        CallNamed("shader_set_uniform_f", {t, 0, 1, 1, 1});
        CallNamed("shader_set_uniform_f", {a, 0, 0, 0, 0});
        Rectangle(0xFFFFFF);
        // One value leaves the others 0; an integer setter on a float uniform writes whole numbers.
        CallNamed("shader_set_uniform_f", {t, 1});
        // 0.9 and 1.9 are written as 0 and 1, so add is (0, 0, 1, 1); white times tint (1, 0, 0,
        // 0) plus add gives (1, 0, 1, 1), read as 0xFF00FF.
        CallNamed("shader_set_uniform_i", {a, 0, 0.9, 1.9, 1});
        CallNamed("draw_rectangle", {30, 10, 40, 20, 0});
    });
    EXPECT_EQ(p.At(15, 15), 0x00FFFFu);
    EXPECT_EQ(p.At(35, 15), 0xFF00FFu);
    // The array form fills the uniform from the script's array.
    Value values;
    // Builds the script array 0, 1, 0, 1, 0, 0; the vec4 tint takes (0, 1, 0, 1), so white with no
    // add reads 0x00FF00.
    for (int i = 0; i < 6; ++i) {
        Value item(i == 1 || i == 3 ? 1.0 : 0.0);
        Code_SetArrayElement(&values.v, &item.v, i);
    }
    p = Frame([&] {
        CallNamed("shader_set", {tint});
        CallNamed("shader_set_uniform_f_array", {t, values});
        CallNamed("shader_set_uniform_f", {a, 0, 0, 0, 0});
        Rectangle(0xFFFFFF);
    });
    EXPECT_EQ(p.At(15, 15), 0x00FF00u);
    EXPECT_TRUE(Quiet());
}

TEST_F(Shaders, TheLightsReachTheShaderWhenItIsSet) {
    // Light 2 sits at (51, 102, 153) with range 204 and script colour 0x336699; its colour reads
    // 0x996633 in 0xRRGGBB, and its position / 255 is (0.2, 0.4, 0.6), which also reads 0x336699.
    CallNamed("d3d_light_define_point", {2, 51, 102, 153, 204, 0x336699});
    CallNamed("d3d_light_enable", {2, 1});
    // While light 3 is disabled its colour band reads 0, but its direction band reads 0xFF0000 in
    // both frames.
    CallNamed("d3d_light_define_direction", {3, -2, 0, 0, 0xFFFFFF}); // defined, not enabled
    CallNamed("d3d_light_define_ambient", {0x102030});
    CallNamed("d3d_set_lighting", {1});
    // Samples the middle of each 8-pixel band, x = 8k + 4, on row 15 inside the strip.
    auto bands = [](const Picture& p) {
        std::vector<uint32_t> out;
        for (int k = 0; k < 6; ++k) out.push_back(p.At(8 * k + 4, 15));
        return out;
    };
    auto strip = [] {
        CallNamed("shader_set", {lights});
        Graphics_SetColour(0xFFFFFF);
        CallNamed("draw_rectangle", {0, 10, W, 20, 0});
    };
    // The ambient script colour 0x102030 reads 0x302010, and the lighting switch band is white
    // because lighting is on.
    EXPECT_EQ(bands(Frame(strip)), (std::vector<uint32_t>{0x996633, 0, 0xFF0000, 0x336699, 0x302010, 0xFFFFFF}));
    // Lights changed afterwards reach the shader the next time it becomes current.
    CallNamed("d3d_light_enable", {3, 1});
    CallNamed("d3d_set_lighting", {0});
    // Light 3's colour band turns white once it is enabled, and the switch band turns 0 with
    // lighting off.
    EXPECT_EQ(bands(Frame(strip)), (std::vector<uint32_t>{0x996633, 0xFFFFFF, 0xFF0000, 0x336699, 0x302010, 0}));
    EXPECT_TRUE(Quiet());
    // Disables both lights and replaces the table with a default one, so later tests start with
    // none of these lights.
    for (int i = 2; i < 4; ++i) CallNamed("d3d_light_enable", {i, 0});
    D3D_Lights = D3DLightTable();
}

TEST_F(Shaders, TheGameShaderDrawsWhatPlainDrawingDraws) {
    ASSERT_FALSE(gameVertex.empty());
    EXPECT_EQ(CallNamed("shader_is_compiled", {game}).Real(), 1);
    // The passthrough text's sampler qv_BaseTexture is expected at index 0.
    EXPECT_EQ(CallNamed("shader_get_sampler_index", {game, "qv_BaseTexture"}).Real(), 0);
    int32_t texture = Test_PatternTexture([](int i, int j) { return uint32_t(40 + 60 * i) << 16 | uint32_t(40 + 60 * j) << 8 | 0x80; });
    // Each texel four pixels wide.
    auto quad = [&] { Texture_DrawExt(texture, 0, 0, 8, 8, 4, 4, 0, 0xFFFFFF, 1); };
    Picture plain = Frame(quad);
    Picture shaded = Frame([&] {
        CallNamed("shader_set", {game});
        quad();
    });
    EXPECT_EQ(plain.At(9, 9), shaded.At(9, 9));
    EXPECT_EQ(plain.At(22, 22), shaded.At(22, 22));
    // The two probes must differ, so matching pictures cannot come from a blank or single-colour
    // frame.
    EXPECT_NE(plain.At(9, 9), plain.At(22, 22));
    EXPECT_TRUE(plain == shaded);
    Texture_Free(texture);
}

// Only the vertex text is broken, so fragmentError stays false and there is no program; compiling
// fails quietly, and the fatal report comes only when the shader is set.
TEST_F(Shaders, ABrokenTextGivesItsNameAndLineAndEndsTheGameWhenSet) {
    ShaderEntry* e = Shader_Get(broken);
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->HasError());
    EXPECT_FALSE(e->fragmentError);
    EXPECT_FALSE(e->program);
    EXPECT_NE(e->errorText.find("0:3"), std::string::npos) << e->errorText;
    // rfind at position 0 checks that the trace starts with this header.
    EXPECT_EQ(brokenTrace.rfind("Error in vertex shader \"sh_broken\":\n\n ", 0), 0u) << brokenTrace;
    EXPECT_EQ(CallNamed("shader_is_compiled", {broken}).Real(), 0);
    EXPECT_TRUE(Quiet());
    Frame([] { CallNamed("shader_set", {broken}); });
    EXPECT_TRUE(Code_Error_FatalReported);
    EXPECT_TRUE(Reported("FATAL ERROR in Vertex Shader compilation\n\nShaderName: sh_broken"));
    // Nothing is set on a failed shader.
    EXPECT_EQ(CallNamed("shader_get_uniform", {broken, "u"}).Real(), -1);
}

TEST_F(Shaders, ArgumentErrors) {
    struct Case {
        const char* name;
        std::vector<Value> args;
        const char* message;
    };
    // Values are copied into each call.
    auto call = [](const char* name, const std::vector<Value>& args) {
        int32_t id = -1;
        EXPECT_TRUE(Code_Function_Find(name, &id));
        std::vector<ScriptValue> a;
        for (const Value& x : args) {
            ScriptValue c{};
            Code_CopyValue(&c, &x.v);
            a.push_back(c);
        }
        Value r;
        BuiltinFunctions[id].function(&r.v, nullptr, nullptr, int32_t(a.size()), a.empty() ? nullptr : a.data());
        for (ScriptValue& c : a) Code_FreeValue(&c);
        return r.v.real;
    };
    const std::vector<Case> cases = {
        {"shader_set", {}, "shader_set: Illegal argument count"},
        {"shader_set", {"x"}, "Illegal argument type"},
        {"shader_set", {99}, "Illegal shader handle"},
        {"shader_reset", {1}, "shader_set: Illegal argument count"},
        {"shader_is_compiled", {-1}, "Illegal shader handle"},
        {"shader_get_uniform", {0, 1}, "Illegal argument type"},
        {"shader_get_sampler_index", {0}, "shader_get_sampler_index: Illegal argument count"},
        {"shader_set_uniform_f", {0}, "shader_set_uniform_f: Illegal argument count"},
        {"shader_set_uniform_i", {0, 1, 2, 3, 4, 5}, "shader_set_uniform_i: Illegal argument count"},
        {"shader_set_uniform_f", {0, "a"}, "Illegal argument type"},
        {"shader_set_uniform_f_array", {0, 1}, "Illegal argument type"},
        {"shader_set_uniform_matrix_array", {0}, "shader_set_uniform_matrix: Illegal argument count"},
        {"shaders_are_supported", {1}, "shaders_are_supported: Illegal argument count"},
        {"texture_set_stage", {0, 5}, "texture_set_stage: illegal texture provided, This looks like a sprite or background ID."},
        {"texture_get_texel_width", {7}, "texture_get_texel_width: illegal texture provided"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        call(c.name, c.args);
        EXPECT_TRUE(Reported(c.message));
    }
    // Quiet answers.
    EXPECT_EQ(call("shader_set", {-1}), -1);
    EXPECT_EQ(call("texture_set_stage", {9, -1}), -1);
    EXPECT_EQ(call("texture_get_texel_height", {-1}), 1);
    EXPECT_EQ(call("shaders_are_supported", {}), 1);
    EXPECT_TRUE(Quiet());
}

TEST_F(Shaders, TexelSizeOfATexture) {
    int32_t texture = Test_PatternTexture([](int, int) { return 0xFFFFFFu; });
    TextureM* t = Texture_GetDeviceTexture(texture);
    ASSERT_TRUE(t);
    EXPECT_DOUBLE_EQ(CallNamed("texture_get_texel_width", {texture}).Real(), 1.0 / t->Width());
    EXPECT_DOUBLE_EQ(CallNamed("texture_get_texel_height", {texture}).Real(), 1.0 / t->Height());
    Texture_Free(texture);
}

TEST_F(Shaders, TheChunkIsReadIntoTheTable) {
    // A file image: a list of two records (the first none), then one record and its texts.
    std::vector<uint8_t> file(16, 0);
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) file.push_back(uint8_t(v >> (8 * i)));
    };
    // Writes a length word, then the bytes and a terminating zero, and returns the offset of the
    // first byte.
    auto text = [&](const std::string& s) {
        u32(uint32_t(s.size()));
        uint32_t at = uint32_t(file.size());
        file.insert(file.end(), s.begin(), s.end());
        file.push_back(0);
        return at;
    };
    uint32_t name = text("sh_loaded"), vs = text(kVertex), fs = text(kInvert), attr = text("in_Position");
    uint32_t payload = uint32_t(file.size());
    // The list holds two entries: the first is 0, meaning no record, and the second points to the
    // record just after these three words.
    u32(2), u32(0), u32(payload + 12);
    // After the name offset and a 1 come eight source offsets, laid out like Add's slots, with the
    // vertex and fragment texts in positions 2 and 3; the attribute count and offsets follow.
    u32(name), u32(1), u32(0), u32(0), u32(vs), u32(fs), u32(0), u32(0), u32(0), u32(0);
    u32(1), u32(attr);
    file.push_back(0);
    // One extra zero byte is pushed past the end, and neither the block size nor the chunk length
    // counts it.
    ResourceBlock block{file.data(), uint32_t(file.size() - 1)};
    int32_t before = Shader_Count();
    ASSERT_TRUE(Shader_LoadChunk(file.data() + payload, uint32_t(file.size() - 1 - payload), block));
    ASSERT_EQ(Shader_Count(), before + 1);
    ShaderEntry* e = Shader_Get(before);
    EXPECT_STREQ(e->name, "sh_loaded");
    EXPECT_TRUE(e->program);
    // The loaded shader's matrices field must be the location of qv_Matrices, which kVertex
    // declares.
    EXPECT_EQ(e->matrices, Shader_FindUniform(e, "qv_Matrices"));
    EXPECT_GE(e->matrices, 0);
    EXPECT_EQ(e->attributeCount, 1);
    // A record whose attribute list runs past the file is refused.
    WriteU32(file.data() + payload + 12 + 40, 1000);
    TraceCapture trace;
    // The table keeps its size, so a refused chunk adds no entry.
    EXPECT_FALSE(Shader_LoadChunk(file.data() + payload, uint32_t(file.size() - 1 - payload), block));
    EXPECT_EQ(Shader_Count(), before + 1);
}
} // namespace
