// Graphics_3DBuilder: the 3-D vertex builder, its seamless splitting of long primitives, the
// shapes and their built-ins.
#include "Files/Graphics/Graphics_3DBuilder.h"
#include "Files/Code/Code_Args.h"
#include "Files/Graphics/GraphicsRecorder.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics/Graphics_RenderState.h"
#include "Files/Graphics/Graphics_TextureTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
// One shared builder: Graphics3D_PrimitiveBegin resets it, each vertex call appends through Add,
// and Graphics3D_PrimitiveEnd draws what is held, so only one primitive can be under construction
// at a time.
struct Builder {
    VertexPosNormalColourUV vertices[kBuilder3DVertices] = {};
    int32_t count = 0;
    int32_t kind = 0;
    int32_t texture = -1;
    // This is the page item whose coordinates are remapped onto its page; it is null for a plain
    // texture or none.
    const TexturePageEntry* item = nullptr;
    // The page size in pixels, taken from the page's reciprocals when an item is used.
    float pageW = 1, pageH = 1;
    // The overflow point for the current kind, set by Graphics3D_PrimitiveBegin from CapacityOf.
    int32_t capacity = 1000;
};
Builder g_b;

int32_t CapacityOf(int32_t kind) {
    // 999 is 333 whole triangles, so an overflow never draws part of a triangle.
    if (kind == 4) return 999; // whole triangles only
    // An unknown kind gets 0, so every Add overflows, DrawHeld draws nothing and the count goes
    // back to 0.
    return kind >= 1 && kind <= 6 ? 1000 : 0;
}

// The vertices held, drawn (or recorded) as the primitive's kind says.
void DrawHeld() {
    Builder& b = g_b;
    // Kinds outside 1..6 and empty primitives draw nothing.
    if (b.kind < 1 || b.kind > 6 || b.count <= 0) return;
    if (GraphicsRecorder_Active) {
        GraphicsRecorder_Active->Record(b.kind, b.count, b.vertices);
        return;
    }
    // Room for count vertices is asked of the batch, with the texture's device texture or null;
    // when no room comes back the vertices are dropped.
    void* room = Graphics_AllocVertices(b.kind, b.texture >= 0 ? Texture_GetDeviceTexture(b.texture) : nullptr, 36,
                                        b.count);
    if (room) std::memcpy(room, b.vertices, size_t(b.count) * sizeof(VertexPosNormalColourUV));
}

// The array is full: what it holds is drawn, and the primitive goes on from the vertices the
// next triangles or lines still need.
void Overflow() {
    Builder& b = g_b;
    DrawHeld();
    VertexPosNormalColourUV* v = b.vertices;
    const int32_t n = b.count;
    // A line strip keeps its last vertex as the start of the next segment, so the split leaves no
    // gap: with 1000 vertices, v999 becomes v0.
    if (b.kind == 3 && n >= 1) {
        v[0] = v[n - 1];
        b.count = 1;
    } else if (b.kind == 5 && n >= 2) {
        // An odd count would turn the next triangle round: the second-last vertex goes in twice.
        const VertexPosNormalColourUV a = v[n - 2], c = v[n - 1];
        // Even example: n = 1000 keeps v998 and v999, and the next triangle is at an even position
        // again, as it would have been in the unsplit strip.
        if (n % 2 == 0) {
            v[0] = a, v[1] = c;
            b.count = 2;
        } else {
            // Odd example: n = 7 gives a, a, c; the first triangle is degenerate and the next, (a,
            // c, new), sits at an odd position, as the unsplit strip would have had it.
            v[0] = a, v[1] = a, v[2] = c;
            b.count = 3;
        }
    } else if (b.kind == 6 && n >= 2) {
        // A fan keeps its centre in v[0] and its last rim vertex, so the next triangle joins the
        // previous one.
        v[1] = v[n - 1];
        b.count = 2;
    } else {
        // Lists, points and unknown kinds start again empty.
        b.count = 0;
    }
}

// The drawing colour, marked as such (blue's lowest bit clear).
uint32_t DrawingColour() { return Graphics_GetColourARGB() & ~1u; }

// A vertex's own colour, marked as such (red's lowest bit set), with its alpha limited to 0..1.
uint32_t OwnColour(int32_t colour, float alpha) { return Graphics_PackColour(colour | 1, alpha); }

void Add(float x, float y, float z, float nx, float ny, float nz, uint32_t colour, float u, float v, bool mapped) {
    Builder& b = g_b;
    // A full array is drawn and restarted before the new vertex is stored, so the vertex always
    // lands in range.
    if (b.count >= b.capacity) Overflow();
    if (mapped && b.item) {
        // Example: an item at x = 64 with tw = 32 on a 256-wide page maps u = 0.5 to (64 + 16) /
        // 256 = 0.3125.
        u = (float(b.item->x) + u * float(b.item->tw)) / b.pageW;
        v = (float(b.item->y) + v * float(b.item->th)) / b.pageH;
    }
    b.vertices[b.count++] = {x, y, z, nx, ny, nz, colour, u, v};
}

// A shape's vertex: the drawing colour and mapped texture coordinates.
void ShapeVertex(float x, float y, float z, float nx, float ny, float nz, float u, float v) {
    Add(x, y, z, nx, ny, nz, DrawingColour(), u, v, true);
}

// A shape: its own batches with texture repeat on, the setting given back afterwards.
template <typename Build>
void Shape(Build build) {
    // Queued drawing goes out first, so the shape's own batches begin with repeat on.
    Graphics_FlushBatch();
    const bool repeat = Graphics_GetRepeat();
    Graphics_SetRepeat(true);
    build();
    // The shape's draws are flushed while repeat is still on, and only then is the old setting
    // restored.
    Graphics_FlushBatch();
    Graphics_SetRepeat(repeat);
}

// The ring of a round shape: cos and sin at 2 pi i / steps for i = 0 .. steps (the last
// repeats the first), the centre and the radii.
struct Ring {
    int32_t steps;
    float c[129], s[129];
    float cx, cy, rx, ry;
    Ring(float x1, float y1, float x2, float y2, int32_t n) {
        // Steps are clamped to 3..128, and the 129 entries hold the closing repeat: n = 4 gives
        // angles 0, π/2, π, 3π/2 and 2π.
        steps = std::clamp(n, 3, 128);
        for (int32_t i = 0; i <= steps; ++i) {
            const float a = float(2 * M_PI * i / steps);
            c[i] = std::cos(a), s[i] = std::sin(a);
        }
        // The radii are half the signed box width and height, so they are negative when x2 < x1 or
        // y2 < y1.
        cx = (x1 + x2) / 2, cy = (y1 + y2) / 2, rx = (x2 - x1) / 2, ry = (y2 - y1) / 2;
    }
    float X(int32_t i) const { return cx + c[i] * rx; }
    float Y(int32_t i) const { return cy + s[i] * ry; }
};

// The closed bottom of a cylinder or cone: a fan at z1 round the ring backwards.
void Bottom(const Ring& r, float z1, int32_t texture) {
    Graphics3D_PrimitiveBegin(6, texture);
    ShapeVertex(r.cx, r.cy, z1, 0, 0, -1, 0, 0);
    // The rim is walked in the reverse of the top cap's order, so the two caps wind opposite ways;
    // the normal is -z.
    for (int32_t i = r.steps; i >= 0; --i) ShapeVertex(r.X(i), r.Y(i), z1, 0, 0, -1, 0, 0);
    Graphics3D_PrimitiveEnd();
}
} // namespace

void Graphics3D_PrimitiveBegin(int32_t kind, int32_t texture) {
    Builder& b = g_b;
    // Any vertices held from an unfinished primitive are dropped.
    b.count = 0;
    b.kind = kind;
    b.item = nullptr;
    b.texture = -1;
    // An existing texture id is taken first; only a number that is not a texture is looked up as a
    // page item.
    if (Texture_Exists(texture)) {
        b.texture = texture;
    } else if (texture != -1) {
        // A page item's coordinates are mapped onto its page; any other number is no texture.
        const TexturePageEntry* item = TexturePage_Find(texture);
        const TextureEntry* page = item ? Texture_GetEntry(item->page) : nullptr;
        // An item whose page is missing or has a non-positive reciprocal leaves texture -1, so the
        // primitive is drawn untextured.
        if (page && page->reciprocalWidth > 0 && page->reciprocalHeight > 0) {
            b.texture = item->page;
            b.item = item;
            b.pageW = 1 / page->reciprocalWidth;
            b.pageH = 1 / page->reciprocalHeight;
        }
    }
    // The capacity is set last, from the kind as given, which may be out of range.
    b.capacity = CapacityOf(kind);
}

void Graphics3D_PrimitiveEnd() { DrawHeld(); }

// Untextured vertices carry u = v = 0 and are not remapped.
void Graphics3D_Vertex(float x, float y, float z) { Add(x, y, z, 0, 0, 0, DrawingColour(), 0, 0, false); }
void Graphics3D_VertexColour(float x, float y, float z, int32_t colour, float alpha) {
    Add(x, y, z, 0, 0, 0, OwnColour(colour, alpha), 0, 0, false);
}
// Texture coordinates pass through Add's page-item mapping when an item was found.
void Graphics3D_VertexTexture(float x, float y, float z, float u, float v) {
    Add(x, y, z, 0, 0, 0, DrawingColour(), u, v, true);
}
void Graphics3D_VertexTextureColour(float x, float y, float z, float u, float v, int32_t colour, float alpha) {
    Add(x, y, z, 0, 0, 0, OwnColour(colour, alpha), u, v, true);
}
void Graphics3D_VertexNormal(float x, float y, float z, float nx, float ny, float nz) {
    Add(x, y, z, nx, ny, nz, DrawingColour(), 0, 0, false);
}
void Graphics3D_VertexNormalColour(float x, float y, float z, float nx, float ny, float nz, int32_t colour,
                                   float alpha) {
    Add(x, y, z, nx, ny, nz, OwnColour(colour, alpha), 0, 0, false);
}
void Graphics3D_VertexNormalTexture(float x, float y, float z, float nx, float ny, float nz, float u, float v) {
    Add(x, y, z, nx, ny, nz, DrawingColour(), u, v, true);
}
void Graphics3D_VertexNormalTextureColour(float x, float y, float z, float nx, float ny, float nz, float u, float v,
                                          int32_t colour, float alpha) {
    Add(x, y, z, nx, ny, nz, OwnColour(colour, alpha), u, v, true);
}

// The array and count show the current primitive only; the next Begin or overflow changes them.
const VertexPosNormalColourUV* Graphics3D_Vertices() { return g_b.vertices; }
int32_t Graphics3D_Count() { return g_b.count; }

void Graphics3D_DrawBlock(float x1, float y1, float z1, float x2, float y2, float z2, int32_t texture, float hr,
                          float vr) {
    struct Corner {
        float x, y, z, u, v;
    };
    struct Face {
        float nx, ny, nz;
        Corner c[6];
    };
    // Each face is two triangles of six corners with one face normal; the third and fourth corners
    // coincide, and u runs to hr and v to vr, so the texture repeats across the face.
    const Face faces[6] = {
        {0, 0, -1, {{x1, y1, z1, 0, 0}, {x1, y2, z1, 0, vr}, {x2, y2, z1, hr, vr}, {x2, y2, z1, hr, vr}, {x2, y1, z1, hr, 0}, {x1, y1, z1, 0, 0}}},
        {0, 0, 1, {{x1, y1, z2, 0, 0}, {x2, y1, z2, hr, 0}, {x2, y2, z2, hr, vr}, {x2, y2, z2, hr, vr}, {x1, y2, z2, 0, vr}, {x1, y1, z2, 0, 0}}},
        {0, 1, 0, {{x1, y2, z1, 0, 0}, {x1, y2, z2, 0, vr}, {x2, y2, z2, hr, vr}, {x2, y2, z2, hr, vr}, {x2, y2, z1, hr, 0}, {x1, y2, z1, 0, 0}}},
        {1, 0, 0, {{x2, y2, z1, 0, 0}, {x2, y2, z2, 0, vr}, {x2, y1, z2, hr, vr}, {x2, y1, z2, hr, vr}, {x2, y1, z1, hr, 0}, {x2, y2, z1, 0, 0}}},
        {0, -1, 0, {{x2, y1, z1, 0, 0}, {x2, y1, z2, 0, vr}, {x1, y1, z2, hr, vr}, {x1, y1, z2, hr, vr}, {x1, y1, z1, hr, 0}, {x2, y1, z1, 0, 0}}},
        {-1, 0, 0, {{x1, y1, z1, 0, 0}, {x1, y1, z2, 0, vr}, {x1, y2, z2, hr, vr}, {x1, y2, z2, hr, vr}, {x1, y2, z1, hr, 0}, {x1, y1, z1, 0, 0}}},
    };
    Shape([&] {
        // The block is one triangle list of 36 vertices, well within the 999 capacity.
        Graphics3D_PrimitiveBegin(4, texture);
        for (const Face& f : faces)
            for (const Corner& c : f.c) ShapeVertex(c.x, c.y, c.z, f.nx, f.ny, f.nz, c.u, c.v);
        Graphics3D_PrimitiveEnd();
    });
}

void Graphics3D_DrawCylinder(float x1, float y1, float z1, float x2, float y2, float z2, int32_t texture, float hr,
                             float vr, bool closed, int32_t steps) {
    const Ring r(x1, y1, x2, y2, steps);
    Shape([&] {
        // The top cap is a fan at z2 facing +z, with every vertex at (0, vr).
        if (closed) {
            Graphics3D_PrimitiveBegin(6, texture);
            ShapeVertex(r.cx, r.cy, z2, 0, 0, 1, 0, vr);
            for (int32_t i = 0; i <= r.steps; ++i) ShapeVertex(r.X(i), r.Y(i), z2, 0, 0, 1, 0, vr);
            Graphics3D_PrimitiveEnd();
        }
        // The side is a strip of a top and a bottom vertex per step: 4 steps give 10 vertices and
        // 8 triangles, with radial normals (cos, sin, 0) not scaled by the radii.
        Graphics3D_PrimitiveBegin(5, texture);
        for (int32_t i = 0; i <= r.steps; ++i) {
            // u goes from 0 at the first step to hr at the closing one, so the texture wraps hr
            // times around.
            const float u = float(i) * hr / float(r.steps);
            ShapeVertex(r.X(i), r.Y(i), z2, r.c[i], r.s[i], 0, u, vr);
            ShapeVertex(r.X(i), r.Y(i), z1, r.c[i], r.s[i], 0, u, 0);
        }
        Graphics3D_PrimitiveEnd();
        if (closed) Bottom(r, z1, texture);
    });
}

void Graphics3D_DrawCone(float x1, float y1, float z1, float x2, float y2, float z2, int32_t texture, float hr,
                         float vr, bool closed, int32_t steps) {
    const Ring r(x1, y1, x2, y2, steps);
    Shape([&] {
        Graphics3D_PrimitiveBegin(5, texture);
        for (int32_t i = 0; i <= r.steps; ++i) {
            const float u = float(i) * hr / float(r.steps);
            // The apex is repeated beside each rim vertex, and the apex normals point +z.
            ShapeVertex(r.cx, r.cy, z2, 0, 0, 1, u, vr);
            ShapeVertex(r.X(i), r.Y(i), z1, r.c[i], r.s[i], 0, u, 0);
        }
        Graphics3D_PrimitiveEnd();
        if (closed) Bottom(r, z1, texture);
    });
}

void Graphics3D_DrawEllipsoid(float x1, float y1, float z1, float x2, float y2, float z2, int32_t texture, float hr,
                              float vr, int32_t steps) {
    const Ring r(x1, y1, x2, y2, steps);
    const float cz = (z1 + z2) / 2, rz = (z2 - z1) / 2;
    // There are half as many bands as steps, rounded up: 7 steps give 4 bands, each a strip from
    // polar angle t0 to t1 between 0 and π.
    const int32_t rings = (r.steps + 1) / 2;
    Shape([&] {
        for (int32_t j = 0; j < rings; ++j) {
            const float t0 = float(M_PI * j / rings), t1 = float(M_PI * (j + 1) / rings);
            const float s0 = std::sin(t0), c0 = std::cos(t0), s1 = std::sin(t1), c1 = std::cos(t1);
            Graphics3D_PrimitiveBegin(5, texture);
            for (int32_t i = 0; i <= r.steps; ++i) {
                const float u = float(i) * hr / float(r.steps);
                const float ci = r.c[i], si = r.s[i];
                // A position is the centre plus (cos·sinθ·rx, sin·sinθ·ry, cosθ·rz), and its
                // normal is the same unit-sphere direction without the radii.
                ShapeVertex(r.cx + ci * s0 * r.rx, r.cy + si * s0 * r.ry, cz + c0 * rz, ci * s0, si * s0, c0, u,
                            float(j) * vr / float(rings));
                ShapeVertex(r.cx + ci * s1 * r.rx, r.cy + si * s1 * r.ry, cz + c1 * rz, ci * s1, si * s1, c1, u,
                            float(j + 1) * vr / float(rings));
            }
            Graphics3D_PrimitiveEnd();
        }
    });
}

void Graphics3D_DrawWall(float x1, float y1, float z1, float x2, float y2, float z2, int32_t texture, float hr,
                         float vr) {
    const float dx = x2 - x1, dy = y2 - y1, length = std::sqrt(dx * dx + dy * dy);
    Shape([&] {
        // A wall with no horizontal length draws nothing, though Shape still flushes and restores
        // the repeat setting.
        if (length == 0) return;
        // The normal is perpendicular in the xy plane: a wall from (0, 0) to (10, 0) gets (0, -1,
        // 0).
        const float nx = dy / length, ny = -dx / length;
        // The quad is a fan of 4 vertices, giving 2 triangles.
        Graphics3D_PrimitiveBegin(6, texture);
        ShapeVertex(x1, y1, z1, nx, ny, 0, 0, 0);
        ShapeVertex(x2, y2, z1, nx, ny, 0, hr, 0);
        ShapeVertex(x2, y2, z2, nx, ny, 0, hr, vr);
        ShapeVertex(x1, y1, z2, nx, ny, 0, 0, vr);
        Graphics3D_PrimitiveEnd();
    });
}

void Graphics3D_DrawFloor(float x1, float y1, float z1, float x2, float y2, float z2, int32_t texture, float hr,
                          float vr) {
    Shape([&] {
        Graphics3D_PrimitiveBegin(6, texture);
        // z1 lies along the x1 edge and z2 along the x2 edge, so the floor can slope along x while
        // its normal stays +z.
        ShapeVertex(x1, y1, z1, 0, 0, 1, 0, 0);
        ShapeVertex(x1, y2, z1, 0, 0, 1, 0, vr);
        ShapeVertex(x2, y2, z2, 0, 0, 1, hr, vr);
        ShapeVertex(x2, y1, z2, 0, 0, 1, hr, 0);
        Graphics3D_PrimitiveEnd();
    });
}

// ---- Built-ins -------------------------------------------------------------------------------

namespace {
float F(const ScriptValue& v) { return Code_ArgFloat(v); }
// Texture ids, colours, kinds and step counts are rounded, while coordinates, repeats and alphas
// pass as floats.
int32_t I(const ScriptValue& v) { return Code_RoundDouble(v.real); }
} // namespace

// Every builder built-in answers 0 and reads its arguments' numbers whatever their kinds.
#define BUILDER_BUILTIN(NAME, N, CALL)                                                                               \
    void NAME(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* a) {                        \
        if (Code_ArgsGiven(result, count, a, N)) CALL;                                                               \
    }
// d3d_primitive_begin passes -1, which Graphics3D_PrimitiveBegin treats as no texture.
BUILDER_BUILTIN(F_D3DPrimitiveBegin, 1, Graphics3D_PrimitiveBegin(I(a[0]), -1))
BUILDER_BUILTIN(F_D3DPrimitiveBeginTexture, 2, Graphics3D_PrimitiveBegin(I(a[0]), I(a[1])))
BUILDER_BUILTIN(F_D3DPrimitiveEnd, 0, Graphics3D_PrimitiveEnd())
BUILDER_BUILTIN(F_D3DVertex, 3, Graphics3D_Vertex(F(a[0]), F(a[1]), F(a[2])))
BUILDER_BUILTIN(F_D3DVertexColour, 5, Graphics3D_VertexColour(F(a[0]), F(a[1]), F(a[2]), I(a[3]), F(a[4])))
BUILDER_BUILTIN(F_D3DVertexTexture, 5, Graphics3D_VertexTexture(F(a[0]), F(a[1]), F(a[2]), F(a[3]), F(a[4])))
BUILDER_BUILTIN(F_D3DVertexTextureColour, 7,
                Graphics3D_VertexTextureColour(F(a[0]), F(a[1]), F(a[2]), F(a[3]), F(a[4]), I(a[5]), F(a[6])))
BUILDER_BUILTIN(F_D3DVertexNormal, 6,
                Graphics3D_VertexNormal(F(a[0]), F(a[1]), F(a[2]), F(a[3]), F(a[4]), F(a[5])))
BUILDER_BUILTIN(F_D3DVertexNormalColour, 8,
                Graphics3D_VertexNormalColour(F(a[0]), F(a[1]), F(a[2]), F(a[3]), F(a[4]), F(a[5]), I(a[6]),
                                              F(a[7])))
BUILDER_BUILTIN(F_D3DVertexNormalTexture, 8,
                Graphics3D_VertexNormalTexture(F(a[0]), F(a[1]), F(a[2]), F(a[3]), F(a[4]), F(a[5]), F(a[6]),
                                               F(a[7])))
BUILDER_BUILTIN(F_D3DVertexNormalTextureColour, 10,
                Graphics3D_VertexNormalTextureColour(F(a[0]), F(a[1]), F(a[2]), F(a[3]), F(a[4]), F(a[5]), F(a[6]),
                                                     F(a[7]), I(a[8]), F(a[9])))
BUILDER_BUILTIN(F_D3DDrawBlock, 9,
                Graphics3D_DrawBlock(F(a[0]), F(a[1]), F(a[2]), F(a[3]), F(a[4]), F(a[5]), I(a[6]), F(a[7]), F(a[8])))
BUILDER_BUILTIN(F_D3DDrawCylinder, 11,
                Graphics3D_DrawCylinder(F(a[0]), F(a[1]), F(a[2]), F(a[3]), F(a[4]), F(a[5]), I(a[6]), F(a[7]),
                                        F(a[8]), Code_ArgFlag(a[9]), I(a[10])))
BUILDER_BUILTIN(F_D3DDrawCone, 11,
                Graphics3D_DrawCone(F(a[0]), F(a[1]), F(a[2]), F(a[3]), F(a[4]), F(a[5]), I(a[6]), F(a[7]), F(a[8]),
                                    Code_ArgFlag(a[9]), I(a[10])))
BUILDER_BUILTIN(F_D3DDrawEllipsoid, 10,
                Graphics3D_DrawEllipsoid(F(a[0]), F(a[1]), F(a[2]), F(a[3]), F(a[4]), F(a[5]), I(a[6]), F(a[7]),
                                         F(a[8]), I(a[9])))
BUILDER_BUILTIN(F_D3DDrawWall, 9,
                Graphics3D_DrawWall(F(a[0]), F(a[1]), F(a[2]), F(a[3]), F(a[4]), F(a[5]), I(a[6]), F(a[7]), F(a[8])))
BUILDER_BUILTIN(F_D3DDrawFloor, 9,
                Graphics3D_DrawFloor(F(a[0]), F(a[1]), F(a[2]), F(a[3]), F(a[4]), F(a[5]), I(a[6]), F(a[7]), F(a[8])))
#undef BUILDER_BUILTIN

void Graphics3D_RegisterFunctions() {
    // The _color and _colour spellings share one built-in each.
    static const BuiltinRegistration table[] = {
        {"d3d_primitive_begin", F_D3DPrimitiveBegin, 1},
        {"d3d_primitive_begin_texture", F_D3DPrimitiveBeginTexture, 2},
        {"d3d_primitive_end", F_D3DPrimitiveEnd, 0},
        {"d3d_vertex", F_D3DVertex, 3},
        {"d3d_vertex_color", F_D3DVertexColour, 5},
        {"d3d_vertex_colour", F_D3DVertexColour, 5},
        {"d3d_vertex_texture", F_D3DVertexTexture, 5},
        {"d3d_vertex_texture_color", F_D3DVertexTextureColour, 7},
        {"d3d_vertex_texture_colour", F_D3DVertexTextureColour, 7},
        {"d3d_vertex_normal", F_D3DVertexNormal, 6},
        {"d3d_vertex_normal_color", F_D3DVertexNormalColour, 8},
        {"d3d_vertex_normal_colour", F_D3DVertexNormalColour, 8},
        {"d3d_vertex_normal_texture", F_D3DVertexNormalTexture, 8},
        {"d3d_vertex_normal_texture_color", F_D3DVertexNormalTextureColour, 10},
        {"d3d_vertex_normal_texture_colour", F_D3DVertexNormalTextureColour, 10},
        {"d3d_draw_block", F_D3DDrawBlock, 9},
        {"d3d_draw_cylinder", F_D3DDrawCylinder, 11},
        {"d3d_draw_cone", F_D3DDrawCone, 11},
        {"d3d_draw_ellipsoid", F_D3DDrawEllipsoid, 10},
        {"d3d_draw_wall", F_D3DDrawWall, 9},
        {"d3d_draw_floor", F_D3DDrawFloor, 9},
    };
    Code_Function_AddAll(table);
}
