// Options_File: the options file's keys with their defaults, its creation and its reading.
#include "Options_File.h"

#include "Game_Functions.h"

#include <cmath>
#include <iterator>

namespace {
constexpr const char* kFile = "options.ini";

// How a number read from the file is taken back into what the game can use: a key code outside
// 2..255 ("no key", "any key" or none at all) becomes its default, a switch is on or off, and
// any other setting is held inside the range the options page produces.
enum class Form { KeyCode, Switch, Range };
// A number kept in the file: its global, section and key, default, form and range.
struct NumberOption {
    int32_t global;
    const char* section;
    const char* key;
    double value;
    Form form;
    double low = 0, high = 1;
};
struct LabelOption {
    int32_t global;
    const char* key;
    const char* value;
    int32_t code; // the global of the key it names
};

// In the order the file is written: the six key codes, the six labels, the switches, then the
// settings. (The reading order is up, left, down, right; reading has no side effects, so the
// written order serves both.)
const NumberOption kKeys[] = {
    {GV_up1, "controls", "up", 87, Form::KeyCode, 2, 255},
    {GV_down1, "controls", "down", 83, Form::KeyCode, 2, 255},
    {GV_right1, "controls", "right", 68, Form::KeyCode, 2, 255},
    {GV_left1, "controls", "left", 65, Form::KeyCode, 2, 255},
    {GV_use1, "controls", "use", 69, Form::KeyCode, 2, 255},
    {GV_playButton, "controls", "play", 13, Form::KeyCode, 2, 255},
};
const LabelOption kLabels[] = {
    {GV_up_label, "up_label", "W", GV_up1},         {GV_down_label, "down_label", "S", GV_down1},
    {GV_right_label, "right_label", "D", GV_right1}, {GV_left_label, "left_label", "A", GV_left1},
    {GV_use_label, "use_label", "E", GV_use1},       {GV_play_label, "play_label", "Enter", GV_playButton},
};
const NumberOption kSettings[] = {
    {GV_openMode, "game", "open", 1, Form::Switch},
    {GV_laserPointer, "game", "laser", 0, Form::Switch},
    {GV_hcmode, "game", "hc", 0, Form::Switch},
    {GV_soundVolume, "settings", "sounds", 0.8, Form::Range, 0, 1},
    {GV_musicVolume, "settings", "music", 0.8, Form::Range, 0, 1},
    {GV_blood, "settings", "blood", 50, Form::Range, 0, 100},
    {GV_particles, "settings", "particles", 500, Form::Range, 0, 1000},
    {GV_fullscreen, "settings", "fullscreen", 0, Form::Switch},
};

// A value read from the file, within what the game can use.
double Sanitised(const NumberOption& o, double v) {
    if (std::isnan(v)) return o.value;
    if (o.form == Form::KeyCode) return v < o.low || v > o.high ? o.value : v;
    if (o.form == Form::Switch) return Game_True(v) ? 1 : 0;
    return v < o.low ? o.low : v > o.high ? o.high : v;
}

// The keys of the file in the order it is written, each with its text: the defaults for a new
// file, or what was read for one written anew.
std::vector<OptionLine> Defaults() {
    std::vector<OptionLine> lines;
    for (const NumberOption& o : kKeys) lines.push_back({o.section, o.key, Game_String(GameValue(o.value))});
    for (const LabelOption& o : kLabels) lines.push_back({"controls", o.key, o.value});
    for (const NumberOption& o : kSettings) lines.push_back({o.section, o.key, Game_String(GameValue(o.value))});
    return lines;
}

// False when the file could not be written.
bool Write(CInstance* self, CInstance* other, const char* file, const std::vector<OptionLine>& lines) {
    Game_Call(B_ini_open, self, other, {file});
    for (const OptionLine& l : lines) Game_Call(B_ini_write_string, self, other, {l.section, l.key, l.value});
    return Game_IniClose();
}

// The game writes a few hundred bytes. A file far larger than that (megabytes of labels, or
// of sections the game never reads, added to it) is not the game's as a whole: its keys are
// picked out of it in one pass that holds none of the rest, wherever they stand, and it is
// written anew with them alone, so that neither the next start nor a change of an option reads
// and writes all of it. A value longer than kLargestWritten, which no file of the size the
// game writes could hold, is taken as missing; a label that long gives way as any label too
// long to be taken does.
constexpr int32_t kLargestWritten = 64 * 1024;
constexpr const char* kNewFile = "options.ini.new";

// Opens the options file as the scripts' document: a file far larger than the game writes
// holds only the game's own keys. Gives, label by label (kLabels), whether the file holds it
// with a value too long to be read, which the document leaves out as if it were missing.
std::vector<bool> Open(CInstance* self, CInstance* other, bool oversized) {
    if (!oversized) {
        Game_Call(B_ini_open, self, other, {kFile});
        return std::vector<bool>(std::size(kLabels), false);
    }
    std::vector<IniScan::Wanted> keys;
    for (const NumberOption& o : kKeys) keys.push_back({o.section, o.key});
    for (const LabelOption& o : kLabels) keys.push_back({"controls", o.key});
    for (const NumberOption& o : kSettings) keys.push_back({o.section, o.key});
    const std::vector<bool> tooLong = Game_IniOpenKeys(kFile, keys, kLargestWritten);
    const auto labels = tooLong.begin() + std::ssize(kKeys);
    return std::vector<bool>(labels, labels + std::ssize(kLabels));
}

// The file was there at the start but could not be read: it still holds the player's settings,
// so the session writes nothing over it, neither the defaults it runs on nor a change made on
// the options page.
bool g_unread = false;

// Characters (code points) of a UTF-8 text.
size_t Characters(const char* text) {
    size_t n = 0;
    for (const char* p = text; *p; ++p) n += (uint8_t(*p) & 0xC0) != 0x80;
    return n;
}

// Reads a number into its global; its text as stored goes to *kept when the file is to be
// written anew with it (kept not null).
void ReadNumber(CInstance* self, CInstance* other, const NumberOption& o, OptionLine* kept) {
    double v = Game_Call(B_ini_read_real, self, other, {o.section, o.key, o.value}).real;
    Game_AssignReal(Game_Global(o.global), Sanitised(o, v));
    if (kept) kept->value = Game_Text(Game_Call(B_ini_read_string, self, other, {o.section, o.key, kept->value}));
}
} // namespace

void Options_Load(CInstance* self, CInstance* other) {
    const int64_t size = Game_SaveFileSize(kFile);
    g_unread = size < 0 && !Game_SaveFileMissing(kFile);
    if (g_unread)
        Game_Call(B_show_debug_message, self, other,
                  {std::string("The options file \"") + kFile +
                   "\" could not be read; the game runs on the default options and will not write the file"});
    else if (size < 0 && !Game_True(Game_Call(B_file_exists, self, other, {kFile}).real)) // a size: it is there
        Write(self, other, kFile, Defaults());
    const bool oversized = size > kLargestWritten;
    std::vector<OptionLine> kept = Defaults();
    OptionLine* line = kept.data();
    // Read even when the file could not be made: a missing file opens as an empty document,
    // whose every key reads as its default, so no option is left without a value. A file that
    // could not be read is not opened at all: every key takes its default.
    std::vector<bool> tooLong(std::size(kLabels), false);
    if (g_unread)
        Game_Call(B_ini_open_from_string, self, other, {""});
    else
        tooLong = Open(self, other, oversized);
    for (const NumberOption& o : kKeys) {
        ReadNumber(self, other, o, oversized ? line : nullptr);
        ++line;
    }
    for (size_t k = 0; k < std::size(kLabels); ++k) {
        const LabelOption& o = kLabels[k];
        // A label no key binding could give (far longer than any key's name) is not taken: it
        // would be drawn in every frame. The key read keeps its code, so the label the binding
        // gives that key is taken instead, and the page and the prompts name the key that acts.
        GameValue v = Game_Call(B_ini_read_string, self, other, {"controls", o.key, o.value});
        if (tooLong[k] || Characters(Game_Text(v)) > KeyBind_LongestLabel())
            Game_AssignString(&v, KeyBind_LabelOf(Game_Global(o.code)->real).c_str());
        Game_Assign(Game_Global(o.global), &v);
        (line++)->value = Game_Text(v);
    }
    Game_AssignReal(Game_Global(GV_particlesTotal), 0);
    Game_AssignReal(Game_Global(GV_blood), 50);
    for (const NumberOption& o : kSettings) {
        ReadNumber(self, other, o, oversized ? line : nullptr);
        ++line;
    }
    Game_IniClose();
    if (oversized) {
        // Written beside it and renamed over it: the old file stays whole until the new one is.
        Game_Call(B_file_delete, self, other, {kNewFile});
        bool written = Write(self, other, kNewFile, kept);
        if (written) Game_Call(B_file_rename, self, other, {kNewFile, kFile});
        // A file the player cannot write is not replaced: the new one is left over, and goes.
        if (written && Game_True(Game_Call(B_file_exists, self, other, {kNewFile}).real)) {
            Game_Call(B_file_delete, self, other, {kNewFile});
            written = false;
        }
        Game_Call(B_show_debug_message, self, other,
                  {std::string("The options file \"") + kFile + "\" holds far more than the game's settings; " +
                   (written ? "it is written anew with the settings read from it" : "it could not be written anew")});
    }
    GameValue none;
    if (Game_Equal(Game_Global(GV_fullscreen)->real, 1)) {
        dwl_Script_scr_scale_screen_full(self, other, &none, 0, nullptr);
        Game_Call(B_window_set_fullscreen, self, other, {1});
    } else {
        dwl_Script_scr_scale_screen(self, other, &none, 0, nullptr);
        Game_Call(B_window_set_fullscreen, self, other, {0});
    }
}

void Options_Write(CInstance* self, CInstance* other, const std::vector<OptionLine>& lines) {
    if (g_unread) return; // said at the start
    if (!Write(self, other, kFile, lines))
        Game_Call(B_show_debug_message, self, other, {std::string("The options file \"") + kFile + "\" could not be written"});
}
