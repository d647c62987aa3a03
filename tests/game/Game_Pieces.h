// What the tests of the level pieces share: a level of stored pieces loaded from its level file
// in the editor, and a bare player placed by the test before every step.
#pragma once
#include "Game_Circuits.h"

#include <cstdint>
#include <vector>

// Above the room: the player neither lands nor falls out of it there.
constexpr float kPiecesAway = -3000;

struct PiecesLevel : Game {
    int32_t player = -1;
    // Starts the game, loads the pieces' level file and lets the editor step once; false
    // without an X display.
    bool Load(const std::vector<StoredPiece>& pieces) {
        if (!Circuit_Load(*this, pieces)) return false;
        Ready();
        return true;
    }
    // Replaces the level of the running game by another.
    void Reload(const std::vector<StoredPiece>& pieces) {
        Circuit_LoadBytes(*this, Circuit_LevelFile(pieces));
        Ready();
    }
    // Places the player for the next step, making it first when there is none. The view
    // follows the player, so the editor's hover tests step without one.
    void StepAt(float x, float y) {
        if (player < 0 || !Instance(player)) player = Create("obj_player", kPiecesAway, kPiecesAway);
        SetVar(player, "x", x);
        SetVar(player, "y", y);
        Step();
    }
    void StepAway() { StepAt(kPiecesAway, kPiecesAway); }
    // The instance of an object whose corner is at (x, y); -1 for none.
    int32_t At(const char* object, float x, float y) const {
        for (int32_t id : Instances(object))
            if (Var(id, "x").real == x && Var(id, "y").real == y) return id;
        return -1;
    }
    double V(int32_t id, const char* name) const { return Var(id, name).real; }

  private:
    void Ready() {
        Step();
        player = -1;
    }
};
