// Room_Functions: the room built-ins: a registry room's settings, layers and views changed,
// rooms added, duplicated and assigned at run time, and the instances and tiles a room is
// made with added and cleared.
#include "Files/Background/Background_Services.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Room/Room_Registry.h"

#include <algorithm>
#include <cmath>

namespace {

// Room indices, sizes, colours and view fields are taken as the argument rounded through
// Code_RoundDouble.
int32_t IndexArg(const ScriptValue& v) { return Code_RoundDouble(v.real); }

// A single-precision coordinate that truncates to an integer without overflow.
float CoordinateArg(const ScriptValue& v) {
    const float f = Code_ArgFloat(v);
    constexpr float kMost = 2147483520.0f; // the largest float below 2^31
    // NaN becomes 0 and anything else is clamped to plus or minus 2147483520 (2^31 minus 128, the
    // float spacing at that size), e.g. 3e9 becomes 2147483520, so a later conversion to int32
    // stays in range.
    return std::isnan(f) ? 0.0f : std::clamp(f, -kMost, kMost);
}

void F_RoomExists(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    // The answer is 1 or 0, with no report for a missing room.
    if (Code_ArgsGiven(result, count, args, 1)) Code_SetReal(result, Room_Exists(IndexArg(args[0])) ? 1 : 0);
}

void F_RoomGetName(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (Code_ArgsGiven(result, count, args, 1)) Code_SetStringCopy(result, Room_Name(IndexArg(args[0])));
}

// A setting of an existing room from its arguments after the index; nothing for a missing room.
template <int32_t Need, void (*Change)(CRoom*, const ScriptValue*)>
void Setting(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    // Need counts the room index, and Change receives the arguments after it, so a[0] is the first
    // value; a missing room is ignored without a report and the result is left unset.
    if (!Code_ArgsGiven(result, count, args, Need)) return;
    if (CRoom* room = Room_Data(IndexArg(args[0]))) Change(room, args + 1);
}
// Width and height are stored as rounded integers.
void SetWidth(CRoom* r, const ScriptValue* a) { r->m_width = IndexArg(a[0]); }
void SetHeight(CRoom* r, const ScriptValue* a) { r->m_height = IndexArg(a[0]); }
void SetCaption(CRoom* r, const ScriptValue* a) { r->SetCaption(Code_ArgText(a[0])); }
// Any nonzero flag is stored as 1.
void SetPersistent(CRoom* r, const ScriptValue* a) { r->m_persistent = Code_ArgFlag(a[0]) ? 1 : 0; }
void SetCode(CRoom* r, const ScriptValue* a) { r->SetCode(Code_ArgText(a[0])); }
void SetBackgroundColour(CRoom* r, const ScriptValue* a) {
    // The rounded value is converted to uint32_t, so a negative colour wraps, e.g. -1 becomes
    // 0xFFFFFFFF.
    r->m_colour = uint32_t(IndexArg(a[0]));
    r->m_showColour = Code_ArgFlag(a[1]) ? 1 : 0;
}
void SetViewsEnabled(CRoom* r, const ScriptValue* a) { r->m_viewsEnabled = Code_ArgFlag(a[0]) ? 1 : 0; }

// room_set_background: layer n (0 to 7) of the room; blend stays, the scales go back to 1.
void SetBackground(CRoom* r, const ScriptValue* a) {
    // The layer number is a[0] and ten values follow (a[1] to a[10]), which with the room index
    // makes the 12 arguments room_set_background is registered with; a layer outside 0 to 7 is
    // ignored without a report.
    const int32_t n = IndexArg(a[0]);
    if (n < 0 || n > 7) return;
    RoomBackground& b = *r->m_backgrounds[n];
    b.visible = Code_ArgFlag(a[1]);
    b.foreground = Code_ArgFlag(a[2]);
    b.index = IndexArg(a[3]);
    b.x = Code_ArgFloat(a[4]);
    b.y = Code_ArgFloat(a[5]);
    b.htiled = Code_ArgFlag(a[6]);
    b.vtiled = Code_ArgFlag(a[7]);
    b.hspeed = Code_ArgFloat(a[8]);
    b.vspeed = Code_ArgFloat(a[9]);
    b.alpha = Code_ArgFloat(a[10]);
    b.xscale = b.yscale = 1;
}

// room_set_view: view n (0 to 7) of the room; its angle stays.
void SetView(CRoom* r, const ScriptValue* a) {
    // The view number is a[0], visible a[1] and thirteen integer fields a[2] to a[14], making 16
    // arguments with the room index; a view outside 0 to 7 is ignored.
    const int32_t n = IndexArg(a[0]);
    if (n < 0 || n > 7) return;
    RoomView& v = *r->m_views[n];
    v.visible = Code_ArgFlag(a[1]);
    // The table lists the fields in argument order so one loop fills them all, e.g. a[2] goes to
    // xview and a[14] to object; every one, speeds and borders too, is rounded to an integer.
    int32_t* fields[] = {&v.xview, &v.yview,   &v.wview,   &v.hview,  &v.xport,  &v.yport, &v.wport,
                         &v.hport, &v.hborder, &v.vborder, &v.hspeed, &v.vspeed, &v.object};
    for (size_t i = 0; i < std::size(fields); ++i) *fields[i] = IndexArg(a[2 + i]);
}

void F_RoomAdd(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (Code_ArgsGiven(result, count, args, 0)) Code_SetReal(result, Room_Add());
}

void F_RoomDuplicate(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 1)) return;
    const int32_t index = IndexArg(args[0]);
    // A missing source is reported and the result is not set.
    if (!Room_Exists(index)) return Code_Error_ShowRuntime("Trying to duplicate non-existing room.", false);
    Code_SetReal(result, Room_Duplicate(index));
}

void F_RoomAssign(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    // A false answer from Room_Assign is reported; the result is not set either way.
    if (Code_ArgsGiven(result, count, args, 2) && !Room_Assign(IndexArg(args[0]), IndexArg(args[1])))
        Code_Error_ShowRuntime("Error assigning a room.", false);
}

void F_RoomInstanceAdd(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 4)) return;
    // The result starts at -1, left in place when the room is missing; the room index and object
    // go through Code_TruncToInt rather than IndexArg, and the coordinates are clamped by
    // CoordinateArg.
    Code_SetReal(result, -1);
    if (CRoom* room = Room_Data(Code_TruncToInt(args[0].real)))
        Code_SetReal(result, room->AddResourceInstance(CoordinateArg(args[1]), CoordinateArg(args[2]),
                                                       Code_TruncToInt(args[3].real)));
}

void F_RoomInstanceClear(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 1)) return;
    // A missing room is ignored without a report.
    if (CRoom* room = Room_Data(IndexArg(args[0]))) room->ClearResourceInstances();
}

void F_RoomTileAdd(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 9)) return;
    // The result is -1 unless the tile is added; a bad background is reported even when the room
    // is missing, and a missing room gives -1 silently.
    Code_SetReal(result, -1);
    const int32_t back = IndexArg(args[1]);
    if (!Background_Exists(back)) return Code_Error_ShowRuntime("Background does not exist.", false);
    if (CRoom* room = Room_Data(IndexArg(args[0])))
        Code_SetReal(result, room->AddResourceTile(back, IndexArg(args[2]), IndexArg(args[3]), IndexArg(args[4]),
                                                   IndexArg(args[5]), IndexArg(args[6]), IndexArg(args[7]),
                                                   IndexArg(args[8]), 1, 1, 0xFFFFFFFFu));
}

void F_RoomTileAddExt(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 12)) return;
    // The arguments run room, background, region (2 to 5), position (6 and 7), depth, x and y
    // scale, and alpha; a missing background is reported, a missing room is ignored, and in both
    // cases this built-in does not set the result.
    const int32_t back = IndexArg(args[1]);
    if (!Background_Exists(back)) return Code_Error_ShowRuntime("Background does not exist.", false);
    CRoom* room = Room_Data(IndexArg(args[0]));
    if (!room) return;
    RoomTile tile{};
    tile.x = Code_ArgFloat(args[6]);
    tile.y = Code_ArgFloat(args[7]);
    tile.background = back;
    tile.left = IndexArg(args[2]);
    tile.top = IndexArg(args[3]);
    tile.width = IndexArg(args[4]);
    tile.height = IndexArg(args[5]);
    tile.depth = Code_ArgFloat(args[8]);
    tile.xscale = Code_ArgFloat(args[9]);
    tile.yscale = Code_ArgFloat(args[10]);
    tile.alpha = Code_ArgFloat(args[11]);
    // Every bit of the blend is set, which the signed field holds as -1.
    tile.blend = int32_t(0xFFFFFFFFu);
    tile.visible = 1;
    // The value AddTile returns is the result as is.
    Code_SetReal(result, room->AddTile(tile));
}

void F_RoomTileClear(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 1)) return;
    if (CRoom* room = Room_Data(IndexArg(args[0]))) room->ClearTiles();
}

} // namespace

void Room_RegisterFunctions() {
    // room_name and room_get_name share one handler, and each count matches the need its handler
    // passes to Code_ArgsGiven.
    static const BuiltinRegistration table[] = {
        {"room_name", F_RoomGetName, 1},
        {"room_exists", F_RoomExists, 1},
        {"room_get_name", F_RoomGetName, 1},
        {"room_set_width", Setting<2, SetWidth>, 2},
        {"room_set_height", Setting<2, SetHeight>, 2},
        {"room_set_caption", Setting<2, SetCaption>, 2},
        {"room_set_persistent", Setting<2, SetPersistent>, 2},
        {"room_set_code", Setting<2, SetCode>, 2},
        {"room_set_background_color", Setting<3, SetBackgroundColour>, 3},
        {"room_set_background", Setting<12, SetBackground>, 12},
        {"room_set_view", Setting<16, SetView>, 16},
        {"room_set_view_enabled", Setting<2, SetViewsEnabled>, 2},
        {"room_add", F_RoomAdd, 0},
        {"room_duplicate", F_RoomDuplicate, 1},
        {"room_assign", F_RoomAssign, 2},
        {"room_instance_add", F_RoomInstanceAdd, 4},
        {"room_instance_clear", F_RoomInstanceClear, 1},
        {"room_tile_add", F_RoomTileAdd, 9},
        {"room_tile_add_ext", F_RoomTileAddExt, 12},
        {"room_tile_clear", F_RoomTileClear, 1},
    };
    Code_Function_AddAll(table);
}
