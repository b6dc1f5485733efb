// The best list file: its encoding, its layout, damaged files, and saves that
// fail without losing the old list. Every test works in a fresh directory.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "store/hiscore_codec.h"
#include "store/hiscore_file.h"
#include "store/hiscore_text.h"

namespace br {
namespace {

namespace fs = std::filesystem;
using Entries = std::array<int32_t, 18>;

// The table's characters at the given positions, counted from 1.
std::string AtPositions(const std::vector<int>& positions) {
  // Positions run from 1 to 36, so 35 is index 34. The checked at() throws for 0 or 37 instead of
  // reading past the table.
  std::string s;
  for (int p : positions) s += ScrambleTable.at(static_cast<size_t>(p - 1));
  return s;
}

// Goes through the same two steps as the store, value to binary digits to table characters, so
// tests that build files with it rely on EncodingTest for the characters themselves.
std::string Field(int32_t v) { return ScrambleDigits(ToBinaryDigits(v)); }

// The eighteen entries in the order of the file: per mode its scores, then its levels.
Entries EntriesOf(const HiScoreTable& t) {
  // Six entries per mode: mode 1's score at rank 2 is entry 1 * 6 + 2 = 8, and its level at that
  // rank is entry 1 * 6 + 3 + 2 = 11.
  Entries e{};
  for (int mode = 0; mode < 3; ++mode) {
    for (int rank = 0; rank < 3; ++rank) {
      e[mode * 6 + rank] = t.HiScore[mode][rank];
      e[mode * 6 + 3 + rank] = t.HiLevel[mode][rank];
    }
  }
  return e;
}

// The inverse of EntriesOf and bound to the same index formula: change one without the other and
// the round trips below compare the wrong entries.
HiScoreTable TableWith(const Entries& e) {
  HiScoreTable t;
  for (int mode = 0; mode < 3; ++mode) {
    for (int rank = 0; rank < 3; ++rank) {
      t.HiScore[mode][rank] = e[mode * 6 + rank];
      t.HiLevel[mode][rank] = e[mode * 6 + 3 + rank];
    }
  }
  return t;
}

// Distinct values, the largest one included, so that a misplaced entry shows.
const Entries kSample = {98765, 4321, 480, 12, 7, 3, 2147483647, 1000, 0,
                         40, 9, 1, 65536, 65535, 2, 300, 255, 5};

// The layout that HiScoreText gives: three fields a line, with commas between them and CR LF at
// the end.
std::string SampleText() { return HiScoreText(TableWith(kSample)); }

// The file's text with a separator between its eighteen fields.
std::string SampleJoined(const std::string& separator) {
  // The separator goes between fields only, not before the first or after the last. With an empty
  // separator the size is the sum of the field lengths, which the round-trip test uses.
  std::string s;
  for (size_t k = 0; k < kSample.size(); ++k) s += (k ? separator : "") + Field(kSample[k]);
  return s;
}

// Gives each test a new directory of its own and the path of a list in it that does not exist yet.
// A test that needs a file there makes it itself, so leftovers of one test cannot help or spoil
// another.
class StoreFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* base = std::getenv("TMPDIR");
    // An unset and an empty TMPDIR both fall back to /tmp. mkdtemp replaces the X's in place, so
    // after the call pattern holds the real directory name.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/br-store-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    path_ = (dir_ / "hiscore.sav").string();
  }
  void TearDown() override {
    // The error_code forms report through ec instead of throwing, so a clean-up that fails does
    // not turn into an exception out of TearDown.
    std::error_code ec;
    fs::permissions(dir_, fs::perms::all, ec);
    fs::remove_all(dir_, ec);
  }

  // ASSERT_TRUE needs a function returning void, and on failure it leaves only this helper: the
  // calling test goes on, marked as failed.
  static void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    ASSERT_TRUE(out.good()) << path;
  }
  // A file that cannot be opened reads as an empty string, so a comparison with nonempty expected
  // bytes also fails when the file is gone.
  static std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Includes whatever a save left beside the list, so comparing with just "hiscore.sav" also
  // proves that no temporary remains. As a set, it does not depend on the directory's order.
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.insert(entry.path().filename().string());
    return names;
  }

  fs::path dir_;
  std::string path_;
};

// Runs fn in a child process and gives its exit code (-1 if it died).
int InChild(const std::function<int()>& fn) {
  // Output still buffered at the fork would exist in both processes and could be printed twice.
  std::fflush(nullptr);
  const pid_t pid = fork();
  // _exit skips the exit handlers and static destructors that belong to the parent. A failed
  // EXPECT in the child would not reach the parent's results, so fn has to tell its outcome by its
  // return value, of which the low eight bits arrive.
  if (pid == 0) _exit(fn());
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Permission bits do not stop root, so a child that must be refused access
// gives up root first. 77: no way to become an ordinary user.
constexpr int kCannotDropRoot = 77;
// For use in a child only, since the process cannot become root again. The group goes first: once
// setuid has given up root, setgid would be refused. An ordinary user counts as dropped already.
bool DropRoot() {
  if (geteuid() != 0) return true;
  return setgid(65534) == 0 && setuid(65534) == 0;
}

TEST(ScrambleTableTest, KeepsTheRulesOfTheFile) {
  ASSERT_EQ(ScrambleTable.size(), 36u);
  // Commas separate fields, and characters 33 to 126 leave out blanks and control characters, line
  // ends among them. Neighbours must differ because a digit's 0 and 1 stand at adjacent positions:
  // were the two equal, the stored character could not be decoded.
  for (size_t i = 0; i < ScrambleTable.size(); ++i) {
    const char c = ScrambleTable[i];
    EXPECT_TRUE(c >= 33 && c <= 126) << "position " << i + 1;
    EXPECT_NE(c, ',') << "position " << i + 1;
    EXPECT_NE(c, '"') << "position " << i + 1;
    if (i > 0) {
      EXPECT_NE(c, ScrambleTable[i - 1]) << "positions " << i << " and " << i + 1;
    }
  }
}

// With n digits, digit i (from 0) is stored as the character at position 36 - n + i, plus one if
// the digit is 1. For 5, "101", that gives 33 + 1 = 34, 34 + 0 = 34 and 35 + 1 = 36. The last
// digit thus lands on 35 or 36 whatever the length.
TEST(EncodingTest, ValuesGoThroughBinaryDigitsToTablePositions) {
  // Thirty-one ones start at 36 - 31 + 0 + 1 = 6 and climb by one per digit up to 36.
  std::vector<int> all_from_6;
  for (int p = 6; p <= 36; ++p) all_from_6.push_back(p);
  const struct {
    int32_t value;
    std::string digits;
    std::vector<int> positions;
  } cases[] = {
      {0, "0", {35}},
      {1, "1", {36}},
      {2, "10", {35, 35}},
      {3, "11", {35, 36}},
      {5, "101", {34, 34, 36}},
      {480, "111100000", {28, 29, 30, 31, 31, 32, 33, 34, 35}},
      {2147483647, std::string(31, '1'), all_from_6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(ToBinaryDigits(c.value), c.digits);
    EXPECT_EQ(ScrambleDigits(c.digits), AtPositions(c.positions));
    EXPECT_EQ(UnscrambleDigits(AtPositions(c.positions)), c.digits);
    EXPECT_EQ(FromBinaryDigits(c.digits), c.value);
  }
}

// INT32_MIN is tried as well because it has no positive counterpart in 32 bits; negating it would
// overflow.
TEST(EncodingTest, NegativeValueIsStoredAsZero) {
  EXPECT_EQ(ToBinaryDigits(-7), "0");
  EXPECT_EQ(ToBinaryDigits(INT32_MIN), "0");
}

TEST(EncodingTest, StoredTextThatDoesNotDecodeGivesTheMark) {
  // A three-character field allows positions 33 or 34 first, 34 or 35 next and 35 or 36 last. The
  // cases below break one of these places, the length, or the rule that nothing is trimmed or
  // unquoted.
  const std::string five = AtPositions({34, 34, 36});
  const struct {
    const char* what;
    std::string stored;
  } cases[] = {
      {"empty", ""},
      {"last character neither candidate", five.substr(0, 2) + ScrambleTable[0]},
      {"first character neither candidate", AtPositions({35}) + five.substr(1)},
      {"one character too long", std::string(ScrambleTable)},
      {"blank in front", " " + five},
      {"quoted", "\"" + five + "\""},
  };
  // The mark is no binary digit, so it cannot be confused with a decoded value; FromBinaryDigits
  // turns it into 0.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(UnscrambleDigits(c.stored), ">");
  }
  // Letters compare exactly: 'q' and 'Q' are different characters.
  ASSERT_EQ(ScrambleTable[34], 'q');
  // A lone 'q' is position 35 and decodes to "0", so a comparison that ignored case would accept
  // "Q" as a zero.
  EXPECT_EQ(UnscrambleDigits("Q"), ">");
}

// Thirty-five digits are the most the table can hold: the first one, a 0, lands on position 1. A
// 36th digit would need position 0. The leading zeros survive decoding and do not change the value
// 5.
TEST(EncodingTest, LongestFieldStillDecodes) {
  const std::string digits = std::string(32, '0') + "101";
  const std::string stored = ScrambleDigits(digits);
  ASSERT_EQ(stored.size(), 35u);
  EXPECT_EQ(UnscrambleDigits(stored), digits);
  EXPECT_EQ(FromBinaryDigits(UnscrambleDigits(stored)), 5);
}

// The limit is on the value, not on the number of digits: forty zeros and "11" still give 3, while
// 2^31, one past INT32_MAX, gives 0 rather than wrapping to a negative number. In "1>1" the middle
// place adds nothing: 4 + 0 + 1 = 5.
TEST(EncodingTest, FromBinaryDigitsStaysInTheSigned32BitRange) {
  const struct {
    std::string digits;
    int32_t value;
  } cases[] = {
      {">", 0},
      {"", 0},
      {"0", 0},
      {"0000101", 5},
      {"1>1", 5},  // a non-digit counts as 0
      {std::string(31, '1'), INT32_MAX},
      {"1" + std::string(31, '0'), 0},  // 2^31
      {std::string(35, '1'), 0},
      {std::string(40, '0') + "11", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.digits);
    EXPECT_EQ(FromBinaryDigits(c.digits), c.value);
  }
}

// Storing is strict where reading is lenient: a wrong digit string here is a program error, not a
// damaged file. Thirty-six zeros would need position 0, an empty string has no digit to store, and
// '2' is not a binary digit. EXPECT_DEATH runs each call in a child and matches its stderr.
TEST(EncodingDeathTest, DigitsWithoutAPlaceInTheTableStopTheProgram) {
  EXPECT_DEATH(ScrambleDigits(std::string(36, '0')), "cannot store");
  EXPECT_DEATH(ScrambleDigits(""), "cannot store");
  EXPECT_DEATH(ScrambleDigits("102"), "cannot store");
}

TEST_F(StoreFileTest, AllZeroListIsSixLinesOfThreeZeroFields) {
  ASSERT_TRUE(SaveHiScores(HiScoreTable{}, path_));
  // Zero is the single digit "0", stored at position 35, index 34. A line is then three
  // characters, two commas and CR LF, 7 bytes, and six lines make 42.
  const std::string zero(1, ScrambleTable[34]);
  std::string expected;
  for (int line = 0; line < 6; ++line) expected += zero + "," + zero + "," + zero + "\r\n";
  EXPECT_EQ(ReadBytes(path_), expected);
  EXPECT_EQ(ReadBytes(path_).size(), 42u);
}

TEST_F(StoreFileTest, LinesHoldEachModesScoresThenItsLevels) {
  // Each of the six lines gets exactly one nonzero value, each different, so swapped modes, ranks
  // or a mix-up of scores and levels would show in the comparison.
  HiScoreTable t;
  t.HiScore[0][1] = 1;
  t.HiLevel[0][2] = 2;
  t.HiScore[1][0] = 3;
  t.HiLevel[1][1] = 5;
  t.HiScore[2][2] = 480;
  t.HiLevel[2][0] = 2147483647;
  ASSERT_TRUE(SaveHiScores(t, path_));

  std::vector<std::vector<std::string>> lines;
  std::istringstream in(ReadBytes(path_));
  for (std::string line; std::getline(in, line);) {
    ASSERT_FALSE(line.empty());
    ASSERT_EQ(line.back(), '\r');
    // getline splits at LF only, so the CR is still there and would otherwise become part of the
    // line's third field.
    line.pop_back();
    std::vector<std::string> fields;
    std::istringstream fin(line);
    for (std::string f; std::getline(fin, f, ',');) fields.push_back(f);
    lines.push_back(fields);
  }
  const std::string z = Field(0);
  const std::vector<std::vector<std::string>> expected = {
      {z, Field(1), z}, {z, z, Field(2)}, {Field(3), z, z},
      {z, Field(5), z}, {z, z, Field(480)}, {Field(2147483647), z, z},
  };
  EXPECT_EQ(lines, expected);
}

TEST_F(StoreFileTest, LoadGivesBackWhatWasSavedAndSavesTheSameBytes) {
  ASSERT_TRUE(SaveHiScores(TableWith(kSample), path_));
  const std::string first = ReadBytes(path_);
  // The 24 bytes besides the fields are two commas and CR LF on each of six lines: 6 * 4.
  EXPECT_EQ(first.size(), 24 + SampleJoined("").size());

  HiScoreTable loaded;
  LoadHiScores(loaded, path_);
  EXPECT_EQ(EntriesOf(loaded), kSample);

  // Saving the loaded table must give the same bytes, so a list that is loaded and saved over and
  // over does not drift.
  ASSERT_TRUE(SaveHiScores(loaded, path_));
  EXPECT_EQ(ReadBytes(path_), first);
  EXPECT_EQ(Names(), std::set<std::string>{"hiscore.sav"});
}

TEST_F(StoreFileTest, SaveReplacesTheOldList) {
  ASSERT_TRUE(SaveHiScores(TableWith(kSample), path_));
  Entries other{};
  // Entry 4 is mode 0's level at rank 1. The table loaded into starts as the sample, so any old
  // value the new file failed to replace would show.
  other[4] = 77;
  ASSERT_TRUE(SaveHiScores(TableWith(other), path_));
  HiScoreTable loaded = TableWith(kSample);
  LoadHiScores(loaded, path_);
  EXPECT_EQ(EntriesOf(loaded), other);
  EXPECT_EQ(Names(), std::set<std::string>{"hiscore.sav"});
}

// Every case starts from a table of 99s, so that an entry the file does not
// give is seen to become 0 rather than to keep its value.
TEST(LoadFromBytesTest, DamagedTextsReadFieldByField) {
  Entries shifted{};  // what the sample reads as with one empty field in front
  // An empty field takes a place and reads as 0: entry 0 becomes 0, entry 1 becomes 98765, and the
  // sample's last value, 5, falls off the end.
  for (size_t k = 1; k < 18; ++k) shifted[k] = kSample[k - 1];
  auto sample_with = [](std::initializer_list<std::pair<size_t, int32_t>> changes) {
    Entries e = kSample;
    for (auto [k, v] : changes) e[k] = v;
    return e;
  };
  // What follows the second field: the third one with its comma, then lines two to six untouched.
  // Most cases below put a good first field and a damaged second one before it, so only entry 1,
  // normally 4321, may change.
  const std::string rest_of_line1 = "," + Field(kSample[2]) + "\r\n" + SampleText().substr(SampleText().find('\n') + 1);
  const std::string five = Field(5);
  const struct {
    const char* what;
    std::string text;
    Entries expected;
  } cases[] = {
      {"well formed", SampleText(), kSample},
      {"all in one line", SampleJoined(","), kSample},
      {"one field a line", SampleJoined("\r\n"), kSample},
      {"lone LF line ends", SampleJoined("\n"), kSample},
      {"lone CR line ends", SampleJoined("\r"), kSample},
      {"text after the eighteenth field", SampleText() + "junk,@,@\r\n@\r\n", kSample},
      {"empty text", "", Entries{}},
      {"bad character",
       Field(kSample[0]) + "," + Field(kSample[1]).substr(1) + "~" + rest_of_line1,
       sample_with({{1, 0}})},
      {"empty field", Field(kSample[0]) + "," + rest_of_line1, sample_with({{1, 0}})},
      {"blank before a field", Field(kSample[0]) + ", " + five + rest_of_line1, sample_with({{1, 0}})},
      {"blank after a field", Field(kSample[0]) + "," + five + " " + rest_of_line1, sample_with({{1, 0}})},
      {"quoted field", Field(kSample[0]) + ",\"" + five + "\"" + rest_of_line1, sample_with({{1, 0}})},
      {"35 characters", Field(kSample[0]) + "," + ScrambleDigits(std::string(32, '0') + "101") + rest_of_line1,
       sample_with({{1, 5}})},
      {"36 characters", Field(kSample[0]) + "," + std::string(ScrambleTable) + rest_of_line1,
       sample_with({{1, 0}})},
      {"2^31", Field(kSample[0]) + "," + ScrambleDigits("1" + std::string(31, '0')) + rest_of_line1,
       sample_with({{1, 0}})},
      {"empty line in front", "\r\n" + SampleText(), shifted},
      {"short file", SampleText().substr(0, SampleText().find('\n') + 1),
       Entries{kSample[0], kSample[1], kSample[2]}},
      {"ends inside a line", Field(kSample[0]) + "," + Field(kSample[1]), Entries{kSample[0], kSample[1]}},
      {"NUL inside a field", five + std::string(1, '\0') + "," + five, Entries{0, 5}},
      {"binary garbage", std::string("\x00\xff\x80,\x1b\r\x01\x7f", 8), Entries{}},
  };
  // The bytes are decoded straight from memory, so these cases test the parsing without any file
  // behind it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HiScoreTable t;
    Entries nines;
    nines.fill(99);
    t = TableWith(nines);
    LoadHiScoresFromBytes(t, c.text);
    EXPECT_EQ(EntriesOf(t), c.expected);
  }
}

TEST_F(StoreFileTest, HugeFileIsReadOnlyAsFarAsItsFields) {
  // Well-formed fields, then 64 MiB of NUL bytes (sparse, so cheap to make).
  WriteBytes(path_, SampleText());
  // The NUL bytes come after the eighteenth field, so they must not change the result.
  ASSERT_EQ(truncate(path_.c_str(), off_t{1} << 26), 0);
  HiScoreTable t;
  LoadHiScores(t, path_);
  EXPECT_EQ(EntriesOf(t), kSample);

  // A first field of a megabyte: it reads 0, and so does everything behind
  // it, which lies past the prefix that a load reads at all.
  WriteBytes(path_, std::string(1 << 20, ScrambleTable[34]) + "," + SampleText());
  // Starting from the sample makes the zeros meaningful: they can only come from the load.
  t = TableWith(kSample);
  LoadHiScores(t, path_);
  EXPECT_EQ(EntriesOf(t), Entries{});
}

TEST_F(StoreFileTest, ExistsOnlyForAnOrdinaryFile) {
  EXPECT_FALSE(HiScoreFileExists(path_));
  fs::create_directory(path_);
  EXPECT_FALSE(HiScoreFileExists(path_));
  fs::remove(path_);
  // An empty file counts as existing: the question is what kind of thing stands at the path, not
  // whether it holds a readable list.
  WriteBytes(path_, "");
  EXPECT_TRUE(HiScoreFileExists(path_));
}

// Unlike an empty text, which sets all eighteen entries to 0, a missing file leaves the table as
// the caller had it.
TEST_F(StoreFileTest, NoFileLeavesTheTable) {
  HiScoreTable t = TableWith(kSample);
  LoadHiScores(t, path_);
  EXPECT_EQ(EntriesOf(t), kSample);
}

TEST_F(StoreFileTest, DirectoryAtThePathIsNeitherReadNorReplaced) {
  fs::create_directory(path_);
  HiScoreTable t = TableWith(kSample);
  LoadHiScores(t, path_);
  EXPECT_EQ(EntriesOf(t), kSample);

  ::testing::internal::CaptureStderr();
  // A refused save must return false, say so in a single line that names the path, and leave
  // neither a changed directory nor a temporary beside it.
  EXPECT_FALSE(SaveHiScores(t, path_));
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("could not save the best list to " + path_), std::string::npos) << err;
  EXPECT_TRUE(fs::is_directory(path_));
  EXPECT_EQ(Names(), std::set<std::string>{"hiscore.sav"});
}

TEST_F(StoreFileTest, FifoAtThePathDoesNotHangTheLoad) {
  ASSERT_EQ(mkfifo(path_.c_str(), 0644), 0);
  EXPECT_FALSE(HiScoreFileExists(path_));
  // Opening a FIFO for reading normally waits until a writer comes, and none does here. SIGALRM is
  // not handled, so it ends the whole test program.
  alarm(10);  // a blocking open would end the test here
  HiScoreTable t = TableWith(kSample);
  LoadHiScores(t, path_);
  // Cancels the alarm, which would otherwise go off during a later test.
  alarm(0);
  EXPECT_EQ(EntriesOf(t), kSample);
}

TEST_F(StoreFileTest, SaveIntoMissingDirectoryFailsAndCreatesNothing) {
  ::testing::internal::CaptureStderr();
  // The save does not create missing folders, so the test's directory must still be empty
  // afterwards.
  EXPECT_FALSE(SaveHiScores(TableWith(kSample), (dir_ / "gone" / "hiscore.sav").string()));
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_TRUE(Names().empty());
}

// A write that stops part way, as on a full disk: the file size limit makes
// the kernel refuse the bytes past it.
TEST_F(StoreFileTest, FailedWriteKeepsTheOldFileWhole) {
  ASSERT_TRUE(SaveHiScores(TableWith(kSample), path_));
  const std::string old_bytes = ReadBytes(path_);
  // The size limit and the ignored signal last as long as the process, so they are set in a child.
  // Exit code 2 means the setup failed, 3 that the save claimed success, 4 that the message was
  // wrong.
  const int code = InChild([&] {
    // By default SIGXFSZ kills the process at the limit. Ignored, it lets the write fail with an
    // error that the save has to handle.
    signal(SIGXFSZ, SIG_IGN);
    // Sixteen bytes are fewer than the 42 of an all-zero list, so the write cannot complete.
    const rlimit limit{16, 16};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
    // Through a pipe: the limit holds for a capture file as well.
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0 || dup2(pipe_fds[1], STDERR_FILENO) < 0) return 2;
    const bool saved = SaveHiScores(HiScoreTable{}, path_);
    // Both write ends must be closed before the read: were one still open and nothing written, the
    // read would wait for ever instead of returning 0.
    close(pipe_fds[1]);
    close(STDERR_FILENO);
    std::string err(256, '\0');
    const ssize_t got = read(pipe_fds[0], err.data(), err.size());
    err.resize(got > 0 ? static_cast<size_t>(got) : 0);
    if (saved) return 3;
    if (std::count(err.begin(), err.end(), '\n') != 1 || err.find("old list is kept") == std::string::npos) return 4;
    return 0;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(ReadBytes(path_), old_bytes);
  EXPECT_EQ(Names(), std::set<std::string>{"hiscore.sav"});
}

TEST_F(StoreFileTest, ReadOnlyDirectoryKeepsTheOldFile) {
  const fs::path ro = dir_ / "ro";
  fs::create_directory(ro);
  const std::string path = (ro / "hiscore.sav").string();
  ASSERT_TRUE(SaveHiScores(TableWith(kSample), path));
  const std::string old_bytes = ReadBytes(path);
  // mkdtemp gives the directory to its owner alone. Without search permission for others, the
  // child that gave up root could not reach ro at all, and the save would fail for the wrong
  // reason.
  fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  fs::permissions(ro, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read | fs::perms::group_exec |
                          fs::perms::others_read | fs::perms::others_exec);
  const int code = InChild([&] {
    if (!DropRoot()) return kCannotDropRoot;
    // Checks the effect rather than the mode bits: if the directory is still writable here, the
    // test would prove nothing and is skipped.
    if (access(ro.c_str(), W_OK) == 0) return kCannotDropRoot;
    ::testing::internal::CaptureStderr();
    const bool saved = SaveHiScores(HiScoreTable{}, path);
    ::testing::internal::GetCapturedStderr();
    return saved ? 3 : 0;
  });
  // The skip has to happen in the parent, since the child can only pass on a number.
  if (code == kCannotDropRoot) GTEST_SKIP() << "cannot make the directory read-only for this process";
  EXPECT_EQ(code, 0);
  EXPECT_EQ(ReadBytes(path), old_bytes);
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(ro)) names.insert(entry.path().filename().string());
  EXPECT_EQ(names, std::set<std::string>{"hiscore.sav"});
}

TEST_F(StoreFileTest, UnreadableFileLeavesTheTable) {
  // The file holds zeros and the child's table holds the sample, so a load that got at the file's
  // contents would be noticed.
  ASSERT_TRUE(SaveHiScores(HiScoreTable{}, path_));
  fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  fs::permissions(path_, fs::perms::none);
  const int code = InChild([&] {
    if (!DropRoot()) return kCannotDropRoot;
    if (access(path_.c_str(), R_OK) == 0) return kCannotDropRoot;
    HiScoreTable t = TableWith(kSample);
    LoadHiScores(t, path_);
    return EntriesOf(t) == kSample ? 0 : 3;
  });
  if (code == kCannotDropRoot) GTEST_SKIP() << "cannot make the file unreadable for this process";
  EXPECT_EQ(code, 0);
}

// A list of which fields cannot be read would be replaced by zeros at the
// next save: the title's read says so, and then the save goes on as ever.
TEST_F(StoreFileTest, TheTitleSaysWhenFieldsOfTheListCannotBeRead) {
  const std::string good = HiScoreText(TableWith(kSample));
  std::string three_bad = good;
  for (size_t field : {0, 4, 17}) {
    size_t at = 0;
    // Each step moves just past the next comma or LF, to the start of a field. For field 4 that is
    // comma, comma, LF, comma: the second field of line two. Overwriting one character keeps the
    // length, so later fields stay where they were.
    for (size_t k = 0; k < field; ++k) at = three_bad.find_first_of(",\n", at) + 1;
    three_bad[at] = '~';
  }
  const struct {
    const char* what;
    std::string bytes;
    std::string said;  // after the path
  } cases[] = {
      {"the game's own list", good, ""},
      {"the game's own list of zeros", HiScoreText(HiScoreTable{}), ""},
      {"all NUL bytes", std::string(666, '\0'),
       " is not a best list (none of its 18 fields can be read); the next save replaces it\n"},
      {"text of another program", "[scores]\nalice=100\n",
       " is not a best list (none of its 18 fields can be read); the next save replaces it\n"},
      {"an empty file", "",
       " is not a best list (none of its 18 fields can be read); the next save replaces it\n"},
      {"three damaged fields", three_bad, ": 3 of its 18 fields cannot be read and count as 0\n"},
      {"cut after one line", good.substr(0, good.find('\n') + 1),
       ": 15 of its 18 fields cannot be read and count as 0\n"},
  };
  // A list of zeros brings no message, because a stored 0 is a readable field; only fields that do
  // not decode are counted. One line left of six gives 18 - 3 = 15 of them.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(path_, c.bytes);
    testing::internal::CaptureStderr();
    const HiScoreFileRead read = ReadHiScoreFileAt(path_);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              c.said.empty() ? "" : "beatrecall: " + path_ + c.said);
    // Read means that the bytes were obtained, not that they make sense: even garbage has this
    // status and is handed on unchanged.
    EXPECT_EQ(read.status, HiScoreFileRead::Status::Read);
    EXPECT_EQ(read.bytes, c.bytes);
    // The save then writes its table over it, as for any list.
    EXPECT_TRUE(SaveHiScores(HiScoreTable{}, path_));
    EXPECT_EQ(ReadBytes(path_), HiScoreText(HiScoreTable{}));
  }
}

// A save killed between naming its temporary and the rename leaves one
// behind; the next save removes it, and only names of that form.
TEST_F(StoreFileTest, LeftoverTemporariesGoWithTheNextSave) {
  // The form is the list's own name, ".tmp-", a number, and optionally "-" and a second number.
  // One of them carries this process's own number, so a leftover is removed even when it matches
  // the process that saves.
  const std::vector<std::string> leftovers = {"hiscore.sav.tmp-" + std::to_string(getpid()),
                                              "hiscore.sav.tmp-123", "hiscore.sav.tmp-123-4"};
  // Near misses that must survive: letters instead of a number, no number, another file's name,
  // and a second part that is not a number.
  const std::vector<std::string> others = {"hiscore.sav.tmp-notes", "hiscore.sav.tmp-", "other.tmp-5",
                                           "hiscore.sav.tmp-12-x"};
  for (const auto& name : leftovers) WriteBytes((dir_ / name).string(), "half a list");
  for (const auto& name : others) WriteBytes((dir_ / name).string(), "not ours");
  ASSERT_TRUE(SaveHiScores(TableWith(kSample), path_));
  EXPECT_EQ(ReadBytes(path_), SampleText());
  std::set<std::string> expected(others.begin(), others.end());
  expected.insert("hiscore.sav");
  EXPECT_EQ(Names(), expected);
  for (const auto& name : others) EXPECT_EQ(ReadBytes((dir_ / name).string()), "not ours") << name;
}

TEST_F(StoreFileTest, DefaultPathIsInTheCurrentDirectory) {
  const fs::path old_cwd = fs::current_path();
  fs::current_path(dir_);
  const bool saved = SaveHiScores(TableWith(kSample));
  const bool exists = HiScoreFileExists();
  HiScoreTable t;
  LoadHiScores(t);
  // The working directory belongs to the whole process, so it is put back before the results are
  // checked and before TearDown removes the directory.
  fs::current_path(old_cwd);
  EXPECT_TRUE(saved);
  EXPECT_TRUE(exists);
  EXPECT_EQ(EntriesOf(t), kSample);
  EXPECT_EQ(Names(), std::set<std::string>{"hiscore.sav"});
}

}  // namespace
}  // namespace br
