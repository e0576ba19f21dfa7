/*
 * Turns one call's document texts into a SemanticLayer, views first and then topics, motifs and
 * saved queries, each document through its load function with its position and, where given, its
 * path for error labels. Any throw stops loading and escapes to the caller.
 */
#include "schema/parser/loader.h"

namespace orvane {
namespace {

// An empty view means no path, so the label falls back to kind and position; a paths list shorter
// than its texts labels the remainder that way.
std::string_view path_at(const std::vector<std::string_view>& paths, std::size_t position) {
  return position < paths.size() ? paths[position] : std::string_view();
}

template <typename Record, typename Load>
std::optional<std::vector<Record>> load_all(const std::vector<std::string_view>& texts,
                                            const std::vector<std::string_view>& paths, Load load) {
  // No texts gives an absent list rather than an empty one, so the layer can tell a kind that was
  // not given.
  if (texts.empty()) return std::nullopt;
  std::vector<Record> records;
  records.reserve(texts.size());
  for (size_t i = 0; i < texts.size(); ++i) records.push_back(load(texts[i], i, path_at(paths, i)));
  return records;
}

}  // namespace

// Each view is read in its place in the layer, so no View is moved once read.
SemanticLayer load_documents(const DocumentTexts& texts, yaml::Documentation view_documentation) {
  SemanticLayer layer;
  // Reserving first keeps emplace_back from reallocating, so views already read stay where
  // load_view filled them. One scratch serves every view, and no globals are passed.
  layer.views.reserve(texts.views.size());
  yaml::ParseScratch scratch;
  for (size_t i = 0; i < texts.views.size(); ++i)
    load_view(texts.views[i], i, path_at(texts.paths.views, i), nullptr, view_documentation,
              scratch, layer.views.emplace_back());
  layer.topics = load_all<Topic>(texts.topics, texts.paths.topics, load_topic);
  layer.motifs = load_all<Motif>(texts.motifs, texts.paths.motifs, load_motif);
  layer.saved_queries = load_all<SavedQuery>(texts.queries, texts.paths.queries, load_query);
  return layer;
}

std::size_t text_bytes(const DocumentTexts& texts) {
  std::size_t bytes = 0;
  // Sums text sizes only; paths are not counted.
  for (const auto* list : {&texts.views, &texts.topics, &texts.motifs, &texts.queries})
    for (std::string_view text : *list) bytes += text.size();
  return bytes;
}

}  // namespace orvane
