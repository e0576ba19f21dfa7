// A SELECT statement as a value: what it selects, reads, joins, keeps, groups and orders, with the
// values its conditions bind. Builders fill it in; render_statement writes it for a dialect.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "schema/models/view.h"

namespace orvane {

// SQL text with caller values bound into it. A placeholder goes at each slot's offset, for the
// value the slot names; nothing upstream of the renderer writes or counts placeholders.
struct BoundSql {
  struct Slot {
    std::size_t offset = 0;  // where in `text` the placeholder goes
    std::size_t value = 0;   // index into `values`, or into the statement's values once adopted
  };

  std::string text;
  std::vector<Slot> slots;          // in text order
  std::vector<std::string> values;  // in binding order, until a statement adopts them

  // Binds `value` at the end of the text.
  void bind(std::string value);
  // Appends `other`'s text, its slots and its values.
  void append(BoundSql&& other);
  bool empty() const { return text.empty(); }
};

struct Statement;
// A statement nested in another, possibly in several places; shared, never changed once built.
using SharedStatement = std::shared_ptr<const Statement>;

// A table the statement names itself, such as one of its common tables.
struct TableName {
  std::string name;  // written quoted
};

// What a statement or a join reads: a view (its table, its SQL or its name), a table by name, or
// another statement.
struct Source {
  std::variant<const View*, TableName, SharedStatement> from;
  std::string alias;
};

struct Join {
  std::string keyword;  // "LEFT"
  Source source;
  BoundSql on;
};

struct SelectItem {
  BoundSql expression;
  std::string alias;  // written quoted; an empty alias writes the expression alone ("b.*")
};

struct OrderItem {
  std::string column;  // an output column's alias, written quoted
  bool descending = false;
};

// WITH name AS (statement)
struct CommonTable {
  std::string name;
  SharedStatement statement;
};

// How a statement writes the names it reads. Standard: common table names, table names and
// aliases quoted, "FROM\n  source AS alias". Bare, for the statements that wrap a query's own
// statement in a motif: those names are generated ones, written as they are, and the source
// reads "FROM name alias" on one line. Indented, for the statements that combine per-view
// subqueries: "WITH" on a line of its own, common tables and the tables it names written bare
// (a table read under its own name without an alias), and every nested statement indented two
// spaces deeper than the line that opens it.
enum class StatementLayout { Standard, Bare, Indented };

struct Statement {
  StatementLayout layout = StatementLayout::Standard;
  std::vector<CommonTable> with;
  bool distinct = false;  // SELECT DISTINCT
  std::vector<SelectItem> select;
  Source from;
  std::vector<Join> joins;
  std::vector<BoundSql> where;  // joined by AND
  std::vector<BoundSql> group_by;
  std::vector<BoundSql> having;  // joined by AND
  std::vector<OrderItem> order_by;
  std::optional<std::uint64_t> limit;
  std::optional<std::uint64_t> offset;
  // Statements whose rows follow this one's (UNION ALL), each with the same columns.
  std::vector<SharedStatement> union_all;
  // Every value the statement's own parts bind, in the order they were bound: numbered
  // placeholders count in this order.
  std::vector<std::string> values;

  // Each takes over the part's values, after those bound before it, and adds the part.
  void add_select(BoundSql expression, std::string alias);
  void add_join(std::string keyword, Source source, BoundSql on);
  void add_where(BoundSql condition);
  void add_group_by(BoundSql expression);
  void add_having(BoundSql condition);

 private:
  BoundSql adopt(BoundSql part);
};

}  // namespace orvane
