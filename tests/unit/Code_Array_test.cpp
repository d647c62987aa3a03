// Code_Array: growth on write, the owner rule and copy-on-write, ArrayErrorInfo, negative
// indices, and the checked read of compiled game code.
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Console.h"
#include "Platform/MemoryManager.h"

#include "dialogs/Dialogs.h"
#include "Test_Helpers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include <cstdio>

namespace {
ScriptValue Real(double x) {
    ScriptValue v{};
    v.real = x;
    return v;
}

void Set(ScriptValue* a, int32_t index, double x) {
    ScriptValue v = Real(x);
    Code_SetArrayElement(a, &v, index);
}

double Get(ScriptValue* a, int32_t index) {
    ScriptValue out{};
    EXPECT_TRUE(Code_GetArrayElement(&out, a, index)) << index;
    EXPECT_EQ(out.kind, VALUE_REAL);
    return out.real;
}

int32_t Index(int32_t row, int32_t column) {
    return row * ARRAY_ROW_STRIDE + column;
}


class Code_Array : public testing::Test {
  protected:
    void SetUp() override {
        m_total = MemoryManager_Total();
        ArrayErrorInfo = ArrayErrorRecord{};
    }
    // Every test releases what it made: the total comes back.
    void TearDown() override { EXPECT_EQ(MemoryManager_Total(), m_total); }
    int64_t m_total = 0;
};
} // namespace

TEST_F(Code_Array, WriteOnAnUnsetVariableMakesOneRow) {
    ScriptValue a{};
    Set(&a, 5, 1);
    ASSERT_EQ(a.kind, VALUE_ARRAY);
    EXPECT_EQ(a.arr->rowCount, 1);
    EXPECT_EQ(a.arr->rows[0].length, 6);
    EXPECT_EQ(a.arr->owner, &a);
    EXPECT_EQ(a.arr->refCount, 1);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Get(&a, i), 0);
    EXPECT_EQ(Get(&a, 5), 1);
    Code_FreeValue(&a);
}

TEST_F(Code_Array, SecondRowLeavesTheFirstEmpty) {
    ScriptValue a{};
    Set(&a, Index(1, 2), 7);
    ASSERT_EQ(a.arr->rowCount, 2);
    EXPECT_EQ(a.arr->rows[0].length, 0);
    EXPECT_EQ(a.arr->rows[0].items, nullptr);
    EXPECT_EQ(a.arr->rows[1].length, 3);
    EXPECT_EQ(Get(&a, 32002), 7);
    Code_FreeValue(&a);
}

TEST_F(Code_Array, NonOwnerWriteCopies) {
    ScriptValue a{}, b{};
    Set(&a, 0, 1);
    Code_CopyValue(&b, &a);
    Set(&b, 0, 9);
    EXPECT_NE(b.arr, a.arr);
    EXPECT_EQ(b.arr->owner, &b);
    EXPECT_EQ(a.arr->refCount, 1);
    EXPECT_EQ(Get(&a, 0), 1);
    EXPECT_EQ(Get(&b, 0), 9);
    Code_FreeValue(&a);
    Code_FreeValue(&b);
}

TEST_F(Code_Array, OwnerWritesInPlace) {
    ScriptValue a{}, b{};
    Set(&a, 0, 1);
    Code_CopyValue(&b, &a);
    Set(&a, 0, 9);
    EXPECT_EQ(b.arr, a.arr);
    EXPECT_EQ(a.arr->refCount, 2);
    EXPECT_EQ(Get(&b, 0), 9);
    Code_FreeValue(&a);
    Code_FreeValue(&b);
}

TEST_F(Code_Array, SoleHolderWritesInPlaceAndBecomesOwner) {
    ScriptValue a{}, b{};
    Set(&a, 0, 1);
    Code_CopyValue(&b, &a);
    ArrayRef* shared = a.arr;
    Code_FreeValue(&a);
    EXPECT_EQ(shared->owner, nullptr);
    EXPECT_EQ(shared->refCount, 1);
    Set(&b, 1, 2);
    EXPECT_EQ(b.arr, shared);
    EXPECT_EQ(shared->owner, &b);
    Code_FreeValue(&b);
}

TEST_F(Code_Array, ReadingMakesTheReaderOwnerOfAnOwnerlessArray) {
    ScriptValue a{}, b{};
    Set(&a, 0, 1);
    Code_CopyValue(&b, &a);
    Code_FreeValue(&a);
    EXPECT_EQ(Get(&b, 0), 1);
    EXPECT_EQ(b.arr->owner, &b);
    Code_FreeValue(&b);
}

TEST_F(Code_Array, ReadOutsideFillsTheErrorRecord) {
    struct Case {
        int32_t index;
        ArrayErrorRecord error;
    };
    // One row of 3 elements.
    const Case cases[] = {
        {70000, {true, 2, 6000, 1, -1}},
        {3, {true, 0, 3, 1, 3}},
        {-5, {true, 0, -5, 1, 3}},
        {-32001, {true, -1, -1, 1, -1}},
    };
    ScriptValue a{};
    Set(&a, 2, 5);
    for (const Case& c : cases) {
        ArrayErrorInfo = ArrayErrorRecord{};
        ScriptValue out = Real(42);
        EXPECT_FALSE(Code_GetArrayElement(&out, &a, c.index)) << c.index;
        EXPECT_EQ(out.kind, VALUE_REAL);
        EXPECT_EQ(out.real, 0);
        EXPECT_EQ(ArrayErrorInfo.set, c.error.set) << c.index;
        EXPECT_EQ(ArrayErrorInfo.row, c.error.row) << c.index;
        EXPECT_EQ(ArrayErrorInfo.column, c.error.column) << c.index;
        EXPECT_EQ(ArrayErrorInfo.rowCount, c.error.rowCount) << c.index;
        EXPECT_EQ(ArrayErrorInfo.rowLength, c.error.rowLength) << c.index;
    }
    Code_FreeValue(&a);
}

TEST_F(Code_Array, WholeValueAndNonArrays) {
    ScriptValue a{};
    Set(&a, 0, 3);
    ScriptValue whole{};
    EXPECT_TRUE(Code_GetArrayElement(&whole, &a, -1));
    EXPECT_EQ(whole.arr, a.arr);
    EXPECT_EQ(a.arr->refCount, 2);
    Code_FreeValue(&whole);

    ScriptValue r = Real(2.5);
    for (int32_t index : {-1, 0, 7, 70000, -5})
        EXPECT_EQ(Get(&r, index), 2.5);

    ScriptValue nullArray{};
    nullArray.kind = VALUE_ARRAY;
    ScriptValue out{};
    EXPECT_FALSE(Code_GetArrayElement(&out, &nullArray, 0));
    EXPECT_EQ(ArrayErrorInfo.rowCount, 0);
    EXPECT_EQ(ArrayErrorInfo.rowLength, -1);
    Code_FreeValue(&a);
}

TEST_F(Code_Array, NegativeWriteStoresNothing) {
    ScriptValue a{};
    Set(&a, -5, 1); // row 0, column -5
    EXPECT_TRUE(ArrayErrorInfo.set);
    EXPECT_EQ(ArrayErrorInfo.row, 0);
    EXPECT_EQ(ArrayErrorInfo.column, -5);
    ASSERT_EQ(a.kind, VALUE_ARRAY);
    EXPECT_EQ(a.arr->rowCount, 1); // the row was made before the column was refused
    EXPECT_EQ(a.arr->rows[0].length, 0);

    ArrayErrorInfo = ArrayErrorRecord{};
    Set(&a, -64000, 1); // row -2
    EXPECT_TRUE(ArrayErrorInfo.set);
    EXPECT_EQ(ArrayErrorInfo.row, -2);
    EXPECT_EQ(ArrayErrorInfo.rowCount, 1);
    EXPECT_EQ(ArrayErrorInfo.rowLength, -1);
    EXPECT_EQ(a.arr->rowCount, 1);
    Code_FreeValue(&a);
}

TEST_F(Code_Array, WholeAssignment) {
    ScriptValue a{}, b{};
    Set(&a, 0, 1);
    b = Real(4);
    Code_SetArrayElement(&b, &a, -1);
    EXPECT_EQ(b.arr, a.arr);
    EXPECT_EQ(a.arr->refCount, 2);
    EXPECT_EQ(b.real, 4); // the real field of the value stays its own

    Code_SetArrayElement(&a, &a, -1); // into itself: nothing changes
    EXPECT_EQ(a.arr->refCount, 2);
    EXPECT_EQ(a.arr->owner, &a);

    ScriptValue three = Real(3);
    Code_SetArrayElement(&b, &three, -1);
    EXPECT_EQ(b.kind, VALUE_REAL);
    EXPECT_EQ(b.real, 3);
    EXPECT_EQ(a.arr->refCount, 1);
    Code_FreeValue(&a);
}

TEST_F(Code_Array, WholeAssignmentOfOwnElement) {
    // a = a[1] where a[1] is an array: the element outlives the array it came from.
    ScriptValue a{}, inner{};
    Set(&inner, 0, 8);
    Code_SetArrayElement(&a, &inner, 1);
    Code_FreeValue(&inner);
    ScriptValue* element = &a.arr->rows[0].items[1];
    Code_SetArrayElement(&a, element, -1);
    ASSERT_EQ(a.kind, VALUE_ARRAY);
    EXPECT_EQ(Get(&a, 0), 8);
    EXPECT_EQ(a.arr->refCount, 1);
    Code_FreeValue(&a);
}

TEST_F(Code_Array, ElementSourceInsideTheGrowingRow) {
    ScriptValue a{};
    ScriptValue s{};
    s.kind = VALUE_STRING;
    s.str = MM_STRDUP("moved");
    Code_SetArrayElement(&a, &s, 1);
    Code_FreeValue(&s);
    // a[100] = a[1]: the row's storage moves while the source lies in it.
    Code_SetArrayElement(&a, &a.arr->rows[0].items[1], 100);
    EXPECT_STREQ(a.arr->rows[0].items[100].str, "moved");
    EXPECT_NE(a.arr->rows[0].items[100].str, a.arr->rows[0].items[1].str);
    // a[1] = a[1]
    Code_SetArrayElement(&a, &a.arr->rows[0].items[1], 1);
    EXPECT_STREQ(a.arr->rows[0].items[1].str, "moved");
    Code_FreeValue(&a);
}

TEST_F(Code_Array, ElementRefCopiesWheneverShared) {
    ScriptValue a{}, b{};
    Set(&a, 0, 1);
    Code_CopyValue(&b, &a);
    ArrayRef* old = a.arr;
    ScriptValue* e = Code_GetArrayElementRef(&a, 0); // a owns, but the array is shared
    ASSERT_NE(e, nullptr);
    EXPECT_NE(a.arr, old);
    EXPECT_EQ(a.arr->owner, &a);
    EXPECT_EQ(old->refCount, 1);
    EXPECT_EQ(old->owner, nullptr); // a no longer holds it
    e->real = 5;
    EXPECT_EQ(Get(&b, 0), 1);
    EXPECT_EQ(Get(&a, 0), 5);

    // Sole holder: in place.
    ArrayRef* own = a.arr;
    ScriptValue* far = Code_GetArrayElementRef(&a, Index(2, 3));
    EXPECT_EQ(far, &a.arr->rows[2].items[3]);
    EXPECT_EQ(a.arr, own);
    EXPECT_EQ(a.arr->rowCount, 3);

    EXPECT_EQ(Code_GetArrayElementRef(&a, -5), nullptr);
    EXPECT_EQ(Code_GetArrayElementRef(&a, -64000), nullptr);
    Code_FreeValue(&a);
    Code_FreeValue(&b);
}

TEST_F(Code_Array, ElementRefMakesAnArrayOfAnyValue) {
    ScriptValue s{};
    s.kind = VALUE_STRING;
    s.str = MM_STRDUP("gone");
    s.real = 2;
    ScriptValue* e = Code_GetArrayElementRef(&s, 3);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(s.kind, VALUE_ARRAY);
    EXPECT_EQ(s.arr->owner, &s);
    EXPECT_EQ(s.arr->rows[0].length, 4);
    EXPECT_EQ(e->kind, VALUE_REAL);
    EXPECT_EQ(e->real, 0);
    Code_FreeValue(&s);
}

TEST_F(Code_Array, CloneIsDeep) {
    ScriptValue a{}, inner{}, text{};
    Set(&inner, 0, 1);
    text.kind = VALUE_STRING;
    text.str = MM_STRDUP("t");
    Code_SetArrayElement(&a, &inner, 0);
    Code_SetArrayElement(&a, &text, Index(1, 0));
    ScriptValue b{};
    Code_CopyValue(&b, &a);
    ArrayRef* copy = Code_CloneArrayRef(b.arr, &b);
    ArrayRef* old = b.arr;
    b.arr = copy;
    EXPECT_EQ(old->refCount, 1);
    EXPECT_EQ(copy->refCount, 1);
    EXPECT_EQ(copy->owner, &b);
    EXPECT_EQ(copy->rowCount, 2);
    EXPECT_EQ(copy->rows[0].items[0].arr, inner.arr); // nested arrays are shared
    EXPECT_EQ(inner.arr->refCount, 3);
    EXPECT_NE(copy->rows[1].items[0].str, text.str); // strings are duplicated
    EXPECT_STREQ(copy->rows[1].items[0].str, "t");
    EXPECT_EQ(Code_CloneArrayRef(nullptr, &b), nullptr);
    Code_FreeValue(&a);
    Code_FreeValue(&b);
    EXPECT_EQ(inner.arr->refCount, 1);
    Code_FreeValue(&inner);
    Code_FreeValue(&text);
}

TEST_F(Code_Array, FreedArrayKeepsItsRealField) {
    ScriptValue a = Real(5);
    Set(&a, 0, 1); // a real becomes an array; its real field stays
    EXPECT_EQ(a.real, 5);
    Code_FreeValue(&a);
    EXPECT_EQ(a.kind, VALUE_REAL);
    EXPECT_EQ(a.real, 5);
}

TEST_F(Code_Array, OwnerFillsARowWithoutCopies) {
    ScriptValue a{}, b{};
    Set(&a, 0, 0);
    Code_CopyValue(&b, &a); // shared, but a is the owner
    ArrayRef* ref = a.arr;
    uint64_t before = MemoryManager_AllocationCount();
    for (int32_t i = 0; i < ARRAY_ROW_STRIDE; ++i)
        Set(&a, i, i);
    EXPECT_EQ(a.arr, ref);
    EXPECT_EQ(a.arr->rows[0].length, ARRAY_ROW_STRIDE);       // the length is exactly what was written
    EXPECT_LT(MemoryManager_AllocationCount() - before, 40u); // the storage grows by half again
    EXPECT_EQ(Get(&b, 31999), 31999);
    Code_FreeValue(&a);
    Code_FreeValue(&b);
}

// A row's room beyond its length is never cleared ahead: fill it with junk, then lengthen
// the row by each path (within the room, by the general store, past the room, and a row
// list grown over freed memory); every element between set ones still reads as the real 0.
TEST_F(Code_Array, GapsLeftByGrowthReadAsZero) {
    auto junkRoom = [](ArrayRow* r) {
        uint32_t room = MemoryManager_GetSize(r->items) / sizeof(ScriptValue);
        std::memset((void*)(r->items + r->length), 0xA5, (room - r->length) * sizeof(ScriptValue));
        return room;
    };
    auto expectGap = [](ScriptValue* a, int32_t from, int32_t to) {
        for (int32_t i = from; i < to; ++i) {
            ScriptValue out{};
            ASSERT_TRUE(Code_GetArrayElement(&out, a, i)) << i;
            ASSERT_EQ(out.kind, VALUE_REAL) << i;
            ASSERT_EQ(out.ptr, nullptr) << i;
            ASSERT_EQ(out.real, 0) << i;
        }
    };
    // Freed blocks full of junk, for the heap to hand out again.
    for (uint32_t size : {64u, 4096u, 300000u}) {
        void* junk = MM_ALLOC(size, false);
        std::memset(junk, 0xA5, size);
        MemoryManager_Free(junk);
    }
    ScriptValue a{};
    for (int32_t i = 0; i < 10; ++i)
        Set(&a, i, i + 1);
    ArrayRow* row = &a.arr->rows[0];
    uint32_t room = junkRoom(row);
    ASSERT_GT(room, 12u);
    *Code_ArrayElementToStore(a.arr, 12) = Real(13); // within the room
    expectGap(&a, 10, 12);
    junkRoom(row);
    Set(&a, 12 + 2, 15); // the general store, within the room
    expectGap(&a, 13, 14);
    junkRoom(row);
    // Past the room to a row of more than a page, by both stores; the moves keep the elements.
    *Code_ArrayElementToStore(a.arr, 20000) = Real(20001);
    expectGap(&a, 15, 20000);
    junkRoom(&a.arr->rows[0]);
    Set(&a, 31999, 32000);
    expectGap(&a, 20001, 31999);
    for (int32_t i : {0, 9, 12, 14, 20000, 31999})
        EXPECT_EQ(Get(&a, i), i + 1) << i;
    // Rows made in between are empty.
    Set(&a, Index(40, 0), 1);
    ASSERT_EQ(a.arr->rowCount, 41);
    for (int32_t r = 1; r < 40; ++r) {
        EXPECT_EQ(a.arr->rows[r].length, 0) << r;
        EXPECT_EQ(a.arr->rows[r].items, nullptr) << r;
    }
    Code_FreeValue(&a);
}

// A row filled in index order, by both stores, past the size at which it takes the longest
// row's block: from then on the row is never moved, its room never passes its block, and
// every element reads back.
TEST_F(Code_Array, ALongRowFilledInOrderStaysInItsBlock) {
    ScriptValue a{};
    Set(&a, 0, 1);
    const ScriptValue* whole = nullptr;
    for (int32_t i = 1; i < ARRAY_ROW_STRIDE; ++i) {
        if (i % 3 == 0)
            Set(&a, i, i + 1);
        else
            *Code_ArrayElementToStore(a.arr, i) = Real(i + 1);
        const ArrayRow& r = a.arr->rows[0];
        ASSERT_EQ(r.length, i + 1);
        ASSERT_LE(size_t(r.room) * sizeof(ScriptValue), MemoryManager_GetSize(r.items)) << i;
        if (MemoryManager_GetSize(r.items) == ARRAY_ROW_STRIDE * sizeof(ScriptValue) && !whole)
            whole = r.items;
        if (whole) {
            ASSERT_EQ(r.items, whole) << "moved at " << i;
        }
    }
    EXPECT_NE(whole, nullptr);
    for (int32_t i = 0; i < ARRAY_ROW_STRIDE; ++i)
        ASSERT_EQ(Get(&a, i), i + 1) << i;
    Code_FreeValue(&a);
}

// A copy on write takes the row's elements, not its room; the copy then grows on its own.
TEST_F(Code_Array, CopyOfAGrownRowGrowsApart) {
    ScriptValue a{}, b{};
    for (int32_t i = 0; i < 20000; i += 2)
        Set(&a, i, i);
    Code_CopyValue(&b, &a); // shared; a owns it, so b's write copies
    Set(&b, 25000, 1);
    ASSERT_NE(a.arr, b.arr);
    EXPECT_EQ(a.arr->rows[0].length, 19999);
    EXPECT_EQ(b.arr->rows[0].length, 25001);
    for (int32_t i = 0; i < 25000; ++i)
        ASSERT_EQ(Get(&b, i), i < 20000 && i % 2 == 0 ? i : 0) << i;
    ScriptValue out{};
    EXPECT_FALSE(Code_GetArrayElement(&out, &a, 19999));
    Code_FreeValue(&a);
    Code_FreeValue(&b);
}

TEST_F(Code_Array, CheckedReadInRange) {
    ScriptValue a{};
    Set(&a, Index(1, 1), 6);
    ScriptValue out{};
    EXPECT_TRUE(Code_GetArrayElementChecked(&out, &a, Index(1, 1)));
    EXPECT_EQ(out.real, 6);
    EXPECT_TRUE(Code_GetArrayElementChecked(&a, &a, Index(1, 1))); // into itself
    EXPECT_EQ(a.kind, VALUE_REAL);
    EXPECT_EQ(a.real, 6);
}

TEST(Code_ArrayDeathTest, CheckedReadErrors) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        int32_t index;
        bool array;
        const char* message;
    };
    // Two rows; row 1 holds 3 elements.
    const Case cases[] = {
        {0, false, "trying to index variable that is not an array"},
        {Index(2, 0), true, "first index out of bounds request 2 maximum size is 2"},
        {-32000, true, "first index out of bounds request -1 maximum size is 2"},
        {Index(1, 3), true, "second index out of bounds request 1,3 maximum size is 3"},
        {Index(0, 0), true, "second index out of bounds request 0,0 maximum size is 0"},
        {-1, true, "second index out of bounds request 0,-1 maximum size is 0"},
    };
    for (const Case& c : cases) {
        EXPECT_EXIT(
            {
                ErrorsToStderr();
                EndAtExit();
                ScriptValue v = Real(1);
                if (c.array) Set(&v, Index(1, 2), 1);
                ScriptValue out{};
                Code_GetArrayElementChecked(&out, &v, c.index);
            },
            testing::ExitedWithCode(255), c.message)
            << c.index;
    }
}
