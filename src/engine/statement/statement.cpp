/*
 * Keeps slot indices pointing at the right values as bound pieces are appended and as a statement
 * takes them over: before adoption slots index the part's own values, after it the statement's.
 */
#include "engine/statement/statement.h"

#include <utility>

namespace orvane {

void BoundSql::bind(std::string value) {
  slots.push_back({text.size(), values.size()});
  values.push_back(std::move(value));
}

void BoundSql::append(BoundSql&& other) {
  for (const auto& slot : other.slots)
    slots.push_back({text.size() + slot.offset, values.size() + slot.value});
  text.append(other.text);
  values.insert(values.end(), std::make_move_iterator(other.values.begin()),
                std::make_move_iterator(other.values.end()));
}

BoundSql Statement::adopt(BoundSql part) {
  const std::size_t first = values.size();
  // A slot with value 1, adopted after 3 earlier values, names statement value 4.
  for (auto& slot : part.slots) slot.value += first;
  values.insert(values.end(), std::make_move_iterator(part.values.begin()),
                std::make_move_iterator(part.values.end()));
  part.values.clear();
  return part;
}

void Statement::add_select(BoundSql expression, std::string alias) {
  select.push_back({adopt(std::move(expression)), std::move(alias)});
}

void Statement::add_join(std::string keyword, Source source, BoundSql on) {
  joins.push_back({std::move(keyword), std::move(source), adopt(std::move(on))});
}

void Statement::add_where(BoundSql condition) {
  where.push_back(adopt(std::move(condition)));
}

void Statement::add_group_by(BoundSql expression) {
  group_by.push_back(adopt(std::move(expression)));
}

void Statement::add_having(BoundSql condition) {
  having.push_back(adopt(std::move(condition)));
}

}  // namespace orvane
