// The room picture: the real program draws a room of two views (the second at twice the
// size) with a tiled background layer, tiles behind and in front of the instances and sprites
// drawn plain, turned, scaled, mirrored and tinted; the window's pixels must match
// tests/reference/room_picture.png (made again with WARPLINE_UPDATE_REFERENCES=1, see
// Reference_Picture.h; look at it before committing it).
//
// Every pixel may differ by a few levels per channel. Only around the turned and scaled
// sprites, whose edges the rasteriser may place a pixel either way, a pixel may instead match
// a reference pixel next to it.
#include "Process.h"
#include "Reference_Picture.h"
#include "Shell.h"
#include "Window_Grab.h"

#include <cstdlib>

using namespace itest;

namespace {
constexpr int kLevels = 3;
// Window rectangles around the turned and scaled sprites: in view 0 the turned one at
// (124, 84) and the mirrored one at (60, 140); in view 1 (room (96, 48) at window (160, 0),
// twice the size) the turned one again.
const std::vector<PictureArea> kEdges = {{94, 54, 154, 114}, {44, 124, 76, 156}, {160, 12, 276, 132}};
} // namespace

TEST(RoomPicture, TwoViewsOfBackgroundTilesAndSpritesMatchTheReference) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    Sandbox box("room-picture");
    pid_t pid = Spawn(WARPLINE_BINARY, box.dir, {"-game", (kGames / "room_picture.kxr").string(), "-output", "out.txt"},
                      {"LIBGL_ALWAYS_SOFTWARE=1"});
    ASSERT_GT(pid, 0);
    // The room says "drawn" at its third step: its picture has been presented by then.
    bool drawn = WaitForText(box.dir / "out.txt", "drawn");
    // The guard ends a search that would otherwise wait for ever; it measures nothing.
    std::string id = drawn ? Shell("timeout 60 xdotool search --sync --onlyvisible --pid " + std::to_string(pid) +
                                   " --class KXDrellwickKX | head -n 1")
                           : "";
    Picture seen = id.empty() ? Picture{} : Grab(std::strtoul(id.c_str(), nullptr, 10));
    ::kill(pid, SIGTERM);
    EXPECT_EQ(Wait(pid), 0) << ReadFile(box.dir / "stderr.txt");
    ASSERT_TRUE(drawn) << ReadFile(box.dir / "stderr.txt");
    ASSERT_EQ(seen.w, 320) << "the game window was not found or not read";
    ASSERT_EQ(seen.h, 192);
    ExpectMatchesReference(seen, WARPLINE_SOURCE_DIR, "room_picture", kLevels, 0, kEdges);
}
