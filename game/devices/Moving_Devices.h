// Moving_Devices: what the moving devices share. Saw blades and mechanic bases ride blade
// rails by one set of rules; arms, bases, whips, blades and lasers are carried by claiming
// (the carrier writes its id into the carried piece's `parent`, and the carried piece follows
// its carrier in its End step, after every carrier has moved in its Step); and every one of
// them shows its settings in value boxes while it is hovered in the editor (the play state and
// the hover test are play/Play.h's).
#pragma once
#include "Game_Services.h"

#include <string>

namespace moving {

// A value box of the hovered piece, "up" above its cell or "down" below it.
void ValueBox(CInstance* self, CInstance* other, const std::string& text, const char* side);

// An instance's id.
double Id(CInstance* self);
// The live instance of `object` whose id equals self's `parent`, null for none (a parent of 0,
// or one that names no such instance). The carrier is found by its id, not among all the
// instances of its object.
CInstance* Carrier(CInstance* self, int32_t object);
// body(carrier) for that carrier, when there is one.
template <class F> void WithCarrier(CInstance* self, int32_t object, F&& body) {
    if (CInstance* carrier = Carrier(self, object)) body(carrier);
}
// A carried laser or whip: onto the centre of the cell at its arm's end, or onto its base.
void FollowCarrier(CInstance* self);
// The first instance of `object` whose mask meets self's at (x, y), claimed by `carrier`:
// its `parent` becomes the carrier's id. Its id, or noone.
double Claim(CInstance* self, double x, double y, int32_t object, double carrier);
// Every live mechanic hand but `skip` whose collision box comes within 6 pixels of (x, y)
// (distance_to_point), claimed by `carrier`. Only the hands that the collision grid holds near
// the point are looked at.
void ClaimHands(CInstance* self, double x, double y, double carrier, CInstance* skip);

// A new rail rider (saw blade, mechanic base): from its cell's corner to its centre, at the
// default speed 4, standing, facing right.
void CreateRider(CInstance* self);
// A rail rider back on the centre of its start cell with its speed
// from `startSpeed`, standing, facing the way its piece of rail sends it.
void RestoreRider(CInstance* self, CInstance* other);
// One step of riding the rails: trunc(|mSpeed|) single pixels, each found on the piece under the
// rider's centre, turning back where there is none and turning on a piece's centre by its shape.
void RideRails(CInstance* self);

} // namespace moving
