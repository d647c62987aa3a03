// Instance_Grid: the uniform grid of the current room's active instances.
#include "Files/Object/Instance_Grid.h"
#include "Files/Object/Instance_Class.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
constexpr int32_t kWideCells = 64;              // a box over more cells than this goes to the wide list
constexpr int64_t kMaxCells = int64_t(1) << 20; // the most buckets a grid holds
constexpr int64_t kFewestCells = int64_t(1) << 12;
constexpr int64_t kCellsPerInstance = 8; // buckets a grid may hold for each instance

// A bucket's entry: the instance, marked when it lies under more than one cell (only such an
// instance can come twice to a query that meets every bucket once). An instance holds
// pointers, so the lowest bit of its address is free.
using Entry = uintptr_t;
constexpr Entry kSpread = 1;
CInstance* InstanceOf(Entry e) {
    return reinterpret_cast<CInstance*>(e & ~kSpread);
}

// The instances under the cells that fall in one bucket. The cells of the home tile have a bucket
// each; every cell outside it shares the bucket of a home cell (see BucketOf).
struct Bucket {
    std::vector<Entry> items;
    uint32_t foreign = 0;   // the entries of cells outside the home tile
    uint32_t foreignAt = 0; // with some, its place + 1 in the grid's list of such buckets
};

struct Grid {
    InstanceList* list = nullptr;
    uint32_t id = 0; // the list follows the grid while its gridId is this
    uint32_t nextId = 0;
    int64_t originX = 0, originY = 0; // the home tile's top left corner
    int32_t shift = 6;                // cells of 1 << shift pixels
    int64_t columns = 0, rows = 0;    // of the home tile, and of the buckets
    std::vector<Bucket> cells;
    std::vector<CInstance*> wide;
    std::vector<CInstance*> queued;
    uint32_t visit = 0;
    double slack = 0; // the furthest a placed instance's position stood from its box
    int64_t laidOut[4] = {0, 0, -1, -1}; // the span of the boxes the grid was laid out for
    int64_t madeFor = 0;                   // the instances of the list when the grid was made
    // Placements since then under cells outside the home tile of a box beyond the laid-out span:
    // a home tile made smaller than that span on purpose (too many cells) is no reason to make
    // the grid again, however often the instances out there move.
    int64_t foreignPlaced = 0;
    std::vector<uint32_t> foreign; // the buckets that hold entries of such cells now
};
Grid& g = *new Grid; // lives until exit: instances may leave it from static destructors

bool Follows(const InstanceList* list) {
    return g.id != 0 && g.list == list && list->gridId == g.id;
}

// A cell range {left, top, right, bottom}, in cells from the home tile's corner.
struct Range {
    int64_t left, top, right, bottom;
    int64_t Cells() const { return (right - left + 1) * (bottom - top + 1); }
};

int64_t CellOf(int64_t v, int64_t origin) {
    return (v - origin) >> g.shift;
}

// The cells of the box (edges in either order). Boxes hold 32-bit edges and the origin lies
// within the same range, so a cell number stays within 30 bits.
Range RangeOf(const int32_t box[4]) {
    return {CellOf(std::min(box[0], box[2]), g.originX), CellOf(std::min(box[1], box[3]), g.originY),
            CellOf(std::max(box[0], box[2]), g.originX), CellOf(std::max(box[1], box[3]), g.originY)};
}

bool Home(int64_t cx, int64_t cy) {
    return uint64_t(cx) < uint64_t(g.columns) && uint64_t(cy) < uint64_t(g.rows);
}

int64_t FloorDiv(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return a % b < 0 ? q - 1 : q;
}

// A tile's scramble: tiles laid out at any period, a hostile file's included, spread over the
// buckets rather than piling into the same ones.
uint64_t Mix(int64_t tx, int64_t ty) {
    uint64_t z = uint64_t(tx) * 0x9E3779B97F4A7C15u + uint64_t(ty) * 0xC2B2AE3D27D4EB4Fu;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
}

// The plane is tiled by copies of the home tile; a cell of another tile goes to the bucket of the
// home cell at the same place in its tile, shifted by the tile's own scramble. So no box is ever
// out of the grid: the grid covers any coordinates, and far places cost only the buckets they
// share.
Bucket& Wrapped(int64_t cx, int64_t cy) {
    const int64_t tx = FloorDiv(cx, g.columns), ty = FloorDiv(cy, g.rows);
    const uint64_t h = Mix(tx, ty);
    const int64_t bx = (cx - tx * g.columns + int64_t(h % uint64_t(g.columns))) % g.columns;
    const int64_t by = (cy - ty * g.rows + int64_t((h >> 32) % uint64_t(g.rows))) % g.rows;
    return g.cells[size_t(by * g.columns + bx)];
}

Bucket& BucketOf(int64_t cx, int64_t cy) {
    return Home(cx, cy) ? g.cells[size_t(cy * g.columns + cx)] : Wrapped(cx, cy);
}

// An entry of a cell outside the home tile came to the bucket (change 1) or left it (-1).
void CountForeign(Bucket& b, int32_t change) {
    b.foreign += uint32_t(change);
    if (b.foreign > 0 && b.foreignAt == 0) {
        g.foreign.push_back(uint32_t(&b - g.cells.data()));
        b.foreignAt = uint32_t(g.foreign.size());
    } else if (b.foreign == 0 && b.foreignAt != 0) {
        const uint32_t last = g.foreign.back();
        g.foreign[b.foreignAt - 1] = last;
        g.cells[last].foreignAt = b.foreignAt;
        g.foreign.pop_back();
        b.foreignAt = 0;
    }
}

template <class T> void Erase(std::vector<T>& v, T item) {
    auto it = std::find(v.begin(), v.end(), item);
    if (it == v.end()) return;
    *it = v.back();
    v.pop_back();
}

void Unplace(CInstance* inst) {
    if (inst->gridState == 2) {
        Erase(g.wide, inst);
    } else if (inst->gridState == 1) {
        const int32_t* r = inst->gridCells;
        const Entry e = reinterpret_cast<Entry>(inst) | (r[0] != r[2] || r[1] != r[3] ? kSpread : 0);
        for (int64_t cy = r[1]; cy <= r[3]; ++cy)
            for (int64_t cx = r[0]; cx <= r[2]; ++cx) {
                Bucket& b = BucketOf(cx, cy);
                Erase(b.items, e);
                if (!Home(cx, cy)) CountForeign(b, -1);
            }
    }
    inst->gridState = 0;
}

void Unqueue(CInstance* inst) {
    if (inst->gridQueue == 0) return;
    size_t at = size_t(inst->gridQueue - 1);
    CInstance* last = g.queued.back();
    g.queued[at] = last;
    last->gridQueue = int32_t(at + 1);
    g.queued.pop_back();
    inst->gridQueue = 0;
}

// Under the cells of its present box (computed first when it is out of date).
void Place(CInstance* inst) {
    if (inst->boxDirty) inst->ComputeBoundingBox();
    const int32_t box[4] = {inst->bbox_left, inst->bbox_top, inst->bbox_right, inst->bbox_bottom};
    if (std::isfinite(inst->x) && std::isfinite(inst->y)) {
        auto outside = [](double v, int32_t a, int32_t b) {
            double lo = std::min(a, b), hi = std::max(a, b);
            return v < lo ? lo - v : v > hi ? v - hi : 0.0;
        };
        g.slack = std::max({g.slack, outside(inst->x, box[0], box[2]), outside(inst->y, box[1], box[3])});
    }
    const Range r = RangeOf(box);
    if (r.Cells() > kWideCells) {
        inst->gridState = 2;
        g.wide.push_back(inst);
        return;
    }
    inst->gridState = 1;
    inst->gridCells[0] = int32_t(r.left);
    inst->gridCells[1] = int32_t(r.top);
    inst->gridCells[2] = int32_t(r.right);
    inst->gridCells[3] = int32_t(r.bottom);
    bool foreign = false;
    const Entry e = reinterpret_cast<Entry>(inst) | (r.Cells() > 1 ? kSpread : 0);
    for (int64_t cy = r.top; cy <= r.bottom; ++cy)
        for (int64_t cx = r.left; cx <= r.right; ++cx) {
            Bucket& b = BucketOf(cx, cy);
            b.items.push_back(e);
            if (!Home(cx, cy)) CountForeign(b, 1), foreign = true;
        }
    const bool beyond = std::min(box[0], box[2]) < g.laidOut[0] || std::min(box[1], box[3]) < g.laidOut[1] ||
                        std::max(box[0], box[2]) > g.laidOut[2] || std::max(box[1], box[3]) > g.laidOut[3];
    g.foreignPlaced += foreign && beyond;
}

// The middle of the boxes' centres, across (vertical false) or down the room.
int64_t MiddleOf(InstanceList* list, bool vertical) {
    static std::vector<int64_t> centres;
    centres.clear();
    for (CInstance* inst = list->first; inst; inst = inst->next)
        centres.push_back(vertical ? (int64_t(inst->bbox_top) + inst->bbox_bottom) / 2
                                   : (int64_t(inst->bbox_left) + inst->bbox_right) / 2);
    auto middle = centres.begin() + ptrdiff_t(centres.size() / 2);
    std::nth_element(centres.begin(), middle, centres.end());
    return *middle;
}

// The cell edge at or before v. Cells stand on multiples of their size, as do the pieces of a
// level laid out on a grid of that size or a multiple of it: such a piece lies under one cell.
int64_t Aligned(int64_t v) {
    return (v >> g.shift) << g.shift;
}

// Cells about as large as the boxes. The home tile covers the span the boxes cover now, with
// room to grow on every side, when the grid may hold that many buckets (a few for each
// instance); otherwise it is as large as it may be, shaped as the span and centred on the
// middle of the instances, and the cells beyond it share its buckets.
void Build(InstanceList* list) {
    InstanceGrid_Drop();
    int64_t left = 0, top = 0, right = 0, bottom = 0, sizes = 0, count = 0;
    for (CInstance* inst = list->first; inst; inst = inst->next) {
        if (inst->boxDirty) inst->ComputeBoundingBox();
        int64_t l = std::min(inst->bbox_left, inst->bbox_right), r = std::max(inst->bbox_left, inst->bbox_right);
        int64_t t = std::min(inst->bbox_top, inst->bbox_bottom), b = std::max(inst->bbox_top, inst->bbox_bottom);
        if (count == 0 || l < left) left = l;
        if (count == 0 || t < top) top = t;
        if (count == 0 || r > right) right = r;
        if (count == 0 || b > bottom) bottom = b;
        sizes += std::min<int64_t>(std::max(r - l, b - t) + 1, 1 << 16);
        ++count;
    }
    int64_t mean = count ? sizes / count : 32;
    g.shift = 4;
    while (g.shift < 16 && (int64_t(1) << g.shift) < mean)
        ++g.shift;
    const int64_t budget = std::clamp(count * kCellsPerInstance, kFewestCells, kMaxCells);
    const int64_t spanX = (right >> g.shift) - (left >> g.shift) + 1,
                  spanY = (bottom >> g.shift) - (top >> g.shift) + 1;
    if (spanX * spanY <= budget) {
        int64_t marginX = spanX / 2 + 1, marginY = spanY / 2 + 1;
        while ((marginX || marginY) && (spanX + 2 * marginX) * (spanY + 2 * marginY) > budget)
            marginX /= 2, marginY /= 2;
        g.columns = spanX + 2 * marginX;
        g.rows = spanY + 2 * marginY;
        g.originX = Aligned(left) - (marginX << g.shift);
        g.originY = Aligned(top) - (marginY << g.shift);
    } else {
        const double shape = std::sqrt(double(budget) * double(spanX) / double(spanY));
        g.columns = std::clamp<int64_t>(int64_t(shape), 1, std::min(spanX, budget));
        g.rows = std::clamp<int64_t>(budget / g.columns, 1, spanY);
        g.originX = Aligned(
            std::clamp<int64_t>(MiddleOf(list, false) - ((g.columns << g.shift) >> 1), INT32_MIN, INT32_MAX));
        g.originY = Aligned(
            std::clamp<int64_t>(MiddleOf(list, true) - ((g.rows << g.shift) >> 1), INT32_MIN, INT32_MAX));
    }
    g.cells.resize(size_t(g.columns * g.rows));
    g.slack = 0;
    g.laidOut[0] = left;
    g.laidOut[1] = top;
    g.laidOut[2] = right;
    g.laidOut[3] = bottom;
    g.madeFor = count;
    g.foreign.clear();
    g.list = list;
    g.id = ++g.nextId == 0 ? ++g.nextId : g.nextId;
    list->gridId = g.id;
    for (CInstance* inst = list->first; inst; inst = inst->next)
        Place(inst);
    g.foreignPlaced = 0; // the count starts from the grid as made
    Instance_Visits += uint64_t(count);
}

// Instances whose box may have changed go under their present cells.
void Flush() {
    while (!g.queued.empty()) {
        CInstance* inst = g.queued.back();
        if (inst->boxDirty) inst->ComputeBoundingBox(); // still queued: no second entry
        g.queued.pop_back();
        inst->gridQueue = 0;
        Unplace(inst);
        Place(inst);
    }
}

// Whether the grid no longer fits the list: it has doubled since the grid was made (the cells'
// size and the buckets follow the instances), or shrunk to an eighth of a large grid (its
// memory goes), or many instances have gone outside the span the home tile was laid out for.
// Each of these takes as many changes as the list has instances, so making the grid anew keeps
// to a constant cost per change however a level grows.
bool Outgrown() {
    const int64_t count = g.list->count;
    if (count > 2 * std::max<int64_t>(g.madeFor, 32)) return true;
    if (g.madeFor > kFewestCells && count * 8 < g.madeFor) return true;
    return g.foreignPlaced > std::max<int64_t>(64, count / 2);
}

// The grid made for list, or brought up to date, before a query.
void Ready(InstanceList* list) {
    if (Follows(list)) {
        Flush();
        if (!Outgrown()) return;
    }
    Build(list);
}

uint32_t NewVisit() {
    return ++g.visit == 0 ? ++g.visit : g.visit;
}

// Before a collection for a caller that would walk walked instances instead: false when a
// list that short is walked (the grid would cost more than it saves), else the grid made and
// up to date, and the most cells worth taking.
constexpr int64_t kFewInstances = 16;
bool ReadyToCollect(InstanceList* list, int64_t walked, int64_t* maxCells) {
    if (!InstanceGrid_Worthwhile(walked)) return false;
    *maxCells = std::max(kFewInstances, walked / 4);
    Ready(list);
    return true;
}

// Whether the instance comes for the first time in the query of this stamp (marking it).
bool First(CInstance* inst, uint32_t stamp) {
    if (inst->gridVisit == stamp) return false;
    inst->gridVisit = stamp;
    return true;
}

// Offers take the bucket's instances until it returns true (then true), each once in the query
// of the stamp. When the query meets every bucket once, an instance under a single cell comes
// once without a mark, so only the others are marked.
template <class Take> bool Offer(const Bucket& b, uint32_t stamp, bool bucketsOnce, Take take) {
    for (Entry e : b.items) {
        ++Instance_Visits;
        CInstance* inst = InstanceOf(e);
        if ((!bucketsOnce || (e & kSpread)) && !First(inst, stamp)) continue;
        if (take(inst)) return true;
    }
    return false;
}

// Whether a query over the range meets every bucket once: it stays in the home tile.
bool InHome(const Range& r) {
    return Home(r.left, r.top) && Home(r.right, r.bottom);
}

void Collect(const Bucket& b, uint32_t stamp, bool bucketsOnce, std::vector<CInstance*>* out) {
    Offer(b, stamp, bucketsOnce, [out](CInstance* inst) {
        out->push_back(inst);
        return false;
    });
}

void CollectWide(uint32_t stamp, std::vector<CInstance*>* out) {
    for (CInstance* inst : g.wide) {
        ++Instance_Visits;
        if (First(inst, stamp)) out->push_back(inst);
    }
}
} // namespace

bool InstanceGrid_Worthwhile(int64_t walked) { return walked > kFewInstances; }

bool InstanceGrid_Visit(InstanceList* list, const int32_t box[4], bool (*visit)(CInstance*, void*), void* context) {
    Ready(list);
    const Range r = RangeOf(box);
    if (r.Cells() > kWideCells && r.Cells() > list->count) {
        // A box over more cells than the list has instances: the list itself is the shorter walk.
        for (CInstance* inst = list->first; inst; inst = inst->next) {
            ++Instance_Visits;
            if (visit(inst, context)) return true;
        }
        return false;
    }
    const uint32_t stamp = NewVisit();
    auto take = [&](CInstance* inst) { return visit(inst, context); };
    // The visit may queue instances (a box computed) but never changes the cells.
    if (InHome(r)) {
        for (int64_t cy = r.top; cy <= r.bottom; ++cy) {
            const Bucket* row = &g.cells[size_t(cy * g.columns)];
            for (int64_t cx = r.left; cx <= r.right; ++cx)
                if (Offer(row[cx], stamp, true, take)) return true;
        }
    } else {
        for (int64_t cy = r.top; cy <= r.bottom; ++cy)
            for (int64_t cx = r.left; cx <= r.right; ++cx)
                if (Offer(BucketOf(cx, cy), stamp, false, take)) return true;
    }
    for (CInstance* inst : g.wide) {
        ++Instance_Visits;
        if (First(inst, stamp) && visit(inst, context)) return true;
    }
    return false;
}

bool InstanceGrid_Collect(InstanceList* list, const int32_t (*boxes)[4], int32_t count, int64_t walked,
                          std::vector<CInstance*>* out) {
    int64_t maxCells = 0;
    if (!ReadyToCollect(list, walked, &maxCells)) return false;
    int64_t cells = 0;
    for (int32_t b = 0; b < count; ++b) {
        cells += RangeOf(boxes[b]).Cells();
        if (cells > maxCells) return false;
    }
    const uint32_t stamp = NewVisit();
    for (int32_t b = 0; b < count; ++b) {
        const Range r = RangeOf(boxes[b]);
        const bool once = count == 1 && InHome(r);
        for (int64_t cy = r.top; cy <= r.bottom; ++cy)
            for (int64_t cx = r.left; cx <= r.right; ++cx)
                Collect(BucketOf(cx, cy), stamp, once, out);
    }
    CollectWide(stamp, out);
    return true;
}

void InstanceGrid_Positions(InstanceList* list, int32_t* cellSize, double* slack) {
    Ready(list);
    *cellSize = 1 << g.shift;
    *slack = g.slack;
}

bool InstanceGrid_CollectBeyond(InstanceList* list, double x, double y, double bound, int64_t walked,
                                std::vector<CInstance*>* out) {
    int64_t maxCells = 0;
    if (!ReadyToCollect(list, walked, &maxCells)) return false;
    // A home cell is passed over when every point of it, widened by the slack, lies within
    // sqrt(bound): an instance under it stands there, its box meeting the cell, so its
    // position lies in the widened cell or it is also under a cell that is taken. Per row, the
    // cells passed over are one run of columns; the rest are taken, and within the run the
    // buckets that hold cells from beyond the home tile.
    const int64_t size = int64_t(1) << g.shift;
    const double margin = g.slack + 1;
    auto span = [&](int64_t c, int64_t origin, double* lo, double* hi) {
        *lo = double(origin + c * size) - margin;
        *hi = double(origin + (c + 1) * size - 1) + margin;
    };
    struct Run {
        int64_t row, from, to; // columns taken: 0..from-1 and to+1..columns-1
    };
    static std::vector<Run> runs;
    runs.clear();
    // Each row, and each bucket holding cells from elsewhere, costs about as much as a cell.
    int64_t cells = g.rows + int64_t(g.foreign.size());
    if (cells > maxCells) return false;
    for (int64_t cy = 0; cy < g.rows; ++cy) {
        double top, bottom;
        span(cy, g.originY, &top, &bottom);
        double dy = std::max(std::fabs(top - y), std::fabs(bottom - y));
        double rest = bound - dy * dy;
        int64_t from = 0, to = -1; // the run passed over, none yet
        if (rest > 0) {
            double w = std::sqrt(rest);
            // Columns whose span lies within [x - w, x + w].
            double first = std::ceil((x - w + margin - double(g.originX)) / double(size));
            double last = std::floor((x + w - margin - double(g.originX) + 1) / double(size)) - 1;
            from = int64_t(std::clamp(first, 0.0, double(g.columns)));
            to = int64_t(std::clamp(last, -1.0, double(g.columns) - 1));
            double lo, hi;
            while (from <= to) { // the division may round either way
                span(from, g.originX, &lo, &hi);
                if (lo >= x - w && hi <= x + w) break;
                ++from;
            }
            while (to >= from) {
                span(to, g.originX, &lo, &hi);
                if (lo >= x - w && hi <= x + w) break;
                --to;
            }
        }
        if (from > to) from = g.columns, to = g.columns - 1; // nothing passed over
        cells += from + (g.columns - 1 - to);
        if (cells > maxCells) return false;
        runs.push_back({cy, from, to});
    }
    const uint32_t stamp = NewVisit();
    for (const Run& r : runs)
        for (int64_t cx = 0; cx < g.columns; ++cx) {
            if (cx == r.from) cx = r.to + 1;
            if (cx >= g.columns) break;
            Collect(g.cells[size_t(r.row * g.columns + cx)], stamp, true, out);
        }
    for (uint32_t at : g.foreign) { // the buckets passed over that hold cells from elsewhere
        const Run& r = runs[at / size_t(g.columns)];
        const int64_t cx = at % g.columns;
        if (cx >= r.from && cx <= r.to) Collect(g.cells[at], stamp, true, out);
    }
    CollectWide(stamp, out);
    return true;
}

void InstanceGrid_Joined(InstanceList* list, CInstance* inst) {
    if (!Follows(list) || inst->gridState) return;
    Place(inst);
}

void InstanceGrid_Left(CInstance* inst) {
    Unqueue(inst);
    Unplace(inst);
}

void InstanceGrid_BoxChanged(CInstance* inst) {
    if (!inst->gridState || inst->gridQueue) return;
    g.queued.push_back(inst);
    inst->gridQueue = int32_t(g.queued.size());
}

uint32_t InstanceGrid_Generation() {
    return g.id;
}

void InstanceGrid_Drop() {
    for (Bucket& b : g.cells)
        for (Entry e : b.items)
            InstanceOf(e)->gridState = 0;
    for (CInstance* inst : g.wide)
        inst->gridState = 0;
    for (CInstance* inst : g.queued)
        inst->gridQueue = 0;
    g.cells.clear();
    g.cells.shrink_to_fit();
    g.foreign.clear();
    g.wide.clear();
    g.queued.clear();
    g.list = nullptr;
    g.id = 0;
}
