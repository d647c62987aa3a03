// Sprites: the "SPRT" entry, radius and box, frame wrapping, view culling (seen through the
// failure line a draw without a device writes), the registry and the sprite built-ins.
#include "Builtin_Call.h"
#include "Test_World.h"

#include "Files/Base/Runner_Block.h"
#include "Files/Code/Code_Console.h"
#include "Files/Code/Code_Function.h"
#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Frame.h"
#include "Files/Graphics/Graphics_Profiler.h"
#include "Files/Graphics/Graphics_Services.h"
#include "Files/Graphics/Graphics_Shader.h"
#include "Files/Graphics/Graphics_TextureTable.h"
#include "Files/Graphics/Graphics_Transform.h"
#include "Files/Graphics/Graphics_VertexFormat.h"
#include "Files/Graphics/TextureM.h"
#include "Files/Sprite/Sprite_Services.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {
// A resource file holding one "SPRT" chunk payload: a 10 x 3 sprite with two frames on page
// items and one mask of 2 bytes a row.
struct SpriteFile {
    // Zero-filled 512 bytes; each offset written below falls inside it, and any byte not written
    // stays zero.
    std::vector<uint8_t> bytes = std::vector<uint8_t>(512, 0);
    // Set at the end of the constructor to cover the whole of bytes, so offsets stored in the
    // entry are positions in bytes. The vector must not be resized after construction, because the
    // block keeps its data pointer.
    ResourceBlock block;
    // kPayload is where the chunk payload starts, kEntry the one sprite entry, kItems the first of
    // two page items 24 bytes apart, and kName the name text. All of them index into bytes.
    static constexpr uint32_t kPayload = 8, kEntry = 16, kItems = 200, kName = 300;

    // Writes in host byte order with no bounds check, so at + 4 must stay within the 512 bytes.
    void U32(uint32_t at, uint32_t v) { std::memcpy(&bytes[at], &v, 4); }
    void S16(uint32_t at, int16_t v) { std::memcpy(&bytes[at], &v, 2); }

    // maskCount is the mask count written into the entry. A large value such as 1000 claims far
    // more mask data than the 512-byte buffer holds.
    explicit SpriteFile(uint32_t maskCount = 1) {
        // The payload is a count of one followed by the offset of that entry. Load passes exactly
        // these 8 bytes.
        U32(kPayload, 1);
        U32(kPayload + 4, kEntry);
        // Fifteen words, with the box stored as left, right, bottom, top. Origin (5, 1) on a 10 x
        // 3 frame is at most sqrt(5^2 + 2^2) = 5.39 from a corner, which gives the radius of 6
        // checked below.
        const uint32_t fields[] = {kName, 10, 3, /*left*/ 1, /*right*/ 8, /*bottom*/ 2, /*top*/ 0, 1, 0, 1,
                                   /*mode*/ 2, /*precise*/ 0, /*origin*/ 5, 1, /*frames*/ 2};
        // Field i lands at kEntry + 4 * i, so the 15 fields end just before kEntry + 60, where the
        // frame offsets begin.
        for (uint32_t i = 0; i < std::size(fields); ++i) U32(kEntry + 4 * i, fields[i]);
        // The two frame offsets are kItems and kItems + 24. That 24 is one item of 11 int16 values
        // (22 bytes) plus 2 bytes of gap, matching the stride used in the loop below.
        U32(kEntry + 60, kItems);
        U32(kEntry + 64, kItems + 22 + 2);
        // The mask count goes at kEntry + 68 and the mask rows start at kEntry + 72.
        U32(kEntry + 68, maskCount);
        // Three rows of 2 bytes each. 0x80 0x40 sets pixels 0 and 9, 0xFF 0xC0 sets all ten
        // pixels, and the last row sets none.
        const uint8_t rows[] = {0x80, 0x40, 0xFF, 0xC0, 0x00, 0x00};
        std::memcpy(&bytes[kEntry + 72], rows, sizeof rows);
        for (int k = 0; k < 2; ++k) {
            uint32_t at = kItems + uint32_t(k) * 24;
            // The first value is the frame's x: 0 for frame 0 and 10 for frame 1, which the test
            // reads back as pageItems[1]->x.
            const int16_t item[] = {int16_t(10 * k), 0, 10, 3, 0, 0, 10, 3, 10, 3, 0};
            for (uint32_t i = 0; i < 11; ++i) S16(at + 2 * i, item[i]);
        }
        // Eight bytes are copied, so the 7-character name keeps its terminator.
        std::memcpy(&bytes[kName], "spr_ten", 8);
        block.base = bytes.data();
        block.size = uint32_t(bytes.size());
    }
    // The refusal case returns false here and writes its reason to the trace.
    bool Load() { return Sprite_Load(&bytes[kPayload], 8, block); }
};

// A registered built-in by name.
MathBuiltin* F(const char* name) {
    // EXPECT_TRUE records a failure without stopping the test, so a missing name yields nullptr.
    // Register the built-ins before asking for them.
    int32_t id = -1;
    EXPECT_TRUE(Code_Function_Find(name, &id)) << name;
    return id >= 0 ? (MathBuiltin*)BuiltinFunctions[id].function : nullptr;
}

// Clearing the registry both before and after each test makes indices start at 0 in every test;
// the registry test counts on that.
struct Sprites : BuiltinTest {
    void SetUp() override {
        BuiltinTest::SetUp();
        Sprite_Clear();
    }
    void TearDown() override {
        Sprite_Clear();
        BuiltinTest::TearDown();
    }
};
} // namespace

TEST_F(Sprites, EntryLoadsWithItsFieldsPageItemsAndMask) {
    SpriteFile file;
    ASSERT_TRUE(file.Load());
    // The file's single entry becomes index 0 because the registry was cleared in SetUp.
    CSprite* s = Sprite_Data(0);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(Sprite_Name(0), "spr_ten");
    // EXPECT_EQ on two char pointers compares addresses, so the sprite holds the registry's own
    // name pointer, not a copy of the text.
    EXPECT_EQ(s->name, Sprite_Name(0));
    // The box is stored left, right, bottom, top.
    EXPECT_EQ(s->bboxLeft, 1);
    EXPECT_EQ(s->bboxTop, 0);
    EXPECT_EQ(s->bboxRight, 8);
    EXPECT_EQ(s->bboxBottom, 2);
    EXPECT_EQ(s->bboxMode, 2);
    EXPECT_TRUE(s->transparent);
    EXPECT_FALSE(s->smooth);
    EXPECT_FALSE(s->precise);
    EXPECT_EQ(s->radius, 6);
    ASSERT_EQ(s->numFrames, 2);
    // The first page item points straight into the file buffer, so the buffer must outlive the
    // sprite.
    EXPECT_EQ(s->pageItems[0], (TexturePageEntry*)&file.bytes[SpriteFile::kItems]);
    EXPECT_EQ(s->pageItems[1]->x, 10);
    // A 10-pixel row takes 2 bytes; bit 7 of the first byte is the leftmost pixel.
    ASSERT_EQ(s->numMasks, 1);
    // One byte per pixel, 30 in all for 10 x 3. Only the first 20 values are listed; the rest are
    // zero, matching the empty third row.
    const uint8_t expected[30] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    EXPECT_EQ(std::memcmp(s->masks, expected, 30), 0);
    // Loaded sprites draw from the pages: no textures of their own.
    Sprite_InitTextures();
    EXPECT_EQ(s->numTextures, 0);
    EXPECT_FALSE(s->pageItemsOwned);
}

TEST_F(Sprites, EntryWhoseMasksRunPastTheFileIsRefused) {
    TraceCapture trace;
    // With 1000 masks of 30 bytes each, the mask data would run well past the 512-byte buffer.
    SpriteFile file(1000);
    EXPECT_FALSE(file.Load());
    EXPECT_NE(trace.Take().find("masks run past the end"), std::string::npos);
}

TEST_F(Sprites, RadiusReachesTheFarthestCorner) {
    struct Case {
        int32_t w, h, ox, oy, radius;
    } cases[] = {
        {16, 16, 8, 8, 12},   // sqrt(128) = 11.3 rounds up
        {10, 10, 0, 0, 15},   // the far corner
        {10, 10, -20, 0, 32}, // origin outside the frame: sqrt(30^2 + 10^2), beyond the diagonal
        {1, 1, 0, 0, 2},      // sqrt(2)
        {3, 4, 0, 0, 5},      // exact
    };
    for (const Case& c : cases) {
        // AddSprite returns the new index. The radius is the rounded-up distance from the origin
        // to the farthest of the corners (0, 0), (w, 0), (0, h) and (w, h). For example, origin
        // (-20, 0) on 10 x 10 reaches (10, 10) at sqrt(1000) = 31.6, which gives 32.
        CSprite* s = Sprite_Data(TestWorld::AddSprite(c.w, c.h, c.ox, c.oy));
        EXPECT_EQ(s->radius, c.radius) << c.w << "x" << c.h << " origin " << c.ox << "," << c.oy;
    }
}

TEST_F(Sprites, BoundingBoxModes) {
    // A fresh sprite from AddSprite starts in mode 2, since SetBoundingBox just below is accepted.
    CSprite* s = Sprite_Data(TestWorld::AddSprite(20, 10, 0, 0));
    const int32_t box[4] = {2, 3, 4, 5};
    auto Box = [&] { return std::vector<int32_t>{s->bboxLeft, s->bboxTop, s->bboxRight, s->bboxBottom}; };
    s->SetBoundingBox(box);
    EXPECT_EQ(Box(), (std::vector<int32_t>{2, 3, 4, 5})); // stand-ins are manual
    // 3 and -1 lie outside modes 0 to 2; the mode and the box are both left unchanged.
    for (int32_t ignored : {3, -1}) {
        s->SetBBoxMode(ignored);
        EXPECT_EQ(s->bboxMode, 2);
        EXPECT_EQ(Box(), (std::vector<int32_t>{2, 3, 4, 5}));
    }
    s->SetBBoxMode(1);
    // Mode 1 spans the whole 20 x 10 frame with inclusive edges: right = 20 - 1, bottom = 10 - 1.
    EXPECT_EQ(Box(), (std::vector<int32_t>{0, 0, 19, 9}));
    s->SetBoundingBox(box); // not manual: ignored
    EXPECT_EQ(Box(), (std::vector<int32_t>{0, 0, 19, 9}));
    // Automatic with frames only on pages: nothing to measure, the box stays.
    s->transparent = true;
    // The mode is set directly rather than through SetBBoxMode, so the box can be set by hand
    // again without being recomputed first.
    s->bboxMode = 2;
    s->SetBoundingBox(box);
    s->SetBBoxMode(0);
    EXPECT_EQ(Box(), (std::vector<int32_t>{2, 3, 4, 5}));
    // An opaque sprite in automatic mode takes the whole frame.
    s->transparent = false;
    s->ComputeBoundingBox();
    EXPECT_EQ(Box(), (std::vector<int32_t>{0, 0, 19, 9}));
}

TEST_F(Sprites, FramesWrapModuloTheCount) {
    CSprite* s = Sprite_Data(TestWorld::AddSprite(4, 4, 0, 0, false, nullptr, 3));
    const int32_t cases[][2] = {{0, 0}, {2, 2}, {3, 0}, {7, 1}, {-1, 2}, {-3, 0}, {-4, 2}};
    // Frames wrap into 0 to 2 for three frames, and negative frames count back from the end: -1
    // gives 2 and -4 gives 2.
    for (const auto& c : cases) EXPECT_EQ(s->ReduceFrame(c[0]), c[1]) << c[0];
    // With no frames there is nothing to wrap into, and the result is -1.
    EXPECT_EQ(Sprite_Data(TestWorld::AddSprite(4, 4, 0, 0, false, nullptr, 0))->ReduceFrame(0), -1);
}

// Without a device every quad fails, so a frame that was not culled writes the failure line.
TEST_F(Sprites, ViewCullingByOperation) {
    TraceCapture trace;
    CSprite* s = Sprite_Data(TestWorld::AddSprite(16, 16, 8, 8)); // radius 12
    // The global view is saved here and restored at the end. Only EXPECTs come between, so the
    // restore always runs.
    const int32_t saved[4] = {Draw_CurrentViewArea[0], Draw_CurrentViewArea[1], Draw_CurrentViewArea[2],
                              Draw_CurrentViewArea[3]};
    // The view spans x 0 to 100 and y 0 to 80. A radius-12 sprite at x = -12 just touches the left
    // edge and is drawn, while x = -13 is culled. On the right, x = 112 is drawn, so both edges
    // count as inside.
    const int32_t view[4] = {0, 0, 100, 80};
    std::memcpy(Draw_CurrentViewArea, view, sizeof view);
    struct Case {
        const char* what;
        std::function<void()> draw;
        bool drawn;
    };
    // A NaN position or scale fails every comparison, and the cases below expect such a draw to be
    // culled.
    const float nan = std::nanf("");
    // DrawExt widens the radius by the larger of |xscale| and |yscale|, which is why y = -24 with
    // yscale -2 still draws. DrawGeneral scales each axis separately, so y = -24 with yscale 1 is
    // culled.
    const std::vector<Case> cases = {
        {"ext radius left of the left edge", [&] { s->DrawExt(0, -12, 40, 1, 1, 0, 0xFFFFFF, 1); }, true},
        {"ext one pixel further", [&] { s->DrawExt(0, -13, 40, 1, 1, 0, 0xFFFFFF, 1); }, false},
        {"ext radius x scale", [&] { s->DrawExt(0, -24, 40, 2, 1, 0, 0xFFFFFF, 1); }, true},
        {"ext radius x scale, one further", [&] { s->DrawExt(0, -25, 40, 2, 1, 0, 0xFFFFFF, 1); }, false},
        {"ext negative scale", [&] { s->DrawExt(0, -24, 40, -2, 1, 0, 0xFFFFFF, 1); }, true},
        {"ext negative scale, one further", [&] { s->DrawExt(0, -25, 40, -2, 1, 0, 0xFFFFFF, 1); }, false},
        {"ext larger scale counts both ways", [&] { s->DrawExt(0, 50, -24, 1, -2, 0, 0xFFFFFF, 1); }, true},
        {"ext below the bottom", [&] { s->DrawExt(0, 50, 93, 1, 1, 0, 0xFFFFFF, 1); }, false},
        {"ext right edge", [&] { s->DrawExt(0, 112, 40, 1, 1, 0, 0xFFFFFF, 1); }, true},
        {"ext NaN position", [&] { s->DrawExt(0, nan, 40, 1, 1, 0, 0xFFFFFF, 1); }, false},
        {"ext NaN scale", [&] { s->DrawExt(0, 40, 40, nan, 1, 0, 0xFFFFFF, 1); }, false},
        {"plain ignores the scale", [&] { s->Draw(0, -12, 40); }, true},
        {"plain one further", [&] { s->Draw(0, -13, 40); }, false},
        {"general scales each axis", [&] { s->DrawGeneral(0, 0, 0, 16, 16, -24, 40, 2, 1, 0, 0, 0, 0, 0, 1); }, true},
        {"general other axis", [&] { s->DrawGeneral(0, 0, 0, 16, 16, 50, -24, 2, 1, 0, 0, 0, 0, 0, 1); }, false},
        {"part never culls", [&] { s->DrawPart(0, 0, 0, 4, 4, -500, -500, 1, 1, 0, 1); }, true},
        {"stretched never culls", [&] { s->DrawStretched(0, -500, -500, 4, 4, 0, 1); }, true},
        {"tiled never culls", [&] { s->DrawTiled(0, -500, 0, 1, 1, true, true, 0, 0, 10, 10, 0, 1); }, true},
    };
    for (const Case& c : cases) {
        c.draw();
        // Take returns and clears the captured output. A frame that was not culled writes exactly
        // this line, naming the sprite "spr" that AddSprite gives.
        EXPECT_EQ(trace.Take() == "Error attempting to draw sprite spr\n", c.drawn) << c.what;
    }
    // 3-D mode lifts the culling of DrawExt only; the view override lifts it for both.
    Graphics_Frame.mode3D = true;
    s->DrawExt(0, -500, 40, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_FALSE(trace.Take().empty());
    s->Draw(0, -500, 40);
    EXPECT_TRUE(trace.Take().empty());
    // Both flags go back to false so that later draws and tests see the normal culling.
    Graphics_Frame.mode3D = false;
    D3D_ViewOverride = true;
    s->Draw(0, -500, 40);
    EXPECT_FALSE(trace.Take().empty());
    D3D_ViewOverride = false;
    // No frames: nothing drawn and nothing said.
    Sprite_Data(TestWorld::AddSprite(4, 4, 0, 0, false, nullptr, 0))->DrawExt(0, 10, 10, 1, 1, 0, 0, 1);
    EXPECT_TRUE(trace.Take().empty());
    std::memcpy(Draw_CurrentViewArea, saved, sizeof saved);
}

TEST_F(Sprites, RegistryAddDeleteFindDuplicateAssign) {
    // New empty sprites take consecutive indices and are named "__newsprite" followed by that
    // index.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Sprite_CreateEmpty(), i);
    EXPECT_STREQ(Sprite_Name(4), "__newsprite4");
    EXPECT_TRUE(Sprite_Delete(3));
    // Deleting an index twice fails the second time.
    EXPECT_FALSE(Sprite_Delete(3));
    EXPECT_FALSE(Sprite_Exists(3));
    EXPECT_STREQ(Sprite_Name(3), "<undefined>");
    EXPECT_TRUE(Sprite_Exists(4));
    EXPECT_EQ(Sprite_Data(4)->index, 4);
    // A new sprite is appended at 5 and does not reuse the hole left at 3.
    EXPECT_EQ(Sprite_CreateEmpty(), 5);
    EXPECT_EQ(Sprite_Find("__newsprite5"), 5);
    // Find is case-sensitive and does not see deleted sprites.
    EXPECT_EQ(Sprite_Find("__NEWSPRITE5"), -1);
    EXPECT_EQ(Sprite_Find("__newsprite3"), -1);

    // A copy of a loaded sprite shares its page items and keeps its masks.
    Sprite_Clear();
    SpriteFile file;
    ASSERT_TRUE(file.Load());
    int32_t copy = Sprite_Duplicate(0);
    EXPECT_EQ(copy, 1);
    // Duplicating an index that does not exist returns -1 and adds nothing.
    EXPECT_EQ(Sprite_Duplicate(7), -1);
    CSprite *a = Sprite_Data(0), *b = Sprite_Data(copy);
    EXPECT_STREQ(Sprite_Name(copy), "__newsprite1");
    EXPECT_EQ(b->index, 1);
    EXPECT_EQ(b->numFrames, 2);
    EXPECT_EQ(b->radius, a->radius);
    EXPECT_EQ(b->bboxRight, a->bboxRight);
    // The copy gets its own array of page-item pointers, but each entry points at the same item as
    // the original's, and the copy does not own them.
    EXPECT_NE(b->pageItems, a->pageItems);
    EXPECT_EQ(b->pageItems[1], a->pageItems[1]);
    EXPECT_FALSE(b->pageItemsOwned);
    ASSERT_EQ(b->numMasks, 1);
    EXPECT_EQ(std::memcmp(a->masks, b->masks, 30), 0);

    // Assign onto an emptied slot fills it and keeps the slot's index.
    ASSERT_TRUE(Sprite_Delete(copy));
    // The emptied slot is refilled in place instead of a new index being appended.
    EXPECT_TRUE(Sprite_Assign(copy, 0));
    ASSERT_TRUE(Sprite_Exists(copy));
    EXPECT_EQ(Sprite_Data(copy)->index, copy);
    EXPECT_EQ(Sprite_Data(copy)->width, 10);
    EXPECT_FALSE(Sprite_Assign(copy, 9)); // no source
    // Only 0 and 1 exist at this point, so 2 lies beyond the registry.
    EXPECT_FALSE(Sprite_Assign(2, 0));    // outside the registry
}

TEST_F(Sprites, GettersAndSetters) {
    int32_t s = TestWorld::AddSprite(16, 8, 3, 4, true);
    Sprite_RegisterFunctions();
    EXPECT_EQ(Call(F("sprite_exists"), {-1}).Real(), 0);
    // The index is truncated, so s + 0.4 still names sprite s.
    EXPECT_EQ(Call(F("sprite_exists"), {s + 0.4}).Real(), 1);
    // For an index past the end, the getters give -1 and "<undefined>".
    EXPECT_EQ(Call(F("sprite_get_width"), {s + 1}).Real(), -1);
    EXPECT_EQ(Call(F("sprite_get_name"), {s + 1}).Text(), "<undefined>");
    EXPECT_EQ(Call(F("sprite_name"), {s}).Text(), "spr");
    EXPECT_EQ(Call(F("sprite_get_yoffset"), {s}).Real(), 4);
    EXPECT_EQ(Call(F("sprite_get_precise"), {s}).Real(), 1);

    // Offsets truncate toward zero (8.4 to 8, -2.5 to -2), and the radius is recomputed from the
    // new origin.
    Call(F("sprite_set_offset"), {s, 8.4, -2.5});
    EXPECT_EQ(Sprite_Data(s)->xorigin, 8);
    EXPECT_EQ(Sprite_Data(s)->yorigin, -2);
    EXPECT_EQ(Sprite_Data(s)->radius, 13); // from (8, -2) to (16, 8): sqrt(8^2 + 10^2) = 12.8
    Call(F("sprite_set_bbox_mode"), {s, 1});
    Call(F("sprite_set_bbox"), {s, 1, 1, 2, 2}); // not manual: ignored
    // Mode 1 spans the full 16-pixel width, so the right edge is 15.
    EXPECT_EQ(Call(F("sprite_get_bbox_right"), {s}).Real(), 15);
    Call(F("sprite_set_bbox_mode"), {s, 2});
    Call(F("sprite_set_bbox"), {s, 1, 1, 2, 2});
    EXPECT_EQ(Call(F("sprite_get_bbox_right"), {s}).Real(), 2);
    EXPECT_TRUE(Quiet());

    Call(F("sprite_set_offset"), {s + 5, 1, 1}); // missing: silently ignored
    EXPECT_TRUE(Quiet());
    // Deleting or duplicating a missing sprite returns 0 and reports the error.
    EXPECT_EQ(Call(F("sprite_delete"), {s + 5}).Real(), 0);
    EXPECT_TRUE(Reported("Trying to delete non-existing sprite."));
    EXPECT_EQ(Call(F("sprite_duplicate"), {s + 5}).Real(), 0);
    EXPECT_TRUE(Reported("Trying to duplicate non-existing sprite."));
    Call(F("sprite_assign"), {s, s + 5});
    EXPECT_TRUE(Reported("Error assigning a sprite."));
    // The duplicate takes the next free index.
    EXPECT_EQ(Call(F("sprite_duplicate"), {s}).Real(), s + 1);
    EXPECT_EQ(Call(F("sprite_delete"), {s + 1}).Real(), 1);
    // Releases the built-ins registered above.
    Code_Function_Free();
}

TEST_F(Sprites, InstancesShowingTheSpriteAreMarkedAndDrawSelfChecksTheirSprite) {
    TestWorld world;
    world.Begin();
    int32_t s = TestWorld::AddSprite(8, 8, 0, 0), other = TestWorld::AddSprite(8, 8, 0, 0);
    CInstance* showing = world.Make(10, 10, world.AddObject(s));
    CInstance* masked = world.Make(10, 10, world.AddObject(other));
    masked->SetMaskIndex(s); // its shape comes from s, but it shows another sprite
    CInstance* none = world.Make(10, 10, world.AddObject(-1));
    // Computing every box first clears the dirty flags, so only the bbox change below can set
    // them.
    for (CInstance* i : {showing, masked, none}) i->ComputeBoundingBox();
    ASSERT_FALSE(showing->boxDirty || masked->boxDirty);
    Sprite_RegisterFunctions();
    Sprite_RegisterDrawFunctions();
    Call(F("sprite_set_bbox"), {s, 0, 0, 1, 1});
    // Changing s's box marks only instances that show s. The one that merely takes its mask from s
    // stays clean.
    EXPECT_TRUE(showing->boxDirty);
    EXPECT_FALSE(masked->boxDirty);

    ScriptValue result{};
    // draw_self is called directly on an instance whose object has sprite -1.
    F("draw_self")(&result, none, nullptr, 0, nullptr);
    EXPECT_TRUE(Reported("Trying to draw non-existing sprite."));
    Call(F("draw_sprite_ext"), {s + 5, 0, 0, 0, 1, 1, 0, 0, 1});
    EXPECT_TRUE(Reported("Trying to draw non-existing sprite."));
    // The engine-side call reports the same message for index -1 as the built-in does for an index
    // past the end.
    Draw_SpriteExt(-1, 0, 0, 0, 1, 1, 0, 0, 1);
    EXPECT_TRUE(Reported("Trying to draw non-existing sprite."));
    Code_Function_Free();
    world.End();
}
