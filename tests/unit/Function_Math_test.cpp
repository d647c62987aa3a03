// Function_Math: registration order, precision rules, random numbers, aggregates, geometry,
// the epsilon, and the twins for compiled game code.
#include "Builtin_Call.h"
#include "Files/Code/Code_Function.h"
#include "Files/Base/Common.h"
#include "Files/Code/Code_Array.h"
#include "Files/Function/Function_String.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {
using MathTest = BuiltinTest;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Distance in units of the last place of the single-precision value.
double FloatUlps(double got, float want) {
    // The gap is that between |want| and the next float up, so for want = 1 one unit is 2^-23,
    // about 1.19e-7.
    return std::fabs(got - double(want)) / double(std::nextafter(std::fabs(want), FLT_MAX) - std::fabs(want));
}
} // namespace

// Registration appends exactly these 79 entries in this order; -1 marks the five that take any
// number of arguments.
TEST(Math_Registration, SeventyNineInOrder) {
    struct Entry {
        const char* name;
        int32_t argumentCount;
    };
    static const Entry entries[] = {
        {"is_real", 1}, {"is_string", 1}, {"is_array", 1}, {"array_length_1d", 1}, {"array_length_2d", 2},
        {"array_height_2d", 1}, {"random", 1}, {"random_range", 2}, {"irandom", 1}, {"irandom_range", 2},
        {"random_set_seed", 1}, {"random_get_seed", 0}, {"randomize", 0}, {"abs", 1}, {"round", 1},
        {"floor", 1}, {"ceil", 1}, {"sign", 1}, {"frac", 1}, {"sqrt", 1}, {"sqr", 1}, {"exp", 1}, {"ln", 1},
        {"log2", 1}, {"log10", 1}, {"sin", 1}, {"cos", 1}, {"tan", 1}, {"arcsin", 1}, {"arccos", 1},
        {"arctan", 1}, {"arctan2", 2}, {"degtorad", 1}, {"radtodeg", 1}, {"power", 2}, {"logn", 2},
        {"min", -1}, {"max", -1}, {"min3", 3}, {"max3", 3}, {"mean", -1}, {"median", -1}, {"choose", -1},
        {"clamp", 3}, {"lerp", 3}, {"real", 1}, {"string", 1}, {"string_format", 3}, {"chr", 1},
        {"ansi_char", 1}, {"ord", 1}, {"string_length", 1}, {"string_pos", 2}, {"string_copy", 3},
        {"string_char_at", 2}, {"string_byte_length", 1}, {"string_byte_at", 2}, {"string_set_byte_at", 3},
        {"string_delete", 3}, {"string_insert", 3}, {"string_lower", 1}, {"string_upper", 1},
        {"string_repeat", 2}, {"string_letters", 1}, {"string_digits", 1}, {"string_lettersdigits", 1},
        {"string_replace", 3}, {"string_replace_all", 3}, {"string_count", 2}, {"point_distance", 4},
        {"point_direction", 4}, {"lengthdir_x", 2}, {"lengthdir_y", 2}, {"point_distance_3d", 6},
        {"dot_product", 4}, {"dot_product_normalised", 4}, {"dot_product_3d", 6},
        {"dot_product_3d_normalised", 6}, {"math_set_epsilon", 1}};
    // Keeps the table and the 79 below in step.
    static_assert(sizeof entries / sizeof entries[0] == 79);
    int32_t before = BuiltinFunctionCount;
    Math_RegisterFunctions();
    ASSERT_EQ(BuiltinFunctionCount, before + 79);
    for (int32_t i = 0; i < 79; ++i) {
        const BuiltinFunctionEntry& e = BuiltinFunctions[before + i];
        EXPECT_STREQ(e.name, entries[i].name);
        EXPECT_EQ(e.argumentCount, entries[i].argumentCount) << entries[i].name;
        EXPECT_NE(e.function, nullptr);
    }
    // The string built-ins are registered by the same call, starting with real at offset 45.
    EXPECT_EQ(BuiltinFunctions[before + 45].function, &F_Real); // the string half sits in the middle
    EXPECT_EQ(BuiltinFunctions[before + 78].function, &F_MathSetEpsilon);
}

TEST_F(MathTest, RoundingToIntegers) {
    struct Case {
        MathBuiltin* f;
        double in, out;
    };
    const Case cases[] = {
        {F_Round, 2.5, 2},        {F_Round, 3.5, 4},         {F_Round, -2.5, -2},
        {F_Round, -0.5, 0},       {F_Round, 2147483647.4, 2147483647},
        {F_Round, 2147483647.5, -2147483648.0},              {F_Round, kNaN, -2147483648.0},
        {F_Floor, -0.5, -1},      {F_Floor, 2.9, 2},         {F_Floor, -2147483648.5, -2147483648.0},
        {F_Floor, kInf, -2147483648.0},                      {F_Ceil, 1e10, -2147483648.0},
        {F_Ceil, -1.5, -1},       {F_Ceil, 0.1, 1},
        {F_Sign, -3, -1},         {F_Sign, 0, 0},            {F_Sign, 1e-300, 1},
        {F_Frac, -2.5, -0.5},     {F_Frac, 3.25, 0.25},
    };
    for (const Case& c : cases) EXPECT_EQ(Call(c.f, {c.in}).Real(), c.out) << c.in;
}

TEST_F(MathTest, PowersAndLogarithms) {
    // abs goes through single precision, so 0.1 comes back as float 0.1, while the Math_Fabs twin
    // keeps double.
    EXPECT_EQ(Call(F_Abs, {0.1}).Real(), 0.10000000149011612); // single precision
    EXPECT_EQ(Math_Fabs(0.1), 0.1);
    EXPECT_EQ(Math_Abs(-2.5), 2.5);
    EXPECT_EQ(Call(F_Abs, {-3}).Real(), 3);
    EXPECT_EQ(Call(F_Sqr, {-3}).Real(), 9);
    EXPECT_EQ(Call(F_Sqrt, {6.25}).Real(), 2.5);
    EXPECT_TRUE(Quiet());
    EXPECT_EQ(Call(F_Sqrt, {-1}).Real(), 0);
    // sqrt is the only call here that reports: a negative argument gives 0 and a message.
    EXPECT_TRUE(Reported("Cannot apply sqrt to negative number."));
    EXPECT_EQ(Call(F_Log2, {8}).Real(), 3);
    EXPECT_EQ(Call(F_Log10, {1000}).Real(), 3);
    EXPECT_EQ(Call(F_Ln, {1}).Real(), 0);
    EXPECT_EQ(Call(F_Exp, {0}).Real(), 1);
    EXPECT_EQ(Call(F_Power, {2, 10}).Real(), 1024);
    // logn(3, 81) is checked with a tolerance, since the quotient of two logarithms may miss 4 by
    // an ulp.
    EXPECT_DOUBLE_EQ(Call(F_LogN, {3, 81}).Real(), 4);
    // No domain checks: the maths library's infinities and non-numbers, and no message.
    EXPECT_EQ(Call(F_Ln, {0}).Real(), -kInf);
    EXPECT_TRUE(std::isnan(Call(F_Ln, {-1}).Real()));
    EXPECT_EQ(Call(F_Exp, {1000}).Real(), kInf);
    EXPECT_TRUE(std::isnan(Call(F_Power, {-8, 1.0 / 3}).Real()));
    EXPECT_TRUE(Quiet());
}

TEST_F(MathTest, TrigonometryInSinglePrecisionSnapped) {
    // Results this close to a whole number snap to it, so sin(pi) and cos(pi/2) give exactly 0.
    EXPECT_EQ(Call(F_Sin, {M_PI}).Real(), 0.0);
    EXPECT_EQ(Call(F_Cos, {0}).Real(), 1.0);
    EXPECT_EQ(Call(F_Tan, {0}).Real(), 0.0);
    EXPECT_EQ(Call(F_Cos, {M_PI / 2}).Real(), 0.0);
    // atan2(0, -1) gives pi as a float, widened back to double.
    EXPECT_EQ(Call(F_ArcTan2, {0, -1}).Real(), double(float(M_PI)));
    // Results of float(x) through the double library functions, rounded to float.
    struct Case {
        double x;
        float sin, cos, tan;
    };
    const Case cases[] = {
        {0.1, 0.0998334214091301f, 0.9950041770935059f, 0.10033467411994934f},
        {0.5, 0.4794255495071411f, 0.8775825500488281f, 0.5463024973869324f},
        {1.0, 0.8414709568023682f, 0.5403022766113281f, 1.5574077367782593f},
        {2.0, 0.9092974066734314f, -0.416146844625473f, -2.185039758682251f},
        {-3.7, 0.5298361778259277f, -0.8481000065803528f, -0.6247331500053406f},
        {100.0, -0.5063656568527222f, 0.8623188734054565f, -0.587213933467865f},
    };
    for (const Case& c : cases) {
        EXPECT_LE(FloatUlps(Call(F_Sin, {c.x}).Real(), c.sin), 1) << c.x;
        EXPECT_LE(FloatUlps(Call(F_Cos, {c.x}).Real(), c.cos), 1) << c.x;
        EXPECT_LE(FloatUlps(Call(F_Tan, {c.x}).Real(), c.tan), 1) << c.x;
        // arctan is compared with the double atan of the input rounded to float, then rounded back
        // to float.
        EXPECT_LE(FloatUlps(Call(F_ArcTan, {c.x}).Real(), float(std::atan(double(float(c.x))))), 1) << c.x;
    }
    // 180 degrees gives float pi, and float pi gives exactly 180 back.
    EXPECT_EQ(Call(F_DegToRad, {180}).Real(), 3.1415927410125732);
    EXPECT_EQ(Call(F_RadToDeg, {3.1415927410125732}).Real(), 180);
    EXPECT_TRUE(Quiet());
}

TEST_F(MathTest, InverseSineAndCosineCheckTheirRange) {
    // 1.00000005 is 1 in single precision: no error.
    EXPECT_EQ(Call(F_ArcSin, {1.00000005}).Real(), 1.5707963705062866);
    EXPECT_EQ(Call(F_ArcCos, {1}).Real(), 0.0);
    EXPECT_TRUE(Quiet());
    EXPECT_EQ(Call(F_ArcSin, {1.01}).Real(), 0);
    EXPECT_TRUE(Reported("Error in function arcsin()."));
    EXPECT_EQ(Call(F_ArcCos, {-1.5}).Real(), 0);
    EXPECT_TRUE(Reported("Error in function arccos()."));
    // NaN fails the range test too, giving 0 and the arccos message.
    EXPECT_EQ(Call(F_ArcCos, {kNaN}).Real(), 0);
    EXPECT_TRUE(Reported("Error in function arccos()."));
}

TEST_F(MathTest, MinMaxRefuseStrings) {
    // With no arguments min and max give 0 and report nothing.
    EXPECT_EQ(Call(F_Min, {}).Real(), 0);
    EXPECT_EQ(Call(F_Max, {}).Real(), 0);
    EXPECT_TRUE(Quiet());
    EXPECT_EQ(Call(F_Min, {2, 1, 1, 5}).Real(), 1);
    EXPECT_EQ(Call(F_Max, {2, 7, -1, 7}).Real(), 7);
    EXPECT_EQ(Call(F_Min3, {4, -2, 3}).Real(), -2);
    EXPECT_EQ(Call(F_Max3, {4, -2, 3}).Real(), 4);
    EXPECT_TRUE(Quiet());
    EXPECT_EQ(Call(F_Min, {3, "a"}).Real(), 0);
    EXPECT_TRUE(Reported("Error min(): illegal argument; strings not permitted"));
    // A string anywhere gives 0; max3 reports under max() and min under min().
    EXPECT_EQ(Call(F_Max3, {"9", 1, 2}).Real(), 0);
    EXPECT_TRUE(Reported("Error max(): illegal argument; strings not permitted"));
}

TEST_F(MathTest, MeanMedianClampLerp) {
    EXPECT_EQ(Call(F_Mean, {}).Real(), 0);
    EXPECT_EQ(Call(F_Mean, {1, 2, 6}).Real(), 3);
    EXPECT_EQ(Call(F_Median, {}).Real(), 0);
    // With an even count the upper middle of the sorted values wins: {1,2,3,4} gives 3.
    EXPECT_EQ(Call(F_Median, {1, 2, 3, 4}).Real(), 3); // the upper middle
    EXPECT_EQ(Call(F_Median, {5}).Real(), 5);
    EXPECT_EQ(Call(F_Median, {3e9, 1}).Real(), 3e9);
    // The 18 values sort to 0..17 and the upper middle, index 9, holds 9.
    EXPECT_EQ(Call(F_Median, {9, 1, 8, 2, 7, 3, 6, 4, 5, 0, 11, 10, 12, 13, 15, 14, 16, 17}).Real(), 9);
    EXPECT_EQ(Call(F_Median, {kNaN, 2, 1}).Real(), 2); // non-numbers sort last
    // lo is applied before hi: clamp(5, 10, 0) raises 5 to 10, then lowers it to 0.
    EXPECT_EQ(Call(F_Clamp, {5, 10, 0}).Real(), 0);  // hi wins over lo
    EXPECT_EQ(Call(F_Clamp, {5, 0, 10}).Real(), 5);
    EXPECT_EQ(Call(F_Clamp, {-5, 0, 10}).Real(), 0);
    EXPECT_EQ(Call(F_Clamp, {}).Real(), 0);
    EXPECT_EQ(Call(F_Lerp, {10, 20, 0.25}).Real(), 12.5);
    // lerp with any count but three gives 0.
    EXPECT_EQ(Call(F_Lerp, {10, 20}).Real(), 0);
    EXPECT_EQ(Call(F_Lerp, {10, 20, 0.5, 1}).Real(), 0);
}

TEST_F(MathTest, KindsAndArrays) {
    Value flagged(5.0);
    // A real carrying the map flag is not is_real.
    flagged.v.kind = VALUE_REAL | VALUE_FLAG_MAP;
    EXPECT_EQ(Call(F_IsReal, {1.5}).Real(), 1);
    EXPECT_EQ(Call(F_IsReal, {flagged}).Real(), 0);
    EXPECT_EQ(Call(F_IsReal, {"1"}).Real(), 0);
    EXPECT_EQ(Call(F_IsString, {"1"}).Real(), 1);
    EXPECT_EQ(Call(F_IsString, {1}).Real(), 0);

    Value a;
    Value x(1.0);
    Code_SetArrayElement(&a.v, &x.v, 2);                        // row 0: 3 entries
    // Row 1 starts ARRAY_ROW_STRIDE entries in, so index 4 there gives row 1 five entries.
    Code_SetArrayElement(&a.v, &x.v, 1 * ARRAY_ROW_STRIDE + 4); // row 1: 5 entries
    EXPECT_EQ(Call(F_IsArray, {a}).Real(), 1);
    EXPECT_EQ(Call(F_ArrayLength1D, {a}).Real(), 3);
    EXPECT_EQ(Call(F_ArrayHeight2D, {a}).Real(), 2);
    struct Case {
        Value row;
        double length;
    };
    // The row index is truncated: 1.9 is row 1 and -0.5 row 0; rows outside 0..1, strings and NaN
    // give 0.
    const Case rows[] = {{0, 3}, {1.9, 5}, {2, 0}, {-1, 0}, {-0.5, 3}, {"1", 0}, {kNaN, 0}};
    for (const Case& c : rows) EXPECT_EQ(Call(F_ArrayLength2D, {a, c.row}).Real(), c.length);
    EXPECT_EQ(Call(F_ArrayLength2D, {a, 1, 1}).Real(), 0); // another argument count
    EXPECT_EQ(Call(F_ArrayLength1D, {7}).Real(), 0);
    EXPECT_EQ(Call(F_ArrayHeight2D, {"abc"}).Real(), 0);
}

TEST_F(MathTest, SeedReadsBackUnsigned) {
    // random_set_seed answers 0; the seed is kept as an unsigned 32-bit number, so -1 reads back
    // as 4294967295.
    EXPECT_EQ(Call(F_RandomSetSeed, {-1}).Real(), 0);
    EXPECT_EQ(Call(F_RandomGetSeed, {}).Real(), 4294967295.0);
    // 5.9 is truncated to 5.
    Call(F_RandomSetSeed, {5.9});
    EXPECT_EQ(Call(F_RandomGetSeed, {}).Real(), 5);
    Call(F_RandomSetSeed, {4294967296.0 + 7});
    EXPECT_EQ(Call(F_RandomGetSeed, {}).Real(), 7); // the low 32 bits
}

// Expected values from a separate model of the generator (see Common_test): R is the 63-bit
// number of two draws, (low 31 bits of the second) * 2^32 + the first.
TEST_F(MathTest, SeededSequencesAndDrawCounts) {
    // random and choose each use one draw, so the next Random_Next gives seed 42's second value.
    Call(F_RandomSetSeed, {42});
    EXPECT_EQ(Call(F_Random, {10}).Real(), 4.261693134903908);
    EXPECT_EQ(Random_Next(), 1928932588u); // random took one draw
    Call(F_RandomSetSeed, {42});
    EXPECT_EQ(Call(F_Choose, {"a", "b", "c", "d", "e"}).Text(), "e"); // 1830383264 mod 5 = 4
    EXPECT_EQ(Random_Next(), 1928932588u);

    struct Case {
        int32_t seed;
        MathBuiltin* f;
        double a, b;
        double out;
    };
    const Case cases[] = {
        {2024, F_IRandom, 5.7, 0, 2},        // R mod 6
        {99, F_IRandom, 5.7, 0, 4},
        {2024, F_IRandom, -2.3, 0, -2},      // -(R mod 3)
        {99, F_IRandom, -2.3, 0, -1},
        {2024, F_IRandomRange, 1.5, 3.2, 1}, // 1 + R mod 2
        {2024, F_IRandomRange, 5, 2, 4},     // 2 + R mod 4
        {99, F_IRandomRange, 5, 2, 2},
    };
    for (const Case& c : cases) {
        Random_Seed(c.seed);
        Value r = c.f == F_IRandom ? Call(c.f, {c.a}) : Call(c.f, {c.a, c.b});
        EXPECT_EQ(r.Real(), c.out) << c.seed << ' ' << c.a << ' ' << c.b;
    }
    Random_Seed(7);
    Call(F_IRandom, {5});
    // irandom uses two draws, so Random_Next gives seed 7's third value.
    EXPECT_EQ(Random_Next(), 3323530564u); // irandom took two draws
}

TEST_F(MathTest, RandomRanges) {
    Random_Seed(3);
    // irandom of 0 or 0.9 gives 0, and equal bounds give that bound.
    EXPECT_EQ(Call(F_IRandom, {0}).Real(), 0);
    EXPECT_EQ(Call(F_IRandom, {0.9}).Real(), 0);
    EXPECT_EQ(Call(F_IRandomRange, {3, 3}).Real(), 3);
    EXPECT_EQ(Call(F_RandomRange, {2, 2}).Real(), 2);
    for (int i = 0; i < 500; ++i) {
        double r = Call(F_IRandom, {-1}).Real();
        // irandom(-1) draws from -1 and 0.
        ASSERT_TRUE(r == -1 || r == 0) << r;
        r = Call(F_IRandomRange, {5, 2}).Real();
        ASSERT_TRUE(r >= 2 && r <= 5 && r == std::trunc(r)) << r;
        r = Call(F_RandomRange, {4, -4}).Real();
        // random_range keeps its upper end exclusive, even with the bounds swapped.
        ASSERT_TRUE(r >= -4 && r < 4) << r;
        r = Call(F_Random, {-2}).Real();
        // random(-2) lies in (-2, 0].
        ASSERT_TRUE(r > -2 && r <= 0) << r;
    }
    // Bounds no integer holds are no fault.
    EXPECT_NO_FATAL_FAILURE(Call(F_IRandom, {kNaN}));
    EXPECT_NO_FATAL_FAILURE(Call(F_IRandomRange, {-1e300, 1e300}));
}

TEST_F(MathTest, RandomizeMixesTheClock) {
    // A fixed clock value makes randomize repeatable; the source is reset at the end so later
    // tests use the real clock.
    static const CommonClockSource fake{[]() -> uint64_t { return 0x0000000512345678ull; }, [](uint64_t) {}};
    Common_SetClockSource(&fake);
    Common_StartTimer();
    // T = 0x512345678: (hi + lo) ^ ((T >> 16) & 0xFFFF) ^ (lo << 16), from the separate model.
    EXPECT_EQ(Call(F_Randomize, {}).Real(), 1145848905);
    // The seed randomize answers is the one random_get_seed reads back.
    EXPECT_EQ(Call(F_RandomGetSeed, {}).Real(), 1145848905);
    Common_SetClockSource(nullptr);
}

TEST_F(MathTest, PointDirectionQuadrants) {
    struct Case {
        double x1, y1, x2, y2, out;
    };
    const Case cases[] = {
        {0, 0, 0, 10, 270}, {0, 0, 0, -10, 90}, {0, 0, -1, 0, 180}, {0, 0, 1, 0, 0},
        {0, 0, 1, -1, 45},  {0, 0, 1, 1, 315},  {0, 0, -1, -1, 135}, {5, 5, 5, 5, 0},
        {0, 0, -1, 1, 225},
    };
    for (const Case& c : cases) {
        double d = Call(F_PointDirection, {c.x1, c.y1, c.x2, c.y2}).Real();
        EXPECT_EQ(d, c.out) << c.x2 << ',' << c.y2;
        // No result is negative zero, and the float twin agrees exactly.
        EXPECT_FALSE(std::signbit(d));
        EXPECT_EQ(Math_PointDirection(float(c.x1), float(c.y1), float(c.x2), float(c.y2)), d);
    }
    // A direction in single precision: 30 degrees through float atan2 and pi.
    EXPECT_LE(FloatUlps(Call(F_PointDirection, {0, 0, std::sqrt(3.0), -1}).Real(), 30.0f), 1);
}

TEST_F(MathTest, LengthDirSnapsNearIntegers) {
    struct Case {
        MathBuiltin* f;
        double len, dir, out;
    };
    const Case cases[] = {
        {F_LengthDirX, 10, 90, 0},  // about -4.4e-7 in single precision
        {F_LengthDirY, 10, 90, -10},
        {F_LengthDirX, 10, 180, -10},
        {F_LengthDirY, 10, 0, 0},
        {F_LengthDirX, 3.00003, 0, 3},
        {F_LengthDirX, -3.00003, 0, -3},
        {F_LengthDirX, 2.99999, 0, double(2.99999f)}, // its fraction is large
        {F_LengthDirX, 0.5, 0, 0.5},
    };
    for (const Case& c : cases) {
        // The twin given float arguments must give the same result as the built-in.
        EXPECT_EQ(Call(c.f, {c.len, c.dir}).Real(), c.out) << c.len << ' ' << c.dir;
        double twin = c.f == F_LengthDirX ? Math_LengthDirX(float(c.len), float(c.dir))
                                          : Math_LengthDirY(float(c.len), float(c.dir));
        EXPECT_EQ(twin, c.out);
    }
    EXPECT_LE(FloatUlps(Call(F_LengthDirX, {10, 60}).Real(), 5.0f), 1);
}

TEST_F(MathTest, DistancesAndDotProducts) {
    EXPECT_EQ(Call(F_PointDistance, {1, 1, 4, 5}).Real(), 5);
    // point_distance works in single precision, while dot_product below keeps double.
    EXPECT_EQ(Call(F_PointDistance, {0, 0, 0.1, 0}).Real(), double(0.1f)); // single
    EXPECT_EQ(Call(F_PointDistance3D, {0, 0, 0, 2, 3, 6}).Real(), 7);
    EXPECT_EQ(Call(F_DotProduct, {1, 2, 3, 4}).Real(), 11);
    EXPECT_EQ(Call(F_DotProduct, {0.1, 0, 0.1, 0}).Real(), 0.1 * 0.1); // double
    EXPECT_EQ(Call(F_DotProduct3D, {1, 2, 3, 4, 5, 6}).Real(), 32);
    EXPECT_EQ(Call(F_DotProductNormalised, {3, 4, 3, 4}).Real(), 1);
    EXPECT_EQ(Call(F_DotProductNormalised, {1, 0, 0, 5}).Real(), 0);
    // Normalised products give 1 for parallel, 0 for perpendicular and -1 for opposite vectors.
    EXPECT_EQ(Call(F_DotProductNormalised, {2, 0, -7, 0}).Real(), -1);
    EXPECT_EQ(Call(F_DotProduct3DNormalised, {0, 0, 2, 0, 0, 9}).Real(), 1);
    // A zero vector's normalised product has no defined result; only the absence of a crash is
    // checked.
    EXPECT_NO_FATAL_FAILURE(Call(F_DotProductNormalised, {0, 0, 1, 1})); // undefined, but no fault
}

TEST_F(MathTest, EpsilonAcceptsZeroToOne) {
    double kept = Math_Epsilon;
    // The default epsilon is 0.00001; it is put back at the end for later tests.
    EXPECT_EQ(kept, 0.00001);
    Call(F_MathSetEpsilon, {0.5});
    EXPECT_EQ(Math_Epsilon, 0.5);
    Call(F_MathSetEpsilon, {0});
    EXPECT_EQ(Math_Epsilon, 0);
    // A string or a second argument leaves epsilon as it was, with no report.
    Call(F_MathSetEpsilon, {"0.5"}); // not a real: nothing changes
    Call(F_MathSetEpsilon, {0.25, 1});
    EXPECT_EQ(Math_Epsilon, 0);
    EXPECT_TRUE(Quiet());
    Math_Epsilon = kept;
}

TEST_F(MathTest, EpsilonOutOfRangeIsFatal) {
    // The threadsafe style re-runs the test binary for the child, so the child starts from a fresh
    // process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The fatal report ends the game; in a child, so this process keeps running.
    EXPECT_EXIT(
        {
            Call(F_MathSetEpsilon, {1});
            bool reported = Reported("math_set_epsilon :: value should be between 0 and 1");
            std::exit(reported && Code_Error_FatalReported && Math_Epsilon == 0.00001 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(MathTest, Twins) {
    // Negative zero has sign 0.
    EXPECT_EQ(Math_Sign(-0.0), 0);
    EXPECT_EQ(Math_Sign(-2), -1);
    // The remainder takes the dividend's sign: -7 by 3 gives -1, 7.5 by -2 gives 1.5.
    EXPECT_EQ(Math_Remainder(-7, 3), -1);
    EXPECT_EQ(Math_Remainder(7.5, -2), 1.5);
    Random_Seed(42);
    double r = Math_Random(10);
    Random_Seed(42);
    EXPECT_EQ(Call(F_Random, {10}).Real(), r);
    Random_Seed(42);
    // The twin given its bounds the other way round matches random_range(1, 5) on the same seed.
    double rr = Math_RandomRange(5, 1);
    Random_Seed(42);
    EXPECT_EQ(Call(F_RandomRange, {1, 5}).Real(), rr);

    Value a("first"), b(2.0), c("third");
    ScriptValue* values[] = {&a.v, &b.v, &c.v};
    Value out("old text");
    Random_Seed(42); // 1830383264 mod 3 = 2
    // Math_Choose writes the chosen value into out and returns out.
    EXPECT_EQ(Math_Choose(&out.v, 3, values), &out.v);
    EXPECT_EQ(out.Text(), "third");
    EXPECT_EQ(Math_Choose(&out.v, 0, values), &out.v); // no values: untouched
    EXPECT_EQ(out.Text(), "third");
    // The first code point of a three-byte sequence is read whole; an empty string gives 0.
    EXPECT_EQ(Utf8_FirstCodePoint("\xE2\x82\xAC!"), 0x20AC);
    EXPECT_EQ(Utf8_FirstCodePoint(""), 0);
}

// Every built-in of the family called with no arguments reads nothing and gives its neutral
// result (the compiler refuses such calls; compiled code could still make them).
TEST_F(MathTest, NoArgumentsReadNothing) {
    MathBuiltin* const all[] = {
        F_IsReal, F_IsString, F_IsArray, F_ArrayLength1D, F_ArrayLength2D, F_ArrayHeight2D, F_Random,
        F_RandomRange, F_IRandom, F_IRandomRange, F_RandomSetSeed, F_Abs, F_Round, F_Floor, F_Ceil, F_Sign,
        F_Frac, F_Sqrt, F_Sqr, F_Exp, F_Ln, F_Log2, F_Log10, F_Sin, F_Cos, F_Tan, F_ArcSin, F_ArcCos, F_ArcTan,
        F_ArcTan2, F_DegToRad, F_RadToDeg, F_Power, F_LogN, F_Min, F_Max, F_Min3, F_Max3, F_Mean, F_Median,
        F_Choose, F_Clamp, F_Lerp, F_PointDistance, F_PointDirection, F_LengthDirX, F_LengthDirY,
        F_PointDistance3D, F_DotProduct, F_DotProductNormalised, F_DotProduct3D, F_DotProduct3DNormalised,
        F_MathSetEpsilon, F_Real, F_Ord, F_StringLength, F_StringPos, F_StringByteLength, F_StringByteAt,
        F_StringCount};
    // Numeric members give 0 with no arguments.
    for (MathBuiltin* f : all) EXPECT_EQ(Call(f, {}).Real(), 0);
    MathBuiltin* const texts[] = {F_String, F_StringFormat, F_Chr, F_AnsiChar, F_StringCopy, F_StringCharAt,
                                  F_StringSetByteAt, F_StringDelete, F_StringInsert, F_StringLower,
                                  F_StringUpper, F_StringRepeat, F_StringLetters, F_StringDigits,
                                  F_StringLettersDigits, F_StringReplace, F_StringReplaceAll};
    // Text members give "", and none of the calls reports anything.
    for (MathBuiltin* f : texts) EXPECT_EQ(Call(f, {}).Text(), "");
    EXPECT_TRUE(Quiet());
}
