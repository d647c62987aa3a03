// Extension_Main: loading, preparing and calling the extension packages.
#include "Files/Extension/Extension_Main.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Extension/Extension_Class.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Base/Runner_Block.h"
#include "Files/Script/Script_Main.h"
#include "Files/Support/Support_DLL.h"
#include "Platform/Platform_Services.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {
// Owns the packages in the order the chunk lists them. An entry stays null where the chunk's
// offset is 0, and Extension_Prepare nulls the packages it drops, so every walk over this table
// skips null entries.
std::vector<std::unique_ptr<CExtensionPackage>> g_packages;
// Indexed by extension function id once prepared: the library record (-1 none) and the kind
// flag (0 for every function of the resource file: a library function).
std::vector<int32_t> g_dllRecord;
// Both tables are sized together by Extension_Prepare, so HighestId reads the size of g_dllRecord
// alone and every id check against it also covers g_kind.
std::vector<int32_t> g_kind;

// Ids index tables as large as the highest id: a resource file may not ask for more.
constexpr uint32_t kMaxFunctionId = 1u << 20;

// A null from block.Text becomes an empty string, so the text fields are never built from a null
// pointer.
std::string Text(const ResourceBlock& block, uint32_t offset) {
    const char* t = block.Text(offset);
    return t ? t : "";
}

// A function record is 24 bytes: name offset, id, kind, return type, external name offset and
// argument count, followed by the argument types. The id is checked before any field is written,
// so an id of 1048576 or more refuses the whole chunk.
bool LoadFunction(CExtensionFunction* f, uint32_t at, const ResourceBlock& block) {
    if (!block.Holds(at, 24)) return Resource_Refuse("extension function record outside the file");
    const uint8_t* p = block.base + at;
    uint32_t id = ReadU32(p + 4);
    if (id >= kMaxFunctionId) return Resource_Refuse("extension function id %u too large", id);
    f->name = Text(block, ReadU32(p));
    f->id = int32_t(id);
    f->kind = ReadU32(p + 8);
    f->returnType = ReadU32(p + 12);
    f->externalName = Text(block, ReadU32(p + 16));
    f->argumentCount = ReadS32(p + 20);
    // A count of -1 (any number) reads no types, and a count of 20 reads only the first 16. Unread
    // slots keep the 2 (a real) set by the constructor.
    uint32_t types = uint32_t(std::clamp(f->argumentCount, 0, kExtensionMaxArgumentTypes));
    if (!block.Holds(at + 24, uint64_t(types) * 4)) return Resource_Refuse("extension argument types outside the file");
    for (uint32_t k = 0; k < types; ++k) f->argumentTypes[k] = ReadU32(p + 24 + 4 * k);
    return true;
}

// A file record is 20 bytes: the file name, final function and init function offsets (final before
// init), the kind, then a count-prefixed offset list at +16.
bool LoadFile(CExtensionFile* file, uint32_t at, const ResourceBlock& block) {
    if (!block.Holds(at, 20)) return Resource_Refuse("extension file record outside the file");
    const uint8_t* p = block.base + at;
    file->fileName = Text(block, ReadU32(p));
    file->finalFunction = Text(block, ReadU32(p + 4));
    file->initFunction = Text(block, ReadU32(p + 8));
    file->kind = ReadU32(p + 12);
    // The list goes through FixupOffsetList, bounded by the bytes left in the block from +16,
    // before its count and entries are read.
    if (!FixupOffsetList(p + 16, block.size - (at + 16), block, "extension functions")) return false;
    int32_t count = ReadS32(p + 16);
    // A negative count resizes to 0, and the loop below then does not run.
    file->SetFunctionCount(count);
    for (int32_t i = 0; i < count; ++i) {
        uint32_t entry = ReadU32(p + 20 + 4 * uint32_t(i));
        // A zero entry keeps the default function: empty name, id 0, argument count -1.
        if (entry && !LoadFunction(file->functions[size_t(i)].get(), entry, block)) return false;
    }
    return true;
}

// A package record is 12 bytes: the folder and name offsets, then a count-prefixed offset list of
// files at +8.
bool LoadPackage(CExtensionPackage* package, uint32_t at, const ResourceBlock& block) {
    if (!block.Holds(at, 12)) return Resource_Refuse("extension package record outside the file");
    const uint8_t* p = block.base + at;
    package->folderName = Text(block, ReadU32(p));
    package->name = Text(block, ReadU32(p + 4));
    if (!FixupOffsetList(p + 8, block.size - (at + 8), block, "extension files")) return false;
    int32_t count = ReadS32(p + 8);
    package->SetFileCount(count);
    for (int32_t i = 0; i < count; ++i) {
        uint32_t entry = ReadU32(p + 12 + 4 * uint32_t(i));
        if (entry && !LoadFile(package->files[size_t(i)].get(), entry, block)) return false;
    }
    return true;
}

// This is -1 before Extension_Prepare and after Extension_Clear, so every id check fails then.
int32_t HighestId() { return int32_t(g_dllRecord.size()) - 1; }

// One walk over the init or the final functions.
bool RunFileFunctions(bool init) {
    // Packages and files are taken in table order. The first failure ends the walk, and later
    // files get no init or final call.
    for (const auto& package : g_packages) {
        if (!package) continue;
        for (const auto& file : package->files) {
            const std::string& name = init ? file->initFunction : file->finalFunction;
            if (name.empty()) continue;
            // A temporary instance serves as both self and other for the script.
            CInstance instance(0, 0, 0, 0, false);
            ScriptValue result{};
            int32_t script = Script_Find(name.c_str());
            if (script >= 0) {
                // There are sixteen empty slots but a count of 0, so the script receives no
                // arguments.
                ScriptValue slots[16] = {};
                ScriptArgumentList list{0, slots};
                bool ok = Script_Perform(script, &instance, &instance, 0, &result, &list);
                Code_FreeValue(&result);
                if (!ok) {
                    // A compile error's text wins over the last runtime error's text.
                    const char* why = Code_Error_CompileText ? Code_Error_CompileText : Code_Error_LastText;
                    Code_Error_Report(why ? why : "", true);
                    return false;
                }
                continue;
            }
            CExtensionFunction* f = package->FindFunction(name.c_str());
            if (!f) {
                char text[1200];
                std::snprintf(text, sizeof text,
                              init ? "Could not locate initialization function %s"
                                   : "Could not locate finalization function %s",
                              name.c_str());
                Code_Error_Report(text, true);
                return false;
            }
            // A function that is found but has an id outside the tables, or a nonzero kind, is
            // passed over without an error. The library function is called with no arguments.
            if (f->id >= 0 && f->id <= HighestId() && g_kind[size_t(f->id)] == 0) {
                DLL_Call(g_dllRecord[size_t(f->id)], 0, nullptr, &result);
                Code_FreeValue(&result);
            }
        }
    }
    return true;
}
} // namespace

// Any previous packages and tables are dropped first. A negative count gives an empty table.
bool Extension_Load(uint8_t* payload, uint32_t, const ResourceBlock& block) {
    Extension_Clear();
    int32_t count = ReadS32(payload);
    g_packages.resize(size_t(std::max(count, 0)));
    for (int32_t i = 0; i < count; ++i) {
        uint32_t entry = ReadU32(payload + 4 + 4 * uint32_t(i));
        if (!entry) continue;
        g_packages[size_t(i)] = std::make_unique<CExtensionPackage>();
        // The first refused record stops the load and returns false, with earlier packages left in
        // the table.
        if (!LoadPackage(g_packages[size_t(i)].get(), entry, block)) return false;
    }
    return true;
}

// The first pass drops packages and finds the highest id. The second defines each library function
// under its id.
bool Extension_Prepare() {
    // Starting at 0 keeps at least one table entry even with no functions. Negative ids never
    // raise it.
    int32_t highest = 0;
    for (auto& package : g_packages) {
        if (package && package->folderName == "VexoGames") package.reset();
        if (!package) continue;
        for (const auto& file : package->files)
            for (const auto& f : file->functions) highest = std::max(highest, f->id);
    }
    // For example, ids 3 and 7 give 8 entries, and ids 0–2 and 4–6 keep record -1.
    g_dllRecord.assign(size_t(highest) + 1, -1);
    g_kind.assign(size_t(highest) + 1, 0);
    const char* folder = GetGameDirectory();
    for (const auto& package : g_packages) {
        if (!package) continue;
        for (const auto& file : package->files) {
            // Only kind-1 files are defined. Functions of other files keep record -1.
            if (file->kind != 1) continue;
            // The file name is appended to the game directory as it stands, with no separator
            // added.
            std::string path = std::string(folder ? folder : "") + file->fileName;
            if (path.size() > 1023) path.resize(1023);
            for (const auto& f : file->functions) {
                if (f->id < 0) continue;
                int32_t isString[kExtensionMaxArgumentTypes] = {};
                // All 16 flags are filled whatever the argument count.
                for (int32_t k = 0; k < kExtensionMaxArgumentTypes; ++k) isString[k] = f->argumentTypes[k] == 1;
                // A later function with the same id overwrites the earlier definition.
                g_dllRecord[size_t(f->id)] = DLL_Define(path.c_str(), f->externalName.c_str(), f->kind == 12 ? 0 : 1,
                                                        f->argumentCount, isString, f->returnType == 1);
                g_kind[size_t(f->id)] = 0;
            }
        }
    }
    return true;
}

// If a package's first match has a negative id, the search goes on to later packages. If none has
// an id of 0 or more, the last negative id found is returned.
int32_t Extension_FindFunction(const char* name) {
    int32_t id = -1;
    for (const auto& package : g_packages) {
        if (!package) continue;
        if (CExtensionFunction* f = package->FindFunction(name)) {
            id = f->id;
            if (id >= 0) break;
        }
    }
    return id;
}

// A match whose count is -1 (any number) is kept unless a later package's function with that id
// has a count of 0 or more.
int32_t Extension_GetArgumentCount(int32_t id) {
    int32_t count = -100;
    for (const auto& package : g_packages) {
        if (!package) continue;
        if (CExtensionFunction* f = package->FindFunctionById(id)) {
            count = f->argumentCount;
            if (count >= 0) break;
        }
    }
    return count;
}

bool Extension_CallFunction(int32_t id, CInstance*, CInstance*, int32_t argc, ScriptValue* args,
                            ScriptValue* result) {
    if (id < 0 || id > HighestId()) return false;
    // The record is passed as stored, which is -1 for an id that no library file defined.
    DLL_Call(g_dllRecord[size_t(id)], argc, args, result);
    return true;
}

bool Extension_CallDllFunction(int32_t id, int32_t argc, ScriptValue* args, ScriptValue* result) {
    // Extension_Prepare leaves every g_kind entry 0, so this refuses the same ids as
    // Extension_CallFunction.
    if (id < 0 || id > HighestId() || g_kind[size_t(id)] != 0) return false;
    DLL_Call(g_dllRecord[size_t(id)], argc, args, result);
    return true;
}

bool Extension_InitFunctions() { return RunFileFunctions(true); }
bool Extension_FinalFunctions() { return RunFileFunctions(false); }

// The count includes null entries.
int32_t Extension_PackageCount() { return int32_t(g_packages.size()); }
CExtensionPackage* Extension_Package(int32_t index) {
    return index >= 0 && index < Extension_PackageCount() ? g_packages[size_t(index)].get() : nullptr;
}
// After this, HighestId is -1, so both call functions return false.
void Extension_Clear() {
    g_packages.clear();
    g_dllRecord.clear();
    g_kind.clear();
}
