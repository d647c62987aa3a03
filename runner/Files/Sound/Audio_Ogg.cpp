// Audio_Ogg: Ogg Vorbis decoding for the audio engine: the streaming channels and their
// threads, and whole-file decoding into one buffer.
#include "Files/Sound/Audio_Ogg.h"
#include "Files/Base/Common.h"
#include "Files/Code/Code_Console.h"
#include "Files/Sound/Audio_Main.h"
#include "Platform/MemoryManager.h"

#include <AL/al.h>
#include <tremor/ivorbisfile.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>

// The one engine instance: OggAudio_Pump walks its threads, and the audio engine's calls reach the
// streaming channels through it.
COggAudio g_OggAudio;
// Pass calls this, when it is set, after it has taken every channel's command and before it acts
// on any of them; left null, nothing is called.
void (*OggAudio_AfterSnapshot)() = nullptr;

namespace {
// Create reads this to decide whether to start a system thread, Quit reads it to choose between
// StopAll and waiting, and OggAudio_Pump does nothing unless it is set.
bool g_manual = false;
// Decode-whole samples larger than this are refused (a corrupt length would otherwise ask
// for any amount of memory).
constexpr int64_t kMaxDecodedBytes = int64_t(1) << 30;
} // namespace

// One streaming channel: the source it feeds, its two buffers and its decoder. Everything
// but active, command and pending belongs to the streaming thread.
struct SOggChannel {
    // Opened by Start through OpenFile or OpenMemory, and cleared by Stop or by Start's
    // channel-count check; it is open only while state is nonzero.
    OggVorbis_File decoder;
    int32_t channels = 0;
    int32_t rate = 0;
    // Made once by Attach. Start queues one or both of them, and Refill then takes back each one
    // the source has finished, refills it and queues it again.
    ALuint buffers[2] = {0, 0};
    ALuint source = 0;
    // The index into g_Audio.sources that Create sets from the thread index and the slot. Update
    // compares it against voiceCount to find the voice this channel feeds.
    int32_t sourceIndex = -1;
    // Pass copies pending into this when it takes a play command. The memory callbacks read
    // current->data, and Start reads streamed and filePath from it.
    AudioSample* current = nullptr;
    // The read offset into current->data that the memory callbacks use. OpenMemory sets it back to
    // 0 before every open.
    int32_t memoryPosition = 0;
    // Refill sets 3 when a refill comes back empty. The channel keeps state 3 until the source has
    // played what is still queued, and then Refill stops it.
    int32_t state = 0; // 0 idle, 1 playing, 2 playing looped, 3 ending
    // False when alGenBuffers reported an error, and it is never set when the slot's source index
    // is past sourceCount. Start refuses to play without buffers, and Free deletes only buffers
    // that were made.
    bool buffersMade = false;
    // PostPlay sets it; PostStop, ClearActive and StopAll clear it. Update releases the voice of
    // any channel that is not active.
    bool active = false;     // shared
    // A combination of the kOgg bits. Each pass copies it and sets it to 0, so several posts made
    // between two passes arrive as the last value written.
    uint8_t command = 0;     // shared
    // The sample of the latest play post. It takes effect at the next pass, when it is copied into
    // current.
    AudioSample* pending = nullptr; // shared
    // The thread record that supplies the mutex, the shared decode buffer and the error text.
    COggThread* owner = nullptr;

    void Attach();
    void Start(bool loop);
    void Stop();
    void Refill(bool loop);
    // Returns the number of bytes decoded into the buffer. A return of 0 means the stream ended
    // (without looping) or decoding failed.
    int32_t FillBuffer(ALuint buffer, bool loop);
    bool OpenFile(const char* path);
    bool OpenMemory();
    // The thread lets the main thread know the channel went idle by itself; a play posted in
    // the meantime keeps the channel active.
    void ClearActive();
};

namespace {
// A read callback for the decoder. It copies the smaller of size × count and the bytes left, and
// returns the byte count. For example, with dataSize 100, position 90 and a request of 1 × 64, it
// copies 10 bytes and moves to position 100; the next call returns 0, which the decoder reads as
// the end of the data.
size_t OggMemory_Read(void* dest, size_t size, size_t count, void* source) {
    SOggChannel* ch = (SOggChannel*)source;
    // When there is no sample or no data, the stream reads as empty.
    if (!ch->current || !ch->current->data) return 0;
    int64_t left = int64_t(ch->current->dataSize) - ch->memoryPosition;
    if (left <= 0) return 0;
    // The product is formed in 64 bits, so it cannot wrap before it is clamped to what is left.
    uint64_t want = uint64_t(size) * uint64_t(count);
    size_t n = size_t(want < uint64_t(left) ? want : uint64_t(left));
    std::memcpy(dest, ch->current->data + ch->memoryPosition, n);
    ch->memoryPosition += int32_t(n);
    return n;
}

// Works out the target position from whence and accepts only 0..size. For example, with size 100,
// SEEK_END with -10 gives 90 and succeeds. SEEK_CUR with -200 from 50 gives -150, which fails and
// leaves the position at 100.
int OggMemory_Seek(void* source, ogg_int64_t offset, int whence) {
    SOggChannel* ch = (SOggChannel*)source;
    int64_t size = ch->current ? ch->current->dataSize : 0;
    int64_t at;
    switch (whence) {
    case SEEK_SET: at = offset; break;
    case SEEK_CUR: at = ch->memoryPosition + offset; break;
    case SEEK_END: at = size + offset; break;
    // Any other whence fails and leaves the position unchanged.
    default: return -1;
    }
    // Compared unsigned, so a position before the start is beyond the end too.
    if (uint64_t(at) > uint64_t(size)) {
        ch->memoryPosition = int32_t(size);
        return -1;
    }
    ch->memoryPosition = int32_t(at);
    return 0;
}

// Does nothing: the sample keeps its own bytes, and the channel can open again later.
int OggMemory_Close(void*) {
    return 0;
}

long OggMemory_Tell(void* source) {
    return ((SOggChannel*)source)->memoryPosition;
}

// Because a seek and a tell callback are given, the decoder treats the memory as seekable.
// ov_raw_seek in FillBuffer and ov_pcm_total in DecompressOgg both need that.
const ov_callbacks kMemoryCallbacks = {OggMemory_Read, OggMemory_Seek, OggMemory_Close, OggMemory_Tell};

// Any count other than 1 maps to stereo; every caller checks for 1 or 2 first.
ALenum FormatOf(int32_t channels) {
    return channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
}
} // namespace

// buffersMade records what alGetError reports straight after alGenBuffers.
void SOggChannel::Attach() {
    OpenAL_CheckError("SOggChannel before alGenBuffers");
    alGenBuffers(2, buffers);
    buffersMade = alGetError() == AL_NO_ERROR;
    OpenAL_CheckError("SOggChannel alGenBuffers");
}

// Called on the streaming side when Start fails or a stream ends. Pass has already set command to
// 0, so a nonzero command here can only be a post made since that snapshot.
void SOggChannel::ClearActive() {
    owner->mutex->Lock();
    if (command == 0) active = false;
    owner->mutex->Unlock();
}

// When ov_open succeeds, the decoder owns the FILE and ov_clear closes it later. When it fails,
// the file is closed here.
bool SOggChannel::OpenFile(const char* path) {
    std::FILE* f = path ? std::fopen(path, "rb") : nullptr;
    if (!f) {
        // A null path is logged as an empty name.
        owner->AddError("Could not open Ogg file %s\n", path ? path : "");
        return false;
    }
    int result = ov_open(f, &decoder, nullptr, 0);
    if (result != 0) {
        std::fclose(f);
        owner->AddError("ov_open error %d\n", result);
        return false;
    }
    return true;
}

// The channel itself is the callbacks' source, so the decoder reads current->data from offset 0.
bool SOggChannel::OpenMemory() {
    memoryPosition = 0;
    int result = ov_open_callbacks(this, &decoder, nullptr, 0, kMemoryCallbacks);
    if (result != 0) {
        owner->AddError("ov_open_callbacks error %d\n", result);
        return false;
    }
    return true;
}

void SOggChannel::Start(bool loop) {
    // Goes idle when there is no sample, no buffers or a failed open. Because of the
    // short-circuit, no open is tried without buffers.
    if (!current || !buffersMade || !(current->streamed ? OpenFile(current->filePath) : OpenMemory())) {
        state = 0;
        ClearActive();
        return;
    }
    // -1 asks for the info of the current logical stream.
    vorbis_info* info = ov_info(&decoder, -1);
    channels = info ? info->channels : 0;
    rate = info ? int32_t(info->rate) : 0;
    // Only mono and stereo have a 16-bit format: anything else would play garbled.
    if (channels != 1 && channels != 2) {
        owner->AddError("Ogg stream with %d channels cannot be played\n", channels);
        // The decoder is open at this point, so it has to be cleared before the channel goes idle.
        ov_clear(&decoder);
        state = 0;
        ClearActive();
        return;
    }
    // State is set before the first fill so that a Stop on the failure branch below finds a
    // nonzero state, clears the decoder and unqueues. With state 0, Stop would return at once.
    state = loop ? 2 : 1;
    // Buffers can be queued only on a source with no static buffer attached. Looping stays off so
    // that the source does not replay its queue itself; looping is done by FillBuffer's seek
    // instead.
    alSourcei(source, AL_BUFFER, 0);
    if (ALenum e = alGetError(); e != AL_NO_ERROR) owner->AddError("AL Error %x detaching buffer", e);
    alSourcei(source, AL_LOOPING, AL_FALSE);
    if (ALenum e = alGetError(); e != AL_NO_ERROR) owner->AddError("AL Error %x set looping to false", e);
    // A short stream fills only the first buffer. For example, 20000 decoded bytes without
    // looping: the second fill returns 0, so one buffer is queued, the next Refill finds nothing
    // more, and the channel ends.
    if (FillBuffer(buffers[0], loop) > 0) {
        int queued = FillBuffer(buffers[1], loop) > 0 ? 2 : 1;
        alSourceQueueBuffers(source, queued, buffers);
        alSourcePlay(source);
    } else {
        Stop();
        ClearActive();
    }
}

// ov_read can return fewer bytes than asked, so it is called until the shared decodeBuffer holds
// kOggBufferBytes. In a looped stream, the end jumps back to the start, so the seam of a loop can
// fall inside one buffer. alBufferData copies the bytes, which lets every channel of the thread
// reuse decodeBuffer.
int32_t SOggChannel::FillBuffer(ALuint buffer, bool loop) {
    char* out = (char*)owner->decodeBuffer;
    int32_t total = 0;
    bool seekedEmpty = false; // back at the start and nothing read since
    while (total < kOggBufferBytes) {
        int bitstream = 0;
        // ov_read delivers 16-bit samples, which is what FormatOf's formats expect.
        long n = ov_read(&decoder, out + total, kOggBufferBytes - total, &bitstream);
        if (n > 0) {
            total += int32_t(n);
            seekedEmpty = false;
        } else if (n < 0) {
            owner->AddError("ov_read error: %d\n", int(n));
            // Bytes already decoded in this call are dropped, and the caller treats the 0 as the
            // end of the stream.
            return 0;
        } else {
            // A looped stream that yields nothing after going back to its start would spin
            // here for ever: it ends like a stream without looping.
            if (!loop || seekedEmpty) break;
            // If the stream has no frames at all, the first read returns 0, the seek sets
            // seekedEmpty, the next read returns 0 and the loop breaks with total 0.
            int result = ov_raw_seek(&decoder, 0);
            if (result != 0) {
                owner->AddError("ov_raw_seek error %d\n", result);
                break;
            }
            seekedEmpty = true;
        }
    }
    // Nothing is uploaded for an empty result. The buffer keeps its former contents, but no caller
    // queues it.
    if (total > 0) alBufferData(buffer, FormatOf(channels), out, total, rate);
    return total;
}

// Takes back each buffer the source has finished, refills it and queues it again. A buffer that
// comes back empty stays out of the queue and sets state 3.
void SOggChannel::Refill(bool loop) {
    ALint processed = 0;
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    while (processed-- > 0) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(source, 1, &buffer);
        if (FillBuffer(buffer, loop) == 0)
            state = 3;
        else
            alSourceQueueBuffers(source, 1, &buffer);
    }
    ALint sourceState = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &sourceState);
    // A source that is playing or paused is left as it is, so a paused stream stays paused while
    // its buffers wait.
    if (sourceState != AL_STOPPED) return;
    // The source has stopped and the last buffer was empty, so everything has been played: the
    // channel is freed and the voice can be released.
    if (state == 3) {
        Stop();
        ClearActive();
    } else {
        // The source ran dry before this refill: it goes on.
        alSourcePlay(source);
    }
}

// Does nothing on an idle channel, so the decoder is never cleared twice. Stopping the source
// marks every queued buffer as processed, which lets each of them be unqueued.
void SOggChannel::Stop() {
    if (state == 0) return;
    alSourceStop(source);
    ALint queued = 0;
    alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
    while (queued-- > 0) {
        ALuint buffer;
        alSourceUnqueueBuffers(source, 1, &buffer);
    }
    // For a streamed sample this also closes the file that ov_open took over. The memory close
    // callback does nothing.
    ov_clear(&decoder);
    state = 0;
}

// Slot j serves source index + j × threadCount. For example, with 4 threads and 3 channels each,
// thread 1 serves sources 1, 5 and 9.
bool COggThread::Create(int32_t index, int32_t threadCount, int32_t channelsPerThread) {
    channels = new SOggChannel[size_t(channelsPerThread)];
    channelCount = channelsPerThread;
    errorPending = quit = false;
    m_woken = false;
    errorText[0] = 0;
    threadIndex = index;
    // One decode buffer for all channels of the thread: Pass fills channels one at a time on a
    // single thread.
    decodeBuffer = (uint8_t*)MM_ALLOC(kOggBufferBytes, true);
    for (int32_t j = 0; j < channelsPerThread; ++j) {
        SOggChannel& ch = channels[j];
        ch.owner = this;
        ch.sourceIndex = index + j * threadCount;
        if (ch.sourceIndex >= g_Audio.sourceCount) continue; // the rounding up of the channel count
        ch.source = g_Audio.sources[ch.sourceIndex];
        ch.Attach();
    }
    // One command byte per channel, which Pass fills under the mutex and then reads without it.
    snapshot = (uint8_t*)MM_ALLOC(size_t(channelsPerThread), true);
    mutex = new Mutex("OggMutex");
    // In manual mode no thread starts, and OggAudio_Pump calls Pass instead.
    if (!g_manual && !thread.Start(Run, this)) {
        TraceConsole->Output("Error %d creating ogg thread\n", int(thread.LastError()));
        // Free releases everything made above and leaves started false, so the next GetThread
        // tries Create again.
        Free();
        return false;
    }
    // GetThread, Update and Shutdown all test started before using this record.
    started = true;
    return true;
}

// The callers shown are Create, when its thread failed to start, and Quit, once the thread has
// ended. The channels and buffers are deleted without the mutex.
void COggThread::Free() {
    delete mutex;
    mutex = nullptr;
    for (int32_t j = 0; j < channelCount; ++j)
        if (channels[j].buffersMade) alDeleteBuffers(2, channels[j].buffers);
    delete[] channels;
    channels = nullptr;
    channelCount = 0;
    MemoryManager_Free(decodeBuffer);
    decodeBuffer = nullptr;
    MemoryManager_Free(snapshot);
    snapshot = nullptr;
    started = false;
}

// Marks the channel active at once, so Update does not release the voice before the thread has
// started the stream. A play not yet taken is overwritten.
void COggThread::PostPlay(int32_t slot, AudioSample* sample, bool loop) {
    mutex->Lock();
    // A play replaces any pending stop or pause bits.
    channels[slot].command = loop ? kOggPlay | kOggLoop : kOggPlay;
    channels[slot].pending = sample;
    channels[slot].active = true;
    mutex->Unlock();
}

// Replaces a pending play; the channel counts as inactive from this moment.
void COggThread::PostStop(int32_t slot) {
    mutex->Lock();
    channels[slot].command = kOggStop;
    channels[slot].active = false;
    mutex->Unlock();
}

// Changes only a play that is still pending; with no play waiting, nothing is recorded. For
// example, Play|Loop (3) becomes 7 on pause and 3 again on resume.
void COggThread::PostPause(int32_t slot, bool pause) {
    mutex->Lock();
    uint8_t& c = channels[slot].command;
    if (c & kOggPlay) c = pause ? uint8_t(c | kOggPause) : uint8_t(c & ~kOggPause);
    mutex->Unlock();
}

// Formats outside the lock, keeping at most 255 characters of one message, and then appends. Once
// errorText is full, further text is cut off until ReportErrors empties it.
void COggThread::AddError(const char* format, ...) {
    char piece[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(piece, sizeof piece, format, args);
    va_end(args);
    mutex->Lock();
    errorPending = true;
    size_t have = std::strlen(errorText);
    std::snprintf(errorText + have, sizeof errorText - have, "%s", piece);
    mutex->Unlock();
}

// On the main thread: prints the thread's index and all the text gathered since the last report,
// then empties it.
void COggThread::ReportErrors() {
    mutex->Lock();
    if (errorPending) {
        TraceConsole->Output("(%d): ", threadIndex);
        TraceConsole->Output("%s", errorText);
        errorText[0] = 0;
        errorPending = false;
    }
    mutex->Unlock();
}

// The flag is set under m_wakeLock, so a waiter that is checking its predicate cannot miss it. The
// notify comes after the lock is released.
void COggThread::Wake() {
    {
        std::lock_guard<std::mutex> hold(m_wakeLock);
        m_woken = true;
    }
    m_wake.notify_one();
}

// With a system thread, Quit waits for Run to return, and Run stops the channels on its way out;
// in manual mode it stops them here. Free runs in both cases.
void COggThread::Quit() {
    mutex->Lock();
    quit = true;
    mutex->Unlock();
    Wake();
    if (g_manual)
        StopAll();
    else
        thread.Wait();
    Free();
}

// The first phase, under the mutex, takes and clears each channel's command and moves pending to
// current for plays. The second phase decodes without the mutex, so posts never wait for decoding.
bool COggThread::Pass() {
    mutex->Lock();
    bool leave = quit;
    for (int32_t i = 0; i < channelCount; ++i) {
        SOggChannel& ch = channels[i];
        snapshot[i] = ch.command;
        if (ch.command & kOggPlay) ch.current = ch.pending;
        ch.command = 0;
    }
    mutex->Unlock();
    // Quit is read in the same lock as the snapshot, and any commands taken in that pass are
    // dropped.
    if (leave) return false;
    if (OggAudio_AfterSnapshot) OggAudio_AfterSnapshot();
    for (int32_t i = 0; i < channelCount; ++i) {
        SOggChannel& ch = channels[i];
        uint8_t c = snapshot[i];
        // An idle channel with no command costs nothing.
        if (c == 0 && ch.state == 0) continue;
        // A play or stop on a running channel ends the old stream first, so a play always restarts
        // from the beginning.
        if ((c & (kOggPlay | kOggStop)) && ch.state != 0) ch.Stop();
        if (c & kOggPlay) {
            ch.Start((c & kOggLoop) != 0);
            // A pause asked for before the stream started holds it at its first sample.
            if ((c & kOggPause) && ch.state != 0) alSourcePause(ch.source);
        }
        // Every running channel is refilled once per pass, including one started just now; it
        // loops when its state is 2.
        if (ch.state != 0) ch.Refill(ch.state == 2);
    }
    return true;
}

// Clears active under the mutex, so Update releases the voices of the stopped channels.
void COggThread::StopAll() {
    for (int32_t i = 0; i < channelCount; ++i) {
        SOggChannel& ch = channels[i];
        if (ch.state == 0) continue;
        ch.Stop();
        mutex->Lock();
        ch.active = false;
        mutex->Unlock();
    }
}

// Passes come about every 16 ms, because the time a pass took is subtracted from the wait. For
// example, a 5 ms pass is followed by a wait of up to 11 ms, and a pass of 16 ms or more by none.
// Wake ends the wait early.
uint32_t COggThread::Run(Thread* t) {
    COggThread* self = (COggThread*)t->Argument();
    for (;;) {
        uint64_t t0 = Common_TimeMicroseconds();
        if (!self->Pass()) break;
        // Measured in whole milliseconds.
        int32_t elapsed = int32_t((Common_TimeMicroseconds() - t0) / 1000);
        if (16 - elapsed > 0) {
            std::unique_lock<std::mutex> hold(self->m_wakeLock);
            self->m_wake.wait_for(hold, std::chrono::milliseconds(16 - elapsed), [self] { return self->m_woken; });
        }
    }
    self->StopAll();
    return 0;
}

// The channel count is rounded up to a multiple of the thread count. For example, 4 threads and 10
// channels give 4 × 3 = 12. The records are made here, but each thread starts only on first use.
void COggAudio::Init(int32_t count, int32_t channels, int32_t watched) {
    threadCount = count;
    channelCount = count * ((channels + count - 1) / count);
    watchedChannel = watched;
    delete[] threads;
    threads = new COggThread[size_t(count)];
}

// Channel c goes to thread c % threadCount, slot c / threadCount. For example, with 4 threads,
// channel 9 goes to thread 1, slot 2, which Create gave source 1 + 2 × 4 = 9, so the channel
// number is the source index.
COggThread* COggAudio::GetThread(int32_t channel, int32_t* slot) {
    if (!threads || channel < 0 || channel >= channelCount) return nullptr;
    COggThread* t = &threads[channel % threadCount];
    *slot = channel / threadCount;
    // The thread is made on first use, with channelCount / threadCount slots.
    if (!t->started && !t->Create(channel % threadCount, threadCount, channelCount / threadCount)) return nullptr;
    return t;
}

// A streamed sample without a path is refused before any thread is touched. True means only that
// the play was posted.
bool COggAudio::PlaySound(int32_t sourceIndex, AudioSample* sample, bool loop) {
    if (sample->streamed && (!sample->filePath || !sample->filePath[0])) {
        TraceConsole->Output("COggAudio::PlaySound- could not find audio file for sound %s\n",
                             sample->name ? sample->name : "");
        return false;
    }
    int32_t slot;
    COggThread* t = GetThread(sourceIndex, &slot);
    if (!t) return false;
    t->PostPlay(slot, sample, loop);
    return true;
}

void COggAudio::StopSound(int32_t sourceIndex) {
    int32_t slot;
    if (COggThread* t = GetThread(sourceIndex, &slot)) t->PostStop(slot);
}

namespace {
// An index outside the sources answers AL_INITIAL.
ALint StateOfSource(int32_t sourceIndex) {
    ALint state = AL_INITIAL;
    if (sourceIndex >= 0 && sourceIndex < g_Audio.sourceCount)
        alGetSourcei(g_Audio.sources[sourceIndex], AL_SOURCE_STATE, &state);
    return state;
}
} // namespace

// A playing stream pauses on its source, a paused one resumes there; a stream still to
// start carries the request with its play command.
void COggAudio::SetPaused(int32_t sourceIndex, bool pause) {
    // For example, a pause on a PLAYING source pauses it there, and a pause on a PAUSED source
    // does nothing. Any other state (initial or stopped) goes to the pending play through
    // PostPause.
    ALint state = StateOfSource(sourceIndex);
    if (state == (pause ? AL_PLAYING : AL_PAUSED)) {
        if (pause)
            alSourcePause(g_Audio.sources[sourceIndex]);
        else
            alSourcePlay(g_Audio.sources[sourceIndex]);
    } else if (state != (pause ? AL_PAUSED : AL_PLAYING)) {
        int32_t slot;
        if (COggThread* t = GetThread(sourceIndex, &slot)) t->PostPause(slot, pause);
    }
}

void COggAudio::PauseSound(int32_t sourceIndex) {
    SetPaused(sourceIndex, true);
}

void COggAudio::ResumeSound(int32_t sourceIndex) {
    SetPaused(sourceIndex, false);
}

// Prints each started thread's errors and releases every streaming voice whose channel has gone
// inactive, reading active under that thread's mutex.
void COggAudio::Update(AudioVoice** voices, int32_t voiceCount, AudioVoice* musicVoice) {
    if (!threads) return;
    for (int32_t i = 0; i < threadCount; ++i) {
        COggThread& t = threads[i];
        if (!t.started) continue;
        t.ReportErrors();
        t.mutex->Lock();
        for (int32_t j = 0; j < t.channelCount; ++j) {
            const SOggChannel& ch = t.channels[j];
            // Within one thread, sourceIndex grows with j, so the first index past the voices ends
            // that thread's scan.
            if (ch.sourceIndex >= voiceCount) break;
            AudioVoice* v = voices[ch.sourceIndex];
            if (v->inUse && v->streaming && !ch.active) Audio_ReleaseVoice(v);
        }
        t.mutex->Unlock();
    }
    // The music voice is followed through watchedChannel, using the same thread and slot
    // arithmetic as GetThread.
    if (musicVoice && musicVoice->inUse && musicVoice->streaming && watchedChannel >= 0) {
        COggThread& t = threads[watchedChannel % threadCount];
        if (t.started) {
            t.mutex->Lock();
            bool active = t.channels[watchedChannel / threadCount].active;
            t.mutex->Unlock();
            if (!active) Audio_ReleaseVoice(musicVoice);
        }
    }
}

void COggAudio::Shutdown() {
    if (!threads) return;
    // Every thread is told first, so that all of them end within one period.
    for (int32_t i = 0; i < threadCount; ++i) {
        if (!threads[i].started) continue;
        threads[i].mutex->Lock();
        threads[i].quit = true;
        threads[i].mutex->Unlock();
        threads[i].Wake();
    }
    // Quit sets quit again, which changes nothing, then waits for each thread and frees it.
    for (int32_t i = 0; i < threadCount; ++i)
        if (threads[i].started) threads[i].Quit();
    delete[] threads;
    threads = nullptr;
}

// A temporary channel serves only as the source for the memory callbacks. Its owner stays null, so
// errors go straight to the console. For example, 44100 stereo frames expect 44100 × 4 = 176400
// bytes.
uint32_t DecompressOgg(AudioSample* sample) {
    if (!sample || !sample->data || sample->dataSize <= 0) return 0;
    const char* name = sample->name ? sample->name : "";
    TraceConsole->Output("Decoding ogg %s ...\n", name);
    SOggChannel ch;
    ch.current = sample;
    int result = ov_open_callbacks(&ch, &ch.decoder, nullptr, 0, kMemoryCallbacks);
    if (result != 0) {
        TraceConsole->Output("Error %d opening ogg stream for %s\n", result, name);
        return 0;
    }
    vorbis_info* info = ov_info(&ch.decoder, -1);
    int32_t channels = info ? info->channels : 0;
    // With -1, this is the frame count of the whole stream; a negative value is an error code.
    int64_t frames = ov_pcm_total(&ch.decoder, -1);
    // Only mono and stereo have a format; a negative or huge total is a broken stream.
    int64_t bytesPerFrame = channels == 1 ? 2 : 4;
    int64_t expected = frames * bytesPerFrame;
    if ((channels != 1 && channels != 2) || frames < 0 || expected > kMaxDecodedBytes) {
        // Prints the error code when the frame count is negative, and -1 otherwise.
        TraceConsole->Output("Error %d opening ogg stream for %s\n", frames < 0 ? int(frames) : -1, name);
        ov_clear(&ch.decoder);
        return 0;
    }
    // With no frames, nothing is allocated, the loop is skipped and an empty buffer is uploaded.
    char* bytes = expected > 0 ? (char*)MM_ALLOC(size_t(expected), false) : nullptr;
    if (expected > 0 && !bytes) {
        TraceConsole->Output("ERROR: failed to allocate buffer of %d bytes for sound %s\n", int(expected), name);
        ov_clear(&ch.decoder);
        return 0;
    }
    int64_t total = 0;
    // ov_read can return less than asked, so the loop runs until the buffer is full, the data ends
    // or an error comes.
    while (total < expected) {
        int bitstream = 0;
        long n = ov_read(&ch.decoder, bytes + total, int(expected - total), &bitstream);
        if (n < 0) TraceConsole->Output("ov_read error: %d\n", int(n));
        if (n <= 0) break;
        total += n;
    }
    // A short decode still uploads whatever was decoded.
    if (total != expected)
        TraceConsole->Output("Ogg unexpected decompressed size: %d (expected: %d)\n", int(total), int(expected));
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    alBufferData(buffer, FormatOf(channels), bytes, ALsizei(total), info->rate);
    OpenAL_CheckError("DecompressOgg: alBufferData");
    // alBufferData has already copied the samples, so the decoded bytes can be freed.
    MemoryManager_Free(bytes);
    ov_clear(&ch.decoder);
    return buffer;
}

// Create reads this flag, so it has to be set before any thread is made.
void OggAudio_SetManual(bool manual) {
    g_manual = manual;
}

// Runs one Pass of each started thread on the caller's thread.
void OggAudio_Pump() {
    if (!g_manual || !g_OggAudio.threads) return;
    for (int32_t i = 0; i < g_OggAudio.threadCount; ++i)
        if (g_OggAudio.threads[i].started) g_OggAudio.threads[i].Pass();
}
