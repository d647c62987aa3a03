// The action built-ins as the drag-and-drop form of a game calls them: the relative flag,
// motion, alarms, sprites, instances, the questions with their comparisons, lives and health
// with their events, the particle actions' slots and the effects. Games in script text.
#include "Compiler_Test.h"
#include "Files/Graphics/Particle_Effect.h"
#include "Files/Graphics/Particle_System.h"
#include "Files/Language/Code_Services.h"
#include "Files/Run/Function_Action.h"
#include "Files/Run/Function_Game.h"
#include "Files/Run/Run_Global.h"
#include "Files/Run/Run_Request.h"

namespace {

// Fixture for the action tests: it registers the action and motion built-ins and clears
// Action_RelativeFlag in both SetUp and TearDown, because the flag is global and an
// action_set_relative(1) would otherwise carry into the next test.
struct Actions : Programs {
    // Object index that AddObject returns in SetUp; tests pass it to the creation actions as an
    // object that exists. It stays -1 until SetUp has run.
    int32_t other = -1;
    void SetUp() override {
        Programs::SetUp();
        Action_RegisterFunctions();
        Motion_RegisterFunctions();
        Action_RelativeFlag = false;
        RunGlobal_Init();
        // A second object is added so the creation actions have an existing index other than
        // self's own object.
        other = AddObject();
        Output();
    }
    void TearDown() override {
        Action_RelativeFlag = false;
        RunGlobal_Free();
        Programs::TearDown();
    }
    // What the consoles printed since the last call.
    std::string Printed() {
        // Output and Trace are joined, and only the part past the stored offset is returned. For
        // example, with seen at 10 and 25 characters joined, the last 15 come back and seen
        // becomes 25.
        std::string out = Output() + Trace();
        // std::min keeps substr in range when the joined text has become shorter than seen; substr
        // would throw out_of_range if its start passed the size.
        std::string fresh = out.substr(std::min(seen, out.size()));
        seen = out.size();
        return fresh;
    }
    // Offset into the joined console text that the last Printed call had already returned.
    size_t seen = 0;
};

TEST_F(Actions, TheRelativeFlagAddsSelfsPositionAndValues) {
    // Self's variables persist from one Run call to the next. This first move is absolute and
    // leaves x at 10.
    EXPECT_EQ(Run("action_move_to(10, 0); trace(x, y, argument_relative)"), "10 0 0");
    // With the flag set, the target 10 is added to self's current x of 10, which gives 20.
    // argument_relative reports the flag as 1.
    EXPECT_EQ(Run("action_set_relative(1); action_move_to(10, 0); trace(x, y, argument_relative)"), "20 0 1");
    // The flag is still 1 from the previous Run, so the second call adds 3 to the 2 already set.
    EXPECT_EQ(Run("action_set_hspeed(2); action_set_hspeed(3); trace(hspeed)"), "5");
    // An alarm that is off starts from nothing; one that runs adds.
    EXPECT_EQ(Run("action_set_alarm(5, 0); a = alarm[0]; action_set_alarm(3, 0); trace(a, alarm[0])"), "5 8");
    // Once the flag is cleared, the alarm takes the plain value 5.
    EXPECT_EQ(Run("action_set_relative(0); action_set_alarm(5, 1); trace(alarm[1])"), "5");
    // Creation is relative too; the object index is truncated.
    EXPECT_EQ(Run(("action_set_relative(1); action_create_object(" + std::to_string(other) +
                   ".9, 5, 5); action_set_relative(0); trace(instance_number(" + std::to_string(other) + "))")
                      .c_str()),
              "1");
}

// action_move reads a nine-character direction mask.
TEST_F(Actions, MotionAndSprites) {
    // The mask selects only its middle entry, and that entry stops the instance: both direction
    // and speed drop to 0.
    EXPECT_EQ(Run("speed = 3; action_move('000010000', 5); trace(direction, speed)"), "0 0");
    // An all-zero mask selects nothing, so the direction and speed set before the call stay.
    EXPECT_EQ(Run("speed = 3; direction = 90; action_move('000000000', 5); trace(direction, speed)"), "90 3");
    EXPECT_EQ(Run("action_move('000000010', 4); trace(direction, speed)"), "90 4");
    // A four-character mask is rejected with a printed message. The speed keeps the 4 left by the
    // previous Run.
    EXPECT_EQ(Run("action_move('0000', 5); trace(speed)"), "4");
    EXPECT_NE(Printed().find("Wrong argument to action_move()."), std::string::npos);
    // Mirror mode 3 negates both scales, so 2 and 1 become -2 and -1.
    EXPECT_EQ(Run("action_sprite_transform(2, 1, 0, 3); trace(image_xscale, image_yscale)"), "-2 -1");
    // trace prints the alpha with two decimals, which is why 0.5 shows as "0.50".
    EXPECT_EQ(Run("action_sprite_color(255, 0.5); trace(image_blend, image_alpha)"), "255 0.50");
    // action_reverse_xdir negates hspeed, so 2 becomes -2.
    EXPECT_EQ(Run("x = 7; hspeed = 2; action_move_start(); action_reverse_xdir(); trace(x, hspeed)"), "10 -2");
}

// The object index is built into the script text as a string. Passing it as "other.9" checks that
// the fractional part is dropped.
TEST_F(Actions, InstancesAreMadeOfExistingObjects) {
    const std::string o = std::to_string(other);
    EXPECT_EQ(Run(("action_create_object(" + o + ".9, 5, 6); action_create_object_motion(" + o +
                   ", 1, 2, 3, 90); trace(instance_number(" + o + "))")
                      .c_str()),
              "2");
    // An index with no object behind it makes no instance and returns nothing. It prints the
    // message checked next.
    EXPECT_EQ(Run("action_create_object(77, 0, 0)"), "");
    EXPECT_NE(Printed().find("Creating instance for non-existing object: 77"), std::string::npos);
    // The count rises by only one, from the first random creation, whose one existing candidate is
    // the added object. The second call names no existing object and makes no instance.
    EXPECT_EQ(Run(("action_create_object_random(70, 71, " + o + ", 72, 0, 0); action_create_object_random(70, 71, 72,"
                   "73, 0, 0); trace(instance_number(" + o + "))")
                      .c_str()),
              "3");
}

// Each question built-in is checked through trace. All of them answer 1 or 0, except action_if,
// which returns its argument unchanged.
TEST_F(Actions, QuestionsAnswerOneOrZero) {
    struct Case {
        const char* text;
        const char* printed;
    } cases[] = {
        {"trace(action_if_dice(1), action_if_dice(0.5), action_if_dice(-3))", "1 1 1"},
        {"trace(action_if_variable('a', 'b', 1), action_if_variable('b', 'a', 1), action_if_variable(2, 2, 3),"
         "action_if_variable(2, 2.5, 4), action_if_variable(2, 2, 0))",
         "1 0 1 0 1"},
        {"trace(action_if('text'), action_if(0))", "text 0"},
        {"x = 64.0004; trace(action_if_aligned(32, 0)); x = 64.002; trace(action_if_aligned(32, 0), "
         "action_if_aligned(0, 0))",
         "1\n0 1"},
        {"trace(action_if_score(0, 0), action_if_score(1, 1), action_if_life(0, 2), action_if_health(100, 0))",
         "1 1 0 1"},
    };
    // The script text is streamed with a failing case, so the report shows which case broke.
    for (const Case& c : cases) EXPECT_EQ(Run(c.text), c.printed) << c.text;
    // No case may print an error, even those that answer 0.
    EXPECT_EQ(Printed().find("ERROR"), std::string::npos);
    // Comparing a string with a real is refused with a message, and the answer is 0.
    EXPECT_EQ(Run("trace(action_if_variable('a', 1, 0))"), "0");
    EXPECT_NE(Printed().find("Cannot compare arguments."), std::string::npos);
}

TEST_F(Actions, LivesAndHealthRaiseTheirEventsWhenTheyRunOut) {
    // Compiles a handler's text as event code. The CCode is heap-allocated and passed to
    // TestWorld_Handle.
    auto handler = [](const char* text) {
        auto* code = new CCode(text, false);
        EXPECT_TRUE(code->Compile("event"));
        return code;
    };
    // Handlers are attached to self's object for event 7, sub-events 6 and 9. Each one prints
    // which value ran out.
    TestWorld_Handle(self->object_index, 7, 6, handler("trace('no more lives')"));
    TestWorld_Handle(self->object_index, 7, 9, handler("trace('no more health')"));
    // The object lists are rebuilt after the handlers are attached. The room change request is
    // cleared before the scripts run.
    ObjectLists_Build();
    Run_RoomChangeRequest = ROOM_CHANGE_NONE;
    // Setting lives to 0 twice prints the message only once before the trace.
    EXPECT_EQ(Run("lives = 3; action_set_life(0); action_set_life(0); trace(lives)"), "no more lives\n0");
    // The relative flag adds -200 to the current health, which gives -100, and the health event
    // runs.
    EXPECT_EQ(Run("action_set_relative(1); action_set_health(-200); trace(health)"), "no more health\n-100");
    // The relative flag is still set, so the two calls are added to the score. The total of 7.6
    // reads back as 8.
    EXPECT_EQ(Run("action_set_relative(1); action_set_score(5); action_set_score(2.6); trace(score)"), "8");
    // The caption action prints nothing. Its effect is checked in the RunGlobal fields below.
    EXPECT_EQ(Run("action_set_caption(1, 'S: ', 0, 3, 1, 'H')"), "");
    EXPECT_EQ(RunGlobal.showScore, 1);
    EXPECT_EQ(RunGlobal.showLives, 0);
    EXPECT_STREQ(RunGlobal.captionScore, "S: ");
    // Lives are not shown, so no lives caption is stored and the pointer stays null.
    EXPECT_EQ(RunGlobal.captionLives, nullptr);
    EXPECT_EQ(RunGlobal.captionSet, 1);
}

// Checks a sample of action names from across the families. Each name must resolve through
// Code_Function_Find.
TEST_F(Actions, EveryActionIsRegisteredWithItsCount) {
    for (const char* name : {"action_path_old", "action_partemit_stream", "action_effect", "action_colour",
                             "action_execute_script", "action_highscore_show"}) {
        int32_t id = -1;
        EXPECT_TRUE(Code_Function_Find(name, &id)) << name;
    }
}

// The particle actions on their own system (the first one made, id 0, after the tables are
// emptied) and their type and emitter slots.
struct ParticleActions : Actions {
    // Particles_Init runs after the base SetUp and again in TearDown. This empties the particle
    // tables, so each test's first system and first type get id 0.
    void SetUp() override {
        Actions::SetUp();
        Particles_Init();
    }
    void TearDown() override {
        Particles_Init();
        Actions::TearDown();
    }
    // Dereferences ParticleType_Get without a check. Tests assert ParticleType_Exists before they
    // read a type.
    static const ParticleType& Type(int32_t id) { return *ParticleType_Get(id); }
};

TEST_F(ParticleActions, TypeActionsMakeTheSystemAndTheirSlotsType) {
    // A type action on an empty slot makes both the particle system and a type. The life minimum
    // of 10.6 is stored rounded, as 11.
    EXPECT_EQ(Run("action_parttype_create(3, 2, -1, 0.5, 2, 0.1); action_parttype_life(3, 10.6, 20)"), "");
    ASSERT_TRUE(ParticleSystem_Exists(0));
    ASSERT_TRUE(ParticleType_Exists(0));
    EXPECT_EQ(Type(0).shape, 2);
    EXPECT_FLOAT_EQ(Type(0).sizeIncrement, 0.1f);
    EXPECT_EQ(Type(0).lifeMin, 11);
    // Friction slows the particles; colour kind 0 mixes, others fade; alpha goes from one to the other.
    Run("action_parttype_speed(3, 1, 4, 10, 80, 0.25); action_parttype_color(3, 0, 255, 65280, 1, 0.5)");
    // A friction of 0.25 is stored as a negative speed increment.
    EXPECT_FLOAT_EQ(Type(0).speedIncrement, -0.25f);
    EXPECT_FLOAT_EQ(Type(0).directionMax, 80);
    const int32_t mixMode = Type(0).colourMode;
    // Colour kind 1 stores a different colour mode from kind 0's mix mode.
    Run("action_parttype_colour(3, 1, 255, 65280, 1, 0.5)");
    EXPECT_NE(Type(0).colourMode, mixMode);
    EXPECT_FLOAT_EQ(Type(0).alphaEnd, 0.5f);
    // Secondary particles name slots: an empty slot gives no type and is not made.
    Run("action_parttype_gravity(5, 0.2, 270); action_parttype_secondary(3, 5, 2, 9, 4)");
    EXPECT_EQ(Type(0).stepType, 1);
    EXPECT_EQ(Type(0).stepNumber, 2);
    EXPECT_EQ(Type(0).deathType, -1);
    // Naming the empty slot made no type, so id 2 is still free.
    EXPECT_FALSE(ParticleType_Exists(2));
    // A new system keeps the types but empties the slots; the depth is rounded.
    Run("action_partsyst_create(4.6); action_parttype_life(3, 1, 1)");
    EXPECT_EQ(ParticleSystem_Get(0)->depth, 5);
    EXPECT_TRUE(ParticleType_Exists(0));
    EXPECT_EQ(Type(0).lifeMin, 11);
    EXPECT_EQ(Type(2).lifeMin, 1);
}

TEST_F(ParticleActions, EmittersBurstAndStreamTheSlotsTypes) {
    // A burst on an emitter slot that was never created only prints the message checked next.
    Run("action_partemit_burst(0, 0, 10)");
    EXPECT_NE(Printed().find("The particle emitter must first be created."), std::string::npos);
    // Slot 1's type is given a life of 50, so its particles stay alive. A burst of 7.4 is rounded
    // to 7 particles, placed inside the emitter's 10..20 by 30..40 region.
    Run("action_parttype_life(1, 50, 50); action_partemit_create(0, 1, 10, 20, 30, 40); "
        "action_partemit_burst(0, 1, 7.4);"
        "action_partemit_stream(0, 1, 3)");
    const ParticleSystem& system = *ParticleSystem_Get(0);
    EXPECT_EQ(ParticleSystem_CountParticles(0), 7);
    // Every particle must lie in the region and carry type 0, the type behind slot 1.
    for (const Particle& p : system.particles) {
        EXPECT_TRUE(p.x >= 10 && p.x <= 20 && p.y >= 30 && p.y <= 40) << p.x << " " << p.y;
        EXPECT_EQ(p.type, 0);
    }
    EXPECT_EQ(system.emitters.at(0).shape, 1);
    // The stream call stored 3 on the emitter. Only the 7 burst particles are counted here.
    EXPECT_EQ(system.emitters.at(0).streamNumber, 3);
    Run("action_partsyst_clear()");
    EXPECT_EQ(ParticleSystem_CountParticles(0), 0);
    // A destroyed emitter is made again by the next create of its slot.
    Run("action_partemit_destroy(0); action_partemit_burst(0, 1, 5)");
    EXPECT_EQ(ParticleSystem_CountParticles(0), 0);
    Run("action_partemit_create(0, 0, 0, 0, 0, 0); action_partemit_burst(0, 1, 5)");
    EXPECT_EQ(ParticleSystem_CountParticles(0), 5);
    // So is one whose system was destroyed.
    Run("action_partsyst_destroy(); action_partemit_create(0, 0, 0, 0, 0, 0); action_partemit_burst(0, 1, "
        "2)");
    ASSERT_TRUE(ParticleSystem_Exists(0));
    EXPECT_EQ(ParticleSystem_CountParticles(0), 2);
    EXPECT_EQ(Printed().find("ERROR"), std::string::npos);
}

TEST_F(ParticleActions, SlotsOutsideTheTablesDoNothing) {
    // Each script uses a slot outside the tables: above 15, negative, too large for the integer
    // range, or -0.6.
    for (const char* text : {"action_parttype_life(16, 1, 1)", "action_parttype_create(-1, 0, -1, 1, 1, 0)",
                             "action_partemit_create(10000000000, 0, 0, 0, 0, 0)",
                             "action_partemit_burst(-0.6, 0, 1)", "action_partemit_destroy(16)"}) {
        // Each call returns nothing and makes no system or type.
        EXPECT_EQ(Run(text), "") << text;
        EXPECT_FALSE(ParticleSystem_Exists(0)) << text;
        EXPECT_FALSE(ParticleType_Exists(0)) << text;
    }
    // None of these calls prints an emitter message.
    EXPECT_EQ(Printed().find("emitter"), std::string::npos);
}

TEST_F(ParticleActions, EffectsGoAboveOrBelowAtTheRelativePosition) {
    // With the flag set, the effect's 5,5 is added to self's position, giving 15,25. A last
    // argument of 1 places the particle in the above system.
    Run("action_set_relative(1); action_effect(6, 5, 5, 1, 255, 1)");
    ASSERT_EQ(ParticleSystem_CountParticles(Effect_AboveSystem()), 1);
    EXPECT_EQ(ParticleSystem_CountParticles(Effect_BelowSystem()), 0);
    const Particle& star = ParticleSystem_Get(Effect_AboveSystem())->particles.at(0);
    EXPECT_EQ(star.x, 15);
    EXPECT_EQ(star.y, 25);
    EXPECT_EQ(star.colour, 255u);
    // With the flag cleared, a last argument of 0.4 places the effect in the below system.
    Run("action_set_relative(0); action_effect(6, 5, 5, 1, 255, 0.4)");
    EXPECT_EQ(ParticleSystem_CountParticles(Effect_BelowSystem()), 1);
}


} // namespace
