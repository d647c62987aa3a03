// Script_Sound: every sound effect of the game is played here, at the player's sound volume and
// a pitch of its own. Pitch and gain belong to the sound, not to the voice, so both are set on
// the sound just before the play: the play starts with that pitch, and voices of the sound that
// are still playing take the new volume too.
#include "Game_Functions.h"
#include "Game_Services.h"

namespace {
// The play itself, once the caller's `sound` and `channel` are set: gain at once (time 0),
// never looping, the voice id dropped.
void PlaySound(CInstance* self, CInstance* other) {
    const ScriptValue& sound = *Game_Slot(self, IV_sound);
    Game_Call(B_audio_sound_gain, self, other, {sound, *Game_Global(GV_soundVolume), 0});
    Game_Call(B_audio_play_sound, self, other, {sound, *Game_Slot(self, IV_channel), 0});
}
} // namespace

// play_sound(sound, priority): a pitch in [0.8, 1.2).
ScriptValue* dwl_Script_play_sound(CInstance* self, CInstance* other, ScriptValue* result, int32_t argumentCount,
                                   ScriptValue** arguments) {
    const ScriptValue& sound = Game_Arg(argumentCount, arguments, 0);
    Game_Assign(Game_Slot(self, IV_sound), &sound);
    Game_Assign(Game_Slot(self, IV_channel), &Game_Arg(argumentCount, arguments, 1));
    Game_Call(B_audio_sound_pitch, self, other, {sound, Math_Random(0.4) + 0.8});
    PlaySound(self, other);
    return result;
}

// play_sound_select_pitch(sound, priority, pitch).
ScriptValue* dwl_Script_play_sound_select_pitch(CInstance* self, CInstance* other, ScriptValue* result,
                                                int32_t argumentCount, ScriptValue** arguments) {
    const ScriptValue& sound = Game_Arg(argumentCount, arguments, 0);
    Game_Assign(Game_Slot(self, IV_sound), &sound);
    Game_Assign(Game_Slot(self, IV_channel), &Game_Arg(argumentCount, arguments, 1));
    Game_Assign(Game_Slot(self, IV_pitch), &Game_Arg(argumentCount, arguments, 2));
    Game_Call(B_audio_sound_pitch, self, other, {sound, *Game_Slot(self, IV_pitch)});
    PlaySound(self, other);
    return result;
}
