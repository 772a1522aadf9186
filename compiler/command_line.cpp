// Splitting a subcommand's arguments into operands and options.
#include "command_line.h"

#include "error.h"

namespace quarn {
namespace {

// Sorts arguments into operands and options in one pass from left to right, looking each option up
// by its long or short name and storing it under the long one.
const KnownOption* FindKnown(const std::vector<KnownOption>& known, const std::string& word) {
  for (const KnownOption& option : known)
    if (word == option.name || (!option.short_name.empty() && word == option.short_name))
      return &option;
  return nullptr;
}

}  // namespace

std::optional<std::string> ParsedArguments::Value(const std::string& name) const {
  // A flag that was given yields an empty string, an absent option yields nullopt.
  const auto it = options.find(name);
  if (it == options.end()) return std::nullopt;
  return it->second;
}

ParsedArguments ParseArguments(const std::vector<std::string>& args,
                               const std::vector<KnownOption>& known) {
  ParsedArguments parsed;
  bool only_operands = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" and an empty argument count as operands.
    if (only_operands || arg.size() < 2 || arg[0] != '-') {
      parsed.operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      only_operands = true;
      continue;
    }
    // Only long options split at "=", and at the first one: "--output=a=b" has the value "a=b".
    // For the rest npos keeps the whole argument as the word.
    const std::size_t equals = arg.rfind("--", 0) == 0 ? arg.find('=') : std::string::npos;
    const std::string word = arg.substr(0, equals);
    const KnownOption* option = FindKnown(known, word);
    if (!option) throw UsageError("unknown option " + word);
    // Results are keyed by long name, so "-o a --output b" counts as a repeat.
    if (parsed.Has(option->name)) throw UsageError("option " + word + " given twice");
    std::string value;
    if (equals != std::string::npos) {
      if (!option->takes_value) throw UsageError("option " + word + " takes no value");
      value = arg.substr(equals + 1);
    } else if (option->takes_value) {
      if (i + 1 >= args.size()) throw UsageError("option " + word + " needs a value");
      // The next argument is taken as the value even when it starts with "-".
      value = args[++i];
    }
    // Catches "--output=" as well as an empty following argument.
    if (option->takes_value && value.empty()) throw UsageError("option " + word + " needs a value");
    parsed.options[option->name] = value;
  }
  return parsed;
}

}  // namespace quarn
