// Run_PendingLists: the changes that events ask for while the room's lists are being walked
// (object changes, depth changes, activations), kept until the step applies them after the
// event phase, and the counter that numbers the event passes.
#pragma once
#include "Platform/List.h"

#include <cstdint>

// A pending list holds each instance at most once without searching for it: the instance
// keeps, in a mark of its own for each list, the number of the list's filling it joined.
struct PendingList : List {
    uint32_t filling = 1;
    // Appends p unless its mark says it is in the list already.
    void AddOnce(void* p, uint32_t& mark) {
        if (mark == filling) return;
        mark = filling;
        Add(p);
    }
    // Both begin a new filling: every mark becomes stale.
    void Clear() {
        List::Clear();
        NextFilling();
    }
    void Free() {
        List::Free();
        NextFilling();
    }

  private:
    void NextFilling() {
        if (++filling == 0) filling = 1; // 0 is the mark of an instance never queued
    }
};

// Instances whose object, depth or activation changed during the current phase; each at
// most once (CInstance's queued marks).
extern PendingList PendingObjectChangeList;
extern PendingList PendingDepthChangeList;
extern PendingList PendingActivationList;

// Taken and incremented by every event pass; an instance takes part in a pass only when it
// was made before the pass began (its creation pass is at most the pass value).
extern uint64_t EventPassStamp;

// Empties the three lists (at start-up).
void Run_ClearPendingLists();
