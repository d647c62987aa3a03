// Dialogs: the reply queue and headless answers; shown dialogs are in DialogsGtk.
#include "dialogs/Dialogs.h"
#include "dialogs/DialogsGtk.h"

#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

namespace host {
namespace {
// Process-wide dialog settings, built once by S(): the headless switch, the queue of scripted
// replies and the sink that receives headless dialog text.
struct State {
    bool headless = false;
    std::deque<std::string> replies;
    void (*sink)(const char*) = nullptr;
    State() {
        const char* mode = std::getenv("WARPLINE_DIALOGS");
        // Only the exact value "headless" turns headless mode on. Any other value, or an unset
        // variable, leaves it off until Dialog_SetHeadless changes it.
        headless = mode && std::strcmp(mode, "headless") == 0;
        if (const char* r = std::getenv("WARPLINE_DIALOG_REPLIES")) {
            std::string all = r;
            size_t start = 0;
            // Splits on '|' and keeps empty entries. For example, "yes||no" queues "yes", "",
            // "no", and a set but empty variable queues one empty reply.
            for (;;) {
                size_t bar = all.find('|', start);
                replies.push_back(all.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
                if (bar == std::string::npos) break;
                start = bar + 1;
            }
        }
    }
};

// The function-local static reads the environment on the first call from any Dialog_ or clipboard
// function, not at program start.
State& S() {
    static State s;
    return s;
}

// Takes replies first in, first out. Returns false on an empty queue and leaves out untouched.
bool NextReply(std::string& out) {
    if (S().replies.empty()) return false;
    out = S().replies.front();
    S().replies.pop_front();
    return true;
}

// Without a sink, headless text is dropped. A null caption or text prints as empty, for example
// "Dialog []: \n".
void Tell(const char* caption, const char* text) {
    if (!S().sink) return;
    std::string line = std::string("Dialog [") + (caption ? caption : "") + "]: " + (text ? text : "") + "\n";
    S().sink(line.c_str());
}

// Only these four exact spellings count as negative. "NO" or "n" are treated as positive answers.
bool IsNo(const std::string& r) {
    return r == "no" || r == "No" || r == "cancel" || r == "Cancel";
}

int g_shownCount = 0;

// Shown dialogs need GTK on a display; without one they answer as headless ones do. Every
// dialog that will be shown is counted.
bool Shown() {
    // Headless is checked first, so gtk::Ready, which may load and start GTK, is never called in
    // headless mode.
    bool shown = !S().headless && gtk::Ready();
    g_shownCount += shown;
    return shown;
}
} // namespace

bool Dialog_IsHeadless() { return S().headless; }
int Dialog_ShownCount() { return g_shownCount; }
void Dialog_SetHeadless(bool on) { S().headless = on; }
// Replies pushed here join the ones read from the environment, at the back of the same queue.
void Dialog_PushReply(const std::string& reply) { S().replies.push_back(reply); }
void Dialog_ClearReplies() { S().replies.clear(); }
void Dialog_SetTextSink(void (*sink)(const char*)) { S().sink = sink; }

DialogResult Dialog_MessageBox(const char* caption, const char* text, DialogButtons buttons) {
    if (Shown()) return gtk::MessageBox(caption, text, buttons);
    Tell(caption, text);
    std::string r;
    // A reply is consumed even for the Ok-only box, so every headless message box uses up one
    // queue entry. When no reply is queued, the answer is positive.
    bool negative = NextReply(r) && IsNo(r);
    switch (buttons) {
    case DialogButtons::Ok: return DialogResult::Ok;
    case DialogButtons::OkCancel: return negative ? DialogResult::Cancel : DialogResult::Ok;
    case DialogButtons::YesNo: return negative ? DialogResult::No : DialogResult::Yes;
    }
    return DialogResult::Ok;
}

bool Dialog_OpenFile(const char* title, const char* filter, std::string& path) {
    return Dialog_FileDialog(false, title, filter, nullptr, nullptr, nullptr, path);
}

bool Dialog_FileDialog(bool save, const char* title, const char* filter, const char* name, const char* folder,
                       const char* extension, std::string& path) {
    if (Shown()) return gtk::FileDialog(save, title, filter, name, folder, extension, path);
    Tell(title, save ? "save file" : "open file");
    std::string r;
    // An empty reply counts as a cancelled picker, the same as no reply. Any other reply is taken
    // as the path verbatim, with no check.
    if (!NextReply(r) || r.empty()) return false;
    path = r;
    return true;
}

// The modal and asynchronous queries both use this, so a headless query consumes at most one reply
// either way.
static QueryAnswer HeadlessQuery(QueryKind kind, const char* caption, const char* text, const char* entry) {
    // The text query's offered text follows its prompt.
    std::string shown = std::string(text ? text : "") + (kind == QueryKind::Text ? std::string(" [") + (entry ? entry : "") + "]" : "");
    // For example, a text query with text "Name" and entry "bob" prints "Dialog [caption]: Name
    // [bob]". A login always prints with the caption "Login".
    Tell(kind == QueryKind::Login ? "Login" : caption, shown.c_str());
    std::string r;
    bool replied = NextReply(r);
    bool negative = replied && IsNo(r);
    switch (kind) {
    case QueryKind::Text:
        // Only "cancel" or "Cancel" cancels the text query, so a reply of "no" becomes the typed
        // text "no". With no reply, the text is empty rather than the offered entry.
        if (replied && (r == "cancel" || r == "Cancel")) return {false, "", ""};
        return {true, replied ? r : "", ""};
    case QueryKind::Question: return negative ? QueryAnswer{false, "", ""} : QueryAnswer{true, "1", ""};
    case QueryKind::Message: return {true, "OK", ""};
    // With no reply, r is empty and has no '#', so the answer is {true, "", ""}. A reply of
    // "ann#pw#x" splits at the first '#': user "ann", password "pw#x".
    case QueryKind::Login: {
        if (negative) return {false, "", ""};
        size_t hash = r.find('#');
        if (hash == std::string::npos) return {true, r, ""};
        return {true, r.substr(0, hash), r.substr(hash + 1)};
    }
    }
    return {};
}

QueryAnswer Dialog_Query(QueryKind kind, const char* caption, const char* text, const char* entry,
                         const char* password) {
    if (Shown()) return gtk::Query(kind, caption, text, entry, password);
    return HeadlessQuery(kind, caption, text, entry);
}

void Dialog_QueryAsync(QueryKind kind, const char* caption, const char* text, const char* entry, const char* password,
                       QueryDone done, void* user) {
    // Shown, this returns at once and done runs later from the pump. Headless, done runs before
    // this function returns.
    if (Shown()) {
        gtk::QueryAsync(kind, caption, text, entry, password, done, user);
        return;
    }
    done(user, HeadlessQuery(kind, caption, text, entry));
}

int Dialog_ErrorForm(const char* text, bool canIgnore) {
    if (Shown()) return gtk::ErrorForm(text, canIgnore);
    Tell("Code Error...", text);
    // Anything but "abort" takes the form's other way out: Ignore when it is offered.
    std::string r;
    // Only "abort" or "Abort" chooses Abort (1). Any other reply, or none, gives Ignore (0) when
    // canIgnore is set, and otherwise 1, since Abort is then the only way out.
    bool abort = NextReply(r) && (r == "abort" || r == "Abort");
    return abort || !canIgnore ? 1 : 0;
}

// Never starts GTK itself. It pumps only after a dialog or clipboard call has made GTK ready.
void Dialog_PumpEvents() {
    if (gtk::Started()) gtk::Pump();
}

// The clipboard checks Ready rather than Shown, so it can start GTK even in headless mode, and it
// never adds to the shown count.
bool Clipboard_SetText(const char* text) { return gtk::Ready() && gtk::SetClipboard(text ? text : ""); }
std::string Clipboard_GetText() { return gtk::Ready() ? gtk::GetClipboard() : std::string(); }
bool Clipboard_HasText() { return gtk::Ready() && gtk::HasClipboardText(); }

} // namespace host
