// TStringList: lines pointing into one owned UTF-16 buffer.
#include "Platform/MemoryManager.h"
#include "Platform/TStringList.h"

#include <gtest/gtest.h>

#include <string>

// Add stores pointers into the buffer given to SetBuffer, so no text is copied, and Clear frees
// that buffer.
TEST(TStringList, LinesShareTheOwnedBuffer) {
    int64_t before = MemoryManager_Total();
    {
        TStringList list;
        // The embedded nulls end the three strings, which start at offsets 0, 4 and 8.
        const char16_t text[] = u"one\0two\0three";
        auto* buffer = (char16_t*)MM_ALLOC(sizeof text, false);
        std::copy(std::begin(text), std::end(text), buffer);
        list.SetBuffer(buffer);
        list.Add(buffer);
        list.Add(buffer + 4);
        list.Add(buffer + 8);
        EXPECT_EQ(list.count, 3);
        EXPECT_EQ(std::u16string(list.Get(0)), u"one");
        EXPECT_EQ(std::u16string(list.Get(1)), u"two");
        EXPECT_EQ(std::u16string(list.Get(2)), u"three");
        // Indices outside 0..count-1 give null.
        EXPECT_EQ(list.Get(3), nullptr);
        EXPECT_EQ(list.Get(-1), nullptr);
        list.Clear();
        EXPECT_EQ(list.count, 0);
        EXPECT_EQ(list.buffer, nullptr);
        EXPECT_EQ(MemoryManager_Total(), before);
        // This second buffer is left for the destructor to free.
        list.SetBuffer((char16_t*)MM_ALLOC(8, true));
        list.Add(list.buffer);
    } // the destructor clears
    EXPECT_EQ(MemoryManager_Total(), before);
}
