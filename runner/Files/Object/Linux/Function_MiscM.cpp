// Function_MiscM: the Misc family's members that reach the process and the game window
// (priority, title, clipboard, window handle) and the Windows-edition family, which this
// system does not offer.
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Console.h"
#include "Files/IO/IO_Services.h"
#include "Files/Platform/Platform_Layer.h"

#include <string>

// The first argument is rounded to a whole number before it reaches the platform layer, and
// nothing is passed on when the argument check fails.
void F_SetProgramPriority(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    if (Code_ArgsGiven(result, argc, args, 1)) Platform_SetPriority(Code_RoundDouble(args[0].real));
}

void F_SetApplicationTitle(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    // Only a string first argument changes the title; a string value whose pointer is null sets
    // the empty title.
    if (Code_ArgsGiven(result, argc, args, 1) && Code_ArgIsString(args[0])) Window_SetTitle(args[0].str ? args[0].str : "");
}

void F_ClipboardHasText(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    // The check's answer is ignored, so the reply is written whatever arguments came: 1 when the
    // clipboard holds text, else 0.
    Code_ArgsGiven(result, argc, args, 0);
    result->real = Platform_ClipboardHasText() ? 1 : 0;
}

void F_ClipboardGetText(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    // As with the other queries here, the reply is set even when the argument check fails.
    Code_ArgsGiven(result, argc, args, 0);
    Code_SetStringCopy(result, Platform_ClipboardGetText().c_str());
}

// Any argument that is not a string of at least one byte leaves empty text on the clipboard.
void F_ClipboardSetText(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    // When the argument check fails the pointer stays null, and the next line sends empty text.
    const char* text = Code_ArgsGiven(result, argc, args, 1) ? Code_ArgText(args[0]) : nullptr;
    Platform_ClipboardSetText(text ? text : "");
}

void F_WindowHandle(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    Code_ArgsGiven(result, argc, args, 0);
    // The handle is stored as the script's real number, so a handle value wider than a double's
    // 53-bit mantissa would lose its low bits.
    result->real = double(Window_NativeHandle());
}

namespace {
// Every Windows-edition entry shares this stub: it ignores its arguments, answers 0 and writes a
// trace line on each call.
void F_Win8(ScriptValue* result, CInstance*, CInstance*, int32_t, ScriptValue*) {
    Code_SetReal(result, 0);
    TraceConsole->Output("Windows8 functionality not supported\n");
}
} // namespace

void Win8_RegisterFunctions() {
    // Each entry pairs a script name with the same stub, so scripts that call these names still
    // resolve and get 0 back.
    static const BuiltinRegistration kWin8[] = {
        {"win8_livetile_tile_notification", F_Win8, 4},
        {"win8_livetile_tile_clear", F_Win8, 0},
        {"win8_livetile_badge_notification", F_Win8, 1},
        {"win8_livetile_badge_clear", F_Win8, 0},
        {"win8_livetile_queue_enable", F_Win8, 1},
        {"win8_appbar_enable", F_Win8, 1},
        {"win8_appbar_add_element", F_Win8, 6},
        {"win8_appbar_remove_element", F_Win8, 1},
        {"win8_share_image", F_Win8, 3},
        {"win8_share_screenshot", F_Win8, 2},
        {"win8_share_file", F_Win8, 3},
        {"win8_share_url", F_Win8, 3},
        {"win8_share_text", F_Win8, 3},
        {"win8_settingscharm_add_entry", F_Win8, 2},
        {"win8_settingscharm_add_html_entry", F_Win8, 3},
        {"win8_settingscharm_remove_entry", F_Win8, 1},
        {"win8_search_enable", F_Win8, 1},
        {"win8_search_disable", F_Win8, 0},
        {"win8_search_add_suggestions", F_Win8, 1},
        {"win8_device_touchscreen_available", F_Win8, 0},
        {"win8_secondarytile_pin", F_Win8, 8},
        {"win8_secondarytile_delete", F_Win8, 1},
        {"win8_secondarytile_badge_notification", F_Win8, 2},
        {"win8_livetile_notification_begin", F_Win8, 1},
        {"win8_livetile_notification_secondary_begin", F_Win8, 2},
        {"win8_livetile_notification_expiry", F_Win8, 1},
        {"win8_livetile_notification_tag", F_Win8, 1},
        {"win8_livetile_notification_text_add", F_Win8, 1},
        {"win8_livetile_notification_image_add", F_Win8, 1},
        {"win8_livetile_notification_end", F_Win8, 0},
    };
    // The table is static, so it outlives this call whatever the registry keeps of it.
    Code_Function_AddAll(kWin8);
}
