// LoadSave: the bundle area's file names.
#include "Files/Base/LoadSave.h"

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// A relative name gets the current folder and one '/' put before it, so "a.ini" under /home/p
// gives "/home/p/a.ini"; a null, empty or absolute name, or any name when getcwd fails, is copied
// as it stands, cut to fit out.
char* LoadSave_MapToBundle(char* out, int32_t outSize, const char* name) {
    std::string full = name ? name : "";
    if (!full.empty() && full[0] != '/') {
        char cwd[4096];
        if (::getcwd(cwd, sizeof cwd)) full = std::string(cwd) + "/" + full;
    }
    std::snprintf(out, size_t(outSize > 0 ? outSize : 1), "%s", full.c_str());
    return out;
}

bool LoadSave_BundleFileExists(const char* name) {
    char path[4096];
    LoadSave_MapToBundle(path, sizeof path, name);
    struct stat st;
    // Only a regular file counts, and only when it also opens for reading.
    if (::stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    std::FILE* f = std::fopen(path, "rb");
    if (f) std::fclose(f);
    return f != nullptr;
}
