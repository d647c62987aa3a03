// Graphics_Frame: begin and end of the frame with the loss test, the letterboxed composite into
// the back buffer, the matrix slots with the half-pixel offset, the 2-D camera, viewport, clear,
// depth and 3-D mode.
#include "Files/Graphics/Graphics_Frame.h"
#include "Files/Base/Common.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_DeviceM.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Profiler.h"
#include "Files/Graphics/Graphics_RenderState.h"
#include "Files/Graphics/Graphics_Services.h"
#include "Files/Graphics/Graphics_Shader.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_Transform.h"
#include "Files/Graphics/TextureM.h"

#include <algorithm>
#include <cmath>

// Runs each frame and holds the matrices and the 2-D camera. Graphics_BeginScene checks the device
// for loss, resets it when needed, and points drawing at the screen render target.
// Graphics_EndScene flushes the batches, returns to the back buffer and composites the picture
// into it, letterboxed when keepAspect is set, before Graphics_EndFrame presents. Matrices live in
// Graphics_Frame.slots: 0 view, 1 projection, 2 world, 3 world×view, 4 world×view×projection. Each
// setter flushes the open batch first, because queued vertices were made for the old state.
// Graphics_UpdateOrigin decides whether the device holds the room-coordinate view or
// viewFromOrigin.
GraphicsFrame Graphics_Frame;
GraphicsFrameCounts Graphics_FrameCounts;
GraphicsViewInfo (*Graphics_ViewInfo)() = nullptr;

namespace {
// Degrees to radians (pi/180) as a float; every rotation helper here takes degrees except
// Matrix_PerspectiveFov.
constexpr float kDegToRad = 0.01745329238474369f;

// The composite as a copy: when the picture is exactly the size of the target it covers from its
// corner, is drawn opaque and whole (no alpha test, every colour channel written, solid fill) and
// nothing is multisampled, the quad in opaque white puts each texel on its own pixel, which is
// what a copy of the picture's surface gives, without a drawn pass and without resolving the
// picture's texture first. False when the quad must be drawn.
bool CopyScreenTarget(const GraphicsDevice& d, float x1, float y1, float x2, float y2) {
    TextureM* t = d.screenTarget;
    // A target stack depth of 0 means the back buffer is the current target, which is what the
    // copy writes into.
    if (!t || !t->surface || RenderTarget_Depth() != 0 || d.wantedMultisample > 1 || d.present.multiSampleType > 1)
        return false;
    int32_t w = t->Width(), h = t->Height();
    // Example: a 1280x720 picture, a 1280x720 back buffer and no letterbox give the rectangle 0,0
    // to 1280,720, so the copy is used; any letterbox bar moves x1 or y1 and forces the drawn
    // quad.
    if (w != d.backBufferWidth || h != d.backBufferHeight || x1 != 0 || y1 != 0 || x2 != float(w) || y2 != float(h))
        return false;
    const uint32_t* rs = RenderStates.applied;
    // Fill modes 1 and 2 are not solid, and the low four bits of the colour write mask are the
    // four channels.
    if (rs[RS_ALPHATESTENABLE] != 0 || (rs[RS_COLORWRITEENABLE] & 15) != 15 || rs[RS_FILLMODE] == 1 ||
        rs[RS_FILLMODE] == 2)
        return false;
    gd::Surface* target = nullptr;
    // The surface obtained here is released after the copy, whether or not StretchRect succeeded.
    if (gd::Failed(gd::device->GetRenderTarget(0, &target))) return false;
    const gd::Rect all{0, 0, w, h};
    // The source and destination rectangles are the same, so point filtering copies texels without
    // scaling.
    bool copied = !gd::Failed(gd::device->StretchRect(t->surface, &all, target, &all, gd::D3DTEXF_POINT));
    gd::device->Release(target);
    return copied;
}
} // namespace

bool Graphics_BeginFrame() {
    // Only the outermost begin counts; Graphics_BeginScene returns early while a scene is open, so
    // a nested call neither counts nor reopens.
    if (Graphics_Frame.sceneDepth == 0) ++Graphics_FrameCounts.begun;
    Graphics_BeginScene();
    Profiler_StartFrame();
    return true;
}

bool Graphics_EndFrame(bool present) {
    if (Graphics_Frame.sceneDepth == 1) ++Graphics_FrameCounts.ended;
    Graphics_EndScene();
    uint64_t start = Common_TimeMicroseconds();
    // The time is taken even when present is false, so presentMicroseconds is then near zero.
    if (present && Graphics_Present()) ++Graphics_FrameCounts.presented;
    Graphics_Frame.presentMicroseconds = Common_TimeMicroseconds() - start;
    return true;
}

void Graphics_BeginScene() {
    GraphicsDevice& d = Graphics_Device;
    if (Graphics_Frame.sceneDepth != 0) return;
    gd::HRESULT hr = gd::device->TestCooperativeLevel();
    // DEVICENOTRESET means a reset can succeed now. On the plain interface a plain DEVICELOST
    // waits for that state; otherwise it is reset at once.
    if (hr == gd::D3DERR_DEVICENOTRESET || (!d.plainInterface && hr == gd::D3DERR_DEVICELOST))
        Graphics_ResetDevice();
    else if (hr == gd::D3D_OK && d.resetFailed)
        Graphics_ResetDevice();
    gd::device->BeginScene();
    Surface_EndFrame();
    // The stack is emptied, the back buffer saved by one push, and the screen target set, so
    // everything the frame draws lands in the picture.
    RenderTarget_PopAll();
    RenderTarget_Push();
    RenderTarget_Set(0, d.screenTarget);
    // The window's client area as it is now: the user may have sized the window.
    if (!gd::device->GetClientSize(d.window, &d.clientWidth, &d.clientHeight)) {
        // If the client size can't be read, the back buffer's size is used instead.
        d.clientWidth = d.backBufferWidth;
        d.clientHeight = d.backBufferHeight;
    }
    Graphics_FrameStats = {};
    // Set last, so this depth is what the early returns of both scene functions test.
    Graphics_Frame.sceneDepth = 1;
}

void Graphics_EndScene() {
    if (Graphics_Frame.sceneDepth != 1) return;
    Profiler_EndFrame();
    Graphics_FlushBatch();
    Graphics_Frame.sceneDepth = 0;
    Graphics_FlushBatch();
    Surface_EndFrame();
    // Popping the single entry pushed in Graphics_BeginScene makes the back buffer the target for
    // the composite.
    if (RenderTarget_Depth() == 1) RenderTarget_Pop();
    Graphics_DrawScreenTarget();
    Graphics_FlushBatch();
    VertexPool_EndFrame();
    gd::device->EndScene();
    // After EndScene the stack is emptied, ready for the next Graphics_BeginScene.
    RenderTarget_PopAll();
}

void Graphics_DrawScreenTarget() {
    GraphicsDevice& d = Graphics_Device;
    Graphics_FlushBatch();
    // Saved here and put back at the end, so the composite's filtering setting doesn't leak into
    // the script's state.
    bool interpolation = Graphics_GetInterpolation();
    // Blending is off, so the picture replaces the back buffer's pixels, alpha included.
    RenderState_Set(RS_ALPHABLENDENABLE, 0);
    Graphics_SetInterpolationExt(0, d.interpolation);
    RenderStates.Apply();
    float W = float(d.backBufferWidth), H = float(d.backBufferHeight);
    float Wp = float(d.baseWidth), Hp = float(d.baseHeight);
    GraphicsMatrix view;
    Matrix_Identity(&view);
    // Integer halving centres the back buffer; a width of 1281 gives -640. The eye at z 16000 lies
    // inside the 1 to 32000 ortho depth range.
    view.m[3][0] = float(-(d.backBufferWidth / 2));
    view.m[3][1] = float(-(d.backBufferHeight / 2));
    view.m[3][2] = 16000;
    Graphics_SetMatrix(0, &view);
    GraphicsMatrix projection;
    // A negative height flips y, so y grows downward as it does in the picture.
    Graphics_BuildOrthoMatrix(&projection, W, -H, 1, 32000);
    // Clip space is 2 units wide, so 1/Wp is half a pixel of a picture Wp pixels wide; for Wp 1024
    // that is 1/1024 of a 1/512 pixel step.
    projection.m[3][0] -= 1 / Wp;
    projection.m[3][1] += 1 / Hp;
    gd::device->SetTransform(gd::D3DTS_PROJECTION, &projection.m[0][0]);
    // A world transform a script left in place must not move the picture itself; the world
    // slot keeps its value and goes back to the device after the copy.
    GraphicsMatrix identity;
    Matrix_Identity(&identity);
    gd::device->SetTransform(gd::D3DTS_WORLD, &identity.m[0][0]);
    // Flags 7 clear target, depth and stencil; the window colour is what shows in the letterbox
    // bars.
    Graphics_Clear(uint32_t(Graphics_GetWindowColour()), 7);
    float x1 = 0, y1 = 0, x2 = W, y2 = H;
    // Example: a 1920x1200 back buffer and a 1920x1080 picture give W/a 1080, less than 1200, so h
    // is 1080 and bars of 60 pixels at top and bottom. A 1920x1080 buffer with a 1024x768 picture
    // gives a 1440-wide picture from x 240. Equal aspects take neither branch.
    if (d.keepAspect && Hp > 0 && Wp > 0) {
        float a = Wp / Hp;
        if (H > W / a) {
            float h = W * Hp / Wp, t = (H - h) * 0.5f;
            y1 = t, y2 = t + h;
        } else if (W / a > H) {
            float w = a * H, l = (W - w) * 0.5f;
            x1 = l, x2 = l + w;
        }
    }
    // The copy stands in for the immediate quad, and so leaves the vertex format it would.
    if (CopyScreenTarget(d, x1, y1, x2, y2)) Graphics_LastVertexFormat = 0x142;
    else Graphics_DrawQuadImmediate(d.screenTarget, x1, y1, x2, y2, 0, 0, 1, 1, 0xFFFFFFFFu);
    Graphics_FlushBatch();
    // The world slot's stored value goes back to the device, undoing the identity set above.
    gd::device->SetTransform(gd::D3DTS_WORLD, &Graphics_Frame.slots[2].m[0][0]);
    Graphics_SetInterpolationExt(0, interpolation);
    // Blending goes back to what the block last applied, so a script's choice outlives the frame.
    RenderState_Set(RS_ALPHABLENDENABLE, RenderStates.applied[RS_ALPHABLENDENABLE]);
}

// Gives the same top-left corner as Graphics_DrawScreenTarget, truncated to whole pixels. For
// 1920x1200 with a 1920x1080 picture, y is 60; when the aspects are equal the else branch gives x
// 0.
void Graphics_GetLetterboxOffsets(int32_t* x, int32_t* y) {
    const GraphicsDevice& d = Graphics_Device;
    *x = *y = 0;
    if (!d.keepAspect || d.baseHeight <= 0 || d.baseWidth <= 0) return;
    float W = float(d.backBufferWidth), H = float(d.backBufferHeight);
    float Wp = float(d.baseWidth), Hp = float(d.baseHeight), a = Wp / Hp;
    if (H > W / a) *y = int32_t((H - (Hp / Wp) * W) * 0.5f);
    else *x = int32_t((W - H * a) * 0.5f);
}

void Graphics_SetViewport(int32_t x, int32_t y, int32_t width, int32_t height) {
    int32_t* v = Graphics_Frame.viewport;
    v[0] = x, v[1] = y, v[2] = width, v[3] = height;
    // The frame keeps the values as given, but the device gets negative values clamped to 0 and a
    // depth range of 0 to 1.
    gd::device->SetViewport(uint32_t(std::max(0, x)), uint32_t(std::max(0, y)), uint32_t(std::max(0, width)),
                            uint32_t(std::max(0, height)), 0, 1);
}

namespace {
// The camera centred on (cx, cy), turned by angle degrees: its view and projection matrices.
void BuildCamera(GraphicsMatrix* view, GraphicsMatrix* projection, double cx, double cy, double w, double h,
                 double angle) {
    const GraphicsFrame& f = Graphics_Frame;
    // The angle is negated; at angle 0 the up vector is (0, 1, 0).
    float t = -float(angle) * kDegToRad;
    float up[3] = {std::sin(t), std::cos(t), 0};
    float at[3] = {float(cx), float(cy), 0};
    if (f.mode3D && Graphics_GetPerspective()) {
        // The eye is w in front of the plane z 0. A near plane 1 wide at distance 1 widens to w
        // there, so the plane shows w by h, as the ortho camera does.
        float eye[3] = {float(cx), float(cy), -float(w)};
        Matrix_LookAt(view, eye, at, up);
        Matrix_Perspective(projection, 1, float(h) / float(w), 1, 32000);
    } else {
        // With near 1 and far 32000, the eye at -16000 sees depths up to 16000 either side of the
        // plane, the range Graphics_SetDepth clamps to.
        float eye[3] = {float(cx), float(cy), -16000};
        Matrix_LookAt(view, eye, at, up);
        Graphics_BuildOrthoMatrix(projection, float(w), -float(h), 1, 32000);
    }
}
} // namespace

void Graphics_SetViewProjection(double x, double y, double w, double h, double angle) {
    GraphicsFrame& f = Graphics_Frame;
    f.viewArea[0] = x, f.viewArea[1] = y, f.viewArea[2] = w, f.viewArea[3] = h, f.viewArea[4] = angle;
    const double cx = x + w / 2, cy = y + h / 2;
    GraphicsMatrix view, projection, unused;
    f.fogNear = 1, f.fogFar = 32000;
    f.orthographic = !(f.mode3D && Graphics_GetPerspective());
    BuildCamera(&view, &projection, cx, cy, w, h, angle);
    // The same camera seen from the view's whole corner: the centre's offset from it is small
    // whatever the view's place, and so exact in single precision.
    const double ox = std::isfinite(x) ? std::floor(x) : 0, oy = std::isfinite(y) ? std::floor(y) : 0;
    // Its projection would be the same as the one above, so it is thrown away.
    BuildCamera(&f.viewFromOrigin, &unused, cx - ox, cy - oy, w, h, angle);
    Graphics_SetMatrix(0, &view);
    Graphics_SetMatrix(1, &projection);
    // Set after Graphics_SetMatrix, which clears it for any view or projection.
    f.viewProjection = true;
    Graphics_UpdateOrigin();
}

void Graphics_UpdateOrigin() {
    GraphicsFrame& f = Graphics_Frame;
    double ox = 0, oy = 0;
    // The origin moves only for this function's own upright 2-D camera; any script camera, world
    // transform, shader or 3-D mode keeps it at (0, 0).
    if (f.viewProjection && f.orthographic && !f.mode3D && Matrix_IsIdentity(f.slots[2]) &&
        !Shader_Current()) {
        ox = std::isfinite(f.viewArea[0]) ? std::floor(f.viewArea[0]) : 0;
        oy = std::isfinite(f.viewArea[1]) ? std::floor(f.viewArea[1]) : 0;
    }
    // If nothing changed, there is no flush and no device call.
    if (ox == f.origin[0] && oy == f.origin[1]) return;
    // Queued vertices were made relative to the old origin, so they are drawn before it changes.
    Graphics_FlushBatch();
    f.origin[0] = ox, f.origin[1] = oy;
    Graphics_UseDrawView(false);
}

void Graphics_UseDrawView(bool fromOrigin) {
    GraphicsFrame& f = Graphics_Frame;
    // The origin view is asked for only while the origin is not (0, 0).
    fromOrigin = fromOrigin && Graphics_DrawsFromOrigin();
    // Skips a redundant SetTransform when the device already holds the wanted view.
    if (fromOrigin == f.deviceViewFromOrigin) return;
    f.deviceViewFromOrigin = fromOrigin;
    gd::device->SetTransform(gd::D3DTS_VIEW, fromOrigin ? &f.viewFromOrigin.m[0][0] : &f.slots[0].m[0][0]);
}

void Graphics_SetMatrix(int32_t slot, const GraphicsMatrix* m) {
    // Slots 3 and 4 are derived from the others and can only be read.
    if (slot < 0 || slot > 2 || !m) return;
    GraphicsFrame& f = Graphics_Frame;
    Graphics_FlushBatch();
    f.slots[slot] = *m;
    // A view or projection from anywhere but Graphics_SetViewProjection is a script's camera,
    // which ends the origin shift.
    if (slot < 2) f.viewProjection = false;
    if (slot == 1) {
        // Without a current room, a 640x480 size is assumed and the full one-pixel offset applies.
        float wr = 640, hr = 480, ox = 1, oy = 1;
        GraphicsViewInfo info = Graphics_ViewInfo ? Graphics_ViewInfo() : GraphicsViewInfo();
        if (info.roomCurrent) {
            wr = float(info.roomWidth), hr = float(info.roomHeight);
            if (info.viewsEnabled && info.view0Visible) {
                wr = float(info.portWidth), hr = float(info.portHeight);
                float pw = float(info.portWidth), vw = float(info.viewWidth);
                float ph = float(info.portHeight), vh = float(info.viewHeight);
                float rx = std::max(pw, vw) / std::min(pw, vw), ry = std::max(ph, vh) / std::min(ph, vh);
                // The offset fades out over 1% of scaling. A port equal to the view gives 1; a 640
                // port with a 636 view gives about 0.37; a 640 port with a 320 view gives 0.
                ox = std::max(0.0f, (0.01f - (rx - 1)) / 0.01f);
                oy = std::max(0.0f, (0.01f - (ry - 1)) / 0.01f);
                // A zero port and view size give 0/0, a NaN that fails x == x, so the offset
                // becomes 0.
                if (!(ox == ox)) ox = 0;
                if (!(oy == oy)) oy = 0;
            }
        }
        f.primitiveOffsetX = ox, f.primitiveOffsetY = oy;
        // As in the composite, ox/wr is ox half-pixels in clip units.
        if (wr != 0) f.slots[1].m[3][0] -= ox / wr;
        if (hr != 0) f.slots[1].m[3][1] += oy / hr;
    }
    Matrix_Multiply(&f.slots[3], &f.slots[2], &f.slots[0]);
    Matrix_Multiply(&f.slots[4], &f.slots[3], &f.slots[1]);
    static const uint32_t states[3] = {gd::D3DTS_VIEW, gd::D3DTS_PROJECTION, gd::D3DTS_WORLD};
    gd::device->SetTransform(states[slot], &f.slots[slot].m[0][0]);
    // The device now holds slots[0], not viewFromOrigin.
    if (slot == 0) f.deviceViewFromOrigin = false;
    // The fog range follows the new projection.
    if (slot == 1) Graphics_ApplyFogRange();
    Shader_PushMatrices();
    Graphics_UpdateOrigin();
}

void Graphics_GetMatrix(int32_t slot, GraphicsMatrix* out) {
    // A slot outside 0 to 4 or a null out leaves nothing written.
    if (slot >= 0 && slot <= 4 && out) *out = Graphics_Frame.slots[slot];
}

void Graphics_Clear(uint32_t colour, int32_t flags) {
    if (flags == 0) return;
    // Swaps the red and blue bytes: 0xFF0000FF (opaque red as 0xAABBGGRR) becomes 0xFFFF0000 in
    // ARGB.
    uint32_t argb = (colour & 0xFF000000u) | (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF);
    uint32_t f = 0;
    if (flags & 1) f |= gd::D3DCLEAR_TARGET;
    if (flags & 2) f |= gd::D3DCLEAR_ZBUFFER;
    if (flags & 4) f |= gd::D3DCLEAR_STENCIL;
    // Depth is cleared to 1.0 and stencil to 0.
    gd::device->Clear(f, argb, 1.0f, 0);
}

void Graphics_ClearDepthStencil() { Graphics_Clear(0, 6); }

void Graphics_SetDepth(float depth) {
    // Outside 3-D mode depth is always 0.
    Graphics_Frame.depth = Graphics_Frame.mode3D ? std::clamp(depth, -16000.0f, 16000.0f) : 0.0f;
}

bool Graphics_Set3DMode(bool on) {
    // No flush and no state change when the mode is unchanged; the result is always true.
    if (on != Graphics_Frame.mode3D) {
        Graphics_FlushBatch();
        Graphics_Frame.mode3D = on;
        Graphics_SetPerspective(on);
        Graphics_SetHidden(on);
        Graphics_UpdateOrigin();
    }
    return true;
}

// Marks that no scene is open.
void Graphics_FinishInit() { Graphics_Frame.sceneDepth = 0; }

void Matrix_Identity(GraphicsMatrix* out) {
    *out = {};
    for (int i = 0; i < 4; ++i) out->m[i][i] = 1;
}

bool Matrix_IsIdentity(const GraphicsMatrix& m) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (m.m[r][c] != (r == c ? 1.0f : 0.0f)) return false;
    return true;
}

void Matrix_Multiply(GraphicsMatrix* out, const GraphicsMatrix* a, const GraphicsMatrix* b) {
    // Works in a temporary, so out may be the same as a or b.
    GraphicsMatrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += a->m[i][k] * b->m[k][j];
            r.m[i][j] = s;
        }
    *out = r;
}

void Vec3_Normalise(float v[3]) {
    float s = 1 / std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    v[0] *= s, v[1] *= s, v[2] *= s;
}

void Vec3_Normalised(const float v[3], float out[3]) {
    out[0] = v[0], out[1] = v[1], out[2] = v[2];
    Vec3_Normalise(out);
}

namespace {
void Cross(const float a[3], const float b[3], float out[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}
float Dot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
} // namespace

void Matrix_LookAt(GraphicsMatrix* out, const float eye[3], const float at[3], const float up[3]) {
    // z points from the eye to the target, x is up×z and y is z×x; the last row moves the eye to
    // the origin.
    float z[3] = {at[0] - eye[0], at[1] - eye[1], at[2] - eye[2]}, x[3], y[3], u[3], c[3];
    Vec3_Normalise(z);
    Vec3_Normalised(up, u);
    Cross(u, z, c);
    Vec3_Normalised(c, x);
    Cross(z, x, c);
    Vec3_Normalised(c, y);
    *out = {{{x[0], y[0], z[0], 0}, {x[1], y[1], z[1], 0}, {x[2], y[2], z[2], 0},
             {-Dot(x, eye), -Dot(y, eye), -Dot(z, eye), 1}}};
}

GraphicsMatrix* Graphics_BuildOrthoMatrix(GraphicsMatrix* out, float w, float h, float n, float f) {
    *out = {};
    // Centred on the origin; depth maps n to 0 and f to 1 through (z - n)/(f - n).
    out->m[0][0] = 2 / w;
    out->m[1][1] = 2 / h;
    out->m[2][2] = 1 / (f - n);
    out->m[3][2] = n / (n - f);
    out->m[3][3] = 1;
    return out;
}

void Matrix_Perspective(GraphicsMatrix* out, float w, float h, float n, float f) {
    *out = {};
    // w and h are the sizes of the near plane. m[2][3] copies z into w for the divide, after which
    // depth runs from 0 at n to 1 at f.
    out->m[0][0] = 2 * n / w;
    out->m[1][1] = 2 * n / h;
    out->m[2][2] = f / (f - n);
    out->m[2][3] = 1;
    out->m[3][2] = n * f / (n - f);
}

void Matrix_PerspectiveFov(GraphicsMatrix* out, float fov, float aspect, float n, float f) {
    *out = {};
    // fov is in radians and is the vertical angle; aspect divides only x.
    float s = 1 / std::tan(fov / 2);
    out->m[0][0] = s / aspect;
    out->m[1][1] = s;
    out->m[2][2] = f / (f - n);
    out->m[2][3] = 1;
    out->m[3][2] = -n * f / (f - n);
}

void Matrix_RotationX(GraphicsMatrix* out, float degrees) {
    float a = degrees * kDegToRad, s = std::sin(a), c = std::cos(a);
    Matrix_Identity(out);
    out->m[1][1] = c, out->m[1][2] = -s, out->m[2][1] = s, out->m[2][2] = c;
}

void Matrix_RotationY(GraphicsMatrix* out, float degrees) {
    float a = degrees * kDegToRad, s = std::sin(a), c = std::cos(a);
    Matrix_Identity(out);
    out->m[0][0] = c, out->m[0][2] = s, out->m[2][0] = -s, out->m[2][2] = c;
}

void Matrix_RotationZ(GraphicsMatrix* out, float degrees) {
    float a = degrees * kDegToRad, s = std::sin(a), c = std::cos(a);
    Matrix_Identity(out);
    out->m[0][0] = c, out->m[0][1] = -s, out->m[1][0] = s, out->m[1][1] = c;
}

void Matrix_RotationAxis(GraphicsMatrix* out, float axis[3], float degrees) {
    // The caller's axis array is normalised in place.
    Vec3_Normalise(axis);
    float a = degrees * kDegToRad, s = std::sin(a), c = std::cos(a), t = 1 - c;
    float x = axis[0], y = axis[1], z = axis[2];
    *out = {{{c + t * x * x, t * x * y + s * z, t * x * z - s * y, 0},
             {t * x * y - s * z, c + t * y * y, t * y * z + s * x, 0},
             {t * x * z + s * y, t * y * z - s * x, c + t * z * z, 0},
             {0, 0, 0, 1}}};
}
