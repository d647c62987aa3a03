// A game started into play: the level's pieces made, Enter pressed, and the player made by the
// start in the step after; the tests of level play build on it.
#pragma once
#include "Game_Harness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Where the player stands, as a line of a run's path: "x y", or "-" while there is none.
inline std::string Game_PlayerAt(const Game& game) {
    auto players = game.Instances("obj_player");
    if (players.empty()) return "-";
    std::ostringstream line;
    line << game.Var(players[0], "x").real << " " << game.Var(players[0], "y").real;
    return line.str();
}

// Expects a run's path (a line a step) to be the one kept in the file, which
// WARPLINE_UPDATE_REFERENCES=1 rewrites; the first step that differs is reported.
inline void Game_ExpectKeptPath(const std::filesystem::path& kept, const std::vector<std::string>& path) {
    if (const char* update = std::getenv("WARPLINE_UPDATE_REFERENCES"); update && *update == '1') {
        std::ofstream out(kept);
        for (const std::string& line : path) out << line << "\n";
    }
    std::ifstream in(kept);
    std::vector<std::string> expected;
    for (std::string line; std::getline(in, line);) expected.push_back(line);
    EXPECT_EQ(expected.size(), path.size()) << kept;
    for (size_t i = 0; i < path.size() && i < expected.size(); ++i)
        if (path[i] != expected[i]) {
            ADD_FAILURE() << "step " << i + 1 << ": " << path[i] << " where the kept path has " << expected[i];
            break;
        }
}

struct PlayingGame : Game {
    // Starts the level and plays it: Enter starts play, and in the next step the start makes the
    // player (which has then had no step of its own yet).
    bool Begin(const std::vector<GamePiece>& level) {
        if (!Start(level)) return false;
        KeyDown(VK_RETURN);
        Step();
        KeyUp(VK_RETURN);
        Step();
        return Player() >= 0;
    }
    // The player's id, -1 while there is none.
    int32_t Player() const {
        auto ids = Instances("obj_player");
        return ids.empty() ? -1 : ids[0];
    }
    // A variable of the player.
    double P(const char* name) const { return Var(Player(), name).real; }
};
