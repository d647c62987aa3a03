// Function_Resource: the resource built-in table in its order, and the two lookups of a
// resource by its name.
#include "Files/Runner/Function_Resource.h"
#include "Files/Background/Background_Services.h"
#include "Files/Background/Function_Background.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Function.h"
#include "Files/Font/Font_Services.h"
#include "Files/Language/Code_Constant.h"
#include "Files/Object/Object_Main.h"
#include "Files/Path/Path_Main.h"
#include "Files/Room/Room_Registry.h"
#include "Files/Script/Script_Main.h"
#include "Files/Sound/Sound_Services.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Files/TimeLine/TimeLine_Main.h"

namespace {

// The one string argument of the lookups; null for anything else.
const char* NameArgument(int32_t count, const ScriptValue* args) {
    return count == 1 && args ? Code_ArgText(args[0]) : nullptr;
}

int32_t SoundFind(const char* name) {
    int32_t index = Sound_FindByName(name);
    return index >= 0 ? index : Audio_FindByName(name);
}

void F_AssetGetIndex(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    Code_SetReal(result, -1);
    const char* name = NameArgument(count, args);
    ScriptValue found{};
    if (name && Code_Constant_Find(name, &found)) *result = found;
}

void F_AssetGetType(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    Code_SetReal(result, -1);
    const char* name = NameArgument(count, args);
    if (!name) return;
    static const struct {
        int32_t (*find)(const char*);
        int32_t kind;
    } kinds[] = {{Object_Find, 0}, {Sprite_Find, 1},   {SoundFind, 2},     {Background_Find, 4}, {Path_Find, 5},
                 {Font_Find, 7},   {TimeLine_Find, 8}, {Script_Find, 6},   {Room_Find, 3}};
    for (const auto& k : kinds)
        if (k.find(name) >= 0) return (void)Code_SetReal(result, k.kind);
}

} // namespace

// The resource families in their order: sprites, backgrounds, sounds, fonts, scripts, paths,
// time lines, objects, rooms, then the asset lookups.
void Resource_RegisterFunctions() {
    Sprite_RegisterFunctions();
    Background_RegisterFunctions();
    Sound_RegisterResourceFunctions();
    Font_RegisterFunctions();
    Script_RegisterFunctions();
    Path_RegisterFunctions();
    TimeLine_RegisterFunctions();
    Object_RegisterFunctions();
    Room_RegisterFunctions();
    static const BuiltinRegistration assets[] = {
        {"asset_get_index", F_AssetGetIndex, 1},
        {"asset_get_type", F_AssetGetType, 1},
    };
    Code_Function_AddAll(assets);
}
