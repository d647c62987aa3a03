/*
 * A test that always passes, so the integration suite never runs empty.
 */
#include <gtest/gtest.h>
TEST(Integration, Placeholder) { SUCCEED(); }
