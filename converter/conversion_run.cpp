#include "converter/conversion_run.h"

#include "core/failure.h"
#include "core/outcome.h"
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

int convert(Conversion& conv, std::istream& in, std::ostream& out, std::ostream& err, RunFiles& files,
            const std::string& input_name) {
  // The work file is opened first and kept as it is until the cohort tables
  // are written: a run that stops before then leaves an older one unchanged.
  files.open_work_file();

  LineReader input(in, input_name);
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
    std::ostream tables(&files.work_file_text());
    write_cohorts(conv, tables);
  }
  files.close_work_file();

  // The work file is read back through the input's reader, whose block of
  // memory the input no longer needs, before the model script is opened.
  files.read_back_work_file(input);
  std::ostream script(&files.open_model_script());
  write_preamble(conv, script);
  copy_cohorts(conv, input, script);
  write_labels(conv, script);
  write_model_catalogue(conv, script);
  files.close_model_script();
  return kExitConverted;
}

}  // namespace

int run_conversion(Conversion& conv, std::istream& in, std::ostream& out, std::ostream& err, RunFiles& files,
                   const std::string& input_name) {
  try {
    return convert(conv, in, out, err, files, input_name);
  } catch (const RuntimeFailure& failure) {
    out.flush();
    err << "obrantis: " << failure.what() << '\n';
    err.flush();
    return kExitFailure;
  }
}

}  // namespace obrantis
