// Game saves: round trips through a buffer and a file compared by a digest of the world (run
// state, globals, every live room with each instance's fields and variables), the queue rules,
// and damaged saves, which must leave the game exactly as it was.
#include "Files/Base/LoadSave.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Array.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/IO/IO_Services.h"
#include "Files/Room/Room_Registry.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Global.h"
#include "Files/Run/Run_Save.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Variable/Variable_List.h"
#include "Linux/DrellwickM.h"
#include "World_Test.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

namespace {
// Values are rendered as text so two worlds compare as strings. A null string prints as null
// rather than as an empty string, so the two stay distinguishable.
std::string ValueDigest(const ScriptValue& v) {
    switch (v.kind) {
    case VALUE_REAL: return std::to_string(v.real);
    case VALUE_STRING: return v.str ? "'" + std::string(v.str) + "'" : "null";
    case VALUE_ARRAY: {
        std::string s = "[";
        // A null array prints as "[]", and each row is printed only up to its own length, so
        // ragged rows show as they are.
        for (int32_t r = 0; v.arr && r < v.arr->rowCount; ++r) {
            s += "(";
            for (int32_t c = 0; c < v.arr->rows[r].length; ++c) s += ValueDigest(v.arr->rows[r].items[c]) + ",";
            s += ")";
        }
        return s + "]";
    }
    // Kinds with no rendering here still show their numeric kind, so a changed kind is still
    // caught.
    default: return "kind" + std::to_string(v.kind);
    }
}

// Variables in name order (a list's own order is not part of the game).
std::string ListDigest(const CVariableList* list) {
    std::vector<std::string> lines;
    // The walk follows the list's chain links and yields an empty digest for a null list.
    for (VariableNode* n = list ? list->Chain() : nullptr; n; n = n->chainNext)
        lines.push_back(std::string(Code_Variable_Name(n->id)) + "=" + ValueDigest(n->value));
    // Sorting by "name=value" makes two lists with the same entries digest alike whatever their
    // insertion order.
    std::sort(lines.begin(), lines.end());
    std::string s;
    for (const std::string& l : lines) s += l + ";";
    return s;
}

// Covers position, depth, motion, all 12 alarms, path and time-line state, and the instance
// variables. A load that drops any of these changes the digest.
std::string InstanceDigest(const CInstance* i) {
    std::ostringstream o;
    o << i->id << " obj" << i->object_index << " deact" << int(i->deactivated) << " at " << i->x << "," << i->y
      << " d" << i->depth << " sp" << i->speed << "/" << i->direction << " pers" << int(i->persistent) << " alarms";
    // GetAlarm is read for indices 0 to 11, matching the alarms BuildWorld sets at 0 and 11.
    for (int32_t n = 0; n < 12; ++n) o << " " << i->GetAlarm(n);
    const InstanceExtras& e = i->Extras();
    o << " path " << e.path_index << "@" << e.path_position << "x" << e.path_speed << " end" << e.path_endaction
      << " tl " << e.timeline_index << "@" << e.timeline_position << (e.timeline_running ? " running" : "")
      << " vars " << ListDigest(i->variables);
    return o.str();
}

bool InObjectList(const CInstance* inst) {
    int32_t seen = 0;
    // Counts how often the instance appears in its object's list; an instance with no object
    // counts zero.
    for (auto* n = inst->object ? inst->object->m_instances.head : nullptr; n; n = n->next) seen += n->data == inst;
    // A duplicate entry is reported as a failure here, and the function still returns false, so
    // the digest omits "in-object".
    if (seen > 1) ADD_FAILURE() << "instance " << inst->id << " is in its object's list " << seen << " times";
    return seen == 1;
}

// Everything a save must bring back, and where the instances are reachable from.
std::string WorldDigest() {
    // The header line covers run state, scores and captions, with null captions printed as "-" and
    // globals in name order. Then one block per live room follows.
    std::ostringstream o;
    const GlobalGameState& g = RunGlobal;
    o << "room " << Run_RoomIndex << " request " << Run_RoomChangeRequest << " score " << g.score << " lives "
      << g.lives << " health " << g.health << " steps " << g.stepCounter << " captions "
      << (g.captionScore ? g.captionScore : "-") << "|" << (g.captionLives ? g.captionLives : "-") << "|"
      << (g.captionHealth ? g.captionHealth : "-") << " show " << int(g.showScore) << int(g.showLives)
      << int(g.showHealth) << "\nglobals " << ListDigest(GlobalVariableList) << "\n";
    // Empty slots in the room table are skipped, but the slot index is printed, so a room moved to
    // another slot changes the digest.
    for (size_t r = 0; r < LiveRoomTable.size(); ++r) {
        const CRoom* room = LiveRoomTable[r];
        if (!room) continue;
        o << "room " << r << (room == Run_Room ? " current" : "") << " " << room->m_width << "x" << room->m_height
          << " speed " << room->m_speed << " persistent " << int(room->m_persistent) << " tiles " << room->m_tileCount
          << "\n";
        // Both the active and the deactivated list are walked, so an instance moved between them,
        // or lost, shows up.
        for (const InstanceList* list : {&room->m_active, &room->m_deactivated})
            for (const CInstance* i = list->first; i; i = i->next) {
                o << "  " << InstanceDigest(i);
                // The marks show which instances the id table and their object's list reach. A
                // load that rebuilds lists wrongly fails the comparison even with equal fields.
                o << (VM_FindInstance(i->id) == i ? " in-table" : "");
                o << (InObjectList(i) ? " in-object" : "") << "\n";
            }
    }
    return o.str();
}

// SetUp builds one fixed world. Each test digests it, disturbs it, and checks that a load brings
// the digest back or leaves the disturbed one untouched.
struct SaveLoad : WorldTest {
    int32_t player = -1, coin = -1;
    std::vector<uint8_t> savedBytes;

    void SetUp() override {
        WorldTest::SetUp();
        Run_Room = nullptr;
        Variable_Init();
        GlobalVarFlags.SetLength(0); // a declaration makes 1000: a save of a few kilobytes
        RunGlobal_Init();
        Room_Clear();
        // Three rooms are registered so that room indices 0 and 2, used by BuildWorld, exist.
        for (int i = 0; i < 3; ++i) Room_Add();
        player = AddObject(-1, 5);
        coin = AddObject(-1, -3);
        BuildWorld();
    }
    void TearDown() override {
        GameLoad_Clear();
        Buffer_FreeAll();
        Run_Room = nullptr;
        for (CRoom* r : LiveRoomTable) delete r;
        LiveRoomTable.clear();
        Room_Free();
        RunGlobal_Free();
        Run_RoomIndex = -1;
        Run_RoomChangeRequest = ROOM_CHANGE_NONE;
        WorldTest::TearDown();
    }

    // Index -1 sets a plain value. Larger indices address array cells with 32000 per row, as the
    // row-1 and row-2 calls in BuildWorld show. A null instance sets a global.
    static void SetVar(CInstance* inst, const char* name, int32_t index, double real, const char* text = nullptr) {
        OwnedValue v(real);
        if (text) {
            // The real is discarded before the string is stored, so the value holds only the text.
            v.Reset();
            Code_SetStringCopy(&v.v, text);
        }
        if (inst) Variable_SetValue(inst, Code_Variable_Find(name), index, &v.v);
        else Variable_SetGlobal(Code_Variable_Find(name), index, &v.v);
    }
    // Only instances of the current room enter the id table. The kept room's instance stays out of
    // it, as a room that is not running would have it.
    static CInstance* Add(CRoom* room, float x, float y, int32_t object, bool current) {
        auto* inst = new CInstance(x, y, Instance_NewId(), object, current);
        room->m_active.InsertByDepth(inst);
        if (current) InstancesById.Insert(inst);
        return inst;
    }

    // Room 2 was left and kept (persistent); room 0 is current with a deactivated instance,
    // alarms, a path, a time line, arrays in variables and globals.
    void BuildWorld() {
        // Slot 1 stays empty, so both the empty-slot skip and the load's room checks have a hole
        // to meet.
        LiveRoomTable.assign(3, nullptr);
        CRoom* kept = LiveRoomTable[2] = new CRoom;
        kept->m_persistent = 1;
        kept->m_width = 320;
        // This instance is not current, so it stays outside the id table, while its variable must
        // still survive the save.
        CInstance* waiting = Add(kept, 8, 9, coin, false);
        SetVar(waiting, "worth", 0, 10);
        CRoom* room = LiveRoomTable[0] = new CRoom;
        room->m_speed = 60;
        SetCurrentRoom(room);
        Run_RoomIndex = 0;
        CInstance* p = Add(room, 100, 50, player, true);
        p->SetAlarm(0, 7);
        p->SetAlarm(11, 1);
        p->ExtrasToWrite().path_index = 2;
        p->ExtrasToWrite().path_position = 0.25f;
        p->ExtrasToWrite().path_speed = 3;
        p->ExtrasToWrite().path_endaction = 1;
        p->ExtrasToWrite().timeline_index = 1;
        p->ExtrasToWrite().timeline_position = 12;
        p->ExtrasToWrite().timeline_running = 1;
        p->speed = 4;
        p->direction = 90;
        SetVar(p, "inventory", 0, 1);
        SetVar(p, "inventory", 2, 0, "key");
        // Lands in row 1, column 1, so the inventory array has two rows of different lengths.
        SetVar(p, "inventory", 32000 + 1, 5); // row 1
        SetVar(p, "name", -1, 0, "hero");
        for (int i = 0; i < 3; ++i) Add(room, float(10 * i), 200, coin, true);
        CInstance* asleep = Add(room, 500, 500, coin, true);
        asleep->deactivated = 1;
        // The room is told to apply activations once the flag is set, and the digest then shows
        // this instance as deact1.
        room->ApplyActivations();
        SetVar(nullptr, "level", -1, 3);
        // Row 2, column 4 of a global array: rows 0 and 1 exist but hold nothing set here.
        SetVar(nullptr, "table", 32000 * 2 + 4, 0, "far");
        Variable_DeclareGlobalVar(Code_Variable_Find("level"));
        RunGlobal.score = 1234;
        RunGlobal.lives = 3;
        RunGlobal.health = 62.5;
        RunGlobal.stepCounter = 4321;
        RunGlobal.showLives = 1;
        // The old caption is freed before a copy made by MM_STRDUP replaces it.
        MemoryManager_Free(RunGlobal.captionLives);
        RunGlobal.captionLives = MM_STRDUP("Hearts: ");
    }

    // Changes everything the save covers.
    void Disturb() {
        // Each step alters a part the digest covers: run state, an existing global, a new global,
        // the deactivated instance, the first instance's x, a new instance, the kept room's slot,
        // and the table length.
        RunGlobal.score = 0;
        RunGlobal.stepCounter = 1;
        SetVar(nullptr, "level", -1, 9);
        SetVar(nullptr, "extra", -1, 1);
        Run_Room->ClearDeactivatedInstances();
        Run_Room->m_active.first->x = -40;
        Add(Run_Room, 1, 1, coin, true);
        delete LiveRoomTable[2];
        LiveRoomTable[2] = nullptr;
        LiveRoomTable.push_back(new CRoom);
    }

    // The buffer starts at size 0 and grows, and only the bytes up to its write position are
    // returned.
    std::vector<uint8_t> Save() {
        Buffer_Standard b(0);
        GameSave_Write(&b);
        return std::vector<uint8_t>(b.data, b.data + b.position);
    }
    // The buffer is sized to the bytes exactly, so reading past them is a read past the end. An
    // empty vector gives a zero-sized buffer, and the copy is skipped.
    bool Load(const std::vector<uint8_t>& bytes) {
        Buffer_Standard b(int32_t(bytes.size()));
        if (!bytes.empty()) std::memcpy(b.data, bytes.data(), bytes.size());
        return GameLoad_FromBuffer(&b);
    }
};
} // namespace

TEST_F(SaveLoad, ABufferSaveRestoresTheWorldAtTheNextStep) {
    std::string before = WorldDigest();
    int32_t id = Buffer_Create(64, BUFFER_GROW, 1);
    ASSERT_TRUE(GameSave_ToBuffer(id));
    // No buffer has the next id, so saving to it is refused.
    EXPECT_FALSE(GameSave_ToBuffer(id + 1));
    Disturb();
    ASSERT_NE(WorldDigest(), before);
    // The save left the position at its end, and a load reads from the position, so the buffer is
    // rewound first.
    Buffer_Get(id)->Seek(0, 0);
    ASSERT_TRUE(QueueGameLoad(id));
    EXPECT_NE(WorldDigest(), before); // nothing until the step starts
    ASSERT_TRUE(ProcessQueuedLoad()) << Trace();
    EXPECT_EQ(WorldDigest(), before);
    // The queue is emptied by processing, so a second call has nothing to load.
    EXPECT_FALSE(ProcessQueuedLoad()); // the queue is empty again

    // The current room's instances, deactivated ones too, are in the table; the kept room's
    // wait outside it; new ids continue after the saved ones.
    EXPECT_NE(before.find("in-table in-object"), std::string::npos);
    // The deactivated coin keeps depth -3 and no motion, and its first alarm reads -1 as one never
    // set.
    EXPECT_NE(before.find("deact1 at 500,500 d-3 sp0/0 pers0 alarms -1"), std::string::npos);
    // Ids handed out after the load must not collide with restored instances, so the next id is
    // unused and above the last active one.
    int32_t next = Instance_NewId();
    EXPECT_EQ(VM_FindInstance(next), nullptr);
    EXPECT_GT(next, LiveRoomTable[0]->m_active.last->id);
    EXPECT_EQ(Room_Exists(Run_RoomIndex) && Run_Room == LiveRoomTable[0], true);
    // A second save of the restored world is byte for byte the first.
    EXPECT_EQ(Save(), Save());
}

TEST_F(SaveLoad, AFileSaveIsWrittenWholeAndLoadsBack) {
    ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    Runner_Header.gameName = "SaveGame";
    // The folder cache is reset after the name changes, so the new path takes effect.
    Runner_ResetFolderCache();
    std::string before = WorldDigest();
    GameSave_ToFile("slot1.sav");
    int32_t size = 0;
    uint8_t* bytes = LoadSave_ReadSaveFile("slot1.sav", &size);
    ASSERT_NE(bytes, nullptr);
    // The file holds exactly the bytes an in-memory save gives, so the file is written whole.
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + size), Save());
    MemoryManager_Free(bytes);
    Disturb();
    ASSERT_TRUE(GameLoad_FromFile("slot1.sav"));
    // A second file load before the first was carried out is refused; a buffer load too.
    EXPECT_FALSE(GameLoad_FromFile("other.sav"));
    // A queued file load blocks a buffer load as well as a second file load, with the warning
    // below.
    EXPECT_FALSE(QueueGameLoad(Buffer_Create(4, BUFFER_GROW, 1)));
    EXPECT_NE(Trace().find("WARNING: Load game being ignored due to load game already queued\n"), std::string::npos);
    ASSERT_TRUE(ProcessQueuedLoad()) << Trace();
    EXPECT_EQ(WorldDigest(), before);
    // A missing file reads as empty: nothing is restored.
    Disturb();
    std::string disturbed = WorldDigest();
    // Queuing a missing file succeeds; processing then finds nothing to load and returns false.
    ASSERT_TRUE(GameLoad_FromFile("missing.sav"));
    EXPECT_FALSE(ProcessQueuedLoad());
    EXPECT_EQ(WorldDigest(), disturbed);
    Runner_Header.gameName = nullptr;
    Runner_ResetFolderCache();
    ::unsetenv("XDG_DATA_HOME");
}

TEST_F(SaveLoad, BufferLoadsReadFromThePositionAndALaterOneReplacesTheFirst) {
    std::string before = WorldDigest();
    int32_t id = Buffer_Create(8, BUFFER_GROW, 1);
    IBuffer* b = Buffer_Get(id);
    ScriptValue head{};
    head.real = 77;
    // A 4-byte head with value 77 sits before the save, so the save starts at offset 4.
    b->Write(BUFFER_S32, &head);
    ASSERT_TRUE(GameSave_ToBuffer(id)); // appended after the head
    Disturb();
    int32_t other = Buffer_Create(8, BUFFER_GROW, 1);
    // Queuing succeeds even for an empty buffer, but this entry is replaced by the next queue call
    // before it is processed.
    ASSERT_TRUE(QueueGameLoad(other)); // empty: would fail
    // The position is moved past the 4-byte head, so the load must begin reading at offset 4.
    b->Seek(0, 4);
    ASSERT_TRUE(QueueGameLoad(id));
    ASSERT_TRUE(ProcessQueuedLoad()) << Trace();
    EXPECT_EQ(WorldDigest(), before);
    // A buffer deleted after it was queued is not read.
    ASSERT_TRUE(QueueGameLoad(other));
    // The warning expected below names the queued buffer's id, since the buffer is gone by the
    // time the load runs.
    Buffer_Delete(other);
    EXPECT_FALSE(ProcessQueuedLoad());
    EXPECT_NE(Trace().find("WARNING: No buffer available for 1\n"), std::string::npos);
}

TEST_F(SaveLoad, EveryCutOfASaveIsRefusedAndLeavesTheGameAsItWas) {
    std::vector<uint8_t> save = Save();
    Disturb();
    std::string disturbed = WorldDigest();
    // Every prefix, from empty to one byte short, is tried. Each must be refused, with the world
    // digest unchanged after every attempt.
    for (size_t n = 0; n < save.size(); ++n) {
        std::vector<uint8_t> cut(save.begin(), save.begin() + long(n));
        ASSERT_FALSE(Load(cut)) << n;
        ASSERT_EQ(WorldDigest(), disturbed) << n;
    }
    EXPECT_NE(Trace().find("ERROR: Load game failed, the game is left as it was: "), std::string::npos);
    // The full save still loads after all the failures, so the refusals came from the cuts and not
    // from a spoiled state.
    ASSERT_TRUE(Load(save));
}

TEST_F(SaveLoad, DamagedCountsIdsAndRoomsAreRefused) {
    std::vector<uint8_t> save = Save();
    // Where the rooms block starts: before the rooms block and the on-screen buttons' block.
    Buffer_Standard rooms(0), buttons(0);
    Room_SaveAll(&rooms);
    IO_SaveState(&buttons);
    // The rooms block is taken to be followed only by the buttons block at the end of the save.
    // Its start is therefore the total size less both blocks' sizes.
    size_t roomsAt = save.size() - size_t(rooms.position) - size_t(buttons.position);
    Disturb();
    std::string disturbed = WorldDigest();
    auto s32At = [](std::vector<uint8_t>& bytes, size_t at, int32_t v) { std::memcpy(&bytes[at], &v, 4); };
    // The marker is at 0, the current room at 8, its change request at 12.
    struct Case {
        const char* what;
        size_t at;
        int32_t value;
    } cases[] = {
        {"a foreign marker", 0, 852},
        {"a current room whose slot is empty", 8, 1},
        {"a current room outside the table", 8, 40},
        {"a room-change request naming no room", 12, 99},
        {"a room count beyond the bytes left", roomsAt, 0x7fffffff},
        {"a negative room count", roomsAt, -1},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = save;
        // One 32-bit field is overwritten at a time, on a fresh copy each case, so every case
        // damages a single value.
        s32At(bad, c.at, c.value);
        EXPECT_FALSE(Load(bad)) << c.what;
        EXPECT_EQ(WorldDigest(), disturbed) << c.what;
    }
    // Two instances of one id: the current room's first two coins (ids 100002 and 100003,
    // first in its depth order) given one id.
    std::vector<uint8_t> bad = save;
    std::vector<size_t> idAt;
    // Every byte offset after the rooms block start is scanned for the two coin ids, since their
    // field offsets are not known here.
    for (size_t i = roomsAt; i + 4 <= bad.size(); ++i) {
        int32_t v;
        std::memcpy(&v, &bad[i], 4);
        if (v == kFirstInstanceId + 2 || v == kFirstInstanceId + 3) idAt.push_back(i);
    }
    ASSERT_GE(idAt.size(), 2u);
    // The second occurrence is set to the first id, so two instances claim one id.
    s32At(bad, idAt[1], kFirstInstanceId + 2);
    EXPECT_FALSE(Load(bad));
    EXPECT_EQ(WorldDigest(), disturbed);
    // The undamaged save still loads after these refusals.
    EXPECT_TRUE(Load(save));
}
