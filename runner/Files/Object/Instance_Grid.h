// Instance_Grid: the broad phase of the collision queries. A uniform grid holds every instance
// of the current room's active list under the cells its bounding box covers, wherever it
// stands: the cells of a home tile laid over the instances have a bucket each, and every cell
// beyond it shares a bucket with one of them, so a far place costs only the few instances it
// shares a bucket with (a box over very many cells goes to a list that every query takes). It
// is made by the first query of a room and then kept up to date: the list adds and removes its
// instances, and an instance whose box may have changed is queued and placed again before the
// next query. It is made anew, at a cost that keeps to a constant per change, when the list
// has doubled or shrunk a lot or many instances have gone beyond the home tile. A query gets
// every instance whose box could meet the given box, each once, in no particular order; the
// exact tests run on those only.
#pragma once
#include <cstdint>
#include <vector>

class CInstance;
struct InstanceList;

// Calls visit(instance) for every instance of list whose cells meet the box {left, top,
// right, bottom}, each once, until visit returns true (then true). list must be the current
// room's active list; the grid is made for it when it is not the list the grid follows.
bool InstanceGrid_Visit(InstanceList* list, const int32_t box[4], bool (*visit)(CInstance*, void*), void* context);
// Appends to out every instance of list whose cells meet any of the count boxes, each once.
// walked is the length of the list the caller would walk instead. False, with out as it was,
// when that walk is cheaper: a list of a few instances, or boxes covering more cells between
// them than a quarter of its length (and more than that few).
bool InstanceGrid_Collect(InstanceList* list, const int32_t (*boxes)[4], int32_t count, int64_t walked,
                          std::vector<CInstance*>* out);

// Whether the grid can pay off for a caller that would otherwise walk a list of walked
// instances: false for a list of a few, which InstanceGrid_Collect would walk anyway.
bool InstanceGrid_Worthwhile(int64_t walked);

// For queries by position: makes the grid for list when needed and places the queued boxes,
// then gives the cell size and how far from its box the position of an instance of the list
// may stand (the most seen since the grid was made; positions that are not finite numbers do
// not count).
void InstanceGrid_Positions(InstanceList* list, int32_t* cellSize, double* slack);

// Appends to out every instance of list whose position may stand further than sqrt(bound)
// from {x, y}, each once. False, with out as it was, when walking the list (of walked
// instances) is cheaper, as for InstanceGrid_Collect.
bool InstanceGrid_CollectBeyond(InstanceList* list, double x, double y, double bound, int64_t walked,
                                std::vector<CInstance*>* out);

// The hooks that keep the grid right: an instance joining or leaving a list, an instance
// whose box may have changed, an instance going away.
void InstanceGrid_Joined(InstanceList* list, CInstance* instance);
void InstanceGrid_Left(CInstance* instance);
void InstanceGrid_BoxChanged(CInstance* instance);
// Drops the grid (every instance leaves it); the next query makes it again.
void InstanceGrid_Drop();
// Which grid stands now: a new number each time the grid is made.
uint32_t InstanceGrid_Generation();
