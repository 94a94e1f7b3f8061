#include "script/preamble.h"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>

#include "script/dblank.h"
#include "text/format_texts.h"

namespace obrantis {
namespace {

/// The title up to its last non-blank column; empty when all blank.
std::string_view title_text(const Conversion& conv) {
  const std::string_view title = view(conv.title);
  const auto last = title.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view() : title.substr(0, last + 1);
}

/// INTERVALS=, the lengths xint(1..NYRS-1) eight to a line, and ";". Written
/// straight to the model script, so the blanks of the value fields remain.
void write_intervals(const Conversion& conv, std::ostream& script) {
  std::array<Item, kMaxPeriods> values;
  const std::size_t count = static_cast<std::size_t>(std::clamp(conv.nyrs - 1, 0, kMaxPeriods));
  for (std::size_t i = 0; i < count; ++i) values[i] = Item(conv.xint(static_cast<int>(i) + 1));
  write_format(script, formats::kLine, {"INTERVALS="});
  write_format(script, formats::kIntervals, std::span<const Item>(values.data(), count));
  write_format(script, formats::kLine, {";"});
}

}  // namespace

void write_preamble(Conversion& conv, std::ostream& script) {
  // Both statements begin with PROC, so dblank keeps their blanks.
  write_field(conv.buffer, formats::kTitleStatement, {"PROC TITLE ", title_text(conv), ";"});
  dblank(conv.buffer, script);
  write_field(conv.buffer, formats::kModelStatement,
              {"PROC MODEL NPAR=", conv.npar, " NYRS=", conv.nyrs, " ADDCELL;"});
  dblank(conv.buffer, script);
  // Written only when an INTERVALS directive gave a positive first length; a
  // NaN fails the comparison too.
  if (conv.xint(1) > 0) write_intervals(conv, script);
}

}  // namespace obrantis
