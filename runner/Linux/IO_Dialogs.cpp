// IO_Dialogs: the IO area's dialog calls (IO_Services.h), answered by the dialog stand-in.
#include "Files/IO/IO_Services.h"
#include "dialogs/Dialogs.h"
#include "win32/Win32.h"

namespace {
// A dialog opened just after a quit request ends at once, as one open when it comes does.
const bool g_quitProbe = (host::Dialog_SetQuitProbe(host::QuitPending), true);
} // namespace

void IO_ShowMessage(const char* caption, const char* text) {
    host::Dialog_MessageBox(caption ? caption : "", text ? text : "", host::DialogButtons::Ok);
}

int IO_ShowErrorDialog(const char* text, bool canIgnore) {
    return host::Dialog_ErrorForm(text, canIgnore);
}

bool IO_DialogsHeadless() {
    return host::Dialog_IsHeadless();
}

void IO_SetDialogTextSink(void (*sink)(const char* line)) {
    host::Dialog_SetTextSink(sink);
}
