// D3D9_Pipeline: render, sampler and texture-stage states, transforms, the viewport, Clear, the
// fixed-function programs of the 2-D path, and drawing. States keep their Direct3D values and
// reach GL lazily before each draw or clear, through a cache that drops repeated values.
#include "d3d9/D3D9_Internal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace host::d3d9 {

namespace {
using State = Device9::State;
State& S(Device9* d) { return DeviceAccess::S(d); }

constexpr DWORD FloatBits(float f) {
    return f == 1.0f ? 0x3F800000u : f == 64.0f ? 0x42800000u : 0u;
}

GLenum CompareFunc(DWORD v) { return (v >= D3DCMP_NEVER && v <= D3DCMP_ALWAYS) ? GL_NEVER + (v - 1) : GL_ALWAYS; }

GLenum BlendFactor(DWORD v, GLenum fallback) {
    static const GLenum map[] = {
        0, GL_ZERO, GL_ONE, GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA,
        GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA_SATURATE,
        GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_CONSTANT_COLOR, GL_ONE_MINUS_CONSTANT_COLOR,
        GL_SRC1_COLOR, GL_ONE_MINUS_SRC1_COLOR};
    return (v >= 1 && v <= 17) ? map[v] : fallback;
}

GLenum BlendEquation(DWORD v) {
    switch (v) {
    case D3DBLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN: return GL_MIN;
    case D3DBLENDOP_MAX: return GL_MAX;
    default: return GL_FUNC_ADD;
    }
}

// The GL blend factors of the render states (source, destination).
void BlendFactors(const DWORD* rs, GLenum* src, GLenum* dst) {
    *src = BlendFactor(rs[D3DRS_SRCBLEND], GL_ONE);
    *dst = BlendFactor(rs[D3DRS_DESTBLEND], GL_ZERO);
    if (rs[D3DRS_SRCBLEND] == D3DBLEND_BOTHSRCALPHA) *src = GL_SRC_ALPHA, *dst = GL_ONE_MINUS_SRC_ALPHA;
    if (rs[D3DRS_SRCBLEND] == D3DBLEND_BOTHINVSRCALPHA) *src = GL_ONE_MINUS_SRC_ALPHA, *dst = GL_SRC_ALPHA;
}

void Toggle(GLenum cap, bool on) { on ? glEnable(cap) : glDisable(cap); }

void Multiply(const Matrix& a, const Matrix& b, Matrix& out) {
    Matrix r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) r.m[i][j] += a.m[i][k] * b.m[k][j];
    out = r;
}

Matrix Identity() {
    Matrix m{};
    for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
    return m;
}

UINT VertexCount(PrimitiveType type, UINT primitives) {
    switch (type) {
    case D3DPT_POINTLIST: return primitives;
    case D3DPT_LINELIST: return primitives * 2;
    case D3DPT_LINESTRIP: return primitives + 1;
    case D3DPT_TRIANGLELIST: return primitives * 3;
    case D3DPT_TRIANGLESTRIP: case D3DPT_TRIANGLEFAN: return primitives + 2;
    default: return 0;
    }
}

GLenum DrawMode(PrimitiveType type) {
    static const GLenum map[] = {0, GL_POINTS, GL_LINES, GL_LINE_STRIP, GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN};
    return map[type];
}

// Stage 0 of the texture stages, reduced to what the fixed-function programs tell apart.
enum : uint32_t { OpDiffuse = 0, OpSelect1 = 1, OpSelect2 = 2, OpModulate = 3 };
uint32_t StageOp(DWORD op) {
    switch (op) {
    case D3DTOP_DISABLE: return OpDiffuse;
    case D3DTOP_SELECTARG1: return OpSelect1;
    case D3DTOP_SELECTARG2: return OpSelect2;
    default: return OpModulate;
    }
}
uint32_t StageArg(DWORD arg) { return (arg & 0xF) == D3DTA_TEXTURE ? 1 : 0; } // 1 texture, 0 diffuse

enum : uint32_t { KeyLit = 1u << 9, KeyFog = 1u << 10 };

uint32_t FixedKey(const State& s) {
    const DWORD* t = s.tss[0];
    uint32_t key = s.textures[0] ? 1 : 0;
    key |= StageOp(t[D3DTSS_COLOROP]) << 1 | StageArg(t[D3DTSS_COLORARG1]) << 3 | StageArg(t[D3DTSS_COLORARG2]) << 4;
    DWORD alphaOp = t[D3DTSS_COLOROP] == D3DTOP_DISABLE ? D3DTOP_DISABLE : t[D3DTSS_ALPHAOP];
    key |= StageOp(alphaOp) << 5 | StageArg(t[D3DTSS_ALPHAARG1]) << 7 | StageArg(t[D3DTSS_ALPHAARG2]) << 8;
    if (s.rs[D3DRS_LIGHTING]) key |= KeyLit;
    if (s.rs[D3DRS_FOGENABLE] && s.rs[D3DRS_FOGTABLEMODE] == D3DFOG_LINEAR) key |= KeyFog;
    return key;
}

std::string StageExpr(uint32_t op, uint32_t a1, uint32_t a2, const char* swizzle) {
    auto arg = [&](uint32_t a) { return std::string(a ? "t" : "d") + swizzle; };
    switch (op) {
    case OpSelect1: return arg(a1);
    case OpSelect2: return arg(a2);
    case OpModulate: return arg(a1) + " * " + arg(a2);
    default: return std::string("d") + swizzle;
    }
}

// Lighting as the fixed-function pipeline does it, in camera space: the material's emissive and
// ambient colours (the ambient one times the ambient state, both folded into qv_Ambient) plus the
// vertex colour times every enabled light's diffuse colour, weighted by the angle to the normal
// and, for a point light within its range, by 1 / (a0 + a1 d + a2 d^2). The lit alpha is the
// vertex's. A light's w in qv_LightPosition: 0 off, 1 point, 3 directional.
const char* const kLighting =
    "uniform mat4 qv_WV;\n"
    "uniform mat3 qv_NormalMatrix;\n"
    "uniform vec4 qv_LightDiffuse[8];\n"
    "uniform vec4 qv_LightPosition[8];\n"
    "uniform vec4 qv_LightDirection[8];\n"
    "uniform vec4 qv_LightAttenuation[8];\n"
    "uniform vec4 qv_Ambient;\n"
    "vec4 qv_Light(vec3 position, vec3 normal, vec4 colour) {\n"
    "    vec3 p = (qv_WV * vec4(position, 1.0)).xyz;\n"
    "    vec3 n = qv_NormalMatrix * normal;\n"
    "    vec3 diffuse = vec3(0.0);\n"
    "    for (int i = 0; i < 8; ++i) {\n"
    "        float type = qv_LightPosition[i].w;\n"
    "        if (type == 0.0) continue;\n"
    "        vec3 l = qv_LightDirection[i].xyz;\n"
    "        float weight = 1.0;\n"
    "        if (type < 2.0) {\n"
    "            vec3 d = qv_LightPosition[i].xyz - p;\n"
    "            float dist = length(d);\n"
    "            vec4 a = qv_LightAttenuation[i];\n"
    "            if (dist > a.w) continue;\n"
    "            l = dist > 0.0 ? d / dist : vec3(0.0);\n"
    "            float k = a.x + a.y * dist + a.z * dist * dist;\n"
    "            weight = k > 0.0 ? 1.0 / k : 1.0;\n"
    "        }\n"
    "        diffuse += qv_LightDiffuse[i].rgb * (max(dot(n, l), 0.0) * weight);\n"
    "    }\n"
    "    return vec4(clamp(qv_Ambient.rgb + colour.rgb * diffuse, 0.0, 1.0), colour.a);\n"
    "}\n";

// Linear table fog: on the pixel's depth (0..1) for an orthographic projection, on its camera
// distance (the w of the projection) when the projection's m[2][3] is 1; qv_Fog is (start, end,
// 1 for the distance).
const char* const kFog =
    "uniform vec4 qv_FogColour;\n"
    "uniform vec3 qv_Fog;\n"
    "vec4 qv_Fogged(vec4 colour) {\n"
    "    float c = qv_Fog.z > 0.5 ? 1.0 / gl_FragCoord.w : gl_FragCoord.z;\n"
    "    float range = qv_Fog.y - qv_Fog.x;\n"
    "    float f = range != 0.0 ? clamp((qv_Fog.y - c) / range, 0.0, 1.0) : (c < qv_Fog.y ? 1.0 : 0.0);\n"
    "    return vec4(mix(qv_FogColour.rgb, colour.rgb, f), colour.a);\n"
    "}\n";

ProgramSlots BuildFixedProgram(Device9* d, uint32_t key) {
    std::string vs =
        "#version 120\n"
        "attribute vec4 in_Position;\n"
        "attribute vec4 in_Colour;\n"
        "attribute vec2 in_TextureCoord;\n"
        "attribute vec3 in_Normal;\n"
        "uniform mat4 qv_WVP;\n"
        "varying vec2 v_TexCoord;\n";
    if (key & KeyLit) vs += kLighting;
    vs += "void main() {\n"
          "    gl_Position = qv_WVP * vec4(in_Position.xyz, 1.0);\n";
    vs += (key & KeyLit) ? "    gl_FrontColor = qv_Light(in_Position.xyz, in_Normal, in_Colour);\n"
                         : "    gl_FrontColor = in_Colour;\n";
    vs += "    v_TexCoord = in_TextureCoord;\n"
          "}\n";
    // A stage without a texture reads white.
    std::string fs = "#version 120\nuniform sampler2D qv_BaseTexture;\nvarying vec2 v_TexCoord;\n";
    if (key & KeyFog) fs += kFog;
    fs += "void main() {\n    vec4 d = gl_Color;\n";
    fs += (key & 1) ? "    vec4 t = texture2D(qv_BaseTexture, v_TexCoord);\n" : "    vec4 t = vec4(1.0);\n";
    fs += "    gl_FragColor = vec4(" + StageExpr((key >> 1) & 3, (key >> 3) & 1, (key >> 4) & 1, ".rgb") + ", " +
          StageExpr((key >> 5) & 3, (key >> 7) & 1, (key >> 8) & 1, ".a") + ");\n";
    if (key & KeyFog) fs += "    gl_FragColor = qv_Fogged(gl_FragColor);\n";
    fs += "}\n";
    ProgramSlots slots;
    GLuint v = Shader_Compile(d, ShaderStage::Vertex, vs.c_str(), nullptr);
    GLuint f = Shader_Compile(d, ShaderStage::Pixel, fs.c_str(), nullptr);
    if (v && f) slots.program = Program_Link(d, v, f, nullptr, 0, nullptr);
    if (v) glDeleteShader(v);
    if (f) glDeleteShader(f);
    Program_Slots(slots);
    return slots;
}

float StateFloat(DWORD bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// The inverse of a row-vector matrix's upper 3x3, transposed: what turns normals. A matrix
// without an inverse leaves its own 3x3.
void NormalMatrix(const Matrix& m, float out[9]) {
    const float(*a)[4] = m.m;
    float c[3][3] = {{a[1][1] * a[2][2] - a[1][2] * a[2][1], a[1][2] * a[2][0] - a[1][0] * a[2][2], a[1][0] * a[2][1] - a[1][1] * a[2][0]},
                     {a[0][2] * a[2][1] - a[0][1] * a[2][2], a[0][0] * a[2][2] - a[0][2] * a[2][0], a[0][1] * a[2][0] - a[0][0] * a[2][1]},
                     {a[0][1] * a[1][2] - a[0][2] * a[1][1], a[0][2] * a[1][0] - a[0][0] * a[1][2], a[0][0] * a[1][1] - a[0][1] * a[1][0]}};
    float det = a[0][0] * c[0][0] + a[0][1] * c[0][1] + a[0][2] * c[0][2];
    // c holds the cofactors: inverse = transpose(c) / det, so its transpose is c / det. Stored
    // row-major for the row-vector product, which GL reads as the column-vector one.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) out[i * 3 + j] = det != 0 ? c[i][j] / det : a[i][j];
}

// The lighting and fog values of a device program, sent when they changed.
void ApplyFixedUniforms(State& s, ProgramSlots& slots, uint32_t key) {
    if (!(key & (KeyLit | KeyFog)) || slots.fixedGeneration == s.fixedGeneration) return;
    slots.fixedGeneration = s.fixedGeneration;
    if (key & KeyLit) {
        Matrix wv;
        Multiply(s.world, s.view, wv);
        glUniformMatrix4fv(slots.wv, 1, GL_FALSE, &wv.m[0][0]);
        float n[9];
        NormalMatrix(wv, n);
        glUniformMatrix3fv(slots.normalMatrix, 1, GL_FALSE, n);
        float diffuse[32] = {}, position[32] = {}, direction[32] = {}, attenuation[32] = {};
        const Matrix& v = s.view;
        for (DWORD i = 0; i < MaxLights; ++i) {
            const Light& l = s.lights[i];
            if (!s.lightEnabled[i] || (l.Type != D3DLIGHT_POINT && l.Type != D3DLIGHT_DIRECTIONAL)) continue;
            float* p = position + 4 * i;
            float* dir = direction + 4 * i;
            diffuse[4 * i] = l.Diffuse.r, diffuse[4 * i + 1] = l.Diffuse.g, diffuse[4 * i + 2] = l.Diffuse.b;
            p[3] = float(l.Type);
            const Vector3& q = l.Position;
            for (int c = 0; c < 3; ++c) p[c] = q.x * v.m[0][c] + q.y * v.m[1][c] + q.z * v.m[2][c] + v.m[3][c];
            const Vector3& t = l.Direction;
            float e[3], len = 0;
            for (int c = 0; c < 3; ++c) {
                e[c] = t.x * v.m[0][c] + t.y * v.m[1][c] + t.z * v.m[2][c];
                len += e[c] * e[c];
            }
            len = std::sqrt(len);
            for (int c = 0; c < 3; ++c) dir[c] = len > 0 ? -e[c] / len : 0.0f;
            float* a = attenuation + 4 * i;
            a[0] = l.Attenuation0, a[1] = l.Attenuation1, a[2] = l.Attenuation2, a[3] = l.Range;
        }
        glUniform4fv(slots.lightDiffuse, 8, diffuse);
        glUniform4fv(slots.lightPosition, 8, position);
        glUniform4fv(slots.lightDirection, 8, direction);
        glUniform4fv(slots.lightAttenuation, 8, attenuation);
        ColourFloats g(s.rs[D3DRS_AMBIENT]);
        const Material& m = s.material;
        glUniform4f(slots.ambient, m.Emissive.r + m.Ambient.r * g.rgba[0], m.Emissive.g + m.Ambient.g * g.rgba[1],
                    m.Emissive.b + m.Ambient.b * g.rgba[2], 1.0f);
    }
    if (key & KeyFog) {
        ColourFloats c(s.rs[D3DRS_FOGCOLOR]);
        glUniform4fv(slots.fogColour, 1, c.rgba);
        glUniform3f(slots.fog, StateFloat(s.rs[D3DRS_FOGSTART]), StateFloat(s.rs[D3DRS_FOGEND]),
                    s.proj.m[2][3] == 1.0f ? 1.0f : 0.0f);
    }
}

void ApplyViewport(State& s) {
    Viewport& c = s.gl.viewport;
    const Viewport& v = s.vp;
    if (s.gl.valid && std::memcmp(&c, &v, sizeof v) == 0) return;
    glViewport(static_cast<GLint>(v.X), static_cast<GLint>(v.Y), static_cast<GLsizei>(v.Width), static_cast<GLsizei>(v.Height));
    glDepthRange(v.MinZ, v.MaxZ);
    c = v;
}

void ApplyRenderStates(State& s) {
    GLCache& g = s.gl;
    if (!s.rsDirty && g.valid) return;
    const DWORD* rs = s.rs;
    bool all = !g.valid;
    auto flag = [&](GLenum cap, bool want, bool& have) {
        if (all || want != have) Toggle(cap, want);
        have = want;
    };
    flag(GL_DEPTH_TEST, rs[D3DRS_ZENABLE] != 0 && s.depth, g.depthTest);
    if (GLenum f = CompareFunc(rs[D3DRS_ZFUNC]); all || f != g.depthFunc) glDepthFunc(g.depthFunc = f);
    if (bool m = rs[D3DRS_ZWRITEENABLE] != 0; all || m != g.depthMask) {
        glDepthMask(m);
        g.depthMask = m;
    }
    GLenum fill = rs[D3DRS_FILLMODE] == D3DFILL_POINT ? GL_POINT : rs[D3DRS_FILLMODE] == D3DFILL_WIREFRAME ? GL_LINE : GL_FILL;
    if (all || fill != g.polygonMode) glPolygonMode(GL_FRONT_AND_BACK, g.polygonMode = fill);
    GLenum shade = rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT ? GL_FLAT : GL_SMOOTH;
    if (all || shade != g.shadeModel) glShadeModel(g.shadeModel = shade);

    flag(GL_ALPHA_TEST, rs[D3DRS_ALPHATESTENABLE] != 0, g.alphaTest);
    GLenum af = CompareFunc(rs[D3DRS_ALPHAFUNC]);
    GLfloat ar = static_cast<GLfloat>(rs[D3DRS_ALPHAREF] & 0xFF) / 255.0f;
    if (all || af != g.alphaFunc || ar != g.alphaRef) glAlphaFunc(g.alphaFunc = af, g.alphaRef = ar);

    flag(GL_BLEND, rs[D3DRS_ALPHABLENDENABLE] != 0, g.blend);
    GLenum src, dst;
    BlendFactors(rs, &src, &dst);
    if (all || src != g.blendSrc || dst != g.blendDst) glBlendFunc(g.blendSrc = src, g.blendDst = dst);
    if (GLenum eq = BlendEquation(rs[D3DRS_BLENDOP]); all || eq != g.blendEq) glBlendEquation(g.blendEq = eq);
    if (DWORD bc = rs[D3DRS_BLENDFACTOR]; all || bc != g.blendColour) {
        ColourFloats f(bc);
        glBlendColor(f.rgba[0], f.rgba[1], f.rgba[2], f.rgba[3]);
        g.blendColour = bc;
    }

    // The epilogue's flip of y turns GL's windings round: what is counter-clockwise on the
    // screen (row 0 at the top) is clockwise for GL, its back face.
    DWORD cull = rs[D3DRS_CULLMODE];
    flag(GL_CULL_FACE, cull == D3DCULL_CW || cull == D3DCULL_CCW, g.cull);
    if (g.cull) {
        GLenum face = cull == D3DCULL_CCW ? GL_BACK : GL_FRONT;
        if (all || face != g.cullFace) glCullFace(g.cullFace = face);
    }
    if (DWORD m = rs[D3DRS_COLORWRITEENABLE] & 0xF; all || m != g.colourMask) {
        glColorMask(m & 1, (m >> 1) & 1, (m >> 2) & 1, (m >> 3) & 1);
        g.colourMask = m;
    }
    flag(GL_DITHER, rs[D3DRS_DITHERENABLE] != 0, g.dither);
    flag(GL_SCISSOR_TEST, false, g.scissor);
    if (all) glFrontFace(GL_CCW);
    s.rsDirty = false;
}

GLenum AddressMode(DWORD v) {
    switch (v) {
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    case D3DTADDRESS_WRAP: return GL_REPEAT;
    default: return GL_CLAMP_TO_EDGE;
    }
}

// (min, mag, mip, u, v) packed; the filters point (0) or linear (1), mip none (0) point (1) linear (2).
uint32_t SamplerKey(const DWORD* st) {
    auto lin = [](DWORD f) { return f >= D3DTEXF_LINEAR ? 1u : 0u; };
    uint32_t mip = st[D3DSAMP_MIPFILTER] == D3DTEXF_NONE ? 0 : st[D3DSAMP_MIPFILTER] == D3DTEXF_POINT ? 1 : 2;
    return lin(st[D3DSAMP_MINFILTER]) | lin(st[D3DSAMP_MAGFILTER]) << 1 | mip << 2 | (st[D3DSAMP_ADDRESSU] & 7) << 4 |
           (st[D3DSAMP_ADDRESSV] & 7) << 8;
}

void SamplerParams(uint32_t key, void (*set)(GLuint, GLenum, GLint), GLuint target) {
    static const GLenum minFilters[2][3] = {{GL_NEAREST, GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST_MIPMAP_LINEAR},
                                            {GL_LINEAR, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_LINEAR}};
    set(target, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minFilters[key & 1][(key >> 2) & 3]));
    set(target, GL_TEXTURE_MAG_FILTER, (key & 2) ? GL_LINEAR : GL_NEAREST);
    set(target, GL_TEXTURE_WRAP_S, static_cast<GLint>(AddressMode((key >> 4) & 7)));
    set(target, GL_TEXTURE_WRAP_T, static_cast<GLint>(AddressMode((key >> 8) & 7)));
}

void SetTexParam(GLuint, GLenum name, GLint value) { glTexParameteri(GL_TEXTURE_2D, name, value); }
void SetSamplerParam(GLuint sampler, GLenum name, GLint value) { glSamplerParameteri(sampler, name, value); }

void ApplyTextures(State& s) {
    uint32_t dirty = s.gl.valid ? (s.textureDirty | s.samplerDirty) : ~0u;
    for (DWORD stage = 0; dirty && stage < MaxTextureStages; ++stage, dirty >>= 1) {
        if (!(dirty & 1)) continue;
        Texture9* t = s.textures[stage];
        const GLuint copy = s.sampledCopies[stage];
        GLuint name = copy ? copy : t ? t->texture_ : 0;
        uint32_t key = SamplerKey(s.samp[stage]);
        if (s.gl.boundTexture[stage] != name || !s.samplerObjects) {
            glActiveTexture(GL_TEXTURE0 + stage);
            glBindTexture(GL_TEXTURE_2D, name);
            s.gl.boundTexture[stage] = name;
            // Without sampler objects the stage's filter and address live in the texture.
            if (copy && !s.samplerObjects) {
                SamplerParams(key, SetTexParam, 0);
            } else if (t && !s.samplerObjects && t->samplerKey_ != key) {
                SamplerParams(key, SetTexParam, 0);
                t->samplerKey_ = key;
            }
        }
        if (s.samplerObjects) {
            GLuint& sampler = s.samplers[key];
            if (!sampler) {
                glGenSamplers(1, &sampler);
                SamplerParams(key, SetSamplerParam, sampler);
            }
            if (s.gl.boundSampler[stage] != sampler) {
                glBindSampler(stage, sampler);
                s.gl.boundSampler[stage] = sampler;
            }
        }
    }
    s.textureDirty = s.samplerDirty = 0;
}

// Every vertex moves a hair (1/128 of a pixel) less than half a pixel right and down. Where an
// edge or a point lies exactly on a pixel centre or between two, as a camera without the engine's
// own half-pixel shift puts every whole-pixel edge, the device it stands in for decides with
// exact arithmetic: a left or top edge takes the pixel, and the texture is read exactly at the
// image's edge, the first texel. GL interpolates in floats, so there a texture coordinate may fall
// a rounding error outside the image and read the texel beside it on the page (a seam between
// joined tiles, a column of the neighbour); a point lying between two pixel centres would take
// the one right of and below it. Moved by the hair, the edge lies just up and left of the centre:
// the same pixel is drawn, and from the first texel.
constexpr float kPixelShift = 1.0f - 1.0f / 64;

bool ApplyProgram(Device9* d, State& s) {
    ProgramSlots* slots;
    uint32_t key = 0;
    if (s.program) {
        slots = &s.program->data_->slots;
    } else {
        key = FixedKey(s);
        auto it = s.fixedPrograms.find(key);
        if (it == s.fixedPrograms.end()) it = s.fixedPrograms.emplace(key, BuildFixedProgram(d, key)).first;
        slots = &it->second;
    }
    if (!slots->program) return false;
    if (s.gl.program != slots->program) glUseProgram(s.gl.program = slots->program);
    ApplyFixedUniforms(s, *slots, key);
    const float sx = kPixelShift / static_cast<float>(s.vp.Width), sy = -kPixelShift / static_cast<float>(s.vp.Height);
    if (slots->shiftX != sx || slots->shiftY != sy) {
        glUniform2f(slots->pixelShift, sx, sy);
        slots->shiftX = sx;
        slots->shiftY = sy;
    }
    if (slots->wvp >= 0) {
        if (s.wvpDirty) {
            Matrix wv, wvp;
            Multiply(s.world, s.view, wv);
            Multiply(wv, s.proj, wvp);
            std::memcpy(s.wvp, wvp.m, sizeof s.wvp);
            ++s.wvpGeneration;
            s.wvpDirty = false;
        }
        if (slots->wvpGeneration != s.wvpGeneration) {
            glUniformMatrix4fv(slots->wvp, 1, GL_FALSE, s.wvp);
            slots->wvpGeneration = s.wvpGeneration;
        }
    }
    return true;
}

// What a vertex without the attribute reads, as Direct3D supplies it.
void AttributeDefault(GLuint loc) {
    if (loc == LocColour) glVertexAttrib4f(loc, 1, 1, 1, 1);
    else glVertexAttrib4f(loc, 0, 0, 0, 1);
}

// The attributes from `buffer` at `base`, or with buffer 0 from memory at address `base`.
// Vertices from memory (system-memory buffers, DrawPrimitiveUP) go to GL as client arrays: GL
// reads them before the draw returns, so nothing waits for them and nothing copies them first.
// (Filling a streaming buffer before each draw made the driver drop and allocate its storage at
// every draw, which on the software driver cost more than the drawing around it.)
void ApplyAttributes(State& s, const VertexLayout& l, GLuint buffer, uintptr_t base, UINT stride) {
    if (s.gl.arrayBuffer != buffer) glBindBuffer(GL_ARRAY_BUFFER, s.gl.arrayBuffer = buffer);
    for (uint8_t i = 0; i < l.count; ++i) {
        const VertexAttribute& a = l.attribs[i];
        glVertexAttribPointer(a.location, a.size, a.glType, a.normalized, static_cast<GLsizei>(stride),
                              reinterpret_cast<const void*>(base + a.offset));
    }
    uint32_t want = l.enabledMask, have = s.gl.enabledAttribs;
    for (uint32_t change = want ^ have, loc = 0; change; change >>= 1, ++loc) {
        if (!(change & 1) || loc >= LocCount) continue;
        if (want & (1u << loc)) {
            glEnableVertexAttribArray(loc);
        } else {
            glDisableVertexAttribArray(loc);
            AttributeDefault(loc);
        }
    }
    s.gl.enabledAttribs = want;
}

const VertexLayout* CurrentLayout(const State& s) {
    const VertexLayout* l = s.decl ? &s.decl->layout_ : (s.fvf ? &s.fvfLayout : nullptr);
    return (l && (l->enabledMask & 1)) ? l : nullptr;
}

// A texture that a draw samples while drawing into one of its levels is sampled from a copy
// made before the draw, so the draw reads the picture as it was: GL leaves reading pixels that
// the same draw writes undefined, and the software driver reads what the draw has already
// written. The copies live until the next draw.
void CopyTargetsSampled(Device9* d, State& s) {
    Device_FreeSampledCopies(d);
    for (DWORD stage = 0; stage < MaxTextureStages; ++stage) {
        Texture9* t = s.textures[stage];
        if (!t || !(t->usage_ & D3DUSAGE_RENDERTARGET)) continue;
        for (const Surface9* rt : s.rt)
            if (rt && rt->kind_ == Surface9::Kind::Level && rt->texture_ == t) {
                s.sampledCopies[stage] = Texture_CopyForSampling(d, t);
                s.textureDirty |= 1u << stage;
                break;
            }
    }
}

// Whether a draw can change no pixel: the device's own program reads stage 0's texture, which
// holds nothing but a whole clear at alpha 0 that it still owes, and takes the pixel's alpha
// from it (alone or times the vertex's); the blend then keeps the target's colour and alpha
// whenever the source alpha is 0, and no depth is written. Such a draw is left out, so the
// texture's clear stays owed and its pixels need not exist. A surface that holds only its
// clear colour at alpha 0 costs nothing to draw in the usual blend modes (normal, additive).
bool DrawChangesNothing(const State& s) {
    const Texture9* t = s.textures[0];
    if (!t || s.program || !(t->usage_ & D3DUSAGE_RENDERTARGET)) return false;
    for (UINT l = 0; l < t->levels_; ++l)
        if (!t->surfaces_[l]->owedFill_ || t->surfaces_[l]->owedRgba_[3] != 0) return false;
    const DWORD* tss = s.tss[0];
    const DWORD alphaOp = tss[D3DTSS_COLOROP] == D3DTOP_DISABLE ? D3DTOP_DISABLE : tss[D3DTSS_ALPHAOP];
    const bool a1 = StageArg(tss[D3DTSS_ALPHAARG1]), a2 = StageArg(tss[D3DTSS_ALPHAARG2]);
    switch (StageOp(alphaOp)) {
    case OpSelect1: if (!a1) return false; break;
    case OpSelect2: if (!a2) return false; break;
    case OpModulate: if (!a1 && !a2) return false; break;
    default: return false;
    }
    const DWORD* rs = s.rs;
    if (!rs[D3DRS_ALPHABLENDENABLE] || (rs[D3DRS_ZENABLE] && s.depth && rs[D3DRS_ZWRITEENABLE])) return false;
    GLenum src, dst;
    BlendFactors(rs, &src, &dst);
    const GLenum eq = BlendEquation(rs[D3DRS_BLENDOP]);
    return (src == GL_ZERO || src == GL_SRC_ALPHA || src == GL_SRC_ALPHA_SATURATE) &&
           (dst == GL_ONE || dst == GL_ONE_MINUS_SRC_ALPHA) && (eq == GL_FUNC_ADD || eq == GL_FUNC_REVERSE_SUBTRACT);
}

// Everything but the vertices: targets, viewport, states, program, textures.
bool PrepareDraw(Device9* d, State& s) {
    if (s.owedFills != 0) Surface_SettleSampledFills(d);
    for (Texture9* t : s.textures)
        if (t && t->storageOwed_) Texture_MakeStorage(d, t);
    CopyTargetsSampled(d, s);
    Device_ApplyTargets(d);
    ApplyViewport(s);
    ApplyRenderStates(s);
    if (!ApplyProgram(d, s)) return false;
    ApplyTextures(s);
    s.gl.valid = true;
    return true;
}

void CountDraw(UINT primitives) {
    testing::Counters& c = MutableCounters();
    ++c.draws;
    c.primitives += primitives;
}
} // namespace

void Device_InvalidateGL(Device9* d) {
    State& s = S(d);
    s.gl.valid = false;
    s.rsDirty = true;
    s.textureDirty = s.samplerDirty = ~0u;
}

void Device_ApplyDefaults(Device9* d) {
    State& s = S(d);
    for (Surface9*& rt : s.rt) {
        if (rt) static_cast<Resource*>(rt)->Unbind();
        rt = nullptr;
    }
    if (s.depth) static_cast<Resource*>(s.depth)->Unbind();
    s.rt[0] = s.backBuffer;
    static_cast<Resource*>(s.backBuffer)->Bind();
    s.depth = s.autoDepth;
    if (s.depth) static_cast<Resource*>(s.depth)->Bind();
    s.fboDirty = true;

    DWORD* rs = s.rs;
    std::fill(rs, rs + RenderStateCount, 0u);
    rs[D3DRS_ZENABLE] = s.pp.EnableAutoDepthStencil ? 1 : 0;
    rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
    rs[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
    rs[D3DRS_ZWRITEENABLE] = 1;
    rs[D3DRS_LASTPIXEL] = 1;
    rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    rs[D3DRS_CULLMODE] = D3DCULL_CCW;
    rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
    rs[D3DRS_FOGEND] = FloatBits(1.0f);
    rs[D3DRS_FOGDENSITY] = FloatBits(1.0f);
    rs[D3DRS_STENCILFAIL] = rs[D3DRS_STENCILZFAIL] = rs[D3DRS_STENCILPASS] = 1;
    rs[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
    rs[D3DRS_STENCILMASK] = rs[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFFu;
    rs[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFFu;
    rs[D3DRS_CLIPPING] = 1;
    rs[D3DRS_LIGHTING] = 1;
    rs[D3DRS_COLORVERTEX] = 1;
    rs[D3DRS_DIFFUSEMATERIALSOURCE] = 1;
    rs[D3DRS_SPECULARMATERIALSOURCE] = 2;
    rs[D3DRS_POINTSIZE] = rs[D3DRS_POINTSIZE_MIN] = FloatBits(1.0f);
    rs[D3DRS_POINTSIZE_MAX] = FloatBits(64.0f);
    rs[D3DRS_MULTISAMPLEANTIALIAS] = 1;
    rs[D3DRS_MULTISAMPLEMASK] = 0xFFFFFFFFu;
    rs[D3DRS_COLORWRITEENABLE] = rs[D3DRS_COLORWRITEENABLE1] = rs[D3DRS_COLORWRITEENABLE2] =
        rs[D3DRS_COLORWRITEENABLE3] = 0xF;
    rs[D3DRS_BLENDOP] = rs[D3DRS_BLENDOPALPHA] = D3DBLENDOP_ADD;
    rs[D3DRS_BLENDFACTOR] = 0xFFFFFFFFu;
    rs[D3DRS_SRCBLENDALPHA] = D3DBLEND_ONE;
    rs[D3DRS_DESTBLENDALPHA] = D3DBLEND_ZERO;

    for (DWORD stage = 0; stage < MaxTextureStages; ++stage) {
        DWORD* st = s.samp[stage];
        std::fill(st, st + SamplerStateCount, 0u);
        st[D3DSAMP_ADDRESSU] = st[D3DSAMP_ADDRESSV] = st[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
        st[D3DSAMP_MAGFILTER] = st[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
        st[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
        DWORD* ts = s.tss[stage];
        std::fill(ts, ts + TextureStageStateCount, 0u);
        ts[D3DTSS_COLOROP] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        ts[D3DTSS_ALPHAOP] = stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        ts[D3DTSS_COLORARG1] = ts[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        ts[D3DTSS_COLORARG2] = ts[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        ts[D3DTSS_TEXCOORDINDEX] = stage;
    }
    s.world = s.view = s.proj = Identity();
    s.wvpDirty = true;
    std::fill(std::begin(s.lights), std::end(s.lights), Light{});
    std::fill(std::begin(s.lightDefined), std::end(s.lightDefined), false);
    std::fill(std::begin(s.lightEnabled), std::end(s.lightEnabled), false);
    s.material = Material{};
    ++s.fixedGeneration;
    s.vp = {0, 0, s.pp.BackBufferWidth, s.pp.BackBufferHeight, 0.0f, 1.0f};
    s.fvf = 0;
    s.fvfLayout = VertexLayout{};
    for (GLuint loc = 1; loc < LocCount; ++loc)
        if (!(s.gl.enabledAttribs & (1u << loc))) AttributeDefault(loc);
    Device_InvalidateGL(d);
}

// ---------------------------------------------------------------------------------------------
// States

HRESULT Device9::SetRenderState(RenderStateType state, DWORD value) {
    State& s = *s_;
    ++MutableCounters().setRenderState;
    if (state >= RenderStateCount) D3D_RETURN("SetRenderState", D3DERR_INVALIDCALL, "%u, %u", state, value);
    if (s.rs[state] != value) {
        s.rs[state] = value;
        s.rsDirty = true;
        if (state == D3DRS_AMBIENT || state == D3DRS_FOGCOLOR || state == D3DRS_FOGSTART || state == D3DRS_FOGEND)
            ++s.fixedGeneration;
    }
    D3D_RETURN("SetRenderState", D3D_OK, "%u, %u", state, value);
}

HRESULT Device9::GetRenderState(RenderStateType state, DWORD* value) {
    if (state >= RenderStateCount || !value) D3D_RETURN("GetRenderState", D3DERR_INVALIDCALL, "%u", state);
    *value = s_->rs[state];
    D3D_RETURN("GetRenderState", D3D_OK, "%u", state);
}

HRESULT Device9::SetSamplerState(DWORD stage, SamplerStateType type, DWORD value) {
    State& s = *s_;
    ++MutableCounters().setSamplerState;
    if (stage >= MaxTextureStages || type == 0 || type >= SamplerStateCount)
        D3D_RETURN("SetSamplerState", D3DERR_INVALIDCALL, "%u, %u, %u", stage, type, value);
    if (s.samp[stage][type] != value) {
        s.samp[stage][type] = value;
        s.samplerDirty |= 1u << stage;
    }
    D3D_RETURN("SetSamplerState", D3D_OK, "%u, %u, %u", stage, type, value);
}

HRESULT Device9::GetSamplerState(DWORD stage, SamplerStateType type, DWORD* value) {
    if (stage >= MaxTextureStages || type == 0 || type >= SamplerStateCount || !value)
        D3D_RETURN("GetSamplerState", D3DERR_INVALIDCALL, "%u, %u", stage, type);
    *value = s_->samp[stage][type];
    D3D_RETURN("GetSamplerState", D3D_OK, "%u, %u", stage, type);
}

HRESULT Device9::SetTextureStageState(DWORD stage, TextureStageStateType type, DWORD value) {
    if (stage >= MaxTextureStages || type == 0 || type >= TextureStageStateCount)
        D3D_RETURN("SetTextureStageState", D3DERR_INVALIDCALL, "%u, %u, %u", stage, type, value);
    s_->tss[stage][type] = value;
    D3D_RETURN("SetTextureStageState", D3D_OK, "%u, %u, %u", stage, type, value);
}

HRESULT Device9::GetTextureStageState(DWORD stage, TextureStageStateType type, DWORD* value) {
    if (stage >= MaxTextureStages || type == 0 || type >= TextureStageStateCount || !value)
        D3D_RETURN("GetTextureStageState", D3DERR_INVALIDCALL, "%u, %u", stage, type);
    *value = s_->tss[stage][type];
    D3D_RETURN("GetTextureStageState", D3D_OK, "%u, %u", stage, type);
}

HRESULT Device9::SetTexture(DWORD stage, BaseTexture9* texture) {
    State& s = *s_;
    ++MutableCounters().setTexture;
    // System-memory textures never reach the GL side.
    if (stage >= MaxTextureStages || (texture && texture->pool_ == D3DPOOL_SYSTEMMEM))
        D3D_RETURN("SetTexture", D3DERR_INVALIDCALL, "%u, %p", stage, static_cast<void*>(texture));
    if (s.textures[stage] != texture) {
        if (texture) static_cast<Resource*>(texture)->Bind();
        if (s.textures[stage]) static_cast<Resource*>(s.textures[stage])->Unbind();
        s.textures[stage] = texture;
        s.textureDirty |= 1u << stage;
    }
    D3D_RETURN("SetTexture", D3D_OK, "%u, %p", stage, static_cast<void*>(texture));
}

HRESULT Device9::GetTexture(DWORD stage, BaseTexture9** texture) {
    if (stage >= MaxTextureStages || !texture) D3D_RETURN("GetTexture", D3DERR_INVALIDCALL, "%u", stage);
    *texture = s_->textures[stage];
    if (*texture) (*texture)->AddRef();
    D3D_RETURN("GetTexture", D3D_OK, "%u", stage);
}

HRESULT Device9::SetTransform(TransformStateType state, const Matrix* matrix) {
    State& s = *s_;
    Matrix* target = state == D3DTS_WORLD ? &s.world : state == D3DTS_VIEW ? &s.view : state == D3DTS_PROJECTION ? &s.proj : nullptr;
    if (!matrix) D3D_RETURN("SetTransform", D3DERR_INVALIDCALL, "%u", state);
    if (target) {
        *target = *matrix;
        s.wvpDirty = true;
        ++s.fixedGeneration;
    }
    D3D_RETURN("SetTransform", D3D_OK, "%u", state);
}

HRESULT Device9::GetTransform(TransformStateType state, Matrix* matrix) {
    State& s = *s_;
    const Matrix* src = state == D3DTS_WORLD ? &s.world : state == D3DTS_VIEW ? &s.view : state == D3DTS_PROJECTION ? &s.proj : nullptr;
    if (!matrix || !src) D3D_RETURN("GetTransform", D3DERR_INVALIDCALL, "%u", state);
    *matrix = *src;
    D3D_RETURN("GetTransform", D3D_OK, "%u", state);
}

HRESULT Device9::SetViewport(const Viewport* vp) {
    State& s = *s_;
    const SurfaceDesc* target = s.rt[0] ? &s.rt[0]->desc_ : nullptr;
    if (!vp || !target || vp->Width == 0 || vp->Height == 0 || vp->X + vp->Width > target->Width ||
        vp->Y + vp->Height > target->Height || !(vp->MinZ >= 0.0f && vp->MaxZ <= 1.0f && vp->MinZ <= vp->MaxZ))
        D3D_RETURN("SetViewport", D3DERR_INVALIDCALL, "%u, %u, %u, %u", vp ? vp->X : 0, vp ? vp->Y : 0, vp ? vp->Width : 0, vp ? vp->Height : 0);
    s.vp = *vp;
    D3D_RETURN("SetViewport", D3D_OK, "%u, %u, %u, %u", vp->X, vp->Y, vp->Width, vp->Height);
}

HRESULT Device9::GetViewport(Viewport* vp) {
    if (!vp) D3D_RETURN("GetViewport", D3DERR_INVALIDCALL, "%s", "");
    *vp = s_->vp;
    D3D_RETURN("GetViewport", D3D_OK, "%s", "");
}

// ---------------------------------------------------------------------------------------------
// Clear

HRESULT Device9::Clear(DWORD count, const Rect* rects, DWORD flags, Color colour, float z, DWORD stencil) {
    State& s = *s_;
#define CLEAR_RETURN(hr) D3D_RETURN("Clear", hr, "%u, 0x%x, 0x%08x, %g, %u", count, flags, colour, z, stencil)
    if ((count > 0 && !rects) || (flags & ~7u) || flags == 0 || ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !s.depth))
        CLEAR_RETURN(D3DERR_INVALIDCALL);
    if (s.loss != State::Loss::Ok) CLEAR_RETURN(D3D_OK);
    if (Repeat_Clear(this, count, rects, flags, colour, z, stencil)) CLEAR_RETURN(D3D_OK);
    CLEAR_RETURN(Device_ClearNow(this, count, rects, flags, colour, z, stencil));
#undef CLEAR_RETURN
}

HRESULT Device_ClearNow(Device9* d, DWORD count, const Rect* rects, DWORD flags, Color colour, float z, DWORD stencil) {
    State& s = S(d);
    if (flags & D3DCLEAR_TARGET)
        for (Surface9* rt : s.rt)
            if (rt) Repeat_Written(rt);
    if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && s.depth) Repeat_Written(s.depth);
    // A whole clear of a colour target or of the depth surface is made when it is needed.
    DWORD now = flags;
    if (BackBuffer_OweClear(d, count, flags, colour) || Surface_OweFill(d, count, flags, colour))
        now &= ~DWORD(D3DCLEAR_TARGET);
    if (now & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL))
        now = (now & D3DCLEAR_TARGET) | Depth_OweClear(d, count, now, z, stencil);
    if (!now) return D3D_OK;
    Device_ApplyTargets(d, false, now & D3DCLEAR_TARGET, now & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL));
    GLCache& g = s.gl;
    GLbitfield mask = 0;
    if (now & D3DCLEAR_TARGET) {
        mask |= GL_COLOR_BUFFER_BIT;
        ColourFloats f(colour);
        glClearColor(f.rgba[0], f.rgba[1], f.rgba[2], f.rgba[3]);
        if (g.colourMask != 0xF || !g.valid) glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        g.colourMask = 0xF;
    }
    if (now & D3DCLEAR_ZBUFFER) {
        mask |= GL_DEPTH_BUFFER_BIT;
        glClearDepth(std::clamp(z, 0.0f, 1.0f));
        if (!g.depthMask || !g.valid) glDepthMask(GL_TRUE);
        g.depthMask = true;
    }
    if (now & D3DCLEAR_STENCIL) {
        mask |= GL_STENCIL_BUFFER_BIT;
        glClearStencil(static_cast<GLint>(stencil & 0xFF));
    }
    s.rsDirty = true; // the masks go back to the states at the next draw
    if (!g.scissor || !g.valid) glEnable(GL_SCISSOR_TEST);
    g.scissor = true;
    // GL clears ignore the viewport; the scissor confines them to it and to each rect given.
    const Viewport& v = s.vp;
    Rect port{static_cast<int32_t>(v.X), static_cast<int32_t>(v.Y), static_cast<int32_t>(v.X + v.Width), static_cast<int32_t>(v.Y + v.Height)};
    auto clearIn = [&](const Rect& r) {
        Rect c{std::max(r.left, port.left), std::max(r.top, port.top), std::min(r.right, port.right), std::min(r.bottom, port.bottom)};
        if (c.left >= c.right || c.top >= c.bottom) return;
        glScissor(c.left, c.top, c.right - c.left, c.bottom - c.top);
        glClear(mask);
    };
    if (count == 0) clearIn(port);
    for (DWORD i = 0; i < count; ++i) clearIn(rects[i]);
    return D3D_OK;
}

// ---------------------------------------------------------------------------------------------
// Vertices and drawing

HRESULT Device9::SetFVF(DWORD fvf) {
    State& s = *s_;
    VertexLayout l;
    if (fvf != 0 && !Layout_FromFVF(fvf, &l)) D3D_RETURN("SetFVF", D3DERR_INVALIDCALL, "0x%x", fvf);
    if (fvf != 0) {
        if (s.decl) s.decl->Release();
        s.decl = nullptr;
        if (s.fvf != fvf) s.fvfLayout = l;
    }
    s.fvf = fvf;
    D3D_RETURN("SetFVF", D3D_OK, "0x%x", fvf);
}

HRESULT Device9::GetFVF(DWORD* fvf) {
    if (!fvf) D3D_RETURN("GetFVF", D3DERR_INVALIDCALL, "%s", "");
    *fvf = s_->fvf;
    D3D_RETURN("GetFVF", D3D_OK, "%s", "");
}

HRESULT Device9::SetVertexDeclaration(VertexDeclaration9* decl) {
    State& s = *s_;
    if (decl) decl->AddRef();
    if (s.decl) s.decl->Release();
    s.decl = decl;
    if (decl) s.fvf = 0;
    D3D_RETURN("SetVertexDeclaration", D3D_OK, "%p", static_cast<void*>(decl));
}

HRESULT Device9::SetStreamSource(UINT stream, VertexBuffer9* buffer, UINT offsetBytes, UINT stride) {
    State& s = *s_;
    if (stream != 0 || (buffer && (stride == 0 || offsetBytes > buffer->size_)))
        D3D_RETURN("SetStreamSource", D3DERR_INVALIDCALL, "%u, %p, %u, %u", stream, static_cast<void*>(buffer), offsetBytes, stride);
    if (buffer) static_cast<Resource*>(buffer)->Bind();
    if (s.stream) static_cast<Resource*>(s.stream)->Unbind();
    s.stream = buffer;
    s.streamOffset = offsetBytes;
    s.streamStride = stride;
    D3D_RETURN("SetStreamSource", D3D_OK, "%u, %p, %u, %u", stream, static_cast<void*>(buffer), offsetBytes, stride);
}

HRESULT Device9::DrawPrimitive(PrimitiveType type, UINT startVertex, UINT primitiveCount) {
    State& s = *s_;
#define DRAW_RETURN(hr) D3D_RETURN("DrawPrimitive", hr, "%u, %u, %u", type, startVertex, primitiveCount)
    UINT n = VertexCount(type, primitiveCount);
    const VertexLayout* l = CurrentLayout(s);
    VertexBuffer9* vb = s.stream;
    UINT stride = s.streamStride;
    if (n == 0 || !l || !vb || vb->size_ < s.streamOffset ||
        (uint64_t(startVertex) + n) * stride > vb->size_ - s.streamOffset)
        DRAW_RETURN(D3DERR_INVALIDCALL);
    if (s.loss != State::Loss::Ok) DRAW_RETURN(D3D_OK);
    // The buffer's own copy of what it holds (every pool keeps one) is what a recorded draw keeps.
    const uint8_t* from = vb->data_ + s.streamOffset + size_t(startVertex) * stride;
    if (Repeat_Draw(this, type, primitiveCount, from, stride)) DRAW_RETURN(D3D_OK);
    // System-memory vertices are read where they lie, from the first drawn one.
    if (vb->buffer_)
        DRAW_RETURN(Device_DrawNow(this, type, primitiveCount, *l, vb->buffer_, s.streamOffset, stride,
                                   static_cast<GLint>(startVertex)));
    DRAW_RETURN(Device_DrawNow(this, type, primitiveCount, *l, 0, reinterpret_cast<uintptr_t>(from), stride, 0));
#undef DRAW_RETURN
}

HRESULT Device_DrawNow(Device9* d, PrimitiveType type, UINT primitives, const VertexLayout& layout, GLuint buffer,
                       uintptr_t base, UINT stride, GLint first) {
    State& s = S(d);
    if (DrawChangesNothing(s)) {
        ++MutableCounters().unchanged;
        return D3D_OK;
    }
    for (Surface9* rt : s.rt)
        if (rt) Repeat_Written(rt);
    if (s.depth && s.rs[D3DRS_ZENABLE] && s.rs[D3DRS_ZWRITEENABLE]) Repeat_Written(s.depth);
    if (!PrepareDraw(d, s)) return D3DERR_INVALIDCALL;
    ApplyAttributes(s, layout, buffer, base, stride);
    glDrawArrays(DrawMode(type), first, static_cast<GLsizei>(VertexCount(type, primitives)));
    CountDraw(primitives);
    return D3D_OK;
}

HRESULT Device9::DrawPrimitiveUP(PrimitiveType type, UINT primitiveCount, const void* vertices, UINT stride) {
    State& s = *s_;
#define DRAWUP_RETURN(hr) D3D_RETURN("DrawPrimitiveUP", hr, "%u, %u, %u", type, primitiveCount, stride)
    UINT n = VertexCount(type, primitiveCount);
    const VertexLayout* l = CurrentLayout(s);
    if (n == 0 || !l || !vertices || stride == 0) DRAWUP_RETURN(D3DERR_INVALIDCALL);
    // The stream source is left empty afterwards.
    if (s.stream) static_cast<Resource*>(s.stream)->Unbind();
    s.stream = nullptr;
    s.streamOffset = s.streamStride = 0;
    if (s.loss != State::Loss::Ok) DRAWUP_RETURN(D3D_OK);
    if (Repeat_Draw(this, type, primitiveCount, vertices, stride)) DRAWUP_RETURN(D3D_OK);
    DRAWUP_RETURN(Device_DrawNow(this, type, primitiveCount, *l, 0, reinterpret_cast<uintptr_t>(vertices), stride, 0));
#undef DRAWUP_RETURN
}

// ---------------------------------------------------------------------------------------------
// Lights and material

HRESULT Device9::SetLight(DWORD index, const Light* light) {
    State& s = *s_;
    if (index >= MaxLights || !light || (light->Type < D3DLIGHT_POINT || light->Type > D3DLIGHT_DIRECTIONAL))
        D3D_RETURN("SetLight", D3DERR_INVALIDCALL, "%u", index);
    s.lights[index] = *light;
    s.lightDefined[index] = true;
    ++s.fixedGeneration;
    D3D_RETURN("SetLight", D3D_OK, "%u, type %u", index, light->Type);
}

HRESULT Device9::GetLight(DWORD index, Light* light) {
    if (index >= MaxLights || !light || !s_->lightDefined[index]) D3D_RETURN("GetLight", D3DERR_INVALIDCALL, "%u", index);
    *light = s_->lights[index];
    D3D_RETURN("GetLight", D3D_OK, "%u", index);
}

HRESULT Device9::LightEnable(DWORD index, BOOL enable) {
    State& s = *s_;
    if (index >= MaxLights) D3D_RETURN("LightEnable", D3DERR_INVALIDCALL, "%u, %d", index, enable);
    if (!s.lightDefined[index]) {
        Light l{};
        l.Type = D3DLIGHT_DIRECTIONAL;
        l.Diffuse = {1, 1, 1, 0};
        l.Direction = {0, 0, 1};
        s.lights[index] = l;
        s.lightDefined[index] = true;
    }
    s.lightEnabled[index] = enable != 0;
    ++s.fixedGeneration;
    D3D_RETURN("LightEnable", D3D_OK, "%u, %d", index, enable);
}

HRESULT Device9::GetLightEnable(DWORD index, BOOL* enable) {
    if (index >= MaxLights || !enable || !s_->lightDefined[index])
        D3D_RETURN("GetLightEnable", D3DERR_INVALIDCALL, "%u", index);
    *enable = s_->lightEnabled[index] ? 1 : 0;
    D3D_RETURN("GetLightEnable", D3D_OK, "%u", index);
}

HRESULT Device9::SetMaterial(const Material* material) {
    if (!material) D3D_RETURN("SetMaterial", D3DERR_INVALIDCALL, "%s", "");
    s_->material = *material;
    ++s_->fixedGeneration;
    D3D_RETURN("SetMaterial", D3D_OK, "%s", "");
}

HRESULT Device9::GetMaterial(Material* material) {
    if (!material) D3D_RETURN("GetMaterial", D3DERR_INVALIDCALL, "%s", "");
    *material = s_->material;
    D3D_RETURN("GetMaterial", D3D_OK, "%s", "");
}

void Device_FreePrograms(Device9* d) {
    State& s = S(d);
    for (auto& [key, slots] : s.fixedPrograms)
        if (slots.program) glDeleteProgram(slots.program);
    s.fixedPrograms.clear();
    glUseProgram(0);
    s.gl.program = 0;
}

} // namespace host::d3d9
