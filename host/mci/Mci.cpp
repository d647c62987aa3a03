// mci: the command interpreter, its "mpegvideo" aliases on OpenAL and libmpg123, and the
// "cdaudio" device.
#include "mci/Mci.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <mpg123.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <vector>

namespace host::mci {
namespace {

// Decoded music longer than this (about 50 minutes of 44.1 kHz stereo) is refused.
constexpr size_t kMaxSamples = size_t(1) << 28;

// Is never treats a quoted word as a keyword, so a quoted word can hold a path or alias that looks
// like one. A quoted "cdaudio" is handled as an ordinary alias.
struct Word {
    std::string text;
    bool quoted = false;
};

// Holds one decoded file: a buffer with every sample and a source that plays it. frames counts
// samples per channel, and Open only stores entries whose rate is above 0, so the divisions by
// rate below never see zero.
struct Media {
    ALuint buffer = 0;
    ALuint source = 0;
    long rate = 0;
    int channels = 0;
    int64_t frames = 0;
};

// Keys are lower-cased on both open and lookup, so aliases match regardless of case.
std::map<std::string, Media> g_aliases; // by lower-case alias
CdAudioDevice g_cdAudio;

std::string Lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Words split at blanks; a double-quoted word keeps its blanks. False for an unclosed quote.
bool Split(const std::string& command, std::vector<Word>* words) {
    size_t i = 0, n = command.size();
    while (i < n) {
        while (i < n && std::isspace(static_cast<unsigned char>(command[i]))) ++i;
        if (i == n) break;
        Word w;
        if (command[i] == '"') {
            size_t end = command.find('"', i + 1);
            if (end == std::string::npos) return false;
            w.text = command.substr(i + 1, end - i - 1);
            w.quoted = true;
            i = end + 1;
            if (i < n && !std::isspace(static_cast<unsigned char>(command[i]))) return false;
        } else {
            size_t start = i;
            while (i < n && !std::isspace(static_cast<unsigned char>(command[i]))) ++i;
            w.text = command.substr(start, i - start);
        }
        words->push_back(w);
    }
    return true;
}

bool Is(const Word& w, const char* keyword) {
    return !w.quoted && Lower(w.text) == keyword;
}

// A whole decimal number, 0 and up.
bool Number(const Word& w, long* value) {
    // Only digits are accepted, so signs, blanks and hex are refused. Values above INT_MAX, or too
    // large for long, fail as well.
    if (w.text.empty() || !std::all_of(w.text.begin(), w.text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    errno = 0;
    long v = std::strtol(w.text.c_str(), nullptr, 10);
    if (errno == ERANGE || v > INT_MAX) return false;
    *value = v;
    return true;
}

// The whole file as 16-bit samples.
bool Decode(const std::string& path, std::vector<int16_t>* pcm, long* rate, int* channels) {
    // The static makes mpg123_init run once per process; if it failed, every later Decode fails
    // too.
    static const bool started = mpg123_init() == MPG123_OK;
    if (!started) return false;
    int error = 0;
    mpg123_handle* h = mpg123_new(nullptr, &error);
    if (!h) return false;
    mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    // Every format is cleared, then every supported rate is allowed as mono or stereo signed
    // 16-bit, so the decoder only hands out 16-bit samples.
    mpg123_format_none(h);
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i) mpg123_format(h, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    bool ok = mpg123_open(h, path.c_str()) == MPG123_OK;
    int encoding = 0;
    ok = ok && mpg123_getformat(h, rate, channels, &encoding) == MPG123_OK;
    while (ok) {
        unsigned char block[16384];
        size_t done = 0;
        int r = mpg123_read(h, block, sizeof block, &done);
        size_t had = pcm->size();
        // done counts bytes, and each sample takes two. The cap is checked before the vector
        // grows, so an oversized file fails without allocating past kMaxSamples.
        if (had + done / 2 > kMaxSamples) {
            ok = false;
            break;
        }
        pcm->resize(had + done / 2);
        // The bytes are copied into the samples, and an odd trailing byte is dropped.
        std::copy(block, block + (done / 2) * 2, reinterpret_cast<unsigned char*>(pcm->data() + had));
        if (r == MPG123_DONE) break;
        if (r == MPG123_NEW_FORMAT) {
            long newRate = 0;
            int newChannels = 0;
            // One buffer holds one format: a stream that changes it midway is refused.
            ok = mpg123_getformat(h, &newRate, &newChannels, &encoding) == MPG123_OK && newRate == *rate &&
                 newChannels == *channels;
        } else if (r != MPG123_OK) {
            ok = false;
        }
    }
    mpg123_close(h);
    mpg123_delete(h);
    // Empty output fails, and so does any channel count other than 1 or 2, which are the only
    // formats OpenAL is given.
    return ok && !pcm->empty() && (*channels == 1 || *channels == 2);
}

void Release(Media& m) {
    if (m.source) {
        // The buffer is detached from the source before either is deleted, because OpenAL refuses
        // to delete a buffer still attached to a source.
        alSourceStop(m.source);
        alSourcei(m.source, AL_BUFFER, 0);
        alDeleteSources(1, &m.source);
    }
    if (m.buffer) alDeleteBuffers(1, &m.buffer);
    // Resetting to Media{} zeroes both names, so releasing the same entry twice deletes nothing.
    m = Media{};
}

// open PATH type mpegvideo alias NAME (the three parts after the path in any order).
int Open(const std::vector<Word>& w) {
    // w[0] is open and w[1] is the path, followed by keyword and value pairs. For example, open
    // a.mp3 alias m type mpegvideo sets alias to m and type to mpegvideo. A keyword without a
    // value gives kMissingParameter.
    if (w.size() < 2) return kMissingParameter;
    std::string type, alias;
    for (size_t i = 2; i < w.size(); i += 2) {
        if (i + 1 >= w.size()) return kMissingParameter;
        if (Is(w[i], "type")) type = Lower(w[i + 1].text);
        else if (Is(w[i], "alias")) alias = Lower(w[i + 1].text);
        else return kBadParameter;
    }
    if (type != "mpegvideo") return kBadDeviceType;
    if (alias.empty()) return kMissingParameter;
    // "cdaudio" is refused as an alias because SendString sends that name to the disc device.
    if (g_aliases.count(alias) || alias == "cdaudio") return kAliasInUse;
    // Playback needs an OpenAL context that is already current.
    if (!alcGetCurrentContext()) return kNoAudioOutput;
    std::vector<int16_t> pcm;
    Media m;
    // The rate has to fit in ALsizei for alBufferData.
    if (!Decode(w[1].text, &pcm, &m.rate, &m.channels) || m.rate <= 0 || m.rate > INT_MAX) return kCannotOpenFile;
    m.frames = int64_t(pcm.size()) / m.channels;
    // Pending errors are cleared so that the check after these calls reports only their own
    // failures.
    alGetError();
    alGenBuffers(1, &m.buffer);
    alBufferData(m.buffer, m.channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, pcm.data(),
                 ALsizei(m.frames * m.channels * 2), ALsizei(m.rate));
    alGenSources(1, &m.source);
    alSourcei(m.source, AL_BUFFER, ALint(m.buffer));
    // Music is heard as it is, wherever the listener stands.
    alSourcei(m.source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(m.source, AL_POSITION, 0, 0, 0);
    // A rolloff of 0 turns off distance attenuation, which together with the relative source at
    // the origin keeps the volume fixed.
    alSourcef(m.source, AL_ROLLOFF_FACTOR, 0);
    if (alGetError() != AL_NO_ERROR) {
        Release(m);
        return kNoAudioOutput;
    }
    g_aliases[alias] = m;
    return kOk;
}

ALint State(const Media& m) {
    ALint state = AL_STOPPED;
    alGetSourcei(m.source, AL_SOURCE_STATE, &state);
    return state;
}

int64_t PositionMs(const Media& m) {
    ALint offset = 0;
    alGetSourcei(m.source, AL_SAMPLE_OFFSET, &offset);
    // AL_SAMPLE_OFFSET counts frames, so an offset of 22050 at 44100 Hz gives 500 ms.
    return int64_t(offset) * 1000 / m.rate;
}

int64_t LengthMs(const Media& m) {
    return m.frames * 1000 / m.rate;
}

// Moves to ms (kept for the next play when stopped).
int SeekTo(Media& m, long ms) {
    // For example, 1500 ms at 44100 Hz is frame 66150. A frame past the end gives kOutOfRange, and
    // a frame exactly at the end is moved back one so the offset stays inside the buffer.
    int64_t frame = int64_t(ms) * m.rate / 1000;
    if (frame > m.frames) return kOutOfRange;
    if (frame >= m.frames) frame = m.frames - 1;
    alSourcei(m.source, AL_SAMPLE_OFFSET, ALint(frame));
    return kOk;
}

// The word counts checked below include both the verb and the alias.
int MediaCommand(const std::string& verb, const std::string& alias, const std::vector<Word>& w, std::string* answer) {
    auto it = g_aliases.find(alias);
    if (it == g_aliases.end()) return kNotOpen;
    Media& m = it->second;
    size_t n = w.size();
    if (verb == "close") {
        if (n != 2) return kBadParameter;
        Release(m);
        g_aliases.erase(it);
        return kOk;
    }
    if (verb == "play") {
        bool repeat = false;
        long from = -1;
        // repeat and from N may come in any order; any other word fails the whole command before
        // anything changes.
        for (size_t i = 2; i < n; ++i) {
            if (Is(w[i], "repeat")) repeat = true;
            else if (Is(w[i], "from") && i + 1 < n && Number(w[i + 1], &from)) ++i;
            else return kBadParameter;
        }
        // The source is stopped before seeking so the new offset takes effect on the next play. If
        // SeekTo fails, the source is left stopped.
        if (from >= 0) {
            alSourceStop(m.source);
            if (int r = SeekTo(m, from)) return r;
        }
        alSourcei(m.source, AL_LOOPING, repeat ? AL_TRUE : AL_FALSE);
        // A source that is already playing is not restarted; only its looping is updated.
        if (State(m) != AL_PLAYING) alSourcePlay(m.source);
        return kOk;
    }
    if (verb == "stop" || verb == "pause" || verb == "resume") {
        if (n != 2) return kBadParameter;
        ALint state = State(m);
        // stop always acts, but pause only acts while playing and resume only while paused.
        // Otherwise they succeed without doing anything.
        if (verb == "stop") alSourceStop(m.source);
        else if (verb == "pause" && state == AL_PLAYING) alSourcePause(m.source);
        else if (verb == "resume" && state == AL_PAUSED) alSourcePlay(m.source);
        return kOk;
    }
    if (verb == "seek") {
        long ms = 0;
        if (n != 4 || !Is(w[2], "to")) return kBadParameter;
        if (Is(w[3], "start")) {
            // Rewinding moves the source to the start and leaves it stopped.
            alSourceRewind(m.source);
            return kOk;
        }
        // end becomes the length in ms, which SeekTo moves back onto the last frame.
        if (Is(w[3], "end")) ms = long(LengthMs(m));
        else if (!Number(w[3], &ms)) return kBadParameter;
        alSourceStop(m.source);
        return SeekTo(m, ms);
    }
    if (verb == "set") {
        // Milliseconds is the only time format accepted. seek exactly is accepted either way and
        // ignored.
        if (n == 5 && Is(w[2], "time") && Is(w[3], "format"))
            return Is(w[4], "milliseconds") || Is(w[4], "ms") ? kOk : kBadParameter;
        if (n == 5 && Is(w[2], "seek") && Is(w[3], "exactly") && (Is(w[4], "on") || Is(w[4], "off"))) return kOk;
        return kBadParameter;
    }
    if (verb == "setaudio") {
        long volume = 0;
        if (n != 5 || !Is(w[2], "volume") || !Is(w[3], "to") || !Number(w[4], &volume)) return kBadParameter;
        // Volume runs from 0 to 1000 and maps to a gain of 0 to 1, so 500 gives 0.5.
        if (volume > 1000) return kOutOfRange;
        alSourcef(m.source, AL_GAIN, float(volume) / 1000.0f);
        return kOk;
    }
    if (verb == "status") {
        if (n != 3) return kBadParameter;
        if (Is(w[2], "mode")) {
            ALint state = State(m);
            *answer = state == AL_PLAYING ? "playing" : state == AL_PAUSED ? "paused" : "stopped";
        } else if (Is(w[2], "length")) {
            *answer = std::to_string(LengthMs(m));
        } else if (Is(w[2], "position")) {
            *answer = std::to_string(PositionMs(m));
        } else if (Is(w[2], "ready")) {
            *answer = "true";
        } else {
            return kBadParameter;
        }
        return kOk;
    }
    return kUnknownCommand;
}

// The drive with no disc.
int NoDisc(const std::string& verb, const std::vector<Word>& w, std::string* answer) {
    // Opening or closing the empty drive succeeds, and asking whether media is present answers
    // false.
    if (verb == "open" || verb == "close") return w.size() == 2 ? kOk : kBadParameter;
    if (verb == "status" && w.size() == 4 && Is(w[2], "media") && Is(w[3], "present")) {
        *answer = "false";
        return kOk;
    }
    // The other verbs the drive knows give kNotReady; anything else is an unknown command.
    static const char* const known[] = {"status", "set", "play", "stop", "pause", "seek"};
    for (const char* k : known)
        if (verb == k) return kNotReady;
    return kUnknownCommand;
}

} // namespace

int SendString(const std::string& command, std::string* answer) {
    // answer is cleared first, so it is empty whenever no status command filled it.
    answer->clear();
    std::vector<Word> words;
    if (!Split(command, &words)) return kBadParameter;
    // "wait" and "notify" only say how the sender waits; every command here finishes at once.
    words.erase(std::remove_if(words.begin(), words.end(),
                               [](const Word& w) { return Is(w, "wait") || Is(w, "notify"); }),
                words.end());
    if (words.empty()) return kUnknownCommand;
    std::string verb = Lower(words[0].text);
    // A single word is a missing device for open and close, and an unknown command otherwise.
    if (words.size() < 2) return verb == "open" || verb == "close" ? kMissingParameter : kUnknownCommand;
    std::string device = Lower(words[1].text);
    static const char* const verbs[] = {"open",   "close", "play",   "stop",     "pause",
                                        "resume", "seek",  "set",    "setaudio", "status"};
    // The verb is checked before the device, so an unknown verb never reaches the disc device.
    if (std::none_of(std::begin(verbs), std::end(verbs), [&](const char* v) { return verb == v; }))
        return kUnknownCommand;
    // Only an unquoted cdaudio goes to the disc device. An installed device receives the raw
    // command, including any wait or notify, while the no-disc fallback sees the cleaned words.
    if (device == "cdaudio" && !words[1].quoted) return g_cdAudio ? g_cdAudio(command, answer) : NoDisc(verb, words, answer);
    if (verb == "open") return Open(words);
    // Every other verb needs an alias that is already open, so MediaCommand returns kNotOpen for a
    // name not in the map.
    return MediaCommand(verb, device, words, answer);
}

std::string ErrorString(int code) {
    switch (code) {
    case kOk: return "The specified command was carried out.";
    case kUnknownCommand: return "The specified command is not recognized.";
    case kBadDeviceType: return "The device type is not supported.";
    case kNotOpen: return "The specified device is not open or is not recognized.";
    case kBadParameter: return "A parameter of the command is not valid.";
    case kMissingParameter: return "The command is missing a parameter.";
    case kCannotOpenFile: return "The file cannot be opened or is not a playable MPEG audio file.";
    case kAliasInUse: return "The alias is already in use.";
    case kNoAudioOutput: return "There is no audio output to play on.";
    case kNotReady: return "The device is not ready.";
    case kOutOfRange: return "The parameter is out of range.";
    default: return "Unknown error.";
    }
}

void CloseAll() {
    // Every alias's buffer and source are released before the map is emptied, so no OpenAL object
    // outlives its entry.
    for (auto& entry : g_aliases) Release(entry.second);
    g_aliases.clear();
}

int OpenCount() {
    return int(g_aliases.size());
}

void SetCdAudioDevice(CdAudioDevice device) {
    // An empty device puts cdaudio back to the no-disc replies.
    g_cdAudio = std::move(device);
}

} // namespace host::mci
