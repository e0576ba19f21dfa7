// The catalog as an aligned text table.
#pragma once

#include <string>

#include "common/value.h"

namespace orvane::cli {

// One header line and one line per catalog entry, with the columns KIND, NAME, TYPE and
// DESCRIPTION aligned by characters. Line breaks and other control characters inside a text are
// shown as spaces so that every entry stays on its line; trailing blanks are left out.
std::string catalog_table(const Value& catalog);

}  // namespace orvane::cli
