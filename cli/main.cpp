// obrantis: converts a capture-history file into a model script,
// obrantis.out, in the current directory.

#include <istream>
#include <iostream>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "cli/console.h"
#include "cli/platform.h"

int main(int argc, char** argv) {
  obrantis::platform::prepare_standard_streams();
  std::ios::sync_with_stdio(false);
  obrantis::Console output(1);
  obrantis::Console errors(2);
  std::ostream out(&output);
  std::ostream err(&errors);
  err.setf(std::ios::unitbuf);
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const int status = obrantis::run_command(args, obrantis::platform::input_is_terminal(), std::cin, out, err, ".");
  out.flush();
  return status;
}
