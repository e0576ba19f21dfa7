// Reading one document text under its label.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "common/failure.h"
#include "schema/yaml/parse.h"

namespace orvane {

// What reading errors call a document: the path it was read from when the caller has one, else
// its kind and its position in the caller's list of that kind ("<view_0>", "<topic_2>", ...).
struct DocumentLabel {
  std::string_view kind;
  std::size_t position = 0;
  std::string_view path;

  std::string text() const {
    if (!path.empty()) return std::string(path);
    return "<" + std::string(kind) + "_" + std::to_string(position) + ">";
  }
};

// Parses the text as one YAML document and reads it with `read`; any failure of either becomes
// "Failed to parse {kind} YAML from {label}: {message}". The label's text is made only then.
template <typename Read>
auto read_labelled(std::string_view text, const DocumentLabel& label, Read read,
                   yaml::ParseScratch& scratch) {
  try {
    yaml::Document doc = yaml::parse_document(text, scratch);
    auto record = read(doc);
    scratch.recycle(std::move(doc));
    return record;
  } catch (const Failure& failure) {
    throw Failure("Failed to parse " + std::string(label.kind) + " YAML from " + label.text() +
                  ": " + std::string(failure.message()));
  }
}

template <typename Read>
auto read_labelled(std::string_view text, const DocumentLabel& label, Read read) {
  yaml::ParseScratch scratch;
  return read_labelled(text, label, read, scratch);
}

}  // namespace orvane
