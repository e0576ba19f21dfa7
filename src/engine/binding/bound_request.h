// The binding stage: every member path of a request resolved once, against the engine, into
// records that the later stages read. The request itself is left as it is.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/model/engine.h"
#include "schema/models/query_request.h"

namespace orvane {

// The members of each kind that one name stands for in one view: the first of that name, or null.
// All are null when the view does not exist. They point into the engine's layer.
struct NamedMembers {
  const Dimension* dimension = nullptr;
  const Measure* measure = nullptr;
  const Segment* segment = nullptr;

  NamedMembers() = default;
  NamedMembers(const Engine& engine, std::string_view view, std::string_view member);
};

// A member path of the request and what it names. Views into the request and the engine.
struct BoundMember {
  std::string_view path;  // as the request writes it
  std::string_view view;  // the text before the first full stop, or all of it
  std::string_view name;  // the text after the first full stop
  NamedMembers found;     // looked up only when the path has a full stop
};

// A requested column: its member and the name the caller reads it under.
struct BoundColumn {
  BoundMember member;
  const TimeDimensionQuery* time = nullptr;  // time dimensions only
  std::string time_output;                   // "path.granularity" for a grouped time dimension

  // The output member: the path, or time_output for a time dimension.
  std::string_view output() const { return time ? std::string_view(time_output) : member.path; }
};

enum class FilterPlacement { Where, Having };

// A filter of the request with its member, and its `and` and `or` children bound alike. A
// malformed or missing member is left for the filter's condition to report, where its message
// has always come from.
struct BoundFilter {
  const QueryFilter* filter = nullptr;
  std::optional<BoundMember> member;
  bool well_formed = false;    // the member path has exactly one full stop
  bool names_measure = false;  // the member path names a measure
  std::vector<BoundFilter> and_filters;
  std::vector<BoundFilter> or_filters;
  // A measure filter (its member a measure, or every child of its group one) goes to HAVING.
  FilterPlacement placement = FilterPlacement::Where;
};

struct BoundRequest {
  const QueryRequest& request;
  std::vector<std::string> views;  // every view the request names, distinct, sorted by bytes
  std::vector<BoundColumn> measures;
  std::vector<BoundColumn> dimensions;
  std::vector<BoundColumn> time_dimensions;
  std::vector<BoundMember> segments;
  std::vector<BoundFilter> filters;
};

// Throws a query error when the request names no view, then for the first measure, dimension,
// time dimension or segment whose path is malformed or names no member of its kind.
BoundRequest bind_request(const Engine& engine, const QueryRequest& request);

}  // namespace orvane
