// Motion_Grid: motion-planning grids. A grid lays cells over part of the room; scripts forbid
// cells (one by one, by rectangle or under instances) and ask for the shortest route between
// two points through free cells, written into a path. Grids are named by small ids (slots of
// the grid table, reused after a destroy) and live until destroyed or the program ends.
#pragma once
#include <cstdint>

class CInstance;
class CPath;

class CGrid {
  public:
    // Callers have checked the sizes (Grid_Create): counts from 0, cells at least a pixel.
    CGrid(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cellWidth, int32_t cellHeight);
    virtual ~CGrid();
    CGrid(const CGrid&) = delete;
    CGrid& operator=(const CGrid&) = delete;

    void ClearAll();
    void ClearCell(int32_t h, int32_t v);
    void AddCell(int32_t h, int32_t v);
    void ClearRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void AddRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void AddInstance(CInstance* instance, bool precise);
    // Breadth first from the start cell; the route runs from the start point through the
    // centres of the cells between to the goal point. False, with the path untouched, when a
    // point lies outside the grid or in a forbidden cell or the goal cannot be reached.
    bool FindPath(CPath* path, int32_t xstart, int32_t ystart, int32_t xgoal, int32_t ygoal, bool diagonal);
    // Forbidden cells red, free ones green, at the drawing alpha.
    void Draw() const;

    // 0 free, -1 forbidden; outside the grid -1.
    int32_t Cell(int32_t h, int32_t v) const;

  private:
    void SetRange(int64_t x1, int64_t y1, int64_t x2, int64_t y2, int32_t value, CInstance* precise);
    int32_t m_left, m_top, m_cellWidth, m_cellHeight, m_hcells, m_vcells;
    int32_t* m_cells = nullptr; // cell (h, v) at h * vcells + v; during a search, distance + 1
    int32_t m_count = 0;
};

// The most cells one grid may hold.
constexpr int64_t kGridMostCells = int64_t(1) << 26;

// -1 when the sizes make no grid (see kGridMostCells).
int32_t Grid_Create(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cellWidth, int32_t cellHeight);
CGrid* Grid_Data(int32_t id); // null for an empty slot or outside the table
void Grid_Destroy(int32_t id);
