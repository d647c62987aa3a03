// IO_Achievement: the queue of achievement posts that outlives a run: entries handed one at a
// time to the platform's achievement service by a per-step state machine (a failed post waits
// 600 steps and goes to the back), kept in a cache file in the save folder that is rewritten
// whenever the queue changes and read back at start-up. This platform has no achievement
// service, so the step never runs here and the queue only carries the file's entries.
#pragma once
#include <cstdint>
#include <string>

struct AchievementEntry {
    AchievementEntry* next = nullptr;     // toward the tail
    AchievementEntry* previous = nullptr; // toward the head
    uint32_t kind = 0;  // 1 or 4: value is an integer; 2 or 3: the bits of a float; others dropped
    std::string name;
    uint32_t value = 0;
};

// The step's states.
enum AchievementState : int32_t {
    ACHIEVEMENT_IDLE,
    ACHIEVEMENT_SENT,
    ACHIEVEMENT_DONE,
    ACHIEVEMENT_FAILED,
    ACHIEVEMENT_WAITING,
};
constexpr int32_t kAchievementRetrySteps = 600;
constexpr int32_t kAchievementMaxQueued = 2048; // refused once the count is above this

// Appends an entry and rewrites the cache file (nothing when more than 2048 are queued).
void Achievement_Enqueue(uint32_t kind, const char* name, const uint32_t* value);
void Achievement_Unlink(AchievementEntry* entry);
void Achievement_Append(AchievementEntry* entry);
// Unlinks and frees the entry, then rewrites the cache file.
void Achievement_Drop(AchievementEntry* entry);
// The whole queue as the cache file ("player" + "achievementcache.dat" in the save folder):
// per entry u32 kind, the name and a NUL, u32 value, little-endian, no header. The write goes
// through a temporary file renamed over the old one, so a crash leaves one whole file.
bool Achievement_WriteCache();
// Reads the cache file into an empty queue (complete records only) and writes it back once.
void Achievement_LoadCache();
// One step of the state machine (from the per-frame hook); nothing while the service is not
// available or the queue is empty.
void Achievement_Step();
void Achievement_SetAvailable(bool available);
bool Achievement_IsAvailable();
// The platform layer's answer to the post in flight (from any thread).
void Achievement_Answer(bool succeeded);
// Empties the queue and the step (start-up) and makes the lock.
void Achievement_Reset();

// The queue as it stands (tests, the platform layer).
int32_t Achievement_Count();
AchievementEntry* Achievement_Head();
int32_t Achievement_GetState();
bool Achievement_Dirty();

// The platform's achievement service: the player prefix of the cache file, and the posts of an
// entry (integer and float), which answer later through Achievement_Answer. Nothing here; a
// platform layer with a service sets the posts.
const char* Platform_GetUserName();
void Platform_AchievementInit();
extern void (*Platform_AchievementPostInt)(uint32_t kind, const char* name, int32_t value);
extern void (*Platform_AchievementPostFloat)(uint32_t kind, const char* name, float value);
