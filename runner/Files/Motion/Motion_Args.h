// Motion_Args: how the motion, collision and instance built-ins read their arguments.
#pragma once
#include "Files/Code/Code_Value.h"
#include "Files/Object/Instance_Math.h"

#include <cstdint>

// The result starts as the real 0; false when fewer arguments than needed were given (the
// built-in then leaves it so).
inline bool Motion_Args(ScriptValue* result, int32_t argumentCount, const ScriptValue* arguments, int32_t need) {
    result->kind = VALUE_REAL;
    result->ptr = nullptr;
    result->real = 0;
    return argumentCount >= need && (need == 0 || arguments);
}
inline void Motion_SetReal(ScriptValue* result, double x) {
    result->kind = VALUE_REAL;
    result->ptr = nullptr;
    result->real = x;
}
inline float Motion_Float(const ScriptValue& v) { return float(v.real); }
// Rounded to the nearest integer, halves to even.
inline int32_t Motion_Int(const ScriptValue& v) { return Code_RealToInt(v.real); }
// Truncated toward zero.
inline int32_t Motion_Trunc(const ScriptValue& v) { return Instance_TruncateReal(v.real); }
// A flag is set at 0.5 and above.
inline bool Motion_Flag(const ScriptValue& v) { return v.real >= 0.5; }
