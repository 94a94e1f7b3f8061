#include "web/web_api.h"

#include <emscripten/emscripten.h>

#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "converter/converter.h"
#include "import/import.h"

namespace {

/// A result's byte strings and the table of addresses the page reads; the
/// table is what the page holds, and it leads back to its Block.
struct Block {
  std::vector<std::string> parts;
  std::vector<std::uint32_t> table;
};

std::uint32_t address(const void* p) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p)); }

/// Hands `parts` to the page: the table's first word is the count, the
/// word before it the Block, so obrantis_web_free finds the Block again.
const std::uint32_t* hand_over(std::vector<std::string> parts) {
  auto block = std::make_unique<Block>();
  block->parts = std::move(parts);
  block->table.push_back(address(block.get()));
  block->table.push_back(static_cast<std::uint32_t>(block->parts.size()));
  for (const std::string& part : block->parts) {
    block->table.push_back(address(part.data()));
    block->table.push_back(static_cast<std::uint32_t>(part.size()));
  }
  return block.release()->table.data() + 1;
}

void append_array(std::string& json, const char* name, const std::vector<std::int32_t>& values) {
  json += ",\"";
  json += name;
  json += "\":[";
  for (std::size_t k = 0; k < values.size(); ++k) {
    if (k != 0) json += ',';
    json += std::to_string(values[k]);
  }
  json += ']';
}

/// The numbers of a conversion as JSON; every text travels as bytes beside it.
std::string numbers(const obrantis::ConversionResult& result) {
  const obrantis::Tallies& t = result.tallies;
  std::string json = "{\"status\":" + std::to_string(result.status) +
                     ",\"modelScript\":" + (result.model_script ? "true" : "false") +
                     ",\"periods\":" + std::to_string(t.periods) + ",\"recordsRead\":" + std::to_string(t.records_read);
  append_array(json, "released", t.released_);
  append_array(json, "lost", t.lost_);
  append_array(json, "nextCaught", t.marray_);
  json += '}';
  return json;
}

obrantis::ImportShape shape_named(std::string_view name) {
  return obrantis::import_shape_named(name).value_or(obrantis::ImportShape::automatic);
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE const std::uint32_t* obrantis_web_convert(const char* input, std::size_t size) {
  try {
    obrantis::ConversionResult result = obrantis::convert(std::string_view(input, size));
    std::vector<std::string> parts;
    parts.reserve(7 + result.warnings.size());
    parts.push_back(numbers(result));
    parts.push_back(std::move(result.console));
    parts.push_back(std::move(result.diagnostics));
    parts.push_back(std::move(result.work_file));
    parts.push_back(result.model_script ? std::move(*result.model_script) : std::string());
    parts.push_back(std::move(result.failure));
    parts.push_back(std::move(result.tallies.title));
    for (std::string& warning : result.warnings) parts.push_back(std::move(warning));
    return hand_over(std::move(parts));
  } catch (const std::bad_alloc&) {
    return nullptr;  // the page reports that memory ran out
  }
}

EMSCRIPTEN_KEEPALIVE const std::uint32_t* obrantis_web_import(const char* bytes, std::size_t size,
                                                              const char* options, std::size_t options_size) {
  try {
    std::vector<std::string> choices;
    std::string_view rest(options, options_size);
    while (!rest.empty()) {
      const std::size_t end = rest.find('\0');
      choices.emplace_back(rest.substr(0, end));
      rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    }
    choices.resize(9);
    obrantis::ImportOptions chosen;
    chosen.shape = shape_named(choices[0]);
    chosen.group = choices[1];
    chosen.pool = !choices[2].empty();
    chosen.codes = choices[3];
    chosen.history = choices[4];
    chosen.count = choices[5];
    chosen.title = choices[6];
    chosen.intervals = choices[7];
    chosen.source = choices[8];
    obrantis::ImportResult result = obrantis::import_histories(std::string_view(bytes, size), chosen);
    return hand_over({"{\"status\":" + std::to_string(result.status) + "}", std::move(result.input_file),
                      std::move(result.summary), std::move(result.failure)});
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

EMSCRIPTEN_KEEPALIVE void obrantis_web_free(const std::uint32_t* parts) {
  if (parts == nullptr) return;
  delete reinterpret_cast<Block*>(static_cast<std::uintptr_t>(parts[-1]));
}
}
