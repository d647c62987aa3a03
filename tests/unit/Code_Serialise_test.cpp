// Script values through a byte buffer: each kind round-trips, and a save that says more than
// it holds is refused instead of being followed.
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Serialise.h"
#include "Platform/MemoryManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {
struct Owned {
    ScriptValue v{};
    ~Owned() { Code_FreeValue(&v); }
};

double Element(ScriptValue* array, int32_t index) {
    Owned out;
    EXPECT_TRUE(Code_GetArrayElement(&out.v, array, index));
    return out.v.real;
}
} // namespace

TEST(Serialise, ValuesRoundTrip) {
    Buffer_Standard buffer(0);
    Owned real, text, empty, none, flagged, array;
    real.v.real = 3.5;
    text.v.kind = VALUE_STRING;
    text.v.str = MM_STRDUP("abc");
    empty.v.kind = VALUE_STRING;
    empty.v.str = MM_STRDUP("");
    none.v.kind = VALUE_STRING; // a string value with no text
    flagged.v.kind = VALUE_FLAG_MAP;
    flagged.v.real = 12;
    ScriptValue x{};
    for (int32_t i = 0; i < 3; ++i) {
        x.real = i + 1;
        Code_SetArrayElement(&array.v, &x, i);
        x.real = 10 * (i + 1);
        Code_SetArrayElement(&array.v, &x, 32000 + i);
    }
    for (Owned* o : {&real, &text, &empty, &none, &flagged, &array})
        Code_WriteValue(&o->v, &buffer);
    // The real is its kind, the real and the no-text marker.
    EXPECT_EQ(buffer.data[12], 4);
    buffer.Seek(0, 0);

    Owned r[6];
    for (Owned& o : r)
        ASSERT_TRUE(Code_ReadValue(&o.v, &buffer));
    EXPECT_EQ(r[0].v.kind, VALUE_REAL);
    EXPECT_EQ(r[0].v.real, 3.5);
    EXPECT_EQ(r[0].v.str, nullptr);
    EXPECT_STREQ(r[1].v.str, "abc");
    ASSERT_NE(r[2].v.str, nullptr); // the empty text is not the missing one
    EXPECT_STREQ(r[2].v.str, "");
    EXPECT_EQ(r[3].v.kind, VALUE_STRING);
    EXPECT_EQ(r[3].v.str, nullptr);
    EXPECT_EQ(r[4].v.kind, VALUE_FLAG_MAP); // only the kind word travels
    EXPECT_EQ(r[4].v.real, 0);
    ASSERT_EQ(r[5].v.kind, VALUE_ARRAY);
    EXPECT_EQ(r[5].v.arr->rowCount, 2);
    EXPECT_EQ(Element(&r[5].v, 2), 3);
    EXPECT_EQ(Element(&r[5].v, 32001), 20);
    EXPECT_EQ(buffer.Remaining(), buffer.size - buffer.position);
}

TEST(Serialise, CountsTheBufferCannotHoldAreRefused) {
    Owned array;
    ScriptValue x{};
    x.real = 1;
    Code_SetArrayElement(&array.v, &x, 3);
    Buffer_Standard good(0);
    Code_WriteValue(&array.v, &good);
    const int32_t length = good.position;
    struct Case {
        const char* name;
        int32_t at;    // byte to overwrite, -1 for none
        int32_t value; // s32 written there
        int32_t size;  // bytes the buffer keeps
    } cases[] = {
        {"row count", 4, 0x7FFFFFFF, length},
        {"negative row count", 4, -1, length},
        {"row length", 8, 1000000, length},
        {"cut inside an element", -1, 0, length - 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Buffer_Standard b(length);
        std::memcpy(b.data, good.data, size_t(length));
        if (c.at >= 0) std::memcpy(b.data + c.at, &c.value, 4);
        b.size = c.size;
        Owned out;
        EXPECT_FALSE(Code_ReadValue(&out.v, &b));
        EXPECT_EQ(out.v.kind, VALUE_REAL);
        EXPECT_EQ(out.v.real, 0);
    }
}
