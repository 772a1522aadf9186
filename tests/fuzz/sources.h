// Where the fuzzer's images come from: random bytes, mutations of the test corpus, and
// generated programs that are well-formed but extreme. Each also gets random standard input.
#pragma once
#include <string>
#include <vector>

#include "random.h"

namespace quarnfuzz {

enum class Source { kRandomBytes, kMutation, kGenerated };
constexpr int kSourceCount = 3;
const char* SourceName(Source source);

struct Sample {
  Source source = Source::kRandomBytes;
  std::string image;
  std::string input;
};

// The token bytes of a command code and of a constant index, as an image writes them.
std::string CommandToken(int code);
std::string ConstantToken(int index);

std::string RandomBytesImage(Random& random);
std::string MutatedImage(const std::vector<std::string>& corpus, Random& random);
std::string GeneratedProgram(Random& random);
std::string RandomInput(Random& random);

// Commands that reach outside the process are turned into no-ops in every image: opening
// documents and programs (36), calling library functions (120) and declaring them (83 with a
// library name, which loads the library), the system's file, colour and font dialogs (24,
// 51, 212), which take seconds to come up and go again, so that their runs would pass for
// hangs, and printing (190 and 196 with their print dialogs, 192 opening a printer), which
// would send every run's pages to the test environment's printer.
void RemoveExcludedCommands(std::string& image);

// One sample, its source chosen at random (mutations only when the corpus has images).
Sample NextSample(const std::vector<std::string>& corpus, Random& random);

}  // namespace quarnfuzz
