// The field encoding of the best list: binary digits, each written as a
// character of ScrambleTable chosen by its value and its distance from the
// end of the number.
#include "store/hiscore_codec.h"

#include "base/internal_error.h"

namespace br {

namespace {

// Digit strings of this length or less have a place in the table for every
// digit; position 36 - n + d serves the first of n digits.
constexpr size_t kMaxDigits = 35;

// Position p (counted from 1) of the table.
char TableAt(size_t p) { return ScrambleTable[p - 1]; }

[[noreturn]] void BadDigits(std::string_view digits) {
  InternalError("cannot store the digits \"%.*s\"",
                static_cast<int>(digits.size() > 40 ? 40 : digits.size()), digits.data());
}

}  // namespace

// Repeats are allowed away from each other ('m' twice); neighbours always
// differ, so every stored character decodes to exactly one digit.
const std::string_view ScrambleTable = "k7Qw#9mX$e2T!zR4pL&v8+Hc3=uJ6N%bm5q@";

std::string ToBinaryDigits(int32_t v) {
  // The list never holds a negative value; should one turn up it is stored as
  // 0, which is also what the reader would make of it.
  if (v <= 0) return "0";
  std::string digits;
  while (v != 0) {
    digits.insert(digits.begin(), static_cast<char>('0' + v % 2));
    v /= 2;
  }
  return digits;
}

std::string ScrambleDigits(std::string_view digits) {
  const size_t n = digits.size();
  // Only our own digit strings come here; anything else would index outside
  // the table.
  if (n == 0 || n > kMaxDigits) BadDigits(digits);
  std::string stored(n, ' ');
  for (size_t i = 1; i <= n; ++i) {
    const char c = digits[i - 1];
    if (c != '0' && c != '1') BadDigits(digits);
    stored[i - 1] = TableAt(i + 35 - n + static_cast<size_t>(c - '0'));
  }
  return stored;
}

std::string UnscrambleDigits(std::string_view stored) {
  const size_t n = stored.size();
  // An empty field or one too long to have been written reads as "no number".
  if (n == 0 || n > kMaxDigits) return ">";
  std::string digits(n, ' ');
  for (size_t i = 1; i <= n; ++i) {
    const char c = stored[i - 1];
    if (c == TableAt(i + 35 - n)) {
      digits[i - 1] = '0';
    } else if (c == TableAt(i + 36 - n)) {
      digits[i - 1] = '1';
    } else {
      return ">";
    }
  }
  return digits;
}

int32_t FromBinaryDigits(std::string_view digits) {
  // 64-bit sum, given up as soon as it passes the 32-bit range: such a
  // field was never written by us and reads as 0.
  int64_t value = 0;
  for (const char c : digits) {
    value = value * 2 + (c == '1' ? 1 : 0);
    if (value > INT32_MAX) return 0;
  }
  return static_cast<int32_t>(value);
}

}  // namespace br
