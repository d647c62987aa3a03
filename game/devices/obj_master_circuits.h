// obj_master_circuits: the circuit family (power sources, wires, buttons, switches, connectors)
// and the doors they open share one way of working: a network id that only grows among the
// members that touch (doors keep group ids of their own that only shrink), and a hold counter
// that a refresh sets to 2 and the owner's step lowers by 1, so one refresh lasts one step.
// What the pieces share lives here; each piece's own events are in its file.
#pragma once
#include "Game_Services.h"

#include <cstdint>
#include <string>

// The controller's play state: a level is played, and a reset after a death is in progress.
inline bool Circuit_Editing() {
    return Game_Equal(Game_Global(GV_play)->real, 0);
}
inline bool Circuit_Resetting() {
    return Game_Equal(Game_Global(GV_reset)->real, 1);
}

// The four sides in the order every piece scans them: below, above, right, left.
struct CircuitSide {
    int dx, dy;
};
inline constexpr CircuitSide kCircuitSides[4] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}};

// The first instance of an object whose mask meets self's mask moved to (x, y), or noone (-4).
double Circuit_Place(CInstance* self, CInstance* other, double x, double y, int32_t object);
// place_meeting and place_free with self's mask moved to (x, y).
bool Circuit_Meeting(CInstance* self, CInstance* other, double x, double y, int32_t object);
bool Circuit_Free(CInstance* self, CInstance* other, double x, double y);

// The frame of a piece fixed to a wall: the first side, of below, above, left and right, where
// self's mask moved by `offset` is not free gives 0, 2, 1 or 3; -1 when all four are free.
int Circuit_WallFrame(CInstance* self, CInstance* other, double offset);
// What a scan of the four sides found: the id on each side (noone where nothing is) and the
// instance it names (null there).
struct CircuitFinds {
    double ids[4];
    CInstance* instances[4];
};
// Scans the four sides at `offset` for an object and keeps what it finds in the four slots
// (noone where nothing is); each found member whose network id is lower than self's takes
// self's id at once.
void Circuit_ScanAndRaise(CInstance* self, CInstance* other, int32_t object, double offset,
                          const int32_t (&slots)[4]);
// Scans without raising: the four slots get what lies at `offset` on each side. A piece
// scans the same sides every step, and pieces do not move: what a scan found is kept (in the
// slots too, which only the scan writes) and given again for as long as neither self's object
// nor the scanned one has an instance that moved, changed its look or came or went
// (Game_PlaceStamp; a change between two pictures that collide alike does not count), so a
// settled network asks the collision queries nothing, nor does one whose power is spreading.
CircuitFinds Circuit_Scan(CInstance* self, CInstance* other, int32_t object, double offset,
                          const int32_t (&slots)[4]);
// body(instance) for the instance an id names; nothing for noone or an id that names none.
template <class F> void Circuit_WithId(CInstance* self, CInstance* other, double id, F&& body) {
    if (!Game_True(id)) return;
    Game_With(self, other, int32_t(id), [&](CInstance* i, CInstance*) { body(i); });
}
// Refreshes every instance of an object (wires or doors) whose network id equals `id`: a hold
// of 2 (Circuit_Refresh).
void Circuit_Feed(CInstance* self, CInstance* other, int32_t object, double id);

// Gives self a sprite; one it already has is left alone, so that its collision box is not
// worked out again for the thousands of wires that keep their picture from step to step. A
// wire that lights or goes dark, or a source that turns on or off, keeps the family's kept
// scans: its two pictures collide alike.
void Circuit_SetSprite(CInstance* self, int32_t sprite);

// Editor conveniences every placeable piece shares: the right-button delete (while the
// editor's cursor exists and Space, which drags the view, is not held); the mouse strictly
// inside the piece's 32-pixel cell while editing; and the depth that lifts a hovered piece and
// its value box above the others.
void Circuit_EditorDelete(CInstance* self, CInstance* other);
bool Circuit_Hovered(CInstance* self);
void Circuit_HoverRaise(CInstance* self, double depth);
// The value box of a hovered piece, above it.
void Circuit_ValueBox(CInstance* self, CInstance* other, const std::string& text);
