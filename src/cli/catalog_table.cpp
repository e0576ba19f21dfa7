/*
 * Builds the catalog table in two passes. First, a fixed header row and then one row per object
 * entry of the catalog array, each cell read by key and flattened to one line; then each column's
 * width is set to its widest cell, counted in characters. Entries that are not objects, or a
 * catalog that is not an array, add no rows, so only the header is printed.
 */
#include "cli/catalog_table.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

namespace orvane::cli {
namespace {

constexpr std::array<std::string_view, 4> kHeader = {"KIND", "NAME", "TYPE", "DESCRIPTION"};
constexpr std::array<std::string_view, 4> kKeys = {"kind", "name", "member_type", "description"};

using Row = std::array<std::string, 4>;

// The first key equal to `key` that holds a string wins; a missing key or a non-string value gives
// an empty cell.
std::string field(const ValueObject& entry, std::string_view key) {
  for (const auto& [name, value] : entry)
    if (name == key)
      if (const auto* text = std::get_if<std::string>(&value.data)) return *text;
  return {};
}

// Works byte by byte: only bytes below 0x20 and DEL become spaces, so the bytes of multibyte UTF-8
// characters, all at 0x80 or above, are kept.
std::string one_line(std::string text) {
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  return text;
}

// Characters, not bytes: UTF-8 continuation bytes do not count.
std::size_t width(std::string_view text) {
  std::size_t count = 0;
  // For "é" (0xC3 0xA9) only 0xC3 counts, giving width 1.
  for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

void append_row(std::string& out, const Row& row, const std::array<std::size_t, 4>& widths) {
  std::string line;
  for (std::size_t column = 0; column < row.size(); ++column) {
    if (column) line.append(2, ' ');
    line += row[column];
    // The last column is not padded; the subtraction never underflows because each width is its
    // column's maximum, e.g. width 9 and "view" give 5 blanks.
    if (column + 1 < row.size()) line.append(widths[column] - width(row[column]), ' ');
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  out += line;
  out += '\n';
}

}  // namespace

std::string catalog_table(const Value& catalog) {
  std::vector<Row> rows{Row{std::string(kHeader[0]), std::string(kHeader[1]),
                            std::string(kHeader[2]), std::string(kHeader[3])}};
  if (const auto* entries = std::get_if<ValueArray>(&catalog.data))
    for (const Value& entry : *entries)
      if (const auto* object = std::get_if<ValueObject>(&entry.data)) {
        Row row;
        for (std::size_t column = 0; column < kKeys.size(); ++column)
          row[column] = one_line(field(*object, kKeys[column]));
        rows.push_back(std::move(row));
      }
  // The header row is measured too, so no column is narrower than its heading.
  std::array<std::size_t, 4> widths{};
  for (const Row& row : rows)
    for (std::size_t column = 0; column < row.size(); ++column)
      widths[column] = std::max(widths[column], width(row[column]));
  std::string out;
  for (const Row& row : rows) append_row(out, row, widths);
  return out;
}

}  // namespace orvane::cli
