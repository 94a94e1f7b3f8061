#pragma once
// Codes per period, separated by blanks, tabs or ";": "1 0 1 1 0 male".
// The history is the line's leading codes (whole numbers of any size,
// one-character marks such as ".", the marks of a missing value such as "NA",
// and the codes the --codes map names); words may follow, and end the line:
// a code after a word is a failure that names the word, never the end of the
// history.
// A count column only when --count names it, by number or by its name in a
// header row: a last number cannot be told apart from one more code.

#include <cstdint>
#include <string>
#include <vector>

#include "import/shape_reader.h"

namespace obrantis::import {

class CodesReader final : public ShapeReader {
 public:
  explicit CodesReader(ImportState& state) : state_(state) {}
  bool read(std::string_view line, long number) override;
  std::string describe() const override;
  void reading(ImportReading& reading) const override;
  /// Asks for the count column when numbers of several digits that no map reads stand among the codes.
  void finish() override;

 private:
  struct Word {
    std::string_view text;
    std::size_t column;
  };
  void split(std::string_view line);
  bool is_code(std::string_view word) const;
  void start(long number);

  ImportState& state_;
  /// Numbers of several digits no map reads, in one word column: how often, where first, a few of them.
  struct Numbers {
    std::int64_t times = 0;
    long first_line = 0;
    std::vector<std::string> examples;
    bool counts = true;  ///< every one of them could be a count
  };
  void note_number(std::size_t k, std::string_view number, long line);

  std::vector<Word> words_;
  std::vector<Numbers> numbers_;  ///< by word column
  std::size_t widest_ = 0;          ///< the most words on a line
  std::vector<std::string> names_;  ///< a header row's words, if any
  bool started_ = false;
  std::size_t leading_ = 0;  ///< codes at the start of every line (with the count, when it stands among them)
  std::size_t count_ = 0;    ///< 1-based word of the count; 0 for none
};

}  // namespace obrantis::import
