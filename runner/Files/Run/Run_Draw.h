// Run_Draw: the room drawn once a step. Views that follow an instance move first; then every
// visible view (or the whole room when views are off) draws its background layers, its tiles,
// instances and particle systems merged by depth, and its foreground layers; then the Draw GUI
// events over the whole screen and the cursor sprite. Also the game screen fitted to a room.
#pragma once
#include "Files/Graphics/Graphics_Frame.h"

#include <cstdint>

class CInstance;
class CRoom;
struct RoomTile;

// At room entry: the screen takes the extent of the visible views' ports (at least 8 x 8), or
// the room's size without views, limited to the desktop.
void Room_FitScreenSize();
// The whole drawing of the current room; nothing without one. view_current is the view being
// drawn while its events run, 0 outside.
void Run_DrawViews();
// Moves the views that follow an instance, refills the view mappings 0 to 7 and sets the port
// scale factors. Without views it only clears the mappings.
void Run_UpdateViews();
// One view's (or the room's) picture: rect {left, top, right, bottom} in room coordinates is
// the culling rectangle.
void Run_DrawRoom(const int32_t rect[4]);
// The Draw GUI events of the visible live instances, nearest last; rect is the GUI area.
void Run_DrawGui(const int32_t rect[4]);

// From port coordinates to screen pixels: screen size / span of the visible views' ports
// (1 when the ports span nothing).
extern float Run_PortScaleX, Run_PortScaleY;

// One item of the depth merge.
struct RoomDrawItem {
    enum Kind : uint8_t { PARTICLES, INSTANCE, TILE } kind;
    double depth;         // the particle systems' depth
    CInstance* instance;  // INSTANCE
    const RoomTile* tile; // TILE: valid during the call only
};
// Walks the room's tiles (sorted greatest depth first), its active instances from the last
// backwards and the depths of the automatically drawn particle systems, and hands each item to
// draw back to front. Marked, deactivated and invisible instances and invisible tiles are
// passed over. At equal depth an instance comes before a tile, a tile before particles, and
// particles after the instances of their depth.
void Run_MergeByDepth(CRoom* room, void (*draw)(const RoomDrawItem& item, void* context), void* context);

// The room and view 0 as the projection's pixel-centre offsets read them.
GraphicsViewInfo Run_ViewInfo();
