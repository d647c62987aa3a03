// Function_Data_Structures: the ds_ built-ins. Each checks its argument count, then resolves
// its structure id (the nearest integer of the argument's number part, so a string names
// structure 0); a bad id is the non-fatal error "Data structure with index does not exist."
// and the result stays the real 0.
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Files/Support/Support_Grid.h"
#include "Files/Support/Support_Map.h"

#include <cmath>

namespace {
// Every ds_ built-in shares this signature; the two instance arguments go unused.
#define DS_BUILTIN(name) \
    void name(ScriptValue* result, CInstance*, CInstance*, int32_t argumentCount, ScriptValue* arguments)

const char kBadId[] = "Data structure with index does not exist.";

// The shared check, with the report this family gives for a call short of arguments.
bool Args(ScriptValue* result, int32_t argumentCount, const ScriptValue* arguments, int32_t need) {
    // A call short of arguments gets the family's own report, on top of whatever Code_ArgsGiven
    // does.
    if (Code_ArgsGiven(result, argumentCount, arguments, need)) return true;
    Code_Error_ShowRuntime("Illegal argument count", false);
    return false;
}

// The text block handed over to the result (null becomes the empty text).
void SetText(ScriptValue* result, char* text) {
    // The result takes ownership of the text block. Null is replaced by a fresh empty copy, so the
    // result always holds a string.
    Code_SetString(result, text ? text : MM_STRDUP(""));
}

// Rounds through double precision, unlike the text built-ins, which round through single.
int32_t Int(const ScriptValue& v) {
    return Code_RoundDouble(v.real);
}

// Reports the bad id once and returns null; each caller stops on null, leaving the result as it
// was.
template <class T> T* Resolve(const DS_Table<T>& table, const ScriptValue& id) {
    T* s = table.Get(Int(id));
    if (!s) Code_Error_ShowRuntime(kBadId, false);
    return s;
}

// ---- Common ----------------------------------------------------------------------------------

DS_BUILTIN(F_DsSetPrecision) {
    // The absolute value is stored, so -0.01 sets 0.01.
    if (Args(result, argumentCount, arguments, 1)) DS_Precision = std::fabs(arguments[0].real);
}

// No report is made for a missing structure, and a kind outside the six known ones answers 0.
DS_BUILTIN(F_DsExists) {
    if (!Args(result, argumentCount, arguments, 2)) return;
    int32_t id = Int(arguments[0]);
    bool alive = false;
    // The kind is rounded like any id before it is matched.
    switch (Int(arguments[1])) {
    case DS_KIND_MAP: alive = DS_Maps.Get(id); break;
    case DS_KIND_LIST: alive = DS_Lists.Get(id); break;
    case DS_KIND_STACK: alive = DS_Stacks.Get(id); break;
    case DS_KIND_QUEUE: alive = DS_Queues.Get(id); break;
    case DS_KIND_GRID: alive = DS_Grids.Get(id); break;
    case DS_KIND_PRIORITY: alive = DS_Priorities.Get(id); break;
    default: break;
    }
    Code_SetReal(result, alive ? 1 : 0);
}

// create, destroy, copy, size, empty, write and read are alike in every family but the map
// and the grid.
template <class T> void Create(DS_Table<T>& table, ScriptValue* result, int32_t argumentCount, ScriptValue* arguments) {
    // Takes no arguments; the answer is the id that Store gives the new structure.
    if (Args(result, argumentCount, arguments, 0)) Code_SetReal(result, table.Store(new T()));
}

// Resolve runs first so that a bad id is reported. Take then removes the structure from the table
// and delete frees it.
template <class T> void Destroy(DS_Table<T>& table, ScriptValue* result, int32_t argumentCount, ScriptValue* arguments) {
    if (!Args(result, argumentCount, arguments, 1) || !Resolve(table, arguments[0])) return;
    delete table.Take(Int(arguments[0]));
}

// The first argument is the destination and the second the source. A bad destination is reported
// and stops the call before the source is looked at.
template <class T> void Copy(DS_Table<T>& table, ScriptValue* result, int32_t argumentCount, ScriptValue* arguments) {
    if (!Args(result, argumentCount, arguments, 2)) return;
    T* dst = Resolve(table, arguments[0]);
    if (!dst) return;
    if (T* src = Resolve(table, arguments[1])) dst->CopyFrom(*src);
}

// The text that Write returns passes to the result through SetText.
template <class T> void Write(DS_Table<T>& table, ScriptValue* result, int32_t argumentCount, ScriptValue* arguments) {
    if (!Args(result, argumentCount, arguments, 1)) return;
    if (T* s = Resolve(table, arguments[0])) SetText(result, s->Write());
}

// Both the structure and the text are fetched before anything is checked, so a bad id is reported
// even when the text is missing. A null text reads nothing.
template <class T> void Read(DS_Table<T>& table, ScriptValue* result, int32_t argumentCount, ScriptValue* arguments) {
    if (!Args(result, argumentCount, arguments, 2)) return;
    T* s = Resolve(table, arguments[0]);
    const char* text = Code_ArgText(arguments[1]);
    if (s && text) s->Read(text);
}

// ---- Stacks ----------------------------------------------------------------------------------

DS_BUILTIN(F_DsStackCreate) { Create(DS_Stacks, result, argumentCount, arguments); }
DS_BUILTIN(F_DsStackDestroy) { Destroy(DS_Stacks, result, argumentCount, arguments); }
// Each family's handlers follow one pattern: check the count, resolve the id, then act on the
// structure.
DS_BUILTIN(F_DsStackClear) {
    if (!Args(result, argumentCount, arguments, 1)) return;
    if (CDS_Stack* s = Resolve(DS_Stacks, arguments[0])) s->Clear();
}
DS_BUILTIN(F_DsStackCopy) { Copy(DS_Stacks, result, argumentCount, arguments); }
// Answers the stack's count field directly.
DS_BUILTIN(F_DsStackSize) {
    if (!Args(result, argumentCount, arguments, 1)) return;
    if (CDS_Stack* s = Resolve(DS_Stacks, arguments[0])) Code_SetReal(result, s->count);
}
DS_BUILTIN(F_DsStackEmpty) {
    if (!Args(result, argumentCount, arguments, 1)) return;
    if (CDS_Stack* s = Resolve(DS_Stacks, arguments[0])) Code_SetReal(result, s->count == 0);
}
DS_BUILTIN(F_DsStackPush) {
    if (!Args(result, argumentCount, arguments, 2)) return;
    if (CDS_Stack* s = Resolve(DS_Stacks, arguments[0])) s->Push(&arguments[1]);
}
DS_BUILTIN(F_DsStackPop) {
    if (!Args(result, argumentCount, arguments, 1)) return;
    // Pop writes the popped value into the result itself.
    if (CDS_Stack* s = Resolve(DS_Stacks, arguments[0])) s->Pop(result);
}
DS_BUILTIN(F_DsStackTop) {
    if (!Args(result, argumentCount, arguments, 1)) return;
    if (CDS_Stack* s = Resolve(DS_Stacks, arguments[0])) s->Top(result);
}
DS_BUILTIN(F_DsStackWrite) { Write(DS_Stacks, result, argumentCount, arguments); }
DS_BUILTIN(F_DsStackRead) { Read(DS_Stacks, result, argumentCount, arguments); }

// ---- Queues ----------------------------------------------------------------------------------

DS_BUILTIN(F_DsQueueCreate) { Create(DS_Queues, result, argumentCount, arguments); }
DS_BUILTIN(F_DsQueueDestroy) { Destroy(DS_Queues, result, argumentCount, arguments); }
DS_BUILTIN(F_DsQueueClear) {
    if (!Args(result, argumentCount, arguments, 1)) return;
    if (CDS_Queue* q = Resolve(DS_Queues, arguments[0])) q->Clear();
}
DS_BUILTIN(F_DsQueueCopy) { Copy(DS_Queues, result, argumentCount, arguments); }
DS_BUILTIN(F_DsQueueSize) {
    if (!Args(result, argumentCount, arguments, 1)) return;
    // Queues report their size through Size() rather than a count field.
    if (CDS_Queue* q = Resolve(DS_Queues, arguments[0])) Code_SetReal(result, q->Size());
}
DS_BUILTIN(F_DsQueueEmpty) {
    if (!Args(result, argumentCount, arguments, 1)) return;
    if (CDS_Queue* q = Resolve(DS_Queues, arguments[0])) Code_SetReal(result, q->Size() == 0);
}
DS_BUILTIN(F_DsQueueEnqueue) {
    if (!Args(result, argumentCount, arguments, 2)) return;
    // The value is passed by address; Enqueue decides how it is stored.
    if (CDS_Queue* q = Resolve(DS_Queues, arguments[0])) q->Enqueue(&arguments[1]);
}
DS_BUILTIN(F_DsQueueDequeue) {
    if (!Args(result, argumentCount, arguments, 1)) return;
    // Dequeue writes the removed value into the result.
    if (CDS_Queue* q = Resolve(DS_Queues, arguments[0])) q->Dequeue(result);
}
DS_BUILTIN(F_DsQueueHead) {
    if (!Args(result, argumentCount, arguments, 1)) return;
    if (CDS_Queue* q = Resolve(DS_Queues, arguments[0])) q->Head(result);
}
DS_BUILTIN(F_DsQueueTail) {
    if (!Args(result, argumentCount, arguments, 1)) return;
    // Tail writes the last value into the result without removing it.
    if (CDS_Queue* q = Resolve(DS_Queues, arguments[0])) q->Tail(result);
}
DS_BUILTIN(F_DsQueueWrite) { Write(DS_Queues, result, argumentCount, arguments); }
DS_BUILTIN(F_DsQueueRead) { Read(DS_Queues, result, argumentCount, arguments); }

// ---- Lists -----------------------------------------------------------------------------------

DS_BUILTIN(F_DsListCreate) { Create(DS_Lists, result, argumentCount, arguments); }
// Uses InTable rather than Resolve, and destroys through DS_ListDestroy. An id outside the table
// reports the bad-id error.
DS_BUILTIN(F_DsListDestroy) {
    if (!Args(result, argumentCount, arguments, 1)) return;
    // An id inside the table whose list is gone is passed over in silence.
    if (DS_Lists.InTable(Int(arguments[0]))) DS_ListDestroy(Int(arguments[0]));
    else Code_Error_ShowRuntime(kBadId, false);
}
DS_BUILTIN(F_DsListClear) {
    if (!Args(result, argumentCount, arguments, 1)) return;
    // Only the contents are cleared; the id stays valid.
    if (CDS_List* l = Resolve(DS_Lists, arguments[0])) l->Clear();
}
DS_BUILTIN(F_DsListCopy) { Copy(DS_Lists, result, argumentCount, arguments); }
DS_BUILTIN(F_DsListSize) {
    if (!Args(result, argumentCount, arguments, 1)) return;
    if (CDS_List* l = Resolve(DS_Lists, arguments[0])) Code_SetReal(result, l->count);
}
DS_BUILTIN(F_DsListEmpty) {
    if (!Args(result, argumentCount, arguments, 1)) return;
    if (CDS_List* l = Resolve(DS_Lists, arguments[0])) Code_SetReal(result, l->count == 0);
}
DS_BUILTIN(F_DsListAdd) {
    if (!Args(result, argumentCount, arguments, 2)) return;
    if (CDS_List* l = Resolve(DS_Lists, arguments[0])) l->Add(&arguments[1]);
}
DS_BUILTIN(F_DsListInsert) {
    if (!Args(result, argumentCount, arguments, 3)) return;
    // The position is rounded like an id before it reaches Insert.
    if (CDS_List* l = Resolve(DS_Lists, arguments[0])) l->Insert(Int(arguments[1]), &arguments[2]);
}
DS_BUILTIN(F_DsListReplace) {
    if (!Args(result, argumentCount, arguments, 3)) return;
    // The position is rounded like an id before it reaches Replace.
    if (CDS_List* l = Resolve(DS_Lists, arguments[0])) l->Replace(Int(arguments[1]), &arguments[2]);
}
DS_BUILTIN(F_DsListDelete) {
    if (!Args(result, argumentCount, arguments, 2)) return;
    if (CDS_List* l = Resolve(DS_Lists, arguments[0])) l->Delete(Int(arguments[1]));
}
// With id 1.7 this handler looks up list 1, while every other list handler rounds to list 2.
DS_BUILTIN(F_DsListFindIndex) {
    if (!Args(result, argumentCount, arguments, 2)) return;
    // This one cuts its id toward zero.
    CDS_List* l = DS_Lists.Get(Code_TruncToInt(arguments[0].real));
    if (!l) Code_Error_ShowRuntime(kBadId, false);
    else Code_SetReal(result, l->Find(&arguments[1]));
}
DS_BUILTIN(F_DsListFindValue) {
    if (!Args(result, argumentCount, arguments, 2)) return;
    CDS_List* l = Resolve(DS_Lists, arguments[0]);
    if (!l) return;
    // When GetValue finds nothing, the result keeps its earlier value.
    if (ScriptValue* v = l->GetValue(Int(arguments[1]))) DS_CopyOut(result, v);
}
DS_BUILTIN(F_DsListSort) {
    if (!Args(result, argumentCount, arguments, 2)) return;
    // The flag passed to Sort is true for 0.5 and above; 0.4 passes false.
    if (CDS_List* l = Resolve(DS_Lists, arguments[0])) l->Sort(arguments[1].real >= 0.5);
}
DS_BUILTIN(F_DsListShuffle) {
    if (!Args(result, argumentCount, arguments, 1)) return;
    // Shuffles the list's contents in place.
    if (CDS_List* l = Resolve(DS_Lists, arguments[0])) l->Shuffle();
}
DS_BUILTIN(F_DsListWrite) { Write(DS_Lists, result, argumentCount, arguments); }
DS_BUILTIN(F_DsListRead) { Read(DS_Lists, result, argumentCount, arguments); }

// ---- Maps ------------------------------------------------------------------------------------

DS_BUILTIN(F_DsMapCreate) {
    // Registered without arguments; a call that passes one names the bucket count.
    Code_SetReal(result, 0);
    // The result is set to 0 first, so this early return answers 0 and creates no map.
    if (argumentCount == 1 && !arguments) return;
    // Any count other than 1 uses the default bucket count.
    int32_t buckets = DS_MAP_DEFAULT_BUCKETS;
    // The bucket count is cut toward zero; for example 16.9 gives 16.
    if (argumentCount == 1) buckets = int32_t(Code_TruncToInt(arguments[0].real));
    // The answer is the id that Store gives the new map.
    Code_SetReal(result, DS_Maps.Store(new CDS_Map(buckets)));
}
// Handled like ds_list_destroy: InTable decides, and the map goes through DS_MapDestroyId.
DS_BUILTIN(F_DsMapDestroy) {
    if (!Args(result, argumentCount, arguments, 1)) return;
    if (DS_Maps.InTable(Int(arguments[0]))) DS_MapDestroyId(Int(arguments[0]));
    else Code_Error_ShowRuntime(kBadId, false);
}
DS_BUILTIN(F_DsMapClear) {
    if (!Args(result, argumentCount, arguments, 1)) return;
    if (CDS_Map* m = Resolve(DS_Maps, arguments[0])) m->Clear();
}
DS_BUILTIN(F_DsMapCopy) { Copy(DS_Maps, result, argumentCount, arguments); }
DS_BUILTIN(F_DsMapSize) {
    if (!Args(result, argumentCount, arguments, 1)) return;
    if (CDS_Map* m = Resolve(DS_Maps, arguments[0])) Code_SetReal(result, m->count);
}
DS_BUILTIN(F_DsMapEmpty) {
    if (!Args(result, argumentCount, arguments, 1)) return;
    if (CDS_Map* m = Resolve(DS_Maps, arguments[0])) Code_SetReal(result, m->count == 0);
}
DS_BUILTIN(F_DsMapAdd) {
    if (!Args(result, argumentCount, arguments, 3)) return;
    // Answers whatever Add returns.
    if (CDS_Map* m = Resolve(DS_Maps, arguments[0])) Code_SetReal(result, m->Add(&arguments[1], &arguments[2]));
}
DS_BUILTIN(F_DsMapReplace) {
    if (!Args(result, argumentCount, arguments, 3)) return;
    // Answers whatever Replace returns.
    if (CDS_Map* m = Resolve(DS_Maps, arguments[0])) Code_SetReal(result, m->Replace(&arguments[1], &arguments[2]));
}
DS_BUILTIN(F_DsMapDelete) {
    if (!Args(result, argumentCount, arguments, 2)) return;
    // The key is passed straight to Delete.
    if (CDS_Map* m = Resolve(DS_Maps, arguments[0])) m->Delete(&arguments[1]);
}
DS_BUILTIN(F_DsMapExists) {
    if (!Args(result, argumentCount, arguments, 2)) return;
    // Answers 1 when Find returns a node and 0 otherwise.
    if (CDS_Map* m = Resolve(DS_Maps, arguments[0])) Code_SetReal(result, m->Find(&arguments[1]) != nullptr);
}
DS_BUILTIN(F_DsMapFindValue) {
    if (!Args(result, argumentCount, arguments, 2)) return;
    CDS_Map* m = Resolve(DS_Maps, arguments[0]);
    if (!m) return;
    // Copies the value of the found pair. A missing key leaves the result as it was.
    if (DS_MapNode* n = m->Find(&arguments[1])) DS_CopyOut(result, &n->pair.value);
}
DS_BUILTIN(F_DsMapFindPrevious) {
    if (!Args(result, argumentCount, arguments, 2)) return;
    CDS_Map* m = Resolve(DS_Maps, arguments[0]);
    // The key is located with FindByContent, not Find, and the answer is the key of the
    // neighbouring node. With no node or no neighbour, the result is left as it was.
    DS_MapNode* n = m ? m->FindByContent(&arguments[1]) : nullptr;
    if (n && (n = m->Previous(n))) DS_CopyOut(result, &n->pair.key);
}
DS_BUILTIN(F_DsMapFindNext) {
    if (!Args(result, argumentCount, arguments, 2)) return;
    CDS_Map* m = Resolve(DS_Maps, arguments[0]);
    DS_MapNode* n = m ? m->FindByContent(&arguments[1]) : nullptr;
    if (n && (n = m->Next(n))) DS_CopyOut(result, &n->pair.key);
}
DS_BUILTIN(F_DsMapFindFirst) {
    if (!Args(result, argumentCount, arguments, 1)) return;
    CDS_Map* m = Resolve(DS_Maps, arguments[0]);
    // A bad id or an empty map leaves the result unchanged.
    if (DS_MapNode* n = m ? m->First() : nullptr) DS_CopyOut(result, &n->pair.key);
}
DS_BUILTIN(F_DsMapFindLast) {
    if (!Args(result, argumentCount, arguments, 1)) return;
    CDS_Map* m = Resolve(DS_Maps, arguments[0]);
    // Same as find_first, but from the last node.
    if (DS_MapNode* n = m ? m->Last() : nullptr) DS_CopyOut(result, &n->pair.key);
}
DS_BUILTIN(F_DsMapWrite) { Write(DS_Maps, result, argumentCount, arguments); }
DS_BUILTIN(F_DsMapRead) {
    if (!Args(result, argumentCount, arguments, 2)) return;
    // An empty or missing text still empties the map.
    if (CDS_Map* m = Resolve(DS_Maps, arguments[0])) m->Read(Code_ArgText(arguments[1]));
}

// ---- Priority queues -------------------------------------------------------------------------

DS_BUILTIN(F_DsPriorityCreate) { Create(DS_Priorities, result, argumentCount, arguments); }
DS_BUILTIN(F_DsPriorityDestroy) { Destroy(DS_Priorities, result, argumentCount, arguments); }
DS_BUILTIN(F_DsPriorityClear) {
    if (!Args(result, argumentCount, arguments, 1)) return;
    // Only the contents are cleared; the id stays valid.
    if (CDS_Priority* p = Resolve(DS_Priorities, arguments[0])) p->Clear();
}
DS_BUILTIN(F_DsPriorityCopy) { Copy(DS_Priorities, result, argumentCount, arguments); }
DS_BUILTIN(F_DsPrioritySize) {
    if (!Args(result, argumentCount, arguments, 1)) return;
    if (CDS_Priority* p = Resolve(DS_Priorities, arguments[0])) Code_SetReal(result, p->count);
}
DS_BUILTIN(F_DsPriorityEmpty) {
    if (!Args(result, argumentCount, arguments, 1)) return;
    if (CDS_Priority* p = Resolve(DS_Priorities, arguments[0])) Code_SetReal(result, p->count == 0);
}
DS_BUILTIN(F_DsPriorityAdd) {
    if (!Args(result, argumentCount, arguments, 3)) return;
    // The second argument is the value and the third its priority.
    if (CDS_Priority* p = Resolve(DS_Priorities, arguments[0])) p->Add(&arguments[1], &arguments[2]);
}
// The value is located by FindValue, and only its priority is replaced.
DS_BUILTIN(F_DsPriorityChangePriority) {
    if (!Args(result, argumentCount, arguments, 3)) return;
    CDS_Priority* p = Resolve(DS_Priorities, arguments[0]);
    // -1 stands for both a bad id and a value that was not found, so neither changes anything.
    int32_t i = p ? p->FindValue(&arguments[1]) : -1;
    if (i >= 0) {
        // The old priority is released before the new one is copied over it.
        DS_Release(&p->priorities[i]);
        DS_Copy(&p->priorities[i], &arguments[2]);
    }
}
DS_BUILTIN(F_DsPriorityFindPriority) {
    if (!Args(result, argumentCount, arguments, 2)) return;
    CDS_Priority* p = Resolve(DS_Priorities, arguments[0]);
    int32_t i = p ? p->FindValue(&arguments[1]) : -1;
    // Copies the priority of the value's pair; a missing value leaves the result unchanged.
    if (i >= 0) DS_CopyOut(result, &p->priorities[i]);
}
DS_BUILTIN(F_DsPriorityDeleteValue) {
    if (!Args(result, argumentCount, arguments, 2)) return;
    // The index from FindValue is handed straight to RemoveAt.
    if (CDS_Priority* p = Resolve(DS_Priorities, arguments[0])) p->RemoveAt(p->FindValue(&arguments[1]));
}
// The value of the minimum or maximum pair; the pair is removed when asked.
void Extreme(ScriptValue* result, int32_t argumentCount, ScriptValue* arguments, bool maximum, bool remove) {
    // Takes one argument, the id. Both the minimum and maximum forms share this path, with removal
    // optional.
    if (!Args(result, argumentCount, arguments, 1)) return;
    CDS_Priority* p = Resolve(DS_Priorities, arguments[0]);
    int32_t i = p ? (maximum ? p->FindMax() : p->FindMin()) : -1;
    if (i < 0) return;
    // The value is copied out before the pair is removed, because RemoveAt drops it.
    DS_CopyOut(result, &p->values[i]);
    if (remove) p->RemoveAt(i);
}
DS_BUILTIN(F_DsPriorityDeleteMin) { Extreme(result, argumentCount, arguments, false, true); }
DS_BUILTIN(F_DsPriorityFindMin) { Extreme(result, argumentCount, arguments, false, false); }
DS_BUILTIN(F_DsPriorityDeleteMax) { Extreme(result, argumentCount, arguments, true, true); }
DS_BUILTIN(F_DsPriorityFindMax) { Extreme(result, argumentCount, arguments, true, false); }
DS_BUILTIN(F_DsPriorityWrite) { Write(DS_Priorities, result, argumentCount, arguments); }
DS_BUILTIN(F_DsPriorityRead) { Read(DS_Priorities, result, argumentCount, arguments); }

// ---- Grids -----------------------------------------------------------------------------------

// A rectangle of cells clipped to the grid, corners in either order.
struct Region {
    // Built by RegionOf, which already clips the corners to the grid.
    int32_t x0, y0, x1, y1; // inclusive; empty when x0 > x1 or y0 > y1
};
// The corners are widened to 64 bits and clipped. For a 10 × 5 grid with corners (12, -3) and (4,
// 2), the region is x from 4 to 9 and y from 0 to 2. A grid of width 0 gives x1 = -1, which is
// empty.
Region RegionOf(const CDS_Grid* g, const ScriptValue* a) {
    int64_t x1 = Int(a[0]), y1 = Int(a[1]), x2 = Int(a[2]), y2 = Int(a[3]);
    Region r;
    r.x0 = int32_t(std::max<int64_t>(0, std::min(x1, x2)));
    r.x1 = int32_t(std::min<int64_t>(g->width - 1, std::max(x1, x2)));
    r.y0 = int32_t(std::max<int64_t>(0, std::min(y1, y2)));
    r.y1 = int32_t(std::min<int64_t>(g->height - 1, std::max(y1, y2)));
    return r;
}

// A bound of a disk's square as a cell index kept within [lo, hi] (NaN counts as lo for a
// lower bound; the caller passes the matching end).
int32_t Clip(double v, int32_t lo, int32_t hi) {
    // NaN fails both comparisons, so it takes the first test and becomes lo.
    if (!(v >= lo)) return lo;
    if (!(v <= hi)) return hi;
    // A value in range is cut toward zero; the callers pass values already floored or ceiled.
    return int32_t(v);
}

// Visits the cells of a disk column by column: its bounding square clipped to the grid, then
// the cells within r of the centre, boundary included.
template <class F> void ForDisk(const CDS_Grid* g, const ScriptValue* a, F visit) {
    // The arguments are the centre x, the centre y and the radius, read as plain reals without
    // rounding.
    double xm = a[0].real, ym = a[1].real, r = a[2].real;
    // Lower bounds clip to [0, width] and upper bounds to [-1, width - 1], so a square lying
    // wholly off the grid gives an empty loop. With xm 2.5 and r 1, columns 1 to 4 are tried.
    int32_t x0 = Clip(std::floor(xm - r), 0, g->width), x1 = Clip(std::ceil(xm + r), -1, g->width - 1);
    int32_t y0 = Clip(std::floor(ym - r), 0, g->height), y1 = Clip(std::ceil(ym + r), -1, g->height - 1);
    // Visits go column by column: x outer, then y.
    for (int32_t x = x0; x <= x1; ++x)
        for (int32_t y = y0; y <= y1; ++y) {
            double dx = x - xm, dy = y - ym;
            // With centre (2.5, 2.5) and r 1, cell (2, 2) lies 0.5 away squared and is visited.
            // Cell (1, 2) lies 2.5 away squared and is skipped.
            if (r * r >= dx * dx + dy * dy) visit(x, y);
        }
}
// Visits go column by column, over the clipped inclusive rectangle; an empty region visits
// nothing.
template <class F> void ForRegion(const CDS_Grid* g, const ScriptValue* a, F visit) {
    Region r = RegionOf(g, a);
    for (int32_t x = r.x0; x <= r.x1; ++x)
        for (int32_t y = r.y0; y <= r.y1; ++y) visit(x, y);
}

using CellOp = void (*)(ScriptValue*, const ScriptValue*);

// A grid size from a script: whole numbers (negatives count as 0) within the cells a grid may
// have; false for NaN, infinities and sizes beyond that.
bool GridSize(const ScriptValue& w, const ScriptValue& h, int32_t* width, int32_t* height) {
    // Code_ArgIntIn turns each number into an integer first, and CDS_Grid::SizeAllowed has the
    // final say on the pair.
    return Code_ArgIntIn(w, INT32_MIN, INT32_MAX, width) && Code_ArgIntIn(h, INT32_MIN, INT32_MAX, height) &&
           CDS_Grid::SizeAllowed(*width, *height);
}

// Unlike the other handlers, a refused size answers -1 instead of leaving 0.
DS_BUILTIN(F_DsGridCreate) {
    if (!Args(result, argumentCount, arguments, 2)) return;
    int32_t w, h;
    if (!GridSize(arguments[0], arguments[1], &w, &h)) {
        Code_Error_ShowRuntime("Error: Can not create a grid of that size\n", false);
        Code_SetReal(result, -1);
        return;
    }
    Code_SetReal(result, DS_Grids.Store(new CDS_Grid(w, h)));
}
DS_BUILTIN(F_DsGridDestroy) { Destroy(DS_Grids, result, argumentCount, arguments); }
DS_BUILTIN(F_DsGridCopy) { Copy(DS_Grids, result, argumentCount, arguments); }
DS_BUILTIN(F_DsGridResize) {
    if (!Args(result, argumentCount, arguments, 3)) return;
    CDS_Grid* g = Resolve(DS_Grids, arguments[0]);
    if (!g) return;
    // Checked on the raw reals before any rounding, so 0.3 is refused here with the flag set to
    // true. NaN is not caught by this test but fails in GridSize.
    if (arguments[1].real <= 0 || arguments[2].real <= 0) {
        Code_Error_ShowRuntime("Error: Can not resize a grid with a dimension of 0\n", true);
        return;
    }
    int32_t w, h;
    // A size that passes the first check but fails GridSize gets the second message, with the flag
    // set to false.
    if (!GridSize(arguments[1], arguments[2], &w, &h)) {
        Code_Error_ShowRuntime("Error: Can not resize a grid to that size\n", false);
        return;
    }
    // The grid is left untouched by every refusal above.
    g->Resize(w, h);
}
DS_BUILTIN(F_DsGridWidth) {
    if (!Args(result, argumentCount, arguments, 1)) return;
    if (CDS_Grid* g = Resolve(DS_Grids, arguments[0])) Code_SetReal(result, g->width);
}
DS_BUILTIN(F_DsGridHeight) {
    if (!Args(result, argumentCount, arguments, 1)) return;
    if (CDS_Grid* g = Resolve(DS_Grids, arguments[0])) Code_SetReal(result, g->height);
}
// Every cell is set to the value through CellSet, column by column.
DS_BUILTIN(F_DsGridClear) {
    if (!Args(result, argumentCount, arguments, 2)) return;
    if (CDS_Grid* g = Resolve(DS_Grids, arguments[0]))
        for (int32_t x = 0; x < g->width; ++x)
            for (int32_t y = 0; y < g->height; ++y) CDS_Grid::CellSet(g->Cell(x, y), &arguments[1]);
}

// The arguments are the id, x, y and the value. The coordinates are rounded like ids.
void GridCell(ScriptValue* result, int32_t argumentCount, ScriptValue* arguments, CellOp op) {
    if (!Args(result, argumentCount, arguments, 4)) return;
    CDS_Grid* g = Resolve(DS_Grids, arguments[0]);
    if (!g) return;
    int32_t x = Int(arguments[1]), y = Int(arguments[2]);
    // An index outside the grid is reported on the output console, not as a runtime error, and no
    // cell changes.
    if (!g->Inside(x, y)) {
        OutputConsole->Output("Grid %d, index out of bounds writing [%d,%d] - size is [%d,%d]\n", Int(arguments[0]),
                              x, y, g->width, g->height);
        return;
    }
    // The cell is the destination and the argument the operand of set, add or multiply.
    op(g->Cell(x, y), &arguments[3]);
}
DS_BUILTIN(F_DsGridSet) { GridCell(result, argumentCount, arguments, CDS_Grid::CellSet); }
DS_BUILTIN(F_DsGridAdd) { GridCell(result, argumentCount, arguments, CDS_Grid::CellAdd); }
DS_BUILTIN(F_DsGridMultiply) { GridCell(result, argumentCount, arguments, CDS_Grid::CellMultiply); }

// The arguments are the id, four corner numbers and the value at index 5.
void GridRegion(ScriptValue* result, int32_t argumentCount, ScriptValue* arguments, CellOp op) {
    if (!Args(result, argumentCount, arguments, 6)) return;
    // Applies the operation to each cell of the clipped region, with the value from the sixth
    // argument.
    if (CDS_Grid* g = Resolve(DS_Grids, arguments[0]))
        ForRegion(g, &arguments[1], [&](int32_t x, int32_t y) { op(g->Cell(x, y), &arguments[5]); });
}
DS_BUILTIN(F_DsGridSetRegion) { GridRegion(result, argumentCount, arguments, CDS_Grid::CellSet); }
DS_BUILTIN(F_DsGridAddRegion) { GridRegion(result, argumentCount, arguments, CDS_Grid::CellAdd); }
DS_BUILTIN(F_DsGridMultiplyRegion) { GridRegion(result, argumentCount, arguments, CDS_Grid::CellMultiply); }

// The arguments are the id, the centre x and y, the radius, and the value at index 4.
void GridDisk(ScriptValue* result, int32_t argumentCount, ScriptValue* arguments, CellOp op) {
    if (!Args(result, argumentCount, arguments, 5)) return;
    // Applies the operation to each cell within the disk, with the value from the fifth argument.
    if (CDS_Grid* g = Resolve(DS_Grids, arguments[0]))
        ForDisk(g, &arguments[1], [&](int32_t x, int32_t y) { op(g->Cell(x, y), &arguments[4]); });
}
DS_BUILTIN(F_DsGridSetDisk) { GridDisk(result, argumentCount, arguments, CDS_Grid::CellSet); }
DS_BUILTIN(F_DsGridAddDisk) { GridDisk(result, argumentCount, arguments, CDS_Grid::CellAdd); }
DS_BUILTIN(F_DsGridMultiplyDisk) { GridDisk(result, argumentCount, arguments, CDS_Grid::CellMultiply); }

// A rectangle of the source put onto the destination at (xpos, ypos). When the two are one
// grid, the walk runs away from the shift so every source cell is read before it is written.
void GridGridRegion(ScriptValue* result, int32_t argumentCount, ScriptValue* arguments, CellOp op) {
    // The arguments are the destination, the source, the source corners, then the destination
    // position.
    if (!Args(result, argumentCount, arguments, 8)) return;
    CDS_Grid* d = Resolve(DS_Grids, arguments[0]);
    if (!d) return;
    // Checked only after the destination resolved, so one bad id gives at most one report.
    CDS_Grid* s = Resolve(DS_Grids, arguments[1]);
    if (!s) return;
    int64_t x1 = Int(arguments[2]), y1 = Int(arguments[3]), x2 = Int(arguments[4]), y2 = Int(arguments[5]);
    int64_t xpos = Int(arguments[6]), ypos = Int(arguments[7]);
    // The source rectangle is clipped to the source grid first.
    int64_t xs = std::max<int64_t>(0, std::min(x1, x2)), xe = std::min<int64_t>(s->width - 1, std::max(x1, x2));
    int64_t ys = std::max<int64_t>(0, std::min(y1, y2)), ye = std::min<int64_t>(s->height - 1, std::max(y1, y2));
    // A negative position drops the source columns that would land left of the destination. With
    // xpos -3, xs moves right by 3 and xpos becomes 0.
    if (xpos < 0) {
        xs -= xpos;
        xpos = 0;
    }
    if (ypos < 0) {
        ys -= ypos;
        ypos = 0;
    }
    // Trims the right edge to fit the destination. With a destination 10 wide, xpos 8 and columns
    // 0 to 5, xe becomes 1, so two columns are copied.
    if (xpos + (xe - xs) > d->width - 1) xe = d->width - 1 - xpos + xs;
    if (ypos + (ye - ys) > d->height - 1) ye = d->height - 1 - ypos + ys;
    // Nothing is left to copy once clipping empties either span.
    if (xs > xe || ys > ye) return;
    // Copying columns 0 to 2 onto 1 to 3 of the same grid walks x = 2, 1, 0. Column 3 gets old
    // column 2 before column 2 itself is overwritten.
    bool xDown = xs < xpos, yDown = ys < ypos;
    for (int64_t i = 0; i <= xe - xs; ++i) {
        // i and j count steps, and the direction flags turn them into source coordinates.
        int64_t x = xDown ? xe - i : xs + i;
        for (int64_t j = 0; j <= ye - ys; ++j) {
            int64_t y = yDown ? ye - j : ys + j;
            int64_t dx = xpos + x - xs, dy = ypos + y - ys;
            // Both positions are checked again before the 32-bit casts.
            if (s->Inside(x, y) && d->Inside(dx, dy))
                op(d->Cell(int32_t(dx), int32_t(dy)), s->Cell(int32_t(x), int32_t(y)));
        }
    }
}
DS_BUILTIN(F_DsGridSetGridRegion) { GridGridRegion(result, argumentCount, arguments, CDS_Grid::CellSet); }
DS_BUILTIN(F_DsGridAddGridRegion) { GridGridRegion(result, argumentCount, arguments, CDS_Grid::CellAdd); }
DS_BUILTIN(F_DsGridMultiplyGridRegion) { GridGridRegion(result, argumentCount, arguments, CDS_Grid::CellMultiply); }

// The arguments are the id, x and y. The coordinates are rounded like ids.
DS_BUILTIN(F_DsGridGet) {
    if (!Args(result, argumentCount, arguments, 3)) return;
    CDS_Grid* g = Resolve(DS_Grids, arguments[0]);
    if (!g) return;
    int32_t x = Int(arguments[1]), y = Int(arguments[2]);
    // An index outside the grid is reported on the output console, and the result keeps its
    // earlier value.
    if (!g->Inside(x, y)) {
        OutputConsole->Output("Grid %d, index out of bounds reading [%d,%d] - size is [%d,%d]\n", Int(arguments[0]),
                              x, y, g->width, g->height);
        return;
    }
    // The cell's value is copied into the result.
    DS_CopyOut(result, g->Cell(x, y));
}

// Sum, largest, smallest and mean of the plain reals visited.
enum class Stat { Sum, Max, Min, Mean };
// Cells that are not plain reals are skipped and not counted.
struct Stats {
    // These starting values come back only when no real was visited: max answers -100000000, min
    // 100000000, sum 0.
    double sum = 0, max = -100000000.0, min = 100000000.0;
    int64_t n = 0;
    // Values of any kind other than VALUE_REAL are ignored.
    void Take(const ScriptValue* v) {
        if (v->kind != VALUE_REAL) return;
        sum += v->real;
        // The first real sets both extremes, whatever their starting values.
        if (n == 0 || v->real > max) max = v->real;
        if (n == 0 || v->real < min) min = v->real;
        ++n;
    }
    // Turns the running totals into the one figure asked for.
    double Answer(Stat s) const {
        switch (s) {
        case Stat::Sum: return sum;
        case Stat::Max: return max;
        case Stat::Min: return min;
        // Mean divides the sum by the count; an empty region gives 0 instead of dividing by zero.
        case Stat::Mean: return n ? sum / double(n) : 0;
        }
        // Reached by no named Stat value.
        return 0;
    }
};
// The arguments are the id and the four region corners.
void GridRegionStat(ScriptValue* result, int32_t argumentCount, ScriptValue* arguments, Stat s) {
    if (!Args(result, argumentCount, arguments, 5)) return;
    CDS_Grid* g = Resolve(DS_Grids, arguments[0]);
    if (!g) return;
    Stats st;
    // Feeds every cell of the clipped region into the totals.
    ForRegion(g, &arguments[1], [&](int32_t x, int32_t y) { st.Take(g->Cell(x, y)); });
    Code_SetReal(result, st.Answer(s));
}
// The arguments are the id, the centre x and y, and the radius.
void GridDiskStat(ScriptValue* result, int32_t argumentCount, ScriptValue* arguments, Stat s) {
    if (!Args(result, argumentCount, arguments, 4)) return;
    CDS_Grid* g = Resolve(DS_Grids, arguments[0]);
    if (!g) return;
    Stats st;
    // Feeds every cell of the disk into the totals.
    ForDisk(g, &arguments[1], [&](int32_t x, int32_t y) { st.Take(g->Cell(x, y)); });
    Code_SetReal(result, st.Answer(s));
}
DS_BUILTIN(F_DsGridGetSum) { GridRegionStat(result, argumentCount, arguments, Stat::Sum); }
DS_BUILTIN(F_DsGridGetMax) { GridRegionStat(result, argumentCount, arguments, Stat::Max); }
DS_BUILTIN(F_DsGridGetMin) { GridRegionStat(result, argumentCount, arguments, Stat::Min); }
DS_BUILTIN(F_DsGridGetMean) { GridRegionStat(result, argumentCount, arguments, Stat::Mean); }
DS_BUILTIN(F_DsGridGetDiskSum) { GridDiskStat(result, argumentCount, arguments, Stat::Sum); }
DS_BUILTIN(F_DsGridGetDiskMax) { GridDiskStat(result, argumentCount, arguments, Stat::Max); }
DS_BUILTIN(F_DsGridGetDiskMin) { GridDiskStat(result, argumentCount, arguments, Stat::Min); }
DS_BUILTIN(F_DsGridGetDiskMean) { GridDiskStat(result, argumentCount, arguments, Stat::Mean); }

// The first cell, column by column, that equals the value: 1 / its x / its y; 0 when none.
enum class Found { Exists, X, Y };
// Visits arrive column by column, so the kept match has the smallest x, then the smallest y. Later
// matches are ignored.
struct Search {
    const ScriptValue* value;
    bool found = false;
    int32_t x = 0, y = 0;
    // Records the first cell that compares equal and ignores every later one.
    void Take(const CDS_Grid* g, int32_t cx, int32_t cy) {
        // A comparison result of 0 counts as equal.
        if (found || DS_CompareValues(g->Cell(cx, cy), value) != 0) return;
        found = true;
        x = cx;
        y = cy;
    }
    // Exists answers 1 or 0; x and y stay 0 when nothing matched.
    double Answer(Found f) const { return f == Found::Exists ? found : f == Found::X ? x : y; }
};
// The arguments are the id, the four corners, and the value at index 5.
void GridRegionSearch(ScriptValue* result, int32_t argumentCount, ScriptValue* arguments, Found f) {
    if (!Args(result, argumentCount, arguments, 6)) return;
    CDS_Grid* g = Resolve(DS_Grids, arguments[0]);
    if (!g) return;
    // Checks each cell of the clipped region against the value.
    Search s{&arguments[5]};
    ForRegion(g, &arguments[1], [&](int32_t x, int32_t y) { s.Take(g, x, y); });
    Code_SetReal(result, s.Answer(f));
}
void GridDiskSearch(ScriptValue* result, int32_t argumentCount, ScriptValue* arguments, Found f) {
    if (!Args(result, argumentCount, arguments, 5)) return;
    CDS_Grid* g = Resolve(DS_Grids, arguments[0]);
    if (!g) return;
    // The value sits at index 4, after the centre and radius.
    Search s{&arguments[4]};
    ForDisk(g, &arguments[1], [&](int32_t x, int32_t y) { s.Take(g, x, y); });
    Code_SetReal(result, s.Answer(f));
}
DS_BUILTIN(F_DsGridValueExists) { GridRegionSearch(result, argumentCount, arguments, Found::Exists); }
DS_BUILTIN(F_DsGridValueX) { GridRegionSearch(result, argumentCount, arguments, Found::X); }
DS_BUILTIN(F_DsGridValueY) { GridRegionSearch(result, argumentCount, arguments, Found::Y); }
DS_BUILTIN(F_DsGridValueDiskExists) { GridDiskSearch(result, argumentCount, arguments, Found::Exists); }
DS_BUILTIN(F_DsGridValueDiskX) { GridDiskSearch(result, argumentCount, arguments, Found::X); }
DS_BUILTIN(F_DsGridValueDiskY) { GridDiskSearch(result, argumentCount, arguments, Found::Y); }

// Shuffles the cells in place.
DS_BUILTIN(F_DsGridShuffle) {
    if (!Args(result, argumentCount, arguments, 1)) return;
    // Only a grid that resolves is shuffled.
    if (CDS_Grid* g = Resolve(DS_Grids, arguments[0])) g->Shuffle();
}
DS_BUILTIN(F_DsGridWrite) { Write(DS_Grids, result, argumentCount, arguments); }
DS_BUILTIN(F_DsGridRead) { Read(DS_Grids, result, argumentCount, arguments); }
DS_BUILTIN(F_DsGridSort) {
    // Anything but three plain reals is ignored in silence.
    if (!Code_ArgsGiven(result, argumentCount, arguments, 3) || argumentCount != 3) return;
    // A string or other kind in any of the three makes the call a silent no-op, with no report.
    for (int i = 0; i < 3; ++i)
        if (arguments[i].kind != VALUE_REAL) return;
    // The id is cut toward zero, not rounded, so 1.7 names grid 1.
    CDS_Grid* g = DS_Grids.Get(Code_TruncToInt(arguments[0].real));
    if (!g) {
        Code_Error_ShowRuntime(kBadId, false);
        return;
    }
    // A column outside the grid is ignored without a report.
    int64_t column = Code_TruncToInt(arguments[1].real);
    // The flag is true only above 0.5; 0.5 itself passes false here, while ds_list_sort would pass
    // true.
    if (column >= 0 && column < g->width) g->SortRows(int32_t(column), arguments[2].real > 0.5);
}
#undef DS_BUILTIN
} // namespace

// The arity column gives the argument count each handler checks with Args.
void DS_RegisterFunctions() {
    // The order fixes the function ids that compiled code and bytecode call by.
    static const BuiltinRegistration entries[] = {
        {"ds_set_precision", F_DsSetPrecision, 1},
        {"ds_exists", F_DsExists, 2},
        {"ds_stack_create", F_DsStackCreate, 0},
        {"ds_stack_destroy", F_DsStackDestroy, 1},
        {"ds_stack_clear", F_DsStackClear, 1},
        {"ds_stack_copy", F_DsStackCopy, 2},
        {"ds_stack_size", F_DsStackSize, 1},
        {"ds_stack_empty", F_DsStackEmpty, 1},
        {"ds_stack_push", F_DsStackPush, 2},
        {"ds_stack_pop", F_DsStackPop, 1},
        {"ds_stack_top", F_DsStackTop, 1},
        {"ds_stack_write", F_DsStackWrite, 1},
        {"ds_stack_read", F_DsStackRead, 2},
        {"ds_queue_create", F_DsQueueCreate, 0},
        {"ds_queue_destroy", F_DsQueueDestroy, 1},
        {"ds_queue_clear", F_DsQueueClear, 1},
        {"ds_queue_copy", F_DsQueueCopy, 2},
        {"ds_queue_size", F_DsQueueSize, 1},
        {"ds_queue_empty", F_DsQueueEmpty, 1},
        {"ds_queue_enqueue", F_DsQueueEnqueue, 2},
        {"ds_queue_dequeue", F_DsQueueDequeue, 1},
        {"ds_queue_head", F_DsQueueHead, 1},
        {"ds_queue_tail", F_DsQueueTail, 1},
        {"ds_queue_write", F_DsQueueWrite, 1},
        {"ds_queue_read", F_DsQueueRead, 2},
        {"ds_list_create", F_DsListCreate, 0},
        {"ds_list_destroy", F_DsListDestroy, 1},
        {"ds_list_clear", F_DsListClear, 1},
        {"ds_list_copy", F_DsListCopy, 2},
        {"ds_list_size", F_DsListSize, 1},
        {"ds_list_empty", F_DsListEmpty, 1},
        {"ds_list_add", F_DsListAdd, 2},
        {"ds_list_insert", F_DsListInsert, 3},
        {"ds_list_replace", F_DsListReplace, 3},
        {"ds_list_delete", F_DsListDelete, 2},
        {"ds_list_find_index", F_DsListFindIndex, 2},
        {"ds_list_find_value", F_DsListFindValue, 2},
        {"ds_list_sort", F_DsListSort, 2},
        {"ds_list_shuffle", F_DsListShuffle, 1},
        {"ds_list_write", F_DsListWrite, 1},
        {"ds_list_read", F_DsListRead, 2},
        {"ds_map_create", F_DsMapCreate, 0},
        {"ds_map_destroy", F_DsMapDestroy, 1},
        {"ds_map_clear", F_DsMapClear, 1},
        {"ds_map_copy", F_DsMapCopy, 2},
        {"ds_map_size", F_DsMapSize, 1},
        {"ds_map_empty", F_DsMapEmpty, 1},
        {"ds_map_add", F_DsMapAdd, 3},
        {"ds_map_replace", F_DsMapReplace, 3},
        {"ds_map_delete", F_DsMapDelete, 2},
        {"ds_map_exists", F_DsMapExists, 2},
        {"ds_map_find_value", F_DsMapFindValue, 2},
        {"ds_map_find_previous", F_DsMapFindPrevious, 2},
        {"ds_map_find_next", F_DsMapFindNext, 2},
        {"ds_map_find_first", F_DsMapFindFirst, 1},
        {"ds_map_find_last", F_DsMapFindLast, 1},
        {"ds_map_write", F_DsMapWrite, 1},
        {"ds_map_read", F_DsMapRead, 2},
        {"ds_priority_create", F_DsPriorityCreate, 0},
        {"ds_priority_destroy", F_DsPriorityDestroy, 1},
        {"ds_priority_clear", F_DsPriorityClear, 1},
        {"ds_priority_copy", F_DsPriorityCopy, 2},
        {"ds_priority_size", F_DsPrioritySize, 1},
        {"ds_priority_empty", F_DsPriorityEmpty, 1},
        {"ds_priority_add", F_DsPriorityAdd, 3},
        {"ds_priority_change_priority", F_DsPriorityChangePriority, 3},
        {"ds_priority_find_priority", F_DsPriorityFindPriority, 2},
        {"ds_priority_delete_value", F_DsPriorityDeleteValue, 2},
        {"ds_priority_delete_min", F_DsPriorityDeleteMin, 1},
        {"ds_priority_find_min", F_DsPriorityFindMin, 1},
        {"ds_priority_delete_max", F_DsPriorityDeleteMax, 1},
        {"ds_priority_find_max", F_DsPriorityFindMax, 1},
        {"ds_priority_write", F_DsPriorityWrite, 1},
        {"ds_priority_read", F_DsPriorityRead, 2},
        {"ds_grid_create", F_DsGridCreate, 2},
        {"ds_grid_destroy", F_DsGridDestroy, 1},
        {"ds_grid_copy", F_DsGridCopy, 2},
        {"ds_grid_resize", F_DsGridResize, 3},
        {"ds_grid_width", F_DsGridWidth, 1},
        {"ds_grid_height", F_DsGridHeight, 1},
        {"ds_grid_clear", F_DsGridClear, 2},
        {"ds_grid_set", F_DsGridSet, 4},
        {"ds_grid_add", F_DsGridAdd, 4},
        {"ds_grid_multiply", F_DsGridMultiply, 4},
        {"ds_grid_set_region", F_DsGridSetRegion, 6},
        {"ds_grid_add_region", F_DsGridAddRegion, 6},
        {"ds_grid_multiply_region", F_DsGridMultiplyRegion, 6},
        {"ds_grid_set_disk", F_DsGridSetDisk, 5},
        {"ds_grid_add_disk", F_DsGridAddDisk, 5},
        {"ds_grid_multiply_disk", F_DsGridMultiplyDisk, 5},
        {"ds_grid_set_grid_region", F_DsGridSetGridRegion, 8},
        {"ds_grid_add_grid_region", F_DsGridAddGridRegion, 8},
        {"ds_grid_multiply_grid_region", F_DsGridMultiplyGridRegion, 8},
        {"ds_grid_get", F_DsGridGet, 3},
        {"ds_grid_get_sum", F_DsGridGetSum, 5},
        {"ds_grid_get_max", F_DsGridGetMax, 5},
        {"ds_grid_get_min", F_DsGridGetMin, 5},
        {"ds_grid_get_mean", F_DsGridGetMean, 5},
        {"ds_grid_get_disk_sum", F_DsGridGetDiskSum, 4},
        {"ds_grid_get_disk_max", F_DsGridGetDiskMax, 4},
        {"ds_grid_get_disk_min", F_DsGridGetDiskMin, 4},
        {"ds_grid_get_disk_mean", F_DsGridGetDiskMean, 4},
        {"ds_grid_value_exists", F_DsGridValueExists, 6},
        {"ds_grid_value_x", F_DsGridValueX, 6},
        {"ds_grid_value_y", F_DsGridValueY, 6},
        {"ds_grid_value_disk_exists", F_DsGridValueDiskExists, 5},
        {"ds_grid_value_disk_x", F_DsGridValueDiskX, 5},
        {"ds_grid_value_disk_y", F_DsGridValueDiskY, 5},
        {"ds_grid_shuffle", F_DsGridShuffle, 1},
        {"ds_grid_write", F_DsGridWrite, 1},
        {"ds_grid_read", F_DsGridRead, 2},
        {"ds_grid_sort", F_DsGridSort, 3},
    };
    // Pins the table at 112 entries, so adding or removing one fails to compile until the count is
    // updated.
    static_assert(sizeof entries / sizeof entries[0] == 112);
    Code_Function_AddAll(entries);
}
