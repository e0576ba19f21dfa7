/*
 * Turns the arguments after the program name into Options. parse_options picks the command from
 * the first argument, or returns at once for help and version, and hands the rest to
 * parse_command. That function walks the arguments once, matching each option against the kOptions
 * table through find_option and storing it with set_field. --help turns the command into Help,
 * remembers which command's help was asked for, and stops parsing. Only after every argument is
 * read does the query command check that it has exactly one query source.
 */
#include "cli/options.h"

#include <string_view>

namespace orvane::cli {
namespace {

// Maps the typed names to commands; used both for parsing and by command_name to print a name
// back.
struct CommandName {
  std::string_view name;
  Command command;
};
constexpr CommandName kCommands[] = {
    {"query", Command::Query}, {"validate", Command::Validate}, {"catalog", Command::Catalog}};

// Which member of Options an option writes.
enum class Field { Query, Saved, Step, Dialect, Json, Help };

// Each option, the commands that take it, and whether it takes a value.
struct OptionRule {
  std::string_view long_name;
  std::string_view short_name;
  Field field;
  bool takes_value;
  // One flag per command that accepts the option; Help and Version have no flag and accept none.
  bool query, validate, catalog;
};
// Example: --json is accepted by query and catalog but not by validate, so `orvane validate
// --json` is reported as an unknown option.
constexpr OptionRule kOptions[] = {
    {"--query", "-q", Field::Query, true, true, false, false},
    {"--saved", "", Field::Saved, true, true, false, false},
    {"--step", "", Field::Step, true, true, false, false},
    {"--dialect", "", Field::Dialect, true, true, false, false},
    {"--json", "", Field::Json, false, true, false, true},
    {"--help", "-h", Field::Help, false, true, true, true},
};

// Help and Version fall out of the switch and accept no option.
bool accepts(const OptionRule& rule, Command command) {
  switch (command) {
    case Command::Query:
      return rule.query;
    case Command::Validate:
      return rule.validate;
    case Command::Catalog:
      return rule.catalog;
    case Command::Help:
    case Command::Version:
      break;
  }
  return false;
}

// An option that exists but is not allowed for this command gets the same null as a name no rule
// has. Short names are compared only when the rule has one.
const OptionRule* find_option(std::string_view name, Command command) {
  for (const OptionRule& rule : kOptions)
    if ((name == rule.long_name || (!rule.short_name.empty() && name == rule.short_name)) &&
        accepts(rule, command))
      return &rule;
  return nullptr;
}

// A repeated option replaces the earlier value. Json and Help ignore `value`; Help records the
// current command in help_for before replacing it.
void set_field(Options& options, Field field, std::string value) {
  switch (field) {
    case Field::Query:
      options.query = std::move(value);
      break;
    case Field::Saved:
      options.saved = std::move(value);
      break;
    case Field::Step:
      options.step = std::move(value);
      break;
    case Field::Dialect:
      options.dialect = std::move(value);
      break;
    case Field::Json:
      options.json = true;
      break;
    case Field::Help:
      options.help_for = options.command;
      options.command = Command::Help;
      break;
  }
}

// The query command needs exactly one source for its query; --step picks a saved query's step.
void check_query_sources(const Options& options) {
  // The checks run in this order, so giving both sources is reported before a stray --step.
  if (options.query && options.saved)
    throw UsageError("give either -q or --saved, not both", Command::Query);
  if (!options.query && !options.saved)
    throw UsageError("a query is needed: -q '<query json>' or --saved NAME", Command::Query);
  if (options.step && !options.saved) throw UsageError("--step needs --saved", Command::Query);
}

// Options and paths of one command. "--name=value" and "--name value" are both accepted; "-"
// alone is a value (standard input), and "--" ends the options.
Options parse_command(Command command, std::span<const char* const> args) {
  Options options;
  options.command = command;
  bool options_ended = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    // After "--", every argument is a path, even "--json"; "-" alone and any text not starting
    // with '-' are paths as well.
    if (options_ended || arg.size() < 2 || arg.front() != '-') {
      options.paths.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    std::optional<std::string_view> inline_value;
    // Only long options split at '=', and at the first one: "--query=a=b" gives the value "a=b".
    // "-q=x" keeps the whole text as its name and is unknown.
    if (const auto equals = arg.find('='); arg.starts_with("--") && equals != arg.npos) {
      inline_value = arg.substr(equals + 1);
      arg = arg.substr(0, equals);
    }
    const OptionRule* rule = find_option(arg, command);
    if (!rule) throw UsageError("unknown option '" + std::string(arg) + "'", command);
    if (!rule->takes_value) {
      if (inline_value)
        throw UsageError("option '" + std::string(arg) + "' takes no value", command);
      set_field(options, rule->field, {});
      // Returning here leaves the later arguments unread, unknown ones included, and skips the
      // query-source check.
      if (options.command == Command::Help) return options;
      continue;
    }
    // A value taken from the next argument is used as it stands even if it starts with '-': "-q
    // --json" sets the query to "--json".
    if (!inline_value) {
      if (i + 1 == args.size())
        throw UsageError("option '" + std::string(arg) + "' needs a value", command);
      inline_value = args[++i];
    }
    set_field(options, rule->field, std::string(*inline_value));
  }
  // Checked after the loop, so the order of -q, --saved and --step does not matter.
  if (command == Command::Query) check_query_sources(options);
  return options;
}

}  // namespace

Options parse_options(std::span<const char* const> args) {
  if (args.empty()) throw UsageError("a command is needed: query, validate or catalog", {});
  const std::string_view first = args.front();
  // Default Options have command Help and no help_for, which selects the overview text.
  if (first == "--help" || first == "-h" || first == "help") return Options{};
  if (first == "--version") {
    Options options;
    options.command = Command::Version;
    return options;
  }
  for (const CommandName& entry : kCommands)
    if (first == entry.name) return parse_command(entry.command, args.subspan(1));
  // A leading '-' makes the message speak of an option rather than a command.
  if (first.starts_with("-")) throw UsageError("unknown option '" + std::string(first) + "'", {});
  throw UsageError("unknown command '" + std::string(first) + "'", {});
}

// Each name comes from a string literal, so data() ends in a NUL; Help and Version are not listed
// and give the empty string.
const char* command_name(Command command) {
  for (const CommandName& entry : kCommands)
    if (entry.command == command) return entry.name.data();
  return "";
}

// Help and Version fall through to the text of the whole program.
const char* help_text(Command command) {
  switch (command) {
    case Command::Query:
      return "Usage: orvane query (-q QUERY_JSON | --saved NAME [--step STEP]) [--dialect NAME]\n"
             "                    [--json] [PATHS...]\n"
             "\n"
             "Compiles a query against the documents under PATHS and prints the SQL, then its\n"
             "parameters as a comment line holding a JSON array.\n"
             "\n"
             "Options:\n"
             "  -q, --query QUERY_JSON  the query as JSON text; '-' reads it from standard input\n"
             "  --saved NAME            compile the saved query NAME from the .query.yml "
             "documents\n"
             "  --step STEP             the step of a multi-step saved query to compile\n"
             "  --dialect NAME          the SQL dialect (default: postgres)\n"
             "  --json                  print one JSON object with the keys `compile` returns:\n"
             "                          columns, default_limit_applied, params, sql\n"
             "  -h, --help              show this help\n";
    case Command::Validate:
      return "Usage: orvane validate [PATHS...]\n"
             "\n"
             "Loads and validates the documents under PATHS. Prints OK, or every error line on\n"
             "standard error with exit status 1. Warnings go to standard error.\n"
             "\n"
             "Options:\n"
             "  -h, --help  show this help\n";
    case Command::Catalog:
      return "Usage: orvane catalog [--json] [PATHS...]\n"
             "\n"
             "Lists every view, dimension, measure, segment, entity, topic, motif and saved\n"
             "query defined under PATHS, as an aligned table.\n"
             "\n"
             "Options:\n"
             "  --json      print the list as JSON, one object per entry\n"
             "  -h, --help  show this help\n";
    case Command::Help:
    case Command::Version:
      break;
  }
  return "Usage: orvane COMMAND [OPTIONS] [PATHS...]\n"
         "\n"
         "Compiles semantic queries to SQL from view, topic, motif and saved-query documents.\n"
         "\n"
         "Commands:\n"
         "  query     compile a query and print its SQL and parameters\n"
         "  validate  check the documents, print OK or every error\n"
         "  catalog   list the semantic objects the documents define\n"
         "\n"
         "PATHS are files or directories (default: the current directory). Directories are\n"
         "searched recursively, in sorted path order and skipping hidden entries, for\n"
         "*.view.yml, *.topic.yml, *.motif.yml and *.query.yml (also .yaml).\n"
         "\n"
         "Options:\n"
         "  -h, --help  show this help (also after a command: orvane query --help)\n"
         "  --version   show the version\n"
         "\n"
         "Exit status: 0 on success, 1 when the documents or the query are in error, 2 when the\n"
         "command line is wrong or a path cannot be read.\n";
}

}  // namespace orvane::cli
