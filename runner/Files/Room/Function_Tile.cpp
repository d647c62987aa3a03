// Function_Tile: the tile built-ins (see the header).
#include "Files/Room/Function_Tile.h"
#include "Files/Background/Background_Services.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Room/Room_Main.h"

namespace {
// Gives the argument's real field as an integer through Code_RoundDouble; tile ids, background
// indices, region values and the blend go through it, while positions, depths, scales and alpha
// keep their fractions through F.
int32_t Nearest(const ScriptValue& v) {
    return Code_RoundDouble(v.real);
}
// The argument as a single-precision value through Code_ArgFloat, the form in which positions,
// depths, scales, alpha and layer depths are stored and compared.
float F(const ScriptValue& v) {
    return Code_ArgFloat(v);
}

// The current room's tile of the id in the first argument; null, with the report, for none.
RoomTile* TileOf(ScriptValue* result, int32_t count, ScriptValue* args, int32_t need) {
    // A short argument list stops here, and Code_ArgsGiven decides the result, so the "Tile does
    // not exist." report only follows a count that was met.
    if (!Code_ArgsGiven(result, count, args, need)) return nullptr;
    // Without a current room the lookup is skipped and taken as index -1, so the caller gets the
    // same report as for an unknown id.
    const int32_t index = Run_Room ? Run_Room->FindTile(Nearest(args[0])) : -1;
    if (index < 0) {
        Code_Error_ShowRuntime("Tile does not exist.", false);
        return nullptr;
    }
    // A pointer into the room's tile array: callers write through it at once and must not keep it
    // across anything that adds or deletes tiles, since those can change the array.
    return &Run_Room->m_tiles[index];
}

// The field is widened to double and becomes the result only when the tile is found; for an
// unknown id the result is not set here.
template <typename Get> void Getter(ScriptValue* result, int32_t count, ScriptValue* args, Get get) {
    if (RoomTile* t = TileOf(result, count, args, 1)) Code_SetReal(result, double(get(*t)));
}

// Defines one getter built-in per field with the standard built-in signature, ignoring both
// instance pointers; the lambda captures nothing and reads a single field of the found tile, e.g.
// tile_get_visible gives 1 or 0 whatever nonzero value is stored.
#define TILE_GETTER(name, expr)                                                                                    \
    void name(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {                    \
        Getter(result, count, args, [](const RoomTile& t) { return expr; });                                       \
    }
// Each getter takes the tile id as its one argument.
TILE_GETTER(F_TileGetX, t.x)
TILE_GETTER(F_TileGetY, t.y)
TILE_GETTER(F_TileGetLeft, t.left)
TILE_GETTER(F_TileGetTop, t.top)
TILE_GETTER(F_TileGetWidth, t.width)
TILE_GETTER(F_TileGetHeight, t.height)
TILE_GETTER(F_TileGetDepth, t.depth)
TILE_GETTER(F_TileGetXScale, t.xscale)
TILE_GETTER(F_TileGetYScale, t.yscale)
TILE_GETTER(F_TileGetAlpha, t.alpha)
TILE_GETTER(F_TileGetBlend, t.blend)
TILE_GETTER(F_TileGetVisible, t.visible ? 1 : 0)
TILE_GETTER(F_TileGetBackground, t.background)
#undef TILE_GETTER

void F_TileAdd(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    // The result is set to -1 first, so each later early return (missing background, no current
    // room) leaves -1.
    if (!Code_ArgsGiven(result, count, args, 8)) return;
    Code_SetReal(result, -1);
    const int32_t background = Nearest(args[0]);
    // The background is checked before the room, so a bad background is reported even when no room
    // is current.
    if (!Background_Exists(background)) return Code_Error_ShowRuntime("Background does not exist.", false);
    if (!Run_Room) return;
    // Value-initialised, so any field not assigned below starts at zero.
    RoomTile t{};
    t.background = background;
    t.left = Nearest(args[1]);
    t.top = Nearest(args[2]);
    t.width = Nearest(args[3]);
    t.height = Nearest(args[4]);
    t.x = F(args[5]);
    t.y = F(args[6]);
    t.depth = F(args[7]);
    // A new tile starts unscaled, with the white blend 0xFFFFFF, fully opaque and visible.
    t.xscale = t.yscale = 1;
    t.blend = 0xFFFFFF;
    t.alpha = 1;
    t.visible = 1;
    const int32_t index = Run_Room->AddTile(t); // may move the tile array
    // The id is read back from the array through the returned index, not from t, since t is a
    // local copy.
    Code_SetReal(result, Run_Room->m_tiles[index].id);
}

void F_TileDelete(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    // TileOf only returns the pointer, so the id is looked up again to get the index DeleteTile
    // needs; an unknown id is reported by TileOf and nothing is deleted.
    if (TileOf(result, count, args, 1)) Run_Room->DeleteTile(Run_Room->FindTile(Nearest(args[0])));
}

void F_TileExists(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 1)) return;
    // No report here: an unknown id or the absence of a room gives 0.
    Code_SetReal(result, Run_Room && Run_Room->FindTile(Nearest(args[0])) >= 0 ? 1 : 0);
}

void F_TileFind(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 3)) return;
    // The flag is the third argument as given; without a room the search is skipped and gives -1.
    const int32_t index = Run_Room ? Run_Room->FindTileAt(Nearest(args[0]), Nearest(args[1]), Code_ArgFlag(args[2])) : -1;
    // The built-in answers with the tile's id, not its position in the array, matching what
    // tile_add returns.
    Code_SetReal(result, index >= 0 ? Run_Room->m_tiles[index].id : -1);
}

void F_TileDeleteAt(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    // Without a current room nothing is deleted and nothing is reported.
    if (!Code_ArgsGiven(result, count, args, 3) || !Run_Room) return;
    Run_Room->DeleteTilesAt(Nearest(args[0]), Nearest(args[1]), Code_ArgFlag(args[2]));
}

void F_TileSetPosition(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    // Each setter needs the id plus its values; for an unknown id TileOf reports and the tile is
    // left unchanged, and no setter writes a result.
    if (RoomTile* t = TileOf(result, count, args, 3)) {
        t->x = F(args[1]);
        t->y = F(args[2]);
    }
}

void F_TileSetVisible(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    // Any nonzero flag is stored as 1.
    if (RoomTile* t = TileOf(result, count, args, 2)) t->visible = Code_ArgFlag(args[1]) ? 1 : 0;
}

void F_TileSetBackground(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (RoomTile* t = TileOf(result, count, args, 2)) t->background = Nearest(args[1]);
}

void F_TileSetRegion(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    // The region's four values are rounded to whole numbers, in the order left, top, width,
    // height.
    if (RoomTile* t = TileOf(result, count, args, 5)) {
        t->left = Nearest(args[1]);
        t->top = Nearest(args[2]);
        t->width = Nearest(args[3]);
        t->height = Nearest(args[4]);
    }
}

void F_TileSetDepth(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (RoomTile* t = TileOf(result, count, args, 2)) t->depth = F(args[1]);
}

void F_TileSetScale(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (RoomTile* t = TileOf(result, count, args, 3)) {
        t->xscale = F(args[1]);
        t->yscale = F(args[2]);
    }
}

void F_TileSetBlend(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    // The blend is stored as the rounded integer of the argument.
    if (RoomTile* t = TileOf(result, count, args, 2)) t->blend = Nearest(args[1]);
}

void F_TileSetAlpha(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (RoomTile* t = TileOf(result, count, args, 2)) t->alpha = F(args[1]);
}

// The layer operations: the depth compared in single precision.
void F_TileLayerHide(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    // The layer built-ins do nothing and report nothing when no room is current.
    if (Code_ArgsGiven(result, count, args, 1) && Run_Room) Run_Room->HideTileLayer(F(args[0]));
}

void F_TileLayerShow(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (Code_ArgsGiven(result, count, args, 1) && Run_Room) Run_Room->ShowTileLayer(F(args[0]));
}

void F_TileLayerDelete(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (Code_ArgsGiven(result, count, args, 1) && Run_Room) Run_Room->DeleteTileLayer(F(args[0]));
}

void F_TileLayerShift(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    // The three arguments are passed as single-precision values in the order given.
    if (Code_ArgsGiven(result, count, args, 3) && Run_Room) Run_Room->ShiftTileLayer(F(args[0]), F(args[1]), F(args[2]));
}

void F_TileLayerDepth(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (Code_ArgsGiven(result, count, args, 2) && Run_Room) Run_Room->SetTileLayerDepth(F(args[0]), F(args[1]));
}

void F_TileLayerFind(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 3)) return;
    // Like tile_find, the answer is the found tile's id, or -1 for no match or no room.
    const int32_t index = Run_Room ? Run_Room->FindTileInLayer(F(args[0]), F(args[1]), F(args[2])) : -1;
    Code_SetReal(result, index >= 0 ? Run_Room->m_tiles[index].id : -1);
}

void F_TileLayerDeleteAt(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (Code_ArgsGiven(result, count, args, 3) && Run_Room)
        Run_Room->DeleteTilesInLayerAt(F(args[0]), F(args[1]), F(args[2]));
}
} // namespace

void Tile_RegisterFunctions() {
    // Each count here matches the need its handler passes to Code_ArgsGiven.
    static const BuiltinRegistration table[] = {
        {"tile_add", F_TileAdd, 8},
        {"tile_delete", F_TileDelete, 1},
        {"tile_exists", F_TileExists, 1},
        {"tile_find", F_TileFind, 3},
        {"tile_delete_at", F_TileDeleteAt, 3},
        {"tile_get_x", F_TileGetX, 1},
        {"tile_get_y", F_TileGetY, 1},
        {"tile_get_left", F_TileGetLeft, 1},
        {"tile_get_top", F_TileGetTop, 1},
        {"tile_get_width", F_TileGetWidth, 1},
        {"tile_get_height", F_TileGetHeight, 1},
        {"tile_get_depth", F_TileGetDepth, 1},
        {"tile_get_xscale", F_TileGetXScale, 1},
        {"tile_get_yscale", F_TileGetYScale, 1},
        {"tile_get_alpha", F_TileGetAlpha, 1},
        {"tile_get_blend", F_TileGetBlend, 1},
        {"tile_get_visible", F_TileGetVisible, 1},
        {"tile_get_background", F_TileGetBackground, 1},
        {"tile_set_position", F_TileSetPosition, 3},
        {"tile_set_visible", F_TileSetVisible, 2},
        {"tile_set_background", F_TileSetBackground, 2},
        {"tile_set_region", F_TileSetRegion, 5},
        {"tile_set_depth", F_TileSetDepth, 2},
        {"tile_set_scale", F_TileSetScale, 3},
        {"tile_set_blend", F_TileSetBlend, 2},
        {"tile_set_alpha", F_TileSetAlpha, 2},
        {"tile_layer_hide", F_TileLayerHide, 1},
        {"tile_layer_show", F_TileLayerShow, 1},
        {"tile_layer_delete", F_TileLayerDelete, 1},
        {"tile_layer_shift", F_TileLayerShift, 3},
        {"tile_layer_depth", F_TileLayerDepth, 2},
        {"tile_layer_find", F_TileLayerFind, 3},
        {"tile_layer_delete_at", F_TileLayerDeleteAt, 3},
    };
    Code_Function_AddAll(table);
}
