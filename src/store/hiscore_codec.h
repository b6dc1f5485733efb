// The field encoding of the best list: a number as binary digits, each digit
// written as a character of ScrambleTable.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace br {

// 36 printable characters, no comma, no quote, no two equal neighbours.
extern const std::string_view ScrambleTable;

std::string ToBinaryDigits(int32_t v);
std::string ScrambleDigits(std::string_view digits);
// ">" when the stored text does not decode.
std::string UnscrambleDigits(std::string_view stored);
int32_t FromBinaryDigits(std::string_view digits);

}  // namespace br
