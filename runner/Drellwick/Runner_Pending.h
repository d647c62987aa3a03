// Runner_Pending: the start-up, frame and shut-down calls into runtime and world modules
// that are not written yet. Each is the least the caller needs; a module that lands moves
// its functions out of here into its own files, and the callers do not change.
#pragma once
#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Object/Instance_Main.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Object/Object_Main.h"
#include "Files/Run/Run_PendingLists.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Variable/Variable_Main.h"

#include <cstddef>
#include <cstdint>

// Script runtime
void Code_FreeArgumentSlots();
void VM_ResetBreakpoints();
void Library_FreeInitCode();

class CInstance;
struct ScriptValue;
// Compiled code objects: code bound to a code index of the resource file (the game's native
// functions), or script text (it compiles, and runs nothing, until the compiler lands).
class CCode {
public:
    static void* operator new(size_t size);
    static void operator delete(void* p);
    CCode(const char* text, bool expression);
    CCode(int32_t index, bool expression);
    bool Compile(const char* name);
    const char* m_text = nullptr; // not owned
    int32_t m_index = -1;
    bool m_expression = false;
};
// Runs code for (self, other): a code index runs the game's native event function of that
// index; false when the index names no function.
bool Code_ExecuteOrReport(CInstance* self, CInstance* other, CCode* code, ScriptValue* result);
// The relative flag of the action built-ins (argument_relative).
extern bool Action_RelativeFlag;

// World
void Path_ClearDrawState();
void Highscore_Init();
void Highscore_LoadFile();
void Highscore_SaveIfChanged();
void Run_Step();
void StartGame();
void EndGame();
void Run_EndRoom(bool gameEnd);
void Run_GotoRoom(int room, bool first);
bool Script_Prepare();
bool TimeLine_Prepare();
bool Room_Prepare();
void Script_FreeAll();
void Grid_FreeAll();
void Room_FreeAll();
void Runner_FreeCarriedInstances();
void Background_FreeAll();
void Font_FreeAll();
void Background_InitTextures();
void Sprite_InitTextures();
void Font_InitTextures();

// Built-in families registered by InitDWLFunctions.
void Game_RegisterFunctions();
void Action_RegisterFunctions();
void Resource_RegisterFunctions();
void Misc_RegisterFunctions();
void Physics_RegisterFunctions();

// A fatal run-time error of native code: the run-time report, then the process ends with 255
// (the real one returns while the debugger evaluates an expression, so callers carry on after it).
void VM_ScriptError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// What the run-time error report reads of modules not written yet (Code_Error_Source holds
// the first four). No bytecode runs: there is no place, no caller and no variable list.
bool VM_ErrorRunning(CodeErrorPlace* current, int32_t* callDepth, int32_t* contextLine);
bool VM_ErrorCaller(int32_t n, CodeErrorPlace* frame);
bool Variable_ErrorHasList(CodeErrorList list);
void Variable_ErrorDumpList(CodeErrorList list, tagIConsole* console);
// Names in the report's headline and in compile labels: no event names or time lines yet, so
// every name reads as an unknown event's or a missing resource's does ("<Unknown Event>",
// "<undefined>").
const char* EventName_Full(int32_t type, int32_t subtype);
const char* EventName_Short(int32_t type, int32_t subtype);
const char* TimeLine_Name(int32_t index);
// Resources by name (the constants resolve a name as a resource index first): none yet (-1).
int32_t Script_Find(const char* name);
int32_t Background_Find(const char* name);
int32_t Path_Find(const char* name);
int32_t Font_Find(const char* name);
int32_t TimeLine_Find(const char* name);
int32_t Room_Find(const char* name);

// Resource loading: stand-ins for what the loader and the options record call in modules
// that are not written yet (file mapping, the INI reader, the registries the chunk pass
// empties, textures).
// Keeps the working-directory text (the game path's folder) and prints it framed by rules.
void Variable_BuiltIn_InitWorkingDirectory(const char* gamePath);
const char* Variable_BuiltIn_WorkingDirectory();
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
void Path_Clear();
void Script_Clear();
void Font_Clear();
void TimeLine_Clear();
void Room_Clear();
void Tile_SetIdCounter(int32_t id);
// The room order from the header record (the loader has checked that it fits).
bool Room_ReadOrder(const uint8_t* header, int32_t version);
