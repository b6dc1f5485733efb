/*
 * Each interface is either passed through as given or wrapped in a recorder kept in this object,
 * and the host is built from the results before the program is stepped until Step returns false
 * and the journal is closed.
 */
#include "app/record/program_run.h"

namespace br {

Platform& ProgramRun::Recorded(std::optional<RecordingPlatform>& r, Platform& p, Trace* journal) {
  if (journal == nullptr) return p;
  return r.emplace(p, journal);
}

MidiOutput& ProgramRun::Traced(std::optional<RecordingMidiOutput>& r, MidiOutput* m, Trace* trace) {
  if (trace == nullptr) return *m;
  return m != nullptr ? r.emplace(*m, *trace) : r.emplace(*trace);
}

Canvas& ProgramRun::Traced(std::optional<RecordingCanvas>& r, Canvas& c, Trace* trace) {
  if (trace == nullptr) return c;
  return r.emplace(c, *trace);
}

// With neither a device nor a trace the silent output is used, so Traced does not dereference
// null; with a trace alone, null goes through and picks the recorder without a device. The
// optionals are declared before host_, because its initialiser fills them and keeps references to
// what they hold.
ProgramRun::ProgramRun(Platform& platform, Canvas& canvas, MidiOutput* midi, Trace* journal,
                       Trace* trace)
    : host_{Recorded(recorder_, platform, journal), Traced(canvas_, canvas, trace),
            Traced(midi_, midi != nullptr || trace != nullptr ? midi : &silent_, trace), trace},
      program_(host_, g_, hi_) {}

int ProgramRun::Run() {
  while (program_.Step()) {
  }
  End();
  return 0;
}

void ProgramRun::End() {
  if (recorder_) recorder_->End();
}

}  // namespace br
