// Motion planning: the linear and potential planners stepping around solid instances and
// writing routes into paths, and the grids: cells forbidden by cell, rectangle and instance,
// routes with and without diagonals, and what a search leaves behind. Games in script text.
#include "Compiler_Test.h"
#include "Files/Motion/Motion_Grid.h"
#include "Files/Motion/Motion_Plan.h"
#include "Files/Motion/Motion_Services.h"
#include "Files/Path/Path_Main.h"
#include "Files/Run/Function_Game.h"

namespace {

struct MotionPlanning : Programs {
    int32_t box16 = -1, wall = -1;

    void SetUp() override {
        Programs::SetUp();
        Path_Init();
        Motion_RegisterFunctions();
        Path_RegisterFunctions();
        MotionPlan_Settings = MotionPlanSettings();
        box16 = AddSprite(16, 16, 0, 0);
        self->SetSpriteIndex(box16);
        wall = AddObject(box16);
        VM_FindObject(wall)->m_flags |= OBJECT_SOLID;
    }
    void TearDown() override {
        Grid_FreeAll();
        Path_Clear();
        MotionPlan_Settings = MotionPlanSettings();
        Programs::TearDown();
    }
    CInstance* Wall(float x, float y, int32_t sprite = -1) {
        CInstance* w = Make(x, y, wall);
        if (sprite >= 0) w->SetSpriteIndex(sprite);
        return w;
    }
    // Runs text, which leaves its path in p, then gives the path's points as "x,y x,y ...".
    std::string Route(const std::string& text) {
        return Run((text + "; var s, i; s = ''; for (i = 0; i < path_get_number(p); i += 1) "
                           "s += string_of(path_get_point_x(p, i)) + ',' + string_of(path_get_point_y(p, i)) + ' '; "
                           "trace(s)")
                       .c_str());
    }
};

TEST_F(MotionPlanning, LinearStepsMoveStraightAndAnswerWhetherTheGoalIsWithinReach) {
    // Self stands at (10, 20), a 16 x 16 box.
    EXPECT_EQ(Run("r = mp_linear_step(15, 20, 8, 0); trace(r, x, y)"), "1 15 20");
    EXPECT_EQ(Run("x = 10; r = mp_linear_step(40, 20, 8, 0); trace(r, x, y, direction)"), "0 18 20 0");
    EXPECT_EQ(Run("x = 10; r = mp_linear_step(10, 0, 8, 0); trace(r, x, y, direction)"), "0 10 12 90");
    // A blocked goal within reach still counts as reached; self stays.
    CInstance* w = Wall(30, 20);
    EXPECT_EQ(Run("x = 10; y = 20; r = mp_linear_step(15, 20, 8, 0); trace(r, x, y)"), "1 10 20");
    // Only solid instances block unless all are checked; the object form looks at one object.
    w->solid = 0;
    EXPECT_EQ(Run("r = mp_linear_step(15, 20, 8, 0); trace(r, x)"), "1 15");
    EXPECT_EQ(Run("x = 10; r = mp_linear_step(15, 20, 8, 1); trace(r, x)"), "1 10");
    EXPECT_EQ(Run(("r = mp_linear_step_object(15, 20, 8, " + std::to_string(wall) + "); trace(r, x)").c_str()), "1 10");
}

TEST_F(MotionPlanning, PotentialStepsTurnWithinTheRotationLimit) {
    // Facing away from the goal, every direction more than 30 degrees from 180 is refused:
    // the first that can be taken is 0 - 150.
    EXPECT_EQ(Run("x = 100; y = 100; direction = 180; r = mp_potential_step(200, 100, 8, 0); trace(r, direction)"), "0 210");
    // With the place ahead in that direction blocked, 0 + 150 comes next.
    CInstance* w = Wall(70, 110);
    EXPECT_EQ(Run("x = 100; y = 100; direction = 180; mp_potential_step(200, 100, 8, 0); trace(direction)"), "150");
    // Every reachable direction blocked: it turns on the spot, or not at all when told so.
    w->SetSpriteIndex(AddSprite(16, 64, 0, 0));
    w->SetPosition(70, 70);
    EXPECT_EQ(Run("x = 100; y = 100; direction = 180; mp_potential_step(200, 100, 8, 0); trace(x, y, direction)"),
              "100 100 210");
    EXPECT_EQ(Run("mp_potential_settings(30, 10, 3, 0); direction = 180; mp_potential_step(200, 100, 8, 0); "
                  "trace(x, direction)"),
              "100 180");
    // Settings below 1 become 1.
    EXPECT_EQ(Run("mp_potential_settings(0, 0, 0, 0)"), "");
    EXPECT_EQ(MotionPlan_Settings.maxRotation, 1);
    EXPECT_EQ(MotionPlan_Settings.rotationStep, 1);
    EXPECT_EQ(MotionPlan_Settings.ahead, 1);
    EXPECT_FALSE(MotionPlan_Settings.onSpot);
    // A goal within the step is reached at once.
    EXPECT_EQ(Run("x = 100; y = 100; r = mp_potential_step(100, 95, 8, 0); trace(r, y, direction)"), "1 95 90");
}

TEST_F(MotionPlanning, PathFormsRecordTheRouteAndPutSelfBack) {
    EXPECT_EQ(Route("p = path_add(); direction = 45; r = mp_linear_path(p, 40, 20, 8, 0); "
                    "trace(r, x, y, direction, path_get_closed(p))"),
              "1 10 20 45 0\n10,20 18,20 26,20 34,20 40,20 ");
    // A blocked first step: the start alone.
    Wall(26, 20);
    EXPECT_EQ(Route("p = path_add(); r = mp_linear_path(p, 100, 20, 8, 0); trace(r, x, direction)"), "0 10 45\n10,20 ");
    // The potential planner walks around the wall.
    EXPECT_EQ(Run("p = path_add(); r = mp_potential_path(p, 100, 20, 4, 4, 0); "
                  "trace(r, x, y, path_get_point_x(p, path_get_number(p) - 1))"),
              "1 10 20 100");
    // A factor below 1 plans nothing; a path that does not exist is an error.
    EXPECT_EQ(Run("p = path_add(); r = mp_potential_path(p, 100, 20, 4, 0.5, 0); trace(r, path_get_number(p))"), "0 0");
    EXPECT_EQ(Run("trace(mp_linear_path(99, 40, 20, 8, 0), mp_potential_path_object(99, 40, 20, 8, 2, 0))"), "0 0");
    EXPECT_NE(Output().find("Trying to assign to a non-existing path."), std::string::npos);
}

TEST_F(MotionPlanning, APotentialPathEndsWhenSelfCannotMoveAtAll) {
    Wall(-200, -200, AddSprite(512, 512, 0, 0)); // self stands inside it: no place is free
    EXPECT_EQ(Run("p = path_add(); r = mp_potential_path(p, 1000, 20, 4, 100, 0); trace(r, x, y)"), "0 10 20");
    EXPECT_EQ(Run("mp_potential_settings(30, 10, 3, 0); trace(mp_potential_path(p, 1000, 20, 4, 100, 0))"), "0");
}

TEST_F(MotionPlanning, GridRoutesRunThroughCellCentres) {
    struct Case {
        const char* what;
        const char* text; // makes grid g and path p
        const char* route;
    } cases[] = {
        // Of the equal routes, walking back from the goal prefers left, then up.
        {"open, straight", "g = mp_grid_create(0, 0, 3, 3, 10, 10); p = path_add(); mp_grid_path(g, p, 5, 5, 25, 25, 0)",
         "5,5 5,15 5,25 15,25 25,25 "},
        {"around a wall", "g = mp_grid_create(0, 0, 5, 3, 10, 10); p = path_add(); mp_grid_add_rectangle(g, 29, 19, 20, 0);"
                          "mp_grid_path(g, p, 5, 5, 45, 5, 0)",
         "5,5 5,15 5,25 15,25 25,25 35,25 35,15 35,5 45,5 "},
        {"diagonal", "g = mp_grid_create(0, 0, 3, 3, 10, 10); p = path_add(); mp_grid_path(g, p, 5, 5, 25, 25, 1)",
         "5,5 15,15 25,25 "},
        {"no corner cut", "g = mp_grid_create(0, 0, 3, 3, 10, 10); p = path_add(); mp_grid_add_cell(g, 1, 0);"
                          "mp_grid_path(g, p, 5, 5, 15, 15, 1)",
         "5,5 5,15 15,15 "},
        {"one cell", "g = mp_grid_create(100, 100, 3, 3, 10, 10); p = path_add(); mp_grid_path(g, p, 101, 102, 108, 109, 0)",
         "101,102 108,109 "},
        {"halves of odd cells", "g = mp_grid_create(0, 0, 3, 1, 5, 5); p = path_add(); mp_grid_path(g, p, 0, 0, 14, 4, 0)",
         "0,0 7,2 14,4 "},
    };
    for (const Case& c : cases) EXPECT_EQ(Route(c.text), c.route) << c.what;
}

TEST_F(MotionPlanning, GridSearchesThatFailLeaveThePathAndTheGridAsTheyWere) {
    Run("g = mp_grid_create(0, 0, 4, 4, 10, 10); p = path_add(); path_add_point(p, 1, 2, 3)");
    EXPECT_EQ(Run("a = mp_grid_path(g, p, 5, 5, 40, 5, 0); b = mp_grid_path(g, p, -1, 5, 5, 5, 0); trace(a, b)"), "0 0");
    EXPECT_EQ(Run("mp_grid_add_cell(g, 3, 0); trace(mp_grid_path(g, p, 5, 5, 35, 5, 0))"), "0");
    // Walled in: the whole grid is searched in vain.
    EXPECT_EQ(Run("mp_grid_add_rectangle(g, 20, 0, 29, 39); trace(mp_grid_path(g, p, 5, 5, 35, 35, 1))"), "0");
    EXPECT_EQ(Run("trace(path_get_number(p), path_get_point_x(p, 0))"), "1 1");
    const CGrid* grid = Grid_Data(0);
    ASSERT_NE(grid, nullptr);
    for (int32_t h = 0; h < 4; ++h)
        for (int32_t v = 0; v < 4; ++v) EXPECT_EQ(grid->Cell(h, v), h == 2 || (h == 3 && v == 0) ? -1 : 0) << h << v;
    // Clearing reopens the way; cells outside the grid are ignored.
    EXPECT_EQ(Run("mp_grid_clear_cell(g, 2, 4); mp_grid_clear_cell(g, 2, 3); mp_grid_add_cell(g, 9, 9);"
                  "trace(mp_grid_path(g, p, 5, 5, 35, 35, 0))"),
              "1");
    EXPECT_EQ(Run("mp_grid_clear_all(g); mp_grid_add_rectangle(g, 0, 10, 39, 19); "
                  "mp_grid_clear_rectangle(g, 39, 19, 35, 10); trace(mp_grid_path(g, p, 5, 5, 5, 35, 0))"),
              "1");
    // The search the diagonal route took left only 0 and -1 behind.
    for (int32_t h = 0; h < 4; ++h)
        for (int32_t v = 0; v < 4; ++v) EXPECT_LE(grid->Cell(h, v), 0);
    // A missing path is an error; a missing grid is ignored.
    EXPECT_EQ(Run("a = mp_grid_path(g, 42, 5, 5, 35, 35, 0); b = mp_grid_path(7, p, 5, 5, 35, 35, 0); trace(a, b)"), "0 0");
    EXPECT_NE(Output().find("Trying to assign to a non-existing path."), std::string::npos);
}

TEST_F(MotionPlanning, GridIdsAreReusedAndBadSizesMakeNoGrid) {
    EXPECT_EQ(Run("a = mp_grid_create(0, 0, 2, 2, 8, 8); b = mp_grid_create(0, 0, 2, 2, 8, 8); trace(a, b)"), "0 1");
    EXPECT_EQ(Run("mp_grid_destroy(0); mp_grid_destroy(0); mp_grid_destroy(55); trace(mp_grid_create(0, 0, 1, 1, 1, 1))"),
              "0");
    EXPECT_EQ(Run("trace(mp_grid_create(0, 0, 2, 2, 0, 8), mp_grid_create(0, 0, -2, 2, 8, 8), "
                  "mp_grid_create(0, 0, 100000, 100000, 1, 1))"),
              "-1 -1 -1");
    EXPECT_EQ(Run("mp_grid_clear_all(9); mp_grid_add_instances(9, -3, 0); mp_grid_add_cell(9, 0, 0)"), "");
}

TEST_F(MotionPlanning, InstancesForbidTheCellsUnderTheirBoxes) {
    int32_t small = AddSprite(8, 8, 0, 0);
    int32_t crate = AddObject(small);
    Make(10, 25, crate); // box 10..17: ends 3 pixels left of the grid, yet forbids column 0
    Make(45, 45, crate); // cells (2, 2) to (3, 3)
    Run(("g = mp_grid_create(20, 20, 4, 4, 10, 10); mp_grid_add_instances(g, " + std::to_string(crate) + ", 0)").c_str());
    const CGrid* grid = Grid_Data(0);
    ASSERT_NE(grid, nullptr);
    for (int32_t v = 0; v < 4; ++v) EXPECT_EQ(grid->Cell(0, v), v <= 1 ? -1 : 0) << v;
    EXPECT_EQ(grid->Cell(2, 2), -1);
    EXPECT_EQ(grid->Cell(3, 3), -1);
    EXPECT_EQ(grid->Cell(1, 1), 0);
    // Self alone (box 40..55 x 30..45), precisely: only cells its shape meets.
    Run("x = 40; y = 30; mp_grid_clear_all(g); mp_grid_add_instances(g, -1, 1)");
    EXPECT_EQ(grid->Cell(2, 1), -1);
    EXPECT_EQ(grid->Cell(3, 2), -1);
    EXPECT_EQ(grid->Cell(1, 1), 0);
    EXPECT_EQ(grid->Cell(0, 0), 0);
}

TEST_F(MotionPlanning, AThousandByAThousandGridIsSearchedEndToEnd) {
    EXPECT_EQ(Run("g = mp_grid_create(0, 0, 1000, 1000, 1, 1); p = path_add(); mp_grid_add_rectangle(g, 500, 0, 500, 998);"
                  "r = mp_grid_path(g, p, 0, 0, 999, 0, 0); trace(r, path_get_number(p))"),
              "1 2998");
}

} // namespace
