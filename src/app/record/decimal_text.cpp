#include "app/record/decimal_text.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace br {

std::string ShortestDecimal(double value) {
  if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";

  // The correctly rounded digits of the first precision that reads back.
  char buf[48];
  for (int precision = 0; precision <= 17; ++precision) {
    std::snprintf(buf, sizeof buf, "%.*e", precision, value);
    if (std::strtod(buf, nullptr) == value) break;
  }
  const char* p = buf;
  std::string sign;
  if (*p == '-') {
    sign = "-";
    ++p;
  }
  std::string digits;
  for (; *p != 'e'; ++p)
    if (*p != '.') digits.push_back(*p);
  const int exponent = std::atoi(p + 1);

  std::string scientific = sign + digits[0];
  // Appended, not "." + digits: GCC 12 warns of an overlap (-Wrestrict) in
  // the inlined insert of a literal before a string, at -O3.
  if (digits.size() > 1) scientific.append(1, '.').append(digits, 1, std::string::npos);
  char exp_text[16];
  std::snprintf(exp_text, sizeof exp_text, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
  scientific += exp_text;

  std::string fixed = sign;
  const int whole = exponent + 1;  // digits before the point
  if (whole <= 0) {
    fixed += "0." + std::string(static_cast<size_t>(-whole), '0') + digits;
  } else if (static_cast<size_t>(whole) >= digits.size()) {
    // A whole number is written exactly, as "%.0f" would, not padded with
    // zeros; the length is the same.
    char exact[320];
    std::snprintf(exact, sizeof exact, "%.0f", std::fabs(value));
    fixed += exact;
  } else {
    fixed += digits.substr(0, static_cast<size_t>(whole)) + "." +
             digits.substr(static_cast<size_t>(whole));
  }
  return fixed.size() <= scientific.size() ? fixed : scientific;
}

DecimalRead ParseDecimal(std::string_view token, double& value) {
  // strtod takes more than from_chars does: leading space, '+', hex.
  if (token.empty() || token.front() == '+' ||
      token.find_first_of(" \t\n\v\f\rxXpP") != std::string_view::npos)
    return DecimalRead::NotANumber;
  const std::string text(token);
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || end != text.c_str() + text.size()) return DecimalRead::NotANumber;
  // A subnormal result is a value; only zero or infinity from a finite
  // decimal is out of range.
  if (errno == ERANGE && (v == 0.0 || std::isinf(v))) return DecimalRead::OutOfRange;
  value = v;
  return DecimalRead::Ok;
}

}  // namespace br
