// beatrecall-replay on a journal of a real session: a first pass checks the
// whole journal, a second plays it back through the journal platform; both
// read it as a stream, so its length has no limit.
#pragma once

#include <string>
#include <string_view>

#include "app/record/journal.h"
#include "app/replay/replay.h"
#include "game/trace.h"

namespace br {

// True for an ordinary file whose first line begins "beatrecall-journal":
// the runner takes it as a journal rather than a script.
bool IsJournalFile(const std::string& path);

// The first pass over the file at path; false with one line of reason.
bool CheckJournalFile(const std::string& path, JournalSummary& summary, std::string& error);

// Plays back a checked journal, from its first line, into trace (and frames
// as RunReplay does), from the file at path, opened again for this second
// pass. Returns the exit status: RunReplay's, or kJournalCutShort or
// kJournalOtherBuild after one line on stderr.
int RunJournalReplayFile(const std::string& path, const JournalSummary& summary, Trace& trace,
                         const std::string& frames_dir,
                         const CanvasMaker& make_canvas = MakeFrameCanvas);

}  // namespace br
