// Function_Tile: the tile built-ins on the current room's tiles, named by id (a layer by its
// depth).
#pragma once
#include "Files/Code/Code_Function.h"

void Tile_RegisterFunctions();
