// The buffer built-ins: their checks and messages, the loaders' ids, copies between buffers.
#include "Builtin_Call.h"
#include "Files/Buffer/Function_Buffer.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Function.h"

namespace {
// Fixture for the buffer built-ins. TearDown frees every buffer and the function table, so each
// test's first buffer gets id 0.
struct Buffers : BuiltinTest {
    void SetUp() override {
        BuiltinTest::SetUp();
        Buffer_RegisterFunctions();
    }
    void TearDown() override {
        Buffer_FreeAll();
        Code_Function_Free();
        BuiltinTest::TearDown();
    }
    // Calls a buffer built-in by name and returns whatever it returns.
    static Value Run(const char* name, std::initializer_list<Value> args) { return CallNamed(name, args); }
};

// Each bad call returns -1 and reports its own message: a size of 0, an alignment of 1025, a
// string where a number is expected, or a missing argument.
TEST_F(Buffers, CreateChecksItsArguments) {
    EXPECT_EQ(Run("buffer_create", {0, 1, 1}).Real(), -1);
    EXPECT_TRUE(Reported("buffer_create: Illegal size"));
    EXPECT_EQ(Run("buffer_create", {16, 1, 1025}).Real(), -1);
    EXPECT_TRUE(Reported("buffer_create: Illegal alignment size"));
    EXPECT_EQ(Run("buffer_create", {16, "1", 1}).Real(), -1);
    EXPECT_TRUE(Reported("buffer_create: Illegal argument type"));
    EXPECT_EQ(Run("buffer_create", {16, 1}).Real(), -1);
    EXPECT_TRUE(Reported("buffer_create: Illegal argument count"));
    // The first buffer that is actually made takes id 0. No message is reported on success.
    double id = Run("buffer_create", {16, 1, 1024}).Real();
    EXPECT_EQ(id, 0);
    EXPECT_EQ(Buffer_Get(0)->alignment, 1);
    EXPECT_TRUE(Quiet());
}

TEST_F(Buffers, ValuesMustMatchTheirType) {
    Run("buffer_create", {16, 1, 1});
    // A real written with type 11 is refused, as is a string written with type 1. Both calls
    // return -1 with the same message.
    EXPECT_EQ(Run("buffer_write", {0, 11, 5}).Real(), -1);
    EXPECT_TRUE(Reported("Wrong dwl type for buffer type"));
    EXPECT_EQ(Run("buffer_write", {0, 1, "x"}).Real(), -1);
    EXPECT_TRUE(Reported("Wrong dwl type for buffer type"));
    // The string write succeeds, and tell reports 6 for the five characters of "hello".
    EXPECT_EQ(Run("buffer_write", {0, 11, "hello"}).Real(), 0);
    EXPECT_EQ(Run("buffer_tell", {0}).Real(), 6);
    // The buffer is sought back to the start so the read returns the string just written.
    Run("buffer_seek", {0, 0, 0});
    EXPECT_EQ(Run("buffer_read", {0, 11}).Text(), "hello");
    // An index with no buffer behind it gives empty text from buffer_md5 and -1 from
    // buffer_base64_encode. Both report the same message.
    EXPECT_EQ(Run("buffer_md5", {7, 0, -1}).Text(), "");
    EXPECT_TRUE(Reported("Illegal Buffer Index"));
    EXPECT_EQ(Run("buffer_base64_encode", {7, 0, -1}).Real(), -1);
    EXPECT_TRUE(Reported("Illegal Buffer Index"));
    // Deleting a buffer index that was never made returns 0 and reports nothing.
    EXPECT_EQ(Run("buffer_delete", {9}).Real(), 0);
    EXPECT_TRUE(Quiet());
    // buffer_sizeof answers 0 for type 11 and 8 for type 9.
    EXPECT_EQ(Run("buffer_sizeof", {11}).Real(), 0);
    EXPECT_EQ(Run("buffer_sizeof", {9}).Real(), 8);
    EXPECT_EQ(Run("buffer_get_surface", {0, 0, 0, 0, 0}).Real(), -1);
    EXPECT_TRUE(Reported("Error in buffer_get_surface(): Not yet implemented."));
}

TEST_F(Buffers, CopiesAndFailedLoads) {
    // Buffers 0 and 1 are made here.
    Run("buffer_create", {8, 0, 1});
    Run("buffer_create", {8, 1, 1});
    // A copy whose source and destination are the same buffer is refused with a message.
    Run("buffer_copy", {0, 0, 4, 0, 0});
    EXPECT_TRUE(Reported("Source and Destination buffers can't be the same"));
    Run("buffer_delete", {1});
    // With buffer 1 deleted, this copy reports "Illegal Source Buffer Index".
    Run("buffer_copy", {0, 0, 4, 1, 0});
    EXPECT_TRUE(Reported("Illegal Source Buffer Index"));
    // A load of a missing file returns -1 and reports.
    EXPECT_EQ(Run("buffer_load", {"no-such-file.bin"}).Real(), -1);
    EXPECT_TRUE(Reported("Cannot load buffer file"));
    // The failed load took no id, so the next create reuses id 1.
    EXPECT_EQ(Run("buffer_create", {4, 1, 1}).Real(), 1); // the failed load took no id
    // The decoded buffer takes the next free id, 2. Its size and a SHA-1 over its first three
    // bytes are checked.
    double decoded = Run("buffer_base64_decode", {"YWJj"}).Real();
    EXPECT_EQ(decoded, 2);
    EXPECT_EQ(Run("buffer_get_size", {decoded}).Real(), 7);
    EXPECT_EQ(Run("buffer_sha1", {decoded, 0, 3}).Text(), "a9993e364706816aba3e25717850c26c9cd0d89d");
}
} // namespace
