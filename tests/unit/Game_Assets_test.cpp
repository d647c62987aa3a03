// The game's own resource file, as the build embeds it: every object's sprite, depth, flags,
// parent and handlers; every sprite's size, origin, frames, box and masks against the fixed
// facts; the font, the sounds and the room; and every native function bound by name.
#include "Drellwick/Drellwick.h"
#include "Files/Background/Background_Services.h"
#include "Files/Code/Code_Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Language/Code_Execute.h"
#include "Files/Code/Code_Function.h"
#include "Files/Language/Code_Native.h"
#include "Files/Font/Font_Services.h"
#include "Files/Graphics/Graphics_TextureTable.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Room/Room_Registry.h"
#include "Files/Runner/Runner_Load.h"
#include "Files/Script/Script_Class.h"
#include "Files/Script/Script_Main.h"
#include "Files/Sound/Sound_Services.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Game_Functions.h"
#include "Linux/DrellwickM.h"
#include "SpriteFacts.h"
#include "dialogs/Dialogs.h"
#include "Test_Helpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <sstream>
#include <string>

namespace {

// One row of expected object facts. A null sprite means the object has none, a parent of -1 means
// no parent, and events is a space-separated list of the words that Decode reads.
struct ObjectFact {
    int index;
    const char* name;
    const char* sprite; // null: none
    int depth, solid, parent, visible;
    const char* events; // C create, D destroy, A<n> alarm, S/BS/ES step, Col<n>, M<n> mouse, O<n> other, Dr draw
};

// Each row's index matches its position in the table, from 0 to 60; VM_FindObject(61) is checked
// to be absent.
const ObjectFact kObjects[] = {
    {0, "obj_solid_master", "spr_solid", 0, 1, -1, 1, "C M1"},
    {1, "obj_solid", "spr_solid", 0, 1, 0, 1, "C S M1 Dr"},
    {2, "obj_block", "spr_block", 0, 1, 0, 1, "C S M1 Dr"},
    {3, "obj_ice", "spr_iceblock", 0, 1, 0, 1, "C S M1 Dr"},
    {4, "obj_ice_dummy", "spr_iceblock", 0, 0, -1, 0, "C S"},
    {5, "obj_fadeblock", "spr_fadeblock", 0, 1, 0, 1, "C S M1 Dr"},
    {6, "obj_weakblock", "spr_weakblock", 0, 1, 0, 1, "C S M1 Dr"},
    {7, "obj_sandblock", "spr_sandblock", 0, 1, 0, 1, "C S M1 Dr"},
    {8, "obj_fade_dummy", "spr_grid", 0, 0, -1, 0, "C S"},
    {9, "obj_fading_particle", "spr_grid", 0, 0, -1, 1, "C S Dr"},
    {10, "obj_blockS", "spr_blockS", 0, 1, 0, 1, "C S M1 Dr"},
    {11, "obj_blockT", "spr_blockT", 0, 0, -1, 1, "C S M1 Dr"},
    {12, "obj_controller", nullptr, -1337, 0, -1, 1, "C S Dr A0 A1 A10 O62"},
    {13, "obj_exit", "spr_exit", 0, 0, -1, 1, "M1"},
    {14, "obj_player", "spr_player", -15, 0, -1, 1, "C D BS S Col26 Col25 Col21 Col16 Col13 M1 Dr"},
    {15, "obj_mouse", "spr_mouse_icon", -1200, 0, -1, 0, "C S Dr"},
    {16, "obj_spike", "spr_spike", 0, 0, -1, 1, "S M1"},
    {17, "obj_spring", "spr_spring", 0, 0, -1, 1, "C S M1"},
    {18, "obj_jumpthru", "spr_jumpthr", 0, 0, -1, 1, "M1"},
    {19, "obj_replay_dummy", "spr_player", -15, 0, -1, 0, "C D S O0 Dr"},
    {20, "obj_start", "spr_start", 0, 0, -1, 1, "C A0 S M1 Dr"},
    {21, "obj_checkpoint", "spr_checkpoint", 0, 0, -1, 1, "C S M1 Dr"},
    {22, "btn_play_stop", nullptr, -1000, 0, -1, 1, "C S Dr"},
    {23, "obj_portalgun", "spr_portalgun", -16, 0, -1, 1, "C ES S Dr"},
    {24, "obj_portalballs", "spr_portalballs", 0, 1, -1, 1, "C S Col2 Col0 Dr"},
    {25, "obj_portal_blue", "spr_portal_blue", -1, 0, -1, 1, "C ES Dr"},
    {26, "obj_portal_orange", "spr_portal_orange", -1, 0, -1, 1, "C ES Dr"},
    {27, "obj_cursor", "spr_cursor", -101, 0, -1, 1, "BS Dr"},
    {28, "obj_blood", "spr_blood", -1, 0, -1, 1, "C S Dr"},
    {29, "obj_sparkle", "spr_beam", -1, 0, -1, 1, "C S"},
    {30, "obj_lever", "spr_lever", -1, 0, -1, 1, "C S M1 Dr"},
    {31, "obj_lazer", "spr_lazer", -10, 0, -1, 1, "C S ES M1 Dr"},
    {32, "obj_whip", "spr_lazer", -10, 0, -1, 1, "C S ES M1 Dr"},
    {33, "obj_mechanics", "spr_mechanics_end", -3, 0, -1, 1, "C S ES M1 Dr"},
    {34, "obj_sign", "spr_sign", -11, 0, -1, 1, "C S M1 Dr"},
    {35, "obj_lazer_box", "spr_lazer_box", 0, 0, 53, 1, "C S M1 Dr"},
    {36, "obj_door", "spr_door_close", 0, 1, 0, 1, "C S M1 Dr"},
    {37, "obj_circuits", "spr_circuits_off", -1, 0, 53, 1, "C S M1 Dr"},
    {38, "obj_lift_horizontal", "spr_elevator", 0, 1, 0, 1, "C S M1 Dr"},
    {39, "obj_lift_vertical", "spr_elevator", 0, 1, 0, 1, "C BS S M1 Dr"},
    {40, "obj_assy_line", "spr_assy_line", 0, 1, 0, 1, "C S M1 Dr"},
    {41, "obj_button", "spr_button", 0, 0, 53, 1, "C S M1 Dr"},
    {42, "obj_switch", "spr_switch", 0, 0, 53, 1, "C S M1 Dr"},
    {43, "obj_player_trail", "spr_player", -15, 0, -1, 1, "C S Dr"},
    {44, "obj_block_menu", nullptr, -2000, 0, -1, 1, "C S Dr"},
    {45, "obj_level_menu", nullptr, -2000, 0, -1, 1, "C S Dr"},
    {46, "obj_select_block", "spr_solid", -2001, 0, -1, 1, "C S Dr M10 M7"},
    {47, "obj_elevator_trail", "spr_beam", 0, 0, -1, 1, "C S"},
    {48, "obj_pink_poof", "spr_purple_cloud", 0, 0, -1, 1, "C S"},
    {49, "obj_connector", "spr_connector", -1, 0, 53, 1, "C S ES M1 Dr"},
    {50, "obj_mindblock", "spr_mindblock", -1, 0, -1, 1, "C S M1 Dr"},
    {51, "obj_clearblock", "spr_clearblock", -1, 0, -1, 1, "C S M1 Dr"},
    {52, "obj_vanishblock", "spr_vanishblock", -1, 0, -1, 1, "C S M1 Dr"},
    {53, "obj_master_circuits", "spr_circuits_off", 0, 0, -1, 1, "C"},
    {54, "obj_portal_trail", "spr_portal_trail_blue", -5, 0, -1, 1, "C S Dr"},
    {55, "obj_blade_rails", "spr_blade_rails", -1, 0, -1, 1, "C S M1 Dr"},
    {56, "obj_sawblade", "spr_lazer", -4, 0, -1, 1, "C S ES M1 Dr"},
    {57, "obj_mechanic_base", "spr_mechanics_multi", -2, 0, -1, 1, "C S M1 Dr"},
    {58, "obj_background", nullptr, 1000000, 0, -1, 1, "C S Dr"},
    {59, "obj_light_circle", "spr_lamp", -100, 0, -1, 1, "C D M1 Dr"},
    {60, "obj_light_rectangle", "spr_lamp", -100, 0, -1, 1, "C D M1 Dr"},
};

// An event word as (type, subtype, the handler's name ending).
struct EventKey {
    // type and subtype are the pair passed to GetEvent, and suffix ends the handler's native name.
    int type, subtype;
    std::string suffix;
};
// Decode maps an event word from the table to its key. For example, "Col26" gives type 4, subtype
// 26 and suffix "Collision_26", and "A10" gives type 2, subtype 10 and suffix "Alarm_10".
EventKey Decode(const std::string& w) {
    // The number is parsed from the given offset to the end of the word, so "M10" yields 10.
    auto n = [&](size_t from) { return std::stoi(w.substr(from)); };
    // Whole-word matches come first, so "C", "D" and "Dr" are never taken as prefixes.
    if (w == "C") return {0, 0, "Create_0"};
    if (w == "D") return {1, 0, "Destroy_0"};
    if (w == "S") return {3, 0, "Step_0"};
    if (w == "BS") return {3, 1, "Step_1"};
    if (w == "ES") return {3, 2, "Step_2"};
    if (w == "Dr") return {8, 0, "Draw_0"};
    // "Col" must be checked before any single-letter test, as all of its numbered words start with
    // C.
    if (w.rfind("Col", 0) == 0) return {4, n(3), "Collision_" + w.substr(3)};
    if (w[0] == 'A') return {2, n(1), "Alarm_" + w.substr(1)};
    if (w[0] == 'M') return {6, n(1), "Mouse_" + w.substr(1)};
    if (w[0] == 'O') return {7, n(1), "Other_" + w.substr(1)};
    // An unknown word fails the test and returns an all-zero key with an empty suffix.
    ADD_FAILURE() << "unknown event word " << w;
    return {};
}

// The exit hook is a plain function pointer, so its lambda cannot capture; it records the code
// here instead.
int g_exitCode = -1;

struct GameFile : ::testing::Test {
    // The console log and trace files go into this per-fixture folder.
    TestFolder folder{"warpline-game-file"};
    void (*savedExit)(int) = nullptr;

    // The order of SetUp matters. The native table is installed before loading so the loader can
    // bind handlers and scripts by name. Embedded data is cleared so the game is read from the
    // data path. The exit hook is swapped so a load exit only records its code.
    void SetUp() override {
        ParseCommandLine("");
        Code_Error_ResetState();
        Console_SetLogFiles((folder.path / "out.txt").c_str(), (folder.path / "trace.txt").c_str());
        host::Dialog_SetHeadless(true);
        Runner_SetEmbeddedData(nullptr, 0);
        savedExit = Runner_LoadExit;
        g_exitCode = -1;
        // LoadsWhole relies on this: g_exitCode stays -1 unless the loader calls the hook.
        Runner_LoadExit = [](int code) { g_exitCode = code; };
        Code_SetNativeFunctions(Game_FunctionTable(), Game_FunctionCount());
        Runner_SetGamePath(WARPLINE_GAME_DATA);
        RunnerLoadGame();
        ProcessHeaderChunks();
        loaded = LoadGameData();
    }
    // TearDown undoes SetUp: it frees the data, empties the native table and restores the saved
    // exit hook and path.
    void TearDown() override {
        Runner_FreeGameData();
        Code_Function_Free();
        Code_SetNativeFunctions(nullptr, 0);
        Runner_LoadExit = savedExit;
        Runner_SetGamePath(nullptr);
        ParseCommandLine("");
    }
    // The trace text is attached to each failed load assertion, so the loader's own messages
    // explain the failure.
    std::string Trace() { return ReadBytes(folder.path / "trace.txt"); }
    bool loaded = false;
};

} // namespace

TEST_F(GameFile, LoadsWhole) {
    ASSERT_TRUE(loaded) << Trace();
    EXPECT_EQ(g_exitCode, -1);
    // A load can succeed and still log a resource error, so the trace is searched as well.
    EXPECT_EQ(Trace().find("Resource file error"), std::string::npos);
    EXPECT_STREQ(Runner_Header.gameName, "Warpline");
    EXPECT_EQ(Runner_Header.windowWidth, 800u);
    EXPECT_EQ(Runner_Header.windowHeight, 608u);
    // The placed instances take ids from 100000 to 100028, as FontSoundsAndRoom checks.
    EXPECT_EQ(Runner_Header.lastInstanceId, 100029u);
    EXPECT_EQ(Runner_Header.steamAppId, 0);
    EXPECT_EQ(Runner_Header.debuggerDisabled, 1);
    EXPECT_EQ(Runner_Header.infoFlags & 0x1000, 0u);
    EXPECT_EQ(Runner_Header.optionBits & 4, 0u);
}

TEST_F(GameFile, EveryNativeFunctionIsBoundByName) {
    ASSERT_TRUE(loaded) << Trace();
    // 257 entries less the 30 scripts counted below leaves 227, the handler total that the object
    // test expects.
    ASSERT_EQ(Game_FunctionCount(), 257);
    std::set<std::string> names;
    int scripts = 0;
    for (int32_t i = 0; i < Game_FunctionCount(); ++i) {
        const NativeFunctionEntry* e = Code_NativeFunction(i);
        ASSERT_NE(e, nullptr);
        ASSERT_NE(e->function, nullptr) << e->name;
        // A duplicate name would make binding by name ambiguous, so each name must appear only
        // once.
        EXPECT_TRUE(names.insert(e->name).second) << "twice: " << e->name;
        scripts += e->kind == NATIVE_SCRIPT;
    }
    EXPECT_EQ(scripts, 30);
    // Scripts: code index = script index, "draw_laser" first and "scr_clear_all" last.
    for (int32_t i = 0; i < 30; ++i) {
        CScript* s = Script_Data(i);
        ASSERT_NE(s, nullptr) << i;
        EXPECT_EQ(s->GetCodeIndex(), i);
        // Compiling a script is what attaches its native entry, so the entry is checked only after
        // Compile.
        ASSERT_TRUE(s->Compile()) << s->GetName();
        ASSERT_NE(s->GetNative(), nullptr);
        // A script's native name is "dwl_Script_" followed by its name, for example
        // dwl_Script_draw_laser.
        EXPECT_EQ(std::string(s->GetNative()->name), std::string("dwl_Script_") + s->GetName());
        EXPECT_EQ(s->GetNative()->kind, NATIVE_SCRIPT);
    }
    EXPECT_STREQ(Script_Data(0)->GetName(), "draw_laser");
    EXPECT_STREQ(Script_Data(29)->GetName(), "scr_clear_all");
    // There are exactly 30 scripts, so index 30 has none.
    EXPECT_EQ(Script_Data(30), nullptr);
}

TEST_F(GameFile, EveryObjectHasItsSpriteDepthParentAndHandlers) {
    ASSERT_TRUE(loaded) << Trace();
    int handlers = 0;
    for (const ObjectFact& f : kObjects) {
        SCOPED_TRACE(f.name);
        // The object is fetched by index and then checked to map back from its name, which catches
        // swapped entries.
        CObject* o = VM_FindObject(f.index);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(Object_Find(f.name), f.index);
        // An object with no sprite must hold -1, and the one with a sprite must hold that sprite's
        // index.
        EXPECT_EQ(o->m_sprite, f.sprite ? Sprite_Find(f.sprite) : -1);
        // This guards against both sides being -1 when Sprite_Find does not know the name.
        if (f.sprite) { EXPECT_GE(o->m_sprite, 0); }
        EXPECT_EQ(o->m_depth, f.depth);
        EXPECT_EQ((o->m_flags & OBJECT_SOLID) != 0, f.solid != 0);
        EXPECT_EQ((o->m_flags & OBJECT_VISIBLE) != 0, f.visible != 0);
        EXPECT_EQ((o->m_flags & OBJECT_PERSISTENT) != 0, false);
        // Any negative stored parent counts as no parent.
        EXPECT_EQ(o->m_parentIndex < 0 ? -1 : o->m_parentIndex, f.parent);
        std::istringstream words(f.events);
        std::string w;
        std::set<std::pair<int, int>> expected;
        while (words >> w) {
            EventKey k = Decode(w);
            expected.insert({k.type, k.subtype});
            CEvent* e = o->GetEvent(k.type, k.subtype);
            ASSERT_NE(e, nullptr) << w;
            ASSERT_NE(e->m_code, nullptr) << w;
            // The event's code index leads to the native entry that runs the handler.
            const NativeFunctionEntry* n = Code_NativeFunction(e->m_code->m_index);
            ASSERT_NE(n, nullptr) << w;
            // A handler's name is built as dwl_Object_, the object name, an underscore and the
            // suffix. For example, obj_player with Col26 gives dwl_Object_obj_player_Collision_26.
            EXPECT_EQ(std::string(n->name), std::string("dwl_Object_") + f.name + "_" + k.suffix);
            EXPECT_EQ(n->kind, NATIVE_EVENT);
            ++handlers;
        }
        // No handler beyond the listed ones.
        for (int type = 0; type < kObjectEventTypes; ++type)
            for (int sub = 0; sub < 64; ++sub)
                if (o->GetEvent(type, sub)) { EXPECT_TRUE(expected.count({type, sub})) << type << " " << sub; }
    }
    // 227 is the number of event words across all 61 rows of kObjects.
    EXPECT_EQ(handlers, 227);
    EXPECT_EQ(VM_FindObject(61), nullptr);
}

TEST_F(GameFile, EverySpriteMatchesTheFixedFacts) {
    ASSERT_TRUE(loaded) << Trace();
    // The sprite count must equal the number of rows in the fact table, with nothing extra loaded.
    ASSERT_EQ(Sprite_Count(), int32_t(std::size(kxr::kWarplineSprites)));
    const ResourceBlock& block = Runner_LoadedBlock();
    for (const kxr::SpriteFact& f : kxr::kWarplineSprites) {
        SCOPED_TRACE(f.name);
        CSprite* s = Sprite_Data(f.index);
        ASSERT_NE(s, nullptr);
        EXPECT_STREQ(Sprite_Name(f.index), f.name);
        EXPECT_EQ(s->numFrames, f.frames);
        // A fact of -1 means that value is not checked for the sprite.
        if (f.width >= 0) { EXPECT_EQ(s->width, f.width); }
        if (f.height >= 0) { EXPECT_EQ(s->height, f.height); }
        if (f.xorigin >= 0) { EXPECT_EQ(s->xorigin, f.xorigin); }
        if (f.yorigin >= 0) { EXPECT_EQ(s->yorigin, f.yorigin); }
        if (f.box[0] >= 0) {
            EXPECT_EQ(s->bboxLeft, f.box[0]);
            EXPECT_EQ(s->bboxTop, f.box[1]);
            EXPECT_EQ(s->bboxRight, f.box[2]);
            EXPECT_EQ(s->bboxBottom, f.box[3]);
        }
        // A precise fact of -1 leaves it unchecked; 1 means precise, and any other value means not
        // precise.
        if (f.precise >= 0) { EXPECT_EQ(s->precise, f.precise == 1); }
        // One mask per frame for a precise sprite, else one for all.
        EXPECT_EQ(s->numMasks, s->precise ? s->numFrames : 1);
        // Each frame has a page item of the frame's size on a page.
        ASSERT_NE(s->pageItems, nullptr);
        for (int32_t k = 0; k < s->numFrames; ++k) {
            const TexturePageEntry* item = s->pageItems[k];
            ASSERT_NE(item, nullptr);
            // The 22 bytes of each page item must lie inside the loaded file's block.
            EXPECT_TRUE(block.Holds(block.OffsetOf((const uint8_t*)item), 22));
            // The untrimmed size of each frame is the full sprite size, whatever area was trimmed.
            EXPECT_EQ(item->untrimmedW, s->width);
            EXPECT_EQ(item->untrimmedH, s->height);
            EXPECT_GE(item->page, 0) << "page";
        }
    }
    EXPECT_EQ(Sprite_Data(int32_t(std::size(kxr::kWarplineSprites))), nullptr);
}

// The masks carry the shapes the code collides with: full wall tiles, spikes by direction,
// open doors as their end bars, power boxes as their wall strips.
TEST_F(GameFile, MasksHaveTheirShapes) {
    ASSERT_TRUE(loaded) << Trace();
    // The sprite is placed at its own origin with scale 1 and angle 0, so (x, y) addresses the
    // image pixel directly. The box is wide enough never to exclude a point, and a missing sprite
    // gives false.
    auto set = [](const char* sprite, int frame, int x, int y) {
        CSprite* s = Sprite_Data(Sprite_Find(sprite));
        const int32_t box[4] = {-1000, -1000, 1000, 1000};
        return s && s->CollidePoint(frame, box, s->xorigin, s->yorigin, 1, 1, 0, x, y);
    };
    struct Case {
        const char* sprite;
        int frame, x, y;
        bool solid;
    } cases[] = {
        {"spr_solid", 0, 0, 0, true},         {"spr_solid", 15, 31, 31, true},
        {"spr_spike", 0, 16, 30, true},       {"spr_spike", 0, 1, 2, false},   // up: base on the bottom
        {"spr_spike", 1, 16, 1, true},        {"spr_spike", 1, 1, 29, false},  // down: base on top
        {"spr_spike", 2, 1, 16, true},        {"spr_spike", 2, 30, 1, false},  // right: base on the left
        {"spr_spike", 3, 30, 16, true},       {"spr_spike", 3, 1, 1, false},   // left: base on the right
        {"spr_door_close", 6, 16, 16, true},  {"spr_door_open", 0, 16, 28, true},
        {"spr_door_open", 0, 16, 16, false},  {"spr_door_open", 6, 16, 30, false},
        {"spr_door_open", 5, 2, 16, true},    {"spr_door_open", 5, 29, 16, true},
        {"spr_lazer_box", 0, 16, 25, true},   {"spr_lazer_box", 0, 16, 10, false},
        {"spr_lazer_box", 0, 0, 20, true},    {"spr_lazer_box", 0, 31, 31, true},   // the whole strip
        {"spr_lazer_box", 0, 0, 19, false},
        {"spr_lazer_box", 1, 5, 16, true},    {"spr_lazer_box", 2, 16, 5, true},
        {"spr_lazer_box", 3, 25, 16, true},
    };
    // In spr_lazer_box frame 0, rows 20 to 31 are solid across the full width while row 19 is
    // open; each other frame has the strip on a different side.
    for (const Case& c : cases)
        EXPECT_EQ(set(c.sprite, c.frame, c.x, c.y), c.solid) << c.sprite << " " << c.frame << " " << c.x << "," << c.y;
}

TEST_F(GameFile, FontSoundsAndRoom) {
    ASSERT_TRUE(loaded) << Trace();
    // The font: 224 glyphs from 32 with 6-pixel advances and a 16-pixel line.
    ASSERT_EQ(Font_Find("fontText"), 0);
    CFontQV* font = Font_Data(0);
    ASSERT_NE(font, nullptr);
    // With 32 as the first code and 255 as the last, there are 224 glyphs.
    EXPECT_EQ(font->GetFirst(), 32);
    EXPECT_EQ(font->GetLast(), 255);
    EXPECT_EQ(font->GetCharset(), 1);
    EXPECT_EQ(font->GetAntialias(), 2);
    EXPECT_EQ(font->GetGlyphCount(), 224);
    EXPECT_EQ(font->GetLineHeight(), 16);
    EXPECT_STREQ(font->GetFontName(), "Fixed");
    // 0xE9 is above 127, so glyphs beyond ASCII also advance 6 pixels.
    for (int code : {32, 33, 77, 103, 0xE9})
        EXPECT_EQ(font->GlyphAdvance(code), 6) << code;
    const FontGlyph* space = font->FindGlyph(32);
    ASSERT_NE(space, nullptr);
    EXPECT_EQ(space->width, 6);
    EXPECT_EQ(space->height, 16);
    EXPECT_EQ(Font_CharacterCode(128), 8364); // the euro sign of Windows-1252
    EXPECT_EQ(Font_CharacterCode(159), 376);
    EXPECT_EQ(Font_CharacterCode(65), 65);
    // font_get_texture gives the picture's page item as a handle, which leads back to it.
    int32_t handle = font->GetTexture();
    // Texture handles from GetTexture are at least 0x100000, and Texture_FromHandle resolves one
    // back to its page item.
    EXPECT_GE(handle, 0x100000);
    TexturePageEntry* item = nullptr;
    Texture_FromHandle(handle, &item);
    ASSERT_NE(item, nullptr);
    EXPECT_GT(item->w, 0);
    EXPECT_GT(item->h, 0);
    // Asking again returns the same handle, so a handle is not made anew on each call.
    EXPECT_EQ(font->GetTexture(), handle);
    // A sprite font's characters go through that table; a replacement's do not.
    const int32_t added = Font_AddSprite(0, 128, false, 0);
    EXPECT_NE(Font_Data(added)->FindGlyph(8364), nullptr);
    ASSERT_TRUE(Font_ReplaceSprite(added, 0, 128, false, 0));
    EXPECT_NE(Font_Data(added)->FindGlyph(128), nullptr);
    // The replacement keeps raw code 128, so 8364 is no longer present.
    EXPECT_EQ(Font_Data(added)->FindGlyph(8364), nullptr);
    Font_Delete(added);
    // Adding and then deleting the sprite font leaves no background behind.
    EXPECT_EQ(Background_Count(), 0);

    // The nine sounds, by name and index.
    const char* sounds[] = {"sDead1", "sDead2", "sDead3", "sLever", "sJump", "sPortal_hit", "sPortal_travel",
                            "sShoot", "sSpring"};
    // Each sound's index is its position in this list.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(Audio_FindByName(sounds[i]), i) << sounds[i];

    // The room, its view and its 29 placed instances with the controller last.
    CRoom* room = Room_Data(0);
    ASSERT_NE(room, nullptr);
    EXPECT_STREQ(room->m_name, "game_room");
    EXPECT_EQ(room->m_width, 3200);
    EXPECT_EQ(room->m_height, 2432);
    EXPECT_EQ(room->m_speed, 60);
    EXPECT_EQ(room->m_viewsEnabled, 1);
    ASSERT_NE(room->m_views[0], nullptr);
    const RoomView& v = *room->m_views[0];
    EXPECT_EQ(v.visible, 1);
    EXPECT_EQ(v.xview, 0);
    EXPECT_EQ(v.yview, 1824);
    EXPECT_EQ(v.wview, 800);
    EXPECT_EQ(v.hview, 608);
    EXPECT_EQ(v.wport, 800);
    EXPECT_EQ(v.hport, 608);
    // Any other view that exists is hidden, so only view 0 shows.
    for (int i = 1; i < 8; ++i)
        if (room->m_views[i]) { EXPECT_EQ(room->m_views[i]->visible, 0) << i; }
    ASSERT_NE(room->m_resource, nullptr);
    const auto& placed = room->m_resource->instances;
    ASSERT_EQ(placed.size(), 29u);
    // The first 25 instances are blocks along y 2400 at x 0, 32, up to 768.
    for (int i = 0; i < 25; ++i) {
        EXPECT_EQ(placed[size_t(i)].object, Object_Find("obj_block"));
        EXPECT_EQ(placed[size_t(i)].x, 32 * i);
        EXPECT_EQ(placed[size_t(i)].y, 2400);
    }
    EXPECT_EQ(placed[25].object, Object_Find("obj_exit"));
    EXPECT_EQ(placed[26].object, Object_Find("obj_start"));
    EXPECT_EQ(placed[26].x, 32);
    EXPECT_EQ(placed[26].y, 2368);
    EXPECT_EQ(placed[27].object, Object_Find("obj_mouse"));
    EXPECT_EQ(placed[27].x, 160);
    EXPECT_EQ(placed[27].y, 96);
    EXPECT_EQ(placed[28].object, Object_Find("obj_controller"));
    // Ids follow placement order, for example 100000 for the first block and 100028 for the
    // controller.
    for (size_t i = 0; i < placed.size(); ++i)
        EXPECT_EQ(placed[i].id, 100000 + int32_t(i));
}

// The shader record: its name, type, the three language pairs (the last two sources absent)
// and the three attribute names, every text inside the file.
TEST_F(GameFile, TheShaderCarriesEveryLanguageAndItsAttributes) {
    ASSERT_TRUE(loaded) << Trace();
    const ResourceBlock& file = Runner_LoadedBlock();
    // Values are copied into a word in host order, so no unaligned pointer is read.
    auto u32 = [&](uint32_t at) {
        uint32_t v = 0;
        std::memcpy(&v, file.base + at, 4);
        return v;
    };
    uint32_t payload = 0;
    // The chunk walk starts past the file's first 8 bytes. Each chunk is a 4-byte tag and a 4-byte
    // size, followed by that many bytes, so the next chunk starts 8 + size further on.
    for (uint32_t at = 8; at + 8 <= file.size; at += 8 + u32(at + 4))
        if (std::memcmp(file.base + at, "SHDR", 4) == 0) payload = at + 8;
    ASSERT_NE(payload, 0u);
    // The first word of the payload is the shader count, which must be 1, and the next word is the
    // offset of its record.
    ASSERT_EQ(u32(payload), 1u);
    uint32_t record = u32(payload + 4);
    // The record spans 12 words: name, type, six source texts, an attribute count and three
    // attribute names.
    ASSERT_TRUE(file.Holds(record, 12 * 4));
    EXPECT_STREQ(file.Text(u32(record)), "sh_passthrough");
    EXPECT_EQ(u32(record + 4), 1u);
    const char* needs[6] = {"gl_Position", "gl_FragColor", "gl_Position", "gl_FragColor", "POSITION", "tex2D"};
    // Words 2 to 7 are source texts. Each must exist, contain "main" and contain the name that its
    // language needs.
    for (int s = 0; s < 6; ++s) {
        const char* text = file.Text(u32(record + 8 + 4 * uint32_t(s)));
        ASSERT_NE(text, nullptr) << s;
        EXPECT_NE(std::strstr(text, needs[s]), nullptr) << s;
        EXPECT_NE(std::strstr(text, "main"), nullptr) << s;
    }
    // Word 4, the third text, is the GLSL source for version 120.
    EXPECT_EQ(std::strncmp(file.Text(u32(record + 16)), "#version 120", 12), 0);
    // Words 8 and 9 are zero, the two sources that are absent.
    EXPECT_EQ(u32(record + 32), 0u);
    EXPECT_EQ(u32(record + 36), 0u);
    // The attribute count at word 10 is 3, and the names follow in words 11 to 13.
    ASSERT_EQ(u32(record + 40), 3u);
    const char* attributes[] = {"in_Position", "in_Colour", "in_TextureCoord"};
    for (uint32_t a = 0; a < 3; ++a)
        EXPECT_STREQ(file.Text(u32(record + 44 + 4 * a)), attributes[a]);
}
