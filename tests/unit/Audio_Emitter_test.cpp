// Emitters, the listener and the falloff models, measured in the rendered output: a sound
// on an emitter falls with distance as each model says and follows the emitter each tick.
#include "Audio_Test.h"

using namespace audiotest;

namespace {
struct AudioEmitterTest : AudioFixture {
    // Level of the tone on emitter e after a tick with the emitter at distance d in front of
    // the listener (the listener faces +z).
    double LevelAt(int32_t e, float d) {
        Audio_EmitterPosition(e, 0, 0, d);
        Sound_Tick();
        Render(1024);
        return Render(4410).Rms();
    }
};
} // namespace

TEST_F(AudioEmitterTest, AnEmittersLevelFallsWithDistanceUnderEachModel) {
    ASSERT_TRUE(Start()) << Trace();
    int32_t e = Audio_CreateEmitter();
    Audio_EmitterFalloff(e, 100, 1000, 1);
    ASSERT_GE(Audio_PlaySoundOn(e, kTone, 1, 1), kFirstVoiceId);
    Audio_SetFalloffModel(0);
    const double reference = LevelAt(e, 100);
    ASSERT_GT(reference, 0.05);
    // Reference 100, maximum 1000, factor 1.
    struct Case {
        int32_t model;
        float distance;
        double gain;
    } cases[] = {
        {0, 400, 1.0},   {0, 2000, 1.0},                     // none
        {1, 400, 0.25},  {1, 2000, 0.05},                    // inverse: ref / (ref + (d - ref))
        {2, 400, 0.25},  {2, 2000, 0.1},  {2, 50, 1.0},      // inverse, clamped to [ref, max]
        {3, 400, 2.0 / 3}, {3, 1000, 0.0},                   // linear: 1 - (d - ref) / (max - ref)
        {4, 400, 2.0 / 3}, {4, 2000, 0.0},                   // linear, clamped
        {5, 400, 0.25},  {5, 2000, 0.05},                    // exponent: (d / ref) ^ -factor
        {6, 400, 0.25},  {6, 2000, 0.1},                     // exponent, clamped
    };
    for (const Case& c : cases) {
        Audio_SetFalloffModel(c.model);
        EXPECT_NEAR(LevelAt(e, c.distance) / reference, c.gain, 0.02) << "model " << c.model << " at " << c.distance;
    }

    // An unknown model is refused and the last one stays.
    Audio_SetFalloffModel(7);
    EXPECT_NE(Trace().find("Attempting to set audio falloff to unknown model\n"), std::string::npos);
    EXPECT_NEAR(LevelAt(e, 400) / reference, 0.25, 0.02);

    // A play at a place carries its own falloff.
    Audio_StopAll();
    Audio_SetFalloffModel(1);
    Audio_PlaySoundAt(kTone, 0, 0, 800, 200, 1000, 1, 1, 1);
    Render(1024);
    EXPECT_NEAR(Render(4410).Rms() / reference, 0.25, 0.02);
}

TEST_F(AudioEmitterTest, VoicesFollowTheirEmitterAtTheTickAndTakeItsGainPitchAndFalloff) {
    ASSERT_TRUE(Start()) << Trace();
    int32_t e = Audio_CreateEmitter();
    Audio_EmitterPosition(e, 0, 0, 100);
    int32_t id = Audio_PlaySoundOn(e, kTone, 1, 1);
    Render(1024);
    const double near = Render(4410).Rms();
    // The position reaches the voice only at the next tick.
    Audio_EmitterPosition(e, 0, 0, 400);
    Render(1024);
    EXPECT_NEAR(Render(4410).Rms() / near, 1.0, 0.02);
    Sound_Tick();
    Render(1024);
    EXPECT_NEAR(Render(4410).Rms() / near, 0.25, 0.02);

    // Falloff applies at once to the playing voices; gain at the tick; negative gain and pitch
    // change nothing.
    Audio_EmitterFalloff(e, 400, 100000, 1);
    Render(1024);
    EXPECT_NEAR(Render(4410).Rms() / near, 1.0, 0.02);
    Audio_EmitterGain(e, -1);
    Audio_EmitterPitch(e, -1);
    Audio_EmitterGain(e, 0.5f);
    EXPECT_FLOAT_EQ(Audio_GetEmitter(e)->pitch, 1.0f);
    Sound_Tick();
    Render(1024);
    EXPECT_NEAR(Render(4410).Rms() / near, 0.5, 0.02);

    // The master gain is the listener's, at once; below 0 it is 0.
    Audio_MasterGain(-3);
    Render(4096);
    EXPECT_NEAR(Render(2048).Rms(), 0.0, 1e-4);
    Audio_MasterGain(1);

    // A stopped voice leaves its emitter at the tick.
    Audio_StopSound(id);
    Sound_Tick();
    for (int32_t i = 0; i < Audio_GetEmitter(e)->voiceCount; ++i)
        EXPECT_EQ(Audio_GetEmitter(e)->voices[i], nullptr);
}

TEST_F(AudioEmitterTest, EmittersAreReusedWithTheirSettingsAndTheTableGrowsByEight) {
    ASSERT_TRUE(Start()) << Trace();
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(Audio_CreateEmitter(), i);
    Audio_EmitterGain(1, 0.25f);
    int32_t id = Audio_PlaySoundOn(1, kTone, 1, 1);
    Audio_FreeEmitter(1);
    EXPECT_FALSE(Audio_IsPlaying(id)); // its plain voices stop with it
    EXPECT_FALSE(Audio_EmitterExists(1));
    EXPECT_EQ(Audio_PlaySoundOn(1, kTone, 0, 1), -1);
    EXPECT_NE(Trace().find("Audio_PlaySound Attempting to play sound on inactive emitter 1\n"), std::string::npos);
    EXPECT_EQ(Audio_PlaySoundOn(50, kTone, 0, 1), -1);
    EXPECT_EQ(Audio_CreateEmitter(), 1);
    EXPECT_FLOAT_EQ(Audio_GetEmitter(1)->gain, 0.25f);

    EXPECT_EQ(Audio_EmitterTableLength(), 8);
    for (int32_t i = 3; i < 8; ++i)
        Audio_CreateEmitter();
    EXPECT_EQ(Audio_CreateEmitter(), 8);
    EXPECT_EQ(Audio_EmitterTableLength(), 16);
    Audio_EmitterPosition(99, 1, 2, 3); // outside the table: ignored
}
