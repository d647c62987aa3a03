// Constants: the built-in table in its order, resource names first, the two lookups, and the
// user constants with their names and value texts.
#include "Files/Language/Code_Constant.h"
#include "World_Test.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <utility>

namespace {
// Frees the constant table and the options record after every test, so built-ins, resource names
// and user constants never carry over into the next test.
struct Constants : WorldTest {
    void TearDown() override {
        Code_Constant_Free();
        Option_Free();
        WorldTest::TearDown();
    }
    // The options record's user constants.
    void SetUserConstants(std::initializer_list<std::pair<const char*, const char*>> list) {
        // Clears any earlier list first; the loop indexes the n-entry arrays by
        // Option_ConstantCount, so it relies on Option_Free leaving that count at 0.
        Option_Free();
        size_t n = list.size();
        Option_ConstantNames = (char**)MM_ALLOC(n * sizeof(char*), true);
        Option_ConstantValues = (char**)MM_ALLOC(n * sizeof(char*), true);
        for (const auto& c : list) {
            Option_ConstantNames[Option_ConstantCount] = MM_STRDUP(c.first);
            Option_ConstantValues[Option_ConstantCount] = MM_STRDUP(c.second);
            ++Option_ConstantCount;
        }
    }
    // Fails the test when the name is not found or its value is not a real, then returns the real.
    static double RealOf(const char* name) {
        OwnedValue v;
        EXPECT_TRUE(Code_Constant_Find(name, &v.v)) << name;
        EXPECT_EQ(v.v.kind, VALUE_REAL) << name;
        return v.v.real;
    }
};

// Scans the names in table order with an exact, case-sensitive match and returns the position, or
// -1 when absent, so tests can check where an entry sits, which the lookups do not show.
int32_t IndexOf(const char* name) {
    for (int32_t i = 0; i < ConstantCount; ++i)
        if (std::strcmp(ConstantNames[i], name) == 0) return i;
    return -1;
}
} // namespace

// The fixed positions pin the order: the general built-ins through lb_disp_time_ms at 362, then
// the platform constants from os_unknown at 363, then the asset and ds_type entries ending at 435,
// for 436 in all.
TEST_F(Constants, BuiltInsInTheirOrderWithThePlatformsAfterThem) {
    Code_Constant_InitBuiltins();
    EXPECT_EQ(IndexOf("self"), 0);
    EXPECT_EQ(IndexOf("pi"), 8);
    EXPECT_EQ(IndexOf("dll_cdecl"), 240);
    EXPECT_EQ(IndexOf("lb_disp_time_ms"), 362);
    EXPECT_EQ(IndexOf("os_unknown"), 363);
    EXPECT_EQ(IndexOf("asset_object"), 423);
    EXPECT_EQ(IndexOf("ds_type_queue"), 435);
    EXPECT_EQ(ConstantCount, 436);
    // pi is kept at single precision: 3.1415927410125732 is the float closest to pi and lies about
    // 8.74e-8 above M_PI.
    EXPECT_EQ(RealOf("pi"), 3.1415927410125732);
    EXPECT_NEAR(RealOf("pi") - M_PI, 8.74e-8, 1e-9);
    struct Case {
        const char* name;
        double value;
    } cases[] = {
        {"local", -7},
        {"c_orange", 4235519},
        {"bm_src_alpha_sat", 11},
        {"se_equalizer", 64},
        {"fa_bottom", 2},
        {"mb_any", -1},
        {"vk_ralt", 165},
        {"vk_backspace", 8},
        {"gp_axisrv", 32788},
        {"ev_step", 3},
        {"ev_alarm", 2},
        {"ev_global_press", 12},
        {"ev_joystick2_button8", 43},
        {"ev_user15", 25},
        {"ev_close_button", 30},
        {"ev_gui", 64},
        {"ty_string", 1},
        {"dll_stdcall", 1},
        {"fa_archive", 32},
        {"cr_size_all", -22},
        {"pt_shape_snow", 13},
        {"ps_change_motion", 2},
        {"ef_snow", 11},
        {"display_portrait_flipped", 3},
        {"phy_joint_angle", 8},
        {"phy_debug_render_collision_pairs", 64},
        {"audio_new_system", 1},
        {"ov_achievements", 5},
        {"lb_disp_time_ms", 3},
        {"asset_unknown", -1},
        {"asset_timeline", 8},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RealOf(c.name), c.value) << c.name;
}

// With -steam the two dll_ calling-convention constants are left out, so every later entry moves
// down two places (lb_disp_time_ms goes from 362 to 360); the empty command line afterwards brings
// back the default table.
TEST_F(Constants, SteamLeavesOutTheCallingConventions) {
    ParseCommandLine("prog -steam");
    Code_Constant_InitBuiltins();
    EXPECT_EQ(IndexOf("dll_cdecl"), -1);
    EXPECT_EQ(IndexOf("dll_stdcall"), -1);
    EXPECT_EQ(IndexOf("lb_disp_time_ms"), 360);
    ParseCommandLine("");
}

// Code_Constant_Find looks at resource names before constants, so an object named c_red gives its
// index; Code_Constant_Lookup searches only the constants and gives the colour, 255.
TEST_F(Constants, ResourcesComeFirstAndTheLaterOfTwoNamesWins) {
    Code_Constant_InitBuiltins();
    int32_t obj = Object_Add();
    VM_FindObject(obj)->SetName("c_red");
    Sprite_AddStandIn({"spr_hero", 1, 1, 0, 0, 1, 0, 0, 0, 0, false, nullptr});
    EXPECT_EQ(RealOf("c_red"), obj); // the object, not the colour
    EXPECT_EQ(RealOf("spr_hero"), 0);
    EXPECT_EQ(Code_Constant_Lookup("c_red")->real, 255); // the constants only

    // Adding a name twice leaves the later value in force for Find, and Lookup ignores case, so
    // "TWICE" also gives 2.
    Code_Constant_AddReal("twice", 1);
    Code_Constant_AddReal("twice", 2);
    EXPECT_EQ(RealOf("twice"), 2);
    EXPECT_EQ(Code_Constant_Lookup("TWICE")->real, 2);

    // The case-insensitive lookup finds the key names "options.ini" writes in capitals.
    ASSERT_NE(Code_Constant_Lookup("VK_LEFT"), nullptr);
    EXPECT_EQ(Code_Constant_Lookup("VK_LEFT")->real, 37);
    OwnedValue v;
    // Find matches case exactly, so the capitalised name that Lookup found is not found here.
    EXPECT_FALSE(Code_Constant_Find("VK_LEFT", &v.v));
    EXPECT_EQ(Code_Constant_Lookup("no_such_constant"), nullptr);
}

// 700 additions take the count from 436 to 1136; the checked numbers sit on either side of the
// points where the table grows, and both the built-ins and the new names keep their positions and
// values.
TEST_F(Constants, TheTableKeepsEveryEntryAsItGrows) {
    Code_Constant_InitBuiltins();
    for (int32_t i = 0; i < 700; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "k%d", i);
        Code_Constant_AddReal(name, i * 2);
    }
    EXPECT_EQ(ConstantCount, 1136);
    EXPECT_EQ(IndexOf("self"), 0);
    EXPECT_EQ(IndexOf("ds_type_queue"), 435);
    for (int32_t i : {0, 75, 76, 331, 332, 699}) { // around the growths
        char name[16];
        std::snprintf(name, sizeof name, "k%d", i);
        EXPECT_EQ(IndexOf(name), 436 + i);
        EXPECT_EQ(RealOf(name), i * 2);
    }
    EXPECT_EQ(RealOf("c_red"), 255);
}

// After blanks are trimmed, a name must start with a letter or underscore and go on with letters,
// digits or underscores; names with a leading digit, a dash, no characters at all or non-ASCII
// bytes are refused and traced.
TEST_F(Constants, NamesAreTrimmedAndChecked) {
    struct Case {
        const char* name;
        bool valid;
    } names[] = {{"_a1", true},  {"Speed", true}, {"  padded\t", true}, {"9lives", false},
                 {"a-b", false}, {"", false},     {"   ", false},       {"caf\xC3\xA9", false}};
    for (const Case& c : names) {
        SCOPED_TRACE(c.name);
        // Define returns whether it accepted the name; the padded name is stored trimmed, as
        // IndexOf("padded") shows.
        EXPECT_EQ(Code_Constant_Define(c.name, "1"), c.valid);
    }
    EXPECT_NE(IndexOf("padded"), -1);
    EXPECT_TRUE(Code_Constant_IsValidName("_a1"));
    EXPECT_FALSE(Code_Constant_IsValidName(nullptr));
    EXPECT_NE(Trace().find("Constant name 9lives  is not valid."), std::string::npos);
    EXPECT_NE(Trace().find("Constant name caf\xC3\xA9  is not valid."),
              std::string::npos); // UTF-8 is no blank
    EXPECT_NE(Trace().find("Constant name   is not valid."), std::string::npos);
}

// A value text becomes a number when it is a signed decimal or a $-hex number (blanks allowed),
// the value of a constant or resource name, or a string when quoted with either quote; anything
// else (an expression, an unknown name, an empty text, 0x or exponent forms) still defines the
// constant, as the real 0.
TEST_F(Constants, UserConstantsTakeTheirValueTexts) {
    Code_Constant_InitBuiltins();
    int32_t obj = Object_Add();
    VM_FindObject(obj)->SetName("obj_player");
    struct Case {
        const char* text;
        double real;
        const char* string; // non-null: a string value
    } cases[] = {
        {"7", 7, nullptr},
        {" -2.5 ", -2.5, nullptr},
        {"$FF", 255, nullptr},
        {"+.5", 0.5, nullptr},
        {"c_red", 255, nullptr},
        {"obj_player", double(obj), nullptr},
        {"\"quoted text\"", 0, "quoted text"},
        {"'single'", 0, "single"},
        {"\"\"", 0, ""},
        {"1 + 2", 0, nullptr},
        {"unknown_name", 0, nullptr},
        {"", 0, nullptr},
        {"0x10", 0, nullptr},
        {"1e5", 0, nullptr},
    };
    int32_t i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Each case gets its own name (user0, user1, ...), so no value overwrites another before
        // it is checked.
        std::string name = "user" + std::to_string(i++);
        ASSERT_TRUE(Code_Constant_Define(name.c_str(), c.text));
        OwnedValue v;
        ASSERT_TRUE(Code_Constant_Find(name.c_str(), &v.v));
        if (c.string) {
            ASSERT_EQ(v.v.kind, VALUE_STRING);
            EXPECT_STREQ(v.v.str, c.string);
        } else {
            EXPECT_EQ(v.v.kind, VALUE_REAL);
            EXPECT_EQ(v.v.real, c.real);
        }
    }
}

// Prepare defines the user constants in list order and returns false at the first invalid name:
// "first" is already defined, "never" after "bad name" never is.
TEST_F(Constants, PrepareStopsAtTheFirstInvalidName) {
    SetUserConstants({{"Speed", "7"}, {"Name", "\"hero\""}});
    EXPECT_TRUE(Code_Constant_Prepare());
    EXPECT_EQ(RealOf("Speed"), 7);

    SetUserConstants({{"first", "1"}, {"bad name", "2"}, {"never", "3"}});
    EXPECT_FALSE(Code_Constant_Prepare());
    EXPECT_NE(IndexOf("first"), -1);
    EXPECT_EQ(IndexOf("never"), -1);
    EXPECT_NE(Trace().find("Constant name bad name  is not valid."), std::string::npos);
}
