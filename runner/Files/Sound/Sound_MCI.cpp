// Sound_MCI: the older system's MP3 music and the CD drive, as media-control command strings.
#include "Files/Sound/Sound_MCI.h"
#include "Files/Code/Code_Console.h"
#include "Files/Sound/Sound_Main.h"
#include "Files/Sound/Sound_Services.h"
#include "Platform/MemoryManager.h"

#include <cctype>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace {
// Both the music command buffer and the error-text buffer use this size, so a formatted music
// command may be at most 1023 characters long.
constexpr int32_t kCommandSize = 1024;
// This is the number in the alias of the open music ("MediaFile" followed by the number). It is 0
// while no alias is open, and it is raised before each open, so every new file gets a new alias
// name.
int32_t g_counter = 0;

// The error text of a failed command (at most 1023 characters).
std::string ErrorText(int32_t code) {
    char text[kCommandSize];
    Sound_MciErrorText(code, text, sizeof text);
    return text;
}

// Sends the formatted command; a failure prints failure with the error text added last.
bool SendMusic(char* answer, int32_t answerSize, const char* failure, const char* subject, const char* format, ...) {
    char command[kCommandSize];
    va_list args;
    va_start(args, format);
    int length = std::vsnprintf(command, sizeof command, format, args);
    va_end(args);
    // A command that would be cut short by the buffer is not sent at all, and no message is
    // printed for it.
    if (length < 0 || length >= int(sizeof command)) return false;
    int32_t code = Sound_MciSend(command, answer, answerSize);
    if (code == 0) return true;
    std::string text = ErrorText(code);
    if (subject) TraceConsole->Output(failure, subject, text.c_str());
    else TraceConsole->Output(failure, text.c_str());
    return false;
}

// Matches whole strings only: after the loop, a shorter string whose text is a prefix of the other
// ends on a 0 facing a letter, so the result is false.
bool EqualsIgnoringCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
    return *a == *b;
}

// The music alias's mode ("" when it cannot be told).
std::string MusicMode() {
    // The answer starts empty, so if the send fails or gives no answer, the result is "" and it
    // matches none of the modes the callers test for.
    char answer[kCommandSize] = "";
    if (!SendMusic(answer, sizeof answer, "error getting mp3 status - %s\n", nullptr, "status MediaFile%d mode",
                   g_counter))
        return "";
    return answer;
}
} // namespace

void MCI_PlayMusic(const char* name, bool loop) {
    if (!name) return;
    // A name starting with a slash or backslash is used as it stands. Any other name is joined to
    // the game directory, so "music/a.mp3" becomes that directory followed by "music/a.mp3".
    std::string path = name[0] == '\\' || name[0] == '/' ? name : std::string(Sound_GameDirectory()) + name;
    for (char& c : path)
        if (c == '\\') c = '/';
    // The path is one quoted word of the command: a name holding a quote is refused, so no
    // name can end the word early and add words of its own.
    const char* refused = path.find('"') != std::string::npos    ? "the name holds a double quote"
                          : path.size() > size_t(kCommandSize) - 64 ? "the name is too long"
                                                                     : nullptr;
    // The path stays alive until the function returns, because p points into it.
    const char* p = path.c_str();
    if (refused) {
        TraceConsole->Output("error opening mp3 file %s - %s\n", p, refused);
        return;
    }
    // The counter is raised before the open, so the first play after a reset opens MediaFile1 and
    // every later command here names that same alias.
    ++g_counter;
    SendMusic(nullptr, 0, "error opening mp3 file %s - %s\n", p, "open \"%s\" type mpegvideo alias MediaFile%d", p,
              g_counter);
    SendMusic(nullptr, 0, "error opening set file time format for %s - %s\n", p,
              "set MediaFile%d time format milliseconds", g_counter);
    SendMusic(nullptr, 0, "error opening set file seek exactly for %s - %s\n", p, "set MediaFile%d seek exactly on",
              g_counter);
    SendMusic(nullptr, 0, "error playing file for %s - %s\n", p, loop ? "play MediaFile%d repeat" : "play MediaFile%d",
              g_counter);
    // Without a hardware object the music starts at full volume.
    SoundHardware* hardware = Sound_Hardware();
    MCI_SetMusicVolume(hardware ? hardware->musicVolume : 1.0f);
}

void MCI_SetMusicVolume(float volume) {
    // With no alias open there is nothing to set.
    if (g_counter == 0) return;
    // Volumes outside 0..1 (a fade overshooting, a script's value) are held at the ends.
    if (!(volume >= 0.0f)) volume = 0.0f;
    if (volume > 1.0f) volume = 1.0f;
    // The command takes a value from 0 to 1000, so a volume of 0.5 is sent as 500. The check above
    // also sends NaN to 0, because NaN fails every comparison.
    int value = int(volume * 1000.0f);
    char command[64];
    std::snprintf(command, sizeof command, "setaudio MediaFile%d volume to %d", g_counter, value);
    int32_t code = Sound_MciSend(command, nullptr, 0);
    if (code != 0)
        TraceConsole->Output("error setting mp3 volume to %g(%d) - %s\n", double(volume), value, ErrorText(code).c_str());
}

bool MCI_MusicActive() {
    std::string mode = MusicMode();
    // Paused music counts as active, while stopped music and a failed status query do not.
    return EqualsIgnoringCase(mode.c_str(), "playing") || EqualsIgnoringCase(mode.c_str(), "paused");
}

bool MCI_MusicIsPlaying() {
    return EqualsIgnoringCase(MusicMode().c_str(), "playing");
}

void MCI_StopMusic() {
    // Nothing is queried while no alias is open.
    if (g_counter == 0) return;
    std::string mode = MusicMode();
    // Playing or paused music is first moved back to the start and stopped, and then it is closed
    // below.
    if (EqualsIgnoringCase(mode.c_str(), "playing") || EqualsIgnoringCase(mode.c_str(), "paused")) {
        SendMusic(nullptr, 0, "error stopping mp3 file seeking - %s\n", nullptr, "seek MediaFile%d to start", g_counter);
        SendMusic(nullptr, 0, "error stopping mp3 - %s\n", nullptr, "stop MediaFile%d", g_counter);
    } else if (!EqualsIgnoringCase(mode.c_str(), "stopped")) {
        // Any other answer, including "" from a failed query, leaves the alias open and the
        // counter unchanged.
        return;
    }
    // Music that ended by itself is closed too, so no alias stays open behind the counter.
    SendMusic(nullptr, 0, "error closing mp3 - %s\n", nullptr, "close MediaFile%d", g_counter);
    // Setting the counter to 0 marks that no alias is open, so a later volume change or stop sends
    // nothing.
    g_counter = 0;
}

void MCI_PauseMusic() {
    SendMusic(nullptr, 0, "error pausing mp3 file - %s\n", nullptr, "pause MediaFile%d", g_counter);
}

void MCI_ResumeMusic() {
    SendMusic(nullptr, 0, "error resuming mp3 file - %s\n", nullptr, "resume MediaFile%d", g_counter);
}

int32_t MCI_AliasCounter() {
    return g_counter;
}

void MCI_Reset() {
    // This only forgets the counter and sends no command, so any alias still open has to be closed
    // by other means.
    g_counter = 0;
}

// ---- The CD drive ---------------------------------------------------------------------------

namespace {
// Each command first clears this buffer, and the answer of the most recent command is all it ever
// holds. With 20 bytes, each answer holds at most 19 characters.
char g_cdAnswer[20];

// Sends a command to the drive; its answer lands in the shared answer buffer. Failures are
// not told: the answers decide.
void Cd(const char* format, ...) {
    char command[256];
    va_list args;
    va_start(args, format);
    int length = std::vsnprintf(command, sizeof command, format, args);
    va_end(args);
    g_cdAnswer[0] = '\0';
    // A command too long for the buffer is not sent, so the answer stays empty and every test
    // reads it as no answer.
    if (length < 0 || length >= int(sizeof command)) return;
    Sound_MciSend(command, g_cdAnswer, sizeof g_cdAnswer);
}

// The decimal number at the start of text (at most count characters); 0 when it starts with
// no digit. Held at INT_MAX.
int32_t Number(const char* text, size_t count = SIZE_MAX) {
    int64_t value = 0;
    for (size_t i = 0; i < count && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > INT_MAX) return INT_MAX;
    }
    return int32_t(value);
}

bool Answered(const char* text) {
    return std::strcmp(g_cdAnswer, text) == 0;
}

// "present" of the command sequences: the disc is asked for and the answer decides.
bool Present() {
    // This asks through the public CD_Present, so it opens the device and replaces the shared
    // answer buffer.
    return CD_Present();
}
} // namespace

void CD_Init() {
    // Closing first makes the open start fresh even if the device was left open before.
    Cd("close cdaudio");
    Cd("open cdaudio");
}

// Every CD query below starts with "open cdaudio", so it works without CD_Init having been called
// first.
bool CD_Present() {
    Cd("open cdaudio");
    Cd("status cdaudio media present");
    return Answered("true");
}

int32_t CD_TrackCount() {
    Cd("open cdaudio");
    if (!Present()) return 0;
    Cd("status cdaudio number of tracks");
    // The answer is still the track count here, because Present ran before the count query.
    return Number(g_cdAnswer);
}

bool CD_IsPlaying() {
    Cd("open cdaudio");
    if (!Present()) return false;
    Cd("status cdaudio mode");
    return Answered("playing");
}

bool CD_IsPaused() {
    Cd("open cdaudio");
    if (!Present()) return false;
    Cd("status cdaudio mode");
    // A stopped disc is reported as paused as well.
    return Answered("paused") || Answered("stopped");
}

int32_t CD_Track() {
    Cd("open cdaudio");
    // In tmsf format the position answer begins with the two-digit track, which Number reads with
    // a count of 2.
    Cd("set cdaudio time format tmsf wait");
    if (!Present()) return 0;
    Cd("status cdaudio position");
    return Number(g_cdAnswer, 2);
}

int32_t CD_Length() {
    int32_t result = 0;
    Cd("open cdaudio");
    // The format is switched to milliseconds for the length and switched back to tmsf afterwards,
    // which the position and track queries expect.
    Cd("set cdaudio time format ms wait");
    if (Present()) {
        Cd("status cdaudio length wait");
        result = Number(g_cdAnswer);
    }
    Cd("set cdaudio time format tmsf wait");
    return result;
}

int32_t CD_TrackLength(int32_t track) {
    Cd("open cdaudio");
    // CD_TrackCount opens the device and checks for a disc, so with no disc every track number is
    // refused and the result is 0.
    if (track <= 0 || track > CD_TrackCount()) return 0;
    int32_t result = 0;
    Cd("set cdaudio time format milliseconds wait");
    if (Present()) {
        Cd("status cdaudio length track %d", track);
        result = Number(g_cdAnswer);
    }
    Cd("set cdaudio time format tmsf wait");
    return result;
}

int32_t CD_Position() {
    int32_t result = 0;
    Cd("open cdaudio");
    Cd("set cdaudio time format milliseconds wait");
    if (Present()) {
        Cd("status cdaudio position");
        result = Number(g_cdAnswer);
    }
    Cd("set cdaudio time format tmsf wait");
    return result;
}

int32_t CD_TrackPosition() {
    Cd("open cdaudio");
    Cd("set cdaudio time format tmsf wait");
    if (!Present()) return 0;
    Cd("status cdaudio position");
    size_t length = std::strlen(g_cdAnswer);
    // For an answer "02:03:45:10" (track, minutes, seconds, frames), this reads minutes 3 and
    // seconds 45 and returns (3 × 60 + 45) × 1000 = 225000. The frames are ignored. A shorter
    // answer counts the missing parts as 0.
    int64_t minutes = length >= 5 ? Number(g_cdAnswer + 3, 2) : 0;
    int64_t seconds = length >= 8 ? Number(g_cdAnswer + 6, 2) : 0;
    return int32_t((minutes * 60 + seconds) * 1000);
}

void CD_Play(int32_t first, int32_t last) {
    if (!Present()) return;
    // The tmsf format is set before the range check, so "from 3" means track 3.
    Cd("set cdaudio time format tmsf wait");
    if (last < first) return;
    if (first <= 0) first = 1;
    // Play stops at the start of the track after last. When last is the final track or beyond, no
    // end is given and the disc plays to its end. Example: first 2 and last 4 on an 8-track disc
    // sends "from 2 to 5".
    if (last < CD_TrackCount()) Cd("play cdaudio from %d to %d", first, last + 1);
    else Cd("play cdaudio from %d", first);
}

void CD_Stop() {
    if (Present()) Cd("stop cdaudio");
}

void CD_Pause() {
    if (Present()) Cd("pause cdaudio");
}

void CD_Resume() {
    // A play command with no position continues from where the disc was paused.
    if (Present()) Cd("play cdaudio");
}

void CD_SetPosition(int32_t milliseconds) {
    if (!Present()) return;
    Cd("set cdaudio time format milliseconds wait");
    // CD_IsPlaying sends another open and a status query but does not change the time format, so
    // the value is still read as milliseconds.
    if (CD_IsPlaying()) Cd("play cdaudio from %d", milliseconds);
    else Cd("seek cdaudio to %d", milliseconds);
    Cd("set cdaudio time format tmsf");
}

void CD_SetTrackPosition(int32_t milliseconds) {
    if (!Present()) return;
    int32_t track = CD_Track();
    if (track <= 0) return;
    char position[64];
    // Example: track 3 and 90500 ms give "3:1:30", that is 1 minute and 30 seconds into track 3,
    // with the leftover 500 ms dropped.
    std::snprintf(position, sizeof position, "%d:%d:%d", track, milliseconds / 60000, (milliseconds % 60000) / 1000);
    Cd("set cdaudio time format tmsf wait");
    if (CD_IsPlaying()) Cd("play cdaudio from %s", position);
    else Cd("seek cdaudio to %s", position);
    Cd("set cdaudio time format tmsf");
}

void CD_OpenDoor() {
    Cd("open cdaudio");
    Cd("set cdaudio door open");
}

void CD_CloseDoor() {
    Cd("open cdaudio");
    Cd("set cdaudio door closed");
}

char* MCI_Command(const char* command) {
    char answer[256] = "";
    Sound_MciSend(command ? command : "", answer, sizeof answer);
    // The caller owns the returned text and frees it through the memory manager. A null command is
    // sent as an empty string, and a failed command returns an empty text.
    return MM_STRDUP(answer);
}
