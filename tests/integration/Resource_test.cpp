// The resource pipeline end to end: kxrbuild writes games, the program runs them from the
// embedded block or with "-game", and refuses broken ones with exit code 1.
#include "Process.h"

using namespace itest;

TEST(Resource, BuiltGamesRunFromTheEmbeddedBlockAndFromDisk) {
    // Each pass runs the same game two ways: with no arguments the program loads its embedded
    // block, and with "-game" it loads minimal.kxr from the test games folder.
    for (bool embedded : {true, false}) {
        SCOPED_TRACE(embedded ? "embedded" : "-game");
        // The two passes get separate folders, so one pass's trace cannot satisfy the other's
        // checks.
        Sandbox box(embedded ? "embedded" : "game");
        std::vector<std::string> args;
        if (!embedded) args = {"-game", (kGames / "minimal.kxr").string()};
        // RunToMainLoop adds "-debugoutput trace.txt", waits for the main loop, sends SIGTERM and
        // returns the exit code, or -1 if the loop never starts.
        ASSERT_EQ(RunToMainLoop(box.dir, args), 0) << ReadFile(box.dir / "stderr.txt");
        std::string trace = ReadFile(box.dir / "trace.txt");
        // The GEN8 and STRG lines are matched only up to the chunk name; the OPTN line must match
        // whole, size 144 included.
        const char* const lines[] = {"IFF wad found\n",
                                     "Get Resolution\n",
                                     "Get Header Information\n",
                                     "InitDWLFunctions\n",
                                     "Fini\n",
                                     "Do The Work\n",
                                     "LoadGameData()\n",
                                     "initialise everything!\n",
                                     "Process Chunk: GEN8   ",
                                     "Process Chunk: OPTN   144\n",
                                     "Process Chunk: STRG   ",
                                     "PrepareGame()\n",
                                     "Run_Start\n"};
        size_t at = 0;
        for (const char* line : lines) {
            size_t found = trace.find(line, at);
            ASSERT_NE(found, std::string::npos) << line << "\nin:\n" << trace;
            // The next search starts at the start of this match, not after it, so each line must
            // begin at or after the previous line's start.
            at = found;
        }
        // Reaching "Run_Start" alone does not prove a clean load: the load-failure report must be
        // absent too.
        EXPECT_EQ(trace.find("Failed to load the game"), std::string::npos);
    }
}

TEST(Resource, BrokenGamesEndWithExitCodeOne) {
    // A game whose texture page is being decoded ahead when its sprite list, read before the
    // page, is refused: the worker is joined and the page freed on the way out.
    std::string pageAhead = ReadFile(kGames / "room_picture.kxr");
    // The game must hold a SPRT chunk before its TXTR chunk, or refusing the sprites could not
    // happen while the page is being decoded ahead.
    const size_t sprites = pageAhead.find("SPRT");
    ASSERT_NE(sprites, std::string::npos);
    ASSERT_LT(sprites, pageAhead.find("TXTR"));
    // Four bytes, eight bytes past the SPRT tag, are overwritten so that the sprite list is
    // refused; the matching case below expects the SPRT entry-count refusal.
    pageAhead.replace(sprites + 8, 4, std::string("\xff\xff\0\0", 4));
    // Each case gives either a path passed straight to "-game" or, when bytes is true, file
    // contents written to game.kxr. It also gives a trace line that must appear and, optionally,
    // text that must appear in the -output file.
    struct Case {
        const char* name;
        std::string file; // a test game, or bytes written to game.kxr
        bool bytes;
        const char* trace; // a line the trace must hold
        const char* output;
    } cases[] = {
        {"unknown function", (kGames / "unknown_function.kxr").string(), false, "Dialog [",
         "ERROR!!! :: Error on load\nUnable to find function no_such_function\n"},
        {"chunk past the end", std::string("FORM\x0c\0\0\0GEN8\x40\0\0\0\0\0\0\0", 20), true,
         "Resource file error: chunk GEN8 at 8 (64 bytes) runs past the end of the file\n", nullptr},
        {"not a resource file", "this is not a resource file", true, "Resource file error: not a FORM file\n",
         nullptr},
        {"too short", "FOR", true, "Resource file error: too short for a FORM file (3 bytes)\n", nullptr},
        {"FORM size off by one", std::string("FORM\x01\0\0\0", 8), true,
         "Resource file error: the FORM size 1 does not match the file's 8 bytes\n", nullptr},
        {"missing file", "no-such-game.kxr", false, "FAILED to load File", nullptr},
        {"refused while its page decodes", pageAhead, true,
         "Resource file error: SPRT: 65535 entries do not fit in 120 bytes\n", nullptr},
        {"header too short", std::string("FORM\x10\0\0\0GEN8\x08\0\0\0\x01\x0d\0\0\0\0\0\0", 24), true,
         "Resource file error: the header record needs 44 bytes, the chunk has 8\n", nullptr},
    };
    // The cases cover an unresolved function, malformed FORM framing, a missing file, a refused
    // chunk while a page decodes, and a short header record.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case's index, the address difference from the array's start, names the folder, from
        // broken-0 to broken-7.
        Sandbox box(std::string("broken-") + std::to_string(&c - cases));
        std::string game = c.file;
        if (c.bytes) {
            // The temporary stream is closed at the end of the statement, so game.kxr is complete
            // before the program is spawned.
            std::ofstream(box.dir / "game.kxr", std::ios::binary) << c.file;
            // A relative name is enough because Spawn starts the program inside box.dir.
            game = "game.kxr";
        }
        pid_t pid = Spawn(WARPLINE_BINARY, box.dir,
                          {"-game", game, "-debugoutput", "trace.txt", "-output", "out.txt"});
        ASSERT_GT(pid, 0);
        // Every broken game must exit with code 1, whatever stage refuses it.
        EXPECT_EQ(Wait(pid), 1);
        std::string trace = ReadFile(box.dir / "trace.txt");
        EXPECT_NE(trace.find(c.trace), std::string::npos) << trace;
        // Only the unknown-function case sets output: its error text goes to the -output file. The
        // others must instead report "Failed to load the game" in the trace.
        if (c.output)
            EXPECT_NE(ReadFile(box.dir / "out.txt").find(c.output), std::string::npos);
        else
            EXPECT_NE(trace.find("Failed to load the game\n"), std::string::npos) << trace;
        // Whatever the failure, the main loop must never be entered.
        EXPECT_EQ(trace.find("Entering main loop."), std::string::npos);
        // A sanitizer report would mean the failed load freed or joined something wrongly on its
        // way out.
        EXPECT_EQ(ReadFile(box.dir / "stderr.txt").find("ERROR: AddressSanitizer"), std::string::npos);
    }
}

// A game whose code is script text runs in the program, which also holds the game's native
// functions: the file, not the program, says how its code is carried. The older interpreter
// runs it too, a room without creation code included, and reports nothing.
TEST(Resource, GamesOfScriptTextRunInTheProgram) {
    // The create event prints "create " followed by x; the single instance sits at x 10, so the
    // expected output is "create 10".
    const char* const plainRoom = "GEN8\n  format 13\n  room_order room_main\nend\nOPTN\nend\n"
                                  "OBJT\n  object obj_text\n"
                                  "    event create 0 text \"show_debug_message('create ' + string(x))\"\n"
                                  "  end\nend\n"
                                  "ROOM\n  room room_main\n    instance 10 20 obj_text 100001\n  end\nend\nSTRG\n";
    struct Case {
        const char* name;
        const char* manifest; // null: the test game script_text_game
        bool oldExec;
        // Lines are searched in order in out.txt; only the last is waited for before the program
        // is stopped.
        std::vector<std::string> lines; // printed in this order; the last one is waited for
    } cases[] = {
        {"text game", nullptr, false, {"create 6\n", "instance 10 20\n", "room 1\n", "step 8\n"}},
        {"text game, older interpreter", nullptr, true, {"create 6\n", "instance 10 20\n", "room 1\n", "step 8\n"}},
        {"room without creation code, older interpreter", plainRoom, true, {"create 10\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox box(std::string("text-") + std::to_string(&c - cases));
        std::string game = (kGames / "script_text_game.kxr").string();
        // A manifest case is built into game.kxr inside the folder first; a build that fails stops
        // the case before the program runs.
        if (c.manifest) {
            std::ofstream(box.dir / "game.manifest") << c.manifest;
            pid_t build = Spawn(KXRBUILD_BINARY, box.dir, {"game.manifest", "game.kxr"});
            ASSERT_GT(build, 0);
            ASSERT_EQ(Wait(build), 0) << ReadFile(box.dir / "stderr.txt");
            game = "game.kxr";
        }
        std::vector<std::string> args = {"-game", game, "-debugoutput", "trace.txt", "-output", "out.txt"};
        // "-oldexec" selects the older interpreter, with the same game and the same expected
        // lines.
        if (c.oldExec) args.push_back("-oldexec");
        pid_t pid = Spawn(WARPLINE_BINARY, box.dir, args);
        ASSERT_GT(pid, 0);
        // The wait and the SIGTERM come before any assertion, so a failed check cannot leave the
        // program running; SIGTERM must still end it with code 0.
        bool printed = WaitForText(box.dir / "out.txt", c.lines.back());
        ::kill(pid, SIGTERM);
        EXPECT_EQ(Wait(pid), 0) << ReadFile(box.dir / "stderr.txt");
        // The trace is shown on failure because out.txt may never have been written.
        ASSERT_TRUE(printed) << ReadFile(box.dir / "trace.txt");
        std::string out = ReadFile(box.dir / "out.txt"), trace = ReadFile(box.dir / "trace.txt");
        size_t at = 0;
        // As in the first test, each search starts at the previous match, so the lines must come
        // in the case's order.
        for (const std::string& line : c.lines) {
            size_t found = out.find(line, at);
            ASSERT_NE(found, std::string::npos) << line << "in:\n" << out;
            at = found;
        }
        // Neither log may hold an error report, even though the expected lines appeared.
        for (const char* report : {"Internal Error", "ERROR"}) {
            EXPECT_EQ(out.find(report), std::string::npos) << out;
            EXPECT_EQ(trace.find(report), std::string::npos) << trace;
        }
    }
}

TEST(Resource, BuilderNamesTheLineOfAMistake) {
    // One folder serves every case; each case overwrites game.manifest before the builder runs.
    Sandbox box("builder");
    struct Case {
        const char* manifest;
        const char* message;
    } cases[] = {
        {"GEN8\n  format 13\n  windw 1 2\nend\n", "game.manifest:3: \"windw\" is not a header field"},
        {"CODE\n  entry a\n    push.v self x\n  end\nend\nSTRG\n",
         "game.manifest:1: the code names variables: add a VARI line"},
        {"OBJT\n  object a\n    parent b\n  end\nend\n", "game.manifest:3: \"b\" is not a whole number"},
        {"SCPT\n  script s native missing\nend\nSTRG\n",
         "game.manifest:2: \"missing\" is not in the native function list"},
        {"ROOM\n  room r\n", "game.manifest:2: section not closed with \"end\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.manifest);
        std::ofstream(box.dir / "game.manifest") << c.manifest;
        // Spawn truncates stderr.txt on each run, so only this case's messages are searched.
        pid_t pid = Spawn(KXRBUILD_BINARY, box.dir, {"game.manifest", "out.kxr"});
        ASSERT_GT(pid, 0);
        // The builder must exit with 1 on each mistake.
        EXPECT_EQ(Wait(pid), 1);
        EXPECT_NE(ReadFile(box.dir / "stderr.txt").find(c.message), std::string::npos)
            << ReadFile(box.dir / "stderr.txt");
        // A refused manifest must leave no output file; since the folder is shared, this also
        // relies on no earlier case having written one.
        EXPECT_FALSE(fs::exists(box.dir / "out.kxr"));
    }
}

// The game's manifest with one sprite fact changed is refused, naming the sprite and the fact.
TEST(Resource, BuilderRefusesSpritesThatDifferFromTheGamesFacts) {
    Sandbox box("facts");
    const fs::path source = WARPLINE_SOURCE_DIR;
    // The game's function list and the whole assets tree are copied, so the builder, run from
    // box.dir, finds the same relative paths the real manifest uses, such as "art/spr_beam.txt".
    fs::create_directories(box.dir / "game");
    fs::copy_file(source / "game/Game_Functions.def", box.dir / "game/Game_Functions.def");
    fs::copy(source / "assets", box.dir / "assets", fs::copy_options::recursive);
    // Each case edits a fresh copy of this text, so one change never carries into the next case.
    const std::string manifest = ReadFile(source / "assets/game.manifest");
    struct Case {
        const char* from;
        const char* to;
        // A case replaces the first occurrence of from with to; the builder must then refuse with
        // a message naming the sprite and the fact.
        const char* message;
    } cases[] = {
        {"frames 1  size 32 32  origin 16 16  mode 1\n    paint block style portal",
         "frames 1  size 32 32  origin 15 16  mode 1\n    paint block style portal",
         "spr_block: the x origin is 15, the game needs 16"},
        {"origin 16 16  box 8 5 23 31", "origin 16 16  box 8 4 23 31", "spr_player: the box's top is 4, the game needs 5"},
        {"frames 1  size 4 4  origin 0 0  mode 1\n    grid \"art/spr_beam.txt\"",
         "frames 1  size 4 4  origin 0 0  mode 1\n    grid \"art/spr_beam.txt\"\n  end\n  sprite spr_extra\n    frames 1  size 4 4  origin 0 0  mode 1\n    grid \"art/spr_beam.txt\"",
         "spr_circuits_on must be sprite 30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // The from text must still be in the real manifest, or the case would test nothing.
        size_t at = manifest.find(c.from);
        ASSERT_NE(at, std::string::npos);
        std::string changed = manifest;
        // In the third case the replacement adds a sprite spr_extra after the one drawn from
        // spr_beam.txt, which moves the sprites after it, so the builder reports where
        // spr_circuits_on must be.
        changed.replace(at, std::strlen(c.from), c.to);
        std::ofstream(box.dir / "assets/game.manifest") << changed;
        pid_t pid = Spawn(KXRBUILD_BINARY, box.dir, {"assets/game.manifest", "out.kxr"});
        ASSERT_GT(pid, 0);
        // Each changed manifest must exit with 1 and leave no out.kxr.
        EXPECT_EQ(Wait(pid), 1);
        EXPECT_NE(ReadFile(box.dir / "stderr.txt").find(c.message), std::string::npos)
            << ReadFile(box.dir / "stderr.txt");
        EXPECT_FALSE(fs::exists(box.dir / "out.kxr"));
    }
    // Unchanged, it builds.
    std::ofstream(box.dir / "assets/game.manifest") << manifest;
    // Building the unchanged manifest in the same folder shows the refusals came from the edits,
    // not from the copied tree.
    pid_t pid = Spawn(KXRBUILD_BINARY, box.dir, {"assets/game.manifest", "out.kxr"});
    ASSERT_GT(pid, 0);
    EXPECT_EQ(Wait(pid), 0) << ReadFile(box.dir / "stderr.txt");
}
