// Instance_Grid: the uniform grid of the current room's active instances.
#include "Files/Object/Instance_Grid.h"
#include "Files/Object/Instance_Class.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
constexpr int32_t kWideCells = 64;         // a box over more cells than this goes to the wide list
constexpr int64_t kMaxCells = int64_t(1) << 20;

struct Grid {
    InstanceList* list = nullptr;
    uint32_t id = 0; // the list follows the grid while its gridId is this
    uint32_t nextId = 0;
    int64_t originX = 0, originY = 0;
    int32_t shift = 6; // cells of 1 << shift pixels
    int32_t columns = 0, rows = 0;
    std::vector<std::vector<CInstance*>> cells;
    std::vector<CInstance*> wide;
    std::vector<CInstance*> queued;
    uint32_t visit = 0;
    double slack = 0; // the furthest a placed instance's position stood from its box
    // The span of every box placed since the grid was made: the edge cells reach this far.
    int64_t reach[4] = {0, 0, -1, -1};
};
Grid& g = *new Grid; // lives until exit: instances may leave it from static destructors

bool Follows(const InstanceList* list) {
    return g.id != 0 && g.list == list && list->gridId == g.id;
}

int32_t CellOf(int64_t v, int64_t origin, int32_t count) {
    int64_t c = (v - origin) >> g.shift;
    return int32_t(c < 0 ? 0 : c >= count ? count - 1 : c);
}

// The cell range of the box (edges in either order); boxes beyond the grid fall in its edge
// cells, which keeps every overlap of boxes an overlap of ranges.
void RangeOf(const int32_t box[4], int32_t out[4]) {
    out[0] = CellOf(std::min(box[0], box[2]), g.originX, g.columns);
    out[1] = CellOf(std::min(box[1], box[3]), g.originY, g.rows);
    out[2] = CellOf(std::max(box[0], box[2]), g.originX, g.columns);
    out[3] = CellOf(std::max(box[1], box[3]), g.originY, g.rows);
}

std::vector<CInstance*>& Cell(int32_t cx, int32_t cy) {
    return g.cells[size_t(cy) * size_t(g.columns) + size_t(cx)];
}

void Erase(std::vector<CInstance*>& v, CInstance* inst) {
    auto it = std::find(v.begin(), v.end(), inst);
    if (it == v.end()) return;
    *it = v.back();
    v.pop_back();
}

void Unplace(CInstance* inst) {
    if (inst->gridState == 2) {
        Erase(g.wide, inst);
    } else if (inst->gridState == 1) {
        const int32_t* r = inst->gridCells;
        for (int32_t cy = r[1]; cy <= r[3]; ++cy)
            for (int32_t cx = r[0]; cx <= r[2]; ++cx)
                Erase(Cell(cx, cy), inst);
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
    g.reach[0] = std::min<int64_t>({g.reach[0], box[0], box[2]});
    g.reach[1] = std::min<int64_t>({g.reach[1], box[1], box[3]});
    g.reach[2] = std::max<int64_t>({g.reach[2], box[0], box[2]});
    g.reach[3] = std::max<int64_t>({g.reach[3], box[1], box[3]});
    int32_t r[4];
    RangeOf(box, r);
    if (int64_t(r[2] - r[0] + 1) * (r[3] - r[1] + 1) > kWideCells) {
        inst->gridState = 2;
        g.wide.push_back(inst);
        return;
    }
    inst->gridState = 1;
    std::copy(r, r + 4, inst->gridCells);
    for (int32_t cy = r[1]; cy <= r[3]; ++cy)
        for (int32_t cx = r[0]; cx <= r[2]; ++cx)
            Cell(cx, cy).push_back(inst);
}

// Cells about as large as the boxes, over the span the boxes cover now.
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
    auto span = [](int64_t lo, int64_t hi) { return ((hi - lo) >> g.shift) + 1; };
    while (g.shift < 30 && span(left, right) * span(top, bottom) > kMaxCells)
        ++g.shift;
    g.originX = left;
    g.originY = top;
    g.columns = int32_t(std::min<int64_t>(span(left, right), kMaxCells));
    g.rows = int32_t(std::min<int64_t>(span(top, bottom), kMaxCells / g.columns));
    g.cells.assign(size_t(g.columns) * size_t(g.rows), {});
    g.slack = 0;
    g.reach[0] = g.reach[2] = left;
    g.reach[1] = g.reach[3] = top;
    g.list = list;
    g.id = ++g.nextId == 0 ? ++g.nextId : g.nextId;
    list->gridId = g.id;
    for (CInstance* inst = list->first; inst; inst = inst->next)
        Place(inst);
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
    if (!Follows(list)) Build(list);
    Flush();
    return true;
}

void Take(CInstance* inst, uint32_t stamp, std::vector<CInstance*>* out) {
    ++Instance_Visits;
    if (inst->gridVisit == stamp) return;
    inst->gridVisit = stamp;
    out->push_back(inst);
}
} // namespace

bool InstanceGrid_Worthwhile(int64_t walked) { return walked > kFewInstances; }

bool InstanceGrid_Visit(InstanceList* list, const int32_t box[4], bool (*visit)(CInstance*, void*), void* context) {
    if (!Follows(list)) Build(list);
    Flush();
    const uint32_t stamp = NewVisit();
    auto take = [&](CInstance* inst) {
        ++Instance_Visits;
        if (inst->gridVisit == stamp) return false;
        inst->gridVisit = stamp;
        return visit(inst, context);
    };
    int32_t r[4];
    RangeOf(box, r);
    // The visit may queue instances (a box computed) but never changes the cells.
    for (int32_t cy = r[1]; cy <= r[3]; ++cy)
        for (int32_t cx = r[0]; cx <= r[2]; ++cx)
            for (CInstance* inst : Cell(cx, cy))
                if (take(inst)) return true;
    for (CInstance* inst : g.wide)
        if (take(inst)) return true;
    return false;
}

bool InstanceGrid_Collect(InstanceList* list, const int32_t (*boxes)[4], int32_t count, int64_t walked,
                          std::vector<CInstance*>* out) {
    int64_t maxCells = 0;
    if (!ReadyToCollect(list, walked, &maxCells)) return false;
    int64_t cells = 0;
    for (int32_t b = 0; b < count; ++b) {
        int32_t r[4];
        RangeOf(boxes[b], r);
        cells += int64_t(r[2] - r[0] + 1) * (r[3] - r[1] + 1);
        if (cells > maxCells) return false;
    }
    const uint32_t stamp = NewVisit();
    for (int32_t b = 0; b < count; ++b) {
        int32_t r[4];
        RangeOf(boxes[b], r);
        for (int32_t cy = r[1]; cy <= r[3]; ++cy)
            for (int32_t cx = r[0]; cx <= r[2]; ++cx)
                for (CInstance* inst : Cell(cx, cy))
                    Take(inst, stamp, out);
    }
    for (CInstance* inst : g.wide)
        Take(inst, stamp, out);
    return true;
}

void InstanceGrid_Positions(InstanceList* list, int32_t* cellSize, double* slack) {
    if (!Follows(list)) Build(list);
    Flush();
    *cellSize = 1 << g.shift;
    *slack = g.slack;
}

bool InstanceGrid_CollectBeyond(InstanceList* list, double x, double y, double bound, int64_t walked,
                                std::vector<CInstance*>* out) {
    int64_t maxCells = 0;
    if (!ReadyToCollect(list, walked, &maxCells)) return false;
    // A cell is passed over when every point of it, widened by the slack, lies within
    // sqrt(bound): no position of an instance under it alone can be further. Per row, the
    // cells passed over are one run of columns; the rest are taken.
    const int64_t size = int64_t(1) << g.shift;
    const double margin = g.slack + 1;
    auto span = [&](int32_t c, int64_t origin, int32_t count, int64_t low, int64_t high, double* lo, double* hi) {
        *lo = double(c == 0 ? std::min(low, origin) : origin + c * size) - margin;
        *hi = double(c == count - 1 ? std::max(high, origin + int64_t(count) * size - 1)
                                     : origin + (c + 1) * size - 1) + margin;
    };
    struct Run {
        int32_t row, from, to; // columns taken: 0..from-1 and to+1..columns-1
    };
    static std::vector<Run> runs;
    runs.clear();
    int64_t cells = g.rows; // each row costs about as much as a cell
    if (cells > maxCells) return false;
    for (int32_t cy = 0; cy < g.rows; ++cy) {
        double top, bottom;
        span(cy, g.originY, g.rows, g.reach[1], g.reach[3], &top, &bottom);
        double dy = std::max(std::fabs(top - y), std::fabs(bottom - y));
        double rest = bound - dy * dy;
        int32_t from = 0, to = -1; // the run passed over, none yet
        if (rest > 0) {
            double w = std::sqrt(rest);
            // Interior columns whose span lies within [x - w, x + w].
            double first = std::ceil((x - w + margin - double(g.originX)) / double(size));
            double last = std::floor((x + w - margin - double(g.originX) + 1) / double(size)) - 1;
            from = int32_t(std::clamp(first, 0.0, double(g.columns)));
            to = int32_t(std::clamp(last, -1.0, double(g.columns) - 1));
            double lo, hi;
            while (from <= to) { // the end columns may reach further than their span
                span(from, g.originX, g.columns, g.reach[0], g.reach[2], &lo, &hi);
                if (lo >= x - w && hi <= x + w) break;
                ++from;
            }
            while (to >= from) {
                span(to, g.originX, g.columns, g.reach[0], g.reach[2], &lo, &hi);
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
        for (int32_t cx = 0; cx < g.columns; ++cx) {
            if (cx == r.from) cx = r.to + 1;
            if (cx >= g.columns) break;
            for (CInstance* inst : Cell(cx, r.row))
                Take(inst, stamp, out);
        }
    for (CInstance* inst : g.wide)
        Take(inst, stamp, out);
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
    for (auto& cell : g.cells)
        for (CInstance* inst : cell)
            inst->gridState = 0;
    for (CInstance* inst : g.wide)
        inst->gridState = 0;
    for (CInstance* inst : g.queued)
        inst->gridQueue = 0;
    g.cells.clear();
    g.cells.shrink_to_fit();
    g.wide.clear();
    g.queued.clear();
    g.list = nullptr;
    g.id = 0;
}
