// Run_Score: the highscore table: ten name-and-score entries, best first, kept for the whole
// run in the save area's "hiscore.dat".
//
// Positions count from 1. A name may be null (no name), which reads as "" wherever it is
// shown. The file is read while the built-ins are registered and written at exit when a
// score was added since it was last read or written.
#pragma once
#include <cstdint>

constexpr int32_t kHighscoreCount = 10;

// Every entry the empty-entry name ("<nobody>" until highscore_set_strings changes it) with
// score 0 (start-up; the changed flag is left alone).
void Highscore_Init();
void HighscoreClear();
// The empty-entry name; null: none (entries without a name).
void Highscore_SetEmptyName(const char* name);
// Stores a copy of name (null stored as "") and the score at position 1..10; gives the score.
int32_t HighscoreSet(int32_t position, const char* name, int32_t score);
// The score and the name (not a copy; may be null) at a position; 0 and null outside 1..10.
int32_t HighscoreValue(int32_t position);
const char* HighscoreName(int32_t position);
// Inserts the score below every entry that is not lower, pushing the last entry off; a
// score that no entry is lower than changes nothing.
void HighscoreAdd(const char* name, int32_t score);
// The table has no window of its own to show.
void HighscoreShow();
// Writes the table to path (through a temporary file renamed over it) and clears the
// changed flag; false when the file could not be written.
bool HighscoreSave(const char* path);
// Reads the table from a file written by HighscoreSave and clears the changed flag. A file
// that is missing, foreign, shorter than it says or damaged anywhere leaves the table as it
// is; false then.
bool HighscoreLoad(const char* path);
// Loads and saves the save area's "hiscore.dat" (the save only when something was added).
void Highscore_LoadFile();
void Highscore_SaveIfChanged();
// At exit (and between tests): the names' blocks.
void Highscore_Free();
// Whether a score was added since the table was last read or written.
bool Highscore_Changed();
