#include "engine/planning/required_views.h"

#include <algorithm>
#include <set>
#include <string_view>
#include <utility>

#include "engine/binding/bound_request.h"
#include "schema/syntax/template_scan.h"

namespace orvane {
namespace {

// Views into the request and the engine, both alive for the whole generation.
using MemberPair = std::pair<std::string_view, std::string_view>;

// A pair still to examine, with its members when they are already known.
struct WorkItem {
  MemberPair pair;
  const NamedMembers* known = nullptr;
};

// A member path without a full stop names nothing to examine.
void push_member(const BoundMember& member, std::vector<WorkItem>& work) {
  if (member.view.size() == member.path.size()) return;
  work.push_back({{member.view, member.name}, &member.found});
}

// A group's own member, then its `and` children, then its `or` children.
void push_filter_members(const BoundFilter& filter, std::vector<WorkItem>& work) {
  if (filter.member) push_member(*filter.member, work);
  for (const auto& child : filter.and_filters) push_filter_members(child, work);
  for (const auto& child : filter.or_filters) push_filter_members(child, work);
}

// Calls `visit` with each expression the members stand for, in order.
template <typename Visit>
void visit_expressions(const NamedMembers& members, Visit visit) {
  if (members.dimension && !members.dimension->sub_query.value_or(false))
    visit(std::string_view(members.dimension->expr));
  if (const Measure* measure = members.measure) {
    if (measure->expr) visit(std::string_view(*measure->expr));
    if (measure->filters)
      for (const auto& filter : *measure->filters) visit(std::string_view(filter.expr));
  }
  if (members.segment) visit(std::string_view(members.segment->expr));
}

bool any_reference(const NamedMembers& members) {
  bool found = false;
  visit_expressions(members, [&](std::string_view expression) {
    found = found || expression.find("{{") != std::string_view::npos;
  });
  return found;
}

bool contains(const std::vector<std::string>& list, std::string_view name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

// The views that own `entity` as a primary entity, sorted by name.
std::vector<std::string_view> entity_owners(const Engine& engine, std::string_view entity) {
  std::vector<std::string_view> owners;
  for (const auto& view : engine.layer.views)
    for (const auto& declared : view.entities)
      if (declared.type == EntityType::Primary && declared.name == entity) {
        owners.push_back(view.name);
        break;
      }
  std::sort(owners.begin(), owners.end());
  return owners;
}

void require_entity_owner(const Engine& engine, std::string_view entity,
                          std::vector<std::string>& required) {
  std::vector<std::string_view> owners = entity_owners(engine, entity);
  if (owners.empty()) return;
  for (std::string_view owner : owners)
    if (contains(required, owner)) return;
  required.emplace_back(owners.front());
}

}  // namespace

std::vector<std::string> required_views(const Engine& engine, const BoundRequest& request,
                                        std::vector<std::string> start) {
  std::vector<std::string> required = std::move(start);
  std::vector<WorkItem> work;
  work.reserve(request.measures.size() + request.dimensions.size() + request.segments.size() +
               request.time_dimensions.size() + request.filters.size());
  for (const auto& column : request.measures) push_member(column.member, work);
  for (const auto& column : request.dimensions) push_member(column.member, work);
  for (const auto& segment : request.segments) push_member(segment, work);
  for (const auto& column : request.time_dimensions) push_member(column.member, work);
  for (const auto& filter : request.filters) push_filter_members(filter, work);

  std::set<MemberPair> seen;
  while (!work.empty()) {
    const WorkItem item = work.back();
    work.pop_back();
    const MemberPair& pair = item.pair;
    const NamedMembers named =
        item.known ? *item.known : NamedMembers(engine, pair.first, pair.second);
    // A member without references adds nothing however often it is met.
    if (!any_reference(named) || !seen.insert(pair).second) continue;
    visit_expressions(named, [&](std::string_view expression) {
      // A bare `{{ member }}` is a member of the same view, rendered in place: the views its
      // own expressions name are needed as well.
      for (std::string_view name : bare_references(expression)) {
        const MemberKind* kind = engine.member_index.kind_of(pair.first, name);
        if (kind && *kind != MemberKind::Segment) work.push_back({{pair.first, name}, nullptr});
      }
      for (const auto& [first, second] : dotted_references(expression)) {
        if (first == "variables") continue;
        if (engine.find_view(first)) {
          if (!contains(required, first)) required.emplace_back(first);
          work.push_back({{first, second}, nullptr});
        } else {
          require_entity_owner(engine, first, required);
        }
      }
    });
  }
  return required;
}

std::vector<ViewWeight> view_weights(const BoundRequest& request) {
  std::vector<ViewWeight> weights(request.views.size());
  auto weight_of = [&](std::string_view view) -> ViewWeight& {
    auto found = std::lower_bound(request.views.begin(), request.views.end(), view);
    return weights[static_cast<std::size_t>(found - request.views.begin())];
  };
  for (const auto& column : request.measures) {
    ViewWeight& weight = weight_of(column.member.view);
    ++weight.measures;
    ++weight.members;
  }
  for (const auto& column : request.dimensions) ++weight_of(column.member.view).members;
  for (const auto& column : request.time_dimensions) ++weight_of(column.member.view).members;
  return weights;
}

}  // namespace orvane
