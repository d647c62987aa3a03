// Variables: built-in and user ids and names, the variable list with its save form and dump,
// the globals, and the variables of instances reached by target and by slot.
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Serialise.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Variable/Variable_List.h"
#include "Files/Variable/Variable_Target.h"
#include "World_Test.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace {
using Variables = WorldTest;

// The text a console is given, kept.
struct TextConsole : tagIConsole {
    std::string text;
    void Output(const char* format, ...) override __attribute__((format(printf, 2, 3))) {
        char line[4096];
        va_list ap;
        va_start(ap, format);
        std::vsnprintf(line, sizeof line, format, ap);
        va_end(ap);
        text += line;
    }
};

double RealOf(CVariableList& list, int32_t id, int32_t index = -1) {
    OwnedValue v;
    list.Get(id, index, &v.v);
    return v.v.real;
}

std::vector<int32_t> BucketOrder(const CVariableList& list) {
    TextConsole c;
    list.Dump(&c);
    std::vector<int32_t> ids;
    for (size_t at = 0; (at = c.text.find('(', at)) != std::string::npos; ++at)
        ids.push_back(std::stoi(c.text.substr(at + 1)));
    return ids;
}
} // namespace

TEST_F(Variables, BuiltInIdsFollowTheRegistrationOrder) {
    Variable_BuiltIn_Init();
    struct Case {
        const char* name;
        int32_t id;
        bool settable;
    } cases[] = {
        {"x", 0, true},           {"webgl_enabled", 82, false}, {"argument_relative", 83, false},
        {"argument", 84, true},   {"room", 103, true},          {"score", 108, true},
        {"fps", 173, false},      {"error_last", 189, true},    {"browser_height", 195, false},
        {"bbox_left", 20, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Variable_FindBuiltIn(c.name), c.id);
        EXPECT_EQ(Code_Variable_Id(c.name), c.id);
        EXPECT_STREQ(Code_Variable_Name(c.id), c.name);
        EXPECT_EQ(Variable_BuiltInEntry(c.id)->canSet, c.settable);
    }
    EXPECT_EQ(BuiltinVariableCount, 196);
    EXPECT_EQ(Variable_FindBuiltIn("X"), -1); // case counts
    EXPECT_STREQ(Code_Variable_Name(10000), "<unknown built-in variable>");
    EXPECT_STREQ(Code_Variable_Name(-1), "<unknown built-in variable>");

    // A read-only built-in refuses a write and changes nothing.
    OwnedValue one(1.0);
    EXPECT_FALSE(Variable_SetValue(nullptr, Variable_FindBuiltIn("fps"), -1, &one.v));
    EXPECT_FALSE(Variable_SetValue(nullptr, 9999, -1, &one.v)); // no such entry
}

TEST_F(Variables, TheTableHoldsFiveHundredEntries) {
    Variable_BuiltIn_Init();
    while (BuiltinVariableCount < kBuiltinVariableCapacity)
        Variable_RegisterBuiltIn(("filler" + std::to_string(BuiltinVariableCount)).c_str(), nullptr, nullptr);
    Variable_RegisterBuiltIn("one_too_many", nullptr, nullptr);
    EXPECT_EQ(BuiltinVariableCount, 500);
    EXPECT_EQ(Variable_FindBuiltIn("one_too_many"), -1);
    EXPECT_NE(Trace().find("INTERNAL ERROR: Adding too many variables"), std::string::npos);
}

TEST_F(Variables, UserNamesGetIdsFromOneHundredThousand) {
    int32_t first = Code_Variable_Find("hp");
    EXPECT_GE(first, kFirstUserVariableId);
    EXPECT_EQ(Code_Variable_Find("hp"), first);
    EXPECT_EQ(Code_Variable_Lookup("hp"), first);
    EXPECT_EQ(Code_Variable_Lookup("HP"), -1);
    EXPECT_EQ(Code_Variable_Lookup("never_seen"), -1);
    EXPECT_EQ(Code_Variable_Find("HP"), first + 1);
    EXPECT_STREQ(Code_Variable_Name(first + 1), "HP");
    EXPECT_STREQ(Code_Variable_Name(kFirstUserVariableId + Code_Variable_Count()), "<unknown variable>");
    EXPECT_EQ(Code_Variable_Id(nullptr), -1);
    EXPECT_EQ(Code_Variable_Id(""), -1);
}

TEST_F(Variables, AnAbsentVariableFollowsTheOptionsRecord) {
    CVariableList list;
    OwnedValue v;
    EXPECT_TRUE(list.Get(100000, -1, &v.v));
    EXPECT_EQ(v.v.real, 0);
    Options.uninitialisedVariablesAreErrors = true;
    v.Reset();
    EXPECT_FALSE(list.Get(100000, -1, &v.v));
    EXPECT_EQ(v.v.kind, VALUE_REAL);
    EXPECT_EQ(v.v.real, 12345678.9);

    // An instance that keeps its variables in slots has no list: a read of a user variable
    // is an absent one, and a write makes the list.
    Instance_SetSlotCount(4);
    CInstance* inst = Make(0, 0, AddObject());
    ASSERT_EQ(inst->variables, nullptr);
    int32_t hp = Code_Variable_Find("hp");
    v.Reset();
    EXPECT_FALSE(Variable_GetValue(inst, hp, -1, &v.v));
    EXPECT_EQ(v.v.real, 12345678.9);
    OwnedValue three(3.0);
    EXPECT_TRUE(Variable_SetValue(inst, hp, -1, &three.v));
    ASSERT_NE(inst->variables, nullptr);
    v.Reset();
    EXPECT_TRUE(Variable_GetValue(inst, hp, -1, &v.v));
    EXPECT_EQ(v.v.real, 3);
}

TEST_F(Variables, ListsKeepBucketOrderAndCopyOnWrite) {
    CVariableList list;
    OwnedValue a(1.0), b(2.0), c(3.0);
    // 100000 and 100064 share bucket 32 (100000 mod 64); the newer comes first.
    list.Set(100000, -1, &a.v);
    list.Set(100064, -1, &b.v);
    list.Set(100001, -1, &c.v);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(BucketOrder(list), (std::vector<int32_t>{100064, 100000, 100001}));
    list.Set(100000, 5, &c.v); // element 5 of the same variable: it becomes an array
    EXPECT_EQ(RealOf(list, 100000, 5), 3);
    EXPECT_EQ(list.Count(), 3);

    // The copy reverses each bucket, and an array changed in the copy stays in the source.
    CVariableList copy;
    copy.CopyFrom(&list);
    EXPECT_EQ(BucketOrder(copy), (std::vector<int32_t>{100000, 100064, 100001}));
    copy.Set(100000, 5, &a.v);
    EXPECT_EQ(RealOf(copy, 100000, 5), 1);
    EXPECT_EQ(RealOf(list, 100000, 5), 3);

    copy.Clear();
    EXPECT_EQ(copy.Count(), 0);
    EXPECT_EQ(copy.Find(100064), nullptr);

    // A list holds its first four nodes itself; later ones are cleared onto the shared free
    // list and reused by any list before new ones are made (the last one freed first: the
    // chain is newest first, so 200004 goes last).
    CVariableList big;
    for (int32_t id = 200000; id < 200006; ++id) big.Set(id, -1, &a.v);
    VariableNode* node = big.Find(200004);
    big.Clear();
    CVariableList other;
    OwnedValue x(9.0);
    for (int32_t id = 300000; id < 300005; ++id) other.Set(id, -1, &x.v);
    EXPECT_EQ(other.Find(300004), node);
    EXPECT_EQ(RealOf(other, 300004, -1), 9);

    // The bucket table made with the fifth node keeps the order the first four stood in
    // (buckets 32 and 33, each newest first), and every node is still found.
    CVariableList five;
    for (int32_t id : {100001, 100064, 100000, 100065}) five.Set(id, -1, &a.v);
    EXPECT_EQ(BucketOrder(five), (std::vector<int32_t>{100000, 100064, 100065, 100001}));
    five.Set(100128, -1, &x.v);
    EXPECT_EQ(BucketOrder(five), (std::vector<int32_t>{100128, 100000, 100064, 100065, 100001}));
    for (int32_t id : {100001, 100064, 100000, 100065}) EXPECT_EQ(RealOf(five, id), 1) << id;
    EXPECT_EQ(RealOf(five, 100128), 9);
}

// An instance's list is made with new: it starts on 32 bytes, so its first two variables lie in
// the two cache lines a walk over the instances asks for ahead.
TEST_F(Variables, AListMadeWithNewStartsOn32Bytes) {
    std::vector<CVariableList*> lists;
    OwnedValue a(1.0);
    for (int32_t i = 0; i < 8; ++i) {
        lists.push_back(new CVariableList);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(lists.back()) % 32, 0u);
        lists.back()->Set(100000, -1, &a.v);
        lists.back()->Set(100001, -1, &a.v);
        EXPECT_EQ(RealOf(*lists.back(), 100001), 1);
    }
    for (CVariableList* list : lists) delete list;
}

TEST_F(Variables, TheDumpWritesEachValueInItsForm) {
    int32_t whole = Code_Variable_Find("whole"), half = Code_Variable_Find("half"),
            text = Code_Variable_Find("text"), grid = Code_Variable_Find("grid"),
            wide = Code_Variable_Find("wide");
    CVariableList list;
    OwnedValue seven(7.0), h(2.5), t("hi");
    list.Set(whole, -1, &seven.v);
    list.Set(half, -1, &h.v);
    list.Set(text, -1, &t.v);
    list.Set(grid, 0, &seven.v);
    list.Set(grid, 1, &t.v);
    list.Set(grid, 32000, &h.v); // row 1
    for (int32_t i = 0; i < 32; ++i)
        list.Set(wide, i, &seven.v);
    TextConsole c;
    list.Dump(&c);
    auto line = [&](int32_t id, const std::string& value) {
        return std::string(Code_Variable_Name(id)) + "(" + std::to_string(id) + ") = " + value + "\n";
    };
    EXPECT_NE(c.text.find(line(whole, "7")), std::string::npos) << c.text;
    EXPECT_NE(c.text.find(line(half, "2.500000")), std::string::npos);
    EXPECT_NE(c.text.find(line(text, "\"hi\"")), std::string::npos);
    EXPECT_NE(c.text.find(line(grid, "{ { 7 ,\"hi\"},  { 2.500000},   }")), std::string::npos) << c.text;
    std::string thirty = "7";
    for (int i = 1; i < 30; ++i)
        thirty += " ,7";
    EXPECT_NE(c.text.find(line(wide, "{ { " + thirty + " ... },   }")), std::string::npos) << c.text;
}

TEST_F(Variables, SavedListsReadBackAndSkipLostNames) {
    int32_t hp = Code_Variable_Find("hp"), name = Code_Variable_Find("label");
    CVariableList list;
    OwnedValue five(5.0), text("abc");
    list.Set(hp, -1, &five.v);
    list.Set(name, 3, &text.v);
    Buffer_Standard buffer(0);
    list.Write(&buffer);
    buffer.Seek(0, 0);
    CVariableList back;
    ASSERT_TRUE(back.Read(&buffer));
    EXPECT_EQ(RealOf(back, hp), 5);
    OwnedValue element;
    EXPECT_TRUE(back.Get(name, 3, &element.v));
    EXPECT_STREQ(element.v.str, "abc");

    // A name this run does not know is skipped with a warning; the rest still loads.
    Buffer_Standard lost(0);
    ScriptValue count{};
    count.real = 2;
    lost.Write(BUFFER_S32, &count);
    lost.WriteString("no_such_variable_here");
    Code_WriteValue(&five.v, &lost);
    lost.WriteString("hp");
    Code_WriteValue(&five.v, &lost);
    lost.Seek(0, 0);
    ASSERT_TRUE(back.Read(&lost));
    EXPECT_EQ(back.Count(), 1);
    EXPECT_EQ(RealOf(back, hp), 5);
    EXPECT_NE(Trace().find("WARNING: Load game failed to find variable \"no_such_variable_here\"\n"),
              std::string::npos);

    // A count the bytes cannot hold is refused before anything is read.
    Buffer_Standard corrupt(0);
    count.real = 1000000;
    corrupt.Write(BUFFER_S32, &count);
    corrupt.Seek(0, 0);
    EXPECT_FALSE(back.Read(&corrupt));
    EXPECT_EQ(back.Count(), 0);
}

TEST_F(Variables, GlobalsAndTheirDeclarations) {
    Variable_Init();
    EXPECT_EQ(GlobalVarFlags.length, 10000);
    int32_t score = Code_Variable_Find("best");
    OwnedValue v, seven(7.0);
    EXPECT_TRUE(Variable_GetGlobal(score, -1, &v.v));
    EXPECT_EQ(v.v.real, 0);
    Variable_SetGlobal(score, -1, &seven.v);
    EXPECT_FALSE(Variable_IsGlobalVarDeclared(score));
    EXPECT_EQ(Variable_DeclareGlobalVar(score)->value.real, 7); // already there: kept
    EXPECT_TRUE(Variable_IsGlobalVarDeclared(score));
    EXPECT_EQ(Variable_DeclareGlobalVar(5), nullptr); // a built-in id
    // An id 2500 entries past the end grows the flags by 3000.
    int32_t far = kFirstUserVariableId + 10000 + 2500;
    EXPECT_EQ(Variable_DeclareGlobalVar(far)->value.real, 0);
    EXPECT_EQ(GlobalVarFlags.length, 13000);
    EXPECT_TRUE(Variable_IsGlobalVarDeclared(far));
    EXPECT_FALSE(Variable_IsGlobalVarDeclared(far + 1));
    EXPECT_FALSE(Variable_IsGlobalVarDeclared(far + 100000));

    Buffer_Standard buffer(0);
    Variable_WriteGlobals(&buffer);
    Variable_Init();
    buffer.Seek(0, 0);
    ASSERT_TRUE(Variable_ReadGlobals(&buffer));
    EXPECT_EQ(GlobalVarFlags.length, 13000);
    EXPECT_TRUE(Variable_IsGlobalVarDeclared(score));
    EXPECT_TRUE(Variable_IsGlobalVarDeclared(far));
    v.Reset();
    EXPECT_TRUE(Variable_GetGlobal(score, -1, &v.v));
    EXPECT_EQ(v.v.real, 7);

    // A saved flag count of 0 leaves no flags; a later declaration grows them again, clear.
    Buffer_Standard empty(0);
    CVariableList none;
    none.Write(&empty);
    ScriptValue zero{};
    empty.Write(BUFFER_S32, &zero);
    empty.Seek(0, 0);
    ASSERT_TRUE(Variable_ReadGlobals(&empty));
    EXPECT_EQ(GlobalVarFlags.length, 0);
    EXPECT_FALSE(Variable_IsGlobalVarDeclared(score));
    Variable_DeclareGlobalVar(kFirstUserVariableId + 3);
    EXPECT_EQ(GlobalVarFlags.length, 1000);
    EXPECT_FALSE(Variable_IsGlobalVarDeclared(score));
}

TEST_F(Variables, TargetsReadTheFirstAndWriteEveryInstanceTheyName) {
    Variable_BuiltIn_Init();
    int32_t base = AddObject(), child = AddObject(-1, 0, base), third = AddObject(), empty = AddObject();
    CInstance* a = Make(0, 0, base);
    CInstance* b = Make(0, 0, child);
    CInstance* off = Make(0, 0, base);
    CInstance* gone = Make(0, 0, child);
    CInstance* changing = Make(0, 0, third);
    int32_t hp = Code_Variable_Find("hp");
    auto set = [&](CInstance* inst, double value) {
        OwnedValue v(value);
        Variable_SetValue(inst, hp, -1, &v.v);
    };
    set(a, 1);
    set(b, 2);
    set(off, 3);
    set(gone, 4);
    set(changing, 5);
    off->deactivated = 1;
    Instance_MarkForRemoval(gone);
    auto get = [&](int32_t target, double* out) {
        OwnedValue v;
        bool ok = Variable_GetValueOfTarget(target, hp, -1, &v.v);
        *out = v.v.real;
        return ok;
    };
    struct Read {
        int32_t target;
        bool ok;
        double value;
    } reads[] = {
        {-1, false, 0},       {-2, false, 0},     {-5, false, 0},     {-3, true, 1},     {base, true, 1},
        {child, true, 2},     {b->id, true, 2},   {off->id, true, 3}, // deactivated: readable by id
        {gone->id, false, 0}, {123456, false, 0}, {third, true, 5},   {empty, false, 0},
    };
    for (const Read& r : reads) {
        SCOPED_TRACE(r.target);
        double value = -1;
        EXPECT_EQ(get(r.target, &value), r.ok);
        if (r.ok) {
            EXPECT_EQ(value, r.value);
        }
    }
    // A built-in by target goes through its getter.
    OwnedValue builtin;
    EXPECT_TRUE(Variable_GetValueOfTarget(a->id, Variable_FindBuiltIn("id"), -1, &builtin.v));
    EXPECT_EQ(builtin.v.real, a->id);

    // The object's live instances and its descendants' are written; not the deactivated one.
    OwnedValue nine(9.0);
    EXPECT_TRUE(Variable_SetValueOfTarget(base, hp, -1, &nine.v));
    double value;
    EXPECT_TRUE(get(a->id, &value));
    EXPECT_EQ(value, 9);
    EXPECT_TRUE(get(b->id, &value));
    EXPECT_EQ(value, 9);
    EXPECT_TRUE(get(off->id, &value));
    EXPECT_EQ(value, 3);
    EXPECT_TRUE(Variable_SetValueOfTarget(424242, hp, -1, &nine.v)); // no such instance: nothing
    EXPECT_FALSE(Variable_SetValueOfTarget(-4, hp, -1, &nine.v));
    EXPECT_FALSE(Variable_SetValueOfTarget(base, Variable_FindBuiltIn("fps"), -1, &nine.v));

    // An object change waits for the step, but the object's writes and reads reach it.
    changing->ChangeObject(empty);
    OwnedValue six(6.0);
    EXPECT_TRUE(Variable_SetValueOfTarget(empty, hp, -1, &six.v));
    EXPECT_TRUE(get(empty, &value));
    EXPECT_EQ(value, 6);
    OwnedValue ten(10.0);
    EXPECT_TRUE(Variable_SetValueOfTarget(-3, hp, -1, &ten.v));
    EXPECT_TRUE(get(changing->id, &value));
    EXPECT_EQ(value, 10);
}

TEST_F(Variables, SlotsByTarget) {
    Instance_SetSlotCount(2);
    int32_t obj = AddObject();
    CInstance* a = Make(0, 0, obj);
    CInstance* b = Make(0, 0, obj);
    OwnedValue seven(7.0), out;
    EXPECT_TRUE(Variable_SetSlotOfTarget(obj, 1, -1, &seven.v));
    EXPECT_EQ(a->Slot(1)->real, 7);
    EXPECT_EQ(b->Slot(1)->real, 7);
    EXPECT_TRUE(Variable_SetSlotOfTarget(b->id, 0, 3, &seven.v)); // element 3
    OwnedValue element;
    EXPECT_TRUE(Code_GetArrayElement(&element.v, b->Slot(0), 3));
    EXPECT_EQ(element.v.real, 7);
    EXPECT_TRUE(Variable_SetSlotOfTarget(999999, 0, -1, &seven.v));
    EXPECT_FALSE(Variable_SetSlotOfTarget(-7, 0, -1, &seven.v));
    EXPECT_TRUE(Variable_GetSlotOfTarget(-3, 1, -1, &out.v));
    EXPECT_EQ(out.v.real, 7);
    out.Reset();
    EXPECT_TRUE(Variable_GetSlotOfInstanceId(b->id, 0, 3, &out.v));
    EXPECT_EQ(out.v.real, 7);
    out.Reset();
    // True whenever an instance was found, whatever the element gave.
    EXPECT_TRUE(Variable_GetSlotOfObject(obj, 0, 40, &out.v));
    EXPECT_FALSE(Variable_GetSlotOfInstanceId(999999, 0, -1, &out.v));
    EXPECT_FALSE(Variable_GetSlotOfTarget(-1, 0, -1, &out.v));
}
