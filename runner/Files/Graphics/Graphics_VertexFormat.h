// Graphics_VertexFormat: vertex layouts scripts build element by element between
// vertex_format_begin and vertex_format_end. A finished format lives for the whole run in the
// format table; its id is VERTEX_FORMAT_BUILT + its index, so the batcher tells it apart from
// its own fixed layouts.
#pragma once
#include "Files/Code/Code_Function.h"

#include <cstdint>

namespace gd {
struct VertexDeclaration;
}

struct VertexFormatElement {
    int32_t offset; // bytes from the start of the vertex
    int32_t type;   // 1..4 one to four floats, 5 a packed colour, 6 four bytes
    int32_t usage;  // 1 position, 2 colour, 3 normal, 4 texture coordinates, 5..14 the others
    uint32_t bit;   // 1 << the element's place in the format
};

struct VertexFormat {
    int32_t id = 0; // 0 until the format is finished
    int32_t elementCount = 0;
    VertexFormatElement* elements = nullptr;
    gd::VertexDeclaration* declaration = nullptr; // null when the device did not make it
    uint32_t elementMask = 0;
    int32_t vertexSize = 0;

    // Appends an element after the others; the new vertex size.
    int32_t AddElement(int32_t type, int32_t usage, uint32_t bit);
};

// The bytes of one element of a type (1..6); 0 for any other.
int32_t VertexFormat_TypeSize(int32_t type);
// Null for an id below VERTEX_FORMAT_BUILT or past the table.
VertexFormat* VertexFormat_Find(int32_t id);
// Enters the format in the table and gives it its id.
VertexFormat* VertexFormat_Register(VertexFormat* format);
void VertexFormat_BuildDeclaration(VertexFormat* format);
// What the batcher asks of a built format: its vertex size, and its declaration made current.
int32_t VertexFormat_Stride(int32_t id);
void VertexFormat_SetDeclaration(int32_t id);
// The formats in the table.
int32_t VertexFormat_Count();

void VertexFormat_RegisterFunctions();
BuiltinSignature F_VertexFormatBegin, F_VertexFormatAddPosition, F_VertexFormatAddPosition3D,
    F_VertexFormatAddColour, F_VertexFormatAddNormal, F_VertexFormatAddTextcoord, F_VertexFormatAddCustom,
    F_VertexFormatEnd;
