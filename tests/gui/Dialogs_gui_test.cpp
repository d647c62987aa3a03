// The dialogs on a real display (Xvfb): the error form's buttons, Escape, Copy and Clear,
// a message box and the file picker, driven by the dialogs' scripted steps.
#include "dialogs/Dialogs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {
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
