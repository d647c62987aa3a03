// Graphics_RenderState: the deferred state block, the device-state caches and the logical setters.
#include "Files/Graphics/Graphics_RenderState.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_DeviceM.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Frame.h"
#include "Files/Graphics/Graphics_Shader.h"

#include <cstring>

namespace {
// Device render-state numbers.
enum : uint32_t {
    // These numbers index g_cache directly, so each must stay below its 210 entries; the ones that
    // no block code maps to (LASTPIXEL, ZFUNC, DITHERENABLE, SPECULARENABLE, STENCILENABLE,
    // STENCILZFAIL, NORMALIZENORMALS, BLENDOP) are sent here only by RenderState_ResetCache's
    // table.
    ZENABLE = 7, FILLMODE = 8, SHADEMODE = 9, ZWRITEENABLE = 14, ALPHATESTENABLE = 15, LASTPIXEL = 16,
    SRCBLEND = 19, DESTBLEND = 20, CULLMODE = 22, ZFUNC = 23, ALPHAREF = 24, ALPHAFUNC = 25, DITHERENABLE = 26,
    ALPHABLENDENABLE = 27, FOGENABLE = 28, SPECULARENABLE = 29, FOGCOLOR = 34, FOGTABLEMODE = 35, FOGSTART = 36,
    FOGEND = 37, RANGEFOGENABLE = 48, STENCILENABLE = 52, STENCILZFAIL = 54, LIGHTING = 137,
    FOGVERTEXMODE = 140, NORMALIZENORMALS = 143, COLORWRITEENABLE = 168, BLENDOP = 171,
};
// Indexed by block code and giving the device state number; a 0 entry (codes 0, 9, 14, 19, 22)
// makes RenderState_Set drop the code. For example, RS_LIGHTING (21) maps to 137.
constexpr uint32_t kDeviceStateOf[25] = {0,       ZENABLE,  FILLMODE,  SHADEMODE,  ZWRITEENABLE,
                                         ALPHATESTENABLE, SRCBLEND, DESTBLEND, CULLMODE,   0,
                                         ALPHAREF, ALPHAFUNC, ALPHABLENDENABLE, FOGENABLE, 0,
                                         FOGCOLOR, FOGTABLEMODE, FOGSTART, FOGEND,   0,
                                         RANGEFOGENABLE, LIGHTING, 0, FOGVERTEXMODE, COLORWRITEENABLE};
// Copies the float's bytes instead of casting pointers, so the device gets the raw bit pattern as
// its 32-bit state word.
uint32_t FloatBits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}
// Start-of-run values per block code, in the block's encoding before Convert: code 6 (source
// blend) is 5, code 18 (fog end) holds the bits of 1.0f, code 24 (colour mask) is 15. The array
// cannot be constexpr because FloatBits is not.
const uint32_t kDefaults[25] = {0, 0, 3, 1, 1, 0, 5, 6, 0, 0, 1, 5, 1, 0, 0, 0, 1, 0, FloatBits(1.0f), 0, 0, 0, 0, 3, 15};
// Exactly the codes with a nonzero kDeviceStateOf entry, so MarkAllDirty makes Apply resend every
// code that reaches the device.
constexpr uint32_t kMarkedCodes = (1u << 1) | (1u << 2) | (1u << 3) | (1u << 4) | (1u << 5) | (1u << 6) |
                                  (1u << 7) | (1u << 8) | (1u << 10) | (1u << 11) | (1u << 12) | (1u << 13) |
                                  (1u << 15) | (1u << 16) | (1u << 17) | (1u << 18) | (1u << 20) | (1u << 21) |
                                  (1u << 23) | (1u << 24);

// Indexed by device state number and holding device-encoded values; filling it with 0xFF bytes
// marks every state as not known, so the next SetDevice sends it.
uint32_t g_cache[210];
// Indexed by stage and by the device's sampler type number; only types 1, 2, 5 and 6 are written,
// through SamplerState_Set.
uint32_t g_samplerCache[8][16];

// The values the built-ins set, kept in the caller's terms, so getters answer without the device
// and ApplyDefaultStates can send them all again after a reset.
struct LogicalSettings {
    int32_t blendSrc = 5, blendDest = 6;
    int32_t colourMask = 15;
    bool alphaTest = false;
    int32_t alphaRef = 0;
    int32_t alphaFunc = 5;
    bool textureBlending = true;
    // Per-stage flags; the getters report stage 0 only, so they can disagree with stages changed
    // through the Ext setters.
    bool interpolation[8] = {};
    bool repeat[8] = {};
    // hidden asks for depth testing; Graphics_SetHidden turns it into ZENABLE only while the frame
    // is in 3-D mode.
    bool hidden = true, zWrite = true, smooth = true, culling = false, lighting = false, perspective = true;
    bool fogOn = false;
    uint32_t fogColour = 0;
    float fogStart = 0, fogEnd = 1;
};
LogicalSettings g_settings;
// The filtering ApplyDefaultStates gives every stage, in place of the per-stage interpolation
// flags.
bool g_creationInterpolation = false;

// Turns a block value into the device's value, with a fallback for anything out of range. Culling
// stores 0 or 2, which goes out as 1 or 3. Shade mode 2 stays 2, and any value but 1 becomes 2.
// Fill mode 0 becomes 3. An alpha function outside 1..7 becomes 8.
uint32_t Convert(int32_t code, uint32_t v) {
    switch (code) {
    case RS_FILLMODE: return v == 1 || v == 2 ? v : 3;
    case RS_SHADEMODE: return v == 1 ? 1 : 2;
    case RS_SRCBLEND:
    case RS_DESTBLEND: return v >= 2 && v <= 17 ? v : 1;
    case RS_CULLMODE: return v == 1 ? 2 : v == 2 ? 3 : 1;
    case RS_ALPHAFUNC: return v >= 1 && v <= 7 ? v : 8;
    case RS_FOGTABLEMODE:
    case RS_FOGVERTEXMODE: return v <= 2 ? v : 3;
    case RS_COLORWRITEENABLE: return v & 15;
    default: return v;
    }
}

// Every render state this file sends passes through here. The cache is compared and updated before
// the device call, so a repeated value never reaches the device.
void SetDevice(uint32_t state, uint32_t value) {
    if (g_cache[state] == value) return;
    g_cache[state] = value;
    gd::device->SetRenderState(state, value);
}
} // namespace

RenderStateBlock RenderStates;
RenderStateShadows RenderState_Shadows;

// applied and wanted start equal, so both dirty masks begin at zero; sampler entries start at 0,
// which means linear filtering and wrap.
RenderStateBlock::RenderStateBlock() {
    std::memcpy(applied, kDefaults, sizeof applied);
    std::memcpy(wanted, kDefaults, sizeof wanted);
    std::memset(appliedSampler, 0, sizeof appliedSampler);
    std::memset(wantedSampler, 0, sizeof wantedSampler);
}

// A code outside 0..24 is ignored. The dirty bit tracks wanted != applied: with source blend
// applied as 5, setting 2 sets bit 6, and setting 5 again clears it, so Apply sends nothing.
void RenderStateBlock::SetState(int32_t code, uint32_t value) {
    if (code < 0 || code > 24 || wanted[code] == value) return;
    if (value != applied[code]) renderDirty |= 1u << code;
    else renderDirty &= ~(1u << code);
    wanted[code] = value;
}

// Entry i is stage * 4 + kind, so stage 7 kind 3 is bit 31; only the low 32 bits of the mask are
// used.
void RenderStateBlock::SetSamplerState(int32_t stage, int32_t kind, uint32_t value) {
    if (stage < 0 || stage > 7 || kind < 0 || kind > 3) return;
    int32_t i = stage * 4 + kind;
    if (wantedSampler[i] == value) return;
    if (value != appliedSampler[i]) samplerDirty |= uint64_t(1) << i;
    else samplerDirty &= ~(uint64_t(1) << i);
    wantedSampler[i] = value;
}

// Sends codes in ascending order through RenderState_Set, where the device cache can still skip
// one; applied then records the block value, and the mask is cleared only after the loop.
void RenderStateBlock::Apply() {
    if (renderDirty) {
        for (int32_t code = 0; code < 25; ++code)
            if (renderDirty & (1u << code)) {
                RenderState_Set(code, wanted[code]);
                applied[code] = wanted[code];
            }
        renderDirty = 0;
    }
    if (samplerDirty) {
        for (int32_t i = 0; i < 32; ++i)
            if (samplerDirty & (uint64_t(1) << i)) {
                SamplerState_Set(i / 4, i % 4, wantedSampler[i]);
                appliedSampler[i] = wantedSampler[i];
            }
        samplerDirty = 0;
    }
}

void RenderStateBlock::MarkAllDirty() {
    // After a device reset applied no longer describes the device, so every mapped code is marked
    // even where wanted equals applied.
    renderDirty = kMarkedCodes;
    // Every sampler entry: a reset returned all eight stages to the device's defaults.
    samplerDirty = 0xFFFFFFFFu;
    // Applied at once so the device matches the block before any later draw.
    Apply();
}

// Codes 0, 9, 14, 19, 22 and anything out of 1..24 stop here. The shadows keep block values, so
// cull holds 0 or 2, not the converted 1 or 3.
void RenderState_Set(int32_t code, uint32_t value) {
    if (code < 1 || code > 24 || kDeviceStateOf[code] == 0) return;
    switch (code) {
    case RS_ZENABLE: RenderState_Shadows.zTest = value != 0; break;
    case RS_FOGENABLE: RenderState_Shadows.fog = value != 0; break;
    case RS_LIGHTING: RenderState_Shadows.lighting = value != 0; break;
    case RS_CULLMODE: RenderState_Shadows.cull = value; break;
    default: break;
    }
    // Conversion happens only here, so wanted and applied stay in block encoding while g_cache
    // holds device encoding.
    SetDevice(kDeviceStateOf[code], Convert(code, value));
}

namespace {
// A block state as the next draw is made with it: the wanted value when it is still to be sent,
// else the device's (~0u when not known).
uint32_t NextValue(int32_t code) {
    // The dirty value is converted so both branches answer in device terms, comparable with the
    // constants in Graphics_AlphaZeroKeepsTarget.
    return RenderStates.renderDirty & (1u << code) ? Convert(code, RenderStates.wanted[code])
                                                   : g_cache[kDeviceStateOf[code]];
}
} // namespace

// With the default factors (source 5, destination 6), blend op 1 and no depth write, the result is
// true. Blend mode 3 (source 1, destination 4) gives false, because 4 is neither ONE nor
// INVSRCALPHA.
bool Graphics_AlphaZeroKeepsTarget() {
    enum : uint32_t { ZERO = 1, ONE = 2, SRCALPHA = 5, INVSRCALPHA = 6, SRCALPHASAT = 11 };
    enum : uint32_t { ADD = 1, REVSUBTRACT = 3 };
    // A shader that is still to be bound changes the next draw as much as a bound one does.
    if (!g_settings.textureBlending || Shader_Current() || Shader_Dirty()) return false;
    // Stencil and blend op have no block codes, so they are read straight from the device cache;
    // when they are not known (~0u) the answer is false.
    if (NextValue(RS_ALPHABLENDENABLE) != 1 || NextValue(RS_LIGHTING) != 0 || g_cache[STENCILENABLE] != 0)
        return false;
    // Depth only matters when it is both tested and written.
    if (NextValue(RS_ZENABLE) != 0 && NextValue(RS_ZWRITEENABLE) != 0) return false;
    const uint32_t src = NextValue(RS_SRCBLEND), dest = NextValue(RS_DESTBLEND), op = g_cache[BLENDOP];
    return (src == ZERO || src == SRCALPHA || src == SRCALPHASAT) && (dest == ONE || dest == INVSRCALPHA) &&
           (op == ADD || op == REVSUBTRACT);
}

// This goes around the block: state numbers of 210 and above are dropped, and the block never
// learns the value (see Graphics_ApplyFogRange).
void RenderState_SetFloat(uint32_t deviceState, uint32_t bits) {
    if (deviceState < 210) SetDevice(deviceState, bits);
}

void RenderState_ResetCache() {
    // Every state is marked as not known first, so each listed default really goes to the device.
    // The values are device-encoded (source blend 2, destination 1), not the block's kDefaults.
    std::memset(g_cache, 0xFF, sizeof g_cache);
    static const uint32_t defaults[][2] = {
        {LIGHTING, 1},       {ZENABLE, 1},         {FILLMODE, 3},       {SHADEMODE, 2},     {ZWRITEENABLE, 1},
        {ALPHATESTENABLE, 0}, {LASTPIXEL, 1},      {SRCBLEND, 2},       {DESTBLEND, 1},     {CULLMODE, 1},
        {ZFUNC, 4},          {ALPHAREF, 128},      {ALPHAFUNC, 8},      {DITHERENABLE, 1},  {ALPHABLENDENABLE, 0},
        {FOGENABLE, 0},      {SPECULARENABLE, 0},  {FOGCOLOR, 0},       {FOGTABLEMODE, 0},  {FOGSTART, 0},
        {FOGEND, 1},         {STENCILENABLE, 0},   {STENCILZFAIL, 1},   {COLORWRITEENABLE, 15}, {BLENDOP, 1},
        {NORMALIZENORMALS, 1}};
    for (const auto& d : defaults) SetDevice(d[0], d[1]);
}

// Kinds 0 and 1 send point filtering for a nonzero value and linear for zero. Kinds 2 and 3 send 3
// for nonzero and 1 for zero. The sampler type number is taken from types.
void SamplerState_Set(int32_t stage, int32_t kind, uint32_t value) {
    if (stage < 0 || stage > 7 || kind < 0 || kind > 3) return;
    static const uint32_t types[4] = {5 /* MAGFILTER */, 6 /* MINFILTER */, 1 /* ADDRESSU */, 2 /* ADDRESSV */};
    uint32_t v = kind < 2 ? (value ? gd::D3DTEXF_POINT : gd::D3DTEXF_LINEAR) : (value ? 3u : 1u);
    uint32_t& cached = g_samplerCache[stage][types[kind]];
    if (cached == v) return;
    cached = v;
    gd::device->SetSamplerState(uint32_t(stage), types[kind], v);
}

// Goes to the device directly, with no block and no cache, so each call sends every state again;
// off changes only the two operations and leaves the arguments as they were.
void TextureStage_SetBlending(bool on) {
    enum : uint32_t { COLOROP = 1, COLORARG1, COLORARG2, ALPHAOP, ALPHAARG1, ALPHAARG2 };
    if (on) {
        gd::device->SetTextureStageState(0, COLOROP, 4);
        gd::device->SetTextureStageState(0, COLORARG1, 2);
        gd::device->SetTextureStageState(0, COLORARG2, 0);
        gd::device->SetTextureStageState(0, ALPHAOP, 4);
        gd::device->SetTextureStageState(0, ALPHAARG1, 2);
        gd::device->SetTextureStageState(0, ALPHAARG2, 0);
    } else {
        gd::device->SetTextureStageState(0, COLOROP, 2);
        gd::device->SetTextureStageState(0, ALPHAOP, 2);
    }
}

// The pair is stored as given, so the getter returns it even before the block is applied.
void Graphics_SetBlendFactors(int32_t src, int32_t dest) {
    g_settings.blendSrc = src;
    g_settings.blendDest = dest;
    RenderStates.SetState(RS_SRCBLEND, uint32_t(src));
    RenderStates.SetState(RS_DESTBLEND, uint32_t(dest));
}

// Any mode other than 1..3 gives (5, 6), the same pair as the start-of-run default.
void Graphics_SetBlendMode(int32_t mode) {
    switch (mode) {
    case 1: Graphics_SetBlendFactors(5, 2); break;
    case 2: Graphics_SetBlendFactors(5, 4); break;
    case 3: Graphics_SetBlendFactors(1, 4); break;
    default: Graphics_SetBlendFactors(5, 6); break;
    }
}

void Graphics_GetBlendFactors(int32_t* src, int32_t* dest) {
    *src = g_settings.blendSrc;
    *dest = g_settings.blendDest;
}

// Bits r 1, g 2, b 4, a 8; for example (true, false, true, false) gives 5.
void Graphics_SetColourWriteEnable(bool r, bool g, bool b, bool a) {
    g_settings.colourMask = (r ? 1 : 0) | (g ? 2 : 0) | (b ? 4 : 0) | (a ? 8 : 0);
    RenderStates.SetState(RS_COLORWRITEENABLE, uint32_t(g_settings.colourMask));
}

int32_t Graphics_GetColourWriteMask() { return g_settings.colourMask; }

void Graphics_SetAlphaTest(bool on) {
    g_settings.alphaTest = on;
    RenderStates.SetState(RS_ALPHATESTENABLE, on ? 1 : 0);
}

bool Graphics_GetAlphaTest() { return g_settings.alphaTest; }

void Graphics_SetAlphaTestRef(int32_t value) {
    g_settings.alphaRef = value;
    RenderStates.SetState(RS_ALPHAREF, uint32_t(value));
}

int32_t Graphics_GetAlphaTestRef() { return g_settings.alphaRef; }

// On sends 0 (linear) for both filters, and off sends 1 (point). An out-of-range stage records
// nothing.
void Graphics_SetInterpolationExt(int32_t stage, bool on) {
    if (stage < 0 || stage > 7) return;
    g_settings.interpolation[stage] = on;
    RenderStates.SetSamplerState(stage, 0, on ? 0 : 1);
    RenderStates.SetSamplerState(stage, 1, on ? 0 : 1);
}

void Graphics_SetInterpolation(bool on) {
    for (int32_t s = 0; s < 8; ++s) Graphics_SetInterpolationExt(s, on);
}

bool Graphics_GetInterpolation() { return g_settings.interpolation[0]; }

void Graphics_SetRepeatExt(int32_t stage, bool on) {
    if (stage < 0 || stage > 7) return;
    g_settings.repeat[stage] = on;
    RenderStates.SetSamplerState(stage, 2, on ? 0 : 1);
    RenderStates.SetSamplerState(stage, 3, on ? 0 : 1);
}

void Graphics_SetRepeat(bool on) {
    for (int32_t s = 0; s < 8; ++s) Graphics_SetRepeatExt(s, on);
}

bool Graphics_GetRepeat() { return g_settings.repeat[0]; }

// Texture stage states bypass the block and take effect at once, so batched geometry is drawn with
// the old setting first.
void Graphics_SetTextureBlending(bool on) {
    g_settings.textureBlending = on;
    Graphics_FlushBatch();
    TextureStage_SetBlending(on);
}

bool Graphics_GetTextureBlending() { return g_settings.textureBlending; }

// Outside 3-D mode this sends 0 whatever is asked; the request itself is kept for
// ApplyDefaultStates.
void Graphics_SetHidden(bool on) {
    g_settings.hidden = on;
    RenderStates.SetState(RS_ZENABLE, Graphics_Frame.mode3D && on ? 1 : 0);
}

void Graphics_SetZWriteEnable(bool on) {
    g_settings.zWrite = on;
    RenderStates.SetState(RS_ZWRITEENABLE, on ? 1 : 0);
}

void Graphics_SetShading(bool smooth) {
    g_settings.smooth = smooth;
    RenderStates.SetState(RS_SHADEMODE, smooth ? 2 : 1);
}

void Graphics_SetCulling(bool on) {
    g_settings.culling = on;
    RenderStates.SetState(RS_CULLMODE, on ? 2 : 0);
}

void Graphics_SetLighting(bool on) {
    g_settings.lighting = on;
    RenderStates.SetState(RS_LIGHTING, on ? 1 : 0);
}

// Only stored; no device state follows from it here.
void Graphics_SetPerspective(bool on) { g_settings.perspective = on; }
bool Graphics_GetPerspective() { return g_settings.perspective; }

void Graphics_SetFog(bool on, int32_t colour, float start, float end) {
    g_settings.fogOn = on;
    uint32_t c = uint32_t(colour);
    // 0xBBGGRR is reordered to opaque ARGB: 0x0000FF becomes 0xFFFF0000.
    g_settings.fogColour = 0xFF000000u | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
    // Distances are truncated through int16_t, so 10.7 becomes 10.
    g_settings.fogStart = float(int16_t(int32_t(start)));
    g_settings.fogEnd = float(int16_t(int32_t(end)));
    uint32_t raster = Graphics_Device.caps.rasterCaps;
    bool table = raster & gd::D3DPRASTERCAPS_FOGTABLE, vertex = raster & gd::D3DPRASTERCAPS_FOGVERTEX;
    // If the device has neither table fog nor vertex fog, the stored flag is cleared too, so later
    // reapplication keeps fog off.
    if (!table && !vertex) g_settings.fogOn = false;
    if (!g_settings.fogOn) {
        RenderStates.SetState(RS_FOGENABLE, 0);
        return;
    }
    RenderStates.SetState(RS_FOGENABLE, 1);
    // Table fog is used when available; vertex fog also turns on range fog. Mode 3 passes Convert
    // unchanged.
    if (table) RenderStates.SetState(RS_FOGTABLEMODE, 3);
    else {
        RenderStates.SetState(RS_FOGVERTEXMODE, 3);
        RenderStates.SetState(RS_RANGEFOGENABLE, 1);
    }
    RenderStates.SetState(RS_FOGCOLOR, g_settings.fogColour);
    Graphics_ApplyFogRange();
}

void Graphics_ApplyFogRange() {
    const GraphicsFrame& f = Graphics_Frame;
    // Orthographic distances are scaled to the frame's fog range: with near 0, far 100 and start
    // 25, the sent start is 0.25. They go straight to the device.
    if (f.orthographic) {
        float range = f.fogFar - f.fogNear;
        const uint32_t start = FloatBits((g_settings.fogStart - f.fogNear) / range);
        const uint32_t end = FloatBits((g_settings.fogEnd - f.fogNear) / range);
        RenderState_SetFloat(FOGSTART, start);
        RenderState_SetFloat(FOGEND, end);
        // The block learns what the device now holds, so that a perspective projection that
        // follows sends its own distances again instead of taking them for applied.
        RenderStates.wanted[RS_FOGSTART] = RenderStates.applied[RS_FOGSTART] = start;
        RenderStates.wanted[RS_FOGEND] = RenderStates.applied[RS_FOGEND] = end;
        RenderStates.renderDirty &= ~(1u << RS_FOGSTART | 1u << RS_FOGEND);
    } else {
        RenderStates.SetState(RS_FOGSTART, FloatBits(g_settings.fogStart));
        RenderStates.SetState(RS_FOGEND, FloatBits(g_settings.fogEnd));
    }
}

// Nothing is sent here; the flag takes effect at the next ApplyDefaultStates.
void Graphics_SetCreationInterpolation(bool on) {
    g_creationInterpolation = on;
    for (bool& b : g_settings.interpolation) b = on;
}

void Graphics_ApplyDefaultStates() {
    Graphics_BaseTextureStage = 0;
    // The caches are reset first, so the sends that follow are real and not skipped as already
    // held.
    RenderState_ResetCache();
    std::memset(g_samplerCache, 0, sizeof g_samplerCache);
    RenderStates.SetState(RS_ALPHABLENDENABLE, 1);
    Graphics_SetCulling(g_settings.culling);
    Graphics_SetBlendFactors(g_settings.blendSrc, g_settings.blendDest);
    RenderStates.SetState(RS_LIGHTING, g_settings.lighting ? 1 : 0);
    RenderStates.SetState(RS_SHADEMODE, g_settings.smooth ? 2 : 1);
    Graphics_SetHidden(g_settings.hidden);
    // The colour kept is the device's ARGB; give it back as 0xBBGGRR.
    uint32_t c = g_settings.fogColour;
    // For example, 0xFF112233 goes back as 0x332211, which Graphics_SetFog turns into 0xFF112233
    // again.
    Graphics_SetFog(g_settings.fogOn, int32_t((c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF)),
                    g_settings.fogStart, g_settings.fogEnd);
    Texture_Bind(Graphics_BaseTextureStage, nullptr);
    // Every stage takes the creation flag, replacing the per-stage interpolation settings.
    Graphics_SetInterpolation(g_creationInterpolation);
    // Flushed before the texture stage change, for the same reason as in
    // Graphics_SetTextureBlending.
    Graphics_FlushBatch();
    TextureStage_SetBlending(g_settings.textureBlending);
    // Stage 0's repeat setting is given to all eight stages.
    Graphics_SetRepeat(g_settings.repeat[0]);
    int32_t m = g_settings.colourMask;
    Graphics_SetColourWriteEnable(m & 1, m & 2, m & 4, m & 8);
    RenderStates.SetState(RS_ALPHATESTENABLE, g_settings.alphaTest ? 1 : 0);
    RenderStates.SetState(RS_ALPHAREF, uint32_t(g_settings.alphaRef));
    RenderStates.SetState(RS_ALPHAFUNC, uint32_t(g_settings.alphaFunc));
    // Last, so every mapped code is sent even where the setters left wanted equal to applied.
    RenderStates.MarkAllDirty();
}

// Touches no device: the caches are only marked as not known, so the next sends go through.
void RenderState_ResetAll() {
    RenderStates = RenderStateBlock();
    RenderState_Shadows = {};
    g_settings = LogicalSettings();
    g_creationInterpolation = false;
    std::memset(g_cache, 0xFF, sizeof g_cache);
    std::memset(g_samplerCache, 0, sizeof g_samplerCache);
}
