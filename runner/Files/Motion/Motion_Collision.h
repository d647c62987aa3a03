// Motion_Collision: the questions scripts ask about the room's instances: who lies at a
// point or meets a rectangle, ellipse or line, whether self would meet something elsewhere,
// who is nearest or furthest, and how many instances a target has.
//
// Targets: -3 every instance of the room's active list, 100000 and above one instance by id,
// anything else an object index with its descendants (a negative value names no object).
// The walks skip instances that are not live; found instances come back in list order.
#pragma once
#include <cstdint>
#include <vector>

class CInstance;
struct ScriptValue;

// The first live candidate meeting the shape, or null. With notme self is skipped (and a
// target equal to self's id finds nothing at once).
CInstance* Collision_Point(CInstance* self, float x, float y, int32_t target, bool precise, bool notme);
CInstance* Collision_Rectangle(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                               bool precise, bool notme);
// The ellipse inscribed in the rectangle.
CInstance* Collision_Ellipse(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                             bool precise, bool notme);
CInstance* Collision_Line(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                          bool precise, bool notme);
// Always precise; never skips self explicitly.
CInstance* Instance_Position(float x, float y, int32_t target);
// Self is moved to (x, y) for the test and moved back before returning.
CInstance* Instance_Place(CInstance* self, float x, float y, int32_t target);
// Appends to out every live candidate of target whose bounding box meets the box {left, top,
// right, bottom} (whole pixels, edges included, either order), in the order the walks take
// them: the candidates of a test that the caller makes itself, each of them rather than the
// first. Taken from the grid's cells under the box, or by the walk where that is cheaper.
void Collision_BoxCandidates(int32_t target, const int32_t box[4], std::vector<CInstance*>* out);
// No solid instance (PlaceEmpty: no instance at all) of the active list meets self placed at
// (x, y); the walk does not skip instances whose deactivation is still pending.
bool Collision_PlaceFree(CInstance* self, float x, float y);
bool Collision_PlaceEmpty(CInstance* self, float x, float y);
bool Collision_PlaceMeeting(CInstance* self, int32_t target, float x, float y);
bool Collision_PositionMeeting(float x, float y, int32_t target);
// By the squared distance of the instance's position to the point; the first of equal
// candidates wins, and nothing 10000 pixels away or more is ever nearest. An id gives null.
CInstance* Instance_Nearest(float x, float y, int32_t target);
CInstance* Instance_Furthest(float x, float y, int32_t target);
// The live candidates; for an object also the live instances changed into exactly that
// object during this step whose change has not been applied yet.
int32_t Instance_Number(int32_t target);

// Entries for the game's compiled code. CountTarget: -1 and -2 give 1 when self or other
// exists and is live, else 0; any other target Instance_Number.
bool Motion_PlaceFree(CInstance* self, float x, float y);
int32_t Instance_CountTarget(CInstance* self, CInstance* other, int32_t target);

// The built-ins (registered by Motion_RegisterFunctions).
using CollisionBuiltin = void(ScriptValue* result, CInstance* self, CInstance* other, int32_t argumentCount,
                              ScriptValue* arguments);
CollisionBuiltin F_PlaceFree, F_PlaceEmpty, F_PlaceMeeting, F_PositionEmpty, F_PositionMeeting, F_CollisionPoint,
    F_CollisionRectangle, F_CollisionCircle, F_CollisionEllipse, F_CollisionLine, F_InstancePosition,
    F_InstancePlace, F_InstanceNearest, F_InstanceFurthest, F_InstanceNumber;
