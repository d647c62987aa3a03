// Function_ActionQuery: the action built-ins of questions, script calls and inherited events,
// score, lives and health, drawing, and the remaining actions (CD audio, cursor, web page, full
// screen, snapshot, drawing colour and font).
#include "Files/Background/Background_Class.h"
#include "Files/Background/Background_Services.h"
#include "Files/Base/Common.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Function.h"
#include "Files/Debug/InputQuery.h"
#include "Files/Font/Font_Services.h"
#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics/Graphics_Primitives.h"
#include "Files/Graphics/Graphics_Profiler.h"
#include "Files/Graphics/Graphics_ScreenGrab.h"
#include "Files/Graphics/Graphics_Services.h"
#include "Files/Graphics/Graphics_Shader.h"
#include "Files/Graphics/Graphics_TextureTable.h"
#include "Files/Graphics/Graphics_Transform.h"
#include "Files/Graphics/Graphics_VertexFormat.h"
#include "Files/IO/IO_Main.h"
#include "Files/IO/Run_Score.h"
#include "Files/Language/Code_Services.h"
#include "Files/Motion/Motion_Collision.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Events.h"
#include "Files/Option/Option_Main.h"
#include "Files/Platform/Function_FileM.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Function_Action.h"
#include "Files/Run/Run_Global.h"
#include "Files/Script/Script_Main.h"
#include "Files/Sound/Sound_MCI.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Platform/MemoryManager.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Rounds the argument's real part to an int32_t with Code_RoundDouble. Resource indices,
// operations, flags and colours all pass through here, so 2.5 and 2.4 may name different
// resources.
int32_t IndexArg(const ScriptValue& v) { return Code_RoundDouble(v.real); }

// Writes 1 or 0 as a real. A question that returns before calling this leaves the result as it
// was.
void Answer(ScriptValue* result, bool yes) { Code_SetReal(result, yes ? 1 : 0); }

// The comparison of the score, lives and health questions: 1 below, 2 above, else equal.
bool Compare(double value, double against, const ScriptValue& operation) {
    // Any operation other than 1 or 2, including 0, negatives and larger numbers, tests equality.
    // For example, value 10 against 5 with operation 2 answers true, and with operation 7 answers
    // false.
    const int32_t op = IndexArg(operation);
    return op == 1 ? value < against : op == 2 ? value > against : value == against;
}

// Runs the built-in registered under name (the family that owns it keeps it to itself).
void CallRegistered(const char* name, ScriptValue* result, CInstance* self, CInstance* other, int32_t count,
                    ScriptValue* args) {
    // The call happens only when the name is found and its table entry holds a function. Otherwise
    // nothing runs and the result is left untouched.
    int32_t id = -1;
    if (Code_Function_Find(name, &id) && BuiltinFunctions[id].function)
        BuiltinFunctions[id].function(result, self, other, count, args);
}

// A real as the actions show it: whole numbers as "%d", others as "%10.2f".
std::string NumberText(double x) {
    // The buffer holds 63 characters plus the terminator, and snprintf cuts longer output to fit.
    char text[64];
    const double r = std::nearbyint(x);
    // The bound keeps the int32_t cast defined. 3.0 prints as "3" and 2.5 as "      2.50".
    // Infinity fails the bound, and NaN fails r == x, so both use "%10.2f".
    if (r == x && std::fabs(r) < 2147483648.0) std::snprintf(text, sizeof text, "%d", int32_t(r));
    else std::snprintf(text, sizeof text, "%10.2f", x);
    return text;
}

// A string argument is shown as it is, with a null string shown as empty. Any other argument goes
// through NumberText.
std::string ValueText(const ScriptValue& v) {
    if (Code_ArgIsString(v)) return v.str ? v.str : "";
    return NumberText(v.real);
}

// Caption followed by the number, drawn at the (relative) position.
void DrawCaptioned(CInstance* self, const ScriptValue* args, int32_t number) {
    // A null caption counts as empty. The number is appended with std::to_string, so the caption
    // "Score: " and 120 give "Score: 120".
    const char* caption = Code_ArgText(args[2]);
    std::string text = std::string(caption ? caption : "") + std::to_string(number);
    Graphics_DrawText(Action_RelativeX(self, args[0]), Action_RelativeY(self, args[1]), text.c_str(), -1, -1);
}

// The four corners of the drawing actions' shapes, each relative when the flag is set.
struct Corners {
    float x1, y1, x2, y2;
};
// Arguments 0 to 3 become x1, y1, x2, y2, in that order. Each one goes through the relative
// helpers independently.
Corners CornersOf(CInstance* self, const ScriptValue* args) {
    return {Action_RelativeX(self, args[0]), Action_RelativeY(self, args[1]), Action_RelativeX(self, args[2]),
            Action_RelativeY(self, args[3])};
}

// Needs a non-null self, because both collision calls test self at the position; every caller
// checks self first.
bool IsEmpty(CInstance* self, const ScriptValue* args) {
    const float x = Action_RelativeX(self, args[0]), y = Action_RelativeY(self, args[1]);
    // A non-zero third argument picks Collision_PlaceEmpty and zero picks Collision_PlaceFree.
    return IndexArg(args[2]) != 0 ? Collision_PlaceEmpty(self, x, y) : Collision_PlaceFree(self, x, y);
}

} // namespace

// ---- Questions ------------------------------------------------------------------------------------

void F_ActionIfEmpty(ScriptValue* result, CInstance* self, CInstance*, int32_t count, ScriptValue* args) {
    // Without a self, or with too few arguments, no answer is written.
    if (Code_ArgsGiven(result, count, args, 3) && self) Answer(result, IsEmpty(self, args));
}

void F_ActionIfCollision(ScriptValue* result, CInstance* self, CInstance*, int32_t count, ScriptValue* args) {
    // Uses the same test as the empty question with the answer negated, so the two actions are
    // exact opposites for the same arguments.
    if (Code_ArgsGiven(result, count, args, 3) && self) Answer(result, !IsEmpty(self, args));
}

void F_ActionIfObject(ScriptValue* result, CInstance* self, CInstance*, int32_t count, ScriptValue* args) {
    // The first argument is the object index; the position in arguments 1 and 2 honours the
    // relative flag.
    if (Code_ArgsGiven(result, count, args, 3) && self)
        Answer(result, Collision_PlaceMeeting(self, IndexArg(args[0]), Action_RelativeX(self, args[1]),
                                              Action_RelativeY(self, args[2])));
}

void F_ActionIfNumber(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    // Counts the instances of the object in the first argument and compares that count with the
    // second argument, using the operation in the third.
    if (Code_ArgsGiven(result, count, args, 3))
        Answer(result, Compare(Instance_Number(IndexArg(args[0])), args[1].real, args[2]));
}

void F_ActionIfDice(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 1)) return;
    const double sides = args[0].real;
    // Sides that are not above 1 (such as 1, 0, negatives or NaN) always answer true.
    if (!(sides > 1)) return Answer(result, true);
    // Scales the sides by 1000, so six sides gives n = 6000 and the answer is true when
    // Random_NextInt(6000) draws 1000 or less. n <= 0 covers a rounded product that does not come
    // out positive.
    const int32_t n = Code_RoundDouble(sides * 1000);
    Answer(result, n <= 0 || Random_NextInt(n) <= 1000);
}

void F_ActionIfMouse(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 1)) return;
    const int32_t button = IndexArg(args[0]);
    // For buttons 1 to 3, the answer is true when that button is down or was released, both read
    // on device 0.
    if (button >= 1 && button <= 3)
        return Answer(result, IO_MouseButtonDown(button, 0) || IO_MouseButtonReleased(button, 0));
    // Any other button value answers true only when IO_GetMouseButton(0) reports 0.
    Answer(result, IO_GetMouseButton(0) == 0);
}

void F_ActionIfAligned(ScriptValue* result, CInstance* self, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 2) || !self) return;
    // A snap that is not positive (zero, negative or NaN) counts as aligned on that axis.
    // Otherwise the coordinate must lie within 0.001 of the nearest multiple. For example, x =
    // 64.0005 with snap 32 rounds to 2 * 32 = 64, which is off by 0.0005, so it is aligned.
    auto aligned = [](double at, double snap) {
        return !(snap > 0) || std::fabs(at - std::nearbyint(at / snap) * snap) < 0.001;
    };
    // Both axes must be aligned, and each is tested against its own snap argument.
    Answer(result, aligned(self->x, args[0].real) && aligned(self->y, args[1].real));
}

void F_ActionIfQuestion(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 1)) return;
    // A non-string argument becomes empty text. The text is duplicated because
    // Common_HashToNewline edits it in place, and the copy keeps the argument's own string
    // untouched.
    char* text = MM_STRDUP(Code_ArgIsString(args[0]) && args[0].str ? args[0].str : "");
    Common_HashToNewline(text);
    Answer(result, Dialog_ShowQuestion("", text));
    // The copy is freed once the dialog has returned its answer.
    MemoryManager_Free(text);
    // Input state is cleared after the dialog has closed.
    IO_Clear();
}

void F_ActionIfVariable(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 3)) return;
    const bool text = Code_ArgIsString(args[0]);
    // A string compared with a number raises a runtime error and writes no answer.
    if (text != Code_ArgIsString(args[1])) return Code_Error_ShowRuntime("Cannot compare arguments.", false);
    double d;
    if (text) {
        // Null strings compare as empty. strcmp's result is reduced to -1, 0 or 1, so "apple"
        // against "banana" gives -1 and operation 1 answers true.
        const int c = std::strcmp(args[0].str ? args[0].str : "", args[1].str ? args[1].str : "");
        d = c < 0 ? -1 : c > 0 ? 1 : 0;
    } else {
        d = args[0].real - args[1].real;
    }
    // Operation 1 tests less, 2 greater, 3 less or equal and 4 greater or equal. Any other value
    // tests equality.
    switch (IndexArg(args[2])) {
    case 1: return Answer(result, d < 0);
    case 2: return Answer(result, d > 0);
    case 3: return Answer(result, d <= 0);
    case 4: return Answer(result, d >= 0);
    default: return Answer(result, d == 0);
    }
}

void F_ActionIf(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    // Copies the expression's value, string or real, into the result unchanged.
    if (Code_ArgsGiven(result, count, args, 1)) Code_CopyValue(result, &args[0]);
}

// ---- Scripts and inherited events -----------------------------------------------------------------

void F_ActionExecuteScript(ScriptValue* result, CInstance* self, CInstance* other, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 6)) return;
    // The script reads its five arguments; argument_count reads as before once it is done.
    const int32_t saved = ScriptArgumentCount;
    ScriptArgumentCount = 5;
    // The first argument is the script index, and arguments 1 to 5 are passed to it. The script's
    // return value becomes this action's result.
    Script_ExecuteFor(IndexArg(args[0]), self, other, 5, args + 1, result);
    ScriptArgumentCount = saved;
}

void F_ActionInherited(ScriptValue* result, CInstance* self, CInstance* other, int32_t count, ScriptValue* args) {
    // Calls whatever is registered as event_inherited, with no arguments. If nothing is registered
    // under that name, the action does nothing.
    if (Code_ArgsGiven(result, count, args, 0)) CallRegistered("event_inherited", result, self, other, 0, nullptr);
}

void F_ActionDrawVariable(ScriptValue* result, CInstance* self, CInstance*, int32_t count, ScriptValue* args) {
    // Draws the value of the first argument, text or number, at the position given by the next
    // two.
    if (Code_ArgsGiven(result, count, args, 3))
        Graphics_DrawText(Action_RelativeX(self, args[1]), Action_RelativeY(self, args[2]), ValueText(args[0]).c_str(),
                          -1, -1);
}

// ---- Score, lives and health ------------------------------------------------------------------------

void F_ActionSetScore(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 1)) return;
    const int32_t value = IndexArg(args[0]);
    // A relative change is summed in 64 bits and then cast back. For example, score 100 with
    // relative -30 gives 70; without the relative flag the score becomes the value itself.
    RunGlobal.score = Action_RelativeFlag ? int32_t(int64_t(RunGlobal.score) + value) : value;
}

void F_ActionIfScore(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    // The score is compared with the first argument using the operation in the second.
    if (Code_ArgsGiven(result, count, args, 2)) Answer(result, Compare(RunGlobal.score, args[0].real, args[1]));
}

void F_ActionDrawScore(ScriptValue* result, CInstance* self, CInstance*, int32_t count, ScriptValue* args) {
    // The third argument is the caption drawn before the score.
    if (Code_ArgsGiven(result, count, args, 3)) DrawCaptioned(self, args, RunGlobal.score);
}

void F_ActionHighscoreShow(ScriptValue* result, CInstance* self, CInstance* other, int32_t count, ScriptValue* args) {
    // Eleven arguments must be given even though none is read. Without a room, nothing is shown.
    if (!Code_ArgsGiven(result, count, args, 11) || !Run_Room) return;
    // Builds a 200 by 200 box centred on the room. A 640 by 480 room gives the box (220, 140) to
    // (420, 340).
    const int32_t cx = Run_Room->m_width / 2, cy = Run_Room->m_height / 2;
    ScriptValue box[4] = {};
    box[0].real = cx - 100;
    box[1].real = cy - 100;
    box[2].real = cx + 100;
    box[3].real = cy + 100;
    CallRegistered("draw_highscore", result, self, other, 4, box);
}

void F_ActionHighscoreClear(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (Code_ArgsGiven(result, count, args, 0)) HighscoreClear();
}

void F_ActionSetLife(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 1)) return;
    const int32_t before = RunGlobal.lives, value = IndexArg(args[0]);
    RunGlobal.lives = Action_RelativeFlag ? int32_t(int64_t(before) + value) : value;
    // The event runs only when lives cross from above 0 to 0 or below. Going from 1 to 0 fires it;
    // setting -1 when lives are already 0 does not.
    if (before > 0 && RunGlobal.lives <= 0) PerformEventAll(7, 6);
}

void F_ActionIfLife(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (Code_ArgsGiven(result, count, args, 2)) Answer(result, Compare(RunGlobal.lives, args[0].real, args[1]));
}

void F_ActionDrawLife(ScriptValue* result, CInstance* self, CInstance*, int32_t count, ScriptValue* args) {
    if (Code_ArgsGiven(result, count, args, 3)) DrawCaptioned(self, args, RunGlobal.lives);
}

void F_ActionDrawLifeImages(ScriptValue* result, CInstance* self, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 3)) return;
    // A missing sprite silently draws nothing, unlike the sprite drawing action, which raises an
    // error.
    CSprite* sprite = Sprite_Data(IndexArg(args[2]));
    if (!sprite) return;
    const float x = Action_RelativeX(self, args[0]), y = Action_RelativeY(self, args[1]);
    // Draws frame 0 once per life, from left to right, spaced by the sprite's width. Three lives
    // with a width of 16, starting from x 10, land at 10, 26 and 42. Zero or negative lives draw
    // nothing.
    for (int32_t i = 0; i < RunGlobal.lives; ++i)
        sprite->DrawExt(0, x + float(i) * float(sprite->width), y, 1, 1, 0, 0xFFFFFF, 1);
}

void F_ActionSetHealth(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 1)) return;
    // Health is a double, so fractional changes keep their fraction, unlike lives and score.
    const double before = RunGlobal.health;
    RunGlobal.health = Action_RelativeFlag ? before + args[0].real : args[0].real;
    // Like lives, the event fires only on the crossing from positive health to zero or below.
    if (before > 0 && RunGlobal.health <= 0) PerformEventAll(7, 9);
}

void F_ActionIfHealth(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (Code_ArgsGiven(result, count, args, 2)) Answer(result, Compare(RunGlobal.health, args[0].real, args[1]));
}

void F_ActionDrawHealth(ScriptValue* result, CInstance* self, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 6)) return;
    // Per bar argument: the back colour, then the bar's colours at 0, 50 and 100.
    static const int32_t kBars[18][4] = {
        {0, 0x0000FF, 0x00FFFF, 0x00FF00}, {0x000000, 0x000000, 0x808080, 0xFFFFFF},
        {0x808080, 0, 0, 0},               {0xC0C0C0, 0x808080, 0x808080, 0x808080},
        {0xFFFFFF, 0xC0C0C0, 0xC0C0C0, 0xC0C0C0}, {0x000080, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF},
        {0x008000, 0x000080, 0x000080, 0x000080}, {0x008080, 0x008000, 0x008000, 0x008000},
        {0x800000, 0x008080, 0x008080, 0x008080}, {0x800080, 0x800000, 0x800000, 0x800000},
        {0x808000, 0x800080, 0x800080, 0x800080}, {0x0000FF, 0x808000, 0x808000, 0x808000},
        {0x00FF00, 0x0000FF, 0x0000FF, 0x0000FF}, {0x00FFFF, 0x00FF00, 0x00FF00, 0x00FF00},
        {0xFF0000, 0x00FFFF, 0x00FFFF, 0x00FFFF}, {0xFF00FF, 0xFF0000, 0xFF0000, 0xFF0000},
        {0xFFFF00, 0xFF00FF, 0xFF00FF, 0xFF00FF}, {0x000000, 0xFFFF00, 0xFFFF00, 0xFFFF00},
    };
    // Used for any bar index outside 0 to 17, which sets all four colours to 0.
    static const int32_t kOther[4] = {0, 0, 0, 0};
    const int32_t bar = IndexArg(args[5]);
    const int32_t* colours = bar >= 0 && bar < 18 ? kBars[bar] : kOther;
    const Corners c = CornersOf(self, args);
    // Health is passed in single precision. The fifth argument is read as a flag and the corners
    // come from the first four arguments.
    Graphics_DrawHealthbar(c.x1, c.y1, c.x2, c.y2, float(RunGlobal.health), colours[0], colours[1], colours[2],
                           colours[3], 0, Code_ArgFlag(args[4]), true);
}

void F_ActionSetCaption(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 6)) return;
    // Each show flag is true only when its argument rounds to exactly 1, so 2 hides that part.
    RunGlobal.captionSet = 1;
    // Frees the old caption before storing a copy of the new one. When there is no text, the field
    // is left null.
    auto caption = [](char** field, const ScriptValue& v) {
        MemoryManager_Free(*field);
        const char* text = Code_ArgText(v);
        *field = text ? MM_STRDUP(text) : nullptr;
    };
    RunGlobal.showScore = IndexArg(args[0]) == 1;
    caption(&RunGlobal.captionScore, args[1]);
    RunGlobal.showLives = IndexArg(args[2]) == 1;
    caption(&RunGlobal.captionLives, args[3]);
    RunGlobal.showHealth = IndexArg(args[4]) == 1;
    caption(&RunGlobal.captionHealth, args[5]);
}

// ---- Drawing ------------------------------------------------------------------------------------------

void F_ActionDrawSprite(ScriptValue* result, CInstance* self, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 4)) return;
    CSprite* sprite = Sprite_Data(IndexArg(args[0]));
    if (!sprite) return Code_Error_ShowRuntime("Trying to draw a non-existing sprite.", false);
    // A negative subimage with a self uses self's image_index instead. The value is floored, so
    // image_index 2.7 draws frame 2. A non-finite or out-of-range frame draws frame 0.
    const double subimage = args[3].real < 0 && self ? double(self->image_index) : args[3].real;
    const double frame = std::floor(subimage);
    sprite->DrawExt(std::isfinite(frame) && std::fabs(frame) < 2147483647.0 ? int32_t(frame) : 0,
                    Action_RelativeX(self, args[1]), Action_RelativeY(self, args[2]), 1, 1, 0, 0xFFFFFF, 1);
}

void F_ActionDrawBackground(ScriptValue* result, CInstance* self, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 4)) return;
    CBackground* back = Background_Data(IndexArg(args[0]));
    if (!back) return Code_Error_ShowRuntime("Trying to draw a non-existing background.", false);
    // The fourth argument turns tiling on or off for both axes together.
    const bool tiled = Code_ArgFlag(args[3]);
    // The room's size bounds the tiled drawing. Without a room, both width and height are 0.
    const float width = Run_Room ? float(Run_Room->m_width) : 0, height = Run_Room ? float(Run_Room->m_height) : 0;
    back->DrawTiled(Action_RelativeX(self, args[1]), Action_RelativeY(self, args[2]), 1, 1, tiled, tiled, 0, 0, width,
                    height, 0xFFFFFF, 1);
}

void F_ActionDrawText(ScriptValue* result, CInstance* self, CInstance*, int32_t count, ScriptValue* args) {
    if (Code_ArgsGiven(result, count, args, 3))
        Graphics_DrawText(Action_RelativeX(self, args[1]), Action_RelativeY(self, args[2]), ValueText(args[0]).c_str(),
                          -1, -1);
}

void F_ActionDrawTextTransformed(ScriptValue* result, CInstance* self, CInstance*, int32_t count, ScriptValue* args) {
    // Arguments 3 to 5 are passed through as floats, after the position and before nothing else.
    if (Code_ArgsGiven(result, count, args, 6))
        Graphics_DrawTextTransformed(Action_RelativeX(self, args[1]), Action_RelativeY(self, args[2]),
                                     ValueText(args[0]).c_str(), -1, -1, Code_ArgFloat(args[3]),
                                     Code_ArgFloat(args[4]), Code_ArgFloat(args[5]));
}

void F_ActionDrawRectangle(ScriptValue* result, CInstance* self, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 5)) return;
    const Corners c = CornersOf(self, args);
    // The fifth argument is read as a flag and passed straight to the rectangle call.
    Graphics_DrawRectangle(c.x1, c.y1, c.x2, c.y2, Code_ArgFlag(args[4]));
}

void F_ActionDrawGradientHor(ScriptValue* result, CInstance* self, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 6)) return;
    const Corners c = CornersOf(self, args);
    const int32_t c1 = IndexArg(args[4]), c2 = IndexArg(args[5]);
    // The colour order c1, c2, c2, c1 is the only difference from the vertical gradient's c1, c1,
    // c2, c2.
    Graphics_DrawRectangleColour(c.x1, c.y1, c.x2, c.y2, c1, c2, c2, c1, false);
}

void F_ActionDrawGradientVert(ScriptValue* result, CInstance* self, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 6)) return;
    const Corners c = CornersOf(self, args);
    const int32_t c1 = IndexArg(args[4]), c2 = IndexArg(args[5]);
    Graphics_DrawRectangleColour(c.x1, c.y1, c.x2, c.y2, c1, c1, c2, c2, false);
}

void F_ActionDrawEllipse(ScriptValue* result, CInstance* self, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 5)) return;
    const Corners c = CornersOf(self, args);
    // The fifth argument is tested as a float, so any value from 0.5 upward sets the flag.
    Graphics_DrawEllipse(c.x1, c.y1, c.x2, c.y2, Code_ArgFloat(args[4]) >= 0.5f);
}

void F_ActionDrawEllipseGradient(ScriptValue* result, CInstance* self, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 6)) return;
    const Corners c = CornersOf(self, args);
    // The two colours come from arguments 4 and 5, rounded. The final flag is always false here.
    Graphics_DrawEllipseColour(c.x1, c.y1, c.x2, c.y2, IndexArg(args[4]), IndexArg(args[5]), false);
}

void F_ActionDrawLine(ScriptValue* result, CInstance* self, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 4)) return;
    const Corners c = CornersOf(self, args);
    Graphics_DrawLine(c.x1, c.y1, c.x2, c.y2);
}

void F_ActionDrawArrow(ScriptValue* result, CInstance* self, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 5)) return;
    const Corners c = CornersOf(self, args);
    // The fifth argument is passed as a float.
    Graphics_DrawArrow(c.x1, c.y1, c.x2, c.y2, Code_ArgFloat(args[4]));
}

void F_ActionColour(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (Code_ArgsGiven(result, count, args, 1)) Graphics_SetColour(IndexArg(args[0]));
}

void F_ActionFont(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 2)) return;
    Graphics_SetFont(IndexArg(args[0]));
    // The second argument sets horizontal alignment in the same call that sets the font from the
    // first.
    Graphics_SetHalign(IndexArg(args[1]));
}

// ---- Other actions --------------------------------------------------------------------------------------

void F_ActionCdPlay(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    // The two arguments are rounded and passed in order.
    if (Code_ArgsGiven(result, count, args, 2)) CD_Play(IndexArg(args[0]), IndexArg(args[1]));
}

void F_ActionCdStop(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (Code_ArgsGiven(result, count, args, 0)) CD_Stop();
}

void F_ActionCdPause(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (Code_ArgsGiven(result, count, args, 0)) CD_Pause();
}

void F_ActionCdResume(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (Code_ArgsGiven(result, count, args, 0)) CD_Resume();
}

void F_ActionCdPresent(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    // Reports the CD call's answer as 1 or 0, the same way as the playing question below.
    if (Code_ArgsGiven(result, count, args, 0)) Answer(result, CD_Present());
}

void F_ActionCdPlaying(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (Code_ArgsGiven(result, count, args, 0)) Answer(result, CD_IsPlaying());
}

void F_ActionSetCursor(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 2)) return;
    constexpr int32_t kDefaultCursor = 0, kNoCursor = -1;
    // The sprite index is stored as given, and the shown cursor is switched to 0 or -1 according
    // to the flag in the second argument.
    RunGlobal.cursorSprite = IndexArg(args[0]);
    Options.showCursor = Code_ArgFlag(args[1]);
    Graphics_SetCursor(Options.showCursor ? kDefaultCursor : kNoCursor);
}

void F_ActionWebpage(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 1)) return;
    const char* url = Code_ArgText(args[0]);
    // A runtime error is shown both when the argument has no text and when the shell call fails.
    if (!url || !File_ShellExecute(url)) Code_Error_ShowRuntime("Failed to open the webpage.", false);
}

void F_ActionFullscreen(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 1)) return;
    const int32_t action = IndexArg(args[0]);
    // Action 1 selects windowed mode and 2 full screen. Any other value toggles the current mode.
    Graphics_SetFullScreen(action == 1 ? false : action == 2 ? true : !Graphics_IsFullScreen());
}

void F_ActionSnapshot(ScriptValue* result, CInstance* self, CInstance* other, int32_t count, ScriptValue* args) {
    // Forwards only the first argument to F_ScreenSave, and its result becomes this action's
    // result.
    if (Code_ArgsGiven(result, count, args, 1)) F_ScreenSave(result, self, other, 1, args);
}
