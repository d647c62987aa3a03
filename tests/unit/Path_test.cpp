// Paths: straight and smooth builds, lengths, positions along a path, edits, the registry and
// the PATH reader, and instances following a path with each end action.
#include "Test_Helpers.h"
#include "World_Test.h"

#include "Files/Path/Path_Main.h"

#include <cmath>
#include <initializer_list>
#include <vector>

namespace {
// Directory of the test games, taken from the build's WARPLINE_TEST_GAMES setting; the registry
// tests read resources.kxr from it.
const std::filesystem::path kGames = WARPLINE_TEST_GAMES;

// A computed point with its speed dropped, so a table can list expected positions as plain x and y
// pairs.
struct Pt {
    float x, y;
};

// Builds a path on the heap that the caller must delete. Kind, closed flag and precision are set
// before any control point is added, and each point keeps its own speed.
CPath* MakePath(int32_t kind, bool closed, int32_t precision,
                std::initializer_list<PathControlPoint> points) {
    auto* p = new CPath();
    p->SetKind(uint32_t(kind));
    p->SetClosed(closed);
    p->SetPrecision(precision);
    for (const PathControlPoint& c : points)
        p->AddControlPoint(c.x, c.y, c.speed);
    return p;
}

// Copies the path's computed points in their stored order, keeping x and y only.
std::vector<Pt> Computed(const CPath* p) {
    std::vector<Pt> out;
    for (int32_t i = 0; i < p->GetComputedCount(); ++i)
        out.push_back({p->GetComputedPoints()[i].x, p->GetComputedPoints()[i].y});
    return out;
}

// The size is asserted first, so the loop never indexes past the shorter vector; a failing ASSERT
// returns from this helper. Each coordinate is allowed an error of 1e-3, and `what` labels the
// case in the failure message.
void ExpectPoints(const CPath* p, std::vector<Pt> expected, const char* what) {
    std::vector<Pt> got = Computed(p);
    ASSERT_EQ(got.size(), expected.size()) << what;
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].x, expected[i].x, 1e-3) << what << " point " << i;
        EXPECT_NEAR(got[i].y, expected[i].y, 1e-3) << what << " point " << i;
    }
}

// Clears the global path registry before and after each test. New paths then start at index 0, as
// the registry test expects, and no path carries over into another test.
struct PathRegistry : ::testing::Test {
    void SetUp() override { Path_Clear(); }
    void TearDown() override { Path_Clear(); }
};
} // namespace

// Worked check for the precision-1 cases: 87.5, 12.5 is 0.25*(50,0) + 0.5*(100,0) + 0.25*(100,50).
// Those are the quadratic midpoint about the control point (100,0) and the midpoints of the two
// segments next to it.
TEST(PathBuild, ComputedPointsFollowKindClosedAndThePrecision) {
    struct Case {
        const char* what;
        int32_t kind;
        bool closed;
        int32_t precision;
        std::initializer_list<PathControlPoint> control;
        std::vector<Pt> points;
    } cases[] = {
        {"straight open",
         0,
         false,
         4,
         {{0, 0, 100}, {100, 0, 100}, {100, 100, 100}},
         {{0, 0}, {100, 0}, {100, 100}}},
        {"straight closed repeats the first",
         0,
         true,
         4,
         {{0, 0, 100}, {100, 0, 100}, {100, 100, 100}},
         {{0, 0}, {100, 0}, {100, 100}, {0, 0}}},
        {"smooth open, two points: the segment",
         1,
         false,
         8,
         {{0, 0, 100}, {100, 0, 100}},
         {{0, 0}, {100, 0}}},
        {"smooth open, precision 0: the ends",
         1,
         false,
         0,
         {{0, 0, 100}, {100, 0, 100}, {100, 100, 100}},
         {{0, 0}, {100, 100}}},
        {"smooth open, precision 1: the middle of the piece",
         1,
         false,
         1,
         {{0, 0, 100}, {100, 0, 100}, {100, 100, 100}},
         {{0, 0}, {87.5f, 12.5f}, {100, 100}}},
        {"smooth open, precision 2: both halves",
         1,
         false,
         2,
         {{0, 0, 100}, {100, 0, 100}, {100, 100, 100}},
         {{0, 0}, {71.875f, 3.125f}, {87.5f, 12.5f}, {96.875f, 28.125f}, {100, 100}}},
        // The control point lies 2 and 2 pixels (squared 4) from the piece's ends: no split.
        {"smooth, short piece stops at depth 1",
         1,
         false,
         8,
         {{0, 0, 100}, {4, 0, 100}, {4, 4, 100}},
         {{0, 0}, {3.5f, 0.5f}, {4, 4}}},
        // Squared distance exactly 16 does not split either.
        {"smooth, distance 16 does not split",
         1,
         false,
         8,
         {{0, 0, 100}, {8, 0, 100}, {8, 8, 100}},
         {{0, 0}, {7, 1}, {8, 8}}},
        {"smooth closed, precision 1: one point a piece and the first again",
         1,
         true,
         1,
         {{0, 0, 100}, {100, 0, 100}, {100, 100, 100}},
         {{87.5f, 12.5f}, {87.5f, 75}, {25, 12.5f}, {87.5f, 12.5f}}},
        {"smooth closed, precision 0: nothing",
         1,
         true,
         0,
         {{0, 0, 100}, {100, 0, 100}, {100, 100, 100}},
         {}},
        {"no control points", 1, false, 4, {}, {}},
    };
    // Each case builds its own path, compares it and frees it, so one case cannot affect the next.
    for (const Case& c : cases) {
        CPath* p = MakePath(c.kind, c.closed, c.precision, c.control);
        ExpectPoints(p, c.points, c.what);
        delete p;
    }
}

// With a 1000-pixel piece, no level up to 8 reaches the stopping distance. The count is then the
// two ends plus 2^p - 1 inner points: for p = 3 that is 2 + 8 - 1 = 9.
TEST(PathBuild, DeeperPrecisionSplitsLongPiecesOnlyWhileTheyAreLong) {
    // Each level doubles the points of a long piece until its control point is within 4 pixels.
    CPath* p = MakePath(1, false, 8, {{0, 0, 100}, {1000, 0, 100}, {1000, 1000, 100}});
    int32_t previous = 0;
    for (int32_t precision = 1; precision <= 8; ++precision) {
        p->SetPrecision(precision);
        EXPECT_EQ(p->GetComputedCount(), 2 + (1 << precision) - 1) << precision;
        EXPECT_GT(p->GetComputedCount(), previous);
        previous = p->GetComputedCount();
    }
    // Precision is clamped to 0..8: 12 reads back as 8 and -3 as 0.
    p->SetPrecision(12);
    EXPECT_EQ(p->GetPrecision(), 8);
    p->SetPrecision(-3);
    EXPECT_EQ(p->GetPrecision(), 0);
    delete p;
}

// Worked numbers: the triangle is 100 + 100 + sqrt(20000) = 341.4214 long. At t = 0.5 the walk has
// covered 170.71, which is 70.71 up the second edge. The precision-1 curve is two chords of
// sqrt(87.5² + 12.5²) = 88.388 each.
TEST(PathMeasure, LengthAndPositionsAlongATableOfPaths) {
    struct Case {
        const char* what;
        int32_t kind;
        bool closed;
        int32_t precision;
        std::initializer_list<PathControlPoint> control;
        float length;
        Pt at[4]; // t = 0, 0.25, 0.5, 1
    } cases[] = {
        {"straight open L",
         0,
         false,
         4,
         {{0, 0, 100}, {100, 0, 100}, {100, 100, 100}},
         200,
         {{0, 0}, {50, 0}, {100, 0}, {100, 100}}},
        {"straight closed triangle",
         0,
         true,
         4,
         {{0, 0, 100}, {100, 0, 100}, {100, 100, 100}},
         341.4214f,
         {{0, 0}, {85.355f, 0}, {100, 70.711f}, {0, 0}}},
        {"smooth open, precision 1",
         1,
         false,
         1,
         {{0, 0, 100}, {100, 0, 100}, {100, 100, 100}},
         176.7767f,
         {{0, 0}, {43.75f, 6.25f}, {87.5f, 12.5f}, {100, 100}}},
        {"smooth open segment, precision 8",
         1,
         false,
         8,
         {{0, 0, 100}, {0, 80, 100}},
         80,
         {{0, 0}, {0, 20}, {0, 40}, {0, 80}}},
        {"smooth closed, precision 0: empty",
         1,
         true,
         0,
         {{0, 0, 100}, {100, 0, 100}, {100, 100, 100}},
         0,
         {{0, 0}, {0, 0}, {0, 0}, {0, 0}}},
    };
    // These t values line up index by index with Case::at.
    const float ts[4] = {0, 0.25f, 0.5f, 1};
    for (const Case& c : cases) {
        CPath* p = MakePath(c.kind, c.closed, c.precision, c.control);
        EXPECT_NEAR(p->GetLength(), c.length, 1e-3) << c.what;
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(p->GetX(ts[i]), c.at[i].x, 1e-3) << c.what << " t=" << ts[i];
            EXPECT_NEAR(p->GetY(ts[i]), c.at[i].y, 1e-3) << c.what << " t=" << ts[i];
        }
        delete p;
    }
    // Eight levels on every piece of a closed path: the length only grows towards the curve's.
    CPath* p = MakePath(1, true, 8, {{0, 0, 100}, {200, 0, 100}, {200, 200, 100}, {0, 200, 100}});
    float previous = 0;
    // Precision is raised one level at a time on the same path. Each length may not fall by more
    // than 1e-3, which allows for float rounding.
    for (int32_t precision = 1; precision <= 8; ++precision) {
        p->SetPrecision(precision);
        EXPECT_GE(p->GetLength(), previous - 1e-3f) << precision;
        previous = p->GetLength();
    }
    // 800 is the perimeter of the control square (4 * 200); the curve cuts inside it.
    EXPECT_LT(previous, 800.0f);
    delete p;
}

// t outside 0..1 is clamped, as the -1 and 3 cases show. Speed is linear between the two points'
// speeds: at t = 0.25 it is 100 + 0.25 * (50 - 100) = 87.5.
TEST(PathMeasure, PositionEdgesAndSpeedInterpolation) {
    CPath* p = MakePath(0, false, 4, {{0, 0, 100}, {100, 0, 50}});
    float x, y, s;
    struct Case {
        float t, x, speed;
    } cases[] = {{-1, 0, 100}, {0, 0, 100}, {0.25f, 25, 87.5f}, {0.5f, 50, 75}, {1, 100, 50}, {3, 100, 50}};
    for (const Case& c : cases) {
        p->GetPosition(c.t, &x, &y, &s);
        EXPECT_FLOAT_EQ(x, c.x) << c.t;
        EXPECT_FLOAT_EQ(y, 0) << c.t;
        EXPECT_FLOAT_EQ(s, c.speed) << c.t;
    }
    // A single point has length 0: the first point everywhere. No points: (0, 0) at speed 100.
    CPath one;
    one.SetClosed(false);
    one.AddControlPoint(7, 9, 30);
    one.GetPosition(0.5f, &x, &y, &s);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 9);
    EXPECT_EQ(s, 30);
    CPath none;
    none.GetPosition(0.5f, &x, &y, &s);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(s, 100);
    delete p;
}

TEST(PathEdit, PointEditsAndTransformsAboutTheCentre) {
    CPath p;
    p.SetClosed(false);
    EXPECT_EQ(p.AddControlPoint(0, 0, 100), 0);
    EXPECT_EQ(p.AddControlPoint(100, 0, 100), 1);
    // The insert at index 1 puts (50,50) between the two points, making (0,0), (50,50), (100,0).
    p.InsertPoint(1, 50, 50, 20);
    p.InsertPoint(9, 1, 1, 1); // outside 0..count: ignored
    // Index 3 is past the last of the three points. The count check below shows that this call and
    // the delete at -1 leave the points as they were.
    p.ChangePoint(3, 1, 1, 1);
    p.DeletePoint(-1);
    ASSERT_EQ(p.GetCount(), 3);
    EXPECT_EQ(p.GetControlPoint(1).speed, 20);
    // Two diagonal segments, each sqrt(50² + 50²) = sqrt(5000) long.
    EXPECT_NEAR(p.GetLength(), 2 * std::sqrt(5000.0f), 1e-3);
    PathControlPoint outside = p.GetControlPoint(-1);
    EXPECT_EQ(outside.x, 0);
    EXPECT_EQ(outside.y, 0);
    EXPECT_EQ(outside.speed, 1);
    // Removing the middle point leaves the segment (0,0) to (100,0), whose centre is (50,0).
    p.DeletePoint(1);

    float cx, cy;
    p.GetCentre(&cx, &cy);
    EXPECT_EQ(cx, 50);
    EXPECT_EQ(cy, 0);
    p.Rotate(90); // counter-clockwise on screen: the right end goes up
    EXPECT_NEAR(p.GetControlPoint(0).x, 50, 1e-3);
    EXPECT_NEAR(p.GetControlPoint(0).y, 50, 1e-3);
    EXPECT_NEAR(p.GetControlPoint(1).y, -50, 1e-3);
    // Undoing the rotation restores (0,0) and (100,0). Scaling x by 2 about the centre 50 then
    // gives -50 and 150, and Mirror swaps them about the same centre.
    p.Rotate(-90);
    p.Scale(2, 1);
    EXPECT_NEAR(p.GetControlPoint(0).x, -50, 1e-3);
    p.Mirror();
    EXPECT_NEAR(p.GetControlPoint(0).x, 150, 1e-3);
    // After the shift the points are (160,5) and (-40,5). With y all 5, Flip about the centre
    // leaves them in place.
    p.Shift(10, 5);
    p.Flip(); // y about the centre (5): stays
    EXPECT_NEAR(p.GetControlPoint(1).x, -40, 1e-3);
    EXPECT_NEAR(p.GetControlPoint(1).y, 5, 1e-3);
    p.Reverse();
    EXPECT_NEAR(p.GetControlPoint(0).x, -40, 1e-3);
    // Appending the path to itself gives (-40,5), (160,5), (-40,5), (160,5). That is three
    // 200-pixel segments, so the length is 600.
    p.Append(&p);
    EXPECT_EQ(p.GetCount(), 4);
    EXPECT_NEAR(p.GetControlPoint(2).x, -40, 1e-3);
    EXPECT_NEAR(p.GetLength(), 3 * 200, 1e-2);
    // Clear empties the points, zeroes the length and leaves the path open.
    p.Clear();
    EXPECT_EQ(p.GetCount(), 0);
    EXPECT_EQ(p.GetLength(), 0);
    EXPECT_FALSE(p.GetClosed());
    // An unknown kind is not stored; the kind reads back as 0, the straight kind.
    p.SetKind(7);
    EXPECT_EQ(p.GetKind(), 0);
}

// The loader calls run in a fixed order: command line, natives, game path, load, header chunks,
// and only then the game data.
TEST_F(PathRegistry, PathChunkLoadsEachEntryAtItsIndex) {
    ParseCommandLine("");
    TestWorld_IdleNatives(8); // the game names native functions 0 to 7
    Runner_SetGamePath((kGames / "resources.kxr").c_str());
    RunnerLoadGame();
    ProcessHeaderChunks();
    ASSERT_TRUE(LoadGameData());
    // The count includes slot 1, which is empty: it has no path, and its name reads as
    // "<undefined>".
    EXPECT_EQ(Path_Count(), 3);
    EXPECT_FALSE(Path_Exists(1));
    EXPECT_EQ(Path_Find("pth_loop"), 2);
    // Name lookup is case-sensitive.
    EXPECT_EQ(Path_Find("PTH_LOOP"), -1);
    EXPECT_STREQ(Path_GetName(0), "pth_line");
    EXPECT_STREQ(Path_GetName(1), "<undefined>");
    const CPath* line = Path_Data(0);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->GetKind(), PATH_STRAIGHT);
    EXPECT_FALSE(line->GetClosed());
    EXPECT_FLOAT_EQ(line->GetLength(), 100);
    EXPECT_FLOAT_EQ(line->GetSpeed(0.5f), 75);
    const CPath* loop = Path_Data(2);
    ASSERT_TRUE(loop);
    EXPECT_EQ(loop->GetKind(), PATH_SMOOTH);
    EXPECT_TRUE(loop->GetClosed());
    EXPECT_EQ(loop->GetPrecision(), 12); // kept as the file gives it
    EXPECT_EQ(loop->GetCount(), 3);
    // Freeing the game data and resetting the natives keeps this game out of later tests.
    Runner_FreeGameData();
    Code_SetNativeFunctions(nullptr, 0);
}

TEST_F(PathRegistry, PathChunkWithPointsPastTheFileIsRefused) {
    // The whole file is read into memory so that one field can be patched before the file is
    // written out again.
    std::ifstream in(kGames / "resources.kxr", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    size_t chunk = bytes.find("PATH");
    ASSERT_NE(chunk, std::string::npos);
    uint32_t entry;
    // The 32-bit word 12 bytes past the "PATH" tag is used as the file offset of an entry. It is
    // copied in host byte order.
    std::memcpy(&entry, bytes.data() + chunk + 12, 4);
    uint32_t huge = 0x10000000;
    // This writes a very large value into the entry's word at offset 16. The loader is then
    // expected to refuse the whole game.
    std::memcpy(bytes.data() + entry + 16, &huge, 4);
    TestFolder folder("warpline-path");
    auto file = folder / "game.kxr";
    std::ofstream(file, std::ios::binary) << bytes;
    ParseCommandLine("");
    Runner_SetGamePath(file.c_str());
    RunnerLoadGame();
    ProcessHeaderChunks();
    EXPECT_FALSE(LoadGameData());
    Runner_FreeGameData();
}

// New paths are named "__newpath" followed by their index.
TEST_F(PathRegistry, AddDuplicateAssignAndDeleteNeverReuseASlot) {
    int32_t a = Path_Add();
    EXPECT_EQ(a, 0);
    EXPECT_STREQ(Path_GetName(a), "__newpath0");
    Path_Data(a)->AddControlPoint(0, 0, 100);
    Path_Data(a)->AddControlPoint(30, 40, 100);
    int32_t b = Path_Duplicate(a);
    EXPECT_EQ(b, 1);
    EXPECT_STREQ(Path_GetName(b), "__newpath1");
    // The copy is closed, so its 50-pixel segment from (0,0) to (30,40) is walked there and back:
    // 100.
    EXPECT_FLOAT_EQ(Path_Data(b)->GetLength(), 100); // closed: there and back
    EXPECT_EQ(Path_Duplicate(7), -1);
    EXPECT_TRUE(Path_Delete(a));
    EXPECT_FALSE(Path_Delete(a));
    // Slot 0 was freed, yet Add returns 2; freed slots are not handed out again.
    EXPECT_EQ(Path_Add(), 2);
    // Assigning into the freed slot makes a path there; to itself is refused.
    EXPECT_TRUE(Path_Assign(a, b));
    EXPECT_FLOAT_EQ(Path_Data(a)->GetLength(), 100);
    EXPECT_FALSE(Path_Assign(b, b));
    // Assign refuses a target or source index that holds no path.
    EXPECT_FALSE(Path_Assign(5, b));
    EXPECT_FALSE(Path_Assign(b, 5));
}

// Instances following the registry's paths.
struct PathFollow : WorldTest {
    // Registry index of the open test line and the object index used for instances; both are -1
    // until SetUp fills them in.
    int32_t line = -1, object = -1;
    void SetUp() override {
        WorldTest::SetUp();
        Path_Clear();
        line = Path_Add();
        CPath* p = Path_Data(line);
        // Set open explicitly, so the line is 100 long, not 200 there and back.
        p->SetClosed(false);
        p->AddControlPoint(0, 0, 100);
        p->AddControlPoint(100, 0, 100);
        object = AddObject();
    }
    void TearDown() override {
        Path_Clear();
        WorldTest::TearDown();
    }
};

// At speed 25 on the 100-pixel line, each step moves 0.25 of the path, so the end is first reached
// on step 4. Continue keeps adding 25 a step: 200 * 25 = 5000 by step 200.
TEST_F(PathFollow, EndActionsOverManySteps) {
    struct Sample {
        int step;
        float x;
    };
    struct Case {
        const char* what;
        int32_t endAction;
        float speed;
        std::vector<Sample> samples;
        std::vector<int> ends; // steps whose FollowPath reported the end
    } cases[] = {
        {"stop", 0, 25, {{1, 25}, {4, 100}, {200, 100}}, {4}},
        {"restart", 1, 25, {{3, 75}, {4, 0}, {5, 25}, {8, 0}, {199, 75}}, {4, 8, 12}},
        {"continue", 2, 25, {{4, 100}, {5, 125}, {8, 200}, {200, 5000}}, {4, 8, 12}},
        {"reverse", 3, 25, {{4, 100}, {5, 75}, {8, 0}, {9, 25}, {12, 100}, {200, 0}}, {4, 8, 12}},
        // Backwards from the end point, which becomes the origin: the path is laid out from
        // there, so the walk runs from 200 back to 100.
        {"stop backwards ends at the end point", 0, -25, {{1, 175}, {4, 200}, {200, 200}}, {4}},
        {"restart backwards", 1, -25, {{3, 125}, {4, 200}, {5, 175}}, {4, 8}},
        {"continue backwards", 2, -25, {{4, 100}, {5, 75}, {8, 0}}, {4, 8}},
        {"reverse backwards", 3, -25, {{4, 100}, {5, 125}, {8, 200}, {9, 175}}, {4, 8}},
        {"unknown action stops", 9, 25, {{4, 100}, {200, 100}}, {4}},
    };
    for (const Case& c : cases) {
        CInstance* inst = Make(0, 0, object);
        // The arguments after speed are scale 1, angle 0 and absolute placement; the last one is
        // the end action.
        inst->StartPath(line, c.speed, 1, 0, false, c.endAction);
        std::vector<int> ends;
        size_t next = 0;
        // Samples are listed in rising step order, and `next` walks them as their steps come up.
        for (int step = 1; step <= 200; ++step) {
            if (inst->FollowPath()) ends.push_back(step);
            if (next < c.samples.size() && c.samples[next].step == step) {
                EXPECT_FLOAT_EQ(inst->x, c.samples[next].x) << c.what << " step " << step;
                EXPECT_FLOAT_EQ(inst->y, 0) << c.what << " step " << step;
                ++next;
            }
        }
        // Only as many reported ends as the case lists are compared. Actions that keep going
        // report more later, but fewer reported ends still fail the check.
        ends.resize(std::min(ends.size(), c.ends.size()));
        EXPECT_EQ(ends, c.ends) << c.what;
    }
}

TEST_F(PathFollow, StartPlacesTheInstanceAndSetsTheOrigin) {
    CInstance* inst = Make(10, 20, object);
    // Absolute with a negative speed: put at the end, which becomes the origin.
    inst->StartPath(line, -2, 1, 0, false, 3);
    EXPECT_EQ(inst->x, 100);
    EXPECT_EQ(inst->Extras().path_position, 1);
    inst->FollowPath();
    // The path is laid out from the origin at 100, so position 1 lies at 200. One step back at
    // speed 2 gives 198.
    EXPECT_FLOAT_EQ(inst->x, 198);
    EXPECT_EQ(inst->speed, 0);
    EXPECT_EQ(inst->direction, 0); // the motion points along the move
    EXPECT_FLOAT_EQ(inst->Extras().path_positionprevious, 1);

    // Relative, scaled and turned a quarter: the path runs up the screen from where it stands.
    inst = Make(10, 20, object);
    inst->StartPath(line, 50, 2, 90, true, 0);
    inst->FollowPath();
    EXPECT_NEAR(inst->x, 10, 1e-3);
    EXPECT_NEAR(inst->y, 20 - 50, 1e-3);
    EXPECT_NEAR(inst->direction, 90, 1e-3);

    // path_end only clears the index.
    inst->StartPath(-1, 0, 1, 0, true, 0);
    EXPECT_EQ(inst->Extras().path_index, -1);
    // 0.25 and 50 are left over from the previous start and step. Only path_index is reset.
    EXPECT_FLOAT_EQ(inst->Extras().path_position, 0.25f);
    EXPECT_EQ(inst->Extras().path_speed, 50);
    EXPECT_FALSE(inst->FollowPath());

    // A missing or empty path, or a negative scale, leaves the instance without a path.
    int32_t empty = Path_Add();
    struct Refused {
        int32_t path;
        float scale;
    } refused[] = {{7, 1}, {empty, 1}, {line, -1}};
    for (const Refused& r : refused) {
        inst->StartPath(r.path, 3, r.scale, 0, false, 0);
        EXPECT_EQ(inst->Extras().path_index, -1) << r.path;
    }
}

TEST_F(PathFollow, ScaleZeroWithoutSpeedStaysPut) {
    CInstance* inst = Make(10, 20, object);
    // Scale 0 makes the path's scaled length 0. The check below shows the position stays a number
    // and the instance does not move.
    inst->StartPath(line, 0, 0, 0, true, 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(inst->FollowPath());
    EXPECT_FALSE(std::isnan(inst->Extras().path_position));
    EXPECT_EQ(inst->x, 10);
    EXPECT_EQ(inst->y, 20);
}

TEST_F(PathFollow, ClosedSmoothPathOfPrecisionZeroCannotBeStarted) {
    // Paths from Path_Add are closed, so precision 0 on a smooth kind yields no computed points
    // and a length of 0.
    int32_t index = Path_Add();
    CPath* p = Path_Data(index);
    p->SetKind(PATH_SMOOTH);
    p->SetPrecision(0);
    p->AddControlPoint(0, 0, 100);
    p->AddControlPoint(100, 0, 100);
    p->AddControlPoint(100, 100, 100);
    EXPECT_EQ(p->GetLength(), 0);
    CInstance* inst = Make(0, 0, object);
    OwnedValue result;
    // The four built-in arguments: path index, speed, then two left at 0. The fourth is the
    // absolute flag tested below.
    ScriptValue args[4] = {};
    args[0].real = index;
    args[1].real = 4;
    F_PathStart(&result.v, inst, inst, 4, args);
    EXPECT_EQ(inst->Extras().path_index, -1);
    // The built-in on a usable path: absolute below 0.5 means relative.
    args[0].real = line;
    args[3].real = 0.4;
    inst->SetPosition(30, 30);
    F_PathStart(&result.v, inst, inst, 4, args);
    EXPECT_EQ(inst->Extras().path_index, line);
    // 0.4 rounds down to relative, so the instance stays at 30 instead of jumping to the path's
    // first point.
    EXPECT_EQ(inst->x, 30);
    F_PathEnd(&result.v, inst, inst, 0, nullptr);
    EXPECT_EQ(inst->Extras().path_index, -1);
}
