/*
 * A single test that always passes under the suite name text.
 */
#include <gtest/gtest.h>

TEST(text, Placeholder) { SUCCEED(); }
