// IO_Achievement: the achievement queue, its cache file and its step.
#include "Files/IO/IO_Achievement.h"
#include "Files/Base/LoadSave.h"
#include "Platform/MemoryManager.h"
#include "Platform/Mutex.h"

#include <bit>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

void (*Platform_AchievementPostInt)(uint32_t, const char*, int32_t) = nullptr;
void (*Platform_AchievementPostFloat)(uint32_t, const char*, float) = nullptr;

namespace {
// The queue is a doubly linked list from g_head to g_tail, and g_count is kept equal to its length
// by Achievement_Unlink and Achievement_Append.
AchievementEntry* g_head = nullptr;
AchievementEntry* g_tail = nullptr;
int32_t g_count = 0;
// Any relink sets this flag, and only a successful Achievement_WriteCache clears it, so it stays
// true after a failed write.
bool g_dirty = false;
bool g_available = false;
int32_t g_state = ACHIEVEMENT_IDLE;
// This is the entry whose post is in flight. It stays linked in the queue until DONE drops it or
// FAILED moves it to the tail.
AchievementEntry* g_current = nullptr;
int32_t g_countdown = 0;
std::unique_ptr<Mutex> g_lock;

// The mutex is made on first use. Achievement_Reset calls this only so that it exists before any
// Hold needs it.
Mutex& Lock() {
    if (!g_lock) g_lock = std::make_unique<Mutex>("comsachievementcache");
    return *g_lock;
}
// Holds the queue's lock for a scope: the step against a platform layer answering or queueing
// from a thread of its own.
struct Hold {
    Hold() { Lock().Lock(); }
    ~Hold() { Lock().Unlock(); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
};

// Writes the low byte first, so 0x01020304 is stored as 04 03 02 01. GetU32 reads the same order
// back.
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
uint32_t GetU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// A null user prefix gives an empty name, and both the write and the load then do nothing.
std::string CacheName() {
    const char* prefix = Platform_GetUserName();
    return prefix ? std::string(prefix) + "achievementcache.dat" : std::string();
}

// An entry at the tail without touching the file.
bool Add(uint32_t kind, const char* name, uint32_t value) {
    // Refusal is tested before the entry is allocated, so a refused add allocates nothing.
    if (g_count > kAchievementMaxQueued) return false;
    auto* entry = new AchievementEntry;
    entry->kind = kind;
    entry->name = name ? name : "";
    entry->value = value;
    Achievement_Append(entry);
    return true;
}
} // namespace

const char* Platform_GetUserName() { return "player"; }
void Platform_AchievementInit() { Achievement_SetAvailable(false); }

// Each parenthesized conditional picks what to rewrite: the neighbour's link, or g_head or g_tail
// when the entry is at that end. The entry must be in the queue.
void Achievement_Unlink(AchievementEntry* entry) {
    (entry->previous ? entry->previous->next : g_head) = entry->next;
    (entry->next ? entry->next->previous : g_tail) = entry->previous;
    entry->next = entry->previous = nullptr;
    --g_count;
    g_dirty = true;
}

void Achievement_Append(AchievementEntry* entry) {
    entry->previous = g_tail;
    entry->next = nullptr;
    (g_tail ? g_tail->next : g_head) = entry;
    g_tail = entry;
    ++g_count;
    g_dirty = true;
}

// The entry is freed before the rewrite, so the file no longer holds it.
void Achievement_Drop(AchievementEntry* entry) {
    Achievement_Unlink(entry);
    delete entry;
    Achievement_WriteCache();
}

// A null value is stored as 0. A refused add leaves the file untouched.
void Achievement_Enqueue(uint32_t kind, const char* name, const uint32_t* value) {
    if (Add(kind, name, value ? *value : 0)) Achievement_WriteCache();
}

// For example, kind 1, name "ab" and value 5 become 01 00 00 00 61 62 00 05 00 00 00.
bool Achievement_WriteCache() {
    std::string file = CacheName();
    if (file.empty()) return false;
    std::vector<uint8_t> bytes;
    for (const AchievementEntry* e = g_head; e; e = e->next) {
        PutU32(bytes, e->kind);
        bytes.insert(bytes.end(), e->name.begin(), e->name.end());
        bytes.push_back(0);
        PutU32(bytes, e->value);
    }
    bool ok = LoadSave_WriteFile(file.c_str(), bytes.data(), int32_t(bytes.size()));
    // A file that cannot be written leaves the queue as it is; the next change tries again.
    if (ok) g_dirty = false;
    return ok;
}

void Achievement_LoadCache() {
    std::string file = CacheName();
    // Loading only fills an empty queue, so entries queued earlier in the run are never mixed with
    // the file's.
    if (g_head || file.empty()) return;
    int32_t size = 0;
    uint8_t* bytes = LoadSave_ReadSaveFile(file.c_str(), &size);
    if (!bytes) return;
    // A record is whole only when its name's NUL and the value word after it lie inside the
    // file; a trailing fragment is ignored. The file is written once, after the last record.
    const uint8_t* end = bytes + size;
    // The smallest record is 9 bytes: a 4-byte kind, an empty name's NUL and a 4-byte value. A
    // name "ab" makes 11 bytes, with the NUL at p + 6 and the next record at p + 11.
    for (const uint8_t* p = bytes; end - p >= 9;) {
        const uint8_t* name = p + 4;
        const uint8_t* nul = static_cast<const uint8_t*>(std::memchr(name, 0, size_t(end - name)));
        if (!nul || end - nul < 5) break;
        // Once the queue refuses an entry, the rest of the file is skipped.
        if (!Add(GetU32(p), reinterpret_cast<const char*>(name), GetU32(nul + 1))) break;
        p = nul + 5;
    }
    MemoryManager_Free(bytes);
    // Rewriting drops any trailing fragment from the file.
    if (g_head) Achievement_WriteCache();
}

void Achievement_Step() {
    if (!g_available || !g_head) return;
    Hold hold;
    switch (g_state) {
    case ACHIEVEMENT_IDLE: {
        AchievementEntry* e = g_head;
        g_current = e;
        g_state = ACHIEVEMENT_SENT;
        // Kinds 1 and 4 are posted as integers. For kinds 2 and 3, the stored word holds the
        // float's bits.
        if (e->kind == 1 || e->kind == 4) {
            // The state is already SENT, so the step waits for Achievement_Answer even when no
            // post function is set.
            if (Platform_AchievementPostInt) Platform_AchievementPostInt(e->kind, e->name.c_str(), int32_t(e->value));
        } else if (e->kind == 2 || e->kind == 3) {
            if (Platform_AchievementPostFloat)
                Platform_AchievementPostFloat(e->kind, e->name.c_str(), std::bit_cast<float>(e->value));
        } else {
            // An entry of any other kind is discarded without a post, and the usual retry wait
            // follows.
            g_current = nullptr;
            Achievement_Drop(e);
            g_countdown = kAchievementRetrySteps;
            g_state = ACHIEVEMENT_WAITING;
        }
        break;
    }
    case ACHIEVEMENT_SENT: break;
    case ACHIEVEMENT_DONE:
        if (g_current) Achievement_Drop(g_current);
        g_current = nullptr;
        g_state = ACHIEVEMENT_IDLE;
        break;
    case ACHIEVEMENT_FAILED:
        g_countdown = kAchievementRetrySteps;
        g_state = ACHIEVEMENT_WAITING;
        if (g_current) {
            Achievement_Unlink(g_current);
            // Moving the failed entry to the tail sets g_dirty, and the WriteCache below records
            // the new order.
            Achievement_Append(g_current); // the others get their turn first
        }
        Achievement_WriteCache();
        g_current = nullptr;
        break;
    case ACHIEVEMENT_WAITING:
        // From 600, the countdown reaches 0 after 600 steps, and the next step returns to IDLE. So
        // WAITING lasts 601 steps.
        if (g_countdown < 1) g_state = ACHIEVEMENT_IDLE;
        else --g_countdown;
        break;
    default: g_state = ACHIEVEMENT_IDLE; break;
    }
}

void Achievement_Answer(bool succeeded) {
    Hold hold;
    // Answers that arrive outside SENT, whether late or duplicate, change nothing.
    if (g_state == ACHIEVEMENT_SENT) g_state = succeeded ? ACHIEVEMENT_DONE : ACHIEVEMENT_FAILED;
}

void Achievement_SetAvailable(bool available) { g_available = available; }
bool Achievement_IsAvailable() { return g_available; }

void Achievement_Reset() {
    // Every entry is freed without rewriting the file, so the cache file keeps whatever it last
    // held.
    Lock();
    while (g_head) {
        AchievementEntry* e = g_head;
        g_head = e->next;
        delete e;
    }
    g_tail = g_current = nullptr;
    g_count = 0;
    g_dirty = false;
    g_state = ACHIEVEMENT_IDLE;
    g_countdown = 0;
}

int32_t Achievement_Count() { return g_count; }
AchievementEntry* Achievement_Head() { return g_head; }
int32_t Achievement_GetState() { return g_state; }
bool Achievement_Dirty() { return g_dirty; }
