// Graphics_Transform: cameras set by scripts, the world transform and the stack of world
// matrices. Every matrix goes to the device through Graphics_SetMatrix. Angles in degrees.
#pragma once
#include "Files/Code/Code_Function.h"
#include "Files/Graphics/Graphics_Frame.h"

#include <cstdint>

// Set while the projection is not the room view's own (a script's orthographic camera or a
// surface target): sprite drawing does not cull against the view then.
extern bool D3D_ViewOverride;

void D3D_SetProjection(float xfrom, float yfrom, float zfrom, float xto, float yto, float zto, float xup, float yup,
                       float zup);
void D3D_SetProjectionExt(const float from[3], const float to[3], const float up[3], float angle, float aspect,
                          float znear, float zfar);
void D3D_SetProjectionOrtho(float x, float y, float w, float h, float angle);
void D3D_SetProjectionPerspective(float x, float y, float w, float h, float angle);

void D3D_TransformSetIdentity();
void D3D_TransformSetTranslation(float x, float y, float z);
void D3D_TransformSetScaling(float x, float y, float z);
void D3D_TransformSetRotationX(float angle);
void D3D_TransformSetRotationY(float angle);
void D3D_TransformSetRotationZ(float angle);
void D3D_TransformSetRotationAxis(float x, float y, float z, float angle);
void D3D_TransformAddTranslation(float x, float y, float z);
void D3D_TransformAddScaling(float x, float y, float z);
void D3D_TransformAddRotationX(float angle);
void D3D_TransformAddRotationY(float angle);
void D3D_TransformAddRotationZ(float angle);
void D3D_TransformAddRotationAxis(float x, float y, float z, float angle);

void D3D_TransformStackClear();
bool D3D_TransformStackEmpty();
bool D3D_TransformStackPush();
bool D3D_TransformStackPop();
bool D3D_TransformStackTop();
bool D3D_TransformStackDiscard();

// The matrices the world cores build, for row vectors: translation, scaling, and the turn
// about an axis in the same sense as Matrix_RotationZ. A zero (or not finite) axis gives the
// identity: there is nothing to turn about.
void Matrix_Translation(GraphicsMatrix* out, float x, float y, float z);
void Matrix_Scaling(GraphicsMatrix* out, float x, float y, float z);
void D3D_AxisRotation(GraphicsMatrix* out, float x, float y, float z, float angle);

// The stack of world matrices: 51 entries, top -1 when empty.
struct TransformStack {
    static constexpr int32_t kSize = 51;
    GraphicsMatrix entries[kSize];
    int32_t top = -1;
    bool Push(const GraphicsMatrix& world);
    bool Pop(GraphicsMatrix* world);
    bool Top(GraphicsMatrix* world) const;
    bool Discard();
};
extern TransformStack D3D_TransformStack;

void Transform_RegisterFunctions();
BuiltinSignature F_D3DSetProjection, F_D3DSetProjectionExt, F_D3DSetProjectionOrtho, F_D3DSetProjectionPerspective,
    F_D3DTransformSetIdentity, F_D3DTransformSetTranslation, F_D3DTransformSetScaling, F_D3DTransformSetRotationX,
    F_D3DTransformSetRotationY, F_D3DTransformSetRotationZ, F_D3DTransformSetRotationAxis,
    F_D3DTransformAddTranslation, F_D3DTransformAddScaling, F_D3DTransformAddRotationX, F_D3DTransformAddRotationY,
    F_D3DTransformAddRotationZ, F_D3DTransformAddRotationAxis, F_D3DTransformStackClear, F_D3DTransformStackEmpty,
    F_D3DTransformStackPush, F_D3DTransformStackPop, F_D3DTransformStackTop, F_D3DTransformStackDiscard;
