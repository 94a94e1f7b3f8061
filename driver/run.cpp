#include "driver/run.h"

#include <cerrno>
#include <fstream>
#include <memory>

#include "driver/conversion.h"
#include "driver/failure.h"
#include "driver/file_text.h"
#include "driver/platform.h"
#include "input/header.h"
#include "input/layout_report.h"
#include "input/records.h"
#include "script/cohorts.h"
#include "script/labels.h"
#include "script/model_catalogue.h"
#include "script/preamble.h"
#include "text/line_reader.h"
#include "text/list_directed.h"

namespace obrantis {
namespace {

/// The model script, opened (created when absent) at its step. Its text
/// goes to the file through `text`, over the file's older content; a run
/// that fails before the script is complete still leaves the lines written
/// so far in the file, and nothing after them.
class ModelScript {
 public:
  ModelScript(const std::filesystem::path& path, FileText& text) : text_(text), stream_(&text) {
    if (const int error = file_.open(path)) fail_io("create or open", kModelScriptName, error);
    text_.begin(file_);
  }
  ModelScript(const ModelScript&) = delete;
  ModelScript& operator=(const ModelScript&) = delete;
  ~ModelScript() {
    if (!written_) static_cast<void>(text_.finish());
  }

  std::ostream& text() { return stream_; }

  void close() {
    written_ = true;
    if (const int error = text_.finish()) fail_io("write", kModelScriptName, error);
    if (const int error = file_.close()) fail_io("write", kModelScriptName, error);
  }

 private:
  platform::KeptFile file_;
  FileText& text_;
  std::ostream stream_;
  bool written_ = false;
};

/// The steps of one run, in order; returns the exit status.
int convert(Conversion& conv, std::istream& in, std::ostream& out, std::ostream& err,
            const std::filesystem::path& dir) {
  const auto work_path = dir / kWorkFileName;
  const auto script_path = dir / kModelScriptName;

  // The work file is opened first and kept as it is until the cohort tables
  // are written: a run that stops before then leaves an older one unchanged.
  // The tables go through this same handle, so they land in the file this
  // run opened even if its name was taken away meanwhile.
  platform::KeptFile work;
  if (const int error = work.open(work_path)) fail_io("create or open", kWorkFileName, error);

  LineReader input(in, "standard input");
  const bool record_in_hand = read_header(conv, input, out);
  if (read_records(conv, input, record_in_hand, out, err) == RecordStageEnd::format_error) {
    flush_checked(out, "standard output");
    err << "obrantis: " << explain_format_error(conv) << '\n';
    return kExitFormatError;
  }
  write_list(out, {conv.records_read, " records read"});
  // Standard output is checked before the files are touched, so a console
  // that cannot be written leaves both files as they were.
  flush_checked(out, "standard output");

  // Both files are written through one block of text in turn.
  FileText text;
  text.begin(work);
  {
    std::ostream tables(&text);
    write_cohorts(conv, tables);
  }
  if (const int error = text.finish()) fail_io("write", kWorkFileName, error);
  if (const int error = work.close()) fail_io("write", kWorkFileName, error);

  errno = 0;
  std::ifstream cohorts(work_path, std::ios::in | std::ios::binary);
  if (!cohorts) {
    const int error = errno;  // before anything else can change it
    fail_io("re-open", kWorkFileName, error);
  }
  ModelScript script(script_path, text);
  write_preamble(conv, script.text());
  // The work file is read through the input's reader, whose block of memory
  // the input no longer needs.
  input.restart(cohorts, kWorkFileName);
  copy_cohorts(conv, input, script.text());
  cohorts.close();
  write_labels(conv, script.text());
  write_model_catalogue(conv, script.text());
  script.close();
  return kExitConverted;
}

}  // namespace

int run(std::istream& in, std::ostream& out, std::ostream& err, const std::filesystem::path& dir) {
  auto conv = std::make_unique<Conversion>();
  return run(in, out, err, dir, *conv);
}

int run(std::istream& in, std::ostream& out, std::ostream& err, const std::filesystem::path& dir,
        Conversion& conv) {
  try {
    return convert(conv, in, out, err, dir);
  } catch (const RuntimeFailure& failure) {
    out.flush();
    err << "obrantis: " << failure.what() << '\n';
    err.flush();
    return kExitFailure;
  }
}

}  // namespace obrantis
