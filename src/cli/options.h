// The command line of `orvane`: which command, its options and its paths.
#pragma once

#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvane::cli {

enum class Command { Query, Validate, Catalog, Help, Version };

struct Options {
  Command command = Command::Help;
  // The command whose help was asked for; Help alone means the overview.
  std::optional<Command> help_for;
  std::optional<std::string> query;  // the -q text; "-" means standard input
  std::optional<std::string> saved;
  std::optional<std::string> step;
  std::string dialect = "postgres";
  bool json = false;
  std::vector<std::string> paths;
};

// A command line that cannot be understood; the command ends with exit status 2. `command`
// names the command whose help to suggest, when there is one.
class UsageError : public std::runtime_error {
 public:
  UsageError(const std::string& message, std::optional<Command> command)
      : std::runtime_error(message), command_(command) {}
  std::optional<Command> command() const { return command_; }

 private:
  std::optional<Command> command_;
};

// Reads the arguments after the program name. Throws UsageError.
Options parse_options(std::span<const char* const> args);

// The command's name as typed ("query", "validate", "catalog").
const char* command_name(Command command);

// The help text of a command, or of the whole program for Help.
const char* help_text(Command command);

}  // namespace orvane::cli
