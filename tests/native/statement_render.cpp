// Renders a few hand-built statements and prints each as one JSON line: {"case", "dialect",
// "sql", "params"}. Driven by tests/test_statement_render.py, which holds the expected output.
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "engine/statement/render.h"

namespace orvane {
namespace {

BoundSql text(std::string sql) {
  BoundSql out;
  out.text = std::move(sql);
  return out;
}

// "column op ?" with `value` bound.
BoundSql comparison(std::string column, std::string op, std::string value) {
  BoundSql out = text(std::move(column) + " " + std::move(op) + " ");
  out.bind(std::move(value));
  return out;
}

// Binds its HAVING value before its WHERE value, so binding order and text order differ.
SharedStatement inner_statement() {
  Statement inner;
  inner.from = {TableName{"orders"}, "o"};
  inner.add_select(text("o.id"), "id");
  inner.add_select(text("MAX(o.status)"), "top");
  inner.add_having(comparison("MAX(o.status)", "<>", "shipped"));
  inner.add_where(comparison("o.status", "<>", "void"));
  inner.add_group_by(text("1"));
  return std::make_shared<const Statement>(std::move(inner));
}

// The inner statement read twice, joined to itself, under a WHERE of its own.
Statement used_twice() {
  SharedStatement inner = inner_statement();
  Statement outer;
  outer.from = {inner, "a"};
  outer.add_select(text("a.id"), "id");
  outer.add_select(text("b.top"), "top");
  outer.add_where(comparison("a.top", "<>", "none"));
  outer.add_join("LEFT", {inner, "b"}, text("a.id = b.id"));
  outer.order_by.push_back({"id", false});
  outer.limit = 10;
  return outer;
}

// The inner statement as a common table read by name, with a value bound in the select list.
Statement as_common_table() {
  Statement outer;
  outer.with.push_back({"base", inner_statement()});
  outer.from = {TableName{"base"}, "base"};
  outer.add_select(text("base.id"), "id");
  BoundSql flag = text("CASE WHEN base.top = ");
  flag.bind("open");
  flag.text.append(" THEN 1 ELSE 0 END");
  outer.add_select(std::move(flag), "is_open");
  outer.order_by.push_back({"id", true});
  return outer;
}

void print_json_string(const std::string& value) {
  std::putchar('"');
  for (char c : value) {
    if (c == '"' || c == '\\')
      std::printf("\\%c", c);
    else if (c == '\n')
      std::printf("\\n");
    else
      std::putchar(c);
  }
  std::putchar('"');
}

void print_case(const char* name, const Statement& statement, Dialect dialect) {
  RenderedSql rendered = render_statement(statement, dialect);
  std::printf("{\"case\": \"%s\", \"dialect\": \"%s\", \"sql\": ", name,
              std::string(dialect_name(dialect)).c_str());
  print_json_string(rendered.sql);
  std::printf(", \"params\": [");
  for (std::size_t i = 0; i < rendered.params.size(); ++i) {
    if (i) std::printf(", ");
    print_json_string(rendered.params[i]);
  }
  std::printf("]}\n");
}

}  // namespace
}  // namespace orvane

int main() {
  using namespace orvane;
  const Statement twice = used_twice();
  const Statement common = as_common_table();
  for (Dialect dialect : {Dialect::Postgres, Dialect::Bigquery, Dialect::Sqlite}) {
    print_case("used twice", twice, dialect);
    print_case("common table", common, dialect);
  }
  return 0;
}
