#pragma once
// A run's two files in a folder on disk, for the command line.

#include <filesystem>
#include <istream>
#include <memory>
#include <sstream>
#include <streambuf>

#include "cli/file_source.h"
#include "cli/file_text.h"
#include "cli/platform.h"
#include "converter/run_files.h"

namespace obrantis {

/// The work file and the model script in folder `dir`. The work file is
/// opened at the start and held, so the tables land in the very file the run
/// opened; it is re-opened by name and must then be that same file, a
/// regular file. Both files are written over their older content through one
/// block of text and cut after the new; a run that fails leaves what it had
/// not yet written as it was.
class FolderFiles final : public RunFiles {
 public:
  explicit FolderFiles(const std::filesystem::path& dir);
  FolderFiles(const FolderFiles&) = delete;
  FolderFiles& operator=(const FolderFiles&) = delete;
  /// A model script still open after a failure keeps the lines written so
  /// far, and nothing after them.
  ~FolderFiles() override;

  void open_work_file() override;
  std::streambuf& work_file_text() override;
  void close_work_file() override;
  void read_back_work_file(LineReader& reader) override;
  std::streambuf& open_model_script() override;
  void close_model_script() override;

 private:
  std::filesystem::path work_path_;
  std::filesystem::path script_path_;
  platform::KeptFile work_;
  platform::FileIdentity work_identity_;
  platform::ReadFile tables_;
  FileSource tables_source_{tables_};
  std::istream tables_stream_{&tables_source_};
  // The tables whole, when they are larger than the reader's block.
  std::unique_ptr<std::istringstream> gathered_;
  platform::KeptFile script_;
  bool script_open_ = false;
  FileText text_;
};

}  // namespace obrantis
