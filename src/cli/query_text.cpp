/*
 * Writes a QueryRequest back as compact JSON by building a Value object key by key and serialising
 * it with to_compact_json. Keys go in one fixed order, and each unset optional field, empty list
 * or false flag is left out, so the text holds only what the request sets. Filters nest through
 * filter_value calling itself for their `and` and `or` groups.
 */
#include "cli/query_text.h"

#include <utility>

#include "common/value.h"

namespace orvane::cli {
namespace {

Value texts(const std::vector<std::string>& list) {
  ValueArray array;
  for (const auto& text : list) array.emplace_back(text);
  return array;
}

// Maps each item through `write` into an array, keeping the items' order.
template <typename Item, typename Write>
Value list_of(const std::vector<Item>& items, Write write) {
  ValueArray array;
  for (const auto& item : items) array.push_back(write(item));
  return array;
}

// An empty list adds no key, so it reads back as absent.
void put_texts(ValueObject& object, const char* key, const std::vector<std::string>& list) {
  if (!list.empty()) object.emplace_back(key, texts(list));
}

Value filter_value(const QueryFilter& filter) {
  ValueObject object;
  if (filter.member) object.emplace_back("member", *filter.member);
  if (filter.op) object.emplace_back("operator", std::string(spelling(*filter.op)));
  put_texts(object, "values", filter.values);
  if (filter.and_filters) object.emplace_back("and", list_of(*filter.and_filters, filter_value));
  if (filter.or_filters) object.emplace_back("or", list_of(*filter.or_filters, filter_value));
  return object;
}

Value time_dimension_value(const TimeDimensionQuery& time) {
  ValueObject object{{"dimension", time.dimension}};
  if (time.granularity) object.emplace_back("granularity", *time.granularity);
  if (time.date_range) object.emplace_back("date_range", texts(*time.date_range));
  return object;
}

Value order_value(const OrderBy& order) {
  ValueObject object{{"id", order.id}};
  // Only true is written; a missing `desc` reads back as ascending.
  if (order.desc) object.emplace_back("desc", true);
  return object;
}

}  // namespace

std::string query_json(const QueryRequest& request) {
  ValueObject object;
  put_texts(object, "measures", request.measures);
  put_texts(object, "dimensions", request.dimensions);
  if (!request.filters.empty())
    object.emplace_back("filters", list_of(request.filters, filter_value));
  put_texts(object, "segments", request.segments);
  if (!request.time_dimensions.empty())
    object.emplace_back("time_dimensions", list_of(request.time_dimensions, time_dimension_value));
  if (!request.order.empty()) object.emplace_back("order", list_of(request.order, order_value));
  // Zero is still written here, since the test is whether limit and offset are set, not their
  // value.
  if (request.limit) object.emplace_back("limit", *request.limit);
  if (request.offset) object.emplace_back("offset", *request.offset);
  if (request.timezone) object.emplace_back("timezone", *request.timezone);
  if (request.ungrouped) object.emplace_back("ungrouped", true);
  put_texts(object, "through", request.through);
  if (request.motif) object.emplace_back("motif", *request.motif);
  // Each parameter becomes one key of a nested object, in the order the request holds them.
  if (!request.motif_params.empty()) {
    ValueObject params;
    for (const auto& [name, value] : request.motif_params) params.emplace_back(name, value);
    object.emplace_back("motif_params", std::move(params));
  }
  return to_compact_json(object);
}

}  // namespace orvane::cli
