// Object_Main: the object registry: the objects by index, the OBJT reader, parent
// resolution, preparation, lookups, and objects added and deleted at run time.
#pragma once
#include "Files/Base/Runner_Block.h"
#include "Platform/Hash.h"

#include <cstdint>

class CObject;

// Objects by index (512 buckets), owned. Walks run bucket by bucket, each in insertion order.
extern Hash<CObject>* ObjectTable;
// The number of OBJT entries, raised by Object_Add: the next index Object_Add gives.
extern int32_t ObjectCount;
// Bit 31 of the OBJT sprite words that carried it (see Object_Load).
extern int32_t ObjectMarkerFlag;

// A new empty registry (the previous objects are destroyed); before the chunks are read.
void Object_Init();
// The OBJT reader: one object per non-zero entry, then the parents resolved.
bool Object_Load(uint8_t* payload, uint32_t size, const ResourceBlock& block);
// Links every object to its parent object; a parent chain that loops back on itself is cut
// (with a trace line) where it closes.
void Object_ResolveParents();
// Compiles every object's handlers ("Preparing %d objects:" and one line per object); false
// at the first failure.
bool Object_Prepare();

bool Object_Exists(int32_t index);
// The object's name; "<undefined>" when it has none or does not exist.
const char* Object_Name(int32_t index);
// The object of an index, null when there is none.
CObject* VM_FindObject(int32_t index);
// The object's m_placeStamp (0 for an index that names none): while it and the querying
// instance's object's stamp stand, a collision query over the object answers as before.
uint64_t Object_PlaceStamp(int32_t index);
// The first object in table order whose name equals name (case counts); -1 when none.
int32_t Object_Find(const char* name);
// A new empty object named "__newobject" and its index.
int32_t Object_Add();
// Removes and destroys the object; its instances are left without an object and its child
// objects without a parent. The object count does not change.
bool Object_Delete(int32_t index);
// object_event_clear: changes nothing.
void Object_ClearEvent(class CEvent* event);
// The object built-ins (Resource_RegisterFunctions).
void Object_RegisterFunctions();
// At exit: every object destroyed, the table released.
void Object_Free();
