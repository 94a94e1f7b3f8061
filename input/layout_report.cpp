/*
 * Builds the messages the record stage gives about a record layout. explain_format_error first
 * rules out a missing or unparsable FORMAT directive, then walks the failed record again with
 * RecordLayout::explain and turns the DecodeFault into either a message about the record's field
 * (its columns, its text and the first bad character) or one about a data edit descriptor at a
 * column of the layout text. extra_fields_warning and end_outcome_warning compare the integer
 * fields one pass of the layout gives, from integer_fields_per_pass, with the items PERIODS needs.
 * Every message starts with "input line N: " and shows the user's text through quoted().
 */
#include "input/layout_report.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "core/quoting.h"

namespace obrantis {
namespace {

/// The items a record must give: NYRS codes, then the frequency.
std::size_t items_due(const Conversion& conv) { return static_cast<std::size_t>(std::max(conv.nyrs, 0)) + 1; }

// Every item before the last is a code. With nyrs 7, items_due is 8: item 0 gives "the code of
// period 1" and item 7 gives "the frequency".
std::string item_name(const Conversion& conv, std::size_t item) {
  if (item + 1 < items_due(conv)) return "the code of period " + std::to_string(item + 1);
  return "the frequency";
}

/// "7 codes and the frequency", "1 code and the frequency", "the frequency alone".
std::string items_named(const Conversion& conv) {
  // items_due clamps a negative nyrs to 0, so codes is 0 for any nyrs of 0 or less.
  const std::size_t codes = items_due(conv) - 1;
  if (codes == 0) return "the frequency alone";
  return std::to_string(codes) + (codes == 1 ? " code" : " codes") + " and the frequency";
}

std::string fields_named(std::int64_t count) {
  // A count of kMaxFieldRepeat or more is shown as a lower bound rather than as the exact number.
  const std::string number = count >= kMaxFieldRepeat ? "at least " + std::to_string(kMaxFieldRepeat)
                                                      : std::to_string(count);
  return number + (count == 1 ? " integer field" : " integer fields");
}

/// Where a byte-order mark stands inside the record: files joined together
/// carry one at each file's start.
std::string byte_order_mark_note(const Conversion& conv) {
  // find gives a 0-based offset, and +1 turns it into a column. The empty result lets callers
  // append the note unconditionally.
  const std::size_t at = view(conv.line).find("\xEF\xBB\xBF");
  if (at == std::string_view::npos) return "";
  return "; this line holds a byte-order mark (the bytes EF BB BF) at column " + std::to_string(at + 1) +
         ", which belongs only at the very start of a file: joining files moves it inside; remove it";
}

/// The layout as the user wrote it, without the blanks that pad it.
std::string quoted_layout(const Conversion& conv) {
  std::string_view text = view(conv.layout);
  // For an all-blank layout find_last_not_of gives npos, and npos + 1 wraps to 0, so the quoted
  // text is empty.
  return quoted(text.substr(0, text.find_last_not_of(' ') + 1));
}

std::string columns(std::int64_t first, std::int64_t last) {
  if (first == last) return "column " + std::to_string(first);
  return "columns " + std::to_string(first) + "-" + std::to_string(last);
}

/// What in `field`, a field that could not be read, is wrong with it.
std::string field_problem(std::string_view field, std::int64_t first_column, std::int32_t marked_column) {
  bool digits = false;
  bool sign = false;
  for (std::size_t i = 0; i < field.size(); ++i) {
    const char c = field[i];
    const auto at = first_column + static_cast<std::int64_t>(i);
    if (c >= '0' && c <= '9') {
      digits = true;
    } else if (c == '+' || c == '-') {
      if (digits || sign) {
        return "the sign " + quoted(std::string_view(&c, 1)) + " in column " + std::to_string(at) +
               " does not stand before the digits";
      }
      sign = true;
    } else if (c != ' ') {
      std::string problem = quoted(std::string_view(&c, 1)) + " in column " + std::to_string(at) +
                            " is not a digit; a field holds only digits, blanks and one leading sign";
      // The hint about skipping the marked flag is added only when the bad character sits in
      // exactly that column.
      if (at == marked_column) {
        problem += " (this is the marked-flag column of PRED=" + std::to_string(marked_column) +
                   ": skip it with X or T in the layout)";
      }
      return problem;
    }
  }
  if (!digits) return "a sign without digits";
  // Characters that are all well formed but still failed to read are reported as out of range.
  return "the number lies outside the range -2147483648 to 2147483647";
}

std::string explain_field(const Conversion& conv, const DecodeFault& fault) {
  // Only the columns up to kLineWidth are quoted, while columns() names the full width. For
  // T119,I5 the text of columns 119-120 is shown next to "columns 119-123".
  const std::int64_t last = std::min<std::int64_t>(fault.column + fault.width - 1, kLineWidth);
  const std::string_view field(conv.line.data() + (fault.column - 1), static_cast<std::size_t>(last - fault.column + 1));
  return "input line " + std::to_string(conv.line_number) + ": cannot read " + item_name(conv, fault.item) +
         " from " + columns(fault.column, fault.column + fault.width - 1) + " (" + quoted(field) +
         "): " + field_problem(field, fault.column, conv.marked_column) + byte_order_mark_note(conv);
}

/// The letters of the data edit descriptor at `column` (1-based) of the layout.
std::string descriptor_at(const Conversion& conv, std::size_t column) {
  const std::string_view text = view(conv.layout);
  // Upper-cases ASCII letters only, matching the scanner's view of the layout.
  const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  std::string name(1, upper(text[column - 1]));
  // The 1-based column is also the 0-based index just past the letter, so blanks after it are
  // skipped and "E N9.2" yields "EN".
  const std::size_t next = text.find_first_not_of(' ', column);
  if (name == "E" && next != std::string_view::npos && (upper(text[next]) == 'N' || upper(text[next]) == 'S')) {
    name += upper(text[next]);
  }
  return name;
}

}  // namespace

std::string explain_format_error(const Conversion& conv) {
  const RecordLayout layout(view(conv.layout));
  // The checks run in order: no FORMAT directive, then a blank or malformed layout, and only then
  // a re-walk of the record, which needs a parsed program.
  if (conv.layout_line == 0) return "no FORMAT directive was found in the header: the record layout is unknown";
  const std::string format_line = "input line " + std::to_string(conv.layout_line) + ": ";
  if (!layout.program()) {
    if (view(conv.layout).find_first_not_of(' ') == std::string_view::npos) {
      return format_line + "the FORMAT directive holds no record layout";
    }
    const LayoutError error = find_layout_error(view(conv.layout));
    return format_line + "cannot read the record layout " + quoted_layout(conv) + " at its column " +
           std::to_string(error.column) + ": " + std::string(describe(error.fault));
  }
  // The array is scratch space for explain's writes. The span covers items_due(conv) entries,
  // which must not exceed kMaxPeriods + 1.
  std::array<std::int32_t, kMaxPeriods + 1> items{};
  const DecodeFault fault = layout.explain(conv.line, std::span(items.data(), items_due(conv)));
  // Any fault other than a field is reported as a descriptor, named by its column in the layout
  // text.
  if (fault.kind == DecodeFault::Kind::field) return explain_field(conv, fault);
  return format_line + "the record layout " + quoted_layout(conv) + " has " + descriptor_at(conv, fault.layout_column) +
         " at its column " + std::to_string(fault.layout_column) + " where " + item_name(conv, fault.item) +
         " is due; only I and G fields read codes and frequencies";
}

std::string extra_fields_warning(const Conversion& conv, const RecordLayout& layout) {
  if (!layout.program()) return "";
  const FieldsPerPass fields = integer_fields_per_pass(*layout.program());
  const auto due = static_cast<std::int64_t>(items_due(conv));
  // Warns only when fields are left over. With PERIODS=5 and (10I1,I4), one pass gives 11 fields
  // and 6 are due, so the frequency comes from field 6.
  if (fields.count <= due) return "";
  return "input line " + std::to_string(conv.layout_line) + ": the record layout holds " + fields_named(fields.count) +
         ", and PERIODS=" + std::to_string(conv.nyrs) + " reads the first " + std::to_string(due) + " (" +
         items_named(conv) + "), so the frequency comes from field " + std::to_string(due) +
         ", right after the last code";
}

std::string end_outcome_warning(const Conversion& conv, const RecordLayout& layout) {
  // program() is dereferenced without a check, so the layout must have parsed.
  const FieldsPerPass fields = integer_fields_per_pass(*layout.program());
  return "input line " + std::to_string(conv.line_number) +
         ": no capture record was tallied: the record layout gives " + fields_named(fields.count) +
         (fields.ends_at_slash ? " before its first slash" : " before its closing parenthesis") + ", and PERIODS=" +
         std::to_string(conv.nyrs) + " needs " + std::to_string(items_due(conv)) + " (" + items_named(conv) + ")";
}

}  // namespace obrantis
