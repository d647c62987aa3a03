// The player-facing members of the interaction family on headless dialogs: the order of the
// whole family, message and entry formatting, the asynchronous dialogs' requests and maps,
// the file pickers and their picked lists, and the highscore and splash settings.
#include "Builtin_Call.h"
#include "Files/Base/LoadSave.h"
#include "Files/Code/Code_Function.h"
#include "Files/Debug/InputQuery.h"
#include "Files/IO/Function_Interaction.h"
#include "Files/IO/IO_Services.h"
#include "Files/IO/Run_Score.h"
#include "Files/Platform/Platform_Layer.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Files/Support/Support_Map.h"
#include "Files/Support/Support_Services.h"
#include "dialogs/Dialogs.h"

#include <map>
#include <string>
#include <vector>

namespace {
// Every line the dialog text sink receives, in order; SetUp clears it and installs the sink, and
// TearDown removes the sink, so each test sees only the dialogs it opened itself.
std::vector<std::string> g_dialogs;

// Dialog tests run headless: answers queued with Reply are taken by the dialogs that ask for one,
// and each dialog's text lands in g_dialogs instead of a window.
struct Dialogs : BuiltinTest {
    // Registers the family only if splash_set_caption is not known yet, and records the built-in
    // count first so TheFamilyInItsOrder can check offsets from the family's first entry; if
    // another suite registered it earlier, s_before stays -1.
    static void SetUpTestSuite() {
        int32_t id;
        if (!Code_Function_Find("splash_set_caption", &id)) {
            s_before = BuiltinFunctionCount;
            Interaction_RegisterFunctions();
        }
    }
    // -1 means this suite did not do the registering, so the family's first index is unknown here.
    static inline int32_t s_before = -1;
    void SetUp() override {
        BuiltinTest::SetUp();
        host::Dialog_SetHeadless(true);
        // Answers left over from an earlier test would otherwise be taken by this test's first
        // dialog.
        host::Dialog_ClearReplies();
        g_dialogs.clear();
        IO_SetDialogTextSink([](const char* line) { g_dialogs.push_back(line); });
        Interaction_SetDialogCaption("Warpline");
        // The picked-file lists start empty so the LoadSave mapping checks see only this test's
        // picks.
        LoadSave_ClearPicked();
    }
    void TearDown() override {
        // The sink goes before the base teardown so no later dialog writes into g_dialogs after
        // the test ends.
        IO_SetDialogTextSink(nullptr);
        host::Dialog_ClearReplies();
        InputQuery_FreeAll();
        LoadSave_ClearPicked();
        // Frees the maps the asynchronous dialogs created but Deliver never reached.
        DS_FreeAll();
        BuiltinTest::TearDown();
    }
    // Looks a built-in up by its registered name, so each call also checks registration; an
    // unknown name fails the expectation and gives a default Value instead of calling through
    // index -1.
    static Value Run(const char* name, std::initializer_list<Value> args) {
        int32_t id = -1;
        EXPECT_TRUE(Code_Function_Find(name, &id)) << name;
        return id >= 0 ? Call(BuiltinFunctions[id].function, args) : Value();
    }
    static void Reply(const char* r) { host::Dialog_PushReply(r); }
    // The async_load map of the oldest finished request, delivered as the asynchronous phase
    // does (one map entry per key, reals as "#n"); empty when none is finished.
    static std::map<std::string, std::string> Deliver(int32_t* subtype = nullptr) {
        HTTP_REQ_CONTEXT* found = nullptr;
        // The whole list is scanned and the last finished request in list order is kept, not the
        // first one met.
        for (HTTP_REQ_CONTEXT* r = Http_RequestHead(); r; r = r->next)
            if (r->state == HTTP_REQUEST_FINISHED) found = r;
        std::map<std::string, std::string> out;
        if (!found) return out;
        // Unlinked before its callback runs, so the same request can never be delivered twice, and
        // deleted only after its map has been read.
        Http_RequestUnlink(found);
        int32_t map = -1;
        // The callback fills a new map and returns the event subtype; a message dialog gives 63 in
        // the asynchronous test.
        int32_t event = found->resultCallback(found, found->user, &map);
        if (subtype) *subtype = event;
        for (DS_MapNode* n = DS_Maps.Get(map)->First(); n; n = DS_Maps.Get(map)->Next(n)) {
            const ScriptValue& k = n->pair.key;
            const ScriptValue& v = n->pair.value;
            // A null string reads as empty; every non-string value is written as "#" plus
            // std::to_string, so 1 becomes "#1.000000".
            out[k.str] = v.kind == VALUE_STRING ? std::string(v.str ? v.str : "") : "#" + std::to_string(v.real);
        }
        // The map is destroyed once read, so repeated Deliver calls do not pile up maps.
        DS_MapDestroy(map);
        Http_RequestDelete(found);
        return out;
    }
};
// The same "#" plus std::to_string form Deliver uses for reals, so expected maps compare text with
// text.
std::string N(double x) { return "#" + std::to_string(x); }
} // namespace

TEST_F(Dialogs, TheFamilyInItsOrder) {
    // Offsets are known only when this suite did the registering, so otherwise the test is skipped
    // rather than failed.
    if (s_before < 0) GTEST_SKIP() << "registered by an earlier test";
    // One registration call adds 102 built-ins; offset is the distance from the first of them and
    // count the registered argument count.
    EXPECT_EQ(BuiltinFunctionCount - s_before, 102);
    struct Case {
        const char* name;
        int32_t offset, count;
    } cases[] = {{"splash_set_caption", 0, 1}, {"show_text", 18, 4},        {"show_message", 19, 1},
                 {"show_info", 24, 0},         {"highscore_show_ext", 32, 7}, {"draw_highscore", 38, 4},
                 {"get_integer", 53, 2},       {"get_login_async", 57, 2},  {"get_directory_alt", 64, 2},
                 {"keyboard_get_numlock", 65, 0}, {"joystick_exists", 81, 1}, {"joystick_check_button", 87, 2},
                 {"mouse_wait", 101, 0}};
    for (const Case& c : cases) {
        int32_t id = -1;
        ASSERT_TRUE(Code_Function_Find(c.name, &id)) << c.name;
        EXPECT_EQ(id - s_before, c.offset) << c.name;
        EXPECT_EQ(BuiltinFunctions[id].argumentCount, c.count) << c.name;
    }
}

TEST_F(Dialogs, MessagesAndEntriesFormatTheirTexts) {
    // show_message answers 1; a whole real prints with no decimals, while 2.5 prints as "2.50".
    EXPECT_EQ(Run("show_message", {3}).Real(), 1);
    Run("show_message", {2.5});
    // "#" turns into a carriage return, but an escaped "\#" keeps a plain "#".
    Run("show_message", {"two#lines \\#kept"});
    Run("show_message", {1e300});
    Run("show_message", {-3e9});
    ASSERT_EQ(g_dialogs.size(), 5u);
    EXPECT_EQ(g_dialogs[0], "Dialog [Warpline]: 3\n");
    EXPECT_EQ(g_dialogs[1], "Dialog [Warpline]: 2.50\n");
    EXPECT_EQ(g_dialogs[2], "Dialog [Warpline]: two\rlines #kept\n");
    // 1e300 is written out in full without an exponent, 301 characters after the prefix.
    EXPECT_EQ(g_dialogs[3].size(), std::string("Dialog [Warpline]: \n").size() + 301);
    // -3e9 is outside 32-bit range yet prints whole, so whole reals are not formatted through a
    // 32-bit integer.
    EXPECT_EQ(g_dialogs[4], "Dialog [Warpline]: -3000000000\n");
    g_dialogs.clear();

    // A string argument without text: no dialog.
    Value none;
    // A string-kinded value with no text: show_message still answers 1 and get_string gives "",
    // but neither opens a dialog.
    none.v.kind = VALUE_STRING;
    EXPECT_EQ(Run("show_message", {none}).Real(), 1);
    EXPECT_EQ(Run("get_string", {"p", none}).Text(), "");
    EXPECT_TRUE(g_dialogs.empty());

    Reply("typed");
    // The synchronous get_string shows a real default with two decimals, "[7.00]".
    EXPECT_EQ(Run("get_string", {"Name?", 7}).Text(), "typed");
    Reply("cancel");
    // Cancel gives "" rather than the default, though the default is still shown, with "#" made a
    // line break.
    EXPECT_EQ(Run("get_string", {"Name?", "a#b"}).Text(), "");
    Reply("cancel");
    // A cancelled get_integer gives its default rounded to the nearest integer, 7.6 to 8, and
    // shows "[8]".
    EXPECT_EQ(Run("get_integer", {"Count?", 7.6}).Real(), 8);
    Reply("12abc");
    // Only the leading number is read: "12abc" gives 12, "abc" gives 0 and "-1.5e2x" gives -150,
    // exponent included.
    EXPECT_EQ(Run("get_integer", {"Count?", 1}).Real(), 12);
    Reply("abc");
    EXPECT_EQ(Run("get_integer", {"Count?", 1}).Real(), 0);
    Reply("-1.5e2x");
    EXPECT_EQ(Run("get_integer", {"Count?", 1}).Real(), -150);
    EXPECT_EQ(g_dialogs[0], "Dialog [Warpline]: Name? [7.00]\n");
    EXPECT_EQ(g_dialogs[1], "Dialog [Warpline]: Name? [a\rb]\n");
    EXPECT_EQ(g_dialogs[2], "Dialog [Warpline]: Count? [8]\n");

    Reply("no");
    EXPECT_EQ(Run("show_question", {"Quit?"}).Real(), 0);
    // With no answer queued the question answers 1, while "no" answered 0.
    EXPECT_EQ(Run("show_question", {"Quit?"}).Real(), 1);

    Output().clear();
    Run("show_info", {});
    Run("message_size", {1, 2});
    EXPECT_EQ(Run("show_message_ext", {"a", "b", "c", "d"}).Real(), 1);
    EXPECT_EQ(Run("get_directory", {"x"}).Text(), "");
    // Members without a headless implementation print one notice each to Output and answer a
    // neutral value.
    EXPECT_EQ(Output(), "show_info(str) not supported\nmessage_size(w,h)not impleneted\n"
                        "show_message_ext(str,but1,but2,but3) not impleneted\nget_directory(dname) not implemented.\n");
}

TEST_F(Dialogs, AsynchronousDialogsAnswerInTurnWithTheirMaps) {
    // Two messages in one step: the second opens only once the first has been delivered.
    double first = Run("show_message_async", {"one"}).Real();
    double second = Run("show_message_async", {"two"}).Real();
    // Ids come from one counter, so the second message's id is the first's plus one.
    EXPECT_EQ(second, first + 1);
    // Only one asynchronous dialog is open at a time; the second waits for the first.
    EXPECT_EQ(g_dialogs.size(), 1u);
    EXPECT_EQ(InputQuery_ShownId(), first);
    int32_t event = 0;
    auto m = Deliver(&event);
    EXPECT_EQ(event, 63);
    EXPECT_EQ(m, (std::map<std::string, std::string>{{"id", N(first)}, {"status", N(1)}}));
    EXPECT_EQ(g_dialogs.size(), 2u); // the second opened while the first was delivered
    EXPECT_EQ(Deliver()["id"], N(second));
    // Both messages were delivered, so no finished request remains.
    EXPECT_TRUE(Deliver().empty());

    Reply("cancel");
    double id = Run("get_string_async", {"Name?", 7}).Real();
    // The asynchronous default shows "[7]" without decimals, unlike the synchronous "[7.00]".
    EXPECT_EQ(g_dialogs.back(), "Dialog [Warpline]: Name? [7]\n");
    // Cancel gives an empty result, a value of 0 and a status of 0, with nothing from the default.
    EXPECT_EQ(Deliver(), (std::map<std::string, std::string>{{"id", N(id)}, {"result", ""}, {"value", N(0)}, {"status", N(0)}}));

    Reply("42abc");
    id = Run("get_integer_async", {"Count?", 0}).Real();
    // The result keeps the raw answer while value holds its leading number, "42abc" giving 42.
    EXPECT_EQ(Deliver(), (std::map<std::string, std::string>{{"id", N(id)}, {"result", "42abc"}, {"value", N(42)}, {"status", N(1)}}));

    Reply("no");
    id = Run("show_question_async", {"Sure?"}).Real();
    EXPECT_EQ(Deliver(), (std::map<std::string, std::string>{{"id", N(id)}, {"result", ""}, {"value", N(0)}, {"status", N(0)}}));

    Reply("ab#p#ss:");
    id = Run("get_login_async", {"user", "secret"}).Real();
    // The answer is split at its first "#": "ab#p#ss:" gives username "ab" and password "p#ss:",
    // with later "#" and ":" kept.
    EXPECT_EQ(Deliver(), (std::map<std::string, std::string>{{"id", N(id)}, {"username", "ab"}, {"password", "p#ss:"}, {"status", N(1)}}));
    Reply("cancel");
    id = Run("get_login_async", {"user", "secret"}).Real();
    EXPECT_EQ(Deliver(), (std::map<std::string, std::string>{{"id", N(id)}, {"username", ""}, {"password", ""}, {"status", N(0)}}));
    // A real where text is expected makes get_login_async answer 0 instead of an id.
    EXPECT_EQ(Run("get_login_async", {"user", 5}).Real(), 0);

    // Dialogs and HTTP requests take their ids from one counter.
    id = Run("show_message_async", {"x"}).Real();
    // The next HTTP request id is one past the dialog's, so the two share one counter.
    EXPECT_EQ(Http_PeekRequestId(), id + 1);
}

TEST_F(Dialogs, DefaultTextsAreCutAtACharacterBoundary) {
    // 10000 single-byte characters are cut to 8194 bytes under the text limit.
    EXPECT_EQ(InputQuery_Cut(std::string(10000, 'a').c_str(), INPUTQUERY_TEXT_LIMIT).size(), 8194u);
    std::string accents;
    for (int i = 0; i < 5000; ++i) accents += "\xc3\xa9";
    // 5000 repeats of a two-byte sequence are also cut to 8194 bytes, an even count, so no
    // sequence is split.
    EXPECT_EQ(InputQuery_Cut(accents.c_str(), INPUTQUERY_TEXT_LIMIT).size(), 8194u);
    // The login limit is smaller and cuts the same text to 8192 bytes; text under the limit comes
    // back unchanged.
    EXPECT_EQ(InputQuery_Cut(accents.c_str(), INPUTQUERY_LOGIN_LIMIT).size(), 8192u);
    EXPECT_EQ(InputQuery_Cut("short", 8194), "short");
}

TEST_F(Dialogs, FilePickersKeepWhatWasPicked) {
    Reply("/tmp/picked/level.dat");
    EXPECT_EQ(Run("get_save_filename", {"Levels|*.dat", "level"}).Text(), "/tmp/picked/level.dat");
    char out[2048];
    // A path picked for saving is mapped to itself as a save-area path, but the bundle mapping
    // gives "" because open picks and save picks are kept apart.
    EXPECT_STREQ(LoadSave_MapToSaveArea(out, sizeof out, "/tmp/picked/level.dat"), "/tmp/picked/level.dat");
    EXPECT_STREQ(LoadSave_MapToBundle(out, sizeof out, "/tmp/picked/level.dat"), ""); // not on the open list

    Reply("/tmp/picked/open.dat");
    EXPECT_EQ(Run("get_open_filename_ext", {"All|*.*", "", "/tmp", "Open a level"}).Text(), "/tmp/picked/open.dat");

    g_dialogs.clear();
    // With no answer queued the picker counts as cancelled and gives "".
    EXPECT_EQ(Run("get_open_filename", {}).Text(), ""); // cancelled (no reply)
    // A real where the default name is expected gives "" at once.
    EXPECT_EQ(Run("get_open_filename", {"All|*.*", 3}).Text(), ""); // no dialog
    EXPECT_EQ(Run("get_save_filename_ext", {"All|*.*", "a", "b"}).Text(), "");
    // None of these three pickers wrote dialog text.
    EXPECT_EQ(g_dialogs.size(), 0u);
    // open.dat was picked for opening, not saving, so the save-area mapping refuses it.
    EXPECT_STREQ(LoadSave_MapToSaveArea(out, sizeof out, "/tmp/picked/open.dat"), "");
}

TEST_F(Dialogs, HighscoreAndSplashSettings) {
    Run("highscore_set_strings", {"Best", "---", "Esc"});
    Run("highscore_clear", {});
    // highscore_clear fills all ten places with the empty-name text last given to
    // highscore_set_strings.
    for (int place = 1; place <= 10; ++place) EXPECT_EQ(Run("highscore_name", {place}).Text(), "---");
    EXPECT_EQ(Interaction_Highscore.caption, "Best");
    Run("highscore_add", {"Ada", 50});
    EXPECT_EQ(Run("highscore_value", {1}).Real(), 50);
    // Place 11 is past the ten-place table and reads as "".
    EXPECT_EQ(Run("highscore_name", {11}).Text(), "");
    Run("highscore_set_strings", {"Top Ten Players", "<nobody>", "press <Escape> to close"});
    Run("highscore_clear", {});
    // A clear after new strings uses the new empty-name text.
    EXPECT_EQ(Run("highscore_name", {1}).Text(), "<nobody>");

    Output().clear();
    Run("highscore_set_font", {"Serif", 14, 0});
    // highscore_set_font only prints a notice and changes no setting.
    EXPECT_EQ(Output(), "Function F_HighscoreSetFont has no implementation.\n\n");
    // show_ext stores the background 3, the border flag 0 and the font name for later drawing.
    Run("highscore_show_ext", {0, 3, 0.4, 255, 0, "Mono", 9});
    EXPECT_EQ(Interaction_Highscore.fontName, "Mono");
    EXPECT_FALSE(Interaction_Highscore.border);
    EXPECT_EQ(Interaction_Highscore.background, 3);

    Output().clear();
    // show_text stores its second argument as fullScreen, its third as colour and its fourth as
    // main.
    Run("show_text", {"readme.txt", 1, 0xFF00, 0});
    EXPECT_EQ(Interaction_Splash.fullScreen, 1);
    EXPECT_EQ(Interaction_Splash.main, 0);
    EXPECT_EQ(Interaction_Splash.colour, 0xFF00);
    Run("splash_show_video", {"intro.ogv", 1});
    Run("splash_set_top", {0.4});
    // splash_set_top rounds to the nearest integer: 0.4 gives 0 and 0.6 gives 1.
    EXPECT_EQ(Interaction_Splash.top, 0);
    Run("splash_set_top", {0.6});
    EXPECT_EQ(Interaction_Splash.top, 1);
    EXPECT_EQ(Output(), ""); // the display hooks report success
}
