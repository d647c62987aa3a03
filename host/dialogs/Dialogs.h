// Dialogs: modal message boxes and file pickers, with a headless mode for tests and CI.
//
// Headless mode (WARPLINE_DIALOGS=headless) shows nothing: each dialog's text goes to the
// sink the program installs (the trace console) and the answer comes from a queue of
// replies (WARPLINE_DIALOG_REPLIES, entries separated by '|'), or the default answer
// (OK, Yes, empty text, cancelled file picker) when the queue is empty.
#pragma once
#include <string>

namespace host {

enum class DialogButtons { Ok, OkCancel, YesNo };
enum class DialogResult { Ok, Cancel, Yes, No };

bool Dialog_IsHeadless();
void Dialog_SetHeadless(bool on);
void Dialog_PushReply(const std::string& reply);
void Dialog_ClearReplies();
// Receives the text of every headless dialog ("Dialog [caption]: text\n").
void Dialog_SetTextSink(void (*sink)(const char* line));

DialogResult Dialog_MessageBox(const char* caption, const char* text, DialogButtons buttons);
// A file to open; false when cancelled.
bool Dialog_OpenFile(const char* title, const char* filter, std::string& path);

} // namespace host
