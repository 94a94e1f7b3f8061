// The R interface to the converter and the importer: bytes, files and
// columns in, R values out. The C++ side writes nothing to the console and
// stops nothing; every outcome goes back to R, which turns failures into
// conditions and words the importer's choices with the package's arguments.

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <istream>
#include <memory>
#include <new>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>

#include "cpp11/as.hpp"
#include "cpp11/doubles.hpp"
#include "cpp11/integers.hpp"
#include "cpp11/list.hpp"
#include "cpp11/logicals.hpp"
#include "cpp11/protect.hpp"
#include "cpp11/raws.hpp"
#include "cpp11/strings.hpp"

#if !__has_include("converter/converter.h")
#error "the project's sources are not in src/: run 'Rscript bootstrap.R' in the package's folder first"
#endif
#include "converter/converter.h"
#include "core/failure.h"
#include "import/import.h"

using namespace cpp11::literals;

namespace {

std::string_view bytes_of(const cpp11::raws& raw) {
  const SEXP data = raw;
  return {reinterpret_cast<const char*>(RAW(data)), static_cast<std::size_t>(Rf_xlength(data))};
}

bool valid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    std::uint32_t code = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      code = lead & 0x07;
    } else {
      return false;
    }
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and values above U+10FFFF are not UTF-8.
    if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
        (code >= 0xD800 && code <= 0xDFFF)) {
      return false;
    }
    i += length;
  }
  return true;
}

/// Makes R strings from the converter's bytes. The bytes go over unchanged,
/// marked UTF-8 when they are UTF-8 and left in the native encoding
/// otherwise. An R string cannot hold a NUL byte: those are left out, and
/// `dropped` says so, for R to warn.
class Texts {
 public:
  SEXP character(std::string_view text) {
    if (text.find('\0') == std::string_view::npos) return make(text);
    dropped_ = true;
    std::string kept;
    kept.reserve(text.size());
    for (const char c : text) {
      if (c != '\0') kept += c;
    }
    return make(kept);
  }

  /// One string holding all of `text`.
  cpp11::writable::strings whole(std::string_view text) {
    cpp11::writable::strings out(static_cast<R_xlen_t>(1));
    SET_STRING_ELT(out, 0, character(text));
    return out;
  }

  /// The lines of `text`, each without its line end ('\n'); a last line
  /// without one is a line too.
  cpp11::writable::strings lines(std::string_view text) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (start < text.size()) {
      const std::size_t end = text.find('\n', start);
      if (end == std::string_view::npos) {
        pieces.push_back(text.substr(start));
        break;
      }
      pieces.push_back(text.substr(start, end - start));
      start = end + 1;
    }
    return strings(pieces);
  }

  template <typename Container>
  cpp11::writable::strings strings(const Container& texts) {
    cpp11::writable::strings out(static_cast<R_xlen_t>(texts.size()));
    R_xlen_t i = 0;
    for (const auto& text : texts) SET_STRING_ELT(out, i++, character(text));
    return out;
  }

  bool dropped() const { return dropped_; }

 private:
  static SEXP make(std::string_view text) {
    return cpp11::safe[Rf_mkCharLenCE](text.data(), static_cast<int>(text.size()),
                                       valid_utf8(text) ? CE_UTF8 : CE_NATIVE);
  }

  bool dropped_ = false;
};

cpp11::writable::integers integers(const std::vector<std::int32_t>& values) {
  cpp11::writable::integers out(static_cast<R_xlen_t>(values.size()));
  for (std::size_t i = 0; i < values.size(); ++i) out[static_cast<R_xlen_t>(i)] = values[i];
  return out;
}

// ---------------------------------------------------------------------------
// Files, read as the command line reads them: block by block, so that a
// device or a FIFO is a stream like any other and memory never grows with
// the file. R's interrupt (Ctrl-C) is looked at between blocks; the read
// then fails, and R signals the interrupt.

void check_interrupt(void*) { R_CheckUserInterrupt(); }

/// Whether the user asked R to stop; the interrupt itself is left to R.
bool interrupt_pending() { return R_ToplevelExec(check_interrupt, nullptr) == FALSE; }

/// A file opened for reading, closed when it goes.
class OpenFile {
 public:
  /// Opens `path`; a folder is refused at once, as the command line refuses one.
  explicit OpenFile(const std::string& path) {
    errno = 0;
    file_ = std::fopen(path.c_str(), "rb");
    if (file_ == nullptr) {
      error_ = errno != 0 ? errno : ENOENT;
      return;
    }
    // A folder opens on some systems and fails only at its first read.
    struct stat status {};
    if (fstat(fileno(file_), &status) == 0 && S_ISDIR(status.st_mode)) error_ = EISDIR;
  }
  ~OpenFile() {
    if (file_ != nullptr) std::fclose(file_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  /// 0, or the system's reason the file could not be opened.
  int error() const { return error_; }

  /// Reads up to `size` bytes into `to`; 0 at the end. A failed read throws
  /// std::ios_base::failure with errno kept; so does an interrupt (`interrupted`).
  std::size_t read(char* to, std::size_t size) {
    if (++blocks_ % 16 == 0 && interrupt_pending()) {
      interrupted_ = true;
      errno = EINTR;
      throw std::ios_base::failure("interrupted");
    }
    const std::size_t got = std::fread(to, 1, size, file_);
    if (got == 0 && std::ferror(file_) != 0) {
      const int error = errno;
      errno = error;
      throw std::ios_base::failure("read");
    }
    return got;
  }

  bool interrupted() const { return interrupted_; }

 private:
  std::FILE* file_ = nullptr;
  int error_ = 0;
  std::uint64_t blocks_ = 0;
  bool interrupted_ = false;
};

/// The buffer of an input stream reading an OpenFile in 64 KB blocks.
class FileBlocks : public std::streambuf {
 public:
  explicit FileBlocks(OpenFile& file) : file_(file), block_(std::make_unique<char[]>(kBlock)) {}

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    const std::size_t got = file_.read(block_.get(), kBlock);
    if (got == 0) return traits_type::eof();
    setg(block_.get(), block_.get(), block_.get() + got);
    return traits_type::to_int_type(*gptr());
  }

 private:
  static constexpr std::size_t kBlock = std::size_t{1} << 16;
  OpenFile& file_;
  std::unique_ptr<char[]> block_;
};

std::string open_failure(const std::string& name, int error) {
  return "cannot open " + name + ": " + std::strerror(error);
}

/// The result of a conversion that could not start (its file cannot be opened).
obrantis::ConversionResult failed_conversion(const std::string& failure) {
  obrantis::ConversionResult result;
  result.status = obrantis::kExitFailure;
  result.failure = failure;
  result.diagnostics = "obrantis: " + failure + "\n";
  return result;
}

/// The R value of a conversion: every field of its result, the tallies flat.
cpp11::writable::list converted(const obrantis::ConversionResult& result, bool interrupted = false) {
  const obrantis::Tallies& tallies = result.tallies;
  Texts texts;
  cpp11::writable::list out({
      "status"_nm = cpp11::as_sexp(result.status),
      "console"_nm = texts.lines(result.console),
      "diagnostics"_nm = texts.lines(result.diagnostics),
      "warnings"_nm = texts.strings(result.warnings),
      "failure"_nm = texts.whole(result.failure),
      "work_file"_nm = texts.whole(result.work_file),
      "script"_nm = result.model_script ? SEXP(texts.whole(*result.model_script)) : R_NilValue,
      "title"_nm = texts.whole(tallies.title),
      "periods"_nm = cpp11::as_sexp(tallies.periods),
      "records_read"_nm = cpp11::as_sexp(static_cast<int>(tallies.records_read)),
      "released"_nm = integers(tallies.released_),
      "lost"_nm = integers(tallies.lost_),
      "marray"_nm = integers(tallies.marray_),
  });
  out.push_back("nul_dropped"_nm = cpp11::as_sexp(texts.dropped()));
  out.push_back("interrupted"_nm = cpp11::as_sexp(interrupted));
  return out;
}

// ---------------------------------------------------------------------------
// Imports.

/// The options R gives: a named character vector of ImportOptions' texts,
/// the pool flag, and how messages name each option.
obrantis::ImportOptions import_options(const cpp11::strings& given, bool pool, const cpp11::strings& words) {
  obrantis::ImportOptions options;
  const auto set = [](const cpp11::strings& values, std::string_view name, std::string& field) {
    const cpp11::strings names(values.names());
    for (R_xlen_t i = 0; i < values.size(); ++i) {
      if (std::string(names[i]) == name) field = std::string(values[i]);
    }
  };
  std::string shape;
  set(given, "shape", shape);
  options.shape = obrantis::import_shape_named(shape).value_or(obrantis::ImportShape::automatic);
  options.pool = pool;
  set(given, "group", options.group);
  set(given, "codes", options.codes);
  set(given, "history", options.history);
  set(given, "count", options.count);
  set(given, "counts", options.counts);
  set(given, "id", options.id);
  set(given, "occasion", options.occasion);
  set(given, "occasion_by", options.occasion_by);
  set(given, "date_order", options.date_order);
  set(given, "lost", options.lost);
  set(given, "title", options.title);
  set(given, "intervals", options.intervals);
  set(given, "source", options.source);
  obrantis::OptionNames& n = options.names;
  set(words, "group", n.group);
  set(words, "pool", n.pool);
  set(words, "codes", n.codes);
  set(words, "history", n.history);
  set(words, "count", n.count);
  set(words, "counts", n.counts);
  set(words, "id", n.id);
  set(words, "occasion", n.occasion);
  set(words, "occasion_by", n.occasion_by);
  set(words, "date_order", n.date_order);
  set(words, "lost", n.lost);
  set(words, "title", n.title);
  set(words, "intervals", n.intervals);
  set(words, "shape", n.shape);
  set(words, "row", n.row);
  return options;
}

cpp11::writable::list choice_value(const obrantis::ImportChoice& choice, Texts& texts) {
  std::vector<std::string_view> values;
  std::vector<std::string_view> labels;
  std::vector<std::string_view> places;
  cpp11::writable::doubles animals(static_cast<R_xlen_t>(choice.candidates.size()));
  cpp11::writable::doubles lost(static_cast<R_xlen_t>(choice.candidates.size()));
  cpp11::writable::logicals missing(static_cast<R_xlen_t>(choice.candidates.size()));
  R_xlen_t i = 0;
  for (const obrantis::ChoiceCandidate& c : choice.candidates) {
    values.push_back(c.value);
    labels.push_back(c.label);
    places.push_back(c.place);
    animals[i] = c.animals < 0 ? NA_REAL : static_cast<double>(c.animals);
    lost[i] = static_cast<double>(c.lost);
    missing[i] = c.missing_mark ? TRUE : FALSE;
    ++i;
  }
  return cpp11::writable::list({
      "kind"_nm = texts.whole(obrantis::choice_kind_name(choice.kind)),
      "subject"_nm = texts.whole(choice.subject),
      "pool"_nm = cpp11::as_sexp(choice.pool),
      "candidates"_nm = cpp11::writable::list({
          "value"_nm = texts.strings(values),
          "label"_nm = texts.strings(labels),
          "animals"_nm = animals,
          "lost"_nm = lost,
          "place"_nm = texts.strings(places),
          "missing_mark"_nm = missing,
      }),
  });
}

cpp11::writable::list reading_value(const obrantis::ImportReading& reading, Texts& texts) {
  const std::size_t n = reading.columns.size();
  cpp11::writable::integers column(static_cast<R_xlen_t>(n));
  cpp11::writable::logicals given(static_cast<R_xlen_t>(n));
  std::vector<std::string_view> names;
  std::vector<std::string_view> roles;
  std::vector<std::string_view> why;
  for (std::size_t i = 0; i < n; ++i) {
    const obrantis::ColumnReading& c = reading.columns[i];
    column[static_cast<R_xlen_t>(i)] = static_cast<int>(c.column);
    given[static_cast<R_xlen_t>(i)] = c.given ? TRUE : FALSE;
    names.push_back(c.name);
    roles.push_back(obrantis::role_name(c.role));
    why.push_back(c.why);
  }
  return cpp11::writable::list({
      "shape"_nm = texts.whole(reading.shape),
      "periods"_nm = cpp11::as_sexp(reading.periods),
      "intervals"_nm = texts.strings(reading.intervals),
      "intervals_derived"_nm = cpp11::as_sexp(reading.intervals_derived),
      "columns"_nm = cpp11::writable::list({
          "column"_nm = column,
          "name"_nm = texts.strings(names),
          "role"_nm = texts.strings(roles),
          "given"_nm = given,
          "why"_nm = texts.strings(why),
      }),
  });
}

cpp11::writable::list imported(const obrantis::ImportResult& result, bool interrupted = false) {
  Texts texts;
  cpp11::writable::list out({
      "status"_nm = cpp11::as_sexp(result.status),
      "input_file"_nm = texts.whole(result.input_file),
      "summary"_nm = texts.lines(result.summary),
      "failure"_nm = texts.whole(result.failure),
      "warnings"_nm = texts.strings(result.warnings),
      "reading"_nm = reading_value(result.reading, texts),
      "choice"_nm = result.choice ? SEXP(choice_value(*result.choice, texts)) : R_NilValue,
  });
  out.push_back("nul_dropped"_nm = cpp11::as_sexp(texts.dropped()));
  out.push_back("interrupted"_nm = cpp11::as_sexp(interrupted));
  return out;
}

obrantis::ImportResult failed_import(std::string failure) {
  obrantis::ImportResult result;
  result.status = 2;
  result.failure = std::move(failure);
  return result;
}

// ---------------------------------------------------------------------------
// Columns of a data frame, as the importer's cells. Text is read where R
// holds it; numbers and dates are written once into text kept here.

/// The texts of numbers and dates, alive for one import.
class CellTexts {
 public:
  /// The cells of `column`, an R vector; `date` says it holds days since
  /// 1970-01-01 to be written as ISO dates.
  obrantis::ImportColumn column(std::string name, SEXP values, bool date) {
    obrantis::ImportColumn out;
    out.name = std::move(name);
    const R_xlen_t n = Rf_xlength(values);
    out.cells.resize(static_cast<std::size_t>(n));
    switch (TYPEOF(values)) {
      case STRSXP:
        for (R_xlen_t i = 0; i < n; ++i) out.cells[static_cast<std::size_t>(i)] = text(STRING_ELT(values, i));
        break;
      case LGLSXP: {
        const int* v = LOGICAL(values);
        for (R_xlen_t i = 0; i < n; ++i) {
          out.cells[static_cast<std::size_t>(i)] = v[i] == NA_LOGICAL ? "NA" : v[i] != 0 ? "TRUE" : "FALSE";
        }
        break;
      }
      case INTSXP: {
        const SEXP levels = Rf_getAttrib(values, R_LevelsSymbol);
        const int* v = INTEGER(values);
        if (levels != R_NilValue && TYPEOF(levels) == STRSXP) {  // a factor: its levels' texts
          const R_xlen_t count = Rf_xlength(levels);
          for (R_xlen_t i = 0; i < n; ++i) {
            out.cells[static_cast<std::size_t>(i)] =
                v[i] == NA_INTEGER || v[i] < 1 || v[i] > count ? "NA" : text(STRING_ELT(levels, v[i] - 1));
          }
          break;
        }
        out.numbers = !date;
        Arena& arena = new_arena(static_cast<std::size_t>(n) * (date ? 10 : 6));
        std::vector<std::size_t> ends(static_cast<std::size_t>(n));
        for (R_xlen_t i = 0; i < n; ++i) {
          if (v[i] == NA_INTEGER) {
            arena.text += "NA";
          } else if (date) {
            write_date(arena.text, v[i]);
          } else {
            write_integer(arena.text, v[i]);
          }
          ends[static_cast<std::size_t>(i)] = arena.text.size();
        }
        views(arena, ends, out.cells);
        break;
      }
      case REALSXP: {
        const double* v = REAL(values);
        out.numbers = !date;
        Arena& arena = new_arena(static_cast<std::size_t>(n) * (date ? 10 : 6));
        std::vector<std::size_t> ends(static_cast<std::size_t>(n));
        for (R_xlen_t i = 0; i < n; ++i) {
          const double x = v[i];
          if (std::isnan(x)) {
            arena.text += "NA";
          } else if (date && std::isfinite(x)) {
            write_date(arena.text, static_cast<std::int64_t>(std::floor(x)));
          } else if (std::isinf(x)) {
            arena.text += x > 0 ? "Inf" : "-Inf";
          } else if (x == std::floor(x) && std::fabs(x) < 1e15) {
            write_integer(arena.text, static_cast<std::int64_t>(x));
          } else {
            char buffer[32];
            const int length = std::snprintf(buffer, sizeof buffer, "%.15g", x);
            arena.text.append(buffer, static_cast<std::size_t>(length));
          }
          ends[static_cast<std::size_t>(i)] = arena.text.size();
        }
        views(arena, ends, out.cells);
        break;
      }
      default:
        cpp11::stop("the column '%s' is neither text, numbers, dates nor TRUE/FALSE", out.name.c_str());
    }
    return out;
  }

 private:
  struct Arena {
    std::string text;
  };

  /// A cell's text in UTF-8: R's own bytes when they are ASCII or UTF-8
  /// already, else a translation R keeps until the call returns.
  static std::string_view text(SEXP cell) {
    if (cell == NA_STRING) return "NA";
    const std::string_view bytes(CHAR(cell), static_cast<std::size_t>(LENGTH(cell)));
    if (Rf_getCharCE(cell) == CE_UTF8 || Rf_getCharCE(cell) == CE_BYTES ||
        std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
      return bytes;
    }
    return Rf_translateCharUTF8(cell);
  }

  Arena& new_arena(std::size_t reserve) {
    arenas_.emplace_back();
    arenas_.back().text.reserve(reserve);
    return arenas_.back();
  }

  static void views(const Arena& arena, const std::vector<std::size_t>& ends, std::vector<std::string_view>& cells) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < ends.size(); ++i) {
      cells[i] = std::string_view(arena.text).substr(start, ends[i] - start);
      start = ends[i];
    }
  }

  static void write_integer(std::string& to, std::int64_t value) {
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    to.append(buffer, end);
  }

  /// Days since 1970-01-01 as YYYY-MM-DD (the proleptic Gregorian calendar).
  static void write_date(std::string& to, std::int64_t days) {
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t doe = days - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    if (year < 0 || year > 9999) {  // beyond four digits: written in full, for the importer to refuse
      write_integer(to, year);
      to += '-';
    } else {
      const char digits[] = {static_cast<char>('0' + year / 1000), static_cast<char>('0' + year / 100 % 10),
                             static_cast<char>('0' + year / 10 % 10), static_cast<char>('0' + year % 10), '-'};
      to.append(digits, sizeof digits);
    }
    const char rest[] = {static_cast<char>('0' + month / 10), static_cast<char>('0' + month % 10), '-',
                         static_cast<char>('0' + day / 10), static_cast<char>('0' + day % 10)};
    to.append(rest, sizeof rest);
  }

  std::deque<Arena> arenas_;
};

/// The importer's columns of `data`, a named list of R vectors; `dates`
/// marks the ones holding days to be written as dates.
std::vector<obrantis::ImportColumn> columns_of(const cpp11::list& data, const cpp11::logicals& dates,
                                               CellTexts& texts) {
  const cpp11::strings names(data.names());
  std::vector<obrantis::ImportColumn> columns;
  columns.reserve(static_cast<std::size_t>(data.size()));
  for (R_xlen_t i = 0; i < data.size(); ++i) {
    columns.push_back(texts.column(std::string(names[i]), data[i], dates[i] == TRUE));
  }
  return columns;
}

}  // namespace

/// Converts the capture-history file `input` (its bytes) in memory.
[[cpp11::register]] cpp11::list convert_bytes(cpp11::raws input) { return converted(obrantis::convert(bytes_of(input))); }

/// Converts the capture-history file at `path` (expanded by R) as the command
/// line converts a file: read as a stream, named `name` in diagnostics.
[[cpp11::register]] cpp11::list convert_file(std::string path, std::string name) {
  OpenFile file(path);
  if (file.error() != 0) return converted(failed_conversion(open_failure(name, file.error())));
  FileBlocks blocks(file);
  std::istream in(&blocks);
  obrantis::ConversionResult result = obrantis::convert(in, name);
  return converted(result, file.interrupted());
}

/// Imports the file `bytes` with the choices of `obrantis import`.
[[cpp11::register]] cpp11::list import_bytes(cpp11::raws bytes, cpp11::strings options, bool pool,
                                             cpp11::strings words) {
  return imported(obrantis::import_histories(bytes_of(bytes), import_options(options, pool, words)));
}

/// Imports the file at `path`, fed to the importer block by block as the
/// command line feeds it; `name` names it in messages.
[[cpp11::register]] cpp11::list import_file(std::string path, std::string name, cpp11::strings options, bool pool,
                                            cpp11::strings words) {
  obrantis::ImportOptions chosen = import_options(options, pool, words);
  OpenFile file(path);
  if (file.error() != 0) return imported(failed_import(open_failure(name, file.error())));
  obrantis::ImportResult result = obrantis::import_blocks(chosen, [&](char* buffer, std::size_t size) {
    try {
      return file.read(buffer, size);
    } catch (const std::ios_base::failure&) {
      const int error = errno;
      obrantis::fail("cannot read " + name + ": " + std::strerror(error));
    }
  });
  if (result.status != 0) {
    // Messages about an option or about the file itself name them already.
    const bool named = std::string_view(result.failure).starts_with("cannot ");
    if (!named) result.failure = name + ": " + result.failure;
  }
  return imported(result, file.interrupted());
}

/// Imports the columns of a data frame, `data` (a named list of vectors),
/// with the options named in `options`; with `convert`, the input file made
/// is converted too, in the same call.
[[cpp11::register]] cpp11::list import_table(cpp11::list data, cpp11::logicals dates, cpp11::strings options,
                                             cpp11::strings words, bool convert) {
  CellTexts texts;
  const std::vector<obrantis::ImportColumn> columns = columns_of(data, dates, texts);
  const obrantis::ImportResult result =
      obrantis::import_columns(columns, import_options(options, false, words));
  cpp11::writable::list out = imported(result);
  if (convert && result.status == 0) {
    out.push_back("conversion"_nm = converted(obrantis::convert(result.input_file)));
  }
  return out;
}

/// Seconds one conversion of `input` takes in C++, the mean of `times`
/// conversions: the benchmark's yardstick for the cost of going through R.
[[cpp11::register]] double convert_seconds(cpp11::raws input, int times) {
  if (times < 1) return 0.0;
  const std::string_view bytes = bytes_of(input);
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < times; ++i) static_cast<void>(obrantis::convert(bytes));
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  return elapsed.count() / times;
}
