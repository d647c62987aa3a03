// The game harness: the real game (runner, the game's native code and the resource file the
// program carries) running in the test's own process, in its window on the X display, one
// step at a time, with the input of each step set by the test.
//
//     TEST(Player, Jumps) {
//         Game game;
//         if (!game.Start()) GTEST_SKIP() << "no X display";
//         game.KeyDown(VK_SPACE);           // input for the next step
//         game.Step(3);
//         EXPECT_LT(game.Var(game.Instances("obj_player")[0], "y").real, 2368);
//     }
//
// Variables are found by name: a game global or instance variable (Game_Variables.def) in its
// slot, else the runner's built-in variable of that name (x, image_index, view_wview[i] ...).
// The clock is a fake that moves one frame per step, so a step never waits and time-based
// values repeat from run to run. One Game at a time per process; every test of a program that
// uses it runs in its own process under ctest.
#pragma once
#include "Game_Services.h"
#include "Reference_Picture.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

class CInstance;

// Windows virtual-key codes the tests use most (letters are 'A'..'Z', digits '0'..'9').
enum : int {
    VK_BACK = 8,
    VK_RETURN = 13,
    VK_SHIFT = 16,
    VK_CONTROL = 17,
    VK_ESCAPE = 27,
    VK_SPACE = 32,
    VK_LEFT = 37,
    VK_UP = 38,
    VK_RIGHT = 39,
    VK_DOWN = 40,
};
// Mouse buttons.
enum : int { MB_LEFT = 1, MB_RIGHT = 2, MB_MIDDLE = 3 };

// A piece of a level made in a test: an object by name at a room position.
struct GamePiece {
    std::string object;
    float x = 0, y = 0;
};

// A variable's value as a test reads or writes it.
struct GameVar {
    bool isString = false;
    double real = 0;
    std::string text;
    GameVar() = default;
    GameVar(double x) : real(x) {}
    GameVar(int x) : real(x) {}
    GameVar(const char* s) : isString(true), text(s) {}
    GameVar(const std::string& s) : isString(true), text(s) {}
};

class Game {
  public:
    Game();
    ~Game(); // ends the game if it runs
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    // Command-line switches for the start, besides the harness's own log files (for example
    // {"-playback", path}); set before Start.
    std::vector<std::string> switches;
    // Called by Start once the game's folder and its save home (Folder() / "data") exist and
    // before the game starts: a test's files for the start, or a save home made unusable.
    std::function<void(const std::filesystem::path& folder)> prepare;

    // Starts the game on the resource file it carries and enters its room (Create events and
    // room start have run; no step yet). False without an X display or when it cannot start.
    bool Start();
    // The same, then the room's level pieces (every instance but the controller, the editor's
    // cursor and the menus) are destroyed and these are created in their place, in order.
    bool Start(const std::vector<GamePiece>& level);
    // Runs frames (steps with their drawing) on the fake clock; the input set before is what
    // the first of them sees.
    void Step(int frames = 1);
    bool Running() const;

    // Input for the next step, as the window would deliver it. A key or button that goes down
    // is held and pressed in the next step; one that goes up is released. Press and Click do
    // both before the step, so the step sees the edge both ways.
    void KeyDown(int key);
    void KeyUp(int key);
    void Press(int key);
    void Type(const char* text); // characters, as typed (keyboard_string)
    // The pointer stays where the test put it (the window's centre at the start): the display's
    // own pointer never reaches the game.
    void MouseMove(int x, int y); // window pixels
    // For tests that move the display's pointer themselves (xdotool): the game sees it again.
    void UseDisplayPointer() { displayPointer_ = true; }
    void MouseDown(int button);
    void MouseUp(int button);
    void Click(int button);
    void WheelUp();
    void WheelDown();

    // Variables by name (see above); index is the element of an array-like built-in.
    GameVar Global(const char* name, int index = 0) const;
    void SetGlobal(const char* name, const GameVar& value, int index = 0);
    GameVar Var(int32_t instanceId, const char* name, int index = 0) const;
    void SetVar(int32_t instanceId, const char* name, const GameVar& value, int index = 0);

    // The live instances of an object (not its descendants), in the room's order.
    std::vector<int32_t> Instances(const char* object) const;
    // The deactivated instances of an object (not its descendants), in the order of deactivation.
    std::vector<int32_t> Deactivated(const char* object) const;
    // A new instance (its Create event run); -1 for an unknown object.
    int32_t Create(const char* object, float x, float y);
    CInstance* Instance(int32_t id) const;
    // Calls a script of the game by its name ("text_wrap") as instance selfId would.
    GameValue Call(const char* script, int32_t selfId, std::initializer_list<GameArg> args = {});

    // The window's picture as the last step presented it.
    Picture Grab() const;
    // One extra frame drawn outside the steps: the view cleared to black, draw() called in
    // window coordinates (room = window pixels); its picture. For drawing scripts.
    Picture DrawFrame(const std::function<void()>& draw) const;

    // The folder the game's files go to (save folder, logs); removed when the game ends.
    const std::filesystem::path& Folder() const { return folder_; }
    // What the game printed (-output), and the runner's trace (-debugoutput).
    std::string Output() const;
    std::string Trace() const;

  private:
    bool started_ = false;
    int mouseX_ = 544, mouseY_ = 300;
    bool displayPointer_ = false;
    std::filesystem::path folder_;
};

// A value read as a test's GameVar.
GameVar Game_VarOf(const ScriptValue& v);
