/*
 * Turns a file's bytes, given in chunks, into UTF-8 text. The first calls hold bytes until four
 * have come, or the input ends, and then settle the encoding from a byte-order mark. UTF-32 marks
 * fail, UTF-8 passes through unchanged, and UTF-16 in either byte order is converted unit by unit.
 * Between chunks, held_ keeps a trailing odd byte and high_surrogate_ keeps a high surrogate still
 * waiting for its low half; finish fails if either is left. A view into output_ is replaced by the
 * next call.
 */
#include "import/text_decoder.h"

#include <string>
#include <string_view>

#include "core/failure.h"

namespace obrantis::import {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";
// These marks are given with explicit sizes because they contain zero bytes.
constexpr std::string_view kUtf32LeMark{"\xFF\xFE\x00\x00", 4};
constexpr std::string_view kUtf32BeMark{"\x00\x00\xFE\xFF", 4};

// Encodes one code point in one to four bytes by its range; e.g. U+00E9 becomes 0xC3 0xA9.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

[[noreturn]] void fail_utf16(const std::string& what) {
  fail("the file is UTF-16 text with " + what +
       ": save it again as UTF-8 or UTF-16 text from the program that wrote it");
}

/// A UTF-16 code unit as four hexadecimal digits, e.g. "D83D".
std::string hex_unit(char32_t unit) {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  std::string text;
  // Shifts of 12, 8, 4 and 0 give four digits, highest first: 0xD83D becomes "D83D".
  for (int shift = 12; shift >= 0; shift -= 4) text += kDigits[(unit >> shift) & 0xF];
  return text;
}

/// An unpaired high surrogate, and what came in place of its low surrogate.
[[noreturn]] void fail_unpaired_high(char32_t high, const std::string& instead) {
  fail_utf16("an unpaired surrogate (the high surrogate " + hex_unit(high) + " " + instead +
             ", where a low surrogate DC00-DFFF must follow it)");
}

}  // namespace

std::string_view TextDecoder::encoding() const {
  switch (encoding_) {
    case Encoding::unknown: return "";
    case Encoding::utf8: return "UTF-8";
    case Encoding::utf8_mark: return "UTF-8 with a byte-order mark";
    case Encoding::utf16le: return "UTF-16LE";
    case Encoding::utf16be: return "UTF-16BE";
  }
  return "";
}

std::string_view TextDecoder::start(std::string_view bytes, bool at_end) {
  held_.append(bytes);
  // A mark needs up to four bytes to be told apart from the others.
  if (held_.size() < 4 && !at_end) return {};
  const std::string_view first = held_;
  // The UTF-32LE mark begins with the UTF-16LE mark, so it must be tested before the UTF-16 marks.
  if (first.starts_with(kUtf32LeMark) || first.starts_with(kUtf32BeMark)) {
    fail("the file is UTF-32 text: save it as UTF-8 or UTF-16 text and import it again");
  }
  std::size_t mark = 0;
  if (first.starts_with(kUtf8Mark)) {
    encoding_ = Encoding::utf8_mark;
    mark = kUtf8Mark.size();
  } else if (first.starts_with(kUtf16LeMark)) {
    encoding_ = Encoding::utf16le;
    mark = 2;
  } else if (first.starts_with(kUtf16BeMark)) {
    encoding_ = Encoding::utf16be;
    mark = 2;
  } else {
    encoding_ = Encoding::utf8;
  }
  // The mark is dropped. Bytes past it from the same chunk are decoded with the rest.
  std::string rest = held_.substr(mark);
  held_.clear();
  if (encoding_ == Encoding::utf16le || encoding_ == Encoding::utf16be) return from_utf16(rest, at_end);
  output_ = std::move(rest);
  return output_;
}

std::string_view TextDecoder::from_utf16(std::string_view bytes, bool at_end) {
  output_.clear();
  std::string_view in = bytes;
  std::string joined;
  // A byte held from the previous chunk goes in front of this one so their units line up.
  if (!held_.empty()) {
    joined = held_;
    joined.append(bytes);
    held_.clear();
    in = joined;
  }
  const bool little = encoding_ == Encoding::utf16le;
  std::size_t i = 0;
  for (; i + 1 < in.size(); i += 2) {
    const auto a = static_cast<unsigned char>(in[i]);
    const auto b = static_cast<unsigned char>(in[i + 1]);
    // The byte order decides the unit: little-endian bytes 0x41 0x00 give 0x0041.
    const char32_t unit = little ? (char32_t{b} << 8 | a) : (char32_t{a} << 8 | b);
    if (high_surrogate_ != 0) {
      if (unit < 0xDC00 || unit > 0xDFFF) fail_unpaired_high(high_surrogate_, "followed by " + hex_unit(unit));
      // A surrogate pair joins into one code point: D83D then DE00 gives 0x10000 + (0x3D << 10) +
      // 0x200 = 0x1F600.
      append_utf8(output_, 0x10000 + ((high_surrogate_ - 0xD800) << 10) + (unit - 0xDC00));
      high_surrogate_ = 0;
    } else if (unit >= 0xD800 && unit <= 0xDBFF) {
      high_surrogate_ = unit;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      fail_utf16("an unpaired surrogate (the low surrogate " + hex_unit(unit) +
                 " with no high surrogate D800-DBFF before it)");
    } else {
      append_utf8(output_, unit);
    }
  }
  // An odd trailing byte waits for the next chunk.
  held_.assign(in.substr(i));
  if (at_end && !held_.empty()) fail_utf16("an odd number of bytes");
  if (at_end && high_surrogate_ != 0) fail_unpaired_high(high_surrogate_, "at the end of the file");
  return output_;
}

std::string_view TextDecoder::decode(std::string_view bytes) {
  switch (encoding_) {
    case Encoding::unknown: return start(bytes, false);
    case Encoding::utf8:
    // Once the encoding is settled as UTF-8, each chunk is returned as the caller's own bytes,
    // without copying.
    case Encoding::utf8_mark: return bytes;
    case Encoding::utf16le:
    case Encoding::utf16be: return from_utf16(bytes, false);
  }
  return bytes;
}

std::string_view TextDecoder::finish() {
  switch (encoding_) {
    // A file shorter than four bytes has its encoding settled only here.
    case Encoding::unknown: return start({}, true);
    case Encoding::utf16le:
    case Encoding::utf16be: return from_utf16({}, true);
    // UTF-8 holds nothing back, so nothing is left to return.
    default: return {};
  }
}

}  // namespace obrantis::import
