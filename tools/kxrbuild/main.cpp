// kxrbuild: writes a resource file (a FORM of chunks) from a manifest. See README.md.
//   kxrbuild MANIFEST OUTPUT
#include "Manifest.h"
#include "Writer.h"

#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: kxrbuild MANIFEST OUTPUT\n");
        return 2;
    }
    kxr::Manifest manifest;
    std::vector<uint8_t> bytes;
    if (!kxr::ReadManifest(argv[1], manifest) || !kxr::WriteResourceFile(manifest, bytes)) return 1;
    // Written beside the output and renamed, so a failed write never leaves half a file.
    std::string temp = std::string(argv[2]) + ".part";
    std::FILE* out = std::fopen(temp.c_str(), "wb");
    if (!out) {
        std::fprintf(stderr, "kxrbuild: cannot write %s\n", temp.c_str());
        return 1;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    ok = (std::fclose(out) == 0) && ok;
    if (!ok || std::rename(temp.c_str(), argv[2]) != 0) {
        std::remove(temp.c_str());
        std::fprintf(stderr, "kxrbuild: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
