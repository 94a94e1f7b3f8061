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

/// The parts of an import: a JSON text (the status, the reading of every
/// column, the choice the import needs or null, the number of warnings),
/// the input file it made, the summary, the failure's diagnostic, then each
/// warning.
///
/// `options` holds pairs of texts, each ended by a NUL byte: a name, then
/// its value. The names are those of ImportOptions (shape, group, codes,
/// history, count, counts, id, occasion, occasion_by, date_order, lost,
/// title, intervals, source); the shape is histories, table or codes (empty
/// or automatic: recognised). `pool` is 0 or 1: all count columns added up.
/// An unknown name, an unknown shape or a pool other than 0 or 1 is refused
/// with status 2 and a failure naming it; nothing is imported.
const std::uint32_t* obrantis_web_import(const char* bytes, std::size_t size, const char* options,
                                         std::size_t options_size, int pool);

/// Frees a block that either call returned.
void obrantis_web_free(const std::uint32_t* parts);
}
