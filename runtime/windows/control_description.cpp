// Reading control descriptions: the kind letters, the title and the numbers, each number an
// expression that the engine evaluates.
#include "control_description.h"

#include <cctype>

#include "control_styles.h"
#include "conversions.h"

namespace quarn {
namespace {

constexpr int kNumbersNeeded = 6;
constexpr int kMostNumbersRead = 15;

// The text of each number runs to the next comma or double quote.
std::size_t FieldEnd(const std::string& text, std::size_t from) {
  std::size_t end = text.find_first_of(",\"", from);
  return end == std::string::npos ? text.size() : end;
}

// The first letter of a description and the kind it names; with the second letter shown, the
// two-letter kind instead.
struct KindLetters {
  char first;
  ControlKind kind;
  char second;
  ControlKind twoLetterKind;
};
const KindLetters kKindLetters[] = {
    {'B', ControlKind::kPushButton, 0, ControlKind::kPushButton},
    {'C', ControlKind::kCheckBox, 0, ControlKind::kCheckBox},
    {'E', ControlKind::kEdit, 0, ControlKind::kEdit},
    {'L', ControlKind::kListBox, 'V', ControlKind::kListView},
    {'M', ControlKind::kComboBox, 0, ControlKind::kComboBox},
    {'R', ControlKind::kRadioButton, 'E', ControlKind::kRichEdit},
    {'S', ControlKind::kScrollBar, 'W', ControlKind::kStatusBar},
    {'T', ControlKind::kStatic, 0, ControlKind::kStatic},
};

}  // namespace

bool KindOfLetters(const char* letters, ControlKind& kind) {
  auto upper = [](char c) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  };
  char first = upper(letters[0]), second = first ? upper(letters[1]) : 0;
  for (const KindLetters& k : kKindLetters) {
    if (k.first != first) continue;
    kind = k.second && k.second == second ? k.twoLetterKind : k.kind;
    return true;
  }
  return false;
}

bool ReadControlSpec(Quarn& q, const std::string& text, ControlSpec& spec) {
  std::size_t first = text.find(',');
  std::size_t second = first == std::string::npos ? first : text.find(',', first + 1);
  if (second == std::string::npos || !KindOfLetters(text.c_str(), spec.kind))
    return q.Fail(ERR_MALFORMED), false;
  spec.title = text.substr(first + 1, second - first - 1);
  std::int32_t numbers[kMostNumbersRead] = {};
  int count = 0;
  for (std::size_t at = second + 1; at <= text.size() && count < kMostNumbersRead; ++count) {
    std::size_t end = FieldEnd(text, at);
    double value = q.EvalExpression(text.substr(at, end - at).c_str());
    if (q.Failed()) return false;
    numbers[count] = TruncateToInt32(value);
    at = end + 1;
  }
  if (count < kNumbersNeeded) return q.Fail(ERR_MALFORMED), false;
  spec.x = static_cast<std::uint16_t>(numbers[0]);
  spec.y = static_cast<std::uint16_t>(numbers[1]);
  spec.width = static_cast<std::uint16_t>(numbers[2]);
  spec.height = static_cast<std::uint16_t>(numbers[3]);
  spec.style = ClassOfKind(spec.kind)->baseStyle | static_cast<std::uint32_t>(numbers[4]);
  spec.id = numbers[5];
  return true;
}

}  // namespace quarn
