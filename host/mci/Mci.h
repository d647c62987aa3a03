// mci: a media-control command interpreter. It carries out the command strings the runner
// and scripts send: MP3 files opened under an alias as "mpegvideo" devices (decoded whole by
// libmpg123 into one OpenAL buffer played on a source of its own, in the OpenAL context that
// is current), and the "cdaudio" device, which here is a drive with no disc. Anything else
// (other commands, other device types, recording, saving) is refused with an error code.
// Main thread only; every command finishes before it returns ("wait" changes nothing).
#pragma once
#include <functional>
#include <string>

namespace host::mci {

enum Error : int {
    kOk = 0,
    kUnknownCommand = 257,
    kBadDeviceType,
    kNotOpen,
    kBadParameter,
    kMissingParameter,
    kCannotOpenFile,
    kAliasInUse,
    kNoAudioOutput,
    kNotReady,
    kOutOfRange,
};

// Carries out one command; answer gets the device's answer (empty when it gives none).
int SendString(const std::string& command, std::string* answer);
// The text of an error code.
std::string ErrorString(int code);
// Closes every open alias (before the OpenAL context goes).
void CloseAll();
// How many aliases are open (tests).
int OpenCount();

// Test seam: the "cdaudio" device. Set, it gets every command addressed to "cdaudio" as sent
// and answers it; empty, the drive with no disc answers "false" to "status cdaudio media
// present" and succeeds at opening and closing only.
using CdAudioDevice = std::function<int(const std::string& command, std::string* answer)>;
void SetCdAudioDevice(CdAudioDevice device);

} // namespace host::mci
