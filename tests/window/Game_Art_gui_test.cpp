// The game's art as the program draws it: every frame of every sprite of the embedded resource
// file, in sprite order on one sheet, compared with the reference picture kept in
// tests/reference/game_art.png, so that a change of art shows in review.
#include "Drellwick/Drellwick.h"
#include "Files/Code/Code_Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Graphics/Graphics_Frame.h"
#include "Files/Graphics/Graphics_Services.h"
#include "Files/Language/Code_Native.h"
#include "Files/Runner/Runner_Load.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Game_Functions.h"
#include "Linux/DrellwickM.h"
#include "dialogs/Dialogs.h"

#include "window/Device_Window.h"
#include "window/Window_Picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {
constexpr int W = 1536, H = 1024, Gap = 2;

struct Placed {
    int sprite, frame, x, y;
};

// Frames left to right in rows, a row as tall as its tallest frame; false when they overflow.
bool Layout(std::vector<Placed>* out) {
    int x = 0, y = 0, rowHeight = 0;
    for (int32_t i = 0; i < Sprite_Count(); ++i) {
        CSprite* s = Sprite_Data(i);
        if (!s) continue;
        for (int32_t f = 0; f < s->numFrames; ++f) {
            if (x + s->width > W) x = 0, y += rowHeight + Gap, rowHeight = 0;
            out->push_back({i, f, x, y});
            x += s->width + Gap;
            rowHeight = std::max(rowHeight, int(s->height));
        }
    }
    return y + rowHeight <= H;
}
} // namespace

TEST(GameArt, EveryFrameOfEverySpriteMatchesTheReferenceSheet) {
    if (!Test_OpenDeviceWindow("Game art", W, H)) {
        Test_CloseDeviceWindow();
        GTEST_SKIP() << "no X display";
    }
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "warpline-game-art";
    std::filesystem::create_directories(folder);
    ParseCommandLine("");
    Code_Error_ResetState();
    Console_SetLogFiles((folder / "out.txt").c_str(), (folder / "trace.txt").c_str());
    host::Dialog_SetHeadless(true);
    Runner_SetEmbeddedData(nullptr, 0);
    Code_SetNativeFunctions(Game_FunctionTable(), Game_FunctionCount());
    Runner_SetGamePath(WARPLINE_GAME_DATA);
    RunnerLoadGame();
    ProcessHeaderChunks();
    ASSERT_TRUE(LoadGameData());

    std::vector<Placed> sheet;
    EXPECT_TRUE(Layout(&sheet)) << "the frames no longer fit a " << W << "x" << H << " sheet";
    Test_PlainDrawingState();
    const int32_t area[4] = {0, 0, W, H}; // the culling rectangle: the whole sheet
    std::copy(area, area + 4, Draw_CurrentViewArea);
    Graphics_BeginFrame();
    Graphics_SetViewport(0, 0, W, H);
    Graphics_SetViewProjection(0, 0, float(W), float(H), 0);
    Graphics_Clear(0xFF303030, 1);
    for (const Placed& p : sheet) {
        CSprite* s = Sprite_Data(p.sprite);
        s->Draw(p.frame, float(p.x + s->xorigin), float(p.y + s->yorigin));
    }
    Graphics_EndFrame(true);
    // Point sampling at whole pixels: the sheet is exact.
    ExpectMatchesReference(BackBuffer(), WARPLINE_SOURCE_DIR, "game_art");

    Runner_FreeGameData();
    Code_Function_Free();
    Code_SetNativeFunctions(nullptr, 0);
    Runner_SetGamePath(nullptr);
    Test_CloseDeviceWindow();
    std::filesystem::remove_all(folder);
}
