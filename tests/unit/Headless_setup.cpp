// Unit tests never open a real dialog or window: a report that would show the error form or a
// message box answers from the headless queue instead (tests that want a shown dialog switch
// it on), and windows live in the event pump's headless twin, which tests feed.
#include "dialogs/Dialogs.h"
#include "win32/Win32.h"

#include <cstdlib>

namespace {
const bool kHeadless = [] {
    ::setenv("WARPLINE_DIALOGS", "headless", 1);
    host::Dialog_SetHeadless(true);
    host::EventPump_SetHeadless(true);
    return true;
}();
} // namespace
