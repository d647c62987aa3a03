// Graphics_Transform: script cameras, the world transform and the world-matrix stack.
#include "Files/Graphics/Graphics_Transform.h"
#include "Files/Code/Code_Args.h"

#include <cmath>

// Only the projection setters below change it. The orthographic one sets it, and the ext and
// perspective ones clear it. D3D_SetProjection leaves it as it was, since it replaces only the
// view matrix.
bool D3D_ViewOverride = false;
// Shared by every stack core and built-in below. Its top starts at -1, so the stack is empty until
// the first push.
TransformStack D3D_TransformStack;

namespace {
// Pi / 180 in single precision, so 45 degrees becomes about 0.785 radians. The orthographic camera
// spells the same factor out in full.
constexpr float kDegToRad = 0.01745329238474369f;

// The 2-D camera's view: from (cx, cy, eyeZ) towards (cx, cy, 0), up turned by t radians.
void CameraView(float x, float y, float w, float h, float eyeZ, float t) {
    // The eye sits over the middle of the rectangle. For x 0, y 0, w 640, h 480 it looks down z at
    // (320, 240).
    float cx = x + w / 2, cy = y + h / 2;
    // The callers pass t as the negated angle in radians. An angle of 0 gives up (0, 1, 0), and 90
    // degrees gives t = -pi/2 and up (-1, 0, 0).
    float eye[3] = {cx, cy, eyeZ}, at[3] = {cx, cy, 0}, up[3] = {std::sin(t), std::cos(t), 0};
    GraphicsMatrix view;
    Matrix_LookAt(&view, eye, at, up);
    // Every view matrix in this file goes to slot 0. Projections go to slot 1 and the world to
    // slot 2.
    Graphics_SetMatrix(0, &view);
}

// Replaces slot 2 outright, dropping whatever earlier Add calls or stack restores had built.
void SetWorld(const GraphicsMatrix& m) { Graphics_SetMatrix(2, &m); }

void AddToWorld(const GraphicsMatrix& m) {
    GraphicsMatrix world, out;
    // Reads the current world back from slot 2, so repeated Add calls compose onto whatever a Set,
    // an Add or a stack restore left there.
    Graphics_GetMatrix(2, &world);
    Matrix_Multiply(&out, &world, &m);
    SetWorld(out);
}

// The matrix a builder makes from its arguments.
template <typename... Args>
GraphicsMatrix Built(void (*build)(GraphicsMatrix*, Args...), Args... args) {
    // Args is deduced from both the builder's parameters and the values passed, so they must agree
    // exactly. For example, a double passed where the builder takes a float does not compile.
    GraphicsMatrix m;
    build(&m, args...);
    return m;
}
} // namespace

void Matrix_Translation(GraphicsMatrix* out, float x, float y, float z) {
    Matrix_Identity(out);
    // For row vectors the offset lives in the fourth row. The point (1, 2, 3, 1) times a
    // translation by (10, 0, 0) gives (11, 2, 3, 1).
    out->m[3][0] = x, out->m[3][1] = y, out->m[3][2] = z;
}

void Matrix_Scaling(GraphicsMatrix* out, float x, float y, float z) {
    Matrix_Identity(out);
    // A zero on an axis flattens everything onto that plane, and a negative factor mirrors across
    // it.
    out->m[0][0] = x, out->m[1][1] = y, out->m[2][2] = z;
}

void D3D_AxisRotation(GraphicsMatrix* out, float x, float y, float z, float angle) {
    float axis[3] = {x, y, z};
    float length = std::sqrt(x * x + y * y + z * z);
    // !(length > 0) is also true for NaN, because every comparison with NaN is false. An axis of
    // (0, 0, 0) gives length 0, and (1e30, 0, 0) overflows x*x to infinity; both end in the
    // identity.
    if (!(length > 0) || !std::isfinite(length)) {
        Matrix_Identity(out);
        return;
    }
    // The angle is negated here and otherwise passed through unchanged.
    Matrix_RotationAxis(out, axis, -angle);
}

void D3D_SetProjection(float xfrom, float yfrom, float zfrom, float xto, float yto, float zto, float xup, float yup,
                       float zup) {
    float from[3] = {xfrom, yfrom, zfrom}, to[3] = {xto, yto, zto}, up[3] = {xup, yup, zup};
    GraphicsMatrix view;
    // Only the view is replaced. The projection, the fog range, the orthographic flag and
    // D3D_ViewOverride keep their current values.
    Matrix_LookAt(&view, from, to, up);
    Graphics_SetMatrix(0, &view);
}

void D3D_SetProjectionExt(const float from[3], const float to[3], const float up[3], float angle, float aspect,
                          float znear, float zfar) {
    GraphicsMatrix view, projection;
    Matrix_LookAt(&view, from, to, up);
    Graphics_SetMatrix(0, &view);
    GraphicsFrame& f = Graphics_Frame;
    // The fog range follows the clip range given by the script.
    f.fogNear = znear, f.fogFar = zfar;
    f.orthographic = false;
    // The field of view arrives in degrees: 60 becomes about 1.047 radians before the projection
    // is built.
    Matrix_PerspectiveFov(&projection, angle * kDegToRad, aspect, znear, zfar);
    Graphics_SetMatrix(1, &projection);
    D3D_ViewOverride = false;
}

void D3D_SetProjectionOrtho(float x, float y, float w, float h, float angle) {
    // The eye sits at z = -16000 and the depth range is 1 to 32000. That puts the drawing plane z
    // = 0 halfway in, so depths from about -15999 to 16000 stay visible.
    CameraView(x, y, w, h, -16000, -angle * 3.14159265358979f / 180.0f);
    GraphicsFrame& f = Graphics_Frame;
    f.fogNear = 1, f.fogFar = 32000;
    f.orthographic = true;
    GraphicsMatrix projection;
    // The height is passed as -h, so this projection's vertical sense is the opposite of a plain w
    // by h box.
    Graphics_SetMatrix(1, Graphics_BuildOrthoMatrix(&projection, w, -h, 1, 32000));
    D3D_ViewOverride = true;
}

void D3D_SetProjectionPerspective(float x, float y, float w, float h, float angle) {
    // The eye backs off by the camera width. A 640-wide camera stands at z = -640, so wider views
    // stand further from the z = 0 plane.
    CameraView(x, y, w, h, -w, -angle * kDegToRad);
    GraphicsFrame& f = Graphics_Frame;
    f.fogNear = 1, f.fogFar = 32000;
    f.orthographic = false;
    GraphicsMatrix projection;
    // The second argument is the height-to-width ratio: 640 by 480 gives 0.75.
    Matrix_Perspective(&projection, 1, h / w, 1, 32000);
    Graphics_SetMatrix(1, &projection);
    D3D_ViewOverride = false;
}

// The Set cores replace the world outright.
void D3D_TransformSetIdentity() { SetWorld(Built(Matrix_Identity)); }
void D3D_TransformSetTranslation(float x, float y, float z) { SetWorld(Built(Matrix_Translation, x, y, z)); }
void D3D_TransformSetScaling(float x, float y, float z) { SetWorld(Built(Matrix_Scaling, x, y, z)); }
void D3D_TransformSetRotationX(float angle) { SetWorld(Built(Matrix_RotationX, angle)); }
void D3D_TransformSetRotationY(float angle) { SetWorld(Built(Matrix_RotationY, angle)); }
void D3D_TransformSetRotationZ(float angle) { SetWorld(Built(Matrix_RotationZ, angle)); }
void D3D_TransformSetRotationAxis(float x, float y, float z, float angle) {
    SetWorld(Built(D3D_AxisRotation, x, y, z, angle));
}

// The Add cores combine the new matrix with the current world instead of replacing it.
void D3D_TransformAddTranslation(float x, float y, float z) { AddToWorld(Built(Matrix_Translation, x, y, z)); }
void D3D_TransformAddScaling(float x, float y, float z) { AddToWorld(Built(Matrix_Scaling, x, y, z)); }
void D3D_TransformAddRotationX(float angle) { AddToWorld(Built(Matrix_RotationX, angle)); }
void D3D_TransformAddRotationY(float angle) { AddToWorld(Built(Matrix_RotationY, angle)); }
void D3D_TransformAddRotationZ(float angle) { AddToWorld(Built(Matrix_RotationZ, angle)); }
void D3D_TransformAddRotationAxis(float x, float y, float z, float angle) {
    AddToWorld(Built(D3D_AxisRotation, x, y, z, angle));
}

bool TransformStack::Push(const GraphicsMatrix& world) {
    // kSize 51 gives indices 0 to 50. The 51st push moves top from 49 to 50, and the next one
    // returns false with nothing stored.
    if (top >= kSize - 1) return false;
    entries[++top] = world;
    return true;
}

bool TransformStack::Pop(GraphicsMatrix* world) {
    // Reuses Top for the empty check and the copy. On an empty stack *world is left untouched and
    // top stays at -1.
    if (!Top(world)) return false;
    --top;
    return true;
}

bool TransformStack::Top(GraphicsMatrix* world) const {
    if (top < 0) return false;
    *world = entries[top];
    return true;
}

// Drops the top entry without reading it; an empty stack gives false.
bool TransformStack::Discard() {
    if (top < 0) return false;
    --top;
    return true;
}

// Only resets the index. Old entries become unreachable, and the current world matrix is not
// changed.
void D3D_TransformStackClear() { D3D_TransformStack.top = -1; }
bool D3D_TransformStackEmpty() { return D3D_TransformStack.top < 0; }

bool D3D_TransformStackPush() {
    GraphicsMatrix world;
    // Saves a copy of the current world. The world itself stays in effect, and a full stack saves
    // nothing.
    Graphics_GetMatrix(2, &world);
    return D3D_TransformStack.Push(world);
}

bool D3D_TransformStackPop() {
    GraphicsMatrix world;
    // On an empty stack the current world is kept and the built-in answers 0.
    if (!D3D_TransformStack.Pop(&world)) return false;
    SetWorld(world);
    return true;
}

bool D3D_TransformStackTop() {
    GraphicsMatrix world;
    // Restores the top entry without removing it, so a later Pop restores the same matrix again.
    if (!D3D_TransformStack.Top(&world)) return false;
    SetWorld(world);
    return true;
}

bool D3D_TransformStackDiscard() { return D3D_TransformStack.Discard(); }

namespace {
// Does no bounds check. Each caller first has Code_ArgsGiven accept the count, and that count
// matches the table entry.
float A(const ScriptValue* args, int i) { return Code_ArgFloat(args[i]); }
} // namespace

void F_D3DSetProjection(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    // The nine values are the eye, the target and the up vector, three coordinates each.
    if (!Code_ArgsGiven(result, count, args, 9)) return;
    D3D_SetProjection(A(args, 0), A(args, 1), A(args, 2), A(args, 3), A(args, 4), A(args, 5), A(args, 6),
                      A(args, 7), A(args, 8));
}

void F_D3DSetProjectionExt(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 13)) return;
    // Arguments 0 to 8 are three vectors. Argument 9 is the field of view, 10 the aspect ratio,
    // and 11 and 12 the near and far distances.
    float from[3] = {A(args, 0), A(args, 1), A(args, 2)}, to[3] = {A(args, 3), A(args, 4), A(args, 5)};
    float up[3] = {A(args, 6), A(args, 7), A(args, 8)};
    D3D_SetProjectionExt(from, to, up, A(args, 9), A(args, 10), A(args, 11), A(args, 12));
}

void F_D3DSetProjectionOrtho(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 5)) return;
    D3D_SetProjectionOrtho(A(args, 0), A(args, 1), A(args, 2), A(args, 3), A(args, 4));
}

void F_D3DSetProjectionPerspective(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 5)) return;
    D3D_SetProjectionPerspective(A(args, 0), A(args, 1), A(args, 2), A(args, 3), A(args, 4));
}

// The number in each macro name is the argument count it demands. These wrappers never write to
// result.
#define WORLD_BUILTIN_0(NAME, CORE)                                                                                  \
    void NAME(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {                     \
        if (Code_ArgsGiven(result, count, args, 0)) CORE();                                                          \
    }
#define WORLD_BUILTIN_1(NAME, CORE)                                                                                  \
    void NAME(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {                     \
        if (Code_ArgsGiven(result, count, args, 1)) CORE(A(args, 0));                                                \
    }
#define WORLD_BUILTIN_3(NAME, CORE)                                                                                  \
    void NAME(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {                     \
        if (Code_ArgsGiven(result, count, args, 3)) CORE(A(args, 0), A(args, 1), A(args, 2));                       \
    }
#define WORLD_BUILTIN_4(NAME, CORE)                                                                                  \
    void NAME(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {                     \
        if (Code_ArgsGiven(result, count, args, 4)) CORE(A(args, 0), A(args, 1), A(args, 2), A(args, 3));            \
    }
// The stack built-ins answer 1 or 0.
#define STACK_BUILTIN(NAME, CORE)                                                                                    \
    void NAME(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {                     \
        if (Code_ArgsGiven(result, count, args, 0)) Code_SetReal(result, CORE() ? 1 : 0);                            \
    }

// Clear uses the no-result wrapper, while the other five stack built-ins answer 1 or 0 through
// STACK_BUILTIN.
WORLD_BUILTIN_0(F_D3DTransformSetIdentity, D3D_TransformSetIdentity)
WORLD_BUILTIN_3(F_D3DTransformSetTranslation, D3D_TransformSetTranslation)
WORLD_BUILTIN_3(F_D3DTransformSetScaling, D3D_TransformSetScaling)
WORLD_BUILTIN_1(F_D3DTransformSetRotationX, D3D_TransformSetRotationX)
WORLD_BUILTIN_1(F_D3DTransformSetRotationY, D3D_TransformSetRotationY)
WORLD_BUILTIN_1(F_D3DTransformSetRotationZ, D3D_TransformSetRotationZ)
WORLD_BUILTIN_4(F_D3DTransformSetRotationAxis, D3D_TransformSetRotationAxis)
WORLD_BUILTIN_3(F_D3DTransformAddTranslation, D3D_TransformAddTranslation)
WORLD_BUILTIN_3(F_D3DTransformAddScaling, D3D_TransformAddScaling)
WORLD_BUILTIN_1(F_D3DTransformAddRotationX, D3D_TransformAddRotationX)
WORLD_BUILTIN_1(F_D3DTransformAddRotationY, D3D_TransformAddRotationY)
WORLD_BUILTIN_1(F_D3DTransformAddRotationZ, D3D_TransformAddRotationZ)
WORLD_BUILTIN_4(F_D3DTransformAddRotationAxis, D3D_TransformAddRotationAxis)
WORLD_BUILTIN_0(F_D3DTransformStackClear, D3D_TransformStackClear)
STACK_BUILTIN(F_D3DTransformStackEmpty, D3D_TransformStackEmpty)
STACK_BUILTIN(F_D3DTransformStackPush, D3D_TransformStackPush)
STACK_BUILTIN(F_D3DTransformStackPop, D3D_TransformStackPop)
STACK_BUILTIN(F_D3DTransformStackTop, D3D_TransformStackTop)
STACK_BUILTIN(F_D3DTransformStackDiscard, D3D_TransformStackDiscard)

void Transform_RegisterFunctions() {
    // Each entry is a script name, its handler and the argument count. The count must match the
    // one the handler's wrapper checks, or calls would be refused.
    static const BuiltinRegistration table[] = {
        {"d3d_set_projection", F_D3DSetProjection, 9},
        {"d3d_set_projection_ext", F_D3DSetProjectionExt, 13},
        {"d3d_set_projection_ortho", F_D3DSetProjectionOrtho, 5},
        {"d3d_set_projection_perspective", F_D3DSetProjectionPerspective, 5},
        {"d3d_transform_set_identity", F_D3DTransformSetIdentity, 0},
        {"d3d_transform_set_translation", F_D3DTransformSetTranslation, 3},
        {"d3d_transform_set_scaling", F_D3DTransformSetScaling, 3},
        {"d3d_transform_set_rotation_x", F_D3DTransformSetRotationX, 1},
        {"d3d_transform_set_rotation_y", F_D3DTransformSetRotationY, 1},
        {"d3d_transform_set_rotation_z", F_D3DTransformSetRotationZ, 1},
        {"d3d_transform_set_rotation_axis", F_D3DTransformSetRotationAxis, 4},
        {"d3d_transform_add_translation", F_D3DTransformAddTranslation, 3},
        {"d3d_transform_add_scaling", F_D3DTransformAddScaling, 3},
        {"d3d_transform_add_rotation_x", F_D3DTransformAddRotationX, 1},
        {"d3d_transform_add_rotation_y", F_D3DTransformAddRotationY, 1},
        {"d3d_transform_add_rotation_z", F_D3DTransformAddRotationZ, 1},
        {"d3d_transform_add_rotation_axis", F_D3DTransformAddRotationAxis, 4},
        {"d3d_transform_stack_clear", F_D3DTransformStackClear, 0},
        {"d3d_transform_stack_empty", F_D3DTransformStackEmpty, 0},
        {"d3d_transform_stack_push", F_D3DTransformStackPush, 0},
        {"d3d_transform_stack_pop", F_D3DTransformStackPop, 0},
        {"d3d_transform_stack_top", F_D3DTransformStackTop, 0},
        {"d3d_transform_stack_discard", F_D3DTransformStackDiscard, 0},
    };
    Code_Function_AddAll(table);
}
