// Object_Lists: the handler lookup through the parent chain, and the lists built at game
// start that the step phases walk instead of the whole room: per event type and subtype the
// objects that can react to it, and the pairs of objects that have a collision handler.
#pragma once
#include <cstdint>

class CEvent;

// The handler for (type, subtype) on the object's parent chain, and in *owner the index of
// the object that holds it; for a collision also a handler written for an ancestor of the
// other object. Null (owner -1) when there is none or the object does not exist.
CEvent* FindEventHandler(int32_t objectIndex, int32_t type, int32_t subtype, int32_t* owner);

// The objects, in increasing index, that have a handler for (type, subtype) in their chain.
// Filled for Create and Destroy (0), Alarm (0 to 12), Step (0 to 16), Keyboard, Mouse, Other,
// Key press and Key release (0 to 128) and Draw (0 to 64); every other list is empty. *count gets
// the length; null for an empty list.
const int32_t* ObjectLists_Get(int32_t type, int32_t subtype, int32_t* count);
// False only when the lists are built for the objects there are and (type, subtype) is listed
// with no object in it, so that no instance can react to the event and a walk of the room can
// be skipped.
bool ObjectLists_MayHandle(int32_t type, int32_t subtype);
// The same list with, beside each object, its handler and the handler's owner as the build
// found them through the parent chain, so a phase resolves each object once, not each
// instance. A null handler (its owner was deleted since) is looked up again at dispatch.
struct ListedHandler {
    CEvent* handler;
    int32_t owner;
};
const int32_t* ObjectLists_GetWithHandlers(int32_t type, int32_t subtype, int32_t* count,
                                           const ListedHandler** handlers);

// An unordered pair of objects whose instances can collide with an event: first or one of
// its ancestors has a collision handler for second or one of second's ancestors.
struct CollisionPair {
    int32_t first;
    int32_t second;
};
const CollisionPair* ObjectLists_CollisionPairs(int32_t* count);

// Rebuilds every list from the objects and handlers as they are now (at game start).
void ObjectLists_Build();
// Takes a deleted object out of every list (and the handlers it lent its descendants).
void ObjectLists_Forget(int32_t objectIndex);
// Frees every list (at exit).
void ObjectLists_Free();
