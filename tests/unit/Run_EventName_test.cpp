// Event names: the long and short forms, keys, mouse, other and asynchronous subtypes.
#include "World_Test.h"
#include "Files/Run/Run_EventName.h"

#include <string>

namespace {
// Each case pairs an event kind and subtype with the expected long and short names. Step subtypes
// 0, 1 and 2 get distinct short names, while 7 falls back to plain "Step". The long form glues the
// subtype number straight onto " Step Event". Kind 7 splits into Web and Other names by subtype,
// and kinds 11 and -1 give "<Unknown Event>" in both forms.
TEST(EventName, LongAndShortForms) {
    struct Case {
        int32_t kind, subtype;
        const char* full;
        const char* shortName;
    };
    const Case cases[] = {
        {0, 0, "Create Event", "Create"},
        {1, 0, "Destroy Event", "Destroy"},
        {2, 3, "Alarm Event for alarm 3", "Alarm 3"},
        {3, 0, " Step Event0", "Step"},
        {3, 1, " Step Event1", "BeginStep"},
        {3, 2, " Step Event2", "EndStep"},
        {3, 7, " Step Event7", "Step"},
        {5, 65, "Keyboard Event for A-key Key", "A-key"},
        {5, 0, "Keyboard Event for <no key> Key", "<no key>"},
        {6, 60, "Mouse Event for Mouse Wheel Up", "Mouse Wheel Up"},
        {6, 43, "Mouse Event for Joystick 2 Button 8", "Joystick 2 Button 8"},
        {6, 12, "Mouse Event for <unknown>", "<unknown>"},
        {7, 62, "Web Event: HTTP", "HTTP"},
        {7, 64, "Web Event: <unknown>", "<unknown>"},
        {7, 30, "Other Event: Close Button", "Close Button"},
        {7, 25, "Other Event: User Defined 15", "User Defined 15"},
        {7, 59, "Other Event: <unknown>", "<unknown>"},
        {7, -5, "Other Event: <unknown>", "<unknown>"},
        {8, 0, "Draw Event", "Draw"},
        {9, 112, "Key Press Event for F1 Key", "press F1"},
        {10, 13, "Key Release Event for <Enter> Key", "release <Enter>"},
        {11, 0, "<Unknown Event>", "<Unknown Event>"},
        {-1, 0, "<Unknown Event>", "<Unknown Event>"},
    };
    // Both forms are checked per case, and the kind,subtype pair in the message tells which row
    // failed.
    for (const Case& c : cases) {
        EXPECT_EQ(std::string(EventName_Full(c.kind, c.subtype)), c.full) << c.kind << "," << c.subtype;
        EXPECT_EQ(std::string(EventName_Short(c.kind, c.subtype)), c.shortName) << c.kind << "," << c.subtype;
    }
}

// The table covers the key table's edges: first and last digit and letter, keypad 96..105, a gap
// at 108, F1..F12 at 112..123, one past the end at 124, negatives, and the two specials 1 and 46.
TEST(EventName, Keys) {
    struct Case {
        int32_t code;
        const char* name;
    } const cases[] = {
        {48, "0-key"},      {57, "9-key"},    {90, "Z-key"},       {96, "Keypad-0"},  {105, "Keypad-9"},
        {106, "Keypad *"},  {108, "<unknown>"}, {111, "Keypad /"}, {112, "F1"},       {123, "F12"},
        {124, "<unknown>"}, {-1, "<unknown>"}, {1, "<any key>"},   {46, "<Delete>"},  {47, "<unknown>"},
    };
    for (const Case& c : cases) EXPECT_EQ(std::string(EventName_Key(c.code)), c.name) << c.code;
    // A step kind outside the known range gives an empty string, not "<unknown>".
    EXPECT_STREQ(EventName_StepKind(1), "Begin");
    EXPECT_STREQ(EventName_StepKind(-1), "");
}

// For a collision, the subtype is the other object's index, and the long form appends its name to
// the step text.
TEST_F(WorldTest, CollisionEventsNameTheOtherObject) {
    int32_t wall = AddObject();
    VM_FindObject(wall)->SetName("obj_wall");
    EXPECT_STREQ(EventName_Full(4, wall), " Step Eventobj_wall");
    EXPECT_STREQ(EventName_Short(4, wall), "obj_wall");
    // 999 is no object here, so the short name is only required to match Object_Name's own answer
    // for it.
    EXPECT_STREQ(EventName_Short(4, 999), Object_Name(999));
}
} // namespace
