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

/// Room for the text of the work file and then of the model script (for
/// sixty periods some 25 and 70 KB), taken at once rather than by doubling:
/// the pages of the room that the text does not reach are never touched.
/// The script's text is written over the tables' text once the tables are
/// in their file, so the run touches no more memory than the script needs.
std::ostringstream text_room() {
  std::string room;
  room.reserve(std::size_t{1} << 18);
  return std::ostringstream(std::move(room));
}

/// Empties `text` and gives it back, with the room it had.
std::ostringstream& emptied(std::ostringstream& text) {
  std::string room = std::move(text).str();
  room.clear();
  text.str(std::move(room));
  return text;
}

/// The model script, opened (created when absent) at its step. Its text is
/// gathered in memory (`text`, empty at first) and goes to the file in one
/// write when it is complete, over the file's older content
/// (KeptFile::replace). A run that fails before then still leaves the lines
/// gathered so far in the file.
class ModelScript {
 public:
  ModelScript(const std::filesystem::path& path, std::ostringstream& text) : text_(text) {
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
  platform::KeptFile file_;
  std::ostringstream& text_;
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

  std::ostringstream text = text_room();
  write_cohorts(conv, text);
  if (const int error = work.replace(text.view())) fail_io("write", kWorkFileName, error);
  if (const int error = work.close()) fail_io("write", kWorkFileName, error);

  errno = 0;
  std::ifstream cohorts(work_path, std::ios::in | std::ios::binary);
  if (!cohorts) {
    const int error = errno;  // before anything else can change it
    fail_io("re-open", kWorkFileName, error);
  }
  ModelScript script(script_path, emptied(text));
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
