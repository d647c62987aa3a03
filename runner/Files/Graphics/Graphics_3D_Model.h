// Graphics_3D_Model: 3-D models, lists of the builder's commands (primitives, vertices, shapes)
// without a texture, saved to and loaded from a text file and drawn at a position with a
// texture. The first draw with a texture records what the commands produce; later draws with it
// replay the recording.
//
// The model file: "100", the command count, then a line a command: its type and ten values, each
// written " %10.4f". Lines may end in CR, LF or a zero byte; empty lines are skipped.
#pragma once
#include "Files/Code/Code_Function.h"

#include <cstdint>
#include <string>

struct GraphicsRecorder;

// Command types: 0 primitive begin, 1 primitive end, 2..9 the vertex forms (plain, colour,
// texture, texture and colour, normal, normal and colour, normal and texture, all three),
// 10 block, 11 cylinder, 12 cone, 13 ellipsoid, 14 wall, 15 floor.
union ModelValue {
    float f;
    int32_t i; // colours, closed flags and steps
};
struct ModelCommand {
    int32_t type = 0;
    ModelValue values[10] = {};
};
static_assert(sizeof(ModelCommand) == 44);

// Whether value index (0..9) of a command type is an integer.
bool Model_IsIntegerValue(int32_t type, int32_t index);

class CModel3D {
public:
    ~CModel3D() { Clear(); }
    void AddCommand(int32_t type, const ModelValue values[10]);
    // Every command and every recording goes.
    void Clear();
    // The model file's text.
    std::string Text() const;
    // Writes the file into the save area under the script's name; false when it cannot be
    // written.
    bool Save(const char* name) const;
    // Clears the model, then reads the file at path (already mapped); false when it holds no
    // model (the model stays empty).
    bool Load(const char* path);
    // The same from the file's bytes.
    bool LoadText(const char* text, int32_t size);
    void Draw(float x, float y, float z, int32_t texture);

    int32_t CommandCount() const { return count_; }
    const ModelCommand& Command(int32_t i) const { return *commands_[i]; }
    int32_t RecordingCount() const { return recordings_; }
    // The recordings in the order first drawn.
    const GraphicsRecorder* FirstRecording() const { return first_; }

private:
    ModelCommand** commands_ = nullptr;
    int32_t count_ = 0, capacity_ = 0;
    GraphicsRecorder* first_ = nullptr;
    GraphicsRecorder* last_ = nullptr;
    int32_t recordings_ = 0;
};

// The model a number names (rounded), or null.
CModel3D* Model_Find(double id);

void Model_RegisterFunctions();
BuiltinSignature F_D3DModelCreate, F_D3DModelDestroy, F_D3DModelClear, F_D3DModelSave, F_D3DModelLoad,
    F_D3DModelDraw, F_D3DModelPrimitiveBegin, F_D3DModelPrimitiveEnd, F_D3DModelVertex, F_D3DModelVertexColour,
    F_D3DModelVertexTexture, F_D3DModelVertexTextureColour, F_D3DModelVertexNormal, F_D3DModelVertexNormalColour,
    F_D3DModelVertexNormalTexture, F_D3DModelVertexNormalTextureColour, F_D3DModelBlock, F_D3DModelCylinder,
    F_D3DModelCone, F_D3DModelEllipsoid, F_D3DModelWall, F_D3DModelFloor;
