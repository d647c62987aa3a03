// Function_FileSystem: file names taken apart by the Windows rules (both separators, drive
// letters), programs started without a shell, the command line, the environment, and the
// registry built-ins over a name/value store that lives in memory for the run.
#include "Files/Base/Common.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Console.h"
#include "Files/Function/Function_File.h"
#include "Files/Platform/Function_FileM.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <utility>
#include <vector>

namespace {
// The text of argument i, or "" when fewer arguments were given, the array is null or Code_ArgText
// yields null, so every caller gets a usable C string; with no arguments the filename built-ins
// work on "".
const char* Arg(int32_t argumentCount, const ScriptValue* arguments, int32_t i) {
    const char* t = argumentCount > i && arguments ? Code_ArgText(arguments[i]) : nullptr;
    return t ? t : "";
}

// Position of the last backslash, else of the last slash; npos when there is neither.
size_t LastSeparator(const std::string& p) {
    // A backslash anywhere wins over any slash, even a later one: for "a\b/c" the separator is at
    // 1, so the name is "b/c" and the folder "a".
    size_t b = p.rfind('\\');
    return b != std::string::npos ? b : p.rfind('/');
}

// Everything before the separator, without it: "C:\dir\f.txt" gives "C:\dir"; with no separator
// the result is "", so "C:f.txt" has no path.
std::string Path(const std::string& p) {
    size_t at = LastSeparator(p);
    return at == std::string::npos ? std::string() : p.substr(0, at);
}

// The file-name part after the drive and folders, as the path splitter sees it.
std::string NamePart(const std::string& p) {
    // Unlike LastSeparator this takes whichever separator comes last: for "a\b/c" it yields "c".
    size_t at = p.find_last_of("\\/");
    std::string rest = at == std::string::npos ? p : p.substr(at + 1);
    // A drive prefix is only stripped when there is no separator, as in "C:x.txt" giving "x.txt";
    // with a separator the drive already lies before it.
    if (at == std::string::npos && rest.size() >= 2 && rest[1] == ':') rest = rest.substr(2);
    return rest;
}

struct RegistryEntry {
    std::string name, value;
};
// A function-local static, so the store is built on first use and shared by every registry
// built-in.
std::vector<RegistryEntry>& Registry() {
    static std::vector<RegistryEntry> entries;
    return entries;
}
// Linear scan with a case-blind compare, so "Score" and "score" name one entry; the first match is
// returned.
RegistryEntry* Registry_Find(const char* name) {
    for (RegistryEntry& e : Registry())
        if (::strcasecmp(e.name.c_str(), name) == 0) return &e;
    return nullptr;
}
// Overwrites an existing value in place, so a name is stored at most once.
void Registry_SetValue(const char* name, const char* value) {
    RegistryEntry* e = Registry_Find(name);
    if (!e) {
        // The new entry is appended with an empty value and then filled below; a pointer from
        // Registry_Find may not survive this push_back, so callers use it at once.
        Registry().push_back({name, ""});
        e = &Registry().back();
    }
    e->value = value;
}
} // namespace

#define FILE_BUILTIN(name) \
    void name(ScriptValue* result, CInstance*, CInstance*, int32_t argumentCount, ScriptValue* arguments)

// Text after LastSeparator: "C:\a\b.txt" gives "b.txt"; with no separator the whole string comes
// back, drive included, unlike NamePart.
FILE_BUILTIN(F_FilenameName) {
    std::string p = Arg(argumentCount, arguments, 0);
    size_t at = LastSeparator(p);
    Code_SetStringCopy(result, (at == std::string::npos ? p : p.substr(at + 1)).c_str());
}

FILE_BUILTIN(F_FilenamePath) {
    Code_SetStringCopy(result, Path(Arg(argumentCount, arguments, 0)).c_str());
}

// Path already drops one separator; a doubled one is dropped too: "a\\b" gives Path "a\", then
// "a".
FILE_BUILTIN(F_FilenameDir) {
    std::string p = Path(Arg(argumentCount, arguments, 0));
    if (!p.empty() && (p.back() == '\\' || p.back() == '/')) p.pop_back();
    Code_SetStringCopy(result, p.c_str());
}

// The first two characters only when they are a letter and a colon: "c:\x" gives "c:", "1:\x"
// gives "".
FILE_BUILTIN(F_FilenameDrive) {
    std::string p = Arg(argumentCount, arguments, 0);
    bool drive = p.size() >= 2 && p[1] == ':' &&
                 ((p[0] >= 'a' && p[0] <= 'z') || (p[0] >= 'A' && p[0] <= 'Z'));
    Code_SetStringCopy(result, drive ? p.substr(0, 2).c_str() : "");
}

// From the last dot of the name part, dot included: "a.tar.gz" gives ".gz"; a dot only in a folder
// name, as in "v2.0\file", gives "".
FILE_BUILTIN(F_FilenameExt) {
    std::string name = NamePart(Arg(argumentCount, arguments, 0));
    size_t dot = name.rfind('.');
    Code_SetStringCopy(result, dot == std::string::npos ? "" : name.substr(dot).c_str());
}

// With fewer than two arguments the result is "". Without a dot in the path a dot is added:
// ("file", "txt") gives "file.txt"; with one, the new text replaces from the dot on: ("a.txt",
// ".bak") gives "a.bak".
FILE_BUILTIN(F_FilenameChangeExt) {
    if (argumentCount < 2 || !arguments) return (void)Code_SetStringCopy(result, "");
    std::string p = Arg(argumentCount, arguments, 0), ext = Arg(argumentCount, arguments, 1);
    size_t dot = p.rfind('.');
    Code_SetStringCopy(result, (dot == std::string::npos ? p + "." + ext : p.substr(0, dot) + ext).c_str());
}

FILE_BUILTIN(F_ExecuteProgram) {
    const char* program = Arg(argumentCount, arguments, 0);
    // The wait flag is the optional third argument; when absent the call does not wait.
    bool wait = argumentCount > 2 && arguments && Code_ArgFlag(arguments[2]);
    bool started = File_ExecuteProgram(program, Arg(argumentCount, arguments, 1), nullptr, wait);
    if (!started) TraceConsole->Output("Cannot execute %s\n", program);
    // 0 when the program started, -1 (after a console line) when it did not.
    Code_SetReal(result, started ? 0 : -1);
}

FILE_BUILTIN(F_ExecuteShell) {
    const char* file = Arg(argumentCount, arguments, 0);
    bool started = File_ShellExecute(file);
    if (!started) TraceConsole->Output("Cannot execute %s\n", file);
    Code_SetReal(result, started ? 0 : -1);
}

FILE_BUILTIN(F_ParameterCount) {
    (void)argumentCount;
    (void)arguments;
    Code_SetReal(result, double(File_CommandLineWords().size()));
}

FILE_BUILTIN(F_ParameterString) {
    std::vector<std::string> words = File_CommandLineWords();
    // The index is rounded then truncated to an integer, so 1.4 reads word 1; a missing, negative
    // or too large index gives "".
    int32_t n = argumentCount > 0 && arguments ? Code_TruncToInt(Code_RoundDouble(arguments[0].real)) : -1;
    Code_SetStringCopy(result, n >= 0 && size_t(n) < words.size() ? words[size_t(n)].c_str() : "");
}

FILE_BUILTIN(F_EnvironmentGetVariable) {
    // An unset variable reads as "".
    const char* value = std::getenv(Arg(argumentCount, arguments, 0));
    Code_SetStringCopy(result, value ? value : "");
}

FILE_BUILTIN(F_RegistryWriteString) {
    Code_SetReal(result, 0);
    Registry_SetValue(Arg(argumentCount, arguments, 0), Arg(argumentCount, arguments, 1));
}

// The number is stored as text with six decimals: 2.5 becomes "2.500000"; 400 bytes hold the
// widest double printed by "%f"; a missing value stores "0.000000".
FILE_BUILTIN(F_RegistryWriteReal) {
    Code_SetReal(result, 0);
    char text[400];
    std::snprintf(text, sizeof text, "%f", argumentCount > 1 && arguments ? arguments[1].real : 0.0);
    Registry_SetValue(Arg(argumentCount, arguments, 0), text);
}

FILE_BUILTIN(F_RegistryReadString) {
    RegistryEntry* e = Registry_Find(Arg(argumentCount, arguments, 0));
    Code_SetStringCopy(result, e ? e->value.c_str() : "");
}

// 0 for a missing name; otherwise leading whitespace is skipped and the number at the start of the
// stored text is read.
FILE_BUILTIN(F_RegistryReadReal) {
    Code_SetReal(result, 0);
    RegistryEntry* e = Registry_Find(Arg(argumentCount, arguments, 0));
    if (!e) return;
    const char* p = e->value.c_str();
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f') ++p;
    double v;
    Common_ReadDecimalPrefix(p, p + std::strlen(p), &v);
    Code_SetReal(result, v);
}

FILE_BUILTIN(F_RegistryExists) {
    // 1 when the name is stored, 0 otherwise.
    Code_SetReal(result, Registry_Find(Arg(argumentCount, arguments, 0)) ? 1 : 0);
}

// The forms with a key path name a real registry, which this system does not have.
FILE_BUILTIN(F_RegistryWriteStringExt) { Code_ArgsGiven(result, argumentCount, arguments, 0); }
FILE_BUILTIN(F_RegistryWriteRealExt) { Code_ArgsGiven(result, argumentCount, arguments, 0); }
// Always "", whatever arguments are given.
FILE_BUILTIN(F_RegistryReadStringExt) {
    (void)argumentCount;
    (void)arguments;
    Code_SetStringCopy(result, "");
}
FILE_BUILTIN(F_RegistryReadRealExt) { Code_ArgsGiven(result, argumentCount, arguments, 0); }
FILE_BUILTIN(F_RegistryExistsExt) { Code_ArgsGiven(result, argumentCount, arguments, 0); }
FILE_BUILTIN(F_RegistrySetRoot) { Code_ArgsGiven(result, argumentCount, arguments, 0); }
