// Unit tests never open a real dialog: a report that would show the error form or a message
// box answers from the headless queue instead (tests that want a shown dialog switch it on).
#include "dialogs/Dialogs.h"

#include <cstdlib>

namespace {
const bool kHeadless = [] {
    ::setenv("WARPLINE_DIALOGS", "headless", 1);
    host::Dialog_SetHeadless(true);
    return true;
}();
} // namespace
