/*
 * Holds a single test that always succeeds.
 */
#include <gtest/gtest.h>

TEST(input, Placeholder) { SUCCEED(); }
