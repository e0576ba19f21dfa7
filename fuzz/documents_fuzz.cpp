// One document text read as each kind of document; views are then validated and listed.
// Every input must end in records or a Failure; anything else (a crash, a sanitizer report,
// another exception) is a fault.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/failure.h"
#include "schema/catalog/catalog.h"
#include "schema/parser/loader.h"
#include "schema/validation/validation.h"

namespace {

template <typename Work>
void expect_result_or_failure(Work work) {
  try {
    work();
  } catch (const orvane::Failure&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orvane;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  expect_result_or_failure([&] {
    DocumentTexts texts;
    texts.views.push_back(text);
    SemanticLayer layer = load_documents(texts, yaml::Documentation::Keep);
    list_catalog(layer);
    Warnings warnings;
    validate_schema(layer, warnings);
  });
  expect_result_or_failure([&] { load_topic(text, 0, {}); });
  expect_result_or_failure([&] { load_motif(text, 0, {}); });
  expect_result_or_failure([&] { load_query(text, 0, {}); });
  return 0;
}
