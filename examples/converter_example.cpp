// A C++ program that converts a capture-history file with the obrantis
// library: it prints how the conversion ended, its warnings and the m-array
// of one release state, and writes the model script only when asked.
//
//   converter_example [--marked] [--output SCRIPT] FILE
//
// --marked shows the m-array of the marked releases instead of the
// unmarked ones; --output (-o) writes the model script to SCRIPT. The exit
// status is the conversion's (0 converted, 1 format error, 2 failure).
//
// consumer/CMakeLists.txt builds it against an installed obrantis:
//   cmake -S consumer -B build -DCMAKE_PREFIX_PATH=<where obrantis is installed>
//   cmake --build build && build/converter_example dipper.txt

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "converter/converter.h"

namespace {

const char* status_name(int status) {
  switch (status) {
    case obrantis::kExitConverted:
      return "converted";
    case obrantis::kExitFormatError:
      return "format error";
    default:
      return "failed";
  }
}

/// One row per release period i: the animals released (R), then for each
/// later period j the number of them next caught in j.
void print_marray(const obrantis::Tallies& t, int state) {
  std::printf("m-array of the %s releases (R released in period i, next caught in period j):\n",
              state == 0 ? "unmarked" : "marked");
  std::printf("   i      R  j:");
  for (int j = 2; j <= t.periods; ++j) std::printf("%6d", j);
  std::printf("\n");
  for (int i = 1; i < t.periods; ++i) {
    std::printf("%4d %6d    ", i, static_cast<int>(t.released(state, i)));
    for (int j = 2; j <= t.periods; ++j) {
      if (j <= i) {
        std::printf("%6s", "");
      } else {
        std::printf("%6d", static_cast<int>(t.next_caught(state, i, j)));
      }
    }
    std::printf("\n");
  }
}

int usage() {
  std::fputs("usage: converter_example [--marked] [--output SCRIPT] FILE\n", stderr);
  return obrantis::kExitFailure;
}

}  // namespace

int main(int argc, char** argv) {
  int state = 0;
  const char* script_name = nullptr;
  const char* input_name = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--marked") {
      state = 1;
    } else if ((arg == "--output" || arg == "-o") && i + 1 < argc) {
      script_name = argv[++i];
    } else if (arg.starts_with('-') || input_name != nullptr) {
      return usage();
    } else {
      input_name = argv[i];
    }
  }
  if (input_name == nullptr) return usage();

  std::ifstream in(input_name, std::ios::binary);
  if (!in.is_open()) {
    std::fprintf(stderr, "converter_example: cannot open %s\n", input_name);
    return obrantis::kExitFailure;
  }
  const std::string input{std::istreambuf_iterator<char>(in), {}};

  // The one call: it throws nothing and touches no file.
  const obrantis::ConversionResult result = obrantis::convert(input);

  std::printf("%s (status %d), %d records read, %d periods\n", status_name(result.status), result.status,
              static_cast<int>(result.tallies.records_read), result.tallies.periods);
  std::printf("title: %s\n", result.tallies.title.c_str());
  for (const std::string& warning : result.warnings) std::printf("warning: %s\n", warning.c_str());
  if (result.status != obrantis::kExitConverted) {
    std::printf("failure: %s\n", result.failure.c_str());
    return result.status;
  }
  print_marray(result.tallies, state);

  if (script_name != nullptr) {
    std::ofstream script(script_name, std::ios::binary);
    script << *result.model_script;
    script.close();
    if (!script) {
      std::fprintf(stderr, "converter_example: cannot write %s\n", script_name);
      return obrantis::kExitFailure;
    }
  }
  return result.status;
}
