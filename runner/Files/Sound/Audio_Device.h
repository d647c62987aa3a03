// Audio_Device: the OpenAL device and context both sound systems play on, and the loopback
// device tests mix through by hand.
#pragma once
#include <cstdint>

// Opens the default device (or, after AudioDevice_UseLoopback, a loopback device), makes
// its context current for the whole process and starts freealut without a context of its
// own. False, with a trace line, when there is no device or no context.
bool AudioDevice_Open();
// Starts opening the default device on a thread of its own, so that the next AudioDevice_Open
// (which waits for it, reports as it would and makes the context current) finds it open.
void AudioDevice_OpenAhead();
// Ends freealut, releases the context and closes the device; nothing when none is open.
void AudioDevice_Close();
bool AudioDevice_IsOpen();

// Test seam: the next AudioDevice_Open makes a loopback device mixing 16-bit stereo at
// frequency frames per second, which advances only through AudioDevice_Render.
void AudioDevice_UseLoopback(bool loopback, int32_t frequency = 44100);
// Loopback only: mixes frames stereo frames into out (2 × frames values). False when the
// open device is not a loopback device.
bool AudioDevice_Render(int16_t* out, int32_t frames);
