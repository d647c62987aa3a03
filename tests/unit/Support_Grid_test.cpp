// Grids: bounds lines, regions and disks, cell arithmetic, statistics and searches in column
// order, region copies onto the same grid, the row sort and resizing.
#include "DS_Test.h"
#include "Files/Support/Support_Grid.h"

#include <cmath>
#include <set>
#include <utility>
#include <vector>

namespace {
using Grids = DSTest;

// The cells of grid 0 that hold v, as (x, y) pairs.
std::set<std::pair<int, int>> CellsHolding(double v) {
    // Only cells of real kind count, so a text cell never matches.
    std::set<std::pair<int, int>> out;
    const CDS_Grid* g = DS_Grids.Get(0);
    for (int x = 0; x < g->width; ++x)
        for (int y = 0; y < g->height; ++y)
            if (g->Cell(x, y)->kind == VALUE_REAL && g->Cell(x, y)->real == v) out.insert({x, y});
    return out;
}
} // namespace

// An index outside the grid writes one plain line naming the grid, the indices and the size, and
// the read answers 0.
TEST_F(Grids, CellsOutsideWriteALineInsteadOfAnError) {
    EXPECT_EQ(Real("ds_grid_create", {5, 5}), 0);
    EXPECT_EQ(Real("ds_grid_get", {0, 5, 0}), 0);
    EXPECT_EQ(Output(), "Grid 0, index out of bounds reading [5,0] - size is [5,5]\n");
    Output().clear();
    DS("ds_grid_set", {0, -1, 2, 9});
    EXPECT_EQ(Output(), "Grid 0, index out of bounds writing [-1,2] - size is [5,5]\n");
    Output().clear();
    DS("ds_grid_set", {0, 4, 4, "s"});
    EXPECT_EQ(Text("ds_grid_get", {0, 4, 4}), "s");
    EXPECT_TRUE(Quiet());
}

TEST_F(Grids, RegionsAndDisksCoverTheRightCells) {
    DS("ds_grid_create", {6, 6});
    // The corners come as (3, 3) then (1, 1), yet the region still covers columns and rows 1 to 3.
    DS("ds_grid_set_region", {0, 3, 3, 1, 1, 7});
    std::set<std::pair<int, int>> block;
    for (int x = 1; x <= 3; ++x)
        for (int y = 1; y <= 3; ++y) block.insert({x, y});
    EXPECT_EQ(CellsHolding(7), block);
    DS("ds_grid_clear", {0, 0});
    // Radius 1 at (2, 2) takes the centre and its four neighbours. The diagonal cells lie about
    // 1.41 away and stay out.
    DS("ds_grid_set_disk", {0, 2, 2, 1, 5});
    EXPECT_EQ(CellsHolding(5), (std::set<std::pair<int, int>>{{2, 2}, {1, 2}, {3, 2}, {2, 1}, {2, 3}}));
    DS("ds_grid_clear", {0, 0});
    // Radius 0 covers only the centre.
    DS("ds_grid_set_disk", {0, 2, 2, 0, 5});
    EXPECT_EQ(CellsHolding(5), (std::set<std::pair<int, int>>{{2, 2}}));
    DS("ds_grid_set_region", {0, -100, -100, 100, 100, 1}); // clipped silently
    EXPECT_EQ(CellsHolding(1).size(), 36u);
    // Every cell held 1 after the region fill, so adding 1 over the whole grid makes all 36 cells
    // 2.
    DS("ds_grid_add_disk", {0, 0, 0, 1e300, 1}); // a huge disk: clipped to the grid
    EXPECT_EQ(CellsHolding(2).size(), 36u);
    EXPECT_TRUE(Quiet());
}

TEST_F(Grids, AddAndMultiplyFollowTheCellKinds) {
    DS("ds_grid_create", {2, 2});
    DS("ds_grid_set", {0, 0, 0, "a"});
    // Adding a real to a text cell replaces the text with the real.
    DS("ds_grid_add", {0, 0, 0, 2});
    EXPECT_EQ(Real("ds_grid_get", {0, 0, 0}), 2);
    // Adding a text to a real cell makes the cell that text; adding "c" next appends it.
    DS("ds_grid_add", {0, 0, 0, "b"});
    DS("ds_grid_add", {0, 0, 0, "c"});
    EXPECT_EQ(Text("ds_grid_get", {0, 0, 0}), "bc");
    // Multiplying a text cell leaves it as it is.
    DS("ds_grid_multiply", {0, 0, 0, 3});
    EXPECT_EQ(Text("ds_grid_get", {0, 0, 0}), "bc");
    DS("ds_grid_set", {0, 1, 0, 3});
    DS("ds_grid_multiply", {0, 1, 0, 4});
    EXPECT_EQ(Real("ds_grid_get", {0, 1, 0}), 12);
    std::string longText(3000, 'x'); // joined at any length
    DS("ds_grid_add_region", {0, 0, 0, 0, 0, longText.c_str()});
    EXPECT_EQ(Text("ds_grid_get", {0, 0, 0}), "bc" + longText);
}

TEST_F(Grids, StatisticsAndSearchesCountPlainRealsColumnByColumn) {
    DS("ds_grid_create", {3, 3});
    DS("ds_grid_set_region", {0, 0, 0, 2, 2, "s"});
    // With no real cell in the region, max and min answer these fixed values and mean answers 0.
    EXPECT_EQ(Real("ds_grid_get_max", {0, 0, 0, 2, 2}), -100000000);
    EXPECT_EQ(Real("ds_grid_get_min", {0, 0, 0, 2, 2}), 100000000);
    EXPECT_EQ(Real("ds_grid_get_mean", {0, 0, 0, 2, 2}), 0);
    DS("ds_grid_set", {0, 1, 2, 4});
    DS("ds_grid_set", {0, 2, 0, 4});
    DS("ds_grid_set", {0, 2, 1, -3});
    // Only the three reals count: 4 + 4 - 3 = 5, and the mean divides by 3, not by the 9 cells.
    EXPECT_EQ(Real("ds_grid_get_sum", {0, 0, 0, 2, 2}), 5);
    // Corners given in reverse order still cover the whole grid.
    EXPECT_EQ(Real("ds_grid_get_max", {0, 2, 2, 0, 0}), 4);
    EXPECT_EQ(Real("ds_grid_get_min", {0, 0, 0, 2, 2}), -3);
    EXPECT_NEAR(Real("ds_grid_get_mean", {0, 0, 0, 2, 2}), 5.0 / 3, 1e-12);
    // Radius 1 at (2, 0) covers (2, 0), (1, 0) and (2, 1). (1, 0) holds text, so the sum is 4 - 3
    // = 1.
    EXPECT_EQ(Real("ds_grid_get_disk_sum", {0, 2, 0, 1}), 1);
    // The first match in column order: (1, 2) comes before (2, 0).
    EXPECT_EQ(Real("ds_grid_value_x", {0, 0, 0, 2, 2, 4}), 1);
    EXPECT_EQ(Real("ds_grid_value_y", {0, 0, 0, 2, 2, 4}), 2);
    EXPECT_EQ(Real("ds_grid_value_exists", {0, 0, 0, 2, 2, 9}), 0);
    // When nothing matches, the x search answers 0.
    EXPECT_EQ(Real("ds_grid_value_x", {0, 0, 0, 2, 2, 9}), 0);
    EXPECT_EQ(Real("ds_grid_value_disk_exists", {0, 2, 1, 0.5, -3}), 1);
    // 4.000000001 is taken as a match for 4.
    EXPECT_EQ(Real("ds_grid_value_disk_x", {0, 2, 1, 1, 4.000000001}), 2);
}

// The region calls take the target grid, the source grid, the source corners, then the target
// position.
TEST_F(Grids, RegionCopiesOntoTheSameGridReadBeforeTheyWrite) {
    auto Row = [](int y) {
        std::vector<double> r;
        for (int x = 0; x < 5; ++x) r.push_back(Real("ds_grid_get", {0, x, y}));
        return r;
    };
    DS("ds_grid_create", {5, 5});
    for (int x = 0; x < 5; ++x) DS("ds_grid_set", {0, x, 0, x + 1});
    // Copying columns 0 to 3 one place right gives 1, 1, 2, 3, 4 because the cells are read first.
    // Copying cell by cell from the left would have spread 1 along the row.
    DS("ds_grid_set_grid_region", {0, 0, 0, 0, 3, 0, 1, 0});
    EXPECT_EQ(Row(0), (std::vector<double>{1, 1, 2, 3, 4}));
    DS("ds_grid_set_grid_region", {0, 0, 1, 0, 4, 0, 0, 0}); // shifted left
    EXPECT_EQ(Row(0), (std::vector<double>{1, 2, 3, 4, 4}));
    // Columns 0 and 1 drop off with xpos -2; row 1 gets a copy of row 0 shifted down.
    DS("ds_grid_create", {5, 5});
    // Grid 1 gets grid 0's row 0 (1, 2, 3, 4, 4) placed at x = -2.
    DS("ds_grid_set_grid_region", {1, 0, 0, 0, 4, 0, -2, 0});
    for (int x = 0; x < 5; ++x) {
        double want = x < 3 ? std::vector<double>{3, 4, 4}[size_t(x)] : 0;
        EXPECT_EQ(Real("ds_grid_get", {1, x, 0}), want) << x;
    }
    // Rows 0 to 3 are added one row down. Row 1 held zeros, so it becomes row 0's values.
    DS("ds_grid_add_grid_region", {0, 0, 0, 0, 4, 3, 0, 1});
    EXPECT_EQ(Row(1), (std::vector<double>{1, 2, 3, 4, 4}));
    DS("ds_grid_set_grid_region", {0, 0, 0, 0, 4, 4, 0, -2}); // rows 0 and 1 drop off
    // Row 0 now holds the old row 2, which the add left at zero.
    EXPECT_EQ(Row(0), (std::vector<double>{0, 0, 0, 0, 0}));
    // Source grid 9 does not exist.
    DS("ds_grid_set_grid_region", {0, 9, 0, 0, 1, 1, 0, 0});
    EXPECT_TRUE(Reported("Data structure with index does not exist."));
}

TEST_F(Grids, RowSortUsesItsOwnOrder) {
    auto Column = [](int x) {
        std::vector<std::string> out;
        for (int y = 0; y < 4; ++y) {
            Value v = DS("ds_grid_get", {0, x, y});
            out.push_back(v.v.kind == VALUE_STRING ? v.Text() : std::to_string(int(v.Real())));
        }
        return out;
    };
    DS("ds_grid_create", {2, 4});
    const Value keys[] = {3, "b", 1, "a"};
    for (int y = 0; y < 4; ++y) {
        DS("ds_grid_set", {0, 0, y, keys[y]});
        DS("ds_grid_set", {0, 1, y, y});
    }
    // Sorting column 0 ascending puts the texts first, in order, then the reals.
    DS("ds_grid_sort", {0, 0, 1});
    EXPECT_EQ(Column(0), (std::vector<std::string>{"a", "b", "1", "3"}));
    EXPECT_EQ(Column(1), (std::vector<std::string>{"3", "1", "2", "0"})); // rows move whole
    DS("ds_grid_sort", {0, 0, 0});
    // Descending order reverses that: reals first, largest first, then the texts.
    EXPECT_EQ(Column(0), (std::vector<std::string>{"3", "1", "b", "a"}));
    DS("ds_grid_sort", {0, 0, "yes"}); // not three reals: nothing
    DS("ds_grid_sort", {0, 5, 1});     // no such column: nothing
    EXPECT_EQ(Column(0), (std::vector<std::string>{"3", "1", "b", "a"}));
    // Cells that compare inconsistently (no text, NaN) still sort inside the grid.
    DS("ds_grid_create", {1, 200});
    for (int y = 0; y < 200; ++y) {
        ScriptValue* c = DS_Grids.Get(1)->Cell(0, y);
        // Rows with y % 3 == 0 get text kind with no text, rows with y % 3 == 1 get NaN, and the
        // rest get their index.
        if (y % 3 == 0) c->kind = VALUE_STRING; // a string without text
        else c->real = y % 3 == 1 ? std::nan("") : y;
    }
    // The sort must finish and keep all 200 rows.
    DS("ds_grid_sort", {1, 0, 1});
    EXPECT_EQ(Real("ds_grid_height", {1}), 200);
    EXPECT_TRUE(Quiet());
}

TEST_F(Grids, ResizeKeepsCellsAndRefusesZeroSizes) {
    DS("ds_grid_create", {3, 5});
    DS("ds_grid_set_region", {0, 0, 0, 2, 4, "v"});
    // Shrinking to 2 rows drops rows 2 to 4, so after growing back those cells read 0, as does the
    // new column 3.
    DS("ds_grid_resize", {0, 3, 2});
    DS("ds_grid_resize", {0, 4, 5});
    EXPECT_EQ(Text("ds_grid_get", {0, 2, 1}), "v");
    EXPECT_EQ(Real("ds_grid_get", {0, 2, 2}), 0);
    EXPECT_EQ(Real("ds_grid_get", {0, 3, 0}), 0);
    // A width of 0.3 is taken quietly as 0. The resize below with a whole 0 instead reports a
    // fatal error and leaves the height at 5.
    DS("ds_grid_resize", {0, 0.3, 5});
    EXPECT_EQ(Real("ds_grid_width", {0}), 0);
    EXPECT_EQ(Real("ds_grid_height", {0}), 5);
    EXPECT_TRUE(Quiet());
    Code_Error_FatalReported = false;
    DS("ds_grid_resize", {0, 0, 5});
    EXPECT_TRUE(Code_Error_FatalReported);
    EXPECT_EQ(Real("ds_grid_height", {0}), 5);
    Code_Error_ResetState();
    Output().clear();
    // The new grid gets id 1.
    DS("ds_grid_create", {-3, 2}); // a negative size is 0
    EXPECT_EQ(Real("ds_grid_width", {1}), 0);
    // The copy takes grid 0's size, its height of 5 included.
    DS("ds_grid_copy", {1, 0});
    EXPECT_EQ(Real("ds_grid_height", {1}), 5);
}

// Sizes no grid may have (too many cells, too many empty columns, not numbers) are refused
// with a report that does not end the game: a create gives -1, a resize leaves the grid.
TEST_F(Grids, HugeAndNonFiniteSizesAreRefusedAndTheGameGoesOn) {
    const double inf = INFINITY, nan = std::nan("");
    const struct {
        double w, h;
    } sizes[] = {{1e5, 1e5}, {1e9, 1e9}, {1e300, 1}, {67108864, 1}, {inf, 2}, {2, inf}, {nan, 2}, {2, nan}};
    DS("ds_grid_create", {3, 4});
    // Grid 0 (3 × 4) must keep its size after every refused resize.
    for (const auto& s : sizes) {
        SCOPED_TRACE(std::to_string(s.w) + " x " + std::to_string(s.h));
        // The flag is reset so that each case's check sees only its own report.
        Code_Error_FatalReported = false;
        EXPECT_EQ(Real("ds_grid_create", {s.w, s.h}), -1);
        EXPECT_TRUE(Reported("Error: Can not create a grid of that size"));
        DS("ds_grid_resize", {0, s.w, s.h});
        EXPECT_TRUE(Reported("Error: Can not resize a grid to that size"));
        EXPECT_FALSE(Code_Error_FatalReported);
        EXPECT_EQ(Real("ds_grid_width", {0}), 3);
        EXPECT_EQ(Real("ds_grid_height", {0}), 4);
    }
    // Empty columns count too; the largest grids stay allowed; a negative size still counts as 0.
    EXPECT_EQ(Real("ds_grid_create", {1e9, 0}), -1);
    // The cell limit falls between 8192 × 8191 and 8192 × 8192.
    EXPECT_TRUE(CDS_Grid::SizeAllowed(8192, 8191));
    EXPECT_FALSE(CDS_Grid::SizeAllowed(8192, 8192));
    // Negative infinity and huge negative widths are refused, while -5 is taken as 0 and creates
    // grid 1 with width 0.
    EXPECT_EQ(Real("ds_grid_create", {-inf, 2}), -1);
    EXPECT_EQ(Real("ds_grid_create", {-1e300, 2}), -1);
    EXPECT_EQ(Real("ds_grid_create", {-5, 2}), 1);
    EXPECT_EQ(Real("ds_grid_width", {1}), 0);
}
