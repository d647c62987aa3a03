// Support_Data_Structures: the script data structures (stacks, queues, lists, priority queues,
// maps and grids), their id tables, the value comparison that searching and sorting use, and
// the ownership of nested maps and lists. The door of the data-structure area.
#pragma once
#include "Files/Code/Code_Value.h"
#include "Platform/MemoryManager.h"

#include <cstdint>

// ---- Structures, ownership --------------------------------------------------------------------

// Every structure has a serial number that is never reused. A map or list made by the JSON
// decoder records the serial of the structure whose value marks it (its owner): clearing or
// destroying a structure destroys the nested ones it owns, and no other, so a copy of marked
// values (which keeps the marks) never destroys what its source owns.
class CDS_Base {
public:
    CDS_Base();
    virtual ~CDS_Base() = default;
    CDS_Base(const CDS_Base&) = delete;
    CDS_Base& operator=(const CDS_Base&) = delete;

    uint64_t serial;
    uint64_t owner = 0; // 0: owned by no structure
};

// The kind codes of ds_exists.
enum DS_Kind : int32_t {
    DS_KIND_MAP = 1,
    DS_KIND_LIST = 2,
    DS_KIND_STACK = 3,
    DS_KIND_QUEUE = 4,
    DS_KIND_GRID = 5,
    DS_KIND_PRIORITY = 6,
};

// One id table per kind: an id is an index; entries below count that are empty belong to
// destroyed structures. count never shrinks. The table owns its structures.
template <class T> struct DS_Table {
    int32_t capacity = 0;
    T** entries = nullptr;
    int32_t count = 0;

    // The lowest empty id, else count (the array grows by 16 entries when full).
    int32_t NewId() {
        for (int32_t i = 0; i < count; ++i)
            if (!entries[i]) return i;
        if (count >= capacity) {
            capacity = count + 16;
            entries = (T**)MM_REALLOC(entries, MemoryManager_ArraySize(size_t(capacity), sizeof(T*)));
        }
        return count++;
    }
    // The structure of id, or null for an id outside the table or an empty entry.
    T* Get(int64_t id) const { return id >= 0 && id < count ? entries[id] : nullptr; }
    bool InTable(int64_t id) const { return id >= 0 && id < count; }
    // A new id holding s.
    int32_t Store(T* s) {
        int32_t id = NewId();
        entries[id] = s;
        return id;
    }
    // Empties the entry and gives what it held (the caller deletes it).
    T* Take(int32_t id) {
        T* s = Get(id);
        if (s) entries[id] = nullptr;
        return s;
    }
};

class CDS_Stack;
class CDS_Queue;
class CDS_List;
class CDS_Map;
class CDS_Priority;
class CDS_Grid;

extern DS_Table<CDS_Stack> DS_Stacks;
extern DS_Table<CDS_Queue> DS_Queues;
extern DS_Table<CDS_List> DS_Lists;
extern DS_Table<CDS_Map> DS_Maps;
extern DS_Table<CDS_Priority> DS_Priorities;
extern DS_Table<CDS_Grid> DS_Grids;

int32_t DS_ListNewId();
int32_t DS_MapNewId();
// Every structure of every kind destroyed and the tables emptied (tests; a fresh program).
void DS_FreeAll();

// ---- Values -----------------------------------------------------------------------------------

// The precision of the comparison, shared by every structure: 1e-08 at start.
extern double DS_Precision;
// -1 when a orders before b, 0 when equal, 1 after, on the whole kind words: two plain reals
// compare in single precision within the precision; two strings byte by byte (a side without
// text orders after); any other pair: -1 when a is a plain real, else 1.
int DS_CompareValues(const ScriptValue* a, const ScriptValue* b);

// A slot's value released and the slot left as the real 0.
inline void DS_Release(ScriptValue* v) {
    Code_FreeValue(v);
    *v = ScriptValue{};
}
// dst (empty or released) becomes a copy of src, kind word whole.
inline void DS_Copy(ScriptValue* dst, const ScriptValue* src) {
    Code_CopyValue(dst, src);
}
// The copy a built-in hands to scripts: no nesting marks.
inline void DS_CopyOut(ScriptValue* dst, const ScriptValue* src) {
    Code_CopyValue(dst, src);
    dst->kind &= VALUE_KIND_MASK;
}
inline bool DS_IsMapMark(const ScriptValue* v) {
    return (v->kind & VALUE_FLAG_MAP) && Value_Kind(v) == VALUE_REAL;
}
inline bool DS_IsListMark(const ScriptValue* v) {
    return (v->kind & VALUE_FLAG_LIST) && Value_Kind(v) == VALUE_REAL;
}

// Destroys the map or list that v marks when it is alive and owned by the structure of that
// serial; anything else is left alone.
void DS_DestroyOwned(const ScriptValue* v, uint64_t ownerSerial);
// Destroy as the destroy built-ins do: the structure's nested maps and lists with it. The id
// is emptied before the contents are cleared. An empty or outside id does nothing.
void DS_ListDestroy(int64_t id);
void DS_MapDestroyId(int64_t id);

// ---- Stacks, queues, lists, priority queues --------------------------------------------------

// Slot arrays grow to the next index + 16 and never shrink; slots past the counts keep what
// they held (the text forms and the copies carry them).
class CDS_Stack : public CDS_Base {
public:
    ~CDS_Stack() override;
    void Push(const ScriptValue* v);
    // The top value copied out (real 0 when empty); Pop also takes it off.
    void Pop(ScriptValue* out);
    void Top(ScriptValue* out) const;
    void Clear();
    void CopyFrom(const CDS_Stack& source);
    char* Write() const;
    bool Read(const char* text);

    int32_t count = 0;
    int32_t capacity = 0;
    ScriptValue* slots = nullptr;
};

class CDS_Queue : public CDS_Base {
public:
    ~CDS_Queue() override;
    void Enqueue(const ScriptValue* v);
    // The oldest value copied out and taken off (real 0 when empty); compacts the slots once
    // more than half of them and more than 16 are dead.
    void Dequeue(ScriptValue* out);
    void Head(ScriptValue* out) const;
    void Tail(ScriptValue* out) const;
    void Clear();
    void CopyFrom(const CDS_Queue& source);
    int32_t Size() const { return tail - head; }
    char* Write() const;
    bool Read(const char* text);

    int32_t tail = 0;
    int32_t head = 0;
    int32_t slotCount = 0;
    ScriptValue* slots = nullptr;
};

class CDS_List : public CDS_Base {
public:
    ~CDS_List() override; // releases the values; nested structures are left alone
    void Add(const ScriptValue* v);
    // Before pos (pos = count appends); false for other positions.
    bool Insert(int32_t pos, const ScriptValue* v);
    bool Replace(int32_t pos, const ScriptValue* v);
    bool Delete(int32_t pos);
    // The first position whose value compares equal, else -1.
    int32_t Find(const ScriptValue* v) const;
    ScriptValue* GetValue(int32_t pos) const { return pos >= 0 && pos < count ? &slots[pos] : nullptr; }
    // Destroys the nested structures this list owns, then releases every value.
    void Clear();
    // Insertion sort: ascending moves a value left past neighbours that compare greater;
    // descending past neighbours that do not.
    void Sort(bool ascending);
    void Shuffle();
    void CopyFrom(const CDS_List& source);
    char* Write() const;
    bool Read(const char* text);

    int32_t count = 0;
    int32_t capacity = 0;
    ScriptValue* slots = nullptr;
};

class CDS_Priority : public CDS_Base {
public:
    ~CDS_Priority() override;
    void Add(const ScriptValue* value, const ScriptValue* priority);
    // The lowest slot whose value compares equal, else -1.
    int32_t FindValue(const ScriptValue* value) const;
    // The slot of the minimum / maximum priority (the lowest slot among equals), -1 when empty.
    int32_t FindMin() const;
    int32_t FindMax() const;
    // The last pair moves into the slot.
    void RemoveAt(int32_t slot);
    void Clear();
    void CopyFrom(const CDS_Priority& source);
    char* Write() const;
    bool Read(const char* text);

    int32_t count = 0;
    int32_t valueCapacity = 0;
    ScriptValue* values = nullptr;
    int32_t priorityCapacity = 0;
    ScriptValue* priorities = nullptr;
};

// Engine entry points for queues held by id; a negative or dead id does nothing (size 0).
void DS_QueueDequeue(int32_t id, ScriptValue* out);
int32_t DS_QueueSize(int32_t id);
void DS_QueueClear(int32_t id);
