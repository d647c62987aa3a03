// Instance_Math: the single-precision rules of instance positions, motion and boxes.
#pragma once
#include "Files/Code/Code_Value.h"

#include <cmath>
#include <cstdint>

// Pi as the instance computations take it: the single-precision value.
constexpr float kInstancePi = 3.1415927f;

// Nearest integer, halves to the even neighbour; NaN and out of range give -2147483648.
inline int32_t Instance_Nearest(float v) {
    return Code_RoundSingle(v);
}

// Truncated toward zero; NaN and out of range give -2147483648.
inline int32_t Instance_Truncate(float v) {
    return Code_TruncToInt(v);
}

// A value within 0.0001 of a whole number becomes that number.
inline float Instance_Snap(float v) {
    float r = std::nearbyint(v);
    return std::fabs(v - r) < 0.0001f ? r : v;
}
