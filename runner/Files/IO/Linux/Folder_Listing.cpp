// Folder_Listing: folders' entries as last read, on Linux.
#include "Files/Base/Folder_Listing.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unordered_map>

namespace {
struct Kept {
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified = {};
    bool trusted = false;
    FolderListing listing;
};
// A few folders are kept: a game works in its save folder's few subfolders.
constexpr size_t kFolders = 8;
std::unordered_map<std::string, Kept> g_kept;
uint64_t g_readings = 0;

bool Same(const struct stat& st, const Kept& k) {
    return k.trusted && st.st_dev == k.device && st.st_ino == k.inode && st.st_mtim.tv_sec == k.modified.tv_sec &&
           st.st_mtim.tv_nsec == k.modified.tv_nsec;
}

// Reads the folder's entries into k; false when it cannot be opened.
bool Read(const std::string& folder, const struct stat& st, Kept* k) {
    DIR* d = ::opendir(folder.c_str());
    if (!d) return false;
    timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    const int64_t age = (int64_t(now.tv_sec) - st.st_mtim.tv_sec) * 1000000000 + (now.tv_nsec - st.st_mtim.tv_nsec);
    k->device = st.st_dev;
    k->inode = st.st_ino;
    k->modified = st.st_mtim;
    // A time ahead of the clock (a folder copied from a machine whose clock runs ahead) is as
    // good: any later change writes the present time, which differs from it.
    k->trusted = std::llabs(age) > (st.st_mtim.tv_nsec != 0 ? 100000000 : int64_t(2100000000));
    k->listing.reading = ++g_readings;
    std::vector<FolderEntry>& entries = k->listing.entries;
    entries.clear();
    while (dirent* e = ::readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        FolderEntryKind kind = e->d_type == DT_DIR   ? FolderEntryKind::Folder
                               : e->d_type == DT_REG ? FolderEntryKind::File
                                                     : FolderEntryKind::Ask;
        // A file system that does not tell the kind is asked once here, not at every use; only
        // links stay to be asked then.
        struct stat entry;
        if (e->d_type == DT_UNKNOWN && ::lstat((folder + "/" + e->d_name).c_str(), &entry) == 0)
            kind = S_ISDIR(entry.st_mode)   ? FolderEntryKind::Folder
                   : S_ISREG(entry.st_mode) ? FolderEntryKind::File
                                            : FolderEntryKind::Ask;
        entries.push_back({e->d_name, kind});
    }
    ::closedir(d);
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return Folder_Before(a.name, b.name); });
    return true;
}
} // namespace

bool Folder_Before(const std::string& a, const std::string& b) {
    int c = ::strcasecmp(a.c_str(), b.c_str());
    return c != 0 ? c < 0 : a < b;
}

const FolderListing* Folder_Listing(const std::string& folder) {
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
    auto at = g_kept.find(folder);
    if (at != g_kept.end() && Same(st, at->second)) return &at->second.listing;
    if (at == g_kept.end()) {
        if (g_kept.size() >= kFolders) g_kept.clear();
        at = g_kept.emplace(folder, Kept{}).first;
    }
    if (!Read(folder, st, &at->second)) {
        g_kept.erase(at);
        return nullptr;
    }
    return &at->second.listing;
}

std::vector<std::string> Folder_EntriesIgnoringCase(const std::string& folder, const std::string& name) {
    std::vector<std::string> found;
    const FolderListing* listing = Folder_Listing(folder);
    if (!listing) return found;
    // Names equal ignoring case lie together in the listing's order.
    const std::vector<FolderEntry>& entries = listing->entries;
    auto at = std::lower_bound(entries.begin(), entries.end(), name, [](const FolderEntry& e, const std::string& n) {
        return ::strcasecmp(e.name.c_str(), n.c_str()) < 0;
    });
    for (; at != entries.end() && ::strcasecmp(at->name.c_str(), name.c_str()) == 0; ++at) found.push_back(at->name);
    return found;
}

uint64_t Folder_Readings() {
    return g_readings;
}
