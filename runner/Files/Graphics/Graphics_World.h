// Graphics_World: what the media services (graphics, sprites, sound, input) read of the
// running world: the room's size and speed, the view being drawn, how an instance looks,
// the line strip of a path, whether the game runs and its score; and the one switch they
// set, the draw events. The world defines these (Room_World), so the services include
// nothing of the world's own headers.
#pragma once
#include <cstdint>

class CInstance;

// The current room's size and speed; 0 by 0 and 30 when there is no room.
float World_RoomWidth();
float World_RoomHeight();
int32_t World_RoomSpeed();
// The view being drawn (0 outside the view loop).
int32_t World_CurrentView();

// What drawing an instance reads of it.
struct WorldInstanceLook {
    int32_t sprite = 0;
    float imageIndex = 0;
    float x = 0, y = 0, xscale = 0, yscale = 0, angle = 0, alpha = 0;
    uint32_t blend = 0;
};
WorldInstanceLook World_InstanceLook(const CInstance* self);
// The image frame of an instance (its image_index).
float World_ImageIndex(const CInstance* self);

// Whether path index names a path, and its points as a line strip through vertex, at most
// limit of them (false when the strip was cut or there is no such path).
bool World_PathExists(int32_t index);
bool World_DrawPath(int32_t index, float x, float y, bool absolute, void (*vertex)(float x, float y), int32_t limit);

// The frames counted in the last whole second (`fps`; 0 in the first second).
int32_t World_FramesPerSecond();

// Whether the game is running (false once its window has closed); the game's score.
bool World_Running();
int32_t World_Score();
// Turns the draw events on or off (draw_enable_drawevent).
void World_EnableDrawEvent(bool on);
