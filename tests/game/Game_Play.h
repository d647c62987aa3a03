// A game started into play: the level's pieces made, Enter pressed, and the player made by the
// start in the step after; the tests of level play build on it.
#pragma once
#include "Game_Harness.h"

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
