// World transforms applied to points, the world-matrix stack and the camera flags the script
// projections leave; no device is needed for any of it.
#include "Files/Graphics/Graphics_Transform.h"
#include "unit/Builtin_Call.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// A point in world space; Apply gives it a fourth component of 1.
struct Point {
    float x, y, z;
};

// Treats the point as the row vector [x y z 1] times m, so m.m[k][c] feeds output c. For example,
// T(10, -2, 3) applied to (1, 1, 1) gives (11, -1, 4, 1).
Point Apply(const GraphicsMatrix& m, Point p) {
    const float v[4] = {p.x, p.y, p.z, 1};
    float r[4] = {};
    for (int c = 0; c < 4; ++c)
        for (int k = 0; k < 4; ++k) r[c] += v[k] * m.m[k][c];
    // Divides by the fourth component so that the result is a 3D point.
    return {r[0] / r[3], r[1] / r[3], r[2] / r[3]};
}

// The helper lambdas capture their arguments by reference. This holds because f runs before Build
// returns.
GraphicsMatrix Build(const std::function<void(GraphicsMatrix*)>& f) {
    GraphicsMatrix m;
    f(&m);
    return m;
}

// With row vectors, v times (first times second) applies first and then second. The "rotate, then
// move" case checks this: (1, 0, 0) turns to (0, -1, 0) and then moves to (10, -1, 0).
GraphicsMatrix Then(const GraphicsMatrix& first, const GraphicsMatrix& second) {
    GraphicsMatrix out;
    Matrix_Multiply(&out, &first, &second);
    return out;
}

GraphicsMatrix T(float x, float y, float z) {
    return Build([&](GraphicsMatrix* m) { Matrix_Translation(m, x, y, z); });
}
GraphicsMatrix S(float x, float y, float z) {
    return Build([&](GraphicsMatrix* m) { Matrix_Scaling(m, x, y, z); });
}
// Angles are in degrees, as the cases pass 90. Rz(90) turns x to -y.
GraphicsMatrix Rx(float a) {
    return Build([&](GraphicsMatrix* m) { Matrix_RotationX(m, a); });
}
GraphicsMatrix Ry(float a) {
    return Build([&](GraphicsMatrix* m) { Matrix_RotationY(m, a); });
}
GraphicsMatrix Rz(float a) {
    return Build([&](GraphicsMatrix* m) { Matrix_RotationZ(m, a); });
}
// The cases show that the axis need not be unit length. A zero axis, or a NaN component, leaves
// points where they are.
GraphicsMatrix Axis(float x, float y, float z, float a) {
    return Build([&](GraphicsMatrix* m) { D3D_AxisRotation(m, x, y, z, a); });
}

// Fills every element with v. The result is a recognisable marker for stack checks, not a
// transform.
GraphicsMatrix Filled(float v) {
    GraphicsMatrix m;
    for (auto& row : m.m)
        for (float& e : row) e = v;
    return m;
}

// Exact float comparison is intended here, because the stack is expected to hand back the very
// values it was given.
bool Same(const GraphicsMatrix& a, const GraphicsMatrix& b) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (a.m[r][c] != b.m[r][c]) return false;
    return true;
}

} // namespace

TEST(Transform, MatricesMovePointsAndComposeLeftToRight) {
    // Builds the NaN for the case whose axis is not a number.
    const float nan = std::nanf("");
    struct Case {
        const char* name;
        GraphicsMatrix m;
        Point in, want;
    };
    const Case cases[] = {
        {"translation", T(10, -2, 3), {1, 1, 1}, {11, -1, 4}},
        {"scaling", S(2, 3, 4), {1, 1, -1}, {2, 3, -4}},
        {"z turns x to -y", Rz(90), {1, 0, 0}, {0, -1, 0}},
        {"x turns y to -z", Rx(90), {0, 1, 0}, {0, 0, -1}},
        {"y turns x to z", Ry(90), {1, 0, 0}, {0, 0, 1}},
        {"rotate, then move", Then(Rz(90), T(10, 0, 0)), {1, 0, 0}, {10, -1, 0}},
        {"move, then rotate", Then(T(10, 0, 0), Rz(90)), {1, 0, 0}, {0, -11, 0}},
        {"scale, then move", Then(S(2, 2, 2), T(1, 0, 0)), {3, 1, 0}, {7, 2, 0}},
        {"axis z (not unit) turns like z", Axis(0, 0, 2, 90), {1, 0, 0}, {0, -1, 0}},
        {"axis x turns like x", Axis(1, 0, 0, 90), {0, 1, 0}, {0, 0, -1}},
        {"axis y turns like y", Axis(0, -0.5f, 0, -90), {1, 0, 0}, {0, 0, 1}},
        {"zero axis turns nothing", Axis(0, 0, 0, 45), {1, 2, 3}, {1, 2, 3}},
        {"axis not a number turns nothing", Axis(nan, 0, 1, 45), {1, 2, 3}, {1, 2, 3}},
    };
    // SCOPED_TRACE names the case in any failure, since all cases share the same three checks.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Point p = Apply(c.m, c.in);
        // The 1e-4 tolerance absorbs float rounding in the rotations, where cos(90°) is not
        // exactly 0.
        EXPECT_NEAR(p.x, c.want.x, 1e-4);
        EXPECT_NEAR(p.y, c.want.y, 1e-4);
        EXPECT_NEAR(p.z, c.want.z, 1e-4);
    }
}

// top is the index of the last entry: -1 when empty and 50 when all 51 slots are used.
TEST(Transform, StackHoldsFiftyOneMatricesLastInFirstOut) {
    TransformStack s;
    // World is pre-filled with -1 so that any write by a failed Pop or Top would show.
    GraphicsMatrix world = Filled(-1);
    EXPECT_FALSE(s.Pop(&world));
    EXPECT_FALSE(s.Top(&world));
    EXPECT_FALSE(s.Discard());
    EXPECT_TRUE(Same(world, Filled(-1))); // nothing taken from an empty stack

    // Entry i is filled with i, so each later read shows which entry it came from.
    for (int i = 0; i < 51; ++i) EXPECT_TRUE(s.Push(Filled(float(i)))) << i;
    // The 52nd push is refused, and top stays at 50.
    EXPECT_FALSE(s.Push(Filled(99)));
    EXPECT_EQ(s.top, 50);

    ASSERT_TRUE(s.Top(&world));
    EXPECT_TRUE(Same(world, Filled(50)));
    EXPECT_EQ(s.top, 50); // top keeps the entry
    // Discard drops entry 50 without writing world, so the next Pop yields 49.
    ASSERT_TRUE(s.Discard());
    world = Filled(-1);
    ASSERT_TRUE(s.Pop(&world));
    EXPECT_TRUE(Same(world, Filled(49)));
    // 49 more pops take entries 48 down to 0. The last one leaves world equal to entry 0 and top
    // at -1.
    for (int i = 48; i >= 0; --i) ASSERT_TRUE(s.Pop(&world));
    EXPECT_TRUE(Same(world, Filled(0)));
    EXPECT_EQ(s.top, -1);
}

// The fixture saves Graphics_Frame and restores it afterwards. It clears the stack and the view
// override on both sides, so no test sees another's state.
class TransformBuiltins : public BuiltinTest {
protected:
    void SetUp() override {
        BuiltinTest::SetUp();
        m_frame = Graphics_Frame;
        D3D_TransformStackClear();
        D3D_ViewOverride = false;
    }
    void TearDown() override {
        D3D_TransformStackClear();
        D3D_ViewOverride = false;
        Graphics_Frame = m_frame;
        BuiltinTest::TearDown();
    }
    GraphicsFrame m_frame;
};

TEST_F(TransformBuiltins, StackBuiltinsAnswerOneOrZeroAndPushSavesTheWorld) {
    EXPECT_EQ(Call(F_D3DTransformStackEmpty, {}).Real(), 1);
    EXPECT_EQ(Call(F_D3DTransformStackPop, {}).Real(), 0);
    EXPECT_EQ(Call(F_D3DTransformStackTop, {}).Real(), 0);
    EXPECT_EQ(Call(F_D3DTransformStackDiscard, {}).Real(), 0);

    // Push copies frame slot 2, as shown by entries 0 and 50 both equalling Filled(7).
    Graphics_Frame.slots[2] = Filled(7);
    for (int i = 0; i < 51; ++i) ASSERT_EQ(Call(F_D3DTransformStackPush, {}).Real(), 1) << i;
    // The 52nd push answers 0 and leaves the stack full.
    EXPECT_EQ(Call(F_D3DTransformStackPush, {}).Real(), 0);
    EXPECT_EQ(Call(F_D3DTransformStackEmpty, {}).Real(), 0);
    EXPECT_TRUE(Same(D3D_TransformStack.entries[0], Filled(7)));
    EXPECT_TRUE(Same(D3D_TransformStack.entries[50], Filled(7)));

    Call(F_D3DTransformStackClear, {});
    EXPECT_EQ(Call(F_D3DTransformStackEmpty, {}).Real(), 1);
}

TEST_F(TransformBuiltins, ProjectionsSetTheOverrideFogRangeAndKind) {
    // The orthographic projection takes five arguments and sets the override.
    Call(F_D3DSetProjectionOrtho, {0, 0, 640, 480, 0});
    EXPECT_TRUE(D3D_ViewOverride);
    EXPECT_TRUE(Graphics_Frame.orthographic);
    Call(F_D3DSetProjection, {0, 0, -10, 0, 0, 0, 0, 1, 0});
    EXPECT_TRUE(D3D_ViewOverride); // the look-at alone leaves it

    // The extended projection takes 13 arguments; its last two become the fog range (2 and 500).
    // It clears the override and the orthographic flag.
    Call(F_D3DSetProjectionExt, {0, 0, -10, 0, 0, 0, 0, 1, 0, 60, 4.0 / 3, 2, 500});
    EXPECT_FALSE(D3D_ViewOverride);
    EXPECT_FALSE(Graphics_Frame.orthographic);
    EXPECT_EQ(Graphics_Frame.fogNear, 2);
    EXPECT_EQ(Graphics_Frame.fogFar, 500);

    // The orthographic projection resets the fog range to 1 and 32000.
    Call(F_D3DSetProjectionOrtho, {0, 0, 640, 480, 0});
    EXPECT_EQ(Graphics_Frame.fogNear, 1);
    EXPECT_EQ(Graphics_Frame.fogFar, 32000);
    Call(F_D3DSetProjectionPerspective, {0, 0, 640, 480, 0});
    EXPECT_FALSE(D3D_ViewOverride);
    EXPECT_FALSE(Graphics_Frame.orthographic);

    // Too few arguments: nothing changes.
    Call(F_D3DSetProjectionOrtho, {0, 0, 640, 480});
    // The four-argument call left the override as the perspective projection set it.
    EXPECT_FALSE(D3D_ViewOverride);
    // Twelve arguments are one too few: the call answers 0 and the fog range keeps the 1 set
    // before.
    EXPECT_EQ(Call(F_D3DSetProjectionExt, {0, 0, -10, 0, 0, 0, 0, 1, 0, 60, 1, 5}).Real(), 0);
    EXPECT_EQ(Graphics_Frame.fogNear, 1);
}
