// What the circuit tests share: a level of pieces with their stored values written as a level
// file and loaded through the controller as a player's file would be, and the switch to play.
#pragma once
#include "Game_Harness.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A stored piece: an object at a cell with its level-file values ("p" start on, "t" seconds,
// "c" connections) and its texts (a sign's "t").
struct StoredPiece {
    std::string object;
    int x = 0, y = 0;
    std::vector<std::pair<const char*, double>> values = {};
    std::vector<std::pair<const char*, std::string>> texts = {};
    // A room position that no int holds (a piece far out of the room, at 1e15 or 1e300), written
    // in place of x and y when given.
    std::optional<std::pair<double, double>> beyond = {};
};

// A position beyond an int as the file holds it: 17 significant digits, which read back as the
// same number (with an exponent for the largest).
inline std::string Circuit_Number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

// A text as a JSON string, quotes included.
inline std::string Circuit_JsonString(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(c));
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// The pieces' level file: an INI section [level] whose level_data is the base64 of the JSON.
inline std::string Circuit_LevelFile(const std::vector<StoredPiece>& pieces) {
    std::string json = "{ \"level\": \"circuits\", \"ic\": \"" + std::to_string(pieces.size()) + "\"";
    for (size_t i = 0; i < pieces.size(); ++i) {
        const std::string n = std::to_string(i);
        const StoredPiece& p = pieces[i];
        const std::string x = p.beyond ? Circuit_Number(p.beyond->first) : std::to_string(p.x);
        const std::string y = p.beyond ? Circuit_Number(p.beyond->second) : std::to_string(p.y);
        json += ", \"n" + n + "\": \"" + p.object + "\", \"x" + n + "\": \"" + x + "\", \"y" + n + "\": \"" +
                y + "\"";
        for (const auto& [key, value] : p.values)
            json += ", \"" + std::string(key) + n + "\": " + std::to_string(value);
        for (const auto& [key, text] : p.texts)
            json += ", \"" + std::string(key) + n + "\": " + Circuit_JsonString(text);
    }
    json += " }";
    GameBuiltin encode{"base64_encode"};
    return "[level]\r\nlevel_data=" + std::string(Game_Text(Game_Call(encode, nullptr, nullptr, {json}))) +
           "\r\n";
}

// Writes a level file's bytes into the game's levels folder and loads it through the
// controller, in the editor (the game is running).
inline void Circuit_LoadBytes(Game& game, const std::string& bytes) {
    const std::filesystem::path levels = game.Folder() / "data" / "Warpline" / "levels";
    std::filesystem::create_directories(levels);
    std::ofstream(levels / "circuits.dat", std::ios::binary) << bytes;
    game.SetGlobal("play", 0);
    game.Call("load_level", game.Instances("obj_controller").at(0), {"circuits"});
}
// Loads a level file kept in tests/game/levels (the name without ".dat"); false when it cannot
// be read.
inline bool Circuit_LoadKept(Game& game, const std::string& name) {
    std::ifstream in(std::filesystem::path(WARPLINE_SOURCE_DIR) / "tests/game/levels" / (name + ".dat"),
                     std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty()) return false;
    Circuit_LoadBytes(game, bytes);
    return true;
}
// Starts the game and loads the pieces' level file; false without an X display.
inline bool Circuit_Load(Game& game, const std::vector<StoredPiece>& pieces) {
    if (!game.Start()) return false;
    Circuit_LoadBytes(game, Circuit_LevelFile(pieces));
    return true;
}

// Layouts of many pieces, from cell (2, 2) of the room. A piece's stored values are those that
// make it work on its own: sources, buttons and switches start on, connectors pass one input.
inline StoredPiece Circuit_Piece(const std::string& object, int column, int row) {
    StoredPiece piece{object, 32 * column, 32 * row};
    if (object == "obj_lazer_box" || object == "obj_button" || object == "obj_switch") piece.values = {{"p", 1}};
    if (object == "obj_connector") piece.values = {{"c", 1}};
    return piece;
}
// n cells of a square block, row by row; pattern names the object of a cell by its column and
// row ("" leaves it empty).
using CircuitPattern = const char* (*)(int column, int row);
inline std::vector<StoredPiece> Circuit_Square(int n, CircuitPattern pattern) {
    int side = 1;
    while (side * side < n) ++side;
    std::vector<StoredPiece> pieces;
    for (int k = 0; k < n; ++k)
        if (const char* object = pattern(k % side, k / side); *object)
            pieces.push_back(Circuit_Piece(object, 2 + k % side, 2 + k / side));
    return pieces;
}
// One run of wires winding down the room in rows of 60 (each row joined to the next by one wire
// at its end), from a source on its left to a door at its end: n pieces in all, stored row by
// row from the left as a level drawn that way would be, so that every other row runs against
// the order in which the wires step.
inline std::vector<StoredPiece> Circuit_Chain(int n) {
    constexpr int kRow = 60;
    std::vector<StoredPiece> pieces = {Circuit_Piece("obj_lazer_box", 1, 2)};
    int column = 0, row = 0, direction = 1;
    for (int k = 0; k < n - 2; ++k) {
        pieces.push_back(Circuit_Piece("obj_circuits", 2 + column, 2 + row));
        if (row % 2 == 1) {
            ++row;
            direction = -direction;
        } else if (direction > 0 ? column == kRow - 1 : column == 0) {
            ++row;
        } else {
            column += direction;
        }
    }
    pieces.push_back(Circuit_Piece("obj_door", 2 + column, 2 + row));
    std::stable_sort(pieces.begin(), pieces.end(),
                     [](const StoredPiece& a, const StoredPiece& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    return pieces;
}

// The value of a variable of each instance of an object, in the room's order.
inline std::vector<double> Circuit_Values(const Game& game, const char* object, const char* name) {
    std::vector<double> values;
    for (int32_t id : game.Instances(object))
        values.push_back(game.Var(id, name).real);
    return values;
}
