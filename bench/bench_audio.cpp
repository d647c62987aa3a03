// The audio engine on OpenAL Soft's loopback device: CPU per frame of the audio tick with 0,
// 32 and 128 playing voices; of the tick with the streaming pass for 32 Ogg streams; and the
// samples from audio_play_sound to the first sample heard, for a plain sample (streaming
// threads pumped at once) and for a stream served by the real 16 ms threads in real time;
// and the time shut-down takes to join the four streaming threads.
#include "Files/Option/Option_Main.h"
#include "Files/Sound/Audio_Device.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Audio_Ogg.h"
#include "Files/Sound/Sound_Services.h"

#include <AL/al.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {
constexpr int32_t kFrame = 706; // 16 ms at 44100 Hz
std::string g_ogg;              // long.ogg: 3 s of mono at 44100 Hz

enum { kTone = 0, kStream = 1 };

// The engine on a loopback device with a plain looping tone and a compressed Ogg stream.
void StartEngine(bool manualThreads, int32_t sources) {
    AudioDevice_UseLoopback(true);
    OggAudio_SetManual(manualThreads);
    Options.newAudioEngine = true;
    Sound_InitSystem();
    if (sources != 128) Audio_SetChannelCount(sources);
    Audio_ResizeSamples(2);
    std::vector<int16_t> tone(44100);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = int16_t(12000 * std::sin(2 * M_PI * 441 * double(i) / 44100));
    AudioSample* plain = new AudioSample;
    plain->Load(nullptr, "tone.wav", 101, 1, -1);
    alGenBuffers(1, &plain->buffer);
    alBufferData(plain->buffer, AL_FORMAT_MONO16, tone.data(), ALsizei(tone.size() * 2), 44100);
    AudioSample* stream = new AudioSample;
    stream->Load(nullptr, "long.ogg", 102, 1, -1);
    stream->data = (const uint8_t*)g_ogg.data();
    stream->dataSize = int32_t(g_ogg.size());
    Audio_SetSample(kTone, plain);
    Audio_SetSample(kStream, stream);
}

void EndEngine() {
    Sound_End();
    Sound_FreeAll();
    AudioDevice_UseLoopback(false);
    OggAudio_SetManual(false);
}

void Mix(int32_t frames) {
    static std::vector<int16_t> out;
    out.resize(size_t(frames) * 2);
    AudioDevice_Render(out.data(), frames);
}

void BM_AudioTick(benchmark::State& state) {
    int32_t voices = int32_t(state.range(0));
    StartEngine(true, voices > 127 ? voices + 1 : 128);
    for (int32_t i = 0; i < voices; ++i)
        Audio_PlaySound(kTone, 1, 1);
    Mix(kFrame);
    for (auto _ : state)
        Sound_Tick();
    state.counters["voices"] = double(voices);
    EndEngine();
}
BENCHMARK(BM_AudioTick)->Arg(0)->Arg(32)->Arg(128)->Unit(benchmark::kMicrosecond);

// The tick and one pass of the four streaming threads per frame (the mixing is OpenAL's and
// is left out of the time).
void BM_AudioTickWithStreams(benchmark::State& state) {
    StartEngine(true, 128);
    for (int i = 0; i < 32; ++i)
        Audio_PlaySound(kStream, 1, 1);
    for (auto _ : state) {
        Sound_Tick();
        OggAudio_Pump();
        state.PauseTiming();
        Mix(kFrame);
        state.ResumeTiming();
    }
    state.counters["streams"] = 32;
    EndEngine();
}
BENCHMARK(BM_AudioTickWithStreams)->Unit(benchmark::kMicrosecond);

// Frames mixed from the play until the first sample heard; real time when paced.
int64_t SamplesToFirstSound(int32_t sample, bool pumped, bool paced) {
    std::vector<int16_t> out(128);
    int32_t id = Audio_PlaySound(sample, 1, 0);
    if (pumped) OggAudio_Pump();
    int64_t frames = 0;
    auto start = std::chrono::steady_clock::now();
    while (frames < 44100) {
        AudioDevice_Render(out.data(), 64);
        for (int i = 0; i < 64; ++i)
            if (std::abs(out[size_t(2 * i)]) > 64) {
                Audio_StopSound(id);
                return frames + i;
            }
        frames += 64;
        if (paced) std::this_thread::sleep_until(start + std::chrono::microseconds(frames * 1000000 / 44100));
    }
    Audio_StopSound(id);
    return -1;
}

void BM_PlayToFirstSample(benchmark::State& state) {
    const bool stream = state.range(0) != 0;
    StartEngine(!stream, 128);
    int64_t total = 0, worst = 0, n = 0;
    for (auto _ : state) {
        int64_t s = SamplesToFirstSound(stream ? kStream : kTone, !stream, stream);
        total += s;
        worst = std::max(worst, s);
        ++n;
        Sound_Tick();
        if (!stream) OggAudio_Pump();
        Mix(4096);
    }
    state.counters["samples_mean"] = n ? double(total) / double(n) : 0;
    state.counters["samples_worst"] = double(worst);
    EndEngine();
}
BENCHMARK(BM_PlayToFirstSample)->Arg(0)->Iterations(50)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlayToFirstSample)->Arg(1)->Iterations(20)->Unit(benchmark::kMillisecond);
// Shut-down of the engine with its four real streaming threads serving 32 streams that have
// been playing for 300 ms (past the first fills of their buffers).
void BM_StreamingShutdown(benchmark::State& state) {
    for (auto _ : state) {
        StartEngine(false, 128);
        for (int i = 0; i < 32; ++i)
            Audio_PlaySound(kStream, 1, 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        auto start = std::chrono::steady_clock::now();
        g_OggAudio.Shutdown();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        EndEngine();
    }
}
BENCHMARK(BM_StreamingShutdown)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv) {
    std::ifstream in(std::string(WARPLINE_SOUND_FIXTURES) + "/long.ogg", std::ios::binary);
    g_ogg.assign((std::istreambuf_iterator<char>(in)), {});
    if (g_ogg.empty()) {
        std::fprintf(stderr, "bench_audio: no %s/long.ogg (build the test games first)\n", WARPLINE_SOUND_FIXTURES);
        return 1;
    }
    ::setenv("ALSOFT_DRIVERS", "null", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
