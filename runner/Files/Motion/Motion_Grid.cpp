// Motion_Grid: CGrid, the grid table, the search queue and the mp_grid_ built-ins.
#include "Files/Motion/Motion_Grid.h"
#include "Files/Code/Code_Args.h"
#include "Files/Graphics/Graphics_Primitives.h"
#include "Files/Motion/Motion_Plan.h"
#include "Files/Motion/Motion_Services.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Instance_Main.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Path/Path_Class.h"
#include "Files/Room/Room_Main.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Stored in a forbidden cell. Free cells hold 0, so during a search any positive value is a
// distance mark and cannot be mistaken for either state.
constexpr int32_t kForbidden = -1;
// The speed given to every control point that FindPath writes into a path.
constexpr float kPathSpeed = 100;
constexpr int32_t kRed = 255, kGreen = 32768;

// Slot i holds the grid whose id is i. A destroyed grid leaves a null slot, and Grid_Create fills
// the first such slot before it makes the table longer.
std::vector<CGrid*> GridTable;

// The ring of cell indices the searches share: a power of two, doubled (in order) whenever a
// push would fill it, so one slot always stays empty.
struct GridQueue {
    // Null until the first push, which grows it to 4096 slots.
    int32_t* ring = nullptr;
    uint32_t capacity = 0, head = 0, tail = 0, count = 0;

    // Keeps the storage, so each search reuses the ring left by the previous ones.
    void Reset() { head = tail = count = 0; }
    void Push(int32_t cell) {
        // Growing at count + 1 rather than at count keeps one slot empty. With capacity 0 the
        // first push always grows, so the mask below is never built from a zero capacity.
        if (count + 1 >= capacity) Grow();
        ring[tail] = cell;
        // The mask wraps tail because capacity is a power of two: with 4096 slots, tail 4095
        // becomes 0.
        tail = (tail + 1) & (capacity - 1);
        ++count;
    }
    int32_t Pop() {
        // -1 ends the loop in FindPath, because every real cell index is 0 or more.
        if (!count) return -1;
        int32_t cell = ring[head];
        head = (head + 1) & (capacity - 1);
        --count;
        return cell;
    }
    void Grow() {
        // Doubling from 4096 keeps the capacity a power of two, which the masks in Push and Pop
        // rely on.
        uint32_t size = capacity ? capacity * 2 : 4096;
        auto* bigger = (int32_t*)MM_ALLOC(size_t(size) * sizeof(int32_t), false);
        // Copies the queued cells oldest first to the front, so afterwards head is 0 and tail is
        // count. On the first grow count is 0, so the old ring is never read.
        for (uint32_t i = 0; i < count; ++i) bigger[i] = ring[(head + i) & (capacity - 1)];
        MemoryManager_Free(ring);
        ring = bigger;
        capacity = size;
        head = 0;
        tail = count;
    }
    void Free() {
        // Resets the queue to its default empty state, so the next push allocates new storage.
        MemoryManager_Free(ring);
        *this = GridQueue();
    }
} Queue;

// Integer division of the room distance from the grid's edge by the cell size, rounding
// towards zero, then clamped into 0..cells-1.
int64_t CellOf(int64_t coordinate, int32_t origin, int32_t size) { return (coordinate - origin) / size; }

// The grid id is rounded from the script value. An unknown id gives null, and every built-in
// checks for null before using the grid.
CGrid* GridArgument(const ScriptValue& v) { return Grid_Data(Code_RoundDouble(v.real)); }

int32_t IntArgument(const ScriptValue& v) { return Code_RoundDouble(v.real); }

} // namespace

// Grid_Create keeps hcells * vcells within kGridMostCells, so the int32 product in m_count cannot
// overflow.
CGrid::CGrid(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cellWidth, int32_t cellHeight)
    : m_left(left), m_top(top), m_cellWidth(cellWidth), m_cellHeight(cellHeight), m_hcells(hcells),
      m_vcells(vcells), m_count(hcells * vcells) {
    // At least one element is allocated, so even a grid with no cells has storage to point at.
    m_cells = (int32_t*)MM_ALLOC(size_t(m_count ? m_count : 1) * sizeof(int32_t), true);
}

CGrid::~CGrid() { MemoryManager_Free(m_cells); }

// Cells are stored column by column: with vcells 10, cell (2, 3) sits at index 23.
int32_t CGrid::Cell(int32_t h, int32_t v) const {
    if (h < 0 || h >= m_hcells || v < 0 || v >= m_vcells) return kForbidden;
    return m_cells[h * m_vcells + v];
}

// Sets every cell to 0, so the whole grid becomes free.
void CGrid::ClearAll() { std::memset(m_cells, 0, size_t(m_count) * sizeof(int32_t)); }

// A cell outside the grid is ignored rather than clamped.
void CGrid::ClearCell(int32_t h, int32_t v) {
    if (h >= 0 && h < m_hcells && v >= 0 && v < m_vcells) m_cells[h * m_vcells + v] = 0;
}

void CGrid::AddCell(int32_t h, int32_t v) {
    if (h >= 0 && h < m_hcells && v >= 0 && v < m_vcells) m_cells[h * m_vcells + v] = kForbidden;
}

// Converts the corners, in either order, to a clamped range of columns and rows. For example, with
// left 0, width 32, x1 70 and x2 40, the columns run from 40 / 32 = 1 to 70 / 32 = 2. When precise
// is given, only cells whose area meets that instance's shape are changed.
void CGrid::SetRange(int64_t x1, int64_t y1, int64_t x2, int64_t y2, int32_t value, CInstance* precise) {
    int64_t h1 = std::max<int64_t>(CellOf(std::min(x1, x2), m_left, m_cellWidth), 0);
    int64_t h2 = std::min<int64_t>(CellOf(std::max(x1, x2), m_left, m_cellWidth), m_hcells - 1);
    int64_t v1 = std::max<int64_t>(CellOf(std::min(y1, y2), m_top, m_cellHeight), 0);
    int64_t v2 = std::min<int64_t>(CellOf(std::max(y1, y2), m_top, m_cellHeight), m_vcells - 1);
    for (int64_t h = h1; h <= h2; ++h)
        for (int64_t v = v1; v <= v2; ++v) {
            int32_t& cell = m_cells[h * m_vcells + v];
            if (precise) {
                // A cell that is already forbidden would stay forbidden, so its collision test is
                // skipped.
                if (cell == kForbidden) continue;
                // The cell's rectangle in room pixels, with the last pixel included, hence the -
                // 1. With 32-pixel cells, column 1 spans x 32..63.
                float cx = float(m_left + h * m_cellWidth), cy = float(m_top + v * m_cellHeight);
                if (!precise->CollideRectangle(cx, cy, cx + float(m_cellWidth - 1), cy + float(m_cellHeight - 1), true))
                    continue;
            }
            cell = value;
        }
}

// With no instance, every cell in the range is set, whatever its shape overlap would be.
void CGrid::ClearRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2) { SetRange(x1, y1, x2, y2, 0, nullptr); }

void CGrid::AddRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    SetRange(x1, y1, x2, y2, kForbidden, nullptr);
}

// A null instance adds nothing. The bounding box is recomputed before its edges are read, so the
// range matches the instance's current position and mask.
void CGrid::AddInstance(CInstance* instance, bool precise) {
    if (!instance) return;
    instance->ComputeBoundingBox();
    SetRange(instance->bbox_left, instance->bbox_top, instance->bbox_right, instance->bbox_bottom, kForbidden,
             precise ? instance : nullptr);
}

// Labels each reached cell with its distance from the start plus 1, stops when the goal leaves the
// queue, then walks back from the goal through cells labelled one less.
bool CGrid::FindPath(CPath* path, int32_t xstart, int32_t ystart, int32_t xgoal, int32_t ygoal, bool diagonal) {
    if (!path) return false;
    Queue.Reset();
    auto inside = [&](int32_t x, int32_t y) {
        // The edge plus the grid's span is computed in 64 bits, so a grid near the int32 limits
        // cannot overflow the bound.
        return x >= m_left && int64_t(x) < int64_t(m_left) + int64_t(m_cellWidth) * m_hcells && y >= m_top &&
               int64_t(y) < int64_t(m_top) + int64_t(m_cellHeight) * m_vcells;
    };
    if (!inside(xstart, ystart) || !inside(xgoal, ygoal)) return false;
    const int32_t hs = int32_t(CellOf(xstart, m_left, m_cellWidth)), vs = int32_t(CellOf(ystart, m_top, m_cellHeight));
    const int32_t hg = int32_t(CellOf(xgoal, m_left, m_cellWidth)), vg = int32_t(CellOf(ygoal, m_top, m_cellHeight));
    // Both points passed inside(), so both indices lie within m_cells.
    const int32_t start = hs * m_vcells + vs, goal = hg * m_vcells + vg;
    if (m_cells[start] == kForbidden || m_cells[goal] == kForbidden) return false;

    // The cells the search reaches, so that only they are set back afterwards.
    std::vector<int32_t> reached;
    // A cell is reached only while it holds 0, and it holds a positive value afterwards. So each
    // cell is queued once and appears in reached once.
    auto reach = [&](int32_t cell, int32_t value) {
        m_cells[cell] = value;
        reached.push_back(cell);
        Queue.Push(cell);
    };
    // The start gets 1 rather than 0 so that it reads as taken and cannot be reached again.
    reach(start, 1);
    bool found = false;
    // Breadth first, so cells leave the queue in order of distance. When the goal is popped, its
    // label is its shortest step count plus 1.
    for (int32_t c = Queue.Pop(); c >= 0; c = Queue.Pop()) {
        if (c == goal) {
            found = true;
            break;
        }
        // w labels the neighbours one step further out: the start holds 1, so its neighbours get
        // 2.
        const int32_t h = c / m_vcells, v = c % m_vcells, w = m_cells[c] + 1;
        auto open = [&](int32_t nh, int32_t nv) {
            return nh >= 0 && nh < m_hcells && nv >= 0 && nv < m_vcells && m_cells[nh * m_vcells + nv] == 0;
        };
        // Every note is taken before any neighbour changes.
        const bool left = open(h - 1, v), right = open(h + 1, v), up = open(h, v - 1), down = open(h, v + 1);
        const bool downLeft = open(h - 1, v + 1), upLeft = open(h - 1, v - 1), downRight = open(h + 1, v + 1),
                   upRight = open(h + 1, v - 1);
        if (left) reach(c - m_vcells, w);
        if (right) reach(c + m_vcells, w);
        if (up) reach(c - 1, w);
        if (down) reach(c + 1, w);
        // A diagonal step is taken only when both orthogonal cells beside it were open at the
        // note, so a route never cuts past a forbidden corner. An orthogonal cell that was already
        // reached also blocks the diagonal.
        if (diagonal) {
            if (downLeft && down && left) reach(c - m_vcells + 1, w);
            if (upLeft && up && left) reach(c - m_vcells - 1, w);
            if (downRight && down && right) reach(c + m_vcells + 1, w);
            if (upRight && up && right) reach(c + m_vcells - 1, w);
        }
    }

    if (found) {
        // The path is rewritten only when a route exists. On failure the caller's path is left as
        // it was.
        path->Clear();
        path->SetKind(PATH_STRAIGHT);
        path->SetClosed(false);
        // Points are added from the goal backwards. The Reverse at the end makes the path run from
        // start to goal.
        path->AddControlPoint(float(xgoal), float(ygoal), kPathSpeed);
        // The first four offsets are orthogonal. The last four are tried only for a diagonal
        // search, matching the moves the search allowed.
        static const int32_t kBack[8][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
        int32_t h = hg, v = vg;
        while (h != hs || v != vs) {
            // A neighbour labelled n - 1 is one step nearer the start. Following such cells from a
            // goal labelled g reaches the start in g - 1 steps, adding one centre point per cell
            // stepped into.
            const int32_t n = m_cells[h * m_vcells + v];
            bool stepped = false;
            for (int32_t k = 0; k < (diagonal ? 8 : 4) && !stepped; ++k) {
                const int32_t nh = h + kBack[k][0], nv = v + kBack[k][1];
                if (nh < 0 || nh >= m_hcells || nv < 0 || nv >= m_vcells || m_cells[nh * m_vcells + nv] != n - 1)
                    continue;
                h = nh;
                v = nv;
                stepped = true;
            }
            if (!stepped) break; // cannot happen: every reached cell has a neighbour one closer
            // The start cell gets no centre point, because the exact start point is added after
            // the loop.
            if (h != hs || v != vs)
                path->AddControlPoint(float(int64_t(m_left) + int64_t(h) * m_cellWidth + m_cellWidth / 2),
                                      float(int64_t(m_top) + int64_t(v) * m_cellHeight + m_cellHeight / 2),
                                      kPathSpeed);
        }
        path->AddControlPoint(float(xstart), float(ystart), kPathSpeed);
        path->Reverse();
    }
    // Only positive marks are reset, and only in the cells this search reached. Forbidden cells
    // keep -1, so the grid ends as it began, and the cost follows the reached cells rather than
    // the grid's size.
    for (int32_t cell : reached)
        if (m_cells[cell] > 0) m_cells[cell] = 0;
    return found;
}

void CGrid::Draw() const {
    for (int32_t h = 0; h < m_hcells; ++h)
        for (int32_t v = 0; v < m_vcells; ++v) {
            const int32_t colour = m_cells[h * m_vcells + v] == kForbidden ? kRed : kGreen;
            // Positions are computed in 64 bits before the float conversion, so large origins or
            // cell counts do not overflow int32.
            const float x = float(int64_t(m_left) + int64_t(h) * m_cellWidth);
            const float y = float(int64_t(m_top) + int64_t(v) * m_cellHeight);
            Graphics_DrawRectangleColour(x, y, x + float(m_cellWidth), y + float(m_cellHeight), colour, colour, colour,
                                         colour, false);
        }
}

int32_t Grid_Create(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cellWidth, int32_t cellHeight) {
    // A grid whose cells or size could not be kept or divided by is not made.
    if (hcells < 0 || vcells < 0 || cellWidth < 1 || cellHeight < 1 || int64_t(hcells) * vcells > kGridMostCells)
        return -1;
    auto* grid = new CGrid(left, top, hcells, vcells, cellWidth, cellHeight);
    // Reuses the lowest free id. If ids 0, 1 and 2 exist and 1 is destroyed, the next grid gets 1.
    for (size_t i = 0; i < GridTable.size(); ++i)
        if (!GridTable[i]) {
            GridTable[i] = grid;
            return int32_t(i);
        }
    GridTable.push_back(grid);
    return int32_t(GridTable.size() - 1);
}

// A negative id or one past the end of the table gives null instead of indexing outside it.
CGrid* Grid_Data(int32_t id) { return id >= 0 && size_t(id) < GridTable.size() ? GridTable[size_t(id)] : nullptr; }

void Grid_Destroy(int32_t id) {
    if (CGrid* grid = Grid_Data(id)) {
        delete grid;
        // The slot is nulled, so this id finds nothing until a later Grid_Create reuses the slot.
        GridTable[size_t(id)] = nullptr;
    }
}

// Deletes every grid and empties the table, then releases the shared search queue.
void Grid_FreeAll() {
    for (CGrid* grid : GridTable) delete grid;
    GridTable.clear();
    GridTable.shrink_to_fit();
    Queue.Free();
}

void F_MpGridCreate(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    // Six arguments are needed. The result is -1 when Grid_Create refuses the sizes.
    if (!Code_ArgsGiven(result, argc, args, 6)) return;
    Code_SetReal(result, Grid_Create(IntArgument(args[0]), IntArgument(args[1]), IntArgument(args[2]),
                                     IntArgument(args[3]), IntArgument(args[4]), IntArgument(args[5])));
}

void F_MpGridDestroy(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    if (Code_ArgsGiven(result, argc, args, 1)) Grid_Destroy(IntArgument(args[0]));
}

void F_MpGridClearAll(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    if (!Code_ArgsGiven(result, argc, args, 1)) return;
    if (CGrid* grid = GridArgument(args[0])) grid->ClearAll();
}

void F_MpGridClearCell(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    if (!Code_ArgsGiven(result, argc, args, 3)) return;
    if (CGrid* grid = GridArgument(args[0])) grid->ClearCell(IntArgument(args[1]), IntArgument(args[2]));
}

void F_MpGridAddCell(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    if (!Code_ArgsGiven(result, argc, args, 3)) return;
    if (CGrid* grid = GridArgument(args[0])) grid->AddCell(IntArgument(args[1]), IntArgument(args[2]));
}

void F_MpGridClearRectangle(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    if (!Code_ArgsGiven(result, argc, args, 5)) return;
    if (CGrid* grid = GridArgument(args[0]))
        grid->ClearRectangle(IntArgument(args[1]), IntArgument(args[2]), IntArgument(args[3]), IntArgument(args[4]));
}

void F_MpGridAddRectangle(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    if (!Code_ArgsGiven(result, argc, args, 5)) return;
    if (CGrid* grid = GridArgument(args[0]))
        grid->AddRectangle(IntArgument(args[1]), IntArgument(args[2]), IntArgument(args[3]), IntArgument(args[4]));
}

// Targets: -1 self, -2 other, -3 the room's active list, an id from kFirstInstanceId up a single
// live instance, and anything else an object with its descendants' instances.
void F_MpGridAddInstances(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc, ScriptValue* args) {
    if (!Code_ArgsGiven(result, argc, args, 3)) return;
    const int32_t target = IntArgument(args[1]);
    const bool precise = Code_ArgFlag(args[2]);
    if (target == -1 || target == -2) {
        if (CGrid* grid = GridArgument(args[0])) grid->AddInstance(target == -1 ? self : other, precise);
        return;
    }
    CGrid* grid = Grid_Data(Code_TruncToInt(args[0].real));
    if (!grid) return;
    if (target == -3) {
        // Without a room nothing is added. Otherwise the active list is walked through its next
        // links.
        if (Run_Room)
            for (CInstance* inst = Run_Room->m_active.first; inst; inst = inst->next) grid->AddInstance(inst, precise);
    } else if (target >= kFirstInstanceId) {
        CInstance* inst = VM_FindInstance(target);
        // An id adds its instance only when the instance exists and is live.
        if (inst && inst->IsLive()) grid->AddInstance(inst, precise);
    } else if (CObject* object = VM_FindObject(target)) {
        // Walks the object's list of its own and its descendants' instances, and stops at the end
        // or at the first node with no data.
        for (auto* node = object->m_recursiveInstances.head; node && node->data; node = node->next)
            grid->AddInstance(node->data, precise);
    }
}

void F_MpGridPath(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    if (!Code_ArgsGiven(result, argc, args, 7)) return;
    // The path is checked first. Without one, the result is left unset, and it is also left unset
    // when the grid is unknown.
    CPath* path = MotionPlan_PathArgument(args[1]);
    if (!path) return;
    CGrid* grid = GridArgument(args[0]);
    // On a known grid the result is 1 when a route was found and 0 otherwise.
    if (grid)
        Code_SetReal(result, grid->FindPath(path, IntArgument(args[2]), IntArgument(args[3]), IntArgument(args[4]),
                                            IntArgument(args[5]), Code_ArgFlag(args[6]))
                                 ? 1
                                 : 0);
}

void F_MpGridDraw(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    if (!Code_ArgsGiven(result, argc, args, 1)) return;
    if (CGrid* grid = GridArgument(args[0])) grid->Draw();
}
