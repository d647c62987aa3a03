// Dialogs: SDL message boxes for now, headless replies for tests.
#include "dialogs/Dialogs.h"

#include <SDL.h>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

namespace host {
namespace {
struct State {
    bool headless = false;
    std::deque<std::string> replies;
    void (*sink)(const char*) = nullptr;
    State() {
        const char* mode = std::getenv("WARPLINE_DIALOGS");
        headless = mode && std::strcmp(mode, "headless") == 0;
        if (const char* r = std::getenv("WARPLINE_DIALOG_REPLIES")) {
            std::string all = r;
            size_t start = 0;
            for (;;) {
                size_t bar = all.find('|', start);
                replies.push_back(all.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
                if (bar == std::string::npos) break;
                start = bar + 1;
            }
        }
    }
};

State& S() {
    static State s;
    return s;
}

bool NextReply(std::string& out) {
    if (S().replies.empty()) return false;
    out = S().replies.front();
    S().replies.pop_front();
    return true;
}

void Tell(const char* caption, const char* text) {
    if (!S().sink) return;
    std::string line = std::string("Dialog [") + (caption ? caption : "") + "]: " + (text ? text : "") + "\n";
    S().sink(line.c_str());
}

bool IsNo(const std::string& r) {
    return r == "no" || r == "No" || r == "cancel" || r == "Cancel";
}
} // namespace

bool Dialog_IsHeadless() { return S().headless; }
void Dialog_SetHeadless(bool on) { S().headless = on; }
void Dialog_PushReply(const std::string& reply) { S().replies.push_back(reply); }
void Dialog_ClearReplies() { S().replies.clear(); }
void Dialog_SetTextSink(void (*sink)(const char*)) { S().sink = sink; }

DialogResult Dialog_MessageBox(const char* caption, const char* text, DialogButtons buttons) {
    if (S().headless) {
        Tell(caption, text);
        std::string r;
        bool negative = NextReply(r) && IsNo(r);
        switch (buttons) {
        case DialogButtons::Ok: return DialogResult::Ok;
        case DialogButtons::OkCancel: return negative ? DialogResult::Cancel : DialogResult::Ok;
        case DialogButtons::YesNo: return negative ? DialogResult::No : DialogResult::Yes;
        }
        return DialogResult::Ok;
    }
    SDL_MessageBoxButtonData ok[] = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "OK"}};
    SDL_MessageBoxButtonData okCancel[] = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "OK"},
                                           {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "Cancel"}};
    SDL_MessageBoxButtonData yesNo[] = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Yes"},
                                        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "No"}};
    SDL_MessageBoxData data{};
    data.flags = SDL_MESSAGEBOX_INFORMATION;
    data.title = caption ? caption : "";
    data.message = text ? text : "";
    switch (buttons) {
    case DialogButtons::Ok: data.buttons = ok; data.numbuttons = 1; break;
    case DialogButtons::OkCancel: data.buttons = okCancel; data.numbuttons = 2; break;
    case DialogButtons::YesNo: data.buttons = yesNo; data.numbuttons = 2; break;
    }
    int hit = 1;
    if (SDL_ShowMessageBox(&data, &hit) != 0) hit = 1; // no display: take the default answer
    switch (buttons) {
    case DialogButtons::Ok: return DialogResult::Ok;
    case DialogButtons::OkCancel: return hit == 1 ? DialogResult::Ok : DialogResult::Cancel;
    case DialogButtons::YesNo: return hit == 1 ? DialogResult::Yes : DialogResult::No;
    }
    return DialogResult::Ok;
}

bool Dialog_OpenFile(const char* title, const char* filter, std::string& path) {
    (void)filter;
    if (S().headless) {
        Tell(title, "open file");
        std::string r;
        if (!NextReply(r) || r.empty()) return false;
        path = r;
        return true;
    }
    // No file chooser without a toolkit yet: report and treat as cancelled.
    Dialog_MessageBox(title, "No game file was given. Start the program with -game FILE.", DialogButtons::Ok);
    return false;
}

} // namespace host
