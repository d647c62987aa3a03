// StaticTables: one build point in table order, release in reverse, each once.
#include "Platform/StaticTables.h"

#include <gtest/gtest.h>

#include <string>

namespace {
std::string g_log;
void BuildA() {
    g_log += "+A";
}
void ReleaseA() {
    g_log += "-A";
}
void BuildB() {
    g_log += "+B";
}
void ReleaseB() {
    g_log += "-B";
}
void ReleaseC() {
    g_log += "-C";
}
} // namespace

TEST(StaticTables, BuildInOrderReleaseInReverse) {
    // Registered out of order: the table order decides.
    StaticTables_Register(StaticTable::PhysicsFixtures, nullptr, ReleaseC);
    StaticTables_Register(StaticTable::InstancesById, BuildB, ReleaseB);
    StaticTables_Register(StaticTable::GlobalVarFlags, BuildA, ReleaseA);
    g_log.clear();
    StaticTables_Free(); // nothing built yet
    EXPECT_EQ(g_log, "");
    StaticTables_Init();
    EXPECT_TRUE(StaticTables_Built());
    StaticTables_Init(); // once
    EXPECT_EQ(g_log, "+A+B");
    StaticTables_Free();
    EXPECT_FALSE(StaticTables_Built());
    StaticTables_Free(); // once
    EXPECT_EQ(g_log, "+A+B-C-B-A");

    // A table registered after the build is not released by it.
    g_log.clear();
    StaticTables_Register(StaticTable::RenderTargetStack, nullptr, nullptr);
    StaticTables_Init();
    StaticTables_Register(StaticTable::Consoles, BuildA, ReleaseA);
    StaticTables_Free();
    EXPECT_EQ(g_log, "+A+B-C-B-A");

    for (StaticTable t : {StaticTable::PhysicsFixtures, StaticTable::InstancesById,
                          StaticTable::GlobalVarFlags, StaticTable::Consoles})
        StaticTables_Register(t, nullptr, nullptr);
}
