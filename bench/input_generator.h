#pragma once
// Builds realistic capture-history inputs of any size for the benchmarks.

#include <cstdint>
#include <string>

namespace obrantis::bench {

/// A capture-history file of `records` capture records over `periods`
/// periods: a title, a layout with a group and T descriptors, a marked-flag
/// column, interval lengths, some marked records and some losses.
inline std::string make_input(int records, int periods) {
  std::string text = "TITLE Benchmark study, " + std::to_string(records) + " records\n";
  text += "FORMAT (T3," + std::to_string(periods) + "(I1),T65,I5)\n";
  text += "PRED=72\n";
  text += "PERIODS=" + std::to_string(periods) + "\n";
  text += "INTERVALS=1.0";
  for (int i = 2; i < periods; ++i) text += i % 4 == 0 ? ",0.5" : ",1.0";
  text += "\n";

  std::uint32_t state = 12345;
  auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  for (int n = 0; n < records; ++n) {
    std::string line(72, ' ');
    const int first = static_cast<int>(next() % periods);
    for (int i = first; i < periods; ++i) {
      const std::uint32_t roll = next() % 100;
      line[2 + i] = roll < 35 ? '1' : roll < 36 ? '2' : '0';
    }
    line[2 + first] = '1';
    for (int i = 0; i < first; ++i) line[2 + i] = '0';
    int frequency = 1 + static_cast<int>(next() % 20);
    if (next() % 25 == 0) frequency = -frequency;
    const std::string f = std::to_string(frequency);
    line.replace(69 - f.size(), f.size(), f);
    if (next() % 10 == 0) line[71] = 'M';
    text += line;
    text += '\n';
  }
  return text;
}

}  // namespace obrantis::bench
