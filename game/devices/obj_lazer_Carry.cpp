// obj_lazer's End step: a laser claimed by a mechanic arm or base is carried by it, after every
// carrier has moved in its Step: to the centre of the cell at an arm's end, or onto a base. Only
// its position follows; it keeps turning by itself.
#include "Game_Functions.h"
#include "devices/Moving_Devices.h"

void dwl_Object_obj_lazer_Step_2(CInstance* self, CInstance*) {
    moving::FollowCarrier(self);
}
