// IO_ErrorForm: the modal "Code Error..." form through which script errors reach the player:
// the report in a read-only text box, Abort (ends the game), Ignore (only when the error may
// be ignored), Copy (the report to the clipboard) and Clear (empties the box).
#pragma once

struct ErrorForm {
    const char* text = nullptr; // UTF-8 with CR LF line ends; the caller's, valid while shown
    bool canIgnore = false;     // Ignore is offered
    // Shows the form until Abort (1) or Ignore (0) is chosen; Escape does not close it.
    int Show();
};

// The one form of the run; it exists from the start of the process, so an error reported
// before start-up makes it can still be shown.
ErrorForm& ErrorForm_Get();
// Start-up's "Create Error Form": the form, empty.
void ErrorForm_Create();
