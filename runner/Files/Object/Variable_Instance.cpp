// Variable_Instance: the instance built-in variables. Every value passes through the field
// that holds it, so reals written to single-precision fields read back narrowed.
#include "Files/Object/Variable_Instance.h"
#include "Files/Code/Code_Args.h"
#include "Files/Graphics/Graphics_Profiler.h"
#include "Files/Graphics/Graphics_Services.h"
#include "Files/Graphics/Graphics_Shader.h"
#include "Files/Graphics/TextureM.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Physics/Physics_Services.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Events.h"
#include "Files/Run/Run_PendingLists.h"
#include "Files/Run/Run_Step.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Files/Variable/Variable_BuiltIn.h"

#include <cmath>
#include <iterator>

namespace {
// Getters write a real; setters read the value's real whatever its kind. Integer fields
// take it narrowed to single precision first, then rounded (Code_RoundSingle).
uint8_t NonZero(const ScriptValue* in) {
    // Any value that rounds to zero stores 0; everything else stores 1.
    return Code_RoundSingle(in->real) != 0 ? 1 : 0;
}
// The time-line flags round the real itself and need 1 or more.
uint8_t AtLeastOne(const ScriptValue* in) {
    // Negative values and values that round to 0 give 0.
    return Code_RoundDouble(in->real) >= 1 ? 1 : 0;
}
int32_t AlarmIndex(int32_t index) {
    // Any index outside 0 to 11 falls back to alarm 0, so alarm[12] and alarm[-1] both read and
    // write alarm 0.
    return index < 0 || index > 11 ? 0 : index;
}

// Plain single-precision fields: stored as given, no range checks.
template <auto F> bool GetFloat(CInstance* self, int32_t, ScriptValue* out) {
    // Widened to a double, so a value narrowed on write reads back in its single-precision form.
    return Code_SetReal(out, double(self->*F));
}
template <auto F> bool SetFloat(CInstance* self, int32_t, const ScriptValue* in) {
    self->*F = Code_ArgFloat(*in);
    return true;
}
// Used only for read-only integers or with a separate setter, since nothing writes these fields
// directly.
template <int32_t CInstance::*F> bool GetInt(CInstance* self, int32_t, ScriptValue* out) {
    return Code_SetReal(out, double(self->*F));
}
template <auto F> bool GetFlag(CInstance* self, int32_t, ScriptValue* out) {
    return Code_SetReal(out, self->*F ? 1.0 : 0.0);
}
template <auto F> bool SetFlagNonZero(CInstance* self, int32_t, const ScriptValue* in) {
    self->*F = NonZero(in);
    return true;
}

// The path and time-line fields, in the instance's extras.
template <class T, T InstanceExtras::*F> bool GetExtra(CInstance* self, int32_t, ScriptValue* out) {
    // Path and time-line getters read through Extras(), while the setters go through SetExtra.
    return Code_SetReal(out, double(self->Extras().*F));
}
template <float InstanceExtras::*F> bool SetExtraFloat(CInstance* self, int32_t, const ScriptValue* in) {
    self->SetExtra(F, Code_ArgFloat(*in));
    return true;
}
template <int32_t InstanceExtras::*F> bool SetExtraIntRounded(CInstance* self, int32_t, const ScriptValue* in) {
    // The real is narrowed, then rounded to the integer stored.
    self->SetExtra(F, Code_RoundSingle(in->real));
    return true;
}
template <uint8_t InstanceExtras::*F> bool GetExtraFlag(CInstance* self, int32_t, ScriptValue* out) {
    return Code_SetReal(out, self->Extras().*F ? 1.0 : 0.0);
}
template <uint8_t InstanceExtras::*F> bool SetExtraFlagAtLeastOne(CInstance* self, int32_t, const ScriptValue* in) {
    self->SetExtra(F, AtLeastOne(in));
    return true;
}

bool SetX(CInstance* self, int32_t, const ScriptValue* in) {
    // The move goes through SetPosition with the unchanged y, rather than writing x alone; SetY
    // mirrors this with the unchanged x.
    self->SetPosition(Code_ArgFloat(*in), self->y);
    return true;
}
bool SetY(CInstance* self, int32_t, const ScriptValue* in) {
    self->SetPosition(self->x, Code_ArgFloat(*in));
    return true;
}
// hspeed, vspeed, direction and speed each go through the instance's own setter instead of a plain
// field write, unlike xprevious or friction.
bool SetHSpeed(CInstance* self, int32_t, const ScriptValue* in) {
    self->SetHSpeed(Code_ArgFloat(*in));
    return true;
}
bool SetVSpeed(CInstance* self, int32_t, const ScriptValue* in) {
    self->SetVSpeed(Code_ArgFloat(*in));
    return true;
}
bool SetDirection(CInstance* self, int32_t, const ScriptValue* in) {
    self->SetDirection(Code_ArgFloat(*in));
    return true;
}
bool SetSpeed(CInstance* self, int32_t, const ScriptValue* in) {
    self->SetSpeed(Code_ArgFloat(*in));
    return true;
}

bool GetAlarm(CInstance* self, int32_t index, ScriptValue* out) {
    return Code_SetReal(out, self->GetAlarm(AlarmIndex(index)));
}
bool SetAlarm(CInstance* self, int32_t index, const ScriptValue* in) {
    // The count is rounded after single-precision narrowing and stored in the mapped alarm slot.
    self->SetAlarm(AlarmIndex(index), Code_RoundSingle(in->real));
    return true;
}

// The depth queues the instance for re-sorting after the phase, once, and only on a change.
bool SetDepth(CInstance* self, int32_t, const ScriptValue* in) {
    float d = Code_ArgFloat(*in);
    // The comparison is made after narrowing, so a value equal to the stored depth at single
    // precision queues nothing.
    if (d == self->depth) return true;
    self->depth = d;
    // AddOnce uses queuedDepthChange, so several depth writes in one phase queue the instance only
    // once.
    PendingDepthChangeList.AddOnce(self, self->queuedDepthChange);
    return true;
}

template <int32_t CInstance::*F> bool GetBoxEdge(CInstance* self, int32_t, ScriptValue* out) {
    // The bounding box is recomputed lazily, only when a read finds it marked dirty.
    if (self->boxDirty) self->ComputeBoundingBox();
    return Code_SetReal(out, double(self->*F));
}

bool SetSpriteIndex(CInstance* self, int32_t, const ScriptValue* in) {
    self->SetSpriteIndex(Code_RoundSingle(in->real));
    return true;
}
bool SetImageIndex(CInstance* self, int32_t, const ScriptValue* in) {
    self->SetImageIndex(Code_ArgFloat(*in));
    return true;
}
// -1 while the instance animates, else the frame it shows.
bool GetImageSingle(CInstance* self, int32_t, ScriptValue* out) {
    // For example, image_speed 0.5 reads -1, while image_speed 0 with image_index 3 reads 3.
    return Code_SetReal(out, self->image_speed != 0 ? -1.0 : double(self->image_index));
}
bool SetImageSingle(CInstance* self, int32_t, const ScriptValue* in) {
    // A negative value restarts animation at speed 1 and keeps the current frame. Any other value
    // sets the frame and stops animation. The test uses the raw real before narrowing.
    if (in->real < 0) {
        self->image_speed = 1;
    } else {
        self->SetImageIndex(Code_ArgFloat(*in));
        self->image_speed = 0;
    }
    return true;
}
bool GetImageNumber(CInstance* self, int32_t, ScriptValue* out) {
    return Code_SetReal(out, self->GetImageNumber());
}

// The drawn sprite's size and origin, scaled; 0 without a sprite.
enum class SpriteMeasure { Width, Height, XOffset, YOffset };
template <SpriteMeasure M> bool GetSpriteMeasure(CInstance* self, int32_t, ScriptValue* out) {
    // No sprite for the index gives 0 for all four measures.
    const CSprite* s = Sprite_Data(self->sprite_index);
    if (!s) return Code_SetReal(out, 0);
    switch (M) {
    case SpriteMeasure::Width:
        // The scale may be negative: width 32 with image_xscale -2 reads -64.
        return Code_SetReal(out, double(float(s->width) * self->image_xscale));
    case SpriteMeasure::Height:
        return Code_SetReal(out, double(float(s->height) * self->image_yscale));
    case SpriteMeasure::XOffset:
        // The origin scales the same way: xorigin 16 with image_xscale 2 reads 32.
        return Code_SetReal(out, double(float(s->xorigin) * self->image_xscale));
    case SpriteMeasure::YOffset:
        return Code_SetReal(out, double(float(s->yorigin) * self->image_yscale));
    }
    return Code_SetReal(out, 0);
}

bool SetImageXScale(CInstance* self, int32_t, const ScriptValue* in) {
    self->SetImageXScale(Code_ArgFloat(*in));
    return true;
}
bool SetImageYScale(CInstance* self, int32_t, const ScriptValue* in) {
    self->SetImageYScale(Code_ArgFloat(*in));
    return true;
}
bool SetImageAngle(CInstance* self, int32_t, const ScriptValue* in) {
    self->SetImageAngle(Code_ArgFloat(*in));
    return true;
}
bool GetImageBlend(CInstance* self, int32_t, ScriptValue* out) {
    return Code_SetReal(out, double(self->image_blend));
}
bool SetImageBlend(CInstance* self, int32_t, const ScriptValue* in) {
    // Rounded as a single, then reinterpreted as an unsigned colour word.
    self->image_blend = uint32_t(Code_RoundSingle(in->real));
    return true;
}
bool SetMaskIndex(CInstance* self, int32_t, const ScriptValue* in) {
    self->SetMaskIndex(Code_RoundSingle(in->real));
    return true;
}
bool SetPathPosition(CInstance* self, int32_t, const ScriptValue* in) {
    self->SetPathPosition(Code_ArgFloat(*in));
    return true;
}
bool SetPathPositionPrevious(CInstance* self, int32_t, const ScriptValue* in) {
    self->SetPathPositionPrevious(Code_ArgFloat(*in));
    return true;
}
bool SetPathSpeed(CInstance* self, int32_t, const ScriptValue* in) {
    self->SetPathSpeed(Code_ArgFloat(*in));
    return true;
}

bool GetAsyncLoad(CInstance*, int32_t, ScriptValue* out) {
    // async_load reads the current Run_AsyncLoadMap value and cannot be set.
    return Code_SetReal(out, Run_AsyncLoadMap);
}
bool GetDisplayAA(CInstance*, int32_t, ScriptValue* out) {
    return Code_SetReal(out, Graphics_DisplayAA);
}
bool GetDeltaTime(CInstance*, int32_t, ScriptValue* out) {
    return Code_SetReal(out, double(Run_DeltaTime));
}
bool GetWebGLEnabled(CInstance*, int32_t, ScriptValue* out) {
    // Always reports 1.
    return Code_SetReal(out, 1);
}

// The physics variables live on the instance's body and the room's world. Without them each
// fails quietly, leaving the result and the instance untouched.
template <PhysicsVariable V> bool GetPhysics(CInstance* self, int32_t index, ScriptValue* out) {
    double value;
    // When Physics_GetVariable fails, out is never written and false is returned.
    return Physics_GetVariable(V, self, index, &value) && Code_SetReal(out, value);
}
template <PhysicsVariable V> bool SetPhysics(CInstance* self, int32_t, const ScriptValue* in) {
    // The setter passes the raw real, leaving any narrowing or rounding to Physics_SetVariable.
    return Physics_SetVariable(V, self, in->real);
}

// Every variable needs its instance; without one nothing is read or written.
template <BuiltinVariableGetter G> bool Checked(CInstance* self, int32_t index, ScriptValue* out) {
    // A null instance or output makes the access fail before the wrapped getter runs; every table
    // entry is wrapped this way.
    return self && out && G(self, index, out);
}
template <BuiltinVariableSetter S> bool Checked(CInstance* self, int32_t index, const ScriptValue* in) {
    return self && in && S(self, index, in);
}

RoomView* ViewOf(int32_t index) {
    if (!Run_Room) return nullptr;
    // Any view index outside 0 to 7 maps to view 0, so view 9 reads view 0; there is no view
    // without a current room.
    return Run_Room->m_views[index < 0 || index > 7 ? 0 : index];
}
} // namespace

bool Variable_GetViewSurfaceId(CInstance*, int32_t index, ScriptValue* out) {
    const RoomView* v = ViewOf(index);
    // -1 when there is no room or the view slot is empty.
    return Code_SetReal(out, v ? v->surfaceId : -1);
}

bool Variable_SetViewSurfaceId(CInstance*, int32_t index, const ScriptValue* in) {
    // A write with no room or view is dropped, yet still reports success.
    if (RoomView* v = ViewOf(index)) v->surfaceId = Code_RoundDouble(in->real);
    return true;
}

bool Variable_GetInstanceCount(CInstance*, int32_t, ScriptValue* out) {
    // Counts only the current room's active list, so deactivated instances are excluded; 0 without
    // a room.
    return Code_SetReal(out, Run_Room ? Run_Room->m_active.count : 0);
}

void Variable_BuiltIn_RegisterInstance() {
    using I = CInstance;
    using E = InstanceExtras;
    using P = PhysicsVariable;
    // A null setter makes the variable read-only.
    struct Entry {
        const char* name;
        BuiltinVariableGetter get;
        BuiltinVariableSetter set;
    };
    // The table order is fixed: VARIABLE_X and VARIABLE_Y index into it, so entries must stay in
    // the order of that enumeration.
    static constexpr Entry entries[] = {
        {"x", Checked<GetFloat<&I::x>>, Checked<SetX>},
        {"y", Checked<GetFloat<&I::y>>, Checked<SetY>},
        {"xprevious", Checked<GetFloat<&I::xprevious>>, Checked<SetFloat<&I::xprevious>>},
        {"yprevious", Checked<GetFloat<&I::yprevious>>, Checked<SetFloat<&I::yprevious>>},
        {"xstart", Checked<GetFloat<&I::xstart>>, Checked<SetFloat<&I::xstart>>},
        {"ystart", Checked<GetFloat<&I::ystart>>, Checked<SetFloat<&I::ystart>>},
        {"hspeed", Checked<GetFloat<&I::hspeed>>, Checked<SetHSpeed>},
        {"vspeed", Checked<GetFloat<&I::vspeed>>, Checked<SetVSpeed>},
        {"direction", Checked<GetFloat<&I::direction>>, Checked<SetDirection>},
        {"speed", Checked<GetFloat<&I::speed>>, Checked<SetSpeed>},
        {"friction", Checked<GetFloat<&I::friction>>, Checked<SetFloat<&I::friction>>},
        {"gravity", Checked<GetFloat<&I::gravity>>, Checked<SetFloat<&I::gravity>>},
        {"gravity_direction", Checked<GetFloat<&I::gravity_direction>>,
         Checked<SetFloat<&I::gravity_direction>>},
        {"object_index", Checked<GetInt<&I::object_index>>, nullptr},
        {"id", Checked<GetInt<&I::id>>, nullptr},
        {"alarm", Checked<GetAlarm>, Checked<SetAlarm>},
        {"solid", Checked<GetFlag<&I::solid>>, Checked<SetFlagNonZero<&I::solid>>},
        {"visible", Checked<GetFlag<&I::visible>>, Checked<SetFlagNonZero<&I::visible>>},
        {"persistent", Checked<GetFlag<&I::persistent>>, Checked<SetFlagNonZero<&I::persistent>>},
        {"depth", Checked<GetFloat<&I::depth>>, Checked<SetDepth>},
        {"bbox_left", Checked<GetBoxEdge<&I::bbox_left>>, nullptr},
        {"bbox_right", Checked<GetBoxEdge<&I::bbox_right>>, nullptr},
        {"bbox_top", Checked<GetBoxEdge<&I::bbox_top>>, nullptr},
        {"bbox_bottom", Checked<GetBoxEdge<&I::bbox_bottom>>, nullptr},
        {"sprite_index", Checked<GetInt<&I::sprite_index>>, Checked<SetSpriteIndex>},
        {"image_index", Checked<GetFloat<&I::image_index>>, Checked<SetImageIndex>},
        {"image_single", Checked<GetImageSingle>, Checked<SetImageSingle>},
        {"image_number", Checked<GetImageNumber>, nullptr},
        {"sprite_width", Checked<GetSpriteMeasure<SpriteMeasure::Width>>, nullptr},
        {"sprite_height", Checked<GetSpriteMeasure<SpriteMeasure::Height>>, nullptr},
        {"sprite_xoffset", Checked<GetSpriteMeasure<SpriteMeasure::XOffset>>, nullptr},
        {"sprite_yoffset", Checked<GetSpriteMeasure<SpriteMeasure::YOffset>>, nullptr},
        {"image_xscale", Checked<GetFloat<&I::image_xscale>>, Checked<SetImageXScale>},
        {"image_yscale", Checked<GetFloat<&I::image_yscale>>, Checked<SetImageYScale>},
        {"image_angle", Checked<GetFloat<&I::image_angle>>, Checked<SetImageAngle>},
        {"image_alpha", Checked<GetFloat<&I::image_alpha>>, Checked<SetFloat<&I::image_alpha>>},
        {"image_blend", Checked<GetImageBlend>, Checked<SetImageBlend>},
        {"image_speed", Checked<GetFloat<&I::image_speed>>, Checked<SetFloat<&I::image_speed>>},
        {"mask_index", Checked<GetInt<&I::mask_index>>, Checked<SetMaskIndex>},
        {"path_index", Checked<GetExtra<int32_t, &E::path_index>>, nullptr},
        {"path_position", Checked<GetExtra<float, &E::path_position>>, Checked<SetPathPosition>},
        {"path_positionprevious", Checked<GetExtra<float, &E::path_positionprevious>>,
         Checked<SetPathPositionPrevious>},
        {"path_speed", Checked<GetExtra<float, &E::path_speed>>, Checked<SetPathSpeed>},
        {"path_scale", Checked<GetExtra<float, &E::path_scale>>, Checked<SetExtraFloat<&E::path_scale>>},
        {"path_orientation", Checked<GetExtra<float, &E::path_orientation>>,
         Checked<SetExtraFloat<&E::path_orientation>>},
        {"path_endaction", Checked<GetExtra<int32_t, &E::path_endaction>>,
         Checked<SetExtraIntRounded<&E::path_endaction>>},
        {"timeline_index", Checked<GetExtra<int32_t, &E::timeline_index>>,
         Checked<SetExtraIntRounded<&E::timeline_index>>},
        {"timeline_position", Checked<GetExtra<float, &E::timeline_position>>,
         Checked<SetExtraFloat<&E::timeline_position>>},
        {"timeline_speed", Checked<GetExtra<float, &E::timeline_speed>>,
         Checked<SetExtraFloat<&E::timeline_speed>>},
        {"timeline_running", Checked<GetExtraFlag<&E::timeline_running>>,
         Checked<SetExtraFlagAtLeastOne<&E::timeline_running>>},
        {"timeline_loop", Checked<GetExtraFlag<&E::timeline_loop>>,
         Checked<SetExtraFlagAtLeastOne<&E::timeline_loop>>},
        {"async_load", Checked<GetAsyncLoad>, nullptr},
        {"phy_rotation", Checked<GetPhysics<P::Rotation>>, Checked<SetPhysics<P::Rotation>>},
        {"phy_position_x", Checked<GetPhysics<P::PositionX>>, Checked<SetPhysics<P::PositionX>>},
        {"phy_position_y", Checked<GetPhysics<P::PositionY>>, Checked<SetPhysics<P::PositionY>>},
        {"phy_angular_velocity", Checked<GetPhysics<P::AngularVelocity>>, Checked<SetPhysics<P::AngularVelocity>>},
        {"phy_linear_velocity_x", Checked<GetPhysics<P::LinearVelocityX>>, Checked<SetPhysics<P::LinearVelocityX>>},
        {"phy_linear_velocity_y", Checked<GetPhysics<P::LinearVelocityY>>, Checked<SetPhysics<P::LinearVelocityY>>},
        {"phy_speed_x", Checked<GetPhysics<P::SpeedX>>, Checked<SetPhysics<P::SpeedX>>},
        {"phy_speed_y", Checked<GetPhysics<P::SpeedY>>, Checked<SetPhysics<P::SpeedY>>},
        {"phy_angular_damping", Checked<GetPhysics<P::AngularDamping>>, Checked<SetPhysics<P::AngularDamping>>},
        {"phy_linear_damping", Checked<GetPhysics<P::LinearDamping>>, Checked<SetPhysics<P::LinearDamping>>},
        {"phy_bullet", Checked<GetPhysics<P::Bullet>>, Checked<SetPhysics<P::Bullet>>},
        {"phy_fixed_rotation", Checked<GetPhysics<P::FixedRotation>>, Checked<SetPhysics<P::FixedRotation>>},
        {"phy_active", Checked<GetPhysics<P::Active>>, Checked<SetPhysics<P::Active>>},
        {"phy_mass", Checked<GetPhysics<P::Mass>>, nullptr},
        {"phy_inertia", Checked<GetPhysics<P::Inertia>>, nullptr},
        {"phy_com_x", Checked<GetPhysics<P::ComX>>, nullptr},
        {"phy_com_y", Checked<GetPhysics<P::ComY>>, nullptr},
        {"phy_speed", Checked<GetPhysics<P::Speed>>, nullptr},
        {"phy_dynamic", Checked<GetPhysics<P::Dynamic>>, nullptr},
        {"phy_kinematic", Checked<GetPhysics<P::Kinematic>>, nullptr},
        {"phy_sleeping", Checked<GetPhysics<P::Sleeping>>, nullptr},
        {"phy_position_xprevious", Checked<GetPhysics<P::PositionXPrevious>>, nullptr},
        {"phy_position_yprevious", Checked<GetPhysics<P::PositionYPrevious>>, nullptr},
        {"phy_collision_points", Checked<GetPhysics<P::CollisionPoints>>, nullptr},
        {"phy_collision_x", Checked<GetPhysics<P::CollisionX>>, nullptr},
        {"phy_collision_y", Checked<GetPhysics<P::CollisionY>>, nullptr},
        {"phy_col_normal_x", Checked<GetPhysics<P::ColNormalX>>, nullptr},
        {"phy_col_normal_y", Checked<GetPhysics<P::ColNormalY>>, nullptr},
        {"display_aa", Checked<GetDisplayAA>, nullptr},
        {"delta_time", Checked<GetDeltaTime>, nullptr},
        {"webgl_enabled", Checked<GetWebGLEnabled>, nullptr},
    };
    // Adding or removing a variable must update this count, or the build stops here.
    static_assert(std::size(entries) == 83);
    // Checks at compile time that the enumeration positions still name the x and y entries,
    // catching a reordering of the table.
    static_assert(entries[VARIABLE_X].get == Checked<GetFloat<&I::x>> && entries[VARIABLE_X].set == Checked<SetX>);
    static_assert(entries[VARIABLE_Y].get == Checked<GetFloat<&I::y>> && entries[VARIABLE_Y].set == Checked<SetY>);
    // Each variable is registered under its name in table order.
    for (const Entry& e : entries)
        Variable_RegisterBuiltIn(e.name, e.get, e.set);
}
