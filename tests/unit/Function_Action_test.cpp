// The action built-ins as the drag-and-drop form of a game calls them: the relative flag,
// motion, alarms, sprites, instances, the questions with their comparisons, lives and health
// with their events. Games in script text.
#include "Compiler_Test.h"
#include "Files/Function/Function_Game.h"
#include "Files/Function/Function_Services.h"
#include "Files/Run/Run_Request.h"
#include "Files/Language/Code_Services.h"
#include "Files/Run/Run_Global.h"

namespace {

struct Actions : Programs {
    int32_t other = -1;
    void SetUp() override {
        Programs::SetUp();
        Action_RegisterFunctions();
        Motion_RegisterFunctions();
        Action_RelativeFlag = false;
        RunGlobal_Init();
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
        std::string out = Output() + Trace();
        std::string fresh = out.substr(std::min(seen, out.size()));
        seen = out.size();
        return fresh;
    }
    size_t seen = 0;
};

TEST_F(Actions, TheRelativeFlagAddsSelfsPositionAndValues) {
    EXPECT_EQ(Run("action_move_to(10, 0); trace(x, y, argument_relative)"), "10 0 0");
    EXPECT_EQ(Run("action_set_relative(1); action_move_to(10, 0); trace(x, y, argument_relative)"), "20 0 1");
    EXPECT_EQ(Run("action_set_hspeed(2); action_set_hspeed(3); trace(hspeed)"), "5");
    // An alarm that is off starts from nothing; one that runs adds.
    EXPECT_EQ(Run("action_set_alarm(5, 0); a = alarm[0]; action_set_alarm(3, 0); trace(a, alarm[0])"), "5 8");
    EXPECT_EQ(Run("action_set_relative(0); action_set_alarm(5, 1); trace(alarm[1])"), "5");
    // Creation is relative too; the object index is truncated.
    EXPECT_EQ(Run(("action_set_relative(1); action_create_object(" + std::to_string(other) +
                   ".9, 5, 5); action_set_relative(0); trace(instance_number(" + std::to_string(other) + "))")
                      .c_str()),
              "1");
}

TEST_F(Actions, MotionAndSprites) {
    EXPECT_EQ(Run("speed = 3; action_move('000010000', 5); trace(direction, speed)"), "0 0");
    EXPECT_EQ(Run("speed = 3; direction = 90; action_move('000000000', 5); trace(direction, speed)"), "90 3");
    EXPECT_EQ(Run("action_move('000000010', 4); trace(direction, speed)"), "90 4");
    EXPECT_EQ(Run("action_move('0000', 5); trace(speed)"), "4");
    EXPECT_NE(Printed().find("Wrong argument to action_move()."), std::string::npos);
    EXPECT_EQ(Run("action_sprite_transform(2, 1, 0, 3); trace(image_xscale, image_yscale)"), "-2 -1");
    EXPECT_EQ(Run("action_sprite_color(255, 0.5); trace(image_blend, image_alpha)"), "255 0.50");
    EXPECT_EQ(Run("x = 7; hspeed = 2; action_move_start(); action_reverse_xdir(); trace(x, hspeed)"), "10 -2");
}

TEST_F(Actions, InstancesAreMadeOfExistingObjects) {
    const std::string o = std::to_string(other);
    EXPECT_EQ(Run(("action_create_object(" + o + ".9, 5, 6); action_create_object_motion(" + o +
                   ", 1, 2, 3, 90); trace(instance_number(" + o + "))")
                      .c_str()),
              "2");
    EXPECT_EQ(Run("action_create_object(77, 0, 0)"), "");
    EXPECT_NE(Printed().find("Creating instance for non-existing object: 77"), std::string::npos);
    EXPECT_EQ(Run(("action_create_object_random(70, 71, " + o + ", 72, 0, 0); action_create_object_random(70, 71, 72,"
                   "73, 0, 0); trace(instance_number(" + o + "))")
                      .c_str()),
              "3");
}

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
    for (const Case& c : cases) EXPECT_EQ(Run(c.text), c.printed) << c.text;
    EXPECT_EQ(Printed().find("ERROR"), std::string::npos);
    EXPECT_EQ(Run("trace(action_if_variable('a', 1, 0))"), "0");
    EXPECT_NE(Printed().find("Cannot compare arguments."), std::string::npos);
}

TEST_F(Actions, LivesAndHealthRaiseTheirEventsWhenTheyRunOut) {
    auto handler = [](const char* text) {
        auto* code = new CCode(text, false);
        EXPECT_TRUE(code->Compile("event"));
        return code;
    };
    TestWorld_Handle(self->object_index, 7, 6, handler("trace('no more lives')"));
    TestWorld_Handle(self->object_index, 7, 9, handler("trace('no more health')"));
    ObjectLists_Build();
    Run_RoomChangeRequest = ROOM_CHANGE_NONE;
    EXPECT_EQ(Run("lives = 3; action_set_life(0); action_set_life(0); trace(lives)"), "no more lives\n0");
    EXPECT_EQ(Run("action_set_relative(1); action_set_health(-200); trace(health)"), "no more health\n-100");
    EXPECT_EQ(Run("action_set_relative(1); action_set_score(5); action_set_score(2.6); trace(score)"), "8");
    EXPECT_EQ(Run("action_set_caption(1, 'S: ', 0, 3, 1, 'H')"), "");
    EXPECT_EQ(RunGlobal.showScore, 1);
    EXPECT_EQ(RunGlobal.showLives, 0);
    EXPECT_STREQ(RunGlobal.captionScore, "S: ");
    EXPECT_EQ(RunGlobal.captionLives, nullptr);
    EXPECT_EQ(RunGlobal.captionSet, 1);
}

TEST_F(Actions, EveryActionIsRegisteredWithItsCount) {
    for (const char* name : {"action_path_old", "action_partemit_stream", "action_effect", "action_colour",
                             "action_execute_script", "action_highscore_show"}) {
        int32_t id = -1;
        EXPECT_TRUE(Code_Function_Find(name, &id)) << name;
    }
    // The particle actions wait for the particle system and change nothing yet.
    EXPECT_EQ(Run("action_partsyst_create(0); action_partemit_burst(0, 0, 10); trace(1)"), "1");
}

} // namespace
