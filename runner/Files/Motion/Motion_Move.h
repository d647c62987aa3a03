// Motion_Move: moving the calling instance: to a random free place, onto a grid, towards a
// point, up to a contact or out of one, bouncing, wrapping around the room, and the
// distances to a point or to other instances.
//
// Directions are degrees counter-clockwise with y pointing down: a unit step in direction d
// is (cos d, -sin d). The contact searches move in whole unit steps only: at most the max
// distance rounded (halves to even), or 1000 steps for a max distance of 0 or less.
#pragma once
#include <cstdint>

class CInstance;
struct ScriptValue;

void Command_MoveSnap(CInstance* self, float hsnap, float vsnap);
void Command_MoveTowardsPoint(CInstance* self, float x, float y, float speed);
// The wrap action: past the room's edge in the direction of motion, to the other side
// beyond the sprite's scaled size. The flags count only when exactly 1.
void Command_WrapBySprite(CInstance* self, bool horizontal, bool vertical);
// With all, every instance blocks; otherwise solid ones only.
void Motion_MoveContact(CInstance* self, float direction, float maxDistance, bool all);
// True when self ends in a free place.
bool Motion_MoveOutside(CInstance* self, float direction, float maxDistance, bool all);
void Motion_MoveBounce(CInstance* self, bool advanced, bool all);
// Up to 100 tries at a random free place on the snap grid with self's box inside the room.
void Motion_MoveRandom(CInstance* self, int32_t hsnap, int32_t vsnap);
// Between the boxes; 1000000 when a is null, is b, or is not live.
float Instance_BoxDistance(CInstance* a, CInstance* b);

using MoveBuiltin = void(ScriptValue* result, CInstance* self, CInstance* other, int32_t argumentCount,
                         ScriptValue* arguments);
MoveBuiltin F_MoveRandom, F_PlaceSnapped, F_MoveSnap, F_MoveTowardsPoint, F_MoveContact, F_MoveContactSolid,
    F_MoveContactAll, F_MoveOutsideSolid, F_MoveOutsideAll, F_MoveBounce, F_MoveBounceAll, F_MoveWrap, F_MotionSet,
    F_MotionAdd, F_DistanceToPoint, F_DistanceToObject;
