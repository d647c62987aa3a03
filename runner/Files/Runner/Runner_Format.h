// Runner_Format: facts of the resource file's layout shared by the loader and kxrbuild, so the
// reader and the writer cannot drift apart. Header-only: kxrbuild does not link the runner.
#pragma once
#include <cstdint>

// Where the room order's count lies in the header record of a format version.
inline uint32_t Runner_RoomOrderPosition(int32_t format) {
    if (format < 8) return 36;
    switch (format) {
    case 10: return 104;
    case 11: return 112;
    case 12: return 120;
    case 13: return 124;
    default: return 100;
    }
}

// An action record (one per action of an object event or a time-line moment): 64 bytes, of
// which the loader reads the compiled code's index (-1 when the action carries text) and the
// offset of the code's text.
constexpr uint32_t kActionRecordSize = 64;
constexpr uint32_t kActionCodeIndex = 32; // s32
constexpr uint32_t kActionCodeText = 60;  // u32 text offset

// An object entry: eight words, then (from format 6) the physics words, with friction, awake
// and kinematic from format 9; the shape points and the event table follow.
enum : uint32_t {
    kObjectName = 0,        // u32 text offset
    kObjectSprite = 4,      // s32; bit 31 alone above the index marks the object
    kObjectVisible = 8,     // s32
    kObjectSolid = 12,      // s32
    kObjectDepth = 16,      // s32
    kObjectPersistent = 20, // s32
    kObjectParent = 24,     // s32
    kObjectMask = 28,       // s32
    kObjectPhysics = 32,    // s32, format 6 on
    kObjectSensor = 36,     // s32
    kObjectShape = 40,      // s32
    kObjectDensity = 44,    // f32
    kObjectRestitution = 48,    // f32
    kObjectGroup = 52,          // s32
    kObjectLinearDamping = 56,  // f32
    kObjectAngularDamping = 60, // f32
    kObjectPointCount = 64,     // s32
    kObjectFriction = 68,       // f32, format 9 on
    kObjectAwake = 72,          // s32
    kObjectKinematic = 76,      // s32
};
// The bytes of an object entry before its shape points.
inline uint32_t Runner_ObjectFixedSize(int32_t format) {
    return format >= 9 ? 80 : format >= 6 ? 68 : 32;
}

// A time-line entry: the name, the moment count, then per moment the step and the offset of
// its action list (s32 count, then an offset per action record).
enum : uint32_t {
    kTimeLineName = 0,        // u32 text offset
    kTimeLineMomentCount = 4, // s32
    kTimeLineMoments = 8,     // the moment table
    kTimeLineMomentSize = 8,  // {s32 step; u32 action list offset}
};
