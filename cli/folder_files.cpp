/*
 * FolderFiles owns the two files a run writes in `dir`: the work file of cohort tables and the
 * model script. One FileText serves both, so the work file's text must be finished before the
 * script is opened. The work file's identity is recorded when it is opened and compared when it is
 * read back, so a file replaced meanwhile stops the run before the script is touched. Every
 * failure is reported through fail or fail_io with the file's name.
 */
#include "cli/folder_files.h"

#include <cerrno>
#include <string>

#include "core/failure.h"
#include "core/outcome.h"

namespace obrantis {

FolderFiles::FolderFiles(const std::filesystem::path& dir)
    : work_path_(dir / kWorkFileName), script_path_(dir / kModelScriptName) {}

FolderFiles::~FolderFiles() {
  // A run that stops between opening and closing the script still writes the held block and cuts
  // the file; the error is dropped.
  if (script_open_) static_cast<void>(text_.finish());
}

void FolderFiles::open_work_file() {
  if (const int error = work_.open(work_path_)) {
    // A pipe that nobody reads cannot be opened without waiting.
    if (const auto kind = platform::kind_of(work_path_); !kind.empty() && error == ENXIO) {
      fail(std::string(kWorkFileName) + " is " + std::string(kind) +
           ", not a regular file: the cohort tables need a file of their own (remove it, or convert in another folder)");
    }
    fail_io("create or open", kWorkFileName, error);
  }
  // The tables are written and read back whole: a device or a pipe would
  // swallow them, or never end.
  if (const auto kind = work_.kind(); !kind.empty()) {
    fail(std::string(kWorkFileName) + " is " + std::string(kind) +
         ", not a regular file: the cohort tables need a file of their own (remove it, or convert in another folder)");
  }
  // Kept for read_back_work_file, which compares it with the file found at the path then.
  if (const int error = work_.identify(work_identity_)) fail_io("look at", kWorkFileName, error);
}

std::streambuf& FolderFiles::work_file_text() {
  text_.begin(work_);
  return text_;
}

void FolderFiles::close_work_file() {
  if (const int error = text_.finish()) fail_io("write", kWorkFileName, error);
  if (const int error = work_.close()) fail_io("write", kWorkFileName, error);
}

void FolderFiles::read_back_work_file(LineReader& reader) {
  if (const int error = tables_.open(work_path_)) fail_io("re-open", kWorkFileName, error);
  platform::FileIdentity identity;
  if (const int error = tables_.identify(identity)) fail_io("re-open", kWorkFileName, error);
  if (identity != work_identity_) {
    fail(std::string(kWorkFileName) +
         " was replaced while the input was read (by another run in this folder?): the file there now does not "
         "hold this run's cohort tables, so " + kModelScriptName + " was left as it was");
  }
  reader.restart(tables_stream_, kWorkFileName);
  // true when the reader's block held all the tables; otherwise the rest is gathered below.
  if (reader.read_to_end()) return;
  // Tables larger than the reader's block are gathered whole first.
  std::string whole(reader.unread());
  char block[1 << 14];
  for (;;) {
    tables_stream_.read(block, sizeof block);
    whole.append(block, static_cast<std::size_t>(tables_stream_.gcount()));
    // The bytes of a last partial read are appended before the check, so `whole` holds all that
    // was read.
    if (tables_stream_.bad()) {
      const int error = errno;
      fail_io("read", kWorkFileName, error);
    }
    if (tables_stream_.eof()) break;
  }
  // Held in a member so that the stream outlives this call while the reader keeps reading from it.
  gathered_ = std::make_unique<std::istringstream>(std::move(whole));
  reader.restart(*gathered_, kWorkFileName);
}

std::streambuf& FolderFiles::open_model_script() {
  if (const int error = script_.open(script_path_)) fail_io("create or open", kModelScriptName, error);
  text_.begin(script_);
  script_open_ = true;
  return text_;
}

void FolderFiles::close_model_script() {
  // Cleared first, so that the destructor does not finish the script a second time when a failure
  // below leaves this call.
  script_open_ = false;
  if (const int error = text_.finish()) fail_io("write", kModelScriptName, error);
  if (const int error = script_.close()) fail_io("write", kModelScriptName, error);
}

}  // namespace obrantis
