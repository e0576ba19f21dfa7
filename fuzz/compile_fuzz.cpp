// A whole compile from one input. The first line names the dialect and the text after it, up
// to the first marker line, is the query JSON; each marker line ("%% view", "%% topic",
// "%% motif", "%% query") starts a document of that kind, which runs to the next marker.
// The seeds name every dialect; the dictionary carries every accepted dialect name.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/failure.h"
#include "engine/pipeline/compile.h"

namespace {

constexpr std::string_view kMarker = "\n%% ";

// Adds the document that starts after a marker's kind word to the list of that kind.
void add_document(orvane::DocumentTexts& documents, std::string_view section) {
  const std::size_t line_end = section.find('\n');
  const std::string_view kind = section.substr(0, line_end);
  const std::string_view text =
      line_end == std::string_view::npos ? std::string_view() : section.substr(line_end + 1);
  if (kind == "view") documents.views.push_back(text);
  if (kind == "topic") documents.topics.push_back(text);
  if (kind == "motif") documents.motifs.push_back(text);
  if (kind == "query") documents.queries.push_back(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t first_line_end = input.find('\n');
  if (first_line_end == std::string_view::npos) return 0;
  const std::string_view dialect = input.substr(0, first_line_end);
  input.remove_prefix(first_line_end);

  orvane::DocumentTexts documents;
  std::size_t marker = input.find(kMarker);
  const std::string_view query =
      input.substr(1, marker == std::string_view::npos ? std::string_view::npos : marker - 1);
  while (marker != std::string_view::npos) {
    const std::size_t start = marker + kMarker.size();
    const std::size_t next = input.find(kMarker, start);
    add_document(documents,
                 input.substr(start, next == std::string_view::npos ? std::string_view::npos
                                                                    : next - start));
    marker = next;
  }
  try {
    orvane::compile_query(documents, query, dialect);
  } catch (const orvane::Failure&) {
  }
  return 0;
}
