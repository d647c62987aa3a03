// Function_FileFind: the wildcard search of file_find_first, file_find_next and
// file_find_close. A pattern is searched in the save area and then in the program folder,
// each folder's matches sorted by name ignoring letter case, each name once.
//
// Games list a folder again and again (a level menu's search runs in every step while the
// player types), so the search lists from the folder's kept listing (Folder_Listing), and the
// names a mask found are kept while that listing stands: a search of a folder of 20,000 levels
// that has not changed costs a look at the folder, not a read of it.
#include "Files/Function/Function_File.h"
#include "Files/Base/Folder_Listing.h"
#include "Files/Base/LoadSave.h"
#include "Files/Code/Code_Args.h"

#include <fnmatch.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {
constexpr int32_t kPathSize = 1024;

// The names a search found, in order; shared by the searches that found the same.
struct Found {
    uint64_t stamp; // tells two lists apart: a list made anew gets a new one
    std::vector<std::string> names;
};
using FoundList = std::shared_ptr<const Found>;
uint64_t g_stamps = 0;

FoundList MakeFound(std::vector<std::string> names) {
    return std::make_shared<const Found>(Found{++g_stamps, std::move(names)});
}

struct FindList {
    bool active = false;
    size_t position = 0;
    FoundList found;
} g_find;

// Entry attributes as the search reports them: read-only 1, hidden 2, directory 16, archive 32.
int32_t Attributes(const std::string& folder, const char* name, bool* isFolder) {
    std::string path = folder + "/" + name;
    struct stat st;
    *isFolder = false;
    if (::stat(path.c_str(), &st) != 0) return 0;
    int32_t a = 0;
    if (S_ISDIR(st.st_mode)) {
        a |= 16;
        *isFolder = true;
    } else {
        a |= 32;
    }
    if (::access(path.c_str(), W_OK) != 0) a |= 1;
    if (name[0] == '.') a |= 2;
    return a;
}

// The lists a folder's masks found, newest last, while its listing is the one they came from.
struct Masks {
    uint64_t reading = 0;
    std::vector<std::pair<std::string, FoundList>> lists; // mask and filter, and what they found
};
constexpr size_t kFolders = 8, kMasks = 8;
std::unordered_map<std::string, Masks> g_masks;

// The entries of a mapped wildcard pattern (its last component; '*' and '?', letter case
// ignored, "*.*" also matching names without a dot) that pass the attribute filter, by name
// ignoring case. A filter other than files (0) or files and folders (16) asks for each entry's
// attributes, which change without the folder changing: such a search reads the folder anew.
FoundList Search(const std::string& pattern, int32_t bits) {
    static const FoundList none = MakeFound({});
    if (pattern.empty()) return none;
    size_t slash = pattern.rfind('/');
    // A pattern right under the root keeps "/" as its folder.
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : pattern.substr(0, slash);
    std::string mask = pattern.substr(slash == std::string::npos ? 0 : slash + 1);
    if (mask == "*.*") mask = "*";
    if (mask.empty()) return none;
    const FolderListing* listing = Folder_Listing(folder);
    if (!listing) return none;
    auto at = g_masks.find(folder);
    if (at == g_masks.end()) {
        if (g_masks.size() >= kFolders) g_masks.clear();
        at = g_masks.emplace(folder, Masks{}).first;
    }
    Masks& masks = at->second;
    if (masks.reading != listing->reading) masks = {listing->reading, {}};
    const bool kept = bits == 0 || bits == 16;
    const std::string key = mask + '\0' + std::to_string(bits);
    bool asks = false;
    if (kept)
        for (const auto& [k, list] : masks.lists)
            if (k == key) return list;
    std::vector<std::string> names;
    for (const FolderEntry& e : listing->entries) {
        if (::fnmatch(mask.c_str(), e.name.c_str(), FNM_CASEFOLD) != 0) continue;
        bool isFolder = e.kind == FolderEntryKind::Folder;
        int32_t a = 0;
        if (!kept || e.kind == FolderEntryKind::Ask) {
            a = Attributes(folder, e.name.c_str(), &isFolder);
            asks = asks || e.kind == FolderEntryKind::Ask;
        }
        bool pass = isFolder ? (bits & 16) != 0 : bits == 0 || bits == 16 || (bits & a & 0x37) != 0;
        if (pass) names.push_back(e.name);
    }
    FoundList list = MakeFound(std::move(names));
    if (kept && !asks) {
        if (masks.lists.size() >= kMasks) masks.lists.erase(masks.lists.begin());
        masks.lists.emplace_back(key, list);
    }
    return list;
}

// The save area's names, then the program folder's that the save area does not have. The
// list of two searches that found the same is the same list (so its stamp stands).
FoundList Combined(const FoundList& save, const FoundList& bundle) {
    if (bundle->names.empty()) return save;
    static FoundList lastSave, lastBundle, last;
    if (save == lastSave && bundle == lastBundle) return last;
    std::vector<std::string> names = save->names;
    const std::unordered_set<std::string> seen(save->names.begin(), save->names.end());
    for (const std::string& name : bundle->names)
        if (!seen.count(name)) names.push_back(name);
    lastSave = save, lastBundle = bundle, last = MakeFound(std::move(names));
    return last;
}

void EndSearch() {
    g_find = FindList{};
}
} // namespace

uint64_t File_FindStamp() {
    return g_find.active ? g_find.found->stamp : 0;
}

void F_FileFindFirst(ScriptValue* result, CInstance*, CInstance*, int32_t argumentCount, ScriptValue* arguments) {
    EndSearch();
    const char* mask = argumentCount > 0 && arguments ? Code_ArgText(arguments[0]) : nullptr;
    int32_t bits = argumentCount > 1 && arguments ? Code_TruncToInt(arguments[1].real) : 0;
    char save[kPathSize], bundle[kPathSize];
    LoadSave_MapToSaveArea(save, sizeof save, mask ? mask : "");
    LoadSave_MapToBundle(bundle, sizeof bundle, mask ? mask : "");
    g_find.found = Combined(Search(save, bits), Search(bundle, bits));
    g_find.active = !g_find.found->names.empty();
    Code_SetStringCopy(result, g_find.active ? g_find.found->names[0].c_str() : "");
}

void F_FileFindNext(ScriptValue* result, CInstance*, CInstance*, int32_t, ScriptValue*) {
    const char* name = "";
    if (g_find.active && ++g_find.position < g_find.found->names.size())
        name = g_find.found->names[g_find.position].c_str();
    Code_SetStringCopy(result, name);
}

void F_FileFindClose(ScriptValue* result, CInstance*, CInstance*, int32_t, ScriptValue*) {
    Code_SetReal(result, 0);
    if (g_find.active) EndSearch();
}
