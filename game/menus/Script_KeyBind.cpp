// key_bind(action, typed): ends a key binding of the options page. The key held now becomes the
// action's key, with a label for the page and the prompts: a key of the named table (the first
// held one in its order), else the highest held code labelled by what it typed, or "ID: n" when
// it typed nothing. The pair goes to the action's globals and to the options file's "controls"
// section. Whatever it finds, the wait for a key is over.
#include "Game_Functions.h"
#include "Game_Services.h"
#include "shell/Options_File.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {
struct NamedKey {
    double code;
    const char* label;
};
// In the order they are tested: when several are held, the first wins.
const NamedKey kNamedKeys[35] = {
    {8, "Backspace"},    {110, "Decimal"},    {46, "Delete"},      {111, "Divide"},     {40, "Arrow Down"},
    {35, "End"},         {13, "Enter"},       {36, "Home"},        {45, "Insert"},      {164, "Left Alt"},
    {162, "Left Ctrl"},  {37, "Arrow Left"},  {160, "Left Shift"}, {106, "Multiply"},   {96, "Numpad 0"},
    {97, "Numpad 1"},    {98, "Numpad 2"},    {99, "Numpad 3"},    {100, "Numpad 4"},   {101, "Numpad 5"},
    {102, "Numpad 6"},   {103, "Numpad 7"},   {104, "Numpad 8"},   {105, "Numpad 9"},   {34, "Page Down"},
    {33, "Page up"},     {19, "Pause"},       {165, "Right Alt"},  {163, "Right Ctrl"}, {39, "Arrow Right"},
    {161, "Right Shift"}, {32, "Space"},      {109, "Subtract"},   {9, "Tab"},          {38, "Arrow Up"},
};

// The action names and the globals that keep their key and label.
struct Action {
    const char* name;
    int32_t code, label;
};
const Action kActions[6] = {
    {"up", GV_up1, GV_up_label},          {"down", GV_down1, GV_down_label}, {"left", GV_left1, GV_left_label},
    {"right", GV_right1, GV_right_label}, {"use", GV_use1, GV_use_label},    {"play", GV_playButton, GV_play_label},
};

bool Held(CInstance* self, CInstance* other, double code) {
    return Game_True(Game_Call(B_keyboard_check, self, other, {code}).real);
}

// The label of a key that has no name and typed nothing.
std::string CodeLabel(double code) {
    return "ID: " + Game_String(GameValue(code));
}
} // namespace

std::string KeyBind_LabelOf(double code) {
    for (const NamedKey& k : kNamedKeys)
        if (Game_Equal(k.code, code)) return k.label;
    // What the binding takes from the typed text: a letter key's letter, upper-cased, or a digit
    // key's digit, whose codes are those characters' own.
    const bool whole = std::floor(code) == code;
    if (whole && ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9'))) return std::string(1, char(code));
    return CodeLabel(code);
}

size_t KeyBind_LongestLabel() {
    size_t longest = std::string("ID: 255").size();
    for (const NamedKey& k : kNamedKeys) longest = std::max(longest, std::string(k.label).size());
    return longest;
}

ScriptValue* dwl_Script_key_bind(CInstance* self, CInstance* other, ScriptValue* result, int32_t argumentCount,
                                 ScriptValue** arguments) {
    const std::string action = Game_Text(Game_Arg(argumentCount, arguments, 0));
    double code = 0;
    std::string label;
    bool named = false;
    for (const NamedKey& k : kNamedKeys)
        if (Held(self, other, k.code)) {
            code = k.code, label = k.label, named = true;
            break;
        }
    if (!named) {
        // Every code of the keyboard, 0 ("no key") and 1 ("any key") included: a later held
        // code replaces an earlier one, so the highest wins.
        ScriptValue* i = Game_Slot(self, IV_i);
        for (Game_AssignReal(i, 0); i->real < 256; Game_AssignReal(i, i->real + 1)) {
            if (!Held(self, other, i->real)) continue;
            code = i->real;
            GameValue typed = Game_Call(B_string_upper, self, other, {Game_Arg(argumentCount, arguments, 1)});
            label = Game_String(typed);
            if (label == " " || label.empty()) label = CodeLabel(code);
        }
    }

    if (!Game_Equal(code, 0) && !label.empty()) {
        for (const Action& a : kActions)
            if (action == a.name) {
                Game_AssignReal(Game_Global(a.code), code);
                Game_AssignString(Game_Global(a.label), label.c_str());
            }
        Options_Write(self, other,
                      {{"controls", action, Game_String(GameValue(code))}, {"controls", action + "_label", label}});
    }
    Game_Set(self, IV_bindKey, 0);
    return result;
}
