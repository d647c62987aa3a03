// Manifest: tokens, lines and nested blocks.
#include "Manifest.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace kxr {
namespace {
// Reads a manifest file into tokens, lines and nested blocks. ReadManifest tokenises each line,
// then uses a stack of open blocks to place it as a top-level chunk, as a child block one level
// deep, or as a line of the innermost open block. Each parent's order list records how its lines
// and child blocks interleave. Error prints to stderr and sets g_failed, which nothing here
// clears. A manifest with non-fatal errors is still read to the end but makes ReadManifest return
// false, and so do any later calls.
bool g_failed = false;

// Section heads that open a block closed by "end"; everything else at the top is one line.
bool OpensBlock(const std::string& word, bool topLevel) {
    static const char* const top[] = {"GEN8", "GEN7", "GENL", "OPTN", "CODE", "SCPT",
                                      "OBJT", "ROOM", "DBGI", "TPAG", "TXTR", "SOND", "AUDO", "raw", "PATH", "TMLN",
                                      "SPRT", "BGND", "FONT", "SHDR"};
    static const char* const inner[] = {"entry", "object", "room", "info", "path", "timeline", "sprite", "font",
                                        "background"};
    if (topLevel) {
        for (const char* w : top)
            if (word == w) return true;
    } else {
        for (const char* w : inner)
            if (word == w) return true;
    }
    return false;
}

// Splits on spaces, tabs and carriage returns, and an unquoted '#' ends the line. Quoted text
// takes the escapes \n, \t, \r, \0 and \xHH; any other escaped character stands for itself, so \"
// gives a quote. A backslash at the end of the line is kept as it is.
bool Tokenize(const std::string& file, int number, const std::string& text, Line& line) {
    line.number = number;
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        if (c == '#') break;
        Token t;
        if (c == '"') {
            t.quoted = true;
            ++i;
            bool closed = false;
            while (i < text.size()) {
                char d = text[i++];
                if (d == '"') {
                    closed = true;
                    break;
                }
                if (d != '\\' || i >= text.size()) {
                    t.text += d;
                    continue;
                }
                char e = text[i++];
                switch (e) {
                case 'n':
                    t.text += '\n';
                    break;
                case 't':
                    t.text += '\t';
                    break;
                case 'r':
                    t.text += '\r';
                    break;
                case '0':
                    t.text += '\0';
                    break;
                case 'x':
                    // With fewer than two characters left, \x adds nothing.
                    if (i + 2 <= text.size()) {
                        t.text += char(std::stoi(text.substr(i, 2), nullptr, 16));
                        i += 2;
                    }
                    break;
                default:
                    t.text += e;
                    break;
                }
            }
            if (!closed) {
                Error(file, number, "a text is not closed");
                return false;
            }
        } else {
            while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '\r' && text[i] != '#')
                t.text += text[i++];
        }
        line.tokens.push_back(t);
    }
    return true;
}
} // namespace

void Error(const std::string& file, int line, const std::string& message) {
    std::fprintf(stderr, "kxrbuild: %s:%d: %s\n", file.c_str(), line, message.c_str());
    g_failed = true;
}

bool Failed() {
    return g_failed;
}

bool ReadManifest(const std::string& path, Manifest& out) {
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "kxrbuild: cannot open %s\n", path.c_str());
        return false;
    }
    out.path = path;
    std::vector<Block*> open; // the blocks not yet closed, innermost last
    std::string text;
    int number = 0;
    while (std::getline(in, text)) {
        ++number;
        Line line;
        if (!Tokenize(path, number, text, line)) return false;
        if (line.tokens.empty()) continue;
        const std::string& word = line.tokens[0].text;
        bool quoted = line.tokens[0].quoted;
        // Only an unquoted "end" closes a block, so a quoted "end" is an ordinary token.
        if (!quoted && word == "end") {
            if (open.empty()) {
                Error(path, number, "\"end\" without a section");
                return false;
            }
            open.pop_back();
            continue;
        }
        if (open.empty()) {
            // "functions" is valid only at the top level. A wrong token count is reported, but
            // reading goes on.
            if (!quoted && word == "functions") {
                if (line.tokens.size() != 2)
                    Error(path, number, "functions takes one file name");
                else
                    out.functionsPath = line.tokens[1].text;
                continue;
            }
            Block b;
            b.head = line;
            out.chunks.push_back(b);
            // The pointer stays valid because out.chunks grows only while no block is open.
            if (!quoted && OpensBlock(word, true)) open.push_back(&out.chunks.back());
            continue;
        }
        Block* parent = open.back();
        // The child pointer stays valid because, while it is open, nothing more is added to its
        // parent's children.
        if (!quoted && open.size() == 1 && OpensBlock(word, false)) {
            Block child;
            child.head = line;
            parent->children.push_back(child);
            parent->order.push_back(int(parent->children.size()) - 1);
            open.push_back(&parent->children.back());
            continue;
        }
        parent->lines.push_back(line);
        // Lines are recorded as -1 - index, so the third line of a block is -3.
        parent->order.push_back(-1 - int(parent->lines.size() - 1));
    }
    if (!open.empty()) {
        // Reports the head of the innermost block still open.
        Error(path, open.back()->head.number, "section not closed with \"end\"");
        return false;
    }
    return !Failed();
}

} // namespace kxr
