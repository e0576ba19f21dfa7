/*
 * Resolves each member path of a query request against the engine into the records that later
 * stages read. bind_request binds the filters first, recursively, because the list of referenced
 * views is gathered from the request's own paths and also from every filter member. Only after
 * that are the selected measures, dimensions, time dimensions and segments bound, and each one
 * throws on a malformed path or a missing member. Filters never throw here: each one records
 * whether its path is well formed and whether it names a measure, and its WHERE or HAVING
 * placement comes from its already bound children. The result keeps a reference to the request and
 * views into its strings and into the engine, so both must outlive it.
 */
#include "engine/binding/bound_request.h"

#include <algorithm>
#include <string>

#include "common/caller_text.h"
#include "common/failure.h"
#include "engine/binding/member_path.h"

namespace orvane {
namespace {

// A path with no full stop has a view part equal to the whole path, so it is returned with an
// empty name and all-null members and no look-up is made. Otherwise everything after the first
// full stop is the name, so "orders.a.b" asks view "orders" for a member named "a.b".
BoundMember bind_member(const Engine& engine, std::string_view path) {
  BoundMember bound{path, view_part(path), {}, {}};
  if (bound.view.size() == path.size()) return bound;
  bound.name = path.substr(bound.view.size() + 1);
  bound.found = NamedMembers(engine, bound.view, bound.name);
  return bound;
}

// Binds a path the request selects; throws when it is malformed or names no member of the kind
// `Kind`.
template <typename Kind>
BoundMember bind_selected(const Engine& engine, std::string_view path, std::string_view noun,
                          Kind NamedMembers::*kind) {
  // parse_member_path throws for anything other than exactly one full stop, so only well-formed
  // paths reach the look-up.
  MemberPath member = parse_member_path(path);
  BoundMember bound{path, member.view, member.member,
                    NamedMembers(engine, member.view, member.member)};
  // The member pointer picks the field that must be non-null, so a dimension path that names only
  // a measure still fails. A missing view leaves every field null and gives the same message.
  if (!(bound.found.*kind))
    throw query_error(std::string(noun) + " '" + caller_text(member.member) +
                      "' not found in view '" + caller_text(member.view) + "'");
  return bound;
}

// std::all_of is true for an empty list, so a group with no children counts as all measures.
bool all_measure_filters(const std::vector<BoundFilter>& filters) {
  return std::all_of(filters.begin(), filters.end(), [](const BoundFilter& filter) {
    return filter.placement == FilterPlacement::Having;
  });
}

// A member decides by itself; otherwise the `and` group, else the `or` group, when present.
bool is_measure_filter(const BoundFilter& bound) {
  // This reads the placements of the children, so those must already be set; bind_filter binds the
  // children before it decides its own placement.
  const QueryFilter& filter = *bound.filter;
  if (filter.member) return bound.names_measure;
  if (filter.and_filters) return all_measure_filters(bound.and_filters);
  if (filter.or_filters) return all_measure_filters(bound.or_filters);
  return false;
}

BoundFilter bind_filter(const Engine& engine, const QueryFilter& filter) {
  BoundFilter bound;
  bound.filter = &filter;
  if (filter.member) {
    const std::string& path = *filter.member;
    bound.member = bind_member(engine, path);
    // Well formed means a full stop follows the view part and the name holds no second full stop:
    // "orders.total" is well formed, while "orders" and "orders.a.b" are not.
    bound.well_formed = path.size() > bound.member->view.size() &&
                        bound.member->name.find('.') == std::string_view::npos;
    // The measure check uses the whole path as written, not the split view and name.
    bound.names_measure = engine.member_index.is_measure(path);
  }
  if (filter.and_filters)
    for (const auto& child : *filter.and_filters)
      bound.and_filters.push_back(bind_filter(engine, child));
  if (filter.or_filters)
    for (const auto& child : *filter.or_filters)
      bound.or_filters.push_back(bind_filter(engine, child));
  // This is decided last because is_measure_filter reads the placements of the children bound just
  // above.
  bound.placement = is_measure_filter(bound) ? FilterPlacement::Having : FilterPlacement::Where;
  return bound;
}

// A group's own member, then its `and` children, then its `or` children.
void collect_filter_views(const BoundFilter& filter, std::vector<std::string_view>& views) {
  if (filter.member) views.push_back(filter.member->view);
  for (const auto& child : filter.and_filters) collect_filter_views(child, views);
  for (const auto& child : filter.or_filters) collect_filter_views(child, views);
}

// Requests name few views, most often one, many times over: dropping repeats of the previous
// name before sorting leaves little to sort.
std::vector<std::string> distinct_views(std::vector<std::string_view> views) {
  // Example: [b, b, a, b] becomes [b, a, b] after the first pass, [a, b, b] after sorting, and [a,
  // b] after the second pass.
  views.erase(std::unique(views.begin(), views.end()), views.end());
  std::sort(views.begin(), views.end());
  views.erase(std::unique(views.begin(), views.end()), views.end());
  return {views.begin(), views.end()};
}

std::vector<std::string> referenced_views(const QueryRequest& request,
                                          const std::vector<BoundFilter>& filters) {
  std::vector<std::string_view> views;
  // The filter count covers top-level filters only, so nested members can make the vector grow
  // past this reserve.
  views.reserve(request.measures.size() + request.dimensions.size() +
                request.time_dimensions.size() + request.segments.size() + filters.size());
  for (const auto& path : request.measures) views.push_back(view_part(path));
  for (const auto& path : request.dimensions) views.push_back(view_part(path));
  for (const auto& query : request.time_dimensions) views.push_back(view_part(query.dimension));
  for (const auto& path : request.segments) views.push_back(view_part(path));
  for (const auto& filter : filters) collect_filter_views(filter, views);
  return distinct_views(std::move(views));
}

std::string time_dimension_output(const TimeDimensionQuery& query) {
  // A time dimension without a granularity gets an empty output name. "orders.created_at" with
  // granularity "day" gives "orders.created_at.day".
  if (!query.granularity) return {};
  std::string output;
  output.reserve(query.dimension.size() + 1 + query.granularity->size());
  output.append(query.dimension).append(".").append(*query.granularity);
  return output;
}

}  // namespace

NamedMembers::NamedMembers(const Engine& engine, std::string_view view, std::string_view member) {
  const View* found = engine.find_view(view);
  // A missing view leaves all three members null. Each kind is looked up separately, so one name
  // may find a dimension and a measure at once.
  if (!found) return;
  dimension = find_dimension(*found, member);
  measure = find_measure(*found, member);
  segment = find_segment(*found, member);
}

BoundRequest bind_request(const Engine& engine, const QueryRequest& request) {
  // Filters are bound first because the view list below reads their members.
  BoundRequest bound{request, {}, {}, {}, {}, {}, {}};
  bound.filters.reserve(request.filters.size());
  for (const auto& filter : request.filters) bound.filters.push_back(bind_filter(engine, filter));
  bound.views = referenced_views(request, bound.filters);
  // This is reached only when the request lists no paths and no filter, at any depth, has a
  // member. An empty path still adds an empty view name.
  if (bound.views.empty()) throw query_error("Query must reference at least one view");

  // Columns are bound in the order measures, dimensions, time dimensions, segments, so the first
  // failing path in that order is the one reported.
  bound.measures.reserve(request.measures.size());
  for (const auto& path : request.measures)
    bound.measures.push_back(
        {bind_selected(engine, path, "Measure", &NamedMembers::measure), nullptr, {}});
  bound.dimensions.reserve(request.dimensions.size());
  for (const auto& path : request.dimensions)
    bound.dimensions.push_back(
        {bind_selected(engine, path, "Dimension", &NamedMembers::dimension), nullptr, {}});
  bound.time_dimensions.reserve(request.time_dimensions.size());
  // Each time column keeps a pointer into request.time_dimensions, which stays valid only while
  // the request lives.
  for (const auto& query : request.time_dimensions)
    bound.time_dimensions.push_back(
        {bind_selected(engine, query.dimension, "Time dimension", &NamedMembers::dimension), &query,
         time_dimension_output(query)});
  bound.segments.reserve(request.segments.size());
  for (const auto& path : request.segments)
    bound.segments.push_back(bind_selected(engine, path, "Segment", &NamedMembers::segment));
  return bound;
}

}  // namespace orvane
