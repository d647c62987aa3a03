// D3D9_Internal: the device's state and the helpers its files share (GL side). Not a door:
// only host/d3d9 includes it.
#pragma once
#include "d3d9/d3d9.h"
#include "d3d9/testing.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdarg>
#include <memory>
#include <unordered_map>
#include <vector>

namespace host::d3d9 {

// The fixed attribute locations shared by the device's own programs and by loaded shaders.
enum : uint8_t {
    LocPosition = 0, LocColour = 1, LocTexCoord = 2, LocNormal = 3, LocTexCoord1 = 4, // ..10 TEXCOORD7
    LocColour1 = 11, LocBlendWeight = 12, LocTangent = 13, LocBinormal = 14, LocCount = 15,
};

// What a draw or clear last told GL, so that repeating a value costs no GL call.
struct GLCache {
    bool valid = false;
    bool blend = false, alphaTest = false, depthTest = false, depthMask = true, cull = false, dither = false,
         scissor = false;
    GLenum blendSrc = 0, blendDst = 0, blendEq = 0, alphaFunc = 0, depthFunc = 0, cullFace = 0, polygonMode = 0,
           shadeModel = 0;
    GLfloat alphaRef = 0;
    DWORD colourMask = 0xF, blendColour = 0;
    Viewport viewport{};
    GLuint program = 0;
    GLuint drawFbo = 0;
    GLuint boundTexture[MaxTextureStages] = {};
    GLuint boundSampler[MaxTextureStages] = {};
    GLuint arrayBuffer = 0;
    uint32_t enabledAttribs = 0;
};

// A device program (fixed-function stand-in or loaded shader) and the epilogue values it holds.
struct ProgramSlots {
    GLuint program = 0;
    GLint pixelShift = -1, wvp = -1;
    float shiftX = 0, shiftY = 0; // the pixel shift last sent
    uint64_t wvpGeneration = 0;
    // The fixed-function lighting and fog values (device programs only) and when last sent.
    GLint wv = -1, normalMatrix = -1, lightDiffuse = -1, lightPosition = -1, lightDirection = -1,
          lightAttenuation = -1, ambient = -1, fogColour = -1, fog = -1;
    uint64_t fixedGeneration = 0;
};

struct Program9::Data {
    ProgramSlots slots;
    GLuint vs = 0, ps = 0;
    std::vector<ConstantDesc> constants;
};

// The frame repeat (D3D9_Repeat.cpp): the draws and clears into a target from a whole clear of
// it on are recorded, not made, until something needs the target's pixels or changes what the
// recorded work reads; then, when they repeat those of the last pass into the same target and
// nothing has written the target since, they are left out (the target holds their picture
// already), else they are made in order. What a pass holds is bounded (testing::HeldBytesLimit):
// a frame that draws more has the pass made where it stands and the rest drawn as it comes.
struct RepeatDrawState {
    DWORD rs[RenderStateCount];
    DWORD samp[MaxTextureStages][SamplerStateCount];
    DWORD tss[MaxTextureStages][TextureStageStateCount];
    Matrix world, view, proj;
    Viewport vp;
    Light lights[MaxLights];
    bool lightDefined[MaxLights], lightEnabled[MaxLights];
    Material material;
    Texture9* textures[MaxTextureStages];
    VertexLayout layout;
};
struct RepeatCommand {
    bool draw = false;
    // A clear: its arguments and viewport.
    std::vector<Rect> rects;
    DWORD flags = 0, stencil = 0;
    Color colour = 0;
    float z = 0;
    Viewport vp{};
    // A draw: its primitives, where the copy of its vertices lies in the pass's key, and the
    // states it was made with.
    PrimitiveType type = D3DPT_TRIANGLELIST;
    UINT primitives = 0, stride = 0;
    size_t vertexAt = 0;
    std::unique_ptr<RepeatDrawState> state;
};
struct RepeatPass {
    bool recording = false;
    Surface9* target = nullptr; // rt[0] while recording (bound: the pass holds it)
    Surface9* depth = nullptr;
    std::vector<RepeatCommand> commands; // the first is the whole clear that began the pass
    std::vector<uint8_t> key;            // everything the commands do and read, as bytes
    size_t commandBytes = 0;             // what the commands hold besides the key (their states, rects)
    // The last pass made or left out: its target and depth surface, their stamps after it, its key.
    bool last = false;
    uint64_t lastTarget = 0, lastTargetWritten = 0, lastDepth = 0, lastDepthWritten = 0;
    std::vector<uint8_t> lastKey;
};

struct Device9::State {
    Direct3D9* d3d = nullptr;
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    ULONG refs = 1;
    PresentParameters pp{};
    bool extended = false;

    enum class Loss { Ok, Lost, NotReset } loss = Loss::Ok;
    int lostPolls = 0;
    bool inScene = false;

    // What the context offers.
    bool clipControl = false, samplerObjects = false, provokingVertex = false;
    GLint maxDrawBuffers = 1, maxSamples = 0, maxTextureSize = 2048;

    // The device's own surfaces: the back buffer and the automatic depth surface.
    Surface9* backBuffer = nullptr;
    Surface9* autoDepth = nullptr;
    GLuint drawFbo = 0, readFbo = 0, blitFbo = 0;
    GLuint resolveRb = 0; // single-sample copy of a multisampled back buffer for Present

    // The back buffer's colour while the device still owes it: a whole-surface colour fill, or
    // a copy of a whole surface of its size (the frame's composite) that Present shows straight
    // from that source; once shown, the copy stands until the source is written, and after that
    // the picture lives on in the window's framebuffer (turned over) until it is needed.
    enum class Owed { None, Fill, Copy, CopyShown, Shown } owed = Owed::None;
    Surface9* owedSource = nullptr;
    GLfloat owedFill[4] = {};
    int owedFills = 0; // other colour surfaces that owe a whole clear (Surface9::owedFill_)

    // Bound objects (each holds a bind reference).
    Surface9* rt[4] = {};
    Surface9* depth = nullptr;
    bool fboDirty = true;
    bool depthAttached = false; // whether `depth` is on the draw framebuffer (see Device_ApplyTargets)
    Texture9* textures[MaxTextureStages] = {};
    // Copies of the textures the last draw sampled while drawing into them (see PrepareDraw).
    GLuint sampledCopies[MaxTextureStages] = {};
    VertexBuffer9* stream = nullptr;
    UINT streamOffset = 0, streamStride = 0;
    DWORD fvf = 0;
    VertexLayout fvfLayout;
    VertexDeclaration9* decl = nullptr;
    Program9* program = nullptr;

    // Direct3D state as set.
    DWORD rs[RenderStateCount] = {};
    DWORD samp[MaxTextureStages][SamplerStateCount] = {};
    DWORD tss[MaxTextureStages][TextureStageStateCount] = {};
    Matrix world{}, view{}, proj{};
    float wvp[16] = {};
    uint64_t wvpGeneration = 1;
    bool wvpDirty = true;
    Viewport vp{};
    // Lights and material as set; fixedGeneration counts changes of what the lighting and fog
    // of the device's programs read (lights, material, transforms, ambient and fog states).
    Light lights[MaxLights] = {};
    bool lightDefined[MaxLights] = {}, lightEnabled[MaxLights] = {};
    Material material{};
    uint64_t fixedGeneration = 1;
    bool rsDirty = true;
    uint32_t textureDirty = ~0u, samplerDirty = ~0u; // stages to re-send

    GLCache gl;
    std::unordered_map<uint32_t, ProgramSlots> fixedPrograms;
    std::unordered_map<uint32_t, GLuint> samplers;

    Resource* resources = nullptr; // every live resource, newest first

    RepeatPass repeat;
};

// A colour 0xAARRGGBB as GL's red, green, blue and alpha in 0..1.
struct ColourFloats {
    GLfloat rgba[4];
    explicit ColourFloats(Color c)
        : rgba{((c >> 16) & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f, (c & 0xFF) / 255.0f, (c >> 24) / 255.0f} {}
};

// The device the testing hooks act on (the last one made), or null.
Device9* CurrentDevice();
// Forgets the adapter's caps read so far (and a context kept for the device), for tests.
void Device_ForgetProbe();

// Call log: formats the arguments only while a log is installed.
extern bool g_logging;
void LogCall(const char* name, HRESULT hr, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
#define D3D_RETURN(name, hr, ...)                                   \
    do {                                                            \
        HRESULT hr_ = (hr);                                         \
        if (g_logging) LogCall(name, hr_, __VA_ARGS__);             \
        return hr_;                                                 \
    } while (0)

// Test seams (D3D9_Testing.cpp).
testing::Counters& MutableCounters();
bool TakeCreateFailure(testing::Kind kind, HRESULT* hr);
bool TakeResetFailure(HRESULT* hr);
int LimitedVersion();
bool ExtensionHidden(const char* name);

// Formats (D3D9_Resources.cpp).
struct FormatInfo { GLenum internal, format, type; UINT bytes; };
bool Format_Lookup(Format format, FormatInfo* info);

// Device internals shared between its files.
struct DeviceAccess {
    static Device9::State& S(Device9* d) { return *d->s_; }
    static Device9* Make() { return new Device9(); }
    static void Destroy(Device9* d) { delete d; }
};
void Device_MakeCurrent(Device9* device);
// Binds the draw FBO for the bound targets, making real what a draw (draw true) or a clear that
// writes colour (colour true) needs of the owed colour and depth (see below). The depth surface
// is on the FBO only once a draw tests depth or a clear writes it (depth true).
void Device_ApplyTargets(Device9* device, bool draw = true, bool colour = true, bool depth = false);
// The back buffer's owed colour (see State::owed): made real before it is read or written, and
// let go of, or moved to the window's copy, before its source is written or destroyed.
void BackBuffer_Settle(Device9* device);
void BackBuffer_SourceChanging(Device9* device, const Surface9* surface);
// A clear of the bound targets is coming; true when it need not touch the back buffer's colour
// (the colour is owed as a fill instead).
bool BackBuffer_OweClear(Device9* device, DWORD count, DWORD flags, Color colour);
bool BackBuffer_PresentOwed(Device9* device, int drawableWidth, int drawableHeight);
// A whole clear of render target 0 (another surface than the back buffer) is coming: true when
// the surface owes it instead, made before the surface is next read or drawn on.
bool Surface_OweFill(Device9* device, DWORD count, DWORD flags, Color colour);
void Surface_SettleFill(Device9* device, Surface9* surface);
// Makes the owed clears of the textures the next draw samples.
void Surface_SettleSampledFills(Device9* device);
// A clear of the bound depth surface is coming: a whole one is owed until a draw tests depth
// against it. Returns the depth and stencil bits the clear must still make now.
DWORD Depth_OweClear(Device9* device, DWORD count, DWORD flags, float z, DWORD stencil);
// The frame repeat (D3D9_Repeat.cpp). Repeat_Clear and Repeat_Draw take a clear or a draw into
// the pass being recorded (true) or let it be made now (false, after the pass is settled when it
// must come first). Repeat_Settle makes or leaves out the pass being recorded: called before
// anything reads the target's pixels or writes what a recorded draw reads. Repeat_Written marks
// an object's pixels as changed (before they change).
bool Repeat_Clear(Device9* device, DWORD count, const Rect* rects, DWORD flags, Color colour, float z, DWORD stencil);
bool Repeat_Draw(Device9* device, PrimitiveType type, UINT primitives, const void* vertices, UINT stride);
void Repeat_Settle(Device9* device);
// Forgets the pass being recorded and the last one, making nothing: a reset loses every target's
// pixels anyway, and a device going away needs none.
void Repeat_Drop(Device9* device);
void Repeat_Written(Resource* resource);
uint64_t Repeat_NewId();
// The work of Clear and of the draws once they are to be made (D3D9_Pipeline.cpp).
HRESULT Device_ClearNow(Device9* device, DWORD count, const Rect* rects, DWORD flags, Color colour, float z,
                        DWORD stencil);
// A draw's vertices from `buffer` at offset `base`, or with buffer 0 from memory at address `base`.
HRESULT Device_DrawNow(Device9* device, PrimitiveType type, UINT primitives, const VertexLayout& layout,
                       GLuint buffer, uintptr_t base, UINT stride, GLint first);
void Device_ApplyDefaults(Device9* device);     // every state back to its default
void Device_InvalidateGL(Device9* device);
bool Device_BuildBackBuffer(Device9* device);
void Device_FreeBackBuffer(Device9* device);
void Device_FreePrograms(Device9* device);
bool Layout_FromFVF(DWORD fvf, VertexLayout* layout);
GLuint Device_BindTextureForUpload(Device9* device, Texture9* texture);
// Gives a texture's levels their GL storage (filled from the pixel copy where there is one);
// a render target's or a managed texture's is made here on its first use (Texture9::storageOwed_).
void Texture_MakeStorage(Device9* device, Texture9* texture);
// A new texture holding a copy of the texture's level 0, sampled in its place by a draw into it.
GLuint Texture_CopyForSampling(Device9* device, Texture9* texture);
void Device_FreeSampledCopies(Device9* device);
void Surface_Attach(GLenum target, GLenum attachment, Surface9* surface);
// The storage of a single-sampled colour surface of GL_RGBA8 precision (see D3D9_Resources.cpp),
// and its release (also forgets it as bound).
GLuint ColourStorage_New(Device9* device, UINT width, UINT height);
void ColourStorage_Free(Device9* device, Surface9* surface);
GLuint Program_Link(Device9* device, GLuint vs, GLuint ps, const char* const* names, UINT count, std::string* log);
GLuint Shader_Compile(Device9* device, ShaderStage stage, const char* source, std::string* log);
void Program_Slots(ProgramSlots& slots);

} // namespace host::d3d9
