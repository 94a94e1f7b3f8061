#pragma once
// The converter and the importer as plain C functions for the web page's
// module. Each call returns one block of byte strings that the page reads
// straight from the module's memory and then frees:
//
//   uint32 count, then `count` pairs (uint32 address, uint32 length).
//
// Bytes stay bytes: the model script and the work file reach the page
// exactly as the converter wrote them, whatever the input's encoding.

#include <cstddef>
#include <cstdint>

extern "C" {

/// The parts of a conversion, in this order: a JSON text of the numbers
/// (status, whether a model script was written, the tallies), the console
/// lines, the diagnostics, the work file, the model script, the failure's
/// diagnostic, the title, then each warning.
const std::uint32_t* obrantis_web_convert(const char* input, std::size_t size);

/// The parts of an import: a JSON text of the status, the input file it
/// made, the summary, the failure's diagnostic. `options` holds the nine
/// texts of ImportOptions, each ended by a NUL byte, in the order shape
/// (automatic, histories, table or codes), group, pool (empty or "1"),
/// codes, history, count, title, intervals, source (the file's name).
const std::uint32_t* obrantis_web_import(const char* bytes, std::size_t size, const char* options,
                                         std::size_t options_size);

/// Frees a block that either call returned.
void obrantis_web_free(const std::uint32_t* parts);
}
