// Graphics_RenderState: render state. Setters write the wanted value into one block that marks
// what differs from what was applied; every flush of the batcher applies the block, and two
// caches of the device's own render and sampler states keep a value the device already has from
// being sent again.
#pragma once
#include <cstdint>

struct RenderStateBlock {
    uint32_t renderDirty = 0;
    uint32_t applied[25];
    uint32_t wanted[25];
    uint64_t samplerDirty = 0;
    uint32_t appliedSampler[32];
    uint32_t wantedSampler[32];

    RenderStateBlock();
    void SetState(int32_t code, uint32_t value);
    void SetSamplerState(int32_t stage, int32_t kind, uint32_t value);
    void Apply();
    void MarkAllDirty();
};
extern RenderStateBlock RenderStates;

// State codes of the block.
enum : int32_t {
    RS_ZENABLE = 1, RS_FILLMODE = 2, RS_SHADEMODE = 3, RS_ZWRITEENABLE = 4, RS_ALPHATESTENABLE = 5,
    RS_SRCBLEND = 6, RS_DESTBLEND = 7, RS_CULLMODE = 8, RS_ALPHAREF = 10, RS_ALPHAFUNC = 11,
    RS_ALPHABLENDENABLE = 12, RS_FOGENABLE = 13, RS_FOGCOLOR = 15, RS_FOGTABLEMODE = 16, RS_FOGSTART = 17,
    RS_FOGEND = 18, RS_RANGEFOGENABLE = 20, RS_LIGHTING = 21, RS_FOGVERTEXMODE = 23, RS_COLORWRITEENABLE = 24,
};
// Sampler kinds: 0 mag filter, 1 min filter (0 linear, else point), 2 address u, 3 address v
// (0 wrap, else clamp).

void RenderState_Set(int32_t code, uint32_t value);
void RenderState_SetFloat(uint32_t deviceState, uint32_t bits);
void RenderState_ResetCache();
void SamplerState_Set(int32_t stage, int32_t kind, uint32_t value);
void TextureStage_SetBlending(bool on);
// The shadows the overlay saves and restores.
struct RenderStateShadows {
    bool zTest = false, fog = false, lighting = false;
    uint32_t cull = 0;
};
extern RenderStateShadows RenderState_Shadows;

// Whether a draw whose every pixel comes out at alpha 0 would leave its target as it is, under
// the states the next draw is made with: the vertex alpha reaches the pixel (texture blending,
// no shader, no lighting), the blend keeps the target's colour and alpha where the source
// alpha is 0, and neither depth nor stencil is written.
bool Graphics_AlphaZeroKeepsTarget();

// Logical setters (the cores of the drawing, texture and 3-D built-ins).
void Graphics_SetBlendFactors(int32_t src, int32_t dest);
void Graphics_SetBlendMode(int32_t mode);
void Graphics_GetBlendFactors(int32_t* src, int32_t* dest);
void Graphics_SetColourWriteEnable(bool r, bool g, bool b, bool a);
int32_t Graphics_GetColourWriteMask();
void Graphics_SetAlphaTest(bool on);
bool Graphics_GetAlphaTest();
void Graphics_SetAlphaTestRef(int32_t value);
int32_t Graphics_GetAlphaTestRef();
void Graphics_SetInterpolation(bool on);
void Graphics_SetInterpolationExt(int32_t stage, bool on);
bool Graphics_GetInterpolation();
void Graphics_SetRepeat(bool on);
void Graphics_SetRepeatExt(int32_t stage, bool on);
bool Graphics_GetRepeat();
void Graphics_SetTextureBlending(bool on);
bool Graphics_GetTextureBlending();
void Graphics_SetHidden(bool on);
void Graphics_SetZWriteEnable(bool on);
void Graphics_SetShading(bool smooth);
void Graphics_SetCulling(bool on);
void Graphics_SetLighting(bool on);
void Graphics_SetPerspective(bool on);
bool Graphics_GetPerspective();
void Graphics_SetFog(bool on, int32_t colour, float start, float end);
void Graphics_ApplyFogRange();
// "D3D Settings Init": the device back to every logical setting (creation and every reset).
void Graphics_ApplyDefaultStates();
// The creation flag for linear filtering (every stage starts with it).
void Graphics_SetCreationInterpolation(bool on);
// Start-of-run values of the logical settings, block and caches (tests).
void RenderState_ResetAll();
