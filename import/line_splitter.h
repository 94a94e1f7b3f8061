#pragma once
// Text cut into lines at any line end: LF, CR LF or a lone CR. Fed block by
// block; a line split between blocks is put together, and a CR LF split
// between blocks ends one line, not two.

#include <cstring>
#include <string>
#include <string_view>

namespace obrantis::import {

class LineSplitter {
 public:
  /// Calls `on_line(line)` for every line that ends in `text`, without its
  /// line end. The view lasts until `on_line` returns.
  template <typename OnLine>
  void feed(std::string_view text, OnLine&& on_line) {
    const char* p = text.data();
    const char* const end = p + text.size();
    if (p == end) return;
    if (after_cr_) {
      after_cr_ = false;
      if (*p == '\n') ++p;
    }
    while (p < end) {
      const auto* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
      const char* stop = lf != nullptr ? lf : end;
      // A CR before the LF (or the block's end) ends a line of its own unless it stands right before the LF.
      const auto* cr = static_cast<const char*>(std::memchr(p, '\r', static_cast<std::size_t>(stop - p)));
      if (cr != nullptr && !(lf != nullptr && cr + 1 == lf)) {
        emit({p, static_cast<std::size_t>(cr - p)}, on_line);
        p = cr + 1;
        if (p == end) after_cr_ = true;
        continue;
      }
      if (lf == nullptr) {
        partial_.append(p, static_cast<std::size_t>(end - p));
        // A line without end would hold the whole file in memory.
        if (partial_.size() > kMaxLine) too_long();
        return;
      }
      const char* line_end = cr != nullptr ? cr : lf;
      emit({p, static_cast<std::size_t>(line_end - p)}, on_line);
      p = lf + 1;
    }
  }

  /// The longest line read; a longer one is a runtime failure.
  static constexpr std::size_t kMaxLine = std::size_t{1} << 20;

  /// Calls `on_line` for a last line without a line end, if any.
  template <typename OnLine>
  void finish(OnLine&& on_line) {
    after_cr_ = false;
    if (partial_.empty()) return;
    std::string last = std::move(partial_);
    partial_.clear();
    on_line(std::string_view(last));
  }

 private:
  template <typename OnLine>
  void emit(std::string_view piece, OnLine& on_line) {
    if (partial_.empty()) {
      on_line(piece);
      return;
    }
    partial_.append(piece);
    std::string whole = std::move(partial_);
    partial_.clear();
    on_line(std::string_view(whole));
  }

  [[noreturn]] void too_long() const;

  std::string partial_;   ///< the start of a line whose end is not yet fed
  bool after_cr_ = false; ///< the last block ended with a CR: an LF first in the next is its pair
};

}  // namespace obrantis::import
