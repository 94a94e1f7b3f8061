// The importer over a generated study of 10 million animals, one line each,
// in three shapes: history strings with a count, a comma-separated table
// with a group column, and codes per period; and over a table of one row per
// capture: 10 million captures of 3 million animals on 12 dates, with a
// column that flags the animals not released. The lines are made block by
// block as they are fed, as `obrantis import` reads a file, so the figure
// of peak memory is the importer's own. Prints MB/s and the peak memory.
// Usage: import_bench [animals] [captures]: with `captures`, one row per capture only.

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

enum class Shape { histories, table, codes, captures };

/// The dates of the captures: weekly, with a week left out now and then (12 periods, so that the
/// distinct histories stay within what the converter tallies).
constexpr int kOccasions = 12;
constexpr const char* kDates[kOccasions] = {"2021-04-05", "2021-04-12", "2021-04-19", "2021-05-03",
                                            "2021-05-10", "2021-05-17", "2021-05-31", "2021-06-07",
                                            "2021-06-14", "2021-06-28", "2021-07-05", "2021-07-12"};

/// One animal's line: a history over kPeriods periods (first capture, then
/// recaptures with probability one half), its count (1, or -1 for one in 50
/// lost) and, in a table, a sex.
struct Generator {
  std::uint32_t state = 12345;
  long row = 0;
  long rows = 0;     ///< captures: the rows of the file
  long animals = 0;  ///< captures: the animals of the file
  /// One capture: rows in order of their date; the first `animals` rows take every animal once, in a
  /// scrambled order, the rest an animal at random; one in 50 captures on the last date a loss.
  void capture(std::string& out) {
    const long r = row++;
    const int occasion = static_cast<int>(r * kOccasions / rows);
    const long animal = r < animals ? (r * 1000003L) % animals
                                    : static_cast<long>((std::uint64_t{next()} << 24 | next()) % static_cast<std::uint64_t>(animals));
    char id[24];
    std::snprintf(id, sizeof id, "A%07ld,", animal);
    out += id;
    out += kDates[occasion];
    out += occasion == kOccasions - 1 && next() % 50 == 0 ? ",1\n" : ",0\n";
  }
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
      case Shape::captures:
        capture(out);
        break;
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

/// Imports `lines` generated lines (rows of `animals` animals for captures).
void run(Shape shape, const char* name, long lines, obrantis::ImportOptions options, long animals = 0) {
  const long peak_before = peak_kib();
  Generator generator;
  generator.rows = lines;
  generator.animals = animals;
  obrantis::Importer importer(options);
  std::string block;
  block.reserve(kBlock + 256);
  std::size_t bytes = 0;
  double seconds = 0;
  double cpu = 0;
  if (shape == Shape::table) block = "\"ch\",\"freq\",\"sex\"\n";
  if (shape == Shape::captures) block = "id,date,dead\n";
  for (long n = 0; n < lines;) {
    while (block.size() < kBlock && n < lines) {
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
  if (shape == Shape::captures) {
    std::printf("%-28s %10ld rows of %ld animals %7.1f MB  %7.1f MB/s (processor time %.3f s)  %7.1f MB/s (clock %.3f s)  "
                "peak memory %5.1f MB, %.0f bytes per animal  (%zu output bytes)\n",
                name, lines, animals, mb, mb / cpu, cpu, mb / seconds, seconds,
                static_cast<double>(peak_kib()) / 1024.0,
                static_cast<double>(peak_kib() - peak_before) * 1024.0 / static_cast<double>(animals),
                result.input_file.size());
    if (result.status != 0) std::printf("  the import failed: %s\n", result.failure.c_str());
    return;
  }
  std::printf("%-28s %10ld animals %7.1f MB  %7.1f MB/s (processor time %.3f s)  %7.1f MB/s (clock %.3f s)  "
              "peak memory %5.1f MB  (%zu output bytes)\n",
              name, lines, mb, mb / cpu, cpu, mb / seconds, seconds, static_cast<double>(peak_kib()) / 1024.0,
              result.input_file.size());
}

}  // namespace

int main(int argc, char** argv) {
  const long animals = argc > 1 ? std::atol(argv[1]) : 10'000'000;
  std::printf("peak memory before the first import: %.1f MB\n", static_cast<double>(peak_kib()) / 1024.0);
  // One row per capture first, so that its peak memory is its own (the peak only grows).
  obrantis::ImportOptions captures;
  captures.id = "id";
  captures.occasion = "date";
  captures.lost = "dead=1";
  run(Shape::captures, "one row per capture, dates", animals, captures, animals * 3 / 10);
  if (argc > 2 && std::string(argv[2]) == "captures") return 0;
  run(Shape::histories, "history strings, one count", animals, {});
  obrantis::ImportOptions group;
  group.group = "sex=F";
  run(Shape::table, "csv table, --group sex=F", animals, group);
  // The same table with its history column named: read as it comes, nothing kept to infer it.
  group.history = "ch";
  run(Shape::table, "csv table, --history ch", animals, group);
  run(Shape::codes, "codes per period, words", animals, {});
  return 0;
}
