#include "script/labels.h"

#include <array>

#include "script/dblank.h"
#include "text/format_texts.h"
#include "text/list_directed.h"

namespace obrantis {
namespace {

/// One parameter block: its family name as written in the label statement and
/// in the label, the text that closes its statement, and the offset from the
/// position in the block (1..NYRS-1) to the name index.
struct ParameterBlock {
  const char* statement_name;  // ")=PHI("
  const char* label_name;      // "PHI("
  const char* statement_end;
  int index_offset;
};

/// PHI(1..NYRS-1), CP(2..NYRS), gam(1..NYRS-1), numbered on from one block to the next.
constexpr std::array<ParameterBlock, 3> kParameterBlocks{{
    {")=PHI(", "PHI(", ";", 0},
    {")=CP(", "CP(", " ;", 1},
    {")=gam(", "gam(", ";", 0},
}};

}  // namespace

void write_labels(Conversion& conv, std::ostream& script) {
  write_list(script, {"LABELS;"});
  int k = 0;
  for (const ParameterBlock& block : kParameterBlocks) {
    for (int i = 1; i <= conv.nyrs - 1; ++i) {
      ++k;
      const int index = i + block.index_offset;
      write_field(conv.buffer, formats::kLabelStatement,
                  {"S(", k, block.statement_name, index, ")", " ", block.statement_end});
      dblank(conv.buffer, script);
      write_field(conv.label(k), formats::kLabel, {block.label_name, index, ")", " "});
    }
    write_list(script, {" "});
  }
}

}  // namespace obrantis
