// Graphics_Frame: the frame, the viewport and the matrices. A frame draws into the screen render
// target; its end composites that picture (optionally letterboxed) into the back buffer and
// presents it. Matrices are row-major 4x4 floats used with row vectors, left-handed.
#pragma once
#include <cstdint>

struct GraphicsMatrix {
    float m[4][4];
};

struct GraphicsFrame {
    int32_t sceneDepth = 0;
    bool mode3D = false;
    float depth = 0;
    int32_t viewport[4] = {};
    // The camera's x, y, width and height in room pixels and its angle in degrees, in double
    // precision: a view may stand anywhere a 32-bit position reaches, where floats hold no pixels.
    double viewArea[5] = {};
    bool viewProjection = false; // the camera is viewArea's own (Graphics_SetViewProjection), not a script's
    bool orthographic = true;
    float fogNear = 1, fogFar = 32000;
    float primitiveOffsetX = 1, primitiveOffsetY = 1;
    GraphicsMatrix slots[5];
    uint64_t presentMicroseconds = 0;
    // The room point that a vertex at (0, 0) stands for: the whole corner of the view being
    // drawn while its own upright 2-D camera draws (no script camera, world transform, shader or
    // 3-D mode), else (0, 0). Room positions reach the vertices relative to it (Graphics_DrawX),
    // so that a far view keeps its pixels, and the device's view matrix is then viewFromOrigin,
    // the camera seen from the origin; slots keep the camera in room coordinates, as scripts and
    // shaders see it.
    double origin[2] = {};
    GraphicsMatrix viewFromOrigin;
    bool deviceViewFromOrigin = false; // the device holds viewFromOrigin rather than slots[0]
};
extern GraphicsFrame Graphics_Frame;

// A room position as a vertex coordinate, relative to the drawing origin.
inline float Graphics_DrawX(double x) {
    return float(x - Graphics_Frame.origin[0]);
}
inline float Graphics_DrawY(double y) {
    return float(y - Graphics_Frame.origin[1]);
}
// Whether vertices are now given relative to an origin other than (0, 0).
inline bool Graphics_DrawsFromOrigin() {
    return Graphics_Frame.origin[0] != 0 || Graphics_Frame.origin[1] != 0;
}
// Puts the view matrix for the next vertices on the device: the one for positions relative to
// the origin (fromOrigin) or the one for room positions. The open batch must have been drawn.
void Graphics_UseDrawView(bool fromOrigin);
// The origin again, after what it depends on changed (the camera, the world transform, the
// shader, 3-D mode).
void Graphics_UpdateOrigin();

bool Graphics_BeginFrame();
bool Graphics_EndFrame(bool present);
void Graphics_BeginScene();
void Graphics_EndScene();
void Graphics_DrawScreenTarget();
void Graphics_SetViewport(int32_t x, int32_t y, int32_t width, int32_t height);
void Graphics_SetViewProjection(double x, double y, double width, double height, double angle);
void Graphics_SetMatrix(int32_t slot, const GraphicsMatrix* m);
void Graphics_GetMatrix(int32_t slot, GraphicsMatrix* out);
// Colour 0xAABBGGRR; flags bit 0 target, 1 depth, 2 stencil.
void Graphics_Clear(uint32_t colour, int32_t flags);
void Graphics_ClearDepthStencil();
void Graphics_SetDepth(float depth);
bool Graphics_Set3DMode(bool on);
void Graphics_GetLetterboxOffsets(int32_t* x, int32_t* y);
void Graphics_FinishInit();
// The room size and view 0 the projection's pixel-centre offsets follow; set by the run loop.
struct GraphicsViewInfo {
    bool roomCurrent = false;
    int32_t roomWidth = 0, roomHeight = 0;
    bool viewsEnabled = false, view0Visible = false;
    int32_t portWidth = 0, portHeight = 0, viewWidth = 0, viewHeight = 0;
};
extern GraphicsViewInfo (*Graphics_ViewInfo)();

void Matrix_Identity(GraphicsMatrix* out);
bool Matrix_IsIdentity(const GraphicsMatrix& m);
void Matrix_Multiply(GraphicsMatrix* out, const GraphicsMatrix* a, const GraphicsMatrix* b);
void Matrix_LookAt(GraphicsMatrix* out, const float eye[3], const float at[3], const float up[3]);
GraphicsMatrix* Graphics_BuildOrthoMatrix(GraphicsMatrix* out, float w, float h, float n, float f);
void Matrix_Perspective(GraphicsMatrix* out, float w, float h, float n, float f);
void Matrix_PerspectiveFov(GraphicsMatrix* out, float fov, float aspect, float n, float f);
void Matrix_RotationX(GraphicsMatrix* out, float degrees);
void Matrix_RotationY(GraphicsMatrix* out, float degrees);
void Matrix_RotationZ(GraphicsMatrix* out, float degrees);
void Matrix_RotationAxis(GraphicsMatrix* out, float axis[3], float degrees);
void Vec3_Normalise(float v[3]);
void Vec3_Normalised(const float v[3], float out[3]);
