// Fuzzes the record layout reader with any layout a FORMAT directive can
// carry, any record and any item count a run can ask for.
//
// Input: one byte for the item count ((byte - '0') mod 61 + 1, so '5' asks
// for six items: five codes and the frequency), then the layout up to the
// first line feed, then the record. The layout keeps at most 113 characters
// and is padded to 250 with blanks, as the FORMAT directive fills it; the
// record keeps at most 120 and is padded to 120.
//
// AddressSanitizer catches any read outside the line (held in a block of
// exactly 120 bytes) and any write past the items; libFuzzer's timeout
// catches a hang. The target itself checks that decoding is repeatable, does
// not depend on the case of the layout's letters, that the field plan
// compiled for the item count gives what the walk of the layout gives on
// every input (also when the record stage reads the codes' columns itself),
// and that the walk agrees with a plain
// decoder that walks every repetition one by one (layout_reference.h)
// wherever that one finishes within its step budget, that the explanation of
// a failed decode points at something that fails, and that the integer
// fields of one pass agree with the outcome.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/conversion.h"
#include "fuzz/layout_reference.h"
#include "input/layout_program.h"
#include "input/record_layout.h"

namespace {

constexpr std::size_t kLayoutColumns = 113;  // columns 8-120 of the FORMAT line
constexpr int kMaxItems = obrantis::kMaxPeriods + 1;
constexpr long kReferenceSteps = 20000;

struct Outcome {
  obrantis::Decode decode;
  std::vector<std::int32_t> items;
};

Outcome decode(const obrantis::RecordLayout& layout, const char* line, std::size_t count) {
  // Exactly `count` items on the heap, so a write past them is caught.
  std::vector<std::int32_t> items(count, -7);
  const auto result =
      layout.decode(std::span<const char, obrantis::kLineWidth>(line, obrantis::kLineWidth), items);
  return {result, items};
}

bool same(const Outcome& a, const Outcome& b) {
  return a.decode == b.decode && (a.decode != obrantis::Decode::decoded || a.items == b.items);
}

/// A decode that failed is explained by a fault that holds up: a field that
/// cannot be read, a descriptor letter that cannot take an item, or a place
/// in a layout that does not parse.
void check_explanation(const obrantis::RecordLayout& layout, const std::string& text, const char* line,
                       std::size_t count) {
  using Kind = obrantis::DecodeFault::Kind;
  std::vector<std::int32_t> items(count);
  const auto fault =
      layout.explain(std::span<const char, obrantis::kLineWidth>(line, obrantis::kLineWidth), items);
  const bool parses = obrantis::parse_layout(text).has_value();
  if ((fault.kind == Kind::layout) == parses) std::abort();
  if (fault.item >= count && fault.kind != Kind::layout) std::abort();
  switch (fault.kind) {
    case Kind::layout: {
      const auto error = obrantis::find_layout_error(text);
      if (error.fault == obrantis::LayoutFault::none || error.column < 1 || error.column > text.size() + 1) {
        std::abort();
      }
      break;
    }
    case Kind::descriptor:
      if (fault.layout_column < 1 || fault.layout_column > text.size() ||
          std::string_view("AaBbDdEeFfLlOoZz").find(text[fault.layout_column - 1]) == std::string_view::npos) {
        std::abort();
      }
      break;
    case Kind::field: {
      if (fault.column < 1 || fault.column > obrantis::kLineWidth || fault.width < 1) std::abort();
      const auto last = std::min<std::int64_t>(fault.column + fault.width - 1, obrantis::kLineWidth);
      const std::string_view field(line + fault.column - 1, static_cast<std::size_t>(last - fault.column + 1));
      if (obrantis::read_integer_field(field, obrantis::BlankMode::null) &&
          obrantis::read_integer_field(field, obrantis::BlankMode::zero)) {
        std::abort();
      }
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const auto count = static_cast<std::size_t>((data[0] + 13) % kMaxItems + 1);
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t feed = rest.find('\n');
  const std::string_view layout_part = rest.substr(0, std::min(feed, kLayoutColumns));
  const std::string_view record_part =
      feed == std::string_view::npos ? std::string_view() : rest.substr(feed + 1);

  std::string text(layout_part);
  text.resize(obrantis::kTextWidth, ' ');
  auto line = std::make_unique<char[]>(obrantis::kLineWidth);
  std::fill_n(line.get(), obrantis::kLineWidth, ' ');
  std::copy_n(record_part.begin(),
              std::min<std::size_t>(record_part.size(), obrantis::kLineWidth), line.get());

  const obrantis::RecordLayout layout(text);
  const Outcome first = decode(layout, line.get(), count);
  if (!same(first, decode(layout, line.get(), count))) std::abort();

  // The field plan compiled for this item count reads what the walk reads.
  const obrantis::RecordLayout planned(text, count);
  if (!same(first, decode(planned, line.get(), count))) std::abort();

  // Where the plan reads the codes from single columns, the record stage
  // checks those columns itself and has the plan decode the rest.
  if (const obrantis::FieldPlan* plan = planned.plan()) {
    if (plan->items() != count) std::abort();
    const std::size_t codes = count - 1;
    if (const auto column = plan->one_column_items(codes)) {
      if (*column + codes > obrantis::kLineWidth) std::abort();
      bool readable = true;
      for (std::size_t k = 0; k < codes; ++k) {
        const char c = line[*column + k];
        readable &= (c >= '0' && c <= '9') || c == ' ';
      }
      std::vector<std::int32_t> rest(count, -7);
      const auto outcome =
          readable ? plan->decode_from(
                         std::span<const char, obrantis::kLineWidth>(line.get(), obrantis::kLineWidth),
                         rest, codes)
                   : obrantis::Decode::error;
      if (outcome != first.decode) std::abort();
      if (outcome == obrantis::Decode::decoded) {
        for (std::size_t k = 0; k < codes; ++k) {
          const char c = line[*column + k];
          if (first.items[k] != (c == ' ' ? 0 : c - '0')) std::abort();
        }
        if (rest[codes] != first.items[codes]) std::abort();
      }
    }
  }

  // Letters of either case mean the same; field contents are not touched.
  std::string lower = text;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  if (!same(first, decode(obrantis::RecordLayout(lower), line.get(), count))) std::abort();

  // The explanation of a failed decode points at something that fails.
  if (first.decode == obrantis::Decode::error) check_explanation(layout, text, line.get(), count);

  const auto program = obrantis::parse_layout(text);
  if (!program) {
    if (first.decode != obrantis::Decode::error) std::abort();
    return 0;
  }
  // The fields of one pass decide between a whole record and the end outcome.
  const auto per_pass = obrantis::integer_fields_per_pass(*program);
  if (first.decode == obrantis::Decode::end && per_pass.count >= static_cast<std::int64_t>(count)) std::abort();
  if (first.decode == obrantis::Decode::decoded && per_pass.count < static_cast<std::int64_t>(count)) std::abort();
  obrantis::reference::Decoder reference(text);
  if (!reference.readable()) std::abort();
  std::vector<std::int32_t> items(count, -7);
  const auto expected = reference.decode(
      std::span<const char, obrantis::kLineWidth>(line.get(), obrantis::kLineWidth), items,
      kReferenceSteps);
  using obrantis::reference::Outcome;
  if (expected == Outcome::gave_up) return 0;
  const auto as_decode = expected == Outcome::decoded ? obrantis::Decode::decoded
                         : expected == Outcome::end   ? obrantis::Decode::end
                                                      : obrantis::Decode::error;
  if (!same(first, {as_decode, items})) std::abort();
  return 0;
}
