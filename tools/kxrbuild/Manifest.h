// Manifest: reads a resource manifest into a list of chunk sections. See README.md for the
// format. The reader knows the shape of each section; names are resolved by the writer.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kxr {

// One token of a line: a word (names, numbers, keywords) or a quoted text.
struct Token {
    std::string text;
    bool quoted = false;
};

// One line of a section, split into tokens, with its line number for messages.
struct Line {
    int number = 0;
    std::vector<Token> tokens;
};

// A block of lines between an opening line and its "end" (nested blocks, such as an object
// inside OBJT, become children).
struct Block {
    Line head;
    std::vector<Line> lines;     // lines directly inside the block
    std::vector<Block> children; // nested blocks, in order
    std::vector<int> order;      // for each item in file order: -1 - line index, or child index
};

struct Manifest {
    std::string path;          // of the manifest, for messages and relative names
    std::string functionsPath; // the native function list named by "functions"
    std::vector<Block> chunks; // top-level sections in file order
};

// Reports "kxrbuild: FILE:LINE: message" on stderr; the build then fails.
void Error(const std::string& file, int line, const std::string& message);
bool Failed();

bool ReadManifest(const std::string& path, Manifest& out);

} // namespace kxr
