/*
 * Resolves each member path a request selects against the engine's views, storing what it finds in
 * one flat vector ordered measures, dimensions, time dimensions, then segments.
 * check_member_references fills that vector through check_path, which parses a path, looks its
 * name up in the named view for every kind, and throws a query error when the wanted kind is null.
 * RequestMembers' constructor derives where each kind starts from the request's list sizes, so the
 * fill order must match those offsets.
 */
#include "engine/binding/reference_checks.h"

#include <string>

#include "common/failure.h"
#include "engine/binding/member_path.h"

namespace orvane {
namespace {

// Looks the path's members up and throws when none of the kind `Kind` names it.
template <typename Kind>
NamedMembers check_path(const Engine& engine, std::string_view path, std::string_view noun,
                        Kind NamedMembers::*kind) {
  MemberPath member = parse_member_path(path);
  // All three kinds are looked up even though only one is checked, so later steps can read the
  // others without another lookup.
  NamedMembers named(engine, member.view, member.member);
  if (!(named.*kind))
    throw query_error(std::string(noun) + " '" + std::string(member.member) +
                      "' not found in view '" + std::string(member.view) + "'");
  return named;
}

}  // namespace

NamedMembers::NamedMembers(const Engine& engine, std::string_view view, std::string_view member) {
  const View* found = engine.find_view(view);
  // An unknown view leaves every kind null, so check_path reports the member as not found in that
  // view.
  if (!found) return;
  dimension = find_dimension(*found, member);
  measure = find_measure(*found, member);
  segment = find_segment(*found, member);
}

// Offsets are running sums: with 2 measures, 3 dimensions and 1 time dimension, dimensions start
// at 2, time dimensions at 5 and segments at 6.
RequestMembers::RequestMembers(const QueryRequest& request)
    : dimensions_(request.measures.size()),
      time_dimensions_(dimensions_ + request.dimensions.size()),
      segments_(time_dimensions_ + request.time_dimensions.size()) {
  named_.reserve(segments_ + request.segments.size());
}

RequestMembers check_member_references(const Engine& engine, const QueryRequest& request) {
  RequestMembers members(request);
  auto& named = members.named_;
  // The loops push in the same order the constructor laid out the offsets; reordering them would
  // make the accessors return the wrong members.
  for (const auto& path : request.measures)
    named.push_back(check_path(engine, path, "Measure", &NamedMembers::measure));
  for (const auto& path : request.dimensions)
    named.push_back(check_path(engine, path, "Dimension", &NamedMembers::dimension));
  // A time dimension is checked by its dimension path and must name a dimension.
  for (const auto& query : request.time_dimensions)
    named.push_back(
        check_path(engine, query.dimension, "Time dimension", &NamedMembers::dimension));
  for (const auto& path : request.segments)
    named.push_back(check_path(engine, path, "Segment", &NamedMembers::segment));
  return members;
}

}  // namespace orvane
