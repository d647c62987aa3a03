// Support_Grid: the grid's columns, cell operations, resizing, shuffle and row sort.
#include "Files/Support/Support_Grid.h"
#include "Files/Base/Common.h"

#include <cstring>
#include <vector>

namespace {
// A positive height gets a cell array from the memory manager; a height of 0 or less leaves cells
// null, and the count still records h.
DS_GridColumn NewColumn(int32_t h) {
    DS_GridColumn c{h, nullptr};
    if (h > 0) c.cells = (ScriptValue*)MM_ALLOC(MemoryManager_ArraySize(size_t(h), sizeof(ScriptValue)), true);
    return c;
}

// Each cell is released before the array is freed, so strings and other owned values held by the
// column go with it.
void FreeColumn(DS_GridColumn* c) {
    for (int32_t y = 0; y < c->count; ++y) DS_Release(&c->cells[y]);
    MemoryManager_Free(c->cells);
    *c = DS_GridColumn{0, nullptr};
}

// The row sort's own order before the direction: two plain reals exactly; two strings by
// bytes, a side without text first; otherwise a plain real after anything else.
int RowOrder(const ScriptValue* a, const ScriptValue* b) {
    // Reals compare exactly here, not within DS_Precision. The test reads the whole kind word, so
    // a value carrying a nesting mark falls to the last case.
    if (a->kind == VALUE_REAL && b->kind == VALUE_REAL) {
        if (a->real == b->real) return 0;
        return a->real < b->real ? -1 : 1;
    }
    if (a->kind == VALUE_STRING && b->kind == VALUE_STRING) {
        if (!a->str || !b->str) return -1;
        int c = std::strcmp(a->str, b->str);
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    // Example: a string against a real gives -1 and a real against a string gives 1. Ascending
    // order therefore puts strings before reals.
    return a->kind == VALUE_REAL ? 1 : -1;
}

// Merge sort of row numbers: it finishes and stays inside the arrays whatever the comparison
// answers (two cells without text, or NaN, compare inconsistently).
template <class Less> void MergeSort(std::vector<int32_t>& rows, Less less) {
    // Bottom-up passes use runs of width 1, 2, 4 and so on; each pass merges into tmp and then
    // swaps it back into rows. With 0 or 1 rows no pass runs.
    std::vector<int32_t> tmp(rows.size());
    for (size_t width = 1; width < rows.size(); width *= 2) {
        for (size_t lo = 0; lo < rows.size(); lo += 2 * width) {
            size_t mid = std::min(lo + width, rows.size()), hi = std::min(lo + 2 * width, rows.size());
            size_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi) tmp[k++] = less(rows[j], rows[i]) ? rows[j++] : rows[i++];
            while (i < mid) tmp[k++] = rows[i++];
            while (j < hi) tmp[k++] = rows[j++];
        }
        rows.swap(tmp);
    }
}
} // namespace

CDS_Grid::CDS_Grid(int32_t w, int32_t h) {
    // Resize starts from a grid with no columns, so every column is made new by NewColumn.
    Resize(w < 0 ? 0 : w, h < 0 ? 0 : h);
}

CDS_Grid::~CDS_Grid() {
    for (int32_t x = 0; x < columnCount; ++x) FreeColumn(&columns[x]);
    MemoryManager_Free(columns);
}

void CDS_Grid::Resize(int32_t w, int32_t h) {
    if (w < 0) w = 0;
    if (h < 0) h = 0;
    // Columns past the new width are freed before any reallocation. Shrinking keeps the larger
    // array; columnCount then drops to w, so columns added later are made fresh.
    for (int32_t x = w; x < columnCount; ++x) FreeColumn(&columns[x]);
    if (w > columnCount)
        columns = (DS_GridColumn*)MM_REALLOC(columns, MemoryManager_ArraySize(size_t(w), sizeof(DS_GridColumn)));
    for (int32_t x = 0; x < w; ++x) {
        DS_GridColumn& c = columns[x];
        if (x >= columnCount) {
            c = NewColumn(h);
            continue;
        }
        // Example: resizing 3x4 to 2x6 frees column 2. Columns 0 and 1 keep cells 0..3 and gain
        // cells 4 and 5 as the real 0. A shrink to height 2 would instead release cells 2..3 and
        // keep the buffer.
        for (int32_t y = h; y < c.count; ++y) DS_Release(&c.cells[y]);
        if (h > c.count) {
            // New cells are zero-filled by the memory manager: the real 0.
            c.cells = (ScriptValue*)MM_REALLOC(c.cells, MemoryManager_ArraySize(size_t(h), sizeof(ScriptValue)));
        }
        c.count = h;
    }
    columnCount = w;
    width = w;
    height = h;
}

void CDS_Grid::CopyFrom(const CDS_Grid& source) {
    if (&source == this) return;
    Resize(source.width, source.height);
    for (int32_t x = 0; x < width; ++x)
        for (int32_t y = 0; y < height; ++y) {
            // DS_Copy expects an empty or released destination, so each cell is released before
            // the copy.
            DS_Release(Cell(x, y));
            DS_Copy(Cell(x, y), source.Cell(x, y));
        }
}

void CDS_Grid::CellSet(ScriptValue* cell, const ScriptValue* v) {
    // The source is copied before the cell's old value is released, so v is read while it still
    // exists.
    if (cell == v) return;
    ScriptValue copy{};
    DS_Copy(&copy, v);
    DS_Release(cell);
    *cell = copy;
}

void CDS_Grid::CellAdd(ScriptValue* cell, const ScriptValue* v) {
    // Two reals are added and two strings joined; any other pair of kinds replaces the cell with a
    // copy of v.
    if (cell->kind == VALUE_REAL && v->kind == VALUE_REAL) {
        cell->real += v->real;
    } else if (cell->kind == VALUE_STRING && v->kind == VALUE_STRING) {
        // Joined at the length it needs (any length).
        char* joined = VM_ConcatStrings(cell->str ? cell->str : "", v->str ? v->str : "");
        MemoryManager_Free(cell->str);
        cell->str = joined;
    } else {
        CellSet(cell, v);
    }
}

void CDS_Grid::CellMultiply(ScriptValue* cell, const ScriptValue* v) {
    // Only real times real changes the cell; any other pair leaves it as it was.
    if (cell->kind == VALUE_REAL && v->kind == VALUE_REAL) cell->real *= v->real;
}

void CDS_Grid::Shuffle() {
    // Width x height x 8 random swaps. An empty grid gives n = 0, so Random_NextInt is never
    // called with 0. Swapping the whole structs moves ownership, so nothing is copied or released.
    for (int64_t i = 0, n = int64_t(width) * height * 8; i < n; ++i) {
        int32_t x1 = Random_NextInt(width), x2 = Random_NextInt(width);
        int32_t y1 = Random_NextInt(height), y2 = Random_NextInt(height);
        ScriptValue t = *Cell(x1, y1);
        *Cell(x1, y1) = *Cell(x2, y2);
        *Cell(x2, y2) = t;
    }
}

void CDS_Grid::SortRows(int32_t column, bool ascending) {
    if (column < 0 || column >= width || height < 2) return;
    int d = ascending ? 1 : -1;
    std::vector<int32_t> rows(static_cast<size_t>(height));
    for (int32_t y = 0; y < height; ++y) rows[size_t(y)] = y;
    const ScriptValue* key = columns[column].cells;
    // Multiplying by d flips the order for descending. Example: cells 5 and 3 ascending give
    // RowOrder(3,5) = -1, so row 3 goes first. Descending gives 1, so it does not.
    MergeSort(rows, [&](int32_t a, int32_t b) { return RowOrder(&key[a], &key[b]) * d < 0; });
    std::vector<ScriptValue> moved(static_cast<size_t>(height));
    for (int32_t x = 0; x < width; ++x) {
        ScriptValue* cells = columns[x].cells;
        // Values are moved bitwise into their new rows and written back. Each value keeps one
        // owner, so there is no copy or release.
        for (int32_t y = 0; y < height; ++y) moved[size_t(y)] = cells[rows[size_t(y)]];
        std::memcpy(cells, moved.data(), size_t(height) * sizeof(ScriptValue));
    }
}
