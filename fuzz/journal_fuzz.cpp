// Any text as a journal: it is either refused with one line naming the
// place, or taken; what was taken writes out and checks back the same, and
// the journal platform gives exactly its answers, repeats spelled out.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/record/journal.h"
#include "app/replay/journal_platform.h"

namespace {

// Each input goes through CheckJournal, then a parse and format round trip of the accepted lines,
// then a replay of their answers against a JournalPlatform. The summary from the check bounds the
// second stage and is handed to the platform; the entries parsed there say what the platform must
// answer. A mismatch ends in Fail, whose abort makes the fuzzer keep the input, while a refused
// journal with a well-formed error returns early.
[[noreturn]] void Fail(const char* what, std::string_view detail) {
  std::fprintf(stderr, "%s: %.*s\n", what, static_cast<int>(detail.size()), detail.data());
  std::abort();
}

// Past this many answers the platform check is skipped: a repeat may stand
// for billions.
constexpr uint64_t kMostAnswers = 100000;

// Asks the platform for the entry's kind and checks the answer.
void Ask(br::JournalPlatform& p, const br::JournalEntry& want) {
  const std::string expected = br::FormatJournalLine(want);
  // Starting from a copy means only the answered field can differ, so comparing the formatted
  // lines compares just what a journal line records.
  br::JournalEntry got = want;
  switch (want.kind) {
    case br::JournalKind::Tick: got.tick = p.TickCount(); break;
    case br::JournalKind::Pump: got.flag = p.PumpEvents(0); break;
    case br::JournalKind::Key: got.flag = p.KeyDown(want.key); break;
    case br::JournalKind::Random: got.random = p.Random(); break;
    case br::JournalKind::Read: got.file = p.ReadHiScoreFile(); break;
    // Compose and Save are handled by the caller, and Repeat and End never enter the answer list.
    default: Fail("not an answer", expected);
  }
  if (br::FormatJournalLine(got) != expected) Fail("platform answered otherwise", expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  br::JournalLines lines(text);
  br::JournalSummary summary;
  std::string error;
  if (!br::CheckJournal(lines, "fuzz", summary, error)) {
    if (error.rfind("fuzz:", 0) != 0) Fail("error does not name the journal", error);
    // Unsigned, so that bytes from 0x80 up are not taken for negative values below 0x20.
    for (unsigned char c : error)
      if (c < 0x20 || c == 0x7f) Fail("error is not one printable line", error);
    if (error.size() > 200) Fail("error is too long", error);
    return 0;
  }
  if (!error.empty()) Fail("success with an error", error);

  // The checked lines, parsed, written out again and checked once more.
  br::JournalLines again(text);
  std::string_view line;
  // Steps over the header, which is not an entry; the rewritten text gets its own.
  again.Next(line);
  std::vector<br::JournalEntry> entries;
  std::string rewritten = std::string(br::kJournalHeader) + "\n";
  // Stops at the last line the check counted, so text after it is not parsed.
  while (again.Number() < summary.last_line && again.Next(line) == br::JournalLines::Got::Line) {
    br::JournalEntry e;
    std::string why;
    if (!br::ParseJournalLine(line, e, why)) Fail("checked line refused", why);
    const std::string written = br::FormatJournalLine(e);
    br::JournalEntry back;
    // Compares the two written forms, not the input line, so an accepted line may be spelled
    // differently from how it is written.
    if (!br::ParseJournalLine(written, back, why) || br::FormatJournalLine(back) != written)
      Fail("written line reads back otherwise", written);
    rewritten += written + "\n";
    entries.push_back(std::move(e));
  }
  br::JournalLines rewritten_lines(rewritten);
  br::JournalSummary same;
  if (!br::CheckJournal(rewritten_lines, "rewritten", same, error))
    Fail("rewritten refused", error);
  // One line is written for each entry after the header, so the line count must come out the same.
  if (same.last_line != summary.last_line || same.has_end != summary.has_end)
    Fail("rewritten checks otherwise", rewritten);

  // The answers spelled out (as indices into entries), then asked of the
  // platform in that order; a save takes its compose lines and its result.
  std::vector<size_t> answers;
  for (size_t k = 0; k < entries.size(); ++k) {
    const br::JournalEntry& e = entries[k];
    if (e.kind == br::JournalKind::End) break;
    if (e.kind != br::JournalKind::Repeat) {
      answers.push_back(k);
      continue;
    }
    // Tested before anything is added, and in 64 bits, because twice a large count would not fit
    // in 32.
    if (answers.size() + 2 * uint64_t{e.count} > kMostAnswers) return 0;
    // A repeat stands for the last two answers, count times over: pump, tick and a repeat of 3
    // make 8 answers. The index would wrap with fewer than two answers in the list, so this relies
    // on the check refusing such a repeat.
    const size_t a = answers[answers.size() - 2], b = answers.back();
    for (uint32_t n = 0; n < e.count; ++n) {
      answers.push_back(a);
      answers.push_back(b);
    }
  }
  br::JournalLines replay_lines(text);
  br::JournalPlatform platform(replay_lines, "fuzz", summary);
  int expected_stop = 0;  // 0: none
  try {
    for (size_t i = 0; i < answers.size();) {
      const br::JournalEntry& e = entries[answers[i]];
      if (e.kind != br::JournalKind::Compose && e.kind != br::JournalKind::Save) {
        Ask(platform, e);
        ++i;
        continue;
      }
      // A save is a run of Compose entries closed by a Save. With two of them at i, composes is 2,
      // after is i + 2 and the next answer is at i + 3.
      size_t composes = 0;
      while (i + composes < answers.size() &&
             entries[answers[i + composes]].kind == br::JournalKind::Compose)
        ++composes;
      const size_t after = i + composes;
      const bool saved =
          after < answers.size() && entries[answers[after]].kind == br::JournalKind::Save;
      // Without the closing Save the call must throw. If another answer follows, or the journal
      // has its end line, the status is the other-build one; if the journal just breaks off, it is
      // cut short. It is set before the call so that the handler can compare it.
      if (!saved)
        expected_stop = after < answers.size() || summary.has_end ? br::kJournalOtherBuild
                                                                  : br::kJournalCutShort;
      size_t handed = 0;
      const bool result = platform.SaveHiScoreFile([&](const br::HiScoreFileRead& current) {
        // The entry is copied and only its file replaced by what the platform handed over, so the
        // formatted lines differ only if the file does.
        br::JournalEntry got = entries[answers[i + handed]];
        got.file = current;
        if (handed >= composes ||
            br::FormatJournalLine(got) != br::FormatJournalLine(entries[answers[i + handed]]))
          Fail("composer handed otherwise", br::FormatJournalLine(got));
        ++handed;
        return std::string();
      });
      // Has to come before the next test, which reads the Save entry at after.
      if (!saved) Fail("a save without its result went through", rewritten);
      if (handed != composes || result != entries[answers[after]].flag)
        Fail("save answered otherwise", rewritten);
      i = after + 1;
    }
    // With every answer used up, Finish may return only if the journal has its end line; otherwise
    // it must stop as cut short.
    if (!summary.has_end) expected_stop = br::kJournalCutShort;
    platform.Finish();
    if (expected_stop != 0) Fail("finished where it should have stopped", rewritten);
  } catch (const br::JournalStop& stop) {
    if (stop.status != expected_stop) Fail("stopped otherwise", stop.message);
  }
  return 0;
}
