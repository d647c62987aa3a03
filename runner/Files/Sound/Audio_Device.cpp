// Audio_Device: the OpenAL device and context both sound systems play on, and the loopback
// device tests mix through by hand.
#include "Files/Sound/Audio_Device.h"
#include "Files/Code/Code_Console.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/alut.h>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <mutex>
#include <thread>

namespace {
// The sound libraries keep quiet on the terminal: without a sound device OpenAL Soft's log and
// ALSA's error lines (each probe of a missing card prints several) would bury the one line that
// says sound is off. A log level the user sets stays.
void SilentAlsa(const char*, int, const char*, int, const char*, ...) {}
void QuietSoundLibraries() {
    static std::once_flag once;
    std::call_once(once, [] {
        setenv("ALSOFT_LOGLEVEL", "0", 0);
        // OpenAL Soft loads ALSA itself; loaded here first and kept, the same library keeps the
        // silent handler.
        if (void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL)) {
            using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
            if (auto set = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler")))
                set(SilentAlsa);
        }
    });
}

// The default device opened ahead on a thread of its own, for the next AudioDevice_Open.
struct Ahead {
    std::mutex lock;
    std::thread thread;
    bool opened = false; // the thread ran: its device (or none) is the answer
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
};
Ahead& TheAhead() {
    static Ahead* ahead = new Ahead; // outlives the exit handlers that wait for its thread
    return *ahead;
}

// Waits for the device opened ahead and takes it; false when none was opened ahead.
bool TakeAhead(ALCdevice** device, ALCcontext** context) {
    Ahead& a = TheAhead();
    std::lock_guard<std::mutex> hold(a.lock);
    if (a.thread.joinable()) a.thread.join();
    bool opened = a.opened;
    *device = a.device;
    *context = a.context;
    a.opened = false;
    a.device = nullptr;
    a.context = nullptr;
    return opened;
}

void CloseUnused(ALCdevice* device, ALCcontext* context) {
    if (context) alcDestroyContext(context);
    if (device) alcCloseDevice(device);
}

ALCdevice* g_device = nullptr;
ALCcontext* g_context = nullptr;
bool g_alut = false;
bool g_loopbackWanted = false;
bool g_loopback = false;
int32_t g_frequency = 44100;
} // namespace

void AudioDevice_UseLoopback(bool loopback, int32_t frequency) {
    g_loopbackWanted = loopback;
    g_frequency = frequency;
}

void AudioDevice_OpenAhead() {
    QuietSoundLibraries();
    Ahead& a = TheAhead();
    std::lock_guard<std::mutex> hold(a.lock);
    if (g_device || a.thread.joinable() || a.opened) return;
    a.thread = std::thread([&a] {
        a.device = alcOpenDevice(nullptr);
        if (a.device) a.context = alcCreateContext(a.device, nullptr);
        a.opened = true;
    });
    // A program that ends before its sound starts waits for the thread rather than leave it running.
    static const bool waitAtExit = (std::atexit([] {
                                        ALCdevice* device;
                                        ALCcontext* context;
                                        TakeAhead(&device, &context);
                                        CloseUnused(device, context);
                                    }),
                                    true);
    (void)waitAtExit;
}

bool AudioDevice_Open() {
    if (g_device) return true;
    QuietSoundLibraries();
    g_loopback = g_loopbackWanted;
    ALCdevice* aheadDevice;
    ALCcontext* aheadContext;
    bool ahead = TakeAhead(&aheadDevice, &aheadContext);
    if (g_loopback) CloseUnused(aheadDevice, aheadContext);
    if (g_loopback) {
        g_device = alcLoopbackOpenDeviceSOFT(nullptr);
        const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT,
                                     ALC_SHORT_SOFT,           ALC_FREQUENCY,   g_frequency,
                                     0};
        if (g_device) g_context = alcCreateContext(g_device, attributes);
    } else if (ahead) {
        g_device = aheadDevice;
        g_context = aheadContext;
    } else {
        g_device = alcOpenDevice(nullptr);
        if (g_device) g_context = alcCreateContext(g_device, nullptr);
    }
    // The failures are told as freealut tells them when it opens the device itself.
    ALenum failure = !g_device ? ALUT_ERROR_OPEN_DEVICE
                     : !g_context ? ALUT_ERROR_CREATE_CONTEXT
                     : !alcMakeContextCurrent(g_context) ? ALUT_ERROR_MAKE_CONTEXT_CURRENT
                                                         : ALUT_ERROR_NO_ERROR;
    if (failure != ALUT_ERROR_NO_ERROR) {
        TraceConsole->Output("ALUT Error : %s\n", alutGetErrorString(failure));
        std::fprintf(stderr, "warpline: sound is off: no sound device could be opened\n");
        AudioDevice_Close();
        return false;
    }
    g_alut = alutInitWithoutContext(nullptr, nullptr) == AL_TRUE;
    if (!g_alut) TraceConsole->Output("ALUT Error : %s\n", alutGetErrorString(alutGetError()));
    return true;
}

void AudioDevice_Close() {
    ALCdevice* aheadDevice;
    ALCcontext* aheadContext;
    TakeAhead(&aheadDevice, &aheadContext);
    CloseUnused(aheadDevice, aheadContext);
    if (g_alut) alutExit();
    g_alut = false;
    if (g_context) {
        if (alcGetCurrentContext() == g_context) alcMakeContextCurrent(nullptr);
        alcDestroyContext(g_context);
    }
    if (g_device) alcCloseDevice(g_device);
    g_context = nullptr;
    g_device = nullptr;
    g_loopback = false;
}

bool AudioDevice_IsOpen() {
    return g_device != nullptr;
}

bool AudioDevice_Render(int16_t* out, int32_t frames) {
    if (!g_device || !g_loopback || frames < 0) return false;
    alcRenderSamplesSOFT(g_device, out, frames);
    return true;
}
