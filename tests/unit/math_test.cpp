// The numeric functions, the random generator and the bitwise complement.
#include <cmath>
#include <ctime>
#include <string>

#include "library_fixture.h"

namespace quarn {
namespace {

// Checks the numeric commands 95 to 113 and the complement 154, mostly through Call, so that
// arguments and results also pass through the expression evaluator. Where the result's type and
// system variable matter, the command runs as a whole line instead. The random tests set or read
// q.RandomState, the generator's only visible state, around calls of 106.
class MathTest : public LibraryTest {};

TEST_F(MathTest, FunctionValues) {
  const double pi = std::acos(-1.0);
  struct Case {
    int code;
    const char* arg;
    double result;
  };
  // 102 rounds up and 103 down, while 107 cuts toward zero and keeps the low 32 bits as a signed
  // number: 4294967301 is 2^32 + 5 and gives 5, and 2147483648 turns negative. 113 looks at the
  // number before any cut, so 0.0001 gives 1.
  const Case cases[] = {
      {95, "0", 0},
      {95, "1.5", std::sin(1.5)},
      {96, "0", 1},
      {97, "1", std::tan(1.0)},
      {98, "1", pi / 2},
      {99, "1", 0},
      {99, "-1", pi},
      {100, "1", pi / 4},
      {101, "-2.5", 2.5},
      {101, "3", 3},
      {102, "-2.5", -2},
      {102, "2.1", 3},
      {103, "-2.5", -3},
      {103, "2.9", 2},
      {104, "16", 4},
      {105, "0", 1},
      {105, "1", std::exp(1.0)},
      {107, "-2.7", -2},
      {107, "2.7", 2},
      {107, "4294967296.5", 0},
      {107, "2147483648", -2147483648.0},
      {107, "4294967301", 5},
      {108, "0", 0},
      {108, "1", std::sinh(1.0)},
      {109, "0", 1},
      {110, "0", 0},
      {110, "1", std::tanh(1.0)},
      {111, "1", 0},
      {111, "2.718281828459045", 1},
      {112, "1000", 3},
      {112, "0.01", -2},
      {113, "-0.5", -1},
      {113, "0", 0},
      {113, "3", 1},
      {113, "0.0001", 1},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(Call(c.code, c.arg), c.result) << c.code << "(" << c.arg << ")";
    EXPECT_EQ(q.ErrorCode, 0) << c.code << "(" << c.arg << ")";
  }
}

TEST_F(MathTest, ResultIsADoubleInSystemDouble) {
  ASSERT_TRUE(RunLine(Cmd(104) + " 2"));
  EXPECT_EQ(Line().ResultType, T_DOUBLE);
  EXPECT_DOUBLE_EQ(ReadDouble(q.SystemDouble->Data), std::sqrt(2.0));
}

TEST_F(MathTest, DomainErrorsAreNotReported) {
  // A NaN equals nothing, itself included, so it needs isnan rather than a comparison.
  EXPECT_TRUE(std::isnan(Call(104, "-1")));
  EXPECT_EQ(q.ErrorCode, 0);
  EXPECT_EQ(Call(111, "0"), -HUGE_VAL);
  EXPECT_EQ(q.ErrorCode, 0);
  EXPECT_TRUE(std::isnan(Call(98, "2")));
  EXPECT_EQ(q.ErrorCode, 0);
}

TEST_F(MathTest, WrongCountIsErrorOneAndTextIsNotANumber) {
  for (int code = 95; code <= 113; ++code) {
    EXPECT_EQ(ErrorOf(code, ""), 1) << code;
    EXPECT_EQ(ErrorOf(code, "1, 2"), 1) << code;
    // Text is refused even when it holds digits only.
    EXPECT_EQ(ErrorOf(code, "\"1\""), 19) << code;
  }
  EXPECT_EQ(ErrorOf(154, ""), 1);
  EXPECT_EQ(ErrorOf(154, "1, 2"), 1);
  EXPECT_EQ(ErrorOf(154, "\"1\""), 19);
}

TEST_F(MathTest, ComplementOfTheInt) {
  EXPECT_EQ(Call(154, "0"), -1);
  EXPECT_EQ(Call(154, "-1"), 0);
  EXPECT_EQ(Call(154, "5"), -6);
  EXPECT_EQ(Call(154, "4294967295"), 0);  // the low 32 bits are all ones
  ASSERT_TRUE(RunLine(Cmd(154) + " 0x0F"));
  EXPECT_EQ(Line().ResultType, T_INT);
  EXPECT_EQ(SystemIntValue(), -16);
}

TEST_F(MathTest, RandomSequenceFollowsTheState) {
  // The generator's well-known sequence for the state 1; x = 32768 shows each draw itself.
  q.RandomState = 1;
  // Each call must draw exactly once, or the later values would be out of step.
  for (double draw : {41.0, 18467.0, 6334.0, 26500.0, 19169.0}) EXPECT_EQ(Call(106, "32768"), draw);
}

TEST_F(MathTest, RandomValuesLieInTheRange) {
  q.RandomState = 7;
  for (int i = 0; i < 200; ++i) {
    double r = Call(106, "10");
    EXPECT_GE(r, 0);
    EXPECT_LT(r, 10);
    // Every result is a draw times 10 / 32768. That step is 10 scaled by a power of two, so the
    // division is exact and the whole number can be tested without a tolerance.
    double steps = r / (10.0 / 32768.0);
    EXPECT_EQ(steps, std::floor(steps)) << r;
  }
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Call(106, "0"), 0);
  std::uint32_t before = q.RandomState;
  Call(106, "0");
  EXPECT_NE(q.RandomState, before);  // a draw happens for x = 0 as well
}

TEST_F(MathTest, LoadStartsTheGeneratorFromTheClock) {
  std::uint32_t first = static_cast<std::uint32_t>(std::time(nullptr));
  ASSERT_TRUE(q.Load());
  std::uint32_t last = static_cast<std::uint32_t>(std::time(nullptr));
  bool matched = false;
  // The state expected is one generator step, modulo 2^32, from half the time. The second may
  // change during Load, so each one from first to last is tried.
  for (std::uint32_t t = first; t <= last; ++t)
    matched = matched || q.RandomState == (t >> 1) * 214013u + 2531011u;
  EXPECT_TRUE(matched) << q.RandomState;
}

}  // namespace
}  // namespace quarn
