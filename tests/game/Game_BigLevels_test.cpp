// Large levels in the editor: the work of a frame, counted in the instances that the room's
// walks and the collision queries look at, grows with the pieces and not with their square,
// however they stand. The levels are shared files loaded through the controller, after the
// editor has run on its start level (so the collision grid was made over that one).
#include "Files/Object/Instance_Class.h"
#include "Game_Circuits.h"

#include <gtest/gtest.h>

namespace {
// count pieces of an object, 500 to a row on distinct cells of the editor's grid, or all on one.
std::vector<StoredPiece> Pieces(const char* object, int count, bool stacked) {
    std::vector<StoredPiece> pieces;
    for (int i = 0; i < count; ++i)
        pieces.push_back({object, stacked ? 320 : 32 * (i % 500), stacked ? 320 : 32 * (i / 500)});
    return pieces;
}
} // namespace

TEST(BigLevels, AnEditorFrameLooksAtInstancesInProportionToThePieces) {
    Game game;
    if (!game.Start()) GTEST_SKIP() << "no X display";
    game.Step(2);
    struct Layout {
        const char* what;
        const char* object;
        bool stacked;
    };
    const Layout layouts[] = {
        {"tiles spread", "obj_solid", false},
        {"portal blocks spread", "obj_block", false},
        {"tiles stacked", "obj_solid", true},
    };
    for (const Layout& l : layouts) {
        uint64_t visits[2] = {};
        const int counts[2] = {500, 2000};
        for (int k = 0; k < 2; ++k) {
            Circuit_LoadBytes(game, Circuit_LevelFile(Pieces(l.object, counts[k], l.stacked)));
            game.Step(); // the first frame after the load
            ASSERT_EQ(game.Instances(l.object).size(), size_t(counts[k])) << l.what;
            const uint64_t before = Instance_Visits;
            game.Step();
            visits[k] = Instance_Visits - before;
        }
        // A few a piece: the pieces it meets and its cells' neighbours, not a crowd.
        EXPECT_LT(visits[0], 40u * counts[0]) << l.what;
        EXPECT_LT(visits[1], 6 * visits[0]) << l.what << ": " << visits[0] << " then " << visits[1];
    }
}
