// Function_FileIni: the ini built-ins on the scripts' one open INI document. Each checks the
// open document first and its arguments second; the errors do not stop the script.
#include "Files/Base/Common.h"
#include "Files/Base/IniFile.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Function/Function_File.h"

#include <cstring>

namespace {
// Returns true after a non-fatal runtime error when no INI document is open. Callers then return
// early, so the result they already set to 0 stands. The delete built-ins pass their own text
// about changing the document.
bool NoDocument(const char* text = "Trying to read from undefined INI file") {
    if (Ini_Current()) return false;
    Code_Error_ShowRuntime(text, false);
    return true;
}

// True only for exactly need arguments, each a string, with no extra or missing argument. For
// example, ini_read_string with four arguments fails here.
bool AllStrings(int32_t argumentCount, const ScriptValue* arguments, int32_t need) {
    if (argumentCount != need || !arguments) return false;
    for (int32_t i = 0; i < need; ++i)
        if (!Code_ArgIsString(arguments[i])) return false;
    return true;
}

// Argument i's text when the call has it; null otherwise (names that find nothing).
const char* Text(int32_t argumentCount, const ScriptValue* arguments, int32_t i) {
    // A missing argument gives null rather than an empty string, and the lookup and delete calls
    // below take it as a name that matches nothing.
    return argumentCount > i && arguments ? Code_ArgText(arguments[i]) : nullptr;
}
} // namespace

#define INI_BUILTIN(name) \
    void name(ScriptValue* result, CInstance*, CInstance*, int32_t argumentCount, ScriptValue* arguments)

INI_BUILTIN(F_IniOpen) {
    Code_SetReal(result, 0);
    Ini_Open(Text(argumentCount, arguments, 0));
}

INI_BUILTIN(F_IniOpenFromString) {
    Code_SetReal(result, 0);
    Ini_OpenFromString(Text(argumentCount, arguments, 0));
}

INI_BUILTIN(F_IniClose) {
    (void)argumentCount;
    (void)arguments;
    char* text = Ini_Close();
    // Ini_Close's text becomes the result; when it gives null, a duplicated empty string stands
    // in, so both branches hand over allocated text.
    Code_SetString(result, text ? text : MM_STRDUP(""));
}

INI_BUILTIN(F_IniReadString) {
    Code_SetReal(result, 0);
    if (NoDocument()) return;
    if (!AllStrings(argumentCount, arguments, 3)) {
        Code_SetStringCopy(result, "");
        return Code_Error_ShowRuntime("ini_read_string wrong type of arguments", false);
    }
    Code_SetStringCopy(result, Ini_Current()->ReadString(arguments[0].str, arguments[1].str, arguments[2].str));
}

INI_BUILTIN(F_IniReadReal) {
    Code_SetReal(result, 0);
    // Unlike the other readers and writers, this one does not call NoDocument first; it checks
    // only the arguments and leaves the open document to Ini_ReadReal.
    if (argumentCount != 3 || !arguments || !Code_ArgIsString(arguments[0]) || !Code_ArgIsString(arguments[1]))
        return Code_Error_ShowRuntime("ini_read_real wrong type of arguments", false);
    double fallback = arguments[2].real;
    // A real default is used as it is. Any other value has its leading whitespace skipped and its
    // decimal prefix read, so "\t3.5kg" is read from "3.5kg".
    if (!Code_ArgIsReal(arguments[2])) {
        const char* p = Code_ArgText(arguments[2]);
        if (!p) p = "";
        while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f') ++p;
        Common_ReadDecimalPrefix(p, p + std::strlen(p), &fallback);
    }
    Code_SetReal(result, Ini_ReadReal(arguments[0].str, arguments[1].str, fallback));
}

INI_BUILTIN(F_IniWriteString) {
    Code_SetReal(result, 0);
    if (NoDocument()) return;
    // The value must already be a string; a real is refused with an error, not converted.
    if (!AllStrings(argumentCount, arguments, 3))
        return Code_Error_ShowRuntime("Wrong argument types for ini_write_string", false);
    Ini_Current()->WriteString(arguments[0].str, arguments[1].str, arguments[2].str);
}

INI_BUILTIN(F_IniWriteReal) {
    Code_SetReal(result, 0);
    if (NoDocument()) return;
    // The reverse of ini_write_string: here the value must be a real, and a string value is
    // refused.
    if (argumentCount != 3 || !arguments || !Code_ArgIsString(arguments[0]) || !Code_ArgIsString(arguments[1]) ||
        !Code_ArgIsReal(arguments[2]))
        return Code_Error_ShowRuntime("Wrong argument types for ini_write_real", false);
    Ini_WriteReal(arguments[0].str, arguments[1].str, arguments[2].real);
}

INI_BUILTIN(F_IniKeyExists) {
    Code_SetReal(result, 0);
    if (NoDocument()) return;
    // Missing section or key arguments reach FindKey as null, so the result stays 0.
    IniFile::Key* k =
        Ini_Current()->FindKey(Text(argumentCount, arguments, 0), Text(argumentCount, arguments, 1));
    Code_SetReal(result, k ? 1 : 0);
}

INI_BUILTIN(F_IniSectionExists) {
    Code_SetReal(result, 0);
    if (NoDocument()) return;
    Code_SetReal(result, Ini_Current()->FindSection(Text(argumentCount, arguments, 0)) ? 1 : 0);
}

INI_BUILTIN(F_IniKeyDelete) {
    Code_SetReal(result, 0);
    if (NoDocument("Trying to change undefined INI file")) return;
    // The section comes first, then the key; either one may be null when the call omits it.
    Ini_Current()->DeleteKey(Text(argumentCount, arguments, 0), Text(argumentCount, arguments, 1));
}

INI_BUILTIN(F_IniSectionDelete) {
    Code_SetReal(result, 0);
    if (NoDocument("Trying to change undefined INI file")) return;
    Ini_Current()->DeleteSection(Text(argumentCount, arguments, 0));
}
