// How a player's life ends: the spike, exit and checkpoint contacts, the editor's removal, and
// the Destroy event that every end runs once. At a checkpoint and at every end the positions
// the controller recorded since the last checkpoint go to a new replay ghost.
#include "Game_Functions.h"
#include "play/Play.h"

#include <cmath>

using namespace play;

namespace {
CInstance* Controller(CInstance* self) {
    return Find(self, OBJ_controller);
}
double ReplayCount(CInstance* controller) {
    return controller ? Game_Real(controller, IV_replayCount) : 0;
}
// The real of a value's element 0 (the value itself when it is no array).
double First(ScriptValue* value) {
    return Value_Kind(value) == VALUE_ARRAY ? Game_Element(value, 0).real : value->real;
}

// Where a ghost is made: at the controller's first recorded position (a checkpoint reached)
// or at the cell centre of the marker it belongs to (a player's end).
enum class GhostAt { RecordStart, Marker };

// Makes a ghost at every primed checkpoint, or at every start when none is primed, and hands
// the recording (entries 0 to replayCount - 1) to the last one made; null when none was made.
CInstance* HandOver(CInstance* self, CInstance* other, GhostAt at) {
    CInstance* controller = Controller(self);
    CInstance* ghost = nullptr;
    auto make = [&](CInstance* marker) {
        double gx = X(marker) + 16, gy = Y(marker) + 16;
        if (at == GhostAt::RecordStart) {
            gx = controller ? First(Game_Slot(controller, IV_replayX)) : 0;
            gy = controller ? First(Game_Slot(controller, IV_replayY)) : 0;
        }
        ghost = Find(self, Game_Call(B_instance_create, self, other, {gx, gy, OBJ_replay_dummy}).real);
    };
    Game_Set(self, IV_isStart, 1);
    Game_With(self, other, OBJ_checkpoint, [&](CInstance* checkpoint, CInstance*) {
        if (!Game_Equal(Game_Real(checkpoint, IV_prime), 1)) return;
        make(checkpoint);
        Game_Set(self, IV_isStart, 0);
    });
    if (Game_True(Game_Real(self, IV_isStart)))
        Game_With(self, other, OBJ_start, [&](CInstance* start, CInstance*) { make(start); });

    // With no marker there is no ghost to fill: the recording is simply dropped.
    Game_Set(self, IV_i, 0);
    if (!ghost || !controller) return ghost;
    const double count = ReplayCount(controller);
    while (Game_Less(Game_Real(self, IV_i), count)) {
        const int32_t i = int32_t(Game_Real(self, IV_i));
        Game_Set(ghost, IV_playSize, count);
        Game_SetElement(Game_Slot(ghost, IV_playX), i, Game_Element(Game_Slot(controller, IV_replayX), i));
        Game_SetElement(Game_Slot(ghost, IV_playY), i, Game_Element(Game_Slot(controller, IV_replayY), i));
        Game_Set(self, IV_i, i + 1);
    }
    return ghost;
}
} // namespace

// A spike kills, except while the level is being reset.
void dwl_Object_obj_player_Collision_16(CInstance* self, CInstance*) {
    if (Game_Equal(Global(GV_reset), 0)) Destroy(self);
}

// The exit wins the level.
void dwl_Object_obj_player_Collision_13(CInstance* self, CInstance*) {
    SetGlobal(GV_victory, 1);
    SetGlobal(GV_victoryTimer, 60);
    Destroy(self);
}

// A checkpoint not yet primed (and shown: hardcore play hides them) becomes the spawn point and
// closes a recorded stretch.
void dwl_Object_obj_player_Collision_21(CInstance* self, CInstance* other) {
    if (!Game_Equal(Game_Real(other, IV_prime), 0) || !Game_Equal(Game_GetVariable(other, BV_visible).real, 1)) return;
    Game_With(self, other, OBJ_checkpoint, [](CInstance* checkpoint, CInstance*) { Game_Set(checkpoint, IV_active, 0); });
    Game_Set(other, IV_prime, 1);
    if (CInstance* ghost = HandOver(self, other, GhostAt::RecordStart)) {
        Game_Set(ghost, IV_winner, 1);
        Game_Set(ghost, IV_number, Global(GV_checknumber));
        Game_Set(ghost, IV_startReset, Global(GV_checkreset));
    }
    SetGlobal(GV_checknumber, Global(GV_checknumber) + 1);
    SetGlobal(GV_checkreset, 0);
    if (CInstance* controller = Controller(self)) Game_Set(controller, IV_replayCount, 0);
}

// The editor removes a player left in the level (no Space test, unlike the pieces).
void dwl_Object_obj_player_Mouse_1(CInstance* self, CInstance*) {
    if (Exists(self, OBJ_mouse)) Destroy(self);
}

void dwl_Object_obj_player_Destroy_0(CInstance* self, CInstance* other) {
    const bool won = !Game_Equal(Global(GV_victory), 0);
    CInstance* controller = Controller(self);
    if (!won) {
        if (controller) Game_SetVariable(controller, BV_alarm, 60, 0);
    } else {
        SetGlobal(GV_reset, 1);
    }
    SetGlobal(GV_drugMode, 0);

    CInstance* ghost = HandOver(self, other, GhostAt::Marker);
    if (ghost) Game_Set(ghost, IV_number, Global(GV_checknumber));
    SetGlobal(GV_checkreset, 1);
    if (Game_Equal(Global(GV_victory), 1)) {
        if (ghost) Game_Set(ghost, IV_winner, 1);
        SetGlobal(GV_checknumber, 0);
    }
    if (controller) Game_Set(controller, IV_replayCount, 0);
    for (int32_t object : {OBJ_cursor, OBJ_portalgun, OBJ_portal_blue, OBJ_portal_orange})
        Game_DestroyAll(self, other, object);
    if (won) return;

    // Blood: the room holds at least `blood` drops afterwards.
    const double blood = Global(GV_blood);
    const double drops = Game_Call(B_instance_number, self, other, {OBJ_blood}).real;
    if (Game_Greater(blood, 0) && Game_Greater(blood, drops)) {
        for (int i = 0, n = int(std::trunc(blood - drops)); i < n; ++i) {
            const double bx = X(self) + Math_Random(32) - 16;
            const double by = Y(self) + Math_Random(32) - 16;
            Game_Call(B_instance_create, self, other, {bx, by, OBJ_blood});
        }
    }
    // One of three death sounds, the middle one twice as likely (round goes to even on .5).
    const double k = std::nearbyint(Math_Random(2)) + 1;
    Script(dwl_Script_play_sound, self, other, {k - 1, 3});
}
