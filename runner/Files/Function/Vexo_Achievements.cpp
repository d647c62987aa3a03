// Vexo_Achievements: the achievement built-ins. Posting goes straight to the platform's
// service; this platform has none (achievement_available answers 0), so the posts only check
// their arguments.
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Function/Vexo_Functions.h"
#include "Files/IO/IO_Achievement.h"

namespace {
#define ACHIEVEMENT_BUILTIN(name) void name(ScriptValue* r, CInstance*, CInstance*, int32_t argc, ScriptValue* a)

// result 0; false (after the report) when argc is not n.
bool Counted(ScriptValue* r, int32_t argc, int32_t n) {
    Code_SetReal(r, 0);
    if (argc == n) return true;
    Code_Error_ShowRuntime("Illegal argument count", false);
    return false;
}
// A name and a number: the two arguments of the posts.
bool NameAndNumber(ScriptValue* r, int32_t argc, const ScriptValue* a) {
    if (!Counted(r, argc, 2)) return false;
    if (a && Code_ArgIsString(a[0]) && Code_ArgIsReal(a[1])) return true;
    Code_Error_ShowRuntime("Illegal argument type", false);
    return false;
}
} // namespace

// The service's own operations: a login, an achievement post (the value as a float) and a
// score post; the service is never there on this platform, so they are never reached.
void Platform_LoginAchievements() {}
void Platform_PostAchievement(const char*, float) {}
void Platform_PostScore(const char*, int32_t) {}

ACHIEVEMENT_BUILTIN(F_AchievementLogin) {
    (void)a;
    if (Counted(r, argc, 0)) Platform_LoginAchievements();
}
ACHIEVEMENT_BUILTIN(F_AchievementLogout) {
    (void)a;
    Counted(r, argc, 0);
}
ACHIEVEMENT_BUILTIN(F_AchievementAvailable) {
    (void)a;
    if (Counted(r, argc, 0)) r->real = Achievement_IsAvailable() ? 1 : 0;
}
ACHIEVEMENT_BUILTIN(F_AchievementPost) {
    if (NameAndNumber(r, argc, a) && Achievement_IsAvailable())
        Platform_PostAchievement(a[0].str ? a[0].str : "", float(a[1].real));
}
ACHIEVEMENT_BUILTIN(F_AchievementPostScore) {
    if (NameAndNumber(r, argc, a) && Achievement_IsAvailable())
        Platform_PostScore(a[0].str ? a[0].str : "", Code_TruncToInt(a[1].real));
}
ACHIEVEMENT_BUILTIN(F_AchievementMapAchievement) {
    (void)a;
    Counted(r, argc, 2);
}
ACHIEVEMENT_BUILTIN(F_AchievementMapLeaderboard) {
    (void)a;
    Code_SetReal(r, 0);
    if (argc != 2 && argc != 3) Code_Error_ShowRuntime("Illegal argument count", false);
}
ACHIEVEMENT_BUILTIN(F_AchievementLoginStatus) {
    (void)a;
    Counted(r, argc, 0); // the service's online state: never online here
}
#undef ACHIEVEMENT_BUILTIN
