// Turns a member expression into SQL for one place in a statement: `{{ TABLE }}`, member and
// entity references resolved, bare column names qualified with the view's alias.
#pragma once

#include <string>
#include <string_view>

#include "engine/member_sql/entity_map.h"
#include "engine/member_sql/generator_context.h"

namespace orvane {

// Appends the expression rendered for `alias`, which addresses the view's columns and names the
// view whose members bare references and qualification look up. Never fails on unresolved
// references: they stay in compact form for the final check. Beyond 64 nested renderings the
// expression is appended unchanged. On an exception `out` may hold part of the rendering.
void append_rendered(GeneratorContext& context, std::string_view alias, std::string_view expression,
                     const EntityMap& entities, std::string& out);

// Counts one rendering against the call's budget, which bounds expansion through references
// shared at every level; an SQL generation error beyond it.
void count_rendering(GeneratorContext& context);

// Appends the expression of the view's dimension named `key`, else `key` itself, rendered with
// `alias` and no entities: one side of a join or correlation condition.
void append_key_expression(GeneratorContext& context, std::string_view view, std::string_view key,
                           std::string_view alias, std::string& out);

}  // namespace orvane
