// Graphics_Batch: vertex batching. Every drawing call asks for room for n vertices of one
// primitive kind, texture and vertex layout, writes them and returns; compatible requests
// extend one open batch that reaches the device as one draw. Dynamic vertex buffers come from a
// pool per format and are reused only once the frames that filled them are old enough, while
// the pool stays within its limit.
//
//   auto* v = static_cast<VertexPosColourUV*>(Graphics_AllocVertices(4, texture, 24, 6));
//   ... write the six vertices ...            (before any other call into graphics)
//
// Every module flushes (Graphics_FlushBatch) before it changes what the batch depends on:
// matrices, viewport, render targets, textures bound by hand, texture-stage state.
#pragma once
#include <cstdint>

struct TextureM;
namespace gd {
class Device;
}

#pragma pack(push, 1)
struct VertexPosColour {   // 16 bytes, FVF 0x42
    float x, y, z;
    uint32_t colour;        // device ARGB
};
struct VertexPosColourUV { // 24 bytes, FVF 0x142
    float x, y, z;
    uint32_t colour;
    float u, v;
};
struct VertexPosNormalColourUV { // 36 bytes, FVF 0x152
    float x, y, z, nx, ny, nz;
    uint32_t colour;
    float u, v;
};
#pragma pack(pop)
static_assert(sizeof(VertexPosColour) == 16 && sizeof(VertexPosColourUV) == 24 &&
              sizeof(VertexPosNormalColourUV) == 36);

// Primitive kinds: 1 point list, 2 line list, 3 line strip, 4 triangle list, 5 strip, 6 fan.
// A vertex format is an FVF code or a built format's id (bit 0x1000000).
constexpr int32_t VERTEX_FORMAT_BUILT = 0x1000000;

// A vertex buffer with its fill state: the pool's buffers and the script vertex buffers.
struct DeviceVertexBuffer {
    DeviceVertexBuffer* previous = nullptr;
    DeviceVertexBuffer* next = nullptr;
    uint32_t flags = 0; // bit 0 locked, bit 1 dynamic, bit 2 locked in this frame
    void* buffer = nullptr; // the device's vertex buffer
    gd::Device* maker = nullptr; // the device that made it, which alone takes it back
    int32_t format = 0;
    int32_t stride = 0;
    int32_t first = 0;
    int32_t used = 0;
    int32_t capacity = 0;
    uint8_t* lockPointer = nullptr;
    uint64_t lastUseFrame = 0;

    bool Create(int32_t format, int32_t capacity, int32_t flags);
    void Update(const void* data, int32_t size);
    void Lock();
    void Unlock();
    void Release();
    // Whether the device in use made it: one made before the device changed is made again.
    bool IsValid() const;
};

// Bytes per vertex of a format (a built format's stride comes from its record).
int32_t Vertex_FormatStride(int32_t format);
// The stride and the device declaration of a built format; set by the vertex formats.
extern int32_t (*Vertex_BuiltFormatStride)(int32_t format);
extern void (*Vertex_SetBuiltFormatDeclaration)(int32_t format);

// Room for count vertices; size is 16, 24 or 36, or a vertex format (which always opens a batch).
// Their positions are room coordinates.
void* Graphics_AllocVertices(int32_t kind, TextureM* texture, int32_t size, int32_t count);
// The same for vertices whose positions are relative to the drawing origin (Graphics_DrawX), as
// the 2-D drawing writes them.
void* Graphics_AllocDrawVertices(int32_t kind, TextureM* texture, int32_t size, int32_t count);
// Takes back the last n vertices handed out.
void Graphics_ReturnVertices(int32_t n);
// Draws the open batch, if any, then applies the pending render states.
void Graphics_FlushBatch();
void Graphics_SubmitVertexBuffer(int32_t kind, int32_t count, int32_t format, TextureM* texture,
                                 DeviceVertexBuffer* buffer);
// The most the pool of dynamic buffers holds from one frame to the next, and within a frame
// unless one request alone needs more: a frame that fills it fills its buffers again.
constexpr int64_t VERTEX_POOL_LIMIT = int64_t(8) << 20;
// The vertices the pool's smallest buffer holds: a buffer is made for at least this many.
constexpr int32_t VERTEX_POOL_SMALLEST_BUFFER = 16384;
void VertexPool_EndFrame();
// Releases the pool's default-pool buffers (they would stop a reset); new ones are made as needed.
void VertexPool_ReleaseDeviceBuffers();
// Frees every pool buffer (exit).
void VertexPool_FreeAll();
// The pool's buffers of one format and the frame number (tests of the age rule).
int32_t VertexPool_CountBuffers(int32_t format);
uint64_t VertexPool_FrameNumber();
// The bytes of the pool's buffers.
int64_t VertexPool_Bytes();

void Texture_Bind(int32_t stage, TextureM* texture);
// The open batch's texture is being freed: the batch is flushed first when it uses it.
void Graphics_ForgetTexture(TextureM* texture);
void Graphics_DrawQuadImmediate(TextureM* texture, float x1, float y1, float x2, float y2, float s1, float t1,
                                float s2, float t2, uint32_t colour);
// 0xBBGGRR and alpha 0..1 to device ARGB.
uint32_t Graphics_PackColour(int32_t colour, float alpha);

// The stage a batch's texture is bound at (0 at start).
extern int32_t Graphics_BaseTextureStage;
// The last vertex format: 0x152 whenever a 36-byte batch opens, 0x142 after the immediate quad.
extern int32_t Graphics_LastVertexFormat;
// Batches drawn, texture swaps and vertices drawn in this frame (zeroed when a frame begins).
struct GraphicsFrameStats {
    int32_t batches = 0;
    int32_t textureSwaps = 0;
    int64_t vertices = 0;
};
extern GraphicsFrameStats Graphics_FrameStats;
