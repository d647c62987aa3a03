// Run_Save: game saves. A save holds the whole run state in four blocks written one after
// another into a byte buffer: the run state (tag 851, the game id, the room and its change
// request, score, lives, health with their captions and show flags, the cursor, the step
// counter, the draw flag), the global variables, every live room with its instances, and the
// on-screen buttons. Saving happens at once; a load waits in a queue until the start of the
// next step, when no event is running.
//
// A save is outside input (the save folder is the user's): the load reads and checks all four
// blocks before it changes anything, so a save that is cut short, foreign or damaged leaves the
// game as it was, with a trace line saying why.
#pragma once
#include <cstdint>

class IBuffer;

// The four blocks at the buffer's position (game_save_buffer); false when the id names no buffer.
bool GameSave_ToBuffer(int32_t buffer);
// The four blocks into a save-area file, written whole or not at all (game_save).
void GameSave_ToFile(const char* name);
void GameSave_Write(IBuffer* buffer);
// game_load: the file (save area, else the program's folder; a missing file reads as empty)
// is read now and queued for loading.
bool GameLoad_FromFile(const char* name);
// game_load_buffer: the buffer of that id is loaded from its position at the next step. A
// pending file load keeps its place (the request is refused with a warning); a pending buffer
// load is replaced.
bool QueueGameLoad(int32_t buffer);
// The start of every step: carries out the queued load; true when one was restored.
bool ProcessQueuedLoad();
// Reads a save from the buffer's position and, when every block checks, puts it in place of
// the running game; false (the game unchanged) otherwise.
bool GameLoad_FromBuffer(IBuffer* buffer);
// Forgets a queued load (game end, tests).
void GameLoad_Clear();
