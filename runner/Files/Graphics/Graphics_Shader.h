// Graphics_Shader: the resource file's shaders, compiled from their GLSL 1.20 texts when the
// file is read; the current shader with the built-in uniforms it gets whenever it becomes
// current (matrices, lights, ambient colour, lighting switch); uniforms and samplers by name
// and their setters. A shader that failed to compile keeps its error text and ends the game
// when it is applied. Main thread only.
#pragma once
#include "Files/Graphics/Graphics_DeviceM.h"

#include <cstdint>
#include <string>

struct ResourceBlock;

struct ShaderEntry {
    int32_t index = 0;
    const char* name = nullptr;           // in the loaded file (or the caller's, for tests)
    int32_t type = 1;
    const char* sources[8] = {};          // null when absent
    std::string errorText;                // empty when the shader compiled (or has no program)
    bool fragmentError = false;           // the error belongs to the pixel shader or the link
    int32_t attributeCount = 0;
    const char* const* attributeNames = nullptr;
    gd::Program* program = nullptr;
    int32_t baseTextureRegister = -1;
    int32_t matrices = -1, lightsDirection = -1, lightsPosRange = -1, lightsColour = -1, ambientColour = -1,
            lightingEnabled = -1;

    bool HasError() const { return !errorText.empty(); }
};

// The "SHDR" chunk: every record added and compiled. False (refusing the file) only for a
// record that does not fit in the file.
bool Shader_LoadChunk(uint8_t* payload, uint32_t size, const ResourceBlock& block);
ShaderEntry* Shader_Add(const char* name, int32_t type, const char* const sources[8], int32_t attributeCount,
                        const char* const* attributeNames);
bool Shader_Compile(ShaderEntry* entry);
int32_t Shader_Count();
ShaderEntry* Shader_Get(int32_t index);
// Index in the entry's constant list of "_" + name, else of name; -1 when neither (or no program).
int32_t Shader_FindUniform(const ShaderEntry* entry, const char* name);
// The same search giving the sampler's texture stage.
int32_t Shader_FindSampler(const ShaderEntry* entry, const char* name);
void Shader_SetPending(ShaderEntry* entry);
bool Shader_Dirty();
ShaderEntry* Shader_Current();
void Shader_Apply();
void Shader_SetOnDevice(ShaderEntry* entry);
// Setters on the current shader's constant; false when there is no such constant or no
// current shader with a program.
bool Shader_SetUniformF(int32_t constant, int32_t n, const float values[4]);
bool Shader_SetUniformI(int32_t constant, int32_t n, const int32_t values[4]);
bool Shader_SetUniformB(int32_t constant, int32_t n, const bool values[4]);
bool Shader_SetUniformFArray(int32_t constant, const float* values, int32_t count);
bool Shader_SetUniformIArray(int32_t constant, const int32_t* values, int32_t count);
bool Shader_SetUniformMatrices(int32_t constant, int32_t m, const float* matrices);
// The five matrix slots into the current shader (the frame calls it whenever a matrix changes).
void Shader_PushMatrices();
// Device programs released, the table emptied and no shader current (before the device goes).
void Shader_FreeAll();
