#include "import/summary.h"

#include "import/code_map.h"

namespace obrantis::import {
namespace {

std::string plural(std::int64_t n, const char* one, const char* many) {
  return with_commas(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::string write_summary(const SummaryFigures& f) {
  std::string text = "obrantis import: " + (f.source.empty() ? std::string("summary") : f.source) + "\n";
  const auto row = [&](const char* label, const std::string& value) {
    text += "  ";
    text += label;
    text.append(12 - std::string_view(label).size(), ' ');
    text += value;
    text += '\n';
  };
  row("shape:", f.shape + ", " + f.encoding);
  row("periods:", std::to_string(f.periods));
  row("lines:", plural(f.lines, "line", "lines") + " read: " + plural(f.data_lines, "history", "histories") + ", " +
                    plural(f.header_lines, "header row", "header rows") + ", " +
                    plural(f.comment_lines, "comment line", "comment lines") + " and " +
                    plural(f.blank_lines, "blank line", "blank lines") + " skipped");
  row("counts:", f.counts);
  if (!f.groups.empty()) row("groups:", f.groups);
  row("codes:", f.codes);
  if (f.lines_without_animals != 0 || f.never_caught_lines != 0) {
    std::string left;
    if (f.lines_without_animals != 0) {
      left = plural(f.lines_without_animals, "line", "lines") + " with no animals in the count taken";
    }
    if (f.never_caught_lines != 0) {
      if (!left.empty()) left += "; ";
      left += plural(f.never_caught_animals, "animal", "animals") + " never caught (" +
              plural(f.never_caught_lines, "line", "lines") + "), which add nothing to the tables";
    }
    row("left out:", left);
  }
  row("animals:", with_commas(f.animals) + ", " + with_commas(f.lost_animals) + " of them lost");
  row("written:", plural(f.histories, "distinct history", "distinct histories") + ", " +
                      plural(f.loss_records, "loss record", "loss records"));
  return text;
}

}  // namespace obrantis::import
