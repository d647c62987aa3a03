// Steam_Layer: what the store layer's own files share: the entry points and interfaces of the
// loaded library and the start and end of the statistics and the workshop handlers.
#pragma once
#include "Files/Steam/Steam_Interface.h"

extern SteamEntryPoints Steam_API;
ISteamUserStats* Steam_UserStats();
ISteamRemoteStorage* Steam_RemoteStorage();
ISteamUser* Steam_User();
ISteamFriends* Steam_Friends();
ISteamUtils* Steam_Utils();
bool Steam_LoggedOn();
// This game's id as the statistics results carry it: the application id in the low 32 bits.
uint64_t Steam_GameId();

void Steam_CreateUserStatCallbacks();
void Steam_FreeUserStats();
void Steam_StoreStatsStep();
void Steam_CreatePublishCallbacks();
void Steam_FreePublishCallbacks();
