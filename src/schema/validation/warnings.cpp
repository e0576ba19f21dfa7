/*
 * Writes each warning to file descriptor 2 with raw write calls, looping until all of its bytes
 * are out.
 */
#include "schema/validation/warnings.h"

#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace orvane {
namespace {

void write_warning(std::string_view text) {
  while (!text.empty()) {
    // A short write advances past the bytes written; EINTR retries, and any other error drops the
    // rest.
    const ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace

void write_warnings(std::span<const std::string> warnings) {
  for (const auto& warning : warnings) write_warning(warning);
}

}  // namespace orvane
