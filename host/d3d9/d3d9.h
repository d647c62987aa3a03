// d3d9: the graphics device the runner draws with, in the shape of a Direct3D 9 device (the
// names, arguments, numeric values and results of the calls the runner makes), drawing through
// OpenGL 2.1 (compatibility profile) on an SDL window.
//
// Conventions are those of Direct3D 9 at this interface: row 0 is the top of every texture,
// surface and render target; pixel centres lie on integer coordinates; depth runs 0..1;
// colours are ARGB words (bytes B, G, R, A in memory); matrices are row-major and multiply row
// vectors. The device converts to GL inside.
//
// Objects are reference counted (AddRef/Release answer the new count). Every resource holds a
// reference on its device; a texture level's surface shares its texture's count. Main thread only.
#pragma once
#include <cstdint>
#include <string>

namespace host::d3d9 {

using HRESULT = int32_t;
using DWORD = uint32_t;
using UINT = uint32_t;
using ULONG = uint32_t;
using BOOL = int;
using Color = uint32_t; // 0xAARRGGBB

// An SDL window made with SDL_WINDOW_OPENGL; the device makes its GL context on it.
using WindowHandle = void*;

constexpr HRESULT Result(uint32_t code) { return static_cast<HRESULT>(code); }
constexpr HRESULT D3D_OK = 0;
constexpr HRESULT D3DERR_NOTFOUND = Result(0x88760866);
constexpr HRESULT D3DERR_DEVICELOST = Result(0x88760868);
constexpr HRESULT D3DERR_DEVICENOTRESET = Result(0x88760869);
constexpr HRESULT D3DERR_NOTAVAILABLE = Result(0x8876086A);
constexpr HRESULT D3DERR_INVALIDCALL = Result(0x8876086C);
constexpr HRESULT D3DERR_OUTOFVIDEOMEMORY = Result(0x8876017C);
constexpr HRESULT E_OUTOFMEMORY = Result(0x8007000E);
constexpr bool Failed(HRESULT hr) { return hr < 0; }

enum DevType : DWORD { D3DDEVTYPE_HAL = 1, D3DDEVTYPE_REF = 2 };

enum Format : DWORD {
    D3DFMT_UNKNOWN = 0,
    D3DFMT_A8R8G8B8 = 21,
    D3DFMT_X8R8G8B8 = 22,
    D3DFMT_A4R4G4B4 = 26,
    D3DFMT_D32 = 71,
    D3DFMT_D24S8 = 75,
    D3DFMT_D16 = 80,
    D3DFMT_R16F = 111,
    D3DFMT_R32F = 114,
};

enum Pool : DWORD { D3DPOOL_DEFAULT = 0, D3DPOOL_MANAGED = 1, D3DPOOL_SYSTEMMEM = 2 };
enum : DWORD { D3DUSAGE_RENDERTARGET = 1, D3DUSAGE_DEPTHSTENCIL = 2, D3DUSAGE_WRITEONLY = 8, D3DUSAGE_DYNAMIC = 0x200 };
enum : DWORD { D3DLOCK_READONLY = 0x10, D3DLOCK_NOOVERWRITE = 0x1000, D3DLOCK_DISCARD = 0x2000 };
enum : DWORD { D3DPRESENT_INTERVAL_DEFAULT = 0, D3DPRESENT_INTERVAL_ONE = 1, D3DPRESENT_INTERVAL_IMMEDIATE = 0x80000000u };
enum : DWORD { D3DSWAPEFFECT_DISCARD = 1, D3DSWAPEFFECT_FLIP = 2, D3DSWAPEFFECT_COPY = 3 };
enum : DWORD { D3DCREATE_SOFTWARE_VERTEXPROCESSING = 0x20, D3DCREATE_HARDWARE_VERTEXPROCESSING = 0x40, D3DCREATE_FPU_PRESERVE = 0x2 };
enum : DWORD { D3DCLEAR_TARGET = 1, D3DCLEAR_ZBUFFER = 2, D3DCLEAR_STENCIL = 4 };
enum : DWORD { D3DRTYPE_SURFACE = 1, D3DRTYPE_TEXTURE = 3, D3DRTYPE_VERTEXBUFFER = 6 };
enum : DWORD { D3DPTEXTURECAPS_POW2 = 0x2, D3DPRASTERCAPS_FOGVERTEX = 0x80, D3DPRASTERCAPS_FOGTABLE = 0x100 };

using MultiSample = DWORD; // 0 none, 2..16 samples
using TextureFilterType = DWORD;
enum : DWORD { D3DTEXF_NONE = 0, D3DTEXF_POINT = 1, D3DTEXF_LINEAR = 2 };

// Render states (the numbers index the device's state table; 210 entries).
using RenderStateType = DWORD;
enum : DWORD {
    D3DRS_ZENABLE = 7, D3DRS_FILLMODE = 8, D3DRS_SHADEMODE = 9, D3DRS_ZWRITEENABLE = 14,
    D3DRS_ALPHATESTENABLE = 15, D3DRS_LASTPIXEL = 16, D3DRS_SRCBLEND = 19, D3DRS_DESTBLEND = 20,
    D3DRS_CULLMODE = 22, D3DRS_ZFUNC = 23, D3DRS_ALPHAREF = 24, D3DRS_ALPHAFUNC = 25,
    D3DRS_DITHERENABLE = 26, D3DRS_ALPHABLENDENABLE = 27, D3DRS_FOGENABLE = 28,
    D3DRS_SPECULARENABLE = 29, D3DRS_FOGCOLOR = 34, D3DRS_FOGTABLEMODE = 35, D3DRS_FOGSTART = 36,
    D3DRS_FOGEND = 37, D3DRS_FOGDENSITY = 38, D3DRS_RANGEFOGENABLE = 48, D3DRS_STENCILENABLE = 52,
    D3DRS_STENCILFAIL = 53, D3DRS_STENCILZFAIL = 54, D3DRS_STENCILPASS = 55, D3DRS_STENCILFUNC = 56,
    D3DRS_STENCILREF = 57, D3DRS_STENCILMASK = 58, D3DRS_STENCILWRITEMASK = 59,
    D3DRS_TEXTUREFACTOR = 60, D3DRS_CLIPPING = 136, D3DRS_LIGHTING = 137, D3DRS_AMBIENT = 139,
    D3DRS_FOGVERTEXMODE = 140, D3DRS_COLORVERTEX = 141, D3DRS_NORMALIZENORMALS = 143,
    D3DRS_DIFFUSEMATERIALSOURCE = 145, D3DRS_SPECULARMATERIALSOURCE = 146,
    D3DRS_POINTSIZE = 154, D3DRS_POINTSIZE_MIN = 155, D3DRS_MULTISAMPLEANTIALIAS = 161,
    D3DRS_MULTISAMPLEMASK = 162, D3DRS_POINTSIZE_MAX = 166, D3DRS_COLORWRITEENABLE = 168,
    D3DRS_BLENDOP = 171, D3DRS_SCISSORTESTENABLE = 174, D3DRS_COLORWRITEENABLE1 = 190,
    D3DRS_COLORWRITEENABLE2 = 191, D3DRS_COLORWRITEENABLE3 = 192, D3DRS_BLENDFACTOR = 193,
    D3DRS_SEPARATEALPHABLENDENABLE = 206, D3DRS_SRCBLENDALPHA = 207, D3DRS_DESTBLENDALPHA = 208,
    D3DRS_BLENDOPALPHA = 209,
};
constexpr DWORD RenderStateCount = 210;

enum : DWORD { D3DFILL_POINT = 1, D3DFILL_WIREFRAME = 2, D3DFILL_SOLID = 3 };
enum : DWORD { D3DSHADE_FLAT = 1, D3DSHADE_GOURAUD = 2 };
enum : DWORD { D3DCULL_NONE = 1, D3DCULL_CW = 2, D3DCULL_CCW = 3 };
enum : DWORD { D3DCMP_NEVER = 1, D3DCMP_LESS, D3DCMP_EQUAL, D3DCMP_LESSEQUAL, D3DCMP_GREATER,
               D3DCMP_NOTEQUAL, D3DCMP_GREATEREQUAL, D3DCMP_ALWAYS };
enum : DWORD {
    D3DBLEND_ZERO = 1, D3DBLEND_ONE, D3DBLEND_SRCCOLOR, D3DBLEND_INVSRCCOLOR, D3DBLEND_SRCALPHA,
    D3DBLEND_INVSRCALPHA, D3DBLEND_DESTALPHA, D3DBLEND_INVDESTALPHA, D3DBLEND_DESTCOLOR,
    D3DBLEND_INVDESTCOLOR, D3DBLEND_SRCALPHASAT, D3DBLEND_BOTHSRCALPHA, D3DBLEND_BOTHINVSRCALPHA,
    D3DBLEND_BLENDFACTOR, D3DBLEND_INVBLENDFACTOR, D3DBLEND_SRCCOLOR2, D3DBLEND_INVSRCCOLOR2,
};
enum : DWORD { D3DBLENDOP_ADD = 1, D3DBLENDOP_SUBTRACT, D3DBLENDOP_REVSUBTRACT, D3DBLENDOP_MIN, D3DBLENDOP_MAX };

using SamplerStateType = DWORD;
enum : DWORD { D3DSAMP_ADDRESSU = 1, D3DSAMP_ADDRESSV = 2, D3DSAMP_ADDRESSW = 3, D3DSAMP_BORDERCOLOR = 4,
               D3DSAMP_MAGFILTER = 5, D3DSAMP_MINFILTER = 6, D3DSAMP_MIPFILTER = 7 };
constexpr DWORD SamplerStateCount = 14;
enum : DWORD { D3DTADDRESS_WRAP = 1, D3DTADDRESS_MIRROR = 2, D3DTADDRESS_CLAMP = 3, D3DTADDRESS_BORDER = 4 };

using TextureStageStateType = DWORD;
enum : DWORD { D3DTSS_COLOROP = 1, D3DTSS_COLORARG1 = 2, D3DTSS_COLORARG2 = 3, D3DTSS_ALPHAOP = 4,
               D3DTSS_ALPHAARG1 = 5, D3DTSS_ALPHAARG2 = 6, D3DTSS_TEXCOORDINDEX = 11 };
constexpr DWORD TextureStageStateCount = 33;
enum : DWORD { D3DTOP_DISABLE = 1, D3DTOP_SELECTARG1 = 2, D3DTOP_SELECTARG2 = 3, D3DTOP_MODULATE = 4 };
enum : DWORD { D3DTA_DIFFUSE = 0, D3DTA_CURRENT = 1, D3DTA_TEXTURE = 2, D3DTA_TFACTOR = 3 };
constexpr DWORD MaxTextureStages = 8;

using TransformStateType = DWORD;
enum : DWORD { D3DTS_VIEW = 2, D3DTS_PROJECTION = 3, D3DTS_WORLD = 256 };

enum PrimitiveType : DWORD { D3DPT_POINTLIST = 1, D3DPT_LINELIST, D3DPT_LINESTRIP, D3DPT_TRIANGLELIST,
                             D3DPT_TRIANGLESTRIP, D3DPT_TRIANGLEFAN };

// Flexible vertex formats: position, then normal, diffuse colour, specular colour, texture sets.
enum : DWORD { D3DFVF_XYZ = 0x2, D3DFVF_XYZRHW = 0x4, D3DFVF_NORMAL = 0x10, D3DFVF_PSIZE = 0x20,
               D3DFVF_DIFFUSE = 0x40, D3DFVF_SPECULAR = 0x80, D3DFVF_TEX1 = 0x100, D3DFVF_TEX2 = 0x200 };

enum : uint8_t { D3DDECLTYPE_FLOAT1 = 0, D3DDECLTYPE_FLOAT2, D3DDECLTYPE_FLOAT3, D3DDECLTYPE_FLOAT4,
                 D3DDECLTYPE_D3DCOLOR, D3DDECLTYPE_UBYTE4, D3DDECLTYPE_UNUSED = 17 };
enum : uint8_t { D3DDECLUSAGE_POSITION = 0, D3DDECLUSAGE_BLENDWEIGHT = 1, D3DDECLUSAGE_NORMAL = 3,
                 D3DDECLUSAGE_TEXCOORD = 5, D3DDECLUSAGE_TANGENT = 6, D3DDECLUSAGE_BINORMAL = 7,
                 D3DDECLUSAGE_TESSFACTOR = 8, D3DDECLUSAGE_POSITIONT = 9, D3DDECLUSAGE_COLOR = 10,
                 D3DDECLUSAGE_FOG = 11, D3DDECLUSAGE_DEPTH = 12, D3DDECLUSAGE_SAMPLE = 13 };

struct Rect { int32_t left, top, right, bottom; };

struct Viewport { DWORD X, Y, Width, Height; float MinZ, MaxZ; };

struct Matrix { float m[4][4]; }; // row-major; row vectors multiply from the left

struct DisplayMode { UINT Width, Height, RefreshRate; d3d9::Format Format; };

struct PresentParameters {
    UINT BackBufferWidth, BackBufferHeight;
    Format BackBufferFormat;
    UINT BackBufferCount;
    MultiSample MultiSampleType;
    DWORD MultiSampleQuality;
    DWORD SwapEffect;
    WindowHandle hDeviceWindow;
    BOOL Windowed;
    BOOL EnableAutoDepthStencil;
    Format AutoDepthStencilFormat;
    DWORD Flags;
    UINT FullScreen_RefreshRateInHz;
    UINT PresentationInterval;
};

struct Caps {
    DevType DeviceType;
    UINT AdapterOrdinal;
    DWORD TextureCaps;
    DWORD RasterCaps;
    DWORD MaxTextureWidth, MaxTextureHeight;
    DWORD MaxSimultaneousTextures;
    DWORD MaxActiveLights;
    DWORD MaxPrimitiveCount;
    DWORD NumSimultaneousRTs;
    DWORD VertexShaderVersion;
    DWORD PixelShaderVersion;
};

struct AdapterIdentifier {
    char Driver[512];
    char Description[512];
    char DeviceName[32];
    DWORD VendorId, DeviceId;
};

struct SurfaceDesc {
    d3d9::Format Format;
    DWORD Type;
    DWORD Usage;
    d3d9::Pool Pool;
    MultiSample MultiSampleType;
    DWORD MultiSampleQuality;
    UINT Width, Height;
};

struct LockedRect { int32_t Pitch; void* pBits; };

struct VertexElement9 { uint16_t Stream, Offset; uint8_t Type, Method, Usage, UsageIndex; };

// Fixed-function lighting: lights live in world space; the device lights every vertex in camera
// space with the material's ambient and emissive colours and the vertex colour as its diffuse one.
struct ColorValue { float r, g, b, a; };
struct Vector3 { float x, y, z; };
enum LightType : DWORD { D3DLIGHT_POINT = 1, D3DLIGHT_SPOT = 2, D3DLIGHT_DIRECTIONAL = 3 };
struct Light {
    LightType Type;
    ColorValue Diffuse, Specular, Ambient;
    Vector3 Position, Direction;
    float Range, Falloff, Attenuation0, Attenuation1, Attenuation2, Theta, Phi;
};
struct Material { ColorValue Diffuse, Ambient, Specular, Emissive; float Power; };
enum : DWORD { D3DFOG_NONE = 0, D3DFOG_EXP = 1, D3DFOG_EXP2 = 2, D3DFOG_LINEAR = 3 };
constexpr DWORD MaxLights = 8;
constexpr VertexElement9 D3DDECL_END = {0xFF, 0, D3DDECLTYPE_UNUSED, 0, 0, 0};

class Direct3D9;
class Device9;
class Texture9;
class Surface9;

// What every device object shares: its count, its device, its pool.
class Resource {
public:
    ULONG AddRef();
    ULONG Release();
    Pool GetPool() const { return pool_; }

    // Internal to host/d3d9 (its own files); callers use the methods above.
    // owner: the texture whose count a level surface shares (such a surface is not listed on its
    // own); deviceOwned: a device surface (back buffer, automatic depth), alive while the device
    // keeps it or a caller holds it.
    Resource(Device9* device, Pool pool, const char* kind, Resource* owner = nullptr, bool deviceOwned = false);
    virtual ~Resource();
    void Bind() { ++owner_->binds_; }
    void Unbind();
    Device9* device_;
    Pool pool_;
    Resource* owner_ = this; // whose count this object uses (a texture level uses its texture's)
    ULONG refs_ = 1;  // the references callers hold (what AddRef/Release answer)
    ULONG binds_ = 0; // the device's own: bound as a texture, target, stream, or a device surface
    // For the frame repeat (D3D9_Repeat.cpp): an id no other object of the process has, and a
    // stamp that changes whenever the object's pixels are written.
    uint64_t id_ = 0, written_ = 0;
    const char* kind_;
    Resource* prev_ = nullptr;
    Resource* next_ = nullptr;
};

using BaseTexture9 = Texture9;

class Surface9 : public Resource {
public:
    HRESULT LockRect(LockedRect* locked, const Rect* rect, DWORD flags);
    HRESULT UnlockRect();
    HRESULT GetDesc(SurfaceDesc* desc);

    // Internal to host/d3d9.
    enum class Kind { Level, Colour, Depth };
    Surface9(Device9* device, Pool pool, Kind kind, const char* name, Resource* owner = nullptr,
             bool deviceOwned = false);
    ~Surface9() override;
    Kind kind_;
    Texture9* texture_ = nullptr; // Level: the texture and its level
    UINT level_ = 0;
    SurfaceDesc desc_{};
    uint32_t renderbuffer_ = 0; // Colour and Depth
    bool storageOwed_ = false;  // Depth, and single-sampled Colour: the storage is made when first attached
    uint32_t colourTexture_ = 0; // Colour kept in a texture instead (see ColourStorage_New)
    bool lockable_ = false;
    uint8_t* lockCopy_ = nullptr;
    // Depth: a whole clear not made yet (D3DCLEAR_ZBUFFER and D3DCLEAR_STENCIL bits) and its values.
    DWORD owedClear_ = 0;
    float owedZ_ = 1;
    DWORD owedStencil_ = 0;
    // Colour (not the back buffer's) and Level: a whole clear not made yet and its colour.
    bool owedFill_ = false;
    float owedRgba_[4] = {};
};

class Texture9 : public Resource {
public:
    HRESULT GetSurfaceLevel(UINT level, Surface9** surface);
    HRESULT LockRect(UINT level, LockedRect* locked, const Rect* rect, DWORD flags);
    HRESULT UnlockRect(UINT level);
    HRESULT AddDirtyRect(const Rect* rect);
    HRESULT GetLevelDesc(UINT level, SurfaceDesc* desc);
    DWORD GetLevelCount() const { return levels_; }
    void PreLoad();
    DWORD SetPriority(DWORD priority);
    DWORD GetPriority() const { return priority_; }

    // Internal to host/d3d9.
    Texture9(Device9* device, Pool pool);
    ~Texture9() override;
    UINT width_ = 0, height_ = 0, levels_ = 0;
    DWORD usage_ = 0;
    Format format_ = D3DFMT_UNKNOWN;
    DWORD priority_ = 0;
    uint32_t texture_ = 0;       // GL texture (MANAGED and DEFAULT)
    bool storageOwed_ = false;   // GL storage not made yet (render targets, managed textures): made on first use
    uint8_t* copy_ = nullptr;    // the pixels of every level, level 0 first (MANAGED, SYSTEMMEM)
    Surface9** surfaces_ = nullptr;
    int lockedLevel_ = -1;
    Rect locked_{};
    bool lockReadOnly_ = false;
    uint32_t samplerKey_ = ~0u;  // filter and address last given to the texture (no sampler objects)
};

class VertexBuffer9 : public Resource {
public:
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags);
    HRESULT Unlock();
    UINT GetSize() const { return size_; }

    // Internal to host/d3d9.
    VertexBuffer9(Device9* device, Pool pool);
    ~VertexBuffer9() override;
    UINT size_ = 0;
    DWORD usage_ = 0, fvf_ = 0;
    uint8_t* data_ = nullptr;    // CPU memory (SYSTEMMEM) or the shadow of the GL buffer
    uint32_t buffer_ = 0;        // GL buffer (DEFAULT, MANAGED)
    bool locked_ = false;
    UINT lockOffset_ = 0, lockSize_ = 0;
    DWORD lockFlags_ = 0;
};

// One attribute of a vertex layout, in GL terms (built from an FVF code or a declaration).
struct VertexAttribute { uint8_t location; uint16_t size, offset; uint32_t glType; bool normalized; };
struct VertexLayout {
    VertexAttribute attribs[16];
    uint8_t count = 0;
    uint16_t stride = 0;    // what the layout itself spans (an FVF's vertex size)
    uint32_t enabledMask = 0;
};

class VertexDeclaration9 {
public:
    ULONG AddRef() { return ++refs_; }
    ULONG Release();

    // Internal to host/d3d9.
    VertexDeclaration9(Device9* device) : device_(device) {}
    Device9* device_;
    ULONG refs_ = 1;
    VertexLayout layout_;
};

enum class ShaderStage { Vertex, Pixel };

class ShaderObject {
public:
    ULONG AddRef() { return ++refs_; }
    ULONG Release();

    // Internal to host/d3d9.
    ShaderObject(Device9* device, ShaderStage stage) : device_(device), stage_(stage) {}
    Device9* device_;
    ShaderStage stage_;
    ULONG refs_ = 1;
    uint32_t shader_ = 0;
    std::string source_;
};

// A uniform of a linked program, with "[0]" taken off an array's name.
struct ConstantDesc {
    std::string Name;
    int32_t Location;
    uint32_t GLType;
    UINT Elements;    // array length (1 for a single value)
    UINT Components;  // per element: 1..4 for vectors and scalars, 4/9/16 for matrices
    UINT RegisterCount;
    UINT SamplerUnit; // samplers only: the texture stage it reads
    bool IsSampler;
    bool IsInt;       // int, bool and sampler types take the integer setter
    bool InVertexShader;
};

class Program9 {
public:
    ULONG AddRef() { return ++refs_; }
    ULONG Release();
    UINT ConstantCount() const;
    const ConstantDesc& Constant(UINT index) const;
    // The index of a uniform by name, or -1.
    int FindConstant(const char* name) const;
    // Write values into the uniform: `count` values in groups of its component count, at most
    // its element count of groups; never past the uniform.
    HRESULT SetFloat(UINT index, const float* values, UINT count);
    HRESULT SetInt(UINT index, const int32_t* values, UINT count);
    HRESULT SetBool(UINT index, const BOOL* values, UINT count);
    // Row-major 4x4 matrices, `count` of them, at most the uniform's element count.
    HRESULT SetMatrix(UINT index, const float* rowMajor16, UINT count);

    // Internal to host/d3d9.
    struct Data;
    Program9(Device9* device);
    ~Program9();
    Device9* device_;
    ULONG refs_ = 1;
    Data* data_;
};

struct Call; // testing.h

class Device9 {
public:
    ULONG AddRef();
    ULONG Release();

    HRESULT TestCooperativeLevel();
    HRESULT Reset(PresentParameters* params);
    // Shows the back buffer in the window (rects, window override and dirty region must be null).
    HRESULT Present(const Rect* src, const Rect* dst, WindowHandle override, const void* dirty);
    HRESULT BeginScene();
    HRESULT EndScene();
    HRESULT GetDeviceCaps(Caps* caps);
    HRESULT GetDisplayMode(UINT swapChain, DisplayMode* mode);
    HRESULT GetDirect3D(Direct3D9** d3d);

    // Confined to the viewport (and to the rects given, when count > 0).
    HRESULT Clear(DWORD count, const Rect* rects, DWORD flags, Color colour, float z, DWORD stencil);
    HRESULT SetViewport(const Viewport* viewport);
    HRESULT GetViewport(Viewport* viewport);
    HRESULT SetTransform(TransformStateType state, const Matrix* matrix);
    HRESULT GetTransform(TransformStateType state, Matrix* matrix);
    HRESULT SetRenderState(RenderStateType state, DWORD value);
    HRESULT GetRenderState(RenderStateType state, DWORD* value);
    HRESULT SetSamplerState(DWORD stage, SamplerStateType type, DWORD value);
    HRESULT GetSamplerState(DWORD stage, SamplerStateType type, DWORD* value);
    HRESULT SetTextureStageState(DWORD stage, TextureStageStateType type, DWORD value);
    HRESULT GetTextureStageState(DWORD stage, TextureStageStateType type, DWORD* value);
    HRESULT SetTexture(DWORD stage, BaseTexture9* texture);
    HRESULT GetTexture(DWORD stage, BaseTexture9** texture);

    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, Format format, Pool pool,
                          Texture9** texture, void* shared = nullptr);
    HRESULT CreateRenderTarget(UINT width, UINT height, Format format, MultiSample samples, DWORD quality,
                               BOOL lockable, Surface9** surface, void* shared = nullptr);
    HRESULT CreateDepthStencilSurface(UINT width, UINT height, Format format, MultiSample samples,
                                      DWORD quality, BOOL discard, Surface9** surface, void* shared = nullptr);
    HRESULT GetRenderTarget(DWORD index, Surface9** surface);
    // Target 0 also resets the viewport to the whole of the new target.
    HRESULT SetRenderTarget(DWORD index, Surface9* surface);
    HRESULT GetDepthStencilSurface(Surface9** surface);
    HRESULT SetDepthStencilSurface(Surface9* surface);
    HRESULT StretchRect(Surface9* src, const Rect* srcRect, Surface9* dst, const Rect* dstRect,
                        TextureFilterType filter);
    // A one-level MANAGED or SYSTEMMEM texture whose pixel copy is `pixels`: width x height in the
    // format's bytes, rows packed, a block of std::malloc. The texture takes the block (a MANAGED
    // one is made on the GL side from it at once, as a lock, write and unlock would); when the
    // call fails the block stays the caller's.
    HRESULT CreateTextureFromCopy(UINT width, UINT height, Format format, Pool pool, void* pixels, Texture9** texture);
    // Copies a SYSTEMMEM texture into a DEFAULT one of the same size and format.
    HRESULT UpdateTexture(BaseTexture9* src, BaseTexture9* dst);

    HRESULT CreateVertexBuffer(UINT bytes, DWORD usage, DWORD fvf, Pool pool, VertexBuffer9** buffer,
                               void* shared = nullptr);
    HRESULT CreateVertexDeclaration(const VertexElement9* elements, VertexDeclaration9** decl);
    HRESULT SetFVF(DWORD fvf);
    HRESULT GetFVF(DWORD* fvf);
    HRESULT SetVertexDeclaration(VertexDeclaration9* decl);
    HRESULT SetStreamSource(UINT stream, VertexBuffer9* buffer, UINT offsetBytes, UINT stride);
    HRESULT DrawPrimitive(PrimitiveType type, UINT startVertex, UINT primitiveCount);
    HRESULT DrawPrimitiveUP(PrimitiveType type, UINT primitiveCount, const void* vertices, UINT stride);

    // Lights 0..7 (enabling one never set defines the default: white, directional along +z) and
    // the material.
    HRESULT SetLight(DWORD index, const Light* light);
    HRESULT GetLight(DWORD index, Light* light);
    HRESULT LightEnable(DWORD index, BOOL enable);
    HRESULT GetLightEnable(DWORD index, BOOL* enable);
    HRESULT SetMaterial(const Material* material);
    HRESULT GetMaterial(Material* material);

    // GLSL 1.20 in place of compiled HLSL. A vertex shader gets the device's epilogue (the
    // half-pixel shift and the origin); `log` receives the compiler's or linker's text.
    HRESULT CompileShader(ShaderStage stage, const char* glsl, ShaderObject** shader, std::string* log);
    // Attributes: the conventional names are bound first (in_Position 0, in_Colour 1,
    // in_TextureCoord 2, in_Normal 3, ...), then each name given that is not yet bound.
    HRESULT CreateProgram(ShaderObject* vs, ShaderObject* ps, const char* const* attributeNames, UINT count,
                          Program9** program, std::string* log);
    // Both shader stages at once; null returns to the fixed-function path.
    HRESULT SetProgram(Program9* program);

    struct State;

private:
    friend class Direct3D9;
    friend class Resource;
    friend class Surface9;
    friend class Texture9;
    friend class VertexBuffer9;
    friend class VertexDeclaration9;
    friend class ShaderObject;
    friend class Program9;
    friend struct DeviceAccess;
    Device9();
    ~Device9();
    // CreateTexture and CreateTextureFromCopy (copy: the pixel copy handed over, or null).
    HRESULT NewTexture(UINT width, UINT height, UINT levels, DWORD usage, Format format, Pool pool, uint8_t* copy,
                       Texture9** texture);
    State* s_;
};

class Direct3D9 {
public:
    // One interface per call; `extended` gives the interface without the reset rule on live
    // DEFAULT resources.
    static Direct3D9* Create(bool extended);
    ULONG AddRef() { return ++refs_; }
    ULONG Release();
    bool IsExtended() const { return extended_; }

    UINT GetAdapterCount();
    HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, AdapterIdentifier* id);
    HRESULT GetAdapterDisplayMode(UINT adapter, DisplayMode* mode);
    HRESULT GetDeviceCaps(UINT adapter, DevType type, Caps* caps);
    HRESULT CheckDeviceMultiSampleType(UINT adapter, DevType type, Format format, BOOL windowed,
                                       MultiSample samples, DWORD* quality);
    HRESULT CreateDevice(UINT adapter, DevType type, WindowHandle window, DWORD behaviour,
                         PresentParameters* params, Device9** device);
    // The window the device is going to be made on, told before the adapter is asked about: the
    // adapter's caps are then read on a context of that window, which the device takes over
    // instead of making its own (no hidden window and no second context at start).
    void SetDeviceWindow(WindowHandle window);

private:
    explicit Direct3D9(bool extended) : extended_(extended) {}
    bool extended_;
    ULONG refs_ = 1;
};

} // namespace host::d3d9
