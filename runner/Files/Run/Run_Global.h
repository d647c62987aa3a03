// Run_Global: the run-wide values that belong to the game as a whole.
#pragma once
#include <cstdint>

struct GlobalGameState {
    uint8_t running = 0;
    uint8_t paused = 0;
    int32_t transitionKind = 0;
    int32_t score = 0;
    int32_t lives = -1;
    double health = 100;
    char* captionScore = nullptr;  // memory-manager blocks
    char* captionLives = nullptr;
    char* captionHealth = nullptr;
    uint8_t showScore = 1;
    uint8_t showLives = 0;
    uint8_t showHealth = 0;
    uint8_t captionSet = 0;
    int32_t currentView = 0;
    int32_t stepCounter = 0;
    int32_t cursorSprite = -1;
    uint8_t drawEnabled = 1;
};

extern GlobalGameState RunGlobal;

// Sets every value to its start value; the captions become new blocks with their start texts.
void RunGlobal_Init();
// Frees the caption blocks.
void RunGlobal_Free();
