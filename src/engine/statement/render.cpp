#include "engine/statement/render.h"

#include <utility>

#include "common/decimal_text.h"
#include "engine/statement/from_source.h"

namespace orvane {
namespace {

// About the length of the statement's text, nested statements aside: reserving it once is
// cheaper than growing the text as it is written.
std::size_t rough_length(const Statement& statement) {
  std::size_t length = 64;
  auto add = [&length](const BoundSql& part) {
    length += part.text.size() + 8 * part.slots.size() + 8;
  };
  for (const auto& item : statement.select) {
    add(item.expression);
    length += item.alias.size() + 8;
  }
  for (const auto& join : statement.joins) {
    add(join.on);
    length += join.source.alias.size() + 64;
  }
  for (const auto* parts : {&statement.where, &statement.group_by, &statement.having})
    for (const auto& part : *parts) add(part);
  for (const auto& item : statement.order_by) length += item.column.size() + 8;
  return length + 64;
}

class Renderer {
 public:
  Renderer(Dialect dialect, std::size_t expected_length)
      : dialect_(dialect), numbered_(!uses_positional_placeholders(dialect)) {
    sql_.reserve(expected_length);
  }

  RenderedSql take() { return {std::move(sql_), std::move(params_)}; }

  void write_statement(const Statement& statement) {
    const std::size_t base = number_values(statement);
    const StatementLayout layout = statement.layout;
    const bool bare = layout == StatementLayout::Bare;
    write_common_tables(statement.with, layout);
    sql_.append(statement.distinct ? "SELECT DISTINCT" : "SELECT");
    for (std::size_t i = 0; i < statement.select.size(); ++i) {
      write_lines(i ? ",\n  " : "\n  ");
      write_bound(statement.select[i].expression, statement, base);
      if (statement.select[i].alias.empty()) continue;
      sql_.append(" AS ");
      append_quoted_identifier(sql_, dialect_, statement.select[i].alias);
    }
    if (bare) {
      sql_.append("\nFROM ");
      write_source(statement.from, layout);
    } else {
      // Indented, a statement read in FROM opens two spaces in, so its lines go two deeper.
      const std::size_t deeper = layout == StatementLayout::Indented ? 2 : 0;
      write_lines("\nFROM\n  ");
      indent_.append(deeper, ' ');
      write_source(statement.from, layout);
      indent_.resize(indent_.size() - deeper);
    }
    for (const auto& join : statement.joins) {
      write_lines("\n");
      sql_.append(join.keyword).append(" JOIN ");
      write_source(join.source, layout);
      sql_.append(" ON ");
      write_bound(join.on, statement, base);
    }
    write_list("\nWHERE\n  ", "\n  AND ", statement.where, statement, base);
    write_list("\nGROUP BY\n  ", ", ", statement.group_by, statement, base);
    write_list("\nHAVING\n  ", "\n  AND ", statement.having, statement, base);
    write_order(statement.order_by);
    if (statement.limit) append_decimal(write_lines("\nLIMIT "), *statement.limit);
    if (statement.offset) append_decimal(write_lines("\nOFFSET "), *statement.offset);
    for (const auto& rows : statement.union_all) {
      write_lines("\nUNION ALL\n");
      write_statement(*rows);
    }
  }

 private:
  // Writes the renderer's own text, each line after the first starting at the current indent.
  std::string& write_lines(std::string_view text) {
    if (indent_.empty()) return sql_.append(text);
    for (const char c : text) {
      sql_.push_back(c);
      if (c == '\n') sql_.append(indent_);
    }
    return sql_;
  }

  // With numbered placeholders a statement's values are bound once, when the text first meets
  // it; the number of its first value is returned, also when it is met again. With "?" nothing
  // is bound ahead: each placeholder binds its value where it is written.
  std::size_t number_values(const Statement& statement) {
    if (!numbered_) return 0;
    for (const auto& [seen, base] : numbered_statements_)
      if (seen == &statement) return base;
    const std::size_t base = params_.size();
    numbered_statements_.emplace_back(&statement, base);
    params_.insert(params_.end(), statement.values.begin(), statement.values.end());
    return base;
  }

  void write_bound(const BoundSql& part, const Statement& owner, std::size_t base) {
    std::size_t from = 0;
    for (const auto& slot : part.slots) {
      sql_.append(part.text, from, slot.offset - from);
      if (numbered_) {
        append_placeholder(sql_, dialect_, base + slot.value);
      } else {
        append_placeholder(sql_, dialect_, params_.size());
        params_.push_back(owner.values[slot.value]);
      }
      from = slot.offset;
    }
    sql_.append(part.text, from);
  }

  void write_list(std::string_view heading, std::string_view separator,
                  const std::vector<BoundSql>& parts, const Statement& owner, std::size_t base) {
    if (parts.empty()) return;
    write_lines(heading);
    for (std::size_t i = 0; i < parts.size(); ++i) {
      if (i) write_lines(separator);
      write_bound(parts[i], owner, base);
    }
  }

  void write_order(const std::vector<OrderItem>& order) {
    if (order.empty()) return;
    write_lines("\nORDER BY\n  ");
    for (std::size_t i = 0; i < order.size(); ++i) {
      if (i) sql_.append(", ");
      append_quoted_identifier(sql_, dialect_, order[i].column);
      sql_.append(order[i].descending ? " DESC" : " ASC");
    }
  }

  // A nested statement stands in parentheses on lines of its own; in the indented layout its
  // lines go two spaces deeper than the line that opens it.
  void write_nested(const Statement& statement, StatementLayout layout) {
    const std::size_t deeper = layout == StatementLayout::Indented ? 2 : 0;
    indent_.append(deeper, ' ');
    write_lines("(\n");
    write_statement(statement);
    indent_.resize(indent_.size() - deeper);
    write_lines("\n)");
  }

  // A generated name is written bare in the bare and indented layouts, quoted otherwise.
  void write_name(std::string_view name, StatementLayout layout) {
    if (layout == StatementLayout::Standard)
      append_quoted_identifier(sql_, dialect_, name);
    else
      sql_.append(name);
  }

  void write_source(const Source& source, StatementLayout layout) {
    if (const auto* view = std::get_if<const View*>(&source.from)) {
      append_from_source(sql_, dialect_, **view);
    } else if (const auto* table = std::get_if<TableName>(&source.from)) {
      write_name(table->name, layout);
      if (layout == StatementLayout::Indented && table->name == source.alias) return;
    } else {
      write_nested(*std::get<SharedStatement>(source.from), layout);
    }
    if (layout == StatementLayout::Bare) {
      sql_.append(" ").append(source.alias);
    } else {
      sql_.append(" AS ");
      append_quoted_identifier(sql_, dialect_, source.alias);
    }
  }

  void write_common_tables(const std::vector<CommonTable>& tables, StatementLayout layout) {
    if (tables.empty()) return;
    const bool indented = layout == StatementLayout::Indented;
    sql_.append(indented ? "WITH" : "WITH ");
    for (std::size_t i = 0; i < tables.size(); ++i) {
      if (indented || i) write_lines(i ? ",\n" : "\n");
      write_name(tables[i].name, layout);
      sql_.append(" AS ");
      write_nested(*tables[i].statement, layout);
    }
    write_lines("\n");
  }

  std::string indent_;  // the start of every line the renderer writes
  Dialect dialect_;
  bool numbered_;
  std::string sql_;
  std::vector<std::string> params_;
  std::vector<std::pair<const Statement*, std::size_t>> numbered_statements_;
};

}  // namespace

RenderedSql render_statement(const Statement& statement, Dialect dialect) {
  Renderer renderer(dialect, rough_length(statement));
  renderer.write_statement(statement);
  return renderer.take();
}

}  // namespace orvane
