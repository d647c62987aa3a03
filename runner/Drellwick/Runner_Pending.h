// Runner_Pending: the start-up, frame and shut-down calls into runtime and world modules
// that are not written yet. Each is the least the caller needs; a module that lands moves
// its functions out of here into its own files, and the callers do not change.
#pragma once
#include <cstdint>

// Script runtime
void Code_Constant_InitBuiltins();
bool Code_Constant_Prepare();
void Code_Constant_Free();
void Variable_BuiltIn_Init();
void Variable_Init();
void Variable_Free();
void Code_Function_Free();
void Code_FreeArgumentSlots();
void Code_Error_InstallAssertCallback();
void VM_ResetBreakpoints();
void Library_FreeInitCode();
// A modal message box with the game's caption.
void Code_ShowMessageBox(const char* text);

// World
void Path_ClearDrawState();
void Highscore_Init();
void Highscore_LoadFile();
void Highscore_SaveIfChanged();
void Run_ClearPendingLists();
void Run_Step();
void StartGame();
void EndGame();
void Run_EndRoom(bool gameEnd);
void Run_GotoRoom(int room, bool first);
bool Script_Prepare();
bool TimeLine_Prepare();
bool Object_Prepare();
bool Room_Prepare();
void Script_FreeAll();
void Grid_FreeAll();
void Room_FreeAll();
void Instance_FreeAll();
void Runner_FreeCarriedInstances();
void ObjectLists_Free();
void Object_FreeAll();
void Sprite_FreeAll();
void Background_FreeAll();
void Font_FreeAll();
void Background_InitTextures();
void Sprite_InitTextures();
void Font_InitTextures();

// Built-in families registered by InitDWLFunctions.
void Game_RegisterFunctions();
void Math_RegisterFunctions();
void Action_RegisterFunctions();
void Resource_RegisterFunctions();
void Misc_RegisterFunctions();
void Physics_RegisterFunctions();

// Errors of the script runtime (values, arrays): stand-ins until error reporting lands.
// A run-time error report: here only the "ERROR!!! :: " line on the output console.
void Code_Error_ShowRuntime(const char* text, bool fatal);
// A fatal run-time error of native code: the report, then the process ends with 255 (the
// real one returns while the debugger evaluates an expression, so callers carry on after it).
void VM_ScriptError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Resource loading: stand-ins for what the loader and the options record call in modules
// that are not written yet (name binding, the error sink, file mapping, the INI reader,
// the registries the chunk pass empties, textures).
struct ScriptValue;
class CInstance;
// The built-in signature of the function table.
typedef void (*BuiltinFunction)(ScriptValue* result, CInstance* self, CInstance* other, int32_t argumentCount,
                                ScriptValue* arguments);
// Variable ids: no built-in variables yet; user variable names get ids from 100000 in the
// order they are first asked for. A null or empty name has no id (-1).
int32_t Code_Variable_Id(const char* name);
// The function table: names added by Code_Function_Add, found by exact name (the first of
// equal names wins); nothing registers yet, so every lookup of a name gives false and -1.
void Code_Function_Add(const char* name, BuiltinFunction function, int32_t argumentCount);
bool Code_Function_Find(const char* name, int32_t* id);
// The error sink at load time: the message box (unless "-noerrors") and the output line.
void Code_Error_Report(const char* text, bool fatal);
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
void Sprite_Clear();
void Background_Clear();
void Path_Clear();
void Script_Clear();
void Font_Clear();
void TimeLine_Clear();
void Object_Init();
void Room_Clear();
void Instance_SetIdCounter(int32_t id);
void Tile_SetIdCounter(int32_t id);
// The room order from the header record (the loader has checked that it fits).
bool Room_ReadOrder(const uint8_t* header, int32_t version);
