// Function_File: numbered binary and text files, the legacy file of slot 0, files and folders,
// and the registration of the whole file family (the file search is Function_FileFind.cpp).
//
// Every name a script gives passes through the save-area mappings: reads take the save area's
// copy, else the program folder's; writes go to the save area only (the program folder is
// read-only, so a file there that is opened for writing is first copied into the save area).
// Text written to disk has CR LF line ends.
#include "Files/Function/Function_File.h"
#include "Files/Base/LoadSave.h"
#include "Files/Base/LoadSaveFOpen.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Support/Support_Http.h"
#include "Files/Support/Support_Json.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
// Both slot tables have this many entries: binary files are handed out from slot 1, and text slot
// 0 is kept for the legacy file, so at most 31 numbered files of each kind are open at once.
constexpr int32_t kSlots = 32;
// Size of the buffer each mapped path is written into before it becomes a std::string.
constexpr int32_t kPathSize = 1024;
// Cap on the characters one line read returns; a longer line is left in the file for the next
// call.
constexpr int32_t kLineMax = 32768;

// One open binary file: mode 0 reads through the in-memory copy in memory, while the write modes
// and a rewritten file use the disk handle in file, so only one of the two is set while the slot
// is in use.
struct BinarySlot {
    bool used;
    // F_FileBinOpen turns any requested mode other than 0 or 1 into 2.
    int32_t mode; // 0 read (in memory), 1 write, 2 read and write
    char* name;  // the mapped path
    // Kept so F_FileBinRewrite can map a file that was opened for reading from the program folder
    // to a save-area path.
    char* given; // the name the script gave
    MemFile* memory;
    std::FILE* file;
};
// Numbered slots read through memory and write through file; slot 0, the legacy file, uses file in
// both states.
struct TextSlot {
    int32_t state; // 0 closed, 1 reading, 2 writing
    char* name;
    MemFile* memory;
    std::FILE* file;
    // Set when LegacyGetc or F_FileReadReal meets the end, and read by F_FileEof together with
    // feof.
    bool legacyEof; // slot 0: a read met the end
};
// Globals start zeroed, so every slot starts unused or closed; File_RegisterFunctions resets them
// again.
BinarySlot g_binary[kSlots];
TextSlot g_text[kSlots];

// Script ids and modes arrive as reals; the value goes through Code_RoundDouble and is then
// truncated to an int.
int32_t Int(const ScriptValue& v) { return Code_TruncToInt(Code_RoundDouble(v.real)); }

// Gives "" when the argument is absent, the array is null or the value has no text, so callers can
// strlen or map the result without a null check.
const char* Arg(int32_t argumentCount, const ScriptValue* arguments, int32_t i) {
    const char* t = argumentCount > i && arguments ? Code_ArgText(arguments[i]) : nullptr;
    return t ? t : "";
}

// An empty result means no save-area path was produced, and every caller treats that as failure.
std::string SaveMap(const char* name) {
    char out[kPathSize];
    return LoadSave_MapToSaveArea(out, sizeof out, name);
}
std::string BundleMap(const char* name) {
    char out[kPathSize];
    return LoadSave_MapToBundle(out, sizeof out, name);
}
// The path a name is read from: the save area's when it exists there, else the program
// folder's when it exists there, else "".
std::string ReadPath(const char* name) {
    // The save area is checked first, so a copy the script has written hides the program folder's
    // original.
    if (LoadSave_SaveFileExists(name)) return SaveMap(name);
    if (LoadSave_BundleFileExists(name)) return BundleMap(name);
    return "";
}

// The save-area path for writing name, its folders made; a file that so far exists only in
// the program folder is copied there first when keep is set (it is opened to be changed).
std::string WritePath(const char* name, bool keep) {
    // An empty mapping is returned at once, before any folder is made or any file is copied.
    std::string path = SaveMap(name);
    if (path.empty()) return path;
    File_CreateDirectoryFor(path.c_str());
    // The copy is made only when the save area has no file yet, so an existing save copy is never
    // overwritten by the original.
    if (keep && !LoadSave_SaveFileExists(name) && LoadSave_BundleFileExists(name)) {
        int32_t size = 0;
        // If the program folder's bytes cannot be read, nothing is copied but the path is still
        // returned, so the caller opens or creates the file in the save area.
        if (uint8_t* bytes = LoadSave_ReadBundleFile(name, &size)) {
            LoadSave_WriteFile(name, bytes, size);
            MemoryManager_Free(bytes);
        }
    }
    return path;
}

// Writes bytes with each LF as CR LF.
void WriteText(std::FILE* f, const char* text, size_t n) {
    // Copies the runs between LFs and writes CR LF in place of each LF; for "a\nb" it writes "a",
    // then "\r\n", then "b" from index 2.
    size_t from = 0;
    for (size_t i = 0; i < n; ++i)
        if (text[i] == '\n') {
            std::fwrite(text + from, 1, i - from, f);
            std::fwrite("\r\n", 1, 2, f);
            from = i + 1;
        }
    // The tail after the last LF, or the whole text when it holds none.
    std::fwrite(text + from, 1, n - from, f);
}

bool IsFolder(const std::string& path) {
    struct stat st;
    // An empty path is rejected before stat is called.
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void CloseBinary(BinarySlot& s) {
    MemFile_Close(s.memory);
    if (s.file) std::fclose(s.file);
    MemoryManager_Free(s.name);
    MemoryManager_Free(s.given);
    // Resetting after the frees leaves used false and every pointer null, so the slot can be
    // opened again.
    s = BinarySlot{};
}

void CloseText(TextSlot& s) {
    MemFile_Close(s.memory);
    if (s.file) std::fclose(s.file);
    MemoryManager_Free(s.name);
    s = TextSlot{};
}

BinarySlot* OpenBinary(int32_t argumentCount, const ScriptValue* arguments) {
    // A missing argument becomes -1, which fails the range check below.
    int32_t id = argumentCount > 0 && arguments ? Int(arguments[0]) : -1;
    // F_FileBinOpen never hands out slot 0, so id 0 always reports that the file is not opened.
    if (id < 0 || id >= kSlots || !g_binary[id].used) {
        Code_Error_ShowRuntime("File is not opened.", false);
        return nullptr;
    }
    return &g_binary[id];
}

// The search starts at 1 because slot 0 belongs to the legacy built-ins.
int32_t FreeTextSlot() {
    for (int32_t i = 1; i < kSlots; ++i)
        if (g_text[i].state == 0) return i;
    Code_Error_ShowRuntime("Cannot open another file (maximum exceeded).", false);
    return -1;
}

TextSlot* TextFor(int32_t argumentCount, const ScriptValue* arguments, int32_t state) {
    int32_t id = argumentCount > 0 && arguments ? Int(arguments[0]) : -1;
    // The slot must be in exactly the asked state, so a read built-in rejects a slot opened for
    // writing and the other way round; slot 0 is outside the range.
    if (id < 1 || id >= kSlots || g_text[id].state != state) {
        Code_Error_ShowRuntime(state == 1 ? "File is not opened for reading." : "File not opened for writing.", false);
        return nullptr;
    }
    return &g_text[id];
}

// Slot 0 of the legacy built-ins when it is open in that state, else the error text.
TextSlot* Legacy(int32_t state, const char* error) {
    // The handle is checked too, so a slot whose open failed counts as closed.
    if (g_text[0].state != state || !g_text[0].file) {
        Code_Error_ShowRuntime(error, false);
        return nullptr;
    }
    return &g_text[0];
}

// A byte of the legacy file as text mode reads it (CR LF arrives as LF); EOF at the end.
int LegacyGetc(TextSlot& s) {
    // POSIX fopen does not translate line ends, so this folds them here: "a\r\nb" is read as 'a',
    // '\n', 'b'. A CR followed by another byte pushes that byte back and returns the CR.
    int c = std::fgetc(s.file);
    if (c == '\r') {
        int d = std::fgetc(s.file);
        if (d == '\n') return '\n';
        if (d != EOF) std::ungetc(d, s.file);
    }
    // A CR that is the last byte is returned as CR, and the EOF read after it does not set the
    // flag; F_FileEof still sees it through feof.
    if (c == EOF) s.legacyEof = true;
    return c;
}
} // namespace

// Declares each built-in with the shared signature; the two instance pointers are left unnamed
// because no file built-in uses them.
#define FILE_BUILTIN(name) \
    void name(ScriptValue* result, CInstance*, CInstance*, int32_t argumentCount, ScriptValue* arguments)

// ---- Binary files ----------------------------------------------------------------------------

FILE_BUILTIN(F_FileBinOpen) {
    // -1 stays the result on every failure path below.
    Code_SetReal(result, -1);
    int32_t id = 1;
    while (id < kSlots && g_binary[id].used) ++id;
    if (id >= kSlots) return Code_Error_ShowRuntime("Cannot open another file (maximum exceeded).", false);
    BinarySlot& s = g_binary[id];
    // Clears any leftovers in the chosen slot before it is filled.
    CloseBinary(s);
    const char* name = Arg(argumentCount, arguments, 0);
    // The mode defaults to 0 (read) when no second argument is given.
    int32_t mode = argumentCount > 1 && arguments ? Int(arguments[1]) : 0;
    std::string path;
    // Reading takes the whole file into memory from the save area or the program folder. The write
    // modes go to the save area, and every mode but 1 keeps a program-folder original.
    if (mode == 0) {
        path = ReadPath(name);
        s.memory = path.empty() ? nullptr : MemFile_Open(path.c_str(), "rb");
    } else {
        path = WritePath(name, mode != 1);
        if (!path.empty()) {
            if (mode == 1) {
                // Mode 1 truncates the file or creates it.
                s.file = std::fopen(path.c_str(), "wb");
            } else {
                // Read-and-write keeps the existing bytes; when the file does not exist, the w+b
                // mode creates it empty.
                s.file = std::fopen(path.c_str(), "r+b");
                if (!s.file) s.file = std::fopen(path.c_str(), "w+b");
            }
        }
    }
    // Failure is only logged to the console, not raised as a runtime error, and the result stays
    // -1.
    if (!s.memory && !s.file) {
        TraceConsole->Output("Error opening binary file %s\n", name);
        return;
    }
    s.used = true;
    s.mode = mode == 0 || mode == 1 ? mode : 2;
    // name holds the mapped path, and given holds the script's own name.
    s.name = MM_STRDUP(path.c_str());
    s.given = MM_STRDUP(name);
    Code_SetReal(result, id);
}

FILE_BUILTIN(F_FileBinRewrite) {
    // Returns 0 in every case, including failure.
    Code_SetReal(result, 0);
    int32_t id = argumentCount > 0 && arguments ? Int(arguments[0]) : -1;
    if (id < 0 || id >= kSlots || !g_binary[id].used)
        return Code_Error_ShowRuntime("Trying to rewrite unopened file.", false);
    BinarySlot& s = g_binary[id];
    MemFile_Close(s.memory);
    s.memory = nullptr;
    if (s.file) std::fclose(s.file);
    s.file = nullptr;
    // A file read from the program folder is rewritten in the save area.
    std::string path = s.mode == 0 ? WritePath(s.given, false) : std::string(s.name);
    // The wb+ mode truncates, so the file is empty after a rewrite.
    s.file = path.empty() ? nullptr : std::fopen(path.c_str(), "wb+");
    s.mode = 1;
    // When the reopen fails, the whole slot is closed and the id stops being valid.
    if (!s.file) return CloseBinary(s);
    MemoryManager_Free(s.name);
    s.name = MM_STRDUP(path.c_str());
}

FILE_BUILTIN(F_FileBinClose) {
    Code_SetReal(result, 0);
    int32_t id = argumentCount > 0 && arguments ? Int(arguments[0]) : -1;
    if (id < 0 || id >= kSlots || !g_binary[id].used)
        return Code_Error_ShowRuntime("Trying to close unopened file.", false);
    CloseBinary(g_binary[id]);
}

FILE_BUILTIN(F_FileBinPosition) {
    Code_SetReal(result, 0);
    BinarySlot* s = OpenBinary(argumentCount, arguments);
    if (!s) return;
    // An in-memory file reports its own position, and a disk file reports ftell.
    Code_SetReal(result, s->memory ? MemFile_Tell(s->memory) : double(std::ftell(s->file)));
}

FILE_BUILTIN(F_FileBinSize) {
    Code_SetReal(result, 0);
    BinarySlot* s = OpenBinary(argumentCount, arguments);
    if (!s) return;
    // An in-memory file knows its size without any seeking.
    if (s->memory) return (void)Code_SetReal(result, s->memory->size);
    // The position is saved and restored around the seek to the end, so asking for the size does
    // not move later reads or writes.
    long at = std::ftell(s->file);
    std::fseek(s->file, 0, SEEK_END);
    long size = std::ftell(s->file);
    std::fseek(s->file, at, SEEK_SET);
    Code_SetReal(result, double(size));
}

FILE_BUILTIN(F_FileBinSeek) {
    Code_SetReal(result, 0);
    BinarySlot* s = OpenBinary(argumentCount, arguments);
    if (!s) return;
    int32_t to = argumentCount > 1 ? Int(arguments[1]) : 0;
    // The in-memory file passes the offset straight to MemFile_Seek, while a disk file ignores a
    // negative offset.
    if (s->memory) MemFile_Seek(s->memory, to, 0);
    else if (to >= 0) std::fseek(s->file, to, SEEK_SET);
}

FILE_BUILTIN(F_FileBinReadByte) {
    Code_SetReal(result, 0);
    BinarySlot* s = OpenBinary(argumentCount, arguments);
    if (!s) return;
    int c = EOF;
    // Mode 1 has nothing to read from, so c stays EOF and the error below is shown.
    if (s->mode == 0) {
        uint8_t b;
        if (MemFile_Read(&b, 1, 1, s->memory) == 1) c = b;
    } else if (s->mode == 2) {
        c = std::fgetc(s->file);
    }
    // The end of the file also reports this error, and the result stays 0.
    if (c == EOF) return Code_Error_ShowRuntime("Error reading byte.", false);
    Code_SetReal(result, c);
}

FILE_BUILTIN(F_FileBinWriteByte) {
    Code_SetReal(result, 0);
    BinarySlot* s = OpenBinary(argumentCount, arguments);
    // A mode-0 slot has no disk handle, so writes to it are dropped without a message. Only the
    // low 8 bits are written: 300 becomes 44 and -1 becomes 255.
    if (!s || s->mode == 0 || argumentCount < 2) return;
    std::fputc(Int(arguments[1]) & 0xFF, s->file);
}

void File_CloseAllBinaryFiles() {
    // Runs on every slot, unused ones included, and leaves every slot reset.
    for (BinarySlot& s : g_binary) CloseBinary(s);
}

// ---- Text files ------------------------------------------------------------------------------

namespace {
// The free slot for a text opened for reading from a string argument, or -1 (reported).
int32_t TextSlotForReading(int32_t argumentCount, const ScriptValue* arguments) {
    // A free slot is found before the argument is checked, so a full table reports the maximum
    // error rather than the type error.
    int32_t id = FreeTextSlot();
    // A numeric filename is refused, with only a console message.
    if (id >= 0 && (argumentCount < 1 || !arguments || !Code_ArgIsString(arguments[0]))) {
        TraceConsole->Output("ERROR!!! :: wrong type for filename\n");
        return -1;
    }
    return id;
}

// Takes ownership of f, which CloseText later closes.
void StartReading(ScriptValue* result, int32_t id, const char* name, MemFile* f) {
    TextSlot& s = g_text[id];
    s.name = MM_STRDUP(name);
    s.memory = f;
    s.state = 1;
    Code_SetReal(result, id);
}
} // namespace

FILE_BUILTIN(F_FileTextOpenFromString) {
    Code_SetReal(result, -1);
    int32_t id = TextSlotForReading(argumentCount, arguments);
    if (id < 0) return;
    const char* text = Arg(argumentCount, arguments, 0);
    // The string's own bytes become the file's content, and the text itself is stored as the
    // slot's name.
    StartReading(result, id, text, MemFile_FromBytes(text, int32_t(std::strlen(text))));
}

FILE_BUILTIN(F_FileTextOpenRead) {
    Code_SetReal(result, -1);
    int32_t id = TextSlotForReading(argumentCount, arguments);
    if (id < 0) return;
    const char* name = Arg(argumentCount, arguments, 0);
    std::string path = ReadPath(name);
    // The file is opened with MemFile_Open in rt mode.
    MemFile* f = path.empty() ? nullptr : MemFile_Open(path.c_str(), "rt");
    if (!f) {
        // The script's name is logged when no path was found, and the mapped path is logged
        // otherwise.
        TraceConsole->Output("ERROR!!! :: Failed to open file: %s\n", path.empty() ? name : path.c_str());
        return;
    }
    StartReading(result, id, path.c_str(), f);
}

namespace {
// Append keeps a program-folder original (WritePath's keep) and opens with a+ mode; plain write
// truncates with w mode.
void OpenTextForWriting(ScriptValue* result, int32_t argumentCount, ScriptValue* arguments, bool append) {
    Code_SetReal(result, -1);
    int32_t id = FreeTextSlot();
    if (id < 0) return;
    const char* name = Arg(argumentCount, arguments, 0);
    std::string path = WritePath(name, append);
    if (!append) TraceConsole->Output("Output file is %s\n", path.c_str());
    std::FILE* f = path.empty() ? nullptr : std::fopen(path.c_str(), append ? "a+" : "w");
    // An fopen failure gives no message, and the result stays -1.
    if (!f) return;
    TextSlot& s = g_text[id];
    s.name = MM_STRDUP(path.c_str());
    s.file = f;
    s.state = 2;
    Code_SetReal(result, id);
}
} // namespace

FILE_BUILTIN(F_FileTextOpenWrite) { OpenTextForWriting(result, argumentCount, arguments, false); }
FILE_BUILTIN(F_FileTextOpenAppend) { OpenTextForWriting(result, argumentCount, arguments, true); }

FILE_BUILTIN(F_FileTextClose) {
    Code_SetReal(result, 0);
    int32_t id = argumentCount > 0 && arguments ? Int(arguments[0]) : -1;
    // Any slot from 1 to 31 may be closed, even one that is already closed, because CloseText just
    // resets it; slot 0 closes only through file_close.
    if (id < 1 || id >= kSlots) return Code_Error_ShowRuntime("Trying to close unexisting text file.", false);
    CloseText(g_text[id]);
}

FILE_BUILTIN(F_FileTextReadString) {
    Code_SetReal(result, 0);
    TextSlot* s = TextFor(argumentCount, arguments, 1);
    if (!s) return;
    std::string text;
    // Reads up to a CR or LF with no length cap. The -1 seek from whence 1 leaves that line end
    // unread, so a following readln consumes it; for "ab\r\ncd" the result is "ab".
    while (!MemFile_Eof(s->memory)) {
        int32_t c = MemFile_GetChar(s->memory);
        if (c == '\r' || c == '\n') {
            MemFile_Seek(s->memory, -1, 1);
            break;
        }
        text += char(c);
    }
    Code_SetStringCopy(result, text.c_str());
}

FILE_BUILTIN(F_FileTextReadReal) {
    Code_SetReal(result, 0);
    TextSlot* s = TextFor(argumentCount, arguments, 1);
    if (!s) return;
    double v;
    // The number is parsed by MemFile_ReadReal from the slot's in-memory text.
    MemFile_ReadReal(s->memory, &v);
    Code_SetReal(result, v);
}

FILE_BUILTIN(F_FileTextReadln) {
    Code_SetReal(result, 0);
    TextSlot* s = TextFor(argumentCount, arguments, 1);
    if (!s) return;
    std::string text;
    // The returned line keeps its LF: "ab\ncd" gives "ab\n". Reading stops after kLineMax
    // characters, and the rest waits for the next call.
    while (!MemFile_Eof(s->memory) && int32_t(text.size()) < kLineMax) {
        int32_t c = MemFile_GetChar(s->memory);
        text += char(c);
        if (c == '\n') break;
    }
    Code_SetStringCopy(result, text.c_str());
}

FILE_BUILTIN(F_FileTextEof) {
    Code_SetReal(result, 0);
    TextSlot* s = TextFor(argumentCount, arguments, 1);
    // Gives 1 at the end of the in-memory text, else 0.
    if (s) Code_SetReal(result, MemFile_Eof(s->memory) ? 1 : 0);
}

FILE_BUILTIN(F_FileTextEoln) {
    Code_SetReal(result, 0);
    TextSlot* s = TextFor(argumentCount, arguments, 1);
    if (s) Code_SetReal(result, MemFile_Eoln(s->memory) ? 1 : 0);
}

FILE_BUILTIN(F_FileTextWriteString) {
    Code_SetReal(result, 0);
    TextSlot* s = TextFor(argumentCount, arguments, 2);
    if (!s) return;
    // Argument 0 is the slot id, so the text is argument 1.
    const char* text = Arg(argumentCount, arguments, 1);
    WriteText(s->file, text, std::strlen(text));
}

FILE_BUILTIN(F_FileTextWriteReal) {
    Code_SetReal(result, 0);
    TextSlot* s = TextFor(argumentCount, arguments, 2);
    if (!s || argumentCount < 2) return;
    // Each real is followed by one space, so 2.5 is written as "2.5 "; no line end is added.
    std::fprintf(s->file, "%g ", arguments[1].real);
}

FILE_BUILTIN(F_FileTextWriteln) {
    Code_SetReal(result, 0);
    TextSlot* s = TextFor(argumentCount, arguments, 2);
    // Ends the line with CR LF through WriteText.
    if (s) WriteText(s->file, "\n", 1);
}

// ---- The legacy file (slot 0) ----------------------------------------------------------------

namespace {
void OpenLegacy(int32_t argumentCount, ScriptValue* arguments, int32_t state, bool append) {
    // Any legacy file already open is closed first, so there is at most one at a time.
    CloseText(g_text[0]);
    const char* name = Arg(argumentCount, arguments, 0);
    std::string path = state == 1 ? ReadPath(name) : WritePath(name, append);
    // A failed open leaves slot 0 closed without a message, and later legacy reads and writes
    // report their error.
    if (path.empty()) return;
    // Reading uses r mode, and LegacyGetc folds the line ends. Append uses a+ mode, and write uses
    // w+ mode, which truncates.
    std::FILE* f = std::fopen(path.c_str(), state == 1 ? "r" : append ? "a+" : "w+");
    if (!f) return;
    g_text[0].file = f;
    g_text[0].state = state;
    g_text[0].name = MM_STRDUP(path.c_str());
}
} // namespace

FILE_BUILTIN(F_FileOpenRead) {
    // The open built-ins always return 0, whether or not the file opened.
    Code_SetReal(result, 0);
    OpenLegacy(argumentCount, arguments, 1, false);
}
FILE_BUILTIN(F_FileOpenWrite) {
    Code_SetReal(result, 0);
    OpenLegacy(argumentCount, arguments, 2, false);
}
FILE_BUILTIN(F_FileOpenAppend) {
    Code_SetReal(result, 0);
    OpenLegacy(argumentCount, arguments, 2, true);
}
FILE_BUILTIN(F_FileClose) {
    (void)argumentCount;
    (void)arguments;
    Code_SetReal(result, 0);
    // Closing is always allowed, even when no legacy file is open.
    CloseText(g_text[0]);
}

FILE_BUILTIN(F_FileReadString) {
    (void)argumentCount;
    (void)arguments;
    Code_SetReal(result, 0);
    TextSlot* s = Legacy(1, "File not opened for reading.");
    if (!s) return;
    std::string text;
    // Unlike file_text_read_string, the line end is consumed here, because LegacyGetc hands CR LF
    // over as one LF. The next call starts on the next line.
    while (int32_t(text.size()) < kLineMax) {
        int c = LegacyGetc(*s);
        if (c == EOF || c == '\n' || c == '\r') break;
        text += char(c);
    }
    Code_SetStringCopy(result, text.c_str());
}

FILE_BUILTIN(F_FileReadReal) {
    (void)argumentCount;
    (void)arguments;
    Code_SetReal(result, 0);
    TextSlot* s = Legacy(1, "File not opened for reading.");
    if (!s) return;
    double v = 0;
    // %lf skips leading white space first. EOF from fscanf marks the end, and an input that does
    // not match gives 0.
    int n = std::fscanf(s->file, "%lf", &v);
    if (n == EOF) s->legacyEof = true;
    Code_SetReal(result, n == 1 ? v : 0);
}

FILE_BUILTIN(F_FileReadln) {
    (void)argumentCount;
    (void)arguments;
    Code_SetReal(result, 0);
    TextSlot* s = Legacy(1, "File not opened for reading.");
    if (!s) return;
    std::string text;
    // The line is returned with a single LF even when the file has CR LF, and it is capped at
    // kLineMax characters.
    while (int32_t(text.size()) < kLineMax) {
        int c = LegacyGetc(*s);
        if (c == EOF) break;
        text += char(c);
        if (c == '\n') break;
    }
    Code_SetStringCopy(result, text.c_str());
}

FILE_BUILTIN(F_FileEof) {
    (void)argumentCount;
    (void)arguments;
    Code_SetReal(result, 0);
    TextSlot* s = Legacy(1, "File is not opened for reading.");
    // Reports 1 when either the flag or the stream's own end marker is set.
    if (s) Code_SetReal(result, s->legacyEof || std::feof(s->file) ? 1 : 0);
}

FILE_BUILTIN(F_FileWriteString) {
    Code_SetReal(result, 0);
    TextSlot* s = Legacy(2, "File not opened for writing.");
    if (!s) return;
    // The legacy file has no id, so the text is argument 0.
    const char* text = Arg(argumentCount, arguments, 0);
    WriteText(s->file, text, std::strlen(text));
}

FILE_BUILTIN(F_FileWriteReal) {
    Code_SetReal(result, 0);
    TextSlot* s = Legacy(2, "File not opened for writing.");
    // Each real takes ten columns with four decimals: 3.5 is written as "    3.5000".
    if (s && argumentCount > 0 && arguments) std::fprintf(s->file, "%10.4f", arguments[0].real);
}

FILE_BUILTIN(F_FileWriteln) {
    (void)argumentCount;
    (void)arguments;
    Code_SetReal(result, 0);
    TextSlot* s = Legacy(2, "File not opened for writing.");
    if (s) WriteText(s->file, "\n", 1);
}

// ---- Files and folders -----------------------------------------------------------------------

FILE_BUILTIN(F_FileExists) {
    const char* name = Arg(argumentCount, arguments, 0);
    // Finds a file in the save area or in the program folder.
    Code_SetReal(result, LoadSave_SaveFileExists(name) || LoadSave_BundleFileExists(name) ? 1 : 0);
}

FILE_BUILTIN(F_FileDelete) {
    Code_SetReal(result, 0);
    const char* name = Arg(argumentCount, arguments, 0);
    // Only save-area files are removed, so program-folder files always survive.
    if (LoadSave_SaveFileExists(name)) std::remove(SaveMap(name).c_str());
}

FILE_BUILTIN(F_FileRename) {
    Code_SetReal(result, 0);
    const char* from = Arg(argumentCount, arguments, 0);
    // Only a file in the save area can be renamed, and the new name is mapped into the save area
    // too.
    if (!LoadSave_SaveFileExists(from)) return;
    std::string to = SaveMap(Arg(argumentCount, arguments, 1));
    if (to.empty()) return;
    // A file in the new name's place is replaced as the crash-safe writer replaces one: not when
    // the player cannot write it, and the file put there takes its permission bits.
    std::string source = SaveMap(from);
    uint32_t mode = 0;
    if (!LoadSave_MayReplace(to.c_str(), &mode)) return;
    struct stat st;
    // The chmod is skipped when the old and new names map to the same path or nothing regular is
    // there yet.
    if (source != to && ::stat(to.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::chmod(source.c_str(), mode_t(mode));
    std::rename(source.c_str(), to.c_str());
}

FILE_BUILTIN(F_FileCopy) {
    Code_SetReal(result, -1);
    // The source may come from either place, and the copy is always written into the save area.
    const char* source = Arg(argumentCount, arguments, 0);
    std::string from = ReadPath(source);
    std::FILE* in = from.empty() ? nullptr : std::fopen(from.c_str(), "rb");
    if (!in) {
        TraceConsole->Output("Unable to open source file %s\n", source);
        return;
    }
    std::string to = SaveMap(Arg(argumentCount, arguments, 1));
    // A destination equal to the source is refused, because opening it with wb mode would truncate
    // the source before it is read.
    std::FILE* out = to.empty() || to == from ? nullptr : std::fopen(to.c_str(), "wb");
    if (!out) {
        std::fclose(in);
        return;
    }
    char block[4096];
    size_t n;
    bool ok = true;
    while ((n = std::fread(block, 1, sizeof block, in)) > 0) ok = ok && std::fwrite(block, 1, n, out) == n;
    std::fclose(in);
    // A failed fclose also counts as failure, because buffered bytes are written at that point.
    ok = std::fclose(out) == 0 && ok;
    // The result is 0 on success and -1 on any failure.
    Code_SetReal(result, ok ? 0 : -1);
}

FILE_BUILTIN(F_DirectoryExists) {
    const char* name = Arg(argumentCount, arguments, 0);
    // Finds a folder in the save area or in the program folder.
    Code_SetReal(result, IsFolder(SaveMap(name)) || IsFolder(BundleMap(name)) ? 1 : 0);
}

FILE_BUILTIN(F_DirectoryCreate) {
    Code_SetReal(result, 0);
    std::string path = SaveMap(Arg(argumentCount, arguments, 0));
    // The whole chain of folders is created inside the save area.
    if (!path.empty()) File_CreateDirectoryTree(path.c_str());
}

FILE_BUILTIN(F_FileAttributes) {
    (void)argumentCount;
    (void)arguments;
    // Always returns 0, whatever the arguments.
    Code_SetReal(result, 0);
}

// ---- Registration ----------------------------------------------------------------------------

void File_RegisterFunctions() {
    // Clears both tables at registration, so every id starts unused and closed.
    for (BinarySlot& s : g_binary) s = BinarySlot{};
    for (TextSlot& s : g_text) s = TextSlot{};
    // The registration order follows this table. In each shown file built-in, the number matches
    // how many arguments it reads, for example 2 for file_bin_seek's id and offset.
    static const BuiltinRegistration kFiles[] = {
        {"file_bin_open", F_FileBinOpen, 2},
        {"file_bin_rewrite", F_FileBinRewrite, 1},
        {"file_bin_close", F_FileBinClose, 1},
        {"file_bin_position", F_FileBinPosition, 1},
        {"file_bin_size", F_FileBinSize, 1},
        {"file_bin_seek", F_FileBinSeek, 2},
        {"file_bin_read_byte", F_FileBinReadByte, 1},
        {"file_bin_write_byte", F_FileBinWriteByte, 2},
        {"file_text_open_from_string", F_FileTextOpenFromString, 1},
        {"file_text_open_read", F_FileTextOpenRead, 1},
        {"file_text_open_write", F_FileTextOpenWrite, 1},
        {"file_text_open_append", F_FileTextOpenAppend, 1},
        {"file_text_close", F_FileTextClose, 1},
        {"file_text_read_string", F_FileTextReadString, 1},
        {"file_text_read_real", F_FileTextReadReal, 1},
        {"file_text_readln", F_FileTextReadln, 1},
        {"file_text_eof", F_FileTextEof, 1},
        {"file_text_eoln", F_FileTextEoln, 1},
        {"file_text_write_string", F_FileTextWriteString, 2},
        {"file_text_write_real", F_FileTextWriteReal, 2},
        {"file_text_writeln", F_FileTextWriteln, 1},
        {"file_open_read", F_FileOpenRead, 1},
        {"file_open_write", F_FileOpenWrite, 1},
        {"file_open_append", F_FileOpenAppend, 1},
        {"file_close", F_FileClose, 0},
        {"file_read_string", F_FileReadString, 0},
        {"file_read_real", F_FileReadReal, 0},
        {"file_readln", F_FileReadln, 0},
        {"file_eof", F_FileEof, 0},
        {"file_write_string", F_FileWriteString, 1},
        {"file_write_real", F_FileWriteReal, 1},
        {"file_writeln", F_FileWriteln, 0},
        {"file_exists", F_FileExists, 1},
        {"file_delete", F_FileDelete, 1},
        {"file_rename", F_FileRename, 2},
        {"file_copy", F_FileCopy, 2},
        {"directory_exists", F_DirectoryExists, 1},
        {"directory_create", F_DirectoryCreate, 1},
        {"file_find_first", F_FileFindFirst, 2},
        {"file_find_next", F_FileFindNext, 0},
        {"file_find_close", F_FileFindClose, 0},
        {"file_attributes", F_FileAttributes, 2},
        {"filename_name", F_FilenameName, 1},
        {"filename_path", F_FilenamePath, 1},
        {"filename_dir", F_FilenameDir, 1},
        {"filename_drive", F_FilenameDrive, 1},
        {"filename_ext", F_FilenameExt, 1},
        {"filename_change_ext", F_FilenameChangeExt, 2},
        {"execute_program", F_ExecuteProgram, 3},
        {"execute_shell", F_ExecuteShell, 2},
        {"parameter_count", F_ParameterCount, 0},
        {"parameter_string", F_ParameterString, 1},
        {"environment_get_variable", F_EnvironmentGetVariable, 1},
        {"registry_write_string", F_RegistryWriteString, 2},
        {"registry_write_real", F_RegistryWriteReal, 2},
        {"registry_read_string", F_RegistryReadString, 1},
        {"registry_read_real", F_RegistryReadReal, 1},
        {"registry_exists", F_RegistryExists, 1},
        {"registry_write_string_ext", F_RegistryWriteStringExt, 3},
        {"registry_write_real_ext", F_RegistryWriteRealExt, 3},
        {"registry_read_string_ext", F_RegistryReadStringExt, 2},
        {"registry_read_real_ext", F_RegistryReadRealExt, 2},
        {"registry_exists_ext", F_RegistryExistsExt, 2},
        {"registry_set_root", F_RegistrySetRoot, 1},
        {"ini_open_from_string", F_IniOpenFromString, 1},
        {"ini_open", F_IniOpen, 1},
        {"ini_close", F_IniClose, 0},
        {"ini_read_string", F_IniReadString, 3},
        {"ini_read_real", F_IniReadReal, 3},
        {"ini_write_string", F_IniWriteString, 3},
        {"ini_write_real", F_IniWriteReal, 3},
        {"ini_key_exists", F_IniKeyExists, 2},
        {"ini_section_exists", F_IniSectionExists, 1},
        {"ini_key_delete", F_IniKeyDelete, 2},
        {"ini_section_delete", F_IniSectionDelete, 1},
        {"http_post_string", F_HttpPostString, 2},
        {"http_get", F_HttpGet, 1},
        {"json_encode", F_JsonEncode, 1},
        {"json_decode", F_JsonDecode, 1},
    };
    // Adding or removing an entry without updating this count stops the build.
    static_assert(sizeof kFiles / sizeof kFiles[0] == 79);
    Code_Function_AddAll(kFiles);
}
