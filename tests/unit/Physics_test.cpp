// The physics world driven by script text, as a game drives it: bodies falling and coming to
// rest, joints holding, contacts raising collision events once per record, bodies leaving
// with their instances, and hostile calls that end in a script error instead of the
// library's abort.
#include "Compiler_Test.h"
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
