/*
 * Spells column kinds as text and turns a member path into the name its output column is written
 * under.
 */
#include "engine/statement/compile_result.h"

namespace orvane {

std::string_view spelling(ColumnKind kind) {
  switch (kind) {
    case ColumnKind::Dimension:
      return "Dimension";
    case ColumnKind::Measure:
      return "Measure";
    case ColumnKind::TimeDimension:
      return "TimeDimension";
    case ColumnKind::MotifComputed:
      return "MotifComputed";
  }
  return "";
}

std::string column_alias(std::string_view member) {
  std::string alias;
  alias.reserve(member.size() + 2);
  std::size_t start = 0;
  // Each dot becomes "__": "orders.status" gives "orders__status", "a..b" gives "a____b", and a
  // member with no dot comes back unchanged.
  for (std::size_t dot = member.find('.'); dot != std::string_view::npos;
       dot = member.find('.', start)) {
    alias.append(member.substr(start, dot - start)).append("__");
    start = dot + 1;
  }
  alias.append(member.substr(start));
  return alias;
}

}  // namespace orvane
