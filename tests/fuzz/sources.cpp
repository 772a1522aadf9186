// Random bytes, corpus mutations, random input and the excluded commands.
#include "sources.h"

#include <algorithm>
#include <cstring>

#include "quarn/image_format.h"

namespace quarnfuzz {
namespace {

// Builds the samples a fuzzing run feeds to its target: an image of program bytes and a text for
// standard input. NextSample chooses between random bytes, a mutated corpus image and a generated
// program, passes the image through RemoveExcludedCommands, and then draws the input. A mutated
// image is a copy of a corpus entry that MutateOnce edits in place up to four times, mostly by
// cutting it into lines or finding token bytes. The one Random passed by reference is the state
// they share, so adding, dropping or reordering a draw changes the samples that follow from the
// same start value.
constexpr int kCommandCodes = quarn::kCommandCount;
// Mutations stop growing an image here: big enough for every limit of the line table.
constexpr std::size_t kImageLimit = 512 * 1024;
constexpr int kConstantIndexes = quarn::kConstantCount;

// Numbers at the edges of the engine's limits and of the integer types.
const char* const kEdgeNumbers[] = {"0",
                                    "1",
                                    "-1",
                                    "2",
                                    "14",
                                    "15",
                                    "24",
                                    "25",
                                    "26",
                                    "28",
                                    "29",
                                    "30",
                                    "31",
                                    "254",
                                    "255",
                                    "256",
                                    "1023",
                                    "1024",
                                    "2047",
                                    "2048",
                                    "2049",
                                    "4095",
                                    "4096",
                                    "4097",
                                    "32766",
                                    "32767",
                                    "32768",
                                    "65534",
                                    "65535",
                                    "65536",
                                    "65537",
                                    "1073741823",
                                    "1073741824",
                                    "2147483647",
                                    "2147483648",
                                    "-2147483648",
                                    "4294967295",
                                    "4294967296",
                                    "9223372036854775807",
                                    "18446744073709551615",
                                    "99999999999999999999",
                                    "1e308",
                                    "1.5",
                                    "-0.5",
                                    "0x7FFFFFFF",
                                    "0xFFFFFFFF",
                                    "&HFFFF",
                                    "1e-320",
                                    ".",
                                    "-"};

// Bytes that mean something to the line parser or the expression evaluator.
const char kMeaningfulBytes[] = "()[]\",=#$@:;'+-*/%^&|<>~. \t\r\n0123456789aZ_\x04\x05\x06\x07";

// Tokens written out as bytes in the form CommandToken builds: FF E2 E9 is 2 * 16 + 9 = 41. The
// space after a token also ends the hex escape; without it a following digit would be read as part
// of the escape.
const char* const kBlockStarts[] = {"\xFF\xE0\xE2 i,1,2,1", "\xFF\xE0\xE4 1", "\xFF\xE0\xE6 1",
                                    "\xFF\xE4\xEE",         "\xFF\xE2\xE9 1", "\xFF\xE2\xEC q"};

char MeaningfulByte(Random& random) {
  // The - 1 leaves out the terminating zero of the literal.
  return kMeaningfulBytes[random.Below(sizeof kMeaningfulBytes - 1)];
}

// Both ranges run past the known codes, by 16 for constants and 7 for commands, so that tokens
// with no meaning turn up as well.
std::string AnyToken(Random& random) {
  return random.OneIn(3) ? ConstantToken(static_cast<int>(random.Below(kConstantIndexes + 16)))
                         : CommandToken(static_cast<int>(random.Below(kCommandCodes + 7)));
}

// Line boundaries of an image: [start, end) ranges without their line ends.
std::vector<std::pair<std::size_t, std::size_t>> Lines(const std::string& image) {
  std::vector<std::pair<std::size_t, std::size_t>> lines;
  std::size_t start = 0;
  // The <= adds a last, possibly empty, line: "a\n" gives [0,1) and [2,2), and an empty image
  // gives [0,0). The list therefore has at least one entry, which the callers that pick from it
  // without a check rely on. Only '\n' separates lines, so a '\r' before it stays inside the
  // range.
  while (start <= image.size()) {
    std::size_t end = image.find('\n', start);
    if (end == std::string::npos) end = image.size();
    lines.emplace_back(start, end);
    start = end + 1;
  }
  return lines;
}

std::string RandomLine(const std::string& image, Random& random) {
  auto lines = Lines(image);
  auto line = random.Pick(lines);
  return image.substr(line.first, line.second - line.first);
}

std::size_t Position(const std::string& image, Random& random) {
  // The + 1 makes the end of the image a valid place to insert.
  return random.Below(image.size() + 1);
}

// The start of a random line.
std::size_t LineStart(const std::string& image, Random& random) {
  // Pick returns a reference into the temporary list, so the offset is copied out before the
  // statement ends.
  return random.Pick(Lines(image)).first;
}

void FlipBits(std::string& image, Random& random) {
  // Below(0) is 0, so without this check the loop would write to the terminator of an empty
  // string.
  if (image.empty()) return;
  // The same bit can be drawn twice, in which case the two flips cancel out.
  for (int n = static_cast<int>(random.Between(1, 8)); n > 0; --n)
    image[random.Below(image.size())] ^= static_cast<char>(1 << random.Below(8));
}

void SetBytes(std::string& image, Random& random) {
  if (image.empty()) return;
  for (int n = static_cast<int>(random.Between(1, 4)); n > 0; --n)
    image[random.Below(image.size())] =
        random.OneIn(4) ? static_cast<char>(random.Below(256)) : MeaningfulByte(random);
}

void InsertToken(std::string& image, Random& random) {
  // Half of the tokens go to the start of a line, where a statement would begin; the others may
  // split a word, a number or another token.
  std::size_t at = random.OneIn(2) ? LineStart(image, random) : Position(image, random);
  image.insert(at, AnyToken(random) + (random.OneIn(2) ? " " : ""));
}

void SwapLines(std::string& image, Random& random) {
  auto lines = Lines(image);
  if (lines.size() < 2) return;
  std::size_t a = random.Below(lines.size()), b = random.Below(lines.size());
  if (a > b) std::swap(a, b);
  if (a == b) return;
  std::string first = image.substr(lines[a].first, lines[a].second - lines[a].first);
  std::string second = image.substr(lines[b].first, lines[b].second - lines[b].first);
  // The later line is replaced first, because a change of length there leaves the offsets of the
  // earlier one valid. With "ab\ncde" the image becomes "ab\nab" and then "cde\nab".
  image.replace(lines[b].first, second.size(), first);
  image.replace(lines[a].first, first.size(), second);
}

void SwapTokens(std::string& image, Random& random) {
  std::vector<std::size_t> tokens;
  // Any byte from 0xFE up with two bytes after it counts as a token start. Writing i + 2 < size
  // rather than subtracting from the size avoids unsigned wraparound on short images.
  for (std::size_t i = 0; i + 2 < image.size(); ++i)
    if (static_cast<unsigned char>(image[i]) >= 0xFE) tokens.push_back(i);
  if (tokens.size() < 2) return;
  std::size_t a = random.Pick(tokens), b = random.Pick(tokens);
  // Starts less than three bytes apart overlap, which mixes their bytes but keeps the image size.
  for (int k = 0; k < 3; ++k) std::swap(image[a + k], image[b + k]);
}

void Truncate(std::string& image, Random& random) { image.resize(random.Below(image.size() + 1)); }

void DuplicateLine(std::string& image, Random& random) {
  std::string line = RandomLine(image, random) + "\r\n";
  std::size_t copies = random.OneIn(4) ? random.Between(2000, 5000) : random.Between(1, 30);
  // Keeps the block itself within kImageLimit: a line of 1000 bytes gets at most 524 copies. The
  // line end added above makes the divisor at least 2, and a line longer than the limit gets no
  // copies.
  copies = std::min(copies, kImageLimit / line.size());
  std::string block;
  for (std::size_t i = 0; i < copies; ++i) block += line;
  image.insert(LineStart(image, random), block);
}

void LengthenLine(std::string& image, Random& random) {
  auto lines = Lines(image);
  auto line = random.Pick(lines);
  std::string piece = image.substr(line.first, line.second - line.first);
  std::size_t cut = random.Below(piece.size() + 1);
  std::string filler = piece.substr(cut);
  // The filler is the tail of the line itself or a short stand-by. It must not be empty, or the
  // loop below that grows the text would not end.
  if (filler.empty() || random.OneIn(2)) filler = random.OneIn(2) ? "x" : ",1";
  std::size_t target = random.Pick({254, 255, 256, 1023, 1024, 4000, 70000});
  std::string added;
  while (added.size() < target) added += filler;
  // Cutting to target makes the line grow by exactly that many bytes, even when the filler does
  // not divide it evenly.
  image.insert(line.first + cut, added.substr(0, target));
}

void NestParentheses(std::string& image, Random& random) {
  std::size_t depth = random.Pick({14, 15, 27, 28, 29, 30, 100, 600});
  std::size_t at = Position(image, random);
  std::size_t end = std::min(image.size(), at + random.Below(20));
  // Keeps the closing parentheses on the line of the opening ones. When no newline follows, find
  // gives npos, the largest value, and min leaves end as it was.
  end = std::min(end, image.find('\n', at));
  // The closing side goes in first so that at stays valid: "abcd" with at 1, end 3 and depth 2
  // becomes "a((bc))d".
  image.insert(end, std::string(depth, ')'));
  image.insert(at, std::string(depth, '('));
}

void NestBlocks(std::string& image, Random& random) {
  const std::string start = std::string(random.Pick(kBlockStarts)) + "\r\n";
  // The counts sit just below, at and above 2048 and 4096. The block starts are inserted without
  // anything that closes them.
  std::size_t count = random.Pick({2047, 2048, 2049, 4095, 4096, 4097, 6000});
  std::string block;
  for (std::size_t i = 0; i < count; ++i) block += start;
  image.insert(LineStart(image, random), block);
}

void ReplaceNumber(std::string& image, Random& random) {
  std::vector<std::size_t> digits;
  // Collects the first digit of each run, so a long number is as likely to be picked as a short
  // one: "a120,7" gives offsets 1 and 5. The whole run is then replaced, while a sign or decimal
  // point beside it stays.
  for (std::size_t i = 0; i < image.size(); ++i)
    if (image[i] >= '0' && image[i] <= '9' &&
        (i == 0 || !(image[i - 1] >= '0' && image[i - 1] <= '9')))
      digits.push_back(i);
  if (digits.empty()) return;
  std::size_t at = random.Pick(digits), end = at;
  while (end < image.size() && image[end] >= '0' && image[end] <= '9') ++end;
  image.replace(at, end - at, random.Pick(kEdgeNumbers));
}

void SpliceLines(std::string& image, const std::vector<std::string>& corpus, Random& random) {
  // Needs a corpus that is not empty, as does MutatedImage; NextSample checks this before choosing
  // mutation.
  const std::string& other = random.Pick(corpus);
  std::string block;
  for (std::size_t n = random.Between(1, 6); n > 0; --n)
    block += RandomLine(other, random) + "\r\n";
  image.insert(LineStart(image, random), block);
}

void DeleteLines(std::string& image, Random& random) {
  auto lines = Lines(image);
  std::size_t a = random.Below(lines.size());
  std::size_t b = std::min(lines.size() - 1, a + random.Below(4));
  // Takes the newline of the last deleted line too. The final line of an image has none, so the
  // end is held to the image size.
  std::size_t end = std::min(image.size(), lines[b].second + 1);
  image.erase(lines[a].first, end - lines[a].first);
}

void MutateOnce(std::string& image, const std::vector<std::string>& corpus, Random& random) {
  // The first three edits have two chances in fifteen each and the next eight have one. The last
  // chance is shared evenly between splicing and deleting lines.
  switch (random.Below(15)) {
    case 0:
    case 1:
      FlipBits(image, random);
      break;
    case 2:
    case 3:
      SetBytes(image, random);
      break;
    case 4:
    case 5:
      InsertToken(image, random);
      break;
    case 6:
      SwapLines(image, random);
      break;
    case 7:
      SwapTokens(image, random);
      break;
    case 8:
      Truncate(image, random);
      break;
    case 9:
      DuplicateLine(image, random);
      break;
    case 10:
      LengthenLine(image, random);
      break;
    case 11:
      NestParentheses(image, random);
      break;
    case 12:
      NestBlocks(image, random);
      break;
    case 13:
      ReplaceNumber(image, random);
      break;
    default:
      if (random.OneIn(2))
        SpliceLines(image, corpus, random);
      else
        DeleteLines(image, random);
  }
}

// The text of a line from `at` (just after a token) to its end.
std::string RestOfLine(const std::string& image, std::size_t at) {
  // The offset may equal the image size, which gives an empty text, but must not exceed it, or
  // substr throws.
  std::size_t end = image.find('\n', at);
  return image.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// A declaration line of command 83 that names a library: it has a quote, a comma outside
// parentheses, or a parenthesised list (the form whose parentheses the parser removes).
bool NamesLibrary(const std::string& rest) {
  std::size_t first = rest.find_first_not_of(" \t");
  if (first != std::string::npos && rest[first] == '(') return true;
  // An unmatched closing bracket is ignored instead of taking the depth below zero, so the comma
  // in "a),b" still counts. The comma in "a(1,2)" is at depth 1 and does not.
  int depth = 0;
  for (char c : rest) {
    if (c == '"') return true;
    if (c == '(' || c == '[') ++depth;
    if ((c == ')' || c == ']') && depth > 0) --depth;
    if (c == ',' && depth == 0) return true;
  }
  return false;
}

}  // namespace

const char* SourceName(Source source) {
  switch (source) {
    case Source::kRandomBytes:
      return "random bytes";
    case Source::kMutation:
      return "mutations";
    case Source::kGenerated:
      return "generated";
  }
  return "?";
}

std::string CommandToken(int code) {
  // Splits the code into a high part of five bits and a low part of four, so codes 0 to 511 are
  // distinct and larger ones wrap. Code 83 is 5 * 16 + 3 and gives FF E5 E3.
  return {'\xFF', static_cast<char>(0xE0 + ((code >> 4) & 0x1F)),
          static_cast<char>(0xE0 + (code & 15))};
}

std::string ConstantToken(int index) {
  return {'\xFE', static_cast<char>(0xE0 + ((index >> 4) & 0x1F)),
          static_cast<char>(0xE0 + (index & 15))};
}

std::string RandomBytesImage(Random& random) {
  std::size_t size = random.OneIn(8) ? random.Below(20000) : random.Below(600);
  int style = static_cast<int>(random.Below(3));  // raw bytes, meaningful bytes, with tokens
  std::string image;
  // A token or line end added last can carry the image up to two bytes past the drawn size.
  while (image.size() < size) {
    if (style == 0)
      image += static_cast<char>(random.Below(256));
    else if (style == 2 && random.OneIn(6))
      image += AnyToken(random);
    else if (random.OneIn(12))
      image += "\r\n";
    else
      image += MeaningfulByte(random);
  }
  return image;
}

std::string MutatedImage(const std::vector<std::string>& corpus, Random& random) {
  std::string image = random.Pick(corpus);
  for (int n = static_cast<int>(random.Between(1, 4)); n > 0; --n) {
    MutateOnce(image, corpus, random);
    // Cutting after each edit, not once at the end, keeps growth from building up over several
    // edits. It may cut through a line or a token.
    if (image.size() > kImageLimit) image.resize(kImageLimit);
  }
  return image;
}

std::string RandomInput(Random& random) {
  // Cases 0 to 3 have one chance in six each; the numbers and words of the default case have two.
  switch (random.Below(6)) {
    case 0:
      return "";
    case 1: {  // raw bytes, often without a newline
      std::string text;
      for (std::size_t n = random.Below(3000); n > 0; --n)
        text += static_cast<char>(random.Below(256));
      return text;
    }
    case 2: {  // lines at and around the 255-byte line buffer
      std::string text;
      for (int n = static_cast<int>(random.Between(1, 6)); n > 0; --n)
        text += std::string(random.Pick({0, 1, 253, 254, 255, 256, 70000}), 'q') + "\r\n";
      return text;
    }
    case 3:
      return std::string(random.Between(100000, 300000), '7');  // one long line
    default: {                                                  // numbers and words, one per line
      std::string text;
      for (int n = static_cast<int>(random.Between(1, 12)); n > 0; --n)
        text += std::string(random.Pick(kEdgeNumbers)) + (random.OneIn(4) ? "\n" : "\r\n");
      return text;
    }
  }
}

namespace {

bool FullScreenRequest(const std::string& arguments) {
  // Counts commas inside brackets and quotes too, so it errs towards excluding: "a,b(1,2),c" has
  // three arguments but three commas, and matches.
  return std::count(arguments.begin(), arguments.end(), ',') >= 3;
}

}  // namespace

void RemoveExcludedCommands(std::string& image) {
  const std::string nop = CommandToken(57);
  // Tries each offset instead of stepping from token to token, since random and mutated images
  // have no reliable token boundaries. The replacement is also three bytes long, so the size and
  // later offsets do not move.
  for (std::size_t i = 0; i + 2 < image.size(); ++i) {
    if (image[i] != '\xFF') continue;
    // Nothing is masked here, so different byte pairs can give the same code: FF E1 E8 is 16 + 8 =
    // 24, and FF E0 F8 is 0 + 24. Both are replaced.
    int code = ((static_cast<unsigned char>(image[i + 1]) - 0xE0) << 4) +
               (static_cast<unsigned char>(image[i + 2]) - 0xE0);
    // A full-screen screen (OPENSCREEN or OPEN3D with four arguments, or what may be four)
    // changes the display mode under every other test that runs meanwhile.
    bool excluded = code == 24 || code == 36 || code == 51 || code == 120 || code == 212 ||
                    code == 190 || code == 192 || code == 196 ||
                    ((code == 156 || code == 228) && FullScreenRequest(RestOfLine(image, i + 3))) ||
                    (code == 83 && NamesLibrary(RestOfLine(image, i + 3)));
    if (excluded) image.replace(i, 3, nop);
  }
}

Sample NextSample(const std::vector<std::string>& corpus, Random& random) {
  Sample sample;
  // Out of twenty, three draws give random bytes, ten a mutation and seven a generated program.
  // With an empty corpus the ten mutation draws fall through to generation as well.
  std::size_t pick = random.Below(20);
  if (pick < 3) {
    sample.source = Source::kRandomBytes;
    sample.image = RandomBytesImage(random);
  } else if (pick < 13 && !corpus.empty()) {
    sample.source = Source::kMutation;
    sample.image = MutatedImage(corpus, random);
  } else {
    sample.source = Source::kGenerated;
    sample.image = GeneratedProgram(random);
  }
  // Has to follow the last change to the image, because random bytes and edits can form an
  // excluded token by chance.
  RemoveExcludedCommands(sample.image);
  sample.input = RandomInput(random);
  return sample;
}

}  // namespace quarnfuzz
