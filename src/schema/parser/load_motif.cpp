/*
 * Reads motif and saved-query texts through read_labelled, so reading errors name "motif" or
 * "query" with the document's path or position.
 */
#include "schema/parser/labelled_reading.h"
#include "schema/parser/loader.h"
#include "schema/parser/motif_reader.h"

namespace orvane {

Motif load_motif(std::string_view text, std::size_t position, std::string_view path) {
  return read_labelled(text, {"motif", position, path}, read_motif);
}

SavedQuery load_query(std::string_view text, std::size_t position, std::string_view path) {
  return read_labelled(text, {"query", position, path}, read_saved_query);
}

}  // namespace orvane
