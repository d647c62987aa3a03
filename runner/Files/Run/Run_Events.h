// Run_Events: the event phases of the step. Each raises one family of events for the
// instances that should receive them, walking the per-event object lists (only objects that
// can react) and each listed object's own instances, in list order. An instance made during
// a pass, marked for deletion or deactivated is skipped.
#pragma once
#include <cstdint>

// Step events: subtype 1 begin, 0 step, 2 end.
void Run_StepEvents(int32_t subtype);
// Alarms 0 to 11 count down in instances whose object reacts to them; 0 raises the alarm.
void Run_AlarmEvents();
// Keys 8 to 255 held, pressed and released, then the "no key" / "any key" events.
void Run_KeyboardEvents();
void Run_KeyboardEvent(int32_t key);
void Run_KeyPressEvent(int32_t key);
void Run_KeyReleaseEvent(int32_t key);
// The first two joysticks: directions and buttons 1 to 8 as mouse subtypes 16-28, 31-43.
void Run_JoystickEvents();
void Run_JoystickEvent(int32_t subtype);
// Buttons under the cursor and global, enter and leave, the wheel.
void Run_MouseEvents();
void Run_MouseEventUnderCursor(int32_t subtype);
void Run_MouseEventAll(int32_t subtype);
void Run_MouseEnterLeave();
// Time lines of the instances in the room's active list advance and run their moments.
void Run_TimeLines();
// Outside room, intersect boundary, outside view n and boundary view n.
void Run_OutsideEvents();
// Finished asynchronous requests raise their Other event with async_load set to their map.
void Run_AsyncEvents();
void Run_AsyncEvent(int32_t subtype);
// Raises Other event subtype the same way for any subtype (the platform's purchase event).
void Run_PerformAsyncEvent(int32_t subtype);
// A network event (Other 68) for every instance that handles it, async_load set to map.
void Run_NetworkEvent(int32_t map);
// Collision events for every pair of objects with a handler, solids put back.
void Run_CollisionEvents();

// The ds_map of the running asynchronous event (async_load), -1 outside one.
extern int32_t Run_AsyncLoadMap;
// The mouse positions the mouse phase keeps (room coordinates of device 0).
extern int32_t Run_MouseX, Run_MouseY, Run_MouseXPrevious, Run_MouseYPrevious;
// The window is visible; the mouse phase is skipped otherwise.
extern bool Run_WindowVisible;
