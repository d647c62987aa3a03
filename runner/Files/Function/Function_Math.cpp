// Function_Math: the math built-ins, their twins for compiled game code and the family's
// registration.
#include "Files/Function/Function_Math.h"
#include "Files/Base/Common.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Function/Function_String.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {
// Single-precision pi: the angle conversions and directions use it, not the double value.
constexpr float kPi = 3.1415927410125732f;
// The single-precision pi widened to double, so degtorad and radtodeg agree with the float-based
// directions: 180 degrees gives 3.1415927410125732, not 3.141592653589793.
constexpr double kPiD = 3.1415927410125732;

// Single-precision results of the trigonometric built-ins: within 0.00001 of 0 is 0.
double Snapped(float f) { return std::fabs(f) < 0.00001f ? 0.0 : double(f); }

// x toward zero as a 64-bit integer; a non-number and values outside the range give
// INT64_MIN, as the processor's own conversion does.
int64_t TruncToInt64(double x) {
    // The range is checked after truncation; 2^63 itself is excluded because it does not fit, and
    // a non-number fails both comparisons: 1e19 and NaN both give INT64_MIN.
    double t = std::trunc(x);
    if (!(t >= -9223372036854775808.0 && t < 9223372036854775808.0)) return INT64_MIN;
    return int64_t(t);
}

// An integral double as a 32-bit integer; outside the range (or a non-number) -2147483648.
double IntegerOrMin(double r) {
    // A non-number fails both tests: floor of 3e9 and of NaN both give -2147483648.
    return r >= -2147483648.0 && r <= 2147483647.0 ? r : -2147483648.0;
}

using UnaryReal = double (*)(double);
// The function is a template argument, so each built-in below gets its own copy calling f
// directly; f runs only when Code_ArgsGiven accepts one argument.
template <UnaryReal f>
void Unary(ScriptValue* result, int32_t argumentCount, ScriptValue* arguments) {
    if (Code_ArgsGiven(result, argumentCount, arguments, 1)) Code_SetReal(result, f(arguments[0].real));
}

// The first argument that no later one beats; strings (any kind word but 0) are refused.
void Extreme(ScriptValue* result, int32_t argumentCount, const ScriptValue* arguments, bool largest,
             const char* error) {
    // 0 is set first so every early exit, no arguments or a refused string, leaves 0.
    Code_SetReal(result, 0);
    if (argumentCount <= 0 || !arguments) return;
    // Every argument is checked before any is compared, so a string in any position gives the
    // error and 0.
    for (int32_t i = 0; i < argumentCount; ++i) {
        if (arguments[i].kind != VALUE_REAL) {
            Code_Error_ShowRuntime(error, false);
            return;
        }
    }
    double best = arguments[0].real;
    for (int32_t i = 1; i < argumentCount; ++i) {
        double x = arguments[i].real;
        // The comparison is strict, so among equal values the first stays: max(3, 7, 7) takes
        // index 1; a NaN later in the list never wins.
        if (largest ? x > best : x < best) best = x;
    }
    Code_SetReal(result, best);
}

// Ascending, with non-numbers after everything (a strict weak order, which the sort needs).
bool RealLess(double a, double b) {
    // Two NaNs are neither less than the other, so they count as equal; plain < would break the
    // ordering nth_element relies on.
    if (std::isnan(a)) return false;
    if (std::isnan(b)) return true;
    return a < b;
}

float Length2(float x, float y) { return std::sqrt(x * x + y * y); }
float Length3(float x, float y, float z) { return std::sqrt(x * x + y * y + z * z); }

// v in single precision, cut to its integer part when its fraction is below 0.0001.
double SnapToInteger(float v) {
    // Only fractions just above an integer are cut: 3.00005 gives 3, while 2.99995 stays; a tiny
    // product such as -0.0000004 becomes zero.
    float whole = std::trunc(v);
    return std::fabs(v - whole) < 0.0001f ? double(whole) : double(v);
}
} // namespace

// ---- Twins -----------------------------------------------------------------------------------

double Math_Random(double x) { return Random_NextReal(1.0) * x; }

double Math_RandomRange(double a, double b) {
    // The bounds may come in either order: (5, 2) gives 2 + 3 times the random real.
    double lo = std::min(a, b), hi = std::max(a, b);
    return lo + (hi - lo) * Random_NextReal(1.0);
}

double Math_Fabs(double x) { return std::fabs(x); }
double Math_Abs(double x) { return std::fabs(x); }
// A NaN fails both tests and gives 0.
double Math_Sign(double x) { return x < 0 ? -1.0 : x > 0 ? 1.0 : 0.0; }
// The sign follows a: fmod(-7, 3) is -1.
double Math_Remainder(double a, double b) { return std::fmod(a, b); }

// With no values the result is returned untouched.
ScriptValue* Math_Choose(ScriptValue* result, int32_t n, ScriptValue** values) {
    if (n < 1 || !values) return result;
    int32_t k = int32_t(Math_FloorFloat(float(Random_NextInt(n))));
    // The index is clamped to n - 1 so it never runs past the list.
    if (k > n - 1) k = n - 1;
    // When the chosen value is the result itself, freeing first would destroy the source before
    // the copy, so it returns as is.
    if (values[k] == result) return result;
    Code_FreeValue(result);
    Code_CopyValue(result, values[k]);
    return result;
}

double Math_PointDirection(float x1, float y1, float x2, float y2) {
    float dx = x2 - x1, dy = y2 - y1;
    // A vertical line has its own answer: straight down (dy > 0) is 270, straight up 90, the same
    // point 0.
    if (dx == 0.0f) return dy > 0.0f ? 270.0 : dy < 0.0f ? 90.0 : 0.0;
    float d = std::atan2(dy, dx) * 180.0f / kPi;
    // Angles grow counter-clockwise with y pointing down: (0,0) to (1,-1) gives atan2 -45, so 45;
    // (0,0) to (1,1) gives 45, so 315.
    return d <= 0.0f ? double(0.0f - d) : double(360.0f - d); // 0 - d: never -0
}

double Math_LengthDirX(float len, float dir) {
    float r = dir * kPi / 180.0f;
    // For len 10, dir 90 the float cosine is about -4.4e-8, so the product is cut to zero rather
    // than a tiny number.
    return SnapToInteger(std::cos(r) * len);
}

double Math_LengthDirY(float len, float dir) {
    float r = dir * kPi / 180.0f;
    // Negated because y grows downward: len 10, dir 90 gives -10.
    return SnapToInteger(-(std::sin(r) * len));
}

int64_t Math_RandomInteger(int64_t n) {
    uint64_t a = Random_Next();
    uint64_t b = Random_Next();
    // High 31 bits from b and low bits from a, so the 63-bit value has a clear sign bit.
    uint64_t r = (b & 0x7FFFFFFFu) << 32 | a;
    // The magnitude of n via unsigned negation, so INT64_MIN gives 2^63 without overflow.
    uint64_t m = n < 0 ? 0 - uint64_t(n) : uint64_t(n);
    if (m == 0) return 0;
    uint64_t k = r % m; // below 2^63: its negation fits
    // The sign follows n: n = -5 gives 0, -1, -2, -3 or -4; n = 0 gives 0.
    return n < 0 ? -int64_t(k) : int64_t(k);
}

// ---- Kinds and arrays ------------------------------------------------------------------------

void F_IsReal(ScriptValue* result, CInstance*, CInstance*, int32_t argumentCount, ScriptValue* arguments) {
    // 1 or 0 from the kind tag alone; a string holding digits is not real.
    if (Code_ArgsGiven(result, argumentCount, arguments, 1)) Code_SetReal(result, arguments[0].kind == VALUE_REAL);
}

void F_IsString(ScriptValue* result, CInstance*, CInstance*, int32_t argumentCount, ScriptValue* arguments) {
    if (Code_ArgsGiven(result, argumentCount, arguments, 1)) Code_SetReal(result, arguments[0].kind == VALUE_STRING);
}

void F_IsArray(ScriptValue* result, CInstance*, CInstance*, int32_t argumentCount, ScriptValue* arguments) {
    if (Code_ArgsGiven(result, argumentCount, arguments, 1)) Code_SetReal(result, arguments[0].kind == VALUE_ARRAY);
}

void F_ArrayLength1D(ScriptValue* result, CInstance*, CInstance*, int32_t argumentCount, ScriptValue* arguments) {
    if (!Code_ArgsGiven(result, argumentCount, arguments, 1)) return;
    const ScriptValue& v = arguments[0];
    // The length of row 0; a non-array or an array with no rows leaves the result unset here.
    if (Code_ArgIsArray(v) && v.arr && v.arr->rows && v.arr->rowCount > 0)
        Code_SetReal(result, v.arr->rows[0].length);
}

void F_ArrayLength2D(ScriptValue* result, CInstance*, CInstance*, int32_t argumentCount, ScriptValue* arguments) {
    if (!Code_ArgsGiven(result, argumentCount, arguments, 2) || argumentCount != 2) return;
    const ScriptValue& v = arguments[0];
    if (!Code_ArgIsArray(v) || !v.arr || !v.arr->rows || !Code_ArgIsReal(arguments[1])) return;
    // The row is truncated, so 1.9 reads row 1 and -0.5 reads row 0; a row outside [0, rowCount)
    // leaves the result unset.
    double row = std::trunc(arguments[1].real);
    if (row >= 0 && row < v.arr->rowCount) Code_SetReal(result, v.arr->rows[int32_t(row)].length);
}

void F_ArrayHeight2D(ScriptValue* result, CInstance*, CInstance*, int32_t argumentCount, ScriptValue* arguments) {
    if (!Code_ArgsGiven(result, argumentCount, arguments, 1) || argumentCount != 1) return;
    const ScriptValue& v = arguments[0];
    // The row count, set even when it is 0.
    if (Code_ArgIsArray(v) && v.arr) Code_SetReal(result, v.arr->rowCount);
}

// ---- Random numbers --------------------------------------------------------------------------

void F_Random(ScriptValue* result, CInstance*, CInstance*, int32_t argumentCount, ScriptValue* arguments) {
    if (Code_ArgsGiven(result, argumentCount, arguments, 1)) Code_SetReal(result, Math_Random(arguments[0].real));
}

void F_RandomRange(ScriptValue* result, CInstance*, CInstance*, int32_t argumentCount, ScriptValue* arguments) {
    if (Code_ArgsGiven(result, argumentCount, arguments, 2))
        Code_SetReal(result, Math_RandomRange(arguments[0].real, arguments[1].real));
}

void F_IRandom(ScriptValue* result, CInstance*, CInstance*, int32_t argumentCount, ScriptValue* arguments) {
    if (!Code_ArgsGiven(result, argumentCount, arguments, 1)) return;
    double x = arguments[0].real;
    // One is added away from zero so x itself can come out: x = 5 or 5.7 gives n = 6, results 0 to
    // 5; x = -3 gives n = -4, results 0 to -3.
    int64_t n = TruncToInt64(x >= 0 ? x + 1 : x - 1);
    Code_SetReal(result, double(Math_RandomInteger(n)));
}

void F_IRandomRange(ScriptValue* result, CInstance*, CInstance*, int32_t argumentCount, ScriptValue* arguments) {
    if (!Code_ArgsGiven(result, argumentCount, arguments, 2)) return;
    double a = arguments[0].real, b = arguments[1].real;
    double lo = b > a ? a : b;
    double d = b > a ? b - a : a - b;
    // Span plus one makes both ends reachable: (2, 5) gives d = 3, k in 0..3, results 2..5; for
    // (1.5, 4) d = 2.5, n = 3, results 1..3.
    int64_t k = Math_RandomInteger(TruncToInt64(d + 1));
    Code_SetReal(result, double(TruncToInt64(lo)) + double(k));
}

void F_RandomSetSeed(ScriptValue* result, CInstance*, CInstance*, int32_t argumentCount, ScriptValue* arguments) {
    if (!Code_ArgsGiven(result, argumentCount, arguments, 1)) return;
    // Truncated to 64 bits, then the low 32 bits are taken: 4294967297 seeds 1; NaN becomes
    // INT64_MIN, whose low bits seed 0.
    Random_Seed(int32_t(uint32_t(uint64_t(TruncToInt64(arguments[0].real)))));
}

void F_RandomGetSeed(ScriptValue* result, CInstance*, CInstance*, int32_t, ScriptValue*) {
    // Read back as unsigned, so a seed stored as -1 reports 4294967295.
    Code_SetReal(result, double(uint32_t(Random_GetSeed())));
}

void F_Randomize(ScriptValue* result, CInstance*, CInstance*, int32_t, ScriptValue*) {
    uint64_t t = Common_TimeMicroseconds() + Common_TimerStartReading();
    uint32_t lo = uint32_t(t), hi = uint32_t(t >> 32);
    // Two clock readings are mixed so that both high and low bits vary between runs.
    uint32_t seed = (hi + lo) ^ uint32_t((t >> 16) & 0xFFFF) ^ (lo << 16);
    Random_Seed(int32_t(seed));
    // Returned as signed, so the value can be negative and differ from what random_get_seed
    // reports for the same seed.
    Code_SetReal(result, double(int32_t(seed)));
}

// ---- Rounding, powers, logarithms ------------------------------------------------------------

namespace {
// Passing through float loses precision: 0.1 becomes 0.10000000149011612.
double AbsSingle(double x) { return std::fabs(float(x)); }
double RoundHalfEven(double x) { return Code_RoundDouble(x); }
// Floor and ceil go through IntegerOrMin, so results beyond 32 bits become -2147483648.
double FloorInt(double x) { return IntegerOrMin(std::floor(x)); }
double CeilInt(double x) { return IntegerOrMin(std::ceil(x)); }
// The fraction keeps the sign: -2.75 gives -0.75.
double Frac(double x) { return x - std::trunc(x); }
double Square(double x) { return x * x; }
double Exp(double x) { return std::exp(x); }
double Ln(double x) { return std::log(x); }
double Log2(double x) { return std::log(x) / std::log(2.0); }
double Log10(double x) { return std::log10(x); }
double DegToRad(double x) { return x * kPiD / 180.0; }
double RadToDeg(double x) { return x * 180.0 / kPiD; }
// Computed in single precision and snapped, so the sine of 3.14159265, about 8.7e-8 in float,
// reports 0.
double Sin(double x) { return Snapped(std::sin(float(x))); }
double Cos(double x) { return Snapped(std::cos(float(x))); }
double Tan(double x) { return Snapped(std::tan(float(x))); }
double ArcTan(double x) { return Snapped(std::atan(float(x))); }

// arcsin and arccos take [-1, 1] after rounding to single precision; else the error and 0.
void InverseTrig(ScriptValue* result, int32_t argumentCount, const ScriptValue* arguments, bool sine) {
    if (!Code_ArgsGiven(result, argumentCount, arguments, 1)) return;
    // The range test follows rounding to float, so 1.00000001 becomes 1 and is accepted; a NaN
    // fails the test and shows the error.
    float x = float(arguments[0].real);
    if (!(x >= -1.0f && x <= 1.0f)) {
        Code_Error_ShowRuntime(sine ? "Error in function arcsin()." : "Error in function arccos().", false);
        return;
    }
    Code_SetReal(result, Snapped(sine ? std::asin(x) : std::acos(x)));
}
} // namespace

void F_Abs(ScriptValue* r, CInstance*, CInstance*, int32_t n, ScriptValue* a) { Unary<AbsSingle>(r, n, a); }
void F_Round(ScriptValue* r, CInstance*, CInstance*, int32_t n, ScriptValue* a) { Unary<RoundHalfEven>(r, n, a); }
void F_Floor(ScriptValue* r, CInstance*, CInstance*, int32_t n, ScriptValue* a) { Unary<FloorInt>(r, n, a); }
void F_Ceil(ScriptValue* r, CInstance*, CInstance*, int32_t n, ScriptValue* a) { Unary<CeilInt>(r, n, a); }
void F_Sign(ScriptValue* r, CInstance*, CInstance*, int32_t n, ScriptValue* a) { Unary<Math_Sign>(r, n, a); }
void F_Frac(ScriptValue* r, CInstance*, CInstance*, int32_t n, ScriptValue* a) { Unary<Frac>(r, n, a); }
void F_Sqr(ScriptValue* r, CInstance*, CInstance*, int32_t n, ScriptValue* a) { Unary<Square>(r, n, a); }
void F_Exp(ScriptValue* r, CInstance*, CInstance*, int32_t n, ScriptValue* a) { Unary<Exp>(r, n, a); }
void F_Ln(ScriptValue* r, CInstance*, CInstance*, int32_t n, ScriptValue* a) { Unary<Ln>(r, n, a); }
void F_Log2(ScriptValue* r, CInstance*, CInstance*, int32_t n, ScriptValue* a) { Unary<Log2>(r, n, a); }
void F_Log10(ScriptValue* r, CInstance*, CInstance*, int32_t n, ScriptValue* a) { Unary<Log10>(r, n, a); }
void F_Sin(ScriptValue* r, CInstance*, CInstance*, int32_t n, ScriptValue* a) { Unary<Sin>(r, n, a); }
void F_Cos(ScriptValue* r, CInstance*, CInstance*, int32_t n, ScriptValue* a) { Unary<Cos>(r, n, a); }
void F_Tan(ScriptValue* r, CInstance*, CInstance*, int32_t n, ScriptValue* a) { Unary<Tan>(r, n, a); }
void F_ArcTan(ScriptValue* r, CInstance*, CInstance*, int32_t n, ScriptValue* a) { Unary<ArcTan>(r, n, a); }
void F_DegToRad(ScriptValue* r, CInstance*, CInstance*, int32_t n, ScriptValue* a) { Unary<DegToRad>(r, n, a); }
void F_RadToDeg(ScriptValue* r, CInstance*, CInstance*, int32_t n, ScriptValue* a) { Unary<RadToDeg>(r, n, a); }

void F_Sqrt(ScriptValue* result, CInstance*, CInstance*, int32_t argumentCount, ScriptValue* arguments) {
    if (!Code_ArgsGiven(result, argumentCount, arguments, 1)) return;
    double x = arguments[0].real;
    // Only strictly negative values are refused; -0 and NaN pass through to std::sqrt.
    if (x < 0) {
        Code_Error_ShowRuntime("Cannot apply sqrt to negative number.", false);
        return;
    }
    Code_SetReal(result, std::sqrt(x));
}

void F_Power(ScriptValue* result, CInstance*, CInstance*, int32_t argumentCount, ScriptValue* arguments) {
    if (Code_ArgsGiven(result, argumentCount, arguments, 2)) Code_SetReal(result, std::pow(arguments[0].real, arguments[1].real));
}

// logn(n, x): the logarithm of x to the base n.
void F_LogN(ScriptValue* result, CInstance*, CInstance*, int32_t argumentCount, ScriptValue* arguments) {
    // The ratio of natural logarithms; base 1 divides by log(1) = 0.
    if (Code_ArgsGiven(result, argumentCount, arguments, 2))
        Code_SetReal(result, std::log(arguments[1].real) / std::log(arguments[0].real));
}

void F_ArcSin(ScriptValue* r, CInstance*, CInstance*, int32_t n, ScriptValue* a) { InverseTrig(r, n, a, true); }
void F_ArcCos(ScriptValue* r, CInstance*, CInstance*, int32_t n, ScriptValue* a) { InverseTrig(r, n, a, false); }

// arctan2(y, x).
void F_ArcTan2(ScriptValue* result, CInstance*, CInstance*, int32_t argumentCount, ScriptValue* arguments) {
    // The first argument is y, the second x, both rounded to float.
    if (Code_ArgsGiven(result, argumentCount, arguments, 2))
        Code_SetReal(result, Snapped(std::atan2(float(arguments[0].real), float(arguments[1].real))));
}

// ---- Aggregates and interpolation ------------------------------------------------------------

void F_Min(ScriptValue* result, CInstance*, CInstance*, int32_t argumentCount, ScriptValue* arguments) {
    Extreme(result, argumentCount, arguments, false, "Error min(): illegal argument; strings not permitted");
}

void F_Max(ScriptValue* result, CInstance*, CInstance*, int32_t argumentCount, ScriptValue* arguments) {
    Extreme(result, argumentCount, arguments, true, "Error max(): illegal argument; strings not permitted");
}

// Straight forwards; the registered count of 3 is the only difference from min and max.
void F_Min3(ScriptValue* r, CInstance* s, CInstance* o, int32_t n, ScriptValue* a) { F_Min(r, s, o, n, a); }
void F_Max3(ScriptValue* r, CInstance* s, CInstance* o, int32_t n, ScriptValue* a) { F_Max(r, s, o, n, a); }

void F_Mean(ScriptValue* result, CInstance*, CInstance*, int32_t argumentCount, ScriptValue* arguments) {
    Code_SetReal(result, 0);
    if (argumentCount <= 0 || !arguments) return;
    double sum = 0;
    // Adds each argument's real field without a kind check: mean(1, 2, 4) is 7/3.
    for (int32_t i = 0; i < argumentCount; ++i) sum += arguments[i].real;
    Code_SetReal(result, sum / argumentCount);
}

// The upper middle of the sorted reals (element n div 2).
void F_Median(ScriptValue* result, CInstance*, CInstance*, int32_t argumentCount, ScriptValue* arguments) {
    Code_SetReal(result, 0);
    if (argumentCount <= 0 || !arguments) return;
    double local[16];
    // Up to 16 values sit on the stack; more go to a heap block freed at the end.
    double* reals = argumentCount <= 16 ? local
                                        : (double*)MM_ALLOC(MemoryManager_ArraySize(size_t(argumentCount), 8), false);
    for (int32_t i = 0; i < argumentCount; ++i) reals[i] = arguments[i].real;
    // nth_element fixes only the middle slot: for 1, 2, 3, 4 index 2 holds 3; RealLess puts NaNs
    // last.
    std::nth_element(reals, reals + argumentCount / 2, reals + argumentCount, RealLess);
    Code_SetReal(result, reals[argumentCount / 2]);
    if (reals != local) MemoryManager_Free(reals);
}

void F_Choose(ScriptValue* result, CInstance*, CInstance*, int32_t argumentCount, ScriptValue* arguments) {
    Code_SetReal(result, 0);
    if (argumentCount <= 0 || !arguments) return;
    // The same pick as Math_Choose, clamped so it never passes the last argument.
    int32_t k = int32_t(Math_FloorFloat(float(Random_NextInt(argumentCount))));
    if (k > argumentCount - 1) k = argumentCount - 1;
    // The result was just set to a real, so it holds nothing to free before the copy.
    Code_CopyValue(result, &arguments[k]);
}

// clamp(x, lo, hi): hi wins when lo > hi.
void F_Clamp(ScriptValue* result, CInstance*, CInstance*, int32_t argumentCount, ScriptValue* arguments) {
    if (!Code_ArgsGiven(result, argumentCount, arguments, 3)) return;
    double x = arguments[0].real, lo = arguments[1].real, hi = arguments[2].real;
    // lo is applied before hi, so clamp(5, 10, 2) gives 10 then 2; a NaN x fails both tests and
    // passes through.
    if (lo > x) x = lo;
    if (x > hi) x = hi;
    Code_SetReal(result, x);
}

// lerp(a, b, t).
void F_Lerp(ScriptValue* result, CInstance*, CInstance*, int32_t argumentCount, ScriptValue* arguments) {
    if (!Code_ArgsGiven(result, argumentCount, arguments, 3) || argumentCount != 3) return;
    double a = arguments[0].real, b = arguments[1].real, t = arguments[2].real;
    // t outside 0..1 extrapolates: lerp(0, 10, 1.5) is 15.
    Code_SetReal(result, a + (b - a) * t);
}

// ---- Geometry --------------------------------------------------------------------------------

namespace {
// The arguments from first on, rounded to single precision.
template <int N>
void Singles(const ScriptValue* arguments, float (&out)[N]) {
    // Reads N arguments; callers check through Code_ArgsGiven that N were given.
    for (int i = 0; i < N; ++i) out[i] = float(arguments[i].real);
}
} // namespace

// (x1, y1, x2, y2)
void F_PointDistance(ScriptValue* result, CInstance*, CInstance*, int32_t argumentCount, ScriptValue* arguments) {
    if (!Code_ArgsGiven(result, argumentCount, arguments, 4)) return;
    float p[4];
    Singles(arguments, p);
    // Computed in float: (0, 0, 3, 4) gives 5.
    Code_SetReal(result, Length2(p[2] - p[0], p[3] - p[1]));
}

// (x1, y1, z1, x2, y2, z2)
void F_PointDistance3D(ScriptValue* result, CInstance*, CInstance*, int32_t argumentCount, ScriptValue* arguments) {
    if (!Code_ArgsGiven(result, argumentCount, arguments, 6)) return;
    float p[6];
    Singles(arguments, p);
    Code_SetReal(result, Length3(p[3] - p[0], p[4] - p[1], p[5] - p[2]));
}

void F_PointDirection(ScriptValue* result, CInstance*, CInstance*, int32_t argumentCount, ScriptValue* arguments) {
    if (!Code_ArgsGiven(result, argumentCount, arguments, 4)) return;
    float p[4];
    Singles(arguments, p);
    Code_SetReal(result, Math_PointDirection(p[0], p[1], p[2], p[3]));
}

// (len, dir)
void F_LengthDirX(ScriptValue* result, CInstance*, CInstance*, int32_t argumentCount, ScriptValue* arguments) {
    if (Code_ArgsGiven(result, argumentCount, arguments, 2))
        Code_SetReal(result, Math_LengthDirX(float(arguments[0].real), float(arguments[1].real)));
}

void F_LengthDirY(ScriptValue* result, CInstance*, CInstance*, int32_t argumentCount, ScriptValue* arguments) {
    if (Code_ArgsGiven(result, argumentCount, arguments, 2))
        Code_SetReal(result, Math_LengthDirY(float(arguments[0].real), float(arguments[1].real)));
}

void F_DotProduct(ScriptValue* result, CInstance*, CInstance*, int32_t argumentCount, ScriptValue* arguments) {
    if (!Code_ArgsGiven(result, argumentCount, arguments, 4)) return;
    const ScriptValue* a = arguments;
    // Computed in double, unlike the normalised forms below, which round to float.
    Code_SetReal(result, a[0].real * a[2].real + a[1].real * a[3].real);
}

void F_DotProduct3D(ScriptValue* result, CInstance*, CInstance*, int32_t argumentCount, ScriptValue* arguments) {
    if (!Code_ArgsGiven(result, argumentCount, arguments, 6)) return;
    const ScriptValue* a = arguments;
    Code_SetReal(result, a[0].real * a[3].real + a[1].real * a[4].real + a[2].real * a[5].real);
}

// A zero-length vector divides by zero (an infinity or a non-number).
void F_DotProductNormalised(ScriptValue* result, CInstance*, CInstance*, int32_t argumentCount,
                            ScriptValue* arguments) {
    if (!Code_ArgsGiven(result, argumentCount, arguments, 4)) return;
    float p[4];
    Singles(arguments, p);
    float dot = p[0] * p[2] + p[1] * p[3];
    // (2, 0, 3, 0) gives 6 / (2 * 3) = 1; perpendicular (1, 0, 0, 1) gives 0.
    Code_SetReal(result, dot / (Length2(p[0], p[1]) * Length2(p[2], p[3])));
}

void F_DotProduct3DNormalised(ScriptValue* result, CInstance*, CInstance*, int32_t argumentCount,
                              ScriptValue* arguments) {
    if (!Code_ArgsGiven(result, argumentCount, arguments, 6)) return;
    float p[6];
    Singles(arguments, p);
    float dot = p[0] * p[3] + p[1] * p[4] + p[2] * p[5];
    Code_SetReal(result, dot / (Length3(p[0], p[1], p[2]) * Length3(p[3], p[4], p[5])));
}

void F_MathSetEpsilon(ScriptValue* result, CInstance*, CInstance*, int32_t argumentCount, ScriptValue* arguments) {
    if (!Code_ArgsGiven(result, argumentCount, arguments, 1) || argumentCount != 1) return;
    if (!Code_ArgIsReal(arguments[0])) return;
    double e = arguments[0].real;
    // 1 itself is refused, as is a NaN, since it fails both tests; a non-real argument is ignored
    // without an error.
    if (!(e >= 0.0 && e < 1.0)) {
        Code_Error_ShowRuntime("math_set_epsilon :: value should be between 0 and 1", true);
        return;
    }
    // Stored in Math_Epsilon; nothing in this file reads it.
    Math_Epsilon = e;
}

// ---- Registration ----------------------------------------------------------------------------

void Math_RegisterFunctions() {
    // The order fixes the function ids that compiled code and bytecode call by.
    static const BuiltinRegistration entries[] = {
        {"is_real", F_IsReal, 1},
        {"is_string", F_IsString, 1},
        {"is_array", F_IsArray, 1},
        {"array_length_1d", F_ArrayLength1D, 1},
        {"array_length_2d", F_ArrayLength2D, 2},
        {"array_height_2d", F_ArrayHeight2D, 1},
        {"random", F_Random, 1},
        {"random_range", F_RandomRange, 2},
        {"irandom", F_IRandom, 1},
        {"irandom_range", F_IRandomRange, 2},
        {"random_set_seed", F_RandomSetSeed, 1},
        {"random_get_seed", F_RandomGetSeed, 0},
        {"randomize", F_Randomize, 0},
        {"abs", F_Abs, 1},
        {"round", F_Round, 1},
        {"floor", F_Floor, 1},
        {"ceil", F_Ceil, 1},
        {"sign", F_Sign, 1},
        {"frac", F_Frac, 1},
        {"sqrt", F_Sqrt, 1},
        {"sqr", F_Sqr, 1},
        {"exp", F_Exp, 1},
        {"ln", F_Ln, 1},
        {"log2", F_Log2, 1},
        {"log10", F_Log10, 1},
        {"sin", F_Sin, 1},
        {"cos", F_Cos, 1},
        {"tan", F_Tan, 1},
        {"arcsin", F_ArcSin, 1},
        {"arccos", F_ArcCos, 1},
        {"arctan", F_ArcTan, 1},
        {"arctan2", F_ArcTan2, 2},
        {"degtorad", F_DegToRad, 1},
        {"radtodeg", F_RadToDeg, 1},
        {"power", F_Power, 2},
        {"logn", F_LogN, 2},
        {"min", F_Min, -1},
        {"max", F_Max, -1},
        {"min3", F_Min3, 3},
        {"max3", F_Max3, 3},
        {"mean", F_Mean, -1},
        {"median", F_Median, -1},
        {"choose", F_Choose, -1},
        {"clamp", F_Clamp, 3},
        {"lerp", F_Lerp, 3},
        {"real", F_Real, 1},
        {"string", F_String, 1},
        {"string_format", F_StringFormat, 3},
        {"chr", F_Chr, 1},
        {"ansi_char", F_AnsiChar, 1},
        {"ord", F_Ord, 1},
        {"string_length", F_StringLength, 1},
        {"string_pos", F_StringPos, 2},
        {"string_copy", F_StringCopy, 3},
        {"string_char_at", F_StringCharAt, 2},
        {"string_byte_length", F_StringByteLength, 1},
        {"string_byte_at", F_StringByteAt, 2},
        {"string_set_byte_at", F_StringSetByteAt, 3},
        {"string_delete", F_StringDelete, 3},
        {"string_insert", F_StringInsert, 3},
        {"string_lower", F_StringLower, 1},
        {"string_upper", F_StringUpper, 1},
        {"string_repeat", F_StringRepeat, 2},
        {"string_letters", F_StringLetters, 1},
        {"string_digits", F_StringDigits, 1},
        {"string_lettersdigits", F_StringLettersDigits, 1},
        {"string_replace", F_StringReplace, 3},
        {"string_replace_all", F_StringReplaceAll, 3},
        {"string_count", F_StringCount, 2},
        {"point_distance", F_PointDistance, 4},
        {"point_direction", F_PointDirection, 4},
        {"lengthdir_x", F_LengthDirX, 2},
        {"lengthdir_y", F_LengthDirY, 2},
        {"point_distance_3d", F_PointDistance3D, 6},
        {"dot_product", F_DotProduct, 4},
        {"dot_product_normalised", F_DotProductNormalised, 4},
        {"dot_product_3d", F_DotProduct3D, 6},
        {"dot_product_3d_normalised", F_DotProduct3DNormalised, 6},
        {"math_set_epsilon", F_MathSetEpsilon, 1},
    };
    // The count must match the list; adding or removing an entry without updating it fails the
    // build; -1 marks the built-ins that loop over however many arguments they get.
    static_assert(sizeof entries / sizeof entries[0] == 79);
    Code_Function_AddAll(entries);
}
