// The only caller values written into SQL text as they are: motif parameter values. They pass
// as numbers or identifiers, or the query is refused.
#pragma once

#include <string>
#include <string_view>

#include "common/value.h"

namespace orvane {

// The SQL text of the value given for motif parameter `param`: true and false as 1 and 0, a
// finite number as its JSON text, a string that reads as a finite decimal number or consists of
// letters, digits, "." and "_" unchanged. Throws a query error for anything else: other strings,
// strings whose characters look like quotes or punctuation, numbers that are not finite or do
// not fit a double, null, lists and mappings.
std::string motif_value_sql(std::string_view param, const Value& value);

// The SQL text of a parameter's document default: true and false as 1 and 0, a finite number as
// its JSON text, a string as written, null, a list or a mapping as compact JSON. Throws a query
// error for a number that is not finite (a YAML .nan or .inf).
std::string motif_default_sql(std::string_view param, const Value& value);

}  // namespace orvane
