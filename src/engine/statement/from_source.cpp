/*
 * Writes what a statement reads a view from, deciding for each dot-separated part of a table name
 * whether it can go out bare or must be quoted.
 */
#include "engine/statement/from_source.h"

#include <algorithm>

#include "common/ascii.h"
#include "common/unicode.h"

namespace orvane {
namespace {

bool is_plain_table_part(std::string_view part) {
  // An empty part, as between two adjacent dots, or one starting with a digit is quoted.
  if (part.empty() || is_ascii_digit(part.front())) return false;
  std::size_t pos = 0;
  while (pos < part.size()) {
    // ASCII word bytes, which table names are almost always made of, need no decoding.
    if (is_ascii_word(part[pos])) {
      ++pos;
      continue;
    }
    // The loop relies on this call moving pos past the whole character.
    char32_t c = next_code_point(part, pos);
    if (c != U'_' && !is_unicode_alphanumeric(c)) return false;
  }
  return true;
}

void append_table_source(std::string& out, Dialect dialect, std::string_view table) {
  if (std::any_of(table.begin(), table.end(), [](char c) { return c == '"' || c == '`'; })) {
    out.append(table);
    return;
  }
  std::size_t start = 0;
  while (true) {
    std::size_t dot = table.find('.', start);
    // For "sales.orders" the parts are "sales", then "orders", taken to the end once no dot
    // remains.
    std::string_view part = table.substr(start, dot == std::string_view::npos ? dot : dot - start);
    if (is_plain_table_part(part))
      out.append(part);
    else
      append_quoted_identifier(out, dialect, part);
    if (dot == std::string_view::npos) break;
    out.append(".");
    start = dot + 1;
  }
}

}  // namespace

void append_from_source(std::string& out, Dialect dialect, const View& view) {
  if (view.table)
    append_table_source(out, dialect, *view.table);
  else if (view.sql)
    out.append("(\n  ").append(*view.sql).append("\n)");
  else
    out.append(view.name);
}

}  // namespace orvane
