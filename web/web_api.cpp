/*
 * Exposes conversion and import to a WebAssembly page through C entry points that return a table
 * of byte strings. Each call puts a JSON text of the result's numbers first, then the result's
 * texts in a fixed order, with its warnings last. hand_over moves them into a heap Block and
 * passes back a pointer into its address table. That pointer stays with the page until it is given
 * to obrantis_web_free, which deletes the Block and all its parts.
 */
#include "web/web_api.h"

#include <emscripten/emscripten.h>

#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "converter/converter.h"
#include "import/import.h"

namespace {

/// A result's byte strings and the table of addresses the page reads; the
/// table is what the page holds, and it leads back to its Block.
struct Block {
  // Owns the strings whose bytes the table points into; they stay put as long as the Block lives.
  std::vector<std::string> parts;
  // Word 0 is this Block's address, word 1 the part count, then an address and a length for each
  // part.
  std::vector<std::uint32_t> table;
};

// Cuts a pointer to 32 bits, the width of every word in the table.
std::uint32_t address(const void* p) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p)); }

/// Hands `parts` to the page: the table's first word is the count, the
/// word before it the Block, so obrantis_web_free finds the Block again.
const std::uint32_t* hand_over(std::vector<std::string> parts) {
  auto block = std::make_unique<Block>();
  block->parts = std::move(parts);
  // Addresses are taken after parts is moved into the Block, so they point at the strings the
  // Block keeps.
  block->table.push_back(address(block.get()));
  block->table.push_back(static_cast<std::uint32_t>(block->parts.size()));
  for (const std::string& part : block->parts) {
    block->table.push_back(address(part.data()));
    block->table.push_back(static_cast<std::uint32_t>(part.size()));
  }
  // The returned pointer skips word 0, so the page sees the count first and obrantis_web_free
  // reads word -1; with two parts the table is {block, 2, a0, n0, a1, n1} and the page gets
  // &table[1].
  return block.release()->table.data() + 1;
}

// Writes ,"name":[v0,v1,...] with a leading comma, so it must follow a field already written.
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
  // The object opens with status, so each array appended after it can start with a comma; only
  // whether a model script exists goes here, and its text travels as a part.
  std::string json = "{\"status\":" + std::to_string(result.status) +
                     ",\"modelScript\":" + (result.model_script ? "true" : "false") +
                     ",\"periods\":" + std::to_string(t.periods) + ",\"recordsRead\":" + std::to_string(t.records_read);
  append_array(json, "released", t.released_);
  append_array(json, "lost", t.lost_);
  append_array(json, "nextCaught", t.marray_);
  json += '}';
  return json;
}

/// `text` as a JSON string. Bytes of 0x80 and above pass as they are: the
/// importer's texts are UTF-8, and the page decodes the JSON as UTF-8.
void append_text(std::string& json, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  json += '"';
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      json += '\\';
      json += c;
    } else if (byte < 0x20 || byte == 0x7f) {
      json += "\\u00";
      json += kHex[byte >> 4];
      json += kHex[byte & 15];
    } else {
      json += c;
    }
  }
  json += '"';
}

void append_field(std::string& json, const char* name, std::string_view text) {
  json += '"';
  json += name;
  json += "\":";
  append_text(json, text);
}

const char* boolean(bool value) { return value ? "true" : "false"; }

/// What the import read each column as, for the page's table of columns.
void append_reading(std::string& json, const obrantis::ImportReading& reading) {
  json += "{";
  append_field(json, "shape", reading.shape);
  json += ",\"periods\":" + std::to_string(reading.periods) + ",\"intervals\":[";
  for (std::size_t k = 0; k < reading.intervals.size(); ++k) {
    if (k != 0) json += ',';
    append_text(json, reading.intervals[k]);
  }
  json += "],\"intervalsDerived\":";
  json += boolean(reading.intervals_derived);
  json += ",\"columns\":[";
  for (std::size_t k = 0; k < reading.columns.size(); ++k) {
    const obrantis::ColumnReading& column = reading.columns[k];
    if (k != 0) json += ',';
    json += "{\"column\":" + std::to_string(column.column) + ',';
    append_field(json, "name", column.name);
    json += ',';
    append_field(json, "role", obrantis::role_name(column.role));
    json += ",\"given\":";
    json += boolean(column.given);
    json += ',';
    append_field(json, "why", column.why);
    json += '}';
  }
  json += "]}";
}

/// A needed choice, for the page's controls.
void append_choice(std::string& json, const std::optional<obrantis::ImportChoice>& choice) {
  if (!choice) {
    json += "null";
    return;
  }
  json += '{';
  append_field(json, "kind", obrantis::choice_kind_name(choice->kind));
  json += ',';
  append_field(json, "subject", choice->subject);
  json += ",\"pool\":";
  json += boolean(choice->pool);
  json += ",\"candidates\":[";
  for (std::size_t k = 0; k < choice->candidates.size(); ++k) {
    const obrantis::ChoiceCandidate& candidate = choice->candidates[k];
    if (k != 0) json += ',';
    json += '{';
    append_field(json, "value", candidate.value);
    json += ',';
    append_field(json, "label", candidate.label);
    json += ",\"animals\":" + std::to_string(candidate.animals) + ",\"lost\":" + std::to_string(candidate.lost) + ',';
    append_field(json, "place", candidate.place);
    json += ",\"missingMark\":";
    json += boolean(candidate.missing_mark);
    json += '}';
  }
  json += "]}";
}

/// The numbers and the data of an import as JSON; its texts travel as bytes beside it.
std::string numbers(const obrantis::ImportResult& result) {
  std::string json = "{\"status\":" + std::to_string(result.status) + ",\"reading\":";
  append_reading(json, result.reading);
  json += ",\"choice\":";
  append_choice(json, result.choice);
  // Only the number of warnings goes in the JSON; the warnings themselves follow as separate
  // parts.
  json += ",\"warnings\":" + std::to_string(result.warnings.size()) + '}';
  return json;
}

/// A refusal of what the page asked for: nothing is imported.
obrantis::ImportResult refused(std::string failure) {
  obrantis::ImportResult result;
  // Status 2 marks the refusal; import_histories is not called, so the other fields keep their
  // default values.
  result.status = 2;
  result.failure = std::move(failure);
  return result;
}

/// Reads the page's options (name, value, name, value, ... each ended by
/// NUL) into `chosen`; the failure's text when one cannot be used.
std::optional<std::string> read_options(std::string_view rest, int pool, obrantis::ImportOptions& chosen) {
  // Pool is checked before any option, so a bad pool is reported even when the options are fine.
  if (pool != 0 && pool != 1) return "pool is " + std::to_string(pool) + ": it takes 0 or 1";
  chosen.pool = pool == 1;
  // Takes text up to the next NUL and consumes that NUL; with no NUL left it takes all the rest,
  // so a last value missing its NUL still reads.
  auto next = [&rest]() {
    const std::size_t end = rest.find('\0');
    const std::string_view text = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    return text;
  };
  while (!rest.empty()) {
    const std::string_view name = next();
    // A name at the very end gets an empty value, because next returns empty once rest is empty.
    const std::string_view value = next();
    std::string* field = nullptr;
    if (name == "shape") {
      if (value.empty() || value == "automatic") {
        chosen.shape = obrantis::ImportShape::automatic;
      } else if (const auto shape = obrantis::import_shape_named(value)) {
        chosen.shape = *shape;
      } else {
        return "unknown shape \"" + std::string(value) + "\": it takes histories, table, codes or automatic";
      }
      // Shape is handled apart because it sets an enum, and an empty value means automatic.
      continue;
    }
    // Each remaining name selects one string field; a repeated name keeps its last value, and any
    // other name ends the read with a failure.
    if (name == "group") field = &chosen.group;
    else if (name == "codes") field = &chosen.codes;
    else if (name == "history") field = &chosen.history;
    else if (name == "count") field = &chosen.count;
    else if (name == "counts") field = &chosen.counts;
    else if (name == "id") field = &chosen.id;
    else if (name == "occasion") field = &chosen.occasion;
    else if (name == "occasion_by") field = &chosen.occasion_by;
    else if (name == "date_order") field = &chosen.date_order;
    else if (name == "lost") field = &chosen.lost;
    else if (name == "title") field = &chosen.title;
    else if (name == "intervals") field = &chosen.intervals;
    else if (name == "source") field = &chosen.source;
    else return "unknown option \"" + std::string(name) + "\"";
    *field = std::string(value);
  }
  return std::nullopt;
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE const std::uint32_t* obrantis_web_convert(const char* input, std::size_t size) {
  try {
    // size bounds the input, so it need not end in NUL.
    obrantis::ConversionResult result = obrantis::convert(std::string_view(input, size));
    std::vector<std::string> parts;
    // Seven fixed parts come first in this order, then one part per warning; the page finds each
    // part by its position.
    parts.reserve(7 + result.warnings.size());
    parts.push_back(numbers(result));
    parts.push_back(std::move(result.console));
    parts.push_back(std::move(result.diagnostics));
    parts.push_back(std::move(result.work_file));
    // An absent model script still takes its slot as an empty string, so later parts keep their
    // positions; the JSON's modelScript flag tells empty from absent.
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
                                                              const char* options, std::size_t options_size,
                                                              int pool) {
  try {
    obrantis::ImportOptions chosen;
    const std::optional<std::string> wrong = read_options(std::string_view(options, options_size), pool, chosen);
    // A rejected option skips the import, and the refusal comes back through the same parts as a
    // real result.
    obrantis::ImportResult result =
        wrong ? refused(*wrong) : obrantis::import_histories(std::string_view(bytes, size), chosen);
    std::vector<std::string> parts;
    // Four fixed parts (JSON, input_file, summary, failure), then one per warning.
    parts.reserve(4 + result.warnings.size());
    parts.push_back(numbers(result));
    parts.push_back(std::move(result.input_file));
    parts.push_back(std::move(result.summary));
    parts.push_back(std::move(result.failure));
    for (std::string& warning : result.warnings) parts.push_back(std::move(warning));
    return hand_over(std::move(parts));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

EMSCRIPTEN_KEEPALIVE void obrantis_web_free(const std::uint32_t* parts) {
  // A null pointer from a failed call is accepted and ignored.
  if (parts == nullptr) return;
  // parts[-1] is word 0, the Block address hand_over stored; deleting the Block frees the table
  // and every part together, so none of them may be read afterwards.
  delete reinterpret_cast<Block*>(static_cast<std::uintptr_t>(parts[-1]));
}
}
