// Support_Data_Structures: the id tables, the value comparison, nested ownership, and the
// stack, queue, list and priority queue.
#include "Files/Support/Support_Data_Structures.h"
#include "Files/Base/Common.h"
#include "Files/Support/Support_Grid.h"
#include "Files/Support/Support_Map.h"

#include <cmath>
#include <cstring>

// One id table per kind of structure; the scripts' ids index into these.
DS_Table<CDS_Stack> DS_Stacks;
DS_Table<CDS_Queue> DS_Queues;
DS_Table<CDS_List> DS_Lists;
DS_Table<CDS_Map> DS_Maps;
DS_Table<CDS_Priority> DS_Priorities;
DS_Table<CDS_Grid> DS_Grids;
// The tolerance under which DS_CompareValues treats two reals as equal. DS_FreeAll restores this
// default.
double DS_Precision = 0.00000001;

namespace {
// Feeds CDS_Base::serial. It starts at 1 and only grows, so each structure made in a run gets a
// distinct serial for owner fields to match against.
uint64_t g_nextSerial = 1;

// Grows a slot array so that index fits: the capacity (what copies and the queue's text form
// count) becomes index + 16, while the block under it at least doubles, so that adding one
// value at a time costs constant time on average. Slots past the capacity are always the
// real 0 (the memory manager zero-fills what it adds, and nothing writes there).
void GrowFor(ScriptValue** slots, int32_t* capacity, int32_t index) {
    if (index < *capacity) return;
    *capacity = index + 16;
    uint32_t need = MemoryManager_ArraySize(size_t(*capacity), sizeof(ScriptValue));
    uint32_t have = MemoryManager_GetSize(*slots);
    // The block can already exceed the new capacity after an earlier doubling, and then nothing is
    // reallocated.
    if (have >= need) return;
    uint64_t doubled = uint64_t(have) * 2;
    // Doubling is used only when it exceeds need and stays within 0x40000000 bytes. For example,
    // with capacity 32 on a 32-slot block and index 32, the capacity becomes 48, need is 48 slots,
    // and the block grows to 64 slots.
    uint32_t size = doubled > need && doubled <= 0x40000000u ? uint32_t(doubled) : need;
    *slots = (ScriptValue*)MM_REALLOC(*slots, size);
}

// Releases slots [0, n) of an array.
void ReleaseSlots(ScriptValue* slots, int32_t n) {
    for (int32_t i = 0; i < n; ++i) DS_Release(&slots[i]);
}

// dst takes copies of src's n slots; its old slots up to its capacity are released first.
void CopySlots(ScriptValue** dst, int32_t* dstCapacity, const ScriptValue* src, int32_t n) {
    // Slots are released up to the old capacity, not just the live count, because slots past the
    // count can still hold values.
    if (*dst) ReleaseSlots(*dst, *dstCapacity);
    if (n > 0) {
        // A local capacity is grown so the block holds n slots; the real capacity is then set to
        // exactly n.
        int32_t cap = *dstCapacity;
        GrowFor(dst, &cap, n - 1);
    }
    for (int32_t i = 0; i < n; ++i) DS_Copy(&(*dst)[i], &src[i]);
    *dstCapacity = n;
}

// Deletes every entry taken from the table, frees the entry block and resets the table to empty so
// it can be used again.
template <class T> void FreeTable(DS_Table<T>& table) {
    for (int32_t i = 0; i < table.count; ++i) delete table.Take(i);
    MemoryManager_Free(table.entries);
    table = DS_Table<T>{};
}
} // namespace

CDS_Base::CDS_Base() : serial(g_nextSerial++) {}

int32_t DS_ListNewId() {
    return DS_Lists.NewId();
}
int32_t DS_MapNewId() {
    return DS_Maps.NewId();
}

void DS_FreeAll() {
    FreeTable(DS_Stacks);
    FreeTable(DS_Queues);
    FreeTable(DS_Lists);
    FreeTable(DS_Maps);
    FreeTable(DS_Priorities);
    FreeTable(DS_Grids);
    DS_Precision = 0.00000001;
}

// Reals are compared after conversion to float, and a difference below DS_Precision counts as
// equal. Strings compare bytewise, and a null string answers 1. A real orders before a non-real,
// and every other mix of kinds answers 1.
int DS_CompareValues(const ScriptValue* a, const ScriptValue* b) {
    if (a->kind == VALUE_REAL && b->kind == VALUE_REAL) {
        float d = float(a->real) - float(b->real);
        if (DS_Precision > std::fabs(double(d))) return 0;
        return d < 0 ? -1 : 1;
    }
    if (a->kind == VALUE_STRING && b->kind == VALUE_STRING) {
        if (!a->str || !b->str) return 1;
        int c = std::strcmp(a->str, b->str); // compares as unsigned bytes
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    return a->kind == VALUE_REAL ? -1 : 1;
}

// ---- Ownership ---------------------------------------------------------------------------------

void DS_DestroyOwned(const ScriptValue* v, uint64_t ownerSerial) {
    // A value is destroyed only when it is a map or list mark whose structure records ownerSerial
    // as its owner. Structures owned elsewhere, or already gone, are left alone.
    if (DS_IsMapMark(v)) {
        int64_t id = Code_TruncToInt(v->real);
        CDS_Map* m = DS_Maps.Get(id);
        if (m && m->owner == ownerSerial) DS_MapDestroyId(id);
    } else if (DS_IsListMark(v)) {
        int64_t id = Code_TruncToInt(v->real);
        CDS_List* l = DS_Lists.Get(id);
        if (l && l->owner == ownerSerial) DS_ListDestroy(id);
    }
}

// Unknown ids are ignored. Clear runs before delete, so the maps and lists this list owns are
// destroyed with it.
void DS_ListDestroy(int64_t id) {
    if (!DS_Lists.Get(id)) return;
    CDS_List* l = DS_Lists.Take(int32_t(id));
    l->Clear();
    delete l;
}

void DS_MapDestroyId(int64_t id) {
    if (!DS_Maps.Get(id)) return;
    CDS_Map* m = DS_Maps.Take(int32_t(id));
    m->Clear();
    delete m;
}

// ---- Stack -------------------------------------------------------------------------------------

CDS_Stack::~CDS_Stack() {
    // Slots are released up to capacity, not count, so slots above count that still hold values
    // are released too.
    ReleaseSlots(slots, capacity);
    MemoryManager_Free(slots);
}

void CDS_Stack::Push(const ScriptValue* v) {
    GrowFor(&slots, &capacity, count);
    // The slot may keep a value from an earlier Pop, so it is released before the new copy goes
    // in.
    DS_Release(&slots[count]);
    DS_Copy(&slots[count], v);
    ++count;
}

void CDS_Stack::Pop(ScriptValue* out) {
    // An empty stack leaves out unchanged.
    if (count <= 0) return;
    --count;
    DS_CopyOut(out, &slots[count]);
}

void CDS_Stack::Top(ScriptValue* out) const {
    if (count > 0) DS_CopyOut(out, &slots[count - 1]);
}

void CDS_Stack::Clear() {
    // The block is kept for reuse, and capacity 0 makes the next Push grow it to 16 slots. Unlike
    // CDS_List::Clear, owned maps and lists are not destroyed here.
    ReleaseSlots(slots, capacity);
    count = 0;
    capacity = 0;
}

void CDS_Stack::CopyFrom(const CDS_Stack& source) {
    if (&source == this) return;
    // Every source slot up to its capacity is copied, so the copy's capacity equals the source's.
    CopySlots(&slots, &capacity, source.slots, source.capacity);
    count = source.count;
}

// ---- Queue -------------------------------------------------------------------------------------

CDS_Queue::~CDS_Queue() {
    ReleaseSlots(slots, slotCount);
    MemoryManager_Free(slots);
}

void CDS_Queue::Enqueue(const ScriptValue* v) {
    GrowFor(&slots, &slotCount, tail);
    DS_Release(&slots[tail]);
    DS_Copy(&slots[tail], v);
    ++tail;
}

void CDS_Queue::Dequeue(ScriptValue* out) {
    if (head >= tail) return;
    DS_CopyOut(out, &slots[head]);
    ++head;
    // Example: with tail 40, head becomes 21 after this dequeue. Since 21 > 16 and 21 > 20, the 19
    // live values move to slots 0..18, all below 21.
    if (head > 16 && head > tail / 2) {
        // head > tail / 2 keeps the live slots clear of their new places.
        int32_t n = tail - head;
        for (int32_t i = 0; i < n; ++i) {
            // Each destination slot holds a value already dequeued or already moved, so it is
            // released before the copy. The originals above n stay until a later Enqueue releases
            // them.
            DS_Release(&slots[i]);
            DS_Copy(&slots[i], &slots[head + i]);
        }
        tail = n;
        head = 0;
    }
}

void CDS_Queue::Head(ScriptValue* out) const {
    if (head < tail) DS_CopyOut(out, &slots[head]);
}

void CDS_Queue::Tail(ScriptValue* out) const {
    if (head < tail) DS_CopyOut(out, &slots[tail - 1]);
}

void CDS_Queue::Clear() {
    // The slots are released but the block is kept, and slotCount 0 makes the next Enqueue grow it
    // again.
    ReleaseSlots(slots, slotCount);
    tail = head = slotCount = 0;
}

void CDS_Queue::CopyFrom(const CDS_Queue& source) {
    if (&source == this) return;
    CopySlots(&slots, &slotCount, source.slots, source.slotCount);
    // head and tail are copied as they are, so the copy keeps the same dequeued prefix.
    tail = source.tail;
    head = source.head;
}

// Unknown ids do nothing, and the size of an unknown id is 0.
void DS_QueueDequeue(int32_t id, ScriptValue* out) {
    if (CDS_Queue* q = DS_Queues.Get(id)) q->Dequeue(out);
}
int32_t DS_QueueSize(int32_t id) {
    CDS_Queue* q = DS_Queues.Get(id);
    return q ? q->Size() : 0;
}
void DS_QueueClear(int32_t id) {
    if (CDS_Queue* q = DS_Queues.Get(id)) q->Clear();
}

// ---- List --------------------------------------------------------------------------------------

CDS_List::~CDS_List() {
    ReleaseSlots(slots, capacity);
    MemoryManager_Free(slots);
}

void CDS_List::Add(const ScriptValue* v) {
    Insert(count, v);
}

bool CDS_List::Insert(int32_t pos, const ScriptValue* v) {
    if (pos < 0 || pos > count) return false;
    // Makes room for slot count, the place the shift moves the last value into.
    GrowFor(&slots, &capacity, count);
    // The slot at count is free for the move; what it held is released first.
    DS_Release(&slots[count]);
    // Shifts slots pos..count-1 up one place as raw bytes, so the values move without copying.
    // Inserting at 1 with count 3 moves slots 1 and 2 to 2 and 3; slot pos is then blanked for
    // DS_Copy.
    std::memmove(&slots[pos + 1], &slots[pos], size_t(count - pos) * sizeof(ScriptValue));
    slots[pos] = ScriptValue{};
    DS_Copy(&slots[pos], v);
    ++count;
    return true;
}

bool CDS_List::Replace(int32_t pos, const ScriptValue* v) {
    if (pos < 0 || pos >= count) return false;
    // Replacing a slot with itself does nothing.
    if (&slots[pos] == v) return true;
    ScriptValue copy{};
    DS_Copy(&copy, v); // v may live in this list
    DS_Release(&slots[pos]);
    slots[pos] = copy;
    return true;
}

bool CDS_List::Delete(int32_t pos) {
    if (pos < 0 || pos >= count) return false;
    DS_Release(&slots[pos]);
    // The later values shift down as raw bytes, and the old last slot is blanked because its value
    // now lives one place lower.
    std::memmove(&slots[pos], &slots[pos + 1], size_t(count - pos - 1) * sizeof(ScriptValue));
    slots[count - 1] = ScriptValue{};
    --count;
    return true;
}

int32_t CDS_List::Find(const ScriptValue* v) const {
    for (int32_t i = 0; i < count; ++i)
        if (DS_CompareValues(&slots[i], v) == 0) return i;
    return -1;
}

void CDS_List::Clear() {
    for (int32_t i = 0; i < count; ++i) {
        // Destroying a nested structure never touches this list: it is owned by this list
        // alone, and this list is not among the structures it owns.
        ScriptValue v = slots[i];
        DS_DestroyOwned(&v, serial);
    }
    // Only the live slots are released here; the destructor covers the rest of the capacity.
    ReleaseSlots(slots, count);
    count = 0;
}

// Insertion sort by DS_CompareValues. Ascending stops at the first pair not greater on the left,
// keeping equal values in order. Descending also swaps equal values, which reverses their order.
// For example, [3,1,2] ascending becomes [1,3,2] and then [1,2,3].
void CDS_List::Sort(bool ascending) {
    for (int32_t k = 1; k < count; ++k) {
        for (int32_t j = k; j > 0; --j) {
            int c = DS_CompareValues(&slots[j - 1], &slots[j]);
            if (ascending ? c != 1 : c == 1) break;
            ScriptValue t = slots[j - 1];
            slots[j - 1] = slots[j];
            slots[j] = t;
        }
    }
}

void CDS_List::Shuffle() {
    // Makes count × 8 random swaps, counted in 64 bits, and a swap may pick the same slot twice.
    // An empty list does nothing.
    for (int64_t i = 0, n = int64_t(count) * 8; i < n; ++i) {
        int32_t a = Random_NextInt(count);
        int32_t b = Random_NextInt(count);
        ScriptValue t = slots[a];
        slots[a] = slots[b];
        slots[b] = t;
    }
}

void CDS_List::CopyFrom(const CDS_List& source) {
    if (&source == this) return;
    CopySlots(&slots, &capacity, source.slots, source.capacity);
    count = source.count;
}

// ---- Priority queue ----------------------------------------------------------------------------

CDS_Priority::~CDS_Priority() {
    // Clear both releases and frees the two blocks, so nothing else is needed.
    Clear();
}

void CDS_Priority::Add(const ScriptValue* value, const ScriptValue* priority) {
    // Both arrays grow when either is full, and both capacities are then set to count + 16.
    if (count >= valueCapacity || count >= priorityCapacity) {
        int32_t vc = valueCapacity, pc = priorityCapacity;
        GrowFor(&values, &vc, count);
        GrowFor(&priorities, &pc, count);
        valueCapacity = priorityCapacity = count + 16;
    }
    // These slots may hold values left by earlier use, so they are released before the copies.
    DS_Release(&values[count]);
    DS_Release(&priorities[count]);
    DS_Copy(&values[count], value);
    DS_Copy(&priorities[count], priority);
    ++count;
}

int32_t CDS_Priority::FindValue(const ScriptValue* value) const {
    for (int32_t i = 0; i < count; ++i)
        if (DS_CompareValues(&values[i], value) == 0) return i;
    return -1;
}

// Only a strictly smaller priority replaces best, so ties go to the earliest slot; an empty queue
// answers -1.
int32_t CDS_Priority::FindMin() const {
    int32_t best = count > 0 ? 0 : -1;
    for (int32_t i = 1; i < count; ++i)
        if (DS_CompareValues(&priorities[i], &priorities[best]) < 0) best = i;
    return best;
}

int32_t CDS_Priority::FindMax() const {
    int32_t best = count > 0 ? 0 : -1;
    for (int32_t i = 1; i < count; ++i)
        if (DS_CompareValues(&priorities[i], &priorities[best]) > 0) best = i;
    return best;
}

// The last pair fills the hole, so order is not kept. The last slots are blanked so the moved
// values are not released twice.
void CDS_Priority::RemoveAt(int32_t slot) {
    if (slot < 0 || slot >= count) return;
    DS_Release(&values[slot]);
    DS_Release(&priorities[slot]);
    int32_t last = count - 1;
    if (slot != last) {
        values[slot] = values[last];
        priorities[slot] = priorities[last];
        values[last] = ScriptValue{};
        priorities[last] = ScriptValue{};
    }
    --count;
}

void CDS_Priority::Clear() {
    // Both arrays are released up to their capacities and freed, and the null pointers let a later
    // Add start from empty.
    ReleaseSlots(values, valueCapacity);
    ReleaseSlots(priorities, priorityCapacity);
    MemoryManager_Free(values);
    MemoryManager_Free(priorities);
    values = priorities = nullptr;
    valueCapacity = priorityCapacity = count = 0;
}

void CDS_Priority::CopyFrom(const CDS_Priority& source) {
    if (&source == this) return;
    // Each array copies up to the source's capacity, so both capacities follow the source.
    CopySlots(&values, &valueCapacity, source.values, source.valueCapacity);
    CopySlots(&priorities, &priorityCapacity, source.priorities, source.priorityCapacity);
    count = source.count;
}
