// Function_FileFind: the wildcard search of file_find_first, file_find_next and
// file_find_close. A pattern is searched in the save area and then in the program folder,
// each folder's matches sorted by name ignoring letter case, each name once.
//
// Games list a folder again and again (a level menu's search runs in every step while the
// player types), so a folder's entries are kept as they were read and read again only when the
// folder changed, and the names a mask found are kept with them: a search of a folder of
// 20,000 levels that has not changed costs a look at the folder, not a read of it.
#include "Files/Function/Function_File.h"
#include "Files/Base/LoadSave.h"
#include "Files/Code/Code_Args.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fnmatch.h>
#include <memory>
#include <string>
#include <strings.h>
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

// An entry of a folder as read: a file, a folder, or something to ask about at each search
// (a link, whose target may change without the folder changing, or an entry whose kind the
// file system does not tell).
enum class Kind : uint8_t { File, Folder, Ask };
struct Entry {
    std::string name;
    Kind kind;
};

// The order of a folder's matches: by name ignoring letter case, then byte for byte.
bool Before(const std::string& a, const std::string& b) {
    int c = ::strcasecmp(a.c_str(), b.c_str());
    return c != 0 ? c < 0 : a < b;
}

// A folder as last read, with the lists its masks found since. A folder is trusted to be
// unchanged while its device, inode and modification time are those of the reading, unless it
// had changed shortly before the reading: a later change within the same tick of the file
// system's clock would leave the time as it was. A time with nanoseconds comes from a clock
// that ticks at least every few milliseconds (a tenth of a second is waited); one in whole
// seconds may tick every two (as on FAT).
struct Listing {
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified = {};
    bool trusted = false;
    std::vector<Entry> entries; // in the search's order
    std::vector<std::pair<std::string, FoundList>> masks; // mask and filter, newest last
};
constexpr size_t kFolders = 8, kMasks = 8;
std::unordered_map<std::string, Listing> g_listings;

bool Same(const struct stat& st, const Listing& l) {
    return l.trusted && st.st_dev == l.device && st.st_ino == l.inode &&
           st.st_mtim.tv_sec == l.modified.tv_sec && st.st_mtim.tv_nsec == l.modified.tv_nsec;
}

// Reads the folder's entries into l; false when it cannot be opened.
bool Read(const std::string& folder, const struct stat& st, Listing* l) {
    DIR* d = ::opendir(folder.c_str());
    if (!d) return false;
    timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    const int64_t age = (int64_t(now.tv_sec) - st.st_mtim.tv_sec) * 1000000000 + (now.tv_nsec - st.st_mtim.tv_nsec);
    l->device = st.st_dev;
    l->inode = st.st_ino;
    l->modified = st.st_mtim;
    // A time ahead of the clock (a folder copied from a machine whose clock runs ahead) is as
    // good: any later change writes the present time, which differs from it.
    l->trusted = std::llabs(age) > (st.st_mtim.tv_nsec != 0 ? 100000000 : int64_t(2100000000));
    l->entries.clear();
    l->masks.clear();
    while (dirent* e = ::readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        Kind kind = e->d_type == DT_DIR ? Kind::Folder : e->d_type == DT_REG ? Kind::File : Kind::Ask;
        // A file system that does not tell the kind is asked once here, not at every search;
        // only links stay to be asked then.
        struct stat entry;
        if (e->d_type == DT_UNKNOWN && ::lstat((folder + "/" + e->d_name).c_str(), &entry) == 0)
            kind = S_ISDIR(entry.st_mode) ? Kind::Folder : S_ISREG(entry.st_mode) ? Kind::File : Kind::Ask;
        l->entries.push_back({e->d_name, kind});
    }
    ::closedir(d);
    std::sort(l->entries.begin(), l->entries.end(),
              [](const Entry& a, const Entry& b) { return Before(a.name, b.name); });
    return true;
}

// The folder's listing, read again when it may have changed; null when it cannot be read.
Listing* FolderListing(const std::string& folder) {
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
    auto at = g_listings.find(folder);
    if (at != g_listings.end() && Same(st, at->second)) return &at->second;
    if (at == g_listings.end()) {
        if (g_listings.size() >= kFolders) g_listings.clear();
        at = g_listings.emplace(folder, Listing{}).first;
    }
    if (!Read(folder, st, &at->second)) {
        g_listings.erase(at);
        return nullptr;
    }
    return &at->second;
}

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
    Listing* listing = FolderListing(folder);
    if (!listing) return none;
    const bool kept = bits == 0 || bits == 16;
    const std::string key = mask + '\0' + std::to_string(bits);
    bool asks = false;
    if (kept)
        for (const auto& [k, list] : listing->masks)
            if (k == key) return list;
    std::vector<std::string> names;
    for (const Entry& e : listing->entries) {
        if (::fnmatch(mask.c_str(), e.name.c_str(), FNM_CASEFOLD) != 0) continue;
        bool isFolder = e.kind == Kind::Folder;
        int32_t a = 0;
        if (!kept || e.kind == Kind::Ask) {
            a = Attributes(folder, e.name.c_str(), &isFolder);
            asks = asks || e.kind == Kind::Ask;
        }
        bool pass = isFolder ? (bits & 16) != 0 : bits == 0 || bits == 16 || (bits & a & 0x37) != 0;
        if (pass) names.push_back(e.name);
    }
    FoundList list = MakeFound(std::move(names));
    if (kept && !asks) {
        if (listing->masks.size() >= kMasks) listing->masks.erase(listing->masks.begin());
        listing->masks.emplace_back(key, list);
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
