// Room_World: the world as the media services read it (Graphics_World.h), and the sprite
// services' walk over the room's instances.
#include "Files/Graphics/Graphics_World.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Path/Path_Class.h"
#include "Files/Path/Path_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Global.h"
#include "Files/Sprite/Sprite_Services.h"

// Width and height read 0 when there is no current room.
float World_RoomWidth() { return Run_Room ? float(Run_Room->m_width) : 0; }
float World_RoomHeight() { return Run_Room ? float(Run_Room->m_height) : 0; }
// The speed falls back to 30 when there is no current room.
int32_t World_RoomSpeed() { return Run_Room ? Run_Room->m_speed : 30; }
int32_t World_CurrentView() { return RunGlobal.currentView; }
int32_t World_FramesPerSecond() { return Run_FramesPerSecond; }
bool World_Running() { return RunGlobal.running != 0; }
int32_t World_Score() { return RunGlobal.score; }
void World_EnableDrawEvent(bool on) { RunGlobal.drawEnabled = on ? 1 : 0; }

WorldInstanceLook World_InstanceLook(const CInstance* self) {
    WorldInstanceLook look;
    look.sprite = self->sprite_index;
    look.imageIndex = self->image_index;
    look.x = self->x;
    look.y = self->y;
    look.xscale = self->image_xscale;
    look.yscale = self->image_yscale;
    look.angle = self->image_angle;
    look.alpha = self->image_alpha;
    look.blend = self->image_blend;
    return look;
}

float World_ImageIndex(const CInstance* self) { return self->image_index; }

bool World_PathExists(int32_t index) { return Path_Data(index) != nullptr; }
// False both for a missing path and when the path's own Draw returns false.
bool World_DrawPath(int32_t index, float x, float y, bool absolute, void (*vertex)(float x, float y), int32_t limit) {
    const CPath* path = Path_Data(index);
    return path && path->Draw(x, y, absolute, vertex, limit);
}

// Covers only the current room's two lists. Instances held in other live rooms are left as they
// are.
void Sprite_InvalidateInstanceBoxes(int32_t index) {
    if (!Run_Room) return;
    for (InstanceList* list : {&Run_Room->m_active, &Run_Room->m_deactivated})
        for (CInstance* inst = list->first; inst; inst = inst->next)
            if (inst->sprite_index == index) inst->MarkBoxDirty();
}
