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

// The four query dialogs: a one-line text query (prompt and entry, OK and Cancel), a question
// (Yes and No), a message (OK) and a login form (user name, hidden password, OK and Cancel).
// Enter presses the default button (OK, Yes); Escape cancels the text query and the login and
// does nothing to the question and the message. Entries take at most 4096 characters. The
// login keeps its own title "Login"; the others show caption.
// Headless, the text query's line ends with its offered text in brackets. Headless replies:
// the text query takes the reply as its text ("cancel" cancels), the
// question "no" or "cancel" for No, the login "user#password" or "cancel"; no reply: OK / Yes
// with empty text.
enum class QueryKind { Text, Question, Message, Login };
struct QueryAnswer {
    bool ok = false;      // OK or Yes
    std::string text;     // the typed text; the login's user name
    std::string password; // the login's password
};
// Shown modally: text is the prompt, question or message; entry the text offered in the entry
// (the login's user name) and password the login's password.
QueryAnswer Dialog_Query(QueryKind kind, const char* caption, const char* text, const char* entry,
                         const char* password);
// Shown and left open while the program runs; done(user, answer) runs once, from the pump (or
// at once when headless), when the player answers.
using QueryDone = void (*)(void* user, const QueryAnswer& answer);
void Dialog_QueryAsync(QueryKind kind, const char* caption, const char* text, const char* entry, const char* password,
                       QueryDone done, void* user);
// The open and save pickers with a starting name and folder (either may be null or empty);
// the save picker asks before overwriting and adds ".ext" of defaultExtension to a name typed
// without an extension. False when cancelled.
bool Dialog_FileDialog(bool save, const char* title, const char* filter, const char* name, const char* folder,
                       const char* defaultExtension, std::string& path);

// Runs the toolkit's pending work without blocking (the program's message pump calls it, so
// the clipboard keeps answering other programs). Nothing until a dialog started GTK.
void Dialog_PumpEvents();

// The clipboard as plain UTF-8 text, through GTK (the one clipboard client of the process).
// False, or the empty text, when there is no display.
bool Clipboard_SetText(const char* text);
std::string Clipboard_GetText();
// Text (the empty text included) is on the clipboard.
bool Clipboard_HasText();

// Test seam for the shown (not headless) dialogs: once a dialog is on screen, the steps run
// in order from its own loop, one per turn: "key:Escape" sends that key to the dialog, any
// "type:TEXT" adds TEXT to the entry that has the focus, any
// other step clicks the button with that label (mnemonic underscores ignored). The last step
// must end the dialog: a step that cannot be done, or a last step that leaves the dialog
// open, ends it with its cancelling answer (Abort for the error form) and is reported by
// Dialog_ScriptFailed. Dialog_ShownButtons gives the labels of the buttons the last shown
// dialog offered, in order.
void Dialog_ScriptSteps(const std::vector<std::string>& steps);
bool Dialog_ScriptFailed();
std::vector<std::string> Dialog_ShownButtons();
// The file name GTK is loaded by until it has started; the next dialog tries again. Without the
// library the dialogs answer as without a display, and the reason goes to stderr once.
void Dialog_UseToolkitLibrary(const char* soname);

} // namespace host
