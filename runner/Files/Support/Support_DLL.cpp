// Support_DLL: the record table of defined library functions, their calls with script values
// and the external_ built-ins.
#include "Files/Support/Support_DLL.h"
#include "Files/Base/LoadSave.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <strings.h>
#include <vector>

namespace {
// One defined function, holding what DLL_Call needs to pass values and read the result. Records of
// the same resolved path share one module handle, and DLL_Free nulls it in all of them, so their
// calls can tell that the library is gone.
struct DLLFunctionRecord {
    std::string path;      // the resolved library path the record was made with
    void* module = nullptr; // null after external_free
    std::string name;
    void* address = nullptr;
    int32_t convention = 0;
    int32_t argumentCount = 0;
    // A 1 marks a text argument and a 0 a real one; only the first argumentCount entries are set.
    int32_t argumentKinds[kDLLMaxArguments] = {};
    int32_t resultKind = 0;
};

// Records are never removed: an id stays its record for the whole run.
std::vector<std::unique_ptr<DLLFunctionRecord>> g_records;

// Swaps a trailing ".dll" in any letter case for ".so", e.g. "Foo.DLL" gives "Foo.so". Any other
// name gives an empty string, which ResolvePath's search skips.
std::string SoName(const char* name) {
    size_t n = std::strlen(name);
    if (n < 4 || strcasecmp(name + n - 4, ".dll") != 0) return "";
    return std::string(name, n - 4) + ".so";
}

// Code is loaded from the program's folder only, never from the save area (which scripts and
// downloads can write); a bare library name is left to the system's search, which looks in
// neither. Anything else is refused (empty).
std::string ResolvePath(const char* name) {
    // Null and empty names are refused before any lookup.
    if (!name || !*name) return "";
    char path[1024];
    // The name as given is tried first, then its .so form. The first one present in the program's
    // folder whose mapped path is not empty is used; an empty mapping moves on to the next
    // candidate.
    for (const std::string& candidate : {std::string(name), SoName(name)}) {
        if (candidate.empty() || !LoadSave_BundleFileExists(candidate.c_str())) continue;
        if (*LoadSave_MapToBundle(path, sizeof path, candidate.c_str())) return path;
    }
    // When neither is in the folder, only a plain name is passed on unchanged: one with no slash
    // or backslash and at most 1023 characters.
    if (std::strchr(name, '/') || std::strchr(name, '\\') || std::strlen(name) > 1023) return "";
    return name;
}
} // namespace

// Two reals and one text give 8 + 8 + 4 = 20, so "f" becomes "_f@20". A null isString counts every
// argument as a real, and a null name gives "_@N".
std::string DLL_DecoratedName(const char* name, int32_t argc, const int32_t* isString) {
    int32_t bytes = 0;
    for (int32_t i = 0; i < argc; ++i) bytes += isString && isString[i] ? 4 : 8;
    return "_" + std::string(name ? name : "") + "@" + std::to_string(bytes);
}

int32_t DLL_Define(const char* path, const char* name, int32_t convention, int32_t argc, const int32_t* isString,
                   bool resultIsString) {
    // Counts outside 0..16 and a missing name are refused before any library is touched.
    if (argc < 0 || argc > kDLLMaxArguments || !name) return -1;
    // Text kinds are accepted only with four arguments or fewer; above four, any non-zero entry
    // refuses the definition.
    if (argc > 4)
        for (int32_t i = 0; i < argc; ++i)
            if (isString && isString[i]) return -1;
    std::string resolved = ResolvePath(path);
    if (resolved.empty()) return -1;
    void* module = nullptr;
    // A library already loaded by an earlier record of the same resolved path is reused. After
    // DLL_Free those records hold null, so the next definition loads the library again.
    for (const auto& r : g_records)
        if (r->path == resolved) module = r->module; // the last record of that path
    if (!module && !(module = DLL_LoadModule(resolved.c_str()))) return -1;

    // The plain export name is looked up first, then the stdcall-decorated form.
    void* address = DLL_FindExport(module, name);
    if (!address) address = DLL_FindExport(module, DLL_DecoratedName(name, argc, isString).c_str());
    if (!address) return -1; // the library stays loaded

    auto record = std::make_unique<DLLFunctionRecord>();
    record->path = resolved;
    record->module = module;
    record->name = name;
    record->address = address;
    record->convention = convention;
    record->argumentCount = argc;
    for (int32_t i = 0; i < argc; ++i) record->argumentKinds[i] = isString && isString[i] ? 1 : 0;
    record->resultKind = resultIsString ? 1 : 0;
    g_records.push_back(std::move(record));
    // Ids are table indices: the first record is 0 and each definition returns the next one.
    return int32_t(g_records.size()) - 1;
}

namespace {
// Set by DLL_SetCallsDisabled. DLL_Call reads it only after the arguments have been converted.
bool g_callsDisabled = false;
}

void DLL_SetCallsDisabled(bool disabled) { g_callsDisabled = disabled; }

void DLL_Call(int32_t id, int32_t argc, ScriptValue* args, ScriptValue* result) {
    // The result starts as the real 0, so every early return leaves a defined answer.
    Code_SetReal(result, 0);
    if (id < 0 || id >= DLL_RecordCount()) return;
    const DLLFunctionRecord& r = *g_records[id];
    // A value count that differs from the definition, a freed library or a missing argument array
    // leaves the 0 in place.
    if (argc != r.argumentCount || !r.module || (argc > 0 && !args)) return;
    DLLArgument passed[kDLLMaxArguments];
    for (int32_t i = 0; i < argc; ++i) {
        // The declared kind decides what is passed, whatever the value holds.
        bool text = argc <= 4 && r.argumentKinds[i] == 1;
        passed[i] = {text, args[i].real, Code_ArgText(args[i])};
    }
    // The check comes after conversion, so a disabled call goes through the same validation and
    // still answers 0.
    if (g_callsDisabled) return;
    double real = 0;
    const char* text = nullptr;
    // A failed invocation keeps the 0 already stored in result.
    if (!DLL_Invoke(r.address, argc, passed, r.resultKind == 1, &real, &text)) return;
    // The declared result kind, not anything the library reports, decides which of the two outputs
    // is read.
    if (r.resultKind == 1) Code_SetStringCopy(result, text);
    else Code_SetReal(result, real);
}

// path is compared with the stored resolved path. A name that ResolvePath mapped into the
// program's folder therefore matches only when it is given in its mapped form, while a bare system
// name matches as written.
void DLL_Free(const char* path) {
    if (!path) return;
    bool unloaded = false;
    for (const auto& r : g_records) {
        if (!r->module || r->path != path) continue;
        // A module shared by several records is unloaded only once. Every matching record is
        // cleared, so a call through any of them answers 0.
        if (!unloaded) DLL_UnloadModule(r->module);
        unloaded = true;
        r->module = nullptr;
    }
}

// Clearing the table resets ids, so the next definition gets 0 again; no module is unloaded here.
void DLL_FreeAll() { g_records.clear(); }

int32_t DLL_RecordCount() { return int32_t(g_records.size()); }

// ---- The built-ins ---------------------------------------------------------------------------
namespace {
// The common built-in shape: r is the result and argc/a are the arguments. The two instance
// pointers are not used by these built-ins.
#define DLL_BUILTIN(name) void name(ScriptValue* r, CInstance*, CInstance*, int32_t argc, ScriptValue* a)

// Gives "" for a value without text, so DLL_Define and ResolvePath never receive null from here.
const char* Text(const ScriptValue& v) {
    const char* t = Code_ArgText(v);
    return t ? t : "";
}

// A fixed-arity definition: dll, name, then `typed` argument types, then the result type;
// untyped forms declare `reals` real arguments.
void DefineFixed(ScriptValue* r, int32_t argc, ScriptValue* a, int32_t typed, int32_t reals) {
    // Needs exactly 3 + typed arguments: the dll, the name, the kinds, then the result kind. For
    // example, typed 2 reads its kinds from a[2] and a[3] and its result kind from a[4].
    if (!Code_ArgsGiven(r, argc, a, 3 + typed)) return;
    int32_t kinds[kDLLMaxArguments] = {};
    // A kind that rounds to 1 means text; any other value means real.
    for (int32_t i = 0; i < typed; ++i) kinds[i] = Code_RoundDouble(a[2 + i].real) == 1 ? 1 : 0;
    // The untyped forms keep all-zero kinds and declare `reals` arguments, so every argument is
    // passed as a real.
    int32_t n = typed ? typed : reals;
    bool textResult = Code_RoundDouble(a[2 + typed].real) == 1;
    // Convention 0, so the fixed forms always define cdecl functions.
    int32_t id = DLL_Define(Text(a[0]), Text(a[1]), 0, n, kinds, textResult);
    // A failed definition is reported, and its -1 is still returned as the result.
    if (id < 0) Code_Error_ShowRuntime("Error defining an external function.", false);
    Code_SetReal(r, id);
}

void CallFixed(ScriptValue* r, int32_t argc, ScriptValue* a, int32_t n) {
    // a[0] is the id; the n values after it are passed on as the arguments.
    if (!Code_ArgsGiven(r, argc, a, 1 + n)) return;
    DLL_Call(Code_RoundDouble(a[0].real), n, a + 1, r);
}
} // namespace

DLL_BUILTIN(F_ExternalDefine) {
    Code_SetReal(r, 0);
    // a[4] is the argument count, and the total must equal 5 + count, e.g. count 2 needs exactly 7
    // arguments. The int64_t sum cannot overflow for a huge count.
    int32_t count = argc >= 5 && a ? Code_RoundDouble(a[4].real) : -1;
    if (argc < 5 || !a || int64_t(count) + 5 != argc) {
        Code_Error_ShowRuntime("Wrong number of arguments to external_define()", false);
        return;
    }
    // Only the upper bound needs a check here, because a negative count can never match an argc of
    // at least 5.
    if (count > kDLLMaxArguments) {
        Code_Error_ShowRuntime("DLL functions can have at most 16 arguments", false);
        return;
    }
    int32_t kinds[kDLLMaxArguments] = {};
    for (int32_t i = 0; i < count; ++i) {
        // Type 1 is text and other values are real. Above four arguments, any non-zero type
        // refuses the whole definition.
        int32_t type = Code_RoundDouble(a[5 + i].real);
        if (count > 4 && type != 0) {
            Code_Error_ShowRuntime("DLL functions with more than 4 arguments cannot have string arguments", false);
            return;
        }
        kinds[i] = type == 1 ? 1 : 0;
    }
    // a[2] is the convention and a[3] the result type, where 1 means text.
    int32_t id = DLL_Define(Text(a[0]), Text(a[1]), Code_RoundDouble(a[2].real), count, kinds,
                            Code_RoundDouble(a[3].real) == 1);
    if (id < 0) Code_Error_ShowRuntime("Error defining an external function.", false);
    Code_SetReal(r, id);
}

DLL_BUILTIN(F_ExternalCall) {
    if (!Code_ArgsGiven(r, argc, a, 1)) return;
    // The call's own count is passed on; DLL_Call silently answers 0 if it differs from the
    // definition.
    DLL_Call(Code_RoundDouble(a[0].real), argc - 1, a + 1, r);
}

DLL_BUILTIN(F_ExternalFree) {
    if (!Code_ArgsGiven(r, argc, a, 1)) return;
    // A value without text frees nothing.
    if (const char* path = Code_ArgText(a[0])) DLL_Free(path);
}

// Typed definitions with zero to four argument kinds.
DLL_BUILTIN(F_ExternalDefine0) { DefineFixed(r, argc, a, 0, 0); }
DLL_BUILTIN(F_ExternalDefine1) { DefineFixed(r, argc, a, 1, 0); }
DLL_BUILTIN(F_ExternalDefine2) { DefineFixed(r, argc, a, 2, 0); }
DLL_BUILTIN(F_ExternalDefine3) { DefineFixed(r, argc, a, 3, 0); }
DLL_BUILTIN(F_ExternalDefine4) { DefineFixed(r, argc, a, 4, 0); }
// Untyped definitions with five to eight real arguments.
DLL_BUILTIN(F_ExternalDefine5) { DefineFixed(r, argc, a, 0, 5); }
DLL_BUILTIN(F_ExternalDefine6) { DefineFixed(r, argc, a, 0, 6); }
DLL_BUILTIN(F_ExternalDefine7) { DefineFixed(r, argc, a, 0, 7); }
DLL_BUILTIN(F_ExternalDefine8) { DefineFixed(r, argc, a, 0, 8); }
// Calls with a fixed number of arguments after the id.
DLL_BUILTIN(F_ExternalCall0) { CallFixed(r, argc, a, 0); }
DLL_BUILTIN(F_ExternalCall1) { CallFixed(r, argc, a, 1); }
DLL_BUILTIN(F_ExternalCall2) { CallFixed(r, argc, a, 2); }
DLL_BUILTIN(F_ExternalCall3) { CallFixed(r, argc, a, 3); }
DLL_BUILTIN(F_ExternalCall4) { CallFixed(r, argc, a, 4); }
DLL_BUILTIN(F_ExternalCall5) { CallFixed(r, argc, a, 5); }
DLL_BUILTIN(F_ExternalCall6) { CallFixed(r, argc, a, 6); }
DLL_BUILTIN(F_ExternalCall7) { CallFixed(r, argc, a, 7); }
DLL_BUILTIN(F_ExternalCall8) { CallFixed(r, argc, a, 8); }
