// IO_Record: the input recording of "-record" and "-playback", for reproducing a run. The
// file is a plain sequence of 2939-byte frames, one per step and no header: the first part of
// the frame input state, little-endian and packed. Frame n of a playback is step n of the
// run, so a playback repeats a recording only for the same game from the same start.
#pragma once
#include <cstdint>

constexpr int32_t IO_RECORD_FRAME_BYTES = 2939;

// What the command line asks for, taken before IO_Init opens the file: the file named by the
// switch given last (null or empty: none). Playback wins over recording.
void IO_SetRecording(bool record, bool playback, const char* file);
// Opens the file asked for ("rb" to play back, "w+b" to record, unbuffered), closing one
// already open; false when none is asked for or it does not open. Playing back from a file
// that did not open gives the run no keyboard or mouse input at all.
bool IO_OpenRecording();
void IO_CloseRecording();
// The modes asked for: recording is off while playing back.
bool IO_IsRecording();
bool IO_IsPlayingBack();
// The frame state appended as one frame and flushed, so a run that ends abruptly still leaves
// every finished frame: fflush's result, 0 with no file.
int32_t IO_RecordFrame();
// The next frame read into the frame state, the window's mouse position with it (device 0
// reads the recorded position as in a live step). A cut last frame fills its fields as far as
// its bytes go; from the end of the file on the state keeps what the last frame left. 0 with
// no file or after a whole frame; the end-of-file indicator once the end has been reached.
int32_t IO_PlaybackFrame();
