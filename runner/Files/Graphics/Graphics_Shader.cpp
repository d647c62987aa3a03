// Graphics_Shader: the shader table, compiling, the current shader and the uniform setters.
#include "Files/Graphics/Graphics_Shader.h"
#include "Files/Base/Runner_Block.h"
#include "Files/Code/Code_Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Frame.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {
// Each entry's index is its position here. Because the vector holds unique_ptrs, an entry pointer
// stays valid when the vector grows, until Shader_FreeAll clears the table.
std::vector<std::unique_ptr<ShaderEntry>> g_shaders;
// The attribute name lists of loaded records (their texts stay in the loaded file).
std::vector<std::unique_ptr<const char*[]>> g_attributeLists;
// These point into g_shaders. g_pending is the shader asked for, g_current is the one Shader_Apply
// last put on the device, and g_dirty is true only while the two differ.
ShaderEntry* g_current = nullptr;
ShaderEntry* g_pending = nullptr;
bool g_dirty = false;

// This is stored as the error text when a compile or link fails without writing a log.
const char* const kCompileFailed = "D3DXCompile failed - result\n";

// A record is 44 bytes: the name (4), the type (4), eight source offsets (32) and the attribute
// count at offset 40. The attribute name offsets follow at 44, so a record with 3 attributes needs
// 44 + 12 = 56 bytes.
constexpr uint32_t kRecordFixed = 4 + 4 + 8 * 4 + 4; // name, type, sources, attribute count

// The failed shader named in the fatal report (the report reads the context's shader form).
void RaiseShaderError(const ShaderEntry* entry) {
    // The context is saved and restored, so the event and action being run are the same after the
    // report. The -1 values mark the report as coming from no event.
    CodeErrorContext saved = Code_ErrorContext;
    Code_ErrorContext.eventType = -1;
    Code_ErrorContext.actionNumber = -1;
    Code_ErrorContext.shaderName = entry->name ? entry->name : "";
    Code_ErrorContext.fragmentFailed = entry->fragmentError;
    Code_Error_ShowRuntime(entry->errorText.c_str(), true);
    Code_ErrorContext = saved;
}

// This fills c with the constant's description. It is false with no current shader, no program, a
// negative index, or an index the device does not describe.
bool Usable(int32_t constant, gd::ProgramConstant* c) {
    if (!g_current || !g_current->program || constant < 0) return false;
    return gd::device->Program_Constant(g_current->program, uint32_t(constant), c);
}

// The whole constant list is searched for "_" + name before it is searched for name. So "_u" wins
// over an earlier "u". On -1, found holds the last constant looked at.
int32_t FindConstant(const ShaderEntry* entry, const char* name, gd::ProgramConstant* found) {
    if (!entry || !entry->program || !name) return -1;
    uint32_t n = gd::device->Program_ConstantCount(entry->program);
    std::string underscored = std::string("_") + name;
    for (const std::string& wanted : {underscored, std::string(name)})
        for (uint32_t i = 0; i < n; ++i)
            if (gd::device->Program_Constant(entry->program, i, found) && found->name == wanted) return int32_t(i);
    return -1;
}

// The built-in names are looked up once, after a successful link. Any that are absent stay -1, so
// the setters in Shader_Apply skip them.
void ReadConstants(ShaderEntry* e) {
    e->baseTextureRegister = Shader_FindSampler(e, "qv_BaseTexture");
    e->matrices = Shader_FindUniform(e, "qv_Matrices");
    e->lightsDirection = Shader_FindUniform(e, "qv_Lights_Direction");
    e->lightsPosRange = Shader_FindUniform(e, "qv_Lights_PosRange");
    e->lightsColour = Shader_FindUniform(e, "qv_Lights_Colour");
    e->ambientColour = Shader_FindUniform(e, "qv_AmbientColour");
    e->lightingEnabled = Shader_FindUniform(e, "qv_LightingEnabled");
}
} // namespace

bool Shader_LoadChunk(uint8_t* payload, uint32_t size, const ResourceBlock& block) {
    // A chunk too small to hold a count loads nothing and still accepts the file.
    if (size < 4) return true;
    uint32_t count = ReadU32(payload);
    for (uint32_t i = 0; i < count; ++i) {
        // An offset table starts at byte 4. A zero offset marks an empty slot, which gets no
        // entry, so later entries' indices do not match their slots.
        uint32_t at = ReadU32(payload + 4 + 4 * size_t(i));
        if (at == 0) continue;
        if (!block.Holds(at, kRecordFixed)) return Resource_Refuse("shader record %u does not fit", i);
        const uint8_t* r = block.base + at;
        uint32_t attributes = ReadU32(r + 40);
        // The product is taken in 64 bits so that a huge attribute count cannot wrap around and
        // pass the check.
        if (!block.Holds(at + kRecordFixed, uint64_t(attributes) * 4))
            return Resource_Refuse("shader record %u does not fit", i);
        const char* sources[8];
        for (int s = 0; s < 8; ++s) sources[s] = block.Text(ReadU32(r + 8 + 4 * s));
        std::unique_ptr<const char*[]> names(new const char*[attributes + 1]);
        for (uint32_t a = 0; a < attributes; ++a) names[a] = block.Text(ReadU32(r + kRecordFixed + 4 * a));
        ShaderEntry* e = Shader_Add(block.Text(ReadU32(r)), int32_t(ReadU32(r + 4)), sources, int32_t(attributes),
                                    names.get());
        // The entry keeps only a pointer to the name list, so the list is kept alive here until
        // Shader_FreeAll.
        g_attributeLists.push_back(std::move(names));
        // A shader that fails to compile does not refuse the file; its entry keeps the error text.
        Shader_Compile(e);
    }
    return true;
}

ShaderEntry* Shader_Add(const char* name, int32_t type, const char* const sources[8], int32_t attributeCount,
                        const char* const* attributeNames) {
    auto e = std::make_unique<ShaderEntry>();
    e->index = int32_t(g_shaders.size());
    e->name = name;
    e->type = type;
    for (int i = 0; i < 8; ++i) e->sources[i] = sources ? sources[i] : nullptr;
    // With no name list, the count is forced to 0 whatever the caller passed.
    e->attributeCount = attributeNames ? attributeCount : 0;
    e->attributeNames = attributeNames;
    g_shaders.push_back(std::move(e));
    return g_shaders.back().get();
}

// The GLSL 1.20 pair (sources 2 and 3) is compiled; the other languages are kept unread.
bool Shader_Compile(ShaderEntry* e) {
    const char* vsText = e->sources[2];
    const char* psText = e->sources[3];
    // A missing or empty text returns false with no error text and no program. Such an entry does
    // not count as failed, and applying it sets a null program.
    if (!vsText || !*vsText || !psText || !*psText) return false;
    const char* name = e->name ? e->name : "";
    std::string log;
    gd::Shader* vs = nullptr;
    // A vertex shader failure is only recorded and logged here. The report comes when the entry is
    // applied. A pixel shader or link failure is reported at once as well.
    if (gd::Failed(gd::device->CompileShader(gd::SHADER_VERTEX, vsText, &vs, &log))) {
        e->errorText = log.empty() ? kCompileFailed : log;
        e->fragmentError = false;
        TraceConsole->Output("Error in vertex shader \"%s\":\n\n %s\n", name, e->errorText.c_str());
        return false;
    }
    gd::Shader* ps = nullptr;
    gd::Program* program = nullptr;
    bool ok = !gd::Failed(gd::device->CompileShader(gd::SHADER_PIXEL, psText, &ps, &log));
    // A failed link counts as the pixel shader's error.
    if (ok)
        ok = !gd::Failed(gd::device->CreateProgram(vs, ps, e->attributeNames, uint32_t(e->attributeCount), &program, &log));
    // Both shader objects are released whether or not the link succeeded; only the program is
    // kept.
    gd::device->Release(vs);
    gd::device->Release(ps);
    if (!ok) {
        e->errorText = log.empty() ? kCompileFailed : log;
        e->fragmentError = true;
        TraceConsole->Output("Error in fragment shader \"%s\"\n\n %s\n", name, e->errorText.c_str());
        RaiseShaderError(e);
        return false;
    }
    e->program = program;
    ReadConstants(e);
    return true;
}

int32_t Shader_Count() { return int32_t(g_shaders.size()); }

ShaderEntry* Shader_Get(int32_t index) {
    // Any index outside 0 to count-1 gives null.
    return index >= 0 && index < Shader_Count() ? g_shaders[size_t(index)].get() : nullptr;
}

int32_t Shader_FindUniform(const ShaderEntry* entry, const char* name) {
    gd::ProgramConstant c;
    return FindConstant(entry, name, &c);
}

int32_t Shader_FindSampler(const ShaderEntry* entry, const char* name) {
    gd::ProgramConstant c;
    // c describes the matching constant, and its sampler unit is returned.
    return FindConstant(entry, name, &c) < 0 ? -1 : int32_t(c.samplerUnit);
}

void Shader_SetPending(ShaderEntry* entry) {
    g_pending = entry;
    // Setting the pending shader back to the current one clears the dirty flag, so the switch
    // costs nothing.
    g_dirty = g_pending != g_current;
}

bool Shader_Dirty() { return g_dirty; }
ShaderEntry* Shader_Current() { return g_current; }

void Shader_SetOnDevice(ShaderEntry* entry) {
    // A failed entry raises its report and leaves the device's program as it was.
    if (entry && entry->HasError()) {
        RaiseShaderError(entry);
        return;
    }
    gd::device->SetProgram(entry ? entry->program : nullptr);
}

void Shader_Apply() {
    // The batch is flushed first, so drawing already queued is done with the previous shader and
    // its uniforms.
    Graphics_FlushBatch();
    g_current = g_pending;
    g_dirty = false;
    // A shader sees room positions, with the matrices it is given.
    Graphics_UpdateOrigin();
    Shader_SetOnDevice(g_current);
    if (!g_current) {
        Graphics_BaseTextureStage = 0;
        return;
    }
    Shader_PushMatrices();
    // A shader without the base texture sampler uses stage 0.
    Graphics_BaseTextureStage = g_current->baseTextureRegister < 0 ? 0 : g_current->baseTextureRegister;
    // The lights as the 3-D built-ins left them: a light's colour reaches the shader only
    // while the light is enabled; the ambient word's bytes from the lowest (red) up.
    const D3DLightTable& lights = D3D_Lights;
    float colours[32];
    // For example, enabled light 2 with colour (1, 0.5, 0, 1) fills colours[8..11] with those
    // values; a disabled light gives four zeros.
    for (int i = 0; i < 8; ++i)
        for (int k = 0; k < 4; ++k) colours[4 * i + k] = lights.colour[i][k] * lights.enabled[i];
    Shader_SetUniformFArray(g_current->lightsColour, colours, 32);
    float ambient[4];
    // For example, an ambient of 0x00FF8000 gives {0, 0.502, 1, 0}, from bytes 0x00, 0x80, 0xFF
    // and 0x00.
    for (int i = 0; i < 4; ++i) ambient[i] = float((uint32_t(lights.ambient) >> (8 * i)) & 0xFF) / 255.0f;
    Shader_SetUniformF(g_current->ambientColour, 4, ambient);
    Shader_SetUniformFArray(g_current->lightsDirection, &lights.direction[0][0], 32);
    Shader_SetUniformFArray(g_current->lightsPosRange, &lights.positionRange[0][0], 32);
    // Only the first flag is read by the setter, because n is 1.
    const bool on[4] = {lights.shaderLighting, false, false, false};
    Shader_SetUniformB(g_current->lightingEnabled, 1, on);
}

// A failed shader has no program, so every setter below does nothing while it is current.
bool Shader_SetUniformF(int32_t constant, int32_t n, const float values[4]) {
    gd::ProgramConstant c;
    if (!Usable(constant, &c) || n < 1) return false;
    // The count is capped at 4 and at the constant's component count. For example, n = 4 on a
    // two-component constant sets 2 values.
    uint32_t count = std::min<uint32_t>(uint32_t(std::min(n, 4)), c.components);
    return !gd::Failed(gd::device->Program_SetFloat(g_current->program, uint32_t(constant), values, count));
}

bool Shader_SetUniformI(int32_t constant, int32_t n, const int32_t values[4]) {
    gd::ProgramConstant c;
    if (!Usable(constant, &c) || n < 1) return false;
    uint32_t count = std::min<uint32_t>(uint32_t(std::min(n, 4)), c.components);
    return !gd::Failed(gd::device->Program_SetInt(g_current->program, uint32_t(constant), values, count));
}

bool Shader_SetUniformB(int32_t constant, int32_t n, const bool values[4]) {
    int32_t v[4] = {};
    // Only the first min(n, 4) flags are converted to 0 or 1; the rest stay 0.
    for (int i = 0; i < n && i < 4; ++i) v[i] = values[i] ? 1 : 0;
    return Shader_SetUniformI(constant, n, v);
}

bool Shader_SetUniformFArray(int32_t constant, const float* values, int32_t count) {
    gd::ProgramConstant c;
    // The array setters refuse matrix constants and pass count through without checking it against
    // the constant's size.
    if (!Usable(constant, &c) || count < 1 || c.matrix) return false;
    return !gd::Failed(gd::device->Program_SetFloat(g_current->program, uint32_t(constant), values, uint32_t(count)));
}

bool Shader_SetUniformIArray(int32_t constant, const int32_t* values, int32_t count) {
    gd::ProgramConstant c;
    if (!Usable(constant, &c) || count < 1 || c.matrix) return false;
    return !gd::Failed(gd::device->Program_SetInt(g_current->program, uint32_t(constant), values, uint32_t(count)));
}

bool Shader_SetUniformMatrices(int32_t constant, int32_t m, const float* matrices) {
    gd::ProgramConstant c;
    // Only a matrix constant is accepted here, with m matrices of 16 floats each.
    if (!Usable(constant, &c) || m < 1 || !c.matrix) return false;
    return !gd::Failed(gd::device->Program_SetMatrix(g_current->program, uint32_t(constant), matrices, uint32_t(m)));
}

void Shader_PushMatrices() {
    if (!g_current || g_current->matrices < 0) return;
    // Frame slots 0 to 4 are copied in order as five 4x4 matrices, 80 floats in all.
    float m[5 * 16];
    for (int i = 0; i < 5; ++i) std::memcpy(m + 16 * i, &Graphics_Frame.slots[i].m[0][0], 16 * sizeof(float));
    Shader_SetUniformMatrices(g_current->matrices, 5, m);
}

void Shader_FreeAll() {
    // The program is unbound before the release, but only when a shader was current.
    if (g_current) gd::device->SetProgram(nullptr);
    for (auto& e : g_shaders) gd::device->Release(e->program);
    g_shaders.clear();
    // The name lists are freed after the entries that point at them.
    g_attributeLists.clear();
    g_current = g_pending = nullptr;
    g_dirty = false;
    Graphics_BaseTextureStage = 0;
}
