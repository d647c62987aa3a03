// Circuit_Networks: the wires and doors of each network id. A refresh of a network (a source's
// feed, a lit wire holding its door groups open, an open connector's outputs) reaches exactly
// the instances that a walk over every wire or door comparing ids would reach, at the cost of
// the network's own members rather than of the level.
//
// The index learns of a member from its Create and of every change from Circuit_Touched, which
// each write of a member's id, hold or power in the family's code is followed by; a member's
// own step touches it in every step, so even a change made elsewhere (a debugger, a test) is
// seen from the member's next step on. Members that go away are dropped when next met.
#pragma once
#include "Game_Services.h"

#include <cstdint>

// The instance (a wire or a door, object the one it is indexed under) may have a new id, hold
// or power: it is looked at again before the next refresh.
void Circuit_Touched(CInstance* member, int32_t object);
// The instance's network id (myCircuits) was written: it is touched, and the count of id
// writes of its object moves on. Every write of a power source's id in the family's code is
// followed by this (the source's Create, a raise by a wire beside it), so that an index of the
// sources by id made under one count holds for as long as the count stands.
void Circuit_IdWritten(CInstance* member, int32_t object);
uint64_t Circuit_IdWrites(int32_t object);

// What a refresh writes into each member of a network: holdPower = 2 (Hold), and powered = 1
// besides (Open, a lit wire's door groups).
enum class CircuitRefresh { Hold, Open };
// Refreshes every instance of object (OBJ_circuits or OBJ_door) that a `with` over the object
// would visit and whose myCircuits equals id, as self's `with` would (other being self's
// other). A refresh that finds every member as the same refresh in the same event pass left
// it, none having come, gone, changed or been touched since, writes nothing.
void Circuit_Refresh(CInstance* self, CInstance* other, int32_t object, double id, CircuitRefresh what);

// For tests: every refresh walks every instance of its object and every scan asks the
// collision queries again, the reference that the kept answers must agree with step by step.
extern bool Circuit_LiteralWalks;
// For tests: the members the refreshes have looked at, beside the room walks' Instance_Visits.
extern uint64_t Circuit_MembersVisited;
