#include "store/hiscore_text.h"

#include "store/hiscore_codec.h"
#include "store/hiscore_table.h"

namespace br {

namespace {

constexpr size_t kEntryCount = kHiScoreFieldCount;

// Entry k in file order: each mode (k / 6) has a line of scores, then a line
// of levels, each from the first place down (k % 3).
template <typename State>
auto& EntryAt(State& g, size_t k) {
  auto& rows = (k % 6 < 3) ? g.HiScore : g.HiLevel;
  return rows[k / 6][k % 3];
}

// Cuts the text into fields. A field ends at a comma or at a line end: CR LF
// (one line end, not two), or a CR or an LF alone. An empty line is therefore
// one empty field, and reads 0 like any other empty field; text after the
// last line end, if any, is one more field.
class FieldReader {
 public:
  explicit FieldReader(std::string_view text) : text_(text) {}

  // False once the text is used up.
  bool Next(std::string_view& field) {
    if (pos_ >= text_.size()) return false;
    size_t end = text_.find_first_of(",\r\n", pos_);
    if (end == std::string_view::npos) end = text_.size();
    field = text_.substr(pos_, end - pos_);
    pos_ = end;
    if (pos_ < text_.size()) {
      const bool crlf = text_[pos_] == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n';
      pos_ += crlf ? 2 : 1;
    }
    return true;
  }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

// False for a field that was never written by us; its entry reads 0.
bool DecodeField(std::string_view field, int32_t& value) {
  const std::string digits = UnscrambleDigits(field);
  value = digits == ">" ? 0 : FromBinaryDigits(digits);
  // 2^31 and more read as 0 too; a 0 written by us is one digit.
  return digits != ">" && (value != 0 || digits.find('1') == std::string::npos);
}

}  // namespace

std::string HiScoreText(const HiScoreTable& g) {
  std::string text;
  for (size_t k = 0; k < kEntryCount; ++k) {
    text += ScrambleDigits(ToBinaryDigits(EntryAt(g, k)));
    text += (k % 3 == 2) ? "\r\n" : ",";
  }
  return text;
}

void LoadHiScoresFromBytes(HiScoreTable& g, std::string_view text) {
  FieldReader reader(text);
  for (size_t k = 0; k < kEntryCount; ++k) {
    std::string_view field;
    int32_t value = 0;
    if (reader.Next(field)) DecodeField(field, value);
    EntryAt(g, k) = value;
  }
}

size_t DecodedFieldCount(std::string_view text) {
  FieldReader reader(text);
  size_t decoded = 0;
  std::string_view field;
  for (size_t k = 0; k < kEntryCount && reader.Next(field); ++k) {
    int32_t value = 0;
    if (DecodeField(field, value)) ++decoded;
  }
  return decoded;
}

}  // namespace br
