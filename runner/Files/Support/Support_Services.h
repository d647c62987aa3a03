// Support_Services: what start-up, the frame and shut-down call of the support services.
#pragma once
#include <cstdint>

void Crc32_Init();
bool File_InitTempDirectory();
void File_DeleteTempDirectory();
char* File_GetTempDirectory();
void File_CloseAllBinaryFiles();
bool Extension_Prepare();
void Network_ShutdownAll();
void Steam_Shutdown();
void Debug_ServerStep();
// The remote debugger's server on 127.0.0.1 (true when it listens).
bool Debug_StartServer(int port);
void File_RegisterFunctions();
void DS_RegisterFunctions();
void MPlay_RegisterFunctions();
void Buffer_RegisterFunctions();
void Network_RegisterFunctions();
void Steam_RegisterFunctions();

// Debugger server steps served so far (the frame loop's tests read it).
extern int Debug_ServerStepCount;
// Extension functions by name: none yet (-1); their argument counts (-100: no such function).
int32_t Extension_FindFunction(const char* name);
int32_t Extension_GetArgumentCount(int32_t index);
