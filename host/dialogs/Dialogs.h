// Dialogs: modal message boxes, the open-file picker and the error form on GTK 3, with a
// headless mode for tests and CI.
//
// Headless mode (WARPLINE_DIALOGS=headless) shows nothing: each dialog's text goes to the
// sink the program installs (the trace console) and the answer comes from a queue of
// replies (WARPLINE_DIALOG_REPLIES, entries separated by '|'), or the default answer
// (OK, Yes, empty text, cancelled file picker, Ignore when the error form offers it) when
// the queue is empty. Without a display the dialogs answer the same way.
//
// GTK starts on the first dialog shown (it never changes the process locale). Main thread
// only. Texts reach GTK as plain text, never as markup or a format.
#pragma once
#include <string>
#include <vector>

namespace host {

enum class DialogButtons { Ok, OkCancel, YesNo };
enum class DialogResult { Ok, Cancel, Yes, No };

bool Dialog_IsHeadless();
// Dialogs shown on the display so far (the game window's loss of focus to one of them is no
// deactivation of the program).
int Dialog_ShownCount();
void Dialog_SetHeadless(bool on);
void Dialog_PushReply(const std::string& reply);
void Dialog_ClearReplies();
// Receives the text of every headless dialog ("Dialog [caption]: text\n").
void Dialog_SetTextSink(void (*sink)(const char* line));

DialogResult Dialog_MessageBox(const char* caption, const char* text, DialogButtons buttons);
// A file to open; false when cancelled. filter: "description|pattern|description|pattern..."
// with ';' between the patterns of one entry; a description without a pattern matches every
// file, as does the pattern "*.*".
bool Dialog_OpenFile(const char* title, const char* filter, std::string& path);
// The error form "Code Error...": text (UTF-8) in a read-only box with Abort and, when
// canIgnore, Ignore; Copy puts the text on the clipboard, Clear empties the box (a later Copy
// does nothing). Escape and the window's close button do not end it. 1 for Abort, 0 for
// Ignore. Headless replies: "abort" or "ignore".
int Dialog_ErrorForm(const char* text, bool canIgnore);

// Answers whether a quit request (SIGTERM, SIGINT) already waits for the program's main loop.
// A dialog about to open asks it once its own watch for the request is in place: a request that
// came just before the dialog ends the dialog at once with its cancelling answer, as one that
// comes while it is open does. Null: never.
void Dialog_SetQuitProbe(bool (*pending)());

// Runs the toolkit's pending work without blocking (the program's message pump calls it, so
// the clipboard keeps answering other programs). Nothing until a dialog started GTK.
void Dialog_PumpEvents();

// The clipboard as plain UTF-8 text, through GTK (the one clipboard client of the process).
// False, or the empty text, when there is no display.
bool Clipboard_SetText(const char* text);
std::string Clipboard_GetText();

// Test seam for the shown (not headless) dialogs: once a dialog is on screen, the steps run
// in order from its own loop, one per turn: "key:Escape" sends that key to the dialog, any
// other step clicks the button with that label (mnemonic underscores ignored). The last step
// must end the dialog: a step that cannot be done, or a last step that leaves the dialog
// open, ends it with its cancelling answer (Abort for the error form) and is reported by
// Dialog_ScriptFailed. Dialog_ShownButtons gives the labels of the buttons the last shown
// dialog offered, in order.
void Dialog_ScriptSteps(const std::vector<std::string>& steps);
bool Dialog_ScriptFailed();
std::vector<std::string> Dialog_ShownButtons();

} // namespace host
