// Graphics_3D: the 3-D switches, lights and fog built-ins and the 3-D family's registration.
#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_3DBuilder.h"
#include "Files/Graphics/Graphics_3D_Model.h"
#include "Files/Code/Code_Args.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_DeviceM.h"
#include "Files/Graphics/Graphics_Frame.h"
#include "Files/Graphics/Graphics_RenderState.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_TextureTable.h"
#include "Files/Graphics/Graphics_Transform.h"

#include <cmath>

// The define and enable functions write each light here as well as to the device, so shaders read
// the same values.
D3DLightTable D3D_Lights;

namespace {
constexpr const char* kLightRange = "Light index out of range - must be between 0 and 7 (inclusive)";

// Outside 0..7 the range error is shown and false comes back; callers then change neither the
// table nor the device.
bool InRange(int32_t index) {
    if (index >= 0 && index <= 7) return true;
    Code_Error_ShowRuntime(kLightRange, false);
    return false;
}

// A 0xBBGGRR colour as red, green, blue in 0..1 and the given fourth value.
void Channels(int32_t colour, float w, float out[4]) {
    // Example: 0x0080FF gives red 1, green 128/255 ≈ 0.502 and blue 0.
    uint32_t c = uint32_t(colour);
    out[0] = float(c & 0xFF) / 255.0f;
    out[1] = float(c >> 8 & 0xFF) / 255.0f;
    out[2] = float(c >> 16 & 0xFF) / 255.0f;
    out[3] = w;
}

// The caller fills the position or direction first; here the type and a diffuse colour with a
// fourth value of 0 are set and the light is sent to the device slot.
void DeviceLight(int32_t index, uint32_t type, int32_t colour, gd::Light& l) {
    l.type = type;
    Channels(colour, 0, l.diffuse);
    gd::device->SetLight(uint32_t(index), &l);
}

// A light index: the argument truncated toward zero.
int32_t Index(const ScriptValue& v) { return Code_TruncToInt(v.real); }
// The colour word is the argument truncated toward zero.
int32_t Colour(const ScriptValue& v) { return Code_TruncToInt(v.real); }
} // namespace

void D3D_LightDefineAmbient(int32_t colour) {
    D3D_Lights.ambient = colour;
    // Defining the ambient colour also resets the device material to this fixed one each time.
    gd::Material m = {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 0}, 1};
    gd::device->SetMaterial(&m);
    uint32_t c = uint32_t(colour);
    // The red and blue bytes trade places and green and the top byte stay: 0x00FF8040 becomes
    // 0x004080FF.
    gd::device->SetRenderState(gd::D3DRS_AMBIENT, (c & 0xFF00FF00u) | (c & 0xFF) << 16 | (c >> 16 & 0xFF));
}

bool D3D_LightDefineDirection(int32_t index, float dx, float dy, float dz, int32_t colour) {
    if (!InRange(index)) return false;
    float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    float n[3] = {dx / length, dy / length, dz / length};
    D3DLightTable& t = D3D_Lights;
    // The table gets the negated normalised direction with w = 1, while the device light gets n
    // itself: (0, 0, -2) is stored as (0, 0, 1, 1).
    t.direction[index][0] = -n[0], t.direction[index][1] = -n[1], t.direction[index][2] = -n[2];
    t.direction[index][3] = 1;
    Channels(colour, 1, t.colour[index]);
    // Zeroing the point data marks this slot as directional for shaders.
    for (float& f : t.positionRange[index]) f = 0;
    gd::Light l{};
    l.direction[0] = n[0], l.direction[1] = n[1], l.direction[2] = n[2];
    DeviceLight(index, gd::D3DLIGHT_DIRECTIONAL, colour, l);
    return true;
}

bool D3D_LightDefinePoint(int32_t index, float x, float y, float z, float range, int32_t colour) {
    if (!InRange(index)) return false;
    D3DLightTable& t = D3D_Lights;
    // Zeroing the direction marks the slot as a point light for shaders.
    for (float& f : t.direction[index]) f = 0;
    Channels(colour, 1, t.colour[index]);
    t.positionRange[index][0] = x, t.positionRange[index][1] = y, t.positionRange[index][2] = z;
    t.positionRange[index][3] = range;
    gd::Light l{};
    l.position[0] = x, l.position[1] = y, l.position[2] = z;
    l.range = range;
    l.attenuation0 = 1;
    // The device scales light by 1 / (attenuation0 + attenuation1 · d), so range 100 gives 0.01
    // and the light is at half strength at d = 100; a range of 0 or less adds no distance term.
    l.attenuation1 = range > 0 ? 1 / range : 0;
    DeviceLight(index, gd::D3DLIGHT_POINT, colour, l);
    return true;
}

bool D3D_LightEnable(int32_t index, bool on) {
    if (!InRange(index)) return false;
    // The enable flag is kept as 1.0 or 0.0 so shaders can read it as a number.
    D3D_Lights.enabled[index] = on ? 1.0f : 0.0f;
    gd::device->LightEnable(uint32_t(index), on);
    return true;
}

// ---- Built-ins -------------------------------------------------------------------------------

void F_D3DStart(ScriptValue* result, CInstance*, CInstance*, int32_t, ScriptValue*) {
    // The answer is 1 when Graphics_Set3DMode reports true and 0 otherwise.
    Code_SetReal(result, Graphics_Set3DMode(true) ? 1 : 0);
}
void F_D3DEnd(ScriptValue* result, CInstance*, CInstance*, int32_t, ScriptValue*) {
    Code_SetReal(result, Graphics_Set3DMode(false) ? 1 : 0);
}

// The switches read their one argument as a flag (set at 0.5); the count is the compiler's.
#define SWITCH_BUILTIN(NAME, CORE)                                                                                   \
    void NAME(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {                     \
        if (Code_ArgsGiven(result, count, args, 1)) CORE(Code_ArgFlag(args[0]));                                     \
    }
SWITCH_BUILTIN(F_D3DSetPerspective, Graphics_SetPerspective)
SWITCH_BUILTIN(F_D3DSetHidden, Graphics_SetHidden)
SWITCH_BUILTIN(F_D3DSetZWriteEnable, Graphics_SetZWriteEnable)
SWITCH_BUILTIN(F_D3DSetCulling, Graphics_SetCulling)
SWITCH_BUILTIN(F_D3DSetShading, Graphics_SetShading)
#undef SWITCH_BUILTIN

void F_D3DSetDepth(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (Code_ArgsGiven(result, count, args, 1)) Graphics_SetDepth(Code_ArgFloat(args[0]));
}

void F_D3DSetLighting(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 1)) return;
    bool on = Code_ArgFlag(args[0]);
    // The flag is stored for shaders as well as being passed to the device state.
    D3D_Lights.shaderLighting = on;
    Graphics_SetLighting(on);
}

void F_D3DSetFog(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 4)) return;
    // The distances are whole numbers of 16 bits: larger ones wrap.
    auto distance = [](const ScriptValue& v) { return float(int16_t(uint16_t(uint32_t(Code_TruncToInt(v.real))))); };
    // The colour is rounded rather than truncated; an end distance of 70000 arrives as 4464 and
    // 40000 as -25536.
    Graphics_SetFog(Code_ArgFlag(args[0]), Code_RoundDouble(args[1].real), distance(args[2]), distance(args[3]));
}

void F_DrawEnableAlphaBlend(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    // The answer is 0 whether or not the argument check passes.
    Code_SetReal(result, 0);
    if (!Code_ArgsCheck(count, args, "r", nullptr, "Illegal argument type: true/false expected")) return;
    // The argument is truncated and the whole value, not just 0 or 1, becomes the state value.
    RenderStates.SetState(RS_ALPHABLENDENABLE, uint32_t(Code_TruncToInt(args[0].real)));
}

// draw_texture_flush: drawing so far goes out, then every device texture is flushed and every
// surface freed (scripts make their surfaces again, as after a device reset).
void F_DrawTextureFlush(ScriptValue* result, CInstance*, CInstance*, int32_t, ScriptValue*) {
    Code_SetReal(result, 0);
    // The batch is flushed first, so queued draws use their textures before those textures are
    // flushed.
    Graphics_FlushBatch();
    Texture_FlushAll();
    Surface_FreeAll();
}

void F_D3DLightDefineAmbient(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 1)) return;
    // A non-real argument is ignored without an error.
    if (Code_ArgIsReal(args[0])) D3D_LightDefineAmbient(Colour(args[0]));
}

void F_D3DLightDefineDirection(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 5)) return;
    // The answer stays -1 whatever the core returns, including after a range error.
    Code_SetReal(result, -1);
    D3D_LightDefineDirection(Index(args[0]), Code_ArgFloat(args[1]), Code_ArgFloat(args[2]), Code_ArgFloat(args[3]),
                             Colour(args[4]));
}

void F_D3DLightDefinePoint(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 6)) return;
    Code_SetReal(result, -1);
    D3D_LightDefinePoint(Index(args[0]), Code_ArgFloat(args[1]), Code_ArgFloat(args[2]), Code_ArgFloat(args[3]),
                         Code_ArgFloat(args[4]), Colour(args[5]));
}

void F_D3DLightEnable(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 2)) return;
    Code_SetReal(result, -1);
    // The index is truncated toward zero, so 7.9 names light 7 and -0.5 names light 0.
    D3D_LightEnable(Index(args[0]), Code_ArgFlag(args[1]));
}

void D3D_RegisterFunctions() {
    // Two script names, draw_enable_alphablend and Vexo_EnableAlphaBlend, share one built-in.
    static const BuiltinRegistration switches[] = {
        {"d3d_start", F_D3DStart, 0},
        {"d3d_end", F_D3DEnd, 0},
        {"d3d_set_perspective", F_D3DSetPerspective, 1},
        {"d3d_set_hidden", F_D3DSetHidden, 1},
        {"d3d_set_depth", F_D3DSetDepth, 1},
        {"d3d_set_zwriteenable", F_D3DSetZWriteEnable, 1},
        {"d3d_set_culling", F_D3DSetCulling, 1},
        {"d3d_set_shading", F_D3DSetShading, 1},
        {"d3d_set_lighting", F_D3DSetLighting, 1},
        {"d3d_set_fog", F_D3DSetFog, 4},
        {"draw_enable_alphablend", F_DrawEnableAlphaBlend, 1},
        {"Vexo_EnableAlphaBlend", F_DrawEnableAlphaBlend, 1},
        {"draw_texture_flush", F_DrawTextureFlush, 0},
    };
    Code_Function_AddAll(switches);
    // The transform built-ins are registered between the switches and the lights.
    Transform_RegisterFunctions();
    static const BuiltinRegistration lights[] = {
        {"d3d_light_define_ambient", F_D3DLightDefineAmbient, 1},
        {"d3d_light_define_direction", F_D3DLightDefineDirection, 5},
        {"d3d_light_define_point", F_D3DLightDefinePoint, 6},
        {"d3d_light_enable", F_D3DLightEnable, 2},
    };
    Code_Function_AddAll(lights);
    // The builder and shapes come after the lights, and the models come last.
    Graphics3D_RegisterFunctions();
    Model_RegisterFunctions();
}
