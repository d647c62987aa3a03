// Function_File: the file family of built-ins: numbered binary and text files, the legacy file,
// files and folders (Function_File.cpp); the file search (Function_FileFind.cpp); INI documents
// (Function_FileIni.cpp);
// file names, programs, parameters, the environment and the registry (Function_FileSystem.cpp);
// and the registration of the family with the HTTP and JSON built-ins at its end.
#pragma once
#include "Files/Code/Code_Function.h"

#include <cstdint>

// Clears the binary and text file slots and registers the family in its fixed order.
void File_RegisterFunctions();
// Closes every binary file (shut-down).
void File_CloseAllBinaryFiles();
// The open search's list of names: two searches with the same stamp found the same names in
// the same order (a folder that has not changed gives its list again). 0 when no search is
// open or it found nothing.
uint64_t File_FindStamp();

BuiltinSignature F_FileBinOpen, F_FileBinRewrite, F_FileBinClose, F_FileBinPosition, F_FileBinSize, F_FileBinSeek,
    F_FileBinReadByte, F_FileBinWriteByte;
BuiltinSignature F_FileTextOpenFromString, F_FileTextOpenRead, F_FileTextOpenWrite, F_FileTextOpenAppend,
    F_FileTextClose, F_FileTextReadString, F_FileTextReadReal, F_FileTextReadln, F_FileTextEof, F_FileTextEoln,
    F_FileTextWriteString, F_FileTextWriteReal, F_FileTextWriteln;
BuiltinSignature F_FileOpenRead, F_FileOpenWrite, F_FileOpenAppend, F_FileClose, F_FileReadString, F_FileReadReal,
    F_FileReadln, F_FileEof, F_FileWriteString, F_FileWriteReal, F_FileWriteln;
BuiltinSignature F_FileExists, F_FileDelete, F_FileRename, F_FileCopy, F_DirectoryExists, F_DirectoryCreate,
    F_FileFindFirst, F_FileFindNext, F_FileFindClose, F_FileAttributes;
BuiltinSignature F_FilenameName, F_FilenamePath, F_FilenameDir, F_FilenameDrive, F_FilenameExt, F_FilenameChangeExt;
BuiltinSignature F_ExecuteProgram, F_ExecuteShell, F_ParameterCount, F_ParameterString, F_EnvironmentGetVariable;
BuiltinSignature F_RegistryWriteString, F_RegistryWriteReal, F_RegistryReadString, F_RegistryReadReal,
    F_RegistryExists, F_RegistryWriteStringExt, F_RegistryWriteRealExt, F_RegistryReadStringExt,
    F_RegistryReadRealExt, F_RegistryExistsExt, F_RegistrySetRoot;
BuiltinSignature F_IniOpenFromString, F_IniOpen, F_IniClose, F_IniReadString, F_IniReadReal, F_IniWriteString,
    F_IniWriteReal, F_IniKeyExists, F_IniSectionExists, F_IniKeyDelete, F_IniSectionDelete;
