// Code_Args: how built-in functions and built-in variables write their results and read their
// arguments. Every built-in uses these instead of writing the value fields itself:
//
//     void F_Thing(ScriptValue* result, CInstance*, CInstance*, int32_t argumentCount,
//                  ScriptValue* arguments) {
//         if (!Code_ArgsGiven(result, argumentCount, arguments, 2)) return; // result is 0
//         Code_SetReal(result, arguments[0].real + Code_RoundDouble(arguments[1].real));
//     }
//
// The setters overwrite the value without releasing it: the result of a built-in and the
// output of a variable getter arrive empty. Each gives true, so that a built-in variable's
// getter can end with `return Code_SetReal(out, x);`. The rounding rules are in Code_Value.h
// (Code_RoundDouble, Code_RoundSingle, Code_TruncToInt).
#pragma once
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Value.h"
#include "Platform/MemoryManager.h"

#include <cmath>
#include <cstdint>

// out = the real x.
inline bool Code_SetReal(ScriptValue* out, double x) {
    out->kind = VALUE_REAL;
    out->ptr = nullptr;
    out->real = x;
    return true;
}
// out = a string owning block (a memory-manager block); null gives a string without text.
inline bool Code_SetString(ScriptValue* out, char* block) {
    out->kind = VALUE_STRING;
    out->str = block;
    out->real = 0;
    return true;
}
// out = a string holding a copy of text; null gives a string without text.
inline bool Code_SetStringCopy(ScriptValue* out, const char* text) {
    return Code_SetString(out, text ? MM_STRDUP(text) : nullptr);
}

// A built-in of fixed arity reads nothing past the arguments it was given: the result starts
// as the real 0, and false (the built-in then leaves it so) when fewer than need were given.
inline bool Code_ArgsGiven(ScriptValue* result, int32_t argumentCount, const ScriptValue* arguments,
                           int32_t need) {
    Code_SetReal(result, 0);
    return argumentCount >= need && (need == 0 || arguments);
}

// Argument kinds (the low 24 bits of the kind word; flags do not change the kind).
inline bool Code_ArgIsReal(const ScriptValue& v) { return Value_Kind(&v) == VALUE_REAL; }
inline bool Code_ArgIsString(const ScriptValue& v) { return Value_Kind(&v) == VALUE_STRING; }
inline bool Code_ArgIsArray(const ScriptValue& v) { return Value_Kind(&v) == VALUE_ARRAY; }
// The text of a string argument; reals, arrays and strings without text have none (null).
inline const char* Code_ArgText(const ScriptValue& v) { return Code_ArgIsString(v) ? v.str : nullptr; }

// The exact count and the kinds of a built-in's arguments, one letter an argument in kinds:
// r a real, s a string, v either (the built-in checks it). A wrong count reports countText
// (default "Illegal argument count"), a wrong kind kindText (default "Illegal argument
// type"), neither stopping the script; false then.
inline bool Code_ArgsCheck(int32_t argumentCount, const ScriptValue* arguments, const char* kinds,
                           const char* countText = nullptr, const char* kindText = nullptr) {
    int32_t need = 0;
    while (kinds[need]) ++need;
    if (argumentCount != need || (need > 0 && !arguments)) {
        Code_Error_ShowRuntime(countText ? countText : "Illegal argument count", false);
        return false;
    }
    for (int32_t i = 0; i < need; ++i) {
        bool ok = kinds[i] == 'r' ? Code_ArgIsReal(arguments[i]) : kinds[i] == 's' ? Code_ArgIsString(arguments[i]) : true;
        if (!ok) {
            Code_Error_ShowRuntime(kindText ? kindText : "Illegal argument type", false);
            return false;
        }
    }
    return true;
}

// Numeric arguments are read through the real field whatever the kind (a string's is 0).
inline float Code_ArgFloat(const ScriptValue& v) { return float(v.real); }
// A whole number that sizes or places something (a width, a count, an origin): the nearest
// integer of the argument (halves to even) when it lies from low to high. False for NaN, the
// infinities and numbers outside the range, so that no size from a script reaches an
// allocation or an integer conversion unchecked; the built-in then gives its error or its
// failure result.
inline bool Code_ArgIntIn(const ScriptValue& v, int32_t low, int32_t high, int32_t* out) {
    const double r = std::nearbyint(v.real);
    if (!(r >= double(low) && r <= double(high))) return false;
    *out = int32_t(r);
    return true;
}
// A flag argument is set at 0.5 and above.
inline bool Code_ArgFlag(const ScriptValue& v) { return v.real >= 0.5; }
