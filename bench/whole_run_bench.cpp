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

/// The wall times of one program's runs and the largest peak memory among them.
struct Runs {
  std::vector<double> ms;
  long peak_kib = 0;

  double median() {
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
  }
};

/// Runs `args` once in `dir` with `input` on standard input and standard
/// output discarded, adding its time and peak memory to `runs`.
void run_once(const std::vector<std::string>& args, const fs::path& input, const fs::path& dir, Runs& runs) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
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
  runs.ms.push_back(std::chrono::duration<double, std::milli>(stop - start).count());
  runs.peak_kib = std::max(runs.peak_kib, usage.ru_maxrss);
}

struct Size {
  const char* name;
  const char* file;
  int records;
  int periods;
};
constexpr Size kSizes[] = {{"small (35 records, 7 periods)", "small.txt", 35, 7},
                           {"largest (32000 records, 60 periods)", "largest.txt", 32000, 60}};

/// Times both inputs in `dir`. Runs in a freshly executed process: a child
/// inherits its parent's peak memory figure, so the parent must stay small
/// (it is also linked statically for that).
int measure_all(const std::string& binary, const fs::path& dir, int runs) {
  std::printf("%-36s %9s %10s %10s %7s %10s %9s\n", "input", "bytes", "obrantis", "cat", "ratio",
              "peak KiB", "cat KiB");
  for (const Size& size : kSizes) {
    const fs::path input = dir / size.file;
    // The two programs take turns, so that both meet the same load on a
    // machine whose speed drifts.
    Runs cat;
    Runs conv;
    for (int n = 0; n < runs; ++n) {
      run_once({"/bin/cat"}, input, dir, cat);
      run_once({binary}, input, dir, conv);
    }
    const double conv_ms = conv.median();
    const double cat_ms = cat.median();
    std::printf("%-36s %9ju %8.3fms %8.3fms %7.2f %10ld %9ld\n", size.name,
                static_cast<std::uintmax_t>(fs::file_size(input)), conv_ms, cat_ms, conv_ms / cat_ms, conv.peak_kib,
                cat.peak_kib);
  }
  std::printf("(median wall time of %d runs each, the two taking turns, process start included; ratio = obrantis / cat)\n", runs);
  // A child's peak memory figure starts from its parent's, so no figure above
  // can read below that of a program that does nothing.
  Runs floor;
  for (int n = 0; n < 5; ++n) run_once({"/bin/true"}, dir / kSizes[0].file, dir, floor);
  std::printf("(peak memory floor of this tool's children, /bin/true: %ld KiB)\n", floor.peak_kib);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--measure") {
    const int status = measure_all(argv[2], argv[3], std::atoi(argv[4]));
    fs::remove_all(argv[3]);
    return status;
  }
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <obrantis binary> [runs]\n", argv[0]);
    return 2;
  }
  const std::string binary = fs::absolute(argv[1]);
  const std::string runs = std::to_string(argc > 2 ? std::max(1, std::atoi(argv[2])) : 200);
  const fs::path dir = fs::temp_directory_path() / ("obrantis-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  for (const Size& size : kSizes)
    std::ofstream(dir / size.file, std::ios::binary) << obrantis::bench::make_input(size.records, size.periods);

  const std::string measure_flag = "--measure";
  const std::string dir_name = dir.string();
  char* const args[] = {argv[0], const_cast<char*>(measure_flag.c_str()), const_cast<char*>(binary.c_str()),
                        const_cast<char*>(dir_name.c_str()), const_cast<char*>(runs.c_str()), nullptr};
  execv("/proc/self/exe", args);
  std::perror("execv");
  return 1;
}
