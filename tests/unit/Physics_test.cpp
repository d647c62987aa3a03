// The physics world driven by script text, as a game drives it: bodies falling and coming to
// rest, joints holding, contacts raising collision events once per record, bodies leaving
// with their instances, and hostile calls that end in a script error instead of the
// library's abort.
#include "Compiler_Test.h"
#include "Files/Language/Code_VMDebug.h"
#include "Files/Object/Object_Events.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Physics/Physics_Body.h"
#include "Files/Physics/Physics_Services.h"
#include "Files/Physics/Physics_World.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace {
void F_Nan(ScriptValue* result, CInstance*, CInstance*, int32_t, ScriptValue*) {
    result->kind = VALUE_REAL;
    result->real = std::numeric_limits<double>::quiet_NaN();
}
void F_Inf(ScriptValue* result, CInstance*, CInstance*, int32_t, ScriptValue*) {
    result->kind = VALUE_REAL;
    result->real = std::numeric_limits<double>::infinity();
}

struct Physics : CompilerTest {
    void SetUp() override {
        CompilerTest::SetUp();
        Physics_RegisterFunctions();
        Code_Function_Add("nan", F_Nan, 0);
        Code_Function_Add("inf", F_Inf, 0);
        room.m_speed = 60;
        floorObject = AddObject();
        boxObject = AddObject();
    }
    void TearDown() override {
        Physics_DestroyWorld(room.m_world);
        room.m_world = nullptr;
        CompilerTest::TearDown();
    }

    // Runs the text as self's code; false when it failed to compile or run.
    bool Run(CInstance* self, const char* text) {
        CCode code(text, false);
        if (!code.Compile("test")) return false;
        return Code_Execute(self, self, &code, nullptr);
    }
    double Eval(CInstance* self, const char* text) {
        CCode code(text, true);
        EXPECT_TRUE(code.Compile("test")) << text;
        ScriptValue v{};
        Code_Execute(self, self, &code, &v);
        double x = v.real;
        Code_FreeValue(&v);
        return x;
    }
    // The object's handler of (type, subtype) runs the text.
    void On(int32_t object, int32_t type, int32_t subtype, const char* text) {
        Handle(object, type, subtype, 0);
        CEvent* e = VM_FindObject(object)->m_events[type].events[subtype];
        delete e->m_code;
        e->m_code = new CCode(text, false);
        ASSERT_TRUE(e->m_code->Compile("event")) << text;
        ObjectLists_Build();
    }
    void Step(int32_t steps) {
        for (int32_t i = 0; i < steps; ++i)
            Physics_StepWorld(&room, false);
    }
    // A world of 10 pixels a metre with a static floor whose top is at y = 400, and a box of
    // 16 x 16 pixels at (320, y) that collides with it.
    CInstance* FloorAndBox(float y, bool collide = true) {
        if (collide) On(boxObject, EVENT_COLLISION, floorObject, "hits += 1");
        floor = Make(320, 410, floorObject);
        EXPECT_TRUE(Run(floor, "physics_world_create(0.1); f = physics_fixture_create();"
                               "physics_fixture_set_box_shape(f, 300, 10); physics_fixture_bind(f, id)"));
        CInstance* box = Make(320, y, boxObject);
        EXPECT_TRUE(Run(box, "hits = 0; f = physics_fixture_create(); physics_fixture_set_box_shape(f, 8, 8);"
                             "physics_fixture_set_density(f, 1); physics_fixture_bind(f, id)"));
        return box;
    }
    // Whether the text was reported since the last Forget.
    bool Reported(const char* text) { return Output().find(text, seen) != std::string::npos; }
    void Forget() { seen = Output().size(); }
    size_t seen = 0;

    int32_t floorObject = -1, boxObject = -1;
    CInstance* floor = nullptr;
};
} // namespace

TEST_F(Physics, ABoxFallsOntoAStaticFloorAndComesToRestOnIt) {
    CInstance* box = FloorAndBox(100);
    ASSERT_NE(Physics_InstanceBody(box), nullptr);
    EXPECT_EQ(Physics_InstanceBody(box)->m_body->GetType(), b2_dynamicBody);
    EXPECT_EQ(Physics_InstanceBody(floor)->m_body->GetType(), b2_staticBody);
    Step(1);
    EXPECT_GT(box->y, 100); // gravity (0, 10) pulls down the screen
    Step(300);
    EXPECT_NEAR(box->y, 400 - 8, 1.0);
    EXPECT_NEAR(box->x, 320, 1.0);
    EXPECT_NEAR(box->image_angle, 0, 0.5);
    EXPECT_NEAR(floor->y, 410, 1e-3); // static: written back where it was
    EXPECT_GT(Eval(box, "hits"), 0);
}

// An object with no collision event for the other gets no category, so nothing stops it.
TEST_F(Physics, WithoutACollisionEventTheBoxFallsThroughTheFloor) {
    CInstance* box = FloorAndBox(100, false);
    Step(300);
    EXPECT_GT(box->y, 450);
}

// A room speed of 0 steps nothing; an update speed of 0 moves nothing but still writes back.
TEST_F(Physics, AStepOfZeroMovesNothing) {
    CInstance* box = FloorAndBox(100);
    room.m_speed = 0;
    Step(10);
    EXPECT_EQ(box->y, 100);
    room.m_speed = 60;
    ASSERT_TRUE(Run(box, "physics_world_update_speed(0)"));
    box->y = 50; // the write-back puts it back at its body
    Step(10);
    EXPECT_NEAR(box->y, 100, 1e-3);
    ASSERT_TRUE(Run(box, "physics_pause_enable(1); physics_world_update_speed(60)"));
    Step(10);
    EXPECT_NEAR(box->y, 100, 1e-3);
}

TEST_F(Physics, AFixtureBoundTwiceGivesOneBodyTwoFixtures) {
    CInstance* box = FloorAndBox(100);
    EXPECT_EQ(Eval(box, "physics_fixture_bind(f, id)"), 1);
    PhysicsBody* body = Physics_InstanceBody(box);
    EXPECT_EQ(body->m_body->GetFixtureList()->GetNext()->GetNext(), nullptr);
    EXPECT_NE(body->m_body->GetFixtureList()->GetNext(), nullptr);
    EXPECT_EQ(Eval(box, "physics_get_density(1)"), 1);
    EXPECT_EQ(Eval(box, "physics_get_density(7)"), 0);
    EXPECT_EQ(Eval(box, "physics_remove_fixture(id, 1)"), 1);
    EXPECT_EQ(Eval(box, "physics_remove_fixture(id, 1)"), 0);
    EXPECT_EQ(Eval(floor, "physics_get_density(0)"), 0);
    // An instance without a body reads -1 with the report.
    CInstance* plain = Make(0, 0, AddObject());
    EXPECT_EQ(Eval(plain, "physics_get_density(0)"), -1);
    EXPECT_TRUE(Reported("The instance does not have an associated physics representation"));
}

TEST_F(Physics, ARevoluteAndADistanceJointHoldTheirConstraints) {
    CInstance* box = FloorAndBox(100);
    CInstance* weight = Make(200, 100, boxObject);
    ASSERT_TRUE(Run(weight, "f = physics_fixture_create(); physics_fixture_set_circle_shape(f, 5);"
                            "physics_fixture_set_density(f, 1); physics_fixture_bind(f, id)"));
    // The box swings on a pin at (320, 40) in the floor's body; the weight hangs on a rod of
    // 60 pixels from the pin at (200, 40).
    const double pin = Eval(box, "physics_joint_revolute_create(id, 100000, 320, 40, 0, 0, 0, 0, 0, 0, 0)");
    const double rod = Eval(weight, "physics_joint_distance_create(id, 100000, 200, 100, 200, 40, 0)");
    ASSERT_GT(pin, 0);
    ASSERT_EQ(rod, pin + 1);
    ASSERT_TRUE(Run(box, "physics_apply_impulse(x, y, 3, 0)"));
    for (int i = 0; i < 120; ++i) {
        Step(1);
        char text[96];
        std::snprintf(text, sizeof text, "physics_joint_get_value(%d, 0) - physics_joint_get_value(%d, 2)", int(pin), int(pin));
        ASSERT_NEAR(Eval(box, text), 0, 0.01) << i;
        std::snprintf(text, sizeof text, "physics_joint_get_value(%d, 15)", int(rod));
        const double dx = weight->x - 200, dy = weight->y - 40;
        ASSERT_NEAR(std::sqrt(dx * dx + dy * dy), 60, 1.0) << i;
        ASSERT_NEAR(Eval(weight, text), 6, 1e-4);
    }
    EXPECT_GT(std::fabs(box->x - 320), 1); // it did swing
    // The box's distance from the pin stays what it was.
    EXPECT_NEAR(std::hypot(box->x - 320, box->y - 40), 60, 1.0);
}

TEST_F(Physics, AJointGoesWithTheBodyOfADestroyedInstance) {
    CInstance* box = FloorAndBox(100);
    const int32_t joint = int32_t(Eval(box, "physics_joint_distance_create(id, 100000, 320, 100, 320, 400, 0)"));
    ASSERT_GT(joint, 0);
    const int32_t bodies = room.m_world->Library()->GetBodyCount();
    room.RemoveInstance(box);
    EXPECT_EQ(room.m_world->Library()->GetBodyCount(), bodies - 1);
    EXPECT_EQ(room.m_world->Library()->GetJointCount(), 0);
    Forget();
    char text[64];
    std::snprintf(text, sizeof text, "physics_joint_get_value(%d, 0)", joint);
    EXPECT_EQ(Eval(floor, text), 0);
    EXPECT_TRUE(Reported("A joint does not exist"));
    // A joint to the destroyed instance's id names no instance.
    EXPECT_EQ(Eval(floor, "physics_joint_distance_create(id, 100001, 0, 0, 1, 1, 0)"), -1);
    EXPECT_TRUE(Reported("Unable to find instance: 100001"));
    Step(5);
}

// A solid contact is one record, and so one event for each side, per game step however many
// sub-steps saw it; a sensor raises its pair of events once, when the touching begins.
TEST_F(Physics, ContactsRaiseOneCollisionEventPerRecord) {
    On(floorObject, EVENT_COLLISION, boxObject, "hits += 1");
    CInstance* box = FloorAndBox(390);
    ASSERT_TRUE(Run(floor, "hits = 0; physics_world_update_speed(180)"));
    Step(20); // landed; a body asleep would have no contact solved, so not long after
    ASSERT_TRUE(Run(box, "hits = 0"));
    ASSERT_TRUE(Run(floor, "hits = 0"));
    Step(10);
    EXPECT_EQ(Eval(box, "hits"), 10);
    EXPECT_EQ(Eval(floor, "hits"), 10);

    const int32_t sensorObject = AddObject(), ballObject = AddObject();
    On(ballObject, EVENT_COLLISION, sensorObject, "hits += 1");
    On(sensorObject, EVENT_COLLISION, ballObject, "hits += 1");
    CInstance* sensor = Make(100, 300, sensorObject);
    ASSERT_TRUE(Run(sensor, "hits = 0; f = physics_fixture_create(); physics_fixture_set_box_shape(f, 40, 40);"
                            "physics_fixture_set_sensor(f, 1); physics_fixture_bind(f, id)"));
    CInstance* ball = Make(100, 100, ballObject);
    ASSERT_TRUE(Run(ball, "hits = 0; f = physics_fixture_create(); physics_fixture_set_circle_shape(f, 4);"
                          "physics_fixture_set_density(f, 1); physics_fixture_bind(f, id)"));
    Step(180);
    EXPECT_GT(ball->y, 340); // fell through the sensor
    EXPECT_EQ(Eval(ball, "hits"), 1);
    EXPECT_EQ(Eval(sensor, "hits"), 1);
}

// Changes made by collision events: a fixture removed, a body's instance's joint deleted, a
// new fixture bound, while records of the same step are still to come.
TEST_F(Physics, CollisionEventsMayChangeTheWorld) {
    On(floorObject, EVENT_COLLISION, boxObject,
       "r = physics_remove_fixture(other.object_index, 0); g = physics_fixture_create(); physics_fixture_set_circle_shape(g, 3);"
       "physics_fixture_bind(g, id); physics_joint_delete(1000000); physics_world_gravity(0, 20)");
    CInstance* box = FloorAndBox(380);
    CInstance* second = Make(300, 380, boxObject);
    ASSERT_TRUE(Run(second, "hits = 0; f = physics_fixture_create(); physics_fixture_set_box_shape(f, 8, 8);"
                            "physics_fixture_set_density(f, 1); physics_fixture_bind(f, id)"));
    Step(90);
    // Both boxes landed in one step and lost their fixtures in the first event: the second
    // record names a fixture that is gone and raises nothing.
    EXPECT_EQ(Physics_InstanceBody(box)->m_body->GetFixtureList(), nullptr);
    EXPECT_EQ(Physics_InstanceBody(second)->m_body->GetFixtureList(), nullptr);
    int32_t fixtures = 0;
    for (b2Fixture* f = Physics_InstanceBody(floor)->m_body->GetFixtureList(); f; f = f->GetNext()) ++fixtures;
    EXPECT_EQ(fixtures, 2);
    EXPECT_EQ(room.m_world->Library()->GetGravity().y, 20);
    EXPECT_EQ(Eval(floor, "r"), 1);
}

// Calls that would trip the library's checks end in a script error and change nothing.
TEST_F(Physics, HostileCallsEndInAScriptError) {
    CInstance* box = FloorAndBox(100);
    ASSERT_TRUE(Run(box, "rev = physics_joint_revolute_create(id, 100000, 320, 100, -10, 10, 1, 0, 0, 0, 0);"
                         "dis = physics_joint_distance_create(id, 100000, 320, 100, 320, 400, 0)"));
    ASSERT_EQ(Make(0, 0, AddObject())->id, 100002); // no body
    struct Row {
        const char* call;
        const char* report;
    };
    const Row rows[] = {
        {"physics_world_create(nan())", "the scale must be above 0"},
        {"physics_world_create(0)", "the scale must be above 0"},
        {"physics_world_gravity(nan(), 0)", "finite"},
        {"physics_fixture_set_box_shape(f, 0, 8)", "the box must have a finite size"},
        {"physics_fixture_set_box_shape(f, inf(), 8)", "the box must have a finite size"},
        {"physics_fixture_set_box_shape(f, 0.0001, 8)", "the box must have a finite size"},
        {"physics_fixture_set_circle_shape(f, nan())", "the radius"},
        {"physics_fixture_set_circle_shape(f, -2)", "the radius"},
        {"physics_fixture_set_edge_shape(f, 5, 5, 5, 5)", "the edge must join"},
        {"physics_fixture_add_point(f, nan(), 0)", "finite"},
        {"physics_fixture_set_density(f, -1)", "0 is used"},
        {"physics_fixture_set_density(f, nan())", "0 is used"},
        {"physics_fixture_set_linear_damping(f, -1)", "0 is used"},
        {"physics_fixture_set_friction(f, inf())", "finite"},
        {"physics_set_density(0, nan())", "0 is used"},
        {"physics_set_friction(0, nan())", "finite"},
        {"physics_apply_force(x, y, nan(), 0)", "finite"},
        {"physics_apply_impulse(inf(), y, 1, 0)", "finite"},
        {"physics_apply_local_force(0, 0, 0, -inf())", "finite"},
        {"physics_apply_torque(nan())", "finite"},
        {"physics_mass_properties(1, 10, 10, 0.1)", "the inertia about the centre of mass"},
        {"physics_mass_properties(nan(), 0, 0, 1)", "finite"},
        {"physics_test_overlap(nan(), 0, 0, 100000)", "finite"},
        {"physics_joint_distance_create(id, id, 0, 0, 1, 1, 0)", "different bodies"},
        {"physics_joint_distance_create(id, 100000, nan(), 0, 1, 1, 0)", "finite"},
        {"physics_joint_revolute_create(id, 100000, 0, 0, 10, -10, 1, 0, 0, 0, 0)", "lower angle limit"},
        {"physics_joint_prismatic_create(id, 100000, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0)", "the axis"},
        {"physics_joint_prismatic_create(id, 100000, 0, 0, 1, 0, 5, 1, 1, 0, 0, 0, 0)", "lower translation"},
        {"physics_joint_pulley_create(id, 100000, 0, 0, 10, 0, 0, 0, 0, 0, 0, 10, 10, 0)", "the ratio"},
        {"physics_joint_set_value(rev, 19, 90)", "lower angle limit is above"},
        {"physics_joint_set_value(rev, 20, -90)", "lower angle limit is above"},
        {"physics_joint_set_value(dis, 15, nan())", "finite"},
        {"physics_joint_gear_create(id, 100000, rev, rev, 1)", "different joints"},
        {"physics_joint_distance_create(id, 100002, 0, 0, 1, 1, 0)",
         "physics_joint_distance_create: An instance does not have an associated physics representation"},
        {"physics_joint_gear_create(100002, id, rev, dis, 1)",
         "physics_joint_gear_create: An instance does not have an associated physics representation"},
        {"physics_joint_get_value(-5, 0)", "A joint does not exist"},
        {"physics_fixture_bind(12345678, id)", "The physics fixture does not exist"},
        {"physics_fixture_bind(f, 123456)", "  is not valid."},
    };
    for (const Row& r : rows) {
        Forget();
        ASSERT_TRUE(Run(box, r.call)) << r.call;
        EXPECT_TRUE(Reported(r.report)) << r.call << "\n" << Output().substr(seen);
        Step(2);
    }
    EXPECT_EQ(Eval(box, "physics_joint_gear_create(id, 100000, rev, dis, 1)"), -1); // a distance joint
    // Polygons: anticlockwise, too many points, on one line, too few.
    Forget();
    ASSERT_TRUE(Run(box, "p = physics_fixture_create(); physics_fixture_set_polygon_shape(p);"
                         "physics_fixture_add_point(p, 0, 0); physics_fixture_add_point(p, 0, 10);"
                         "physics_fixture_add_point(p, 10, 0)"));
    EXPECT_TRUE(Reported("is concave or ordered anti-clockwise"));
    Forget();
    ASSERT_TRUE(Run(box, "q = physics_fixture_create(); physics_fixture_set_polygon_shape(q);"
                         "physics_fixture_add_point(q, 3, 0); physics_fixture_add_point(q, 7, 0);"
                         "physics_fixture_add_point(q, 10, 3); physics_fixture_add_point(q, 10, 7);"
                         "physics_fixture_add_point(q, 7, 10); physics_fixture_add_point(q, 3, 10);"
                         "physics_fixture_add_point(q, 0, 7); physics_fixture_add_point(q, 0, 3)"));
    EXPECT_FALSE(Reported("The fixture must be a polygon shape")) << Output();
    ASSERT_TRUE(Run(box, "physics_fixture_add_point(q, 5, 0)"));
    EXPECT_TRUE(Reported("have no more than 8 points"));
    EXPECT_EQ(Eval(box, "physics_fixture_bind(q, id)"), 1);
    ASSERT_TRUE(Run(box, "l = physics_fixture_create(); physics_fixture_set_polygon_shape(l);"
                         "physics_fixture_add_point(l, 0, 0); physics_fixture_add_point(l, 5, 0);"
                         "physics_fixture_add_point(l, 10, 0)"));
    Forget();
    EXPECT_EQ(Eval(box, "physics_fixture_bind(l, id)"), -1);
    EXPECT_TRUE(Reported("has no area"));
    EXPECT_EQ(Eval(box, "physics_fixture_bind(physics_fixture_create(), id)"), -1);
    EXPECT_TRUE(Reported("The physics fixture has no shape"));
    ASSERT_TRUE(Run(box, "t = physics_fixture_create(); physics_fixture_set_polygon_shape(t);"
                         "physics_fixture_add_point(t, 0, 0); physics_fixture_add_point(t, 5, 0)"));
    EXPECT_EQ(Eval(box, "physics_fixture_bind(t, id)"), -1);
    Step(30); // the world goes on
    EXPECT_TRUE(std::isfinite(box->y));
}

// Deleting a joint that a gear leans on takes the gear with it.
TEST_F(Physics, AGearGoesWithTheJointsItJoins) {
    CInstance* box = FloorAndBox(100);
    CInstance* wheel = Make(200, 100, boxObject);
    ASSERT_TRUE(Run(wheel, "f = physics_fixture_create(); physics_fixture_set_circle_shape(f, 5);"
                           "physics_fixture_set_density(f, 1); physics_fixture_bind(f, id)"));
    ASSERT_TRUE(Run(box, "a = physics_joint_revolute_create(100000, id, 320, 100, 0, 0, 0, 0, 0, 0, 0);"
                         "b = physics_joint_revolute_create(100000, 100002, 200, 100, 0, 0, 0, 0, 0, 0, 0);"
                         "g = physics_joint_gear_create(id, 100002, a, b, 2)"));
    EXPECT_EQ(Eval(box, "g"), Eval(box, "b") + 1);
    EXPECT_EQ(room.m_world->Library()->GetJointCount(), 3);
    ASSERT_TRUE(Run(box, "physics_joint_delete(a); physics_apply_torque(5)"));
    EXPECT_EQ(room.m_world->Library()->GetJointCount(), 1);
    Forget();
    EXPECT_EQ(Eval(box, "physics_joint_get_value(g, 0)"), 0);
    EXPECT_TRUE(Reported("A joint does not exist"));
    Step(10);
}

// The 32-bit categories: a 33rd object that needs one is refused and collides with nothing.
TEST_F(Physics, ThirtyThreeObjectsOverflowTheCategories) {
    CInstance* box = FloorAndBox(100);
    CInstance* last = nullptr;
    for (int i = 0; i < 32; ++i) {
        const int32_t o = AddObject();
        On(o, EVENT_COLLISION, floorObject, "n = 1");
        last = Make(float(10 * i), 0, o);
        ASSERT_TRUE(Run(last, "f = physics_fixture_create(); physics_fixture_set_box_shape(f, 2, 2);"
                              "physics_fixture_bind(f, id)"));
    }
    EXPECT_TRUE(Reported("Unable to assign a collision category for object"));
    EXPECT_EQ(Physics_InstanceBody(last)->m_slot, -1);
    EXPECT_GE(Physics_InstanceBody(box)->m_slot, 0);
}

// An instance of an object that uses physics gets its body when the room makes it: a box from
// the object's points, scaled by the instance, with the object's material; a circle whose
// scales differ keeps its radius and is reported.
TEST_F(Physics, AnObjectThatUsesPhysicsGivesItsInstancesBodies) {
    ASSERT_TRUE(Run(Make(0, 0, floorObject), "physics_world_create(0.1)"));
    const int32_t object = AddObject(AddSprite(16, 16, 8, 8));
    CObject* o = VM_FindObject(object);
    o->m_physics = true;
    o->m_shape = 1;
    o->m_density = 2;
    o->m_friction = 0.5f;
    o->m_pointCount = 4;
    const float points[8] = {-8, -8, 8, -8, 8, 8, -8, 8};
    o->m_points = (float*)std::malloc(sizeof points); // the object frees it
    std::memcpy(o->m_points, points, sizeof points);
    CInstance* inst = room.AddInstance(100, 50, object);
    PhysicsBody* body = Physics_InstanceBody(inst);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->m_body->GetType(), b2_dynamicBody);
    EXPECT_NEAR(body->m_body->GetMass(), 2 * 1.6 * 1.6, 1e-4);
    EXPECT_FLOAT_EQ(body->m_body->GetFixtureList()->GetFriction(), 0.5f);
    EXPECT_NEAR(body->m_body->GetPosition().x, 10, 1e-5);

    o->m_shape = 0;
    o->m_points[2] = 5; // the second point's x is the radius
    Forget();
    CInstance* wide = new CInstance(0, 0, Instance_NewId(), object, true);
    wide->SetImageXScale(2);
    wide->CreatePhysicsBody(&room);
    EXPECT_TRUE(Reported("Image scale for physics object using circle collision should not vary across axes"));
    ASSERT_NE(Physics_InstanceBody(wide), nullptr);
    EXPECT_FLOAT_EQ(Physics_InstanceBody(wide)->m_body->GetFixtureList()->GetShape()->m_radius, 0.5f);
    delete wide;
}

// The phy_ variables of a falling box, read in its own code and in another instance's: pixels
// by the world's scale (10 a metre), per-step speeds by the room speed (60), degrees.
TEST_F(Physics, ThePhysicsVariablesReadAFallingBody) {
    CInstance* box = FloorAndBox(100);
    Step(29);
    const float before = box->y;
    Step(1);
    // Half a second of gravity (10 metres per second squared) from rest: 5 metres per second.
    struct Row {
        const char* variable;
        double value;
    };
    const Row rows[] = {
        {"phy_position_x", 320},
        {"phy_position_y", box->y},
        {"phy_position_xprevious", 320},
        {"phy_position_yprevious", before},
        {"phy_linear_velocity_x", 0},
        {"phy_linear_velocity_y", 50},
        {"phy_speed_x", 0},
        {"phy_speed_y", 50.0 / 60},
        {"phy_speed", 50.0 / 60},
        {"phy_rotation", 0},
        {"phy_angular_velocity", 0},
        {"phy_mass", 1.6 * 1.6},                           // 16 pixels square, density 1
        {"phy_inertia", 1.6 * 1.6 * (2 * 1.6 * 1.6) / 12}, // about its centre, its origin
        {"phy_com_x", 320},
        {"phy_com_y", box->y},
        {"phy_dynamic", 1},
        {"phy_kinematic", 0},
        {"phy_sleeping", 0},
        {"phy_active", 1},
        {"phy_bullet", 0},
        {"phy_fixed_rotation", 0},
        {"phy_linear_damping", 0},
        {"phy_angular_damping", 0},
        {"phy_collision_points", 0}, // no collision is being handled
    };
    EXPECT_GT(box->y, before);
    ASSERT_TRUE(Run(floor, "box = 100001"));
    for (const Row& r : rows) {
        EXPECT_NEAR(Eval(box, r.variable), r.value, 1e-3) << r.variable;
        EXPECT_NEAR(Eval(floor, ("box." + std::string(r.variable)).c_str()), r.value, 1e-3) << r.variable;
    }
    EXPECT_EQ(Eval(floor, "phy_dynamic"), 0);
    EXPECT_EQ(Eval(floor, "phy_mass"), 0);
    EXPECT_NEAR(Eval(floor, "phy_position_y"), 410, 1e-3);
    // A body at rest on the floor falls asleep.
    Step(300);
    EXPECT_EQ(Eval(box, "phy_sleeping"), 1);
    EXPECT_EQ(Eval(box, "phy_speed"), 0);
}

// Writes go into the body; the instance follows at the next step.
TEST_F(Physics, ThePhysicsVariablesWriteTheBody) {
    CInstance* box = FloorAndBox(100);
    b2Body* b = Physics_InstanceBody(box)->m_body;
    ASSERT_TRUE(Run(box, "phy_position_x = 200; phy_position_y = 50; phy_rotation = 90"));
    EXPECT_NEAR(b->GetPosition().x, 20, 1e-5);
    EXPECT_NEAR(b->GetPosition().y, 5, 1e-5);
    EXPECT_NEAR(b->GetAngle(), b2_pi / 2, 1e-5); // the body's sign: image_angle is its opposite
    ASSERT_TRUE(Run(box, "physics_pause_enable(1)"));
    Step(1); // paused: nothing moves, nothing is written back
    EXPECT_EQ(box->x, 320);
    ASSERT_TRUE(Run(box, "physics_pause_enable(0)"));
    Step(1);
    EXPECT_NEAR(box->x, 200, 1e-3);
    EXPECT_NEAR(box->image_angle, -90, 1e-3);
    EXPECT_NEAR(Eval(box, "phy_rotation"), 90, 1e-3);

    // 120 pixels a second at a room speed of 60 is 2 pixels a step.
    ASSERT_TRUE(Run(box, "phy_linear_velocity_x = 120; phy_speed_y = -1; phy_angular_velocity = 180"));
    EXPECT_NEAR(b->GetLinearVelocity().x, 12, 1e-5);
    EXPECT_NEAR(b->GetLinearVelocity().y, -6, 1e-5);
    EXPECT_NEAR(b->GetAngularVelocity(), b2_pi, 1e-5);
    EXPECT_NEAR(Eval(box, "phy_speed_x"), 2, 1e-5);
    EXPECT_NEAR(Eval(box, "phy_linear_velocity_y"), -60, 1e-4);
    EXPECT_NEAR(Eval(box, "phy_speed"), std::sqrt(5.0), 1e-5);

    ASSERT_TRUE(Run(box, "phy_linear_damping = 0.5; phy_angular_damping = 2; phy_bullet = 0.7"));
    EXPECT_FLOAT_EQ(b->GetLinearDamping(), 0.5f);
    EXPECT_FLOAT_EQ(b->GetAngularDamping(), 2);
    EXPECT_TRUE(b->IsBullet());
    ASSERT_TRUE(Run(box, "phy_bullet = 0.5"));
    EXPECT_FALSE(b->IsBullet());

    // A fixed rotation stops the turning and takes the inertia away.
    ASSERT_TRUE(Run(box, "phy_fixed_rotation = 1"));
    EXPECT_TRUE(b->IsFixedRotation());
    EXPECT_NEAR(Eval(box, "phy_inertia"), 0, 1e-6);
    EXPECT_EQ(Eval(box, "phy_angular_velocity"), 0);
    // Written again with the same value, the mass is made again from the fixtures.
    ASSERT_TRUE(Run(box, "physics_mass_properties(5, 0, 0, 1)"));
    EXPECT_FLOAT_EQ(b->GetMass(), 5);
    ASSERT_TRUE(Run(box, "phy_fixed_rotation = 1"));
    EXPECT_NEAR(b->GetMass(), 2.56, 1e-5);

    // An inactive body stays where it is.
    ASSERT_TRUE(Run(box, "phy_active = 0"));
    EXPECT_FALSE(b->IsEnabled());
    const float y = box->y;
    Step(5);
    EXPECT_EQ(box->y, y);
    ASSERT_TRUE(Run(box, "phy_active = 1"));
    Step(5);
    EXPECT_NE(box->y, y);

    // A static body given a speed becomes kinematic.
    ASSERT_TRUE(Run(floor, "phy_speed_x = 1"));
    EXPECT_EQ(Eval(floor, "phy_kinematic"), 1);
    EXPECT_NEAR(Physics_InstanceBody(floor)->m_body->GetLinearVelocity().x, 6, 1e-5);

    // Values the library cannot take are reported; a damping becomes 0, the rest stays.
    Forget();
    ASSERT_TRUE(Run(box, "phy_position_x = nan(); phy_rotation = inf(); phy_linear_damping = -1"));
    EXPECT_TRUE(Reported("phy_position_x: the value must be a finite number"));
    EXPECT_TRUE(Reported("phy_rotation: the value must be a finite number"));
    EXPECT_TRUE(Reported("phy_linear_damping: the value must be a finite number of 0 or more; 0 is used"));
    EXPECT_TRUE(std::isfinite(b->GetPosition().x));
    EXPECT_TRUE(std::isfinite(b->GetAngle()));
    EXPECT_EQ(b->GetLinearDamping(), 0);
}

// In a collision event the contact variables read the contact being handled: its points
// (on the floor's top, under the box's corners) and normals, for the instance itself and for
// the other one; outside it there is no contact.
TEST_F(Physics, InACollisionEventThePhysicsVariablesReadTheContact) {
    On(boxObject, EVENT_COLLISION, floorObject,
       "hits += 1; n = phy_collision_points; rot = phy_rotation; dyn = phy_dynamic;"
       "for (i = 0; i < n; i += 1) {"
       "  cx[i] = phy_collision_x[i]; cy[i] = phy_collision_y[i];"
       "  nx[i] = phy_col_normal_x[i]; ny[i] = phy_col_normal_y[i];"
       "}");
    On(floorObject, EVENT_COLLISION, boxObject,
       "own = phy_collision_points; theirs = other.phy_collision_points; theirs_y = other.phy_collision_y[1]");
    CInstance* box = FloorAndBox(380, false); // with the events above
    // Three sub-steps a game step: one record with a manifold of two points from each.
    ASSERT_TRUE(Run(floor, "physics_world_update_speed(180)"));
    for (int i = 0; i < 60 && Eval(box, "hits") < 3; ++i) Step(1);
    ASSERT_GE(Eval(box, "hits"), 3);
    EXPECT_EQ(Eval(box, "n"), 6);
    EXPECT_EQ(Eval(box, "dyn"), 1);
    EXPECT_NEAR(Eval(box, "rot"), 0, 1e-3);
    for (int i = 0; i < 6; ++i) {
        auto at = [&](const char* array) { return Eval(box, (array + ("[" + std::to_string(i) + "]")).c_str()); };
        EXPECT_NEAR(at("cy"), 400, 0.1) << i;
        EXPECT_NEAR(std::fabs(at("cx") - 320), 8, 0.1) << i;
        EXPECT_NEAR(at("nx"), 0, 1e-5) << i;
        EXPECT_NEAR(std::fabs(at("ny")), 1, 1e-5) << i;
    }
    EXPECT_NE(Eval(box, "cx[0]"), Eval(box, "cx[1]"));
    EXPECT_EQ(Eval(floor, "own"), 6);
    EXPECT_EQ(Eval(floor, "theirs"), 6);
    EXPECT_NEAR(Eval(floor, "theirs_y"), 400, 0.1);

    // Outside the event: no points, and a point cannot be read.
    EXPECT_EQ(Eval(box, "phy_collision_points"), 0);
    OwnedValue out(42.0);
    EXPECT_FALSE(Variable_GetValue(box, Variable_FindBuiltIn("phy_collision_x"), 0, &out.v));
    EXPECT_EQ(out.v.real, 42.0);
}

// Without a body every phy_ variable fails, the result and the instance as they were; with a
// body in a room without a world, those in pixels and of the contact fail.
TEST_F(Physics, ThePhysicsVariablesFailWithoutABodyOrAWorld) {
    CInstance* box = FloorAndBox(100);
    CInstance* plain = Make(0, 0, AddObject());
    const char* names[] = {"phy_rotation", "phy_position_x", "phy_speed", "phy_mass", "phy_collision_points",
                           "phy_col_normal_y"};
    for (const char* name : names) {
        OwnedValue out(42.0);
        EXPECT_FALSE(Variable_GetValue(plain, Variable_FindBuiltIn(name), 0, &out.v)) << name;
        EXPECT_EQ(out.v.real, 42.0) << name;
    }
    OwnedValue ninety(90.0);
    EXPECT_FALSE(Variable_SetValue(plain, Variable_FindBuiltIn("phy_rotation"), 0, &ninety.v));

    CPhysicsWorld* world = room.m_world;
    room.m_world = nullptr; // as in a room without one
    OwnedValue out(42.0);
    EXPECT_TRUE(Variable_GetValue(box, Variable_FindBuiltIn("phy_mass"), 0, &out.v));
    EXPECT_NEAR(out.v.real, 2.56, 1e-5);
    for (const char* name : {"phy_position_x", "phy_speed", "phy_com_y", "phy_collision_points"}) {
        out.v.real = 42;
        EXPECT_FALSE(Variable_GetValue(box, Variable_FindBuiltIn(name), 0, &out.v)) << name;
        EXPECT_EQ(out.v.real, 42.0) << name;
    }
    EXPECT_TRUE(Variable_SetValue(box, Variable_FindBuiltIn("phy_rotation"), 0, &ninety.v));
    EXPECT_FALSE(Variable_SetValue(box, Variable_FindBuiltIn("phy_position_x"), 0, &ninety.v));
    room.m_world = world;
    EXPECT_NEAR(Physics_InstanceBody(box)->m_body->GetPosition().x, 32, 1e-5);
}

// The debugger's view of an instance carries its body's values.
TEST_F(Physics, TheDebuggerStateCarriesTheBody) {
    CInstance* box = FloorAndBox(100);
    Step(30);
    DebugBuffer state;
    VM_WriteInstanceState(&state, box);
    ASSERT_EQ(state.bytes.size(), 64u * 4);
    auto f32 = [&](int field) {
        float v;
        std::memcpy(&v, state.bytes.data() + 4 * (field - 1), 4);
        return v;
    };
    auto u32 = [&](int field) {
        uint32_t v;
        std::memcpy(&v, state.bytes.data() + 4 * (field - 1), 4);
        return v;
    };
    EXPECT_EQ(u32(42), 1u);                // active
    EXPECT_NEAR(f32(46), 50, 1e-3);        // linear velocity y, pixels a second
    EXPECT_NEAR(f32(48), 50.0 / 60, 1e-4); // speed y, pixels a step
    EXPECT_NEAR(f32(50), box->y, 1e-3);
    EXPECT_EQ(u32(55), 1u); // dynamic
    EXPECT_NEAR(f32(58), 2.56, 1e-5);
}
