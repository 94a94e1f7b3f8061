#pragma once
// History strings followed by count columns: "1101  3 0 ;". One character a
// period; blanks or tabs between the history and each count; a ";" at the
// end or not. A negative count is that many animals lost at their last capture.

#include <cstdint>
#include <vector>

#include "import/shape_reader.h"

namespace obrantis::import {

class HistoriesReader final : public ShapeReader {
 public:
  explicit HistoriesReader(ImportState& state) : state_(state) {}
  bool read(std::string_view line, long number) override;
  std::string describe() const override;

 private:
  ImportState& state_;
  bool first_ = true;
  std::vector<std::int64_t> values_;
};

}  // namespace obrantis::import
