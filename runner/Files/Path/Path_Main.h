// Path_Main: the path registry (paths of the resource file and those made at run time, by
// path index), the PATH chunk reader, and following a path: CInstance::StartPath and
// CInstance::FollowPath with the built-ins path_start and path_end.
#pragma once
#include "Files/Path/Path_Class.h"

#include <cstdint>

class CInstance;
struct ScriptValue;

// Start-up: an empty registry. Path_Clear also deletes every path (before the resource file
// is read, and at exit).
void Path_Init();
void Path_Clear();
// At exit: the state of path drawing released (nothing is drawn yet).
void Path_ClearDrawState();
// The PATH chunk: one path per non-empty entry at its index. The loader has checked the
// count and that every entry offset lies inside the file.
bool Path_Load(uint8_t* payload, uint32_t size, const ResourceBlock& block);

int32_t Path_Count();
bool Path_Exists(int32_t index);
CPath* Path_Data(int32_t index);         // null for a free slot or outside the registry
int32_t Path_Find(const char* name);     // the first used index of that name (with case), -1
const char* Path_GetName(int32_t index); // borrowed; "<undefined>" when there is none

// New paths are appended and named "__newpath<index>"; slots are never reused.
int32_t Path_Add();
int32_t Path_Duplicate(int32_t index); // -1 when index names no path
// False when source names no path or target lies outside the registry; a path assigned to
// itself is a (non-fatal) error. A free target slot gets a new path.
bool Path_Assign(int32_t target, int32_t source);
bool Path_Delete(int32_t index);

// The End of Path event: other event 8.
constexpr int32_t kEndOfPathEvent = 8;

// The path built-ins (Resource_RegisterFunctions).
void Path_RegisterFunctions();

// path_start(path, speed, endaction, absolute) and path_end().
void F_PathStart(ScriptValue* result, CInstance* self, CInstance* other, int32_t argumentCount,
                 ScriptValue* arguments);
void F_PathEnd(ScriptValue* result, CInstance* self, CInstance* other, int32_t argumentCount,
               ScriptValue* arguments);
