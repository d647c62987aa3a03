// Audio_Device: the OpenAL device and context both sound systems play on, and the loopback
// device tests mix through by hand.
#include "Files/Sound/Audio_Device.h"
#include "Files/Code/Code_Console.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/alut.h>

namespace {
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

bool AudioDevice_Open() {
    if (g_device) return true;
    g_loopback = g_loopbackWanted;
    if (g_loopback) {
        g_device = alcLoopbackOpenDeviceSOFT(nullptr);
        const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT,
                                     ALC_SHORT_SOFT,           ALC_FREQUENCY,   g_frequency,
                                     0};
        if (g_device) g_context = alcCreateContext(g_device, attributes);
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
        AudioDevice_Close();
        return false;
    }
    g_alut = alutInitWithoutContext(nullptr, nullptr) == AL_TRUE;
    if (!g_alut) TraceConsole->Output("ALUT Error : %s\n", alutGetErrorString(alutGetError()));
    return true;
}

void AudioDevice_Close() {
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
