// The printf-based writer and reader against the standard library's
// shortest form, which the native build has and the browser build lacks.
#include "app/record/decimal_text.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace br {
namespace {

// to_chars writes no terminating zero, so the end it returns sets the length. The shortest form of
// a double takes at most 24 characters, so 64 are enough.
std::string StdShortest(double v) {
  char buf[64];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, end);
}

TEST(DecimalText, WritesWhatToCharsWrites) {
  // The values sit where the form changes or digits run out. 0.001 stays fixed, as "1e-03" is no
  // shorter, while 0.0001 becomes "1e-04". 0x1p-1074 is the smallest positive double.
  const double edges[] = {0.0, -0.0, 0.1, 0.5, 1.0, 10.0, 100.0, 1e15, 1e16, 1e21, 1e22, 123456.0,
                          0.001, 0.0001, 1e-5, 1.5e-7, 0x1.fffffffffffffp-1, 0x1p-1074,
                          std::numeric_limits<double>::min(), std::numeric_limits<double>::max(),
                          1.0 / 3, 2.0 / 3, 9.5367431640625e-07, 0.30000000000000004};
  // Compared as text, so -0.0 has to keep its sign, which a comparison of numbers would miss.
  for (double v : edges) EXPECT_EQ(ShortestDecimal(v), StdShortest(v)) << StdShortest(v);

  // Uniform numbers as the game draws them, then bit patterns of every scale.
  std::mt19937_64 gen(23);
  // The generator's seed is fixed, so a failure comes back on the next run.
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  for (int i = 0; i < 20000; ++i) {
    const double u = uniform(gen);
    ASSERT_EQ(ShortestDecimal(u), StdShortest(u));
    uint64_t bits = gen();
    double any;
    // Copying the bytes is the defined way to read an integer's bits as a double.
    std::memcpy(&any, &bits, sizeof any);
    // Infinities and NaNs are left out; about one pattern in 2048 is one of them.
    if (std::isfinite(any)) {
      ASSERT_EQ(ShortestDecimal(any), StdShortest(any)) << StdShortest(any);
    }
  }
}

// Each token goes through both readers, and both must agree with the row, so a wrong row cannot
// pass unnoticed.
TEST(DecimalText, ReadsWhatFromCharsReads) {
  struct Row {
    const char* token;
    DecimalRead read;
  };
  const Row rows[] = {
      {"0.25", DecimalRead::Ok},          {"-0.5", DecimalRead::Ok},
      {"1e-3", DecimalRead::Ok},          {"5e-324", DecimalRead::Ok},
      {".5", DecimalRead::Ok},            {"7.", DecimalRead::Ok},
      {"inf", DecimalRead::Ok},           {"nan", DecimalRead::Ok},
      {"1e999", DecimalRead::OutOfRange}, {"1e-400", DecimalRead::OutOfRange},
      {"", DecimalRead::NotANumber},      {"+0.5", DecimalRead::NotANumber},
      {" 0.5", DecimalRead::NotANumber},  {"0.5 ", DecimalRead::NotANumber},
      {"0x1p-2", DecimalRead::NotANumber}, {"1e", DecimalRead::NotANumber},
      {"0.5x", DecimalRead::NotANumber},  {"-", DecimalRead::NotANumber},
  };
  for (const Row& row : rows) {
    const std::string token = row.token;
    // 42 marks a variable that was not written to.
    double ours = 42.0, theirs = 42.0;
    EXPECT_EQ(ParseDecimal(token, ours), row.read) << token;
    const auto [ptr, ec] = std::from_chars(token.data(), token.data() + token.size(), theirs,
                                           std::chars_format::general);
    // from_chars accepts a valid beginning and stops: for "1e" it reads 1 and leaves the "e". A
    // token therefore counts as a number only if the end was reached.
    const DecimalRead std_read = ec == std::errc::result_out_of_range ? DecimalRead::OutOfRange
                                 : ec != std::errc() || ptr != token.data() + token.size()
                                     ? DecimalRead::NotANumber
                                     : DecimalRead::Ok;
    EXPECT_EQ(std_read, row.read) << token;
    // A NaN is unequal even to itself, so for "nan" only the status is compared.
    if (row.read == DecimalRead::Ok && !std::isnan(ours)) {
      EXPECT_EQ(ours, theirs) << token;
    }
    // A number out of range must leave the caller's variable as it was.
    if (row.read == DecimalRead::OutOfRange) {
      EXPECT_EQ(ours, 42.0) << token;
    }
  }
}

}  // namespace
}  // namespace br
