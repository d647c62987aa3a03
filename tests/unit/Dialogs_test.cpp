// Headless dialogs: their text on the sink, their answers from the reply queue, and the
// same answers when there is no display to show them on.
#include "dialogs/Dialogs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {
// Every line the dialog code hands to the text sink lands here; the fixture's lambda and the death
// test's child both append to it, and each case clears it so it holds only that call's output.
std::vector<std::string> g_lines;

// Each test starts headless with an empty reply queue and a sink that records into g_lines;
// TearDown removes the sink and drains the queue so unused replies cannot answer a later test's
// dialog.
struct Headless : ::testing::Test {
    void SetUp() override {
        host::Dialog_SetHeadless(true);
        host::Dialog_ClearReplies();
        g_lines.clear();
        // The lambda captures nothing and reaches g_lines as a namespace-scope global.
        host::Dialog_SetTextSink([](const char* line) { g_lines.push_back(line); });
    }
    void TearDown() override {
        host::Dialog_SetTextSink(nullptr);
        host::Dialog_ClearReplies();
    }
};
} // namespace

// Result 1 means abort and 0 means ignore. With an empty queue an ignorable error answers 0 and a
// fatal one 1. On an ignorable error "Ignore" matches whatever its case and "ok" falls back to 0,
// while "abort" gives 1.
TEST_F(Headless, ErrorFormAnswers) {
    struct Case {
        bool canIgnore;
        const char* reply; // null: the queue is empty
        int result;
    } cases[] = {
        {true, nullptr, 0},  {false, nullptr, 1}, {true, "abort", 1}, {true, "Ignore", 0},
        {false, "ignore", 1}, // Ignore is not offered for a fatal error
        {true, "ok", 0},
    };
    for (const Case& c : cases) {
        g_lines.clear();
        // A reply is pushed only for non-null rows, so null rows exercise the empty-queue default.
        if (c.reply) host::Dialog_PushReply(c.reply);
        // The message holds '%' and "%s", and the expected line keeps them as typed, so the text
        // is not used as a format string; the CR LF stays and one newline is added.
        EXPECT_EQ(host::Dialog_ErrorForm("line one\r\n100% %s", c.canIgnore), c.result)
            << c.canIgnore << " " << (c.reply ? c.reply : "(none)");
        // Whatever the reply, each case expects exactly one line, prefixed with the fixed caption.
        EXPECT_EQ(g_lines, std::vector<std::string>{"Dialog [Code Error...]: line one\r\n100% %s\n"});
    }
}

// A pushed reply picks the button when that button is offered. With an empty queue YesNo answers
// Yes. "no" on an Ok-only box is not offered, so the answer is Ok.
TEST_F(Headless, MessageBoxAndFilePickerAnswers) {
    using host::DialogButtons;
    using host::DialogResult;
    host::Dialog_PushReply("no");
    EXPECT_EQ(host::Dialog_MessageBox("Caption", "Sure?", DialogButtons::YesNo), DialogResult::No);
    EXPECT_EQ(host::Dialog_MessageBox("Caption", "Sure?", DialogButtons::YesNo), DialogResult::Yes);
    host::Dialog_PushReply("cancel");
    EXPECT_EQ(host::Dialog_MessageBox("Caption", "Go on?", DialogButtons::OkCancel), DialogResult::Cancel);
    host::Dialog_PushReply("no");
    EXPECT_EQ(host::Dialog_MessageBox("Caption", "Note", DialogButtons::Ok), DialogResult::Ok);
    // Only the first call's line is checked: the caption sits in brackets, then the text and a
    // newline.
    EXPECT_EQ(g_lines[0], "Dialog [Caption]: Sure?\n");

    std::string path;
    // With no reply queued the picker reports false, which counts as cancelled; the next call
    // takes the queued path as the chosen file.
    EXPECT_FALSE(host::Dialog_OpenFile("Open", "All Files (*.*)", path));
    host::Dialog_PushReply("/tmp/game.kxr");
    EXPECT_TRUE(host::Dialog_OpenFile("Open", "All Files (*.*)", path));
    EXPECT_EQ(path, "/tmp/game.kxr");
}

// In a child process: GTK starts at most once per process.
TEST(DialogsDeathTest, WithoutADisplayShownDialogsAnswerAsHeadlessOnes) {
    // The threadsafe style runs the death test's body in a freshly started child process, so GTK
    // initialisation in it cannot affect this process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child points DISPLAY at a display the test expects not to exist and unsets
    // WAYLAND_DISPLAY, then asks for a shown dialog. It exits 0 only if the "abort" reply still
    // gave 1, the text reached the sink as in headless mode, and the clipboard read back empty.
    EXPECT_EXIT(
        {
            ::setenv("DISPLAY", ":98765", 1);
            ::unsetenv("WAYLAND_DISPLAY");
            host::Dialog_SetHeadless(false);
            host::Dialog_SetTextSink([](const char* line) { g_lines.push_back(line); });
            host::Dialog_PushReply("abort");
            int answer = host::Dialog_ErrorForm("no display", true);
            bool told = g_lines == std::vector<std::string>{"Dialog [Code Error...]: no display\n"};
            host::Dialog_PumpEvents(); // nothing to pump
            std::exit(answer == 1 && told && host::Clipboard_GetText().empty() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
