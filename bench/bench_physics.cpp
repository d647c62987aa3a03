// 2,000 dynamic boxes of 16 x 16 pixels dropped in a grid onto a static floor at 10 pixels a
// metre, one sub-step a game step at 60 steps a second, colliding with each other and the
// floor through their objects' collision events: ms per step over the drop and the settling,
// beside the same scene through LÖVE's physics module in the same run
// (`love bench/physics N STEPS`, when love is installed). Both sides print the boxes' mean y
// at the end, so a different scene shows.
#include "Files/Language/Code_Native.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Events.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Object/Object_Main.h"
#include "Files/Physics/Physics_Fixture.h"
#include "Files/Physics/Physics_Services.h"
#include "Files/Physics/Physics_World.h"
#include "Files/Room/Room_Main.h"
#include "Platform/MemoryManager.h"
#include "Test_World.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {
void Noop(CInstance*, CInstance*) {}
const NativeFunctionEntry kNatives[] = {{"noop", (void*)&Noop, NATIVE_EVENT}};

void Handle(int32_t object, int32_t type, int32_t subtype) {
    TestWorld_Handle(object, type, subtype, new CCode(int32_t(0), false));
}

struct Result {
    double msPerStep = 0, settledY = 0;
};

Result Ours(int n, int steps, int iterations) {
    TestWorld world;
    world.Begin();
    Code_SetNativeFunctions(kNatives, 1);
    world.room.m_speed = 60;
    const int32_t floorObject = world.AddObject(), boxObject = world.AddObject();
    Handle(boxObject, EVENT_COLLISION, floorObject);
    Handle(boxObject, EVENT_COLLISION, boxObject);
    ObjectLists_Build();
    world.room.m_world = Physics_CreateWorld(0.1f, 60, 0, 10);
    CPhysicsWorld* physics = world.room.m_world;
    physics->m_iterations = iterations;

    PhysicsFixture* floorFixture = PhysicsFixture_Create();
    floorFixture->SetBoxShape(60, 0.5f);
    physics->CreateFixtureBody(floorFixture, world.Make(550, 905, floorObject), 0, 0);
    PhysicsFixture* box = PhysicsFixture_Create();
    box->SetBoxShape(0.8f, 0.8f);
    box->Definition().density = 1;
    std::vector<CInstance*> boxes;
    const int columns = 50;
    for (int i = 0; i < n; ++i) {
        CInstance* inst = world.Make(float(100 + (i % columns) * 18), float(800 - (i / columns) * 18), boxObject);
        physics->CreateFixtureBody(box, inst, 0, 0);
        boxes.push_back(inst);
    }
    const auto start = std::chrono::steady_clock::now();
    for (int s = 0; s < steps; ++s)
        Physics_StepWorld(&world.room, false);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    Result r;
    r.msPerStep = ms / steps;
    for (CInstance* inst : boxes)
        r.settledY += inst->y;
    r.settledY /= double(boxes.size());
    Physics_DestroyWorld(world.room.m_world);
    world.room.m_world = nullptr;
    world.End();
    return r;
}

double Field(const std::string& line, const char* key) {
    const std::string k = std::string(key) + "=";
    const size_t at = line.find(k);
    return at == std::string::npos ? 0 : std::atof(line.c_str() + at + k.size());
}

Result Love(int n, int steps) {
    const std::string command = "love '" WARPLINE_PHYSICS_PEER "' " + std::to_string(n) + " " + std::to_string(steps) +
                                " 2>/dev/null";
    Result r;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return r;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, p))
        if (std::strncmp(buffer, "physics ", 8) == 0) {
            r.msPerStep = Field(buffer, "ms_per_step");
            r.settledY = Field(buffer, "settled_y");
        }
    pclose(p);
    return r;
}
} // namespace

int main() {
    const int n = 2000, steps = 300;
    const bool love = std::system("command -v love >/dev/null 2>&1") == 0;
    std::printf("%6s %6s %12s %12s %12s %10s %10s %12s %12s\n", "boxes", "steps", "ours ms", "ours@10 ms",
                "love ms", "ours/love", "@10/love", "ours mean y", "love mean y");
    for (int round = 0; round < 3; ++round) {
        // The world's default of 10 iterations, and the one count the library's velocity and
        // position passes would share to come nearest love's 8 and 3.
        const Result ours10 = Ours(n, steps, 10);
        const Result ours = Ours(n, steps, 8);
        const Result peer = love ? Love(n, steps) : Result{};
        const double p = peer.msPerStep > 0 ? peer.msPerStep : 0;
        std::printf("%6d %6d %12.3f %12.3f %12.3f %10.2f %10.2f %12.1f %12.1f\n", n, steps, ours.msPerStep,
                    ours10.msPerStep, peer.msPerStep, p > 0 ? ours.msPerStep / p : 0.0,
                    p > 0 ? ours10.msPerStep / p : 0.0, ours.settledY, peer.settledY);
    }
    std::printf("ours: one iteration count for the velocity and the position passes, 8 (ours) or the world's "
                "default 10 (ours@10); love: 8 velocity and 3 position iterations\n");
    if (!love) std::printf("(love is not installed: scripts/bench installs it)\n");
    return 0;
}
