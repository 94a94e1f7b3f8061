// The reference for the page's conversion time: the largest benchmark input
// converted in-process by this machine's native build. Writes that input to
// the file named by its argument (for the page to convert) and prints the
// fastest and the median time of a few conversions: on a busy machine the
// fastest is the steadier figure.
// Usage: obrantis_web_timing <input file to write> [runs]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/input_generator.h"
#include "converter/converter.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: obrantis_web_timing FILE [RUNS]\n");
    return 2;
  }
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
  const std::string input = obrantis::bench::make_input(32000, 60);
  std::ofstream(argv[1], std::ios::binary) << input;

  std::vector<double> ms;
  for (int n = 0; n < runs; ++n) {
    const auto start = std::chrono::steady_clock::now();
    const obrantis::ConversionResult result = obrantis::convert(input);
    const auto stop = std::chrono::steady_clock::now();
    if (result.status != obrantis::kExitConverted) {
      std::fprintf(stderr, "the benchmark input did not convert: %s\n", result.failure.c_str());
      return 1;
    }
    ms.push_back(std::chrono::duration<double, std::milli>(stop - start).count());
  }
  std::sort(ms.begin(), ms.end());
  std::printf("native in-process conversion: fastest %.2f ms, median %.2f ms (%d runs, %zu bytes)\n", ms.front(),
              ms[ms.size() / 2], runs, input.size());
  return 0;
}
