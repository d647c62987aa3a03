// Platform_Services: what the lowest modules need of the system: a message box, the message
// pump, the program's path and the resource file it carries. The platform layer
// (runner/Linux) provides them, so the memory manager and the common routines reach the
// system without including anything above them.
#pragma once
#include <cstddef>
#include <cstdint>

// Drains the message queue; a quit message clears the running flag and ends the pump.
int PumpMessages();
// The same drain from inside running code (the interpreters' every 4,096th branch): it takes the
// events already at hand without a round trip to the display server, which the frame's own
// pump makes.
int PumpMessagesFromCode();
// The program's own full path.
const char* GetExePath();
// The resource file the program carries (null and 0 when it carries none).
const uint8_t* Runner_EmbeddedData();
size_t Runner_EmbeddedSize();
// A modal message box with an OK button (the memory manager's fatal message, show_message).
void IO_ShowMessage(const char* caption, const char* text);
// The folder of the game path, ending in '/' ("/" when the path has no folder).
const char* GetGameDirectory();
// The per-user save folder ending in '/', null when it cannot be found.
const char* GetSaveDirectory();
// Forgets the cached folders (tests, and a game path set after first use).
void Runner_ResetFolderCache();
