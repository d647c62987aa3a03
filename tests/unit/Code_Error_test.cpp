// The error sink, the run-time report, the error form's text, compile messages and the
// assertion hook.
#include "Files/Code/Code_Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Option/Option_Main.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Global.h"
#include "Linux/DrellwickM.h"
#include "dialogs/Dialogs.h"
#include "Test_Helpers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {
// Rules of 92 '#' frame each run-time report, and rules of 92 '-' open the stack and variable
// sections.
const std::string kHash(92, '#');
const std::string kDash(92, '-');
// The error form puts this head before every text: CR LF, 43 underscores, CR LF.
const std::string kFormHead = "\r\n" + std::string(43, '_') + "\r\n";

// What the headless dialogs were shown, and what the sink saw of the state while the form
// was up.
std::vector<std::string> g_shown;
// The output log path, so Record can read what had been logged at the moment the form came up.
fs::path g_outFile;
// The sink's state copied while the dialog is up, so a test can show that the form comes before
// the logging and the flags.
struct DuringForm {
    std::string output;
    bool occurred;
    std::string lastText;
    int32_t request;
} g_during;

// The text sink for headless dialogs: records the dialog line and copies the output log, the error
// flag, the last error text (or "(null)") and the room change request at that moment.
void Record(const char* line) {
    g_shown.push_back(line);
    g_during = {ReadBytes(g_outFile), Code_Error_Occurred, Code_Error_LastText ? Code_Error_LastText : "(null)",
                Run_RoomChangeRequest};
}

// The line a headless dialog records for the error form: its title in brackets, the form head, the
// text and a closing LF.
std::string FormLine(const std::string& text) { return "Dialog [Code Error...]: " + kFormHead + text + "\n"; }

// Each test starts with an emptied folder holding both logs, headless dialogs with no queued
// replies sent to Record, a reset error state, default options, the error form switched on and the
// run marked as running; the error source is saved so tests that replace it get it restored.
struct ErrorSink : ::testing::Test {
    TestFolder folder{"warpline-error"};
    std::filesystem::path dir = folder.path;
    CodeErrorSource savedSource = Code_Error_Source;

    void SetUp() override {
        folder.Empty();
        g_outFile = dir / "out.txt";
        Console_SetLogFiles(g_outFile.c_str(), (dir / "trace.txt").c_str());
        host::Dialog_SetHeadless(true);
        host::Dialog_ClearReplies();
        host::Dialog_SetTextSink(Record);
        g_shown.clear();
        Code_Error_ResetState();
        Options = GameOptions{};
        Runner_Switches.showErrors = true;
        Run_RoomChangeRequest = ROOM_CHANGE_NONE;
        RunGlobal.running = 1;
    }
    void TearDown() override {
        // Pumping before the reset keeps a quit posted by a fatal report from stopping the next
        // test.
        PumpMessages(); // takes a posted quit off the queue
        Code_Error_Source = savedSource;
        Code_Error_ResetState();
        Options = GameOptions{};
        Run_RoomChangeRequest = ROOM_CHANGE_NONE;
        host::Dialog_SetTextSink(nullptr);
        host::Dialog_ClearReplies();
        Console_SetLogFiles(nullptr, nullptr);
    }
    std::string Output() { return ReadBytes(g_outFile); }
    // True when a quit message was posted (the pump takes it and stops the run).
    bool QuitPosted() {
        // Marks the run as running first, so only a quit taken off the queue by this pump can set
        // it to 0.
        RunGlobal.running = 1;
        PumpMessages();
        return RunGlobal.running == 0;
    }
};
} // namespace

TEST_F(ErrorSink, NonFatalErrorShowsTheFormThenLogsKeepsAndFlags) {
    Code_Error_SetLastText("older");
    Code_Error_Report("Bad\targument", false);

    // The form shows the tab as spaces, while the log and the kept text keep the raw tab.
    ASSERT_EQ(g_shown, std::vector<std::string>{FormLine("Bad       argument")});
    // While the form was up nothing else had happened yet.
    EXPECT_EQ(g_during.output, "");
    EXPECT_FALSE(g_during.occurred);
    EXPECT_EQ(g_during.lastText, "older");

    // A non-fatal report is logged with the "ERROR!!! :: " prefix, replaces the last text and sets
    // the flag, but asks for no room change and posts no quit.
    EXPECT_EQ(Output(), "ERROR!!! :: Bad\targument\n");
    EXPECT_TRUE(Code_Error_Occurred);
    EXPECT_STREQ(Code_Error_LastText, "Bad\targument");
    EXPECT_EQ(Run_RoomChangeRequest, ROOM_CHANGE_NONE);
    EXPECT_FALSE(Code_Error_FatalReported);
    EXPECT_FALSE(QuitPosted());
}

// The run ends when the report is fatal, when Abort is chosen, or when every error is made fatal;
// an ending sets FatalReported, asks for ROOM_CHANGE_FATAL and posts a quit, and the error is
// logged in every case.
TEST_F(ErrorSink, FatalOutcomes) {
    struct Case {
        const char* name;
        bool fatal;
        bool showErrors;
        bool allFatal;
        const char* reply; // null: the default answer
        bool ends;
        bool formShown;
    } cases[] = {
        {"non-fatal, ignored", false, true, false, nullptr, false, true},
        {"non-fatal, Abort chosen", false, true, false, "abort", true, true},
        {"fatal", true, true, false, nullptr, true, true},
        {"fatal: Ignore is not offered", true, true, false, "ignore", true, true},
        {"fatal without the form", true, false, false, nullptr, true, false},
        {"non-fatal without the form", false, false, false, "abort", false, false},
        {"every error fatal", false, true, true, "ignore", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // TearDown then SetUp gives each case a fresh state inside one test, including an emptied
        // log folder.
        TearDown();
        SetUp();
        Runner_Switches.showErrors = c.showErrors;
        Options.allErrorsFatal = c.allFatal;
        if (c.reply) host::Dialog_PushReply(c.reply);
        Code_Error_Report("boom", c.fatal);
        EXPECT_EQ(g_shown.size(), c.formShown ? 1u : 0u);
        EXPECT_EQ(Output(), "ERROR!!! :: boom\n");
        EXPECT_TRUE(Code_Error_Occurred);
        EXPECT_EQ(Code_Error_FatalReported, c.ends);
        EXPECT_EQ(Run_RoomChangeRequest, c.ends ? ROOM_CHANGE_FATAL : ROOM_CHANGE_NONE);
        // Without the form the queued "abort" reply is never read, so that non-fatal case goes on
        // running.
        EXPECT_EQ(QuitPosted(), c.ends);
    }
}

// Once a fatal error is reported, later reports and run-time reports show nothing, log nothing,
// keep the first text and neither change rooms nor post a quit, until the state is reset.
TEST_F(ErrorSink, AfterAFatalErrorLaterReportsDoNothing) {
    Code_Error_Report("first", true);
    g_shown.clear();
    Run_RoomChangeRequest = ROOM_CHANGE_NONE;
    EXPECT_TRUE(QuitPosted());

    Code_Error_Report("second", true);
    Code_Error_ShowRuntime("third", false);
    EXPECT_TRUE(g_shown.empty());
    EXPECT_EQ(Output(), "ERROR!!! :: first\n");
    EXPECT_STREQ(Code_Error_LastText, "first");
    EXPECT_EQ(Run_RoomChangeRequest, ROOM_CHANGE_NONE);
    EXPECT_FALSE(QuitPosted());
}

// Quiet skips the log but still flags the error and keeps its text; a null text clears the kept
// text and logs only the prefix.
TEST_F(ErrorSink, QuietAndNullTexts) {
    Code_Error_Quiet = true;
    Code_Error_Report("hidden", false);
    EXPECT_EQ(Output(), "");
    EXPECT_TRUE(Code_Error_Occurred);
    EXPECT_STREQ(Code_Error_LastText, "hidden");

    Code_Error_Quiet = false;
    Code_Error_Report(nullptr, false);
    EXPECT_EQ(Code_Error_LastText, nullptr);
    EXPECT_EQ(Output(), "ERROR!!! :: \n");

    // The kept text may be reported again (error_last handed back).
    Code_Error_SetLastText("again");
    // Passing the kept text itself back in leaves it unchanged.
    Code_Error_Report(Code_Error_LastText, false);
    EXPECT_STREQ(Code_Error_LastText, "again");
}

// Any two line-end characters in a row (LF LF, LF CR, CR CR or CR LF) make one CR LF, so three LFs
// give two; tabs become seven spaces; '%' is copied as is; an empty or null text gives only the
// head.
TEST(ErrorForm, TextLayout) {
    struct Case {
        const char* text;
        std::string shown;
    } cases[] = {
        {"one\r\n\r\ntwo", "one\r\n\r\ntwo"}, // CR LF twice: an empty line between
        {"one\n\ntwo", "one\r\ntwo"},         // two LFs are one line end
        {"one\n\n\ntwo", "one\r\n\r\ntwo"},
        {"one\n\rtwo", "one\r\ntwo"},
        {"one\r\rtwo", "one\r\ntwo"},
        {"end\n", "end\r\n"},
        {"a\tb", "a       b"},
        {"100% %s", "100% %s"},
        {"", ""},
        {nullptr, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Code_Error_FormText(c.text), kFormHead + c.shown) << (c.text ? c.text : "(null)");

    // Tabs take seven places each, whatever the text holds.
    std::string tabs(1000, '\t');
    std::string shown = Code_Error_FormText(tabs.c_str());
    // 1000 tabs come out as 7000 spaces, with no cut.
    EXPECT_EQ(shown, kFormHead + std::string(7000, ' '));
}

// The context picks the headline: a shader name gives a shader headline (its flag picks Fragment
// over Vertex) that says FATAL even for a non-fatal report, a first field of 100000 gives the
// time-line form with its step, and otherwise the event form; the action number is the fourth
// field plus one (0 gives 1, 4 gives 5).
TEST_F(ErrorSink, RuntimeHeadlines) {
    struct Case {
        const char* name;
        CodeErrorContext context;
        bool fatal;
        const char* headline;
    } cases[] = {
        {"event", {42, 3, 99999, 0, nullptr, false}, false,
         "ERROR in\naction number 1\nof <Unknown Event>\nfor object <undefined>:\n\n\nIllegal argument count"},
        {"fatal event", {42, 0, 99999, 4, nullptr, false}, true,
         "FATAL ERROR in\naction number 5\nof <Unknown Event>\nfor object <undefined>:\n\n\nIllegal argument count"},
        {"time line", {100000, 7, 99999, 1, nullptr, false}, false,
         "ERROR in\naction number 2\nat time step7\nof time line <undefined>:\n\n\nIllegal argument count"},
        {"vertex shader", {-1, 0, 0, 0, "shd_glow", false}, true,
         "FATAL ERROR in Vertex Shader compilation\n\nShaderName: shd_glow\n\n\nIllegal argument count\n"},
        {"fragment shader", {-1, 0, 0, 0, "shd_glow", true}, false,
         "FATAL ERROR in Fragment Shader compilation\n\nShaderName: shd_glow\n\n\nIllegal argument count\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Code_Error_ResetState();
        fs::remove(g_outFile);
        g_shown.clear();
        Code_ErrorContext = c.context;
        Code_Error_ShowRuntime("Illegal argument count", c.fatal);
        // Each report sits between two hash rules, is kept as the last text and is logged with the
        // prefix.
        std::string report = kHash + "\n" + c.headline + "\n" + kHash + "\n";
        EXPECT_STREQ(Code_Error_LastText, report.c_str());
        EXPECT_EQ(Output(), "ERROR!!! :: " + report + "\n");
        EXPECT_EQ(Code_Error_FatalReported, c.fatal);
    }
}

namespace {
// Running bytecode three scripts deep; caller 1 can be made to have no code.
bool g_secondCallerHasCode = true;
// When false, FakeHas says there are no locals, so the report must leave out their section.
bool g_haveLocals = true;
bool FakeRunning(CodeErrorPlace* at, int32_t* depth, int32_t* contextLine) {
    *at = {"gml_Script_inner", 12, "x = y / z;"};
    *depth = 3;
    *contextLine = 2;
    return true;
}
// Callers 0 and 1 have code (1 only while the flag is set); caller 2 reports none, so a walk that
// stops on false never reaches "never reached".
bool FakeCaller(int32_t n, CodeErrorPlace* frame) {
    if (n == 0) *frame = {"gml_Script_middle", 7, "inner(\"%s\");"};
    if (n == 1) *frame = {"gml_Object_obj_a_Step_0", 4, "middle();"};
    if (n == 2) *frame = {"gml_Script_outer", 1, "never reached"};
    return n == 0 || (n == 1 && g_secondCallerHasCode);
}
// There is never a self list, locals only while g_haveLocals is set, and every other list always.
bool FakeHas(CodeErrorList list) { return list != CodeErrorList::Self && (g_haveLocals || list != CodeErrorList::Locals); }
// Writes one line per list: "i" for the locals and "score" for the others.
void FakeDump(CodeErrorList list, tagIConsole* console) {
    console->Output("%s(%d) = %s\n", list == CodeErrorList::Locals ? "i" : "score", 100001, "3");
}
} // namespace

// The report is the headline, the " at" line for the running code and the hash rule, then a dash
// rule, the stack frame and one "called from" line per caller, stopping at the first caller
// without code; "%s" in a caller's text comes through untouched.
TEST_F(ErrorSink, RuntimeReportNamesTheCallStackAndDumpsTheVariables) {
    Code_Error_Source = {FakeRunning, FakeCaller, FakeHas, FakeDump};
    Code_ErrorContext = {42, 0, 99999, 0, nullptr, false};
    g_secondCallerHasCode = true;
    g_haveLocals = true;
    Code_Error_ShowRuntime("Division by zero", false);

    std::string report = kHash + "\n" +
                         "ERROR in\naction number 1\nof <Unknown Event>\nfor object <undefined>:\n\n\nDivision by zero\n" +
                         " at gml_Script_inner (line 12) - x = y / z;\n" + kHash + "\n" + kDash + "\n" +
                         "stack frame is\ngml_Script_inner (line 2)\n" +
                         "called from - gml_Script_middle (line 7) - inner(\"%s\");\n" +
                         "called from - gml_Object_obj_a_Step_0 (line 4) - middle();\n";
    EXPECT_STREQ(Code_Error_LastText, report.c_str());
    // The variables go to the output console only, after the error line.
    EXPECT_EQ(Output(), "ERROR!!! :: " + report + "\n" + kDash + "\nLocal Variables : \ni(100001) = 3\n" + kDash +
                            "\nGlobal Variables : \nscore(100001) = 3\n");
    ASSERT_EQ(g_shown.size(), 1u);
    EXPECT_EQ(g_shown[0].find("Variables"), std::string::npos);

    // The walk stops at the first frame without code.
    Code_Error_ResetState();
    fs::remove(g_outFile);
    g_secondCallerHasCode = false;
    g_haveLocals = false;
    Code_Error_ShowRuntime("x", false);
    std::string text = Code_Error_LastText;
    EXPECT_NE(text.find("gml_Script_middle"), std::string::npos);
    EXPECT_EQ(text.find("gml_Object_obj_a_Step_0"), std::string::npos);
    EXPECT_EQ(Output().find("Local Variables"), std::string::npos);
    EXPECT_NE(Output().find("Global Variables"), std::string::npos);
}

// At depth 0 the report ends after the " at" line with no stack section, and with no lists there
// are no variable dumps; being fatal, it asks for ROOM_CHANGE_FATAL.
TEST_F(ErrorSink, RuntimeReportOfOutermostCodeHasNoStackFrames) {
    Code_Error_Source = {[](CodeErrorPlace* at, int32_t* depth, int32_t*) {
                             *at = {"gml_Script_s", 3, "a = b;"};
                             *depth = 0;
                             return true;
                         },
                         FakeCaller, [](CodeErrorList) { return false; }, FakeDump};
    Code_ErrorContext = {42, 0, 99999, 0, nullptr, false};
    Code_Error_ShowRuntime("oops", true);
    std::string headline = "FATAL ERROR in\naction number 1\nof <Unknown Event>\nfor object <undefined>:\n\n\noops";
    EXPECT_STREQ(Code_Error_LastText,
                 (kHash + "\n" + headline + "\n at gml_Script_s (line 3) - a = b;\n" + kHash + "\n").c_str());
    EXPECT_EQ(Run_RoomChangeRequest, ROOM_CHANGE_FATAL);
}

TEST_F(ErrorSink, CompileMessages) {
    struct Case {
        const char* code;
        bool program;
        int32_t position;
        const char* message;
    } cases[] = {
        {"a = 1;\nb = ;\nc = 2;", true, 11, "Error in code at line 2:\n   b = ;\n\nat position 5: unexpected symbol"},
        {"a = 1;", true, 0, "Error in code at line 1:\n   a = 1;\n\nat position 1: unexpected symbol"},
        {"a = 1;", true, -5, "Error in code at line 1:\n   a = 1;\n\nat position 1: unexpected symbol"},
        {"a\nbc", true, 99, "Error in code at line 2:\n   bc\n\nat position 3: unexpected symbol"},
        // CR is not counted as a column and stays in the line's text.
        {"x;\r\ny z\r\n", true, 6, "Error in code at line 2:\n   y z\r\n\nat position 3: unexpected symbol"},
        {"a\rb c", true, 4, "Error in code at line 1:\n   a\rb c\n\nat position 4: unexpected symbol"},
        {"1 + * 2", false, 4, "Error in expression: 1 + * 2\n position 5: unexpected symbol"},
        {"%s %n", false, 0, "Error in expression: %s %n\n position 1: unexpected symbol"},
        {nullptr, true, 3, "Error in code at line 1:\n   \n\nat position 1: unexpected symbol"},
    };
    for (const Case& c : cases) {
        Code_Error_ClearCompilePending();
        Code_Error_CompileMessage(c.code, c.program, c.position, "unexpected symbol");
        EXPECT_TRUE(Code_Error_CompilePending);
        EXPECT_STREQ(Code_Error_CompileText, c.message) << (c.code ? c.code : "(null)");
    }
    // Only the first error of a compilation is kept.
    Code_Error_CompileMessage("other", false, 0, "second");
    EXPECT_STREQ(Code_Error_CompileText, cases[std::size(cases) - 1].message);
}

// Before the callback is installed a failed assertion is ignored; afterwards a holding condition
// does nothing and a failing one makes a non-fatal error whose text holds the wide message as
// UTF-8 ("é" as C3 A9) followed by a space.
TEST_F(ErrorSink, AssertionHook) {
    Code_Error_AssertHook(false, L"ignored before -debug");
    EXPECT_FALSE(Code_Error_Occurred);

    Code_Error_InstallAssertCallback();
    Code_Error_AssertHook(true, L"holds");
    EXPECT_FALSE(Code_Error_Occurred);
    Code_Error_AssertHook(false, L"m_count < m_capacity \u00e9");
    EXPECT_TRUE(Code_Error_Occurred);
    EXPECT_FALSE(Code_Error_FatalReported);
    EXPECT_NE(std::string(Code_Error_LastText).find("\n\n\nm_count < m_capacity \xc3\xa9 \n"), std::string::npos);
}
