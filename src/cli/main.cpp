// The `orvane` command: compiles queries, validates documents and lists the catalog from the
// document files under the paths it is given, with the same core as the Python module.
#include <cstdio>
#include <new>
#include <span>
#include <string>

#include "cli/commands.h"
#include "cli/options.h"
#include "common/failure.h"

#ifndef ORVANE_VERSION
#define ORVANE_VERSION "unknown"
#endif

namespace orvane::cli {
namespace {

void write_error(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
}

int usage_error(const UsageError& error) {
  const std::string command =
      error.command() ? std::string(" ") + command_name(*error.command()) : std::string();
  write_error("orvane" + command + ": " + error.what() + "\nTry 'orvane" + command + " --help'.\n");
  return kUsageError;
}

// Runs the command; a failure of the documents or the query is printed exactly as the module
// would raise it.
int run(const Options& options) {
  DocumentFiles files;
  try {
    files = read_document_files(options.paths);
  } catch (const Failure& failure) {
    write_error("orvane: " + std::string(failure.message()) + "\n");
    return kUsageError;
  }
  try {
    switch (options.command) {
      case Command::Query:
        return run_query(options, files);
      case Command::Validate:
        return run_validate(files);
      case Command::Catalog:
        return run_catalog(options, files);
      case Command::Help:
      case Command::Version:
        break;
    }
  } catch (const Failure& failure) {
    write_error(std::string(failure.message()) + "\n");
    return kDocumentError;
  }
  return 0;
}

int main_guarded(std::span<const char* const> args) {
  Options options;
  try {
    options = parse_options(args);
  } catch (const UsageError& error) {
    return usage_error(error);
  }
  if (options.command == Command::Version) {
    write_out("orvane " ORVANE_VERSION "\n");
    return 0;
  }
  if (options.command == Command::Help) {
    write_out(help_text(options.help_for.value_or(Command::Help)));
    return 0;
  }
  return run(options);
}

// Output that could not be written (a full disk, a closed pipe) fails the command rather than
// passing for success.
int finish(int status) {
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return status;
  write_error("orvane: cannot write the output\n");
  return status == 0 ? kDocumentError : status;
}

}  // namespace
}  // namespace orvane::cli

int main(int argc, char** argv) {
  try {
    return orvane::cli::finish(
        orvane::cli::main_guarded(std::span<const char* const>(argv + 1, argc - 1)));
  } catch (const std::bad_alloc&) {
    std::fputs("orvane: out of memory\n", stderr);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "orvane: %s\n", error.what());
  }
  return orvane::cli::kDocumentError;
}
