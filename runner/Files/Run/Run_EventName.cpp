// Run_EventName: events as readable text (see the header for the buffers' lifetime).
#include "Files/Run/Run_EventName.h"
#include "Files/Object/Object_Main.h"

#include <cstdio>

namespace {
// Shared output of KeyEvent, EventName_Full and EventName_Short. Each call that formats into it
// overwrites the text an earlier call returned, so a caller must copy the name before asking for
// another.
char eventBuffer[512];
// Written only by EventName_Key for the names it builds from code ranges. KeyEvent copies that
// text into eventBuffer, so the two buffers never overlap within one call.
char keyBuffer[64];

struct Named {
    int32_t code;
    const char* name;
};

// Linear scan that returns the first entry whose code matches. A code absent from the table, or an
// empty table, gives "<unknown>".
const char* Lookup(const Named* table, size_t count, int32_t code) {
    for (size_t i = 0; i < count; ++i)
        if (table[i].code == code) return table[i].name;
    return "<unknown>";
}

// Takes the table's length from its array type, so the count cannot drift from the table's
// contents.
template <size_t N>
const char* Lookup(const Named (&table)[N], int32_t code) {
    return Lookup(table, N, code);
}

// Names only the keys that the ranges in EventName_Key do not build. Codes 0 and 1 are the "no
// key" and "any key" subtypes that Run_KeyboardEvents raises after walking the real keys.
constexpr Named kKeys[] = {
    {0, "<no key>"},     {1, "<any key>"},     {8, "<Backspace>"}, {9, "<Tab>"},        {13, "<Enter>"},
    {16, "<Shift>"},     {17, "<Ctrl>"},       {18, "<Alt>"},      {27, "<Escape>"},    {32, "<Space>"},
    {33, "<Page Up>"},   {34, "<Page Down>"},  {35, "<End>"},      {36, "<Home>"},      {37, "<Left>"},
    {38, "<Up>"},        {39, "<Right>"},      {40, "<Down>"},     {45, "<Insert>"},    {46, "<Delete>"},
    {106, "Keypad *"},   {107, "Keypad +"},    {109, "Keypad -"},  {110, "Keypad ."},   {111, "Keypad /"},
};

// The codes have gaps (20, 35 and 44 to 49, for example); such subtypes read as "<unknown>".
constexpr Named kMouse[] = {
    {0, "Left Button"},           {1, "Right Button"},          {2, "Middle Button"},
    {3, "No Button"},             {4, "Left Pressed"},          {5, "Right Pressed"},
    {6, "Middle Pressed"},        {7, "Left Released"},         {8, "Right Released"},
    {9, "Middle Released"},       {10, "Mouse Enter"},          {11, "Mouse Leave"},
    {16, "Joystick 1 Left"},      {17, "Joystick 1 Right"},     {18, "Joystick 1 Up"},
    {19, "Joystick 1 Down"},      {21, "Joystick 1 Button 1"},  {22, "Joystick 1 Button 2"},
    {23, "Joystick 1 Button 3"},  {24, "Joystick 1 Button 4"},  {25, "Joystick 1 Button 5"},
    {26, "Joystick 1 Button 6"},  {27, "Joystick 1 Button 7"},  {28, "Joystick 1 Button 8"},
    {31, "Joystick 2 Left"},      {32, "Joystick 2 Right"},     {33, "Joystick 2 Up"},
    {34, "Joystick 2 Down"},      {36, "Joystick 2 Button 1"},  {37, "Joystick 2 Button 2"},
    {38, "Joystick 2 Button 3"},  {39, "Joystick 2 Button 4"},  {40, "Joystick 2 Button 5"},
    {41, "Joystick 2 Button 6"},  {42, "Joystick 2 Button 7"},  {43, "Joystick 2 Button 8"},
    {50, "Glob Left Button"},     {51, "Glob Right Button"},    {52, "Glob Middle Button"},
    {53, "Glob Left Pressed"},    {54, "Glob Right Pressed"},   {55, "Glob Middle Pressed"},
    {56, "Glob Left Released"},   {57, "Glob Right Released"},  {58, "Glob Middle Released"},
    {60, "Mouse Wheel Up"},       {61, "Mouse Wheel Down"},
};

// Gaps such as 26 to 29 and 31 to 39 fall through to "<unknown>".
constexpr Named kOther[] = {
    {0, "Outside Room"},       {1, "Intersect Boundary"}, {2, "Game Start"},         {3, "Game End"},
    {4, "Room Start"},         {5, "Room End"},           {6, "No More Lives"},      {7, "Animation End"},
    {8, "End Of Path"},        {9, "No More Health"},     {10, "User Defined 0"},    {11, "User Defined 1"},
    {12, "User Defined 2"},    {13, "User Defined 3"},    {14, "User Defined 4"},    {15, "User Defined 5"},
    {16, "User Defined 6"},    {17, "User Defined 7"},    {18, "User Defined 8"},    {19, "User Defined 9"},
    {20, "User Defined 10"},   {21, "User Defined 11"},   {22, "User Defined 12"},   {23, "User Defined 13"},
    {24, "User Defined 14"},   {25, "User Defined 15"},   {30, "Close Button"},      {40, "Outside View 0"},
    {41, "Outside View 1"},    {42, "Outside View 2"},    {43, "Outside View 3"},    {44, "Outside View 4"},
    {45, "Outside View 5"},    {46, "Outside View 6"},    {47, "Outside View 7"},    {50, "Boundary View 0"},
    {51, "Boundary View 1"},   {52, "Boundary View 2"},   {53, "Boundary View 3"},   {54, "Boundary View 4"},
    {55, "Boundary View 5"},   {56, "Boundary View 6"},   {57, "Boundary View 7"},
};

// Starts at 60, the boundary at which both EventName_Full and EventName_Short switch from other
// events to these. Codes 64 and 65 have no entry.
constexpr Named kAsync[] = {
    {60, "Image Loaded"}, {61, "Sound Loaded"}, {62, "HTTP"},       {63, "Dialog"},
    {66, "IAP"},          {67, "Cloud"},        {68, "Networking"}, {69, "Steam"},
};

// The key's name with " Key" after it, behind a prefix ("Keyboard Event for ", ...).
const char* KeyEvent(const char* prefix, int32_t code) {
    // For example, prefix "Key Press Event for " and code 13 give "Key Press Event for <Enter>
    // Key". Text longer than 511 characters is cut off by snprintf.
    snprintf(eventBuffer, sizeof eventBuffer, "%s%s%s", prefix, EventName_Key(code), " Key");
    return eventBuffer;
}
} // namespace

const char* EventName_Key(int32_t code) {
    // Virtual-key codes for the digits and capital letters equal their ASCII values, so char(code)
    // prints the character itself: 65 gives "A-key" and 48 gives "0-key".
    if ((code >= 48 && code <= 57) || (code >= 65 && code <= 90)) {
        snprintf(keyBuffer, sizeof keyBuffer, "%c-key", char(code));
        return keyBuffer;
    }
    // Keypad digits 0 to 9 follow from 96, so 99 gives "Keypad-3".
    if (code >= 96 && code <= 105) {
        snprintf(keyBuffer, sizeof keyBuffer, "Keypad-%d", code - 96);
        return keyBuffer;
    }
    // Function keys F1 to F12 are 112 to 123; subtracting 111 numbers them from 1, so 112 gives
    // "F1".
    if (code >= 112 && code <= 123) {
        snprintf(keyBuffer, sizeof keyBuffer, "F%d", code - 111);
        return keyBuffer;
    }
    return Lookup(kKeys, code);
}

const char* EventName_Mouse(int32_t subtype) { return Lookup(kMouse, subtype); }
const char* EventName_Other(int32_t subtype) { return Lookup(kOther, subtype); }
const char* EventName_Async(int32_t subtype) { return Lookup(kAsync, subtype); }

const char* EventName_StepKind(int32_t subtype) {
    return subtype == 1 ? "Begin" : subtype == 2 ? "End" : "";
}

// Kinds 0, 1 and 8 return constants. Every other kind formats into eventBuffer, so its text lasts
// only until the next formatting call.
const char* EventName_Full(int32_t kind, int32_t subtype) {
    switch (kind) {
    case 0: return "Create Event";
    case 1: return "Destroy Event";
    case 2: snprintf(eventBuffer, sizeof eventBuffer, "Alarm Event for alarm %d", subtype); return eventBuffer;
    // The step subtype is printed as a bare number right after the words, so subtype 1 reads "
    // Step Event1".
    case 3: snprintf(eventBuffer, sizeof eventBuffer, " Step Event%d", subtype); return eventBuffer;
    // A collision event reads as " Step Event" and the other object's name: the text has
    // always been this one and stays so.
    case 4: snprintf(eventBuffer, sizeof eventBuffer, " Step Event%s", Object_Name(subtype)); return eventBuffer;
    case 5: return KeyEvent("Keyboard Event for ", subtype);
    case 6: snprintf(eventBuffer, sizeof eventBuffer, "%s%s", "Mouse Event for ", EventName_Mouse(subtype)); return eventBuffer;
    // Subtype 62 reads "Web Event: HTTP"; subtype 4 reads "Other Event: Room Start".
    case 7:
        if (subtype >= 60)
            snprintf(eventBuffer, sizeof eventBuffer, "Web Event: %s", EventName_Async(subtype));
        else
            snprintf(eventBuffer, sizeof eventBuffer, "%s%s", "Other Event: ", EventName_Other(subtype));
        return eventBuffer;
    case 8: return "Draw Event";
    case 9: return KeyEvent("Key Press Event for ", subtype);
    case 10: return KeyEvent("Key Release Event for ", subtype);
    default: return "<Unknown Event>";
    }
}

// Same kinds as EventName_Full, with shorter labels. Kinds 5 and 6 hand back the key or mouse name
// directly, so those results live in keyBuffer or a constant rather than eventBuffer.
const char* EventName_Short(int32_t kind, int32_t subtype) {
    switch (kind) {
    case 0: return "Create";
    case 1: return "Destroy";
    case 2: snprintf(eventBuffer, sizeof eventBuffer, "Alarm %d", subtype); return eventBuffer;
    // Subtype 1 gives "BeginStep", 2 gives "EndStep", and any other subtype gives plain "Step".
    case 3: snprintf(eventBuffer, sizeof eventBuffer, "%s%s", EventName_StepKind(subtype), "Step"); return eventBuffer;
    case 4: snprintf(eventBuffer, sizeof eventBuffer, "%s", Object_Name(subtype)); return eventBuffer;
    case 5: return EventName_Key(subtype);
    case 6: return EventName_Mouse(subtype);
    // Subtype > 59 is the same boundary as the full form's subtype >= 60.
    case 7: return subtype > 59 ? EventName_Async(subtype) : EventName_Other(subtype);
    case 8: return "Draw";
    // Code 13 gives "press <Enter>". EventName_Key runs before the copy into eventBuffer, so its
    // text is read before anything overwrites it.
    case 9: snprintf(eventBuffer, sizeof eventBuffer, "%s%s", "press ", EventName_Key(subtype)); return eventBuffer;
    case 10: snprintf(eventBuffer, sizeof eventBuffer, "%s%s", "release ", EventName_Key(subtype)); return eventBuffer;
    default: return "<Unknown Event>";
    }
}
