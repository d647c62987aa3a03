// Buffer_Vertex: vertex buffers scripts fill in a vertex format of their own and draw any number
// of times. A buffer is written between vertex_begin and vertex_end, element by element; an
// unfrozen buffer is copied into the vertex batch at every submit, a frozen one lives in a device
// vertex buffer (made again after a device reset from the data the buffer keeps).
#pragma once
#include "Files/Code/Code_Function.h"

#include <cstdint>

struct VertexFormat;
struct DeviceVertexBuffer;

struct VertexBuffer {
    uint8_t* data = nullptr; // memory-manager block, zero-filled at creation
    uint32_t capacity = 0;
    uint32_t writeOffset = 0;  // vertex count x vertex size
    uint32_t writtenMask = 0;  // elements of the vertex being written
    int32_t vertexCount = 0;
    uint8_t frozen = 0;
    VertexFormat* buildingFormat = nullptr; // between vertex_begin and vertex_end
    VertexFormat* finishedFormat = nullptr; // of the finished contents
    DeviceVertexBuffer* deviceCopy = nullptr;

    // Room for one more vertex of the building format.
    void Reserve();
    // Where the next element of this usage and type (usage 0: of this type, any usage) goes, or
    // null after reporting why there is none.
    uint8_t* NextElement(int32_t usage, int32_t type);
    uint8_t* NextElementOfType(int32_t type) { return NextElement(0, type); }
};

// The id of a new buffer of size bytes (the first empty slot).
int32_t VertexBuffer_Create(uint32_t size);
// Null for an id outside the table or an empty slot.
VertexBuffer* VertexBuffer_Get(int32_t id);
bool VertexBuffer_Delete(int32_t id);
// Drops every frozen buffer's device copy (before a device reset); the next submit makes it again.
void VertexBuffer_ReleaseDeviceCopies();
void VertexBuffer_Freeze(VertexBuffer* buffer);

void VertexBuffer_RegisterFunctions();
BuiltinSignature F_VertexCreateBuffer, F_VertexCreateBufferExt, F_VertexDeleteBuffer, F_VertexBegin, F_VertexEnd,
    F_VertexPosition, F_VertexPosition3D, F_VertexColour, F_VertexArgb, F_VertexTexcoord, F_VertexNormal,
    F_VertexFloat1, F_VertexFloat2, F_VertexFloat3, F_VertexFloat4, F_VertexUbyte4, F_VertexSubmit, F_VertexFreeze;
