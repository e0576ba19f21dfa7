/*
 * Turns a loaded semantic layer into the catalog, a flat array of entry objects. Each view with
 * its dimensions, measures, segments and entities, each topic, the builtin and then the layer's
 * motifs, and each saved query becomes an Entry, which entry_value writes out with keys in
 * ascending byte order. Motif and saved-query descriptions gain a suffix that names their params,
 * outputs or steps. list_catalog_documents loads the texts first and keeps a loading Failure in
 * place of a listing.
 */
#include "schema/catalog/catalog.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/failure.h"
#include "schema/models/builtin_motifs.h"

namespace orvane {
namespace {

// The fields of one entry. Written out in ascending byte order of their keys, absent ones left out.
struct Entry {
  // entry_value emits the fields in this same declaration order, so a new field belongs at its
  // byte-order place in both.
  std::optional<std::string> description;
  std::string kind;
  std::optional<std::string> member_type;
  // Borrowed from the record being listed, which must outlive the call to entry_value.
  const MetaMap* meta = nullptr;
  std::string name;
  std::optional<std::string> view;
};

Value meta_value(const MetaMap& meta) {
  ValueObject object;  // std::map iterates its keys in ascending byte order
  for (const auto& [key, texts] : meta) {
    ValueArray list;
    for (const auto& text : texts) list.emplace_back(text);
    object.emplace_back(key, Value(std::move(list)));
  }
  return Value(std::move(object));
}

Value entry_value(Entry entry) {
  ValueObject object;
  if (entry.description) object.emplace_back("description", Value(std::move(*entry.description)));
  object.emplace_back("kind", Value(std::move(entry.kind)));
  if (entry.member_type) object.emplace_back("member_type", Value(std::move(*entry.member_type)));
  if (entry.meta) object.emplace_back("meta", meta_value(*entry.meta));
  object.emplace_back("name", Value(std::move(entry.name)));
  if (entry.view) object.emplace_back("view", Value(std::move(*entry.view)));
  return Value(std::move(object));
}

// Records keep a description or meta either in a std::optional or in a Boxed.
template <typename Optional>
std::optional<std::string> text_of(const Optional& text) {
  // Keeps an empty description as an empty string, unlike non_empty.
  if (text) return *text;
  return std::nullopt;
}

template <typename Optional>
const MetaMap* meta_of(const Optional& meta) {
  return meta ? &*meta : nullptr;
}

// Views and topics drop an empty description; members keep it.
template <typename Optional>
std::optional<std::string> non_empty(const Optional& text) {
  if (text && !text->empty()) return *text;
  return std::nullopt;
}

// Appends " (label: a, b)" when there is anything to name.
void append_name_list(std::string& text, std::string_view label,
                      const std::vector<std::string_view>& names) {
  // With text 'Totals', label 'params' and names a and b, the result is 'Totals (params: a, b)';
  // an empty text gets a leading space, ' (params: a, b)'.
  if (names.empty()) return;
  text += " (";
  text += label;
  text += ": ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += ", ";
    text += names[i];
  }
  text += ")";
}

std::optional<std::string> composed(std::string text) {
  // An empty text, meaning a missing description with nothing appended, leaves the entry without a
  // description key.
  if (text.empty()) return std::nullopt;
  return text;
}

template <typename Member>
Entry member_entry(const View& view, const Member& member, std::string kind) {
  Entry entry;
  entry.description = text_of(member.description);
  entry.kind = std::move(kind);
  entry.meta = meta_of(member.meta);
  // A view 'orders' and member 'amount' give 'orders.amount'; member_type is left to the caller,
  // and segments never get one.
  entry.name = view.name + "." + member.name;
  entry.view = view.name;
  return entry;
}

void list_view(const View& view, ValueArray& out) {
  Entry entry;
  entry.description = non_empty(view.description);
  entry.kind = "view";
  entry.meta = meta_of(view.meta);
  entry.name = view.name;
  // The view's own entry comes first, then its dimensions, measures, segments and entities in that
  // order.
  out.push_back(entry_value(std::move(entry)));
  for (const auto& dimension : view.dimensions) {
    auto member = member_entry(view, dimension, "dimension");
    member.member_type = std::string(spelling(dimension.type));
    out.push_back(entry_value(std::move(member)));
  }
  // Measures are optional on a view; when they are absent, no measure entries are listed.
  if (view.measures) {
    for (const auto& measure : *view.measures) {
      auto member = member_entry(view, measure, "measure");
      member.member_type = std::string(spelling(measure.type));
      out.push_back(entry_value(std::move(member)));
    }
  }
  for (const auto& segment : view.segments)
    out.push_back(entry_value(member_entry(view, segment, "segment")));
  for (const auto& entity : view.entities) {
    auto member = member_entry(view, entity, "entity");
    member.member_type = std::string(spelling(entity.type));
    out.push_back(entry_value(std::move(member)));
  }
}

Value topic_value(const Topic& topic) {
  Entry entry;
  entry.description = non_empty(topic.description);
  entry.kind = "topic";
  entry.meta = meta_of(topic.meta);
  entry.name = topic.name;
  return entry_value(std::move(entry));
}

// The description tells what a motif takes and adds, since the entry has no other room for it.
Value motif_value(const Motif& motif) {
  std::string description = motif.description.value_or("");
  std::vector<std::string_view> params;
  // Params and outputs are named in the order their containers iterate. A motif with no
  // description, param x and output y gets ' (params: x) (outputs: y)'.
  for (const auto& [name, param] : motif.params) params.push_back(name);
  append_name_list(description, "params", params);
  std::vector<std::string_view> outputs;
  for (const auto& column : motif.outputs) outputs.push_back(column.name);
  append_name_list(description, "outputs", outputs);

  Entry entry;
  entry.description = composed(std::move(description));
  entry.kind = "motif";
  // Any kind other than Builtin is reported as custom.
  entry.member_type = motif.kind == MotifKind::Builtin ? "builtin" : "custom";
  entry.meta = meta_of(motif.meta);
  entry.name = motif.name;
  return entry_value(std::move(entry));
}

Value saved_query_value(const SavedQuery& query) {
  const auto steps = effective_steps(query);
  // One step or none leaves the description unchanged and counts as single_step; with steps a, b
  // and c it gains ' (steps: a, b, c)'.
  const bool multi_step = steps.size() >= 2;
  std::string description = query.description.value_or("");
  if (multi_step) {
    std::vector<std::string_view> names;
    for (const auto& step : steps) names.push_back(step.name);
    append_name_list(description, "steps", names);
  }

  Entry entry;
  entry.description = composed(std::move(description));
  entry.kind = "saved_query";
  entry.member_type = multi_step ? "multi_step" : "single_step";
  entry.meta = meta_of(query.meta);
  entry.name = query.name;
  return entry_value(std::move(entry));
}

}  // namespace

Value list_catalog(const SemanticLayer& layer) {
  ValueArray entries;
  // Builtin motifs are listed even when the layer defines no motifs, and always before the layer's
  // own.
  for (const auto& view : layer.views) list_view(view, entries);
  if (layer.topics)
    for (const auto& topic : *layer.topics) entries.push_back(topic_value(topic));
  for (const auto& motif : builtin_motifs()) entries.push_back(motif_value(motif));
  if (layer.motifs)
    for (const auto& motif : *layer.motifs) entries.push_back(motif_value(motif));
  if (layer.saved_queries)
    for (const auto& query : *layer.saved_queries) entries.push_back(saved_query_value(query));
  return Value(std::move(entries));
}

CatalogListing list_catalog_documents(const DocumentTexts& documents) {
  CatalogListing catalog;
  SemanticLayer layer;
  try {
    layer = load_documents(documents, yaml::Documentation::Keep);
  } catch (const Failure&) {
    catalog.load_failure = std::current_exception();
    return catalog;
  }
  catalog.listing = list_catalog(layer);
  catalog.footprint = footprint(catalog.listing);
  return catalog;
}

}  // namespace orvane
