#include "script/model_catalogue.h"

#include <array>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "script/dblank.h"
#include "text/format_texts.h"
#include "text/list_directed.h"

namespace obrantis {
namespace {

/// What a model does with one parameter block.
enum class Rule : std::uint8_t {
  constant,     ///< S(k) = S(f) for k = f+1..l
  free,         ///< nothing
  all_fixed,    ///< S(k) = 1.0 for k = f..l
  last_fixed,   ///< S(l) = 1.0
  first_fixed,  ///< S(f) = 1.0
};

/// One candidate model: its name and, for the PHI, CP and gam blocks in that
/// order, its rule and whether a separator line follows the block.
struct Model {
  std::string_view name;
  std::array<Rule, 3> rules;
  std::array<bool, 3> separator;
};

using enum Rule;
constexpr bool sep = true;
constexpr bool none = false;

constexpr std::array<Model, 12> kCatalogue{{
    {"S(g)P(g)", {constant, constant, all_fixed}, {sep, sep, sep}},
    {"S(g)P(g)G(g)", {constant, constant, constant}, {sep, sep, sep}},
    {"S(gt)P(g)", {free, constant, all_fixed}, {none, sep, sep}},
    {"S(g)P(tg)", {constant, free, all_fixed}, {sep, none, none}},
    {"S(tg)P(g)G(g)", {free, constant, constant}, {none, sep, sep}},
    {"S(tg)P(gt)", {free, last_fixed, all_fixed}, {none, none, none}},
    {"S(g)P(tg)G(g)", {constant, free, constant}, {sep, none, sep}},
    {"S(g)P(g)G(tg)", {constant, constant, free}, {sep, sep, none}},
    {"S(g)P(tg)G(tg)", {constant, free, free}, {sep, none, none}},
    {"S(tg)P(g)G(tg)", {free, constant, free}, {none, sep, none}},
    {"S(tg)P(tg)G(g)", {free, last_fixed, constant}, {none, none, none}},
    {"S(tg)P(gt)G(gt)", {free, last_fixed, first_fixed}, {none, none, none}},
}};

void write_equality(Conversion& conv, int k, int f, std::ostream& script) {
  write_field(conv.buffer, formats::kEquality, {k, f, view(conv.label(k)), view(conv.label(f))});
  dblank(conv.buffer, script);
}

void write_fixed(Conversion& conv, int k, std::ostream& script) {
  write_field(conv.buffer, formats::kFixed, {k, view(conv.label(k))});
  dblank(conv.buffer, script);
}

/// The constraint statements of `rule` on the block of parameters first..last,
/// in ascending order. A block with last < first is empty: no rule writes
/// anything for it.
void write_rule(Conversion& conv, Rule rule, int first, int last, std::ostream& script) {
  switch (rule) {
    case constant:
      for (int k = first + 1; k <= last; ++k) write_equality(conv, k, first, script);
      break;
    case free:
      break;
    case all_fixed:
      for (int k = first; k <= last; ++k) write_fixed(conv, k, script);
      break;
    case last_fixed:
      if (first <= last) write_fixed(conv, last, script);
      break;
    case first_fixed:
      if (first <= last) write_fixed(conv, first, script);
      break;
  }
}

}  // namespace

void write_model_catalogue(Conversion& conv, std::ostream& script) {
  const int per_block = conv.nyrs - 1;
  // The statements of a rule on a block are the same in every model that
  // has that rule there: each such text is worked out once, when a model
  // first asks for it, and written again as it stands.
  std::array<std::array<std::optional<std::string>, 5>, 3> statements;
  for (const Model& model : kCatalogue) {
    write_list(script, {"PROC ESTIMATE NOVAR MAXFN=32000 NAME=", model.name, ";"});
    write_list(script, {"CONSTRAINTS;"});
    for (std::size_t b = 0; b < 3; ++b) {
      std::optional<std::string>& text = statements[b][static_cast<std::size_t>(model.rules[b])];
      if (!text) {
        const int first = 1 + static_cast<int>(b) * per_block;
        std::ostringstream written;
        write_rule(conv, model.rules[b], first, first + per_block - 1, written);
        text = std::move(written).str();
      }
      script << *text;
      if (model.separator[b]) write_list(script, {" "});
    }
  }
  write_list(script, {"PROC TEST; PROC STOP;"});
}

}  // namespace obrantis
