// Strings and conversions: parts of strings (61, 62, 63), joining (64), length of a value
// (65), character codes (68, 69), number from text and text from number (73, 80), repeated
// characters and spaces (81, 82), trimming (84, 85), searching (87), case (121, 122),
// hexadecimal text (53), overwriting in place (204) and formatting by picture (215).
//
// Text arguments are copied before further arguments are evaluated, because evaluating an
// expression may rewrite SYSTEM_STRING0, where an earlier text may live.
//
// Limits: every string result is cut to the room of SYSTEM_STRING0 (its capacity minus one).
// A join collects at most kJoinRoom characters; what would go beyond is dropped, and the
// remaining arguments are still evaluated. Repeated characters are cut to the result's
// room, and a picture's output stops growing there while its fields still take arguments.
#include <io.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>

#include "arguments.h"
#include "conversions.h"
#include "quarn/library_commands.h"
#include "instances.h"
#include "text.h"

namespace quarn {
namespace {

constexpr std::size_t kJoinRoom = 32767 - 1;  // command 64's scratch buffer, less its zero

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// ---------------------------------------------------------------------------------------
// Length of a value

bool OpenFileLength(Quarn& q, const Value& value, std::int64_t& length) {
  std::FILE* stream = reinterpret_cast<std::FILE*>(value.Object);
  if (!stream) return q.Fail(ERR_FILE_NOT_OPEN), false;
  length = _filelength(_fileno(stream));
  return true;
}

// Any other type: the size of the named variable's whole storage.
bool StorageLength(Quarn& q, ParsedLine& line, const Value& value, std::int64_t& length) {
  const Variable* v = value.Var ? value.Var : q.FindVariable(line.Args[0]);
  if (!v) {
    if (!q.Failed()) q.Fail(ERR_NO_VARIABLE);
    return false;
  }
  length = static_cast<std::int64_t>(kTypeSize[v->Type]) * v->Count;
  return true;
}

bool LengthOfValue(Quarn& q, ParsedLine& line, const Value& value, std::int64_t& length) {
  switch (value.Type) {
    case T_STRING:
      length = static_cast<std::int64_t>(q.KnownTextLength(value, SIZE_MAX));
      return true;
    case T_MEMORY:
      length = value.Var ? value.Var->Extra : 0;
      return true;
    case T_FILE:
    case T_BFILE:
      return OpenFileLength(q, value, length);
    case USER_0: {
      const Variable* head = reinterpret_cast<const Variable*>(value.Object);
      length = static_cast<std::int64_t>(InstanceSize(head));
      return true;
    }
    default:
      return StorageLength(q, line, value, length);
  }
}

// ---------------------------------------------------------------------------------------
// Conversions

// Reads the longest prefix that atof reads: white space, a sign, digits with an optional
// fraction, an optional exponent. No digits give 0.
double NumberPrefix(const std::string& text) {
  const char* p = text.c_str();
  while (IsSpace(*p)) ++p;
  const char* start = p;
  if (*p == '+' || *p == '-') ++p;
  const char* digits = p;
  while (IsDigit(*p)) ++p;
  bool any = p > digits;
  if (*p == '.') {
    const char* fraction = ++p;
    while (IsDigit(*p)) ++p;
    any = any || p > fraction;
  }
  if (!any) return 0.0;
  if (*p == 'e' || *p == 'E') {
    const char* e = p + 1;
    if (*e == '+' || *e == '-') ++e;
    if (IsDigit(*e)) {
      while (IsDigit(*e)) ++e;
      p = e;
    }
  }
  return std::strtod(std::string(start, p).c_str(), nullptr);
}

// The character that command 81 repeats; ErrorCode 14 for a value of another type.
bool FillCharacter(Quarn& q, const Value& value, char& c) {
  switch (value.Type) {
    case T_STRING:
      c = value.Str ? value.Str[0] : 0;
      return true;
    case T_CHAR:
    case T_INT:
    case T_FLOAT:
    case T_DOUBLE:
      c = static_cast<char>(value.Int & 0xFF);
      return true;
    default:
      return q.Fail(ERR_WRONG_TYPE), false;
  }
}

// n copies of c, cut to the room of the string result.
std::string Repeated(const Quarn& q, std::int32_t n, char c) {
  if (n <= 0) return {};
  return std::string(std::min(static_cast<std::size_t>(n), StringResultRoom(q)), c);
}

std::string Hexadecimal(std::uint64_t value) {
  char digits[17];
  auto end = std::to_chars(digits, digits + sizeof digits, value, 16).ptr;
  std::string text(digits, end);
  for (char& c : text) c = UpperAscii(c);
  return text;
}

// Position (from 1) of the first occurrence of `sought` at or after `from`, or 0.
std::int64_t FindFrom(const std::string& text, const std::string& sought, std::size_t from) {
  if (sought.empty() || from >= text.size()) return 0;
  std::size_t at = text.find(sought, from);
  return at == std::string::npos ? 0 : static_cast<std::int64_t>(at) + 1;
}

bool CaseMapped(Quarn& q, ParsedLine& line, char (*map)(char)) {
  std::string text;
  if (!TextArgument(q, line, 0, text)) return false;
  for (char& c : text) c = map(c);
  return ReturnText(q, line, text);
}

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }

// ---------------------------------------------------------------------------------------
// Format by picture

// The number field being collected: integer digits, decimals and the four flags.
struct Field {
  int digits = 0, decimals = 0;
  bool point = false, comma = false, minus = false, zero = false;
  bool Pending() const { return digits != 0 || decimals != 0; }
};

std::string FormatField(const Field& f, const Value& v) {
  std::string format = "%";
  if (f.minus) format += '-';
  if (f.zero) format += f.point ? "0" : ".";
  if (f.point)
    return FormatText((format + "*.*f").c_str(), f.digits + f.decimals + 1, f.decimals, v.Double);
  long long wide = v.Int64;
  if (v.Type == T_UINT64)
    return FormatText((format + "*llu").c_str(), f.digits, static_cast<unsigned long long>(wide));
  if (v.Type != T_INT64 && v.Int == v.Int64)
    return FormatText((format + "*d").c_str(), f.digits, v.Int);
  return FormatText((format + "*lld").c_str(), f.digits, wide);
}

// Puts a comma before every third digit from the right of the number's integer digits,
// wherever another digit precedes it.
void InsertThousands(std::string& number) {
  std::size_t end = number.find('.');
  if (end == std::string::npos) end = number.size();
  while (end > 0 && IsSpace(number[end - 1])) --end;
  int digits = 0;
  for (std::size_t p = end; p > 0 && IsDigit(number[p - 1]);) {
    --p;
    if (++digits % 3 == 0 && p > 0 && IsDigit(number[p - 1])) number.insert(p, 1, ',');
  }
}

class PictureFormatter {
 public:
  PictureFormatter(Quarn& q, ParsedLine& line) : q_(q), line_(line), room_(StringResultRoom(q)) {}

  bool Format(const std::string& picture) {
    for (char c : picture)
      if (!Take(c)) return false;
    return WritePending();
  }
  const std::string& Output() const { return output_; }

 private:
  bool Take(char c) {
    switch (c) {
      case '#':
        ++(field_.point ? field_.decimals : field_.digits);
        return true;
      case '.':
        field_.point = true;
        return true;
      case ',':
        field_.comma = true;
        return true;
      case '-':
        field_.minus = true;
        return true;
      case '0':
        field_.zero = true;
        return true;
      case '&':
        return WritePending() && AppendArgumentText();
      default:
        if (!WritePending()) return false;
        Append(std::string(1, c));
        return true;
    }
  }

  bool WritePending() {
    if (!field_.Pending()) return true;
    Value value;
    if (!NumberArgument(q_, line_, next_, value)) return false;
    std::string number = FormatField(field_, value);
    if (field_.comma) InsertThousands(number);
    Append(number);
    ++next_;
    field_ = Field{};
    return true;
  }

  bool AppendArgumentText() {
    std::string text;
    if (!TextArgument(q_, line_, next_, text)) return false;
    Append(text);
    ++next_;
    return true;
  }

  void Append(const std::string& text) {
    output_.append(text, 0, room_ - std::min(room_, output_.size()));
  }

  Quarn& q_;
  ParsedLine& line_;
  std::size_t room_;
  std::string output_;
  Field field_;
  int next_ = 1;
};

}  // namespace

// ---------------------------------------------------------------------------------------
// Handlers

// A number literal, or a value a call passed (which evaluating cannot change either).
static bool IsLiteralOrValue(std::int32_t kind) {
  return kind == kNumberLiteral || kind == kValueArg;
}

// A part of a text with start and length given as number literals, which cannot change the
// text while they are evaluated: the text is read in place, and only as far as the part.
static bool LiteralPartOfText(Quarn& q, ParsedLine& line) {
  Value text, start, length;
  if (!q.EvalArg(text, line, 0, T_STRING) || !NumberArgument(q, line, 1, start) ||
      !NumberArgument(q, line, 2, length))
    return false;
  if (length.Int < 0 || start.Int < 1) return q.Fail(ERR_NEGATIVE_COUNT), false;
  std::uint64_t end =
      static_cast<std::uint64_t>(start.Int - 1) + static_cast<std::uint64_t>(length.Int);
  std::size_t size =
      q.KnownTextLength(text, static_cast<std::size_t>(std::min<std::uint64_t>(end, SIZE_MAX)));
  std::size_t from = std::min(static_cast<std::size_t>(start.Int - 1), size);
  std::size_t n = std::min(static_cast<std::size_t>(length.Int), size - from);
  return ReturnText(q, line, std::string(text.Str ? text.Str + from : "", text.Str ? n : 0));
}

bool Substring(Quarn& q, ParsedLine& line) {
  if (line.Count == 3 && IsLiteralOrValue(line.Kinds[1]) && IsLiteralOrValue(line.Kinds[2]))
    return LiteralPartOfText(q, line);
  std::string text;
  Value start, length;
  if (!TextArgument(q, line, 0, text) || !NumberArgument(q, line, 1, start)) return false;
  if (line.Count == 3 && !NumberArgument(q, line, 2, length)) return false;
  std::int64_t n = line.Count == 3 ? length.Int : static_cast<std::int64_t>(text.size());
  if (n < 0 || start.Int < 1) return q.Fail(ERR_NEGATIVE_COUNT), false;
  std::size_t from = std::min(static_cast<std::size_t>(start.Int - 1), text.size());
  return ReturnText(q, line, text.substr(from, static_cast<std::size_t>(n)));
}

// The text and the character count of the leftmost and rightmost parts; a negative count
// gives ErrorCode 46.
static bool TextAndCount(Quarn& q, ParsedLine& line, std::string& text, std::size_t& count) {
  Value n;
  if (!TextArgument(q, line, 0, text) || !NumberArgument(q, line, 1, n)) return false;
  if (n.Int < 0) return q.Fail(ERR_NEGATIVE_COUNT), false;
  count = std::min(static_cast<std::size_t>(n.Int), text.size());
  return true;
}

bool LeftPart(Quarn& q, ParsedLine& line) {
  std::string text;
  std::size_t count = 0;
  return TextAndCount(q, line, text, count) && ReturnText(q, line, text.substr(0, count));
}

bool RightPart(Quarn& q, ParsedLine& line) {
  std::string text;
  std::size_t count = 0;
  return TextAndCount(q, line, text, count) &&
         ReturnText(q, line, text.substr(text.size() - count));
}

bool Join(Quarn& q, ParsedLine& line) {
  std::string joined, part;
  for (int i = 0; i < line.Count; ++i) {
    if (!TextArgument(q, line, i, part)) return false;
    joined.append(part, 0, kJoinRoom - joined.size());
  }
  return ReturnText(q, line, joined);
}

bool LengthOf(Quarn& q, ParsedLine& line) {
  Value value;
  std::int64_t length = 0;
  if (!q.EvalArg(value, line, 0, kAnyType) || !LengthOfValue(q, line, value, length)) return false;
  return ReturnInt(q, line, length);
}

bool CharacterCode(Quarn& q, ParsedLine& line) {
  std::string text;
  if (!TextArgument(q, line, 0, text)) return false;
  return ReturnInt(q, line, text.empty() ? 0 : static_cast<unsigned char>(text[0]));
}

bool CharacterFromCode(Quarn& q, ParsedLine& line) {
  Value code;
  if (!NumberArgument(q, line, 0, code)) return false;
  const char text[2] = {static_cast<char>(code.Int & 0xFF), 0};
  return ReturnText(q, line, text);
}

bool NumberFromText(Quarn& q, ParsedLine& line) {
  std::string text;
  if (!TextArgument(q, line, 0, text)) return false;
  q.SetDoubleResult(line, NumberPrefix(text));
  return true;
}

bool TextFromNumber(Quarn& q, ParsedLine& line) {
  Value value;
  if (!NumberArgument(q, line, 0, value)) return false;
  float f = value.Float;
  bool whole = static_cast<double>(TruncateToInt32(f)) == static_cast<double>(f);
  // Decimals beyond what SYSTEM_STRING0 holds would be cut anyway; printf would still
  // write every one of them (DECIMAL_PREC may be as large as 2147483647).
  int decimals = std::min(q.DecimalPlaces, static_cast<std::int32_t>(kPrintBufferSize));
  return ReturnText(
      q, line,
      whole ? FormatText(" %d", value.Int) : FormatText(" %.*f", decimals, static_cast<double>(f)));
}

bool RepeatedCharacter(Quarn& q, ParsedLine& line) {
  Value count, fill;
  char c = 0;
  if (!NumberArgument(q, line, 0, count) || !q.EvalArg(fill, line, 1, kAnyType) ||
      !FillCharacter(q, fill, c))
    return false;
  return ReturnText(q, line, Repeated(q, count.Int, c));
}

bool Spaces(Quarn& q, ParsedLine& line) {
  Value count;
  if (!NumberArgument(q, line, 0, count)) return false;
  return ReturnText(q, line, Repeated(q, count.Int, ' '));
}

bool TrimLeading(Quarn& q, ParsedLine& line) {
  std::string text;
  if (!TextArgument(q, line, 0, text)) return false;
  return ReturnText(q, line, SkipBlanks(text.c_str()));
}

bool TrimTrailing(Quarn& q, ParsedLine& line) {
  std::string text;
  if (!TextArgument(q, line, 0, text)) return false;
  while (!text.empty() && IsSpace(text.back())) text.pop_back();
  return ReturnText(q, line, text);
}

bool Position(Quarn& q, ParsedLine& line) {
  int first = line.Count - 2;  // index of the text
  Value start;
  if (first == 1 && !NumberArgument(q, line, 0, start)) return false;
  std::int32_t from = first == 1 ? std::max<std::int32_t>(start.Int, 1) : 1;
  std::string text, sought;
  if (!TextArgument(q, line, first, text) || !TextArgument(q, line, first + 1, sought))
    return false;
  return ReturnInt(q, line, FindFrom(text, sought, static_cast<std::size_t>(from - 1)));
}

bool UpperCase(Quarn& q, ParsedLine& line) { return CaseMapped(q, line, UpperAscii); }
bool LowerCase(Quarn& q, ParsedLine& line) { return CaseMapped(q, line, LowerAscii); }

bool HexText(Quarn& q, ParsedLine& line) {
  Value value;
  if (!NumberArgument(q, line, 0, value)) return false;
  return ReturnText(q, line, Hexadecimal(static_cast<std::uint64_t>(value.Int64)));
}

bool Overwrite(Quarn& q, ParsedLine& line) {
  Value target, start, count;
  std::string replacement;
  if (!q.EvalArg(target, line, 0, T_STRING) || !NumberArgument(q, line, 1, start) ||
      !NumberArgument(q, line, 2, count) || !TextArgument(q, line, 3, replacement))
    return false;
  std::int64_t at = static_cast<std::int64_t>(start.Int) - 1;
  std::int64_t length = static_cast<std::int64_t>(TextLength(target));
  if (!target.Str || at < 0 || count.Int <= 0 || at >= length) return true;
  std::size_t n = std::min({static_cast<std::size_t>(length - at), replacement.size(),
                            static_cast<std::size_t>(count.Int)});
  std::memmove(target.Str + at, replacement.data(), n);
  return true;
}

bool FormatByPicture(Quarn& q, ParsedLine& line) {
  std::string picture;
  if (!TextArgument(q, line, 0, picture)) return false;
  PictureFormatter formatter(q, line);
  if (!formatter.Format(picture)) return false;
  return ReturnText(q, line, formatter.Output());
}

}  // namespace quarn
