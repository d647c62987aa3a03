// IO_ErrorForm: the error form, shown through the platform layer's dialog.
#include "Files/IO/IO_ErrorForm.h"
#include "Files/IO/IO_Services.h"
#include "Files/Platform/Platform_Layer.h"

#include <chrono>
#include <thread>

namespace {
ErrorForm g_form;
}

ErrorForm& ErrorForm_Get() { return g_form; }

void ErrorForm_Create() { g_form = ErrorForm{}; }

int ErrorForm::Show() {
    // Lets the game window repaint and finish pending work before the modal loop takes
    // over. Without a window to show (headless) there is nothing to wait for.
    bool shown = !IO_DialogsHeadless();
    for (int pass = 0; pass < 2; ++pass) {
        if (shown) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        PumpMessages();
    }
    return IO_ShowErrorDialog(text, canIgnore);
}
