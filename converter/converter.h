#pragma once
// obrantis as a library: one whole conversion of a capture-history file, in
// memory. This header is the way in for every front end (the command line,
// R, the web page, other C++ programs); it needs the standard library and core/outcome.h only.
//
// Contract of convert():
// - It takes the bytes of a capture-history file, exactly what the command
//   line reads from its input, and gives back everything a run produces.
// - It touches no file system, reads no environment, holds no global or
//   static mutable state: any number of conversions may run at once on as
//   many threads, each with its own input.
// - It throws nothing. Every outcome, failures included, is in the result.
//   Memory exhaustion gives a failed conversion whose failure is "out of
//   memory"; should even that result not fit in memory, the program ends
//   (std::terminate), as with any noexcept function.
// - Memory: the input is read where it lies, never copied whole, through a
//   64 KB block on the calling thread's stack (about 70 KB of stack in all).
//   On the heap it allocates one conversion record of about 40 KB, freed
//   before it returns, and the result's strings and vectors. These grow with
//   the number of periods and of header lines, never with the number of
//   records: about 130 KB for 60 periods and a short header, with about
//   360 KB in use at the most.
// - Time: linear in the bytes it reads. It reads to the end of the input or
//   to its 32001st capture record, whichever comes first, and no further:
//   32000 records of 60 periods (2.3 MB) take about 2 ms on a current
//   x86-64 PC.

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/outcome.h"

namespace obrantis {

/// The release, loss and recapture tallies that the cohort tables are made
/// from, as the record stage left them. States: 0 unmarked, 1 marked.
/// Periods are numbered from 1 to `periods`.
struct Tallies {
  int periods = 0;                ///< the number of periods (PERIODS); 0 when none was read
  std::int32_t records_read = 0;  ///< the records-read count the console shows
  std::string title;              ///< the title, as written in the model script, trailing blanks dropped

  /// Animals released in period i, state s (not lost there).
  std::int32_t released(int state, int period) const { return released_[index(state, period)]; }
  /// Animals caught in period i, state s and not released (lost).
  std::int32_t lost(int state, int period) const { return lost_[index(state, period)]; }
  /// The m-array: animals released in period i, state s, next caught in period j (> i).
  std::int32_t next_caught(int state, int release_period, int recapture_period) const {
    return marray_[(index(state, release_period)) * static_cast<std::size_t>(periods) +
                   static_cast<std::size_t>(recapture_period - 1)];
  }

  /// Storage, state-major then period: released_[s * periods + i - 1].
  std::vector<std::int32_t> released_;
  std::vector<std::int32_t> lost_;
  /// marray_[(s * periods + i - 1) * periods + j - 1].
  std::vector<std::int32_t> marray_;

 private:
  std::size_t index(int state, int period) const {
    return static_cast<std::size_t>(state) * static_cast<std::size_t>(periods) + static_cast<std::size_t>(period - 1);
  }
};

/// Everything one conversion produces.
struct ConversionResult {
  int status = kExitConverted;  ///< kExitConverted, kExitFormatError or kExitFailure
  std::string console;          ///< the bytes a run writes on standard output
  std::string diagnostics;      ///< the bytes it writes on standard error: warnings, then a failure's diagnostic
  std::vector<std::string> warnings;  ///< each warning's text, without the "obrantis: warning: " prefix
  std::string failure;                ///< the diagnostic of a failure or format error, without "obrantis: "; empty when none

  /// The work file's bytes. A run in a folder opens (creates) the work file
  /// first and leaves an older one as it was when it stops before the cohort
  /// tables; in memory the folder starts empty, so such a run gives an
  /// empty work file.
  std::string work_file;
  /// The model script's bytes; nothing when the run stopped before it (a run
  /// in a folder then leaves an older model script as it was).
  std::optional<std::string> model_script;

  /// The tallies; all zero (and `periods` 0) when the header could not be read.
  Tallies tallies;
};

/// Converts the capture-history file `input`. See the contract above.
ConversionResult convert(std::string_view input) noexcept;

/// Converts the capture-history file read from `input`, a stream the caller
/// opened (a file, a pipe), naming it `name` in diagnostics ("standard input"
/// when empty). The contract above holds, except that the bytes come from the
/// stream, read as the command line reads them: in blocks, no further than
/// the 32001st record.
ConversionResult convert(std::istream& input, const std::string& name = "") noexcept;

}  // namespace obrantis
