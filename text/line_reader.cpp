#include "text/line_reader.h"

namespace obrantis {

LineReader::LineReader(std::istream& in, std::string source) : in_(in), source_(std::move(source)) {}

bool LineReader::read(std::span<char>) { return false; }

bool LineReader::fill() { return false; }

}  // namespace obrantis
