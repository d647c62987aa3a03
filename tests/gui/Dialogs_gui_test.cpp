// The dialogs on a real display (Xvfb): the error form's buttons, Escape, Copy and Clear,
// a message box and the file picker, driven by the dialogs' scripted steps.
#include "dialogs/Dialogs.h"
#include "win32/Win32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {
std::string g_told;
void Told(const char* line) { g_told += line; }

// GTK is loaded by the first dialog (first here, before any test has started it): without its
// library the dialogs and the clipboard answer as they do without a display, and the reason is
// printed once.
TEST(WithoutGtk, DialogsAnswerAsWithoutADisplay) {
    host::Dialog_UseToolkitLibrary("libgtk-3-missing.so.0");
    host::Dialog_SetHeadless(false);
    host::Dialog_SetTextSink(Told);
    host::Dialog_ClearReplies();
    host::Dialog_PushReply("no");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(host::Dialog_MessageBox("Quit", "Really?", host::DialogButtons::YesNo), host::DialogResult::No);
    EXPECT_FALSE(host::Clipboard_SetText("text"));
    EXPECT_EQ(host::Dialog_ErrorForm("broken", true), 0);
    std::string err = ::testing::internal::GetCapturedStderr();
    host::Dialog_SetTextSink(nullptr);
    host::Dialog_UseToolkitLibrary("libgtk-3.so.0");
    EXPECT_EQ(g_told, "Dialog [Quit]: Really?\nDialog [Code Error...]: broken\n");
    EXPECT_EQ(host::Dialog_ShownCount(), 0);
    size_t at = err.find("dialogs: GTK 3 cannot be loaded: libgtk-3-missing.so.0");
    EXPECT_NE(at, std::string::npos) << err;
    EXPECT_EQ(err.find("cannot be loaded", at + 30), std::string::npos) << err; // once
}

struct Shown : ::testing::Test {
    static void SetUpTestSuite() {
        ::setenv("GSETTINGS_BACKEND", "memory", 1); // no dconf without a session bus
        ::setenv("NO_AT_BRIDGE", "1", 1);           // no accessibility bus either
    }
    void SetUp() override {
        host::Dialog_SetHeadless(false);
        host::Dialog_ClearReplies();
        if (!host::Clipboard_SetText("")) GTEST_SKIP() << "no display";
    }
    void TearDown() override { host::Dialog_ScriptSteps({}); }
};

// Sends sig to this process once its window titled title is on screen. Should the window
// never be found, it sends sig until stopped, so the dialog still ends and the test fails
// on found instead of waiting for ever; a dialog that does not end on the request at all
// ends the test program after a guard time (it would otherwise wait for a click).
struct SignalWhenShown {
    std::atomic<bool> found{false}, stop{false};
    std::thread sender;
    SignalWhenShown(const char* title, int sig) {
        sender = std::thread([this, title, sig] {
            std::string pid = std::to_string(::getpid()), name = std::string("^") + title + "$";
            const char* argv[] = {"timeout", "60", "xdotool", "search", "--sync", "--all", "--pid",
                                  pid.c_str(), "--name", name.c_str(), nullptr};
            pid_t child = -1;
            int status = 0;
            found = posix_spawnp(&child, "timeout", nullptr, nullptr, const_cast<char**>(argv), environ) == 0 &&
                    ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
            if (found) {
                ::kill(::getpid(), sig);
                for (int i = 0; i < 6000 && !stop; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                if (!stop) {
                    std::fprintf(stderr, "the dialog \"%s\" did not end on the quit request\n", title);
                    std::_Exit(1);
                }
                return;
            }
            while (!stop) {
                ::kill(::getpid(), sig);
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
    }
    ~SignalWhenShown() { Join(); }
    void Join() {
        stop = true;
        if (sender.joinable()) sender.join();
    }
};

volatile sig_atomic_t g_heard = 0;

bool Offers(const std::string& label) {
    std::vector<std::string> b = host::Dialog_ShownButtons();
    return std::find(b.begin(), b.end(), label) != b.end();
}
} // namespace

TEST_F(Shown, ErrorFormIgnoreCopyAndEscape) {
    const char* text = "\r\n___\r\nERROR in\r\nh\xc3\xa9llo w\xc3\xb6rld 100% %s";
    host::Dialog_ScriptSteps({"key:Escape", "Copy", "Ignore"});
    EXPECT_EQ(host::Dialog_ErrorForm(text, true), 0);
    EXPECT_FALSE(host::Dialog_ScriptFailed()); // Escape left the form open for the next steps
    EXPECT_TRUE(Offers("Abort") && Offers("Ignore") && Offers("Copy") && Offers("Clear"));
    // Readers of the clipboard get the text with LF line ends.
    EXPECT_EQ(host::Clipboard_GetText(), "\n___\nERROR in\nh\xc3\xa9llo w\xc3\xb6rld 100% %s");
}

TEST_F(Shown, FatalErrorFormOffersNoIgnore) {
    host::Dialog_ScriptSteps({"key:Escape", "Abort"});
    EXPECT_EQ(host::Dialog_ErrorForm("fatal", false), 1);
    EXPECT_FALSE(host::Dialog_ScriptFailed());
    EXPECT_FALSE(Offers("Ignore"));
    EXPECT_TRUE(Offers("Abort"));

    // A step the form cannot do, or steps that leave it open, end it with Abort instead of
    // leaving it waiting.
    host::Dialog_ScriptSteps({"Ignore"});
    EXPECT_EQ(host::Dialog_ErrorForm("fatal", false), 1);
    EXPECT_TRUE(host::Dialog_ScriptFailed());
    host::Dialog_ScriptSteps({"Copy"});
    EXPECT_EQ(host::Dialog_ErrorForm("non-fatal", true), 1);
    EXPECT_TRUE(host::Dialog_ScriptFailed());
}

TEST_F(Shown, ClearThenCopyLeavesTheClipboardAlone) {
    host::Clipboard_SetText("before");
    host::Dialog_ScriptSteps({"Clear", "Copy", "Abort"});
    EXPECT_EQ(host::Dialog_ErrorForm("report", true), 1);
    EXPECT_FALSE(host::Dialog_ScriptFailed());
    EXPECT_EQ(host::Clipboard_GetText(), "before");
}

TEST_F(Shown, MessageBoxesAndFilePicker) {
    using host::DialogButtons;
    using host::DialogResult;
    host::Dialog_ScriptSteps({"No"});
    EXPECT_EQ(host::Dialog_MessageBox("Question", "Quit?", DialogButtons::YesNo), DialogResult::No);
    host::Dialog_ScriptSteps({"Yes"});
    EXPECT_EQ(host::Dialog_MessageBox("Question", "Quit?", DialogButtons::YesNo), DialogResult::Yes);
    host::Dialog_ScriptSteps({"key:Escape"});
    EXPECT_EQ(host::Dialog_MessageBox("Go", "Go on? %s %n", DialogButtons::OkCancel), DialogResult::Cancel);
    host::Dialog_ScriptSteps({"OK"});
    EXPECT_EQ(host::Dialog_MessageBox("Note", "Done", DialogButtons::Ok), DialogResult::Ok);
    EXPECT_FALSE(host::Dialog_ScriptFailed());

    std::string path = "unchanged";
    host::Dialog_ScriptSteps({"Cancel"});
    EXPECT_FALSE(host::Dialog_OpenFile("Open", "All Files (*.*)", path));
    EXPECT_FALSE(host::Dialog_ScriptFailed());
    EXPECT_EQ(path, "unchanged");
}

// A quit request while a dialog is open ends it with its cancelling answer, and then reaches
// the handler the program had (the one its main loop listens to).
TEST_F(Shown, QuitRequestEndsTheDialogAndReachesTheProgram) {
    using host::DialogButtons;
    using host::DialogResult;
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        struct sigaction program {}, saved {};
        program.sa_handler = [](int s) { g_heard = s; };
        sigemptyset(&program.sa_mask);
        sigaction(sig, &program, &saved);
        g_heard = 0;

        {
            SignalWhenShown sender("Quit test", sig);
            EXPECT_EQ(host::Dialog_MessageBox("Quit test", "Go on?", DialogButtons::YesNo), DialogResult::No);
            sender.Join();
            EXPECT_TRUE(sender.found);
        }
        EXPECT_EQ(g_heard, sig);
        struct sigaction now {};
        sigaction(sig, nullptr, &now);
        EXPECT_EQ(now.sa_handler, program.sa_handler); // the program's handler is back

        g_heard = 0;
        {
            SignalWhenShown sender("Code Error...", sig);
            EXPECT_EQ(host::Dialog_ErrorForm("report", true), 1); // Abort
            sender.Join();
            EXPECT_TRUE(sender.found);
        }
        EXPECT_EQ(g_heard, sig);
        sigaction(sig, &saved, nullptr);
    }
}

// A quit request heard by the program's handler just before a dialog opens (it waits in the
// main loop's queue) ends the dialog at once with its cancelling answer and stays queued.
TEST_F(Shown, AQuitRequestJustBeforeTheDialogEndsItAtOnce) {
    using host::DialogButtons;
    using host::DialogResult;
    ASSERT_TRUE(host::EventPump_Start()); // the pump, whose handler hears SIGTERM
    host::Dialog_SetQuitProbe(host::QuitPending);
    ::raise(SIGTERM);
    EXPECT_EQ(host::Dialog_MessageBox("Late quit", "Go on?", DialogButtons::YesNo), DialogResult::No);
    EXPECT_EQ(host::Dialog_ErrorForm("report", true), 1); // Abort
    EXPECT_TRUE(host::QuitPending());
    host::Dialog_SetQuitProbe(nullptr);
    host::EventPump_Flush();
    host::EventPump_Stop();
}
