// Graphics_DeviceM: the graphics device as the graphics modules reach it. The calls, their
// arguments, numbers, records and results are the Direct3D 9 ones the modules make (the records
// field for field, so the platform's device takes them as they are); objects are opaque and
// belong to the device that made them. Two devices answer them: the platform's
// (runner/Linux/Graphics_DeviceM.cpp) and the null one (Graphics_DeviceNull.cpp). One interface
// and one device at a time; main thread only.
#pragma once
#include <cstdint>
#include <string>

namespace gd {

using HRESULT = int32_t;
constexpr HRESULT Code(uint32_t code) { return static_cast<HRESULT>(code); }
constexpr HRESULT D3D_OK = 0;
constexpr HRESULT D3DERR_DEVICELOST = Code(0x88760868);
constexpr HRESULT D3DERR_DEVICENOTRESET = Code(0x88760869);
constexpr HRESULT D3DERR_NOTAVAILABLE = Code(0x8876086A);
constexpr HRESULT D3DERR_INVALIDCALL = Code(0x8876086C);
constexpr bool Failed(HRESULT hr) { return hr < 0; }

// Formats, pools, usages, locks, clears and the other numbers the modules pass.
enum : uint32_t {
    D3DFMT_A8R8G8B8 = 21, D3DFMT_X8R8G8B8 = 22, D3DFMT_A4R4G4B4 = 26, D3DFMT_D32 = 71, D3DFMT_D24S8 = 75,
    D3DFMT_D16 = 80, D3DFMT_R16F = 111, D3DFMT_R32F = 114,
};
enum : uint32_t { D3DPOOL_DEFAULT = 0, D3DPOOL_MANAGED = 1, D3DPOOL_SYSTEMMEM = 2 };
enum : uint32_t { D3DUSAGE_RENDERTARGET = 1, D3DUSAGE_WRITEONLY = 8, D3DUSAGE_DYNAMIC = 0x200 };
enum : uint32_t { D3DLOCK_READONLY = 0x10, D3DLOCK_DISCARD = 0x2000 };
enum : uint32_t { D3DPRESENT_INTERVAL_DEFAULT = 0, D3DPRESENT_INTERVAL_IMMEDIATE = 0x80000000u };
enum : uint32_t { D3DSWAPEFFECT_DISCARD = 1, D3DSWAPEFFECT_COPY = 3 };
enum : uint32_t { D3DCREATE_FPU_PRESERVE = 0x2, D3DCREATE_SOFTWARE_VERTEXPROCESSING = 0x20,
                  D3DCREATE_HARDWARE_VERTEXPROCESSING = 0x40 };
enum : uint32_t { D3DCLEAR_TARGET = 1, D3DCLEAR_ZBUFFER = 2, D3DCLEAR_STENCIL = 4 };
enum : uint32_t { D3DDEVTYPE_HAL = 1 };
enum : uint32_t { D3DTS_VIEW = 2, D3DTS_PROJECTION = 3, D3DTS_WORLD = 256 };
enum : uint32_t { D3DTEXF_POINT = 1, D3DTEXF_LINEAR = 2 };
enum : uint32_t { D3DPT_POINTLIST = 1, D3DPT_LINELIST, D3DPT_LINESTRIP, D3DPT_TRIANGLELIST, D3DPT_TRIANGLESTRIP,
                  D3DPT_TRIANGLEFAN };
enum : uint32_t { D3DFVF_XYZ = 0x2, D3DFVF_XYZRHW = 0x4, D3DFVF_NORMAL = 0x10, D3DFVF_DIFFUSE = 0x40,
                  D3DFVF_TEX1 = 0x100 };
enum : uint32_t { D3DPRASTERCAPS_FOGVERTEX = 0x80, D3DPRASTERCAPS_FOGTABLE = 0x100 };

struct Rect { int32_t left, top, right, bottom; };
struct DisplayMode { uint32_t width, height, refreshRate, format; };
struct Caps {
    uint32_t deviceType, adapterOrdinal, textureCaps, rasterCaps;
    uint32_t maxTextureWidth, maxTextureHeight; // the largest texture the device makes
    uint32_t maxSimultaneousTextures, maxActiveLights, maxPrimitiveCount;
    uint32_t numSimultaneousRTs, vertexShaderVersion, pixelShaderVersion;
};
struct PresentParameters {
    uint32_t backBufferWidth, backBufferHeight, backBufferFormat, backBufferCount;
    uint32_t multiSampleType, multiSampleQuality, swapEffect;
    void* deviceWindow;
    int32_t windowed, enableAutoDepthStencil;
    uint32_t autoDepthStencilFormat, flags, fullScreenRefreshRate, presentationInterval;
};

struct Texture;      // a texture of the device
struct Surface;      // a surface: a texture level, a render target or a depth surface
struct VertexBuffer; // a vertex buffer
// Vertex declarations: the layout of a built vertex format, element by element.
struct VertexDeclaration;
struct VertexElement { uint16_t stream, offset; uint8_t type, method, usage, usageIndex; };

// Fixed-function lights (world space) and the material; render state 139 is the ambient colour.
enum : uint32_t { D3DLIGHT_POINT = 1, D3DLIGHT_DIRECTIONAL = 3 };
enum : uint32_t { D3DRS_AMBIENT = 139 };
struct Light {
    uint32_t type;
    float diffuse[4], specular[4], ambient[4];
    float position[3], direction[3];
    float range, falloff, attenuation0, attenuation1, attenuation2, theta, phi;
};
struct Material { float diffuse[4], ambient[4], specular[4], emissive[4], power; };

// Shaders: GLSL 1.20 texts compiled by the device (a vertex text gets the device's pixel-centre
// epilogue) and linked into a program with its uniform table. A failed compile or link answers
// a failure with the compiler's or linker's text in log.
struct Shader;  // a compiled vertex or pixel shader
struct Program; // a linked pair with its uniforms
enum : uint32_t { SHADER_VERTEX = 0, SHADER_PIXEL = 1 };
// A uniform of a program: "[0]" taken off an array's name; components per element (1 to 4,
// 4/9/16 for matrices); a sampler's unit is the texture stage it reads.
struct ProgramConstant {
    std::string name;
    uint32_t elements, components, registers, samplerUnit;
    bool sampler, isInt, matrix, inVertexShader;
};

// The platform's side (runner/Linux): the interface (extended: without the reset rule on live
// default-pool objects), its adapters, the display and the windows a device can draw into.
bool CreateInterface(bool extended);
void ReleaseInterface();
bool HasInterface();
// The window the device is going to be made on, told before the adapter is asked about.
void SetDeviceWindow(void* window);
uint32_t GetAdapterCount();
HRESULT GetAdapterCaps(uint32_t adapter, Caps* caps);
HRESULT GetAdapterName(uint32_t adapter, std::string* name);
HRESULT GetAdapterDisplayMode(uint32_t adapter, DisplayMode* mode);
HRESULT CheckDeviceMultiSampleType(uint32_t adapter, uint32_t format, bool windowed, uint32_t samples);
// Whether a device can draw into the game window (false for none or a window without a display).
bool WindowDrawable(void* window);
// A change of the display's mode (a field of 0 or less is not asked for), or with `test` only
// the question whether the display has it: 0 when it does (DISP_CHANGE_SUCCESSFUL), else the
// display's refusal (-2 a mode it does not have, -1 a change it refused).
int32_t ChangeDisplayMode(int32_t width, int32_t height, int32_t frequency, int32_t bits, bool test);
// Whether the desktop window manager's library loads (it never does here; tests may ask for the
// extended interface with WARPLINE_FAKE_DWMAPI=1).
bool DwmLoaded();

class Device;
// The window is the game window's handle; the device made draws into it and is released with
// its ReleaseDevice.
HRESULT CreateDevice(uint32_t adapter, void* window, uint32_t behaviour, PresentParameters* params, Device** device);

// A device: the platform's, drawing into the game window, or the null device of a run with
// nothing to draw into.
class Device {
public:
    virtual ~Device() = default;
    virtual void ReleaseDevice() = 0;
    // The game window's client size as it is now; false when the window cannot say.
    virtual bool GetClientSize(void* window, int32_t* width, int32_t* height) = 0;

    virtual HRESULT TestCooperativeLevel() = 0;
    virtual HRESULT Reset(PresentParameters* params) = 0;
    virtual HRESULT Present() = 0;
    virtual HRESULT BeginScene() = 0;
    virtual HRESULT EndScene() = 0;
    virtual HRESULT GetDeviceCaps(Caps* caps) = 0;
    virtual HRESULT GetDisplayMode(uint32_t swapChain, DisplayMode* mode) = 0;
    virtual HRESULT Clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil) = 0;
    virtual HRESULT SetViewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height, float minZ, float maxZ) = 0;
    virtual HRESULT SetTransform(uint32_t state, const float* rowMajor16) = 0;
    virtual HRESULT SetRenderState(uint32_t state, uint32_t value) = 0;
    virtual HRESULT SetSamplerState(uint32_t stage, uint32_t type, uint32_t value) = 0;
    virtual HRESULT SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) = 0;
    virtual HRESULT SetTexture(uint32_t stage, Texture* texture) = 0;

    virtual HRESULT CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format,
                                  uint32_t pool, Texture** texture) = 0;
    // A one-level managed or system-memory texture whose pixel copy is `pixels` (width x height in
    // the format's bytes, rows packed, a block of std::malloc): the texture takes the block, and a
    // managed one is uploaded from it at once; when the call fails the block stays the caller's.
    virtual HRESULT CreateTextureFromCopy(uint32_t width, uint32_t height, uint32_t format, uint32_t pool, void* pixels,
                                          Texture** texture) = 0;
    virtual HRESULT CreateRenderTarget(uint32_t width, uint32_t height, uint32_t format, uint32_t samples,
                                       uint32_t quality, bool lockable, Surface** surface) = 0;
    virtual HRESULT CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t samples,
                                              uint32_t quality, bool discard, Surface** surface) = 0;
    virtual HRESULT GetRenderTarget(uint32_t index, Surface** surface) = 0;
    virtual HRESULT SetRenderTarget(uint32_t index, Surface* surface) = 0;
    virtual HRESULT GetDepthStencilSurface(Surface** surface) = 0;
    virtual HRESULT SetDepthStencilSurface(Surface* surface) = 0;
    virtual HRESULT StretchRect(Surface* src, const Rect* srcRect, Surface* dst, const Rect* dstRect,
                                uint32_t filter) = 0;
    virtual HRESULT UpdateTexture(Texture* src, Texture* dst) = 0;

    virtual HRESULT Texture_GetSurfaceLevel(Texture* texture, uint32_t level, Surface** surface) = 0;
    virtual HRESULT Texture_LockRect(Texture* texture, uint32_t level, void** bits, int32_t* pitch) = 0;
    virtual HRESULT Texture_UnlockRect(Texture* texture, uint32_t level) = 0;
    virtual HRESULT Texture_AddDirtyRect(Texture* texture) = 0;
    // A render-target surface locks only to be read (D3DLOCK_READONLY), and only when made
    // lockable; bits point at the rectangle's first pixel (the whole surface for a null rectangle).
    virtual HRESULT Surface_LockRect(Surface* surface, const Rect* rect, void** bits, int32_t* pitch,
                                     uint32_t flags) = 0;
    virtual HRESULT Surface_UnlockRect(Surface* surface) = 0;
    virtual uint32_t Release(Texture* texture) = 0;
    virtual uint32_t Release(Surface* surface) = 0;
    virtual uint32_t Release(VertexBuffer* buffer) = 0;

    virtual HRESULT CreateVertexBuffer(uint32_t bytes, uint32_t usage, uint32_t fvf, uint32_t pool,
                                       VertexBuffer** buffer) = 0;
    virtual HRESULT VertexBuffer_Lock(VertexBuffer* buffer, uint32_t offset, uint32_t size, void** data,
                                      uint32_t flags) = 0;
    virtual HRESULT VertexBuffer_Unlock(VertexBuffer* buffer) = 0;
    virtual HRESULT SetFVF(uint32_t fvf) = 0;
    virtual HRESULT SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t offsetBytes, uint32_t stride) = 0;
    virtual HRESULT DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount) = 0;
    virtual HRESULT DrawPrimitiveUP(uint32_t type, uint32_t primitiveCount, const void* vertices, uint32_t stride) = 0;

    virtual HRESULT CreateVertexDeclaration(const VertexElement* elements, VertexDeclaration** declaration) = 0;
    virtual HRESULT SetVertexDeclaration(VertexDeclaration* declaration) = 0;
    virtual uint32_t Release(VertexDeclaration* declaration) = 0;

    virtual HRESULT SetLight(uint32_t index, const Light* light) = 0;
    virtual HRESULT LightEnable(uint32_t index, bool enable) = 0;
    virtual HRESULT SetMaterial(const Material* material) = 0;

    virtual HRESULT CompileShader(uint32_t stage, const char* glsl, Shader** shader, std::string* log) = 0;
    // The attribute names are bound after the conventional ones (in_Position 0, in_Colour 1, ...).
    virtual HRESULT CreateProgram(Shader* vertex, Shader* pixel, const char* const* attributes, uint32_t count,
                                  Program** program, std::string* log) = 0;
    // Both stages at once; null returns to the fixed-function drawing.
    virtual HRESULT SetProgram(Program* program) = 0;
    virtual uint32_t Program_ConstantCount(Program* program) = 0;
    virtual bool Program_Constant(Program* program, uint32_t index, ProgramConstant* out) = 0;
    // Writes count values in groups of the uniform's components, never past the uniform.
    virtual HRESULT Program_SetFloat(Program* program, uint32_t index, const float* values, uint32_t count) = 0;
    virtual HRESULT Program_SetInt(Program* program, uint32_t index, const int32_t* values, uint32_t count) = 0;
    // Row-major 4x4 matrices, count of them, at most the uniform's element count.
    virtual HRESULT Program_SetMatrix(Program* program, uint32_t index, const float* rowMajor16, uint32_t count) = 0;
    virtual uint32_t Release(Shader* shader) = 0;
    virtual uint32_t Release(Program* program) = 0;
};

// The null device makes no texture, target or surface (its caps name no texture size, and every
// such creation and lock answers a failure), makes vertex buffers of plain memory that are never
// drawn, and takes every state, scene, drawing and present call as done; it is the device in use
// until the platform's is made and after it is released, and the only one of a run without a
// display.
Device& NullDevice();
// The device the graphics modules draw with; never null.
extern Device* device;

} // namespace gd
