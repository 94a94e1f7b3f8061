// Whole conversions, in-process, in a scratch folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "driver/run.h"

namespace obrantis {
namespace {

TEST(Run, Placeholder) { SUCCEED(); }

}  // namespace
}  // namespace obrantis
