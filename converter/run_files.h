#pragma once
// Where a run's two files live: a folder on disk for the command line, or
// memory for a conversion called in-process. The run's order of steps is
// written once (run_conversion) and speaks to its files through this.

#include <streambuf>

#include "text/line_reader.h"

namespace obrantis {

/// The work file and the model script of one run. Every failure is a
/// RuntimeFailure naming the file.
class RunFiles {
 public:
  virtual ~RunFiles() = default;

  /// Opens the work file, creating it when absent, without emptying it: the
  /// run's first step, before the input is read.
  virtual void open_work_file() = 0;
  /// The text of the work file, from its start; begins the cohort tables.
  virtual std::streambuf& work_file_text() = 0;
  /// Ends the work file's text, which then holds the tables alone, and closes it.
  virtual void close_work_file() = 0;
  /// Opens the work file again and restarts `reader` on all of it, so that
  /// nothing read from it later can fail: the model script, opened after
  /// this, is never touched by a run that cannot read its tables back.
  virtual void read_back_work_file(LineReader& reader) = 0;
  /// Opens the model script, creating it when absent; its text from its start.
  virtual std::streambuf& open_model_script() = 0;
  /// Ends the model script's text, which then holds this run's text alone,
  /// and closes it.
  virtual void close_model_script() = 0;
};

}  // namespace obrantis
