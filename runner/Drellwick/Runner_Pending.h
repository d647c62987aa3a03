// Runner_Pending: the start-up, frame and shut-down calls into runtime and world modules
// that are not written yet. Each is the least the caller needs; a module that lands moves
// its functions out of here into its own files, and the callers do not change.
#pragma once
#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Execute.h"
#include "Files/Code/Code_Native.h"
#include "Files/Code/Code_Function.h"
#include "Files/Function/Function_Game.h"
#include "Files/Function/Function_Misc.h"
#include "Files/Run/Run_EventName.h"
#include "Files/Run/Run_Score.h"
#include "Files/Object/Instance_Main.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Object/Object_Events.h"
#include "Files/Object/Object_Main.h"
#include "Files/Path/Path_Main.h"
#include "Files/Script/Script_Main.h"
#include "Files/TimeLine/TimeLine_Main.h"
#include "Files/Room/Room_Registry.h"
#include "Files/Run/Run_Room.h"
#include "Files/Run/Run_PendingLists.h"
#include "Files/Run/Run_Step.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Variable/Variable_Global.h"
#include "Files/Variable/Variable_Instance.h"
#include "Files/Variable/Variable_Main.h"

#include <cstddef>
#include <cstdint>

// Script runtime
// The running script's 16 argument values (argument0 to argument15) and their count.
extern ScriptValue ScriptArgumentSlots[16];
extern int32_t ScriptArgumentCount;
// At exit: the argument values' blocks released.
void Code_FreeArgumentSlots();
void VM_ResetBreakpoints();
void Library_FreeInitCode();

// The relative flag of the action built-ins (argument_relative).
extern bool Action_RelativeFlag;

// World
void Path_ClearDrawState();
void Grid_FreeAll();
void Background_FreeAll();
void Font_FreeAll();
void Background_InitTextures();
void Sprite_InitTextures();
void Font_InitTextures();

// Built-in families registered by InitDWLFunctions.
void Action_RegisterFunctions();
void Resource_RegisterFunctions();
void Physics_RegisterFunctions();

// Motion planning and grids (the mp_ built-ins) are not written yet: the stand-in built-in
// gives 0. Room transitions are not drawn yet: no kind can be defined or exists.
void F_MotionPlanningPending(ScriptValue* result, CInstance* self, CInstance* other, int32_t argumentCount,
                             ScriptValue* arguments);
bool Transition_Define(int32_t kind, const char* scriptName);
bool TransFunctionExists(int32_t kind);

// What the run-time error report reads of modules not written yet (Code_Error_Source holds
// the first four). No bytecode runs: there is no place, no caller and no variable list.
bool VM_ErrorRunning(CodeErrorPlace* current, int32_t* callDepth, int32_t* contextLine);
bool VM_ErrorCaller(int32_t n, CodeErrorPlace* frame);
bool Variable_ErrorHasList(CodeErrorList list);
void Variable_ErrorDumpList(CodeErrorList list, tagIConsole* console);
// Resources by name (the constants resolve a name as a resource index first): none yet (-1).
int32_t Background_Find(const char* name);
// The background registry as background_width and background_height read it: no
// backgrounds yet (their sizes read 0).
bool Background_Exists(int32_t index);
int32_t Background_GetWidth(int32_t index);
int32_t Background_GetHeight(int32_t index);
int32_t Font_Find(const char* name);

// Resource loading: stand-ins for what the loader and the options record call in modules
// that are not written yet (file mapping, the INI reader, the registries the chunk pass
// empties, textures).
// Bundle-area files: a name is made absolute against the current folder.
char* LoadSave_MapToBundle(char* out, int32_t outSize, const char* name);
bool LoadSave_BundleFileExists(const char* name);
// The operand size of a bytecode type (taken modulo 16): 8 for 0 and 3; 4 for 1, 2, 4, 5, 6.
int32_t Disasm_OperandSize(int32_t type);

// An INI document read whole: sections of key = value lines.
class IniFile {
public:
    struct Key {
        Key* next;
        char* key;
        char* value;
    };
    // Reads the file; with log, prints "%s file contents: %s\n" with the name and the text.
    IniFile(const char* fileName, bool log);
    ~IniFile();
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;
    // The first key of that name in that section (names compared with case), or null.
    Key* FindKey(const char* section, const char* key);
    // The key's value as an integer (its leading digits), or fallback when it is missing.
    int32_t ReadInt(const char* section, const char* key, int32_t fallback);

private:
    struct Section {
        Section* next;
        char* name;
        Key* keys;
    };
    Section* m_sections = nullptr;
};
int32_t IO_LoadVirtualButtons(IniFile* ini);
void Platform_SetOrientations(bool landscape, bool portrait, bool landscapeFlipped, bool portraitFlipped);

void Graphics_SetWindowColour(int32_t colour);
int32_t Graphics_GetWindowColour();
// A texture from one page image of the resource file; here only the next slot's id.
int32_t Texture_CreateFromData(const uint8_t* image, int32_t size, int32_t ignored, int32_t flags);

void Sound_Clear();
void Background_Clear();
void Font_Clear();

// Room change: what it calls in modules not written yet (drawing, input, effects, action
// libraries, extensions). Each does nothing; the extension calls succeed.
void Library_RunInitCode();
bool Extension_InitFunctions();
bool Extension_FinalFunctions();
void Graphics_SetCursor(int32_t cursor);
void IO_ClearVirtualButtons();
void Effect_Clear();
void Room_FitScreenSize();
void Run_DrawViews();

// The step's calls into game save and load and the physics world.
// A game load queued by game_load: carried out at the start of the next step.
void ProcessQueuedLoad();
// Steps the room's physics world (true when it stepped).
bool Physics_StepWorld(class CRoom* room, bool hasPath);
