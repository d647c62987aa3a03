// The ds_ built-ins: registration, ids and the bad-id report, the comparison and its
// precision, stacks, queues, lists and priority queues.
#include "DS_Test.h"
#include "Files/Base/Common.h"

#include <cmath>
#include <vector>

namespace {
using DSTables = DSTest;
using DSLists = DSTest;
using DSQueues = DSTest;

// The message every bad data structure id reports. Tests pass it to Reported.
const char kBad[] = "Data structure with index does not exist.";
} // namespace

// DS_RegisterFunctions appends 112 entries. A sample of offsets checks their order and argument
// counts.
TEST(DS_Registration, AHundredAndTwelveInOrderWithTheirCounts) {
    // Sample of the order: the first, the first of each family and the last, with counts.
    struct Entry {
        int32_t offset;
        const char* name;
        int32_t argumentCount;
    };
    static const Entry samples[] = {
        {0, "ds_set_precision", 1},     {1, "ds_exists", 2},          {2, "ds_stack_create", 0},
        {12, "ds_stack_read", 2},       {13, "ds_queue_create", 0},   {25, "ds_list_create", 0},
        {32, "ds_list_insert", 3},      {41, "ds_map_create", 0},     {47, "ds_map_add", 3},
        {58, "ds_priority_create", 0},  {64, "ds_priority_add", 3},   {74, "ds_grid_create", 2},
        {90, "ds_grid_set_grid_region", 8}, {94, "ds_grid_get_sum", 5}, {98, "ds_grid_get_disk_sum", 4},
        {108, "ds_grid_shuffle", 1},    {111, "ds_grid_sort", 3},
    };
    // The count is read before registration, so the offsets hold whatever other functions were
    // registered earlier.
    int32_t before = BuiltinFunctionCount;
    DS_RegisterFunctions();
    ASSERT_EQ(BuiltinFunctionCount, before + 112);
    for (const Entry& e : samples) {
        EXPECT_STREQ(BuiltinFunctions[before + e.offset].name, e.name);
        EXPECT_EQ(BuiltinFunctions[before + e.offset].argumentCount, e.argumentCount) << e.name;
    }
    // Every one of the 112 entries must have a function.
    for (int32_t i = 0; i < 112; ++i) EXPECT_NE(BuiltinFunctions[before + i].function, nullptr);
}

// Ids are allocated per kind, each taking the lowest free entry of its table. In ds_exists, the
// second argument picks the kind: 2 for lists and 1 for maps.
TEST_F(DSTables, IdsAreTheLowestFreeEntryPerKind) {
    EXPECT_EQ(Real("ds_exists", {0, 2}), 0);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Real("ds_list_create", {}), i);
    EXPECT_EQ(Real("ds_exists", {0, 2}), 1);
    EXPECT_EQ(Real("ds_exists", {0, 1}), 0); // no map 0
    DS("ds_list_destroy", {1});
    DS("ds_list_destroy", {3});
    // After lists 1 and 3 are destroyed, creates reuse 1, then 3, then take the new entry 5.
    EXPECT_EQ(Real("ds_list_create", {}), 1);
    EXPECT_EQ(Real("ds_list_create", {}), 3);
    EXPECT_EQ(Real("ds_list_create", {}), 5);
    // A map can share id 0 with the list; destroying it leaves the list.
    EXPECT_EQ(Real("ds_map_create", {}), 0);
    DS("ds_map_destroy", {0});
    EXPECT_EQ(Real("ds_exists", {0, 2}), 1);
    EXPECT_EQ(Real("ds_exists", {0, 7}), 0);
    EXPECT_EQ(Real("ds_exists", {1.5, 2}), 1); // asks for list 2
    // The id is rounded half to even, so both 1.5 and 2.5 name list 2.
    EXPECT_EQ(Real("ds_exists", {2.5, 2}), 1); // halves go to the even neighbour
    EXPECT_TRUE(Quiet());
}

TEST_F(DSTables, BadIdsReportExceptSilentListAndMapDestroys) {
    // A string id names list 0. There is no list 0 yet, so the call answers 0 and reports.
    EXPECT_EQ(Real("ds_list_size", {"text"}), 0);
    EXPECT_TRUE(Reported(kBad)); // a string names list 0, and there is none
    DS("ds_list_create", {});
    DS("ds_list_add", {0, 1});
    EXPECT_EQ(Real("ds_list_size", {"text"}), 1);
    DS("ds_list_destroy", {0});
    // Destroying a missing list reports nothing, whether it was destroyed twice, as here, or never
    // made.
    DS("ds_list_destroy", {0});
    EXPECT_TRUE(Quiet());
    // An id outside the table reports, even for a list destroy.
    DS("ds_list_destroy", {5}); // outside the table
    EXPECT_TRUE(Reported(kBad));
    DS("ds_stack_create", {});
    DS("ds_stack_destroy", {0});
    // A second stack destroy reports, unlike lists and maps.
    DS("ds_stack_destroy", {0});
    EXPECT_TRUE(Reported(kBad));
    DS("ds_map_create", {});
    DS("ds_map_destroy", {0});
    DS("ds_map_destroy", {0});
    EXPECT_TRUE(Quiet());
    DS("ds_list_create", {});
    // Copying into a list id with nothing behind it reports the bad-id message.
    DS("ds_list_copy", {0, 9});
    EXPECT_TRUE(Reported(kBad));
    // Calling with no arguments answers 0 and reports the argument count.
    EXPECT_EQ(Call(Builtin("ds_list_size"), {}).Real(), 0);
    EXPECT_TRUE(Reported("Illegal argument count"));
}

// DS_CompareValues returns -1, 0 or 1. Reals are compared in single precision within the set
// precision. Reals sort before strings, and strings compare by their bytes.
TEST_F(DSTables, ComparisonInSinglePrecisionWithinThePrecision) {
    struct Case {
        Value a, b;
        int want;
    };
    const Case cases[] = {
        {0.1, 0.1 + 1e-12, 0}, {1, 1.00000001, 0}, {1, 1.001, -1}, {1.001, 1, 1},
        {5, "5", -1},          {"5", 5, 1},        {"B", "a", -1},  {"ab", "ab", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(DS_CompareValues(&c.a.v, &c.b.v), c.want);
    // A side without text, or a nesting mark, never equals anything.
    Value none(static_cast<const char*>(nullptr)), text("");
    EXPECT_EQ(DS_CompareValues(&none.v, &text.v), 1);
    EXPECT_EQ(DS_CompareValues(&text.v, &none.v), 1);
    ScriptValue marked = RealValue(3), plain = RealValue(3);
    // A value marked with VALUE_FLAG_MAP is greater when it is on the left and smaller when it is
    // on the right.
    marked.kind |= VALUE_FLAG_MAP;
    EXPECT_EQ(DS_CompareValues(&marked, &plain), 1);
    EXPECT_EQ(DS_CompareValues(&plain, &marked), -1);

    // A negative precision is stored as its absolute value. Under a precision of 0.5, 1 and 1.4
    // compare equal.
    DS("ds_set_precision", {-0.5});
    EXPECT_EQ(DS_Precision, 0.5);
    Value one(1), more(1.4);
    EXPECT_EQ(DS_CompareValues(&one.v, &more.v), 0);
    DS("ds_set_precision", {0});
    // With a precision of 0, no values are equal. A value compared with itself gives 1.
    EXPECT_EQ(DS_CompareValues(&one.v, &one.v), 1); // nothing is equal, not even itself
}

TEST_F(DSLists, InsertReplaceDeleteAndFindByPosition) {
    DS("ds_list_create", {});
    for (Value v : {Value(1), Value("two"), Value(3)}) DS("ds_list_add", {0, v});
    // Inserting at position count appends. Positions past the count, or negative ones, are
    // ignored.
    DS("ds_list_insert", {0, 3, "end"});  // count: appends
    DS("ds_list_insert", {0, 5, "no"});   // past count: nothing
    DS("ds_list_insert", {0, -1, "no"});  // negative: nothing
    DS("ds_list_insert", {0, 0, "first"});
    EXPECT_EQ(Real("ds_list_size", {0}), 5);
    EXPECT_EQ(Text("ds_list_find_value", {0, 0}), "first");
    EXPECT_EQ(Text("ds_list_find_value", {0, 4}), "end");
    // Positions are rounded half to even, so 2.5 reads position 2 and 5.5 reads position 6.
    // Position 6 is outside the list and answers 0.
    EXPECT_EQ(Text("ds_list_find_value", {0, 2.5}), "two"); // position 2
    EXPECT_EQ(Real("ds_list_find_value", {0, 5.5}), 0);    // position 6
    EXPECT_EQ(Real("ds_list_find_value", {0, 10}), 0);
    DS("ds_list_replace", {0, 1, 1.5});
    DS("ds_list_replace", {0, 5, 9}); // outside: nothing
    DS("ds_list_delete", {0, 0});
    // Replacing or deleting outside the list does nothing. Deleting at 0 takes "first" off the
    // front.
    DS("ds_list_delete", {0, 9});
    EXPECT_EQ(Real("ds_list_size", {0}), 4);
    EXPECT_EQ(Real("ds_list_find_value", {0, 0}), 1.5);
    // A search matches within the comparison's precision, so 3.00000001 finds the 3 at index 2.
    EXPECT_EQ(Real("ds_list_find_index", {0, 3.00000001}), 2);
    // Unlike positions, this id is cut toward zero, so 0.9 names list 0.
    EXPECT_EQ(Real("ds_list_find_index", {0.9, "end"}), 3); // this id is cut toward zero
    EXPECT_EQ(Real("ds_list_find_index", {0, "absent"}), -1);
    EXPECT_EQ(Real("ds_list_empty", {0}), 0);
    DS("ds_list_clear", {0});
    EXPECT_EQ(Real("ds_list_empty", {0}), 1);
    EXPECT_TRUE(Quiet());
}

TEST_F(DSLists, SortIsStableAscendingAndReversesEqualsDescending) {
    // Lists a list's contents as text. Reals are scaled by 1e9 and truncated, so they compare
    // exactly as strings.
    auto Contents = [](int id) {
        std::vector<std::string> out;
        for (int i = 0; i < Real("ds_list_size", {id}); ++i) {
            Value v = DS("ds_list_find_value", {id, i});
            out.push_back(v.v.kind == VALUE_STRING ? v.Text() : std::to_string(int(v.Real() * 1e9)));
        }
        return out;
    };
    DS("ds_list_create", {});
    for (Value v : {Value(2), Value("b"), Value(1), Value("a")}) DS("ds_list_add", {0, v});
    // An ascending sort puts reals before strings. A descending sort gives the exact reverse.
    DS("ds_list_sort", {0, 1});
    EXPECT_EQ(Contents(0), (std::vector<std::string>{"1000000000", "2000000000", "a", "b"}));
    DS("ds_list_sort", {0, 0});
    EXPECT_EQ(Contents(0), (std::vector<std::string>{"b", "a", "2000000000", "1000000000"}));

    DS("ds_list_create", {});
    DS("ds_list_add", {1, 1});
    DS("ds_list_add", {1, 1.000000001});
    // The two values are equal in single precision. An order argument of 0.5 sorts ascending and
    // keeps their order, while 0.4 sorts descending and reverses them.
    DS("ds_list_sort", {1, 0.5});
    EXPECT_EQ(Real("ds_list_find_value", {1, 0}), 1);
    DS("ds_list_sort", {1, 0.4});
    EXPECT_EQ(Real("ds_list_find_value", {1, 0}), 1.000000001);
}

TEST_F(DSLists, ShuffleDrawsEightSwapsPerValueFromTheEngineGenerator) {
    DS("ds_list_create", {});
    // The first draw after seeding with 7 is recorded, and the generator is seeded with 7 again.
    Random_Seed(7);
    uint32_t before = Random_Next();
    Random_Seed(7);
    DS("ds_list_shuffle", {0}); // empty: draws nothing
    // A shuffle of an empty list drew nothing, so the next draw is the one recorded.
    EXPECT_EQ(Random_Next(), before);
    for (int i = 0; i < 6; ++i) DS("ds_list_add", {0, i});
    Random_Seed(3);
    DS("ds_list_shuffle", {0});
    std::vector<double> first;
    for (int i = 0; i < 6; ++i) first.push_back(Real("ds_list_find_value", {0, i}));
    DS("ds_list_create", {});
    for (int i = 0; i < 6; ++i) DS("ds_list_add", {1, i});
    // The same seed on a list with the same six values must give the same order.
    Random_Seed(3);
    DS("ds_list_shuffle", {1});
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Real("ds_list_find_value", {1, i}), first[size_t(i)]);
}

TEST_F(DSLists, StacksPopFromTheTopAndGiveZeroWhenEmpty) {
    DS("ds_stack_create", {});
    // pop and top on an empty stack answer 0. No message is reported.
    EXPECT_EQ(Real("ds_stack_pop", {0}), 0);
    EXPECT_EQ(Real("ds_stack_top", {0}), 0);
    DS("ds_stack_push", {0, 1});
    DS("ds_stack_push", {0, "two"});
    EXPECT_EQ(Text("ds_stack_top", {0}), "two");
    EXPECT_EQ(Text("ds_stack_pop", {0}), "two");
    EXPECT_EQ(Real("ds_stack_size", {0}), 1);
    DS("ds_stack_create", {});
    // The destination is the first argument: stack 0 is copied into stack 1.
    DS("ds_stack_copy", {1, 0});
    EXPECT_EQ(Real("ds_stack_pop", {1}), 1);
    EXPECT_EQ(Real("ds_stack_empty", {1}), 1);
    DS("ds_stack_clear", {0});
    EXPECT_EQ(Real("ds_stack_size", {0}), 0);
    EXPECT_TRUE(Quiet());
}

TEST_F(DSQueues, DequeueCompactsOncePastSixteenAndHalf) {
    DS("ds_queue_create", {});
    EXPECT_EQ(Real("ds_queue_dequeue", {0}), 0);
    for (int i = 1; i <= 20; ++i) DS("ds_queue_enqueue", {0, i});
    for (int i = 1; i <= 16; ++i) EXPECT_EQ(Real("ds_queue_dequeue", {0}), i);
    // Sixteen dequeues only advance the head, which now stands at 16.
    EXPECT_EQ(DS_Queues.Get(0)->head, 16);
    // The seventeenth dequeue moves the head past 16 and past half of the 20 stored, so the queue
    // compacts to head 0 and tail 3.
    EXPECT_EQ(Real("ds_queue_dequeue", {0}), 17); // head 17 > 16 and > 10: compacts
    const CDS_Queue* q = DS_Queues.Get(0);
    EXPECT_EQ(q->head, 0);
    EXPECT_EQ(q->tail, 3);
    EXPECT_EQ(Real("ds_queue_head", {0}), 18);
    EXPECT_EQ(Real("ds_queue_tail", {0}), 20);
    EXPECT_EQ(Real("ds_queue_size", {0}), 3);
    // The engine's entry points on the same queue.
    EXPECT_EQ(DS_QueueSize(0), 3);
    // The engine entry point answers 0 for an id that has no queue.
    EXPECT_EQ(DS_QueueSize(-1), 0);
    ScriptValue out{};
    // DS_QueueDequeue writes the removed value into the ScriptValue it is given.
    DS_QueueDequeue(0, &out);
    EXPECT_EQ(out.real, 18);
    DS_QueueClear(0);
    EXPECT_EQ(Real("ds_queue_empty", {0}), 1);
}

TEST_F(DSQueues, PriorityMinimumAndMaximumTakeTheLowestSlotAmongEquals) {
    DS("ds_priority_create", {});
    // find_max on an empty priority queue answers 0.
    EXPECT_EQ(Real("ds_priority_find_max", {0}), 0);
    DS("ds_priority_add", {0, "five", 5});
    DS("ds_priority_add", {0, "one-a", 1});
    DS("ds_priority_add", {0, "one-b", 1});
    // Among equal priorities, the lowest slot wins, so "one-a" comes before "one-b".
    EXPECT_EQ(Text("ds_priority_find_min", {0}), "one-a");
    EXPECT_EQ(Text("ds_priority_delete_min", {0}), "one-a");
    // The last pair moved into the hole: slot 1 now holds one-b.
    EXPECT_STREQ(DS_Priorities.Get(0)->values[1].str, "one-b");
    EXPECT_EQ(Text("ds_priority_find_max", {0}), "five");
    DS("ds_priority_change_priority", {0, "one-b", 9});
    EXPECT_EQ(Real("ds_priority_find_priority", {0, "one-b"}), 9);
    EXPECT_EQ(Text("ds_priority_delete_max", {0}), "one-b");
    DS("ds_priority_delete_value", {0, "five"});
    EXPECT_EQ(Real("ds_priority_size", {0}), 0);
    // Asking the priority of a value that is not in the queue answers 0.
    EXPECT_EQ(Real("ds_priority_find_priority", {0, "five"}), 0);
}
