// Support_DLL: functions of shared libraries that scripts and extension packages call: the
// records made by definitions, the calls with script values, and the external_ built-ins.
#pragma once
#include "Files/Code/Code_Function.h"

#include <cstdint>
#include <string>

struct ScriptValue;

constexpr int32_t kDLLMaxArguments = 16;

// Records a function of a library: its path is looked up in the program's folder (a name with
// ".dll" also as ".so"); a bare name not found there goes to the system's library search, and
// any other name is refused. convention 1 stdcall, other values cdecl (the same call on this
// machine); isString[k] is 1 for a text argument. The record's id, or -1 when the library or
// the function cannot be found or more than 4 arguments include a text. Reports nothing.
int32_t DLL_Define(const char* path, const char* name, int32_t convention, int32_t argc, const int32_t* isString,
                   bool resultIsString);
// Calls record id with argc values; result is the real 0 unless the record exists, its library
// is loaded and argc is its argument count. Text positions pass the value's text (null for a
// value without one), real positions its real. With "-ext" nothing is called.
void DLL_Call(int32_t id, int32_t argc, ScriptValue* args, ScriptValue* result);
// With calls disabled (the "-ext" switch) DLL_Call checks its arguments and answers 0 without
// calling the library; start-up sets it from the command line.
void DLL_SetCallsDisabled(bool disabled);
// Unloads the library of every record whose stored path is exactly path; their calls then
// answer 0 until a new definition loads it again.
void DLL_Free(const char* path);
// The name a 32-bit stdcall export carries: "_name@N", N the bytes of its arguments on the
// stack (8 a real, 4 a text). Looked up when the plain name is missing.
std::string DLL_DecoratedName(const char* name, int32_t argc, const int32_t* isString);
// Frees every record at exit (the libraries stay loaded).
void DLL_FreeAll();
// Records made so far (the next id).
int32_t DLL_RecordCount();

// The platform part (Support_DLLM): a library by path (".dll" tried as ".so" too), one of its
// exports, an unload, and a call of up to 16 doubles or text pointers.
struct DLLArgument {
    bool isText;
    double real;
    const char* text;
};
void* DLL_LoadModule(const char* path);
void* DLL_FindExport(void* module, const char* name);
void DLL_UnloadModule(void* module);
bool DLL_Invoke(void* function, int32_t argc, const DLLArgument* args, bool resultIsText, double* real,
                const char** text);

// The built-ins of the Misc family (left out in Steam mode).
BuiltinSignature F_ExternalDefine, F_ExternalCall, F_ExternalFree;
BuiltinSignature F_ExternalDefine0, F_ExternalDefine1, F_ExternalDefine2, F_ExternalDefine3, F_ExternalDefine4;
BuiltinSignature F_ExternalDefine5, F_ExternalDefine6, F_ExternalDefine7, F_ExternalDefine8;
BuiltinSignature F_ExternalCall0, F_ExternalCall1, F_ExternalCall2, F_ExternalCall3, F_ExternalCall4;
BuiltinSignature F_ExternalCall5, F_ExternalCall6, F_ExternalCall7, F_ExternalCall8;
