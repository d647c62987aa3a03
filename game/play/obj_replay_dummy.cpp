// obj_replay_dummy: the ghost of one recorded stretch of play. It waits, invisible, at the first
// sample of its stretch until the level is won and its batch (`checknumber`) comes up; then it
// replays a sample a step. The batch's winner wears a crown, the camera follows it, and its end
// starts the next batch; a failed attempt ends in a pink cloud.
#include "Game_Functions.h"
#include "Game_Sprites.h"
#include "play/Play.h"

#include <cmath>
#include <string_view>

using namespace play;

namespace {
bool Is(CInstance* self, int32_t slot, double value) {
    return Game_Equal(Game_Real(self, slot), value);
}
// The replaying ghost's sample k: x and y.
void MoveToSample(CInstance* self, double k) {
    SetX(self, Game_Element(Game_Slot(self, IV_playX), int32_t(k)).real);
    SetY(self, Game_Element(Game_Slot(self, IV_playY), int32_t(k)).real);
}
double Previous(CInstance* self, GameBuiltinVariable& v) {
    return Game_GetVariable(self, v).real;
}
void DrawPart(CInstance* self, double sprite, double frame, double xscale) {
    Game_Call(B_draw_sprite_ext, self, self,
              {sprite, frame, X(self), Y(self), xscale, Game_GetVariable(self, BV_image_yscale),
               Game_GetVariable(self, BV_image_angle), 16777215, Game_GetVariable(self, BV_image_alpha)});
}
} // namespace

void dwl_Object_obj_replay_dummy_Create_0(CInstance* self, CInstance*) {
    Game_Set(self, IV_playSize, 0);
    Game_Set(self, IV_playCounter, 1);
    Game_SetElement(Game_Slot(self, IV_playX), 0, GameArg(0).v);
    Game_SetElement(Game_Slot(self, IV_playY), 0, GameArg(0).v);
    for (int32_t slot : {IV_active, IV_winner, IV_legs, IV_number, IV_startReset}) Game_Set(self, slot, 0);
}

void dwl_Object_obj_replay_dummy_Step_0(CInstance* self, CInstance* other) {
    // Both kinds compare as the game's values do: reals within epsilon, texts by content.
    const ScriptValue& number = *Game_Slot(self, IV_number);
    const ScriptValue& batch = *Game_Global(GV_checknumber);
    const bool sameKind = (Value_Kind(&number) == VALUE_STRING) == (Value_Kind(&batch) == VALUE_STRING);
    const bool sameBatch = sameKind && (Value_Kind(&number) == VALUE_STRING
                                            ? std::string_view(Game_Text(number)) == Game_Text(batch)
                                            : Game_Equal(number.real, batch.real));
    if (Game_Equal(Global(GV_victory), 1) && sameBatch) Game_Set(self, IV_active, 1);

    const bool active = Is(self, IV_active, 1);
    if (active) {
        // A stretch that followed a death puts the level back as it starts.
        if (Is(self, IV_startReset, 1)) {
            Game_With(self, other, OBJ_controller,
                      [](CInstance* controller, CInstance*) { Game_SetVariable(controller, BV_alarm, 1, 0); });
            Game_Set(self, IV_startReset, 0);
        }
        Game_SetVariable(self, BV_visible, 1);
        const double counter = Game_Real(self, IV_playCounter);
        if (Game_Greater(Game_Real(self, IV_playSize), counter)) {
            MoveToSample(self, counter);
            Game_Set(self, IV_playCounter, counter + 1);
        } else {
            Destroy(self);
        }
    } else if (Game_Greater(Game_Real(self, IV_playSize), 0)) {
        MoveToSample(self, 1);
    }
    if (Is(self, IV_winner, 1) && active) {
        SetGlobal(GV_dummyX, X(self));
        SetGlobal(GV_dummyY, Y(self));
    }
    Game_SetVariable(self, BV_image_alpha, 0.5 + Math_Random(0.5));
    Game_Set(self, IV_legs, Game_Real(self, IV_legs) + 1);
}

void dwl_Object_obj_replay_dummy_Destroy_0(CInstance* self, CInstance* other) {
    if (Game_Equal(Global(GV_victory), 1) && Is(self, IV_winner, 0))
        Game_Call(B_instance_create, self, other, {X(self), Y(self), OBJ_pink_poof});
    if (Is(self, IV_winner, 1)) SetGlobal(GV_checknumber, Global(GV_checknumber) + 1);
}

// Outside the room: only a fall below it ends the ghost.
void dwl_Object_obj_replay_dummy_Other_0(CInstance* self, CInstance*) {
    if (Game_Greater(Y(self), Game_GetVariable(self, BV_room_height).real)) Destroy(self);
}

// The player's look, facing the way the ghost moves.
void dwl_Object_obj_replay_dummy_Draw_0(CInstance* self, CInstance*) {
    const double x = X(self), y = Y(self);
    const double px = Previous(self, BV_xprevious), py = Previous(self, BV_yprevious);
    Game_Set(self, IV_xscale, 1);
    if (Game_Less(x, px)) Game_Set(self, IV_xscale, -1);
    if (Game_Greater(x, px)) Game_Set(self, IV_xscale, 1);
    const double xscale = Game_Real(self, IV_xscale);

    DrawPart(self, SPR_player_torso, 0, xscale);
    if (Game_Equal(x, px))
        DrawPart(self, SPR_player_legs_idle, 0, Game_GetVariable(self, BV_image_xscale).real);
    else if (Game_Less(y, py))
        DrawPart(self, SPR_player_legs_jump, 0, xscale);
    else if (Game_Greater(y, py))
        DrawPart(self, SPR_player_legs_fall, 0, xscale);
    else
        DrawPart(self, SPR_player_legs_run, std::trunc(Game_Real(self, IV_legs)), xscale);
    const double head = Game_Less(x, px) ? 9 : Game_Greater(x, px) ? 17 : 13;
    DrawSprite(self, SPR_player_head, head, x - 16, y - 16);
    if (Is(self, IV_winner, 1))
        Game_Call(B_draw_sprite_ext, self, self,
                  {SPR_crown, 0, x, y - 16, 1, 1, 0, 16777215, Game_GetVariable(self, BV_image_alpha)});
}
