#include "driver/run.h"

#include <cerrno>
#include <fstream>
#include <memory>
#include <sstream>

#include "driver/conversion.h"
#include "driver/failure.h"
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

/// The model script, opened (created when absent) at its step. Its text is
/// gathered in memory and goes to the file in one write when it is complete,
/// over the file's older content (KeptFile::replace). A run that fails
/// before then still leaves the lines gathered so far in the file.
class ModelScript {
 public:
  explicit ModelScript(const std::filesystem::path& path) : text_(reserved()) {
    if (const int error = file_.open(path)) fail_io("create or open", kModelScriptName, error);
  }
  ModelScript(const ModelScript&) = delete;
  ModelScript& operator=(const ModelScript&) = delete;
  ~ModelScript() {
    if (!written_) static_cast<void>(file_.replace(text_.view()));
  }

  std::ostream& text() { return text_; }

  void close() {
    written_ = true;
    if (const int error = file_.replace(text_.view())) fail_io("write", kModelScriptName, error);
    if (const int error = file_.close()) fail_io("write", kModelScriptName, error);
  }

 private:
  /// Room for the script of sixty periods, taken at once rather than by
  /// doubling: the pages of the room that the text does not reach are never
  /// touched, so memory grows only by the text itself.
  static std::string reserved() {
    std::string room;
    room.reserve(std::size_t{1} << 18);
    return room;
  }

  platform::KeptFile file_;
  std::ostringstream text_;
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

  {
    // Freed once written, so that the model script's text can reuse its memory.
    std::ostringstream tables;
    write_cohorts(conv, tables);
    if (const int error = work.replace(tables.view())) fail_io("write", kWorkFileName, error);
  }
  if (const int error = work.close()) fail_io("write", kWorkFileName, error);

  errno = 0;
  std::ifstream cohorts(work_path, std::ios::in | std::ios::binary);
  if (!cohorts) {
    const int error = errno;  // before anything else can change it
    fail_io("re-open", kWorkFileName, error);
  }
  ModelScript script(script_path);
  write_preamble(conv, script.text());
  copy_cohorts(conv, cohorts, script.text());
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
