// Background_Services: the background registry: the backgrounds of the resource file's "BGND"
// chunk and those scripts add, copy and delete at run time, each named by its index.
#pragma once
#include "Files/Background/Background_Class.h"

#include <cstdint>

struct ResourceBlock;

// Before the resource file is read, and at exit: every background destroyed, no slots left.
void Background_Clear();
void Background_FreeAll();
// When the device starts: each background's texture (one with only a page item keeps none).
void Background_InitTextures();
// The "BGND" chunk reader: a background per entry at its index (a null entry leaves the slot
// empty); false, with the reason on the trace console, for an entry or page item outside the
// file (or a page item at an odd offset, which no writer makes).
bool Background_Load(uint8_t* payload, uint32_t size, const ResourceBlock& block);
// The first index of that name, -1 when none (the constants resolve a name as a resource
// index first).
int32_t Background_Find(const char* name);
bool Background_Exists(int32_t index);
// The slot's background, null for an empty slot or an index outside the registry.
CBackground* Background_Data(int32_t index);
// The slot's name, "<undefined>" when no background is there.
const char* Background_Name(int32_t index);
int32_t Background_Count();
// What background_width and background_height read (0 for no background).
int32_t Background_GetWidth(int32_t index);
int32_t Background_GetHeight(int32_t index);

// Run-time changes. New slots go to the end, named "__newbackground" and their index.
// Add: a file found in the save area, then the program's folder (a PNG); -1, with no slot made,
// when it is in neither or does not decode. A name beginning "http://" or "https://" makes the
// slot at once and fills it when the download arrives (the asynchronous event 60).
int32_t Background_Add(const char* name, bool removeBack, bool smooth, bool preload);
// The same into an existing slot (an empty one gets a background); false for an index outside
// the registry, a missing or undecodable file, and at once for a download.
bool Background_Replace(int32_t index, const char* name, bool removeBack, bool smooth, bool preload);
// Files only, with the alpha of the file kept.
int32_t Background_AddAlpha(const char* name, bool preload);
bool Background_ReplaceAlpha(int32_t index, const char* name, bool preload);
bool Background_Delete(int32_t index);
// A new slot copying the source, with an image of its own where the page can be read; -1 when
// the source does not exist.
int32_t Background_Duplicate(int32_t index);
// Destination (inside the registry; an empty slot gets a background) becomes a copy of source;
// its name stays.
bool Background_Assign(int32_t destination, int32_t source);
// A new slot holding an empty background; its index.
int32_t Background_CreateEmpty();
