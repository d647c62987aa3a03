// Scripts: the SCPT reader and registry, native scripts bound through the compiled function
// table, and Script_Perform's argument slots around a call.
#include "World_Test.h"

#include "Files/Script/Script_Main.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Language/Code_Services.h"

#include <string>
#include <vector>

namespace {
// Root folder of the test games that the fixtures load.
const std::filesystem::path kGames = WARPLINE_TEST_GAMES;

// What a native script saw of the 16 argument slots: texts for strings, numbers otherwise.
std::vector<std::string> Seen(ScriptValue** args) {
    std::vector<std::string> out;
    for (int i = 0; i < kMaxScriptArguments; ++i) {
        // A null args reads the global slots as the caller sees them. Otherwise it reads the
        // pointer array a native script was handed.
        const ScriptValue* v = args ? args[i] : &ScriptArgumentSlots[i];
        // Strings record as "s:" plus their text, with a null text giving "s:". Numbers are cut to
        // int, so an unset zero slot records "0".
        out.push_back(Value_Kind(v) == VALUE_STRING ? std::string("s:") + (v->str ? v->str : "")
                                                    : std::to_string(int(v->real)));
    }
    return out;
}

// Gathers 16 entries per recording. A nested call appends 48 in all.
std::vector<std::string> g_seen;
// Set back to -1 before each test, so a 0 here means the script really ran with no arguments.
int32_t g_count = -1;
// Keeps the recursion to one level.
int g_depth = 0;

// Records its arguments; called with argument0 = 1 it runs script 0 once more, with one
// argument, and records again after that call.
ScriptValue* RecordScript(CInstance* self, CInstance* other, ScriptValue* result, int32_t n,
                          ScriptValue** args) {
    g_count = n;
    std::vector<std::string> seen = Seen(args);
    g_seen.insert(g_seen.end(), seen.begin(), seen.end());
    // Testing n > 0 first keeps args[0] from being read when no argument was passed. The argument
    // tests use values from 2 up so this branch never fires.
    if (n > 0 && args[0]->real == 1 && g_depth == 0) {
        ++g_depth;
        ScriptValue inner{};
        inner.real = 9;
        // The inner call passes one argument, 9. Recording the outer args again afterwards shows
        // whether the inner call restored the outer view.
        ScriptArgumentList list{1, &inner};
        ScriptValue innerResult{};
        Script_Perform(0, self, other, 1, &innerResult, &list);
        --g_depth;
        seen = Seen(args);
        g_seen.insert(g_seen.end(), seen.begin(), seen.end());
    }
    // The fixed 42 lets callers check that the result reached them.
    result->kind = VALUE_REAL;
    result->real = 42;
    return result;
}
void EventFunction(CInstance*, CInstance*) {}

// The test games' table: test_script (2) and index 7 are scripts.
const NativeFunctionEntry kNatives[] = {
    {"test_create", (void*)&EventFunction, NATIVE_EVENT}, {"test_step", (void*)&EventFunction, NATIVE_EVENT},
    {"test_script", (void*)&RecordScript, NATIVE_SCRIPT}, {"f3", (void*)&EventFunction, NATIVE_EVENT},
    {"f4", (void*)&EventFunction, NATIVE_EVENT},          {"f5", (void*)&EventFunction, NATIVE_EVENT},
    {"f6", (void*)&EventFunction, NATIVE_EVENT},          {"f7", (void*)&RecordScript, NATIVE_SCRIPT},
};

struct Scripts : WorldTest {
    void SetUp() override {
        WorldTest::SetUp();
        g_seen.clear();
        g_count = -1;
        // Slots are freed before being reset to zero values, so strings left from earlier tests
        // are not lost. Every test then starts from 16 zero slots, which the "0" padding in Slots
        // assumes.
        Code_FreeArgumentSlots();
        for (ScriptValue& v : ScriptArgumentSlots)
            v = ScriptValue{};
    }
    void TearDown() override {
        // Scripts are cleared before the slots and error state, and the world is torn down last.
        Script_Clear();
        Code_FreeArgumentSlots();
        Code_Error_ResetState();
        WorldTest::TearDown();
    }
    bool LoadNative() {
        // The table must be installed before Load and Script_Prepare, because preparation binds
        // each script's code index to an entry; the test at 232 shows a wrong kind failing there.
        Code_SetNativeFunctions(kNatives, int32_t(std::size(kNatives)));
        return Load(kGames / "resources.kxr") && Script_Prepare();
    }
    static void SetSlot(int i, const char* text) {
        // The previous value is freed first, so overwriting a string slot does not leak. The
        // memory check in the Perform test depends on this.
        Code_FreeValue(&ScriptArgumentSlots[i]);
        ScriptArgumentSlots[i] = ScriptValue{};
        ScriptArgumentSlots[i].kind = VALUE_STRING;
        ScriptArgumentSlots[i].str = MM_STRDUP(text);
    }
    static void SetSlot(int i, double x) {
        Code_FreeValue(&ScriptArgumentSlots[i]);
        ScriptArgumentSlots[i] = ScriptValue{};
        ScriptArgumentSlots[i].real = x;
    }
};

std::vector<std::string> Slots(std::initializer_list<const char*> first) {
    std::vector<std::string> out(first.begin(), first.end());
    // Pads to the 16 slots. For example, Slots({"5", "s:bee"}) gives those two, then fourteen "0".
    out.resize(kMaxScriptArguments, "0");
    return out;
}
} // namespace

TEST_F(Scripts, ScptEntriesAreFoundByNameAndIndex) {
    ASSERT_TRUE(LoadNative()) << Trace();
    // The count is 3 although index 1 is empty: indices run to the highest script.
    EXPECT_EQ(Script_Count(), 3);
    EXPECT_EQ(Script_Find("scr_first"), 0);
    // Lookup by name is case-sensitive.
    EXPECT_EQ(Script_Find("Scr_First"), -1);
    EXPECT_EQ(Script_Find("scr_second"), 2);
    EXPECT_FALSE(Script_Exists(1));
    EXPECT_FALSE(Script_Exists(3));
    EXPECT_FALSE(Script_Exists(-1));
    EXPECT_STREQ(Script_Name(1), "<undefined>");
    EXPECT_STREQ(Script_Name(2), "scr_second");
    ASSERT_TRUE(Script_Data(0));
    EXPECT_EQ(Script_Data(0)->GetCodeIndex(), 2);
    // Script 0 has code index 2, so it binds to kNatives[2], test_script.
    EXPECT_EQ(Script_Data(0)->GetNative(), &kNatives[2]);
    EXPECT_STREQ(Script_Data(0)->GetText(), ""); // compiled code carries no text
    EXPECT_EQ(Script_Data(1), nullptr);
    // The function table finds scripts first: script ids are 100000 + the index.
    int32_t id;
    ASSERT_TRUE(Code_Function_Find("scr_second", &id));
    // The id is 100000 + 2 for scr_second.
    EXPECT_EQ(id, 100002);
}

TEST_F(Scripts, ACodeIndexThatIsNoScriptFunctionStopsThePreparation) {
    NativeFunctionEntry table[8];
    std::copy(std::begin(kNatives), std::end(kNatives), table);
    // scr_second uses code index 7, so turning that entry into an event makes preparation fail and
    // name the script.
    table[7].kind = NATIVE_EVENT;
    Code_SetNativeFunctions(table, 8);
    ASSERT_TRUE(Load(kGames / "resources.kxr"));
    EXPECT_FALSE(Script_Prepare());
    EXPECT_NE(Output().find("COMPILATION ERROR in Script: scr_second\ncode index 7"), std::string::npos)
        << Output();
}

TEST_F(Scripts, PerformCopiesTheArgumentsAndRestoresEverySlot) {
    ASSERT_TRUE(LoadNative());
    for (int i = 0; i < kMaxScriptArguments; ++i)
        SetSlot(i, i % 2 ? 100.0 + i : 0);
    SetSlot(0, "caller0");
    SetSlot(2, "caller2");
    std::vector<std::string> before = Seen(nullptr);
    OwnedValue a(5.0), b("bee");
    // Measured after the OwnedValues exist, so only allocations made by Perform count.
    int64_t memory = MemoryManager_Total();
    ScriptValue values[2] = {a.v, b.v};
    ScriptArgumentList list{2, values};
    OwnedValue result;
    ASSERT_TRUE(Script_Perform(2, nullptr, nullptr, 2, &result.v, &list));
    EXPECT_EQ(g_count, 2);
    // Past the two arguments the script sees zeros, not the caller's "caller2" or 103, so Perform
    // clears the slots it does not fill.
    EXPECT_EQ(g_seen, Slots({"5", "s:bee"}));
    EXPECT_EQ(result.v.real, 42);
    EXPECT_EQ(Seen(nullptr), before);
    EXPECT_EQ(MemoryManager_Total(), memory);
    EXPECT_STREQ(b.v.str, "bee"); // the caller's values are copied, not taken

    // A missing script leaves the result alone.
    result.v.real = 3;
    // Index 1 is the hole in the registry and 99 is past its end. Both return false and leave
    // result at 3.
    EXPECT_FALSE(Script_Perform(1, nullptr, nullptr, 0, &result.v, &list));
    EXPECT_FALSE(Script_Perform(99, nullptr, nullptr, 0, &result.v, &list));
    EXPECT_EQ(result.v.real, 3);
}

TEST_F(Scripts, ArgumentCountIsClampedToSixteenAndToTheList) {
    ASSERT_TRUE(LoadNative());
    ScriptValue values[20] = {};
    for (int i = 0; i < 20; ++i)
        values[i].real = i + 2; // 1 would call the script again
    OwnedValue result;
    struct Case {
        int32_t n, listCount, expected;
    } cases[] = {{40, 20, 16}, {-3, 20, 0}, {5, 2, 2}, {16, 20, 16}, {3, -1, 0}};
    for (const Case& c : cases) {
        g_seen.clear();
        ScriptArgumentList list{c.listCount, values};
        ASSERT_TRUE(Script_Perform(0, nullptr, nullptr, c.n, &result.v, &list));
        EXPECT_EQ(g_count, c.expected) << c.n;
        for (int i = 0; i < kMaxScriptArguments; ++i)
            EXPECT_EQ(g_seen[size_t(i)], std::to_string(i < c.expected ? i + 2 : 0)) << c.n << " slot " << i;
    }
    // A null list passes no arguments, whatever n says.
    ASSERT_TRUE(Script_Perform(0, nullptr, nullptr, 2, &result.v, nullptr));
    EXPECT_EQ(g_count, 0);
}

TEST_F(Scripts, NestedCallsSeeTheirOwnArguments) {
    ASSERT_TRUE(LoadNative());
    SetSlot(0, "outside");
    ScriptValue values[2] = {};
    values[0].real = 1;
    values[1].real = 2;
    ScriptArgumentList list{2, values};
    OwnedValue result;
    ASSERT_TRUE(Script_Perform(0, nullptr, nullptr, 2, &result.v, &list));
    // The outer call records 1, 2, then the inner call records 9, then the outer call records 1, 2
    // again.
    std::vector<std::string> expected = Slots({"1", "2"});
    std::vector<std::string> inner = Slots({"9"});
    expected.insert(expected.end(), inner.begin(), inner.end());
    std::vector<std::string> after = Slots({"1", "2"});
    expected.insert(expected.end(), after.begin(), after.end());
    EXPECT_EQ(g_seen, expected);
    // After both calls the caller's slot 0 is back to "outside".
    EXPECT_EQ(Seen(nullptr), Slots({"s:outside"}));
}

TEST_F(Scripts, TheCallersOwnSlotsCanBePassedOn) {
    ASSERT_TRUE(LoadNative());
    SetSlot(0, "zero");
    SetSlot(1, 11);
    // The list points into the slots themselves, so Perform must copy them out before it clears
    // anything.
    ScriptArgumentList list{2, &ScriptArgumentSlots[0]};
    OwnedValue result;
    ASSERT_TRUE(Script_Perform(0, nullptr, nullptr, 2, &result.v, &list));
    EXPECT_EQ(g_seen, Slots({"s:zero", "11"}));
    // The caller's slots come back unchanged after being passed on.
    EXPECT_EQ(Seen(nullptr), Slots({"s:zero", "11"}));
}

TEST_F(Scripts, AFailingScriptNamesItselfInTheErrorText) {
    // A game without compiled code: the script's text compiles, and the tree interpreter
    // refuses to run code for no instance.
    ASSERT_TRUE(Load(kGames / "scripts_text.kxr")) << Trace();
    ASSERT_TRUE(Script_Prepare());
    EXPECT_STREQ(Script_Data(0)->GetText(), "a = 1");
    bool engine = Runner_Switches.newExecutionEngine;
    // The old engine is switched on only for this call and restored before any assertion can
    // return early.
    Runner_Switches.newExecutionEngine = false;
    SetSlot(3, "kept");
    OwnedValue result;
    ScriptArgumentList list{0, nullptr};
    // A failing script returns false and puts the string "ERROR" in the result.
    EXPECT_FALSE(Script_Perform(0, nullptr, nullptr, 0, &result.v, &list));
    Runner_Switches.newExecutionEngine = engine;
    ASSERT_EQ(Value_Kind(&result.v), VALUE_STRING);
    EXPECT_STREQ(result.v.str, "ERROR");
    ASSERT_TRUE(Code_Error_CompileText);
    EXPECT_EQ(std::string(Code_Error_CompileText).rfind("In script scr_text:\nError in code at line", 0), 0u)
        << Code_Error_CompileText;
    // Slot 3 is restored even though the script failed.
    EXPECT_EQ(Seen(nullptr), Slots({"0", "0", "0", "s:kept"}));
}
