// Run_Save: saving the game into a buffer or file, and the queued load.
#include "Files/Run/Run_Save.h"
#include "Files/Base/LoadSave.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Console.h"
#include "Files/Code/Code_Value.h"
#include "Files/IO/IO_Services.h"
#include "Files/Room/Room_Registry.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Global.h"
#include "Files/Run/Run_PendingLists.h"
#include "Files/Runner/Runner_Load.h"
#include "Files/Variable/Variable_Main.h"
#include "Platform/MemoryManager.h"

namespace {
// Saves the game as four parts in a fixed order: a game-state block opened by the tag 851, then
// global variables, rooms and on-screen buttons. A load is only queued here, either from a file
// into an owned buffer or as a buffer id, and ProcessQueuedLoad runs it. GameLoad_FromBuffer reads
// every part into side records and takes them only when all of them read back.
constexpr int32_t kStateTag = 851;

// The queued load: a buffer id of the table, or a buffer read from a file that the loader owns.
int32_t g_queuedId = -1;
// At most one file load is queued; while g_owned is set, every further load request is refused.
IBuffer* g_owned = nullptr;

// Block 1 as read, waiting to be taken.
struct SavedState {
    int32_t gameId = 0, room = 0, request = 0, transition = 0, score = 0, lives = 0, cursor = 0, steps = 0;
    uint8_t showScore = 0, captionSet = 0, showLives = 0, showHealth = 0, draw = 0;
    double health = 0;
    char* captions[3] = {};
    // Frees the captions not handed over; TakeGameState nulls the ones it takes.
    ~SavedState() {
        for (char* c : captions)
            MemoryManager_Free(c);
    }
};

// Field order must match ReadGameState exactly; flags go out as 32-bit integers, health as a
// 64-bit real.
void SaveGameState(IBuffer* b) {
    const GlobalGameState& g = RunGlobal;
    const int32_t S = BUFFER_S32;
    for (int32_t v : {kStateTag, int32_t(Runner_Header.gameId), Run_RoomIndex, Run_RoomChangeRequest, g.transitionKind,
                      g.score, int32_t(g.showScore), int32_t(g.captionSet)})
        Buffer_Put(b, S, v);
    b->WriteString(g.captionScore);
    Buffer_Put(b, S, g.lives);
    Buffer_Put(b, S, g.showLives);
    b->WriteString(g.captionLives);
    Buffer_Put(b, BUFFER_F64, g.health);
    Buffer_Put(b, S, g.showHealth);
    b->WriteString(g.captionHealth);
    for (int32_t v : {g.cursorSprite, g.stepCounter, int32_t(g.drawEnabled)})
        Buffer_Put(b, S, v);
}

const char* ReadGameState(IBuffer* b, SavedState* s) {
    IBufferReader r{b};
    // A null return means success; any text is the reason the load is refused.
    if (r.Int() != kStateTag || !r.ok) return "it is no saved game";
    s->gameId = r.Int();
    s->room = r.Int();
    s->request = r.Int();
    s->transition = r.Int();
    s->score = r.Int();
    s->showScore = r.Flag();
    s->captionSet = r.Flag();
    s->captions[0] = r.Text();
    s->lives = r.Int();
    s->showLives = r.Flag();
    s->captions[1] = r.Text();
    s->health = r.Real(BUFFER_F64);
    s->showHealth = r.Flag();
    s->captions[2] = r.Text();
    s->cursor = r.Int();
    s->steps = r.Int();
    s->draw = r.Flag();
    // The reader's ok flag is checked once after all fields, so one short read fails the whole
    // block.
    if (!r.ok) return "the run state is cut short";
    // The frame loop acts on the request after the next step: only what it knows passes.
    int32_t q = s->request;
    // A room index that is not in the registry is refused; the special request values pass as they
    // are.
    if (q != ROOM_CHANGE_NONE && q != ROOM_CHANGE_END && q != ROOM_CHANGE_RESTART && q != ROOM_CHANGE_FATAL &&
        !Room_Exists(q))
        return "the room-change request names no room";
    return nullptr;
}

void TakeGameState(SavedState* s) {
    GlobalGameState& g = RunGlobal;
    Runner_Header.gameId = uint32_t(s->gameId);
    Run_RoomIndex = s->room;
    Run_RoomChangeRequest = s->request;
    g.transitionKind = s->transition;
    g.score = s->score;
    g.showScore = s->showScore;
    g.captionSet = s->captionSet;
    g.lives = s->lives;
    g.showLives = s->showLives;
    g.health = s->health;
    g.showHealth = s->showHealth;
    g.cursorSprite = s->cursor;
    g.stepCounter = s->steps;
    g.drawEnabled = s->draw;
    // Caption ownership moves from the record to RunGlobal, the old blocks being freed.
    char** targets[3] = {&g.captionScore, &g.captionLives, &g.captionHealth};
    for (int i = 0; i < 3; ++i) {
        MemoryManager_Free(*targets[i]);
        *targets[i] = s->captions[i];
        s->captions[i] = nullptr;
    }
}

void ForgetOwned() {
    delete g_owned;
    g_owned = nullptr;
}
} // namespace

void GameSave_Write(IBuffer* buffer) {
    SaveGameState(buffer);
    Variable_WriteGlobals(buffer);
    Room_SaveAll(buffer);
    IO_SaveState(buffer);
}

// False only when id names no buffer.
bool GameSave_ToBuffer(int32_t id) {
    IBuffer* buffer = Buffer_Get(id);
    if (!buffer) return false;
    GameSave_Write(buffer);
    return true;
}

void GameSave_ToFile(const char* name) {
    // A write failure is only traced; the caller is not told.
    Buffer_Standard buffer(131072);
    GameSave_Write(&buffer);
    if (!LoadSave_WriteFile(name, buffer.data, buffer.position))
        TraceConsole->Output("ERROR: the game could not be saved to \"%s\"\n", name ? name : "");
}

bool GameLoad_FromFile(const char* name) {
    if (g_owned) {
        TraceConsole->Output("WARNING: Load game being ignored due to load game already queued\n");
        return false;
    }
    int32_t size = 0;
    uint8_t* bytes = nullptr;
    // The save area is looked at before the bundled files.
    if (LoadSave_SaveFileExists(name)) bytes = LoadSave_ReadSaveFile(name, &size);
    else if (LoadSave_BundleFileExists(name)) bytes = LoadSave_ReadBundleFile(name, &size);
    // With no such file, an empty buffer is still queued and true is returned.
    g_owned = bytes ? new Buffer_Standard(bytes, size, BUFFER_GROW, 1, true) : new Buffer_Standard(0);
    g_queuedId = -1;
    return true;
}

// Only a queued file blocks this; a second id replaces the first, and the buffer is looked up
// again when the load runs.
bool QueueGameLoad(int32_t id) {
    if (g_owned) {
        TraceConsole->Output("WARNING: Load game being ignored due to load game already queued\n");
        return false;
    }
    if (!Buffer_Get(id)) {
        TraceConsole->Output("WARNING: No buffer available for %d\n", id);
        return false;
    }
    g_queuedId = id;
    return true;
}

bool GameLoad_FromBuffer(IBuffer* buffer) {
    SavedState state;
    SavedGlobals globals;
    SavedRooms rooms;
    const char* why = ReadGameState(buffer, &state);
    if (!why && !Variable_ReadGlobalsRecord(buffer, &globals)) why = "the global variables do not read back";
    if (!why && !Room_ReadAll(buffer, &rooms)) why = "the rooms do not read back";
    // The saved current room index must name a room that the read record actually holds.
    if (!why && (state.room < 0 || size_t(state.room) >= rooms.rooms.size() || !rooms.rooms[size_t(state.room)]))
        why = "the current room is not among the saved rooms";
    // The last check: the buttons are taken as they are read.
    if (!why && !IO_LoadState(buffer)) why = "the on-screen buttons do not read back";
    // Nothing has been taken yet, so dropping the side records leaves the game as it was.
    if (why) {
        Variable_DropGlobalsRecord(&globals);
        Room_DropAll(&rooms);
        TraceConsole->Output("ERROR: Load game failed, the game is left as it was: %s\n", why);
        return false;
    }
    // Game state goes first because it sets Run_RoomIndex, which Room_TakeAll then receives.
    TakeGameState(&state);
    Variable_TakeGlobalsRecord(&globals);
    // Changes still waiting for the step name instances of the game being replaced.
    Run_ClearPendingLists();
    Room_TakeAll(&rooms, Run_RoomIndex);
    return true;
}

bool ProcessQueuedLoad() {
    IBuffer* buffer = g_owned;
    // A queued file load wins over a queued buffer id.
    if (!buffer && g_queuedId >= 0) {
        buffer = Buffer_Get(g_queuedId);
        // Deleted since it was queued.
        if (!buffer) TraceConsole->Output("WARNING: No buffer available for %d\n", g_queuedId);
    }
    g_queuedId = -1;
    if (!buffer) return false;
    bool loaded = GameLoad_FromBuffer(buffer);
    // The owned buffer is deleted whether or not the load succeeded; a table buffer is left alone.
    ForgetOwned();
    return loaded;
}

// Drops any queued load without running it.
void GameLoad_Clear() {
    g_queuedId = -1;
    ForgetOwned();
}
