// kxrbuild: writes a resource file from a manifest. Until the chunk writers exist it
// writes an empty FORM, which the runner loads as a game with no content.
#include <cstdio>
#include <cstdint>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: kxrbuild MANIFEST OUTPUT\n");
        return 2;
    }
    std::FILE* in = std::fopen(argv[1], "rb");
    if (!in) {
        std::fprintf(stderr, "kxrbuild: cannot open %s\n", argv[1]);
        return 1;
    }
    std::fclose(in);
    std::FILE* out = std::fopen(argv[2], "wb");
    if (!out) {
        std::fprintf(stderr, "kxrbuild: cannot write %s\n", argv[2]);
        return 1;
    }
    const uint8_t form[8] = {'F', 'O', 'R', 'M', 0, 0, 0, 0};
    bool ok = std::fwrite(form, 1, sizeof form, out) == sizeof form;
    ok = (std::fclose(out) == 0) && ok;
    return ok ? 0 : 1;
}
