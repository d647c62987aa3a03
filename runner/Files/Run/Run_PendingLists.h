// Run_PendingLists: the changes that events ask for while the room's lists are being walked
// (object changes, depth changes, activations), kept until the step applies them after the
// event phase, and the counter that numbers the event passes.
#pragma once
#include "Platform/List.h"

#include <cstdint>

// Instances whose object, depth or activation changed during the current phase; each at
// most once (List::AddUnique).
extern List PendingObjectChangeList;
extern List PendingDepthChangeList;
extern List PendingActivationList;

// Taken and incremented by every event pass; an instance takes part in a pass only when it
// was made before the pass began (its creation pass is at most the pass value).
extern uint64_t EventPassStamp;

// Empties the three lists (at start-up).
void Run_ClearPendingLists();
