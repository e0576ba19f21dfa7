// Validation warnings: collected while validating, written to the process's standard error by
// whoever reports the validation, once per call that reports it.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace orvane {

// Each entry is one warning's complete text, line feeds included, in the order found.
using Warnings = std::vector<std::string>;

// Writes each warning to file descriptor 2 in one write where the system allows, bypassing
// every buffer, so each appears whole and once even when Python has redirected sys.stderr.
// A failed write is ignored: a warning never fails a call.
void write_warnings(std::span<const std::string> warnings);

}  // namespace orvane
