// The R interface to the converter and the importer: bytes in, R values out.
// The C++ side writes nothing to the console and stops nothing; every
// outcome goes back to R, which turns failures into conditions.

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cpp11/as.hpp"
#include "cpp11/integers.hpp"
#include "cpp11/list.hpp"
#include "cpp11/protect.hpp"
#include "cpp11/raws.hpp"
#include "cpp11/strings.hpp"

#if !__has_include("converter/converter.h")
#error "the project's sources are not in src/: run 'Rscript bootstrap.R' in the package's folder first"
#endif
#include "converter/converter.h"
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

/// The bytes of the file at `path` (expanded by R), read here rather than
/// into an R vector: converting a large file costs one reading of it and no
/// R allocation of its size.
std::string read_file(const std::string& path) {
  errno = 0;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    const int error = errno;
    cpp11::stop("cannot open file '%s': %s", path.c_str(), std::strerror(error));
  }
  std::string bytes;
  // The size, where the file has one, spares the string's growing.
  if (std::fseek(file, 0, SEEK_END) == 0) {
    const long size = std::ftell(file);
    if (size > 0) bytes.reserve(static_cast<std::size_t>(size));
    std::rewind(file);
  }
  char block[1 << 16];
  std::size_t count = 0;
  while ((count = std::fread(block, 1, sizeof block, file)) > 0) bytes.append(block, count);
  const bool failed = std::ferror(file) != 0;
  const int error = errno;
  std::fclose(file);
  if (failed) cpp11::stop("cannot read file '%s': %s", path.c_str(), std::strerror(error));
  return bytes;
}

/// The R value of a conversion: every field of its result, the tallies flat.
cpp11::list converted(const obrantis::ConversionResult& result) {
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
  return out;
}

}  // namespace

/// Converts the capture-history file `input` (its bytes) in memory.
[[cpp11::register]] cpp11::list convert_bytes(cpp11::raws input) { return converted(obrantis::convert(bytes_of(input))); }

/// Converts the capture-history file at `path`.
[[cpp11::register]] cpp11::list convert_file(std::string path) { return converted(obrantis::convert(read_file(path))); }

/// Imports the file `bytes` with the choices of `obrantis import`; an empty
/// text stands for a choice not made. `source` is the file's name, for the
/// summary and the title made.
[[cpp11::register]] cpp11::list import_bytes(cpp11::raws bytes, std::string shape, std::string group, bool pool,
                                             std::string codes, std::string history, std::string count,
                                             std::string title, std::string intervals, std::string source) {
  obrantis::ImportOptions options;
  options.shape = obrantis::import_shape_named(shape).value_or(obrantis::ImportShape::automatic);
  options.group = std::move(group);
  options.pool = pool;
  options.codes = std::move(codes);
  options.history = std::move(history);
  options.count = std::move(count);
  options.title = std::move(title);
  options.intervals = std::move(intervals);
  options.source = std::move(source);
  const obrantis::ImportResult result = obrantis::import_histories(bytes_of(bytes), options);
  Texts texts;
  cpp11::writable::list out({
      "status"_nm = cpp11::as_sexp(result.status),
      "input_file"_nm = texts.whole(result.input_file),
      "summary"_nm = texts.lines(result.summary),
      "failure"_nm = texts.whole(result.failure),
  });
  out.push_back("nul_dropped"_nm = cpp11::as_sexp(texts.dropped()));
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
