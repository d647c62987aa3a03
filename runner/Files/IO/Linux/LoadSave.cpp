// LoadSave: the save-area and bundle mappings and the whole-file services on Linux.
#include "Files/Base/LoadSave.h"
#include "Files/Base/Folder_Listing.h"
#include "Platform/Platform_Services.h"
#include "Platform/MemoryManager.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
std::vector<std::string> g_pickedOpen;
std::vector<std::string> g_pickedSave;

std::string CurrentFolder() {
    char buffer[PATH_MAX];
    return ::getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

// '\' as '/', absolute against the current folder, "." and ".." resolved, no '/' at the end
// (except "/" itself).
std::string Normalise(const char* name) {
    std::string text(name);
    for (char& c : text)
        if (c == '\\') c = '/';
    if (text.empty() || text[0] != '/') text = CurrentFolder() + "/" + text;
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('/', start);
        if (end == std::string::npos) end = text.size();
        std::string part = text.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string full;
    for (const std::string& p : parts) full += "/" + p;
    return full.empty() ? "/" : full;
}

// The rest of full after folder when full lies under folder by whole components ("" for the
// folder itself, else starting with '/'); false when it does not or there is no folder.
bool Under(const std::string& full, const char* folder, std::string* rest) {
    if (!folder || !*folder) return false;
    const std::string root = Normalise(folder);
    if (root == "/") {
        *rest = full == "/" ? std::string() : full;
        return true;
    }
    if (full.compare(0, root.size(), root) != 0) return false;
    if (full.size() != root.size() && full[root.size()] != '/') return false;
    *rest = full.substr(root.size());
    return true;
}

// The real path of the nearest existing folder on the way to path lies under the real root:
// no link in the existing part leads out.
bool StaysInside(const std::string& path, const std::string& root) {
    char realRoot[PATH_MAX];
    if (!::realpath(root.c_str(), realRoot)) return true; // nothing there yet: nothing to follow
    std::string probe = path;
    struct stat st;
    while (!probe.empty() && ::lstat(probe.c_str(), &st) != 0) {
        size_t cut = probe.rfind('/');
        probe = cut == std::string::npos || cut == 0 ? std::string("/") : probe.substr(0, cut);
        if (probe == "/") break;
    }
    char real[PATH_MAX];
    if (!::realpath(probe.c_str(), real)) return false;
    std::string rest;
    return Under(Normalise(real), realRoot, &rest);
}

bool Picked(const std::vector<std::string>& list, const std::string& full) {
    for (const std::string& p : list)
        if (::strcasecmp(Normalise(p.c_str()).c_str(), full.c_str()) == 0) return true;
    return false;
}

char* Put(char* out, int32_t outSize, const std::string& text) {
    if (!out || outSize < 1) return nullptr;
    if (text.size() >= size_t(outSize)) out[0] = '\0';
    else std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

// The entry of folder whose name equals part ignoring the letter case of ASCII letters, from
// the folder's kept listing; "" when none does, and when several do: each of those is a file of
// its own (a level of its own), and taking one of them would read, or replace, another's.
std::string EntryIgnoringCase(const std::string& folder, const std::string& part) {
    std::vector<std::string> found = Folder_EntriesIgnoringCase(folder, part);
    return found.size() == 1 ? found[0] : std::string();
}

// The path of rest (empty, or starting with '/') under root as it stands on disk. The game was
// made for a file system that ignores letter case: its scripts ask for "levels/cave-1.dat"
// when a shared level came as "Cave-1.dat". Each component that is not there as given is
// looked for ignoring case; the first that is not there in exactly one other case, and what
// follows it, stay as given (a file or folder to be made), and so does a component with '*' or
// '?' (a search pattern).
std::string OnDisk(const std::string& root, const std::string& rest) {
    std::string path = root;
    size_t start = 0;
    while (start < rest.size()) {
        size_t end = rest.find('/', start + 1);
        if (end == std::string::npos) end = rest.size();
        const std::string part = rest.substr(start + 1, end - start - 1);
        std::string found = part;
        struct stat st;
        if (::lstat((path + "/" + part).c_str(), &st) != 0) {
            if (part.find_first_of("*?") == std::string::npos) found = EntryIgnoringCase(path, part);
            if (found.empty() || found == part) return path + rest.substr(start);
        }
        path += "/" + found;
        start = end;
    }
    return path;
}

char* Map(char* out, int32_t outSize, const char* name, const char* target, bool saveArea) {
    if (!out || outSize < 1) return nullptr;
    if (!name || !target) return Put(out, outSize, "");
    const std::string root = Normalise(target);
    if (root == "/") return Put(out, outSize, ""); // never the whole file system
    const std::string full = Normalise(name);
    std::string rest;
    std::string mapped;
    if (Under(full, CurrentFolder().c_str(), &rest) || Under(full, Variable_BuiltIn_WorkingDirectory(), &rest) ||
        (saveArea && Under(full, target, &rest))) {
        mapped = root + rest;
        struct stat st;
        if (::lstat(mapped.c_str(), &st) != 0) mapped = OnDisk(root, rest);
        if (!StaysInside(mapped, root)) mapped.clear();
    } else if (Picked(saveArea ? g_pickedSave : g_pickedOpen, full)) {
        mapped = full;
    }
    return Put(out, outSize, mapped);
}

std::string SavePath(const char* name) {
    char out[PATH_MAX];
    return LoadSave_MapToSaveArea(out, sizeof out, name) ? std::string(out) : std::string();
}
std::string BundlePath(const char* name) {
    char out[PATH_MAX];
    return LoadSave_MapToBundle(out, sizeof out, name) ? std::string(out) : std::string();
}

bool OpensAsFile(const std::string& path) {
    if (path.empty()) return false;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f) std::fclose(f);
    return f != nullptr;
}

int64_t SizeOf(const std::string& path) {
    if (!OpensAsFile(path)) return -1;
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? int64_t(st.st_size) : -1;
}

// Writes to a fresh temporary file beside path and renames it over path, unless path is a file
// this process may not write: that one is not replaced, as a file of a read-only folder is not.
bool WriteReplacing(const std::string& path, const uint8_t* bytes, int32_t size, bool reportOpen) {
    if (path.empty() || size < 0 || (size > 0 && !bytes)) return false;
    uint32_t mode = 0;
    if (!LoadSave_MayReplace(path.c_str(), &mode)) {
        if (reportOpen) std::fprintf(stderr, "_WriteFile: %s\n", std::strerror(errno));
        return false;
    }
    std::string temp = path + ".XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        if (reportOpen) std::fprintf(stderr, "_WriteFile: %s\n", std::strerror(errno));
        return false;
    }
    ::fchmod(fd, mode_t(mode));
    size_t done = 0;
    while (done < size_t(size)) {
        ssize_t n = ::write(fd, bytes + done, size_t(size) - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    bool ok = done == size_t(size) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok) ok = ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}
} // namespace

char* LoadSave_MapToSaveArea(char* out, int32_t outSize, const char* name) {
    return Map(out, outSize, name, GetSaveDirectory(), true);
}

char* LoadSave_MapToBundle(char* out, int32_t outSize, const char* name) {
    return Map(out, outSize, name, GetGameDirectory(), false);
}

char* LoadSave_FullPath(char* out, int32_t outSize, const char* name) {
    if (!out || outSize < 1) return nullptr;
    std::snprintf(out, size_t(outSize), "%s", Normalise(name ? name : "").c_str());
    return out;
}

void LoadSave_AddPickedOpen(const char* path) {
    if (path && *path) g_pickedOpen.insert(g_pickedOpen.begin(), path);
}
void LoadSave_AddPickedSave(const char* path) {
    if (path && *path) g_pickedSave.insert(g_pickedSave.begin(), path);
}
void LoadSave_ClearPicked() {
    g_pickedOpen.clear();
    g_pickedSave.clear();
}

uint8_t* LoadSave_ReadFile(const char* path, int32_t* size) {
    if (!path || !OpensAsFile(path)) return nullptr;
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return nullptr;
    std::setvbuf(f, nullptr, _IOFBF, 32 * 1024);
    long length = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) length = std::ftell(f);
    if (length < 0 || length >= INT32_MAX || std::fseek(f, 0, SEEK_SET) != 0) {
        std::fclose(f);
        return nullptr;
    }
    // Every byte but the ending zero is read over, so the block is not cleared first (a large
    // file would be written twice).
    auto* block = (uint8_t*)MM_ALLOC(size_t(length) + 1, false);
    size_t got = std::fread(block, 1, size_t(length), f);
    std::fclose(f);
    if (got != size_t(length)) {
        MemoryManager_Free(block);
        return nullptr;
    }
    block[length] = 0;
    if (size) *size = int32_t(length);
    return block;
}

uint8_t* LoadSave_ReadSaveFile(const char* name, int32_t* size) {
    return LoadSave_ReadFile(SavePath(name).c_str(), size);
}
uint8_t* LoadSave_ReadBundleFile(const char* name, int32_t* size) {
    return LoadSave_ReadFile(BundlePath(name).c_str(), size);
}
bool LoadSave_SaveFileExists(const char* name) { return OpensAsFile(SavePath(name)); }
bool LoadSave_BundleFileExists(const char* name) { return OpensAsFile(BundlePath(name)); }
bool LoadSave_SaveFileMissing(const char* name) {
    const std::string path = SavePath(name);
    struct stat st;
    return path.empty() || (::stat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR));
}
int64_t LoadSave_SaveFileSize(const char* name) { return SizeOf(SavePath(name)); }
int64_t LoadSave_BundleFileSize(const char* name) { return SizeOf(BundlePath(name)); }

bool LoadSave_WriteFile(const char* name, const uint8_t* bytes, int32_t size) {
    std::string path = SavePath(name);
    if (path.empty()) return false;
    File_CreateDirectoryFor(path.c_str());
    return WriteReplacing(path, bytes, size, false);
}

bool LoadSave_MapReadable(char* out, int32_t outSize, const char* name) {
    if (!name) return false;
    if (LoadSave_SaveFileExists(name)) return *LoadSave_MapToSaveArea(out, outSize, name) != 0;
    if (LoadSave_BundleFileExists(name)) return *LoadSave_MapToBundle(out, outSize, name) != 0;
    return false;
}

bool LoadSave_WritePath(const char* path, const uint8_t* bytes, int32_t size) {
    return path && WriteReplacing(path, bytes, size, false);
}

bool LoadSave_MayReplace(const char* path, uint32_t* mode) {
    struct stat st;
    if (!path || ::stat(path, &st) != 0) {
        if (mode) *mode = 0644;
        return path != nullptr;
    }
    if (::access(path, W_OK) != 0) return false;
    if (mode) *mode = uint32_t(st.st_mode & 0777);
    return true;
}

bool _WriteFile(const char* path, const uint8_t* bytes, int32_t size) {
    if (!path || !*path) {
        std::fprintf(stderr, "_WriteFile: %s\n", std::strerror(ENOENT));
        return false;
    }
    return WriteReplacing(path, bytes, size, true);
}

void File_CreateDirectoryFor(const char* filePath) {
    if (!filePath) return;
    std::string path(filePath);
    size_t cut = path.rfind('/');
    if (cut == std::string::npos || cut == 0) return;
    File_CreateDirectoryTree(path.substr(0, cut).c_str());
}

bool File_CreateDirectoryTree(const char* folder) {
    if (!folder || !*folder) return false;
    std::string path(folder);
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    size_t cut = path.rfind('/');
    if (cut != std::string::npos && cut > 0 && !File_CreateDirectoryTree(path.substr(0, cut).c_str())) return false;
    return ::mkdir(path.c_str(), 0755) == 0 || (errno == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
}
