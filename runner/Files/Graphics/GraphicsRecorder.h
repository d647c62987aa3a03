// GraphicsRecorder: the vertices a model's commands produce, caught instead of drawn while the
// model is recorded, kept as triangles, lines and points in device vertex buffers of their own
// and drawn again at any position. A recording remembers the drawing colour its colourless
// vertices took, and takes a new one when the model is drawn in another colour.
#pragma once
#include <cstdint>

struct TextureM;
struct VertexPosNormalColourUV;
namespace gd {
struct VertexBuffer;
}

struct RecordedList {
    VertexPosNormalColourUV* vertices = nullptr; // memory-manager block
    int32_t count = 0, capacity = 0;
    gd::VertexBuffer* buffer = nullptr; // made at the first replay after a change
};

struct GraphicsRecorder {
    GraphicsRecorder* next = nullptr;
    GraphicsRecorder* previous = nullptr;
    uint32_t recordedColour = 1; // the colourless vertices' colour (bit 0 clear); 1: none
    int32_t texture = -1;        // the texture handle the recording was drawn with
    TextureM* deviceTexture = nullptr;
    RecordedList triangles, lines, points;

    // A primitive of kind 1..6 as lists: strips and fans become triangles, line strips lines.
    void Record(int32_t kind, int32_t count, const VertexPosNormalColourUV* vertices);
    void Recolour(uint32_t colour);
    // Draws the recording moved by (x, y, z) in its own space, before the world transform.
    void Replay(float x, float y, float z);
    void ReleaseBuffers();
    void Free();
};

// The recording being made, null except while a model's commands are replayed.
extern GraphicsRecorder* GraphicsRecorder_Active;
