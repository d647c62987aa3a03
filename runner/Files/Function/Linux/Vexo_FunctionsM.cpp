// Vexo_FunctionsM: the per-device mouse built-ins and the purchase built-ins, which report
// that no store is available.
#include "Files/Code/Code_Args.h"
#include "Files/Function/Vexo_Functions.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Services.h"
#include "Files/Graphics/Graphics_Shader.h"
#include "Files/Graphics/TextureM.h"
#include "Files/IO/IO_Main.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Files/Support/Support_Map.h"

namespace {
// Both hold map indices from the latest iap_activate and stay -1 until it runs, so iap_status and
// iap_files_purchased answer -1 before any activation.
int32_t g_statusMap = -1, g_filesMap = -1;

// mb_none 0: no button has the flag; mb_any -1: one has; 1..3 that button; others never.
void ButtonTest(ScriptValue* r, int32_t argc, ScriptValue* args, bool (*flag)(int32_t, int32_t)) {
    if (!Code_ArgsGiven(r, argc, args, 2)) return;
    int32_t device = Code_RoundDouble(args[0].real), button = Code_RoundDouble(args[1].real);
    bool set;
    // The two special buttons test buttons 1 to 3 together. With a device outside 0..4 every flag
    // is false, so button 0 answers 1 and button -1 answers 0.
    if (button == 0 || button == -1) {
        bool any = flag(1, device) || flag(2, device) || flag(3, device);
        set = button == -1 ? any : !any;
    } else {
        // Any other button outside 1..3 answers 0 without asking the input layer.
        set = button >= 1 && button <= 3 && flag(button, device);
    }
    r->real = set ? 1 : 0;
}

// Down, Pressed and Released use this check to refuse other devices before the IO layer is asked.
bool InMouseRange(int32_t device) { return device >= 0 && device <= 4; }
bool Down(int32_t b, int32_t d) { return InMouseRange(d) && IO_MouseButtonDown(b, d); }
bool Pressed(int32_t b, int32_t d) { return InMouseRange(d) && IO_MouseButtonPressed(b, d); }
bool Released(int32_t b, int32_t d) { return InMouseRange(d) && IO_MouseButtonReleased(b, d); }
} // namespace

void F_DeviceMouseCheckButton(ScriptValue* r, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    ButtonTest(r, argc, args, Down);
}
void F_DeviceMouseCheckButtonPressed(ScriptValue* r, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    ButtonTest(r, argc, args, Pressed);
}
void F_DeviceMouseCheckButtonReleased(ScriptValue* r, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    ButtonTest(r, argc, args, Released);
}
void F_DeviceMouseX(ScriptValue* r, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    // The device number is rounded before the graphics layer looks up its mouse x; y below works
    // the same way.
    if (Code_ArgsGiven(r, argc, args, 1)) r->real = Graphics_GetMouseX(Code_RoundDouble(args[0].real));
}
void F_DeviceMouseY(ScriptValue* r, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    if (Code_ArgsGiven(r, argc, args, 1)) r->real = Graphics_GetMouseY(Code_RoundDouble(args[0].real));
}

// A new set each call: the status map, a product list, 128 product maps, the files map.
void F_IapActivate(ScriptValue* r, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    // The answer of the count check is ignored, so a wrong count still creates the whole set.
    Code_ArgsGiven(r, argc, args, 0);
    // Each call stores fresh containers and moves both indices to them; the containers of earlier
    // calls stay in their tables.
    g_statusMap = DS_Maps.Store(new CDS_Map());
    DS_Lists.Store(new CDS_List());
    for (int32_t i = 0; i < 128; ++i) DS_Maps.Store(new CDS_Map());
    g_filesMap = DS_Maps.Store(new CDS_Map());
    // The files map's index is the answer, the same one iap_files_purchased returns afterwards.
    r->real = g_filesMap;
}
void F_IapStatus(ScriptValue* r, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    Code_ArgsGiven(r, argc, args, 0);
    if (CDS_Map* map = DS_Maps.Get(g_statusMap)) {
        ScriptValue key{};
        Code_SetStringCopy(&key, "status");
        // The lookup needs the key as a script string value, which is freed right after. The entry
        // is added only when absent, so repeated calls leave one "status" entry.
        bool present = map->FindByContent(&key) != nullptr;
        Code_FreeValue(&key);
        if (!present) DS_MapAddText(g_statusMap, "status", "Not Available");
    }
    r->real = g_statusMap;
}
void F_IapFilesPurchased(ScriptValue* r, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    Code_ArgsGiven(r, argc, args, 0);
    r->real = g_filesMap;
}
void F_IapStoreStatus(ScriptValue* r, CInstance*, CInstance*, int32_t, ScriptValue*) {
    Code_SetStringCopy(r, "Not Available");
}
void F_IapProductStatus(ScriptValue* r, CInstance*, CInstance*, int32_t, ScriptValue*) {
    Code_SetStringCopy(r, "Unavailable");
}
void F_IapZero(ScriptValue* r, CInstance*, CInstance*, int32_t, ScriptValue*) { Code_SetReal(r, 0); }
void F_IapRestoreAll(ScriptValue* r, CInstance*, CInstance*, int32_t, ScriptValue*) { Code_SetReal(r, 0); }
// No purchase-event queue on this platform.
void F_IapEventQueue(ScriptValue* r, CInstance*, CInstance*, int32_t, ScriptValue*) {
    // Answers the platform's queue constant as a number.
    Code_SetReal(r, Platform_IapEventQueue);
}
