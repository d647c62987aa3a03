// LoadSave: every file name a script hands to the engine passes through one of two mappings
// before a file is touched. The save-area mapping confines it to the per-user save folder, the
// bundle mapping to the program's folder; a name that fits neither maps to the empty text, whose
// open fails, so each caller takes its ordinary failure path.
//
// A name ('\' read as '/') is made absolute against the current folder and "." and ".." are
// resolved lexically (never above "/"). It is then tried, by whole path components, under the
// current folder, then under working_directory, then (save mapping only) under the save folder:
// the first that holds it gives the root followed by the rest. Otherwise it passes only when a
// file dialog picked exactly that path (any letter case): the save dialogs for the save
// mapping, the open dialogs for the bundle mapping. A mapped path whose existing folders lead
// through a link out of its root is refused too.
//
// Names are looked for as a file system that ignores letter case would: a path under a root
// that is not there as given takes, for each component missing as given, the entry of its
// folder that differs from it only in the case of ASCII letters. So a read finds "Cave-1.dat"
// when "cave-1.dat" is asked for, and a write to that name replaces it rather than making a
// second file beside it. When several entries differ from it so ("CAVE.dat" and "Cave.dat"),
// none is taken: each is a file of its own, which such a file system could not hold side by
// side, and any of them would be another name's file. A component found in no case or in
// several, and a search pattern ('*', '?'), stay as given. The entries are taken from the
// folder's kept listing (Folder_Listing.h), so misses in an unchanged folder do not read it.
//
// Reads look in the save area first, then in the program's folder; writes go to the save area,
// whose folders are made on demand.
#pragma once
#include <cstdint>

// The mapped path written to out (outSize bytes); out. Refused names, and paths that do not fit,
// give the empty text. A null out or outSize below 1 gives null.
char* LoadSave_MapToSaveArea(char* out, int32_t outSize, const char* name);
char* LoadSave_MapToBundle(char* out, int32_t outSize, const char* name);

// Paths returned by the file dialogs (absolute; kept for the whole run).
void LoadSave_AddPickedOpen(const char* path);
void LoadSave_AddPickedSave(const char* path);
// Forgets the picked paths (tests).
void LoadSave_ClearPicked();

// The whole file at path (used unchanged) in a new memory-manager block one byte longer than
// the file, that byte zero (so it always ends in a zero byte); its length in *size when size is
// given. Null, with *size untouched, when it cannot be opened or read.
uint8_t* LoadSave_ReadFile(const char* path, int32_t* size);
uint8_t* LoadSave_ReadSaveFile(const char* name, int32_t* size);
uint8_t* LoadSave_ReadBundleFile(const char* name, int32_t* size);
// The mapped name opens for reading as a regular file.
bool LoadSave_SaveFileExists(const char* name);
bool LoadSave_BundleFileExists(const char* name);
// The save area's file of that name, else the program folder's, mapped into out; false when
// neither holds it.
bool LoadSave_MapReadable(char* out, int32_t outSize, const char* name);
// Nothing stands at the mapped name: no entry of any kind, or a component on the way that is no
// folder. A file that is there but does not open for reading (no read permission, a folder of
// that name) is not missing, though LoadSave_SaveFileExists says false for it.
bool LoadSave_SaveFileMissing(const char* name);
// Size in bytes of the mapped file, -1 when it cannot be opened.
int64_t LoadSave_SaveFileSize(const char* name);
int64_t LoadSave_BundleFileSize(const char* name);
// Writes the bytes as the save-area file of that name, its folders made first. The bytes go to
// a temporary file in the same folder that is renamed over the target, so a crash leaves the
// old file or the new one whole. A target that this process may not write (LoadSave_MayReplace)
// is not replaced. The file written keeps the permission bits of the file it replaces; a new
// one gets 0644. False when the file cannot be made, may not be replaced, or not every byte was
// stored (the old file then stays).
bool LoadSave_WriteFile(const char* name, const uint8_t* bytes, int32_t size);
// The same crash-safe write of path used unchanged (no mapping).
bool LoadSave_WritePath(const char* path, const uint8_t* bytes, int32_t size);
// The same as LoadSave_WritePath; a failure before the first byte is written prints
// "_WriteFile: " and the system's error text on the standard error stream.
bool _WriteFile(const char* path, const uint8_t* bytes, int32_t size);
// Whether a file may be put in the place of path (by renaming it there): when nothing is there,
// or a file this process may write. A file the player cannot write is not replaced, as a file of
// a read-only folder cannot be, whatever the folder allows. *mode (when given) gets the
// permission bits the file put there takes: those of the file it replaces, 0644 for a new one.
bool LoadSave_MayReplace(const char* path, uint32_t* mode);
// Makes every missing folder of a file's path (the part before its last '/').
void File_CreateDirectoryFor(const char* filePath);
// True when the folder exists afterwards; missing parents are made first.
bool File_CreateDirectoryTree(const char* folder);
// The name ('\' read as '/') made absolute against the current folder with "." and ".."
// resolved, without any confinement: for the engine's own paths (the game file), never for a
// script's names. Cut to fit out; out.
char* LoadSave_FullPath(char* out, int32_t outSize, const char* name);
// The working directory (working_directory), which file names may also lie under; kept by the
// built-in variables (Variable_BuiltIn_InitWorkingDirectory), null until the game is loaded.
const char* Variable_BuiltIn_WorkingDirectory();
