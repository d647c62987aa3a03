// The 3-D builder and models without a device, watched through the graphics recorder: long
// primitives split without losing or doubling a triangle, the colour marks, the shapes' vertex
// counts, the model file's text and a table of hostile model files, recordings per texture.
#include "Files/Graphics/GraphicsRecorder.h"
#include "Files/Graphics/Graphics_3DBuilder.h"
#include "Files/Graphics/Graphics_3D_Model.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics/Graphics_RenderState.h"
#include "unit/Builtin_Call.h"
#include "unit/File_Test.h"

#include <array>
#include <cstring>
#include <vector>

namespace {
using Vertex = VertexPosNormalColourUV;
using Triangle = std::array<float, 3>; // the x of its three vertices

// What the builder hands over while a recorder is active.
struct Recording {
    // The builder hands its output to this recorder while it is installed as the active one.
    GraphicsRecorder r;
    Recording() { GraphicsRecorder_Active = &r; }
    // The global pointer is cleared before Free so that no builder call can write into the
    // recorder once it has been freed.
    ~Recording() {
        GraphicsRecorder_Active = nullptr;
        r.Free();
    }
    // Groups the recorded triangle vertices in threes and keeps only each x. Primitive sets x to
    // the vertex's index, so each triangle reads as the indices it came from. The i + 2 < count
    // test drops a trailing incomplete group.
    std::vector<Triangle> Triangles() const {
        std::vector<Triangle> t;
        for (int32_t i = 0; i + 2 < r.triangles.count; i += 3)
            t.push_back({r.triangles.vertices[i].x, r.triangles.vertices[i + 1].x, r.triangles.vertices[i + 2].x});
        return t;
    }
};

// n vertices of a kind, vertex i at x = i.
void Primitive(int32_t kind, int32_t n) {
    Graphics3D_PrimitiveBegin(kind, -1);
    // x = i lets a recorded vertex be traced back to its place in the primitive, even across a
    // split.
    for (int32_t i = 0; i < n; ++i) Graphics3D_Vertex(float(i), 0, 0);
    Graphics3D_PrimitiveEnd();
}

struct Builder3D : BuiltinTest {
    void SetUp() override {
        BuiltinTest::SetUp();
        // The drawing colour is global state, so each test starts from the same colour; the colour
        // marks checked below depend on it.
        Graphics_ResetColour();
    }
};
} // namespace

TEST_F(Builder3D, LongPrimitivesGoOnSeamlesslyPastTheArray) {
    {
        Recording rec;
        Primitive(5, 1500);
        std::vector<Triangle> want;
        // A strip of n vertices gives n - 2 triangles, and every odd one is listed in reverse. For
        // example, i = 1 expects (3, 2, 1), not (1, 2, 3).
        for (int i = 0; i + 2 < 1500; ++i)
            want.push_back(i % 2 == 0 ? Triangle{float(i), float(i + 1), float(i + 2)}
                                      : Triangle{float(i + 2), float(i + 1), float(i)});
        EXPECT_EQ(rec.Triangles(), want);
        // The last piece starts with vertices 998 and 999 of the strip.
        EXPECT_EQ(Graphics3D_Count(), 502);
        EXPECT_EQ(Graphics3D_Vertices()[0].x, 998);
    }
    {
        Recording rec;
        Primitive(6, 1200);
        std::vector<Triangle> want;
        // Every fan triangle shares vertex 0, including those drawn after the split.
        for (int i = 1; i + 1 < 1200; ++i) want.push_back({0, float(i), float(i + 1)});
        EXPECT_EQ(rec.Triangles(), want);
        // After the split, the fan keeps vertex 0 in slot 0, and the last vertex of the earlier
        // piece, 999, sits in slot 1.
        EXPECT_EQ(Graphics3D_Vertices()[1].x, 999);
    }
    {
        Recording rec;
        Primitive(4, 1500);
        // The count is in vertices: 1500 vertices make 500 whole triangles, none lost or doubled
        // at the split.
        EXPECT_EQ(rec.r.triangles.count, 1500);
        EXPECT_EQ(Graphics3D_Count(), 501); // after 999
        Primitive(3, 2500);
        // A line strip of 2500 vertices gives 2499 segments of two vertices each. ASSERT stops the
        // test before the loop can read past a shorter recording.
        ASSERT_EQ(rec.r.lines.count, 2 * 2499);
        for (int i = 0; i < 2499; ++i) {
            // Segment i joins vertices i and i + 1, so no segment goes missing where the array is
            // split.
            ASSERT_EQ(rec.r.lines.vertices[2 * i].x, float(i));
            ASSERT_EQ(rec.r.lines.vertices[2 * i + 1].x, float(i + 1));
        }
        // A strip of one vertex and a kind that is none add nothing.
        const int32_t triangles = rec.r.triangles.count;
        Primitive(5, 1);
        Primitive(9, 3000);
        EXPECT_EQ(rec.r.triangles.count, triangles);
        // None of the kinds drawn in this test records points.
        EXPECT_EQ(rec.r.points.count, 0);
    }
}

TEST_F(Builder3D, OwnColoursAndTheDrawingColourAreMarkedApart) {
    Graphics3D_PrimitiveBegin(1, -1);
    // An alpha of 7 gives 0xFF, the same as 1 (v[1] below). Own colours are stored as ARGB with
    // 0x00010000 set, so 0x000000 becomes 0xFF010000.
    Graphics3D_VertexColour(0, 0, 0, 0x000000, 1);
    Graphics3D_VertexColour(0, 0, 0, 0xFF8000, 7);
    Graphics_SetColour(0xFFFFFF);
    Graphics3D_Vertex(0, 0, 0);
    Graphics_SetColour(0x0000FF);
    Graphics_SetAlpha(0.5);
    Graphics3D_VertexNormalTexture(1, 2, 3, 0, 0, 1, 0.25f, 0.5f);
    const Vertex* v = Graphics3D_Vertices();
    EXPECT_EQ(v[0].colour, 0xFF010000u);
    EXPECT_EQ(v[1].colour, 0xFF0180FFu);
    // The white drawing colour becomes ARGB 0xFFFFFFFF with bit 0 cleared.
    EXPECT_EQ(v[2].colour, 0xFFFFFFFEu);
    // A drawing-colour vertex takes the current ARGB, including the 0.5 alpha, with bit 0 cleared.
    // Script colour 0x0000FF shows as red 0xFF0000.
    EXPECT_EQ(v[3].colour, Graphics_GetColourARGB() & ~1u);
    EXPECT_EQ(v[3].colour & 0x00FFFFFF, 0xFF0000u);
    EXPECT_EQ(v[3].u, 0.25f); // no page item: unchanged
    EXPECT_EQ(v[3].nz, 1.0f);
    // A vertex added without a normal has nz 0.
    EXPECT_EQ(v[2].nz, 0.0f);
}

TEST_F(Builder3D, ShapesTakeTheirStepsWithinLimitsAndKeepTheRepeatSetting) {
    struct Case {
        const char* name;
        std::function<void()> draw;
        int32_t triangles;
    };
    // Worked counts: a closed cylinder of 1 step is raised to 3 steps, giving 6 side triangles and
    // 3 for each cap. An open cylinder of 500 steps is cut to 128 steps, giving 256 triangles. A
    // wall whose two ends are both (2, 2) draws nothing.
    const Case cases[] = {
        {"block", [] { Graphics3D_DrawBlock(0, 0, 0, 1, 1, 1, -1, 1, 1); }, 12},
        {"closed cylinder of 1 step takes 3", [] { Graphics3D_DrawCylinder(0, 0, 0, 1, 1, 1, -1, 1, 1, true, 1); }, 3 + 6 + 3},
        {"open cylinder of 500 steps takes 128", [] { Graphics3D_DrawCylinder(0, 0, 0, 1, 1, 1, -1, 1, 1, false, 500); }, 256},
        {"closed cone", [] { Graphics3D_DrawCone(0, 0, 0, 1, 1, 1, -1, 1, 1, true, 8); }, 16 + 8},
        {"ellipsoid of 3 steps: 2 rings of 4 pairs", [] { Graphics3D_DrawEllipsoid(0, 0, 0, 1, 1, 1, -1, 1, 1, 3); }, 2 * 6},
        {"ellipsoid of 24 steps: 12 rings", [] { Graphics3D_DrawEllipsoid(0, 0, 0, 1, 1, 1, -1, 1, 1, 24); }, 12 * 48},
        {"wall", [] { Graphics3D_DrawWall(0, 0, 0, 3, 4, 1, -1, 1, 1); }, 2},
        {"wall without length", [] { Graphics3D_DrawWall(2, 2, 0, 2, 2, 1, -1, 1, 1); }, 0},
        {"floor", [] { Graphics3D_DrawFloor(0, 0, 0, 1, 1, 1, -1, 1, 1); }, 2},
    };
    for (bool repeat : {false, true}) {
        Graphics_SetRepeat(repeat);
        for (const Case& c : cases) {
            Recording rec;
            c.draw();
            // The recorder counts vertices, three to a triangle.
            EXPECT_EQ(rec.r.triangles.count, 3 * c.triangles) << c.name;
            // Each shape must leave the repeat setting as it found it, under both values.
            EXPECT_EQ(Graphics_GetRepeat(), repeat) << c.name;
        }
    }
    // The repeat setting is global, so it is put back to keep it from reaching the wall check and
    // later tests.
    Graphics_SetRepeat(false);
    // The wall's normal is its direction turned a quarter: (dy, -dx) / length.
    Recording rec;
    // From (0,0) to (3,4) the length is 5, so the normal is (4, -3) / 5 = (0.8, -0.6). The hrepeat
    // here is 2.
    Graphics3D_DrawWall(0, 0, 0, 3, 4, 1, -1, 2, 1);
    // A wall is two triangles, which is six vertices.
    ASSERT_EQ(rec.r.triangles.count, 6);
    const Vertex& w = rec.r.triangles.vertices[1];
    EXPECT_FLOAT_EQ(w.nx, 0.8f);
    EXPECT_FLOAT_EQ(w.ny, -0.6f);
    EXPECT_EQ(w.u, 2.0f); // (x2, y2, z1) takes hrepeat
}

namespace {
struct Models : FileFoldersT<BuiltinTest> {
    static void SetUpTestSuite() {
        int32_t id;
        // The model functions are registered only when d3d_model_create is not yet known, so a
        // second run of the suite does not register them twice.
        if (!Code_Function_Find("d3d_model_create", &id)) Model_RegisterFunctions();
    }
    void SetUp() override {
        FileFoldersT<BuiltinTest>::SetUp();
        Graphics_ResetColour();
        // The output is emptied so that Quiet() later reflects only what this test printed.
        Output().clear();
    }
    // Script functions return a real, so the model id is converted back to an integer.
    static int32_t Create() { return int32_t(CallNamed("d3d_model_create", {}).Real()); }
    // Returns null for a destroyed model, as checked near the end of the first test.
    static CModel3D* Get(int32_t id) { return Model_Find(id); }
};
} // namespace

TEST_F(Models, TheFileWritesEveryValueInTenColumnsAndReadsBackTheSame) {
    const int32_t m = Create();
    CallNamed("d3d_model_vertex", {m, 1, 2, 3});
    // A vertex line is type 2 followed by ten values. Each value takes 11 characters and is
    // right-aligned with four decimals: 5 spaces plus "1.0000", or 4 spaces plus "10.0000".
    const std::string line = "2" + std::string(5, ' ') + "1.0000" + std::string(5, ' ') + "2.0000" +
                             std::string(5, ' ') + "3.0000";
    std::string zeros;
    // The seven values the vertex call leaves out are written as zeros.
    for (int i = 0; i < 7; ++i) zeros += std::string(5, ' ') + "0.0000";
    // The text is the version 100, then the command count, with every line ended by CRLF.
    EXPECT_EQ(Get(m)->Text(), "100\r\n1\r\n" + line + zeros + "\r\n");

    CallNamed("d3d_model_primitive_begin", {m, 5.4});
    CallNamed("d3d_model_vertex_colour", {m, -1.5, 2.25, 1e5, 0x00FF80, 0.5});
    CallNamed("d3d_model_vertex_normal_texture_colour", {m, 1, 2, 3, 0, 0, 1, 0.5, 0.75, 255, 1});
    // The closed flag of 0.5 is saved as 1 and 24.5 steps are saved as 24, as the cylinder line
    // (type 11) below shows.
    CallNamed("d3d_model_cylinder", {m, 0, 0, 0, 10, 10, 20, 2, 1, 0.5, 24.5});
    CallNamed("d3d_model_ellipsoid", {m, 0, 0, 0, 10, 10, 20, 1, 1, 13});
    CallNamed("d3d_model_primitive_end", {m});
    CallNamed("d3d_model_save", {m, "shapes.txt"});
    const std::string text = Get(m)->Text();
    EXPECT_NE(text.find("11     0.0000     0.0000     0.0000    10.0000    10.0000    20.0000     2.0000     1.0000"
                        "     1.0000    24.0000\r\n"),
              std::string::npos);
    EXPECT_NE(text.find("9     1.0000     2.0000     3.0000     0.0000     0.0000     1.0000     0.5000     0.7500"
                        "   255.0000     1.0000\r\n"),
              std::string::npos);
    // Loading the saved file into a fresh model must give the same commands and byte-identical
    // text.
    const int32_t n = Create();
    EXPECT_EQ(CallNamed("d3d_model_load", {n, "shapes.txt"}).Real(), 1);
    ASSERT_EQ(Get(n)->CommandCount(), Get(m)->CommandCount());
    EXPECT_EQ(Get(n)->Text(), text);
    EXPECT_EQ(Get(n)->Command(1).values[0].f, 5.0f); // the kind was rounded
    // The colour is held as an integer value, not a float.
    EXPECT_EQ(Get(n)->Command(2).values[3].i, 0x00FF80);
    EXPECT_EQ(Get(n)->Command(5).values[8].i, 13);
    EXPECT_TRUE(Quiet());
    CallNamed("d3d_model_destroy", {m});
    CallNamed("d3d_model_destroy", {n});
    EXPECT_EQ(Get(m), nullptr);
    EXPECT_EQ(Create(), std::min(m, n)); // a destroyed model's slot is taken again
}

TEST_F(Models, HostileFilesLoadWhatTheyHoldAndNoMore) {
    struct Case {
        const char* name;
        std::string text;
        bool model;       // the first line is the version
        int32_t commands; // commands read
    };
    // A vertex command with all ten values given.
    const std::string vertex = "2 1 2 3 0 0 0 0 0 0 0";
    const Case cases[] = {
        {"not a model", "hello\n1\n" + vertex + "\n", false, 0},
        {"empty", "", false, 0},
        {"the version with blanks", " 100\n1\n" + vertex, false, 0},
        {"no count", "100", true, 0},
        {"truncated: fewer lines than counted", "100\n5\n" + vertex + "\n" + vertex + "\n", true, 2},
        {"a huge count", "100\n2147483647\n" + vertex + "\n", true, 1},
        {"a count past 32 bits", "100\n99999999999999999999\n" + vertex + "\n", true, 1},
        {"a negative count", "100\n-5\n" + vertex + "\n", true, 0},
        {"fewer commands counted than held", "100\n1\n" + vertex + "\n" + vertex + "\n", true, 1},
        {"the last line without a break", "100\r\n1\r\n" + vertex, true, 1},
        {"lines broken by zero bytes and blank lines", std::string("100\0\0002\r\r\n\n", 10) + vertex + "\n" + vertex, true, 2},
        {"bad numbers", "100\n3\n2 x\n2 1 2 nan inf -inf 1e400 0x10 9999999999999999 - +\n\n11 1 1 1 1 1 1 1 1 1e30 -1e30\n", true, 3},
    };
    for (const Case& c : cases) {
        CModel3D m;
        // LoadText reports only whether the first line is the version. Commands are counted
        // separately, and a count larger or smaller than the lines present still reads just the
        // lines there. Zero bytes break lines, and blank lines are skipped.
        EXPECT_EQ(m.LoadText(c.text.data(), int32_t(c.text.size())), c.model) << c.name;
        EXPECT_EQ(m.CommandCount(), c.commands) << c.name;
    }
    // Values a line lacks keep those of the line before; integers are truncated, and ones that
    // no integer holds give the lowest.
    CModel3D m;
    // Line "3 7" keeps 2, 3, 255 and 0.5 from the line before, and the bare "2" keeps them too.
    // 255.9 truncates to 255, -3.9 to -3, and 1e30 gives INT32_MIN.
    const std::string text = "100\n4\n3 1 2 3 255.9 0.5\n3 7\n2\n11 0 0 0 1 1 1 1 1 1e30 -3.9\n";
    ASSERT_TRUE(m.LoadText(text.data(), int32_t(text.size())));
    ASSERT_EQ(m.CommandCount(), 4);
    EXPECT_EQ(m.Command(0).values[3].i, 255);
    EXPECT_EQ(m.Command(1).values[0].f, 7.0f);
    EXPECT_EQ(m.Command(1).values[1].f, 2.0f);
    EXPECT_EQ(m.Command(1).values[3].i, 255);
    EXPECT_EQ(m.Command(2).type, 2);
    EXPECT_EQ(m.Command(2).values[4].f, 0.5f);
    EXPECT_EQ(m.Command(3).values[8].i, INT32_MIN);
    EXPECT_EQ(m.Command(3).values[9].i, -3);
}

TEST_F(Models, LoadingFindsTheFileOrSaysWhy) {
    const int32_t m = Create();
    CallNamed("d3d_model_block", {m, 0, 0, 0, 1, 1, 1, 1, 1});
    {
        TraceCapture trace;
        // A missing file returns 0 with this trace and leaves the model's one block command in
        // place.
        EXPECT_EQ(CallNamed("d3d_model_load", {m, "missing.txt"}).Real(), 0);
        EXPECT_EQ(trace.Take(), "d3d_model_load - unable to find file missing.txt\n");
    }
    EXPECT_EQ(Get(m)->CommandCount(), 1);
    std::ofstream(program / "notes.txt") << "not a model\n";
    // A file that is not a model still returns 1 but empties the model, so the old commands are
    // dropped before the file is read.
    EXPECT_EQ(CallNamed("d3d_model_load", {m, "notes.txt"}).Real(), 1);
    EXPECT_EQ(Get(m)->CommandCount(), 0);
    // A filename that is not a string, or a model id that is not a number, returns -1; the save
    // writes no file.
    EXPECT_EQ(CallNamed("d3d_model_load", {m, 3}).Real(), -1);
    EXPECT_EQ(CallNamed("d3d_model_save", {"m", "x.txt"}).Real(), -1);
    EXPECT_FALSE(std::filesystem::exists(save / "x.txt"));
    // A model that does not exist changes nothing, but the file is still looked for.
    EXPECT_EQ(CallNamed("d3d_model_load", {m + 1000, "notes.txt"}).Real(), 1);
    // An id that names no model is passed in; the test only requires the call to return.
    CallNamed("d3d_model_vertex", {-1, 1, 2, 3});
    CallNamed("d3d_model_destroy", {m});
}

TEST_F(Models, EachTextureGetsOneRecordingThatKeepsItsOwnColours) {
    const int32_t own = Create(), plain = Create();
    // These vertex colour calls carry their own colours and have no begin/end around them.
    for (int i = 0; i < 3; ++i) CallNamed("d3d_model_vertex_colour", {own, i, 0, 0, 0x0000FF, 1});
    CallNamed("d3d_model_primitive_begin", {plain, 4});
    for (int i = 0; i < 3; ++i) CallNamed("d3d_model_vertex", {plain, i, 0, 0});
    CallNamed("d3d_model_primitive_end", {plain});
    // A strip of one vertex records nothing.
    CallNamed("d3d_model_primitive_begin", {plain, 5});
    CallNamed("d3d_model_vertex", {plain, 9, 9, 9});
    CallNamed("d3d_model_primitive_end", {plain});

    // Script colour 0x0000FF is ARGB 0xFFFF0000, and the recording stores it with bit 0 cleared.
    Graphics_SetColour(0x0000FF);
    CallNamed("d3d_model_draw", {plain, 0, 0, 0, -1});
    CallNamed("d3d_model_draw", {own, 0, 0, 0, -1});
    const GraphicsRecorder* p = Get(plain)->FirstRecording();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->triangles.count, 3);
    EXPECT_EQ(p->recordedColour, 0xFFFF0000u & ~1u);
    // For a model whose vertices all carry their own colours, the recorded colour is 1 rather than
    // the drawing colour.
    EXPECT_EQ(Get(own)->FirstRecording()->recordedColour, 1u);

    Graphics_SetColour(0xFFFFFF);
    // Redrawing with a new colour updates the same recording in place: p still points at it, and
    // its vertex colours change too.
    CallNamed("d3d_model_draw", {plain, 0, 0, 0, -1});
    EXPECT_EQ(p->recordedColour, 0xFFFFFFFEu);
    EXPECT_EQ(p->triangles.vertices[0].colour, 0xFFFFFFFEu);
    // Texture 5000 gets a recording of its own, and drawing with -1 again reuses the first, so
    // there are two in all.
    CallNamed("d3d_model_draw", {plain, 0, 0, 0, 5000});
    CallNamed("d3d_model_draw", {plain, 0, 0, 0, -1});
    EXPECT_EQ(Get(plain)->RecordingCount(), 2);
    // Commands added after a draw do not reach the recordings made before.
    CallNamed("d3d_model_vertex", {plain, 1, 1, 1});
    CallNamed("d3d_model_draw", {plain, 0, 0, 0, -1});
    EXPECT_EQ(p->triangles.count, 3);
    // Clearing drops both the commands and every recording.
    CallNamed("d3d_model_clear", {plain});
    EXPECT_EQ(Get(plain)->RecordingCount(), 0);
    EXPECT_EQ(Get(plain)->CommandCount(), 0);
    CallNamed("d3d_model_destroy", {own});
    CallNamed("d3d_model_destroy", {plain});
}
