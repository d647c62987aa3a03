// Big levels: the work of loading a level, and of an editor frame and a play frame on it, grows
// with its pieces, not with their square, and not with how far apart they stand. Work is
// counted in instances looked at one by one (Instance_Visits: walks of the room's list, `with`
// over an object, collision candidates, places passed by an insertion by depth), per piece
// over what the empty level costs, for a small and a large level of the same layout: the large
// one may look at a quarter more a piece (plus one instance a piece, for pieces that look at
// nothing in the small level) before it fails.
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Instance_Grid.h"
#include "Game_Levels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <iomanip>
#include <string>
#include <vector>

namespace {
constexpr double kLinear = 1.25;

template <class F> double Visits(F&& work) {
    const uint64_t before = Instance_Visits;
    work();
    return double(Instance_Visits - before);
}

using Layout = std::function<std::vector<StoredPiece>(int n)>;

// The work of a level: its load, a frame in the editor and a frame in play.
struct Work {
    double load = 0, editor = 0, play = 0;
};

class BigLevels : public ::testing::Test {
  protected:
    // Starts the game as a player does, on its start room's level for a few frames (the
    // collision grid is made then, over that level), and counts the empty level's work; false
    // without an X display.
    bool Begin() {
        if (!game.Start()) return false;
        game.MouseMove(2, 2); // in the view's corner, over no piece of any layout
        game.Step(2);
        empty = Measure({}, true, false, false);
        return true;
    }
    // Loads the pieces in the editor, as a player's file, and counts the load; then, when asked,
    // a frame in the editor and one in play (each after a frame that settles what the load or
    // the start of play began). Leaves the room empty. `follow`: the collision grid is made
    // anew over the loaded pieces before the first frame.
    Work Measure(const std::vector<StoredPiece>& pieces, bool frames, bool follow, bool portals) {
        Work w;
        const std::string bytes = Circuit_LevelFile(pieces);
        w.load = Visits([&] { Circuit_LoadBytes(game, bytes); });
        EXPECT_GE(Level_Loaded(game, pieces), pieces.size()) << "the level loaded";
        if (follow) InstanceGrid_Drop();
        if (frames) {
            game.Step();
            w.editor = Visits([&] { game.Step(); });
            Level_PlayKey(game);
            if (portals) Level_AddPortals(game);
            game.Step();
            w.play = Visits([&] { game.Step(); });
            Level_PlayKey(game); // seen by the next frame, the empty level's
        }
        // The pieces go, and leave the room's list in the frame after.
        Circuit_LoadBytes(game, Circuit_LevelFile({}));
        game.Step();
        return w;
    }
    // The work a piece, over the empty level's, of a level of n pieces of the layout.
    Work PerPiece(const Layout& layout, int n, bool frames, bool follow, bool portals = false) {
        const std::vector<StoredPiece> pieces = layout(n);
        const Work w = Measure(pieces, frames, follow, portals);
        const double count = double(pieces.size());
        return {(w.load - empty.load) / count, (w.editor - empty.editor) / count, (w.play - empty.play) / count};
    }
    // The large level's work a piece against the small one's, each named for the message.
    static void ExpectLinear(const std::string& what, const std::string& small, double perSmall,
                             const std::string& large, double perLarge) {
        EXPECT_LE(perLarge, kLinear * perSmall + 1)
            << std::fixed << std::setprecision(1) << what << " looks at " << perLarge << " instances a piece in "
            << large << ", against " << perSmall << " in " << small;
    }

    Game game;
    Work empty;
};

Layout Rows(const char* object, int columns) {
    return [=](int n) { return Level_Rows(Level_Kind(object), n, columns); };
}
Layout Square(const char* object) {
    return [=](int n) { return Level_Square(Level_Kind(object), n); };
}
} // namespace

// A load places each piece in the room's list by its depth and reads its values from the file:
// a few looks a piece, however many pieces came before it, spread or stacked.
TEST_F(BigLevels, LoadingLooksAtEachPieceAFewTimes) {
    if (!Begin()) GTEST_SKIP() << "no X display";
    const struct {
        const char* layout;
        Layout make;
    } rows[] = {
        {"blocks, 500 to a row", Level_BlockRows},
        {"walls stacked on one cell", Level_StackedWalls},
        {"every kind in turn, in a square", [](int n) {
             std::vector<StoredPiece> level;
             for (int i = 0; i < n; ++i) {
                 const int side = Level_Side(n);
                 level.push_back(Level_Piece(Level_Kinds()[size_t(i) % Level_Kinds().size()], i % side, i / side));
             }
             return level;
         }},
    };
    for (const auto& r : rows) {
        const Work small = PerPiece(r.make, 1000, false, false), large = PerPiece(r.make, 8000, false, false);
        ExpectLinear(std::string("the load of ") + r.layout, "1,000 pieces", small.load, "8,000 pieces", large.load);
    }
}

// The collision queries of a frame look at the pieces near the queried place, whether the
// level's pieces stand within the area the room began with or far beyond it: as many a piece as
// in a square of the same pieces.
TEST_F(BigLevels, AFrameLooksAsFarWhereverThePiecesStand) {
    if (!Begin()) GTEST_SKIP() << "no X display";
    constexpr int kPieces = 1000;
    const struct {
        const char* object;
        const char* layout;
        int columns;
    } rows[] = {
        {"obj_block", "1,000 blocks, 500 to a row", 500},
        {"obj_solid", "1,000 walls, 500 to a row", 500},
        {"obj_block", "1,000 blocks in a column", 1},
    };
    for (const auto& r : rows) {
        const Work square = PerPiece(Square(r.object), kPieces, true, false);
        const Work spread = PerPiece(Rows(r.object, r.columns), kPieces, true, false);
        const std::string reference = std::string("a square of ") + r.object;
        ExpectLinear("an editor frame", reference, square.editor, r.layout, spread.editor);
        ExpectLinear("a play frame", reference, square.play, r.layout, spread.play);
    }
}

// Pieces stacked on one cell meet each other at once: a frame's queries stop at their first
// hit, so the crowd costs a few looks a piece, not the crowd's size.
TEST_F(BigLevels, AFrameOfPiecesStackedOnOneCellLooksAtAFewAPiece) {
    if (!Begin()) GTEST_SKIP() << "no X display";
    const Work small = PerPiece(Level_StackedWalls, 500, true, false);
    const Work large = PerPiece(Level_StackedWalls, 2000, true, false);
    ExpectLinear("an editor frame of stacked walls", "500 pieces", small.editor, "2,000 pieces", large.editor);
    ExpectLinear("a play frame of stacked walls", "500 pieces", small.play, "2,000 pieces", large.play);
}

// Every kind alone, and the mixes of kinds that work on each other, look at about as many
// instances a piece in a level of 1,000 as in one of 125, in the editor and in play. The
// collision grid is made anew over each level, so that its own limits hide nothing here.
class KindsAtScale : public BigLevels {
  protected:
    struct Row {
        std::string layout;
        Layout make;
        bool portals = false;
    };
    void ExpectLinearRows(const std::vector<Row>& rows) {
        constexpr int kSmall = 125, kLarge = 1000;
        for (const Row& r : rows) {
            const Work small = PerPiece(r.make, kSmall, true, true, r.portals);
            const Work large = PerPiece(r.make, kLarge, true, true, r.portals);
            ExpectLinear(r.layout + ": an editor frame", "125 pieces", small.editor, "1,000 pieces", large.editor);
            ExpectLinear(r.layout + ": a play frame", "125 pieces", small.play, "1,000 pieces", large.play);
        }
    }
    static std::vector<Row> Kinds(bool devices) {
        std::vector<Row> rows;
        for (const LevelKind& k : Level_Kinds())
            if (k.device == devices) rows.push_back({k.object, Square(k.object)});
        return rows;
    }
};

TEST_F(KindsAtScale, BlocksAndPlayPiecesCostTheSameAPiece) {
    if (!Begin()) GTEST_SKIP() << "no X display";
    ExpectLinearRows(Kinds(false));
}

TEST_F(KindsAtScale, DevicesCostTheSameAPiece) {
    if (!Begin()) GTEST_SKIP() << "no X display";
    ExpectLinearRows(Kinds(true));
}

TEST_F(KindsAtScale, MixesCostTheSameAPiece) {
    if (!Begin()) GTEST_SKIP() << "no X display";
    std::vector<Row> rows;
    for (const LevelMix& m : Level_Mixes()) rows.push_back({m.name, m.make, m.portals});
    ExpectLinearRows(rows);
}
