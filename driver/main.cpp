// obrantis: converts a capture-history file on standard input into a model
// script, obrantis.out, in the current directory.

#include <iostream>

#include "driver/platform.h"
#include "driver/run.h"

int main() {
  obrantis::platform::prepare_standard_streams();
  std::ios::sync_with_stdio(false);
  return obrantis::run(std::cin, std::cout, std::cerr, ".");
}
