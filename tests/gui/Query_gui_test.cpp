// The query dialogs and the clipboard on a real display (Xvfb): a question answered by a
// click and a text query typed and confirmed through xdotool, asynchronous dialogs driven by
// scripted steps while the program pumps, and the error form's Copy and the clipboard read
// and written by another program (xclip).
#include "dialogs/Dialogs.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace {
struct Query : ::testing::Test {
    static void SetUpTestSuite() {
        ::setenv("GSETTINGS_BACKEND", "memory", 1);
        ::setenv("NO_AT_BRIDGE", "1", 1);
    }
    void SetUp() override {
        host::Dialog_SetHeadless(false);
        host::Dialog_ClearReplies();
        if (!host::Clipboard_SetText("")) GTEST_SKIP() << "no display";
    }
    void TearDown() override { host::Dialog_ScriptSteps({}); }
};

// A command's standard output (the command ends by itself: xdotool's searches are bounded).
std::string Output(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        std::array<char, 512> chunk;
        while (size_t n = std::fread(chunk.data(), 1, chunk.size(), p)) out.append(chunk.data(), n);
        ::pclose(p);
    }
    return out;
}

// Runs the xdotool commands for the window titled title (WINDOW, X and Y in them stand for
// the window and its origin) on a thread once the window is on screen.
struct Player {
    std::thread thread;
    std::atomic<bool> done{false};
    Player(const std::string& title, std::string commands) {
        thread = std::thread([this, title, commands] {
            std::string pid = std::to_string(::getpid());
            std::string window = Output("timeout 60 xdotool search --sync --all --onlyvisible --pid " + pid +
                                        " --name '^" + title + "$' | head -n 1");
            while (!window.empty() && window.back() == '\n') window.pop_back();
            std::string geometry = Output("xdotool getwindowgeometry --shell " + window);
            int x = 0, y = 0;
            if (size_t at = geometry.find("X="); at != std::string::npos) x = std::atoi(geometry.c_str() + at + 2);
            if (size_t at = geometry.find("Y="); at != std::string::npos) y = std::atoi(geometry.c_str() + at + 2);
            std::string line = "WINDOW=" + window + " X=" + std::to_string(x) + " Y=" + std::to_string(y) + "; " +
                               commands;
            Output("sh -c '" + line + "'");
            done = true;
        });
    }
    ~Player() { thread.join(); }
};

struct AsyncResult {
    bool answered = false;
    host::QueryAnswer answer;
};
void Answered(void* user, const host::QueryAnswer& a) {
    auto* r = static_cast<AsyncResult*>(user);
    r->answered = true;
    r->answer = a;
}
// Pumps as the program's message loop does until the dialog answers (bounded by turns).
void PumpUntil(const AsyncResult& r) {
    for (int turn = 0; turn < 20000 && !r.answered; ++turn) {
        host::Dialog_PumpEvents();
        ::usleep(500);
    }
}
} // namespace

// Yes lies at 60,53 (50 x 14) dialog units: 90,86 pixels, 75 x 22.
TEST_F(Query, QuestionAnsweredByAClick) {
    Player player("Ask", "xdotool mousemove $((X + 127)) $((Y + 97)) click 1");
    host::QueryAnswer a = host::Dialog_Query(host::QueryKind::Question, "Ask", "Go on?", "", "");
    EXPECT_TRUE(a.ok);
    EXPECT_EQ(a.text, "1");
}

// The entry lies at 17,27 (282 x 14): 25,43 pixels, 423 x 22.
TEST_F(Query, TextQueryTypedAndConfirmed) {
    Player player("Name", "xdotool mousemove $((X + 200)) $((Y + 54)) click 1 && "
                          "xdotool key ctrl+a BackSpace && xdotool type --delay 20 \"Ada 12\" && xdotool key Return");
    host::QueryAnswer a = host::Dialog_Query(host::QueryKind::Text, "Name", "Your name?", "offered", "");
    EXPECT_TRUE(a.ok);
    EXPECT_EQ(a.text, "Ada 12");
}

TEST_F(Query, EscapeCancelsTheTextQueryButNotTheQuestion) {
    host::Dialog_ScriptSteps({"key:Escape"});
    EXPECT_FALSE(host::Dialog_Query(host::QueryKind::Text, "Name", "Your name?", "x", "").ok);
    EXPECT_FALSE(host::Dialog_ScriptFailed());
    host::Dialog_ScriptSteps({"key:Escape", "key:Return"}); // Escape leaves it; Enter is Yes
    EXPECT_TRUE(host::Dialog_Query(host::QueryKind::Question, "Ask", "Sure?", "", "").ok);
    EXPECT_FALSE(host::Dialog_ScriptFailed());
    EXPECT_EQ(host::Dialog_ShownButtons(), (std::vector<std::string>{"Yes", "No"}));
}

TEST_F(Query, AsynchronousDialogsAnswerWhileTheProgramPumps) {
    AsyncResult text;
    host::Dialog_ScriptSteps({"type: and more", "OK"});
    host::Dialog_QueryAsync(host::QueryKind::Text, "Name", "Your name?", "offered", "", Answered, &text);
    EXPECT_FALSE(text.answered); // the call returns at once
    PumpUntil(text);
    ASSERT_TRUE(text.answered);
    EXPECT_TRUE(text.answer.ok);
    EXPECT_EQ(text.answer.text, "offered and more");

    AsyncResult login;
    host::Dialog_ScriptSteps({"type:ab", "key:Tab", "type:secret", "OK"});
    host::Dialog_QueryAsync(host::QueryKind::Login, "ignored", "", "", "", Answered, &login);
    PumpUntil(login);
    ASSERT_TRUE(login.answered);
    EXPECT_EQ(login.answer.text, "ab");
    EXPECT_EQ(login.answer.password, "secret");

    AsyncResult message;
    host::Dialog_ScriptSteps({"key:Escape", "OK"}); // the message has no Cancel
    host::Dialog_QueryAsync(host::QueryKind::Message, "Note", "Saved.", "", "", Answered, &message);
    PumpUntil(message);
    EXPECT_TRUE(message.answered && message.answer.ok);
    EXPECT_FALSE(host::Dialog_ScriptFailed());
}

TEST_F(Query, ErrorFormCopyAndTheClipboardWithAnotherProgram) {
    host::Dialog_ScriptSteps({"Copy", "Ignore"});
    EXPECT_EQ(host::Dialog_ErrorForm("ERROR in\r\nh\xc3\xa9llo", true), 0);
    // xclip reads while the program goes on serving the clipboard.
    std::string read;
    std::atomic<bool> finished{false};
    std::thread reader([&] {
        read = Output("timeout 20 xclip -selection clipboard -o");
        finished = true;
    });
    for (int turn = 0; turn < 40000 && !finished; ++turn) {
        host::Dialog_PumpEvents();
        ::usleep(500);
    }
    reader.join();
    EXPECT_EQ(read, "ERROR in\r\nh\xc3\xa9llo"); // the report's bytes as they are

    // Text another program put there; an empty text is still text; a picture alone is none.
    Output("printf 'from xclip' | xclip -selection clipboard -i >/dev/null 2>&1"); // xclip stays to serve it
    // The xclip that stays behind takes the selection after the one we waited for has ended: until
    // then the clipboard is still ours.
    std::string text = host::Clipboard_GetText();
    for (int turn = 0; turn < 10000 && text != "from xclip"; ++turn) {
        host::Dialog_PumpEvents();
        ::usleep(500);
        text = host::Clipboard_GetText();
    }
    EXPECT_EQ(text, "from xclip");
    host::Clipboard_SetText("");
    EXPECT_TRUE(host::Clipboard_HasText());
    std::string png = "/tmp/warpline-clip-" + std::to_string(::getpid()) + ".png";
    std::ofstream(png, std::ios::binary) << std::string("\x89PNG\r\n\x1a\n", 8);
    Output("xclip -selection clipboard -t image/png -i " + png + " >/dev/null 2>&1");
    EXPECT_EQ(host::Clipboard_GetText(), "");
    std::remove(png.c_str());
}
