// The importer over a generated study of 10 million animals, one line each,
// in three shapes: history strings with a count, a comma-separated table
// with a group column, and codes per period. The lines are made block by
// block as they are fed, as `obrantis import` reads a file, so the figure
// of peak memory is the importer's own. Prints MB/s and the peak memory.
// Usage: import_bench [animals]

#include <sys/resource.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "import/importer.h"

namespace {

constexpr int kPeriods = 12;
constexpr std::size_t kBlock = 1 << 16;

enum class Shape { histories, table, codes };

/// One animal's line: a history over kPeriods periods (first capture, then
/// recaptures with probability one half), its count (1, or -1 for one in 50
/// lost) and, in a table, a sex.
struct Generator {
  std::uint32_t state = 12345;
  std::uint32_t next() {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  }
  void line(Shape shape, std::string& out) {
    char history[kPeriods];
    const int first = static_cast<int>(next() % kPeriods);
    for (int i = 0; i < kPeriods; ++i) history[i] = i < first ? '0' : i == first ? '1' : (next() & 1) ? '1' : '0';
    const bool lost = next() % 50 == 0;
    switch (shape) {
      case Shape::histories:
        out.append(history, kPeriods);
        out += lost ? " -1;\n" : " 1;\n";
        break;
      case Shape::table:
        out += '"';
        out.append(history, kPeriods);
        out += lost ? "\",-1," : "\",1,";
        out += (next() & 1) ? "\"F\"\n" : "\"M\"\n";
        break;
      case Shape::codes:
        for (int i = 0; i < kPeriods; ++i) {
          out += history[i];
          out += ' ';
        }
        out += (next() & 1) ? "female\n" : "male\n";
        break;
    }
  }
};

/// Seconds of processor time this thread has used: on a shared machine a
/// steadier figure than the time on the clock, which is printed beside it.
double cpu_seconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

long peak_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void run(Shape shape, const char* name, long animals, obrantis::ImportOptions options) {
  Generator generator;
  obrantis::Importer importer(options);
  std::string block;
  block.reserve(kBlock + 256);
  std::size_t bytes = 0;
  double seconds = 0;
  double cpu = 0;
  if (shape == Shape::table) block = "\"ch\",\"freq\",\"sex\"\n";
  for (long n = 0; n < animals;) {
    while (block.size() < kBlock && n < animals) {
      generator.line(shape, block);
      ++n;
    }
    const auto start = std::chrono::steady_clock::now();
    const double cpu_start = cpu_seconds();
    importer.feed(block);
    cpu += cpu_seconds() - cpu_start;
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    bytes += block.size();
    block.clear();
  }
  const auto start = std::chrono::steady_clock::now();
  const double cpu_start = cpu_seconds();
  const obrantis::ImportResult result = importer.finish();
  cpu += cpu_seconds() - cpu_start;
  seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double mb = static_cast<double>(bytes) / 1e6;
  std::printf("%-28s %10ld animals %7.1f MB  %7.1f MB/s (processor time %.3f s)  %7.1f MB/s (clock %.3f s)  "
              "peak memory %5.1f MB  (%zu output bytes)\n",
              name, animals, mb, mb / cpu, cpu, mb / seconds, seconds, static_cast<double>(peak_kib()) / 1024.0,
              result.input_file.size());
}

}  // namespace

int main(int argc, char** argv) {
  const long animals = argc > 1 ? std::atol(argv[1]) : 10'000'000;
  std::printf("peak memory before the first import: %.1f MB\n", static_cast<double>(peak_kib()) / 1024.0);
  run(Shape::histories, "history strings, one count", animals, {});
  obrantis::ImportOptions group;
  group.group = "sex=F";
  run(Shape::table, "csv table, --group sex=F", animals, group);
  run(Shape::codes, "codes per period, words", animals, {});
  return 0;
}
