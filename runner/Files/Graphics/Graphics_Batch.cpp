// Graphics_Batch: the one open vertex batch, the pool of dynamic vertex buffers, texture binding,
// the immediate quad of the composite and colour packing.
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Code/Code_Error.h"
#include "Files/Graphics/Graphics_DeviceM.h"
#include "Files/Graphics/Graphics_Frame.h"
#include "Files/Graphics/Graphics_RenderState.h"
#include "Files/Graphics/Graphics_VertexFormat.h"
#include "Files/Graphics/TextureM.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

// FlushBatch and Graphics_SubmitVertexBuffer bind a batch's texture at this stage, and
// Texture_Bind ignores any stage outside 0..8.
int32_t Graphics_BaseTextureStage = 0;
int32_t Graphics_LastVertexFormat = 0;
GraphicsFrameStats Graphics_FrameStats;
// When this is null, Vertex_FormatStride gives 0 for any built format.
int32_t (*Vertex_BuiltFormatStride)(int32_t format) = VertexFormat_Stride;
// When this is null, DrawBuffer still sets FVF 0 for a built format but sets no declaration.
void (*Vertex_SetBuiltFormatDeclaration)(int32_t format) = VertexFormat_SetDeclaration;

namespace {
// After a flush the batch's texture holds a value no texture (and not null) can equal.
TextureM* const kNoTexture = reinterpret_cast<TextureM*>(uintptr_t(1));

// The one open batch: kind -1 means none is open, and Extends checks every other field against a
// new request.
struct VertexBatch {
    int32_t kind = -1;
    TextureM* texture = nullptr;
    // This is the stride of the chosen format, so sizes 16, 24 and 36 compare equal to it again. A
    // format code passed as size compares against its stride and so opens a new batch.
    int32_t vertexSize = 0;
    int32_t format = 0;
    DeviceVertexBuffer* buffer = nullptr;
    bool fromOrigin = false; // its positions are relative to the drawing origin (Graphics_DrawX)
};
VertexBatch g_batch;

// The pool is a doubly linked list in the order the buffers were made, and g_poolBytes is the sum
// of their capacity times stride.
DeviceVertexBuffer* g_poolFirst = nullptr;
DeviceVertexBuffer* g_poolLast = nullptr;
int64_t g_poolBytes = 0;
// Buffers start with lastUseFrame 0, so because the count starts at 10 they pass the age rule at
// once (0 + 3 < 10).
uint64_t g_frameNumber = 10;
// The device texture last bound, used only to count texture swaps.
gd::Texture* g_lastBound = nullptr;

enum : uint32_t { VB_LOCKED = 1, VB_DYNAMIC = 2, VB_LOCKED_THIS_FRAME = 4 };

bool IsBuilt(int32_t format) { return (format & VERTEX_FORMAT_BUILT) != 0; }

gd::VertexBuffer* Buf(const DeviceVertexBuffer* b) { return static_cast<gd::VertexBuffer*>(b->buffer); }

[[noreturn]] void VertexBufferFatal() {
    Code_Error_ShowRuntime("Fatel Error: Can not create vertex buffer", true);
    std::exit(-1);
}

// Both forms of buffer, the dynamic one first when asked; false when neither could be made.
bool MakeBuffer(DeviceVertexBuffer* b, bool dynamic) {
    // A built format gets FVF 0, because its layout comes from the declaration that DrawBuffer
    // sets.
    uint32_t bytes = uint32_t(b->capacity) * uint32_t(b->stride);
    uint32_t fvf = IsBuilt(b->format) ? 0 : uint32_t(b->format);
    gd::VertexBuffer* vb = nullptr;
    // A dynamic buffer lives in system memory. If that fails, or no dynamic buffer was asked for,
    // a write-only default-pool buffer is tried.
    if (dynamic && !gd::Failed(gd::device->CreateVertexBuffer(bytes, gd::D3DUSAGE_DYNAMIC, fvf, gd::D3DPOOL_SYSTEMMEM, &vb))) {
        b->flags |= VB_DYNAMIC;
    } else if (gd::Failed(gd::device->CreateVertexBuffer(bytes, gd::D3DUSAGE_WRITEONLY, fvf, gd::D3DPOOL_DEFAULT, &vb))) {
        return false;
    }
    b->buffer = vb;
    // Release and IsValid compare the device against this maker.
    b->maker = gd::device;
    return true;
}

int64_t Bytes(const DeviceVertexBuffer* b) { return int64_t(b->capacity) * b->stride; }
// For example, 6 vertices get a 16384-vertex buffer, while 20000 get exactly 20000.
int32_t Capacity(int32_t count) { return count < VERTEX_POOL_SMALLEST_BUFFER ? VERTEX_POOL_SMALLEST_BUFFER : count; }

// Appends the new buffer at the tail of the pool and counts its bytes. A device failure ends the
// process.
DeviceVertexBuffer* VertexPool_NewBuffer(int32_t format, int32_t count) {
    auto* b = new DeviceVertexBuffer;
    b->format = format;
    b->stride = Vertex_FormatStride(format);
    b->capacity = Capacity(count);
    if (!MakeBuffer(b, true)) {
        delete b;
        VertexBufferFatal();
    }
    b->previous = g_poolLast;
    if (g_poolLast) g_poolLast->next = b;
    else g_poolFirst = b;
    g_poolLast = b;
    g_poolBytes += Bytes(b);
    return b;
}

// Takes a buffer out of the pool and frees it.
void VertexPool_Remove(DeviceVertexBuffer* b) {
    // The batch must not keep a pointer to a freed buffer, so it is closed without drawing.
    if (g_batch.buffer == b) {
        g_batch.buffer = nullptr;
        g_batch.kind = -1;
    }
    // Release unlocks before the device buffer goes, and the list is then relinked around the
    // node.
    b->Release();
    (b->previous ? b->previous->next : g_poolFirst) = b->next;
    (b->next ? b->next->previous : g_poolLast) = b->previous;
    g_poolBytes -= Bytes(b);
    delete b;
}

// A pool that would pass its limit fills one of its buffers again from the start instead of
// making another: the batches in it have been drawn (the device has read their vertices), and
// the first lock discards. The age rule gives way only then, in frames that draw more than the
// limit.
DeviceVertexBuffer* VertexPool_Rewind(int32_t count, int32_t format) {
    // This is the size a new buffer would take. For example, a 24-byte format gives 16384 * 24 =
    // 393216 bytes against the 8 MiB limit.
    const int64_t bytes = int64_t(Capacity(count)) * Vertex_FormatStride(format);
    // While a new buffer still fits, this returns null and FindBuffer makes one.
    if (g_poolBytes + bytes <= VERTEX_POOL_LIMIT) return nullptr;
    // Takes the first unlocked buffer, in list order, with this format and enough total capacity,
    // whatever its age.
    for (DeviceVertexBuffer* b = g_poolFirst; b; b = b->next)
        if (b->format == format && b->capacity >= count && !(b->flags & VB_LOCKED)) {
            b->used = b->first = 0;
            // With this bit clear, the next Lock of a dynamic buffer discards its old contents.
            b->flags &= ~uint32_t(VB_LOCKED_THIS_FRAME);
            return b;
        }
    return nullptr;
}

// A buffer filled in frame 20 is reused only from frame 24 (23 < 24). During a frame, a buffer
// that passes keeps taking batches after the vertices it already holds.
DeviceVertexBuffer* VertexPool_FindBuffer(int32_t count, int32_t format) {
    for (DeviceVertexBuffer* b = g_poolFirst; b; b = b->next)
        if (b->format == format && b->capacity - b->used >= count && b->lastUseFrame + 3 < g_frameNumber) return b;
    if (DeviceVertexBuffer* b = VertexPool_Rewind(count, format)) return b;
    return VertexPool_NewBuffer(format, count);
}

// Past its limit (buffers made for single large requests, or of a format it had none of), the
// pool lets go of its largest buffers, the newest first among equals.
void VertexPool_Trim() {
    // Ties go to the later buffer in the list because of >=. The loop stops once the total is
    // within the limit.
    while (g_poolBytes > VERTEX_POOL_LIMIT) {
        DeviceVertexBuffer* largest = g_poolFirst;
        for (DeviceVertexBuffer* b = g_poolFirst; b; b = b->next)
            if (Bytes(b) >= Bytes(largest)) largest = b;
        VertexPool_Remove(largest);
    }
}

// Draws n vertices of a buffer from its first vertex.
void DrawBuffer(int32_t kind, int32_t n, DeviceVertexBuffer* b) {
    // Primitive counts by kind: for example, kind 4 with 6 vertices draws 2 triangles, kind 5 with
    // 4 vertices draws 2, and kind 2 with 5 vertices draws 2 (the odd vertex is dropped).
    int32_t primitives;
    uint32_t type;
    switch (kind) {
    case 2: primitives = n / 2, type = gd::D3DPT_LINELIST; break;
    case 3: primitives = n - 1, type = gd::D3DPT_LINESTRIP; break;
    case 4: primitives = n / 3, type = gd::D3DPT_TRIANGLELIST; break;
    case 5: primitives = n - 2, type = gd::D3DPT_TRIANGLESTRIP; break;
    case 6: primitives = n - 2, type = gd::D3DPT_TRIANGLEFAN; break;
    default: primitives = n, type = gd::D3DPT_POINTLIST; break;
    }
    // With less than one primitive, nothing is drawn and the buffer is left as it was, still
    // locked.
    if (primitives < 1) return;
    // The device reads the vertices only once the buffer is unlocked.
    b->Unlock();
    if (IsBuilt(b->format)) {
        gd::device->SetFVF(0);
        if (Vertex_SetBuiltFormatDeclaration) Vertex_SetBuiltFormatDeclaration(b->format);
    } else {
        gd::device->SetFVF(uint32_t(b->format));
    }
    // The stream offset starts at vertex `first`, so vertex 0 of the draw is the batch's first
    // vertex.
    gd::device->SetStreamSource(0, Buf(b), uint32_t(b->first * b->stride), uint32_t(b->stride));
    gd::device->DrawPrimitive(type, 0, uint32_t(primitives));
    ++Graphics_FrameStats.batches;
    Graphics_FrameStats.vertices += n;
}
// Room that is never drawn, for callers that write while there is nothing to draw into.
void* Scratch(int32_t count, int32_t stride) {
    // The block only grows. If malloc fails, this returns null and records size 0, and a stride of
    // 0 or less is taken as 36.
    static uint8_t* block = nullptr;
    static size_t blockSize = 0;
    size_t need = size_t(count > 0 ? count : 1) * size_t(stride > 0 ? stride : 36);
    if (need > blockSize) {
        std::free(block);
        block = static_cast<uint8_t*>(std::malloc(need));
        blockSize = block ? need : 0;
    }
    return block;
}
} // namespace

// Sums the component sizes; for example, 0x152 is 12 + 12 + 4 + 8 = 36 and 0x42 is 16.
int32_t Vertex_FormatStride(int32_t format) {
    if (IsBuilt(format)) return Vertex_BuiltFormatStride ? Vertex_BuiltFormatStride(format) : 0;
    int32_t stride = 0;
    if (format & gd::D3DFVF_XYZ) stride += 12;
    if (format & gd::D3DFVF_XYZRHW) stride += 16;
    if (format & gd::D3DFVF_NORMAL) stride += 12;
    if (format & gd::D3DFVF_DIFFUSE) stride += 4;
    if (format & gd::D3DFVF_TEX1) stride += 8;
    return stride;
}

// Bit 1 of flags_ asks for a dynamic buffer. The buffer is not linked into the pool, and a failure
// ends the process, so this returns true whenever it returns.
bool DeviceVertexBuffer::Create(int32_t format_, int32_t capacity_, int32_t flags_) {
    format = format_;
    stride = Vertex_FormatStride(format_);
    capacity = capacity_;
    lastUseFrame = 0;
    if (!MakeBuffer(this, (flags_ & 2) != 0)) VertexBufferFatal();
    return true;
}

// Copies from the buffer's start with a discard lock and clamps size to capacity * stride. It does
// nothing while the buffer is locked, and errors are reported without stopping.
void DeviceVertexBuffer::Update(const void* data, int32_t size) {
    if ((flags & VB_LOCKED) || !data || !buffer) return;
    int32_t max = capacity * stride;
    if (size > max) size = max;
    if (size <= 0) return;
    void* p = nullptr;
    if (gd::Failed(maker->VertexBuffer_Lock(Buf(this), 0, uint32_t(size), &p, gd::D3DLOCK_DISCARD)) || !p) {
        Code_Error_ShowRuntime("Error: Could not update vertex buffer", false);
        return;
    }
    std::memcpy(p, data, size_t(size));
    if (gd::Failed(maker->VertexBuffer_Unlock(Buf(this))))
        Code_Error_ShowRuntime("Error: Could not unlock vertex buffer", false);
}

// Maps the space from `used` to the end, and `first = used` marks where the new batch begins. Only
// the frame's first lock of a dynamic buffer discards, so earlier batches of the frame keep their
// vertices. If the lock fails, lockPointer stays null.
void DeviceVertexBuffer::Lock() {
    if (flags & VB_LOCKED) return;
    first = used;
    uint32_t offset = uint32_t(used * stride), length = uint32_t((capacity - used) * stride);
    uint32_t lockFlags = 0;
    if (!(flags & VB_LOCKED_THIS_FRAME)) {
        flags |= VB_LOCKED_THIS_FRAME;
        if (flags & VB_DYNAMIC) lockFlags = gd::D3DLOCK_DISCARD;
    }
    void* p = nullptr;
    maker->VertexBuffer_Lock(Buf(this), offset, length, &p, lockFlags);
    lockPointer = static_cast<uint8_t*>(p);
    flags |= VB_LOCKED;
}

void DeviceVertexBuffer::Unlock() {
    if (!(flags & VB_LOCKED)) return;
    maker->VertexBuffer_Unlock(Buf(this));
    flags &= ~uint32_t(VB_LOCKED);
    lockPointer = nullptr;
}

void DeviceVertexBuffer::Release() {
    if (!buffer) return;
    Unlock();
    // The null device's buffers are its memory; a platform device that has gone took its own.
    if (maker == gd::device || maker == &gd::NullDevice()) maker->Release(Buf(this));
    buffer = nullptr;
    maker = nullptr;
}

bool DeviceVertexBuffer::IsValid() const { return buffer && maker == gd::device; }

namespace {
// Whether count more vertices of this kind, texture, size and origin extend the open batch.
bool Extends(const DeviceVertexBuffer* b, int32_t kind, TextureM* texture, int32_t size, int32_t count,
             bool fromOrigin) {
    // Strips and fans (kinds 3, 5 and 6) never extend a batch, since joining them would connect
    // separate shapes. A render or sampler state waiting to be applied also forces a new batch.
    return g_batch.kind >= 0 && b && kind == g_batch.kind && texture == g_batch.texture &&
           size == g_batch.vertexSize && fromOrigin == g_batch.fromOrigin && kind != 3 && kind != 5 &&
           kind != 6 && b->used + count <= b->capacity && RenderStates.renderDirty == 0 &&
           RenderStates.samplerDirty == 0 && b->lockPointer;
}

uint8_t* Take(DeviceVertexBuffer* b, int32_t count) {
    // lockPointer maps vertex `first`. For example, with first 100, used 130 and stride 24, the
    // new vertices start 720 bytes in.
    uint8_t* p = b->lockPointer + size_t(b->used - b->first) * size_t(b->stride);
    b->used += count;
    return p;
}

// Everything but the extension of the open batch: a new batch.
[[gnu::noinline]] void* AllocVerticesSlow(int32_t kind, TextureM* texture, int32_t size, int32_t count,
                                          bool fromOrigin) {
    // A negative count is clamped to 0, and Extends is checked again because the fast paths skip
    // negative counts.
    if (count < 0) count = 0;
    DeviceVertexBuffer* b = g_batch.buffer;
    if (Extends(b, kind, texture, size, count, fromOrigin)) return Take(b, count);
    // The flush draws the old batch, and UseDrawView then sets the view for this batch's kind of
    // positions before anything is recorded.
    Graphics_FlushBatch();
    Graphics_UseDrawView(fromOrigin);
    g_batch.kind = kind;
    g_batch.texture = texture;
    g_batch.fromOrigin = fromOrigin;
    // Sizes 16, 24 and 36 map to the FVF of the matching struct in the header, and any other value
    // is taken as a format itself.
    int32_t format = size;
    if (size == 16) format = 0x42;
    else if (size == 24) format = 0x142;
    else if (size == 36) format = Graphics_LastVertexFormat = 0x152;
    g_batch.format = format;
    g_batch.vertexSize = Vertex_FormatStride(format);
    b = g_batch.buffer = VertexPool_FindBuffer(count, format);
    b->Lock();
    // If the lock failed, no batch stays open and the caller writes into scratch memory that is
    // never drawn.
    if (!b->lockPointer) {
        g_batch.kind = -1;
        return Scratch(count, b->stride);
    }
    return Take(b, count);
}
} // namespace

void* Graphics_AllocVertices(int32_t kind, TextureM* texture, int32_t size, int32_t count) {
    DeviceVertexBuffer* b = g_batch.buffer;
    // This is the fast path: extending the open batch takes no call.
    if (count >= 0 && Extends(b, kind, texture, size, count, false)) return Take(b, count);
    return AllocVerticesSlow(kind, texture, size, count, false);
}

void* Graphics_AllocDrawVertices(int32_t kind, TextureM* texture, int32_t size, int32_t count) {
    // Without an origin the two kinds of positions are one, and share their batches.
    const bool fromOrigin = Graphics_DrawsFromOrigin();
    DeviceVertexBuffer* b = g_batch.buffer;
    if (count >= 0 && Extends(b, kind, texture, size, count, fromOrigin)) return Take(b, count);
    return AllocVerticesSlow(kind, texture, size, count, fromOrigin);
}

void Graphics_ReturnVertices(int32_t n) {
    DeviceVertexBuffer* b = g_batch.buffer;
    if (!b || g_batch.kind < 0 || n <= 0) return;
    // Vertices are taken back only within the open batch. For example, with first 40 and used 46,
    // returning 10 leaves used at 40.
    b->used -= n;
    if (b->used < b->first) b->used = b->first;
}

void Graphics_FlushBatch() {
    if (g_batch.kind >= 0 && g_batch.buffer) {
        // The value left by a flush stands for no texture, so it is bound as null.
        TextureM* t = g_batch.texture == kNoTexture ? nullptr : g_batch.texture;
        Texture_Bind(Graphics_BaseTextureStage, t);
        DrawBuffer(g_batch.kind, g_batch.buffer->used - g_batch.buffer->first, g_batch.buffer);
        g_batch.buffer->Unlock();
        // The next batch in this buffer starts after what was drawn.
        g_batch.buffer->first = g_batch.buffer->used;
    }
    g_batch.kind = -1;
    // The open batch is closed and the pending render states are applied even when nothing was
    // drawn.
    g_batch.texture = kNoTexture;
    g_batch.vertexSize = 0;
    RenderStates.Apply();
}

void Graphics_SubmitVertexBuffer(int32_t kind, int32_t count, int32_t, TextureM* texture,
                                 DeviceVertexBuffer* buffer) {
    if (!buffer || count <= 0) return;
    // Flushing first keeps the draw order. The caller's buffer is drawn from its own first vertex,
    // with room coordinates.
    Graphics_FlushBatch();
    Graphics_UseDrawView(false);
    Texture_Bind(Graphics_BaseTextureStage, texture);
    DrawBuffer(kind, count, buffer);
}

void VertexPool_EndFrame() {
    for (DeviceVertexBuffer* b = g_poolFirst; b; b = b->next) {
        // Every buffer is unlocked. Only buffers locked this frame are emptied and stamped with
        // this frame, which starts their three-frame wait.
        b->Unlock();
        if (b->flags & VB_LOCKED_THIS_FRAME) {
            b->used = 0;
            b->first = 0;
            b->lastUseFrame = g_frameNumber;
            b->flags &= ~uint32_t(VB_LOCKED_THIS_FRAME);
        }
    }
    ++g_frameNumber;
    // The batch is dropped here without being drawn, and the pool is then trimmed to its limit.
    g_batch.buffer = nullptr;
    g_batch.kind = -1;
    VertexPool_Trim();
}

void VertexPool_ReleaseDeviceBuffers() {
    DeviceVertexBuffer* b = g_poolFirst;
    while (b) {
        DeviceVertexBuffer* next = b->next;
        // Dynamic buffers are in system memory and survive a reset, so only the others are freed.
        if (!(b->flags & VB_DYNAMIC)) VertexPool_Remove(b);
        b = next;
    }
}

void VertexPool_FreeAll() {
    while (g_poolFirst) VertexPool_Remove(g_poolFirst);
    // g_batch is reset to its defaults and g_lastBound is cleared, so no pointer to a freed buffer
    // or texture remains.
    g_batch = VertexBatch();
    g_lastBound = nullptr;
}

int32_t VertexPool_CountBuffers(int32_t format) {
    int32_t n = 0;
    for (DeviceVertexBuffer* b = g_poolFirst; b; b = b->next) n += b->format == format;
    return n;
}

int64_t VertexPool_Bytes() { return g_poolBytes; }

uint64_t VertexPool_FrameNumber() { return g_frameNumber; }

void Texture_Bind(int32_t stage, TextureM* texture) {
    // A null texture unbinds the stage. A texture still flagged as drawn is resolved before it is
    // bound.
    if (stage < 0 || stage > 8) return;
    if (!texture) {
        gd::device->SetTexture(uint32_t(stage), nullptr);
        return;
    }
    if (texture->flags & TEXTUREM_DRAWN) TextureM_Resolve(texture);
    gd::device->SetTexture(uint32_t(stage), texture->texture);
    // A swap is counted only when the device texture differs from the last one bound, and null
    // binds leave g_lastBound as it was.
    if (texture->texture != g_lastBound) {
        ++Graphics_FrameStats.textureSwaps;
        g_lastBound = texture->texture;
    }
}

void Graphics_ForgetTexture(TextureM* texture) {
    // An open batch that uses the texture is drawn now. A closed batch's leftover pointer is
    // cleared so it cannot match a new texture made at the same address.
    if (g_batch.kind >= 0 && g_batch.texture == texture) Graphics_FlushBatch();
    if (g_batch.texture == texture) g_batch.texture = nullptr;
    // Clearing g_lastBound makes the next bind of any texture count as a swap.
    if (texture && texture->texture == g_lastBound) g_lastBound = nullptr;
}

void Graphics_DrawQuadImmediate(TextureM* texture, float x1, float y1, float x2, float y2, float s1, float t1,
                                float s2, float t2, uint32_t colour) {
    // The corners run (x1,y1), (x2,y1), (x2,y2), (x1,y2) around the quad, so the fan draws two
    // triangles.
    VertexPosColourUV v[4] = {{x1, y1, 0, colour, s1, t1},
                              {x2, y1, 0, colour, s2, t1},
                              {x2, y2, 0, colour, s2, t2},
                              {x1, y2, 0, colour, s1, t2}};
    // The quad is drawn straight from memory, outside the batch, with the FVF of VertexPosColourUV
    // and its texture at stage 0.
    gd::device->SetFVF(0x142);
    Texture_Bind(0, texture);
    gd::device->DrawPrimitiveUP(gd::D3DPT_TRIANGLEFAN, 2, v, sizeof(VertexPosColourUV));
    Graphics_LastVertexFormat = 0x142;
}

uint32_t Graphics_PackColour(int32_t colour, float alpha) {
    // NaN or a negative alpha gives 0, and anything above 1 gives 255. For example, alpha 0.5
    // gives 127.5, which is truncated to 127 (0x7F).
    double a = double(alpha) * 255.0;
    uint32_t ai;
    if (!(a >= 0)) ai = 0;
    else if (a > 255) ai = 255;
    else ai = uint32_t(std::trunc(a));
    uint32_t c = uint32_t(colour);
    // The red and blue bytes swap places: for example, 0x0000FF with alpha 0.5 packs to
    // 0x7FFF0000.
    return ai << 24 | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}
