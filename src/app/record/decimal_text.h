// Doubles as the journal and the scripts write and read them: the shortest
// decimal that reads back as the same double, and a strict decimal reader.
// The runner built for the browser has no floating-point std::to_chars or
// std::from_chars, so both sit on printf and strtod, and write what those
// would have written, byte for byte.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace br {

// As std::to_chars(double) writes it: the fewest significant digits that read
// back exactly, fixed or scientific whichever is shorter (fixed on a tie);
// "inf", "-inf", "nan" and "-nan" for the rest.
std::string ShortestDecimal(double value);

enum class DecimalRead : uint8_t { Ok, NotANumber, OutOfRange };

// Reads the whole token as std::from_chars(general) would: an optional '-',
// digits with an optional point and exponent, or "inf"/"nan"; no space, no
// '+', no hexadecimal. OutOfRange for a value too large or too small for a
// double (other than zero), leaving value unchanged.
DecimalRead ParseDecimal(std::string_view token, double& value);

}  // namespace br
