#pragma once
// Streams over text held in memory, for a conversion that touches no file.

#include <algorithm>
#include <cstring>
#include <streambuf>
#include <string>
#include <string_view>

namespace obrantis {

/// An output stream's buffer that appends to a string.
class StringText : public std::streambuf {
 public:
  explicit StringText(std::string& text) : text_(&text) {}
  /// Appends to `text` from now on.
  void retarget(std::string& text) { text_ = &text; }

 protected:
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof())) text_->push_back(traits_type::to_char_type(c));
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char* text, std::streamsize count) override {
    text_->append(text, static_cast<std::size_t>(count));
    return count;
  }

 private:
  std::string* text_;
};

/// An input stream's buffer that reads bytes it does not own; they must
/// outlive it.
class ViewSource : public std::streambuf {
 public:
  explicit ViewSource(std::string_view bytes) {
    char* begin = const_cast<char*>(bytes.data());  // only ever read
    setg(begin, begin, begin + bytes.size());
  }
};

}  // namespace obrantis
