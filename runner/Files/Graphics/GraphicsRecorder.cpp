// GraphicsRecorder: recording primitives as lists, recolouring and replaying a recording.
#include "Files/Graphics/GraphicsRecorder.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_DeviceM.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Frame.h"
#include "Files/Graphics/Graphics_RenderState.h"
#include "Files/Graphics/Graphics_TextureTable.h"
#include "Files/Graphics/Graphics_Transform.h"
#include "Platform/MemoryManager.h"

#include <cstring>

// While this is non-null, the 3-D builder's DrawHeld hands its vertices to this recorder's Record
// instead of asking the batch for room.
GraphicsRecorder* GraphicsRecorder_Active = nullptr;

namespace {
using Vertex = VertexPosNormalColourUV;
constexpr uint32_t kFVF = 0x152;

// Room for n more vertices: the capacity starts at n and doubles until they fit.
void Reserve(RecordedList& l, int32_t n) {
    // The sum is taken in 64 bits so that count plus n cannot overflow int32 before the
    // comparison.
    const int64_t need = int64_t(l.count) + n;
    if (need <= l.capacity) return;
    // Example: an empty list given n = 5 gets capacity 5; a later call with count 5 and n = 4
    // needs 9, so 5 doubles to 10.
    int64_t capacity = l.capacity == 0 ? n : l.capacity;
    while (capacity < need) capacity *= 2;
    // Doubling can pass the int32 range; that is reported as out of memory rather than truncated
    // into capacity.
    if (capacity > INT32_MAX) MemoryManager_OutOfMemory();
    auto* grown = static_cast<Vertex*>(MM_ALLOC(MemoryManager_ArraySize(size_t(capacity), sizeof(Vertex)), false));
    // The copy is skipped for an empty list, whose vertices may still be null.
    if (l.count > 0) std::memcpy(grown, l.vertices, size_t(l.count) * sizeof(Vertex));
    MemoryManager_Free(l.vertices);
    l.vertices = grown;
    l.capacity = int32_t(capacity);
}

// Append writes without a bounds check, so each caller first reserves exactly as many vertices as
// it then appends.
void Append(RecordedList& l, const Vertex& v) { l.vertices[l.count++] = v; }

void Release(RecordedList& l) {
    if (l.buffer) gd::device->Release(l.buffer);
    l.buffer = nullptr;
}

// The list's device buffer, made from its vertices (the array shrunk to them first); false when
// the device cannot make it.
bool MakeBuffer(RecordedList& l) {
    // A buffer that already exists is reused as it is.
    if (l.buffer) return true;
    // The doubling slack is dropped so the array and the device buffer hold the same bytes;
    // capacity 10 with count 9 becomes 9.
    if (l.capacity > l.count) {
        auto* exact = static_cast<Vertex*>(MM_ALLOC(MemoryManager_ArraySize(size_t(l.count), sizeof(Vertex)), false));
        std::memcpy(exact, l.vertices, size_t(l.count) * sizeof(Vertex));
        MemoryManager_Free(l.vertices);
        l.vertices = exact;
        l.capacity = l.count;
    }
    const uint32_t bytes = MemoryManager_ArraySize(size_t(l.count), sizeof(Vertex));
    const uint32_t pool = Graphics_Device.managedPool ? gd::D3DPOOL_MANAGED : gd::D3DPOOL_DEFAULT;
    gd::VertexBuffer* b = nullptr;
    if (gd::Failed(gd::device->CreateVertexBuffer(bytes, gd::D3DUSAGE_WRITEONLY, kFVF, pool, &b))) return false;
    void* p = nullptr;
    // On a failed lock the new buffer is released and l.buffer stays null, so the next Replay
    // tries again.
    if (gd::Failed(gd::device->VertexBuffer_Lock(b, 0, bytes, &p, 0)) || !p) {
        gd::device->Release(b);
        return false;
    }
    std::memcpy(p, l.vertices, bytes);
    gd::device->VertexBuffer_Unlock(b);
    l.buffer = b;
    return true;
}

void Draw(RecordedList& l, uint32_t type, int32_t perPrimitive) {
    if (l.count <= 0 || !MakeBuffer(l)) return;
    // Leftover vertices are dropped by the integer division: 7 triangle vertices give 2 triangles.
    const int32_t primitives = l.count / perPrimitive;
    if (primitives < 1) return;
    gd::device->SetStreamSource(0, l.buffer, 0, sizeof(Vertex));
    gd::device->SetFVF(kFVF);
    gd::device->DrawPrimitive(type, 0, uint32_t(primitives));
}

// Only vertices whose colour equals from exactly are changed; any other colour stays as recorded.
void Recolour(RecordedList& l, uint32_t from, uint32_t to) {
    for (int32_t i = 0; i < l.count; ++i)
        if (l.vertices[i].colour == from) l.vertices[i].colour = to;
}

void FreeList(RecordedList& l) {
    Release(l);
    MemoryManager_Free(l.vertices);
    // Resetting to the defaults leaves a null array, a zero count and capacity, and no buffer, so
    // the list can be recorded into again.
    l = RecordedList();
}
} // namespace

void GraphicsRecorder::Record(int32_t kind, int32_t count, const Vertex* v) {
    // An empty or null primitive records nothing.
    if (count <= 0 || !v) return;
    switch (kind) {
    case 2:
        Reserve(lines, count);
        for (int32_t i = 0; i < count; ++i) Append(lines, v[i]);
        break;
    case 3:
        // A line strip of n vertices becomes n - 1 segments of 2 vertices: 4 vertices give 6 list
        // vertices.
        if (count < 2) return;
        Reserve(lines, 2 * (count - 1));
        for (int32_t i = 0; i + 1 < count; ++i) Append(lines, v[i]), Append(lines, v[i + 1]);
        break;
    case 4:
        Reserve(triangles, count);
        for (int32_t i = 0; i < count; ++i) Append(triangles, v[i]);
        break;
    case 5:
        if (count < 3) return;
        // A strip of 5 vertices becomes 3 triangles, so 9 list vertices are reserved.
        Reserve(triangles, 3 * (count - 2));
        // Every second triangle of a strip turns the other way: its vertices go in reversed.
        for (int32_t i = 0; i + 2 < count; ++i) {
            // Triangle 1 goes in as v3, v2, v1, which keeps its winding the same as triangle 0's
            // v0, v1, v2.
            if (i % 2 == 0) Append(triangles, v[i]), Append(triangles, v[i + 1]), Append(triangles, v[i + 2]);
            else Append(triangles, v[i + 2]), Append(triangles, v[i + 1]), Append(triangles, v[i]);
        }
        break;
    case 6:
        if (count < 3) return;
        Reserve(triangles, 3 * (count - 2));
        // Each fan triangle shares v[0]: 5 vertices give (0,1,2), (0,2,3), (0,3,4).
        for (int32_t i = 1; i + 1 < count; ++i) Append(triangles, v[0]), Append(triangles, v[i]), Append(triangles, v[i + 1]);
        break;
    default:
        // Kind 1 and any unknown kind are kept as points.
        Reserve(points, count);
        for (int32_t i = 0; i < count; ++i) Append(points, v[i]);
        break;
    }
}

void GraphicsRecorder::Recolour(uint32_t colour) {
    // Bit 0 set (the value 1) means no drawing colour was recorded, so there is nothing to match
    // and the colours stay.
    if (recordedColour & 1) return;
    // Clearing bit 0 keeps the new colour in the form recordedColour must have, so a later
    // Recolour can match it.
    const uint32_t to = colour & ~1u;
    ::Recolour(triangles, recordedColour, to);
    ::Recolour(lines, recordedColour, to);
    ::Recolour(points, recordedColour, to);
    // The device buffers still hold the old colours; releasing them makes the next Replay rebuild
    // them from the recoloured arrays.
    ReleaseBuffers();
    recordedColour = to;
}

void GraphicsRecorder::Replay(float x, float y, float z) {
    // Queued drawing goes out under the old matrix before the matrix changes.
    Graphics_FlushBatch();
    GraphicsMatrix world, moved, translation;
    Graphics_GetMatrix(2, &world);
    Matrix_Translation(&translation, x, y, z);
    // The translation is multiplied in first, so the offset moves the recording in its own space
    // and the matrix that was set then applies to it.
    Matrix_Multiply(&moved, &translation, &world);
    Graphics_SetMatrix(2, &moved);
    // The current repeat setting is saved so it can be restored after the draws.
    const bool repeat = Graphics_GetRepeat();
    Graphics_SetRepeat(true);
    Graphics_FlushBatch(); // the repeat goes to the device before the draws below
    Graphics_UseDrawView(false); // the recording holds room positions
    // The handle is looked up again: the texture it named may have gone since the recording.
    deviceTexture = Texture_FromHandle(texture, nullptr);
    Texture_Bind(Graphics_BaseTextureStage, deviceTexture);
    // Triangles, then lines, then points; a list is skipped when it is empty or its buffer cannot
    // be made.
    Draw(triangles, gd::D3DPT_TRIANGLELIST, 3);
    Draw(lines, gd::D3DPT_LINELIST, 2);
    Draw(points, gd::D3DPT_POINTLIST, 1);
    // The stream and the vertex format changed behind the batch's back.
    Graphics_LastVertexFormat = 0;
    Graphics_SetRepeat(repeat);
    // The saved matrix goes back into slot 2, so later drawing is not offset.
    Graphics_SetMatrix(2, &world);
}

void GraphicsRecorder::ReleaseBuffers() {
    Release(triangles);
    Release(lines);
    Release(points);
}

// Both the device buffers and the vertex arrays go; the texture handle and recordedColour are left
// as they are.
void GraphicsRecorder::Free() {
    FreeList(triangles);
    FreeList(lines);
    FreeList(points);
}
