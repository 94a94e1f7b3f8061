/*
 * A single test that always succeeds and checks nothing.
 */
#include <gtest/gtest.h>

TEST(script, Placeholder) { SUCCEED(); }
