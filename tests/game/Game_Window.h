// A harness game's own window on the X display, driven with xdotool as a player would drive it.
#pragma once
#include "Game_Harness.h"
#include "Game_Objects.h"
#include "Shell.h"

#include <string>
#include <unistd.h>

// Runs xdotool with args; true when it succeeded.
inline bool Xdo(const std::string& args) {
    return Shell("xdotool " + args + " && echo ok") == "ok";
}

// Puts the block palette and the level menu away (deactivated, as they leave themselves once
// slid out), steps once so the window shows, and focuses it: its id, empty when it was not found
// or could not be focused.
inline std::string Game_FocusedWindow(Game& game) {
    CInstance* controller = game.Instance(game.Instances("obj_controller").at(0));
    for (int32_t panel : {OBJ_block_menu, OBJ_level_menu})
        Game_Call(B_instance_deactivate_object, controller, controller, {panel});
    game.Step();
    const std::string id = Shell("xdotool search --sync --onlyvisible --pid " + std::to_string(::getpid()) +
                                 " --class KXDrellwickKX | head -n 1");
    return !id.empty() && Xdo("windowfocus --sync " + id) ? id : std::string();
}
