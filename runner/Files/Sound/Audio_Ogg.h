// Audio_Ogg: Ogg Vorbis decoding for the audio engine. Stream-like samples play through
// streaming channels, one per OpenAL source, served by four threads that wake every 16 ms;
// decode-whole samples become one OpenAL buffer at preparation (DecompressOgg).
#pragma once
#include "Platform/Mutex.h"
#include "Platform/Thread.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>

struct AudioSample;
struct AudioVoice;
struct SOggChannel;

constexpr int32_t kOggBufferBytes = 32768;

// Commands the main thread posts to a channel (under its thread's mutex).
enum : uint8_t { kOggPlay = 1, kOggLoop = 2, kOggPause = 4, kOggStop = 8 };

class COggThread {
  public:
    // Shared with the main thread (under mutex).
    char errorText[2048] = {};
    bool errorPending = false;
    bool quit = false;

    bool started = false;
    SOggChannel* channels = nullptr;
    int32_t channelCount = 0;
    int32_t threadIndex = 0;
    uint8_t* decodeBuffer = nullptr;
    uint8_t* snapshot = nullptr;
    Mutex* mutex = nullptr;
    Thread thread;

    // Makes the channels (sources t, t + k, t + 2k ... of the source array) and their
    // buffers and starts the thread; false (record freed) when the thread cannot start.
    bool Create(int32_t index, int32_t threadCount, int32_t channelsPerThread);
    void Free();

    void PostPlay(int32_t slot, AudioSample* sample, bool loop);
    void PostStop(int32_t slot);
    void PostPause(int32_t slot, bool pause);
    // Thread side: appends one formatted message to the error text.
    void AddError(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void ReportErrors();
    void Quit();

    // One pass of the streaming loop (the thread runs it every period); false once quit was
    // read.
    bool Pass();
    void StopAll();
    // Wakes the thread from its wait between passes so that it sees quit at once.
    void Wake();

  private:
    static uint32_t Run(Thread* thread);
    // The wait between passes, cut short by Wake.
    std::mutex m_wakeLock;
    std::condition_variable m_wake;
    bool m_woken = false;
};

class COggAudio {
  public:
    COggThread* threads = nullptr;
    int32_t threadCount = 0;
    int32_t channelCount = 0;
    int32_t watchedChannel = -1;

    void Init(int32_t threadCount, int32_t channels, int32_t watchedChannel);
    bool PlaySound(int32_t sourceIndex, AudioSample* sample, bool loop);
    void StopSound(int32_t sourceIndex);
    void PauseSound(int32_t sourceIndex);
    void ResumeSound(int32_t sourceIndex);
    void Update(AudioVoice** voices, int32_t voiceCount, AudioVoice* musicVoice);
    void Shutdown();
    // The thread serving a channel (started on first use) and the channel's slot in it; null
    // when the thread cannot be had.
    COggThread* GetThread(int32_t channel, int32_t* slot);
    static float GetLength(AudioSample*) { return 0.0f; }

  private:
    void SetPaused(int32_t sourceIndex, bool pause);
};

extern COggAudio g_OggAudio;

// Decodes a decode-whole sample's Ogg bytes into a new OpenAL buffer; 0 on failure.
uint32_t DecompressOgg(AudioSample* sample);

// Test seam: with manual set, threads are not started as system threads; OggAudio_Pump runs
// one pass of every thread record on the caller's thread instead.
void OggAudio_SetManual(bool manual);
void OggAudio_Pump();
// Test seam: called on the streaming side right after a pass has taken its commands, where
// the main thread may post again before the pass acts on them.
extern void (*OggAudio_AfterSnapshot)();
