// obrantis: converts a capture-history file on standard input into a model
// script, obrantis.out, in the current directory.

#include <iostream>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "cli/platform.h"

int main(int argc, char** argv) {
  obrantis::platform::prepare_standard_streams();
  std::ios::sync_with_stdio(false);
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return obrantis::run_command(args, obrantis::platform::input_is_terminal(), std::cin, std::cout, std::cerr, ".");
}
