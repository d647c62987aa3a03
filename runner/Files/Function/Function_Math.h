// Function_Math: the math family of built-in functions (kinds, arrays, random numbers,
// rounding, powers, trigonometry, aggregates, geometry, the comparison epsilon), the family's
// registration, which also covers the string built-ins of Function_String, and the
// plain-argument twins that compiled game code calls directly.
#pragma once
#include "Files/Code/Code_Value.h"

#include <cstdint>

struct ScriptValue;
class CInstance;

// Adds the family's 79 built-ins, in their fixed order, to the built-in function table.
void Math_RegisterFunctions();

// ---- Twins for compiled game code ------------------------------------------------------------
// Each answers exactly as its built-in unless said otherwise.
double Math_Random(double x);                // random: [0, x)
double Math_RandomRange(double a, double b); // random_range: between a and b in either order
double Math_Fabs(double x);                  // abs, but in full double precision
double Math_Abs(double x);                   // |x| in double precision (epsilon comparisons)
double Math_Sign(double x);                  // sign: -1, 0 or 1
// choose: a copy of one of the n values (n >= 1; below that result is left alone).
ScriptValue* Math_Choose(ScriptValue* result, int32_t n, ScriptValue** values);
double Math_Remainder(double a, double b);   // fmod: the sign of a; compiled code's `mod`
// point_direction: degrees in [0, 360), counter-clockwise with y pointing down, in single
// precision; straight below is 270, straight above 90, the same point 0.
double Math_PointDirection(float x1, float y1, float x2, float y2);
// lengthdir_x / lengthdir_y: len * cos(dir) and -len * sin(dir), dir in degrees, in single
// precision; a result within 0.0001 of its integer part (toward zero) becomes that integer.
double Math_LengthDirX(float len, float dir);
double Math_LengthDirY(float len, float dir);
// ord: the first code point of text (0 for an empty text).
int32_t Utf8_FirstCodePoint(const char* text);

// A uniform integer from two 32-bit draws: in [0, n - 1] for n > 0, in [n + 1, 0] for n < 0.
int64_t Math_RandomInteger(int64_t n);

// ---- The built-ins ---------------------------------------------------------------------------
// The common built-in signature: the caller zeroes result and owns it and the arguments.
using MathBuiltin = void(ScriptValue* result, CInstance* self, CInstance* other, int32_t argumentCount,
                         ScriptValue* arguments);

MathBuiltin F_IsReal, F_IsString, F_IsArray, F_ArrayLength1D, F_ArrayLength2D, F_ArrayHeight2D;
MathBuiltin F_Random, F_RandomRange, F_IRandom, F_IRandomRange, F_RandomSetSeed, F_RandomGetSeed, F_Randomize;
MathBuiltin F_Abs, F_Round, F_Floor, F_Ceil, F_Sign, F_Frac, F_Sqrt, F_Sqr, F_Exp, F_Ln, F_Log2, F_Log10;
MathBuiltin F_Sin, F_Cos, F_Tan, F_ArcSin, F_ArcCos, F_ArcTan, F_ArcTan2, F_DegToRad, F_RadToDeg, F_Power, F_LogN;
MathBuiltin F_Min, F_Max, F_Min3, F_Max3, F_Mean, F_Median, F_Choose, F_Clamp, F_Lerp;
MathBuiltin F_PointDistance, F_PointDirection, F_LengthDirX, F_LengthDirY, F_PointDistance3D;
MathBuiltin F_DotProduct, F_DotProductNormalised, F_DotProduct3D, F_DotProduct3DNormalised, F_MathSetEpsilon;
