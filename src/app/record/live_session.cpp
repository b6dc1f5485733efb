/*
 * Opens the journal and trace files, lends them to a ProgramRun as bare pointers, steps it to its
 * end and closes both, turning lost lines into status 1.
 */
#include "app/record/live_session.h"


namespace br {

bool LiveSession::Open(const SessionFiles& files, std::string& error) {
  if (!files.record_path.empty()) {
    journal_ = LineFile::Create(files.record_path, "journal", error);
    if (!journal_) return false;
  }
  if (!files.trace_path.empty()) {
    trace_ = LineFile::Create(files.trace_path, "trace", error);
    if (!trace_) return false;
  }
  return true;
}

std::unique_ptr<ProgramRun> LiveSession::Start(Platform& platform, Canvas& canvas,
                                               MidiOutput& midi) {
  return std::make_unique<ProgramRun>(platform, canvas, &midi, journal_.get(), trace_.get());
}

int LiveSession::Finish(ProgramRun& run, int status) {
  // End comes first, while the files still take lines. Both Close results are stored before they
  // are combined, so a failed journal does not keep the trace from being closed.
  run.End();
  const bool journal_ok = !journal_ || journal_->Close();
  const bool trace_ok = !trace_ || trace_->Close();
  if (status == 0 && !(journal_ok && trace_ok)) status = 1;
  return status;
}

int LiveSession::Run(Platform& platform, Canvas& canvas, MidiOutput& midi) {
  const std::unique_ptr<ProgramRun> run = Start(platform, canvas, midi);
  while (run->Step()) {
  }
  return Finish(*run, 0);
}

}  // namespace br
