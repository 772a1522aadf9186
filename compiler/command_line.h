// Splitting a subcommand's arguments into operands and options.
#pragma once
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quarn {

struct KnownOption {
  std::string name;        // "--output": the key results are stored under
  std::string short_name;  // "-o", or empty
  bool takes_value = true;
};

struct ParsedArguments {
  std::vector<std::string> operands;
  std::map<std::string, std::string> options;  // flags map to ""

  bool Has(const std::string& name) const { return options.count(name) != 0; }
  std::optional<std::string> Value(const std::string& name) const;
};

// Accepts "--name VALUE", "--name=VALUE", "-o VALUE", flags, and "--" before
// operands that start with '-'. Throws UsageError on unknown, repeated or
// incomplete options.
ParsedArguments ParseArguments(const std::vector<std::string>& args,
                               const std::vector<KnownOption>& known);

}  // namespace quarn
