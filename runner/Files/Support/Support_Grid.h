// Support_Grid: the script grid, a two-dimensional array of values stored column by column:
// cell (x, y) is cell y of column x.
#pragma once
#include "Files/Support/Support_Data_Structures.h"

#include <cstdint>

struct DS_GridColumn {
    int32_t count; // cells (the height)
    ScriptValue* cells;
};

class CDS_Grid : public CDS_Base {
public:
    // Negative sizes count as 0. Every cell is the real 0.
    CDS_Grid(int32_t w, int32_t h);
    // What a script may ask for: at most 2^26 cells (a gigabyte of values), each column's
    // record counted as a cell too, so that a wide grid of empty columns is bounded as well.
    static constexpr int64_t kMaxCells = int64_t(1) << 26;
    static bool SizeAllowed(int32_t w, int32_t h) {
        return int64_t(w < 0 ? 0 : w) * (int64_t(h < 0 ? 0 : h) + 1) <= kMaxCells;
    }
    ~CDS_Grid() override;

    bool Inside(int64_t x, int64_t y) const { return x >= 0 && x < width && y >= 0 && y < height; }
    ScriptValue* Cell(int32_t x, int32_t y) const { return &columns[x].cells[y]; }
    // Kept cells keep their values, cut cells are released, new cells are the real 0.
    void Resize(int32_t w, int32_t h);
    void CopyFrom(const CDS_Grid& source);
    // The three cell operations of the region, disk and grid-region built-ins.
    static void CellSet(ScriptValue* cell, const ScriptValue* v);
    static void CellAdd(ScriptValue* cell, const ScriptValue* v);
    static void CellMultiply(ScriptValue* cell, const ScriptValue* v);
    void Shuffle();
    // Rows reordered by the cells of one column (ascending: strings in byte order, then reals).
    void SortRows(int32_t column, bool ascending);
    char* Write() const;
    bool Read(const char* text);

    int32_t width = 0;
    int32_t height = 0;
    int32_t columnCount = 0; // column records allocated
    DS_GridColumn* columns = nullptr;
};
