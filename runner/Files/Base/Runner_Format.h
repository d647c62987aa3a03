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

// The header record (GEN8). Byte 0 is the debugger-disabled flag, byte 1 the format version;
// the fields after the first 44 bytes exist from the format noted beside them.
enum : uint32_t {
    kHeaderDebuggerDisabled = 0, // u8
    kHeaderFormat = 1,           // u8
    kHeaderFileName = 4,         // u32 text offset
    kHeaderConfigName = 8,       // u32 text offset
    kHeaderLastInstanceId = 12,  // u32
    kHeaderLastTileId = 16,      // u32
    kHeaderGameId = 20,          // u32
    kHeaderCompiledCode = 24,    // u32: non-zero when the game's code is the program's native
                                 // functions, named by index (the next three words are not read)
    kHeaderGameName = 40,        // u32 text offset
    kHeaderUnread = 44,          // 4 x u32, format 8 on, not read
    kHeaderWindowWidth = 60,     // u32, format 8 on
    kHeaderWindowHeight = 64,    // u32
    kHeaderInfoFlags = 68,       // u32
    kHeaderDisplayName = 100,    // u32 text offset, format 10 on
    kHeaderField104 = 104,       // u64, format 11 on
    kHeaderOptionBits = 112,     // u64, format 12 on
    kHeaderSteamAppId = 120,     // s32, format 13 on
};
// The bytes a header record of a format must hold (the room order aside).
inline uint32_t Runner_HeaderFixedSize(int32_t format) {
    return format >= 13 ? 124 : format >= 12 ? 120 : format >= 11 ? 112 : format >= 10 ? 104 : format >= 8 ? 72 : 44;
}

// A room entry: the fixed words, then (from format 6) the physics words. The four list words
// hold the offsets of lists (s32 count, then an offset per record, 0 for none).
enum : uint32_t {
    kRoomName = 0,            // u32 text offset
    kRoomCaption = 4,         // u32 text offset
    kRoomWidth = 8,           // s32
    kRoomHeight = 12,         // s32
    kRoomSpeed = 16,          // s32
    kRoomPersistent = 20,     // s32
    kRoomColour = 24,         // u32
    kRoomShowColour = 28,     // s32
    kRoomCode = 32,           // s32 code index, or text offset without compiled code; -1 none
    kRoomViewsEnabled = 36,   // s32
    kRoomBackgroundList = 40, // u32 list offset
    kRoomViewList = 44,       // u32 list offset
    kRoomInstanceList = 48,   // u32 list offset
    kRoomTileList = 52,       // u32 list offset
    kRoomPhysicsWorld = 56,   // s32, format 6 on
    kRoomPhysicsWords = 60,   // 4 x s32, not read
    kRoomGravityX = 76,       // f32
    kRoomGravityY = 80,       // f32
    kRoomPhysicsScale = 84,   // f32
};
inline uint32_t Runner_RoomFixedSize(int32_t format) { return format >= 6 ? 88 : 56; }

// A room's background record: nine s32 (visible, foreground, index, x, y, htiled, vtiled,
// hspeed, vspeed) and one unread word.
constexpr uint32_t kRoomBackgroundSize = 40;
constexpr uint32_t kRoomBackgroundFields = 9;
// A view record: s32 visible, then 13 s32 (xview, yview, wview, hview, xport, yport, wport,
// hport, hborder, vborder, hspeed, vspeed, object).
constexpr uint32_t kRoomViewSize = 56;
constexpr uint32_t kRoomViewFields = 13;
// An instance record.
enum : uint32_t {
    kRoomInstanceX = 0,        // s32
    kRoomInstanceY = 4,        // s32
    kRoomInstanceObject = 8,   // s32
    kRoomInstanceId = 12,      // s32
    kRoomInstanceCode = 16,    // s32, as kRoomCode
    kRoomInstanceXScale = 20,  // f32
    kRoomInstanceYScale = 24,  // f32
    kRoomInstanceColour = 28,  // u32
    kRoomInstanceRotation = 32, // f32
    kRoomInstanceSize = 36,
};
// A tile record: nine s32 (x, y, background, left, top, width, height, depth, id), then the
// scales and the colour.
enum : uint32_t {
    kRoomTileFields = 9,
    kRoomTileXScale = 36, // f32
    kRoomTileYScale = 40, // f32
    kRoomTileColour = 44, // u32
    kRoomTileSize = 48,
};

// A path entry: then the control points, {f32 x, f32 y, f32 speed} each.
enum : uint32_t {
    kPathName = 0,       // u32 text offset
    kPathKind = 4,       // u32, 1 smooth
    kPathClosed = 8,     // u32
    kPathPrecision = 12, // s32
    kPathPointCount = 16, // u32
    kPathPoints = 20,
    kPathPointSize = 12,
};

// A texture-page item (TPAG): s16 fields; the item's place on its page, where its content lies
// inside the untrimmed frame, the frame's size, then the page.
enum : uint32_t {
    kPageItemWidth = 4,           // s16, on the page
    kPageItemHeight = 6,          // s16
    kPageItemUntrimmedWidth = 16, // s16
    kPageItemUntrimmedHeight = 18, // s16
    kPageItemSize = 22,
};
