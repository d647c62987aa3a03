// The level menu's page "Options": the controls with their keys, the settings with their arrows
// and switches, and the prompt while a key is bound. Its input and its drawing come here; the
// page keeps the state its Create gave it until then.
#include "menus/Level_Menu.h"

void LevelMenu_OptionsStep(const LevelMenu&) {}

void LevelMenu_OptionsDraw(const LevelMenu&) {}
