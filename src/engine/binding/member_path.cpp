/*
 * Splits member paths of the form view.member and looks members up by view and name through the
 * engine.
 */
#include "engine/binding/member_path.h"

#include <string>

#include "common/caller_text.h"
#include "common/failure.h"

namespace orvane {

MemberPath parse_member_path(std::string_view text) {
  std::size_t dot = text.find('.');
  // A path must have exactly one full stop: "orders." gives an empty member, while "orders" and
  // "orders.a.b" are refused.
  if (dot == std::string_view::npos || text.find('.', dot + 1) != std::string_view::npos)
    reject_member_path(text);
  return {text.substr(0, dot), text.substr(dot + 1)};
}

void reject_member_path(std::string_view text) {
  throw query_error("Invalid member path: '" + caller_text(text) +
                    "'. Expected format: 'view.member'");
}

std::string_view view_part(std::string_view path) {
  // Without a full stop, find returns npos and substr then keeps the whole text.
  return path.substr(0, path.find('.'));
}

const Dimension* find_dimension(const Engine& engine, std::string_view view,
                                std::string_view member) {
  const View* found = engine.find_view(view);
  // These overloads find the view first and pass the search on to the View overload, so a missing
  // view gives null.
  return found ? find_dimension(*found, member) : nullptr;
}

const Measure* find_measure(const Engine& engine, std::string_view view, std::string_view member) {
  const View* found = engine.find_view(view);
  return found ? find_measure(*found, member) : nullptr;
}

const Segment* find_segment(const Engine& engine, std::string_view view, std::string_view member) {
  const View* found = engine.find_view(view);
  return found ? find_segment(*found, member) : nullptr;
}

}  // namespace orvane
