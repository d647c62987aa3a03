// Run_PendingLists: the pending change lists and the event-pass counter.
#include "Files/Run/Run_PendingLists.h"
#include "Platform/StaticTables.h"

// Defines the three pending lists and the event-pass stamp, each list's memory released through
// the static-table registry.
PendingList PendingObjectChangeList;
PendingList PendingDepthChangeList;
PendingList PendingActivationList;
uint64_t EventPassStamp = 0;

namespace {
// No init routine is given; the registered routine frees the list.
StaticTableRegistrar g_objectChanges(StaticTable::PendingObjectChangeList, nullptr,
                                     [] { PendingObjectChangeList.Free(); });
StaticTableRegistrar g_depthChanges(StaticTable::PendingDepthChangeList, nullptr,
                                    [] { PendingDepthChangeList.Free(); });
StaticTableRegistrar g_activations(StaticTable::PendingActivationList, nullptr,
                                   [] { PendingActivationList.Free(); });
} // namespace

// Clear keeps each list's storage and starts a new filling, so marks from earlier fillings no
// longer block AddOnce.
void Run_ClearPendingLists() {
    PendingObjectChangeList.Clear();
    PendingDepthChangeList.Clear();
    PendingActivationList.Clear();
}
