// Whole runs of the obrantis binary, timed beside `cat` reading the same
// input (the floor a converter that must read its input cannot beat), with
// the peak memory of each. Usage: whole_run_bench <obrantis binary> [runs]

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/input_generator.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Measure {
  double median_ms;
  double min_ms;
  long peak_kib;
};

/// Runs `argv` in `dir` with `input` on standard input and standard output
/// discarded, `runs` times.
Measure measure(const std::vector<std::string>& args, const fs::path& input, const fs::path& dir, int runs) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<double> times;
  long peak = 0;
  for (int n = 0; n < runs; ++n) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
      std::perror(argv[0]);
      std::exit(1);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const auto stop = std::chrono::steady_clock::now();
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "%s exited with status %d\n", argv[0], WEXITSTATUS(status));
      std::exit(1);
    }
    times.push_back(std::chrono::duration<double, std::milli>(stop - start).count());
    peak = std::max(peak, usage.ru_maxrss);
  }
  std::sort(times.begin(), times.end());
  return {times[times.size() / 2], times.front(), peak};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <obrantis binary> [runs]\n", argv[0]);
    return 2;
  }
  const std::string binary = fs::absolute(argv[1]);
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 200;
  const fs::path dir = fs::temp_directory_path() / ("obrantis-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);

  std::printf("%-34s %10s %10s %10s %8s %10s %10s\n", "input", "bytes", "obrantis", "cat", "ratio",
              "peak KiB", "cat KiB");
  struct Size {
    const char* name;
    int records;
    int periods;
  };
  for (const Size size : {Size{"small (35 records, 7 periods)", 35, 7},
                          Size{"largest (32000 records, 60 periods)", 32000, 60}}) {
    const fs::path input = dir / "input.txt";
    const std::string text = obrantis::bench::make_input(size.records, size.periods);
    std::ofstream(input, std::ios::binary) << text;
    const Measure cat = measure({"/bin/cat"}, input, dir, runs);
    const Measure conv = measure({binary}, input, dir, runs);
    std::printf("%-34s %10zu %8.3fms %8.3fms %8.2f %10ld %10ld\n", size.name, text.size(), conv.median_ms,
                cat.median_ms, conv.median_ms / cat.median_ms, conv.peak_kib, cat.peak_kib);
  }
  std::printf("(median wall time of %d runs each; ratio = obrantis / cat)\n", runs);
  fs::remove_all(dir);
  return 0;
}
