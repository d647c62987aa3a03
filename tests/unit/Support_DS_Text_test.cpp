// Text forms: byte-exact records, round trips for every kind, refusals that leave the
// structure alone, and the map's entry list.
#include "DS_Test.h"
#include "Files/Code/Code_Array.h"
#include "Files/Support/Support_Grid.h"
#include "Files/Support/Support_Map.h"

#include <string>

namespace {
using TextForms = DSTest;
} // namespace

// Each write gives the record's bytes as upper-case hex digits; adding values to a structure
// lengthens its record.
TEST_F(TextForms, RecordsAreExactToTheByte) {
    DS("ds_list_create", {});
    EXPECT_EQ(Text("ds_list_write", {0}), "2D01000000000000");
    DS("ds_list_add", {0, 1});
    DS("ds_list_add", {0, "ab"});
    EXPECT_EQ(Text("ds_list_write", {0}), "2D0100000200000000000000000000000000F03F01000000020000006162");
    DS("ds_stack_create", {});
    EXPECT_EQ(Text("ds_stack_write", {0}), "6500000000000000");
    DS("ds_grid_create", {1, 1});
    EXPECT_EQ(Text("ds_grid_write", {0}), "590200000100000001000000000000000000000000000000");
    DS("ds_priority_create", {});
    DS("ds_priority_add", {0, "v", 100});
    EXPECT_EQ(Text("ds_priority_write", {0}),
              "F5010000" "01000000" "00000000" "0000000000005940" "01000000" "01000000" "76");
    // List 7 was never created, so the write reports an error instead of answering.
    DS("ds_list_write", {7});
    EXPECT_TRUE(Reported("Data structure with index does not exist."));
}

TEST_F(TextForms, EveryKindRoundTrips) {
    // A list with an array of two rows, a string without text and a marked value (written plain).
    DS("ds_list_create", {});
    Value arr, one(1), x("x");
    Code_SetArrayElement(&arr.v, &one.v, 0);
    // Index ARRAY_ROW_STRIDE + 2 lands in row 1, column 2. The array therefore gets two rows, and
    // row 1 a length of 3, as the checks after the read confirm.
    Code_SetArrayElement(&arr.v, &x.v, ARRAY_ROW_STRIDE + 2);
    DS("ds_list_add", {0, arr});
    DS("ds_list_add", {0, Value(static_cast<const char*>(nullptr))});
    DS("ds_list_add", {0, 5});
    DS_Lists.Get(0)->slots[2].kind |= VALUE_FLAG_MAP;
    std::string text = Text("ds_list_write", {0});
    DS("ds_list_create", {});
    // List 1 starts with five values, so a read that only appended would not give size 3.
    for (int i = 0; i < 5; ++i) DS("ds_list_add", {1, i});
    DS("ds_list_read", {1, text.c_str()});
    EXPECT_EQ(Text("ds_list_write", {1}), text);
    EXPECT_EQ(Real("ds_list_size", {1}), 3);
    EXPECT_EQ(DS_Lists.Get(1)->slots[2].kind, VALUE_REAL);
    const ArrayRef* a = DS_Lists.Get(1)->slots[0].arr;
    ASSERT_EQ(a->rowCount, 2);
    EXPECT_EQ(a->rows[1].length, 3);
    EXPECT_STREQ(a->rows[1].items[2].str, "x");

    // A queue with 20 in and 3 out keeps its dead slots.
    DS("ds_queue_create", {});
    for (int i = 1; i <= 20; ++i) DS("ds_queue_enqueue", {0, i});
    for (int i = 0; i < 3; ++i) DS("ds_queue_dequeue", {0});
    std::string q = Text("ds_queue_write", {0});
    EXPECT_EQ(q.substr(0, 32), "C9000000" "14000000" "03000000" "20000000");
    // A 32-digit start is followed by 32 slots of 24 digits each, so the slots beyond the 17 live
    // values are written too.
    EXPECT_EQ(q.size(), 32 + 32 * 24u);
    DS("ds_queue_create", {});
    DS("ds_queue_read", {1, q.c_str()});
    EXPECT_EQ(Real("ds_queue_size", {1}), 17);
    // Values 1 to 3 were taken out, so 4 is at the head.
    EXPECT_EQ(Real("ds_queue_head", {1}), 4);
    EXPECT_EQ(Text("ds_queue_write", {1}), q);

    DS("ds_grid_create", {3, 2});
    DS("ds_grid_set", {0, 2, 1, "g"});
    DS("ds_grid_set", {0, 0, 1, 0.25});
    std::string g = Text("ds_grid_write", {0});
    // The 1×1 grid takes the written grid's 3-column width.
    DS("ds_grid_create", {1, 1});
    DS("ds_grid_read", {1, g.c_str()});
    EXPECT_EQ(Real("ds_grid_width", {1}), 3);
    EXPECT_EQ(Text("ds_grid_get", {1, 2, 1}), "g");
    EXPECT_EQ(Real("ds_grid_get", {1, 0, 1}), 0.25);

    DS("ds_stack_create", {});
    DS("ds_stack_push", {0, "s"});
    DS("ds_stack_push", {0, 2});
    std::string s = Text("ds_stack_write", {0});
    DS("ds_stack_create", {});
    DS("ds_stack_read", {1, s.c_str()});
    // After the read, the value pushed last still comes off first.
    EXPECT_EQ(Real("ds_stack_pop", {1}), 2);
    EXPECT_EQ(Text("ds_stack_pop", {1}), "s");

    DS("ds_priority_create", {});
    DS("ds_priority_add", {0, "low", 1});
    DS("ds_priority_add", {0, "high", 9});
    std::string p = Text("ds_priority_write", {0});
    DS("ds_priority_create", {});
    DS("ds_priority_read", {1, p.c_str()});
    // Priorities survive the round trip, so "high" (9) is still the maximum.
    EXPECT_EQ(Text("ds_priority_find_max", {1}), "high");
    EXPECT_TRUE(Quiet());
}

// Each refused text is read into stack 0, which must keep its single value 7.
TEST_F(TextForms, ForeignOrHostileTextsLeaveTheStructureAlone) {
    DS("ds_list_create", {});
    DS("ds_list_add", {0, 42});
    DS("ds_stack_create", {});
    DS("ds_stack_push", {0, 7});
    const std::string list = Text("ds_list_write", {0});
    std::string lower = list;
    for (char& c : lower) c = char(std::tolower(c));
    struct Case {
        const char* name;
        std::string text;
    };
    const Case refused[] = {
        {"a list's text", list},
        {"no digits", "zzzz"},
        {"a count of 2^31-1", "65000000FFFFFF7F"},
        {"a negative count", "65000000FFFFFFFF"},
        {"an array of 2^31-1 rows", "650000000100000002000000FFFFFF7F"},
    };
    for (const Case& c : refused) {
        // A list's record is refused by a stack read, as are texts without hex digits and counts
        // that are too large or negative.
        DS("ds_stack_read", {0, c.text.c_str()});
        EXPECT_EQ(Real("ds_stack_size", {0}), 1) << c.name;
        EXPECT_EQ(Real("ds_stack_top", {0}), 7) << c.name;
    }
    std::string deep = "6500000001000000";
    for (int i = 0; i < 100; ++i) deep += "0200000001000000" "01000000";
    DS("ds_stack_read", {0, deep.c_str()}); // nested past the bound
    EXPECT_EQ(Real("ds_stack_top", {0}), 7);
    // A string length beyond the text reads what is there.
    DS("ds_stack_read", {0, "650000000100000001000000FFFFFFFF41"});
    EXPECT_EQ(Text("ds_stack_top", {0}), "A");
    DS("ds_queue_create", {});
    DS("ds_queue_enqueue", {0, 1});
    DS("ds_queue_read", {0, "C9000000" "05000000" "00000000" "01000000" "0000000000000000000000000000"});
    EXPECT_EQ(Real("ds_queue_size", {0}), 1); // tail past the slots: refused
    // Lower-case digits read as well; a truncated record ends in zeros.
    DS("ds_list_create", {});
    DS("ds_list_read", {1, lower.c_str()});
    EXPECT_EQ(Real("ds_list_find_value", {1, 0}), 42);
    // A claim of two values with no bytes after it leaves the list as it was, whereas a record cut
    // inside its last real is still read.
    DS("ds_list_read", {1, "2D01000002000000"}); // two values claimed, no bytes for them
    EXPECT_EQ(Real("ds_list_find_value", {1, 0}), 42);
    // Four hex digits, that is two bytes, are cut from the end of the list's record.
    DS("ds_list_read", {1, list.substr(0, list.size() - 4).c_str()});
    EXPECT_EQ(Real("ds_list_size", {1}), 1);
    EXPECT_EQ(Real("ds_list_find_value", {1, 0}), 0); // a real cut short reads as 0
    // A real where the text should be changes nothing.
    DS("ds_list_read", {1, 5}); // no text: nothing
    EXPECT_EQ(Real("ds_list_size", {1}), 1);
    EXPECT_TRUE(Quiet());
}

// The first field gives the kinds: 1 for a text key plus 2 for a text value, so "a" with "" gives
// 3. Reals are written in hex with their trailing zero bytes left off, so 0 writes nothing between
// the colons.
TEST_F(TextForms, MapEntriesSpellTypesKeysAndTrimmedReals) {
    struct Case {
        Value key, value;
        const char* text;
    };
    const Case cases[] = {
        {0, 0, "0::"},           {"a", 1, "1:61:3FF0"},   {"a", "", "3:61:"},
        {2, "x", "2:40:78"},     {-1, 0.5, "0:BFF0:3FE0"}, {"k", 0.1, "1:6B:3FB999999999999A"},
        {"k", 100, "1:6B:4059"},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh map 0 and destroys it afterwards, so every write holds a
        // single entry.
        DS("ds_map_create", {});
        DS("ds_map_add", {0, c.key, c.value});
        EXPECT_EQ(Text("ds_map_write", {0}), c.text);
        // Reading the text back into the same map must give the same text.
        DS("ds_map_read", {0, c.text});
        EXPECT_EQ(Text("ds_map_write", {0}), c.text);
        DS("ds_map_destroy", {0});
    }
    DS("ds_map_create", {});
    // An empty map writes an empty text.
    EXPECT_EQ(Text("ds_map_write", {0}), "");
    DS("ds_map_add", {0, "level", "1"});
    DS("ds_map_add", {0, "abc", 2});
    DS("ds_map_add", {0, 1, "one"});
    std::string text = Text("ds_map_write", {0});
    // Entries come out in the map's own order, not the order they were added in, joined by commas.
    EXPECT_EQ(text, "3:6C6576656C:31,2:3FF0:6F6E65,1:616263:40");
    DS("ds_map_create", {});
    DS("ds_map_add", {1, "gone", 1});
    // The read replaces the map's contents: "gone" is dropped, leaving the three entries.
    DS("ds_map_read", {1, text.c_str()});
    EXPECT_EQ(Real("ds_map_size", {1}), 3);
    EXPECT_EQ(Text("ds_map_write", {1}), text);
    DS("ds_map_read", {1, ""});
    EXPECT_EQ(Real("ds_map_size", {1}), 0);
    // Text that does not follow the form never reads outside it.
    for (const char* junk : {"9", ":", ",,,", "1:6", "3:zz:!!,", "0:123456789ABCDEF0123:1"}) DS("ds_map_read", {1, junk});
    EXPECT_TRUE(Quiet());
}
