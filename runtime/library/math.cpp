// The numeric functions (95 to 113), the bitwise complement (154) and the seed of the random
// generator (249). Each function takes exactly one number, reports another argument count
// with ErrorCode 1, and works in double precision; domain errors yield what the mathematical
// library returns.
#include <chrono>
#include <cmath>
#include <cstdint>

#include "arguments.h"
#include "conversions.h"
#include "quarn/library_commands.h"

namespace quarn {
namespace {

constexpr double kRandomScale = 1.0 / 32768.0;  // a draw of 0..32767 becomes 0 up to 1

bool OneNumber(Quarn& q, ParsedLine& line, Value& x) { return NumberArgument(q, line, 0, x); }

bool ApplyMath(Quarn& q, ParsedLine& line, double (*f)(double)) {
  Value x;
  if (!OneNumber(q, line, x)) return false;
  q.SetDoubleResult(line, f(x.Double));
  return true;
}

double Sign(double x) { return x > 0 ? 1.0 : (x < 0 ? -1.0 : 0.0); }

// The low 32 bits of the 64-bit truncation, as a signed number.
double IntegerPart(double x) { return TruncateToInt32(x); }

}  // namespace

bool Sine(Quarn& q, ParsedLine& line) {
  return ApplyMath(q, line, [](double x) { return std::sin(x); });
}
bool Cosine(Quarn& q, ParsedLine& line) {
  return ApplyMath(q, line, [](double x) { return std::cos(x); });
}
bool Tangent(Quarn& q, ParsedLine& line) {
  return ApplyMath(q, line, [](double x) { return std::tan(x); });
}
bool ArcSine(Quarn& q, ParsedLine& line) {
  return ApplyMath(q, line, [](double x) { return std::asin(x); });
}
bool ArcCosine(Quarn& q, ParsedLine& line) {
  return ApplyMath(q, line, [](double x) { return std::acos(x); });
}
bool ArcTangent(Quarn& q, ParsedLine& line) {
  return ApplyMath(q, line, [](double x) { return std::atan(x); });
}
bool AbsoluteValue(Quarn& q, ParsedLine& line) {
  return ApplyMath(q, line, [](double x) { return std::fabs(x); });
}
bool Ceiling(Quarn& q, ParsedLine& line) {
  return ApplyMath(q, line, [](double x) { return std::ceil(x); });
}
bool Floor(Quarn& q, ParsedLine& line) {
  return ApplyMath(q, line, [](double x) { return std::floor(x); });
}
bool SquareRoot(Quarn& q, ParsedLine& line) {
  return ApplyMath(q, line, [](double x) { return std::sqrt(x); });
}
bool Exponential(Quarn& q, ParsedLine& line) {
  return ApplyMath(q, line, [](double x) { return std::exp(x); });
}
bool IntegerPartOf(Quarn& q, ParsedLine& line) { return ApplyMath(q, line, IntegerPart); }
bool HyperbolicSine(Quarn& q, ParsedLine& line) {
  return ApplyMath(q, line, [](double x) { return std::sinh(x); });
}
bool HyperbolicCosine(Quarn& q, ParsedLine& line) {
  return ApplyMath(q, line, [](double x) { return std::cosh(x); });
}
bool HyperbolicTangent(Quarn& q, ParsedLine& line) {
  return ApplyMath(q, line, [](double x) { return std::tanh(x); });
}
bool NaturalLogarithm(Quarn& q, ParsedLine& line) {
  return ApplyMath(q, line, [](double x) { return std::log(x); });
}
bool CommonLogarithm(Quarn& q, ParsedLine& line) {
  return ApplyMath(q, line, [](double x) { return std::log10(x); });
}
bool SignOf(Quarn& q, ParsedLine& line) { return ApplyMath(q, line, Sign); }

bool RandomNumber(Quarn& q, ParsedLine& line) {
  Value x;
  if (!OneNumber(q, line, x)) return false;
  q.SetDoubleResult(line, kRandomScale * q.NextRandom() * x.Double);
  return true;
}

// With a seed (truncated to a 32-bit integer) the generator's state is the seed, so the same
// seed gives the same numbers; without one it is the clock's milliseconds, and one draw is
// dropped as at load.
bool SeedRandom(Quarn& q, ParsedLine& line) {
  if (line.Count == 0) {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    q.RandomState = static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
    q.NextRandom();
    return true;
  }
  Value seed;
  if (!OneNumber(q, line, seed)) return false;
  q.RandomState = static_cast<std::uint32_t>(TruncateToInt32(seed.Double));
  return true;
}

bool Complement(Quarn& q, ParsedLine& line) {
  Value x;
  if (!OneNumber(q, line, x)) return false;
  q.SetIntResult(line, ~x.Int);
  return true;
}

}  // namespace quarn
