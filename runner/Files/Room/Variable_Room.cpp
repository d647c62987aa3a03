// Variable_Room: the current room's built-in variables.
#include "Files/Room/Variable_Room.h"
#include "Files/Background/Background_Services.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Object/Variable_Instance.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Global.h"
#include "Files/Variable/Variable_BuiltIn.h"

#include <iterator>

namespace {
using global_variable::Checked;

// The current room's settings. Without a current room they read 0 and writes change nothing.
template <typename T, T CRoom::*F> bool GetRoomField(CInstance*, int32_t, ScriptValue* out) {
    // Reads the member through the template's member pointer and widens it to double. With no
    // current room the result is 0.
    return Code_SetReal(out, Run_Room ? double(Run_Room->*F) : 0.0);
}
template <uint8_t CRoom::*F> bool SetRoomFlag(CInstance*, int32_t, const ScriptValue* in) {
    // Variable_Flag turns the script value into the stored byte flag.
    if (Run_Room) Run_Room->*F = Variable_Flag(in);
    return true;
}
bool GetRoomCaption(CInstance*, int32_t, ScriptValue* out) {
    return Code_SetStringCopy(out, Run_Room ? Run_Room->m_caption : nullptr);
}
bool SetRoomCaption(CInstance*, int32_t, const ScriptValue* in) {
    if (Run_Room) Run_Room->SetCaption(Code_ArgText(*in));
    return true;
}
bool SetRoomSpeed(CInstance*, int32_t, const ScriptValue* in) {
    // Rounds first, so 0.4 becomes 0 and is refused. The check happens even when there is no
    // current room.
    int32_t speed = Code_RoundDouble(in->real);
    if (speed < 1) {
        Code_Error_ShowRuntime("Trying to set the room speed to a value <= 0.", false);
        // The refused speed leaves the room's speed unchanged and makes the setter return false.
        return false;
    }
    if (Run_Room) Run_Room->m_speed = speed;
    return true;
}
bool SetBackgroundColor(CInstance*, int32_t, const ScriptValue* in) {
    // The rounded value is cast to unsigned, so a negative number keeps its bit pattern as a
    // colour.
    if (Run_Room) Run_Room->m_colour = uint32_t(Code_RoundDouble(in->real));
    return true;
}

// Background layers and views: an index outside 0 to 7 means 0.
int32_t Slot(int32_t index) {
    // Examples: 9 becomes 0 and -1 becomes 0, so an out-of-range index reads or writes layer or
    // view 0.
    return index < 0 || index > 7 ? 0 : index;
}
RoomBackground* Layer(int32_t index) {
    // Null without a current room, which makes each getter below read 0 and each setter do
    // nothing.
    return Run_Room ? Run_Room->m_backgrounds[Slot(index)] : nullptr;
}
RoomView* View(int32_t index) {
    return Run_Room ? Run_Room->m_views[Slot(index)] : nullptr;
}
// The int32_t parameter is the array index the script used, for example the 3 in background_x[3].
template <typename T, T RoomBackground::*F> bool GetLayer(CInstance*, int32_t index, ScriptValue* out) {
    const RoomBackground* b = Layer(index);
    return Code_SetReal(out, b ? double(b->*F) : 0.0);
}
template <uint8_t RoomBackground::*F> bool SetLayerFlag(CInstance*, int32_t index, const ScriptValue* in) {
    if (RoomBackground* b = Layer(index)) b->*F = Variable_Flag(in);
    return true;
}
template <float RoomBackground::*F> bool SetLayerReal(CInstance*, int32_t index, const ScriptValue* in) {
    // The script's double is narrowed to the layer's float field.
    if (RoomBackground* b = Layer(index)) b->*F = float(in->real);
    return true;
}
bool SetLayerIndex(CInstance*, int32_t index, const ScriptValue* in) {
    // Rounded to a whole background index. Whether a background with that index exists is not
    // checked here.
    if (RoomBackground* b = Layer(index)) b->index = Code_RoundDouble(in->real);
    return true;
}
bool SetLayerBlend(CInstance*, int32_t index, const ScriptValue* in) {
    if (RoomBackground* b = Layer(index)) b->blend = uint32_t(Code_RoundDouble(in->real));
    return true;
}
// The size of the layer's background resource; 0 when it names none.
template <bool Width> bool GetLayerSize(CInstance*, int32_t index, ScriptValue* out) {
    const RoomBackground* b = Layer(index);
    if (!b || !Background_Exists(b->index)) return Code_SetReal(out, 0);
    // Width and height come from the background resource, not from the layer's scale.
    return Code_SetReal(out, Width ? Background_GetWidth(b->index) : Background_GetHeight(b->index));
}
template <typename T, T RoomView::*F> bool GetView(CInstance*, int32_t index, ScriptValue* out) {
    const RoomView* v = View(index);
    return Code_SetReal(out, v ? double(v->*F) : 0.0);
}
bool SetViewVisible(CInstance*, int32_t index, const ScriptValue* in) {
    if (RoomView* v = View(index)) v->visible = Variable_Flag(in);
    return true;
}
template <int32_t RoomView::*F> bool SetViewInt(CInstance*, int32_t index, const ScriptValue* in) {
    // Every integer view field is rounded from the script's double.
    if (RoomView* v = View(index)) v->*F = Code_RoundDouble(in->real);
    return true;
}
bool SetViewAngle(CInstance*, int32_t index, const ScriptValue* in) {
    if (RoomView* v = View(index)) v->angle = float(in->real);
    return true;
}
bool GetViewCurrent(CInstance*, int32_t, ScriptValue* out) {
    // Read from the run globals, not the room, so it has a value even without a current room.
    return Code_SetReal(out, RunGlobal.currentView);
}

} // namespace

void Variable_Room_Register() {
    using B = RoomBackground;
    using V = RoomView;
    // Each entry gives the script name, the getter and the setter. A null setter is given for
    // room_width, room_height, background_width, background_height and view_current.
    static const BuiltinVariableDef entries[] = {
        {"room_width", Checked<GetRoomField<int32_t, &CRoom::m_width>>, nullptr},
        {"room_height", Checked<GetRoomField<int32_t, &CRoom::m_height>>, nullptr},
        {"room_caption", Checked<GetRoomCaption>, Checked<SetRoomCaption>},
        {"room_speed", Checked<GetRoomField<int32_t, &CRoom::m_speed>>, Checked<SetRoomSpeed>},
        {"room_persistent", Checked<GetRoomField<uint8_t, &CRoom::m_persistent>>,
         Checked<SetRoomFlag<&CRoom::m_persistent>>},
        {"background_color", Checked<GetRoomField<uint32_t, &CRoom::m_colour>>, Checked<SetBackgroundColor>},
        {"background_showcolor", Checked<GetRoomField<uint8_t, &CRoom::m_showColour>>,
         Checked<SetRoomFlag<&CRoom::m_showColour>>},
        {"background_visible", Checked<GetLayer<uint8_t, &B::visible>>, Checked<SetLayerFlag<&B::visible>>},
        {"background_foreground", Checked<GetLayer<uint8_t, &B::foreground>>,
         Checked<SetLayerFlag<&B::foreground>>},
        {"background_index", Checked<GetLayer<int32_t, &B::index>>, Checked<SetLayerIndex>},
        {"background_x", Checked<GetLayer<float, &B::x>>, Checked<SetLayerReal<&B::x>>},
        {"background_y", Checked<GetLayer<float, &B::y>>, Checked<SetLayerReal<&B::y>>},
        {"background_width", Checked<GetLayerSize<true>>, nullptr},
        {"background_height", Checked<GetLayerSize<false>>, nullptr},
        {"background_htiled", Checked<GetLayer<uint8_t, &B::htiled>>, Checked<SetLayerFlag<&B::htiled>>},
        {"background_vtiled", Checked<GetLayer<uint8_t, &B::vtiled>>, Checked<SetLayerFlag<&B::vtiled>>},
        {"background_xscale", Checked<GetLayer<float, &B::xscale>>, Checked<SetLayerReal<&B::xscale>>},
        {"background_yscale", Checked<GetLayer<float, &B::yscale>>, Checked<SetLayerReal<&B::yscale>>},
        {"background_hspeed", Checked<GetLayer<float, &B::hspeed>>, Checked<SetLayerReal<&B::hspeed>>},
        {"background_vspeed", Checked<GetLayer<float, &B::vspeed>>, Checked<SetLayerReal<&B::vspeed>>},
        {"background_blend", Checked<GetLayer<uint32_t, &B::blend>>, Checked<SetLayerBlend>},
        {"background_alpha", Checked<GetLayer<float, &B::alpha>>, Checked<SetLayerReal<&B::alpha>>},
        {"view_enabled", Checked<GetRoomField<uint8_t, &CRoom::m_viewsEnabled>>,
         Checked<SetRoomFlag<&CRoom::m_viewsEnabled>>},
        {"view_current", Checked<GetViewCurrent>, nullptr},
        {"view_visible", Checked<GetView<uint8_t, &V::visible>>, Checked<SetViewVisible>},
        {"view_xview", Checked<GetView<int32_t, &V::xview>>, Checked<SetViewInt<&V::xview>>},
        {"view_yview", Checked<GetView<int32_t, &V::yview>>, Checked<SetViewInt<&V::yview>>},
        {"view_wview", Checked<GetView<int32_t, &V::wview>>, Checked<SetViewInt<&V::wview>>},
        {"view_hview", Checked<GetView<int32_t, &V::hview>>, Checked<SetViewInt<&V::hview>>},
        {"view_xport", Checked<GetView<int32_t, &V::xport>>, Checked<SetViewInt<&V::xport>>},
        {"view_yport", Checked<GetView<int32_t, &V::yport>>, Checked<SetViewInt<&V::yport>>},
        {"view_wport", Checked<GetView<int32_t, &V::wport>>, Checked<SetViewInt<&V::wport>>},
        {"view_hport", Checked<GetView<int32_t, &V::hport>>, Checked<SetViewInt<&V::hport>>},
        {"view_angle", Checked<GetView<float, &V::angle>>, Checked<SetViewAngle>},
        {"view_hborder", Checked<GetView<int32_t, &V::hborder>>, Checked<SetViewInt<&V::hborder>>},
        {"view_vborder", Checked<GetView<int32_t, &V::vborder>>, Checked<SetViewInt<&V::vborder>>},
        {"view_hspeed", Checked<GetView<int32_t, &V::hspeed>>, Checked<SetViewInt<&V::hspeed>>},
        {"view_vspeed", Checked<GetView<int32_t, &V::vspeed>>, Checked<SetViewInt<&V::vspeed>>},
        {"view_object", Checked<GetView<int32_t, &V::object>>, Checked<SetViewInt<&V::object>>},
        {"view_surface_id", Checked<Variable_GetViewSurfaceId>, Checked<Variable_SetViewSurfaceId>},
    };
    // Fixes the entry count at 40, so adding or removing a variable means updating this figure.
    static_assert(std::size(entries) == 40);
    // Hands the whole table to the built-in variable registry in one call.
    Variable_RegisterBuiltIns(entries, int32_t(std::size(entries)));
}
