// The platform family: its registration order, URLs through a fake desktop opener, the
// language table, base64 and the digests of strings and files, the argument rules of the
// advertising, tile and analytics members, cloud results, the pause event and the GUI size.
#include "Builtin_Call.h"
#include "DS_Test.h"
#include "Drellwick/Drellwick.h"
#include "Files/Base/LoadSave.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Function.h"
#include "Files/Function/Vexo_Functions.h"
#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Profiler.h"
#include "Files/Graphics/Graphics_Shader.h"
#include "Files/Graphics/Graphics_TextureTable.h"
#include "Files/Graphics/Graphics_Transform.h"
#include "Files/Graphics/Graphics_VertexFormat.h"
#include "Files/IO/IO_Services.h"
#include "Files/Platform/Platform_Layer.h"
#include "Files/Runner/Runner_Load.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Files/Support/Support_Map.h"
#include "Files/Support/Support_Services.h"
#include "Files/Run/Variable_Global.h"
#include "Linux/DrellwickM.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {
struct Vexo : BuiltinTest {
    static void SetUpTestSuite() {
        // The family is registered only when url_open is not already known, so a second run of the
        // suite does not add it twice.
        if (!Code_Function_Find("url_open", &s_first)) Vexo_RegisterFunctions();
        // Whatever the first find wrote, this find sets s_first to the id of Vexo_AddVirtualKey,
        // the base that every offset in the registration test is measured from.
        Code_Function_Find("Vexo_AddVirtualKey", &s_first);
    }
    // Stays -1 until SetUpTestSuite finds the first member.
    static inline int32_t s_first = -1;

    // Looks the member up by name and calls it through the builtin table with the given arguments.
    static Value Run(const char* name, std::initializer_list<Value> args) {
        int32_t id = -1;
        // EXPECT rather than ASSERT, so an unknown name fails the test but still returns a default
        // Value and lets the test go on.
        EXPECT_TRUE(Code_Function_Find(name, &id)) << name;
        return id >= 0 ? Call(BuiltinFunctions[id].function, args) : Value();
    }
};

// Reads the whole file into one string; a file that cannot be opened gives an empty string,
// because the stream iterator starts at its end.
std::string Lines(const fs::path& p) {
    std::ifstream in(p);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}
} // namespace

// Each member's id minus s_first must equal its place in the family; for example, url_open at
// offset 34 means its id is s_first + 34.
TEST_F(Vexo, RegisteredInOrderWithTheirCounts) {
    struct Case {
        const char* name;
        int32_t offset, count;
    } cases[] = {{"Vexo_AddVirtualKey", 0, 5},      {"cloud_file_save", 28, 2},     {"url_open", 34, 1},
                 {"url_get_domain", 37, 1},        {"os_get_config", 75, 0},       {"os_get_language", 76, 0},
                 {"code_is_compiled", 82, 0},      {"Vexo_MouseCheckButton", 107, 2},
                 {"iap_activate", 129, 1},         {"facebook_init", 142, 0},      {"base64_encode", 156, 1},
                 {"analytics_event_ext", 168, -1}, {"winphone_tile_cycle_images", 183, -1},
                 {"cairnwrightLogin", 185, 2},     {"immersion_stop", 191, 0}};
    for (const Case& c : cases) {
        int32_t id = -1;
        // ASSERT stops at the first missing name, since its offset and count checks would read an
        // unset id.
        ASSERT_TRUE(Code_Function_Find(c.name, &id)) << c.name;
        EXPECT_EQ(id - s_first, c.offset) << c.name;
        EXPECT_EQ(BuiltinFunctions[id].argumentCount, c.count) << c.name;
    }
}

TEST_F(Vexo, UrlsOpenThroughTheDesktopOpenerForTheAcceptedPrefixesOnly) {
    // The directory name carries the process id, so runs at the same time do not share the fake
    // opener or its log.
    fs::path dir = fs::temp_directory_path() / ("warpline-opener-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::path log = dir / "opened.txt";
    {
        std::ofstream script(dir / "xdg-open");
        // The fake opener appends one line per launch, giving its argument count and its first
        // argument joined by "|".
        script << "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> '" << log.string() << "'\n";
    }
    // owner_all makes the script executable, which it must be for a PATH lookup to run it.
    fs::permissions(dir / "xdg-open", fs::perms::owner_all);
    // The old PATH is kept so it can be restored once every URL has been tried.
    std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (dir.string() + ":" + oldPath).c_str(), 1);

    // Accepted and refused URLs alike return 0, so only the log shows which reached the opener:
    // the HTTPS, http, file and one-slash https forms do; the ftp, mailto, embedded-newline,
    // leading-dash and empty ones do not.
    for (const char* url : {"HTTPS://example.com/a b;$(touch x)", "http://example.com", "file:///tmp/level 1.txt",
                            "https:/one-slash", "ftp://example.com", "mailto:someone@example.com",
                            "http://example.com/\nsecond", "-http://x", ""})
        EXPECT_EQ(Run("url_open", {url}).Real(), 0) << url;
    EXPECT_EQ(Run("url_open_ext", {"http://ext.example", 1}).Real(), 0);
    // No error has been reported by any call so far.
    EXPECT_TRUE(Quiet());
    // A number where the URL string belongs is reported as the wrong type.
    Run("url_open", {5});
    EXPECT_TRUE(Reported("Illegal argument type"));
    Run("url_open_full", {});
    EXPECT_TRUE(Reported("Illegal argument count"));
    // url_get_domain gives "localhost" here.
    EXPECT_EQ(Run("url_get_domain", {0}).Text(), "localhost");
    // Called before the log is read, so that every launched opener has written its line.
    Platform_WaitOpeners();

    ::setenv("PATH", oldPath.c_str(), 1);
    // Each accepted URL reaches the opener whole, as its one argument.
    std::vector<std::string> opened;
    std::istringstream lines(Lines(log));
    for (std::string line; std::getline(lines, line);) opened.push_back(line);
    // Sorting makes the check independent of the order in which the openers appended their lines.
    std::sort(opened.begin(), opened.end());
    // Each line starting "1|" shows that a URL with blanks and shell characters arrived as a
    // single argument, unsplit.
    EXPECT_EQ(opened, (std::vector<std::string>{"1|HTTPS://example.com/a b;$(touch x)", "1|file:///tmp/level 1.txt",
                                                 "1|http://example.com", "1|http://ext.example",
                                                 "1|https:/one-slash"}));
    // No file x in the working directory shows that the "$(touch x)" in the first URL was never
    // run by a shell.
    EXPECT_FALSE(fs::exists(fs::current_path() / "x"));
    fs::remove_all(dir);
}

TEST_F(Vexo, LanguageCodesAndPriorities) {
    struct Case {
        const char* locale;
        const char* code;
    } cases[] = {{"de_DE.UTF-8", "de"}, {"da_DK", "da"},     {"en_GB@euro", "en"}, {"nb_NO.UTF-8", "no"},
                 {"hsb_DE", "dsb"},     {"ca_ES@valencia", "ca"}, {"km_KH", "kh"}, {"C", "--"},
                 {"POSIX", "--"},       {"xx_YY", "--"},     {"", "--"},           {nullptr, "--"}};
    // The language is the part before "_", "." or "@", with some codes remapped (nb to no, hsb to
    // dsb, km to kh); C, POSIX, unknown, empty and null locales all give "--".
    for (const Case& c : cases) EXPECT_STREQ(Platform_LanguageCode(c.locale), c.code) << (c.locale ? c.locale : "null");

    // LC_ALL is saved and set to a French locale, and os_get_language then answers "fr".
    std::string old = std::getenv("LC_ALL") ? std::getenv("LC_ALL") : "";
    ::setenv("LC_ALL", "fr_FR.UTF-8", 1);
    EXPECT_EQ(Run("os_get_language", {}).Text(), "fr");
    ::setenv("LC_ALL", old.c_str(), 1);

    // 0.4 and 7 are normal, -2.6 rounds to -3 (idle); 3 is the highest normal priority.
    for (auto [priority, nice] : std::vector<std::pair<double, int32_t>>{{0.4, 0}, {7, 0}, {-2.6, 19}, {-2, 10},
                                                                           {-1, 5}, {1, -5}, {2, -10}, {3, -15}})
        EXPECT_EQ(Platform_NiceForPriority(Code_RoundDouble(priority)), nice) << priority;
}

TEST_F(Vexo, Base64AndDigestsOfStrings) {
    EXPECT_EQ(Run("base64_encode", {"Hello, level!"}).Text(), "SGVsbG8sIGxldmVsIQ==");
    // Round trips cover the empty string, inputs of one, two and three bytes (two, one and no
    // padding signs) and a UTF-8 multi-byte character.
    for (const char* t : {"", "a", "ab", "abc", "{\"level\":[1,2,3]}", "h\xc3\xa9llo"})
        EXPECT_EQ(Run("base64_decode", {Run("base64_encode", {t}).Text().c_str()}).Text(), t);
    EXPECT_EQ(Run("base64_decode", {"QU Jj"}).Text(), "A"); // stops at the blank
    // Decoding ends at the padding sign, so only the first four characters count.
    EXPECT_EQ(Run("base64_decode", {"QUJj=QUJj"}).Text(), "ABc");

    EXPECT_EQ(Run("md5_string_utf8", {"abc"}).Text(), "900150983cd24fb0d6963f7d28e17f72");
    // The unicode variant gives a different digest from the UTF-8 one for the same text.
    EXPECT_EQ(Run("md5_string_unicode", {"abc"}).Text(), "ce1473cf80c6b3fda8e3dfc006adc315");
    EXPECT_EQ(Run("sha1_string_utf8", {"abc"}).Text(), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(Run("sha1_string_unicode", {"h\xc3\xa9"}).Text(), "ba61a48b2fe0e8603e83224db8775723f39099c1");
    // Anything but one string argument: an empty string and no report.
    EXPECT_EQ(Run("md5_string_utf8", {5}).Text(), "");
    // Two string arguments are refused just as one number is.
    EXPECT_EQ(Run("md5_string_utf8", {"a", "b"}).Text(), "");
    EXPECT_EQ(Run("base64_encode", {}).Text(), "");
    // None of the malformed calls above raised a report.
    EXPECT_TRUE(Quiet());
}

TEST_F(Vexo, FileDigestsPreferTheSaveAreaCopy) {
    // Any base folder left from an earlier run is removed first, so the lookups below see only the
    // files this test writes.
    fs::path base = fs::temp_directory_path() / ("warpline-digest-" + std::to_string(::getpid()));
    fs::remove_all(base);
    fs::path program = base / "program";
    fs::create_directories(program);
    ::setenv("XDG_DATA_HOME", (base / "data").c_str(), 1);
    Runner_Header.gameName = "Game";
    std::string game = (program / "game.kxr").string();
    Runner_SetGamePath(game.c_str());
    // The folder cache is reset after the game name and path change, so the save and working
    // directories are worked out again from the new values.
    Runner_ResetFolderCache();
    Variable_BuiltIn_InitWorkingDirectory(game.c_str());
    // The save copy goes in the parent of GetSaveDirectory().
    fs::path save = fs::path(GetSaveDirectory()).parent_path();
    fs::create_directories(save);
    // both.txt has different text in the save area and the program folder; only.txt exists only in
    // the program folder.
    std::ofstream(save / "both.txt") << "save copy";
    std::ofstream(program / "both.txt") << "program copy";
    std::ofstream(program / "only.txt") << "program copy";
    // Output is cleared so the next check can show that the digests printed nothing.
    Output().clear();

    // These two digests are those of the save-area copy, which wins over the program copy of the
    // same name.
    EXPECT_EQ(Run("sha1_file", {"both.txt"}).Text(), "0390d8cb720695eeed6646a5639c5af504f93499");
    EXPECT_EQ(Run("md5_file", {"both.txt"}).Text(), "0a3da00edef4b5059db16c1b0799bbfb");
    // With no save copy, the program folder's file is used.
    EXPECT_EQ(Run("sha1_file", {"only.txt"}).Text(), "65a7db1f103f25f0baf6f7634c6d3ad14632a67f");
    // A missing file gives an empty digest and no output.
    EXPECT_EQ(Run("md5_file", {"missing.txt"}).Text(), "");
    EXPECT_EQ(Output(), "");

    // A cloud save of a missing file names it on the trace console; a present one gives the
    // id the next request would take.
    EXPECT_EQ(Run("cloud_file_save", {"missing.txt", "d"}).Real(), 0);
    // The message goes to the trace output, and the call still returns 0.
    EXPECT_NE(Output().find("ERROR!!! :: Failed to open file: missing.txt\n"), std::string::npos);
    Output().clear();
    EXPECT_EQ(Run("cloud_file_save", {"only.txt", "d"}).Real(), Http_PeekRequestId());
    // A number in place of the file name is reported as the wrong type.
    Run("cloud_string_save", {1, "d"});
    EXPECT_TRUE(Reported("Illegal argument type"));

    // Game path, name, working directory and cache are undone so later tests see none of this
    // test's folders.
    Variable_BuiltIn_FreeWorkingDirectory();
    Runner_SetGamePath(nullptr);
    Runner_Header.gameName = nullptr;
    Runner_ResetFolderCache();
    ::unsetenv("XDG_DATA_HOME");
    fs::remove_all(base);
}

TEST_F(Vexo, ArgumentRulesOfTheServiceMembers) {
    // Slots 5, -1 and -1.5 are reported as illegal slot numbers.
    for (double slot : {5.0, -1.0, -1.5}) {
        Run("ads_move", {0, 0, slot});
        EXPECT_TRUE(Reported("Illegal advertising slot number")) << slot;
    }
    // 4.9 and -0.5 pass, being truncated to 4 and 0; -1.5 truncates to -1 and fails, so slots 0 to
    // 4 are the ones accepted.
    Run("ads_move", {0, 0, 4.9});
    Run("ads_move", {0, 0, -0.5}); // truncated: slot 0
    Run("ads_disable", {0});
    EXPECT_TRUE(Quiet());
    // A string where a number is wanted is reported as the wrong type.
    Run("ads_enable", {0, "x", 0});
    EXPECT_TRUE(Reported("Illegal argument type"));
    Run("shop_leave_rating", {"a", "b", "c"});
    EXPECT_TRUE(Reported("Illegal argument count"));
    EXPECT_EQ(Run("openfeint_accept_challenge", {}).Text(), "");
    EXPECT_EQ(Run("device_ios_get_image", {}).Real(), -1);

    // A wrong type here returns 0 and prints a usage line on the output instead of raising a
    // report.
    EXPECT_EQ(Run("winphone_tile_count", {"seven"}).Real(), 0);
    EXPECT_EQ(Output(), "incorrect arguments to winphone_tile_count( count )\n");
    Output().clear();
    Run("winphone_tile_title", {"Title"});
    EXPECT_EQ(Output(), "Windows Phone functionality not supported on this platform\n");
    Output().clear();
    Run("winphone_tile_cycle_images", {});
    EXPECT_TRUE(Reported("Illegal argument count"));

    // An event name with a string-number pair, followed by a lone string, passes quietly.
    EXPECT_EQ(Run("analytics_event_ext", {"level", "score", 10, "time"}).Text(), "");
    EXPECT_TRUE(Quiet());
    // A pair that starts with a number instead of a string is reported as malformed.
    Run("analytics_event_ext", {"level", 10, "score"});
    EXPECT_TRUE(Reported("malformed analytics parameter must be string, number pair"));
    Run("immersion_play_effect", {});
    EXPECT_TRUE(Reported("Too few arguments to immersion_play()"));
    Run("facebook_user_id", {1});
    EXPECT_TRUE(Reported("Illegal argument count"));
    EXPECT_EQ(Run("facebook_status", {}).Text(), "IDLE");

    // Two reads in a row never go backward.
    double t1 = Run("get_timer", {}).Real(), t2 = Run("get_timer", {}).Real();
    EXPECT_LE(t1, t2);
    EXPECT_EQ(Run("display_get_dpi_x", {}).Real(), 96);
    double connected = Run("os_is_network_connected", {}).Real();
    // Connection depends on the machine, so only a 0 or 1 answer is required.
    EXPECT_TRUE(connected == 0 || connected == 1);
}

TEST_F(Vexo, CloudResultsBecomeTheirMaps) {
    auto text = MapValueText;
    // The data holds two NUL-separated texts; sizeof - 1 leaves out the NUL ending the literal.
    const char data[] = "the description\0the result";
    // Status 0 puts both texts in description and result, -1 puts the first text in errorString,
    // and 2 puts it in resultString; the "#" texts are the numeric entries, as id 9 reads "#9".
    for (auto [status, description, result, error] :
         std::vector<std::tuple<int, const char*, const char*, const char*>>{
             {0, "the description", "the result", "#0"},
             {-1, "#0", "#0", "the description"},
             {2, "#0", "the description", "#0"}}) {
        HTTP_REQ_CONTEXT* request = Cloud_NewRequest(9, status, data, int32_t(sizeof data - 1));
        int32_t map = -1;
        // Every status returns 67 and hands back the new map through the out argument.
        EXPECT_EQ(Cloud_OnResult(request, nullptr, &map), 67);
        EXPECT_EQ(text(map, "id"), "#9");
        EXPECT_EQ(text(map, "description"), description) << status;
        EXPECT_EQ(text(map, "resultString"), result) << status;
        EXPECT_EQ(text(map, "errorString"), error) << status;
        EXPECT_EQ(text(map, "status"), "#" + std::to_string(status));
        // The map and the request are freed each round, so the rounds do not share state.
        DS_MapDestroy(map);
        Http_RequestDelete(request);
    }
}

TEST_F(Vexo, PauseEventLastsOneStepAndGuiSize) {
    Platform_RaisePauseEvent();
    // Raising the event alone does not make os_is_paused true.
    EXPECT_EQ(Run("os_is_paused", {}).Real(), 0);
    Platform_FrameHook();
    // The first frame hook registers the event, and it stays true for that step only.
    EXPECT_EQ(Run("os_is_paused", {}).Real(), 1);
    Platform_FrameHook();
    // The next hook unregisters it, and a third hook prints nothing more, leaving three output
    // lines.
    EXPECT_EQ(Run("os_is_paused", {}).Real(), 0);
    Platform_FrameHook();
    EXPECT_EQ(Output(), "OS has raised a pause event\nPause event has been registered for this frame\n"
                        "Pause event has been unregistered\n");
    Output().clear();
    // os_is_paused takes no arguments.
    Run("os_is_paused", {1});
    EXPECT_TRUE(Reported("Illegal argument count"));

    // Before any set the GUI is the drawing area the graphics device keeps.
    const int32_t savedWidth = Graphics_Device.drawingWidth, savedHeight = Graphics_Device.drawingHeight;
    // A known drawing area of 800 by 608 is set, and the device's own values are restored at the
    // end.
    Graphics_Device.drawingWidth = 800;
    Graphics_Device.drawingHeight = 608;
    EXPECT_EQ(Run("display_get_gui_width", {}).Real(), 800);
    EXPECT_EQ(Run("display_get_gui_height", {}).Real(), 608);
    // 320.9 is truncated to 320.
    Run("display_set_gui_size", {320.9, 240});
    EXPECT_EQ(Run("display_get_gui_width", {}).Real(), 320);
    EXPECT_EQ(Run("display_get_gui_height", {}).Real(), 240);
    // Setting -1, -1 makes the GUI follow the drawing area again, so the height returns to 608.
    Run("display_set_gui_size", {-1, -1});
    EXPECT_EQ(Run("display_get_gui_height", {}).Real(), 608);
    Graphics_Device.drawingWidth = savedWidth;
    Graphics_Device.drawingHeight = savedHeight;
}

TEST_F(Vexo, PurchasesAndDeviceMouse) {
    // Before any activation the status is -1.
    EXPECT_EQ(Run("iap_status", {}).Real(), -1);
    double files = Run("iap_activate", {0}).Real();
    double status = Run("iap_status", {}).Real();
    EXPECT_EQ(files - status, 129); // the status map, 128 product maps, the files map (lists apart)
    ScriptValue k{};
    // The key is a string copy, freed again once the lookup is done.
    Code_SetStringCopy(&k, "status");
    DS_MapNode* node = DS_Maps.Get(int32_t(status))->FindByContent(&k);
    Code_FreeValue(&k);
    ASSERT_NE(node, nullptr);
    EXPECT_STREQ(node->pair.value.str, "Not Available");
    // iap_files_purchased gives the map id that the latest activation returned.
    EXPECT_EQ(Run("iap_files_purchased", {}).Real(), files);
    double again = Run("iap_activate", {0}).Real();
    EXPECT_EQ(Run("iap_files_purchased", {}).Real(), again);
    EXPECT_EQ(Run("iap_store_status", {}).Text(), "Not Available");
    EXPECT_EQ(Run("iap_product_status", {"x"}).Text(), "Unavailable");
    // Frees the maps the activations made.
    DS_FreeAll();

    EXPECT_EQ(Run("device_mouse_check_button", {7, 0}).Real(), 1); // no flags above device 4
    // Button -1 gives 0 even on device 7.
    EXPECT_EQ(Run("device_mouse_check_button", {7, -1}).Real(), 0);
    EXPECT_EQ(Run("device_mouse_raw_x", {5}).Real(), 0);
}
