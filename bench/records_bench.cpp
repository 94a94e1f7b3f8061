// Decode-and-tally throughput of the record stage on the largest input:
// 32000 records over 60 periods with marks, losses and a layout with a group
// and T descriptors.

#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>

#include "bench/input_generator.h"
#include "core/conversion.h"
#include "input/header.h"
#include "input/records.h"
#include "text/line_reader.h"

namespace obrantis {
namespace {

void BM_RecordStage(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  const std::string input = bench::make_input(records, kMaxPeriods);
  auto conv = std::make_unique<Conversion>();
  std::ostringstream sink;
  for (auto _ : state) {
    state.PauseTiming();
    *conv = Conversion{};
    std::istringstream in(input);
    LineReader reader(in, "standard input");
    const bool in_hand = read_header(*conv, reader, sink);
    sink.str("");
    state.ResumeTiming();
    read_records(*conv, reader, in_hand, sink, sink);
    benchmark::DoNotOptimize(conv->nu_);
  }
  state.SetItemsProcessed(state.iterations() * records);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(input.size()));
}
BENCHMARK(BM_RecordStage)->Arg(kMaxRecords)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace obrantis

BENCHMARK_MAIN();
