// Run_EventName: events as readable text, for run-time error reports (the long form) and for
// the labels of event code compiled from source (the short form).
//
// Kinds: 0 create, 1 destroy, 2 alarm, 3 step, 4 collision, 5 keyboard, 6 mouse, 7 other
// (asynchronous events from subtype 60), 8 draw, 9 key press, 10 key release. Key subtypes are
// Windows virtual-key codes. A returned text is a constant or one of two shared buffers (the
// event-name buffer, 512 bytes, and the key-name buffer, 64 bytes): it stays valid until the
// next call that writes the same buffer. Main thread only.
#pragma once
#include <cstdint>

// "Create Event", "Alarm Event for alarm 3", "Keyboard Event for A-key Key", ...;
// "<Unknown Event>" for a kind outside 0..10.
const char* EventName_Full(int32_t kind, int32_t subtype);
// "Create", "Alarm 3", "BeginStep", "press <Enter>", ...; "<Unknown Event>" likewise.
const char* EventName_Short(int32_t kind, int32_t subtype);
// "<Enter>", "A-key", "Keypad-3", "F1", ...; "<unknown>" for a code without a name.
const char* EventName_Key(int32_t code);
// "Left Button", "Joystick 2 Button 8", "Mouse Wheel Down", ...; "<unknown>" otherwise.
const char* EventName_Mouse(int32_t subtype);
// Other events below 60: "Outside Room", "User Defined 15", ...; "<unknown>" otherwise.
const char* EventName_Other(int32_t subtype);
// Asynchronous events (60 and up): "Image Loaded", "HTTP", "Dialog", ...; "<unknown>" otherwise.
const char* EventName_Async(int32_t subtype);
// "Begin" for 1, "End" for 2, "" for every other step subtype.
const char* EventName_StepKind(int32_t subtype);
