/*
 * Runs one conversion in a folder: each overload builds a FolderFiles for `dir` and hands it, with
 * a Conversion record, to run_conversion, whose status it returns.
 */
#include "cli/folder_run.h"

#include <memory>

#include "cli/folder_files.h"
#include "converter/conversion_run.h"

namespace obrantis {

int run(std::istream& in, std::ostream& out, std::ostream& err, const std::filesystem::path& dir) {
  // Delegates to the overload that takes a record, giving it a fresh one as that overload
  // requires.
  auto conv = std::make_unique<Conversion>();
  return run(in, out, err, dir, *conv);
}

int run(std::istream& in, const std::string& input_name, std::ostream& out, std::ostream& err,
        const std::filesystem::path& dir) {
  auto conv = std::make_unique<Conversion>();
  FolderFiles files(dir);
  return run_conversion(*conv, in, out, err, files, input_name);
}

int run(std::istream& in, std::ostream& out, std::ostream& err, const std::filesystem::path& dir,
        Conversion& conv) {
  FolderFiles files(dir);
  return run_conversion(conv, in, out, err, files);
}

}  // namespace obrantis
