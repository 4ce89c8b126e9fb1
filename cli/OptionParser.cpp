/*
 * Reads argv into ParsedOptions: each option name maps to the list of values given for it,
 * operands keep their order, and help is a separate flag. ReadCommandLine wraps ParseOptions, so a
 * command either gets parsed options or an exit status to return at once.
 */
#include "cli/OptionParser.h"

#include <algorithm>
#include <iostream>

namespace sarvane::cli {

namespace {
const std::string kNoValue;
const std::vector<std::string> kNoValues;
}  // namespace

const std::string& ParsedOptions::Value(std::string_view name) const {
  const auto it = values_.find(name);
  // A flag has an entry with no values, so Value gives the shared empty string for it just as for
  // an absent option.
  return it == values_.end() || it->second.empty() ? kNoValue : it->second.back();
}

const std::vector<std::string>& ParsedOptions::All(std::string_view name) const {
  const auto it = values_.find(name);
  return it == values_.end() ? kNoValues : it->second;
}

bool ParseOptions(int argc, char** argv, std::span<const OptionSpec> specs, ParsedOptions& parsed,
                  std::string& error) {
  parsed = ParsedOptions();
  bool optionsEnd = false;
  for (int i = 0; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Operands are arguments after "--", empty ones, those not starting with '-', and a lone "-".
    // So "-x" goes on to the lookup and fails as an unknown option.
    if (optionsEnd || arg.empty() || arg[0] != '-' || arg == "-") {
      parsed.Operands.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnd = true;
      continue;
    }
    // Help is recognised anywhere before "--"; after it, "--help" is an operand.
    if (arg == "--help" || arg == "-h") {
      parsed.Help = true;
      continue;
    }
    // Split at the first '=', so "--owner=a=b" keeps "a=b" as the value. Without '=', eq is npos
    // and the whole argument is the name.
    const size_t eq = arg.find('=');
    const std::string_view name = arg.substr(0, eq);
    const auto spec = std::find_if(specs.begin(), specs.end(), [&](const OptionSpec& s) { return s.Name == name; });
    if (spec == specs.end()) {
      error = "unknown option '" + std::string(name) + "'";
      return false;
    }
    // The entry is created before the flag check, which is what lets Has see a flag that holds no
    // value.
    std::vector<std::string>& values = parsed.values_[std::string(name)];
    if (!spec->TakesValue) {
      if (eq != std::string_view::npos) {
        error = "option '" + std::string(name) + "' takes no value";
        return false;
      }
      continue;
    }
    if (eq != std::string_view::npos) {
      values.emplace_back(arg.substr(eq + 1));
    } else if (i + 1 < argc) {
      // The next argument is taken verbatim even when it looks like an option, as in "--owner
      // --no-security".
      values.emplace_back(argv[++i]);
    } else {
      error = "option '" + std::string(name) + "' needs a value";
      return false;
    }
  }
  return true;
}

int UsageError(std::string_view command, std::string_view message) {
  const std::string program = command.empty() ? std::string("sarvane-cli") : "sarvane-cli " + std::string(command);
  std::cerr << program << ": " << message << " (see " << program << " --help)\n";
  return kUsageErrorStatus;
}

std::optional<int> ReadCommandLine(std::string_view command, std::string_view usage, int argc, char** argv,
                                   std::span<const OptionSpec> specs, ParsedOptions& parsed) {
  std::string error;
  if (!ParseOptions(argc, argv, specs, parsed, error)) return UsageError(command, error);
  if (parsed.Help) {
    std::cout << usage;
    return 0;
  }
  return std::nullopt;
}

}  // namespace sarvane::cli
