// StaticTables: the process-wide tables that exist before the game starts (instances by id,
// the pending change lists, the registries' arrays, ...), built at one point in a fixed order
// and released in the reverse order when the process ends, as static objects would be, but
// without depending on the order in which the linker lays out static constructors.
//
// A module that owns such a table registers a build and a release function for its slot:
//
//     static StaticTableRegistrar registrar(StaticTable::InstancesById, BuildInstanceTable,
//                                           ReleaseInstanceTable);
//
// StaticTables_Init builds every registered slot in the order below (once; later calls do
// nothing) and arranges for StaticTables_Free to run at exit; StaticTables_Free releases them
// in reverse order (once). No table may be used after its release.
#pragma once
#include <cstdint>

// Every table, in the order they are built.
enum class StaticTable : int32_t {
    GlobalVarFlags,          // cARRAY_STRUCTURE of bytes, sized by Variable_Init
    RegistryStore,           // in-memory registry: every node freed (Registry_FreeAll)
    LiveRoomTable,           // cARRAY_CLASS of run-time rooms
    RoomTable,               // cARRAY_CLASS of the resource file's rooms
    RoomNames,               // cARRAY_MEMORY
    RoomOrder,               // cARRAY_STRUCTURE of integers
    RenderStateBlock,        // logical render state, with its defaults
    Consoles,                // trace and output console
    AudioVoices,             // cARRAY_CLASS
    AudioEmitters,           // cARRAY_CLASS
    AudioSamples,            // cARRAY_CLASS
    PlayingSoundIdCounter,   // 200001 (the music voice is 200000)
    OggAudio,                // the Ogg streaming engine, no threads yet
    OldSoundSystem,          // sounds, sound names, play records
    RandomState,             // WELL512, seeded with 0
    InstancesById,           // InstanceTable, 512 buckets to start; its instances deleted at exit
    PendingObjectChangeList, // List, capacity 32
    PendingDepthChangeList,  // List, capacity 32
    PendingActivationList,   // List, capacity 32
    CarriedInstances,        // cARRAY_CLASS_NO_DELETE
    ExtensionFunctions,      // cARRAY_CLASS
    PhysicsJoints,           // Hash, 512 buckets; Clear(1) at exit
    PhysicsFixtures,         // Hash, 1024 buckets; Clear(1) at exit
    RenderTargetStack,       // 8 records of five words
    Count
};

typedef void (*StaticTableFunction)();

// Sets the build and release functions of a slot (either may be null); a later call for the
// same slot replaces them. Safe during static initialisation in any order.
void StaticTables_Register(StaticTable slot, StaticTableFunction build, StaticTableFunction release);

struct StaticTableRegistrar {
    StaticTableRegistrar(StaticTable slot, StaticTableFunction build, StaticTableFunction release) {
        StaticTables_Register(slot, build, release);
    }
};

// Builds the registered tables in order; the first thing the program does.
void StaticTables_Init();
// Releases the built tables in reverse order; runs at exit by itself, may be called earlier.
void StaticTables_Free();
// True between StaticTables_Init and StaticTables_Free.
bool StaticTables_Built();
